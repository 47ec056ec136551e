// The SDL platform: window and renderer (or the headless software target),
// events, the clock, quads through SDL_RenderGeometry in batches of one
// texture, textures from files and pixels, text through SDL_ttf, and PNG
// files through SDL_image.
#include "engine/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/sdl/sdl_internal.h"

namespace eng::sdl {

namespace {

// Laid out as SDL's vertex, so batches go to SDL without copying.
struct Vertex {
    // Field order is fixed: position, colour, then texture coordinates, as flush() passes this
    // array to SDL by a plain pointer cast.
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
// Size and both offsets together pin the whole layout: colour at byte 8, texture coordinates at
// 12, 20 bytes in all. A reordered or widened field stops the build here instead of garbling
// geometry.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex) && offsetof(Vertex, r) == offsetof(SDL_Vertex, color) &&
              offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

// Owns its SDL texture and destroys it with the last shared reference; sdl() only lends the
// handle.
class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* tex, int w, int h) : Texture(w, h), tex_(tex) {}
    ~SdlTexture() override {
        if (tex_) SDL_DestroyTexture(tex_);
    }
    SDL_Texture* sdl() const { return tex_; }

private:
    SDL_Texture* tex_ = nullptr;
};

// Both modes draw through renderer_. A set surface_ marks the headless mode and a set window_ the
// windowed one; without a renderer the drawing calls do nothing. A frame runs beginFrame, then the
// draws, then endFrame, then present. Quads wait in verts_ and indices_ until the texture changes
// or the frame ends.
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

    // Seconds from an arbitrary start, so only the difference between two readings means anything.
    double now() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    }
    void waitEvents(double seconds) override;

    void beginFrame(int outW, int outH) override;
    void drawSprite(const SpriteQuad& q) override;
    void fill(Color color, std::uint8_t alpha) override;
    // The last batch has no texture change after it to push it out, so it is drawn here.
    void endFrame() override { flush(); }
    // The headless target has no screen to show; its result is fetched with readPixels().
    void present() override {
        if (renderer_ && !surface_) SDL_RenderPresent(renderer_);
    }
    Image readPixels() override;
    bool renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) override;
    // Batches drawn since beginFrame; the final one is counted only after endFrame.
    int lastBatches() const override { return batches_; }

    std::shared_ptr<Texture> loadTexture(const std::string& path) override;
    std::shared_ptr<Texture> makeTexture(const Image& image) override;
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& utf8) override;
    void releaseFonts() override;

    std::unique_ptr<AudioBackend> openAudio() override;

    std::string userDataDir(const std::string& org, const std::string& app) override;
    bool writePng(const Image& image, const std::string& path, bool alpha) override;

    SDL_Renderer* renderer() const { return renderer_; }

private:
    std::shared_ptr<Texture> fromSurface(SDL_Surface* s);
    void flush();
    Image readInto(int w, int h);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    // True once open() has started SDL's video. It stays false when headless, which turns
    // pollEvents and waitEvents into no-ops and keeps close() from shutting down what was not
    // started here.
    bool videoInit_ = false;
    // The size readPixels() reads, and what outputSize() answers when there is no window to ask.
    // beginFrame replaces it.
    int outW_ = 1024;
    int outH_ = 768;
    // Id of the finger that owns the touch, or -1 when none does.
    std::int64_t finger_ = -1;
    // Geometry waiting for flush(). Clearing keeps the vectors' capacity, so later frames reuse
    // the memory.
    std::vector<Vertex> verts_;
    std::vector<int> indices_;
    // Texture of the waiting quads, borrowed and not owned: it has to stay alive until they are
    // flushed.
    SDL_Texture* batchTex_ = nullptr;
    int batches_ = 0;
    // Keyed by path and size, since a font is opened at one size. A null value records a font that
    // failed to open.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

