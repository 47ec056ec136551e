// The bridge without a JVM: what the facade records, the exported
// callbacks and the rewarded hint, the runner's verbs, the audio toggles.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/KorvoBridge.h"
#include "bridge/KorvoHelper.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "engine/main_queue.h"
#include "engine/runner.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/facade_cases.h"

using namespace eng;

namespace {

// A symbol the game library exports, as the JVM would find it.
void* exportedSymbol(const char* name) {
#ifdef _WIN32
    // The game links into the executable there.
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name));
#else
    // RTLD_DEFAULT searches the libraries loaded in the process, and dlsym sees dynamic symbols
    // only, so an export with hidden visibility comes back null.
    return dlsym(RTLD_DEFAULT, name);
#endif
}

constexpr const char* kGive = "Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward";
constexpr const char* kNoReward =
    "Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable";
constexpr const char* kScaleDown = "Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleDownView";

// Calls an export through the callback table with a null environment and a null class or object. A
// failed ASSERT_NE leaves only this helper, so the test that called it carries on.
void fire(const char* name, jint arg = 0) {
    const ExportedCallback* cb = findExportedCallback(name);
    ASSERT_NE(cb, nullptr) << name;
    cb->call(nullptr, nullptr, arg);
}

// Starts each test with the globals at their starting values and an empty record of Java calls, so
// that a test can compare whole lists and counts.
class Bridge : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetGlobals();
        jni::clearCalls();
    }
    void TearDown() override {
        // Work still posted is run before anything is reset, because a late callback could
        // otherwise write globals or settings after the reset and reach the next test.
        mainQueue().drain();
        runner::resetExtensions();
        resetGlobals();
        EngineTest::TearDown();
    }
    Settings& store() { return engine().settings(); }
    // Tells a key that was never written from one stored as false, which getBool with a default
    // can't do alone.
    bool has(const std::string& key) { return store().entries().count(key) != 0; }
    // What a fresh process would read back from disk.
    Settings reloaded() {
        // A second Settings object reads the same folder, so it sees what has been saved and not
        // what the engine holds in memory.
        Settings s;
        s.load(dataDir_);
        return s;
    }
    // Puts a plain layer in a new scene and runs one frame so that the scene is the running one.
    // The scene owns the layer; the pointer returned is good only while that scene lives.
    Layer* runLayer() {
        auto scene = Scene::create();
        auto layer = std::make_unique<Layer>();
        layer->init();
        Layer* l = scene->add(std::move(layer));
        engine().director().replaceScene(std::move(scene));
        frames(1);
        return l;
    }
};

}  // namespace

namespace {

// Every value the process shares, as the dump names it.
struct SharedValues {
    // sharedNow() fills these fields by position, so a field added or moved here needs the same
    // change there. The comparison is exact, also for the float.
    int mode, level, pointsTarget, fishLeft, language;
    bool sound, wide, adLoaded;
    float offset;
    bool operator==(const SharedValues&) const = default;
};

SharedValues sharedNow() {
    return {currentMode,
            latestPlay().level().number,
            latestPlay().pointsTarget(),
            latestTargetPlay().fishLeft,
            currentLanguage,
            soundOn,
            wideLayout,
            fullscreenAdLoaded,
            wideOffset};
}

// Taken before any test runs: what this process started with.
const SharedValues kAtStart = sharedNow();

}  // namespace

// Tests and a new run start from the values the process started with,
// whatever a play and start-up changed.
TEST(Globals, ResetBringsBackTheValuesTheProcessStartedWith) {
    currentMode = model::kHard;
    // Flipping the flags, instead of setting them, makes them differ from the start whatever the
    // start was.
    soundOn = !soundOn;
    wideLayout = !wideLayout;
    wideOffset = 120.0f;
    currentLanguage = 3;
    fullscreenAdLoaded = !fullscreenAdLoaded;
    // Level 8 is even and level 9 odd, so noting 9 moves latestPlay() on but leaves
    // latestTargetPlay() at 8. The reset has to clear both.
    notePlay(std::make_shared<model::PlaySession>(model::Level{model::kHard, 8}));
    notePlay(std::make_shared<model::PlaySession>(model::Level{model::kHard, 9}));
    EXPECT_EQ(latestPlay().level().number, 9);
    EXPECT_EQ(latestTargetPlay().level().number, 8);
    // Without this check the test would also pass if none of the changes above had taken effect.
    EXPECT_FALSE(sharedNow() == kAtStart);
    resetGlobals();
    EXPECT_TRUE(sharedNow() == kAtStart);
}

