// The game model on its own, with no engine: the creature kinds, the level
// rules, progress over a store that records every write, and one play.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/kinds.h"
#include "model/levels.h"
#include "model/progress.h"
#include "model/session.h"

using namespace model;

namespace {

// ---- creature kinds ----

// Every picture a kind names is in the assets: its rest, its hooked
// picture and each frame of its swim.
TEST(Kinds, EveryPictureAKindNamesExists) {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(QM_SOURCE_DIR) / "assets";
    for (const CreatureKind& k : creatureKinds()) {
        std::vector<std::string> names{restPicture(k.kind), hookedPicture(k.kind)};
        for (int f = 1; f <= k.swimFrames; ++f) names.push_back(framePicture(k.kind, f));
        for (const std::string& n : names)
            EXPECT_TRUE(fs::is_regular_file(assets / n)) << "kind " << k.kind << ": " << n;
    }
}

// What the catch rules rely on: kinds numbered from 1 in order, fish pay and
// whales and items cost, items drift on their one picture, and only
// whales are mirrored by scale (the one way back the release reads).
TEST(Kinds, RowsKeepTheRulesTheScenesRelyOn) {
    int next = 1;
    for (const CreatureKind& k : creatureKinds()) {
        EXPECT_EQ(k.kind, next++);
        EXPECT_EQ(findKind(k.kind), &k);
        EXPECT_EQ(k.points > 0, k.category == Category::Fish) << k.kind;
        EXPECT_EQ(k.swimFrames == 0, k.category == Category::Item) << k.kind;
        if (k.category == Category::Item) {
            EXPECT_EQ(restPicture(k.kind), hookedPicture(k.kind));
        }
        EXPECT_EQ(k.mirror == Mirror::Scale, k.category == Category::Whale) << k.kind;
        // The play scenes release the same kinds.
        EXPECT_EQ(releasedBy(k.kind, kPointsScene), releasedBy(k.kind, kTargetScene)) << k.kind;
    }
    EXPECT_EQ(lastKind(), next - 1);
    for (Category c : {Category::Fish, Category::Whale, Category::Item}) EXPECT_FALSE(kindsOf(c).empty());
}

// 0 and 13 sit just outside the valid range of 1 to 12. Lookups for such numbers must give a
// neutral answer (null, None, 0 points, an empty name) instead of failing.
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
    // Highest points first, and equal points in order of kind number: 7 and 8 pay 20, then 2, 4
    // and 5 pay 15, then 1 and 3 pay 10. Kind 6 also pays 15 but is left out, since the points
    // scene never releases it.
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
    // Checked for fish levels too: Easy level 2 still has a points target of 165 beside its 8
    // fish. In the table the target grows by 5 a level, from 160 on Easy and 200 on Hard.
    EXPECT_EQ(pointsTarget(c.mode, c.level), c.points);
    EXPECT_EQ(playKindOf(c.level), c.fish ? PlayKind::Targets : PlayKind::Points);
    // The 0 in a points row only marks the kind of level. It is not an expected result, so
    // fishTarget is not asked there.
    if (c.fish) {
        EXPECT_EQ(fishTarget(c.mode, c.level), c.fish);
    }
    EXPECT_EQ(unlockKey(c.mode, c.level), c.key);
    EXPECT_EQ(keyWonBy(c.mode, c.level), c.wins);
    EXPECT_TRUE(isUnlockKey(c.key));
}

// The mode is part of the test name because the key alone hides it: the mode 3 row runs as
// Hard5_mode3.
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

