// Animation frames held packed draw as their whole pictures would: placed,
// scaled, mirrored, tinted, several frames of one set on screen at once;
// frames that can't share the set's canvases load as plain pictures.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/packed_frames.h"
#include "engine/sdl/sdl_internal.h"
#include "tests/engine_fixture.h"

using namespace eng;

namespace {

// A mostly clear frame with an uneven shape that moves with k: a
// half-clear fringe, and clear pixels that still carry a colour.
Image frame(int k, int w = 120, int h = 70) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            const int band = x - y - 4 * k;
            if (band >= 0 && band < 12 + y / 4) {
                p[0] = static_cast<std::uint8_t>(40 + 3 * x);
                p[1] = static_cast<std::uint8_t>(200 - 2 * y);
                p[2] = static_cast<std::uint8_t>(60 * k);
                p[3] = band < 2 ? 90 : 255;
            } else if ((x + y) % 17 == 0 && y > h / 2) {
                p[1] = 255;  // alpha 0: colour kept all the same
            }
        }
    return img;
}

Image opaque(int w, int h) {
    Image img = frame(1, w, h);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Half-clear all over, with the frame's band on it: no clear margin to trim.
Image veiled(int w, int h) {
    Image img = frame(1, w, h);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = std::max<std::uint8_t>(img.rgba[i], 120);
    return img;
}

// Over the colours the screen shows (its alpha shows nowhere).
double meanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(a.rgba[i] - b.rgba[i]);
    return sum / (static_cast<double>(a.rgba.size()) * 0.75);
}

struct Placement {
    const char* name;
    float x, y, scaleX, scaleY, rotation;
    bool flipX;
    Color color;
    std::uint8_t opacity;
    double tolerance;  // a turn samples the picture its own way
};

class PackedFrames : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(frame(k).savePng(dataDir_ + "/f_" + std::to_string(k) + ".png", true));
        ASSERT_TRUE(frame(4, 80, 40).savePng(dataDir_ + "/f_4.png", true));  // not the set's size
        ASSERT_TRUE(opaque(120, 70).savePng(dataDir_ + "/f_5.png", true));
        ASSERT_TRUE(veiled(120, 70).savePng(dataDir_ + "/v.png", true));
        engine().setAssetRoot(dataDir_);
        engine().textures().packFrames("f_%d.png", 1, 6);  // f_6 is missing
    }

    // Shows the sprites (frame number, placement) and returns the screen;
    // packed false draws the same files as plain pictures.
    Image show(const std::vector<std::pair<int, Placement>>& sprites, bool packed) {
        auto scene = Scene::create();
        for (const auto& [k, at] : sprites) {
            const std::string file = "f_" + std::to_string(k) + ".png";
            std::unique_ptr<Sprite> s;
            if (packed) {
                s = Sprite::create(file);
            } else {
                s = std::make_unique<Sprite>();
                Image image;
                std::string why;
                EXPECT_TRUE(loadPicture(file, image, why)) << why;
                s->setTexture(engine().renderBackend()->makePicture(image), file);
            }
            s->setPosition(at.x, at.y);
            s->setScale(at.scaleX, at.scaleY);
            s->setRotation(at.rotation);
            s->setFlipX(at.flipX);
            s->setColor(at.color);
            s->setOpacity(at.opacity);
            scene->addChild(std::move(s));
        }
        engine().director().replaceScene(std::move(scene));
        engine().frame(1.0 / 60);
        return engine().screenshot();
    }

    static const FrameSet* setOf(const std::string& file) {
        auto* f = dynamic_cast<const PackedFrame*>(engine().textures().get(file).get());
        return f ? &f->set() : nullptr;
    }
};

const Placement kPlacements[] = {
    {"as it is", 300, 300, 1, 1, 0, false, {255, 255, 255}, 255, 0},
    {"squeezed and stretched", 500, 400, 0.8f, 1.7f, 0, false, {255, 255, 255}, 255, 0},
    {"mirrored", 200, 500, 1.5f, 1.5f, 0, true, {255, 255, 255}, 255, 0},
    {"tinted and faded", 700, 200, 2, 2, 0, false, {255, 120, 40}, 128, 0},
    {"across the screen's edge, mirrored", 10, 600, 1, 1, 0, true, {255, 255, 255}, 255, 0},
    {"smaller, across the top left corner", 15, 750, 0.7f, 0.6f, 0, false, {255, 255, 255}, 255, 0},
    {"turned and mirrored", 600, 500, 1.2f, 1.2f, 35, true, {90, 200, 255}, 200, 0.05},
};

