// Start-up, screen fitting, first launch and the lifecycle handlers.
#include "engine/engine.h"
#include "engine/jni.h"
#include "app/GameApplication.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"

using namespace eng;

namespace {

// Every test starts with default globals and starts the application itself through launch(), which
// a test may call several times. The data folder outlives such a relaunch, so settings saved by
// one launch are there for the next unless the test empties the folder.
class Shell : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetGlobals();
    }
    // A launch on a window of w x h in the given language.
    void launch(int w, int h, const std::string& lang = "en") {
        // The engine from SetUp or from the previous launch has to be down before boot() brings it
        // up with another window or language.
        engine().shutdown();
        boot(w, h, lang);
        resetGlobals();
        // Cleared just before the application is built, so jni::calls() afterwards holds only what
        // this start-up asked for.
        jni::clearCalls();
        app_ = std::make_unique<GameApplication>();
        // A failed ASSERT here returns from launch() only; the calling test still runs on.
        ASSERT_TRUE(engine().launch());
    }
    // Copies the text of every log line, so a comparison with a case also fails on an extra,
    // missing or reordered line.
    std::vector<std::string> logged() {
        std::vector<std::string> out;
        for (const auto& l : log().lines()) out.push_back(l.text);
        return out;
    }
    std::unique_ptr<GameApplication> app_;
};

}  // namespace

TEST_F(Shell, FitsTheDesignAreaAndLogsTheDeviceClass) {
    struct Case {
        int w, h;
        Size design;
        std::vector<std::string> lines;
    } cases[] = {
        {1024, 768, {1024, 768}, {"Landscape"}},
        {1280, 720, {1024, 768}, {"Landscape"}},
        {480, 320, {1024, 768}, {"Landscape", "Iphone 4s"}},
        {320, 568, {768, 1024}, {"Portrait", "Iphone 5"}},
        {1920, 1080, {1024, 768}, {"Landscape", "Iphone 6 plus"}},
        {800, 800, {768, 1024}, {"Portrait"}},
    };
    // A frame wider than it is high gets the 1024 x 768 design area; the square 800 x 800 counts
    // as portrait. Sizes such as 1280 x 720 expect no second line.
    for (const auto& c : cases) {
        launch(c.w, c.h);
        EXPECT_EQ(engine().view().design, c.design) << c.w << "x" << c.h;
        EXPECT_EQ(logged(), c.lines) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(engine().view().contentScale, 1.0f);
        // This is 1/60 of a second as a float, hence the cast before comparing.
        EXPECT_FLOAT_EQ(static_cast<float>(engine().view().frameInterval), 0.016666668f);
        EXPECT_TRUE(wideLayout);
        EXPECT_FLOAT_EQ(wideOffset, 120.0f);
        EXPECT_FLOAT_EQ(engine().settings().getFloat(kKeyAdScaleRatio, 0), 1.0f);
        EXPECT_STREQ(engine().director().runningScene()->className(), "SplashScreen");
        EXPECT_EQ(engine().audio().music(), "BgMusicRipplecord.mp3");
        EXPECT_TRUE(engine().audio().musicLoop());
    }
}

TEST_F(Shell, FirstLaunchStoresTheLanguageAndLaterLaunchesKeepIt) {
    struct Case {
        const char* lang;
        int index;
    } cases[] = {{"nb", 10}, {"en", 10}, {"ja", 4}, {"zh", 0}, {"es", 8}};
    // Each case empties the folder first, so it counts as a first launch. "nb" expects the same
    // index as "en".
    for (const auto& c : cases) {
        engine().shutdown();  // lets go of the folder's lock: Windows removes no open file
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        launch(1024, 768, c.lang);
        EXPECT_EQ(currentLanguage, c.index) << c.lang;
        EXPECT_TRUE(engine().settings().getBool(kKeyGameLaunchFirstTime, false));
        // The fallback -1 matches no case, so a key that was never written fails.
        EXPECT_EQ(engine().settings().getInt(kKeyCurrentLanguage, -1), c.index);
    }
    // The last install is Spanish; the device now says Japanese.
    launch(1024, 768, "ja");
    // The folder was not emptied this time, so the stored 8 wins over the 4 a first launch in
    // Japanese would store.
    EXPECT_EQ(currentLanguage, 8);
}

// The banner and both preloads, in order and nothing else; and every key
// start-up writes is on disk, as a killed process would leave it.
TEST_F(Shell, StartUpAsksForTheBannerAndBothPreloadsAndFlushesItsKeys) {
    launch(1024, 768, "ja");
    struct Want {
        const char* method;
        const char* signature;
        std::vector<std::string> args;
    };
    const Want want[] = {
        {"ShowBannerAd", "(I)V", {"0"}}, {"PreLoadFullscreenAdAM", "()V", {}}, {"PreLoadVideoAd", "()V", {}}};
    auto calls = jni::calls();
    // Asserted, not expected, because the loop below indexes want by the position of each call.
    ASSERT_EQ(calls.size(), std::size(want));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].classPath, "korvo/systems/framework/KorvoFrameworkFunctions") << i;
        EXPECT_EQ(calls[i].method, want[i].method) << i;
        EXPECT_EQ(calls[i].signature, want[i].signature) << i;
        EXPECT_EQ(calls[i].args, want[i].args) << i;
    }
    // A separate Settings object reads the folder while the engine is still running, so values
    // held only in the engine's memory would not be seen. Each fallback differs from the value
    // wanted.
    Settings disk;
    disk.load(dataDir_);
    EXPECT_TRUE(disk.getBool(kKeyGameLaunchFirstTime, false));
    EXPECT_EQ(disk.getInt(kKeyCurrentLanguage, -1), 4);
    EXPECT_FLOAT_EQ(disk.getFloat(kKeyAdScaleRatio, 0.0f), 1.0f);
}

TEST_F(Shell, BackgroundSilencesAndForegroundRestoresOnlyWithSoundOn) {
    launch(1024, 768);
    auto& a = engine().audio();
    engine().enterBackground();
    EXPECT_TRUE(engine().director().paused());
    EXPECT_EQ(a.musicVolume(), 0.0f);
    EXPECT_EQ(a.effectsVolume(), 0.0f);
    EXPECT_EQ(a.music(), "BgMusicRipplecord.mp3");  // silenced, not stopped
    engine().enterForeground();
    EXPECT_FALSE(engine().director().paused());
    EXPECT_EQ(a.musicVolume(), 1.0f);
    EXPECT_EQ(a.effectsVolume(), 1.0f);

    // With sound off the volumes are already zero, and coming back to the foreground must not
    // raise them to 1.
    soundOn = false;
    a.setMusicVolume(0);
    a.setEffectsVolume(0);
    engine().enterBackground();
    engine().enterForeground();
    EXPECT_EQ(a.musicVolume(), 0.0f);
    EXPECT_EQ(a.effectsVolume(), 0.0f);
}
