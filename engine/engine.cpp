// The engine's facilities and the frame: boot and shutdown, the frame in
// the order written down in engine.h, lifecycle events, and the two loops
// (simulated time headless, the real clock in a window).
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/main_queue.h"
#include "engine/window_place.h"

namespace eng {

namespace {
Application* gApplication = nullptr;
PlatformFactory gPlatformFactory = nullptr;
RendererFactory gRendererFactory = nullptr;
// The exit code a stop asked for; -1 for none. Lock-free, so a signal
// handler may store it.
std::atomic<int> gStopCode{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

Application::Application() { gApplication = this; }
Application::~Application() {
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::instance() { return gApplication; }

void setBackend(PlatformFactory platform, RendererFactory renderer) {
    gPlatformFactory = platform;
    gRendererFactory = renderer;
}

Platform* Engine::platform() {
    if (!platform_ && gPlatformFactory) platform_ = gPlatformFactory();
    return platform_.get();
}

RenderBackend* Engine::renderBackend() {
    if (!backend_ && gRendererFactory) backend_ = gRendererFactory();
    return backend_.get();
}

Engine& Engine::get() {
    static Engine instance;
    return instance;
}

bool Engine::boot(const Options& opts) {
    if (booted_) shutdown();
    opts_ = opts;
    if (!opts_.dataDir.empty() && opts_.dataDir.back() != '/') opts_.dataDir += '/';
    if (opts_.assetDir.empty()) opts_.assetDir = "./";
    if (opts_.assetDir.back() != '/') opts_.assetDir += '/';
    time_ = 0.0;
    frame_ = 0;
    actions_.setFrame(0);
    scheduler_.setFrame(0);
    quitting_ = false;
    inBackground_ = false;
    timeHeld_ = false;
    surfaceLost_ = false;
    coverText_.clear();
    noticeText_.clear();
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
    view_.viewport = {0, 0, view_.design.width, view_.design.height};

    Platform* p = platform();
    RenderBackend* r = renderBackend();
    if (!p || !r) {
        log().warn("No platform backend installed");
        return false;
    }
    language_ = opts_.language.empty() ? p->preferredLanguage() : opts_.language;
    PlatformConfig config{opts_.headless,     opts_.title, opts_.windowWidth,
                          opts_.windowHeight, opts_.appId, opts_.minWidth,
                          opts_.minHeight,    {},          std::nullopt};
    if (!opts_.headless) {
        config.icon = opts_.windowIcon;
        if (opts_.restorePlacement) config.placement = readWindowPlace(opts_.dataDir);
    }
    // The assets first: the window's icon is one.
    p->setAssetRoot(opts_.assetDir);
    if (!p->open(config)) return false;
    if (!r->open(*p, {opts_.headless, opts_.windowWidth, opts_.windowHeight})) {
        p->close();
        return false;
    }
    window_ = !opts_.headless;
    // The folder is ours now: a second launch on it brings this window up.
    if (window_) p->acceptRaiseRequests(opts_.dataDir);
    if (window_) {
        p->outputSize(view_.frameWidth, view_.frameHeight);
        bool shapeGiven = opts_.shapeWidth > 0 && opts_.shapeHeight > 0;
        shapeW_ = shapeGiven ? opts_.shapeWidth : view_.frameWidth;
        shapeH_ = shapeGiven ? opts_.shapeHeight : view_.frameHeight;
        fitView();
        // The app's screen is the box the picture fills, not the window
        // around it: a tall window still holds a landscape game.
        view_.design = {view_.viewport.width, view_.viewport.height};
    }
    wakeUps_ = 0;
    renderer_.setBackend(r);
    textures_.setBackend(r);
    audio_.reset();
    audio_.setClock(&time_);
    // The sound device opens in the frame after the first one on screen:
    // the splash need not wait for the mixer and its decoders.
    soundPending_ = !opts_.headless;
    shownOnce_ = false;
    events_.setEnabled(true);
    booted_ = true;
    return true;
}

void Engine::shutdown() {
    if (!booted_) return;
    soundPending_ = false;
    mainQueue().clear();
    director_.reset();
    shownScene_ = nullptr;
    actions_.clear();
    scheduler_.clear();
    events_.clear();
    coverLine_.reset();
    coverText_.clear();
    noticeLine_.reset();
    noticeText_.clear();
    textures_.clear();
    audio_.reset();
    frameHooks_.clear();
    afterHooks_.clear();
    // While the folder's lock is still ours.
    if (window_ && platform_)
        if (auto at = platform_->windowPlacement(); at && !writeWindowPlace(opts_.dataDir, *at))
            log().write("Can't keep the window's place in %s%s", opts_.dataDir.c_str(), kWindowPlaceFile);
    settings_.release();
    if (backend_) backend_->close();
    if (platform_) platform_->close();
    renderer_.setBackend(nullptr);
    textures_.setBackend(nullptr);
    window_ = false;
    booted_ = false;
}

void Engine::setAssetRoot(const std::string& folder) {
    opts_.assetDir = folder;
    if (Platform* p = platform()) p->setAssetRoot(folder);
    textures_.forgetListing();
}

View& Engine::createView(const std::string& title) {
    view_.exists = true;
    view_.title = title;
    if (window_ && platform_) platform_->setTitle(title);
    return view_;
}

bool Engine::launch() {
    Application* app = Application::instance();
    if (!app) return false;
    GlAttributes attrs;
    app->initGLContextAttrs(attrs);
    return app->applicationDidFinishLaunching();
}

Rect fitViewport(int frameW, int frameH, int shapeW, int shapeH) {
    if (frameW <= 0 || frameH <= 0 || shapeW <= 0 || shapeH <= 0)
        return {0, 0, static_cast<float>(std::max(frameW, 0)), static_cast<float>(std::max(frameH, 0))};
    // Compared in integers so the frame's own shape gets the whole frame.
    int w = frameW, h = frameH;
    if (static_cast<long long>(frameW) * shapeH > static_cast<long long>(frameH) * shapeW)
        w = std::max(1, static_cast<int>(std::lround(static_cast<double>(frameH) * shapeW / shapeH)));
    else
        h = std::max(1, static_cast<int>(std::lround(static_cast<double>(frameW) * shapeH / shapeW)));
    return {static_cast<float>((frameW - w) / 2), static_cast<float>((frameH - h) / 2), static_cast<float>(w),
            static_cast<float>(h)};
}

// The renderer draws with the same viewport (Renderer::pushQuad), so a
// touch at a drawn point maps back to that point.
Vec2 Engine::designToView(Vec2 p) const {
    const Rect& vp = view_.viewport;
    return {p.x * view_.scaleX() + vp.x, (view_.design.height - p.y) * view_.scaleY() + vp.y};
}

Vec2 Engine::viewToGL(Vec2 v) const {
    const Rect& vp = view_.viewport;
    return {(v.x - vp.x) / view_.scaleX(), view_.design.height - (v.y - vp.y) / view_.scaleY()};
}

void Engine::fitView() {
    view_.viewport = fitViewport(view_.frameWidth, view_.frameHeight, shapeW_, shapeH_);
}

void Engine::pushTouch(InputEvent::Kind kind, Vec2 design) {
    InputEvent e;
    e.kind = kind;
    e.view = designToView(design);
    input_.push(e);
}

void Engine::pushEvent(InputEvent::Kind kind, KeyCode key) {
    InputEvent e;
    e.kind = kind;
    e.key = key;
    input_.push(e);
}

void Engine::dispatchInput() {
    input_.take(events_buf_);
    for (const auto& e : events_buf_) {
        switch (e.kind) {
            case InputEvent::Kind::Background:
                enterBackground();
                break;
            case InputEvent::Kind::Foreground:
                // A cover holds the game in the background; whoever put it
                // up brings the game back when it goes.
                if (coverText_.empty()) enterForeground();
                break;
            case InputEvent::Kind::Quit:
                quit(0);
                break;
            case InputEvent::Kind::FocusLost:
                loseFocus();
                break;
            case InputEvent::Kind::FocusGained:
                gainFocus();
                break;
            case InputEvent::Kind::SurfaceLost:
                surfaceLost();
                break;
            case InputEvent::Kind::SurfaceRestored:
                surfaceRestored();
                break;
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp:
                if (coverText_.empty()) events_.dispatchKey(e.kind, e.key);
                break;
            default:
                if (coverText_.empty()) events_.dispatchTouch(e.kind, e.view);
                break;
        }
    }
}

void Engine::setCover(const std::string& text, const std::string& fontFile) {
    coverText_ = text;
    // Made once here, not per frame.
    coverLine_ = text.empty() ? nullptr : textures_.text(fontFile, 40, text);
}

void Engine::setNotice(const std::string& text, const std::string& fontFile) {
    noticeText_ = text;
    noticeLine_ = text.empty() ? nullptr : textures_.text(fontFile, 28, text, 2);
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

void Engine::loseFocus() {
    if (auto* app = Application::instance()) app->applicationDidLoseFocus();
}

void Engine::gainFocus() {
    if (auto* app = Application::instance()) app->applicationDidGainFocus();
}

void Engine::surfaceLost() {
    if (surfaceLost_) return;
    surfaceLost_ = true;
    textures_.dropAll();
    if (backend_) backend_->surfaceLost();
    log().write("Drawing surface lost: its textures are dropped");
}

void Engine::surfaceRestored() {
    if (!surfaceLost_) return;
    surfaceLost_ = false;
    if (backend_) backend_->surfaceRestored();
    textures_.remakeAll();
    log().write("Drawing surface back: its textures are made again");
}

void requestStop(int exitCode) { gStopCode.store(exitCode); }

bool Engine::stopRequested() {
    int code = gStopCode.exchange(-1);
    if (code < 0) return false;
    quit(code);
    return true;
}

void Engine::frame(double dt) {
    // Before the frame's time moves: the game ends where it stood.
    if (stopRequested()) return;
    Settings::Batch saveOnce(settings_);  // flushes in the frame: one write at its end
    time_ += dt;
    ++frame_;
    actions_.setFrame(frame_);
    scheduler_.setFrame(frame_);
    log().setTime(time_);
    mainQueue().drain();
    if (soundPending_ && shownOnce_) openSound();
    // Never in the first frame: the first picture on screen comes first.
    if (frame_ > 1 && textures_.preloadPending()) textures_.stepPreload(6);
    for (std::size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i]();
    dispatchInput();
    if (!director_.paused()) {
        scheduler_.step(dt);
        actions_.step(dt);
    }
    // While paused a fade holds still, but a scene change asked for still applies.
    director_.stepTransition(director_.paused() ? 0.0 : dt);
    director_.emptyGraveyard();
    if (director_.runningScene() != shownScene_) {
        // A scene change: the old scene's pictures go, the new one's plan loads.
        shownScene_ = director_.runningScene();
        textures_.releaseUnused();
        if (shownScene_) textures_.queuePreloadFor(shownScene_->className());
    }
    for (std::size_t i = 0; i < afterHooks_.size(); ++i) afterHooks_[i]();
    if ((window_ && !skipDraw_) || drawRequested_ || opts_.renderEveryFrame) draw();
    drawRequested_ = false;
}

void Engine::draw() {
    // Nothing to draw into; the next frame after the surface is back is drawn.
    if (surfaceLost_) return;
    renderer_.setDesign(view_.design, view_.frameWidth, view_.frameHeight, view_.viewport);
    renderer_.drawScene(director_.runningScene(), director_.overlayColour(), director_.overlayAlpha());
    if (!coverText_.empty()) renderer_.drawCover(coverLine_.get(), 170);
    if (!noticeText_.empty()) renderer_.drawNotice(noticeLine_.get());
    renderer_.present();
    shownOnce_ = true;
}

void Engine::openSound() {
    soundPending_ = false;
    if (auto device = platform_ ? platform_->openAudio() : nullptr)
        audio_.setBackend(std::move(device));
    else
        log().warn("No sound device: playing silently");
}

Image Engine::screenshot() {
    draw();
    return renderer_.readScreen();
}

void Engine::quit(int code) {
    settings_.flushNow();
    exitCode_ = code;
    quitting_ = true;
}

void Engine::runHeadless(double until) {
    while (!quitting_ && !reached(until)) frame(view_.frameInterval);
}

void Engine::toggleFullscreen() {
    if (window_ && platform_) platform_->toggleFullscreen();
}

void Engine::pollPlatform() {
    platform_->pollEvents(input_);
    int w = view_.frameWidth, h = view_.frameHeight;
    platform_->outputSize(view_.frameWidth, view_.frameHeight);
    if (w != view_.frameWidth || h != view_.frameHeight) fitView();
}

void Engine::runWindow(const std::function<void(double now)>& onShown) {
    if (!window_ || !platform_) return;
    restartClock_ = true;
    while (!quitting_) {
        double wait = windowStep(onShown);
        if (wait > 1e-4) platform_->waitEvents(wait);
    }
}

void Engine::holdTime(bool held) {
    timeHeld_ = held;
    restartClock_ = true;
}

void Engine::handleEventsNow() {
    if (!platform_) return;
    pollPlatform();
    dispatchInput();
}

double Engine::windowStep(const std::function<void(double now)>& onShown) {
    if (!window_ || !platform_) return 0.0;
    if (stopRequested()) return 0.0;
    const double step = view_.frameInterval;
    if (restartClock_) {
        loopLast_ = platform_->now();
        loopPending_ = 0.0;
        restartClock_ = false;
    }
    pollPlatform();
    ++wakeUps_;
    if (!platform_->visible()) {
        // Nothing to draw into: handle what came (the background
        // handler runs now, not at the next frame), then sleep until
        // an event. Game time stands still meanwhile.
        dispatchInput();
        restartClock_ = true;
        return 0.25;
    }
    if (timeHeld_) {
        // The picture as it stands, the cover over it; no frame runs.
        dispatchInput();
        draw();
        restartClock_ = true;
        return step;
    }
    if (opts_.uncapped) {
        // Benchmarks: as many frames as the machine gives, each one a
        // fixed step of game time, so the game plays as it would paced.
        frame(step);
        if (onShown) onShown(platform_->now());
        return 0.0;
    }
    double now = platform_->now();
    // Only the loop reads the real clock; after a long stall (debugger,
    // a slow frame) it resumes instead of racing to catch up.
    loopPending_ += std::min(now - loopLast_, 0.25);
    loopLast_ = now;
    int steps = 0;
    while (loopPending_ + 1e-4 >= step && steps < 4 && !quitting_ && !timeHeld_) {
        // Only the last step of a display frame is drawn.
        skipDraw_ = loopPending_ - step + 1e-4 >= step && steps < 3;
        frame(step);
        skipDraw_ = false;
        loopPending_ -= step;
        ++steps;
    }
    if (loopPending_ > step * 4) loopPending_ = 0.0;
    double done = platform_->now();
    if (steps > 0 && onShown) onShown(done);
    // Sleep until the next frame is due (unless vsync already held us
    // that long), or until an event comes: one wake-up a frame.
    return step - loopPending_ - (done - now);
}

}  // namespace eng
