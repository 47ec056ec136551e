// Platform: what the engine asks of the machine it runs on, apart from
// drawing (engine/render_backend.h): the window, events, time, the audio
// device, the user's data folder and facts about the program. A backend
// implements this class, a RenderBackend, a Codec (engine/codec.h) and
// Storage (engine/storage.h); the engine core (scene graph, actions,
// scheduler, input dispatch, settings, runner) never sees what is behind
// them. Each backend is a folder and a target of its own: engine/sdl/ (a
// desktop window, Android through SDL's own backend, and headless with
// pictures as a mode of it, all on the POSIX storage of engine/posix/ or,
// in a Windows build, engine/win/; engine/web/ is its page platform), and
// engine/null/ (no window, no drawing, no sound, files in memory): the
// template a new backend copies, as it lists every duty.
//
// Duties, in the order the engine uses them:
//   start and stop   open() once per boot, close() at shutdown;
//   window, events   pollEvents() turns the platform's events into
//                    InputEvents (touches, keys, the lifecycle: background,
//                    focus, the surface lost); frame size, title,
//                    fullscreen, whether the window can be seen at all, and
//                    where it stands (optional: the window's place kept
//                    between runs); the player's language;
//   one a folder     a later launch's request to raise the window, and a
//                    yes-or-no box (optional, both: a headless default);
//   time             now() is the only real clock the engine reads, and
//                    only its main loop reads it; waitEvents() sleeps;
//   assets           the game's pictures, sounds and font by name below
//                    the asset root, never by path (the rules on what comes
//                    back are the core's: engine/assets.h);
//   audio            the sound device, or nothing;
//   files            the user's data folder, the working folder, and the
//                    Storage and Codec the backend installs beside its
//                    factories;
//   the program      where its code was loaded from (the asset lookup
//                    starts there), its CPU time and memory (frame stats).
// A platform that owns its loop (a browser's animation frame) calls the
// runner's Session::step() once a frame instead of running the loop.
// Everything is called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/storage.h"

namespace eng {

class AudioBackend;
class InputQueue;
class RenderBackend;

// Folders the program's code was loaded from; empty when unknown.
struct ProgramFolders {
    std::string library;  // the game library (under a Java launcher the executable is the JVM)
    std::string executable;
};

struct ProcessStats {
    double cpuSeconds = 0;       // user and system time so far
    double peakMemoryBytes = 0;  // peak resident memory; 0 when unknown
};

// Where a window stands on the desktop (its top-left corner and size in
// the desktop's pixels), to open it there again; while fullscreen, the
// place it goes back to.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

struct PlatformConfig {
    bool headless = true;
    std::string title;
    int width = 1024;  // window or target, in pixels
    int height = 768;
    std::string appId;  // window: its class, by which a desktop matches it to its launcher
    int minWidth = 0;   // window: the smallest size it may be given
    int minHeight = 0;
    std::string icon;  // window: an asset's name, a PNG for the title bar and the task bar; empty: none
    // Window: where it stood last time; used only when a display holds it whole.
    std::optional<WindowPlacement> placement;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- start and stop
    // Opens the window (headless: none). False with a log line when that is
    // impossible (no display).
    virtual bool open(const PlatformConfig& config) = 0;
    virtual void close() = 0;

    // --- window and events
    // Moves pending platform events into the queue; never blocks. Background
    // when the window is minimised or hidden (the app is not seen), and
    // Foreground when it shows again; FocusLost and FocusGained when it is
    // seen but not in front; SurfaceLost and SurfaceRestored when the
    // drawing surface (and every texture on it) went and came back. The
    // fullscreen keys (F11, Alt+Enter) toggle fullscreen here and reach
    // nobody else.
    virtual void pollEvents(InputQueue& queue) = 0;
    // The drawable size in pixels (headless: the size it was opened with).
    virtual void outputSize(int& w, int& h) const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Fullscreen on the window's display, with or without a window manager;
    // twice gives back the window's size and position.
    virtual void toggleFullscreen() = 0;
    // False while the window is minimised or hidden: nothing need be drawn.
    // True headless.
    virtual bool visible() const = 0;
    // The window's placement now (after the events still queued, which may
    // have moved it), to open it there next time; nothing headless.
    virtual std::optional<WindowPlacement> windowPlacement() { return std::nullopt; }

    // --- one game a data folder
    // Once this game holds the data folder: a later launch on the same
    // folder may ask it (askToRaise) to bring its window to the front.
    virtual void acceptRaiseRequests(const std::string& dataDir) { (void)dataDir; }
    // Asks the game holding dataDir to bring its window to the front; true
    // when it answered that it did. Returns within a second or two.
    virtual bool askToRaise(const std::string& dataDir) {
        (void)dataDir;
        return false;
    }

    // --- asking the player
    // A yes-or-no question in a box of the platform's own, over the window:
    // true for yes. Nothing where no box can be shown (headless).
    virtual std::optional<bool> confirm(const std::string& title, const std::string& question,
                                        const std::string& yes, const std::string& no) {
        (void)title, (void)question, (void)yes, (void)no;
        return std::nullopt;
    }

    // The player's language, a two-letter code ("en" when it can't say).
    virtual std::string preferredLanguage() = 0;

    // --- time
    // Monotonic seconds.
    virtual double now() const = 0;
    // Sleeps until an event arrives or seconds pass, never waking earlier
    // for the time-out (the loop sleeps to the next frame's due time with
    // it); returns at once for 0 or less.
    virtual void waitEvents(double seconds) = 0;
    // Where the host owns the loop (a browser's animation frames): keeps
    // the run's step, calls it once per display frame from there until it
    // gives the run's exit code, and returns true at once. False: the
    // caller runs its own loop.
    virtual bool driveFrames(std::function<std::optional<int>()> step) {
        (void)step;
        return false;
    }

    // --- assets: names below the asset root ("PA_Sky.png"), checked by the core
    // Where the assets are kept as files (a desktop's asset folder, found by
    // the entry); a platform that packs its own ignores it.
    virtual void setAssetRoot(const std::string& folder) = 0;
    // The asset's bytes when it is a regular file of at most `most` of them;
    // Refused with what stands there otherwise, Missing when there is none.
    // Never blocks.
    virtual FileRead openAsset(const std::string& name, std::size_t most) = 0;
    // The names in a folder of the assets ("" for the root).
    virtual std::vector<std::string> listAssets(const std::string& folder) = 0;

    // --- audio
    // The sound device, or null when there is none.
    virtual std::unique_ptr<AudioBackend> openAudio() = 0;

    // --- files
    // The user's writable folder for this app, ending with '/'; empty if none.
    virtual std::string userDataDir(const std::string& org, const std::string& app) = 0;
    // The folder the program was started in, ending with '/'; empty if unknown.
    virtual std::string workingFolder() = 0;

    // --- the program
    virtual ProgramFolders programFolders() = 0;
    virtual ProcessStats processStats() = 0;
};

// The engine makes its platform and its renderer through the factories the
// entry pairs (eng::sdl::install(), eng::null::install()); installing a
// backend also installs its Storage and its Codec.
using PlatformFactory = std::unique_ptr<Platform> (*)();
using RendererFactory = std::unique_ptr<RenderBackend> (*)();
void setBackend(PlatformFactory platform, RendererFactory renderer);

}  // namespace eng