// Closes first, so it can be called again on an open platform. A failure may leave some parts
// made; the next open() or the destructor releases them.
bool SdlPlatform::open(const PlatformConfig& config) {
    close();
    // The result is not checked here because renderText() tries again before it opens a font.
    if (!TTF_WasInit()) TTF_Init();
    if (config.headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_RGBA32);
        // The renderer draws right into surface_, so the surface must outlive it; close() keeps
        // that order.
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
        outW_ = config.width;
        outH_ = config.height;
    } else {
        // One tap must arrive once: no synthetic mouse from touch or back.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Makes Android's back button arrive as the key SDLK_AC_BACK, which pollEvents turns into
        // KeyCode::Back.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log().write("No display: %s", SDL_GetError());
            return false;
        }
        videoInit_ = true;
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (window_) {
            // Target textures are asked for because renderOffscreen draws into one. If no such
            // renderer exists, the software one is tried next.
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

// Releases in reverse order of need: the renderer goes before the surface or window it draws into.
// Each handle is nulled, so a second call does nothing.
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

// A window can be resized at any time, so its renderer is asked on each call; the stored size
// serves the other cases.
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
    // A null event leaves what arrived in the queue for pollEvents. The floor of 1 ms matters for
    // short waits: 0.0004 s truncates to 0, which would return at once and make the caller spin.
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
                // Only the left button acts as the finger. Mouse events that SDL made from touches
                // are dropped, as the finger cases below already report them.
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                ie.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::TouchDown : InputEvent::Kind::TouchUp;
                ie.view = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
                queue.push(ie);
                break;
            case SDL_MOUSEMOTION:
                // A finger cannot hover, so motion counts only while the left button is held.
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
                    // A second finger is ignored even after the first lifts: its moves match no
                    // owner until it lifts and touches down anew.
                    break;
                }
                if (ev.type == SDL_FINGERUP) finger_ = -1;
                ie.kind = ev.type == SDL_FINGERDOWN ? InputEvent::Kind::TouchDown
                          : ev.type == SDL_FINGERUP ? InputEvent::Kind::TouchUp
                                                    : InputEvent::Kind::TouchMove;
                int w = 0, h = 0;
                outputSize(w, h);
                // Finger positions come as fractions of the window, so they are scaled to output
                // pixels: 0.5 across a 1024-wide output gives 512.
                ie.view = {ev.tfinger.x * w, ev.tfinger.y * h};
                queue.push(ie);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode k = ev.key.keysym.sym;
                // F11 is used up here, so its key-down never reaches the queue.
                if (k == SDLK_F11 && ev.type == SDL_KEYDOWN) {
                    toggleFullscreen();
                    break;
                }
                ie.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                ie.key = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? KeyCode::Back : KeyCode::Other;
                // A held key reports one KeyDown; the system's repeats are dropped.
                if (ev.key.repeat) break;
                queue.push(ie);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    // Minimising may also take the focus away, so two Background events can arrive
                    // in a row; the same goes for Foreground on the way back.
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

// Clears the current render target, which inside renderOffscreen is the off-screen texture. The
// given size is also what the next readPixels() will read.
void SdlPlatform::beginFrame(int outW, int outH) {
    outW_ = outW;
    outH_ = outH;
    batches_ = 0;
    batchTex_ = nullptr;
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

// One draw call for each run of quads with the same texture, in the order they were drawn, which
// blending depends on. Textures A, A, B, A make three batches. With nothing waiting, no call is
// made or counted.
void SdlPlatform::flush() {
    if (!verts_.empty()) {
        SDL_RenderGeometry(renderer_, batchTex_, reinterpret_cast<const SDL_Vertex*>(verts_.data()),
                           static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
        ++batches_;
    }
    verts_.clear();
    indices_.clear();
}

void SdlPlatform::drawSprite(const SpriteQuad& q) {
    if (!renderer_ || !q.texture) return;
    const Size sz = q.size;
    float lx0 = 0, ly0 = 0, lx1 = sz.width, ly1 = sz.height;
    int nx = 1, ny = 1;
    if (surface_) {
        // SDL's software renderer faults on very large triangles: cut big
        // pictures (full-screen sheets) into cells of at most 384 px, over
        // the visible part only, so a hugely scaled sprite stays cheap.
        lx0 = q.clip.minX();
        ly0 = q.clip.minY();
        lx1 = q.clip.maxX();
        ly1 = q.clip.maxY();
        Rect box = transformRect(q.toScreen, q.clip);
        constexpr float kCell = 384.0f;
        // Cells are counted on the screen size, after the transform: 1024 px wide gives ceil(2.67)
        // = 3 columns of about 341 px. At least one cell is kept for an empty box, and at most 64,
        // so past 24576 px the cells grow beyond 384.
        nx = std::clamp(static_cast<int>(std::ceil(box.width / kCell)), 1, 64);
        ny = std::clamp(static_cast<int>(std::ceil(box.height / kCell)), 1, 64);
    }
    // Every texture this platform draws is one it made.
    SDL_Texture* tex = static_cast<const SdlTexture*>(q.texture)->sdl();
    if (tex != batchTex_) {
        // Must come before batchTex_ changes, since flush() draws the waiting quads with the old
        // texture.
        flush();
        batchTex_ = tex;
    }
    // Indices count from the start of the whole batch, so this quad's vertices are offset by those
    // already waiting.
    int base = static_cast<int>(verts_.size());
    for (int j = 0; j <= ny; ++j) {
        float ly = ly0 + (ly1 - ly0) * static_cast<float>(j) / ny;
        for (int i = 0; i <= nx; ++i) {
            float lx = lx0 + (lx1 - lx0) * static_cast<float>(i) / nx;
            Vec2 p = q.toScreen.apply({lx, ly});
            // Measured against the full sprite, not the clipped part, so a cut sprite still shows
            // the matching piece of its picture.
            float u = lx / sz.width;
            // Local y points up while texture rows run down, so the bottom edge (ly = 0) takes v =
            // 1.
            verts_.push_back({p.x, p.y, q.color.r, q.color.g, q.color.b, q.alpha, q.flipX ? 1.0f - u : u,
                              1.0f - ly / sz.height});
        }
    }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Neighbouring cells share corners, with nx + 1 vertices to a row. For nx = 3, base =
            // 0, the cell j = 1, i = 2 has v0 = 6, v1 = 7, v3 = 10 and v2 = 11, giving triangles
            // 6-7-11 and 6-11-10.
            int v0 = base + j * (nx + 1) + i, v1 = v0 + 1, v3 = v0 + nx + 1, v2 = v3 + 1;
            int idx[6] = {v0, v1, v2, v0, v2, v3};
            indices_.insert(indices_.end(), idx, idx + 6);
        }
}

void SdlPlatform::fill(Color color, std::uint8_t alpha) {
    if (!renderer_) return;
    // Without blend mode SDL would write the colour as it is and the alpha would not show.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, alpha);
    SDL_RenderFillRect(renderer_, nullptr);
}

// Reads the current render target as tightly packed bytes in r, g, b, a order. Without a renderer,
// or with an empty size, the image comes back empty.
Image SdlPlatform::readInto(int w, int h) {
    Image img;
    if (!renderer_ || w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    // Widened before multiplying: 32768 x 16384 x 4 is already past what an int holds.
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4);
    return img;
}

Image SdlPlatform::readPixels() { return readInto(outW_, outH_); }

bool SdlPlatform::renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) {
    if (!renderer_) return false;
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        log().write("Off-screen target %dx%d: %s", w, h, SDL_GetError());
        return false;
    }
    // The previous target is put back afterwards, so this also works while another target is set.
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    // The callback has to end its frame itself, as quads still waiting in the batch are not in the
    // pixels read next.
    draw();
    // Must run before the target is switched back, because the read takes whatever target is
    // current.
    out = readInto(w, h);
    SDL_SetRenderTarget(renderer_, prev);
    SDL_DestroyTexture(target);
    return true;
}