// Without a JVM every facade call is a no-op, but the record shows exactly
// what would have been sent.
TEST_F(Bridge, EveryFacadeCallRecordsItsJavaCallAndReachesNothing) {
    for (const auto& c : facade_cases::all("/tmp/shot.png")) {
        // The record is emptied before each case, so the single call found afterwards belongs to
        // this case.
        jni::clearCalls();
        c.call();
        auto calls = jni::calls();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].classPath, c.classPath) << c.what;
        EXPECT_EQ(calls[0].method, c.method) << c.what;
        EXPECT_EQ(calls[0].signature, c.signature) << c.what;
        EXPECT_EQ(calls[0].args, c.args) << c.what;
        EXPECT_FALSE(calls[0].reachedJava) << c.what;
    }
    EXPECT_FALSE(KorvoHelper::GooglePlayServices::isSignedIn());
}

TEST_F(Bridge, NoOpOperationsCallNothingAndChangeNothing) {
    // The operations are run together and then checked against the three places where an effect
    // could show: the Java record, the settings and the ad flag.
    for (const auto& op : facade_cases::noOps()) op();
    EXPECT_TRUE(jni::calls().empty());
    EXPECT_TRUE(store().entries().empty());
    EXPECT_FALSE(fullscreenAdLoaded);
}

TEST_F(Bridge, ChangeAdStatusOnlyStoresTheFlag) {
    KorvoHelper::AdMob::changeAdStatus(true);
    EXPECT_TRUE(fullscreenAdLoaded);
    EXPECT_TRUE(KorvoHelper::AdMob::isFullAdLoaded());
    KorvoHelper::AdMob::changeAdStatus(false);
    EXPECT_FALSE(fullscreenAdLoaded);
    EXPECT_TRUE(jni::calls().empty());
}

// The texts and their order are compared exactly, and each of the three calls also leaves one Java
// call in the record.
TEST_F(Bridge, FacadeLogLinesComeFirst) {
    AdMobAdsReward::showFullscreenVideoAd();
    KorvoHelper::Sharing::Share("link", "/tmp/a.png");
    KorvoHelper::Sharing::addImageToGallery("/tmp/a.png");
    std::vector<std::string> texts;
    for (const auto& l : log().lines()) texts.push_back(l.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"AdMobAdsReward::showRewardAd", "ShareImage", "addImageToGallery"}));
    ASSERT_EQ(jni::calls().size(), 3u);
    // JNI finds a method by its exact name, so this spelling has to be the one the Java class
    // declares.
    EXPECT_EQ(jni::calls()[0].method, "ShowRewaredVideoAdAdmob");
}

TEST_F(Bridge, EveryExportIsADynamicSymbolUnderItsJniName) {
    std::string activity = kActivityClass;
    // An exported JNI name joins package and class with underscores where the class path has
    // slashes: a/b/C becomes a_b_C.
    std::replace(activity.begin(), activity.end(), '/', '_');
    const std::vector<std::string> names = {
        kGive,
        kNoReward,
        "Java_korvo_systems_frameworks_Vungle_VungleAds_rewardedVideoWasViewedVungle",
        "Java_korvo_systems_frameworks_AdColony_AdColonyAds_rewardedVideoWasViewedAdcolony",
        "Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_rewardVideowasViewedChartboost",
        "Java_korvo_systems_frameworks_AdMob_AdMobAds_FullscreenAdPreloaded",
        "Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_FullscreenAdPreloaded",
        "Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleUpView",
        kScaleDown,
        "Java_" + activity + "_ScaleRunningView",
    };
    // The equal size makes the list complete in both directions: an export added to the table must
    // be added here as well.
    ASSERT_EQ(exportedCallbacks().size(), names.size());
    for (const auto& n : names) {
        // The first lookup is the table that fire() uses, the second the symbol the JVM would bind
        // to; an entry can be in one and be lacking in the other.
        EXPECT_NE(findExportedCallback(n.c_str()), nullptr) << n;
        EXPECT_NE(exportedSymbol(n.c_str()), nullptr) << n;
    }
#ifndef _WIN32  // no Java side on Windows: nothing loads the game as a library there
    EXPECT_NE(exportedSymbol("JNI_OnLoad"), nullptr);
    EXPECT_NE(exportedSymbol("Java_quillmoor_desktop_DesktopLauncher_run"), nullptr);
#endif
}