TEST_F(PackedFrames, DrawAsTheirWholePictures) {
    for (const Placement& at : kPlacements) {
        SCOPED_TRACE(at.name);
        Image plain = show({{2, at}}, false);
        Image packed = show({{2, at}}, true);
        EXPECT_LE(meanDifference(plain, packed), at.tolerance);
    }
    // Packing kept less than the decoded picture.
    auto* f = dynamic_cast<const PackedFrame*>(engine().textures().get("f_2.png").get());
    ASSERT_NE(f, nullptr);
    EXPECT_LT(f->packedBytes(), 120u * 70u * 4u / 2u);
}

TEST_F(PackedFrames, FramesOnScreenAtOnceEachGetACanvasAndIdleOnesGo) {
    const Placement a = kPlacements[0], b = kPlacements[1], c = kPlacements[2];
    const std::vector<std::pair<int, Placement>> three = {{1, a}, {2, b}, {1, c}};
    Image plain = show(three, false);
    Image packed = show(three, true);
    EXPECT_EQ(meanDifference(plain, packed), 0);
    ASSERT_NE(setOf("f_1.png"), nullptr);
    EXPECT_EQ(setOf("f_1.png")->canvases(), 3u);  // frame 1, frame 2, frame 1 mirrored
    EXPECT_EQ(setOf("f_1.png"), setOf("f_2.png"));

    // One sprite stepping through the frames, as an animation does, for
    // five seconds: one canvas, rewritten.
    auto scene = Scene::create();
    Sprite* s = scene->add(Sprite::create("f_1.png"));
    s->setPosition(300, 300);
    engine().director().replaceScene(std::move(scene));
    engine().frame(1.0 / 60);
    Image last;
    for (int i = 0; i < 300; ++i) {
        const std::string file = "f_" + std::to_string(1 + i % 3) + ".png";
        s->setTexture(engine().textures().get(file), file);
        last = engine().screenshot();
    }
    EXPECT_EQ(setOf("f_1.png")->canvases(), 1u);
    const Image after300 = last;
    // Squeezed, then turned, on that one canvas: each frame rewrites only
    // where the last one left pixels, and the copy drawn squeezed follows.
    const Placement turned{"turned", 500, 380, 2, 2, 35, false, {255, 255, 255}, 255, 0.05};
    std::vector<Image> stepped;
    for (const Placement& at : {b, turned}) {
        s->setPosition(at.x, at.y);
        s->setScale(at.scaleX, at.scaleY);
        s->setRotation(at.rotation);
        for (int i = 0; i < 7; ++i) {
            const std::string file = "f_" + std::to_string(1 + i % 3) + ".png";
            s->setTexture(engine().textures().get(file), file);
            last = engine().screenshot();
        }
        stepped.push_back(last);  // f_1 last
    }
    EXPECT_EQ(meanDifference(after300, show({{3, a}}, false)), 0);  // i = 299 showed f_3
    EXPECT_EQ(meanDifference(stepped[0], show({{1, b}}, false)), 0);
    EXPECT_LE(meanDifference(stepped[1], show({{1, turned}}, false)), turned.tolerance);
}

TEST_F(PackedFrames, FramesThatCantShareTheCanvasLoadPlain) {
    // Another size than the set's, or too opaque to gain: plain pictures that draw all the same.
    engine().textures().get("f_1.png");
    for (int k : {4, 5}) {
        SCOPED_TRACE(k);
        auto tex = engine().textures().get("f_" + std::to_string(k) + ".png");
        EXPECT_EQ(dynamic_cast<const PackedFrame*>(tex.get()), nullptr);
        EXPECT_FALSE(tex->placeholder());
        EXPECT_EQ(meanDifference(show({{k, kPlacements[1]}}, false), show({{k, kPlacements[1]}}, true)), 0);
    }
    // A missing frame is the usual placeholder, said once.
    auto missing = engine().textures().get("f_6.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->placeholder());
    EXPECT_TRUE(log().contains("Missing or unreadable picture \"f_6.png\": showing a placeholder"));
}

}  // namespace

