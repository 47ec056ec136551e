// The facade and the callbacks through the real Java side: what the kit
// and the activity receive, the natives the Java classes declare, and the
// rewarded-hint loop with the kit playing the ad network.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "bridge/KorvoHelper.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "engine/main_queue.h"
#include "menus/LevelScreen.h"
#include "app/GameApplication.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/facade_cases.h"
#include "tests/jvm/jvm_support.h"

using namespace eng;

namespace {

constexpr const char* kRewards = "korvo/systems/frameworks/AdMobReward/AdMobAdsRewards";

// Builds the text the kit records for a call, so that the two can be compared as whole strings: a
// method with arguments 1 and 2 gives "method(1, 2)", and one without arguments gives "method()".
std::string joined(const facade_cases::Case& c) {
    std::string s = std::string(c.method) + "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + c.args[i];
    return s + ")";
}

// A jvalue is a union, so the member written must be the one the Java signature names: z for "Z",
// i for "I" and j for "J". The signature is a separate string, so the compiler can't catch a
// mismatch.
jvalue z(bool b) {
    jvalue v{};
    v.z = b ? JNI_TRUE : JNI_FALSE;
    return v;
}
jvalue i32(int i) {
    jvalue v{};
    v.i = i;
    return v;
}
jvalue j64(long long j) {
    jvalue v{};
    v.j = j;
    return v;
}

// Gives each test fresh globals, empty call records and a real picture on disk. Calls into Java
// are seen at once through the kit's record, while work posted back from Java needs a frame before
// it shows in the settings.
class JvmBridge : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetGlobals();
        jni::clearCalls();
        // Called for its side effect: reading the kit's record empties it, so calls made before
        // this test don't turn up in its first comparison.
        jvmtest::kitCalls();
        image_ = engine().writablePath() + "Image_Save_1.png";
        // The file has to exist, because the activity looks for it on a share and records a
        // missing one differently.
        std::ofstream(image_) << "png";
    }
    void TearDown() override {
        // These settings live on the Java side and outlast the fixture. Tests that time the reward
        // count on the 1000 ms delay put back here.
        jvmtest::callStatic(jvmtest::kKit, "setRewardedVideoAvailable", "(Z)V", {z(true)});
        jvmtest::callStatic(jvmtest::kKit, "setRewardDelayMillis", "(J)V", {j64(1000)});
        // Drained before the globals are reset, so that no work posted by a kit thread is left
        // over for the next test's frames.
        mainQueue().drain();
        resetGlobals();
        EngineTest::TearDown();
    }
    Settings& store() { return engine().settings(); }
    // Tells a key that was never written from one stored as false, which getBool alone can't do.
    bool has(const std::string& key) { return store().entries().count(key) != 0; }
    // Runs frames (with real time passing) until done() or a few seconds.
    template <class F>
    double framesUntil(F done) {
        // The condition is tested before the first frame, so one that already holds returns 0.
        // Running out of time returns 5 seconds or more without failing the test, so callers must
        // check the condition or the time themselves.
        auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        while (!done() && elapsed < 5.0) {
            frames(1);
            // The kit pays out from its own thread after a real delay; frames alone would spin
            // through it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return elapsed;
    }
    std::string image_;
};

}  // namespace

TEST_F(JvmBridge, EveryFacadeCallReachesItsJavaMethod) {
    for (const auto& c : facade_cases::all(image_)) {
        jni::clearCalls();
        c.call();
        // Stops the test here if there isn't exactly one record, since the next line indexes it.
        ASSERT_EQ(jni::calls().size(), 1u) << c.what;
        EXPECT_TRUE(jni::calls()[0].reachedJava) << c.what;
        EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{joined(c)}) << c.what;
        EXPECT_FALSE(jvmtest::exceptionPending()) << c.what;
    }
    // The loop compares what Java received, not what it returned; this checks one returned value.
    EXPECT_FALSE(KorvoHelper::GooglePlayServices::isSignedIn());
    jvmtest::kitCalls();
}