// The exports only post: nothing changes until the main thread's next frame.
TEST_F(Bridge, RewardInHardWritesTheHardKeyOnTheNextFrame) {
    currentMode = 2;
    progress().requestReward(currentMode, 7);
    // The ask is saved beforehand, so what reloaded() finds at the end was written out by the
    // frame that handled the reward, with no flush from the test.
    store().flush();
    fire(kGive);
    // The callback has returned by now, yet neither key exists: its work waits in the main queue
    // until a frame runs.
    EXPECT_FALSE(has("Hard7"));
    EXPECT_FALSE(has(kKeyHintAdded));
    frames(1);
    EXPECT_TRUE(store().getBool("Hard7"));
    EXPECT_FALSE(has("Easy7"));
    EXPECT_TRUE(store().getBool(kKeyHintAdded));
    Settings disk = reloaded();
    EXPECT_TRUE(disk.getBool("Hard7"));
    EXPECT_TRUE(disk.getBool(kKeyHintAdded));
}

// Files of earlier versions hold the mode of the ask beside "CurrentLevel".
// Nothing reads it: a new ask writes the level alone, the reward opens the
// level in the mode it was asked in, and the old key is left as it was.
TEST_F(Bridge, AFileWithTheOldModeOfTheAskStillReadsAndKeepsIt) {
    store().setInt("CurrentLevelMode", 2);
    store().setInt(kKeyCurrentLevel, 9);
    store().flush();
    frames(1);
    Settings old = reloaded();
    EXPECT_EQ(old.getInt("CurrentLevelMode"), 2);
    // The old key says 2 and the new ask is for easy. Were the old key still read, the reward
    // would open Hard5 instead of Easy5.
    currentMode = model::kEasy;
    progress().requestReward(currentMode, 5);
    fire(kGive);
    frames(1);
    EXPECT_TRUE(store().getBool("Easy5"));
    EXPECT_FALSE(has("Hard5"));
    Settings disk = reloaded();
    // The new ask replaced level 9 by 5 in the file, while the old mode beside it still says 2.
    EXPECT_EQ(disk.getInt(kKeyCurrentLevel), 5);
    EXPECT_EQ(disk.getInt("CurrentLevelMode"), 2);
}

namespace {

// One row of the reward table: what is asked for, which exports then fire in which order, and what
// the settings and the log hold afterwards.
struct RewardCase {
    const char* name;
    int askMode, askLevel;  // level 0: no ask in this run
    // Set after the ask, so a row can change mode between the ask and the reward; the level must
    // still open in askMode.
    int modeAtReward;
    std::vector<const char*> exports;
    std::vector<std::string> unlocked;  // every unlock key afterwards
    // Three outcomes are told apart: true, false, and a key that nobody wrote.
    std::optional<bool> hint;           // empty: never written
    int ignored;                        // rewards logged and ignored
};
// In RewardTwice the first reward uses up the ask and writes Hard7; the second finds no ask, so it
// is logged as ignored and that count is 1. In RewardAfterAModeChange the ask was made in mode 2,
// so Hard3 opens although mode 1 is current.
const RewardCase kRewards[] = {
    {"TheNormalPath", 1, 7, 1, {kGive}, {"Easy7"}, true, 0},
    {"AnyModeButOneIsHard", 3, 4, 3, {kGive}, {"Hard4"}, true, 0},
    {"NothingAskedFor", 0, 0, 1, {kGive}, {}, std::nullopt, 1},
    {"RewardTwice", 2, 7, 2, {kGive, kGive}, {"Hard7"}, true, 1},
    // "Not available" only lowers the flag; the network may still pay.
    {"RewardAfterNoReward", 2, 3, 2, {kNoReward, kGive}, {"Hard3"}, true, 0},
    {"NoRewardThenTwoRewards", 2, 3, 2, {kNoReward, kGive, kGive}, {"Hard3"}, true, 1},
    {"NoRewardAfterAReward", 2, 7, 2, {kGive, kNoReward}, {"Hard7"}, false, 0},
    {"RewardAfterAModeChange", 2, 3, 1, {kGive}, {"Hard3"}, true, 0},
};

class Reward : public Bridge, public ::testing::WithParamInterface<RewardCase> {};

}  // namespace

