// The SDL platform's class, shared by the backend's sources: window.cpp
// (window, events, clock), draw.cpp (quads, textures, text) and files.cpp
// (data folder, PNG files, the sound device).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/platform.h"

namespace eng::sdl {

// Laid out as SDL's vertex, so batches go to SDL without copying.
struct Vertex {
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex) && offsetof(Vertex, r) == offsetof(SDL_Vertex, color) &&
              offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

// A picture as SDL holds it. A picture of one flat colour (uniform) keeps
// only a small tile of it, [stored]; any other keeps all of it.
class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* tex, int w, int h) : Texture(w, h), tex_(tex), stored_{0, 0, w, h} {}
    SdlTexture(SDL_Texture* tex, int w, int h, SDL_Rect stored, bool uniform)
        : Texture(w, h), tex_(tex), stored_(stored), uniform_(uniform) {}
    ~SdlTexture() override {
        if (tex_) SDL_DestroyTexture(tex_);
        if (mirror_) SDL_DestroyTexture(mirror_);
    }
    SDL_Texture* sdl() const { return tex_; }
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
        SDL_SetTextureBlendMode(tex_, on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        blend_ = on;
    }
    // A canvas's pixels change: it is never mirrored once and kept.
    bool canvas() const { return canvas_; }
    void markCanvas() { canvas_ = true; }
    // Sets the colour and alpha a copy is multiplied by; calls SDL only on a change.
    void setMods(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { mods_.set(tex_, r, g, b, a); }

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

private:
    SDL_Texture* tex_ = nullptr;
    SDL_Texture* mirror_ = nullptr;
    SDL_Rect stored_{};
    bool uniform_ = false;
    bool canvas_ = false;
    bool opaque_ = false;
    bool blend_ = true;  // as the platform makes every texture
    bool mirrorTried_ = false;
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

    double now() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    }
    void waitEvents(double seconds) override;

    void beginFrame(int outW, int outH) override;
    void drawSprite(const SpriteQuad& q) override;
    void fill(Color color, std::uint8_t alpha) override;
    void endFrame() override { flush(); }
    void present() override {
        if (renderer_ && !surface_) SDL_RenderPresent(renderer_);
    }
    Image readPixels() override;
    bool renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) override;
    int lastBatches() const override { return batches_; }

    std::shared_ptr<Texture> loadTexture(const std::string& path) override;
    std::shared_ptr<Texture> makeTexture(const Image& image) override;
    Image loadImage(const std::string& path) override;
    std::shared_ptr<Texture> makeCanvas(int w, int h) override;
    std::uint8_t* lockCanvas(Texture& canvas, int& pitch) override;
    void unlockCanvas(Texture& canvas) override;
    std::shared_ptr<Texture> renderText(const std::string& fontPath, int size, const std::string& utf8,
                                        int outline) override;
    void releaseFonts() override;

    std::unique_ptr<AudioBackend> openAudio() override;

    std::string userDataDir(const std::string& org, const std::string& app) override;
    bool writePng(const Image& image, const std::string& path, bool alpha) override;

    SDL_Renderer* renderer() const { return renderer_; }
    // Off draws every quad as triangles (to compare the two paths).
    void setCopies(bool on) { copies_ = on; }

private:
    std::shared_ptr<Texture> fromSurface(SDL_Surface* s);
    // A decoded picture, kept as a small tile when it is one flat colour.
    std::shared_ptr<Texture> compactFromSurface(SDL_Surface* s);
    // A uniform picture's quad drawn as unscaled copies of its tile; false
    // when the quad is not a plain unscaled one.
    bool copyUniform(const SpriteQuad& q, SdlTexture& tex);
    void flush();
    // One copy for a quad with no skew; false leaves it to the geometry path.
    bool copyQuad(const SpriteQuad& q, SdlTexture& tex);
    // The texture's left-right mirror, made on first use; null if impossible.
    SDL_Texture* mirrorOf(SdlTexture& tex);
    Image readInto(int w, int h);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    bool videoInit_ = false;
    int outW_ = 1024;
    int outH_ = 768;
    std::int64_t finger_ = -1;
    bool shown_ = true;           // not minimised, not hidden
    bool fullscreen_ = false;
    bool fullscreenByHand_ = false;  // no window manager: sized and placed here
    SDL_Rect windowed_{};         // the window before fullscreen
    std::vector<Vertex> verts_;
    std::vector<int> indices_;
    SdlTexture* batchTex_ = nullptr;
    int batches_ = 0;
    bool copies_ = true;
    // By file, size and outline width: an outlined face is a handle of its own.
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
    TTF_Font* font(const std::string& path, int size, int outline);
};

}  // namespace eng::sdl
