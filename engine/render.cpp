#include "engine/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex) && offsetof(Vertex, r) == offsetof(SDL_Vertex, color) &&
              offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

bool Image::savePng(const std::string& path, bool alpha) const {
    if (width <= 0 || height <= 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width,
                                                        height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = -1;
    if (alpha) {
        rc = IMG_SavePNG(s, path.c_str());
    } else if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0)) {
        rc = IMG_SavePNG(rgb, path.c_str());
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(s);
    return rc == 0;
}

Renderer::~Renderer() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool Renderer::initWindow(SDL_Window* window) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                   SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    return true;
}

bool Renderer::initHeadless(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    outW_ = w;
    outH_ = h;
    return renderer_ != nullptr;
}

void Renderer::setDesign(Size design, int outW, int outH) {
    design_ = design;
    outW_ = outW;
    outH_ = outH;
}

void Renderer::collect(const Node* n, const Affine& parent, int global, std::vector<DrawItem>& out,
                       bool& anyGlobal) {
    if (!n->visible()) return;
    Affine world = parent * n->toParent();
    // A subtree keeps its root's global order unless a node sets its own.
    if (n->globalZ() != 0) {
        global = n->globalZ();
        anyGlobal = true;
    }
    const auto& ch = n->children();
    std::size_t i = 0;
    for (; i < ch.size() && ch[i]->localZ() < 0; ++i) collect(ch[i].get(), world, global, out, anyGlobal);
    if (n->drawTexture()) out.push_back({n, world, global, static_cast<int>(out.size())});
    for (; i < ch.size(); ++i) collect(ch[i].get(), world, global, out, anyGlobal);
}

void Renderer::flush() {
    if (!verts_.empty()) {
        SDL_RenderGeometry(renderer_, batchTex_, reinterpret_cast<const SDL_Vertex*>(verts_.data()), static_cast<int>(verts_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        ++batches_;
    }
    verts_.clear();
    indices_.clear();
}

void Renderer::pushQuad(const DrawItem& item) {
    const Node* n = item.node;
    const Texture* tex = n->drawTexture();
    Size sz = n->contentSize();
    if (sz.width <= 0 || sz.height <= 0 || n->opacity() == 0) return;
    float sx = outW_ / design_.width;
    float sy = outH_ / design_.height;
    // Screen position of a local point.
    auto toScreen = [&](float x, float y) {
        Vec2 p = item.world.apply({x, y});
        return Vec2{p.x * sx, outH_ - p.y * sy};
    };
    Vec2 c[4] = {toScreen(0, 0), toScreen(sz.width, 0), toScreen(sz.width, sz.height), toScreen(0, sz.height)};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const auto& p : c) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
    // Off screen, or not a number at all (a NaN scale fails every test).
    if (!(maxX >= 0 && maxY >= 0 && minX <= outW_ && minY <= outH_)) return;
    // The part of the picture that can reach the screen, in local units.
    float lx0 = 0, ly0 = 0, lx1 = sz.width, ly1 = sz.height;
    int nx = 1, ny = 1;
    if (surface_) {
        // SDL's software renderer faults on very large triangles: cut big
        // pictures (full-screen sheets) into cells of at most 384 px, over
        // the visible part only, so a hugely scaled sprite stays cheap.
        Rect vis = transformRect(item.world.inverse(), Rect{0, 0, design_.width, design_.height});
        lx0 = std::max(0.0f, vis.minX());
        ly0 = std::max(0.0f, vis.minY());
        lx1 = std::min(sz.width, vis.maxX());
        ly1 = std::min(sz.height, vis.maxY());
        if (!(lx1 > lx0 && ly1 > ly0)) return;
        Vec2 q[4] = {toScreen(lx0, ly0), toScreen(lx1, ly0), toScreen(lx1, ly1), toScreen(lx0, ly1)};
        float qx0 = q[0].x, qx1 = q[0].x, qy0 = q[0].y, qy1 = q[0].y;
        for (const auto& p : q) {
            qx0 = std::min(qx0, p.x); qx1 = std::max(qx1, p.x);
            qy0 = std::min(qy0, p.y); qy1 = std::max(qy1, p.y);
        }
        constexpr float kCell = 384.0f;
        nx = std::clamp(static_cast<int>(std::ceil((qx1 - qx0) / kCell)), 1, 64);
        ny = std::clamp(static_cast<int>(std::ceil((qy1 - qy0) / kCell)), 1, 64);
    }
    if (tex->sdl() != batchTex_) {
        flush();
        batchTex_ = tex->sdl();
    }
    Color col = n->color();
    std::uint8_t a = n->opacity();
    bool flip = n->flipX();
    int base = static_cast<int>(verts_.size());
    for (int j = 0; j <= ny; ++j) {
        float ly = ly0 + (ly1 - ly0) * static_cast<float>(j) / ny;
        for (int i = 0; i <= nx; ++i) {
            float lx = lx0 + (lx1 - lx0) * static_cast<float>(i) / nx;
            Vec2 p = toScreen(lx, ly);
            float u = lx / sz.width;
            verts_.push_back({p.x, p.y, col.r, col.g, col.b, a, flip ? 1.0f - u : u, 1.0f - ly / sz.height});
        }
    }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int v0 = base + j * (nx + 1) + i, v1 = v0 + 1, v3 = v0 + nx + 1, v2 = v3 + 1;
            int idx[6] = {v0, v1, v2, v0, v2, v3};
            indices_.insert(indices_.end(), idx, idx + 6);
        }
    ++quads_;
}

