#include "engine/engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <clocale>
#include <cstdlib>

#include "engine/main_queue.h"

namespace eng {

namespace {
Application* gApplication = nullptr;

std::string languageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
            std::string code(v, std::min<std::size_t>(2, std::strlen(v)));
            for (auto& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return code;
        }
    }
    return "en";
}
}  // namespace

Application::Application() { gApplication = this; }
Application::~Application() {
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::instance() { return gApplication; }

Engine& Engine::get() {
    static Engine instance;
    return instance;
}

bool Engine::boot(const Options& opts) {
    if (booted_) shutdown();
    opts_ = opts;
    if (!opts_.dataDir.empty() && opts_.dataDir.back() != '/') opts_.dataDir += '/';
    if (opts_.assetDir.empty()) opts_.assetDir = QM_ASSET_DIR;
    if (opts_.assetDir.back() != '/') opts_.assetDir += '/';
    language_ = opts_.language.empty() ? languageFromEnvironment() : opts_.language;
    time_ = 0.0;
    frame_ = 0;
    actions_.setFrame(0);
    scheduler_.setFrame(0);
    quitting_ = false;
    inBackground_ = false;
    exitCode_ = 0;
    log().setEcho(opts_.echoLog);
    log().setTime(0.0);
    seedRandom(opts_.seed);
    // First, so a second instance on the folder stops before any window.
    if (!settings_.open(opts_.dataDir, opts_.appId)) return false;
    view_ = View{};
    view_.frameWidth = opts_.windowWidth;
    view_.frameHeight = opts_.windowHeight;
    view_.design = {static_cast<float>(opts_.windowWidth), static_cast<float>(opts_.windowHeight)};

    if (!TTF_WasInit()) TTF_Init();
    renderer_ = std::make_unique<Renderer>();
    bool ok = false;
    if (opts_.headless) {
        ok = renderer_->initHeadless(opts_.windowWidth, opts_.windowHeight);
    } else {
        // One tap must arrive once: no synthetic mouse from touch or back.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log().write("No display: %s", SDL_GetError());
            return false;
        }
        window_ = SDL_CreateWindow("Quillmoor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   opts_.windowWidth, opts_.windowHeight,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        ok = window_ && renderer_->initWindow(window_);
        if (ok) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h);
            view_.frameWidth = w;
            view_.frameHeight = h;
        }
    }
    if (!ok) {
        log().write("Renderer unavailable: %s", SDL_GetError());
        return false;
    }
    textures_.setRenderer(renderer_->sdl());
    textures_.setAssetDir(opts_.assetDir);
    audio_.reset();
    audio_.setClock(&time_);
    audio_.setAssetDir(opts_.assetDir);
    if (!opts_.headless) {
        if (auto mixer = makeMixerAudio(opts_.assetDir)) audio_.setBackend(std::move(mixer));
        else log().write("No sound device: playing silently");
    }
    events_.setEnabled(true);
    booted_ = true;
    return true;
}

void Engine::shutdown() {
    if (!booted_) return;
    mainQueue().clear();
    director_.reset();
    actions_.clear();
    scheduler_.clear();
    events_.clear();
    textures_.clear();
    audio_.reset();
    renderer_ = std::make_unique<Renderer>();
    frameHooks_.clear();
    afterHooks_.clear();
    settings_.release();
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
    }
    booted_ = false;
}

View& Engine::createView(const std::string& title) {
    view_.exists = true;
    view_.title = title;
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
    return view_;
}

bool Engine::launch() {
    Application* app = Application::instance();
    if (!app) return false;
    GlAttributes attrs;
    app->initGLContextAttrs(attrs);
    return app->applicationDidFinishLaunching();
}

Vec2 Engine::designToView(Vec2 p) const {
    return {p.x * view_.scaleX(), (view_.design.height - p.y) * view_.scaleY()};
}

Vec2 Engine::viewToGL(Vec2 v) const {
    return {v.x / view_.scaleX(), view_.design.height - v.y / view_.scaleY()};
}

