// The menus in-process: splash, main screen, quit dialog, mode choice and
// level grid, and the backdrop they stand on. Scenes run headless at
// 1/60 s a frame with the start-up values of the wide layout.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge/KorvoBridge.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "menus/ExitDialog.h"
#include "menus/LevelScreen.h"
#include "menus/LevelSelection.h"
#include "menus/MainScreen.h"
#include "menus/SplashScreen.h"
#include "model/kinds.h"
#include "play/PlayLayer.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr auto kDown = InputEvent::Kind::TouchDown;
constexpr auto kUp = InputEvent::Kind::TouchUp;

// Fixture behind the menu suites below, which are aliases of it. Scenes are read through raw
// pointers into the running node tree, so a pointer from show(), running() or play() goes stale
// once its scene is replaced or the engine is restarted.
class MenuTest : public EngineTest {
protected:
    // The base brings the engine up before the start-up values are laid over it. TearDown() goes
    // the other way round and resets the globals first, so sound, mode or layout changed by one
    // test does not leak into the next.
    void SetUp() override {
        EngineTest::SetUp();
        startUp();
    }
    void TearDown() override {
        resetGlobals();
        EngineTest::TearDown();
    }
    // What start-up leaves behind for the scenes.
    void startUp() {
        // The reset comes first so that the two wide values set after it stand.
        resetGlobals();
        wideLayout = true;
        // The wide layout shifts edge items by this many layer points: the home button ends up at
        // 1024 - 90 + 120 = 1054.
        wideOffset = 120;
        // Recorded platform calls are dropped here, so a count such as "one ad was asked for"
        // covers just the time since the last start-up, also in tests that restart inside a loop.
        jni::clearCalls();
    }
    // A fresh engine on the same data folder (settings survive).
    void restart() {
        // boot() works with dataDir_ as it stands at this moment; the test of a failing share
        // relies on that to move the writable folder. Nodes fetched before this call must be
        // fetched again afterwards.
        engine().shutdown();
        boot();
        startUp();
    }

    template <class L>
    L* show() {
        // No frame is run here, so a test sees the screen exactly as it was built and counts its
        // frames from zero.
        engine().director().runWithScene(L::createScene());
        return running<L>();
    }
    template <class L>
    L* running() {
        // A screen's layer is taken to be the first child of its scene. The result is null when no
        // scene runs, when the scene is empty, or when the layer is of another class, which lets
        // tests check the type with one ASSERT_NE.
        Scene* s = engine().director().runningScene();
        if (!s || s->children().empty()) return nullptr;
        return dynamic_cast<L*>(s->children()[0].get());
    }
    // The session of the play scene running, or null.
    const model::PlaySession* play() {
        Scene* sc = engine().director().runningScene();
        if (!sc || sc->children().empty()) return nullptr;
        // The cast matches both play scenes, so callers tell them apart by scene() and use this
        // for the level and its targets. The pointer leads into the layer and lives no longer than
        // it does.
        auto* p = dynamic_cast<const play::PlayLayer*>(sc->children().front().get());
        return p ? &p->session() : nullptr;
    }
    std::string scene() {
        Scene* s = engine().director().runningScene();
        return s ? s->className() : "";
    }

    // The centre of a node's box, in design points of the screen.
    static Vec2 onScreen(const Node* n) {
        // A bounding box is in the parent's coordinates, so its centre goes through the parent's
        // transform, which includes the squeeze of the wide layout. With the scale of 0.8, layer x
        // 1054 lands at (1054 + 128) * 0.8 = 945.6 on the screen. The node must have a parent.
        Rect b = n->boundingBox();
        return n->parent()->toWorldSpace({b.x + b.width / 2, b.y + b.height / 2});
    }
    void tapOn(const Node* n) {
        Vec2 p = onScreen(n);
        tap(p.x, p.y);
    }
    // Sends the finger down and runs no frame, unlike tapOn(), which uses up two. Tests of exact
    // delays use this one: the next frame handles the touch, and the wait is counted from there.
    void press(const Node* n) {
        Vec2 p = onScreen(n);
        touch(kDown, p.x, p.y);
    }

    // Counts how often a sound was played, by exact file name. The tests use the click sound as
    // proof that a button took a touch, or that it did not.
    static int effects(const std::string& file) {
        int n = 0;
        for (const auto& e : engine().audio().effects()) n += e.file == file;
        return n;
    }
    // Returns copies, so the records stay valid when later calls are recorded or the list is
    // cleared.
    static std::vector<jni::CallRecord> calls(const std::string& method) {
        std::vector<jni::CallRecord> out;
        for (auto& c : jni::calls())
            if (c.method == method) out.push_back(c);
        return out;
    }
    // Looks at direct children and at the picture a sprite shows right now. Pieces nested inside a
    // sprite need a second call with that sprite as parent, and an animated sprite stops matching
    // when its picture changes.
    static std::vector<const Sprite*> sprites(const Node* parent, const std::string& image) {
        std::vector<const Sprite*> out;
        for (const auto& c : parent->children())
            if (auto* s = dynamic_cast<const Sprite*>(c.get()); s && s->image() == image) out.push_back(s);
        return out;
    }
    static int children(const Node* parent, const std::string& image) {
        return static_cast<int>(sprites(parent, image).size());
    }
    static bool input() { return engine().events().enabled(); }
    static bool fading() { return engine().director().inTransition(); }
    static Settings& store() { return engine().settings(); }
};

using MenuSplash = MenuTest;
using MenuMain = MenuTest;
using MenuExit = MenuTest;
using MenuMode = MenuTest;
using MenuGrid = MenuTest;
using MenuBackdrop = MenuTest;

// Matches on the start of the name alone, so a half-written file with a further ending is listed
// too, which the clean-up test needs. Paths come with forward slashes, to compare equal with the
// path handed to the share call, and in no particular order.
std::vector<std::string> screenshots(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("Image_Save_", 0) == 0)
            out.push_back(e.path().generic_string());
    return out;
}

}  // namespace

// ---- splash ----

