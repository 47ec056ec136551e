// Drawing straight into the headless target's pixels: a picture through any
// affine map, a flat colour over a box, and pictures scaled once to the size
// they are drawn at. The target is always ARGB8888.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/geometry.h"

namespace eng::sdl::soft {

// How a source pixel lands: multiplied by the colour and the alpha, then
// blended over the target, or written as it is when blend is off.
struct Paint {
    Color color{255, 255, 255};
    std::uint8_t alpha = 255;
    bool blend = true;
};

// Draws a picture of pictureW x pictureH texels, of which `src` (ARGB8888
// or ABGR8888, unlocked, not encoded) holds the part `kept` (outside it all
// is clear), onto `dst` through `toScreen`, which maps the local box
// (0,0)-(size), y up, to pixels: the nearest texel at each pixel centre,
// inside `clip` only, mirrored left to right when asked. Any turn, scale or
// skew, across the target's edge too; only the kept part is visited.
// With `spans` (rowSpans of src), only each row's span is visited.
struct RowSpan {
    std::uint16_t from = 0, to = 0;  // the row's texels outside [from, to) are clear
};
void mapPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, const SDL_Rect& kept, int pictureW,
                int pictureH, const Affine& toScreen, Size size, bool flipX, const Paint& paint,
                const std::vector<RowSpan>* spans = nullptr);
// Each row's span of texels that are not clear (ARGB8888 only; else empty).
std::vector<RowSpan> rowSpans(SDL_Surface* s);

// The box around the pixels of `s` that are not fully clear (all of it
// without alpha; empty when all are clear).
SDL_Rect contentOf(SDL_Surface* s);

// The ARGB colour over `box` within `clip`, as a picture of it would blend.
void fillBox(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Rect& box, std::uint32_t argb,
             const Paint& paint);

// The whole of `src` (ARGB8888, not encoded) blended over `dst` with its
// top-left pixel at (x, y), tinted and faded by the paint, inside `clip`
// (untinted and unfaded as SDL's plain C blit does, see blend::overRow);
// false, drawing nothing, for a picture in another form (encoded runs).
// With `part`, only that box of `src` (outside it all is clear).
bool blendPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, int x, int y, const Paint& paint,
                  const SDL_Rect* part = nullptr);

// The whole of `src` (ARGB8888, not encoded) copied onto `dst` as it is,
// with its top-left pixel at (x, y), inside `clip`; false, copying nothing,
// for a picture in another form.
bool copyPicture(SDL_Surface* dst, const SDL_Rect& clip, SDL_Surface* src, int x, int y);

// The whole w x h picture in ARGB8888 from its kept part (see mapPicture),
// mirrored left to right when asked; null when it can't be made.
SDL_Surface* wholePicture(SDL_Surface* src, const SDL_Rect& kept, int w, int h, bool mirrored);

// A w x h ARGB8888 copy of the picture (its kept part `kept` in `src`),
// scaled the way SDL scales a copy (nearest) after mirroring it left to
// right when asked; null when it can't be made.
SDL_Surface* scaledCopy(SDL_Surface* src, const SDL_Rect& kept, int pictureW, int pictureH, int w, int h,
                        bool mirrored);
// The same into `out`'s pixels (ARGB8888, not encoded), at its size; false on failure.
bool scaleInto(SDL_Surface* src, const SDL_Rect& kept, int pictureW, int pictureH, SDL_Surface* out,
               bool mirrored);
// The pixels [first, end) of a line of m scaled from n texels, as SDL's
// nearest scaled copy picks them, whose texels lie in [from, to).
void nearestSpan(int n, int m, int from, int to, int& first, int& end);
// A scaled copy (as scaleInto makes from the whole of `src`) brought up to
// date after `src` changed: `was`, where it may hold pixels, is cleared,
// and `now` (what the new pixels scale to) is scaled again; false on failure.
bool rescaleBox(SDL_Surface* src, SDL_Surface* out, const SDL_Rect& was, const SDL_Rect& now, bool mirrored);

}  // namespace eng::sdl::soft
