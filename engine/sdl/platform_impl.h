// The SDL backend's classes, shared by its sources: the platform in
// window.cpp (window, events, clock) and files.cpp (data folder, the sound
// device, the program), the renderer in draw.cpp (quads, textures, text),
// the codec in decode.cpp.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets.h"
#include "engine/platform.h"
#include "engine/render_backend.h"
#include "engine/sdl/soft_draw.h"
#ifdef _WIN32
#include "engine/win/win.h"
namespace os = eng::win;
#else
#include "engine/posix/posix.h"
namespace os = eng::posix;
#endif

namespace eng::sdl {

// Laid out as SDL's vertex, so batches go to SDL without copying.
struct Vertex {
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex) && offsetof(Vertex, r) == offsetof(SDL_Vertex, color) &&
              offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

// Bytes the headless target's scaled copies may take, shared by the platform
// and its textures (which may outlive it).
struct ScaleBudget {
    std::size_t used = 0;
    std::size_t cap = 0;
};

// A picture as SDL holds it. A picture of one flat colour (uniform) keeps
// only a small tile of it, [stored]; any other keeps all of it. For a
// window it is an SDL texture; for the headless target it is pixels
// (ARGB8888, or RGBA8 for a canvas) drawn by our own loops and SDL's
// surface blits, with its SDL texture made only when a renderer path asks.
class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* tex, int w, int h)
        : Texture(w, h), tex_(tex), stored_{0, 0, w, h}, box_{0, 0, w, h} {}
    // A window texture of only the part `box` of a w x h picture (the rest is clear).
    SdlTexture(SDL_Texture* tex, int w, int h, SDL_Rect box)
        : Texture(w, h), tex_(tex), stored_{0, 0, box.w, box.h}, box_(box) {}
    SdlTexture(SDL_Texture* tex, int w, int h, SDL_Rect stored, bool uniform)
        : Texture(w, h), tex_(tex), stored_(stored), box_{0, 0, w, h}, uniform_(uniform) {}
    // Takes the surface.
    SdlTexture(SDL_Renderer* renderer, SDL_Surface* pixels, int w, int h, SDL_Rect stored, bool uniform,
               std::shared_ptr<ScaleBudget> budget)
        : Texture(w, h),
          renderer_(renderer),
          pixels_(pixels),
          stored_(stored),
          kept_{0, 0, pixels ? pixels->w : 0, pixels ? pixels->h : 0},
          box_{0, 0, w, h},
          uniform_(uniform),
          budget_(std::move(budget)) {}
    ~SdlTexture() override;
    // The SDL texture; made from the pixels on first use (and brought up
    // to date after a canvas changed) when the picture is kept as pixels.
    SDL_Texture* sdl() const;
    // The pixels for the headless target, or null: the part kept() of the
    // picture (a uniform picture's tile), the rest being clear.
    SDL_Surface* pixels() const { return pixels_; }
    const SDL_Rect& kept() const { return kept_; }
    // Only the part of the picture that is not clear is kept.
    void keepOnly(SDL_Surface* part, const SDL_Rect& at) {
        replacePixels(part);
        kept_ = at;
    }
    // The memory under the pixels, when their surface was made over a
    // decoded picture's own buffer; it goes with them.
    void own(std::vector<std::uint8_t> buffer) { owned_ = std::move(buffer); }
    // Each kept row's span that is not clear, worked out at the first turned
    // draw; null for a canvas (its pixels change) or an opaque picture.
    const std::vector<soft::RowSpan>* rowSpans() {
        if (canvas_ || opaque_ || uniform_ || !pixels_) return nullptr;
        if (spans_.empty()) spans_ = soft::rowSpans(pixels_);
        return &spans_;
    }
    // In a window: the part of the picture its texture holds, clear margins
    // cut off (a canvas and a tile hold all of it).
    const SDL_Rect& box() const { return box_; }
    bool boxed() const { return box_.x != 0 || box_.y != 0 || box_.w != width() || box_.h != height(); }
    // True when the texture holds the whole picture and the box is the part
    // of it to draw (a canvas's frame); false when it holds the box only.
    bool boxInTexture() const { return canvas_; }
    void setCanvasBox(const SDL_Rect& box) { box_ = box; }
    // Headless, a canvas's pixels that are not clear lie inside this box
    // (from the top left; a new canvas is all clear).
    const SDL_Rect& content() const { return content_; }
    void setContent(const SDL_Rect& box) { content_ = box; }
    bool trimmed() const {
        return kept_.x != 0 || kept_.y != 0 || kept_.w != pixelW() || kept_.h != pixelH();
    }
    // The size of the whole picture in pixels: its own, or the size it was
    // resampled to (see scaled()).
    int pixelW() const { return resampled_ ? kept_.w : width(); }
    int pixelH() const { return resampled_ ? kept_.h : height(); }

    // The kept pixels' size (a uniform picture's tile).
    const SDL_Rect& stored() const { return stored_; }
    bool uniform() const { return uniform_; }
    // Every pixel fully opaque: drawn at full alpha it needs no blending,
    // which costs far more than a copy.
    bool opaque() const { return opaque_; }
    void markOpaque() { opaque_ = true; }
    // Blending on or off for the next copies; calls SDL only on a change.
    void setBlend(bool on) {
        if (on == blend_) return;
        SDL_SetTextureBlendMode(sdl(), on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        blend_ = on;
    }
    // A canvas's pixels change: it is never mirrored once and kept.
    bool canvas() const { return canvas_; }
    void markCanvas() { canvas_ = true; }
    // The canvas's pixels were rewritten.
    void touch() { ++version_; }

    // Sets the colour and alpha a copy is multiplied by; calls SDL only on a change.
    void setMods(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        mods_.set(sdl(), r, g, b, a);
    }

    // The picture mirrored left to right, made on its first flipped draw;
    // null before that, or when it could not be made.
    SDL_Texture* mirror() const { return mirror_; }
    bool mirrorFailed() const { return mirrorTried_ && !mirror_; }
    void setMirror(SDL_Texture* m) {
        mirror_ = m;
        mirrorTried_ = true;
    }
    void setMirrorMods(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        mirrorMods_.set(mirror_, r, g, b, a);
    }

    // The pixels scaled to w x h (mirrored when asked) in ARGB8888, kept
    // while the picture is drawn at that size: made at its first draw, or
    // when it is drawn at the same new size twice in a row (at most two
    // sizes a picture, within the budget); null when not kept. Never
    // encoded: SDL blends encoded runs by another sum than our own rows,
    // and a picture must come out the same whether its copy is kept or not.
    // An opaque picture first drawn a little smaller keeps that copy as its
    // pixels and lets its own go (the headless target's size is fixed: the
    // size on screen is all it needs; another size scales from the copy).
    // Any other untrimmed picture does the same once it has been drawn at
    // that one size only for a while.
    // `box`, when given, is set to the part of the copy that is not clear.
    // A trimmed picture's copy holds only its part that is not clear: `at`,
    // when given, is set to where that lies in the w x h copy.
    SDL_Surface* scaled(int w, int h, bool mirrored, std::uint64_t frame, SDL_Rect* box = nullptr,
                        SDL_Point* at = nullptr);
    // Drawn at its own size this frame: its own pixels are still needed.
    void drawnNative(std::uint64_t frame) {
        if (!resampled_) lastMiss_ = frame;
    }

private:
    // The row spans are the old pixels' and go with them.
    void replacePixels(SDL_Surface* s) {
        if (s == pixels_) return;
        if (pixels_) SDL_FreeSurface(pixels_);
        std::vector<std::uint8_t>().swap(owned_);
        pixels_ = s;
        spans_.clear();
    }
    struct Scaled {
        SDL_Surface* surface = nullptr;
        int w = 0, h = 0;
        bool mirrored = false;
        std::uint64_t version = 0;  // of the canvas it was scaled from
        std::uint64_t lastUse = 0;
        SDL_Rect box{};  // outside it the copy is clear
        std::uint64_t made = 0;
        SDL_Point at{0, 0};  // where the surface lies in the w x h copy
    };
    // Frames a picture is drawn at one smaller size only before that copy
    // takes the place of its pixels.
    static constexpr std::uint64_t kSettleFrames = 30;
    bool settled(const Scaled& s, std::uint64_t frame) const;
    // A copy at w x h that may take the place of the pixels: not far below
    // their own size (not a picture growing from nothing), whole, upright.
    bool mayBecome(int w, int h, bool mirrored) const;
    // The copy at w x h becomes the pixels; what the renderer held of the
    // old ones goes.
    SDL_Surface* become(SDL_Surface* copy, int w, int h, SDL_Rect* box);
    // Where the kept part (a canvas: its content) lands in a w x h copy.
    SDL_Rect boxIn(int w, int h, bool mirrored) const;
    void drop(Scaled& s);
    mutable SDL_Texture* tex_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* pixels_ = nullptr;
    std::vector<std::uint8_t> owned_;  // under pixels_, when not SDL's
    SDL_Texture* mirror_ = nullptr;
    SDL_Rect stored_{};
    SDL_Rect kept_{};
    SDL_Rect box_{};
    SDL_Rect content_{};
    bool uniform_ = false;
    bool canvas_ = false;
    bool opaque_ = false;
    bool blend_ = true;  // as the platform makes every texture
    bool mirrorTried_ = false;
    std::uint64_t version_ = 0;
    mutable std::uint64_t texVersion_ = 0;
    std::shared_ptr<ScaleBudget> budget_;
    std::vector<Scaled> scaled_;
    std::vector<soft::RowSpan> spans_;
    // The last size asked for and not kept: a size asked for twice in a row
    // is kept, one that changes every frame (a picture growing) is not.
    int lastW_ = 0, lastH_ = 0;
    std::uint64_t lastMiss_ = 0;  // the frame a size not kept was last asked for
    bool resampled_ = false;      // the pixels are a copy at the size it is drawn at
    // The colour and alpha a texture's copies are multiplied by, as last set.
    struct Mods {
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        void set(SDL_Texture* t, std::uint8_t nr, std::uint8_t ng, std::uint8_t nb, std::uint8_t na) {
            if (nr != r || ng != g || nb != b) {
                SDL_SetTextureColorMod(t, nr, ng, nb);
                r = nr, g = ng, b = nb;
            }
            if (na != a) {
                SDL_SetTextureAlphaMod(t, na);
                a = na;
            }
        }
    };
    Mods mods_;
    Mods mirrorMods_;
};

