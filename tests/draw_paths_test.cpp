// The two ways the SDL platform draws a quad (one copy, or two triangles)
// give the same picture: the busy play scene and a table of sprites that
// flip, tint, fade, turn, mirror, skew and outgrow the screen. Edges may
// land a pixel apart, so a cell may differ a little; a misplaced, mistinted
// or mirrored picture differs far more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/sdl/sdl_internal.h"
#include "play/PlayArea.h"
#include "tests/play_fixture.h"

namespace {

struct Difference {
    double mean = 0;       // per channel, in 1/255
    double worstCell = 0;  // the largest mean over a 16 x 16 cell
};

Difference compare(const eng::Image& a, const eng::Image& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.width == 0) {
        d.mean = d.worstCell = 255;
        return d;
    }
    double total = 0;
    for (int cy = 0; cy < a.height; cy += 16)
        for (int cx = 0; cx < a.width; cx += 16) {
            double cell = 0;
            int n = 0;
            for (int y = cy; y < std::min(cy + 16, a.height); ++y)
                for (int x = cx; x < std::min(cx + 16, a.width); ++x)
                    for (int c = 0; c < 3; ++c, ++n) cell += std::abs(a.at(x, y, c) - b.at(x, y, c));
            total += cell;
            d.worstCell = std::max(d.worstCell, cell / n);
        }
    d.mean = total / (static_cast<double>(a.width) * a.height * 3);
    return d;
}

Difference bothPaths() {
    auto& e = eng::engine();
    eng::sdl::setCopies(*e.platform(), false);
    eng::Image triangles = e.screenshot();
    eng::sdl::setCopies(*e.platform(), true);
    eng::Image copies = e.screenshot();
    if (const char* dir = std::getenv("QM_DRAW_PATHS_DIR")) {
        static int n = 0;
        triangles.savePng(std::string(dir) + "/" + std::to_string(n) + "_tri.png", false);
        copies.savePng(std::string(dir) + "/" + std::to_string(n++) + "_copy.png", false);
    }
    return compare(triangles, copies);
}

class DrawPaths : public PlayScene<PlayArea> {};

TEST_F(DrawPaths, BusyPlaySceneLooksTheSame) {
    build();
    for (int i = 0; i < 60 * 60; ++i) eng::engine().frame(1.0 / 60);
    Difference d = bothPaths();
    std::printf("busy play scene: mean %.2f, worst cell %.2f (of 255)\n", d.mean, d.worstCell);
    EXPECT_LT(d.mean, 3.5);
    EXPECT_LT(d.worstCell, 64.0);
}

struct Case {
    const char* name;
    float scaleX, scaleY, rotation;
    bool flipX;
    eng::Color color;
    float opacity;
    float parentScaleX;  // a squeezed parent turns a rotation into a skew
};

TEST_F(DrawPaths, EveryKindOfSpriteLooksTheSame) {
    const Case cases[] = {
        {"plain", 1, 1, 0, false, {255, 255, 255}, 255, 1},
        {"flipped", 1, 1, 0, true, {255, 255, 255}, 255, 1},
        {"tinted and faded", 1, 1, 0, false, {255, 120, 40}, 128, 1},
        {"turned", 1.3f, 1.3f, 33, false, {255, 255, 255}, 255, 1},
        {"turned, flipped, tinted", 0.7f, 1.2f, -70, true, {90, 200, 255}, 200, 1},
        {"mirrored by scale", -1, 1, 10, false, {255, 255, 255}, 255, 1},
        {"upside down by scale", 1, -1, 0, true, {255, 255, 255}, 255, 1},
        {"skewed", 1, 1, 30, false, {255, 255, 255}, 255, 0.5f},
        {"far larger than the screen", 40, 40, 5, false, {255, 255, 255}, 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = eng::Scene::create();
        auto parent = std::make_unique<eng::Node>();
        parent->setScale(c.parentScaleX, 1);
        parent->setPosition(512, 384);
        for (int i = 0; i < 3; ++i) {
            auto s = eng::Sprite::create(i == 0 ? "PA_Fish_1_1.png" : i == 1 ? "MS_Title.png" : "FishingHook.png");
            s->setPosition(static_cast<float>(i * 150 - 150), static_cast<float>(i * 60 - 60));
            s->setScale(c.scaleX, c.scaleY);
            s->setRotation(c.rotation + static_cast<float>(i * 7));
            s->setFlipX(c.flipX);
            s->setColor(c.color);
            s->setOpacity(c.opacity);
            parent->addChild(std::move(s));
        }
        scene->addChild(std::move(parent));
        eng::engine().director().replaceScene(std::move(scene));
        eng::engine().frame(1.0 / 60);
        Difference d = bothPaths();
        EXPECT_LT(d.mean, 3.0);
        EXPECT_LT(d.worstCell, 64.0);
    }
}

}  // namespace
