// The SDL platform's window (or headless target), its events and its clock.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::sdl {

bool SdlPlatform::open(const PlatformConfig& config) {
    close();
    if (!TTF_WasInit()) TTF_Init();
    if (config.headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
        outW_ = config.width;
        outH_ = config.height;
    } else {
        // One tap must arrive once: no synthetic mouse from touch or back.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log().write("No display: %s", SDL_GetError());
            return false;
        }
        videoInit_ = true;
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (window_) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                            SDL_RENDERER_TARGETTEXTURE);
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    }
    if (!renderer_) {
        log().write("Renderer unavailable: %s", SDL_GetError());
        return false;
    }
    return true;
}

void SdlPlatform::close() {
    releaseFonts();
    verts_.clear();
    indices_.clear();
    batchTex_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
    videoInit_ = false;
}

void SdlPlatform::outputSize(int& w, int& h) const {
    w = outW_;
    h = outH_;
    if (window_ && renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

void SdlPlatform::toggleFullscreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlPlatform::waitEvents(double seconds) {
    if (!videoInit_) return;
    SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(seconds * 1000.0)));
}

void SdlPlatform::pollEvents(InputQueue& queue) {
    if (!videoInit_) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent ie;
        switch (ev.type) {
            case SDL_QUIT: ie.kind = InputEvent::Kind::Quit; queue.push(ie); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::TouchDown : InputEvent::Kind::TouchUp;
                ie.view = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
                queue.push(ie);
                break;
            case SDL_MOUSEMOTION:
                if (!(ev.motion.state & SDL_BUTTON_LMASK) || ev.motion.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = InputEvent::Kind::TouchMove;
                ie.view = {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)};
                queue.push(ie);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Single touch: the first finger down owns the touch until it lifts.
                if (ev.type == SDL_FINGERDOWN) {
                    if (finger_ != -1) break;
                    finger_ = ev.tfinger.fingerId;
                } else if (ev.tfinger.fingerId != finger_) {
                    break;
                }
                if (ev.type == SDL_FINGERUP) finger_ = -1;
                ie.kind = ev.type == SDL_FINGERDOWN ? InputEvent::Kind::TouchDown
                          : ev.type == SDL_FINGERUP ? InputEvent::Kind::TouchUp
                                                    : InputEvent::Kind::TouchMove;
                int w = 0, h = 0;
                outputSize(w, h);
                ie.view = {ev.tfinger.x * w, ev.tfinger.y * h};
                queue.push(ie);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode k = ev.key.keysym.sym;
                if (k == SDLK_F11 && ev.type == SDL_KEYDOWN) {
                    toggleFullscreen();
                    break;
                }
                ie.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                ie.key = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? KeyCode::Back : KeyCode::Other;
                if (ev.key.repeat) break;
                queue.push(ie);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ie.kind = InputEvent::Kind::Background;
                        queue.push(ie);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ie.kind = InputEvent::Kind::Foreground;
                        queue.push(ie);
                        break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                ie.kind = InputEvent::Kind::Background;
                queue.push(ie);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                ie.kind = InputEvent::Kind::Foreground;
                queue.push(ie);
                break;
            default: break;
        }
    }
}

}  // namespace eng::sdl
