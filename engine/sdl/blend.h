// The headless target's blending loops over rows of ARGB8888 pixels, in
// integer arithmetic with one result everywhere: SSE2 on x86-64, NEON on
// arm64, and a plain loop for other machines (kept callable everywhere, so
// a test can hold the vector forms to it).
//
// Every channel blends as SDL's modulated blit does: the source multiplied
// by the tint (alpha by the alpha), colours by their alpha, then
// out = src + (255 - srcA) * dst / 255, each division truncated.
#pragma once

#include <cstdint>

namespace eng::sdl::blend {

// A flat colour, worked out once per fill: every channel of a pixel
// becomes add + dst * keep / 255 (add premultiplied, alpha included).
struct Flat {
    std::uint32_t add = 0;
    std::uint32_t keep = 0;  // 255 - the colour's alpha
};
// The flat colour a source pixel `argb` makes once tinted and faded.
Flat flatOf(std::uint32_t argb, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha);

// How a row of picture pixels is painted: tinted (r, g, b) and faded (alpha).
struct Mods {
    std::uint8_t r = 255, g = 255, b = 255, alpha = 255;
    // Groups of pixels all clear are skipped and, untinted and unfaded, all
    // opaque copied (off only to time the arithmetic itself).
    bool runs = true;
    bool plain() const { return (r & g & b & alpha) == 255; }
};

// `n` pixels of `row` under the flat colour.
void fillRow(std::uint32_t* row, int n, const Flat& flat);
// `n` pixels of `src` blended over `dst`.
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Mods& mods);

// `n` pixels of `src` over `dst` untinted and unfaded, as SDL's own blit
// does it in plain C: (s - d) * a >> 8 per channel, the opaque copied, the
// clear left. Where SDL has a vector form of its own (x86's) that rounds
// otherwise, it is not used: one result on every machine.
void overRow(std::uint32_t* dst, const std::uint32_t* src, int n);

// The plain loops the vector forms must match, pixel for pixel.
void fillRowPlain(std::uint32_t* row, int n, const Flat& flat);
void blendRowPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Mods& mods);
void overRowPlain(std::uint32_t* dst, const std::uint32_t* src, int n);

// Which form fillRow, blendRow and overRow use here: "sse2" (with AVX2
// for fills and tinted blends where the machine has it), "neon" or "plain".
const char* form();
// Off keeps to the narrower form where a wider one is there (to test both).
void allowWidest(bool allow);

}  // namespace eng::sdl::blend