// Only borrows the surface: the caller frees it whether or not a texture came out.
std::shared_ptr<Texture> SdlPlatform::fromSurface(SDL_Surface* s) {
    if (!renderer_ || !s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) return nullptr;
    // SDL would carry over the surface's own mode, which for a picture without an alpha channel is
    // no blending, and a sprite's alpha would then have no effect.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(t, s->w, s->h);
}

std::shared_ptr<Texture> SdlPlatform::loadTexture(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return nullptr;
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    return tex;
}

std::shared_ptr<Texture> SdlPlatform::makeTexture(const Image& image) {
    // The surface points into the image's own pixels without copying them. They are only read,
    // which makes the const_cast harmless, and freeing the surface leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    return tex;
}

std::shared_ptr<Texture> SdlPlatform::renderText(const std::string& fontPath, int size, const std::string& utf8) {
    auto key = std::make_pair(fontPath, size);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        TTF_Font* f = nullptr;
        if (TTF_WasInit() || TTF_Init() == 0) f = TTF_OpenFont(fontPath.c_str(), size);
        if (!f) {
            std::string name = fontPath.substr(fontPath.find_last_of('/') + 1);
            log().write("Missing or unreadable font \"%s\": labels in it stay blank", name.c_str());
        }
        // Failures are stored too, so a missing font is tried and logged once for each path and
        // size, not on every label.
        it = fonts_.emplace(key, f).first;
    }
    if (!it->second || utf8.empty()) return nullptr;
    // Rendered in white so that the sprite's colour, which multiplies the texture, gives the text
    // its exact colour.
    SDL_Surface* s = TTF_RenderUTF8_Blended(it->second, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    return tex;
}

// Also forgets the failed fonts, so the next renderText() tries them again.
void SdlPlatform::releaseFonts() {
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
}

std::unique_ptr<AudioBackend> SdlPlatform::openAudio() { return makeMixerAudio(); }

std::string SdlPlatform::userDataDir(const std::string& org, const std::string& app) {
    std::string out;
    // SDL allocates this string, so it is copied and then released with SDL_free. The result is
    // empty when SDL has no folder to give.
    if (char* pref = SDL_GetPrefPath(org.c_str(), app.c_str())) {
        out = pref;
        SDL_free(pref);
    }
    return out;
}

bool SdlPlatform::writePng(const Image& image, const std::string& path, bool alpha) {
    if (image.width <= 0 || image.height <= 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    // Starts as a failure, so a conversion that yields no surface returns false.
    int rc = -1;
    if (alpha) {
        // With alpha the pixels are saved as they are; otherwise they go through a 24-bit copy,
        // which drops the alpha channel and keeps the colours.
        rc = IMG_SavePNG(s, path.c_str());
    } else if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0)) {
        rc = IMG_SavePNG(rgb, path.c_str());
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(s);
    return rc == 0;
}

}  // namespace

std::unique_ptr<Platform> makePlatform() { return std::make_unique<SdlPlatform>(); }

// Hands over the function, not a platform: nothing of SDL starts until a platform is made and
// opened.
void install() { setPlatformFactory(&makePlatform); }

// Null when the platform is of another kind, and also when it is an SDL one that has no renderer.
SDL_Renderer* rendererOf(Platform& p) {
    auto* sdl = dynamic_cast<SdlPlatform*>(&p);
    return sdl ? sdl->renderer() : nullptr;
}

// Checks the type, unlike drawSprite, so a texture from another backend gives null.
SDL_Texture* textureOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    return sdl ? sdl->sdl() : nullptr;
}

}  // namespace eng::sdl