class SdlPlatform : public Platform {
public:
    ~SdlPlatform() override { close(); }

    bool open(const PlatformConfig& config) override;
    void close() override;

    void pollEvents(InputQueue& queue) override;
    void outputSize(int& w, int& h) const override;
    void setTitle(const std::string& title) override {
        if (window_) SDL_SetWindowTitle(window_, title.c_str());
    }
    void toggleFullscreen() override;
    bool visible() const override { return !window_ || shown_; }
    std::string preferredLanguage() override;
    std::optional<WindowPlacement> windowPlacement() override;
    void acceptRaiseRequests(const std::string& dataDir) override;
    bool askToRaise(const std::string& dataDir) override;
    std::optional<bool> confirm(const std::string& title, const std::string& question, const std::string& yes,
                                const std::string& no) override;

    double now() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }
    void waitEvents(double seconds) override;

    void setAssetRoot(const std::string& folder) override { assets_.setRoot(folder); }
    FileRead openAsset(const std::string& name, std::size_t most) override {
        return assets_.read(name, most);
    }
    std::vector<std::string> listAssets(const std::string& folder) override { return assets_.list(folder); }

    std::unique_ptr<AudioBackend> openAudio() override;

    std::string userDataDir(const std::string& org, const std::string& app) override;
    std::string workingFolder() override;

    ProgramFolders programFolders() override;
    ProcessStats processStats() override;

    // The window the renderer opens on; null headless.
    SDL_Window* window() const { return window_; }
    // The renderer drawing into the window, whose output size is the
    // drawable size; null when none is open. Once it exists the window
    // gets what its making may have dropped (minimum, icon).
    void attach(SDL_Renderer* renderer);
    // A window opened after this has a backing store of the screen's own
    // pixels, not of its layout size (a page at a device pixel ratio above 1).
    void setScreenPixels(bool on) { screenPixels_ = on; }

