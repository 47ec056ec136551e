// Pictures read back from the SDL backend's headless target: off-screen
// targets and full-screen sheets written as PNG files. The null backend
// draws nothing, so these stay with SDL.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "tests/engine_fixture.h"
#include "tests/probe_scene.h"

using namespace eng;

using Pictures = EngineTest;

TEST_F(Pictures, RenderTargetHoldsTheSceneUpright) {
    Probe* p = runProbeScene();
    // A placeholder picture (magenta and black checks) in the bottom-left corner.
    auto* s = p->add(Sprite::create("no-such-file.png"));
    s->setAnchor({0, 0});
    s->setPosition(0, 0);
    EXPECT_TRUE(log().contains("Missing or unreadable picture \"no-such-file.png\": showing a placeholder"));
    RenderTarget rt(engine().renderer(), 1024, 768);
    ASSERT_TRUE(rt.valid());
    Image img = rt.render(engine().director().runningScene());
    ASSERT_EQ(img.width, 1024);
    // Bottom-left in design space is the last rows of the image.
    EXPECT_EQ(img.at(0, 767, 0), 255);  // magenta check at the very corner
    EXPECT_EQ(img.at(0, 767, 2), 255);
    EXPECT_EQ(img.at(0, 767, 1), 0);
    EXPECT_EQ(img.at(10, 767, 0), 0);      // black next to it
    EXPECT_EQ(img.at(0, 767 - 63, 0), 0);  // the top row of checks flips too
    EXPECT_EQ(img.at(500, 300, 0), 0);     // cleared elsewhere
    s->setOpacity(0);
    img = rt.render(engine().director().runningScene());
    EXPECT_EQ(img.at(0, 767, 0), 0);
    std::string path = dataDir_ + "/shot.png";
    EXPECT_TRUE(img.savePng(path, false));
}

TEST_F(Pictures, FullScreenSheetsDrawHeadless) {
    // The software rasteriser faults on one huge triangle; the renderer cuts
    // such pictures into cells.
    Probe* p = runProbeScene();
    Image sheet;
    sheet.width = 1024;
    sheet.height = 600;
    sheet.rgba.assign(1024 * 600 * 4, 0);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i + 1] = 200;
        sheet.rgba[i + 3] = 255;
    }
    ASSERT_TRUE(sheet.savePng(dataDir_ + "/sheet.png", true));
    engine().setAssetRoot(dataDir_);
    auto* s = p->add(Sprite::create("sheet.png"));
    s->setPosition(512, 384);
    s->setScale(1.0f, 513.0f / 600.0f);
    Image img = engine().screenshot();
    ASSERT_EQ(img.width, 1024);
    EXPECT_EQ(img.at(512, 384, 1), 200);
    EXPECT_EQ(img.at(20, 200, 1), 200);
}

TEST_F(Pictures, GlobalOrderAndTintDecideWhatIsOnTop) {
    Probe* p = runProbeScene();
    Image sheet;
    sheet.width = sheet.height = 100;
    sheet.rgba.assign(100 * 100 * 4, 255);
    auto white = engine().textures().fromImage(sheet);
    ASSERT_NE(white, nullptr);
    auto square = [&](Color c, int z) {
        auto s = std::make_unique<Sprite>();
        s->setTexture(white, "white");
        s->setPosition(200, 200);
        s->setColor(c);
        return p->add(std::move(s), z);
    };
    Sprite* red = square({255, 0, 0}, -3);
    Sprite* blue = square({0, 0, 255}, 5);
    (void)blue;
    Image img = engine().screenshot();
    EXPECT_EQ(img.at(200, 768 - 200, 2), 255);  // blue: higher z
    red->setGlobalZ(1000);
    img = engine().screenshot();
    EXPECT_EQ(img.at(200, 768 - 200, 0), 255);  // red: later global order wins over z
    EXPECT_EQ(img.at(200, 768 - 200, 2), 0);
}