// Each level asks more than the one before it (target fish by pairs of
// even levels), and Hard more than Easy.
TEST(Levels, TargetsRiseWithTheLevelAndTheMode) {
    for (int mode : {kEasy, kHard}) {
        for (int level = 2; level <= kLevels; ++level) {
            EXPECT_GT(pointsTarget(mode, level), pointsTarget(mode, level - 1)) << mode << " " << level;
            EXPECT_GT(pointsTarget(kHard, level), pointsTarget(kEasy, level)) << level;
        }
        for (int level = 4; level <= kLevels; level += 2) {
            EXPECT_GE(fishTarget(mode, level), fishTarget(mode, level - 2)) << mode << " " << level;
            EXPECT_LE(fishTarget(mode, level), fishTarget(mode, level - 2) + 1) << mode << " " << level;
            EXPECT_GT(fishTarget(kHard, level), fishTarget(kEasy, level)) << level;
        }
        EXPECT_EQ(fishTarget(mode, kLevels), fishTarget(mode, 2) + (kLevels - 2) / 4) << mode;
    }
}

// "easy3" differs from a real key only in its first letter's case, so the check has to be
// case-sensitive.
TEST(Levels, OtherSettingsKeysAreNoUnlockKeys) {
    for (const char* k : {kKeyCurrentLevel, kKeyHintAdded, "isGameLaunchFirstTime", "easy3", ""})
        EXPECT_FALSE(isUnlockKey(k)) << k;
}

// ---- progress ----

// Every write and flush, in order.
class RecordingStore : public Store {
public:
    bool getBool(const std::string& key, bool fallback) const override {
        // Searches from the newest write back, so the last value set for a key wins. Searching
        // forwards would still report a flag as true after it had been lowered.
        for (auto it = bools.rbegin(); it != bools.rend(); ++it)
            if (it->first == key) return it->second;
        return fallback;
    }
    void setBool(const std::string& key, bool value) override {
        bools.emplace_back(key, value);
        writes.push_back(key + "=" + (value ? "true" : "false"));
    }
    // Integers go into the log only; getBool never sees them.
    void setInt(const std::string& key, int value) override {
        writes.push_back(key + "=" + std::to_string(value));
    }
    void flush() override { writes.push_back("flush"); }

    // Kept apart from the log, so a test can clear writes to look at the next step alone while the
    // stored values stay readable.
    std::vector<std::pair<std::string, bool>> bools;
    std::vector<std::string> writes;
};

using Writes = std::vector<std::string>;

TEST(Progress, TheRewardedHintWritesItsKeysInTheOrderFilesHaveAlwaysSeen) {
    RecordingStore store;
    Progress p(store);
    p.requestReward(kHard, 5);
    // The level only: the mode was once written beside it, and nothing read it.
    EXPECT_EQ(store.writes, (Writes{"CurrentLevel=5", "flush"}));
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
    // The numbers held are never read. Only the lifetime of each pointer matters, as it stands for
    // a grid being on screen.
    auto oldGrid = std::make_shared<int>(0), newGrid = std::make_shared<int>(0);
    // Negated, so a call that wrongly reached the old grid would show up as {-1, -9} rather than
    // pass for the new one's.
    p.listen(oldGrid, [&](const RewardRequest& r) { heard.emplace_back(-r.mode, -r.level); });
    // The new grid is built before the old one goes away.
    p.listen(newGrid, [&](const RewardRequest& r) { heard.emplace_back(r.mode, r.level); });
    // Dropping the last owner is all it takes to stop listening; there is no call to unsubscribe.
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
    // Still the one entry from level 9: nobody heard this reward, though its level key was saved.
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(store.writes, (Writes{"Easy10=true", "flush", "isHintAdded=true", "flush"}));
}

TEST(Progress, WhatIsOpen) {
    RecordingStore store;
    Progress p(store);
    // Written after Progress was built, so isOpen has to look in the store and not in a copy taken
    // at construction.
    store.setBool("Easy4", true);
    // Level 1 is open in both modes with no key stored.
    EXPECT_TRUE(p.isOpen(kEasy, 1));
    EXPECT_TRUE(p.isOpen(kHard, 1));
    EXPECT_TRUE(p.isOpen(kEasy, 4));
    EXPECT_FALSE(p.isOpen(kHard, 4));
    EXPECT_FALSE(p.isOpen(kEasy, 5));
    EXPECT_TRUE(p.isOpen(0, 5));  // a mode that locks nothing
    store.writes.clear();
    // A win writes the key of the level after it and needs no reward request first.
    p.recordWin(kEasy, 24);
    EXPECT_EQ(store.writes, (Writes{"Easy25=true", "flush"}));
}