// Only a video asked for in this run, and not yet paid, pays out; any
// other reward is logged and writes nothing.
TEST_P(Reward, CountsOnlyForTheVideoAskedForInThisRun) {
    const RewardCase& c = GetParam();
    // The ignored rewards are counted from the log below, so lines written during set-up must not
    // be in it.
    log().clear();
    currentMode = c.askMode;
    if (c.askLevel != 0) progress().requestReward(c.askMode, c.askLevel);
    currentMode = c.modeAtReward;
    for (const char* e : c.exports) fire(e);
    // One frame runs everything fired above in the order it was posted. That is why a reward
    // followed by "not available" leaves the hint false, and the other way round leaves it true.
    frames(1);
    // All unlock keys are gathered, not just the expected one, so a level opened in the wrong mode
    // as well would fail the comparison.
    std::vector<std::string> unlocked;
    for (const auto& [key, value] : store().entries())
        if (model::isUnlockKey(key)) unlocked.push_back(key);
    EXPECT_EQ(unlocked, c.unlocked);
    // The default handed to getBool is the opposite of what is expected, so a missing key fails
    // instead of passing by its default.
    if (c.hint)
        EXPECT_EQ(store().getBool(kKeyHintAdded, !*c.hint), *c.hint);
    else
        EXPECT_FALSE(has(kKeyHintAdded));
    int ignored = 0;
    for (const auto& l : log().lines()) ignored += l.text == "reward with no video asked for; ignored";
    EXPECT_EQ(ignored, c.ignored);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits only, with no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, Reward, ::testing::ValuesIn(kRewards),
                         [](const auto& info) { return std::string(info.param.name); });

// A video refused, then the game quits; in the next run a stray reward
// finds the old ask in the file and must not open it.
TEST_F(Bridge, ARewardInALaterRunOpensNothing) {
    currentMode = 2;
    progress().requestReward(2, 3);
    fire(kNoReward);
    frames(1);
    // The reset forgets the ask held in memory but leaves the file alone: level 3 is still stored
    // below, and that alone must not be enough to open it.
    progress().reset();  // the next run
    fire(kGive);
    frames(1);
    EXPECT_EQ(store().getInt(kKeyCurrentLevel), 3);
    EXPECT_FALSE(has("Hard3"));
    EXPECT_FALSE(reloaded().getBool("Hard3", false));
}

TEST_F(Bridge, ScaleDownWithoutARunningSceneWritesOnlyTheAdFlag) {
    // The next check rests on this: with a scene running, the scale ratio would be written too and
    // there would be two keys.
    ASSERT_EQ(engine().director().runningScene(), nullptr);
    fire(kScaleDown);
    frames(1);
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_TRUE(has(kKeySaveIsAdLoaded));
    // The default is true, so only a stored false passes.
    EXPECT_FALSE(store().getBool(kKeySaveIsAdLoaded, true));
    EXPECT_FALSE(reloaded().getBool(kKeySaveIsAdLoaded, true));
}

