// The desktop kit plays a rewarded video the way a phone does: its screen
// covers the game (background), closes (foreground), and then the reward
// comes, each applied on the main thread; sharing names the picture.
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/KorvoHelper.h"
#include "engine/engine.h"
#include "engine/main_queue.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/jvm/jvm_support.h"

using namespace eng;

namespace {

jvalue millis(long long ms) {
    jvalue v{};
    v.j = ms;
    return v;
}

class DesktopKit : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetGlobals();
        jvmtest::kitCalls();
        progress().requestReward(currentMode, 9);
    }
    void TearDown() override {
        jvmtest::callStatic(jvmtest::kKit, "setRewardDelayMillis", "(J)V", {millis(1000)});
        jvmtest::callStatic(jvmtest::kKit, "setRewardedVideoAvailable", "(Z)V", {jvalue{.z = JNI_TRUE}});
        mainQueue().drain();
        resetGlobals();
        EngineTest::TearDown();
    }
    Settings& store() { return engine().settings(); }

    // What the game shows after each frame: paused, covered, rewarded.
    using State = std::tuple<bool, bool, bool>;
    State state() {
        return {engine().director().paused(), !engine().cover().empty(), store().getBool(kKeyHintAdded)};
    }
    // Waits (no frames) until the kit's thread has posted work; true when
    // it has, within three seconds.
    bool posted() {
        for (int i = 0; i < 3000 && mainQueue().pending() == 0; ++i) usleep(1000);
        return mainQueue().pending() != 0;
    }
};

}  // namespace

// Each step of the kit's thread only posts: nothing changes until the main
// thread runs a frame, and the steps come one at a time, in order.
TEST_F(DesktopKit, AVideoCoversTheGameThenTheGameComesBackThenTheRewardCounts) {
    jvmtest::callStatic(jvmtest::kKit, "setRewardDelayMillis", "(J)V", {millis(300)});
    AdMobAdsReward::showFullscreenVideoAd();
    std::vector<State> seen;
    State before = state();
    for (int step = 0; step < 3 && posted(); ++step) {
        EXPECT_EQ(mainQueue().pending(), 1u) << "step " << step;
        EXPECT_EQ(state(), before) << "step " << step;
        frames(1);
        seen.push_back(before = state());
    }
    EXPECT_EQ(seen, (std::vector<State>{{true, true, false}, {false, false, false}, {false, false, true}}));
    EXPECT_TRUE(store().getBool("Easy9"));
    EXPECT_FLOAT_EQ(engine().audio().musicVolume(), 1.0f);
}

TEST_F(DesktopKit, NoVideoToShowLeavesTheGameInFront) {
    jvmtest::callStatic(jvmtest::kKit, "setRewardDelayMillis", "(J)V", {millis(200)});
    jvmtest::callStatic(jvmtest::kKit, "setRewardedVideoAvailable", "(Z)V", {jvalue{.z = JNI_FALSE}});
    store().setBool(kKeyHintAdded, true);
    AdMobAdsReward::showFullscreenVideoAd();
    for (int i = 0; i < 400 && store().getBool(kKeyHintAdded); ++i) {
        frames(1);
        EXPECT_EQ(state(), State(false, false, store().getBool(kKeyHintAdded)));
        usleep(5000);
    }
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
    EXPECT_FALSE(store().getBool("Easy9"));
}

TEST_F(DesktopKit, ShareSaysInOneLineWhereThePictureIs) {
    std::string image = engine().writablePath() + "Image_Save_7.png";
    std::ofstream(image) << "png";
    jvmtest::CapturedOutput out;
    KorvoHelper::Sharing::Share("https://store/page", image.c_str());
    KorvoHelper::Sharing::Share("https://store/page", (engine().writablePath() + "gone.png").c_str());
    std::string text = out.finish();
    EXPECT_NE(text.find("\nShared: " + image + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nNothing shared: no picture at " + engine().writablePath() + "gone.png\n"),
              std::string::npos)
        << text;
}