TEST(Progress, LockAllLocksWhatWasOpenAndNothingElse) {
    RecordingStore store;
    Progress p(store);
    for (const char* k : {"Easy4", "Hard2", "Hard25"}) store.setBool(k, true);
    store.setBool("Easy7", false);
    p.requestReward(kEasy, 9);
    store.writes.clear();
    EXPECT_EQ(p.lockAll(), 3);
    EXPECT_EQ(store.writes,
              (Writes{"Easy4=false", "Hard2=false", "Hard25=false", "isHintAdded=false", "flush"}));
    EXPECT_FALSE(p.isOpen(kEasy, 4));
    EXPECT_TRUE(p.isOpen(kEasy, 1));
    // A reward asked for before the reset opens nothing after it.
    EXPECT_FALSE(p.pending());
    EXPECT_FALSE(p.reward());
}

// ---- one play ----

// Dice that always come up as near to i as the range allows.
Dice fixedDice(int i) {
    return [i](int lo, int hi) { return std::clamp(i, lo, hi); };
}

// Dice that come up with the given numbers in turn, then lo.
struct ScriptedDice {
    explicit ScriptedDice(std::vector<int> r = {}) : rolls(std::move(r)) {}
    std::vector<int> rolls;
    std::vector<std::pair<int, int>> asked;
    Dice dice() {
        return [this](int lo, int hi) {
            asked.emplace_back(lo, hi);
            if (rolls.empty()) return lo;
            const int r = rolls.front();
            rolls.erase(rolls.begin());
            return r;
        };
    }
};

constexpr Level kEasy3{kEasy, 3};  // points, target 170
constexpr Level kEasy2{kEasy, 2};  // target fish, 8 on the grid

// A started play, brought to the state a case begins in.
enum class Before { Playing, Lost, Won };
PlaySession playFrom(Level level, Before before, int count) {
    PlaySession s(level);
    s.start(fixedDice(0));  // the target is kind 1
    if (s.kind() == PlayKind::Points)
        s.points = count;
    else
        s.fishLeft = count;
    if (before == Before::Lost)
        while (!s.tick()) {
        }
    if (before == Before::Won) {
        // One more target catch than is left wins it.
        const int winning = s.kind() == PlayKind::Points ? 7 : s.targetKind;
        const int keep = s.points;
        if (s.kind() == PlayKind::Points) s.points = s.pointsTarget();
        s.hook(winning);
        s.settle(winning, fixedDice(0));
        if (s.kind() == PlayKind::Points) s.points = keep;
        s.fishLeft = count;
    }
    return s;
}

// The target fish of the case, whatever it is; other kinds are themselves.
constexpr int kTheTarget = 0;

struct CatchCase {
    const char* name;
    Level level;
    Before before;
    int count;  // points, or target fish left, before the catch
    int kind;   // kTheTarget for the play's target fish
    bool kept;
    int pointsChange;
    int countAfter;
    bool wins;
    Outcome after;
};

class SettledCatch : public ::testing::TestWithParam<CatchCase> {};

TEST_P(SettledCatch, KeptOrLetGoWithItsPointsTargetAndOutcome) {
    const CatchCase& c = GetParam();
    PlaySession s = playFrom(c.level, c.before, c.count);
    const int kind = c.kind == kTheTarget ? s.targetKind : c.kind;
    ASSERT_NE(kind, 0);
    s.hook(kind);
    // The next target comes from the dice: kind 3.
    const Settlement r = s.settle(kind, fixedDice(2));
    EXPECT_TRUE(r.settled);
    EXPECT_EQ(r.kept, c.kept);
    EXPECT_EQ(r.pointsChange, c.pointsChange);
    EXPECT_EQ(s.kind() == PlayKind::Points ? s.points : s.fishLeft, c.countAfter);
    const bool target = s.kind() == PlayKind::Targets && c.kind == kTheTarget;
    EXPECT_EQ(r.targetCaught, target);
    EXPECT_EQ(r.nextTarget, target ? 3 : 0);
    EXPECT_EQ(r.wins, c.wins);
    EXPECT_EQ(s.outcome(), c.after);
    EXPECT_EQ(s.hookedKind, 0);
}