private:
    // The window's minimum, again (SDL forgets it when it rebuilds the window).
    void keepMinimum();
    void setIcon(const std::string& name);
    // Some display holds the whole placement, and it is no smaller than the minimum.
    bool fitsADisplay(const WindowPlacement& p) const;
    bool fullscreenNow() const;
    // Keeps the window's place and size while it is a plain window.
    void noteWindowed();
    void raiseWindow();
    SDL_Window* window_ = nullptr;
    bool screenPixels_ = false;
    SDL_Renderer* renderer_ = nullptr;  // the paired renderer's, not owned
    bool videoInit_ = false;
    int outW_ = 1024;
    int outH_ = 768;
    std::int64_t finger_ = -1;
    bool shown_ = true;  // not minimised, not hidden
    bool fullscreen_ = false;
    bool fullscreenByHand_ = false;   // no window manager: sized and placed here
    bool fullscreenAtStart_ = false;  // the last window closed fullscreen
    SDL_Rect windowed_{};             // the window as a plain window, last seen
    SDL_Point border_{};              // its frame's left and top widths then
    int minW_ = 0;
    int minH_ = 0;
    std::string icon_;                          // an asset's name
    std::unique_ptr<os::RaiseListener> raise_;  // a second launch's requests
    FolderAssets assets_;                       // the asset folder the entry found
};

