// The headless target's own drawing loops: a picture through an affine map
// (turned, skewed or across the edge, where SDL's software renderer would
// scale and turn through temporary surfaces or fall to triangles), a flat
// colour over a box, and the one-off scaling of a picture to its size on
// screen. Blending follows SDL's own formula, so these pixels match a copy.
#include "engine/sdl/soft_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sdl/blend.h"

namespace eng::sdl::soft {

namespace {

// Truncates instead of rounding, so blends can land one step low: 128 * 128 / 255 gives 64. A
// factor of 255 hands the other value back unchanged, and two channel values can't overflow 32
// bits.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) { return a * b / 255; }

// One source pixel (already in ARGB order) painted over one target pixel.
inline void paintPixel(std::uint32_t& d, std::uint32_t s, const Paint& p, bool tinted) {
    // The source isn't premultiplied: its alpha is read apart from the colour, and the paint's
    // alpha fades it before any blending.
    std::uint32_t a = s >> 24;
    if (p.alpha != 255) a = mul255(a, p.alpha);
    std::uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
    if (tinted) {
        r = mul255(r, p.color.r);
        g = mul255(g, p.color.g);
        b = mul255(b, p.color.b);
    }
    // Without blending the target is replaced, alpha included, and the colour is not multiplied by
    // that alpha.
    if (!p.blend) {
        d = a << 24 | r << 16 | g << 8 | b;
        return;
    }
    // The formula below gives the same result for alpha 0 and 255 (an untouched target, or the
    // bare source colour); both leave early to spare the multiplications.
    if (a == 0) return;
    if (a == 255) {
        d = 0xFF000000u | r << 16 | g << 8 | b;
        return;
    }
    const std::uint32_t inv = 255 - a;
    const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
    // Both products are truncated on their own before the sum. Red 200 at alpha 128 over red 100
    // gives 100 + 49 = 149. The two weights add up to 255, so a sum can't pass 255 and spill into
    // the next channel.
    r = mul255(r, a) + mul255(inv, dr);
    g = mul255(g, a) + mul255(inv, dg);
    b = mul255(b, a) + mul255(inv, db);
    a = a + mul255(inv, da);
    d = a << 24 | r << 16 | g << 8 | b;
}

// Turns ABGR into ARGB or back: alpha and green stay, the outer two colour bytes trade places, so
// 0xFF112233 becomes 0xFF332211.
inline std::uint32_t swapRB(std::uint32_t s) {
    return (s & 0xFF00FF00u) | (s >> 16 & 0xFF) | (s & 0xFF) << 16;
}

// Narrows [lo, hi) of x to where lo0 <= v0 + dv * x < hi0 holds.
void keepWhere(double v0, double dv, double lo0, double hi0, double& lo, double& hi) {
    // A value that doesn't change along the row is in range for every x or for none; hi = lo makes
    // the range empty, which the callers test with !(hi > lo).
    if (dv == 0) {
        if (!(v0 >= lo0 && v0 < hi0)) hi = lo;
        return;
    }
    // Solves for the x at both limits. With v0 = 10, dv = -0.5 and limits 0 and 10 the roots are
    // 20 and 0, so a falling value needs them swapped. x = 0 then stays in though it gives exactly
    // 10; at a picture edge mapRows tests its end texels again and drops such a pixel.
    double a = (lo0 - v0) / dv, b = (hi0 - v0) / dv;
    if (dv < 0) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

// For each target row in box, solves for the run of pixels whose texel lies in the picture, then
// walks that run in fixed point. Blended rows are gathered into a buffer and handed to
// blend::blendRow at once; the others go pixel by pixel through paintPixel. The box must already
// lie on dst, whose pixels are taken as 32-bit ARGB, and spans is null or has one entry for each
// row of src. kSwap settles the source's channel order at compile time.
template <bool kSwap>
void mapRows(SDL_Surface* dst, const SDL_Rect& box, SDL_Surface* src, const RowSpan* spans, const double t[6],
             const Paint& paint) {
    const int tw = src->w, th = src->h;
    // White would multiply each channel by 255 and change nothing, so paintPixel can skip the
    // tint.
    const bool tinted = !(paint.color == colors::kWhite);
    const blend::Mods mods{paint.color.r, paint.color.g, paint.color.b, paint.alpha};
    // Kept from row to row and draw to draw: no allocation a frame.
    static thread_local std::vector<std::uint32_t> texels;
    // 16.16 fixed point: the texel index is the value shifted right by 16.
    constexpr double kOne = 65536.0;
    const auto* base = static_cast<const std::uint8_t*>(src->pixels);
    // Steps for one pixel to the right. There is no step down: each row starts afresh from
    // doubles, so rounding errors don't build up from row to row.
    const std::int64_t du = std::llround(t[0] * kOne), dv = std::llround(t[1] * kOne);
    // The sign tests are needed: a negative value shifts to a negative index, which would pass the
    // upper limits.
    auto inside = [&](std::int64_t u, std::int64_t v) {
        return u >= 0 && v >= 0 && (u >> 16) < tw && (v >> 16) < th;
    };
    for (int y = box.y; y < box.y + box.h; ++y) {
        // Texel at the centre of pixel (x, y): (u0 + du x, v0 + dv x).
        const double cy = y + 0.5;
        // t holds u = t[0] x + t[2] y + t[4] and v = t[1] x + t[3] y + t[5]; the t[0] * 0.5 and
        // t[1] * 0.5 terms move x to the pixel's centre.
        const double u0 = t[0] * 0.5 + t[2] * cy + t[4], v0 = t[1] * 0.5 + t[3] * cy + t[5];
        double lo = box.x, hi = box.x + box.w;
        keepWhere(u0, t[0], 0, tw, lo, hi);
        keepWhere(v0, t[1], 0, th, lo, hi);
        if (!(hi > lo)) continue;
        // Whole pixels in [lo, hi) run from ceil(lo) up to, but not including, ceil(hi): 2.3 to
        // 5.2 gives pixels 3, 4 and 5. Clamping to the box guards against rounding.
        int x0 = std::max(box.x, static_cast<int>(std::ceil(lo)));
        int x1 = std::min(box.x + box.w, static_cast<int>(std::ceil(hi)));
        if (x1 <= x0) continue;
        if (spans) {
            // The picture rows this pixel row crosses: only their non-clear
            // texels need a visit (a turned shape's corners are mostly clear).
            const double va = v0 + t[1] * x0, vb = v0 + t[1] * (x1 - 1);
            // v is linear in x, so the two end pixels bound all the picture rows in between. The
            // clamp keeps a rounded end from indexing outside spans.
            const int r0 = std::clamp(static_cast<int>(std::floor(std::min(va, vb))), 0, th - 1);
            const int r1 = std::clamp(static_cast<int>(std::floor(std::max(va, vb))), 0, th - 1);
            // Caps the scan at 64 spans for one pixel row; a steeper crossing keeps the run found
            // above.
            if (r1 - r0 < 64) {
                // Starts as an empty range and grows to the union of the crossed rows' spans. If
                // it is still empty afterwards, these rows hold nothing but clear texels and the
                // pixel row is skipped.
                int from = tw, to = 0;
                for (int r = r0; r <= r1; ++r)
                    from = std::min<int>(from, spans[r].from), to = std::max<int>(to, spans[r].to);
                if (to <= from) continue;
                // lo and hi still carry the picture's limits, so this can only narrow the run
                // further.
                keepWhere(u0, t[0], from, to, lo, hi);
                if (!(hi > lo)) continue;
                x0 = std::max(x0, static_cast<int>(std::ceil(lo)));
                x1 = std::min(x1, static_cast<int>(std::ceil(hi)));
                if (x1 <= x0) continue;
            }
        }
        // Fixed point along the row. The texels are a line, so with both ends
        // inside the picture (rounding may cost an end pixel) all are.
        std::int64_t u = std::llround((u0 + t[0] * x0) * kOne), v = std::llround((v0 + t[1] * x0) * kOne);
        while (x0 < x1 && !inside(u, v)) ++x0, u += du, v += dv;
        while (x1 > x0 && !inside(u + du * (x1 - 1 - x0), v + dv * (x1 - 1 - x0))) --x1;
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * dst->pitch);
        if (paint.blend) {
            // The row's texels first, then one blend of them all: several
            // pixels at once, and no branch a pixel.
            if (texels.size() < static_cast<std::size_t>(x1 - x0))
                texels.resize(static_cast<std::size_t>(x1 - x0));
            // A turn of a few degrees stays on one picture row for many
            // pixels: the row is looked up once for each stretch.
            std::uint32_t* to = texels.data();
            // Each turn handles the n pixels that share one picture row. n is at least 1, so the
            // loop always moves on.
            for (int x = x0; x < x1;) {
                const std::int64_t row = v >> 16;
                int n = x1 - x;
                // Pixels until v enters the next row, rounded up. With v at 0.75 (49152) and dv at
                // 0.25 (16384) that is 32767 / 16384 = 1: the second pixel is already on the next
                // row.
                if (dv > 0) n = std::min<std::int64_t>(n, (((row + 1) << 16) - v + dv - 1) / dv);
                // Going up, v may still land exactly on the row's start, hence the + 1: from half
                // a texel in, at a quarter a step, offsets 0.5, 0.25 and 0 make three pixels. When
                // dv is 0 the whole run is one stretch.
                if (dv < 0) n = std::min<std::int64_t>(n, (v - (row << 16)) / -dv + 1);
                const auto* line = reinterpret_cast<const std::uint32_t*>(
                    base + static_cast<std::ptrdiff_t>(row) * src->pitch);
                int i = 0;
                // Four at a time: the loads don't wait on each other's step.
                for (; i + 4 <= n; i += 4, u += 4 * du, to += 4) {
                    const std::uint32_t a = line[u >> 16], b = line[(u + du) >> 16],
                                        c = line[(u + 2 * du) >> 16], d = line[(u + 3 * du) >> 16];
                    to[0] = kSwap ? swapRB(a) : a, to[1] = kSwap ? swapRB(b) : b;
                    to[2] = kSwap ? swapRB(c) : c, to[3] = kSwap ? swapRB(d) : d;
                }
                for (; i < n; ++i, u += du) {
                    const std::uint32_t t = line[u >> 16];
                    *to++ = kSwap ? swapRB(t) : t;
                }
                // The inner loops advance only u; v catches up here for the whole stretch.
                v += dv * n;
                x += n;
            }
            // Tint and fade are applied here through mods, so the buffer holds plain source texels
            // in ARGB order.
            blend::blendRow(out + x0, texels.data(), x1 - x0, mods);
            continue;
        }
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            std::uint32_t s = reinterpret_cast<const std::uint32_t*>(
                base + static_cast<std::ptrdiff_t>(v >> 16) * src->pitch)[u >> 16];
            if constexpr (kSwap) s = swapRB(s);
            paintPixel(out[x], s, paint, tinted);
        }
    }
}

// The pixels of `r` that also lie in `clip` and on the surface.
SDL_Rect within(const SDL_Rect& r, const SDL_Rect& clip, const SDL_Surface* s) {
    // The surface's own edges are part of the intersection, so loops over the result can't write
    // outside it. Boxes that don't meet give a width or height of 0, never a negative one, and
    // those loops don't run.
    const int x0 = std::max({r.x, clip.x, 0}), y0 = std::max({r.y, clip.y, 0});
    const int x1 = std::min({r.x + r.w, clip.x + clip.w, s->w}),
              y1 = std::min({r.y + r.h, clip.y + clip.h, s->h});
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Draws src through m by building the inverse map, from target pixels to texels, and letting
// mapRows walk it. src holds just the kept part of a picture of pictureW by pictureH; size is the
// whole picture's extent in local points, before m. Input that can't be drawn leaves dst as it
// was.
void mapPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, const SDL_Rect& kept, int pictureW,
                int pictureH, const Affine& m, Size size, bool flipX, const Paint& paint,
                const std::vector<RowSpan>* spans) {
    if (!dst || !src || src->w <= 0 || src->h <= 0 || size.width <= 0 || size.height <= 0) return;
    // Spans that don't match the source's height are ignored, and the picture is drawn without
    // them.
    const RowSpan* rows =
        spans && spans->size() == static_cast<std::size_t>(src->h) ? spans->data() : nullptr;
    // The kept part must be stored at its own size, since its corner is later subtracted in whole
    // texels.
    if (pictureW <= 0 || pictureH <= 0 || src->w != kept.w || src->h != kept.h) return;
    const bool swap = src->format->format == SDL_PIXELFORMAT_ABGR8888;
    if (!swap && src->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    // A determinant near 0 means the picture has collapsed to a line or a point, and dividing by
    // it below would be meaningless. The negated comparison also turns away NaN.
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;
    const Rect bounds = transformRect(m, {0, 0, size.width, size.height});
    if (!(bounds.width >= 0 && bounds.height >= 0)) return;
    // outer.w and outer.h hold the right and bottom edges, not sizes; the call to within subtracts
    // the corner. The extra column and row are harmless, as mapRows finds the exact run itself.
    const SDL_Rect outer{static_cast<int>(std::floor(std::max(bounds.minX(), -1.0f))),
                         static_cast<int>(std::floor(std::max(bounds.minY(), -1.0f))),
                         static_cast<int>(std::ceil(std::min(bounds.maxX(), 1e6f))) + 1,
                         static_cast<int>(std::ceil(std::min(bounds.maxY(), 1e6f))) + 1};
    const SDL_Rect box = within({outer.x, outer.y, outer.w - outer.x, outer.h - outer.y}, clip, dst);
    if (box.w <= 0 || box.h <= 0) return;
    // Pixels to local points (the inverse map), then local points to texels:
    // u = x * tw / width (mirrored: tw - that), v = (height - y) * th / height.
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    // The inverse's offset. With a scale of 2 and tx = 10, det is 4 and itx is -20 / 4 = -5, so
    // pixel 10 goes back to local 10 * 0.5 - 5 = 0.
    const double itx = (static_cast<double>(m.c) * m.ty - static_cast<double>(m.d) * m.tx) / det;
    const double ity = (static_cast<double>(m.b) * m.tx - static_cast<double>(m.a) * m.ty) / det;
    const double su = (flipX ? -1.0 : 1.0) * pictureW / size.width, ou = flipX ? pictureW : 0.0;
    // Local y grows upwards while picture rows grow downwards, so the scale is negative and starts
    // from the bottom row's edge.
    const double sv = -static_cast<double>(pictureH) / size.height, ov = pictureH;
    // Texels of the whole picture, less the kept part's corner.
    const double t[6] = {su * ia, sv * ib, su * ic, sv * id, su * itx + ou - kept.x, sv * ity + ov - kept.y};
    // A picture squeezed to next to nothing steps past fixed point's range: nothing to see.
    for (double v : t)
        if (!(std::fabs(v) < 1e8)) return;
    if (swap)
        mapRows<true>(dst, box, src, rows, t, paint);
    else
        mapRows<false>(dst, box, src, rows, t, paint);
}

// Fills the part of box that lies in clip and on dst with one colour, prepared once and then
// written row by row.
void fillBox(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Rect& box, std::uint32_t argb,
             const Paint& paint) {
    if (!dst) return;
    const SDL_Rect r = within(box, clip, dst);
    blend::Flat flat = blend::flatOf(argb, paint.color.r, paint.color.g, paint.color.b, paint.alpha);
    if (!paint.blend) {
        // Written as it is: the tinted, faded colour, not premultiplied.
        std::uint32_t over = 0;
        // With blending off paintPixel never reads its target, so the starting 0 has no effect on
        // the result.
        paintPixel(over, argb, paint, !(paint.color == colors::kWhite));
        flat = {over, 0};
    }
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * dst->pitch);
        blend::fillRow(out + r.x, r.w, flat);
    }
}