// The application object the load hook made starts up against the real kit.
TEST_F(JvmBridge, StartUpReachesTheKitWithTheBannerAndBothPreloads) {
    ASSERT_NE(dynamic_cast<GameApplication*>(Application::instance()), nullptr);
    ASSERT_TRUE(engine().launch());
    EXPECT_EQ(jvmtest::kitCalls(),
              (std::vector<std::string>{"ShowBannerAd(0)", "PreLoadFullscreenAdAM()", "PreLoadVideoAd()"}));
    EXPECT_FALSE(jvmtest::exceptionPending());
}

TEST_F(JvmBridge, ShareSendsOnlyThePathAndTheActivityChecksTheFile) {
    KorvoHelper::Sharing::Share("https://store/page", image_.c_str());
    KorvoHelper::Sharing::Share("https://store/page", (engine().writablePath() + "gone.png").c_str());
    // Three texts go in but the kit gets two: the third is not passed on.
    KorvoHelper::Twitter::Tweet("first", "second", "third");
    EXPECT_EQ(jvmtest::kitCalls(),
              (std::vector<std::string>{"shareImage(" + image_ + ")",
                                        "shareImage(" + engine().writablePath() + "gone.png: no such file)",
                                        "TwitterTweet(first, second)"}));
    EXPECT_TRUE(log().contains("ShareImage"));
}

// The Java side calls each native it declares; each resolves to an export
// and only posts its work, which the next frame does.
TEST_F(JvmBridge, JavaNativesResolveAndTheirWorkWaitsForTheMainThread) {
    struct Native {
        const char* cls;
        const char* method;
        const char* sig;
        std::vector<jvalue> args;
    };
    const Native natives[] = {
        {"korvo/systems/frameworks/Vungle/VungleAds", "rewardedVideoWasViewedVungle", "(Z)V", {z(true)}},
        {"korvo/systems/frameworks/AdColony/AdColonyAds",
         "rewardedVideoWasViewedAdcolony",
         "(Z)V",
         {z(true)}},
        {"korvo/systems/frameworks/Chartboost/ChartBoostAds",
         "rewardVideowasViewedChartboost",
         "(Z)V",
         {z(true)}},
        {"korvo/systems/frameworks/AdMob/AdMobAds", "FullscreenAdPreloaded", "(Z)V", {z(true)}},
        {"korvo/systems/frameworks/Chartboost/ChartBoostAds", "FullscreenAdPreloaded", "(Z)V", {z(true)}},
        {jvmtest::kKit, "scaleUpView", "(I)V", {i32(3)}},
        {kActivityClass, "ScaleRunningView", "(Z)V", {z(false)}},
    };
    // All the natives are called before any frame runs, so the two checks below would catch one
    // that did its work at once on the calling thread.
    for (const auto& n : natives) jvmtest::callStatic(n.cls, n.method, n.sig, n.args);
    EXPECT_TRUE(store().entries().empty());
    EXPECT_TRUE(jvmtest::kitCalls().empty());
    frames(1);
    std::vector<std::string> lines;
    for (const auto& l : log().lines()) lines.push_back(l.text);
    // The whole log is compared, so seven calls must leave just these three lines. The same goes
    // for the single kit call and the single stored key below.
    EXPECT_EQ(lines, (std::vector<std::string>{"VideoAdFinished1", "VideoAdFinished1", "Call JNI"}));
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowFullscreenAdCB()"});
    EXPECT_FLOAT_EQ(store().getFloat(kKeyAdScaleRatio), 1.0f);
    EXPECT_EQ(store().entries().size(), 1u);
}

