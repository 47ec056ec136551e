// The whole game as a player meets it: the real executable, headless, with
// a replay script for the menu taps and the bot for the level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/process.h"

using nlohmann::json;

namespace {

int run(const std::string& args, std::string& out) { return qmtest::runGame(args, &out); }

// The level button whose label reads text, in the grid layer's dump.
const json* levelButton(const json& layer, const std::string& text) {
    for (const auto& c : layer["children"]) {
        if (c.value("image", "") != "LSLevelBtn.png") continue;
        for (const auto& k : c["children"])
            if (k.value("type", "") == "label" && k.value("text", "") == text) return &c;
    }
    return nullptr;
}

// A headless run of seed 1 from a fresh install, and its state at dumpAt;
// null when the run fails.
json endState(const std::string& args, double until, double dumpAt) {
    const std::string dir = qmtest::makeTempDir("qm-e2e-");
    std::string out;
    const int rc =
        run("--headless --quiet --seed 1 --data-dir " + dir + "/data " + args + " --until " +
                std::to_string(until) + " --dump " + std::to_string(dumpAt) + "=" + dir + "/end.json",
            out);
    EXPECT_EQ(rc, 0) << out;
    json d;
    if (rc == 0) d = json::parse(std::ifstream(dir + "/end.json"));
    std::filesystem::remove_all(dir);
    return d;
}

}  // namespace

TEST(MenuE2E, SplashThroughTheMenusIntoEasyLevelOneWonAndBackToTheGridWithLevelTwoOpen) {
    std::string dir = qmtest::makeTempDir("qm-e2e-");
    std::string dump = dir + "/end.json";
    std::string out;
    int rc = run("--headless --quiet --data-dir " + dir +
                     "/data --script " QM_SOURCE_DIR
                     "/tests/scripts/menus_to_level2.txt --autoplay --seed 1 --until 130 --dump 129=" +
                     dump,
                 out);
    ASSERT_EQ(rc, 0) << out;
    json d;
    {
        std::ifstream in(dump);
        ASSERT_TRUE(in) << out;
        d = json::parse(in);
    }  // closed first: Windows removes no open file
    std::filesystem::remove_all(dir);

    EXPECT_EQ(d["scene"], "LevelScreen");
    EXPECT_EQ(d["settings"].value("Easy2", false), true);
    EXPECT_FALSE(d["settings"].contains("Easy3"));
    const json& layer = d["tree"]["children"][0];
    const json* two = levelButton(layer, "2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ((*two)["opacity"], 255);
    for (const auto& k : (*two)["children"]) EXPECT_NE(k["tag"], 999);
    const json* three = levelButton(layer, "3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ((*three)["opacity"], 150);
}

// A reward is credited to the level and the mode it was asked for, even
// when the player has changed mode before it arrives.
TEST(MenuE2E, ARewardOpensTheLevelItWasAskedForInTheModeItWasAskedIn) {
    const std::string script = qmtest::makeTempDir("qm-e2e-script-");
    std::ofstream(script + "/s.txt") << "3 tap 507 195\n"   // play
                                        "13 tap 762 384\n"  // Hard
                                        "18 tap 821 474\n"  // locked Hard 3: a video is asked for
                                        "19 back\n"         // to the mode choice
                                        "23 tap 262 384\n"  // Easy
                                        "27 reward\n";
    json d = endState("--script " + script + "/s.txt", 30, 29);
    std::filesystem::remove_all(script);
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(d["scene"], "LevelScreen");
    EXPECT_EQ(d["globals"]["isEasyHard"], 1);
    EXPECT_EQ(d["settings"].value("Hard3", false), true);
    EXPECT_FALSE(d["settings"].value("Easy3", false));
    const json* three = levelButton(d["tree"]["children"][0], "3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ((*three)["opacity"], 150) << "Easy 3 must stay locked on the Easy grid";
}

// A reward that arrives in the frame the game quits in is saved: the quit
// runs what was posted before it.
TEST(MenuE2E, ARewardInTheQuittingFrameIsSaved) {
    std::string dir = qmtest::makeTempDir("qm-e2e-");
    std::ofstream(dir + "/s.txt") << "3 tap 507 195\n"   // play
                                     "13 tap 762 384\n"  // Hard
                                     "18 tap 821 474\n"  // locked Hard 3: a video is asked for
                                     "19 reward\n"
                                     "19 quit\n";
    std::string out;
    int rc = run(
        "--headless --quiet --data-dir " + dir + "/data --script " + dir + "/s.txt --seed 1 --until 30", out);
    ASSERT_EQ(rc, 0) << out;
    std::ifstream in(dir + "/data/settings.txt");
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::filesystem::remove_all(dir);
    EXPECT_NE(saved.find("b Hard3 1\n"), std::string::npos) << saved;
}

// --start-level hands the play scene its level as the grid does: the scene
// plays Hard 8, and the dump's old global names show that play.
TEST(MenuE2E, StartLevelPlaysTheLevelHandedInAndTheDumpShowsItsPlay) {
    json d = endState("--start-level 8 --mode hard", 2, 1);
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(d["scene"], "PlayArea1");
    const json& g = d["globals"];
    EXPECT_EQ(g["WhichLevel"], 8);
    EXPECT_EQ(g["isEasyHard"], 2);
    EXPECT_EQ(g["TotalScore"], 235);
    EXPECT_EQ(g["TotalNumberOfFish"], 10);  // 11 on the grid, one fewer to keep
}