// Paints src unscaled with its top left corner at (x, y); part, in src's own pixels, limits which
// of it is drawn. False means nothing was drawn because the surface can't be read directly as
// ARGB. paint.blend isn't consulted here.
bool blendPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, int x, int y, const Paint& paint,
                  const SDL_Rect* part) {
    if (!dst || !src || src->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(src)) return false;
    SDL_Rect from{0, 0, src->w, src->h};
    // A part that misses the picture leaves nothing to paint, which counts as success.
    if (part && !SDL_IntersectRect(part, &from, &from)) return true;
    // x and y stay the corner of the whole picture, even with a part. At x = 10 and a part
    // starting at column 4, r.x is 14 and the row is read from column 14 - 10 = 4.
    const SDL_Rect r = within({x + from.x, y + from.y, from.w, from.h}, clip, dst);
    const blend::Mods mods{paint.color.r, paint.color.g, paint.color.b, paint.alpha};
    for (int row = r.y; row < r.y + r.h; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(row) * dst->pitch);
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                   static_cast<std::ptrdiff_t>(row - y) * src->pitch);
        if (mods.plain())
            blend::overRow(out + r.x, in + (r.x - x), r.w);
        else
            blend::blendRow(out + r.x, in + (r.x - x), r.w, mods);
    }
    return true;
}