TEST_F(Bridge, ScaleDownScalesTheRunningSceneBackInHalfASecond) {
    runLayer();
    Scene* scene = engine().director().runningScene();
    scene->setScale(0.5f);
    store().setBool(kKeySaveIsAdLoaded, true);
    fire(kScaleDown);
    frames(1);
    EXPECT_FALSE(store().getBool(kKeySaveIsAdLoaded, true));
    // The ratio is stored as 1 in the first frame, while the scene itself is still growing towards
    // it.
    EXPECT_FLOAT_EQ(store().getFloat(kKeyAdScaleRatio), 1.0f);
    // After 16 frames in all the scale must lie strictly between 0.5 and 1, which rules out a
    // jump; after 32 it must have arrived.
    frames(15);
    EXPECT_GT(scene->scaleX(), 0.5f);
    EXPECT_LT(scene->scaleX(), 1.0f);
    frames(16);
    EXPECT_FLOAT_EQ(scene->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
}

TEST_F(Bridge, OtherCallbacks) {
    fire("Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleUpView", 5);
    fire("Java_korvo_systems_frameworks_Vungle_VungleAds_rewardedVideoWasViewedVungle", 1);
    fire("Java_korvo_systems_frameworks_AdColony_AdColonyAds_rewardedVideoWasViewedAdcolony", 1);
    fire("Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_rewardVideowasViewedChartboost", 1);
    fire("Java_korvo_systems_frameworks_AdMob_AdMobAds_FullscreenAdPreloaded", 1);
    fire("Java_quillmoor_app_AppActivity_ScaleRunningView", 1);
    // Even the log lines are posted work, so six callbacks leave no trace before the frame.
    EXPECT_TRUE(log().lines().empty());
    fire("Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_FullscreenAdPreloaded", 1);
    EXPECT_TRUE(jni::calls().empty());
    frames(1);

    std::vector<std::string> texts;
    for (const auto& l : log().lines()) texts.push_back(l.text);
    // Seven callbacks ran and three lines came out. The list is exact, so a callback that starts
    // or stops logging fails here.
    EXPECT_EQ(texts, (std::vector<std::string>{"VideoAdFinished1", "VideoAdFinished1", "Call JNI"}));
    // Viewed callbacks grant nothing; scale-up writes only its ratio.
    ASSERT_EQ(store().entries().size(), 1u);
    EXPECT_FLOAT_EQ(store().getFloat(kKeyAdScaleRatio), 1.0f);
    // The preloaded Chartboost ad is shown at once, from the main thread.
    ASSERT_EQ(jni::calls().size(), 1u);
    EXPECT_EQ(jni::calls()[0].method, "ShowFullscreenAdCB");
}

TEST_F(Bridge, BridgeStatics) {
    Audio& audio = engine().audio();
    // Pausing the view stops music and effects together, and resuming it starts both again, with
    // no frame needed in between.
    KorvoBridge::ViewPause();
    EXPECT_TRUE(audio.musicPaused());
    EXPECT_TRUE(audio.effectsPaused());
    KorvoBridge::ViewResume();
    EXPECT_FALSE(audio.musicPaused());
    EXPECT_FALSE(audio.effectsPaused());
    KorvoBridge::adColonyVideoCompleted();
    KorvoBridge::saveToGallery("/tmp/g.png");
    std::vector<std::string> texts;
    for (const auto& l : log().lines()) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"View Pause", "View Resume", "Video Completed",
                                               "addImageToGallery"}));
    // Five bridge functions have a visible effect in this test, but only saveToGallery asks Java
    // for something; the others are done on the native side.
    ASSERT_EQ(jni::calls().size(), 1u);
    EXPECT_EQ(jni::calls()[0].classPath, kActivityClass);
    EXPECT_EQ(jni::calls()[0].args, std::vector<std::string>{"/tmp/g.png"});

    // The director is paused by hand so that the resume in ShareCallback can be seen.
    engine().director().pause();
    KorvoBridge::ShareCallback();
    EXPECT_FALSE(engine().director().paused());
    KorvoBridge::FailedToLoadVideo();
    // The false is there without a frame: this function writes at once, unlike the exported
    // callbacks, which post.
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
}

TEST_F(Bridge, RunnerVerbsParseTheirArgumentsAndCallFromAnotherThread) {
    // Adds the verbs used below to the script parser; TearDown takes them out again through
    // resetExtensions().
    bridge_register_runner_hooks();
    std::vector<runner::ScriptEvent> events;
    std::string err;
    // Each line breaks one rule: a word after a verb that takes none, a callback without a name or
    // with an unknown one, an argument for a callback that has none, a value that is not a
    // boolean, and a word too many.
    for (const char* bad :
         {"1 reward now", "1 no-reward x", "1 callback", "1 callback Nope",
          "1 callback Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward true",
          "1 callback Java_quillmoor_app_AppActivity_ScaleRunningView maybe",
          "1 callback Java_quillmoor_app_AppActivity_ScaleRunningView true x"}) {
        EXPECT_FALSE(runner::parseScript(bad, "s", events, err)) << bad;
        EXPECT_EQ(err.rfind("s:1: ", 0), 0u) << err;
    }

    currentMode = 2;
    progress().requestReward(currentMode, 5);
    ASSERT_TRUE(
        runner::parseScript("1 reward\n"
                            "2 no-reward\n"
                            "3 callback Java_quillmoor_app_AppActivity_ScaleRunningView true\n"
                            "4 callback " +
                                std::string(kScaleDown) + "\n",
                            "s", events, err))
        << err;
    // The same vector went through the failed parses above, so a size of 4 also shows that they
    // left no events in it.
    ASSERT_EQ(events.size(), 4u);
    // The events are run by hand, so their times in the script play no part; the effect still
    // needs the frame that follows.
    events[0].run();
    frames(1);
    EXPECT_TRUE(store().getBool("Hard5"));
    EXPECT_TRUE(store().getBool(kKeyHintAdded));
    events[1].run();
    frames(1);
    // The reward above had stored true, so false here shows that the second event overwrote it.
    EXPECT_FALSE(store().getBool(kKeyHintAdded, true));
    events[2].run();
    events[3].run();
    frames(1);
    EXPECT_TRUE(log().contains("Call JNI"));
    EXPECT_TRUE(has(kKeySaveIsAdLoaded));
}

