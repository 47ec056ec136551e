// The page's platform: SDL's backend on the canvas, with the loop handed to
// the browser's animation frames (no blocking loop, no sleep), the page's
// lifecycle (hidden, shown, left, its back gesture) turned into the
// engine's events at once, and each durable save of the settings written
// through to the browser's storage by the page script (Module.qmPersist).
#include "engine/web/web_platform.h"

#include <emscripten.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::web {

namespace {

std::uint64_t persistedSaves = 0;
bool shown = true;

// Hands the save folder to the page once a save reached it since the last time.
void persistIfSaved() {
    Engine& e = engine();
    if (!e.booted()) return;
    std::uint64_t saves = e.settings().saveCount();
    if (saves == persistedSaves) return;
    persistedSaves = saves;
    EM_ASM({
        if (Module.qmPersist) Module.qmPersist();
    });
}

class WebPlatform : public sdl::SdlPlatform {
public:
    bool driveFrames(std::function<std::optional<int>()> step) override {
        step_ = std::move(step);
        // 0 fps: every animation frame; the engine plays the game's fixed
        // step from the clock. Returns at once; the page owns the loop now.
        emscripten_set_main_loop_arg(&WebPlatform::onAnimationFrame, this, 0, 0);
        // Headless (a replay under node) has no display to wait for: a frame
        // paced at 60 a second would make a run last its whole game time.
        if (headless_) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        return true;
    }

    bool open(const PlatformConfig& config) override {
        headless_ = config.headless;
        // The canvas at the screen's pixels, which the page caps
        // (devicePixelRatio) where a phone's GPU would not keep up.
        setScreenPixels(true);
        return SdlPlatform::open(config);
    }

    // The browser sleeps between animation frames itself.
    void waitEvents(double) override {}

private:
    static void onAnimationFrame(void* self) {
        auto* p = static_cast<WebPlatform*>(self);
        std::optional<int> ended = p->step_();
        if (ended) {
            emscripten_cancel_main_loop();
            // The last save came as the run ended.
            EM_ASM({
                if (Module.qmPersist) Module.qmPersist();
            });
            EM_ASM(
                {
                    if (Module.qmQuit) Module.qmQuit($0);
                },
                *ended);
            return;
        }
        persistIfSaved();
        // The page learns where the picture is when that changes (rotation,
        // resizing), and notes the frame (its first one means the game is up).
        const Rect& v = engine().view().viewport;
        if (v.x != p->shown_.x || v.y != p->shown_.y || v.width != p->shown_.width ||
            v.height != p->shown_.height) {
            p->shown_ = v;
            EM_ASM(
                {
                    if (Module.qmView) Module.qmView($0, $1, $2, $3);
                },
                v.x, v.y, v.width, v.height);
        }
        EM_ASM({
            if (Module.qmFrame) Module.qmFrame();
        });
    }

    std::function<std::optional<int>()> step_;
    Rect shown_{};  // the viewport the page was last told of
    bool headless_ = false;
};

}  // namespace

std::unique_ptr<Platform> makePlatform() { return std::make_unique<WebPlatform>(); }

void install() {
    setBackend(&makePlatform, &sdl::makeRenderer);
    setCodec(&sdl::sdlCodec());
}

bool pageShown() { return shown; }

}  // namespace eng::web

// Called by the page script.
extern "C" {

// The page put another tab's settings file in place: save ours merged over it.
EMSCRIPTEN_KEEPALIVE int qm_web_save_merged() {
    if (!eng::engine().booted()) return 0;
    return eng::engine().settings().saveMerged() ? 1 : 0;
}

// The page was hidden (0: visibilitychange or pagehide) or shown again (1).
// Hidden runs the background handler now, since no animation frame comes
// while hidden; shown plays none of the time it was away. A cover in front
// of the game (a video) keeps it in the background: whoever put the cover up
// brings the game back when it goes.
EMSCRIPTEN_KEEPALIVE void qm_web_lifecycle(int shown) {
    eng::web::shown = shown != 0;
    eng::Engine& e = eng::engine();
    if (!e.booted()) return;
    e.handleEventsNow();
    if (shown) {
        e.resetFrameClock();
        if (e.cover().empty()) e.enterForeground();
    } else {
        e.enterBackground();
        eng::web::persistIfSaved();
    }
}

// The phone's back gesture: the game's back key.
EMSCRIPTEN_KEEPALIVE void qm_web_back() {
    eng::Engine& e = eng::engine();
    if (!e.booted()) return;
    e.pushEvent(eng::InputEvent::Kind::KeyDown, eng::KeyCode::Back);
    e.pushEvent(eng::InputEvent::Kind::KeyUp, eng::KeyCode::Back);
}

}  // extern "C"