class SdlRenderer : public RenderBackend {
public:
    ~SdlRenderer() override { close(); }

    bool open(Platform& platform, const RenderConfig& config) override;
    void close() override;
    void surfaceLost() override;

    void beginFrame(int outW, int outH) override;
    void clipTo(const Rect& box) override;
    void drawSprite(const SpriteQuad& q) override;
    void fill(Color color, std::uint8_t alpha) override;
    void endFrame() override {
        flush();
        syncRenderer();
    }
    void present() override {
        if (renderer_ && !surface_) SDL_RenderPresent(renderer_);
    }
    Image readPixels() override;
    bool renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) override;
    int lastBatches() const override { return batches_; }

    std::shared_ptr<Texture> makeTexture(const Image& image) override;
    std::shared_ptr<Texture> makePicture(const Image& image) override;
    std::shared_ptr<Texture> adoptPicture(Image&& image) override;
    std::shared_ptr<Texture> makeFlatPicture(int w, int h, const std::array<std::uint8_t, 4>& rgba) override;
    std::shared_ptr<Texture> makeCanvas(int w, int h) override;
    std::uint8_t* lockCanvas(Texture& canvas, int& pitch) override;
    void unlockCanvas(Texture& canvas) override;
    void canvasContent(Texture& canvas, int x, int y, int w, int h) override;
    // Headless, canvases are ARGB8888 surfaces (BGRA8 rows), kept between rewrites.
    CanvasForm canvasForm(const Texture* canvas) const override {
        const bool pixels =
            canvas ? static_cast<const SdlTexture*>(canvas)->pixels() != nullptr : surface_ != nullptr;
        return {pixels, pixels};
    }
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& utf8,
                                        int outline) override;
    void releaseFonts() override;

    SDL_Renderer* renderer() const { return renderer_; }
    // Off draws every quad as triangles (to compare the two paths).
    void setCopies(bool on) { copies_ = on; }