TEST_F(Bridge, DumpListsJavaCalls) {
    bridge_register_runner_hooks();
    // The signature's J is a Java long. The record keeps arguments as text, so the score appears
    // in the dump as the string "-1" and not as a number.
    KorvoHelper::GooglePlayServices::submitScore("board", -1L);
    nlohmann::json j = runner::snapshot();
    ASSERT_TRUE(j.contains("java_calls"));
    ASSERT_EQ(j["java_calls"].size(), 1u);
    const auto& c = j["java_calls"][0];
    EXPECT_EQ(c["class"], "korvo/systems/framework/KorvoFrameworkFunctions");
    EXPECT_EQ(c["method"], "submitScore");
    EXPECT_EQ(c["signature"], "(Ljava/lang/String;J)V");
    EXPECT_EQ(c["args"], nlohmann::json::array({"board", "-1"}));
    EXPECT_EQ(c["reached_java"], false);
}

TEST_F(Bridge, CallRecordKeepsTheLatestThousand) {
    // With a cap of 1000, the 1005 calls push out the five oldest, 0 to 4. The record then runs
    // from "5" to "1004", oldest first, while callsRecorded() goes on counting the dropped ones.
    for (int i = 0; i < 1005; ++i) KorvoHelper::AdMob::showBannerAd(i);
    auto calls = jni::calls();
    ASSERT_EQ(calls.size(), jni::kCallRecordCap);
    EXPECT_EQ(calls.front().args[0], "5");
    EXPECT_EQ(calls.back().args[0], "1004");
    EXPECT_EQ(jni::callsRecorded(), 1005u);
}

// --- the audio toggles and their button ---

namespace {

// Adds a running layer to hold the buttons and clears the picture names. Those are static, shared
// by all KorvoHelper::UI objects, so a set swapped in one test would otherwise still be swapped in
// the next.
class Toggles : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        for (auto* s : {&KorvoHelper::UI::Audio::onButtonString, &KorvoHelper::UI::Audio::offButtonString,
                        &KorvoHelper::UI::Music::onButtonString, &KorvoHelper::UI::Music::offButtonString,
                        &KorvoHelper::UI::SoundEffects::onButtonString,
                        &KorvoHelper::UI::SoundEffects::offButtonString})
            s->clear();
        layer = runLayer();
    }
    // Taps the button at its own position, which is its middle; this works as long as the layer is
    // neither moved nor scaled.
    void release(Button* b) { tap(b->x(), b->y()); }
    Layer* layer = nullptr;
};

}  // namespace

TEST_F(Toggles, AllAudioToggleMutesThenRestoresMusicToPointSix) {
    KorvoHelper::UI ui;
    ui.AddAudioToggle("on.png", "onP.png", "off.png", "offP.png", layer, 0);
    ASSERT_NE(ui.audioButton, nullptr);
    EXPECT_EQ(ui.audioButton->parent(), layer);
    EXPECT_EQ(ui.audioButton->localZ(), 10000);
    Audio& audio = engine().audio();
    // Both volumes start at 1, so the 0.6 found after the second tap can't be the old music volume
    // brought back: it is a fixed level.
    audio.setMusicVolume(1.0f);
    audio.setEffectsVolume(1.0f);

    release(ui.audioButton);
    EXPECT_EQ(audio.musicVolume(), 0.0f);
    EXPECT_EQ(audio.effectsVolume(), 0.0f);
    EXPECT_EQ(ui.audioButton->normalImage(), "off.png");
    EXPECT_EQ(ui.audioButton->pressedImage(), "offP.png");
    // The toggle swaps the on and off names themselves, so once muted the off name holds the
    // picture for switching back on.
    EXPECT_EQ(KorvoHelper::UI::Audio::offButtonString, "on.png");

    release(ui.audioButton);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
    EXPECT_EQ(ui.audioButton->normalImage(), "on.png");
    EXPECT_EQ(ui.audioButton->pressedImage(), "onP.png");
    // Volumes only: nothing stored, sound flag untouched.
    EXPECT_TRUE(store().entries().empty());
    EXPECT_TRUE(soundOn);
}

