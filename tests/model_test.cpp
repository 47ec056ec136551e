// The game model on its own, with no engine: the creature kinds, the level
// rules, progress over a store that records every write, and one play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/kinds.h"
#include "model/levels.h"
#include "model/progress.h"
#include "model/session.h"

using namespace model;

namespace {

// ---- creature kinds ----

struct KindCase {
    int kind;
    Category category;
    int points;
    bool pointsScene, targetScene, menus;
    const char* rest;  // the picture it swims or drifts with
    Mirror mirror;
};

class KindRow : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindRow, AsTheGameDescribesIt) {
    const KindCase& c = GetParam();
    EXPECT_EQ(categoryOf(c.kind), c.category);
    EXPECT_EQ(catchPoints(c.kind), c.points);
    EXPECT_EQ(releasedBy(c.kind, kPointsScene), c.pointsScene);
    EXPECT_EQ(releasedBy(c.kind, kTargetScene), c.targetScene);
    EXPECT_EQ(releasedBy(c.kind, kMenus), c.menus);
    EXPECT_EQ(restPicture(c.kind), c.rest);
    EXPECT_EQ(hookedPicture(c.kind), "PA_Fish_" + std::to_string(c.kind) + "_13.png");
    ASSERT_NE(findKind(c.kind), nullptr);
    EXPECT_EQ(findKind(c.kind)->mirror, c.mirror);
    // Whatever drifts on one picture has no swim to loop.
    EXPECT_EQ(findKind(c.kind)->swimFrames > 0, c.category != Category::Item);
}