// The frame's black is laid only where no opaque picture covers the rows
// edge to edge: whatever a frame leaves uncovered is black, never the last
// frame's pixels, and what blends there blends over black.
TEST_F(Pictures, RowsNoOpaquePictureCoversAreBlackEveryFrame) {
    Probe* p = runProbeScene();
    auto sheetOf = [&](int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t alpha) {
        Image sheet;
        sheet.width = w;
        sheet.height = h;
        sheet.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
            sheet.rgba[i] = r;
            sheet.rgba[i + 1] = g;
            sheet.rgba[i + 2] = 0;
            sheet.rgba[i + 3] = alpha;
        }
        auto s = std::make_unique<Sprite>();
        s->setTexture(engine().textures().fromImage(sheet), "sheet");
        s->setAnchor({0, 1});
        return p->add(std::move(s));
    };
    Sprite* whole = sheetOf(1024, 768, 255, 0, 255);
    whole->setPosition(0, 768);
    Image img = engine().screenshot();
    EXPECT_EQ(img.at(500, 700, 0), 255);
    whole->setVisible(false);
    // The top 300 rows covered, a half-clear square below them, and a band
    // that starts below a gap of uncovered rows.
    Sprite* top = sheetOf(1024, 300, 0, 200, 255);
    top->setPosition(0, 768);
    Sprite* low = sheetOf(1024, 50, 0, 90, 255);
    low->setPosition(0, 100);
    Sprite* glass = sheetOf(100, 100, 0, 255, 128);
    glass->setPosition(100, 300);
    img = engine().screenshot();
    EXPECT_EQ(img.at(500, 100, 1), 200);
    for (int y : {300, 400, 650, 767}) EXPECT_EQ(img.at(500, y, 0), 0) << y;
    EXPECT_EQ(img.at(150, 520, 0), 0);
    EXPECT_NEAR(img.at(150, 520, 1), 128, 1);  // over black, not over the last frame's red
    EXPECT_EQ(img.at(500, 690, 1), 90);
    EXPECT_EQ(img.at(500, 720, 1), 0);
}

TEST_F(Pictures, HugeAndBrokenScalesDrawCheaplyOrNotAtAll) {
    Probe* p = runProbeScene();
    auto* giant = p->add(Sprite::create("no-such-file.png"));
    giant->setPosition(512, 384);
    giant->setScale(20000.0f);
    auto* broken = p->add(Sprite::create("no-such-file.png"));
    broken->setScale(std::nanf(""));
    Image img = engine().screenshot();
    // Only the on-screen part is cut into cells: a screenful, not millions.
    EXPECT_LT(engine().renderer().lastQuads(), 3);
    EXPECT_EQ(img.width, 1024);
}

// Numbers on any background: the rim is dark and drawn inside the plain
// line's box, so a label's size, and all placed by it, stays.
TEST_F(Pictures, AnOutlinedLabelRimsItsLettersInThePlainBox) {
    Probe* p = runProbeScene();
    Image sheet;
    sheet.width = sheet.height = 8;
    sheet.rgba.assign(8 * 8 * 4, 255);
    auto back = std::make_unique<Sprite>();
    back->setTexture(engine().textures().fromImage(sheet), "white");
    back->setPosition(512, 384);
    back->setScale(128.0f, 96.0f);
    p->add(std::move(back), -1);
    Label* plain = p->add(Label::create("0/170", "LuckiestGuy.ttf", 80));
    Label* rimmed = p->add(Label::create("0/170", "LuckiestGuy.ttf", 80, 5));
    ASSERT_GT(plain->contentSize().width, 0);
    EXPECT_EQ(rimmed->contentSize(), plain->contentSize());
    plain->setPosition(300, 500);
    rimmed->setPosition(300, 250);
    for (Label* l : {plain, rimmed}) l->setColor({255, 255, 0});
    Image img = engine().screenshot();
    // Darkest pixel across the middle row of each label: on white, only the
    // rim is dark (yellow letters keep their red and green).
    auto darkest = [&](const Label* l) {
        int row = 768 - static_cast<int>(l->y()), lo = 255;
        int x0 = static_cast<int>(l->x() - l->contentSize().width / 2);
        for (int x = x0; x < x0 + static_cast<int>(l->contentSize().width); ++x)
            lo = std::min(lo, static_cast<int>(img.at(x, row, 0)));
        return lo;
    };
    EXPECT_GT(darkest(plain), 200);
    EXPECT_LT(darkest(rimmed), 60);
}