TEST_F(MenuSplash, GivesWayAtExactlyTwoSecondsWithoutAFadeAndIgnoresTouchesAndKeys) {
    auto* splash = show<SplashScreen>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->splashImage->image(), "Splash.png");
    EXPECT_EQ(splash->splashImage->scaleX(), 1.0f);  // window 1024 x 768
    frames(30);
    tap(500, 400);
    key();
    tap(20, 20);
    // The splash layer is not squeezed even with the wide layout on, so the point is kept just as
    // it was touched.
    EXPECT_EQ(splash->touchPoint, Vec2(20, 20));
    // A tap takes two frames and a key one, so 30 + 2 + 1 + 2 = 35 frames have gone by. This
    // brings the count to 119, one frame short of 2 s at 60 frames a second.
    frames(119 - 35);
    ASSERT_EQ(engine().frameIndex(), 119u);
    EXPECT_EQ(scene(), "SplashScreen");
    frames(1);
    EXPECT_EQ(scene(), "MainScreen");
    // No transition is running and input is on in the very frame of the switch, so the main screen
    // answers at once.
    EXPECT_FALSE(fading());
    EXPECT_TRUE(input());
}

// ---- main screen ----

TEST_F(MenuMain, PlayShowsTheLoadingPictureAfter0_4sAndFadesAt4_8sWithInputOffBetween) {
    auto* m = show<MainScreen>();
    frames(60);
    // The touch is handled in the next frame, frame 1 of the count. A delay of 0.4 s is 24 frames,
    // so the picture must be hidden after frame 24 and visible after frame 25.
    press(m->playButton);
    frames(1);
    EXPECT_FALSE(input());
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
    EXPECT_EQ(calls("ShowFullscreenAdAM").size(), 1u);
    frames(23);
    EXPECT_FALSE(m->loadingScreen->visible());
    frames(1);  // 0.4 s after the touch
    EXPECT_TRUE(m->loadingScreen->visible());
    EXPECT_EQ(m->loadingScreen->globalZ(), 1000);

    // Nothing answers in the meantime: no quit dialog, no sound switch.
    key();
    tapOn(m->soundButton);
    EXPECT_EQ(m->childByTag(kExitDialogTag), nullptr);
    EXPECT_TRUE(soundOn);

    // 4.8 s are 288 frames. So far 1 + 24 frames have run up to the loading picture and 3 more for
    // the key and the tap, so 260 more make 288, the last frame before the fade. The next one
    // starts it.
    frames(288 - 24 - 3 - 1);
    EXPECT_FALSE(fading());
    frames(1);  // 4.8 s after the touch
    EXPECT_TRUE(fading());
    // The fade lasts 1 s and swaps the scenes half way: after 30 frames the new scene is the
    // running one but input is still off, and it comes back when the fade ends.
    frames(30);
    EXPECT_EQ(scene(), "LevelSelection");
    EXPECT_FALSE(input());
    frames(30);
    EXPECT_FALSE(fading());
    EXPECT_TRUE(input());
}

// Each switch changes the flag, the picture and both volumes together, so all four are checked.
// The click count shows that the middle touch was missed and not handled twice.
TEST_F(MenuMain, TwoQuickTouchesOnSoundSwitchOnceAndTheNextSwitchesBack) {
    auto* m = show<MainScreen>();
    frames(1);
    tapOn(m->soundButton);
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(m->soundButton->image(), "MS_Sound off.png");
    EXPECT_EQ(engine().audio().musicVolume(), 0.0f);
    EXPECT_EQ(engine().audio().effectsVolume(), 0.0f);
    frames(10);
    tapOn(m->soundButton);  // still pressed in: a miss
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
    // From the first touch to the next one that counts there are now 1 + 10 + 2 + 24 + 1 = 38
    // frames, about 0.63 s, by which time the button has its full size again.
    frames(24);
    tapOn(m->soundButton);
    EXPECT_TRUE(soundOn);
    EXPECT_EQ(m->soundButton->image(), "MS_Sound on.png");
    EXPECT_EQ(engine().audio().musicVolume(), 1.0f);
    EXPECT_EQ(engine().audio().effectsVolume(), 1.0f);
    EXPECT_EQ(effects("Button_Click.mp3"), 2);
}

TEST_F(MenuMain, LeavingWithSoundOffAndComingBackShowsSoundOffAndPlaysTheMusicSilently) {
    auto* m = show<MainScreen>();
    EXPECT_EQ(engine().audio().music(), "BgMusic.mp3");
    EXPECT_TRUE(engine().audio().musicLoop());
    frames(1);
    tapOn(m->soundButton);
    // Gives the sound button time to finish its press before the next touch.
    frames(30);
    tapOn(m->playButton);
    // The wait of 4.8 s and the 1 s fade end 5.8 s after the touch, so at 5.9 s input is on again
    // and the back key below is heard.
    until(engine().time() + 5.9);
    ASSERT_EQ(scene(), "LevelSelection");
    // Other music is put on so that finding BgMusic.mp3 later proves the main screen started it
    // again, and did not merely leave it running.
    engine().audio().playMusic("Other.mp3", false);
    key();  // back to the main screen at once
    // The back key starts its fade without a wait, so 31 frames are just past the middle, where
    // the main screen becomes the running scene.
    frames(31);
    auto* back = running<MainScreen>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->soundButton->image(), "MS_Sound off.png");
    EXPECT_EQ(engine().audio().music(), "BgMusic.mp3");
    EXPECT_EQ(engine().audio().musicVolume(), 0.0f);
}

TEST_F(MenuMain, OverlappingButtonsPlayBeatsSoundBeatsShare) {
    auto* m = show<MainScreen>();
    frames(1);
    // All three buttons now share one centre, so a single touch hits every one of them and the
    // result shows which is asked first. Sound still on and no picture saved mean that the other
    // two were not reached.
    m->soundButton->setPosition(m->playButton->position());
    m->shareButton->setPosition(m->playButton->position());
    tapOn(m->playButton);
    EXPECT_FALSE(input());
    EXPECT_TRUE(soundOn);
    EXPECT_TRUE(screenshots(dataDir_).empty());

    // Play has switched input off and begun to leave, so the second half needs a fresh engine and
    // a fresh layer pointer.
    restart();
    m = show<MainScreen>();
    frames(1);
    m->shareButton->setPosition(m->soundButton->position());
    tapOn(m->soundButton);
    EXPECT_FALSE(soundOn);
    EXPECT_TRUE(screenshots(dataDir_).empty());
    // While the sound button still scales the touch misses it and the
    // share button below takes it.
    frames(5);
    tapOn(m->soundButton);
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(screenshots(dataDir_).size(), 1u);
}

