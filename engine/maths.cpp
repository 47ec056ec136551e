// Owns the game's own sine, cosine and arc tangent (see maths.h for why).
// sin and cos evaluate a short polynomial in double after a one-step range
// reduction (a 192-bit table of 4/pi for large arguments), and round once to
// float; atan2 is the classic float-only reduction onto five intervals with an
// eleven-term series. Everything is plain +, -, *, / on IEEE numbers, and the
// build turns fused multiply-adds off, so the bits are the same everywhere.
#include "engine/maths.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

namespace eng::maths {

namespace {

// Sine and cosine polynomials; the second row computes -cos to negate for free.
struct SinCosTable {
    double sign[4];
    double halfPiInv;  // 2/pi, scaled by 2^24 so the quadrant lands in bits 24..31
    double halfPi;
    double c0, c1, c2, c3, c4;
    double s1, s2, s3;
};

constexpr SinCosTable kSinCos[2] = {
    {{1.0, -1.0, -1.0, 1.0},
     0x1.45F306DC9C883p+23,
     0x1.921FB54442D18p0,
     0x1p0,
     -0x1.ffffffd0c621cp-2,
     0x1.55553e1068f19p-5,
     -0x1.6c087e89a359dp-10,
     0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7,
     -0x1.994eb3774cf24p-13},
    {{1.0, -1.0, -1.0, 1.0},
     0x1.45F306DC9C883p+23,
     0x1.921FB54442D18p0,
     -0x1p0,
     0x1.ffffffd0c621cp-2,
     -0x1.55553e1068f19p-5,
     0x1.6c087e89a359dp-10,
     -0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7,
     -0x1.994eb3774cf24p-13},
};

// 4/pi to 192 bits, 8 new bits an entry so any window is one aligned read.
constexpr std::uint32_t kInvPiOver4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

// The exponent and the top of the mantissa, without the sign: orders |x| cheaply.
std::uint32_t top12(float x) { return (bitCast<std::uint32_t>(x) >> 20) & 0x7ff; }

// sin(x) for even n, cos(x) for odd n, with x2 = x * x and |x| <= pi/4.
float sinCosPoly(double x, double x2, const SinCosTable& p, int n) {
    if ((n & 1) == 0) {
        const double x3 = x * x2, s1 = p.s2 + x2 * p.s3;
        const double x7 = x3 * x2, s = x + x3 * p.s1;
        return static_cast<float>(s + x7 * s1);
    }
    const double x4 = x2 * x2, c2 = p.c3 + x2 * p.c4, c1 = p.c0 + x2 * p.c1;
    const double x6 = x4 * x2, c = c1 + x4 * p.c2;
    return static_cast<float>(c + x6 * c2);
}

// x modulo pi/2 into [-pi/4, pi/4] and its quadrant; exact enough for |x| < 120.
double reduceSmall(double x, int& quadrant) {
    const double r = x * kSinCos[0].halfPiInv;
    const int n = (static_cast<std::int32_t>(r) + 0x800000) >> 24;
    quadrant = n;
    return x - n * kSinCos[0].halfPi;
}

// The same for any finite |x| >= 2 from its bits, in 2.62 fixed point.
double reduceLarge(std::uint32_t bits, int& quadrant) {
    const std::uint32_t* t = &kInvPiOver4[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    std::uint32_t m = ((bits & 0xffffff) | 0x800000) << shift;
    std::uint64_t r0 = m * t[0];  // only its low 32 bits matter
    const std::uint64_t r1 = static_cast<std::uint64_t>(m) * t[4];
    const std::uint64_t r2 = static_cast<std::uint64_t>(m) * t[8];
    r0 = (r2 >> 32) | (r0 << 32);
    r0 += r1;
    const std::uint64_t n = (r0 + (1ULL << 61)) >> 62;
    r0 -= n << 62;
    quadrant = static_cast<int>(n);
    return static_cast<double>(static_cast<std::int64_t>(r0)) * 0x1.921FB54442D18p-62;
}

// cosine = 0 for sin, 1 for cos.
float sinOrCos(float y, int cosine) {
    constexpr float kPiOver4 = 0x1.921FB6p-1f;
    const SinCosTable* p = &kSinCos[0];
    if (top12(y) < top12(kPiOver4)) {
        if (top12(y) < top12(0x1p-12f)) return cosine ? 1.0f : y;
        const double x = y;
        return sinCosPoly(x, x * x, *p, cosine);
    }
    int n = 0;
    double x = 0;
    int quadrant = 0;
    if (top12(y) < top12(120.0f)) {
        x = reduceSmall(y, n);
        quadrant = n;
    } else if (top12(y) < top12(std::numeric_limits<float>::infinity())) {
        const auto bits = bitCast<std::uint32_t>(y);
        x = reduceLarge(bits, n);
        quadrant = n + static_cast<int>(bits >> 31);
    } else {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double s = p->sign[quadrant & 3];
    if (quadrant & 2) p = &kSinCos[1];
    return sinCosPoly(x * s, x * x, *p, n ^ cosine);
}

// atan(x) for finite or infinite x.
float atan(float x) {
    constexpr float kHi[] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
    constexpr float kLo[] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
    constexpr float kT[] = {3.3333334327e-01f, -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                            9.0908870101e-02f, -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                            4.9768779427e-02f, -3.6531571299e-02f, 1.6285819933e-02f};
    const auto hx = bitCast<std::int32_t>(x);
    const std::int32_t ix = hx & 0x7fffffff;
    if (ix >= 0x4c000000) {  // |x| >= 2^25, or NaN
        if (ix > 0x7f800000) return x + x;
        return hx > 0 ? kHi[3] + kLo[3] : -kHi[3] - kLo[3];
    }
    int id = -1;
    if (ix < 0x3ee00000) {              // |x| < 0.4375
        if (ix < 0x31000000) return x;  // |x| < 2^-29
    } else {
        x = std::fabs(x);
        if (ix < 0x3f980000) {      // |x| < 1.1875
            if (ix < 0x3f300000) {  // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0f * x - 1.0f) / (2.0f + x);
            } else {  // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0f) / (x + 1.0f);
            }
        } else if (ix < 0x401c0000) {  // |x| < 2.4375
            id = 2;
            x = (x - 1.5f) / (1.0f + 1.5f * x);
        } else {
            id = 3;
            x = -1.0f / x;
        }
    }
    const float z = x * x, w = z * z;
    // The series split into odd and even terms.
    const float s1 = z * (kT[0] + w * (kT[2] + w * (kT[4] + w * (kT[6] + w * (kT[8] + w * kT[10])))));
    const float s2 = w * (kT[1] + w * (kT[3] + w * (kT[5] + w * (kT[7] + w * kT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    const float r = kHi[id] - ((x * (s1 + s2) - kLo[id]) - x);
    return hx < 0 ? -r : r;
}

}  // namespace

float sin(float x) { return sinOrCos(x, 0); }
float cos(float x) { return sinOrCos(x, 1); }

float atan2(float y, float x) {
    constexpr float kTiny = 1.0e-30f;
    constexpr float kPiOver4 = 7.8539818525e-01f, kPiOver2 = 1.5707963705e+00f;
    constexpr float kPi = 3.1415927410e+00f, kPiLo = -8.7422776573e-08f;
    const auto hx = bitCast<std::int32_t>(x), hy = bitCast<std::int32_t>(y);
    const std::int32_t ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;
    if (ix > 0x7f800000 || iy > 0x7f800000) return x + y;  // NaN
    if (hx == 0x3f800000) return atan(y);                  // x = 1
    const int m = ((hy >> 31) & 1) | ((hx >> 30) & 2);     // 2 * sign(x) + sign(y)
    if (iy == 0) {
        if (m < 2) return y;  // +-0 towards +x
        return m == 2 ? kPi + kTiny : -kPi - kTiny;
    }
    if (ix == 0) return hy < 0 ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
    if (ix == 0x7f800000) {
        if (iy == 0x7f800000) {
            constexpr float kCorner[] = {kPiOver4, -kPiOver4, 3.0f * kPiOver4, -3.0f * kPiOver4};
            return kCorner[m];
        }
        constexpr float kEdge[] = {0.0f, -0.0f, kPi, -kPi};
        return kEdge[m];
    }
    if (iy == 0x7f800000) return hy < 0 ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
    const std::int32_t k = (iy - ix) >> 23;
    float z = 0.0f;
    if (k > 60)
        z = kPiOver2 + 0.5f * kPiLo;  // |y/x| > 2^60
    else if (hx < 0 && k < -60)
        z = 0.0f;  // tiny |y|/x with x < 0
    else
        z = atan(std::fabs(y / x));
    switch (m) {
        case 0:
            return z;
        case 1:
            return -z;
        case 2:
            return kPi - (z - kPiLo);
        default:
            return (z - kPiLo) - kPi;
    }
}

namespace {

// from_chars where the library has it for floating point (the web
// toolchain's lacks it), else a stream in the classic locale.
template <class T>
std::errc parseIn(std::string_view text, T& out) {
    if (text.empty()) return std::errc::invalid_argument;
    // Neither takes blanks; from_chars takes no '+', and "+-1" is no number.
    if (text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] == '+' || text[0] == '-') return std::errc::invalid_argument;
    }
    if (std::isspace(static_cast<unsigned char>(text[0]))) return std::errc::invalid_argument;
#if defined(__cpp_lib_to_chars)
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc()) return ec;
    if (end != text.data() + text.size()) return std::errc::invalid_argument;
#else
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    T v{};
    in >> v;
    if (in.fail()) return std::fabs(v) > 1 ? std::errc::result_out_of_range : std::errc::invalid_argument;
    if (in.peek() != std::char_traits<char>::eof()) return std::errc::invalid_argument;
#endif
    out = v;
    return {};
}

}  // namespace

std::errc parseDecimal(std::string_view text, double& out) { return parseIn(text, out); }
std::errc parseDecimal(std::string_view text, float& out) { return parseIn(text, out); }

std::string formatFloat9(float v) {
#if defined(__cpp_lib_to_chars)
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9).ptr;
    return std::string(buf, end);
#else
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);
    out << static_cast<double>(v);
    return out.str();
#endif
}

}  // namespace eng::maths