TEST_F(Toggles, MusicAndEffectsTogglesTouchOnlyTheirOwnVolume) {
    KorvoHelper::UI ui;
    ui.AddMusicToggle("m1", "m2", "m3", "m4", layer, 1);
    ui.AddSoundEffectsToggle("s1", "s2", "s3", "s4", layer, 2);
    Audio& audio = engine().audio();
    // The start values are unusual on purpose of the check: music comes back at 1, not at 0.3, so
    // the toggle doesn't remember the volume it muted.
    audio.setMusicVolume(0.3f);
    audio.setEffectsVolume(0.8f);
    release(ui.musicButton);
    EXPECT_EQ(audio.musicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.8f);
    release(ui.musicButton);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
    release(ui.soundEffectsButton);
    EXPECT_EQ(audio.effectsVolume(), 0.0f);
    // Muting the effects must leave the music at the 1 it was just given.
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
    release(ui.soundEffectsButton);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
}

TEST_F(Toggles, OnlyAReleaseOnTheButtonToggles) {
    KorvoHelper::UI ui;
    ui.AddMusicToggle("m1", "m2", "m3", "m4", layer, 3);
    Button* b = ui.musicButton;
    engine().audio().setMusicVolume(1.0f);
    touch(InputEvent::Kind::TouchDown, b->x(), b->y());
    frames(1);
    EXPECT_EQ(b->image(), "m2");  // pressed picture while held
    // A move of one unit stays on the button, so the touch is still held when it is then lifted
    // far from the top right corner.
    touch(InputEvent::Kind::TouchMove, b->x() + 1, b->y());
    frames(1);
    touch(InputEvent::Kind::TouchUp, 500, 400);  // lifted outside: cancelled
    frames(1);
    EXPECT_EQ(b->image(), "m1");
    // Neither the volume nor the shared names have changed, so the cancelled touch did no half of
    // a toggle.
    EXPECT_FLOAT_EQ(engine().audio().musicVolume(), 1.0f);
    EXPECT_EQ(KorvoHelper::UI::Music::onButtonString, "m1");
}

namespace {

// Where a toggle made for a corner stands, and which corner it reports;
// a number that names no corner leaves it at the origin and reads as the
// top right.
struct CornerCase {
    const char* name;
    // From 0 to 3 the lowest bit means right and the next one top, so 2 is the top left and 3 the
    // top right.
    int corner;
    bool right, top;
    bool placed;
};
// The last row expects two different things of 4: the button stays at the origin, as placed is
// false, but GetScreenCorner answers with the top right, as right and top are true.
const CornerCase kCorners[] = {
    {"BottomLeft", 0, false, false, true}, {"BottomRight", 1, true, false, true},
    {"TopLeft", 2, false, true, true},     {"TopRight", 3, true, true, true},
    {"NoCorner", 4, true, true, false},
};

class ToggleCorner : public Toggles, public ::testing::WithParamInterface<CornerCase> {};

}  // namespace

TEST_P(ToggleCorner, StandsInItsCornerAndReportsIt) {
    const CornerCase& c = GetParam();
    KorvoHelper::UI u;
    u.AddSoundEffectsToggle("a", "b", "c", "d", layer, c.corner);
    Size s = u.soundEffectsButton->contentSize();
    ASSERT_GT(s.width, 0.0f);
    // A position is the middle of the button, so it stands half its size in from the edges of the
    // 1024 by 768 screen. A button of 100 by 60 in the top right would be at (974, 738).
    const Vec2 corner(c.right ? 1024 - s.width / 2 : s.width / 2, c.top ? 768 - s.height / 2 : s.height / 2);
    EXPECT_EQ(u.soundEffectsButton->position(), c.placed ? corner : Vec2(0, 0));
    EXPECT_EQ(KorvoHelper::UI::GetScreenCorner(c.corner, u.soundEffectsButton), corner);
}