// Compares the saved file pixel by pixel with a second screenshot, then checks its name and the
// path handed on. Touches are still handled while the director is paused, which is what makes two
// identical looks possible.
TEST_F(MenuMain, ShareSavesTheMainScreenAsDrawnAndHandsItsPathOn) {
    auto* m = show<MainScreen>();
    until(3.0);
    engine().director().pause();  // the picture must not move between the two looks
    tapOn(m->shareButton);
    Image shown = engine().screenshot();

    auto files = screenshots(dataDir_);
    ASSERT_EQ(files.size(), 1u);
    // Image_Save_<n>.png: the number read back must spell the same name.
    std::string name = fs::path(files[0]).filename().string();
    const std::string head = "Image_Save_";
    // atoi stops at the dot, so Image_Save_42.png gives 42 and spells the same name again, while
    // padding such as 042 would give 42 and fail. A name without the head gives -1, which fails
    // both the name and the range check.
    int n = name.starts_with(head) ? std::atoi(name.c_str() + head.size()) : -1;
    EXPECT_EQ(name, head + std::to_string(n) + ".png");
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 10000);

    SDL_Surface* loaded = IMG_Load(files[0].c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 lays the bytes out as red, green, blue, alpha on any byte order, whatever format the
    // file was loaded in, so the loop can index channels 0 to 2 directly.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(rgba->w, 1024);
    ASSERT_EQ(rgba->h, 768);
    ASSERT_EQ(shown.width, 1024);
    long differing = 0;
    // Two blank pictures would match each other, so the loop also checks that some pixel differs
    // from the top left one.
    bool uniform = true;
    auto* px = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            for (int c = 0; c < 3; ++c) {
                // Rows are pitch bytes apart, which may be more than 4 * width. Alpha is left out
                // of the comparison.
                std::uint8_t v = px[y * rgba->pitch + x * 4 + c];
                differing += v != shown.at(x, y, c);
                uniform = uniform && v == px[c];
            }
    SDL_FreeSurface(rgba);
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(uniform);

    auto shares = calls("shareImage");
    ASSERT_EQ(shares.size(), 1u);
    // The share call gets one argument, the full path, made of the engine's writable folder and
    // the name found on disk.
    EXPECT_EQ(shares[0].args, std::vector<std::string>{engine().writablePath() + name});
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
}

TEST_F(MenuMain, ShareThatCannotSaveTheScreenshotSharesNothingAndLogsOneLine) {
    // A plain file where the writable folder's parent should be.
    std::string blocker = dataDir_ + "/file";
    // A folder cannot be made below a plain file, so saving to blocker/sub/ fails on any platform,
    // without touching permissions.
    std::ofstream(blocker) << "x";
    std::string keep = dataDir_;
    dataDir_ = blocker + "/sub/";
    restart();
    // The changed path was needed for the boot alone; the fixture's own folder is put back for the
    // rest of the test.
    dataDir_ = keep;

    auto* m = show<MainScreen>();
    frames(1);
    // The count of lines written so far, so that the limit below covers the click alone and not
    // the start-up's own lines.
    std::size_t before = log().written();
    tapOn(m->shareButton);
    EXPECT_TRUE(calls("shareImage").empty());
    int skipped = 0;
    for (const auto& l : log().lines())
        skipped += l.text.rfind("Share skipped: could not save the screenshot to ", 0) == 0;
    EXPECT_EQ(skipped, 1);
    EXPECT_LE(log().written() - before, 3u);  // the click's frames add no other noise
    // The button still clicks: the touch was taken, and just the sharing was left out.
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
}

// Seven old pictures and three new ones make ten, of which five may stay. The old numbers start at
// 90000, beyond the 1 to 10000 used for new pictures, so no share can overwrite an old file and
// upset the count.
TEST_F(MenuMain, ShareKeepsOnlyTheNewestFewPictures) {
    auto* m = show<MainScreen>();
    frames(1);
    // Older pictures from earlier sessions.
    for (int i = 0; i < 7; ++i)
        std::ofstream(dataDir_ + "/Image_Save_" + std::to_string(90000 + i) + ".png") << "old";
    std::string last;
    for (int i = 0; i < 3; ++i) {
        tapOn(m->shareButton);
        frames(2);
        // Remembers the path of the latest share: that file must outlive the clean-up, since it
        // has just been handed on.
        last = calls("shareImage").back().args.back();
    }
    auto files = screenshots(dataDir_);
    EXPECT_EQ(files.size(), 5u);
    EXPECT_NE(std::find(files.begin(), files.end(), last), files.end())
        << "the picture just shared was removed";
    // No temporary file may be left beside the finished pictures.
    for (const auto& f : files) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

// ---- quit dialog ----

TEST_F(MenuExit, BackKeySlidesTheDialogInAndOutAndItSwallowsTouchesOnlyWhenIdle) {
    auto* m = show<MainScreen>();
    frames(1);
    key();
    auto* d = dynamic_cast<ExitDialog*>(m->childByTag(kExitDialogTag));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->localZ(), 1000);
    EXPECT_EQ(d->x(), 1274);  // moves to 0 in 0.5 s from the next frame on
    EXPECT_EQ(d->blackSheet->scaleX(), 3.0f);

    // The slide takes 30 frames: two go by in this tap and 28 follow, after which the dialog
    // stands at 0 with no action left.
    tapOn(m->soundButton);  // sliding: the touch reaches the screen below
    EXPECT_FALSE(soundOn);
    EXPECT_LT(d->x(), 1274);
    frames(28);
    EXPECT_EQ(d->position(), Vec2(0, 0));
    EXPECT_EQ(d->runningActions(), 0);

    // Long enough for the sound button to recover from its own press. Otherwise the next touch
    // could miss it for that reason, and would not show that the dialog swallows it.
    frames(30);
    tapOn(m->soundButton);  // open: swallowed, wherever it lands
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
    EXPECT_EQ(effects("TapButton.mp3"), 0);

    key();  // slides out to the left; the sheet goes at once
    EXPECT_EQ(d->blackSheet->opacity(), 0);
    EXPECT_GT(d->runningActions(), 0);
    // This key's frame is the first of the 30 in which the dialog slides out. It must neither
    // restart the slide nor open a second dialog; the 29 frames below complete the slide and the
    // dialog is removed.
    key();  // ignored while sliding
    EXPECT_LT(d->x(), 0);
    EXPECT_EQ(m->childByTag(kExitDialogTag), d);
    frames(29);
    EXPECT_EQ(m->childByTag(kExitDialogTag), nullptr);

    key();  // a fresh one
    auto* again = dynamic_cast<ExitDialog*>(m->childByTag(kExitDialogTag));
    ASSERT_NE(again, nullptr);
    // The sheet of the old dialog went to opacity 0 when it closed, so a full one here shows that
    // a new dialog was built.
    EXPECT_EQ(again->blackSheet->opacity(), 255);
}