// Headless, an opaque picture first drawn a little smaller keeps only its
// copy at that size: drawn so again it looks the same, and drawn turned or
// larger later it is still there, in its place.
TEST_F(PackedFrames, AnOpaquePictureDrawnSmallerKeepsOnlyItsCopyAtThatSize) {
    const Placement smaller{"smaller", 300, 300, 0.8f, 0.8f, 0, false, {255, 255, 255}, 255, 0};
    const Image first = show({{5, smaller}}, true);
    const Image again = show({{5, smaller}}, true);
    EXPECT_EQ(meanDifference(first, again), 0);
    SDL_Surface* kept = sdl::copyPixelsOf(*engine().textures().get("f_5.png"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->w, 96);
    EXPECT_EQ(kept->h, 56);
    SDL_FreeSurface(kept);
    for (const Placement& later :
         {Placement{"turned", 500, 400, 1, 1, 30, false, {255, 255, 255}, 255, 0},
          Placement{"larger", 500, 400, 1.5f, 1.5f, 0, false, {255, 255, 255}, 255, 0}}) {
        SCOPED_TRACE(later.name);
        const Image fromCopy = show({{5, later}}, true);
        const Image fromPicture = show({{5, later}}, false);
        // The picture takes about 1 % of the screen: apart from nothing, near its own.
        const double shown = meanDifference(fromCopy, show({}, true));
        EXPECT_GT(shown, 0.1);
        EXPECT_LT(meanDifference(fromCopy, fromPicture), 0.25 * shown);
    }
}

// A frame's content box (a window draws only it) holds every pixel that is
// not clear, and its edges touch one, mirrored or not.
TEST_F(PackedFrames, AFramesContentBoxIsTightAroundItsPixels) {
    auto set = std::make_shared<FrameSet>(*engine().renderBackend(), 120, 70);
    for (int k = 1; k <= 3; ++k)
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::to_string(k) + (mirrored ? " mirrored" : ""));
            auto f = PackedFrame::pack(frame(k), set);
            ASSERT_NE(f, nullptr);
            std::vector<std::uint32_t> rows(120 * 70, 0);
            f->compose(reinterpret_cast<std::uint8_t*>(rows.data()), 120 * 4, mirrored);
            int x = 0, y = 0, w = 0, h = 0;
            f->contentBox(mirrored, x, y, w, h);
            ASSERT_GT(w, 0);
            ASSERT_GT(h, 0);
            bool left = false, right = false, top = false, bottom = false;
            for (int py = 0; py < 70; ++py)
                for (int px = 0; px < 120; ++px) {
                    if (rows[py * 120 + px] == 0) continue;
                    ASSERT_TRUE(px >= x && px < x + w && py >= y && py < y + h) << px << "," << py;
                    left |= px == x, right |= px == x + w - 1, top |= py == y, bottom |= py == y + h - 1;
                }
            EXPECT_TRUE(left && right && top && bottom);
        }
}

// Headless, a picture that is not opaque, drawn at one smaller size only for
// half a second, keeps only its copy; one drawn at two sizes in turn keeps
// its own pixels, so neither size is scaled from the other.
TEST_F(PackedFrames, APictureDrawnAtOneSmallerSizeAWhileKeepsOnlyThatCopy) {
    struct Case {
        const char* name;
        std::vector<float> scales;  // one a frame, in turn
        int keptW;
    };
    for (const Case& c : {Case{"one size", {0.8f}, 96}, Case{"two sizes in turn", {0.8f, 0.79f}, 120},
                          Case{"its own size too", {0.8f, 1.0f}, 120}}) {
        SCOPED_TRACE(c.name);
        engine().textures().purge();
        auto scene = Scene::create();
        auto sprite = Sprite::create("v.png");
        Sprite* s = sprite.get();
        scene->addChild(std::move(sprite));
        s->setPosition(300, 300);
        engine().director().replaceScene(std::move(scene));
        std::vector<Image> first;
        for (int i = 0; i < 60; ++i) {
            s->setScale(c.scales[i % c.scales.size()]);
            engine().frame(1.0 / 60);
            const Image shot = engine().screenshot();
            if (i < static_cast<int>(c.scales.size())) first.push_back(shot);
            // Each size looks as it did at its first draw.
            if (i >= 50) {
                EXPECT_EQ(meanDifference(shot, first[i % c.scales.size()]), 0) << i;
            }
        }
        SDL_Surface* kept = sdl::copyPixelsOf(*engine().textures().get("v.png"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->w, c.keptW);
        SDL_FreeSurface(kept);
    }
}