void Renderer::drawScene(Node* root, Color overlay, std::uint8_t overlayAlpha) {
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    quads_ = 0;
    batches_ = 0;
    items_.clear();
    if (root) {
        bool anyGlobal = false;
        collect(root, Affine{}, 0, items_, anyGlobal);
        if (anyGlobal)
            std::stable_sort(items_.begin(), items_.end(),
                             [](const DrawItem& a, const DrawItem& b) { return a.globalZ < b.globalZ; });
        batchTex_ = nullptr;
        for (const auto& it : items_) pushQuad(it);
        flush();
    }
    if (overlayAlpha > 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, overlay.r, overlay.g, overlay.b, overlayAlpha);
        SDL_RenderFillRect(renderer_, nullptr);
    }
}

void Renderer::present() {
    if (renderer_ && !surface_) SDL_RenderPresent(renderer_);
}

Image Renderer::readScreen() {
    Image img;
    if (!renderer_) return img;
    img.width = outW_;
    img.height = outH_;
    img.rgba.resize(static_cast<std::size_t>(outW_) * outH_ * 4);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), outW_ * 4);
    return img;
}

RenderTarget::RenderTarget(Renderer& r, int w, int h) : renderer_(r), w_(w), h_(h) {
    if (r.sdl())
        tex_ = SDL_CreateTexture(r.sdl(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex_) log().write("Off-screen target %dx%d unavailable: %s", w, h, SDL_GetError());
}

RenderTarget::~RenderTarget() {
    if (tex_) SDL_DestroyTexture(tex_);
}

Image RenderTarget::render(Node* root) {
    Image img;
    if (!tex_) return img;
    SDL_Renderer* r = renderer_.sdl();
    SDL_Texture* prev = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, tex_);
    // The scene's design area onto the whole target; the engine maps the
    // screen again before its next frame.
    Size design = root && root->contentSize().width > 0 ? root->contentSize() : Size{1024, 768};
    renderer_.setDesign(design, w_, h_);
    renderer_.drawScene(root);
    img.width = w_;
    img.height = h_;
    img.rgba.resize(static_cast<std::size_t>(w_) * h_ * 4);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w_ * 4);
    SDL_SetRenderTarget(r, prev);
    return img;
}

}  // namespace eng
