// The renderer's walk of the scene tree: draw order, culling and the
// mapping from design points to output pixels. How a quad becomes pixels is
// the render backend's business.
#include "engine/render.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/node.h"

namespace eng {

void Renderer::setDesign(Size design, int outW, int outH) {
    setDesign(design, outW, outH, Rect{0, 0, static_cast<float>(outW), static_cast<float>(outH)});
}

void Renderer::setDesign(Size design, int outW, int outH, Rect viewport) {
    design_ = design;
    outW_ = outW;
    outH_ = outH;
    viewport_ = viewport;
}

void Renderer::collect(const Node* n, const Affine& parent, int global, bool& anyGlobal) {
    if (!n->visible()) return;
    Affine world = parent * n->toParent();
    // A subtree keeps its root's global order unless a node sets its own.
    if (n->globalZ() != 0) {
        global = n->globalZ();
        anyGlobal = true;
    }
    const auto& ch = n->children();
    std::size_t i = 0;
    for (; i < ch.size() && ch[i]->localZ() < 0; ++i) collect(ch[i].get(), world, global, anyGlobal);
    if (n->drawTexture()) items_.push_back({n, world, global, static_cast<int>(items_.size())});
    for (; i < ch.size(); ++i) collect(ch[i].get(), world, global, anyGlobal);
}

void Renderer::pushQuad(const DrawItem& item) {
    const Node* n = item.node;
    Size sz = n->contentSize();
    if (sz.width <= 0 || sz.height <= 0 || n->opacity() == 0) return;
    float sx = viewport_.width / design_.width;
    float sy = viewport_.height / design_.height;
    // Design points (origin bottom-left) to pixels (origin top-left); the
    // engine's designToView is the same mapping.
    Affine toPixels{sx, 0, 0, -sy, viewport_.x, viewport_.y + viewport_.height};
    SpriteQuad q;
    q.toScreen = toPixels * item.world;
    Rect box = transformRect(q.toScreen, Rect{0, 0, sz.width, sz.height});
    // Off screen, or not a number at all (a NaN scale fails every test).
    if (!(box.maxX() >= 0 && box.maxY() >= 0 && box.minX() <= outW_ && box.minY() <= outH_)) return;
    // The part of the picture that can reach the screen, in local units.
    Rect vis = transformRect(item.world.inverse(), Rect{0, 0, design_.width, design_.height});
    float lx0 = std::max(0.0f, vis.minX()), ly0 = std::max(0.0f, vis.minY());
    float lx1 = std::min(sz.width, vis.maxX()), ly1 = std::min(sz.height, vis.maxY());
    if (!(lx1 > lx0 && ly1 > ly0)) return;
    // Only now, when it is sure to be drawn: a packed frame may compose here.
    q.flipX = n->flipX();
    q.texture = n->drawTexture()->drawn(pass_, q.flipX);
    if (!q.texture) return;
    q.size = sz;
    q.clip = {lx0, ly0, lx1 - lx0, ly1 - ly0};
    q.color = n->color();
    q.alpha = n->opacity();
    backend_->drawSprite(q);
    ++quads_;
}

void Renderer::drawScene(Node* root, Color overlay, std::uint8_t overlayAlpha) {
    if (!backend_) return;
    backend_->beginFrame(outW_, outH_);
    backend_->clipTo(viewport_);
    ++pass_;
    quads_ = 0;
    items_.clear();
    if (root) {
        bool anyGlobal = false;
        collect(root, Affine{}, 0, anyGlobal);
        if (anyGlobal)
            std::stable_sort(items_.begin(), items_.end(),
                             [](const DrawItem& a, const DrawItem& b) { return a.globalZ < b.globalZ; });
        for (const auto& it : items_) pushQuad(it);
    }
    backend_->endFrame();
    if (overlayAlpha > 0) backend_->fill(overlay, overlayAlpha);
}

void Renderer::drawCover(const Texture* line, std::uint8_t dim) {
    if (!backend_) return;
    backend_->fill({0, 0, 0}, dim);
    drawLine(line, 0.5f);
}

void Renderer::drawNotice(const Texture* line) { drawLine(line, 0.92f); }

void Renderer::drawLine(const Texture* line, float down) {
    if (!backend_ || line == nullptr || line->height() <= 0) return;
    SpriteQuad q;
    q.texture = line->drawn(++pass_, q.flipX);
    if (!q.texture) return;
    q.size = line->size();
    q.clip = {0, 0, q.size.width, q.size.height};
    float s = std::min(outH_ / 20.0f / q.size.height, outW_ * 0.9f / q.size.width);
    // Centred across, its middle `down` of the way down.
    float x = (outW_ - q.size.width * s) / 2, y = outH_ * down - q.size.height * s / 2;
    // Local y up, pixels y down, as pushQuad maps a sprite.
    q.toScreen = {s, 0, 0, -s, x, y + q.size.height * s};
    backend_->drawSprite(q);
    backend_->endFrame();
}

void Renderer::present() {
    if (backend_) backend_->present();
}

Image Renderer::readScreen() { return backend_ ? backend_->readPixels() : Image{}; }

RenderTarget::RenderTarget(Renderer& r, int w, int h) : renderer_(r), w_(w), h_(h) {
    valid_ = r.backend() != nullptr && w > 0 && h > 0;
    if (!valid_) log().warn("Off-screen target %dx%d unavailable", w, h);
}

Image RenderTarget::render(Node* root) {
    Image img;
    if (!valid_) return img;
    // The scene's design area onto the whole target; the engine maps the
    // screen again before its next frame.
    Size design = root && root->contentSize().width > 0 ? root->contentSize() : Size{1024, 768};
    bool ok = renderer_.backend()->renderOffscreen(
        w_, h_,
        [&] {
            renderer_.setDesign(design, w_, h_);
            renderer_.drawScene(root);
        },
        img);
    if (!ok) log().warn("Off-screen target %dx%d unavailable", w_, h_);
    return img;
}

}  // namespace eng
