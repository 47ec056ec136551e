// Picture files as the platform's reader decodes them: every PNG layout
// comes out as the same RGBA8 pixels, and a picture of one colour (a dim
// sheet) is kept as that colour alone yet draws as its pixels would.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec.h"
#include "engine/node.h"
#include "engine/render_backend.h"
#include "tests/engine_fixture.h"
#include "tests/png_bytes.h"
#include "tests/probe_scene.h"

namespace {

constexpr int kW = 5, kH = 3;

// The test pattern, as every layout below stores it.
std::array<std::uint8_t, 4> pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 100, 255};
}

std::string rgbAdam7() {
    // Each pass's pixels: start and step across, then down.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string rows;
    for (const auto& p : passes) {
        if (p[0] >= kW || p[1] >= kH) continue;
        for (int y = p[1]; y < kH; y += p[3]) {
            rows += '\0';
            for (int x = p[0]; x < kW; x += p[2])
                for (int c = 0; c < 3; ++c) rows += static_cast<char>(pattern(x, y)[c]);
        }
    }
    return qmtest::pngFile(kW, kH, 8, 2, true, "", rows);
}

// Index x + y * width into a palette of the pattern, each entry's alpha its index * 17.
std::string paletteWithAlpha() {
    std::string plte, trns, rows;
    for (int i = 0; i < kW * kH; ++i) {
        for (int c = 0; c < 3; ++c) plte += static_cast<char>(pattern(i % kW, i / kW)[c]);
        trns += static_cast<char>(i * 17);
    }
    for (int y = 0; y < kH; ++y) {
        rows += '\0';
        for (int x = 0; x < kW; ++x) rows += static_cast<char>(x + y * kW);
    }
    return qmtest::pngFile(kW, kH, 8, 3, false, qmtest::chunk("PLTE", plte) + qmtest::chunk("tRNS", trns),
                           rows);
}

std::string gray8() {
    std::string rows;
    for (int y = 0; y < kH; ++y) {
        rows += '\0';
        for (int x = 0; x < kW; ++x) rows += static_cast<char>(x * 40);
    }
    return qmtest::pngFile(kW, kH, 8, 0, false, "", rows);
}

// 16 bits a sample; the low byte is noise that must not round the high one up.
std::string grayAlpha16() {
    std::string rows;
    for (int y = 0; y < kH; ++y) {
        rows += '\0';
        for (int x = 0; x < kW; ++x) {
            rows += static_cast<char>(x * 40);
            rows += '\x9f';
            rows += static_cast<char>(y * 60);
            rows += '\xff';
        }
    }
    return qmtest::pngFile(kW, kH, 16, 4, false, "", rows);
}

struct Layout {
    const char* name;
    std::string (*bytes)();
    std::array<std::uint8_t, 4> (*pixel)(int x, int y);
};

const Layout kLayouts[] = {
    {"rgb_interlaced", rgbAdam7, pattern},
    {"palette_with_alpha", paletteWithAlpha,
     [](int x, int y) {
         auto p = pattern(x, y);
         p[3] = static_cast<std::uint8_t>((x + y * kW) * 17);
         return p;
     }},
    {"gray", gray8,
     [](int x, int) {
         const auto g = static_cast<std::uint8_t>(x * 40);
         return std::array<std::uint8_t, 4>{g, g, g, 255};
     }},
    {"gray_alpha_16_bit", grayAlpha16,
     [](int x, int y) {
         const auto g = static_cast<std::uint8_t>(x * 40);
         return std::array<std::uint8_t, 4>{g, g, g, static_cast<std::uint8_t>(y * 60)};
     }},
};

class PngLayout : public EngineTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PngLayout, DecodesToItsRgbaPixels) {
    const Layout& c = GetParam();
    const std::string bytes = c.bytes();
    eng::Image image;
    std::string why;
    ASSERT_TRUE(eng::decodePicture(bytes, image, why)) << why;
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_EQ(image.at(x, y, ch), c.pixel(x, y)[ch]) << x << "," << y << " channel " << ch;
    // Read for drawing, the same pixels.
    eng::Picture picture;
    ASSERT_TRUE(eng::decodeForDrawing(bytes, picture, why)) << why;
    EXPECT_FALSE(picture.flat);
    EXPECT_EQ(picture.image.rgba, image.rgba);
}

INSTANTIATE_TEST_SUITE_P(Files, PngLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A sheet larger than the tile a renderer keeps of one colour, each way.
struct Sheet {
    const char* name;
    int oddX, oddY;  // the one pixel of another colour; -1 for none
    bool alpha;      // saved with its alpha channel
};

const Sheet kSheets[] = {
    {"dim", -1, -1, true},
    {"opaque", -1, -1, false},
    {"odd_first_pixel", 0, 0, true},
    {"odd_middle_row", 150, 40, true},
    {"odd_last_pixel", 299, 69, true},
};

class OneColour : public EngineTest, public ::testing::WithParamInterface<Sheet> {};

TEST_P(OneColour, KeepsOnlyItsColourAndDrawsAsItsPixels) {
    const Sheet& c = GetParam();
    eng::Image sheet;
    sheet.width = 300;
    sheet.height = 70;
    sheet.rgba.resize(300 * 70 * 4);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = 40, sheet.rgba[i + 1] = 10, sheet.rgba[i + 2] = 0;
        sheet.rgba[i + 3] = c.alpha ? 150 : 255;
    }
    if (c.oddX >= 0) sheet.rgba[(static_cast<std::size_t>(c.oddY) * 300 + c.oddX) * 4 + 1] = 200;
    const std::string file = std::string(c.name) + ".png";
    ASSERT_TRUE(sheet.savePng(dataDir_ + "/" + file, c.alpha));
    eng::engine().setAssetRoot(dataDir_);

    eng::Picture picture;
    std::string why;
    ASSERT_TRUE(eng::loadForDrawing(file, picture, why)) << why;
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 70);
    EXPECT_EQ(picture.flat, c.oddX < 0);
    if (picture.flat) {
        EXPECT_TRUE(picture.image.rgba.empty());
        EXPECT_EQ(picture.colour,
                  (std::array<std::uint8_t, 4>{40, 10, 0, static_cast<std::uint8_t>(sheet.at(0, 0, 3))}));
    } else {
        // Every row before the odd one filled in as it was.
        EXPECT_EQ(picture.image.rgba, sheet.rgba);
    }

    // Over a backdrop, from the file and from its pixels: the same screen.
    Probe* p = runProbeScene();
    auto draw = [&](std::shared_ptr<eng::Texture> tex) {
        auto s = std::make_unique<eng::Sprite>();
        s->setTexture(std::move(tex), "sheet");
        s->setPosition(400, 300);
        s->setScale(1.5f);
        eng::Sprite* added = p->add(std::move(s));
        eng::Image shot = eng::engine().screenshot();
        added->removeFromParent();
        return shot;
    };
    const eng::Image fromFile = draw(eng::engine().textures().get(file));
    const eng::Image fromPixels = draw(eng::engine().renderBackend()->makePicture(sheet));
    ASSERT_TRUE(fromFile.valid());
    EXPECT_EQ(fromFile.rgba, fromPixels.rgba);
    EXPECT_NE(fromFile.at(400, 768 - 300, 0), 0);  // the sheet is there at all
}

INSTANTIATE_TEST_SUITE_P(Sheets, OneColour, ::testing::ValuesIn(kSheets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