// Replaces target pixels, alpha included, with no blending or tint. Whole rows go through memcpy,
// so both surfaces must be ARGB8888 and their rows must not overlap.
bool copyPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, int x, int y) {
    if (!dst || !src || src->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(src))
        return false;
    // Clipping on the left moves the source start too: at x = -5 the first visible pixel is 0,
    // read from source column 5.
    const SDL_Rect r = within({x, y, src->w, src->h}, clip, dst);
    for (int row = r.y; row < r.y + r.h; ++row)
        std::memcpy(static_cast<std::uint8_t*>(dst->pixels) + static_cast<std::ptrdiff_t>(row) * dst->pitch +
                        static_cast<std::ptrdiff_t>(r.x) * 4,
                    static_cast<const std::uint8_t*>(src->pixels) +
                        static_cast<std::ptrdiff_t>(row - y) * src->pitch +
                        static_cast<std::ptrdiff_t>(r.x - x) * 4,
                    static_cast<std::size_t>(r.w) * 4);
    return true;
}

// Rebuilds the full w by h picture from its kept part, with clear pixels around it, since SDL
// creates the surface zeroed. The caller frees the result. src keeps the blend mode and mods set
// here.
SDL_Surface* wholePicture(SDL_Surface* src, const SDL_Rect& kept, int w, int h, bool mirrored) {
    if (!src) return nullptr;
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!whole) return nullptr;
    // With blending on, the blit would mix src into the clear surface instead of copying its
    // alpha; leftover mods would tint or fade the copy.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(src, 255, 255, 255);
    SDL_SetSurfaceAlphaMod(src, 255);
    // SDL writes the clipped rectangle back through this argument, so it gets a copy of kept.
    SDL_Rect at = kept;
    SDL_BlitSurface(src, nullptr, whole, &at);
    // Mirroring comes after placing, so the margins flip as well: a part 5 wide at column 3 of 20
    // ends up at column 12.
    for (int y = 0; mirrored && y < whole->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(whole->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * whole->pitch);
        std::reverse(row, row + whole->w);
    }
    return whole;
}

