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
    eng::sdl::setCopies(*e.renderBackend(), false);
    eng::Image triangles = e.screenshot();
    eng::sdl::setCopies(*e.renderBackend(), true);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = eng::Scene::create();
        auto parent = std::make_unique<eng::Node>();
        parent->setScale(c.parentScaleX, 1);
        parent->setPosition(512, 384);
        for (int i = 0; i < 3; ++i) {
            auto s = eng::Sprite::create(i == 0   ? "PA_Fish_1_1.png"
                                         : i == 1 ? "MS_Title.png"
                                                  : "FishingHook.png");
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
        // SDL's triangles snap their corners to a grid of their own; ours
        // sample each pixel's centre, so a turned outline may sit a pixel off.
        EXPECT_LT(d.worstCell, 80.0);
    }
}

// Far larger than the screen, turned and squeezed into a skew, a picture of
// four flat quarters still lands where its map puts it: each quarter's
// colour at points well inside it, the rest of the screen untouched. (SDL's
// triangles round texels at their corners, so at this scale they can't be
// the reference.)
TEST_F(DrawPaths, AHugeTurnedPictureLandsWhereItsMapPutsIt) {
    eng::Image quarters;
    quarters.width = quarters.height = 2;
    const std::uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Made whole from the bytes: inserts into the empty vector trip GCC 12's
    // overflow check at -O3, wrongly.
    quarters.rgba.assign(&px[0][0], &px[0][0] + sizeof px);
    auto scene = eng::Scene::create();
    auto parent = std::make_unique<eng::Node>();
    parent->setScale(0.8f, 1);
    auto s = std::make_unique<eng::Sprite>();
    s->setTexture(eng::engine().textures().fromImage(quarters), "quarters");
    s->setScale(400);  // 800 x 800 points, most of it off the screen
    s->setRotation(20);
    s->setPosition(100, 100);
    eng::Sprite* sprite = s.get();
    parent->addChild(std::move(s));
    eng::Node* p = scene->addChild(std::move(parent));
    eng::engine().director().replaceScene(std::move(scene));
    eng::engine().frame(1.0 / 60);
    eng::Image shot = eng::engine().screenshot();
    const eng::Affine toPixels{1, 0, 0, -1, 0, 768};  // design points to pixels, 1024 x 768
    const eng::Affine m = toPixels * p->toParent() * sprite->toParent();
    // Picture row 0 is the top: local y up, so quarter (i, j) has its centre at local ((i + 0.5), (1.5 - j)).
    int checked = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (float f : {0.25f, 0.5f, 0.75f}) {
                const eng::Vec2 at = m.apply({i + f, 2 - (j + f)});
                const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
                if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
                SCOPED_TRACE(testing::Message() << "quarter " << i << "," << j << " at " << x << "," << y);
                for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.at(x, y, c), px[j * 2 + i][c]);
                ++checked;
            }
    EXPECT_GE(checked, 4);
    const eng::Vec2 outside = m.apply({-0.2f, 1});
    if (outside.x >= 0 && outside.y >= 0 && outside.x < shot.width && outside.y < shot.height) {
        EXPECT_EQ(shot.at(static_cast<int>(outside.x), static_cast<int>(outside.y), 0), 0);
    }
}

// In a box smaller than the output (a window of another shape), nothing
// reaches the bars: not a strip wider than the screen, not a picture turned
// across the box's edge, not a tinted one, not the fade over the scene.
TEST_F(DrawPaths, NothingIsDrawnOutsideTheGamesBox) {
    auto scene = eng::Scene::create();
    auto add = [&](const char* file, float x, float y, float scale, float turn, std::uint8_t alpha) {
        auto s = eng::Sprite::create(file);
        s->setPosition(x, y);
        s->setScale(scale);
        s->setRotation(turn);
        s->setOpacity(alpha);
        scene->addChild(std::move(s));
    };
    add("PA_WaterWaveupsidetheboat.png", 512, 400, 1, 0, 255);
    add("MS_Title.png", 40, 700, 1.5f, 30, 255);
    add("PA_Fish_1_1.png", 1000, 60, 2, 0, 128);
    add("PA_Fish_2_1.png", 1010, 700, 1, 20, 200);
    auto& r = eng::engine().renderer();
    const eng::Rect box{112, 84, 800, 600};
    r.setDesign({1024, 768}, 1024, 768, box);
    r.drawScene(scene.get(), {255, 255, 255}, 100);
    eng::Image shot = r.readScreen();
    ASSERT_EQ(shot.width, 1024);
    long outside = 0, inside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool in = x >= box.minX() && x < box.maxX() && y >= box.minY() && y < box.maxY();
            const bool black = shot.at(x, y, 0) == 0 && shot.at(x, y, 1) == 0 && shot.at(x, y, 2) == 0;
            if (!in && !black) ++outside;
            if (in && !black) ++inside;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, static_cast<long>(box.width * box.height));  // the fade covers all of the box
}

}  // namespace