constexpr Category F = Category::Fish, W = Category::Whale, I = Category::Item;
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindRow,
    ::testing::Values(KindCase{1, F, 10, true, true, true, "PA_Fish_1_1.png", Mirror::Flip},
                      KindCase{2, F, 15, true, true, true, "PA_Fish_2_1.png", Mirror::Flip},
                      KindCase{3, F, 10, true, true, true, "PA_Fish_3_1.png", Mirror::Flip},
                      KindCase{4, F, 15, true, true, true, "PA_Fish_4_1.png", Mirror::Flip},
                      KindCase{5, F, 15, true, true, true, "PA_Fish_5_1.png", Mirror::Flip},
                      // Swims behind the menus only.
                      KindCase{6, F, 15, false, false, true, "PA_Fish_6_1.png", Mirror::Flip},
                      KindCase{7, F, 20, true, true, false, "PA_Fish_7_1.png", Mirror::Flip},
                      KindCase{8, F, 20, true, true, false, "PA_Fish_8_1.png", Mirror::Flip},
                      KindCase{9, W, -20, true, true, false, "PA_Fish_9_1.png", Mirror::Scale},
                      KindCase{10, W, -20, true, true, false, "PA_Fish_10_1.png", Mirror::Scale},
                      KindCase{11, I, -10, true, true, false, "PA_Fish_11_13.png", Mirror::Flip},
                      KindCase{12, I, -10, true, true, false, "PA_Fish_12_13.png", Mirror::Flip}),
    [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST(Kinds, NumbersThatAreNoKindAreNothing) {
    for (int n : {0, -1, 13, 99}) {
        EXPECT_EQ(findKind(n), nullptr) << n;
        EXPECT_EQ(categoryOf(n), Category::None) << n;
        EXPECT_EQ(catchPoints(n), 0) << n;
        EXPECT_FALSE(releasedBy(n, kMenus)) << n;
        EXPECT_EQ(restPicture(n), "") << n;
    }
}

TEST(Kinds, TheBotPrefersTheBestPaidFishThePointsSceneReleases) {
    EXPECT_EQ(fishByPoints(), (std::vector<int>{7, 8, 2, 4, 5, 1, 3}));
}

// ---- level rules ----

struct LevelCase {
    int mode, level;
    int points, fish;  // fish: 0 for a points level
    const char* key;   // its own unlock key
    const char* wins;  // the key its win writes
};

class LevelRow : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelRow, TargetsSceneAndKeys) {
    const LevelCase& c = GetParam();
    EXPECT_EQ(pointsTarget(c.mode, c.level), c.points);
    EXPECT_EQ(playKindOf(c.level), c.fish ? PlayKind::Targets : PlayKind::Points);
    if (c.fish) {
        EXPECT_EQ(fishTarget(c.mode, c.level), c.fish);
    }
    EXPECT_EQ(unlockKey(c.mode, c.level), c.key);
    EXPECT_EQ(keyWonBy(c.mode, c.level), c.wins);
    EXPECT_TRUE(isUnlockKey(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelRow,
    ::testing::Values(LevelCase{1, 1, 160, 0, "Easy1", "Easy2"}, LevelCase{2, 1, 200, 0, "Hard1", "Hard2"},
                      LevelCase{1, 2, 165, 8, "Easy2", "Easy3"}, LevelCase{2, 4, 215, 10, "Hard4", "Hard5"},
                      LevelCase{1, 7, 190, 0, "Easy7", "Easy8"}, LevelCase{2, 8, 235, 11, "Hard8", "Hard9"},
                      LevelCase{1, 22, 265, 13, "Easy22", "Easy23"},
                      LevelCase{1, 23, 270, 0, "Easy23", "Easy24"},
                      // The last win writes the level-25 key stored files hold.
                      LevelCase{2, 24, 315, 15, "Hard24", "Hard25"},
                      // Any mode but Easy counts as Hard.
                      LevelCase{3, 5, 220, 0, "Hard5", "Hard6"}),
    [](const auto& info) { return std::string(info.param.key) + "_mode" + std::to_string(info.param.mode); });

TEST(Levels, OtherSettingsKeysAreNoUnlockKeys) {
    for (const char* k : {kKeyCurrentLevel, kKeyHintAdded, "isGameLaunchFirstTime", "easy3", ""})
        EXPECT_FALSE(isUnlockKey(k)) << k;
}

// ---- progress ----

// Every write and flush, in order.
class RecordingStore : public Store {
public:
    bool getBool(const std::string& key, bool fallback) const override {
        for (auto it = bools.rbegin(); it != bools.rend(); ++it)
            if (it->first == key) return it->second;
        return fallback;
    }
    void setBool(const std::string& key, bool value) override {
        bools.emplace_back(key, value);
        writes.push_back(key + "=" + (value ? "true" : "false"));
    }
    void setInt(const std::string& key, int value) override {
        writes.push_back(key + "=" + std::to_string(value));
    }
    void flush() override { writes.push_back("flush"); }

    std::vector<std::pair<std::string, bool>> bools;
    std::vector<std::string> writes;
};

using Writes = std::vector<std::string>;

TEST(Progress, TheRewardedHintWritesItsKeysInTheOrderFilesHaveAlwaysSeen) {
    RecordingStore store;
    Progress p(store);
    p.requestReward(kHard, 5);
    EXPECT_EQ(store.writes, (Writes{"CurrentLevel=5", "flush", "CurrentLevelMode=2", "flush"}));
    store.writes.clear();
    EXPECT_TRUE(p.reward());
    EXPECT_EQ(store.writes, (Writes{"Hard5=true", "flush", "isHintAdded=true", "flush"}));
    EXPECT_TRUE(p.isOpen(kHard, 5));
    EXPECT_FALSE(p.isOpen(kEasy, 5));
    EXPECT_FALSE(p.pending());
}

// "Not available" lowers the flag and keeps the ask: ad networks retry,
// and a reward that follows still opens the level, once.
TEST(Progress, ANoRewardKeepsTheAskForALaterReward) {
    RecordingStore store;
    Progress p(store);
    p.requestReward(kEasy, 6);
    store.writes.clear();
    p.noReward();
    EXPECT_EQ(store.writes, (Writes{"isHintAdded=false", "flush"}));
    ASSERT_TRUE(p.pending());
    EXPECT_TRUE(p.reward());
    EXPECT_TRUE(p.isOpen(kEasy, 6));
    EXPECT_FALSE(p.reward());
}

TEST(Progress, AGridOnScreenHearsTheRewardAndLowersTheFlag) {
    RecordingStore store;
    Progress p(store);
    std::vector<std::pair<int, int>> heard;
    auto oldGrid = std::make_shared<int>(0), newGrid = std::make_shared<int>(0);
    p.listen(oldGrid, [&](const RewardRequest& r) { heard.emplace_back(-r.mode, -r.level); });
    // The new grid is built before the old one goes away.
    p.listen(newGrid, [&](const RewardRequest& r) { heard.emplace_back(r.mode, r.level); });
    oldGrid.reset();
    p.requestReward(kEasy, 9);
    store.writes.clear();
    p.reward();
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{kEasy, 9}}));
    EXPECT_EQ(store.writes,
              (Writes{"Easy9=true", "flush", "isHintAdded=true", "flush", "isHintAdded=false", "flush"}));
    // No grid on screen: the flag stays up for the next grid to clear.
    newGrid.reset();
    p.requestReward(kEasy, 10);
    store.writes.clear();
    p.reward();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(store.writes, (Writes{"Easy10=true", "flush", "isHintAdded=true", "flush"}));
}

