// Engine: owns the facilities (view, renderer, textures, audio, settings,
// director, actions, scheduler, input) and runs the frame.
//
// Frame order, the one place it is written down. Frame N is at N/60 s:
//   1. work posted to the main thread (MainQueue) runs; a few queued
//      pictures load (see TextureCache::queuePreloadFor);
//   2. frame hooks run (the replay script, the bot), then queued input is
//      dispatched (dropped while input is off);
//   3. unless paused: the scheduler (timers, then per-frame hooks) and then
//      the actions advance by the frame step;
//   4. the change point: a fade advances, pending scene replaces apply;
//   5. nodes removed during the frame are destroyed;
//   6. after-frame hooks run (dumps);
//   7. the frame is drawn, when a window shows it or a picture needs it;
//   8. settings flushed during the frame are written, once.
// Actions and schedules made during frame N (or between frames N and N+1)
// first advance in frame N+1, so an action made at time t runs from t.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/render_backend.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/texture.h"

namespace eng {

struct GlAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The app's lifecycle hooks. The one instance registers itself on creation.
class Application {
public:
    Application();
    virtual ~Application();
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // Seen but not in front, and in front again; the game plays on unless
    // it says otherwise.
    virtual void applicationDidLoseFocus() {}
    virtual void applicationDidGainFocus() {}
    virtual void initGLContextAttrs(GlAttributes& attrs) { (void)attrs; }
    static Application* instance();
};

struct Options {
    bool headless = true;
    // The game's names: the window title, and the folder of its own under
    // the user's data folder.
    std::string title = "Game";
    std::string appId = "game";
    std::string dataDir;   // writable directory; ends with a separator
    std::string assetDir;  // where the pictures, sounds and font are
    int windowWidth = 1024;
    int windowHeight = 768;
    // Window: the picture's shape, kept at every window size; 0 x 0 keeps
    // the shape the window had when it opened.
    int shapeWidth = 0;
    int shapeHeight = 0;
    // Window: the smallest size the window may take, in pixels.
    int minWidth = 0;
    int minHeight = 0;
    // Window: its icon, a PNG in the asset folder; empty: none.
    std::string windowIcon;
    // Window: open where the last window on this data folder closed (a
    // size asked for on the command line wins). Its place is kept either way.
    bool restorePlacement = false;
    std::uint64_t seed = 1;
    std::string language;  // two-letter code; empty: the platform's
    bool renderEveryFrame = false;
    bool echoLog = true;
    // Window: frames back to back at the fixed step, no pacing (benchmarks).
    bool uncapped = false;
};

// Design resolution fitting: the design area stretched onto the viewport,
// x and y scaled independently. Headless the viewport is the whole frame; in
// a window it keeps one shape (Options::shapeWidth x shapeHeight), centred
// with bars, so no window size, resize or fullscreen distorts the picture.
struct View {
    bool exists = false;
    std::string title;
    int frameWidth = 1024;  // pixels
    int frameHeight = 768;
    Size design{1024, 768};
    // Where the design area is drawn, in frame pixels (origin top-left).
    Rect viewport{0, 0, 1024, 768};
    float contentScale = 1.0f;
    double frameInterval = 1.0 / 60.0;
    bool showStats = false;
    bool depthTest = true;
    bool projection2D = false;
    // Until the app sets a design resolution this is the frame in pixels,
    // after it the design size (stretch-to-fill makes them the same area).
    Size windowSize() const { return design; }
    // With stretch-to-fill the whole design area is visible.
    Size visibleSize() const { return design; }
    Vec2 visibleOrigin() const { return {0, 0}; }
    float scaleX() const { return viewport.width / design.width; }
    float scaleY() const { return viewport.height / design.height; }
};

// The largest box of shape shapeW x shapeH that fits a frameW x frameH
// frame, centred, in whole pixels.
Rect fitViewport(int frameW, int frameH, int shapeW, int shapeH);

class Engine {
public:
    static Engine& get();
    ~Engine() { shutdown(); }

    // Starts the facilities. Headless opens no window and no audio device.
    bool boot(const Options& opts);
    // Stops everything and releases every node; boot() may be called again.
    void shutdown();
    bool booted() const { return booted_; }
    const Options& options() const { return opts_; }

    // Runs the launch hook of the registered Application.
    bool launch();
    // One frame of dt seconds (see the frame order above).
    void frame(double dt);
    // Headless: frames of the frame interval until quit or until t >= until.
    void runHeadless(double until);
    // Window: frames on the real clock until quit, each one due at its
    // time (vsync or a sleep until then). Minimised or hidden, no frame
    // runs and nothing is drawn: the loop waits for events. onShown runs
    // after each drawn frame with the clock's time (frame statistics).
    void runWindow(const std::function<void(double now)>& onShown = {});
    // One pass of that loop, for a platform that owns the loop (a browser's
    // animation frame): events, then the frames due on the platform's clock
    // (at most four, only the last drawn). Returns the seconds until the next
    // frame is due, which runWindow sleeps (or until an event).
    double windowStep(const std::function<void(double now)>& onShown = {});
    // Moves the platform's pending events in and handles them now, outside
    // a frame (a page being hidden must run its background handler at once).
    void handleEventsNow();
    // The window loop's clock starts again at its next pass: time the app
    // spent unseen is not played afterwards.
    void resetFrameClock() { restartClock_ = true; }
    // While held, the window loop draws and handles events but plays no
    // time: a wait only one platform has (a page's pictures still on their
    // way) leaves the game where a run elsewhere is at the same time.
    void holdTime(bool held);
    bool timeHeld() const { return timeHeld_; }
    // Times the window loop woke up (event, frame due), for frame statistics.
    std::uint64_t wakeUps() const { return wakeUps_; }