constexpr Outcome P = Outcome::Playing, W = Outcome::Won, L = Outcome::Lost;
INSTANTIATE_TEST_SUITE_P(
    Catches, SettledCatch,
    ::testing::Values(
        // The points scene keeps every fish, lets whales and items go, and
        // counts what each is worth; points stop at 0.
        CatchCase{"PointsFishKept", kEasy3, Before::Playing, 0, 7, true, 20, 20, false, P},
        CatchCase{"PointsFishReachingTheTargetWins", kEasy3, Before::Playing, 155, 2, true, 15, 170, true, W},
        CatchCase{"PointsFishPastTheTargetWins", kEasy3, Before::Playing, 165, 8, true, 20, 185, true, W},
        CatchCase{"PointsWhaleLetGoStopsAtZero", kEasy3, Before::Playing, 10, 9, false, -20, 0, false, P},
        CatchCase{"PointsItemLetGoCosts", kEasy3, Before::Playing, 30, 12, false, -10, 20, false, P},
        CatchCase{"PointsLateCatchWinsALostLevel", kEasy3, Before::Lost, 165, 1, true, 10, 175, true, W},
        CatchCase{"PointsLateCatchShortOfTheTargetStaysLost", kEasy3, Before::Lost, 100, 1, true, 10, 110,
                  false, L},
        CatchCase{"PointsAWonLevelIsWonOnce", kEasy3, Before::Won, 170, 5, true, 15, 185, false, W},
        // The target scene keeps the target fish only; whales, items and
        // other fish go back and cost nothing.
        CatchCase{"TargetsTargetKept", kEasy2, Before::Playing, 7, kTheTarget, true, 0, 6, false, P},
        CatchCase{"TargetsLastTargetWins", kEasy2, Before::Playing, 1, kTheTarget, true, 0, 0, true, W},
        CatchCase{"TargetsOtherFishLetGo", kEasy2, Before::Playing, 7, 2, false, 0, 7, false, P},
        CatchCase{"TargetsWhaleLetGo", kEasy2, Before::Playing, 7, 10, false, 0, 7, false, P},
        CatchCase{"TargetsItemLetGo", kEasy2, Before::Playing, 7, 11, false, 0, 7, false, P},
        CatchCase{"TargetsLateLastTargetWinsALostLevel", kEasy2, Before::Lost, 1, kTheTarget, true, 0, 0,
                  true, W},
        CatchCase{"TargetsOtherFishAfterTheEndStaysLost", kEasy2, Before::Lost, 1, 4, false, 0, 1, false, L}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaySession, OnlyTheHookedKindIsSettledAndOnlyOnce) {
    PlaySession s(kEasy3);
    s.start(fixedDice(0));
    EXPECT_FALSE(s.settle(7, fixedDice(0)).settled);  // nothing on the hook
    s.hook(7);
    EXPECT_FALSE(s.settle(3, fixedDice(0)).settled);
    EXPECT_EQ(s.hookedKind, 7);
    EXPECT_TRUE(s.settle(7, fixedDice(0)).settled);
    EXPECT_FALSE(s.settle(7, fixedDice(0)).settled);
    EXPECT_EQ(s.points, 20);
}

// A target play keeps one fish fewer than its level's number and draws its
// first target when it starts; a points play draws nothing.
TEST(PlaySession, StartOfATargetPlayIsOneFishDownWithItsFirstTarget) {
    for (Level level : {Level{kEasy, 2}, Level{kHard, 24}}) {
        PlaySession s(level);
        EXPECT_EQ(s.fishLeft, fishTarget(level.mode, level.number));
        ScriptedDice d({4});
        s.start(d.dice());
        EXPECT_EQ(s.fishLeft, fishTarget(level.mode, level.number) - 1);
        EXPECT_EQ(s.targetKind, 5);
        EXPECT_EQ(s.timeLeft, kLevelSeconds);
        EXPECT_EQ(s.outcome(), Outcome::Playing);
    }
    PlaySession points(Level{kHard, 9});
    ScriptedDice d;
    points.start(d.dice());
    EXPECT_TRUE(d.asked.empty());
    EXPECT_EQ(points.pointsTarget(), 240);
    EXPECT_EQ(points.targetKind, 0);
}

// Kind 6 never swims in play: a draw of it is redrawn among the kinds below.
TEST(PlaySession, TheTargetIsAFishThePlayReleases) {
    ScriptedDice d({5, 2});
    EXPECT_EQ(drawTargetFish(d.dice()), 3);
    EXPECT_EQ(d.asked, (std::vector<std::pair<int, int>>{{0, 7}, {0, 4}}));
    // Whatever the dice say it is a fish the play releases, and every one can come.
    std::vector<int> seen;
    for (int roll = 0; roll <= 7; ++roll) {
        const int kind = drawTargetFish(fixedDice(roll));
        EXPECT_TRUE(releasedBy(kind, kTargetScene)) << roll;
        EXPECT_EQ(categoryOf(kind), Category::Fish) << roll;
        seen.push_back(kind);
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::vector<int> released;
    for (int kind : kindsOf(Category::Fish))
        if (releasedBy(kind, kTargetScene)) released.push_back(kind);
    EXPECT_EQ(seen, released);
}

TEST(PlaySession, TheCountdownLosesOnItsLastSecondUnlessTheLevelIsWon) {
    PlaySession s(kEasy3);
    s.start(fixedDice(0));
    for (int i = 1; i < kLevelSeconds; ++i) ASSERT_FALSE(s.tick()) << i;
    EXPECT_EQ(s.outcome(), Outcome::Playing);
    EXPECT_TRUE(s.tick());
    EXPECT_EQ(s.timeLeft, 0);
    EXPECT_EQ(s.outcome(), Outcome::Lost);
    EXPECT_FALSE(s.tick());
    EXPECT_EQ(s.timeLeft, 0);

    PlaySession won = playFrom(kEasy3, Before::Won, 170);
    EXPECT_FALSE(won.tick());
    EXPECT_EQ(won.timeLeft, kLevelSeconds);
    EXPECT_TRUE(won.won());
}

// A win opens the next level once; a player who left before it showed
// forfeits it; a lost level opens nothing.
TEST(PlaySession, AWinIsCreditedOnceUnlessThePlayerLeft) {
    PlaySession s = playFrom(Level{kHard, 24}, Before::Won, 0);
    EXPECT_TRUE(s.creditWin());
    EXPECT_FALSE(s.creditWin());
    EXPECT_EQ(unlockKey(s.unlockedByWin().mode, s.unlockedByWin().number), keyWonBy(kHard, 24));

    PlaySession left = playFrom(kEasy3, Before::Won, 170);
    left.leave();
    EXPECT_FALSE(left.creditWin());

    PlaySession lost = playFrom(kEasy3, Before::Lost, 0);
    EXPECT_FALSE(lost.creditWin());
}

// The model stands below every scene and the engine: it includes nothing
// of ours but itself.
TEST(ModelFolder, IncludesOnlyTheStandardLibraryAndItself) {
    int files = 0;
    // Looks at the folder's own entries only and does not go down into subfolders.
    for (const auto& e : std::filesystem::directory_iterator(QM_SOURCE_DIR "/model")) {
        std::ifstream in(e.path());
        ++files;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("#include \"", 0) == 0) {
                // rfind from position 0 can match only at the start of the line, so it gives 0 for
                // a model header and npos for anything else. Includes in angle brackets never get
                // this far.
                EXPECT_EQ(line.rfind("#include \"model/", 0), 0u) << e.path() << ": " << line;
            }
    }
    // Without this, an empty folder would pass with nothing checked.
    EXPECT_GT(files, 0);
}

}  // namespace