bool scaleInto(SDL_Surface* src, const SDL_Rect& kept, int w, int h, SDL_Surface* out, bool mirrored) {
    if (!src || !out) return false;
    // Only a source that already is the whole picture, in the right format and unmirrored, can be
    // scaled directly; others go through a temporary.
    const bool asIs = !mirrored && src->format->format == SDL_PIXELFORMAT_ARGB8888 && kept.x == 0 &&
                      kept.y == 0 && kept.w == w && kept.h == h;
    // Mirrored first, as a flipped copy of the whole picture would be.
    SDL_Surface* from = asIs ? src : wholePicture(src, kept, w, h, mirrored);
    if (!from) return false;
    // A plain copy: the draws set blending and mods again before each blit.
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(from, 255, 255, 255);
    SDL_SetSurfaceAlphaMod(from, 255);
    const bool ok = SDL_BlitScaled(from, nullptr, out, nullptr) == 0;
    // Only the temporary is freed; src stays the caller's.
    if (from != src) SDL_FreeSurface(from);
    return ok;
}

// Finds the pixels [first, end) that show texels [from, to) when n texels are scaled to m pixels.
// With n = 4 and m = 8, texel 1 alone gives pixels 2 and 3. When shrinking, a texel range may show
// on no pixel, and then first equals end.
void nearestSpan(int n, int m, int from, int to, int& first, int& end) {
    first = end = 0;
    if (n <= 0 || m <= 0) return;
    // Pixel i shows texel (step / 2 + i * step) >> 16: the first pixel at or past texel t.
    const std::int64_t step = (static_cast<std::int64_t>(n) << 16) / m, half = step / 2;
    auto firstAt = [&](int t) {
        if (t <= 0) return 0;
        // Texels past the last one are never reached. A step of 0 means every pixel shows texel 0,
        // so no later texel is reached either; leaving here also avoids dividing by 0.
        if (t >= n || step == 0) return m;
        // Division rounded up. For texel 1 of 4 on 8 pixels, step is 32768 and half 16384: 81919 /
        // 32768 = 2, and pixel 2 does show texel 81920 >> 16 = 1.
        const std::int64_t i = ((static_cast<std::int64_t>(t) << 16) - half + step - 1) / step;
        return static_cast<int>(std::clamp<std::int64_t>(i, 0, m));
    };
    first = firstAt(from);
    end = std::max(first, firstAt(to));
}

