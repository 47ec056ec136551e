// The SDL platform's window (or headless target), its events and its clock.
#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <SDL_syswm.h>
#if defined(QM_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define QM_X11_WM_CHECK 1
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::sdl {

namespace {

// Without a window manager nobody acts on SDL's fullscreen request: the
// window keeps its size while SDL believes it covers the display.
bool windowManaged(SDL_Window* window) {
#ifdef QM_X11_WM_CHECK
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data) == Success &&
                   data && count == 1;
    if (data) XFree(data);
    return managed;
#else
    (void)window;
    return true;
#endif
}

// The video drivers that can show a window, in SDL's order of preference.
// SDL's last resorts (offscreen, dummy) draw where nobody sees: a game
// that falls back to them runs for ever with no window. Wayland is left
// out where it can't connect (no XDG_RUNTIME_DIR and no absolute
// WAYLAND_DISPLAY), so its library prints no error of its own.
std::string screenDrivers() {
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    bool waylandReachable = (runtime && *runtime) || (wayland && wayland[0] == '/');
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !waylandReachable) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

}  // namespace

bool SdlPlatform::open(const PlatformConfig& config) {
    close();
#ifdef __GLIBC__
    // Pictures are big blocks that come and go with scenes: keep them mapped
    // on their own so a freed one goes back to the system, instead of the
    // allocator raising its threshold and leaving holes in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    outW_ = config.width;
    outH_ = config.height;
    if (!config.headless) {
        // One tap must arrive once: no synthetic mouse from touch or back.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        // The launcher (or the JVM) owns the stop signals; SDL must not take them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // One window class on every launcher, so a desktop matches the
        // window to its menu entry (under Java SDL would name it "java").
        // A class the user set stays.
        if (!config.appId.empty()) {
            SDL_setenv("SDL_VIDEO_X11_WMCLASS", config.appId.c_str(), 0);
            SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.appId.c_str(), 0);
        }
        // A driver the user names (SDL_VIDEODRIVER) still wins over the hint.
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        bool chosen = asked && *asked;
        std::string drivers = chosen ? std::string() : screenDrivers();
        if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if ((!chosen && drivers.empty()) || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            const char* display = SDL_getenv("DISPLAY");
            log().warn("No display to open a window on (DISPLAY=%s): %s", display ? display : "",
                       drivers.empty() && !chosen ? "no video driver" : SDL_GetError());
            return false;
        }
        videoInit_ = true;
        shown_ = true;
        fullscreen_ = false;
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (window_ && config.minWidth > 0 && config.minHeight > 0)
            SDL_SetWindowMinimumSize(window_, config.minWidth, config.minHeight);
        if (!window_) {
            log().warn("Renderer unavailable: %s", SDL_GetError());
            return false;
        }
    }
    return true;
}

void SdlPlatform::close() {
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
    if (!fullscreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        fullscreenByHand_ = !windowManaged(window_);
        if (fullscreenByHand_) {
            // Cover the display ourselves; X obeys a window nobody manages.
            SDL_Rect b;
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) != 0) return;
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
        } else if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            log().warn("Can't go fullscreen: %s", SDL_GetError());
            return;
        }
        fullscreen_ = true;
    } else {
        if (!fullscreenByHand_) SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        fullscreen_ = false;
    }
}

void SdlPlatform::waitEvents(double seconds) {
    if (!videoInit_ || seconds <= 0) return;
    // Rounded up: waking a little early would only mean waking twice.
    int ms = static_cast<int>(std::ceil(seconds * 1000.0));
    if (!shown_) {
        // SDL's event wait polls every millisecond when no window shows;
        // a hidden game can afford to look twenty times a second.
        SDL_Delay(static_cast<Uint32>(std::min(ms, 50)));
        return;
    }
    SDL_WaitEventTimeout(nullptr, ms);
}

void SdlPlatform::pollEvents(InputQueue& queue) {
    if (!videoInit_) return;
    // Mouse positions are in window units; the view maps output pixels
    // (they differ on high-density screens).
    float mx = 1.0f, my = 1.0f;
    if (window_) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        outputSize(ow, oh);
        if (ww > 0 && wh > 0) {
            mx = static_cast<float>(ow) / static_cast<float>(ww);
            my = static_cast<float>(oh) / static_cast<float>(wh);
        }
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent ie;
        switch (ev.type) {
            case SDL_QUIT:
                ie.kind = InputEvent::Kind::Quit;
                queue.push(ie);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                ie.kind =
                    ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::TouchDown : InputEvent::Kind::TouchUp;
                ie.view = {static_cast<float>(ev.button.x) * mx, static_cast<float>(ev.button.y) * my};
                queue.push(ie);
                break;
            case SDL_MOUSEMOTION:
                if (!(ev.motion.state & SDL_BUTTON_LMASK) || ev.motion.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = InputEvent::Kind::TouchMove;
                ie.view = {static_cast<float>(ev.motion.x) * mx, static_cast<float>(ev.motion.y) * my};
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
                if (ev.key.repeat) break;
                bool altEnter = (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT);
                if (k == SDLK_F11 || altEnter) {
                    if (ev.type == SDL_KEYDOWN) toggleFullscreen();
                    break;
                }
                ie.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                ie.key = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? KeyCode::Back : KeyCode::Other;
                queue.push(ie);
                break;
            }
            case SDL_WINDOWEVENT:
                // Only a window nobody can see goes to the background. A
                // mere focus loss does not: on a desktop an unfocused window
                // is still watched (a second screen, a chat beside it), and
                // the background handler silences the music and pauses.
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        if (!shown_) break;
                        shown_ = false;
                        ie.kind = InputEvent::Kind::Background;
                        queue.push(ie);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (shown_) break;
                        shown_ = true;
                        ie.kind = InputEvent::Kind::Foreground;
                        queue.push(ie);
                        break;
                    default:
                        break;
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
            default:
                break;
        }
    }
}

}  // namespace eng::sdl
