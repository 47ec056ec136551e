// Renderer: draws a scene tree as textured quads from each node's full
// affine transform (SDL_RenderGeometry), batching runs of one texture.
// In a window: the accelerated renderer with vsync. Headless: the software
// renderer on an in-memory surface. Also off-screen render targets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

namespace eng {

class Node;
class Texture;

// An RGBA8 picture in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Pixel (x, y) from the top-left; channel 0..3 = r, g, b, a.
    std::uint8_t at(int x, int y, int channel) const { return rgba[(y * width + x) * 4 + channel]; }
    // PNG via SDL_image; alpha false writes RGB. Returns false on failure.
    bool savePng(const std::string& path, bool alpha) const;
};

// Laid out as SDL's vertex, so batches go to SDL without copying.
struct Vertex {
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

class Renderer {
public:
    ~Renderer();
    // Window renderer (accelerated, vsync), falling back to software.
    bool initWindow(SDL_Window* window);
    // Software renderer on an in-memory surface of w x h pixels.
    bool initHeadless(int w, int h);
    SDL_Renderer* sdl() const { return renderer_; }

    // Output size in pixels and the design size mapped onto it (stretched).
    void setDesign(Size design, int outW, int outH);

    // Draws the tree rooted at root, then an optional full-screen colour
    // overlay (fades). Does not present.
    void drawScene(Node* root, Color overlay = {}, std::uint8_t overlayAlpha = 0);
    void present();
    // What is on screen now, upright.
    Image readScreen();

    // Quads drawn and draw calls made by the last drawScene.
    int lastQuads() const { return quads_; }
    int lastBatches() const { return batches_; }

private:
    struct DrawItem {
        const Node* node;
        Affine world;
        int globalZ;
        int seq;
    };
    void collect(const Node* n, const Affine& parent, int global, std::vector<DrawItem>& out, bool& anyGlobal);
    void pushQuad(const DrawItem& item);
    void flush();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    Size design_{1024, 768};
    int outW_ = 1024;
    int outH_ = 768;
    std::vector<DrawItem> items_;
    std::vector<Vertex> verts_;
    std::vector<int> indices_;
    SDL_Texture* batchTex_ = nullptr;
    int quads_ = 0;
    int batches_ = 0;
};

// An off-screen W x H RGBA8 target on the renderer.
class RenderTarget {
public:
    RenderTarget(Renderer& r, int w, int h);
    ~RenderTarget();
    bool valid() const { return tex_ != nullptr; }
    // Draws root into the target now and reads it back upright.
    Image render(Node* root);

private:
    Renderer& renderer_;
    SDL_Texture* tex_ = nullptr;
    int w_ = 0;
    int h_ = 0;
};

}  // namespace eng
