// Full-screen dims and fades touch every pixel every frame: these loops are
// most of a headless frame's time, so they work on 4 (SSE2) or 8 (NEON, or
// AVX2 where the machine has it) pixels at once. A product of two channels
// is at most 65025, where (x + 1 + (x >> 8)) >> 8 and (x * 0x8081) >> 23
// are exactly x / 255.
#include "engine/sdl/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QM_BLEND_SSE2 1
// Where the compiler can build a function for AVX2 alone, fills and tinted
// blends take 8 pixels at once on a machine that has it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_BLEND_AVX2 1
#endif
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define QM_BLEND_NEON 1
#endif

namespace eng::sdl::blend {

namespace {

inline std::uint32_t div255(std::uint32_t x) { return x / 255; }

inline std::uint32_t channel(std::uint32_t p, int shift) { return p >> shift & 0xFF; }

inline std::uint32_t fillPixel(std::uint32_t d, const Flat& f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (channel(f.add, shift) + div255(channel(d, shift) * f.keep)) << shift;
    return out;
}

inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t s, const Mods& m) {
    const std::uint32_t a = div255(channel(s, 24) * m.alpha);
    const std::uint32_t r = div255(div255(channel(s, 16) * m.r) * a);
    const std::uint32_t g = div255(div255(channel(s, 8) * m.g) * a);
    const std::uint32_t b = div255(div255(channel(s, 0) * m.b) * a);
    const Flat f{a << 24 | r << 16 | g << 8 | b, 255 - a};
    return fillPixel(d, f);
}

#if QM_BLEND_SSE2
// Exact x / 255 in each 16-bit lane, x <= 65025: (x * 0x8081) >> 23.
inline __m128i div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

inline __m128i lanes(std::uint32_t argb) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(argb)), _mm_setzero_si128());
}

// Two pixels as 16-bit lanes, blended over two target pixels.
inline __m128i blendTwo(__m128i d, __m128i s, __m128i mods, bool plain) {
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    if (!plain) s = div255x8(_mm_mullo_epi16(s, mods));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    // Colours by their alpha, the alpha by 255 (itself).
    const __m128i by = _mm_or_si128(_mm_and_si128(a, colourLanes), alphaLane);
    const __m128i pre = div255x8(_mm_mullo_epi16(s, by));
    return _mm_add_epi16(pre, div255x8(_mm_mullo_epi16(d, _mm_sub_epi16(c255, a))));
}
#endif

#if QM_BLEND_AVX2
bool avx2Allowed = true;

bool avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && avx2Allowed;
}

#define QM_AVX2 __attribute__((target("avx2")))

QM_AVX2 inline __m256i div255x16(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

QM_AVX2 inline __m256i lanes16(std::uint32_t argb) {
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(argb)), _mm256_setzero_si256());
}

// The pixels fillRow's vector body covers, 8 at a time; returns how many.
QM_AVX2 int fillRowAvx2(std::uint32_t* row, int n, const Flat& flat) {
    const __m256i add = lanes16(flat.add), keep = _mm256_set1_epi16(static_cast<short>(flat.keep));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* p = reinterpret_cast<__m256i*>(row + x);
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i lo =
            _mm256_add_epi16(add, div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep)));
        const __m256i hi =
            _mm256_add_epi16(add, div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep)));
        _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// The same for blendRow: as blendTwo, four pixels a half.
QM_AVX2 inline __m256i blendFour(__m256i d, __m256i s, __m256i mods, bool plain) {
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    if (!plain) s = div255x16(_mm256_mullo_epi16(s, mods));
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i by = _mm256_or_si256(_mm256_and_si256(a, colourLanes), alphaLane);
    const __m256i pre = div255x16(_mm256_mullo_epi16(s, by));
    return _mm256_add_epi16(pre, div255x16(_mm256_mullo_epi16(d, _mm256_sub_epi16(c255, a))));
}

QM_AVX2 int blendRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int n, const Mods& mods) {
    const bool plain = mods.plain();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i m = lanes16(std::uint32_t{mods.alpha} << 24 | std::uint32_t{mods.r} << 16 |
                              std::uint32_t{mods.g} << 8 | mods.b);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        auto* p = reinterpret_cast<__m256i*>(dst + x);
        if (mods.runs) {
            const __m256i a = _mm256_and_si256(s, opaque);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
            if (plain && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == -1) {
                _mm256_storeu_si256(p, s);
                continue;
            }
        }
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i lo = blendFour(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), m, plain);
        const __m256i hi = blendFour(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), m, plain);
        _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
    }
    return x;
}
#endif

