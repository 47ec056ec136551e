// The game's own sine, cosine and arc tangent: close to the true values,
// right at the edges, and the same bits on every machine the suite runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/maths.h"

namespace m = eng::maths;

namespace {

std::uint32_t bits(float v) { return eng::maths::bitCast<std::uint32_t>(v); }

// Within ulps units in the last place of the float result, against double maths.
void expectNear(float got, double want, const char* what, double arg, double ulps = 1) {
    const float w = static_cast<float>(std::fabs(want));
    const double ulp = std::nextafter(w, INFINITY) - w;
    EXPECT_LE(std::fabs(got - want), ulps * ulp) << what << "(" << arg << ")";
}

}  // namespace

TEST(Maths, CloseToTheTrueValuesOverTheTurnsTheGameUses) {
    // Degrees of whole turns either way, as rotations are stored, and a few large ones.
    for (int tenth = -36000; tenth <= 36000; tenth += 7) {
        const float rad = -(tenth * 0.1f) * 0.017453292519943295f;
        expectNear(m::sin(rad), std::sin(static_cast<double>(rad)), "sin", rad);
        expectNear(m::cos(rad), std::cos(static_cast<double>(rad)), "cos", rad);
    }
    // (Huge turns are pinned below: some libraries' own double sine is off there.)
    for (float x : {150.0f, -4096.5f, 20000.25f}) {
        expectNear(m::sin(x), std::sin(static_cast<double>(x)), "sin", x);
        expectNear(m::cos(x), std::cos(static_cast<double>(x)), "cos", x);
    }
    for (int i = -50; i <= 50; ++i)
        for (int j = -50; j <= 50; ++j) {
            const float y = i * 13.7f, x = j * 9.1f;
            if (i == 0 && j == 0) continue;
            expectNear(m::atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)), "atan2", y,
                       2);
        }
}

TEST(Maths, EdgesFollowTheUsualRules) {
    const float inf = std::numeric_limits<float>::infinity(), pi = 3.14159265f;
    EXPECT_EQ(bits(m::sin(-0.0f)), bits(-0.0f));
    EXPECT_EQ(m::cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(m::sin(inf)));
    EXPECT_TRUE(std::isnan(m::cos(std::nanf(""))));
    struct Case {
        float y, x, want;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},   {-0.0f, 5.0f, -0.0f},   {0.0f, -1.0f, pi},   {-0.0f, -1.0f, -pi},
        {1.0f, 0.0f, pi / 2}, {-1.0f, 0.0f, -pi / 2}, {inf, inf, pi / 4},  {-inf, -inf, -3 * pi / 4},
        {1.0f, inf, 0.0f},    {1.0f, -inf, pi},       {inf, 3.0f, pi / 2}, {1e30f, 1e-30f, pi / 2},
        {1.0f, 1.0f, pi / 4}, {-1e-30f, -1e30f, -pi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits(m::atan2(c.y, c.x)), bits(c.want)) << "atan2(" << c.y << ", " << c.x << ")";
    EXPECT_TRUE(std::isnan(m::atan2(std::nanf(""), 1.0f)));
}

// One sweep's every result folded into a hash, pinned: a machine whose maths
// rounds differently, or a compiler that fuses a multiply-add, fails here
// rather than in a replay that ends elsewhere.
TEST(Maths, TheSameBitsOnEveryMachine) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](float v) { h = (h ^ bits(v)) * 1099511628211ULL; };
    for (int i = -200000; i <= 200000; ++i) {
        const float x = i * 0.00731f;
        mix(m::sin(x));
        mix(m::cos(x));
        mix(m::atan2(x, 1.7f - i * 0.0003f));
    }
    EXPECT_EQ(h, 0x9d214be1883b1d94ULL);
}
