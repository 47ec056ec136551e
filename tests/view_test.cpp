// The window's fitting of the design area: one shape kept, centred with
// bars, and touches mapped back through the very same box.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using eng::Rect;

TEST(ViewFit, KeepsTheShapeCentredWithBars) {
    struct Case {
        int fw, fh, sw, sh;
        Rect want;
    };
    const Case cases[] = {
        {1280, 768, 1280, 768, {0, 0, 1280, 768}},     // as started
        {1600, 600, 1280, 768, {300, 0, 1000, 600}},   // bars left and right
        {1280, 800, 1024, 768, {106, 0, 1067, 800}},   // fullscreen from 4:3 (1066.67 rounds up)
        {1280, 1024, 1280, 768, {0, 128, 1280, 768}},  // bars above and below
        {1023, 767, 1024, 768, {0, 0, 1023, 767}},     // nearly the shape: no one-pixel bar
        {0, 0, 1280, 768, {0, 0, 0, 0}},               // a window with no area yet
    };
    for (const auto& c : cases) {
        Rect r = eng::fitViewport(c.fw, c.fh, c.sw, c.sh);
        EXPECT_EQ(r.x, c.want.x) << c.fw << "x" << c.fh;
        EXPECT_EQ(r.y, c.want.y) << c.fw << "x" << c.fh;
        EXPECT_EQ(r.width, c.want.width) << c.fw << "x" << c.fh;
        EXPECT_EQ(r.height, c.want.height) << c.fw << "x" << c.fh;
    }
}

TEST(ViewFit, TouchesInvertTheDrawingWithBars) {
    auto& view = eng::engine().view();
    const eng::View saved = view;
    view.design = {1024, 768};
    view.frameWidth = 1600;
    view.frameHeight = 600;
    view.viewport = eng::fitViewport(1600, 600, 1280, 768);
    // The design area's corners land on the viewport's, not the frame's.
    eng::Vec2 topLeft = eng::engine().designToView({0, 768});
    eng::Vec2 bottomRight = eng::engine().designToView({1024, 0});
    EXPECT_FLOAT_EQ(topLeft.x, 300);
    EXPECT_FLOAT_EQ(topLeft.y, 0);
    EXPECT_FLOAT_EQ(bottomRight.x, 1300);
    EXPECT_FLOAT_EQ(bottomRight.y, 600);
    for (eng::Vec2 p : {eng::Vec2{508, 195}, eng::Vec2{0, 0}, eng::Vec2{1023.5f, 767.25f}}) {
        eng::Vec2 back = eng::engine().viewToGL(eng::engine().designToView(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    view = saved;
}

}  // namespace