INSTANTIATE_TEST_SUITE_P(Corners, ToggleCorner, ::testing::ValuesIn(kCorners),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Toggles, LayoutHelpers) {
    KorvoHelper::UI ui;
    ui.AddAudioToggle("a", "b", "c", "d", layer, 0);
    Size s = ui.audioButton->contentSize();
    ASSERT_GT(s.width, 0.0f);
    // 7 names no corner either, and like 4 it reads as the top right.
    EXPECT_EQ(KorvoHelper::UI::GetScreenCorner(7, ui.audioButton),
              Vec2(1024 - s.width / 2, 768 - s.height / 2));
    EXPECT_EQ(KorvoHelper::UI::GetScreenCenter(), Vec2(512, 384));

    ui.SetAudioButtonPosition(100, 200);
    EXPECT_EQ(ui.audioButton->position(), Vec2(100, 200));

    // The layer already holds the audio button, so the count is compared with the one before and
    // not with 1.
    std::size_t before = layer->childCount();
    KorvoHelper::UI::AddCentredBackground("bg.png", layer);
    ASSERT_EQ(layer->childCount(), before + 1);
    const Sprite* bg = nullptr;
    // The background is found by its picture. The children have mixed types, so the cast skips
    // those that are not sprites.
    for (const auto& c : layer->children())
        if (auto* sp = dynamic_cast<const Sprite*>(c.get()); sp && sp->image() == "bg.png") bg = sp;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->position(), Vec2(512, 384));
    // At 0 the background lies far below the toggles, which are added at 10000.
    EXPECT_EQ(bg->localZ(), 0);
}

TEST_F(Toggles, TwoObjectsOfOneKindShareTheirImageSet) {
    KorvoHelper::UI first, second;
    first.AddMusicToggle("m1", "m2", "m3", "m4", layer, 0);
    second.AddMusicToggle("m1", "m2", "m3", "m4", layer, 3);
    // The first release swaps the shared names, so on is now m3 and the first button shows it. The
    // second release swaps them back and shows m1, leaving the first button with a picture that no
    // longer matches the set.
    release(first.musicButton);
    EXPECT_EQ(KorvoHelper::UI::Music::onButtonString, "m3");
    release(second.musicButton);
    // One shared set, swapped once per release: back to the on pictures,
    // which the second button now shows.
    EXPECT_EQ(KorvoHelper::UI::Music::onButtonString, "m1");
    EXPECT_EQ(second.musicButton->normalImage(), "m1");
    EXPECT_EQ(first.musicButton->normalImage(), "m3");
}

TEST_F(Toggles, ButtonReportsItsTouchesAndSwallowsThem) {
    int below = 0;
    TouchListener under;
    // Returning true claims the touch. The counter therefore goes up once for each touch that the
    // button above has let through.
    under.began = [&](const Touch&) {
        ++below;
        return true;
    };
    engine().events().addTouch(layer, under);
    auto owned = Button::create("n.png", "p.png", "d.png");
    // The button is a child of the layer at order 5, so it is offered a touch before the layer's
    // own listener.
    Button* b = layer->add(std::move(owned), 5);
    b->setPosition(300, 300);
    std::vector<TouchEventKind> seen;
    b->setTouchHandler([&](Button* sender, TouchEventKind k) {
        EXPECT_EQ(sender, b);
        seen.push_back(k);
    });
    tap(300, 300);
    touch(InputEvent::Kind::TouchDown, 300, 300);
    frames(1);
    touch(InputEvent::Kind::TouchMove, 900, 700);
    frames(1);
    EXPECT_EQ(b->image(), "n.png");  // dragged off: not highlighted
    touch(InputEvent::Kind::TouchUp, 900, 700);
    frames(1);
    // The tap gives Began and Ended; the drag gives Began, Moved and then Cancelled, because it
    // was lifted outside. A button's action therefore belongs on Ended.
    EXPECT_EQ(seen, (std::vector<TouchEventKind>{TouchEventKind::Began, TouchEventKind::Ended,
                                                 TouchEventKind::Began, TouchEventKind::Moved,
                                                 TouchEventKind::Cancelled}));
    // Even the cancelled touch never reached the layer: a touch that began on the button stays
    // with it to the end.
    EXPECT_EQ(below, 0);

    tap(900, 700);  // outside the button: the layer below gets it
    EXPECT_EQ(below, 1);
    // A disabled button shows its third picture and no longer takes touches: the tap goes through
    // to the layer and the handler still has its five events.
    b->setEnabled(false);
    EXPECT_EQ(b->image(), "d.png");
    tap(300, 300);
    EXPECT_EQ(below, 2);
    EXPECT_EQ(seen.size(), 5u);
}