// Updates part of an already scaled copy in place: clears box was, then redraws box now from src,
// both in out's pixels. src must be the whole picture, as its full size is mapped onto out's.
// False means out wasn't touched.
bool rescaleBox(SDL_Surface* src, SDL_Surface* out, const SDL_Rect& was, const SDL_Rect& now, bool mirrored) {
    if (!src || !out || src->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        out->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(src) || SDL_MUSTLOCK(out) ||
        src->w <= 0 || src->h <= 0)
        return false;
    const SDL_Rect all{0, 0, out->w, out->h};
    auto rowOf = [](SDL_Surface* s, int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    SDL_Rect stale{};
    // Clearing has to come first: the boxes may overlap, and the other order would wipe pixels
    // just drawn.
    if (SDL_IntersectRect(&was, &all, &stale))
        for (int y = stale.y; y < stale.y + stale.h; ++y) std::fill_n(rowOf(out, y) + stale.x, stale.w, 0u);
    SDL_Rect fresh{};
    // A new box outside the picture is still a success; the old one has been cleared by now.
    if (!SDL_IntersectRect(&now, &all, &fresh)) return true;
    // The texel each column shows, worked out once for all rows.
    static thread_local std::vector<int> columns;
    columns.resize(static_cast<std::size_t>(fresh.w));
    // The same step and half-step start as in nearestSpan, so both agree on which texel a pixel
    // shows. The shift is done in 32 bits, which holds source sizes up to 65535.
    const std::uint32_t stepX =
        (static_cast<std::uint32_t>(src->w) << 16) / static_cast<std::uint32_t>(out->w);
    const std::uint32_t stepY =
        (static_cast<std::uint32_t>(src->h) << 16) / static_cast<std::uint32_t>(out->h);
    for (int i = 0; i < fresh.w; ++i) {
        // The step is rounded down, so even the last column stays below src->w: at most (out->w -
        // 0.5) * stepX, which is less than src->w << 16.
        const int t = static_cast<int>((stepX / 2 + static_cast<std::uint64_t>(fresh.x + i) * stepX) >> 16);
        columns[static_cast<std::size_t>(i)] = mirrored ? src->w - 1 - t : t;
    }
    for (int y = fresh.y; y < fresh.y + fresh.h; ++y) {
        const std::uint32_t* in =
            rowOf(src, static_cast<int>((stepY / 2 + static_cast<std::uint64_t>(y) * stepY) >> 16));
        std::uint32_t* o = rowOf(out, y) + fresh.x;
        for (int i = 0; i < fresh.w; ++i) o[i] = in[columns[static_cast<std::size_t>(i)]];
    }
    return true;
}

// Returns a new w by h surface showing the whole picture, clear margins included, not just the
// kept part. The caller frees it; null means a bad size or a failed allocation or blit.
SDL_Surface* scaledCopy(SDL_Surface* src, const SDL_Rect& kept, int pictureW, int pictureH, int w, int h,
                        bool mirrored) {
    if (!src || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out && !scaleInto(src, kept, pictureW, pictureH, out, mirrored)) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    return out;
}

// For each row, the range [from, to) outside which every texel is clear; texels inside it may be
// clear too. A surface it can't read gives an empty list, which mapPicture treats as having no
// spans.
std::vector<RowSpan> rowSpans(SDL_Surface* s) {
    std::vector<RowSpan> spans;
    // Span ends are stored in 16 bits, so a wider surface would wrap them.
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w > 65535 || SDL_MUSTLOCK(s)) return spans;
    spans.resize(static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * s->pitch);
        int from = 0, to = s->w;
        while (from < to && (row[from] >> 24) == 0) ++from;
        while (to > from && (row[to - 1] >> 24) == 0) --to;
        // In a fully clear row from runs to the width and to stays there, so the span is empty.
        spans[static_cast<std::size_t>(y)] = {static_cast<std::uint16_t>(from),
                                              static_cast<std::uint16_t>(to)};
    }
    return spans;
}

// The smallest box around the pixels with any alpha, for any 4-byte format that has an alpha mask.
// Without one, the whole surface counts as content.
SDL_Rect contentOf(SDL_Surface* s) {
    if (!s || s->format->BytesPerPixel != 4 || !s->format->Amask) return {0, 0, s ? s->w : 0, s ? s->h : 0};
    // Starts inside out, so the first visible pixel sets all four edges.
    int x0 = s->w, y0 = s->h, x1 = 0, y1 = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] & s->format->Amask) {
                // The right and bottom edges are exclusive: pixels (2, 3) and (5, 3) give x 2 to 6
                // and y 3 to 4, a box 4 wide and 1 high.
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    }
    return x1 > x0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
}

}  // namespace eng::sdl::soft
