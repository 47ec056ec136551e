// The Java side's callbacks arrive on its own threads while the main thread
// runs frames and reads the same settings (as the level grid does every
// frame). Built to run under ThreadSanitizer: any direct write from the
// callers' threads would show up as a race here.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "bridge/KorvoBridge.h"
#include "engine/engine.h"
#include "engine/main_queue.h"
#include "menus/LevelScreen.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"

using namespace eng;

using BridgeThreads = EngineTest;

TEST_F(BridgeThreads, CallbacksFromFourThreadsLandOnTheMainThread) {
    resetGlobals();
    currentMode = 2;
    Settings& store = engine().settings();
    progress().requestReward(currentMode, 7);
    store.flush();
    // The real level grid runs meanwhile; its per-frame check reads the flag.
    wideLayout = true;
    wideOffset = 120;
    auto scene = LevelScreen::createScene();
    Scene* running = scene.get();
    auto* grid = static_cast<LevelScreen*>(scene->children()[0].get());
    engine().director().runWithScene(std::move(scene));
    frames(1);
    running->setScale(0.5f);

    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> done{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr);
                Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable(nullptr,
                                                                                             nullptr);
                Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleDownView(nullptr, nullptr);
            }
            done.fetch_add(1);
        });
    }
    while (done.load() < kThreads) {
        frames(1);
        EXPECT_FALSE(store.getBool("Easy7"));
    }
    for (auto& t : callers) t.join();
    frames(1);
    EXPECT_EQ(mainQueue().pending(), 0u);

    // Last word: a reward after everything else.
    std::thread last(
        [] { Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr); });
    last.join();
    frames(31);  // also lets the last scale-back finish
    EXPECT_TRUE(store.getBool("Hard7"));
    EXPECT_FALSE(store.entries().count("Easy7"));
    // The grid took the flag and opened level 7.
    EXPECT_FALSE(store.getBool(kKeyHintAdded));
    EXPECT_EQ(grid->levelButtons[7]->opacity(), 255);
    EXPECT_FALSE(store.getBool(kKeySaveIsAdLoaded, true));
    EXPECT_FLOAT_EQ(store.getFloat(kKeyAdScaleRatio), 1.0f);
    EXPECT_FLOAT_EQ(running->scaleX(), 1.0f);
    Settings disk;
    disk.load(dataDir_);
    EXPECT_TRUE(disk.getBool("Hard7"));
    EXPECT_FALSE(disk.getBool(kKeyHintAdded));
}

// Rewards and no-rewards by the ten thousand, in one burst and then without
// end: each is applied, the store makes at most one durable write a frame,
// and the frame's last word is on disk when the frame ends.
TEST_F(BridgeThreads, ACallbackFloodWritesTheStoreAtMostOncePerFrame) {
    resetGlobals();
    currentMode = 2;
    Settings& store = engine().settings();
    progress().requestReward(currentMode, 24);
    store.flush();

    // The first reward answers the ask; every later one is ignored.
    std::thread burst([] {
        for (int i = 0; i < 20000; ++i) {
            Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr);
            Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable(nullptr, nullptr);
        }
    });
    burst.join();
    std::uint64_t saves = store.saveCount();
    frames(1);
    EXPECT_EQ(store.saveCount(), saves + 1);
    Settings disk;
    disk.load(dataDir_);
    EXPECT_TRUE(disk.getBool("Hard24"));
    EXPECT_FALSE(disk.getBool(kKeyHintAdded, true));
    frames(1);
    EXPECT_EQ(store.saveCount(), saves + 1);  // nothing new, nothing written

    // A caller that never stops, each callback on a thread of its own as
    // the Java side makes them: frames go on, with one write at most each.
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::thread endless([&] {
        while (!stop.load()) {
            std::thread([] {
                Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr);
                Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable(nullptr,
                                                                                             nullptr);
            }).join();
            calls.fetch_add(1);
        }
    });
    saves = store.saveCount();
    int ran = 0;
    const long from = calls.load();
    for (double end = engine().time() + 1.0; engine().time() + 1e-9 < end || calls.load() < from + 2000;
         ++ran)
        frames(1);
    stop.store(true);
    endless.join();
    EXPECT_LE(store.saveCount() - saves, std::uint64_t(ran));
    frames(1);
    disk.load(dataDir_);
    EXPECT_FALSE(disk.getBool(kKeyHintAdded));
}

// A thread that posts as fast as it can, with no thread of its own per
// call: it is held to the frame loop's pace, so the queue stays bounded
// and the frames go on.
TEST_F(BridgeThreads, ATightFloodIsHeldToThePaceOfTheFrames) {
    resetGlobals();
    progress().requestReward(model::kEasy, 2);
    std::atomic<bool> stop{false};
    std::atomic<long> posted{0};
    std::thread flood([&] {
        while (!stop.load()) {
            Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr);
            posted.fetch_add(1);
        }
    });
    // Frames run until the flood has come past the bound three times over.
    std::size_t most = 0;
    for (int i = 0; i < 1000000 && posted.load() < 3 * long(MainQueue::kMostPending); ++i) {
        most = std::max(most, mainQueue().pending());
        frames(1);
    }
    stop.store(true);
    flood.join();
    EXPECT_GT(posted.load(), long(MainQueue::kMostPending));
    EXPECT_LE(most, MainQueue::kMostPending + 1);
    frames(1);
    EXPECT_TRUE(engine().settings().getBool(kKeyHintAdded));
}
