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
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/codec.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::sdl {

namespace {

// In the data folder: where a second launch asks this game to raise its window.
constexpr const char* kRaiseSocket = "raise.sock";

#ifdef QM_X11_WM_CHECK
struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

std::optional<X11Window> x11Of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// The atoms of a property, or none.
std::vector<Atom> atomsOf(Display* d, ::Window w, const char* property, Atom type) {
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 64, False, type, &got, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    return out;
}

// A request to the window manager about our window, as the desktop
// standards word it (source 2: the user asked).
void tellWindowManager(const X11Window& x, const char* message, long a0, long a1) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = x.window;
    ev.xclient.message_type = XInternAtom(x.display, message, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = a0;
    ev.xclient.data.l[1] = a1;
    ev.xclient.data.l[2] = 0;
    ev.xclient.data.l[3] = 2;
    XSendEvent(x.display, DefaultRootWindow(x.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(x.display);
}
#endif

// Without a window manager nobody acts on SDL's fullscreen request: the
// window keeps its size while SDL believes it covers the display.
bool windowManaged(SDL_Window* window) {
#ifdef QM_X11_WM_CHECK
    auto x = x11Of(window);
    if (!x) return true;
    return atomsOf(x->display, DefaultRootWindow(x->display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() ==
           1;
#else
    (void)window;
    return true;
#endif
}

// Fullscreen as the window stands, whoever made it so: under X the window
// manager's state (its own key or menu may have changed it), elsewhere SDL's.
std::optional<bool> managedFullscreen(SDL_Window* window) {
#ifdef QM_X11_WM_CHECK
    if (auto x = x11Of(window)) {
        Atom full = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
        for (Atom a : atomsOf(x->display, x->window, "_NET_WM_STATE", XA_ATOM))
            if (a == full) return true;
        return false;
    }
#else
    (void)window;
#endif
    return std::nullopt;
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
        minW_ = config.minWidth;
        minH_ = config.minHeight;
        icon_ = config.icon;
        SDL_Rect at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width, config.height};
        bool restored = config.placement && fitsADisplay(*config.placement);
        if (restored)
            at = {config.placement->x, config.placement->y, config.placement->width,
                  config.placement->height};
        fullscreenAtStart_ = restored && config.placement->fullscreen;
        window_ = SDL_CreateWindow(config.title.c_str(), at.x, at.y, at.w, at.h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                                       (screenPixels_ ? static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI) : 0u));
        if (!window_) {
            log().warn("Renderer unavailable: %s", SDL_GetError());
            return false;
        }
    }
    return true;
}

void SdlPlatform::attach(SDL_Renderer* renderer) {
    renderer_ = renderer;
    if (!renderer_ || !window_) return;
    // After the renderer: making it may rebuild the window (for OpenGL),
    // which forgets a minimum and an icon set before. Before the window
    // shows: the window manager reads both as it maps it, and SDL's X
    // backend puts the size it last knew back when the minimum is set.
    keepMinimum();
    setIcon(icon_);
    SDL_ShowWindow(window_);
    noteWindowed();
    if (fullscreenAtStart_) toggleFullscreen();
    fullscreenAtStart_ = false;
}

void SdlPlatform::keepMinimum() {
    if (window_ && minW_ > 0 && minH_ > 0) SDL_SetWindowMinimumSize(window_, minW_, minH_);
}

void SdlPlatform::setIcon(const std::string& name) {
    if (!window_ || name.empty()) return;
    std::string why;
    Image picture;
    if (!loadPicture(name, picture, why)) {
        log().warn("No window icon %s%s%s", name.c_str(), why.empty() ? "" : ": ", why.c_str());
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(picture.rgba.data(), picture.width, picture.height,
                                                           32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

bool SdlPlatform::fitsADisplay(const WindowPlacement& p) const {
    if (p.width < minW_ || p.height < minH_) return false;
    SDL_Rect want{p.x, p.y, p.width, p.height};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b, both;
        if (SDL_GetDisplayBounds(i, &b) == 0 && SDL_IntersectRect(&want, &b, &both) &&
            SDL_RectEquals(&both, &want))
            return true;
    }
    return false;
}

std::optional<WindowPlacement> SdlPlatform::windowPlacement() {
    if (!window_) return std::nullopt;
    // A stop may come before the loop has read the last resize or move.
    SDL_PumpEvents();
    noteWindowed();
    // A window opens with its frame's corner where it is asked to: the
    // frame's corner is what comes back next time, or the window would
    // creep down by its title bar each run.
    WindowPlacement p{windowed_.x - border_.x, windowed_.y - border_.y, windowed_.w, windowed_.h,
                      fullscreenNow()};
    return p;
}

bool SdlPlatform::fullscreenNow() const {
    if (!window_) return false;
    if (fullscreenByHand_) return fullscreen_;
    if (auto managed = managedFullscreen(window_)) return *managed;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPlatform::noteWindowed() {
    // The size and place to go back to (and to open at next time): only
    // as a plain window has them, not fullscreen, maximised or minimised.
    if (!window_ || fullscreenNow() ||
        (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
        return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    if (SDL_GetWindowBordersSize(window_, &border_.y, &border_.x, nullptr, nullptr) != 0) border_ = {};
}

void SdlPlatform::acceptRaiseRequests(const std::string& dataDir) {
    if (window_ && !raise_) {
        raise_ = std::make_unique<os::RaiseListener>();
        if (!raise_->listen(dataDir + kRaiseSocket)) raise_.reset();
    }
}

bool SdlPlatform::askToRaise(const std::string& dataDir) {
#if defined(__unix__) && !defined(__ANDROID__)
    // A launch with no display of its own (a remote shell) raises nothing:
    // it keeps its refusal. X or Wayland must be named.
    const char* x = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(wayland && *wayland)) return false;
#endif
    return os::askToRaise(dataDir + kRaiseSocket, 2.0);
}

std::optional<bool> SdlPlatform::confirm(const std::string& title, const std::string& question,
                                         const std::string& yes, const std::string& no) {
    if (!window_) return std::nullopt;
    // Return takes yes, Escape no; no stays the first choice shown.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, no.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, yes.c_str()},
    };
    SDL_MessageBoxData box{
        SDL_MESSAGEBOX_WARNING, window_, title.c_str(), question.c_str(), 2, buttons, nullptr};
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return std::nullopt;
    return chosen == 1;
}

void SdlPlatform::raiseWindow() {
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
#ifdef QM_X11_WM_CHECK
    // Asked as the user's own act, so a window manager that guards focus
    // still hands it over.
    if (auto x = x11Of(window_)) tellWindowManager(*x, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
#endif
}

void SdlPlatform::close() {
    raise_.reset();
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
    // Read from the window each time: the window manager's own key or menu
    // may have changed it since the last toggle.
    const bool full = fullscreenNow();
    if (!full) {
        noteWindowed();
        fullscreenByHand_ = !windowManaged(window_);
        if (fullscreenByHand_) {
            // Cover the display ourselves; X obeys a window nobody manages.
            SDL_Rect b;
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) != 0) return;
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            fullscreen_ = true;
            return;
        }
#ifdef QM_X11_WM_CHECK
        // Through the window manager's state, as its own key does: then
        // both always read the same state, and it gives the size back.
        if (auto x = x11Of(window_)) {
            tellWindowManager(*x, "_NET_WM_STATE", 1,
                              XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
            fullscreen_ = true;
            return;
        }
#endif
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            log().warn("Can't go fullscreen: %s", SDL_GetError());
            return;
        }
        fullscreen_ = true;
        return;
    }
    fullscreen_ = false;
    if (fullscreenByHand_) {
        fullscreenByHand_ = false;
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        return;
    }
#ifdef QM_X11_WM_CHECK
    if (auto x = x11Of(window_)) {
        tellWindowManager(*x, "_NET_WM_STATE", 0, XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
        return;
    }
#endif
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    keepMinimum();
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
    if (raise_ && raise_->takeRequest()) raiseWindow();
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
                // the background handler silences the music and pauses; it
                // is a focus loss, which the game plays through.
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MOVED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        fullscreen_ = fullscreenNow();
                        noteWindowed();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        if (!shown_) break;
                        shown_ = false;
                        ie.kind = InputEvent::Kind::Background;
                        queue.push(ie);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ie.kind = InputEvent::Kind::FocusLost;
                        queue.push(ie);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ie.kind = InputEvent::Kind::FocusGained;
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
            case SDL_RENDER_DEVICE_RESET:
                // Every texture is gone; the renderer is SDL's to mend.
                ie.kind = InputEvent::Kind::SurfaceLost;
                queue.push(ie);
                ie.kind = InputEvent::Kind::SurfaceRestored;
                queue.push(ie);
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