private:
    // With adopt (the RGBA8 buffer under s), the headless pixels may be
    // that buffer itself, reordered in place and taken.
    std::shared_ptr<Texture> fromSurface(SDL_Surface* s, std::vector<std::uint8_t>* adopt = nullptr);
    // A decoded picture, kept as a small tile when it is one flat colour.
    std::shared_ptr<Texture> compactFromSurface(SDL_Surface* s, std::vector<std::uint8_t>* adopt = nullptr);
    // An asset's picture, its buffer taken when adopt is given.
    std::shared_ptr<Texture> picture(const Image& image, std::vector<std::uint8_t>* adopt);
    // A flat picture's texture, w x h, from its tile of the colour (copied).
    std::shared_ptr<Texture> flatTexture(SDL_Surface* tile, int w, int h, bool solid);
    // The tile a flat picture keeps: wide runs for the blits, little memory.
    static constexpr int kFlatTileW = 256;
    static constexpr int kFlatTileH = 64;
    // A uniform picture's quad drawn as unscaled copies of its tile; false
    // when the quad is not a plain unscaled one.
    bool copyUniform(const SpriteQuad& q, SdlTexture& tex);
    void flush();
    // One copy for a quad with no skew; false leaves it to the geometry path.
    bool copyQuad(const SpriteQuad& q, SdlTexture& tex);
    // The texture's left-right mirror, made on first use; null if impossible.
    SDL_Texture* mirrorOf(SdlTexture& tex);
    Image readInto(int w, int h);
    // The headless target's way: pictures from their pixels, never a triangle.
    void drawPixels(const SpriteQuad& q, SdlTexture& tex);
    // The picture scaled to w x h now, as scaled() would keep it, in a surface
    // of the renderer's reused while the size stays; null when it can't be made.
    SDL_Surface* scratchScaled(SdlTexture& tex, int w, int h, bool mirrored);
    // Lets SDL's renderer finish what it queued into the headless target
    // before our own loops touch its pixels.
    void syncRenderer();
    // The headless frame's black is laid a row at a time, when something
    // other than an opaque picture covering the row edge to edge reaches it
    // first (mostly an opaque sky and sea cover it all): the rows from y0 to
    // y1, those under a box, all of them (before the target is read or SDL
    // draws into it), or none for rows an opaque copy over `dst` writes whole.
    void layRows(int y0, int y1);
    void layUnder(const Rect& box);
    void settleClear() { layRows(0, unlaid_ ? surface_->h : 0); }
    void coverRows(const SDL_Rect& dst);
    // A texture for the headless target: the surface's pixels in the target's format.
    std::shared_ptr<Texture> pixelsTexture(SDL_Surface* s, SDL_Rect stored, bool uniform,
                                           std::vector<std::uint8_t>* adopt = nullptr);
    // Blended, and sampled linearly when scaled to the window.
    void windowTexture(SDL_Texture* t) const;

    SdlPlatform* platform_ = nullptr;  // the window's, when one is open
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Surface* target_ = nullptr;   // what the headless quads go to (the target, or an off-screen one)
    SDL_Rect clip_{};                 // the game's box on the output
    bool rendererPending_ = false;    // SDL's renderer has queued work into the headless target
    std::vector<std::uint8_t> laid_;  // the headless frame's rows black or covered so far
    int unlaid_ = 0;                  // rows not yet
    std::uint64_t frames_ = 0;
    std::shared_ptr<ScaleBudget> budget_ = std::make_shared<ScaleBudget>(ScaleBudget{0, 12u << 20});
    SDL_Surface* scratch_ = nullptr;  // see scratchScaled
    int outW_ = 1024;
    int outH_ = 768;
    std::vector<Vertex> verts_;
    std::vector<int> indices_;
    SdlTexture* batchTex_ = nullptr;
    int batches_ = 0;
    bool copies_ = true;
    // By file, size and outline width: an outlined face is a handle of its own.
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
    std::map<std::string, std::string> fontFiles_;  // the fonts' bytes, by name
    TTF_Font* font(const std::string& path, int size, int outline);
};

}  // namespace eng::sdl