#if QM_BLEND_NEON
// Exact x / 255 in each 16-bit lane, x <= 65025, narrowed to 8 bits.
inline uint8x8_t div255x8(uint16x8_t x) { return vaddhn_u16(vsraq_n_u16(x, x, 8), vdupq_n_u16(1)); }
#endif

}  // namespace

Flat flatOf(std::uint32_t argb, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha) {
    const Mods m{r, g, b, alpha};
    // Over black with no alpha the blend leaves just the premultiplied colour.
    const std::uint32_t add = blendPixel(0, argb, m);
    return {add, 255 - (add >> 24)};
}

void fillRowPlain(std::uint32_t* row, int n, const Flat& flat) {
    for (int x = 0; x < n; ++x) row[x] = fillPixel(row[x], flat);
}

void blendRowPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Mods& mods) {
    for (int x = 0; x < n; ++x) dst[x] = blendPixel(dst[x], src[x], mods);
}

void fillRow(std::uint32_t* row, int n, const Flat& flat) {
    if (flat.keep == 255 && flat.add == 0) return;
    if (flat.keep == 0) {
        for (int x = 0; x < n; ++x) row[x] = flat.add;
        return;
    }
    int x = 0;
#if QM_BLEND_AVX2
    if (avx2()) x = fillRowAvx2(row, n, flat);
#endif
#if QM_BLEND_SSE2
    const __m128i add = lanes(flat.add), keep = _mm_set1_epi16(static_cast<short>(flat.keep));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + x);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = _mm_add_epi16(add, div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep)));
        const __m128i hi = _mm_add_epi16(add, div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep)));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#elif QM_BLEND_NEON
    const uint8x8_t keep = vdup_n_u8(static_cast<std::uint8_t>(flat.keep));
    uint8x8_t add[4];
    for (int c = 0; c < 4; ++c) add[c] = vdup_n_u8(static_cast<std::uint8_t>(flat.add >> (8 * c)));
    for (; x + 8 <= n; x += 8) {
        auto* p = reinterpret_cast<std::uint8_t*>(row + x);
        uint8x8x4_t d = vld4_u8(p);
        for (int c = 0; c < 4; ++c) d.val[c] = vadd_u8(add[c], div255x8(vmull_u8(d.val[c], keep)));
        vst4_u8(p, d);
    }
#endif
    fillRowPlain(row + x, n - x, flat);
}

void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Mods& mods) {
    int x = 0;
    [[maybe_unused]] const bool plain = mods.plain();  // the plain loop reads mods itself
#if QM_BLEND_AVX2
    if (avx2()) x = blendRowAvx2(dst, src, n, mods);
#endif
#if QM_BLEND_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i m = lanes(std::uint32_t{mods.alpha} << 24 | std::uint32_t{mods.r} << 16 |
                            std::uint32_t{mods.g} << 8 | mods.b);
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        auto* p = reinterpret_cast<__m128i*>(dst + x);
        if (mods.runs) {
            // Mostly clear or opaque runs: no arithmetic for those. A clear
            // pixel leaves the target as it is however it is tinted or faded.
            const __m128i a = _mm_and_si128(s, opaque);
            const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero));
            if (clear == 0xFFFF) continue;
            if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(a, opaque)) == 0xFFFF) {
                _mm_storeu_si128(p, s);
                continue;
            }
        }
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = blendTwo(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), m, plain);
        const __m128i hi = blendTwo(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), m, plain);
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#elif QM_BLEND_NEON
    const uint8x8_t mr = vdup_n_u8(mods.r), mg = vdup_n_u8(mods.g), mb = vdup_n_u8(mods.b),
                    ma = vdup_n_u8(mods.alpha);
    for (; x + 8 <= n; x += 8) {
        uint8x8x4_t s = vld4_u8(reinterpret_cast<const std::uint8_t*>(src + x));
        auto* p = reinterpret_cast<std::uint8_t*>(dst + x);
        if (mods.runs && vget_lane_u64(vreinterpret_u64_u8(s.val[3]), 0) == 0) continue;
        if (!plain) {
            s.val[0] = div255x8(vmull_u8(s.val[0], mb));
            s.val[1] = div255x8(vmull_u8(s.val[1], mg));
            s.val[2] = div255x8(vmull_u8(s.val[2], mr));
            s.val[3] = div255x8(vmull_u8(s.val[3], ma));
        }
        const uint8x8_t a = s.val[3], keep = vmvn_u8(a);
        uint8x8x4_t d = vld4_u8(p);
        for (int c = 0; c < 3; ++c)
            d.val[c] = vadd_u8(div255x8(vmull_u8(s.val[c], a)), div255x8(vmull_u8(d.val[c], keep)));
        d.val[3] = vadd_u8(a, div255x8(vmull_u8(d.val[3], keep)));
        vst4_u8(p, d);
    }