TEST_F(JvmBridge, RewardsFromJavaInHardThenNotAvailableThenScaleDown) {
    currentMode = 2;
    // giveReward carries no arguments, so the mode and level to unlock have to be stored first.
    // Mode 2 with level 7 gives the key "Hard7".
    progress().requestReward(currentMode, 7);
    store().flush();

    jvmtest::callStatic(kRewards, "giveReward", "()V");
    frames(1);
    EXPECT_TRUE(store().getBool("Hard7"));
    EXPECT_FALSE(has("Easy7"));
    EXPECT_TRUE(store().getBool(kKeyHintAdded));

    // A second reward before the grid took the first: same key, flag stays.
    jvmtest::callStatic(kRewards, "giveReward", "()V");
    frames(1);
    EXPECT_TRUE(store().getBool("Hard7"));
    EXPECT_TRUE(store().getBool(kKeyHintAdded));

    jvmtest::callStatic(kRewards, "rewardNotAvailable", "()V");
    frames(1);
    // The default of true matters: a missing key would read as true, so false proves that the flag
    // was stored as false.
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
    EXPECT_TRUE(store().getBool("Hard7"));

    // Scaling down must also work with no scene on screen, so this makes sure there is none.
    ASSERT_EQ(engine().director().runningScene(), nullptr);
    jvmtest::callStatic(jvmtest::kKit, "scaleDownView", "()V");
    frames(1);
    EXPECT_FALSE(store().getBool(kKeySaveIsAdLoaded, true));
    EXPECT_FALSE(has(kKeyAdScaleRatio));
    EXPECT_FALSE(has("Easy7"));
}

// The whole loop: the grid stores the level and asks for a video; the kit
// grants the reward about a second later from a thread of its own.
TEST_F(JvmBridge, RewardedVideoUnlocksTheLevelAboutASecondLater) {
    currentMode = 2;
    progress().requestReward(currentMode, 7);
    store().flush();
    AdMobAdsReward::showFullscreenVideoAd();
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowRewaredVideoAdAdmob()"});
    double waited = framesUntil([&] { return store().getBool(kKeyHintAdded); });
    EXPECT_TRUE(store().getBool(kKeyHintAdded));
    // The clock starts after the video was asked for, so a 1000 ms delay may measure slightly less
    // than a second. The upper bound lies below the 5 second limit of framesUntil, so a reward
    // that never comes fails too.
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.0);
    EXPECT_TRUE(store().getBool("Hard7"));
    EXPECT_FALSE(has("Easy7"));
    EXPECT_TRUE(log().contains("AdMobAdsReward::showRewardAd"));
}

TEST_F(JvmBridge, NoVideoAvailableLowersTheFlag) {
    // Raised beforehand so that the kit's answer has something to lower.
    store().setBool(kKeyHintAdded, true);
    progress().requestReward(currentMode, 3);
    jvmtest::callStatic(jvmtest::kKit, "setRewardedVideoAvailable", "(Z)V", {z(false)});
    AdMobAdsReward::showFullscreenVideoAd();
    framesUntil([&] { return !store().getBool(kKeyHintAdded, true); });
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
    EXPECT_FALSE(has("Easy3"));
}

// On screen, through real JNI: a locked level touched in the grid opens
// about a second later, when the kit's "video" has paid out.
TEST_F(JvmBridge, ALockedLevelInTheGridOpensAboutASecondAfterItsTouch) {
    currentMode = 2;
    engine().director().runWithScene(LevelScreen::createScene());
    frames(1);
    auto* grid = dynamic_cast<LevelScreen*>(engine().director().runningScene()->children()[0].get());
    ASSERT_NE(grid, nullptr);
    Sprite* button = grid->levelButtons[5];
    ASSERT_EQ(button->opacity(), 150);
    // A node's position is relative to its parent, so the parent converts it to the world
    // coordinates the tap uses.
    Vec2 at = button->parent()->toWorldSpace(button->position());
    tap(at.x, at.y);
    EXPECT_EQ(store().getInt(kKeyCurrentLevel), 5);
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowRewaredVideoAdAdmob()"});
    // Opacity 150 marked the button as locked; 255 shows that the grid itself has picked up the
    // reward, not just that it was stored.
    double waited = framesUntil([&] { return button->opacity() == 255; });
    EXPECT_EQ(button->opacity(), 255);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.0);
    EXPECT_TRUE(grid->levelLabels[5]->visible());
    EXPECT_TRUE(store().getBool("Hard5"));
    // With a grid on screen the flag is used up: it is lowered once the level opens, whereas
    // without one it stays raised.
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
}