void Engine::dispatchInput() {
    input_.take(events_buf_);
    for (const auto& e : events_buf_) {
        switch (e.kind) {
            case InputEvent::Kind::Background: enterBackground(); break;
            case InputEvent::Kind::Foreground: enterForeground(); break;
            case InputEvent::Kind::Quit: quit(0); break;
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp: events_.dispatchKey(e.kind, e.key); break;
            default: events_.dispatchTouch(e.kind, e.view); break;
        }
    }
}

void Engine::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    // Progress is safe before the OS may kill a backgrounded app.
    settings_.flushNow();
    if (auto* app = Application::instance()) app->applicationDidEnterBackground();
}

void Engine::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (auto* app = Application::instance()) app->applicationWillEnterForeground();
}

void Engine::frame(double dt) {
    Settings::Batch saveOnce(settings_);  // flushes in the frame: one write at its end
    time_ += dt;
    ++frame_;
    actions_.setFrame(frame_);
    scheduler_.setFrame(frame_);
    log().setTime(time_);
    mainQueue().drain();
    if (textures_.preloadPending()) textures_.stepPreload(6);
    for (std::size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i]();
    dispatchInput();
    if (!director_.paused()) {
        scheduler_.step(dt);
        actions_.step(dt);
    }
    // While paused a fade holds still, but a scene change asked for still applies.
    director_.stepTransition(director_.paused() ? 0.0 : dt);
    director_.emptyGraveyard();
    for (std::size_t i = 0; i < afterHooks_.size(); ++i) afterHooks_[i]();
    if ((window_ && !skipDraw_) || drawRequested_ || opts_.renderEveryFrame) draw();
    drawRequested_ = false;
}

void Engine::draw() {
    renderer_->setDesign(view_.design, view_.frameWidth, view_.frameHeight);
    renderer_->drawScene(director_.runningScene(), director_.overlayColour(), director_.overlayAlpha());
    renderer_->present();
}

Image Engine::screenshot() {
    draw();
    return renderer_->readScreen();
}

void Engine::quit(int code) {
    settings_.flushNow();
    exitCode_ = code;
    quitting_ = true;
}

void Engine::runHeadless(double until) {
    while (!quitting_ && (until < 0 || time_ + kTimeEpsilon < until)) frame(view_.frameInterval);
}

void Engine::toggleFullscreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Engine::pollWindowEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent ie;
        switch (ev.type) {
            case SDL_QUIT: ie.kind = InputEvent::Kind::Quit; input_.push(ie); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::TouchDown : InputEvent::Kind::TouchUp;
                ie.view = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
                input_.push(ie);
                break;
            case SDL_MOUSEMOTION:
                if (!(ev.motion.state & SDL_BUTTON_LMASK) || ev.motion.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = InputEvent::Kind::TouchMove;
                ie.view = {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)};
                input_.push(ie);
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
                ie.view = {ev.tfinger.x * view_.frameWidth, ev.tfinger.y * view_.frameHeight};
                input_.push(ie);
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
                input_.push(ie);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ie.kind = InputEvent::Kind::Background;
                        input_.push(ie);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ie.kind = InputEvent::Kind::Foreground;
                        input_.push(ie);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int w = 0, h = 0;
                        SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h);
                        view_.frameWidth = w;
                        view_.frameHeight = h;
                        break;
                    }
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                ie.kind = InputEvent::Kind::Background;
                input_.push(ie);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                ie.kind = InputEvent::Kind::Foreground;
                input_.push(ie);
                break;
            default: break;
        }
    }
}

void Engine::runWindow() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    double pending = 0.0;
    const double step = view_.frameInterval;
    while (!quitting_) {
        pollWindowEvents();
        auto now = clock::now();
        // Only the loop reads the real clock; after a long stall (debugger,
        // minimised window) it resumes instead of racing to catch up.
        pending += std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        int steps = 0;
        while (pending + 1e-4 >= step && steps < 4 && !quitting_) {
            // Only the last step of a display frame is drawn.
            skipDraw_ = pending - step + 1e-4 >= step && steps < 3;
            frame(step);
            skipDraw_ = false;
            pending -= step;
            ++steps;
        }
        if (steps == 0) SDL_Delay(1);
        if (pending > step * 4) pending = 0.0;
    }
}

}  // namespace eng