TEST_F(MenuExit, NoSlidesOutAndYesStopsTheGame) {
    auto* m = show<MainScreen>();
    frames(1);
    key();
    // One frame more than the slide needs, because the dialog takes touches only once it stands
    // still.
    frames(31);
    auto* d = dynamic_cast<ExitDialog*>(m->childByTag(kExitDialogTag));
    ASSERT_NE(d, nullptr);
    tapOn(d->noButton);
    EXPECT_EQ(effects("TapButton.mp3"), 1);
    EXPECT_EQ(d->blackSheet->opacity(), 0);
    EXPECT_FALSE(engine().quitting());
    frames(30);
    EXPECT_EQ(m->childByTag(kExitDialogTag), nullptr);

    key();
    frames(31);
    // The first dialog has left the tree, so the pointer must be fetched again before its buttons
    // are used.
    d = dynamic_cast<ExitDialog*>(m->childByTag(kExitDialogTag));
    ASSERT_NE(d, nullptr);
    tapOn(d->yesButton);
    EXPECT_EQ(effects("TapButton.mp3"), 2);
    EXPECT_TRUE(engine().quitting());
    EXPECT_EQ(engine().exitCode(), 0);
}

// ---- mode choice ----

TEST_F(MenuMode, EasyOrHardSetsTheModeAtOnceAndOpensThatModesGridAfterTheWait) {
    // Level 2 is opened in Hard alone, so its button tells the two grids apart: full opacity in
    // Hard, 150 in Easy. It is flushed to disk because each round restarts the engine.
    store().setBool("Hard2", true);
    store().flush();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        restart();
        // Starts from the other mode, 3 - 1 = 2 and 3 - 2 = 1, so the press has to change it for
        // the check to pass.
        currentMode = 3 - mode;
        auto* s = show<LevelSelection>();
        frames(1);
        press(mode == 1 ? s->easyButton : s->hardButton);
        frames(1);
        EXPECT_EQ(currentMode, mode);
        EXPECT_FALSE(input());
        EXPECT_EQ(effects("Button_Click.mp3"), 1);
        tapOn(mode == 1 ? s->hardButton : s->easyButton);  // input is off: nothing
        EXPECT_EQ(currentMode, mode);
        // One frame has run for the press and two for the ignored tap, so 21 more make 24. The
        // fade starts in the frame after, 0.4 s behind the one that handled the touch.
        frames(24 - 3);
        EXPECT_FALSE(fading());
        frames(1);  // 0.4 s after the touch
        EXPECT_TRUE(fading());
        frames(30);
        auto* grid = running<LevelScreen>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->levelButtons[2]->opacity(), mode == 2 ? 255 : 150);
    }
}

namespace {

// One way out of one menu. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct LeaveCase {
    const char* name;
    std::unique_ptr<Scene> (*scene)();
    bool home;  // the home button, or else the back key
    const char* to;
};
const LeaveCase kLeaves[] = {
    {"ModeChoiceByHome", &LevelSelection::createScene, true, "MainScreen"},
    {"ModeChoiceByBack", &LevelSelection::createScene, false, "MainScreen"},
    {"GridByHome", &LevelScreen::createScene, true, "LevelSelection"},
    {"GridByBack", &LevelScreen::createScene, false, "LevelSelection"},
};

class MenuLeave : public MenuTest, public ::testing::WithParamInterface<LeaveCase> {};

}  // namespace

