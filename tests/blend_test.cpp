// The headless target's vector blends give the plain loops' pixels exactly,
// at every length and offset (the vector body and its tail), and the plain
// loops give SDL's own modulated blit: a fill, a faded or tinted picture
// and a plain one look the same whichever machine draws them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/sdl/blend.h"

namespace {

using eng::sdl::blend::Mods;

// Pixels that are clear, opaque or in between, in runs, as pictures have them.
std::vector<std::uint32_t> pixels(std::mt19937& rng, int n) {
    std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
    // The kind carries over from pixel to pixel and is drawn anew about once in five, so runs of
    // one kind form. Kind 0 keeps random colour bits under an alpha of 0, so a blend that lets the
    // colour of a clear pixel through is noticed.
    std::uint32_t kind = 0;
    for (auto& p : v) {
        if (rng() % 5 == 0) kind = rng() % 3;
        const std::uint32_t rgb = rng() & 0xFFFFFFu;
        p = kind == 0 ? rgb : kind == 1 ? 0xFF000000u | rgb : static_cast<std::uint32_t>(rng());
    }
    return v;
}

// The row of four 255s changes nothing; the others put the ends of the byte range, 0, 1 and 255,
// beside values in between, where a rounding difference would show.
const Mods kMods[] = {{255, 255, 255, 255}, {255, 255, 255, 150}, {255, 255, 255, 0},
                      {200, 90, 30, 255},   {12, 255, 128, 77},   {0, 0, 0, 1}};

// The seed is fixed and std::mt19937 gives the same sequence everywhere, so a failing length and
// offset fails again on the next run.
TEST(Blend, VectorRowsMatchThePlainLoopsAtEveryLengthAndOffset) {
    std::mt19937 rng(7);
    // The widest form the machine has, and the narrower one under it.
    for (bool widest : {true, false}) {
        eng::sdl::blend::allowWidest(widest);
        // Length 0 must write nothing, and 37 leaves a tail after whole vectors of 4 or 8 pixels
        // (37 = 4 * 8 + 5).
        for (const Mods& m : kMods)
            for (int n = 0; n <= 37; ++n)
                for (int at = 0; at < 3; ++at) {
                    // Both rows hold n + at pixels and the blend starts at pixel at. The whole
                    // vectors are compared, so a write before the start of the row fails too, and
                    // each step of at shifts the address by four bytes.
                    const auto src = pixels(rng, n + at), under = pixels(rng, n + at);
                    auto vec = under, plain = under;
                    eng::sdl::blend::blendRow(vec.data() + at, src.data() + at, n, m);
                    eng::sdl::blend::blendRowPlain(plain.data() + at, src.data() + at, n, m);
                    ASSERT_EQ(vec, plain)
                        << "blend, length " << n << " at " << at << ", alpha " << int(m.alpha);
                    // src is empty only when n and at are both 0; the constant then stands in,
                    // since src[0] may not be read.
                    const auto flat =
                        eng::sdl::blend::flatOf(src.empty() ? 0x80402010u : src[0], m.r, m.g, m.b, m.alpha);
                    // The blend above changed both copies, so each further check starts again from
                    // the untouched row.
                    vec = plain = under;
                    eng::sdl::blend::fillRow(vec.data() + at, n, flat);
                    eng::sdl::blend::fillRowPlain(plain.data() + at, n, flat);
                    ASSERT_EQ(vec, plain)
                        << "fill, length " << n << " at " << at << ", alpha " << int(m.alpha);
                    // overRow takes no mods, so it is compared only where the mods are plain.
                    if (!m.plain()) continue;
                    vec = plain = under;
                    eng::sdl::blend::overRow(vec.data() + at, src.data() + at, n);
                    eng::sdl::blend::overRowPlain(plain.data() + at, src.data() + at, n);
                    ASSERT_EQ(vec, plain) << "over, length " << n << " at " << at;
                }
    }
    // The choice outlives this test, so the widest form is allowed again for those that run after
    // it.
    eng::sdl::blend::allowWidest(true);
}

TEST(Blend, AFillIsAPictureOfOneColourBlended) {
    std::mt19937 rng(3);
    for (const Mods& m : kMods)
        for (std::uint32_t colour : {0x00000000u, 0x96000000u, 0xFFFFFFFFu, 0x7F3366CCu, 0x01FF0000u}) {
            const auto under = pixels(rng, 64);
            auto filled = under, blended = under;
            // flatOf applies the mods once for the whole fill, while blendRowPlain applies them to
            // each of 64 equal pixels; both ways must end in the same bytes.
            eng::sdl::blend::fillRow(filled.data(), 64,
                                     eng::sdl::blend::flatOf(colour, m.r, m.g, m.b, m.alpha));
            const std::vector<std::uint32_t> picture(64, colour);
            eng::sdl::blend::blendRowPlain(blended.data(), picture.data(), 64, m);
            ASSERT_EQ(filled, blended) << std::hex << colour;
        }
}

// Tinted or faded, SDL blends with the same truncated divisions.
TEST(Blend, ThePlainLoopIsSdlsModulatedBlit) {
    std::mt19937 rng(11);
    // A row is 67 * 4 = 268 bytes, but SDL may pad it, so the surfaces are stepped by their pitch
    // and the vectors by kW.
    constexpr int kW = 67, kH = 5;
    for (const Mods& m : kMods) {
        if (m.plain()) continue;
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(src && dst);
        const auto s = pixels(rng, kW * kH), d = pixels(rng, kW * kH);
        for (int y = 0; y < kH; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch, &s[y * kW], kW * 4);
            std::memcpy(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch, &d[y * kW], kW * 4);
        }
        // Blend mode and mods belong to the source surface and must be set before the blit, which
        // reads them from there.
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(src, m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(src, m.alpha);
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
        auto ours = d;
        for (int y = 0; y < kH; ++y) eng::sdl::blend::blendRowPlain(&ours[y * kW], &s[y * kW], kW, m);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(
                              static_cast<const std::uint8_t*>(dst->pixels) + y * dst->pitch)[x],
                          ours[y * kW + x])
                    << "at " << x << "," << y << " alpha " << int(m.alpha);
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

}  // namespace