TEST(Progress, WhatIsOpen) {
    RecordingStore store;
    Progress p(store);
    store.setBool("Easy4", true);
    EXPECT_TRUE(p.isOpen(kEasy, 1));
    EXPECT_TRUE(p.isOpen(kHard, 1));
    EXPECT_TRUE(p.isOpen(kEasy, 4));
    EXPECT_FALSE(p.isOpen(kHard, 4));
    EXPECT_FALSE(p.isOpen(kEasy, 5));
    EXPECT_TRUE(p.isOpen(0, 5));  // a mode that locks nothing
    store.writes.clear();
    p.recordWin(kEasy, 24);
    EXPECT_EQ(store.writes, (Writes{"Easy25=true", "flush"}));
}

// ---- one play ----

TEST(PlaySession, PointsStopAtZeroAndTheTargetIsReachedOnce) {
    PlaySession s;
    s.choose(kEasy, 3);
    s.start();
    EXPECT_EQ(s.pointsTarget, 170);
    EXPECT_FALSE(s.addPoints(-20));
    EXPECT_EQ(s.points, 0);
    EXPECT_FALSE(s.addPoints(165));
    EXPECT_TRUE(s.addPoints(5));
    EXPECT_TRUE(s.won());
}

TEST(PlaySession, ChoosingAPointsLevelKeepsTheFishCount) {
    PlaySession s;
    s.choose(kHard, 8);
    EXPECT_EQ(s.fishLeft, 11);
    s.choose(kHard, 9);
    EXPECT_EQ(s.level, 9);
    EXPECT_EQ(s.fishLeft, 11);
}

TEST(PlaySession, TheCountdownTheHookAndTheTargets) {
    PlaySession s;
    s.hookedKind = 4;
    s.start();
    EXPECT_EQ(s.hookedKind, 0);
    for (int i = 1; i < kLevelSeconds; ++i) ASSERT_FALSE(s.tick());
    EXPECT_TRUE(s.tick());

    s.hookedKind = 7;
    EXPECT_FALSE(s.takeHooked(3));
    EXPECT_TRUE(s.takeHooked(7));
    EXPECT_FALSE(s.takeHooked(7));

    s.fishLeft = 2;
    EXPECT_FALSE(s.countTargetCaught());
    EXPECT_TRUE(s.countTargetCaught());
}

// The model stands below every scene and the engine: it includes nothing
// of ours but itself.
TEST(ModelFolder, IncludesOnlyTheStandardLibraryAndItself) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(QM_SOURCE_DIR "/model")) {
        std::ifstream in(e.path());
        ++files;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("#include \"", 0) == 0) {
                EXPECT_EQ(line.rfind("#include \"model/", 0), 0u) << e.path() << ": " << line;
            }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
