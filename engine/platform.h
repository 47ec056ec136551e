// Platform: everything the engine asks of the machine it runs on, in one
// place. A backend implements this class and Storage (engine/storage.h)
// and nothing else; the engine core (scene graph, actions, scheduler, input
// dispatch, settings, runner) never sees what is behind them. Each backend
// is a folder and a target of its own: engine/sdl/ (a desktop window,
// Android through SDL's own backend, and headless with pictures as a mode
// of it, all on the POSIX storage of engine/posix/ or, in a Windows build,
// engine/win/; engine/web/ is its page platform), and engine/null/ (no
// window, no drawing, no sound, files in memory): the template a new
// backend copies, as it lists every duty.
//
// Duties, in the order the engine uses them:
//   start and stop   open() once per boot, close() at shutdown;
//   window, events   pollEvents() turns the platform's events into
//                    InputEvents; frame size, title, fullscreen, whether
//                    the window can be seen at all;
//   time             now() is the only real clock the engine reads, and
//                    only its main loop reads it; waitEvents() sleeps;
//   drawing          beginFrame(), drawSprite() per quad, fill(), present(),
//                    readPixels(), and off-screen targets;
//   textures, text   pictures from files or pixels, lines of text in a font;
//   audio            the sound device, or nothing;
//   files            the user's data folder, encoding PNG files, and the
//                    Storage the backend installs beside its factory;
//   the program      where its code was loaded from (the asset lookup
//                    starts there), its CPU time and memory (frame stats).
// A platform that owns its loop (a browser's animation frame) calls the
// runner's Session::step() once a frame instead of running the loop.
// Everything is called on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class AudioBackend;
class InputQueue;

// An RGBA8 picture in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Some pixels, and exactly as many bytes as the size says.
    bool valid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
    }
    // Pixel (x, y) from the top-left; channel 0..3 = r, g, b, a.
    std::uint8_t at(int x, int y, int channel) const { return rgba[(y * width + x) * 4 + channel]; }
    // The PNG file's bytes, encoded by the platform; alpha false writes RGB.
    // False on failure.
    bool encodePng(bool alpha, std::string& out) const;
    // Writes a PNG at path, replacing what is there whole (files::writeWhole).
    bool savePng(const std::string& path, bool alpha) const;
};

// A picture the platform can draw. The platform subclasses it; the engine
// only reads its size. The platform may keep less than the whole picture
// (one flat colour as a small tile) as long as drawing it looks the same.
// The engine subclasses it too, for pictures it keeps itself (animation
// frames, packed): those answer drawn() with a platform texture.
class Texture {
public:
    Texture(int w, int h) : w_(w), h_(h) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    int width() const { return w_; }
    int height() const { return h_; }
    Size size() const { return {static_cast<float>(w_), static_cast<float>(h_)}; }
    bool placeholder() const { return placeholder_; }
    void markPlaceholder() { placeholder_ = true; }
    // The platform texture to draw for this picture in draw pass `pass`
    // (a count the renderer steps once per scene drawn), left to right as
    // `mirrored` says; a texture that mirrors its pixels itself clears it.
    // Null when there is nothing to draw. A platform texture is itself.
    virtual const Texture* drawn(std::uint64_t pass, bool& mirrored) const {
        (void)pass;
        (void)mirrored;
        return this;
    }

private:
    int w_ = 0;
    int h_ = 0;
    bool placeholder_ = false;
};