// Runs each row of the table: the two screens share the same rule for leaving, a click and a wait
// of 0.4 s by button, an immediate silent fade by key.
TEST_P(MenuLeave, HomeWaitsWithAClickAndTheBackKeyFadesAtOnceSilently) {
    const LeaveCase& c = GetParam();
    engine().director().runWithScene(c.scene());
    frames(1);
    Node* layer = engine().director().runningScene()->children()[0].get();
    if (c.home) {
        // The two layers have no common type used here for the home button, so the layer is tried
        // as the mode choice first and taken as the grid otherwise.
        auto* sel = dynamic_cast<LevelSelection*>(layer);
        Node* home = sel ? sel->homeButton : dynamic_cast<LevelScreen*>(layer)->homeButton;
        // Its x is 30 points past the layer's width; the squeeze brings it on screen.
        EXPECT_EQ(home->x(), 1024 - 90 + 120);
        EXPECT_LT(onScreen(home).x, 1024);
        press(home);
        frames(24);
        EXPECT_FALSE(fading());
        EXPECT_FALSE(input());
        frames(1);  // 0.4 s after the touch
    } else {
        key();
    }
    EXPECT_TRUE(fading());
    EXPECT_EQ(effects("Button_Click.mp3"), c.home ? 1 : 0);
    // Half of the 1 s fade, the point at which the target becomes the running scene.
    frames(30);
    EXPECT_EQ(scene(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLeave, ::testing::ValuesIn(kLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- level grid ----

TEST_F(MenuGrid, FreshInstallOpensOnlyLevelOneInEitherModeAndOtherModesLockNothing) {
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        restart();
        currentMode = mode;
        auto* g = show<LevelScreen>();
        ASSERT_NE(g, nullptr);
        // The arrays are indexed by level number, 1 to 24, so slot 0 stays empty.
        EXPECT_EQ(g->levelButtons[0], nullptr);
        for (int i = 1; i <= 24; ++i) {
            SCOPED_TRACE(i);
            bool open = i == 1 || mode == 0;
            Sprite* b = g->levelButtons[i];
            EXPECT_EQ(b->opacity(), open ? 255 : 150);
            EXPECT_EQ(g->levelLabels[i]->visible(), open);
            EXPECT_EQ(g->levelLabels[i]->text(), std::to_string(i));
            EXPECT_EQ(g->levelLabels[i]->color(), colors::kYellow);
            EXPECT_EQ(b->childByTag(kVideoIconTag) != nullptr, !open);
            // Six levels make a page. Those of the later pages are built as well, but scaled to
            // nothing until their page is turned to.
            EXPECT_EQ(b->scaleX(), i <= 6 ? 1.0f : 0.0f);
        }
    }
}

TEST_F(MenuGrid, ThreeTouchesOnNextReachPageFourAndDimItAndAFourthDoesNothing) {
    auto* g = show<LevelScreen>();
    frames(1);
    // The tag of the next arrow holds the number of the page shown, also when the previous arrow
    // turns it back.
    EXPECT_EQ(g->nextArrow->tag(), 1);
    EXPECT_EQ(g->prevArrow->opacity(), 150);
    EXPECT_TRUE(g->prevArrow->flipX());
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE(page);
        tapOn(g->nextArrow);
        EXPECT_EQ(g->nextArrow->tag(), page);
        EXPECT_EQ(g->prevArrow->opacity(), 255);
        frames(18);  // the pop-in takes 0.3 s
        for (int i = 1; i <= 24; ++i) {
            // Maps a level to its page by whole division: 6 gives 5 / 6 + 1 = 1, 7 gives 6 / 6 + 1
            // = 2 and 24 gives 23 / 6 + 1 = 4.
            bool shown = (i - 1) / 6 + 1 == page;
            EXPECT_NEAR(g->levelButtons[i]->scaleX(), shown ? 1.0f : 0.0f, 1e-4) << i;
        }
        // The buttons have popped in by now, but the arrows stay closed until 0.4 s after the
        // turn. These frames carry the loop past that, or the next touch would be ignored.
        frames(6);
    }
    EXPECT_EQ(g->nextArrow->opacity(), 150);
    tapOn(g->nextArrow);
    EXPECT_EQ(g->nextArrow->tag(), 4);
    // On the last page the arrow neither moves nor clicks, so the three clicks counted are those
    // of the real turns.
    EXPECT_EQ(g->nextArrow->runningActions(), 0);
    EXPECT_EQ(effects("Button_Click.mp3"), 3);

    for (int page = 3; page >= 1; --page) {
        tapOn(g->prevArrow);
        EXPECT_EQ(g->nextArrow->tag(), page);
        frames(24);
    }
    EXPECT_EQ(g->prevArrow->opacity(), 150);
    EXPECT_EQ(g->nextArrow->opacity(), 255);
    EXPECT_NEAR(g->levelButtons[1]->scaleX(), 1.0f, 1e-4);
}

TEST_F(MenuGrid, TouchesWhileThePageTurnsOnlyMoveTheTouchPoint) {
    auto* g = show<LevelScreen>();
    frames(1);
    tapOn(g->nextArrow);
    frames(3);
    Vec2 prev = onScreen(g->prevArrow);
    tap(prev.x, prev.y);
    EXPECT_EQ(g->nextArrow->tag(), 2);
    // The touch point is kept in layer coordinates and must be taken back to the screen to compare
    // it with the point tapped.
    EXPECT_NEAR(g->toWorldSpace(g->touchPoint).x, prev.x, 1e-3);
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
    frames(19);  // 0.4 s after the turn
    tap(prev.x, prev.y);
    EXPECT_EQ(g->nextArrow->tag(), 1);
}

// Level 7 in Easy and level 8 in Hard both lie on the second page, which has to be turned to
// first. The rows differ in play scene and targets, so a level or mode lost on the way shows up.
TEST_F(MenuGrid, OpenLevelOpensItsPlaySceneForThatLevelAfterASecond) {
    struct Row {
        int mode, level, score;
        int fish;  // the target fish the dump shows: one fewer than the grid's 11 once playing
        const char* scene;
    } rows[] = {{1, 7, 190, 8, "PlayArea"}, {2, 8, 235, 10, "PlayArea1"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        restart();
        store().setBool(model::unlockKey(row.mode, row.level), true);
        currentMode = row.mode;
        auto* g = show<LevelScreen>();
        frames(1);
        tapOn(g->nextArrow);
        frames(30);
        press(g->levelButtons[row.level]);
        frames(1);
        EXPECT_FALSE(input());
        EXPECT_GT(g->levelButtons[row.level]->runningActions(), 0);
        EXPECT_EQ(calls("ShowFullscreenAdAM").size(), 1u);
        // One click is the arrow's and one the level button's.
        EXPECT_EQ(effects("Button_Click.mp3"), 2);
        // With the frame above this makes 60. The fade starts in frame 61, 1 s after the frame
        // that handled the touch.
        frames(59);
        EXPECT_FALSE(fading());
        frames(1);  // 1 s after the touch
        EXPECT_TRUE(fading());
        frames(30);
        EXPECT_EQ(scene(), row.scene);
        // The level handed in, as the dump names it too.
        ASSERT_NE(play(), nullptr);
        // The extra brackets keep the macro from splitting its arguments at the comma inside the
        // braces.
        EXPECT_EQ(play()->level(), (model::Level{row.mode, row.level}));
        EXPECT_EQ(play()->pointsTarget(), row.score);
        // The shared view of the latest play, which the dump reads, must agree with the session
        // held by the layer itself.
        EXPECT_EQ(latestPlay().pointsTarget(), row.score);
        EXPECT_EQ(latestTargetPlay().fishLeft, row.fish);
    }
}

// A hidden button is scaled to nothing, but its empty box still holds its
// centre, the very point where the shown page has a button too.
TEST_F(MenuGrid, HiddenButtonsCannotBeTouchedEvenAtTheirCentre) {
    wideLayout = false;  // no squeeze: design points are layer points exactly
    // Level 7 must be open before the grid is built. If level 1, at the same place on page one,
    // took the touch, the play scene would report 1.
    store().setBool("Easy7", true);
    auto* g = show<LevelScreen>();
    frames(1);
    tapOn(g->nextArrow);
    frames(30);
    ASSERT_EQ(g->levelButtons[7]->position(), g->levelButtons[1]->position());
    tap(230, 474);
    EXPECT_EQ(g->touchPoint, Vec2(230, 474));
    // The wait of 1 s is 60 frames and the swap comes 30 frames into the fade, so together with
    // the tap's own frames the play scene is running now.
    frames(90);
    ASSERT_NE(play(), nullptr);
    EXPECT_EQ(play()->level().number, 7);
}

TEST_F(MenuGrid, LockedLevelStoresItselfAndAsksForTheVideoAndARewardOpensIt) {
    auto* g = show<LevelScreen>();
    frames(1);
    tapOn(g->levelButtons[3]);
    // The number asked for is stored at the touch, before any reward; a locked level starts no
    // wait, shows no full-screen ad and leaves input on.
    EXPECT_EQ(store().getInt(kKeyCurrentLevel), 3);
    EXPECT_EQ(calls("ShowRewaredVideoAdAdmob").size(), 1u);
    EXPECT_TRUE(calls("ShowFullscreenAdAM").empty());
    EXPECT_EQ(effects("Button_Click.mp3"), 1);
    EXPECT_EQ(g->levelButtons[3]->runningActions(), 0);
    EXPECT_TRUE(input());

    EXPECT_EQ(g->levelButtons[3]->opacity(), 150);
    // The open grid is updated in place: the same button becomes full, its icon hides and its
    // number appears, with no rebuild of the screen.
    KorvoBridge::grantRewardedUnlock();  // what the bridge does on the main thread
    Sprite* b = g->levelButtons[3];
    EXPECT_EQ(b->opacity(), 255);
    EXPECT_FALSE(b->childByTag(kVideoIconTag)->visible());
    EXPECT_TRUE(g->levelLabels[3]->visible());
    // The flag that announces a reward has been used up, so it cannot open a second level later.
    EXPECT_FALSE(store().getBool(kKeyHintAdded));

    // Another locked level asks again and stays locked without a reward.
    tapOn(g->levelButtons[4]);
    frames(60);
    EXPECT_EQ(store().getInt(kKeyCurrentLevel), 4);
    EXPECT_EQ(g->levelButtons[4]->opacity(), 150);
    EXPECT_EQ(scene(), "LevelScreen");

    tapOn(g->levelButtons[3]);  // now open: it starts
    EXPECT_FALSE(input());
    frames(90);
    ASSERT_NE(play(), nullptr);
    EXPECT_EQ(play()->level().number, 3);
}

TEST_F(MenuGrid, AHintFlagLeftFromEarlierOpensNothingWhenTheGridIsBuilt) {
    store().setInt(kKeyCurrentLevel, 5);
    store().setBool(kKeyHintAdded, true);
    store().flush();
    auto* g = show<LevelScreen>();
    EXPECT_FALSE(store().getBool(kKeyHintAdded));
    // A second settings object reads the file itself, so the check shows that the cleared flag
    // reached the disk and not just memory. The fallback of true makes a missing key fail too.
    Settings disk;
    disk.load(dataDir_);
    EXPECT_FALSE(disk.getBool(kKeyHintAdded, true));
    frames(3);
    EXPECT_EQ(g->levelButtons[5]->opacity(), 150);
}

// The grid opens only what progress credits: nothing for a stray reward,
// nothing for the other mode's level.
TEST_F(MenuGrid, ARewardOpensOnlyTheLevelAskedForInThisMode) {
    // A stored number alone is no request: nothing was asked for in this run, so the reward that
    // follows has no level to go to.
    store().setInt(kKeyCurrentLevel, 5);  // an ask of an earlier run
    auto* g = show<LevelScreen>();
    frames(1);
    KorvoBridge::grantRewardedUnlock();
    EXPECT_FALSE(store().getBool("Easy5"));

    progress().requestReward(2, 3);  // asked in Hard, shown now in Easy
    KorvoBridge::grantRewardedUnlock();
    EXPECT_TRUE(store().getBool("Hard3"));
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
    // Level 3 is open in Hard now, but this grid shows Easy, so each button past the first must
    // stay dim.
    for (int i = 2; i <= 24; ++i) EXPECT_EQ(g->levelButtons[i]->opacity(), 150) << i;
}

// ---- the backdrop ----

TEST_F(MenuBackdrop, EachNewStripJoinsThePreviousOnesRightEdgeAndMainScreenStripsAreSlower) {
    struct Row {
        std::unique_ptr<Scene> (*scene)();
        int z;
        int first, second;  // frames
    } rows[] = {{&MainScreen::createScene, 3, 17 * 60, 990}, {&LevelSelection::createScene, 1, 7 * 60, 390}};
    const std::string strip = "PA_WaterWaveupsidetheboat.png";
    for (const auto& row : rows) {
        restart();
        engine().director().runWithScene(row.scene());
        Node* layer = engine().director().runningScene()->children()[0].get();
        SCOPED_TRACE(layer->className());
        frames(row.first - 1);
        EXPECT_EQ(children(layer, strip), 1);
        EXPECT_FALSE(log().contains("add Bg"));
        frames(1);
        ASSERT_EQ(children(layer, strip), 2);
        EXPECT_TRUE(log().contains("add Bg"));
        auto strips = sprites(layer, strip);
        // Told apart by position, not by place in the child list: the new strip is the one further
        // right.
        const Sprite* old = strips[0]->x() < strips[1]->x() ? strips[0] : strips[1];
        const Sprite* added = old == strips[0] ? strips[1] : strips[0];
        EXPECT_NEAR(old->x(), -1024, 0.01);
        EXPECT_NEAR(added->x(), old->boundingBox().maxX(), 0.01);
        EXPECT_EQ(added->y(), 433);
        EXPECT_EQ(added->anchor(), Vec2(0, 0));
        EXPECT_EQ(added->localZ(), row.z);
        frames(row.second);
        EXPECT_EQ(children(layer, strip), 1);
    }
}

// The main screen comes in without a fade and its strips are slow, so the
// squeezed screen, from layer x -128 to 1152, must be covered by wave from
// the first frame on: no strip end against the bare water line.
TEST_F(MenuBackdrop, TheMainScreensWaveCoversTheSqueezedScreenFromTheFirstFrame) {
    auto* m = show<MainScreen>();
    const std::string strip = "PA_WaterWaveupsidetheboat.png";
    // The screen's edges in layer coordinates, with the scale of 0.8 about the centre: 0 / 0.8 -
    // 128 = -128 and 1024 / 0.8 - 128 = 1152.
    const float left = m->toNodeSpace({0, 384}).x, right = m->toNodeSpace({1024, 384}).x;
    ASSERT_LT(left, -100.0f);
    // Looks before any frame has run and then four times a second for 40 s, long enough for strips
    // to be added and removed.
    for (int frame = 0; frame <= 40 * 60; frame += 15) {
        SCOPED_TRACE(frame);
        std::vector<std::pair<float, float>> spans;
        for (const Sprite* s : sprites(m, strip)) {
            spans.emplace_back(s->boundingBox().minX(), s->boundingBox().maxX());
            // A strip can carry further pieces of the same picture. Their boxes are in the strip's
            // own space, so its x is added; that is enough because a strip's anchor is its lower
            // left corner.
            for (const Sprite* piece : sprites(s, strip))
                spans.emplace_back(s->x() + piece->boundingBox().minX(),
                                   s->x() + piece->boundingBox().maxX());
        }
        // With the spans sorted by left edge, one pass finds how far the cover reaches without a
        // gap. From -128, spans of -1024 to 1024 and 1024 to 3072 reach 3072; if the second began
        // at 1030, the reach would stop at 1024, short of 1152, and fail.
        std::sort(spans.begin(), spans.end());
        float reached = left;
        for (auto [a, b] : spans)
            if (a <= reached) reached = std::max(reached, b);
        EXPECT_GE(reached, right);
        frames(15);
    }
}

TEST_F(MenuBackdrop, BubblesRiseAndFadeAndFishSwimUpToEightMirroredWhenFromTheLeft) {
    auto* m = show<MainScreen>();
    frames(59);
    EXPECT_EQ(children(m, "Bubble_Effect.png"), 0);
    // A copy of the generator, taken one frame before the bubble appears. It yields the same
    // numbers as the bubble will draw without moving the real one on, so both must be drawn in the
    // same order.
    Random peek = rng(Stream::Main);  // the bubble draws x, then its time
    frames(1);
    ASSERT_EQ(children(m, "Bubble_Effect.png"), 1);
    const Node* bubble = sprites(m, "Bubble_Effect.png")[0];
    EXPECT_EQ(bubble->y(), -20);
    EXPECT_GE(bubble->x(), -100);
    EXPECT_LE(bubble->x(), 1200);
    EXPECT_EQ(bubble->x(), peek.range(-100, 1200));
    int drawnTime = peek.range(5, 10);

    // Follow the first bubble to its end, and each fish from its start.
    std::vector<std::pair<float, int>> trail;  // y, opacity
    std::vector<std::uint64_t> released;       // frames
    std::vector<const Node*> fishBefore;
    bool bubbleAlive = true;
    while (engine().time() < 16.6) {
        frames(1);
        if (bubbleAlive) {
            bubbleAlive = false;
            // Only the address is compared until the bubble is found among the children, because
            // the node may already be gone. Its position and opacity are read after that.
            for (const auto& c : m->children()) bubbleAlive = bubbleAlive || c.get() == bubble;
            if (bubbleAlive) trail.emplace_back(bubble->y(), bubble->opacity());
        }
        std::vector<const Node*> fish;
        for (const auto& c : m->children())
            if (c->tag() >= 1 && c->tag() <= 6) fish.push_back(c.get());
        EXPECT_EQ(m->fishCount, static_cast<int>(fish.size()));
        for (const Node* f : fish) {
            // A fish that was not there a frame ago has just been released, so its frame is noted
            // and its start is checked before it has swum into view.
            if (std::find(fishBefore.begin(), fishBefore.end(), f) != fishBefore.end()) continue;
            released.push_back(engine().frameIndex());
            std::string image = "PA_Fish_" + std::to_string(f->tag()) + "_1.png";
            EXPECT_EQ(static_cast<const Sprite*>(f)->image(), image);
            EXPECT_EQ(f->flipX(), f->x() < 0) << f->x();
            EXPECT_TRUE(f->x() <= -300 || f->x() >= 1450) << f->x();  // off screen
        }
        fishBefore = fish;
    }
    ASSERT_FALSE(bubbleAlive);
    // Alive t seconds (5 to 10): full opacity until 4 s before the end,
    // then down to 50 as it reaches 476 points higher.
    int life = static_cast<int>(trail.size());
    // Rounds the number of frames seen to whole seconds, as the count can be a frame off: 299
    // gives 329 / 60 = 5, and so does 300.
    int t = (life + 30) / 60;
    EXPECT_GE(t, 5);
    EXPECT_LE(t, 10);
    EXPECT_EQ(t, drawnTime);
    // The last sample can be one frame short of the end, so the tolerance is one frame's rise: for
    // 5 s, 476 / 300, about 1.6 points.
    EXPECT_NEAR(trail.back().first, -20 + 476, 476.0 / (t * 60) + 0.01);
    EXPECT_NEAR(trail.back().second, 50, 2);
    // Samples just before the fade begins and half a second into it. For a life of 5 s these are
    // entries 58 and 90.
    EXPECT_EQ(trail[(t - 4) * 60 - 2].second, 255);
    EXPECT_LT(trail[(t - 4) * 60 + 30].second, 255);

    // Every 1.5 s up to eight; those due at 13.5 s and 15 s find eight
    // swimming (the first leaves at 15 s, after that frame's release).
    std::vector<std::uint64_t> expected = {90, 180, 270, 360, 450, 540, 630, 720, 990};
    EXPECT_EQ(released, expected);
}

TEST_F(MenuBackdrop, TouchesAreKeptInTheSqueezedLayersSpaceAndLogged) {
    auto* s = show<LevelSelection>();
    EXPECT_EQ(s->scaleX(), 0.8f);
    frames(1);
    // The left edge of the screen lies left of the squeezed layer's x 0.
    touch(kDown, 0, 300);
    frames(1);
    // The squeeze acts on x alone: x / 0.8 - 128, with y unchanged. So 0 becomes -128, 100 becomes
    // 125 - 128 = -3 and 40 becomes 50 - 128 = -78.
    EXPECT_NEAR(s->touchPoint.x, -128, 1e-3);
    EXPECT_NEAR(s->touchPoint.y, 300, 1e-3);
    touch(InputEvent::Kind::TouchMove, 100, 200);
    frames(1);
    EXPECT_NEAR(s->touchPoint.x, -3, 1e-3);
    touch(kUp, 40, 200);
    frames(1);
    EXPECT_TRUE(log().contains("X=-78 y=200"));

    touch(kDown, 512, 100);
    frames(1);
    touch(InputEvent::Kind::TouchCancel, 900, 700);
    frames(1);
    EXPECT_TRUE(log().contains("touch cancelled"));
    // A cancelled touch does not move the kept point. The centre, 512, maps to itself under the
    // squeeze.
    EXPECT_EQ(s->touchPoint, Vec2(512, 100));

    // On the main screen two fish would have been released by now, at 1.5 s and at 3 s.
    until(3.2);  // no background fish in the mode choice
    for (const auto& c : s->children()) EXPECT_FALSE(c->tag() >= 1 && c->tag() <= 6) << c->tag();
}

// Image and z of each node the build lays on the layer, in the order added.
TEST_F(MenuBackdrop, EachMenuLaysItsNodesInItsOwnOrder) {
    using List = std::vector<std::string>;
    // Three nodes that the menus lay in the same order; the main screen puts the loading picture
    // between the second and the third, so it takes them one by one.
    const List sea = {"PA_WaterWaveBacksidetheboat.png 0", "PA_Water.png 0", "PA_WaterPlantEffect_1.png 0"};
    auto join = [](std::initializer_list<List> parts) {
        List out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    List buttons(24, "LSLevelBtn.png 100");
    struct Row {
        std::unique_ptr<Scene> (*scene)();
        List expected;
    } rows[] = {
        {&MainScreen::createScene,
         join({{"PA_Sky.png 0"},
               {sea[0], sea[1]},
               {"BrindlecoveLoadingScreen.png 0", sea[2]},
               {"PA_WaterWaveupsidetheboat.png 3", "Water-Upper-LayerTransparent.png 2", "MS_Title.png 5",
                "MS_Play-btn_0000_Btn-Bubble.png 5", "MS_Sound on.png 5", "MS_Share.png 5"}})},
        {&LevelSelection::createScene,
         join({{"PA_Sky.png 0", "BrindlecoveLoadingScreen.png 0", "LShome.png 10"},
               sea,
               {"PA_WaterWaveupsidetheboat.png 1", "LS_BlackTransparent.png 3", "LSEasy.png 6",
                "LSHard.png 6"}})},
        {&LevelScreen::createScene,
         join({{"LShome.png 10", "BrindlecoveLoadingScreen.png 0", "LSSelectLevel.png 10", "PA_Sky.png 0"},
               sea,
               {"PA_WaterWaveupsidetheboat.png 1", "LS_BlackTransparent.png 3", "LSNext.png 10",
                "LSNext.png 10"},
               buttons})},
    };
    for (const auto& row : rows) {
        restart();
        engine().director().runWithScene(row.scene());
        Node* layer = engine().director().runningScene()->children()[0].get();
        SCOPED_TRACE(layer->className());
        std::vector<const Sprite*> laid;
        for (const auto& c : layer->children()) laid.push_back(dynamic_cast<const Sprite*>(c.get()));
        // The child list need not be in the order of adding, so the nodes are sorted by arrival.
        // No frame has run since the build, so no bubble or fish is among them, and each child is
        // expected to be a sprite.
        std::sort(laid.begin(), laid.end(), [](auto* a, auto* b) { return a->arrival() < b->arrival(); });
        List got;
        for (const Sprite* s : laid) got.push_back(s->image() + " " + std::to_string(s->localZ()));
        EXPECT_EQ(got, row.expected);
    }
}

// Behind the menus swim the menus' own kinds, each on a path across from
// its side, mirrored when it comes from the left; all eight reach their
// last point together.
TEST_F(MenuBackdrop, FishAreTheMenusKindsOnAPathFromTheirSide) {
    auto* m = show<MainScreen>();
    // Left ends of the bands, each 100 points wide, in which a fish must be at the start of each
    // leg. The loop below checks the first three; by the fourth the fish are gone.
    static constexpr float kFromRight[4] = {1450, 850, 250, -450};
    static constexpr float kFromLeft[4] = {-400, 200, 800, 1500};
    std::vector<const Sprite*> fish;
    bool sides[2] = {false, false};
    for (int i = 0; i < 8; ++i) {
        // Released by hand with no frame between, so all eight start together. Exactly one new
        // fish must appear each time.
        m->FishGenerate();
        for (const auto& c : m->children()) {
            auto* s = dynamic_cast<const Sprite*>(c.get());
            if (s && s->tag() >= 1 && std::find(fish.begin(), fish.end(), s) == fish.end()) fish.push_back(s);
        }
        ASSERT_EQ(fish.size(), std::size_t(i + 1));
    }
    for (int leg = 0; leg < 3; ++leg) {
        for (const Sprite* f : fish) {
            SCOPED_TRACE(f->tag());
            EXPECT_TRUE(model::releasedBy(f->tag(), model::kMenus));
            // It starts on its resting picture, then swims.
            if (leg == 0) {
                EXPECT_EQ(f->image(), model::restPicture(f->tag()));
            }
            const bool fromLeft = f->flipX();
            sides[fromLeft] = true;
            const float band = (fromLeft ? kFromLeft : kFromRight)[leg];
            EXPECT_GE(f->x(), band - 0.01f) << leg;
            EXPECT_LE(f->x(), band + 100.01f) << leg;
            EXPECT_GE(f->y(), 98.0f) << leg;
            EXPECT_LE(f->y(), 385.0f) << leg;
        }
        // One leg takes 4.5 s. Three make 810 frames or 13.5 s, the same time after which the
        // first fish leaves in the test of the releases.
        frames(270);
    }
    EXPECT_TRUE(sides[0] && sides[1]);  // both directions among the eight
    // A timed release also falls due in the last frame, but it still finds eight fish swimming, so
    // none is added and the count ends at 0.
    EXPECT_EQ(m->fishCount, 0);
    for (const auto& c : m->children()) EXPECT_FALSE(c->tag() >= 1 && c->tag() <= 6) << c->tag();
}

// The side comes from a generator of its own: the same main draws with the
// other side bit give the same kind at the same depth, from the other side.
TEST_F(MenuBackdrop, AFishsSideComesFromItsOwnGenerator) {
    auto* m = show<MainScreen>();
    // Copies of both generators before the first release, so the second can start from the same
    // state.
    const Random main = rng(Stream::Main), side = rng(Stream::Side);
    auto release = [&] {
        m->FishGenerate();
        const Sprite* newest = nullptr;
        // Keeps the last tagged child found, which is why the first fish has to be removed before
        // the second is released.
        for (const auto& c : m->children())
            if (auto* s = dynamic_cast<const Sprite*>(c.get()); s && s->tag() >= 1) newest = s;
        return newest;
    };
    const Sprite* a = release();
    ASSERT_NE(a, nullptr);
    // What is compared later is saved now, since the fish is about to be removed.
    const int kind = a->tag();
    const float depth = a->y();
    const bool flipped = a->flipX();
    const_cast<Sprite*>(a)->removeFromParent();
    frames(1);
    rng(Stream::Main) = main;
    // Peeks at the low bit the first release drew for its side, on a copy so that the saved state
    // stays as it was.
    const bool firstBit = (Random(side).next() & 1u) != 0;
    // Steps the generator on until the bit it would give next is the opposite one. Each look uses
    // a temporary copy, so the state put back still has that bit to give.
    Random other = side;
    while (((Random(other).next() & 1u) != 0) == firstBit) other.next();
    rng(Stream::Side) = other;
    const Sprite* b = release();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag(), kind);
    EXPECT_EQ(b->y(), depth);
    EXPECT_NE(b->flipX(), flipped);
}