    // The orderly stop: flushes settings; the loop ends after this frame.
    void quit(int code = 0);
    bool quitting() const { return quitting_; }
    int exitCode() const { return exitCode_; }

    double time() const { return time_; }
    // Game time has come to until (< 0: never), within the frames' rounding.
    bool reached(double until) const { return until >= 0 && time_ + kTimeEpsilon >= until; }
    std::uint64_t frameIndex() const { return frame_; }

    View& view() { return view_; }
    // The view the app asked for; null until createView (on a device the
    // platform has made it already).
    View* glView() { return view_.exists ? &view_ : nullptr; }
    View& createView(const std::string& title);
    Director& director() { return director_; }
    ActionManager& actions() { return actions_; }
    Scheduler& scheduler() { return scheduler_; }
    EventDispatcher& events() { return events_; }
    InputQueue& input() { return input_; }
    TextureCache& textures() { return textures_; }
    Audio& audio() { return audio_; }
    Settings& settings() { return settings_; }
    Renderer& renderer() { return renderer_; }
    // The platform the engine runs on and the renderer paired with it (made
    // by the installed factories); null when no backend is installed.
    Platform* platform();
    RenderBackend* renderBackend();
    // Where the assets are kept as files, for a platform that keeps them so
    // (boot sets Options::assetDir); pictures already loaded stay.
    void setAssetRoot(const std::string& folder);
    // The app's writable directory, ending with a separator.
    const std::string& writablePath() const { return opts_.dataDir; }
    const std::string& language() const { return language_; }

    // Frame hooks: before input dispatch, and after the update (dumps).
    using Hook = std::function<void()>;
    void addFrameHook(Hook h) { frameHooks_.push_back(std::move(h)); }
    void addAfterFrameHook(Hook h) { afterHooks_.push_back(std::move(h)); }
    // Asks for this frame to be drawn even when headless.
    void requestDraw() { drawRequested_ = true; }
    // Draws the running scene now and returns what is on screen.
    Image screenshot();

    // A screen in front of the game (a video, on desktop): frames are drawn
    // dimmed with one line of text over them, and touches and keys go to
    // that screen, not the game. Empty text takes it away. While it shows,
    // a Foreground event leaves the game in the background: the one who
    // took the cover away brings it back. Main thread.
    void setCover(const std::string& text, const std::string& fontFile);
    const std::string& cover() const { return coverText_; }
    // One line over the bottom of the game (where a saved picture went):
    // nothing dimmed, input goes on as before. Empty text takes it away.
    void setNotice(const std::string& text, const std::string& fontFile);
    const std::string& notice() const { return noticeText_; }

    // Lifecycle events as the platform reports them.
    void enterBackground();
    void enterForeground();
    void loseFocus();
    void gainFocus();
    // The drawing surface went, with every texture on it: the engine drops
    // its own and draws nothing until it is restored, when it makes them
    // all again (nodes keep the pictures they hold).
    void surfaceLost();
    void surfaceRestored();
    bool hasSurface() const { return !surfaceLost_; }

    // Queues a touch at a design point, or a key or lifecycle event, the way
    // the platform would. Main thread (the view maps the point).
    void pushTouch(InputEvent::Kind kind, Vec2 design);
    void pushEvent(InputEvent::Kind kind, KeyCode key = KeyCode::Unknown);

    // Converts a design point (origin bottom-left) to view pixels.
    Vec2 designToView(Vec2 p) const;
    Vec2 viewToGL(Vec2 v) const;
    // Toggles fullscreen (window only).
    void toggleFullscreen();

private:
    void dispatchInput();
    void pollPlatform();
    // Quits if requestStop asked for it; true then.
    bool stopRequested();
    void fitView();
    void draw();
    void openSound();

    Options opts_;
    bool booted_ = false;
    bool quitting_ = false;
    bool inBackground_ = false;
    bool surfaceLost_ = false;
    int exitCode_ = 0;
    double time_ = 0.0;
    std::uint64_t frame_ = 0;
    std::string language_;
    bool drawRequested_ = false;
    bool skipDraw_ = false;
    std::string coverText_;
    std::shared_ptr<Texture> coverLine_;
    std::string noticeText_;
    std::shared_ptr<Texture> noticeLine_;
    View view_;
    Director director_;
    ActionManager actions_;
    Scheduler scheduler_;
    EventDispatcher events_;
    InputQueue input_;
    TextureCache textures_;
    Audio audio_;
    Settings settings_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<RenderBackend> backend_;
    Renderer renderer_;
    bool window_ = false;        // a window shows the frames
    bool soundPending_ = false;  // a window's sound device, opened after its first frame
    bool shownOnce_ = false;     // a frame has been presented since boot
    int shapeW_ = 1024;          // window: the picture's shape
    int shapeH_ = 768;
    std::uint64_t wakeUps_ = 0;
    // The window loop's clock: the time of its last pass, and the frame
    // time due but not yet run; restarted after a pause.
    bool restartClock_ = true;
    bool timeHeld_ = false;
    double loopLast_ = 0.0;
    double loopPending_ = 0.0;
    std::vector<Hook> frameHooks_;
    const Scene* shownScene_ = nullptr;  // the running scene as of the last frame
    std::vector<Hook> afterHooks_;
    std::vector<InputEvent> events_buf_;
};

// Shorthand for Engine::get().
inline Engine& engine() { return Engine::get(); }

// Asks the running game to end as quit() would, with this exit code, at the
// start of its next frame (or wake-up while hidden). Safe from any thread
// and from a signal handler: it only sets a flag the frame loop reads.
void requestStop(int exitCode);

}  // namespace eng
