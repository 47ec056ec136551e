// The window's place between runs: what reads as one, and what is ignored.
#include <gtest/gtest.h>

#include <string>

#include "engine/window_place.h"

namespace {

// Formats each placement, parses the text back and compares all five fields. The second case
// carries a negative x and a set fullscreen flag through the trip.
TEST(WindowPlace, ReadsWhatItWrites) {
    for (eng::WindowPlacement p :
         {eng::WindowPlacement{130, 140, 900, 540, false}, eng::WindowPlacement{-1280, 0, 320, 192, true}}) {
        auto back = eng::parseWindowPlace(eng::formatWindowPlace(p));
        // Must stop the test here, since the checks below dereference the result.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->x, p.x);
        EXPECT_EQ(back->y, p.y);
        EXPECT_EQ(back->width, p.width);
        EXPECT_EQ(back->height, p.height);
        EXPECT_EQ(back->fullscreen, p.fullscreen);
    }
    EXPECT_TRUE(eng::parseWindowPlace("1 2 3 4 0"));  // no line end
}

class BadWindowPlace : public testing::TestWithParam<const char*> {};

TEST_P(BadWindowPlace, IsIgnored) { EXPECT_FALSE(eng::parseWindowPlace(GetParam())); }

// Refused are missing or extra fields, a flag of 2, zero or negative sizes, 99999 as x or width,
// non-integers, and anything after the first line end.
INSTANTIATE_TEST_SUITE_P(Files, BadWindowPlace,
                         testing::Values("", "\n", "1 2 3 4", "1 2 3 4 2\n", "1 2 0 4 0\n", "1 2 3 -4 0\n",
                                         "1 2 99999 4 0\n", "99999 2 3 4 0\n", "1 2 3 4 0\nmore\n",
                                         "1 2 3 4 0 5\n", "a b c d e\n", "1.5 2 3 4 0\n", "1 2 3 4 0\n\n",
                                         "1 2 3 4 1x\n"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // gtest names allow no spaces or newlines, so the index stands in:
                             // "\n" runs as Case1.
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
