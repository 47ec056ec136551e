// The SDL backend's renderer. In a window: quads as one copy each when they
// have no skew (far cheaper than triangles), else through SDL_RenderGeometry
// in batches of one texture, sampled linearly. Headless: pictures kept as
// pixels in the target's format, upright quads blitted from copies scaled
// once to their size on screen, every other quad through our own affine
// loop (soft_draw.h). Also the clip to the game's box, fills, read-back,
// off-screen targets, textures and text.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/assets.h"
#include "engine/codec.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/sdl/soft_draw.h"

namespace eng::sdl {

SdlTexture::~SdlTexture() {
    if (tex_) SDL_DestroyTexture(tex_);
    if (mirror_) SDL_DestroyTexture(mirror_);
    for (auto& s : scaled_) drop(s);
    if (pixels_) SDL_FreeSurface(pixels_);
}

SDL_Texture* SdlTexture::sdl() const {
    if (pixels_ && renderer_ && (!tex_ || texVersion_ != version_)) {
        if (!tex_) {
            SDL_Surface* whole =
                trimmed() ? soft::wholePicture(pixels_, kept_, pixelW(), pixelH(), false) : pixels_;
            if (whole) tex_ = SDL_CreateTextureFromSurface(renderer_, whole);
            if (whole != pixels_) SDL_FreeSurface(whole);
            if (tex_) SDL_SetTextureBlendMode(tex_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        } else {
            SDL_UpdateTexture(tex_, nullptr, pixels_->pixels, pixels_->pitch);
        }
        texVersion_ = version_;
    }
    return tex_;
}

void SdlTexture::drop(Scaled& s) {
    if (!s.surface) return;
    budget_->used -= static_cast<std::size_t>(s.w) * s.h * 4;
    SDL_FreeSurface(s.surface);
    s.surface = nullptr;
}

bool SdlTexture::mayBecome(int w, int h, bool mirrored) const {
    return !canvas_ && !uniform_ && !mirrored && !trimmed() && 2 * w >= pixelW() && 2 * h >= pixelH() &&
           static_cast<long>(w) * h < static_cast<long>(pixelW()) * pixelH();
}

bool SdlTexture::settled(const Scaled& s, std::uint64_t frame) const {
    return scaled_.size() == 1 && !resampled_ && lastMiss_ <= s.made && frame >= s.made + kSettleFrames &&
           mayBecome(s.w, s.h, s.mirrored);
}

SDL_Surface* SdlTexture::become(SDL_Surface* copy, int w, int h, SDL_Rect* box) {
    replacePixels(copy);
    kept_ = {0, 0, w, h};
    resampled_ = true;
    if (tex_) {
        SDL_DestroyTexture(tex_);
        tex_ = nullptr;
    }
    if (box) *box = {0, 0, w, h};
    return pixels_;
}

SDL_Rect SdlTexture::boxIn(int w, int h, bool mirrored) const {
    const SDL_Rect& part = canvas_ ? content_ : kept_;
    const int pw = pixelW(), ph = pixelH();
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const int from = mirrored ? pw - part.x - part.w : part.x;
    soft::nearestSpan(pw, w, from, from + part.w, x0, x1);
    soft::nearestSpan(ph, h, part.y, part.y + part.h, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Surface* SdlTexture::scaled(int w, int h, bool mirrored, std::uint64_t frame, SDL_Rect* box,
                                SDL_Point* at) {
    if (!pixels_ || !budget_) return nullptr;
    auto it = std::find_if(scaled_.begin(), scaled_.end(),
                           [&](const Scaled& s) { return s.w == w && s.h == h && s.mirrored == mirrored; });
    if (it == scaled_.end()) {
        lastMiss_ = frame;
        const bool again = w == lastW_ && h == lastH_;
        lastW_ = w, lastH_ = h;
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
        if ((!again && !scaled_.empty()) || budget_->used + bytes > budget_->cap) return nullptr;
        // Two sizes at most: a window's new scale replaces the oldest.
        if (scaled_.size() >= 2) {
            auto oldest =
                std::min_element(scaled_.begin(), scaled_.end(),
                                 [](const Scaled& a, const Scaled& b) { return a.lastUse < b.lastUse; });
            drop(*oldest);
            scaled_.erase(oldest);
        }
        SDL_Surface* made = soft::scaledCopy(pixels_, kept_, pixelW(), pixelH(), w, h, mirrored);
        if (!made) return nullptr;
        // An opaque picture first drawn smaller, not far from its own size
        // (not a picture growing from nothing), keeps only that copy.
        if (opaque_ && scaled_.empty() && mayBecome(w, h, mirrored)) return become(made, w, h, box);
        budget_->used += bytes;
        SDL_Rect part = boxIn(w, h, mirrored);
        SDL_Point offset{0, 0};
        // A trimmed picture's copy keeps only what is not clear.
        if (trimmed() && !canvas_ && part.w > 0 && part.h > 0 && (part.w < w || part.h < h)) {
            if (SDL_Surface* cut = soft::cutOut(made, part)) {
                SDL_FreeSurface(made);
                made = cut;
                offset = {part.x, part.y};
                part = {0, 0, part.w, part.h};
            }
        }
        scaled_.push_back({made, w, h, mirrored, version_, frame, part, frame, offset});
        it = scaled_.end() - 1;
    } else if (settled(*it, frame)) {
        // Drawn at this one size a while: the copy becomes the pixels, as an
        // opaque picture's does at once. Waiting keeps a picture drawn at two
        // sizes in turn (a strip at a fraction of a pixel) scaling both from
        // its own pixels.
        budget_->used -= static_cast<std::size_t>(w) * h * 4;
        SDL_Surface* copy = it->surface;
        scaled_.clear();
        return become(copy, w, h, box);
    } else if (it->version != version_) {
        // A canvas drawn anew: its copy follows, scaled again in place, only
        // where the last frame or this one has pixels.
        const SDL_Rect now = boxIn(w, h, mirrored);
        if (!soft::rescaleBox(pixels_, it->surface, it->box, now, mirrored)) return nullptr;
        it->box = now;
        it->version = version_;
    }
    if (box) *box = it->box;
    if (at) *at = it->at;
    it->lastUse = frame;
    return it->surface;
}

bool SdlRenderer::open(Platform& platform, const RenderConfig& config) {
    close();
    if (!TTF_WasInit()) TTF_Init();
    if (config.headless) {
        // The format SDL's surface blits are quickest into.
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
        target_ = surface_;
        outW_ = config.width;
        outH_ = config.height;
    } else if (auto* window = dynamic_cast<SdlPlatform*>(&platform); window && window->window()) {
        platform_ = window;
        renderer_ = SDL_CreateRenderer(
            window->window(), -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window->window(), -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
            platform_->attach(renderer_);
        }
    }
    if (!renderer_) {
        log().warn("Renderer unavailable: %s", SDL_GetError());
        return false;
    }
    return true;
}

void SdlRenderer::surfaceLost() {
    // Quads waiting in a batch name textures that are gone.
    verts_.clear();
    indices_.clear();
    batchTex_ = nullptr;
}

void SdlRenderer::close() {
    releaseFonts();
    verts_.clear();
    indices_.clear();
    batchTex_ = nullptr;
    if (platform_) platform_->attach(nullptr);
    platform_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (scratch_) SDL_FreeSurface(scratch_);
    scratch_ = nullptr;
    target_ = nullptr;
    rendererPending_ = false;
    unlaid_ = 0;
}

void SdlRenderer::beginFrame(int outW, int outH) {
    outW_ = outW;
    outH_ = outH;
    batches_ = 0;
    batchTex_ = nullptr;
    ++frames_;
    if (!renderer_) return;
    if (target_) {
        syncRenderer();
        clip_ = {0, 0, target_->w, target_->h};
        SDL_SetClipRect(target_, nullptr);
        if (target_ == surface_) {
            // Mostly an opaque sky and sea cover it all: a row is laid when
            // something else reaches it first.
            laid_.assign(static_cast<std::size_t>(target_->h), 0);
            unlaid_ = target_->h;
        } else {
            SDL_FillRect(target_, nullptr, 0xFF000000u);
        }
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::clipTo(const Rect& box) {
    if (!renderer_) return;
    // Whole pixels: the edge pixels the box half covers belong to the game.
    auto pixel = [](float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : 0; };
    const int x0 = pixel(std::floor(box.minX())), y0 = pixel(std::floor(box.minY()));
    const int x1 = pixel(std::ceil(box.maxX())), y1 = pixel(std::ceil(box.maxY()));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (target_) {
        SDL_Rect whole{0, 0, target_->w, target_->h};
        if (!SDL_IntersectRect(&r, &whole, &clip_)) clip_ = {0, 0, 0, 0};
        SDL_SetClipRect(target_, &clip_);
    }
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::layRows(int y0, int y1) {
    if (unlaid_ == 0 || !surface_) return;
    y0 = std::max(y0, 0), y1 = std::min(y1, surface_->h);
    for (int y = y0; y < y1; ++y) {
        if (laid_[static_cast<std::size_t>(y)]) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * surface_->pitch);
        std::fill_n(row, surface_->w, 0xFF000000u);
        laid_[static_cast<std::size_t>(y)] = 1;
        --unlaid_;
    }
}

void SdlRenderer::layUnder(const Rect& box) {
    if (unlaid_ == 0) return;
    if (!(std::isfinite(box.minY()) && std::isfinite(box.maxY()))) return settleClear();
    layRows(static_cast<int>(std::floor(std::clamp(box.minY(), -1.0f, 1e6f))) - 1,
            static_cast<int>(std::ceil(std::clamp(box.maxY(), -1.0f, 1e6f))) + 1);
}

void SdlRenderer::coverRows(const SDL_Rect& dst) {
    if (unlaid_ == 0) return;
    // Every pixel of its rows written, edge to edge: those rows need no black.
    const bool whole = target_ == surface_ && clip_.x == 0 && clip_.w == surface_->w && dst.x <= 0 &&
                       dst.x + dst.w >= surface_->w;
    if (!whole) return layRows(dst.y, dst.y + dst.h);
    const int y0 = std::max({dst.y, clip_.y, 0}),
              y1 = std::min({dst.y + dst.h, clip_.y + clip_.h, surface_->h});
    for (int y = y0; y < y1; ++y)
        if (!laid_[static_cast<std::size_t>(y)]) {
            laid_[static_cast<std::size_t>(y)] = 1;
            --unlaid_;
        }
}

void SdlRenderer::syncRenderer() {
    if (!rendererPending_) return;
    SDL_RenderFlush(renderer_);
    rendererPending_ = false;
    // SDL's renderer leaves its own clip on the surface.
    if (target_) SDL_SetClipRect(target_, &clip_);
}

void SdlRenderer::flush() {
    if (!verts_.empty()) {
        // Vertex colours carry the tint here; the copy path's mods must not add to it.
        batchTex_->setMods(255, 255, 255, 255);
        batchTex_->setBlend(true);
        SDL_RenderGeometry(renderer_, batchTex_->sdl(), reinterpret_cast<const SDL_Vertex*>(verts_.data()),
                           static_cast<int>(verts_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        ++batches_;
        rendererPending_ = surface_ != nullptr;
    }
    verts_.clear();
    indices_.clear();
}

SDL_Texture* SdlRenderer::mirrorOf(SdlTexture& tex) {
    if (tex.mirror() || tex.mirrorFailed() || tex.canvas()) return tex.mirror();
    // Made once, the first time the picture is drawn flipped: a plain copy
    // of it costs far less than a flipped one in the software renderer.
    SDL_Texture* m = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       tex.stored().w, tex.stored().h);
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    if (!m || SDL_SetRenderTarget(renderer_, m) != 0) {
        if (m) SDL_DestroyTexture(m);
        tex.setMirror(nullptr);
        return nullptr;
    }
    tex.setMods(255, 255, 255, 255);
    tex.setBlend(false);
    SDL_RenderCopyEx(renderer_, tex.sdl(), nullptr, nullptr, 0, nullptr, SDL_FLIP_HORIZONTAL);
    tex.setBlend(true);
    SDL_SetRenderTarget(renderer_, prev);
    windowTexture(m);
    tex.setMirror(m);
    return m;
}

bool SdlRenderer::copyQuad(const SpriteQuad& q, SdlTexture& tex) {
    constexpr float kPi = 3.14159265358979323846f;
    // How far, in pixels, a corner may land from where the quad puts it.
    constexpr float kSlack = 0.5f;
    const Affine& m = q.toScreen;
    const Size sz = q.size;
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) return false;
    // A mirror left over (the map keeps y's direction on screen) is a vertical flip.
    const bool flipV = m.a * m.d - m.b * m.c > 0;
    const float w = sx * sz.width, h = sy * sz.height;
    // A copy's scaled blit overflows on a vast rect; triangles cut it in cells.
    if (w > 4.0f * outW_ || h > 4.0f * outH_) return false;
    // The top edge's direction, and the left edge's going down less a right
    // angle: apart only under skew (a squeezed parent of a turned sprite).
    // A skew too small to move a corner visibly is drawn as a turn by the
    // mean angle.
    const float xAngle = std::atan2(m.b, m.a);
    const float yAngle = flipV ? std::atan2(m.d, m.c) : std::atan2(-m.d, -m.c);
    const float skew = std::remainder(yAngle - kPi / 2 - xAngle, 2 * kPi);
    const float diagonal = std::hypot(w, h);
    if (std::fabs(skew) * 0.5f * diagonal > kSlack) return false;
    float angle = std::remainder(xAngle + 0.5f * skew, 2 * kPi);
    if (std::fabs(angle) * diagonal <= kSlack) angle = 0;
    // The whole picture, clipped by SDL: whole texels, and the same work a
    // plain program would ask for. Turned about its top-left corner on screen.
    const Vec2 corner = m.apply({0, flipV ? 0 : sz.height});
    const SDL_FRect dst{corner.x, corner.y, w, h};
    SDL_Texture* sdlTex = tex.sdl();
    int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
    if (flip == SDL_FLIP_HORIZONTAL && angle == 0) {
        if (SDL_Texture* mirrored = mirrorOf(tex)) {
            sdlTex = mirrored;
            flip = 0;
        }
    }
    const bool turned = flip != 0 || angle != 0;
    // The software renderer turns a copy through a scratch surface of the
    // whole rect and places it off when the rect crosses the output's edge:
    // leave those to the triangles.
    if (turned && surface_) {
        const float c = std::cos(angle), sn = std::sin(angle);
        const float xs[4] = {0, w * c, w * c - h * sn, -h * sn}, ys[4] = {0, w * sn, w * sn + h * c, h * c};
        for (int k = 0; k < 4; ++k) {
            const float x = corner.x + xs[k], y = corner.y + ys[k];
            if (x < 0 || y < 0 || x > outW_ || y > outH_) return false;
        }
    }
    if (sdlTex == tex.sdl()) {
        tex.setMods(q.color.r, q.color.g, q.color.b, q.alpha);
        tex.setBlend(!(tex.opaque() && q.alpha == 255));
    } else {
        tex.setMirrorMods(q.color.r, q.color.g, q.color.b, q.alpha);
    }
    // The texture's box within the rect: from the right or the bottom where
    // it lands flipped (the mirror holds the box mirrored).
    const SDL_Rect& b = tex.box();
    const float kx = w / static_cast<float>(tex.width()), ky = h / static_cast<float>(tex.height());
    const bool fromRight = sdlTex != tex.sdl() || (flip & SDL_FLIP_HORIZONTAL);
    const int tx = fromRight ? tex.width() - b.x - b.w : b.x;
    const int ty = flip & SDL_FLIP_VERTICAL ? tex.height() - b.y - b.h : b.y;
    // A canvas holds the whole frame: the box is the part of it to copy.
    const SDL_Rect* from = tex.boxInTexture() && tex.boxed() ? &b : nullptr;
    if (!turned) {
        // Edges on the pixels the triangles would cover (centres inside):
        // SDL would cut the fractions off instead.
        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
        const SDL_FRect snapped{x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
        if (snapped.w <= 0 || snapped.h <= 0) return true;
        const float sx0 = snapped.w / tex.width(), sy0 = snapped.h / tex.height();
        const SDL_FRect part{snapped.x + tx * sx0, snapped.y + ty * sy0, b.w * sx0, b.h * sy0};
        SDL_RenderCopyF(renderer_, sdlTex, from, tex.boxed() ? &part : &snapped);
    } else {
        const double degrees = angle * (180.0 / 3.14159265358979323846);
        // Turned about the whole rect's corner, wherever the box sits in it.
        const SDL_FRect part{dst.x + tx * kx, dst.y + ty * ky, b.w * kx, b.h * ky};
        const SDL_FPoint pivot{-tx * kx, -ty * ky};
        SDL_RenderCopyExF(renderer_, sdlTex, from, &part, degrees, &pivot,
                          static_cast<SDL_RendererFlip>(flip));
    }
    ++batches_;
    return true;
}

bool SdlRenderer::copyUniform(const SpriteQuad& q, SdlTexture& tex) {
    constexpr float kSlack = 0.5f;
    const Affine& m = q.toScreen;
    // Flips and scale change nothing in one flat colour; a turn does.
    if (std::fabs(m.b) * q.size.width > kSlack || std::fabs(m.c) * q.size.height > kSlack) return false;
    const Rect box = transformRect(m, {0, 0, q.size.width, q.size.height});
    SDL_Rect view{};
    SDL_RenderGetViewport(renderer_, &view);
    // The same pixels as the picture's own copy (centres inside), on the output only.
    const int x0 = std::max(static_cast<int>(std::round(box.minX())), 0);
    const int y0 = std::max(static_cast<int>(std::round(box.minY())), 0);
    const int x1 = std::min(static_cast<int>(std::round(box.maxX())), view.w);
    const int y1 = std::min(static_cast<int>(std::round(box.maxY())), view.h);
    tex.setMods(q.color.r, q.color.g, q.color.b, q.alpha);
    tex.setBlend(!(tex.opaque() && q.alpha == 255));
    // Unscaled copies of the tile: blended exactly as the whole picture would be.
    const int tw = tex.stored().w, th = tex.stored().h;
    for (int y = y0; y < y1; y += th)
        for (int x = x0; x < x1; x += tw) {
            const SDL_Rect src{0, 0, std::min(tw, x1 - x), std::min(th, y1 - y)};
            const SDL_Rect dst{x, y, src.w, src.h};
            SDL_RenderCopy(renderer_, tex.sdl(), &src, &dst);
        }
    ++batches_;
    return true;
}

SDL_Surface* SdlRenderer::scratchScaled(SdlTexture& tex, int w, int h, bool mirrored) {
    if (!tex.pixels()) return nullptr;
    if (!scratch_ || scratch_->w != w || scratch_->h != h) {
        if (scratch_) SDL_FreeSurface(scratch_);
        scratch_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    if (!scratch_ ||
        !soft::scaleInto(tex.pixels(), tex.kept(), tex.pixelW(), tex.pixelH(), scratch_, mirrored))
        return nullptr;
    return scratch_;
}

void SdlRenderer::drawPixels(const SpriteQuad& q, SdlTexture& tex) {
    syncRenderer();
    constexpr float kSlack = 0.5f;
    const Affine& m = q.toScreen;
    const soft::Paint paint{q.color, q.alpha, !(tex.opaque() && q.alpha == 255)};
    const bool plain = q.alpha == 255 && q.color == colors::kWhite;
    // Upright (y still down the picture's rows): one blit of the picture at its size on screen.
    const bool upright = std::fabs(m.b) * q.size.width <= kSlack &&
                         std::fabs(m.c) * q.size.height <= kSlack && m.d < 0 && m.a != 0;
    if (upright) {
        const Rect box = transformRect(m, {0, 0, q.size.width, q.size.height});
        // Edges on the pixels whose centres the quad covers, as the triangles would.
        const float x0 = std::round(box.minX()), y0 = std::round(box.minY());
        const float x1 = std::round(box.maxX()), y1 = std::round(box.maxY());
        if (!(x1 > x0 && y1 > y0)) return;
        if (!(x1 < 1e6f && y1 < 1e6f && x0 > -1e6f && y0 > -1e6f)) return;
        SDL_Rect dst{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0)};
        if (tex.uniform()) {
            layRows(dst.y, dst.y + dst.h);
            const std::uint32_t argb = *static_cast<const std::uint32_t*>(tex.pixels()->pixels);
            soft::fillBox(target_, clip_, dst, argb, paint);
            ++batches_;
            return;
        }
        const bool mirrored = q.flipX != (m.a < 0);
        const bool native = dst.w == tex.pixelW() && dst.h == tex.pixelH() && !mirrored;
        SDL_Rect inside{};
        const bool whole = SDL_IntersectRect(&dst, &clip_, &inside) && SDL_RectEquals(&inside, &dst);
        // An opaque picture copied plain and wholly inside, larger than its
        // own pixels, scales on the way as fast as it copies, to the same
        // pixels: no bigger copy of it is kept. Drawn smaller, the copy
        // takes its place (see scaled()).
        const bool stretch =
            !native && !mirrored && whole && !paint.blend && plain && !tex.trimmed() &&
            static_cast<long>(dst.w) * dst.h >= static_cast<long>(tex.pixelW()) * tex.pixelH() &&
            tex.pixels()->format->format == SDL_PIXELFORMAT_ARGB8888;
        const bool keepable = !stretch && dst.w <= 4 * target_->w && dst.h <= 4 * target_->h;
        // Outside `part` of the source all is clear: only it is blended.
        SDL_Rect part{0, 0, 0, 0};
        bool parted = native && tex.canvas();
        if (parted) part = tex.content();
        SDL_Point at{0, 0};
        SDL_Surface* src = native     ? tex.pixels()
                           : keepable ? tex.scaled(dst.w, dst.h, mirrored, frames_, &part, &at)
                                      : nullptr;
        parted |= !native && src;
        // A copy cut to its content sits at its place in the picture.
        if (!native && src) dst.x += at.x, dst.y += at.y;
        // The kept part sits at its place in the picture.
        if (native) dst.x += tex.kept().x, dst.y += tex.kept().y, tex.drawnNative(frames_);
        // A size not kept (yet, or any more) is scaled just as a kept copy
        // would be: a picture's pixels never depend on what earlier frames drew.
        if (!src && keepable) src = scratchScaled(tex, dst.w, dst.h, mirrored);
        if (stretch) src = tex.pixels();
        // Our own blend gives SDL's pixels, tinted or faded several at once
        // (its modulated blit goes one by one), plain as its C blit does on
        // every machine (its x86 vector blit rounds otherwise).
        if (src && paint.blend) layRows(dst.y, dst.y + dst.h);
        if (src && !stretch && paint.blend &&
            soft::blendPicture(target_, clip_, src, dst.x, dst.y, paint, parted ? &part : nullptr)) {
            ++batches_;
            return;
        }
        // Written whole, whatever was under it.
        if (src && !paint.blend) coverRows(dst);
        // A plain opaque copy row by row: the same pixels as SDL's blit, at
        // the speed of the C library's copy.
        if (src && !paint.blend && !stretch && plain &&
            soft::copyPicture(target_, clip_, src, dst.x, dst.y)) {
            ++batches_;
            return;
        }
        if (src) {
            SDL_SetSurfaceBlendMode(src, paint.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_SetSurfaceColorMod(src, q.color.r, q.color.g, q.color.b);
            SDL_SetSurfaceAlphaMod(src, q.alpha);
            if (stretch)
                SDL_BlitScaled(src, nullptr, target_, &dst);
            else
                SDL_BlitSurface(src, nullptr, target_, &dst);
            ++batches_;
            return;
        }
    }
    // Turned, skewed, flipped upside down, or over four screens a side.
    // A uniform picture's tile stands for all of it.
    layUnder(transformRect(m, {0, 0, q.size.width, q.size.height}));
    const int pw = tex.uniform() ? tex.kept().w : tex.pixelW(),
              ph = tex.uniform() ? tex.kept().h : tex.pixelH();
    soft::mapPicture(target_, clip_, tex.pixels(), tex.kept(), pw, ph, m, q.size, q.flipX, paint,
                     tex.rowSpans());
    ++batches_;
}

void SdlRenderer::drawSprite(const SpriteQuad& q) {
    if (!renderer_ || !q.texture) return;
    // Every texture this platform draws is one it made.
    SdlTexture* tex = const_cast<SdlTexture*>(static_cast<const SdlTexture*>(q.texture));
    // Off-screen, the headless quads have no renderer target to fall back on.
    if (target_ && tex->pixels() && (copies_ || target_ != surface_)) {
        flush();
        drawPixels(q, *tex);
        return;
    }
    settleClear();
    if (copies_) {
        // A pending batch goes first, to keep the drawing order.
        flush();
        if (tex->uniform() && copyUniform(q, *tex)) return;
        if (copyQuad(q, *tex)) return;
    }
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
        nx = std::clamp(static_cast<int>(std::ceil(box.width / kCell)), 1, 64);
        ny = std::clamp(static_cast<int>(std::ceil(box.height / kCell)), 1, 64);
    }
    // Only the texture's box: texels (y down) to local points (y up).
    const SDL_Rect& b = tex->box();
    const float bx0 = b.x * sz.width / tex->width(), bx1 = (b.x + b.w) * sz.width / tex->width();
    const float by0 = sz.height - (b.y + b.h) * sz.height / tex->height(),
                by1 = sz.height - b.y * sz.height / tex->height();
    if (q.flipX) {
        lx0 = std::max(lx0, sz.width - bx1), lx1 = std::min(lx1, sz.width - bx0);
    } else {
        lx0 = std::max(lx0, bx0), lx1 = std::min(lx1, bx1);
    }
    ly0 = std::max(ly0, by0), ly1 = std::min(ly1, by1);
    if (!(lx1 > lx0 && ly1 > ly0)) return;
    if (tex != batchTex_) {
        flush();
        batchTex_ = tex;
    }
    int base = static_cast<int>(verts_.size());
    for (int j = 0; j <= ny; ++j) {
        float ly = ly0 + (ly1 - ly0) * static_cast<float>(j) / ny;
        for (int i = 0; i <= nx; ++i) {
            float lx = lx0 + (lx1 - lx0) * static_cast<float>(i) / nx;
            Vec2 p = q.toScreen.apply({lx, ly});
            const float u = q.flipX ? 1.0f - lx / sz.width : lx / sz.width, v = 1.0f - ly / sz.height;
            if (tex->boxInTexture())
                verts_.push_back({p.x, p.y, q.color.r, q.color.g, q.color.b, q.alpha, u, v});
            else
                verts_.push_back({p.x, p.y, q.color.r, q.color.g, q.color.b, q.alpha,
                                  (u * tex->width() - b.x) / b.w, (v * tex->height() - b.y) / b.h});
        }
    }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int v0 = base + j * (nx + 1) + i, v1 = v0 + 1, v3 = v0 + nx + 1, v2 = v3 + 1;
            int idx[6] = {v0, v1, v2, v0, v2, v3};
            indices_.insert(indices_.end(), idx, idx + 6);
        }
}

void SdlRenderer::fill(Color color, std::uint8_t alpha) {
    if (!renderer_) return;
    if (target_) {
        flush();
        syncRenderer();
        settleClear();
        const std::uint32_t argb =
            0xFF000000u | std::uint32_t{color.r} << 16 | std::uint32_t{color.g} << 8 | color.b;
        soft::fillBox(target_, clip_, {0, 0, target_->w, target_->h}, argb, {colors::kWhite, alpha, true});
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, alpha);
    SDL_RenderFillRect(renderer_, nullptr);
}

Image SdlRenderer::readInto(int w, int h) {
    Image img;
    if (!renderer_ || w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    if (target_) {
        flush();
        syncRenderer();
        settleClear();
        w = std::min(w, target_->w);
        h = std::min(h, target_->h);
        SDL_ConvertPixels(w, h, target_->format->format, target_->pixels, target_->pitch,
                          SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4);
        return img;
    }
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4);
    return img;
}

Image SdlRenderer::readPixels() { return readInto(outW_, outH_); }

bool SdlRenderer::renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) {
    if (!renderer_) return false;
    if (target_) {
        flush();
        syncRenderer();
        settleClear();
        SDL_Surface* offscreen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!offscreen) {
            log().warn("Off-screen target %dx%d: %s", w, h, SDL_GetError());
            return false;
        }
        SDL_Surface* screen = target_;
        const SDL_Rect screenClip = clip_;
        target_ = offscreen;
        draw();
        out = readInto(w, h);
        target_ = screen;
        clip_ = screenClip;
        SDL_SetClipRect(target_, &clip_);
        SDL_FreeSurface(offscreen);
        return true;
    }
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        log().warn("Off-screen target %dx%d: %s", w, h, SDL_GetError());
        return false;
    }
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    draw();
    out = readInto(w, h);
    SDL_SetRenderTarget(renderer_, prev);
    SDL_DestroyTexture(target);
    return true;
}

namespace {

// No pixel lets anything behind it show through.
bool opaque(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    // No alpha channel: opaque unless a colour key or a palette may make holes.
    if (f->Amask == 0) return !f->palette && !SDL_HasColorKey(s);
    if (f->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & f->Amask) != f->Amask) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Texture> SdlRenderer::pixelsTexture(SDL_Surface* s, SDL_Rect stored, bool uniform,
                                                    std::vector<std::uint8_t>* adopt) {
    const bool clearable = !uniform && s->format->BytesPerPixel == 4 && s->format->Amask && !SDL_MUSTLOCK(s);
    const bool solid = opaque(s);
    // Clear margins are not kept when they are a tenth of the picture or more;
    // the kept part is taken straight from the decoded pixels.
    SDL_Rect content{0, 0, s->w, s->h};
    if (clearable && !solid) {
        content = soft::contentOf(s);
        if (content.w <= 0 || content.h <= 0) content = {0, 0, 1, 1};
        if (static_cast<long>(content.w) * content.h * 10 >= static_cast<long>(s->w) * s->h * 9)
            content = {0, 0, s->w, s->h};
    }
    SDL_Surface* px = nullptr;
    const bool whole = content.w == s->w && content.h == s->h;
    const bool take = whole && adopt && s->pixels == adopt->data() &&
                      s->format->format == SDL_PIXELFORMAT_RGBA32 && s->pitch == s->w * 4 &&
                      adopt->size() == static_cast<std::size_t>(s->pitch) * s->h;
    if (!whole) {
        px = SDL_CreateRGBSurfaceWithFormat(0, content.w, content.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (px) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, &content, px, nullptr);
        }
    } else if (take) {
        // The decoded buffer becomes the pixels, each reordered where it
        // is: the same values a converted copy would hold, and no copy.
        px = SDL_CreateRGBSurfaceWithFormatFrom(adopt->data(), s->w, s->h, 32, s->pitch,
                                                SDL_PIXELFORMAT_ARGB8888);
        if (px) {
            std::uint8_t* p = adopt->data();
            for (std::size_t i = 0; i < adopt->size(); i += 4) {
                const std::uint32_t argb = std::uint32_t{p[i + 3]} << 24 | std::uint32_t{p[i]} << 16 |
                                           std::uint32_t{p[i + 1]} << 8 | p[i + 2];
                std::memcpy(p + i, &argb, 4);
            }
        }
    } else {
        px = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    }
    if (!px) return nullptr;
    auto tex = std::make_shared<SdlTexture>(renderer_, px, s->w, s->h, stored, uniform, budget_);
    if (take) tex->own(std::move(*adopt));
    if (!whole) tex->keepOnly(px, content);
    if (solid) tex->markOpaque();
    return tex;
}

void SdlRenderer::windowTexture(SDL_Texture* t) const {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Scaled up to the window, nearest sampling shows every texel's edge.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
}

std::shared_ptr<Texture> SdlRenderer::fromSurface(SDL_Surface* s, std::vector<std::uint8_t>* adopt) {
    if (!renderer_ || !s) return nullptr;
    if (target_) return pixelsTexture(s, {0, 0, s->w, s->h}, false, adopt);
    // Clear margins cost the window's rasteriser fragments for nothing:
    // the texture holds the content and one clear texel round it, so
    // linear sampling gives the same pixels at its edges.
    SDL_Rect box{0, 0, s->w, s->h};
    const bool solid = opaque(s);
    if (!solid && s->format->BytesPerPixel == 4 && s->format->Amask && !SDL_MUSTLOCK(s)) {
        SDL_Rect content = soft::contentOf(s);
        if (content.w <= 0 || content.h <= 0) content = {0, 0, 1, 1};
        const int x0 = std::max(content.x - 1, 0), y0 = std::max(content.y - 1, 0);
        const int x1 = std::min(content.x + content.w + 1, s->w),
                  y1 = std::min(content.y + content.h + 1, s->h);
        if (static_cast<long>(x1 - x0) * (y1 - y0) * 10 < static_cast<long>(s->w) * s->h * 9)
            box = {x0, y0, x1 - x0, y1 - y0};
    }
    SDL_Surface* part = s;
    if (box.w != s->w || box.h != s->h)
        part = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(box.y) * s->pitch + box.x * 4,
            box.w, box.h, 32, s->pitch, s->format->format);
    SDL_Texture* t = part ? SDL_CreateTextureFromSurface(renderer_, part) : nullptr;
    if (part && part != s) SDL_FreeSurface(part);
    if (!t) return nullptr;
    windowTexture(t);
    auto tex = std::make_shared<SdlTexture>(t, s->w, s->h, box);
    if (solid) tex->markOpaque();
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::compactFromSurface(SDL_Surface* s, std::vector<std::uint8_t>* adopt) {
    if (!renderer_ || !s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0 || SDL_MUSTLOCK(s))
        return fromSurface(s, adopt);
    const int w = s->w, h = s->h;
    const auto* base = static_cast<const std::uint8_t*>(s->pixels);
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    const std::uint32_t first = row(0)[0];
    bool uniform = true;
    for (int y = 0; y < h && uniform; ++y) {
        const std::uint32_t* r = row(y);
        for (int x = 0; x < w && uniform; ++x) uniform = r[x] == first;
    }
    if (!uniform) return fromSurface(s, adopt);
    // A tile of the colour, copied unscaled across the picture's box when drawn.
    const SDL_Rect keep{0, 0, std::min(w, kFlatTileW), std::min(h, kFlatTileH)};
    std::uint8_t* from =
        static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(keep.y) * s->pitch + keep.x * 4;
    SDL_Surface* sub =
        SDL_CreateRGBSurfaceWithFormatFrom(from, keep.w, keep.h, 32, s->pitch, s->format->format);
    if (!sub) return fromSurface(s);
    auto tex = flatTexture(sub, w, h, opaque(s));
    SDL_FreeSurface(sub);
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::flatTexture(SDL_Surface* tile, int w, int h, bool solid) {
    const SDL_Rect keep{0, 0, tile->w, tile->h};
    std::shared_ptr<SdlTexture> tex;
    if (target_) {
        SDL_Surface* px = SDL_ConvertSurfaceFormat(tile, SDL_PIXELFORMAT_ARGB8888, 0);
        if (px) tex = std::make_shared<SdlTexture>(renderer_, px, w, h, keep, true, budget_);
    } else if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, tile)) {
        windowTexture(t);
        tex = std::make_shared<SdlTexture>(t, w, h, keep, true);
    }
    if (tex && solid) tex->markOpaque();
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::makeFlatPicture(int w, int h, const std::array<std::uint8_t, 4>& rgba) {
    if (!renderer_ || w <= 0 || h <= 0) return nullptr;
    // The tile alone, as a decoded picture of the colour would keep it.
    SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, std::min(w, kFlatTileW), std::min(h, kFlatTileH),
                                                       32, SDL_PIXELFORMAT_RGBA32);
    if (!tile) return nullptr;
    SDL_FillRect(tile, nullptr, SDL_MapRGBA(tile->format, rgba[0], rgba[1], rgba[2], rgba[3]));
    auto tex = flatTexture(tile, w, h, rgba[3] == 255);
    SDL_FreeSurface(tile);
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::makeTexture(const Image& image) {
    if (!image.valid()) return nullptr;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::picture(const Image& image, std::vector<std::uint8_t>* adopt) {
    if (!image.valid()) return nullptr;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto tex = compactFromSurface(s, adopt);
    SDL_FreeSurface(s);
    return tex;
}

std::shared_ptr<Texture> SdlRenderer::makePicture(const Image& image) { return picture(image, nullptr); }

std::shared_ptr<Texture> SdlRenderer::adoptPicture(Image&& image) { return picture(image, &image.rgba); }

std::shared_ptr<Texture> SdlRenderer::makeCanvas(int w, int h) {
    if (!renderer_ || w <= 0 || h <= 0) return nullptr;
    if (target_) {
        // RGBA8 rows for the packed frames, all clear.
        SDL_Surface* px = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!px) return nullptr;
        auto canvas = std::make_shared<SdlTexture>(renderer_, px, w, h, SDL_Rect{0, 0, w, h}, false, budget_);
        canvas->markCanvas();
        return canvas;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!t) return nullptr;
    windowTexture(t);
    auto canvas = std::make_shared<SdlTexture>(t, w, h);
    canvas->markCanvas();
    int pitch = 0;
    if (std::uint8_t* p = lockCanvas(*canvas, pitch)) {
        for (int y = 0; y < h; ++y)
            std::memset(p + static_cast<std::ptrdiff_t>(y) * pitch, 0, static_cast<std::size_t>(w) * 4);
        unlockCanvas(*canvas);
    }
    return canvas;
}

std::uint8_t* SdlRenderer::lockCanvas(Texture& canvas, int& pitch) {
    auto& tex = static_cast<SdlTexture&>(canvas);
    if (!tex.canvas()) return nullptr;
    // Quads waiting in a batch go first, with the pixels they were given.
    if (batchTex_ == &tex) flush();
    if (SDL_Surface* px = tex.pixels()) {
        // The target's own order, written in place.
        pitch = px->pitch;
        return static_cast<std::uint8_t*>(px->pixels);
    }
    void* pixels = nullptr;
    if (SDL_LockTexture(tex.sdl(), nullptr, &pixels, &pitch) != 0) return nullptr;
    return static_cast<std::uint8_t*>(pixels);
}

void SdlRenderer::unlockCanvas(Texture& canvas) {
    auto& tex = static_cast<SdlTexture&>(canvas);
    if (!tex.canvas()) return;
    if (tex.pixels()) {
        // All of it may hold pixels until canvasContent says otherwise.
        tex.setContent({0, 0, tex.width(), tex.height()});
        tex.touch();
    } else {
        SDL_UnlockTexture(tex.sdl());
    }
}

void SdlRenderer::canvasContent(Texture& canvas, int x, int y, int w, int h) {
    auto& tex = static_cast<SdlTexture&>(canvas);
    if (!tex.canvas()) return;
    if (tex.pixels()) {
        // Headless: only the box is scaled and blended.
        const int x0 = std::clamp(x, 0, tex.width()), y0 = std::clamp(y, 0, tex.height());
        const int x1 = std::clamp(x + w, x0, tex.width()), y1 = std::clamp(y + h, y0, tex.height());
        tex.setContent({x0, y0, x1 - x0, y1 - y0});
        return;
    }
    // One clear texel round it, as linear sampling reads it at the edge.
    const int x0 = std::clamp(x - 1, 0, tex.width()), y0 = std::clamp(y - 1, 0, tex.height());
    const int x1 = std::clamp(x + w + 1, x0, tex.width()), y1 = std::clamp(y + h + 1, y0, tex.height());
    tex.setCanvasBox(x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 1, 1});
}

TTF_Font* SdlRenderer::font(const std::string& path, int size, int outline) {
    auto key = std::make_tuple(path, size, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    std::string why;
    // FreeType reads the font as it draws: its bytes stay until the fonts
    // go. A file that can't be used is kept as no bytes, said once for all sizes.
    auto file = fontFiles_.find(path);
    const bool fresh = file == fontFiles_.end();
    if (fresh) {
        std::string bytes;
        if (!readAsset(path, kMostFontBytes, bytes, why) || !isTrueType(bytes, why)) bytes.clear();
        file = fontFiles_.emplace(path, std::move(bytes)).first;
    }
    const std::string& bytes = file->second;
    if (!bytes.empty() && (TTF_WasInit() || TTF_Init() == 0)) {
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())))
            f = TTF_OpenFontRW(rw, 1, size);
        if (!f) why = SDL_GetError();
    }
    // The plain face says it once; its outlined handle needs no line of its own.
    if (!f && outline == 0 && (fresh || !bytes.empty())) {
        if (why.empty())
            log().warn("Missing or unreadable font \"%s\": labels in it stay blank", path.c_str());
        else
            log().warn("Missing or unreadable font \"%s\" (%s): labels in it stay blank", path.c_str(),
                       why.c_str());
    }
    if (f) TTF_SetFontOutline(f, outline);
    return fonts_.emplace(key, f).first->second;
}