// One textured quad: the picture's local box (0,0)-(size) mapped to output
// pixels (origin top-left) by toScreen; the part [clip] of the local box is
// all that can reach the screen.
struct SpriteQuad {
    const Texture* texture = nullptr;
    Affine toScreen;
    Size size;
    Rect clip;
    Color color{255, 255, 255};
    std::uint8_t alpha = 255;
    bool flipX = false;
};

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
    std::string icon;  // window: a PNG file for the title bar and the task bar; empty: none
    // Window: where it stood last time; used only when a display holds it whole.
    std::optional<WindowPlacement> placement;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- start and stop
    // Opens the window and its renderer, or the headless target. False with
    // a log line when that is impossible (no display).
    virtual bool open(const PlatformConfig& config) = 0;
    virtual void close() = 0;

    // --- window and events
    // Moves pending platform events into the queue; never blocks. Background
    // when the window is minimised or hidden (the app is not seen), and
    // Foreground when it shows again; the fullscreen keys (F11, Alt+Enter)
    // toggle fullscreen here and reach nobody else.
    virtual void pollEvents(InputQueue& queue) = 0;
    // The drawable size in pixels.
    virtual void outputSize(int& w, int& h) const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Fullscreen on the window's display, with or without a window manager;
    // twice gives back the window's size and position.
    virtual void toggleFullscreen() = 0;
    // False while the window is minimised or hidden: nothing need be drawn.
    // True headless.
    virtual bool visible() const = 0;
    // The window's placement now, to open it there next time; nothing headless.
    virtual std::optional<WindowPlacement> windowPlacement() const { return std::nullopt; }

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

    // --- drawing, into the screen or the bound off-screen target
    virtual void beginFrame(int outW, int outH) = 0;
    // Nothing is drawn outside the box (output pixels) until the next
    // beginFrame, so the bars around the game's box stay black.
    virtual void clipTo(const Rect& box) { (void)box; }
    virtual void drawSprite(const SpriteQuad& quad) = 0;
    // A colour over the whole output (fades).
    virtual void fill(Color color, std::uint8_t alpha) = 0;
    // Ends the quads of a frame (drawing may batch until then).
    virtual void endFrame() = 0;
    virtual void present() = 0;
    // What is on the output now, upright; empty when it can't be read.
    virtual Image readPixels() = 0;
    // Draws into a w x h target through draw(), reads it back upright and
    // returns to the screen. False when the platform has no such target.
    virtual bool renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) = 0;
    // Draw calls the last frame took.
    virtual int lastBatches() const = 0;

    // --- textures and text
    // Null when the file is missing or unreadable.
    virtual std::shared_ptr<Texture> loadTexture(const std::string& path) = 0;
    // The file's pixels, decoded; empty when it is missing or unreadable.
    virtual Image loadImage(const std::string& path) = 0;
    // Why the last loadTexture or loadImage gave nothing, for its warning;
    // "" when the file is simply not there (or the platform can't say).
    virtual std::string loadError() const { return {}; }
    virtual std::shared_ptr<Texture> makeTexture(const Image& image) = 0;
    // One line in white, or null (no font, empty text). With outline > 0 the
    // letters get a dark rim that many pixels wide and a soft shadow below,
    // inside the plain line's box, so the picture keeps the plain size. The
    // platform keeps its fonts; a missing one is logged once.
    virtual std::shared_ptr<Texture> renderText(const std::string& fontPath, int size,
                                                const std::string& utf8, int outline) = 0;
    // Drops every font.
    virtual void releaseFonts() = 0;
    // A w x h picture whose pixels the engine rewrites (a canvas), all
    // clear at first; null when the platform can't make one.
    virtual std::shared_ptr<Texture> makeCanvas(int w, int h) = 0;
    // The canvas's pixels, RGBA8 rows `pitch` bytes apart from the top, to
    // rewrite until unlockCanvas; null when they can't be reached. Quads
    // already handed over are drawn with what the canvas held then.
    virtual std::uint8_t* lockCanvas(Texture& canvas, int& pitch) = 0;
    virtual void unlockCanvas(Texture& canvas) = 0;

    // --- audio
    // The sound device, or null when there is none.
    virtual std::unique_ptr<AudioBackend> openAudio() = 0;

    // --- files
    // The user's writable folder for this app, ending with '/'; empty if none.
    virtual std::string userDataDir(const std::string& org, const std::string& app) = 0;
    // The picture as a PNG file's bytes (RGB when alpha is false); false
    // when it can't be encoded. Where the bytes go is the engine's business.
    virtual bool encodePng(const Image& image, bool alpha, std::string& out) = 0;

    // --- the program
    virtual ProgramFolders programFolders() = 0;
    virtual ProcessStats processStats() = 0;
};

// The engine makes its platform through the factory the build installs
// (eng::sdl::install(), eng::null::install()); installing a backend also
// installs its Storage.
using PlatformFactory = std::unique_ptr<Platform> (*)();
void setPlatformFactory(PlatformFactory factory);
PlatformFactory platformFactory();

}  // namespace eng
