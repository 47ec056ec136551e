// Renderer: walks a scene tree in draw order (local z, then the global
// order) and hands each visible picture to the render backend as one quad with
// its full affine transform. The design area is fitted onto the output by
// the mapping set with setDesign. Also off-screen render targets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/render_backend.h"

namespace eng {

class Node;

class Renderer {
public:
    void setBackend(RenderBackend* b) { backend_ = b; }
    RenderBackend* backend() const { return backend_; }

    // Output size in pixels and the design size mapped onto all of it.
    void setDesign(Size design, int outW, int outH);
    // The same onto the viewport, a box of the output in pixels (origin
    // top-left); the rest of the output stays black.
    void setDesign(Size design, int outW, int outH, Rect viewport);

    // Draws the tree rooted at root, then an optional full-screen colour
    // overlay (fades). Does not present.
    void drawScene(Node* root, Color overlay = {}, std::uint8_t overlayAlpha = 0);
    // Dims what drawScene drew and puts line (may be null) in the middle of
    // the output, its height a twentieth of the output's.
    void drawCover(const Texture* line, std::uint8_t dim);
    // A line of text centred near the bottom of the output, over what is drawn.
    void drawNotice(const Texture* line);
    void present();
    // What is on screen now, upright.
    Image readScreen();

    // Quads drawn and draw calls made by the last drawScene.
    int lastQuads() const { return quads_; }
    int lastBatches() const { return backend_ ? backend_->lastBatches() : 0; }

private:
    // A line of text centred across, its middle `down` of the way down the output.
    void drawLine(const Texture* line, float down);
    struct DrawItem {
        const Node* node;
        Affine world;
        int globalZ;
        int seq;
    };
    void collect(const Node* n, const Affine& parent, int global, bool& anyGlobal);
    void pushQuad(const DrawItem& item);

    RenderBackend* backend_ = nullptr;
    Size design_{1024, 768};
    int outW_ = 1024;
    int outH_ = 768;
    Rect viewport_{0, 0, 1024, 768};
    std::vector<DrawItem> items_;
    int quads_ = 0;
    std::uint64_t pass_ = 0;  // scenes drawn, for the canvases of packed frames
};

// An off-screen W x H RGBA8 target on the renderer.
class RenderTarget {
public:
    RenderTarget(Renderer& r, int w, int h);
    bool valid() const { return valid_; }
    // Draws root into the target now and reads it back upright.
    Image render(Node* root);

private:
    Renderer& renderer_;
    int w_ = 0;
    int h_ = 0;
    bool valid_ = false;
};

}  // namespace eng