namespace {

// Numbers must read on sea, sky and boards alike: a dark rim, and a shadow
// of it a little lower, under the white letters.
constexpr SDL_Color kRim{20, 28, 52, 255};
constexpr Uint8 kShadowAlpha = 110;

}  // namespace

std::shared_ptr<Texture> SdlRenderer::renderText(const std::string& fontPath, int size,
                                                 const std::string& utf8, int outline) {
    TTF_Font* plain = font(fontPath, size, 0);
    if (!plain || utf8.empty()) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(plain, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    TTF_Font* rimmed = outline > 0 ? font(fontPath, size, outline) : nullptr;
    SDL_Surface* rim = rimmed ? TTF_RenderUTF8_Blended(rimmed, utf8.c_str(), kRim) : nullptr;
    if (rim) {
        // The rim's picture is 2 * outline larger each way; kept to the plain
        // box, so the label's size (and every layout by it) stays.
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (out) {
            SDL_FillRect(out, nullptr, 0);
            // Through our own blend, as the pictures: the same pixels everywhere.
            const SDL_Rect all{0, 0, out->w, out->h};
            soft::Paint shadow;
            shadow.alpha = kShadowAlpha;
            const auto over = [&](SDL_Surface* what, int x, int y, const soft::Paint& paint) {
                if (soft::blendPicture(out, all, what, x, y, paint)) return;
                SDL_Rect at{x, y, 0, 0};
                SDL_SetSurfaceAlphaMod(what, paint.alpha);
                SDL_BlitSurface(what, nullptr, out, &at);
            };
            over(rim, -outline, -outline + (outline + 1) / 2, shadow);
            over(rim, -outline, -outline, {});
            over(s, 0, 0, {});
            SDL_FreeSurface(s);
            s = out;
        }
        SDL_FreeSurface(rim);
    }
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    return tex;
}

void SdlRenderer::releaseFonts() {
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
    fontFiles_.clear();
}

}  // namespace eng::sdl