#endif
    blendRowPlain(dst + x, src + x, n - x, mods);
}

void overRowPlain(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t s = src[x], a = s >> 24;
        if (a == 0) continue;
        if (a == 255) {
            dst[x] = s;
            continue;
        }
        // Red and blue side by side, then green: the same bits as SDL's.
        const std::uint32_t d = dst[x];
        const std::uint32_t rb = ((d & 0xff00ff) + (((s & 0xff00ff) - (d & 0xff00ff)) * a >> 8)) & 0xff00ff;
        const std::uint32_t g = ((d & 0xff00) + (((s & 0xff00) - (d & 0xff00)) * a >> 8)) & 0xff00;
        const std::uint32_t da = a + ((d >> 24) * (a ^ 0xff) >> 8);
        dst[x] = rb | g | da << 24;
    }
}

// The packed sums above come to d + floor((s - d) * a / 256) a colour, which
// is (s * a + d * (256 - a)) >> 8 with no term below zero or past 16 bits,
// and the alpha's a + (dA * (255 - a) >> 8) is (256 * a + dA * (255 - a)) >> 8.
void overRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int x = 0;
#if QM_BLEND_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i c256 = _mm_set1_epi16(256);
    // Per pixel, lanes b, g, r, a: the alpha lane weighs the source by 256
    // and the target by one less than the colours do.
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaOne = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    auto two = [&](__m128i d, __m128i s) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i bySrc = _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, c256));
        const __m128i byDst = _mm_sub_epi16(_mm_sub_epi16(c256, a), alphaOne);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, bySrc), _mm_mullo_epi16(d, byDst)), 8);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        auto* p = reinterpret_cast<__m128i*>(dst + x);
        const __m128i a = _mm_and_si128(s, opaque);
        const __m128i clear = _mm_cmpeq_epi32(a, zero), full = _mm_cmpeq_epi32(a, opaque);
        const int clearBits = _mm_movemask_epi8(clear);
        if (clearBits == 0xFFFF) continue;
        if (_mm_movemask_epi8(full) == 0xFFFF) {
            _mm_storeu_si128(p, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(p);
        const __m128i mixed = _mm_packus_epi16(two(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero)),
                                               two(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero)));
        // The clear keep the target, the opaque are copied.
        const __m128i out = _mm_or_si128(
            _mm_and_si128(full, s),
            _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(_mm_or_si128(clear, full), mixed)));
        _mm_storeu_si128(p, out);
    }
#elif QM_BLEND_NEON
    for (; x + 8 <= n; x += 8) {
        const uint8x8x4_t s = vld4_u8(reinterpret_cast<const std::uint8_t*>(src + x));
        auto* p = reinterpret_cast<std::uint8_t*>(dst + x);
        const uint8x8_t a = s.val[3];
        const std::uint64_t lanes = vget_lane_u64(vreinterpret_u64_u8(a), 0);
        if (lanes == 0) continue;
        if (lanes == ~std::uint64_t{0}) {
            vst4_u8(p, s);
            continue;
        }
        const uint8x8_t clear = vceq_u8(a, vdup_n_u8(0)), full = vceq_u8(a, vdup_n_u8(255));
        // 256 - a, as eight bits: wrong only where a is 0, and those keep the target.
        const uint8x8_t byDst = vsub_u8(vdup_n_u8(0), a);
        uint8x8x4_t d = vld4_u8(p);
        for (int c = 0; c < 3; ++c) {
            const uint8x8_t mixed = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[c], a), d.val[c], byDst), 8);
            d.val[c] = vbsl_u8(full, s.val[c], vbsl_u8(clear, d.val[c], mixed));
        }
        const uint8x8_t alpha = vshrn_n_u16(vmlal_u8(vshll_n_u8(a, 8), d.val[3], vmvn_u8(a)), 8);
        d.val[3] = vbsl_u8(full, a, vbsl_u8(clear, d.val[3], alpha));
        vst4_u8(p, d);
    }
#endif
    overRowPlain(dst + x, src + x, n - x);
}

void allowWidest(bool allow) {
#if QM_BLEND_AVX2
    avx2Allowed = allow;
#else
    (void)allow;
#endif
}

const char* form() {
#if QM_BLEND_AVX2
    if (avx2()) return "avx2 (fills and tinted blends), sse2";
#endif
#if QM_BLEND_SSE2
    return "sse2";
#elif QM_BLEND_NEON
    return "neon";
#else
    return "plain";
#endif
}

}  // namespace eng::sdl::blend
