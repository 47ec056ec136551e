// The runner's parts that need no window or picture: reading a replay
// script, and the snapshot a dump writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/runner.h"
#include "tests/engine_fixture.h"

using nlohmann::json;

TEST(RunnerScript, MalformedLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 tap 10", "s.txt:1: tap: expects two numbers X Y"},
        {"# ok\n\nx tap 1 2", "s.txt:3: \"x\" is not a time in seconds"},
        {"-1 back", "s.txt:1: \"-1\" is not a time in seconds"},
        {"2", "s.txt:1: a verb must follow the time"},
        {"1 jump 1 2", "s.txt:1: unknown verb \"jump\""},
        {"1 back now", "s.txt:1: back: takes no arguments"},
        {"1 tap 1 nan", "s.txt:1: tap: expects two numbers X Y"},
        {"1e400 quit", "s.txt:1: \"1e400\" is not a time in seconds"},
    };
    for (const auto& c : cases) {
        std::vector<eng::runner::ScriptEvent> ev;
        std::string err;
        // The text is the first thing passed and "s.txt" only labels it: no file is opened here.
        EXPECT_FALSE(eng::runner::parseScript(c.text, "s.txt", ev, err)) << c.text;
        EXPECT_EQ(err, c.error);
    }
    std::vector<eng::runner::ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(
        eng::runner::parseScript("2 back # later\n0.5 tap 1 2\n1 down 3 4\n1 up 3 4\n", "s", ev, err));
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].line, 2);  // sorted by time, stable
    EXPECT_EQ(ev[1].line, 3);
    EXPECT_EQ(ev[3].line, 1);
}

using RunnerDump = EngineTest;

TEST_F(RunnerDump, SnapshotDescribesTheRunningTree) {
    auto scene = eng::Scene::create();
    auto* s = scene->add(eng::Sprite::create("nothing.png"), 3, 42);
    s->setPosition(100, 50);
    s->setRotation(90);
    // Long enough to be still running at the snapshot, which counts it in "actions".
    s->runAction(eng::act::moveBy(10, {1, 0}));
    // Added to the sprite, not the scene, so it must appear nested under the sprite's own
    // "children".
    auto* l = s->add(eng::Label::create("hi", "LuckiestGuy.ttf", 20));
    (void)l;
    eng::engine().director().runWithScene(std::move(scene));
    eng::engine().settings().setInt("n", 5);
    eng::engine().audio().playEffect("Fish_Pick.mp3");
    // The check below reads the last log entry, so nothing may log between this line and the
    // snapshot.
    eng::log().write("hello");
    frames(3);
    json j = eng::runner::snapshot();
    EXPECT_EQ(j["frame"], 3);
    EXPECT_EQ(j["settings"]["n"], 5);
    EXPECT_EQ(j["audio"]["effects"][0]["file"], "Fish_Pick.mp3");
    EXPECT_EQ(j["log"].back()["text"], "hello");
    const json& node = j["tree"]["children"][0];
    EXPECT_EQ(node["type"], "sprite");
    EXPECT_EQ(node["image"], "nothing.png");
    EXPECT_EQ(node["tag"], 42);
    EXPECT_EQ(node["z"], 3);
    EXPECT_EQ(node["actions"], 1);
    // The left edge is the centre less half the width, 100 - 32 = 68, and a quarter turn leaves a
    // square's box alone. The move adds only 0.1 a second, which three short frames keep within
    // the tolerance.
    EXPECT_NEAR(node["box"][0].get<double>(), 68, 0.01);  // 64 x 64 placeholder turned 90
    EXPECT_EQ(node["children"][0]["text"], "hi");
}

TEST(RunnerScript, NumbersAreDecimalWordsAndNothingElse) {
    std::vector<eng::runner::ScriptEvent> ev;
    std::string err;
    // The explicit length of 7 carries the zero byte into the string; without it the text would
    // end at "1" and fail merely for lacking a verb.
    EXPECT_FALSE(eng::runner::parseScript(std::string("1\0 back", 7), "s", ev, err));
    EXPECT_FALSE(eng::runner::parseScript("0x10 back", "s", ev, err));
    EXPECT_FALSE(eng::runner::parseScript("1 tap 0x10 5", "s", ev, err));
    EXPECT_TRUE(eng::runner::parseScript("1.5e1 tap -3 +4.25", "s", ev, err)) << err;
    // A byte-order mark at the start, as the settings reader takes one; not elsewhere.
    EXPECT_TRUE(
        eng::runner::parseScript("\xef\xbb\xbf"
                                 "1 back\n2 back",
                                 "s", ev, err))
        << err;
    // ev still held the tap from the parse before, so 2 rather than 3 shows that a successful
    // parse replaces the old events.
    EXPECT_EQ(ev.size(), 2u);
    // The literal is split because a hex escape takes in every hex digit that follows, and would
    // swallow the 2.
    EXPECT_FALSE(
        eng::runner::parseScript("1 back\n\xef\xbb\xbf"
                                 "2 back",
                                 "s", ev, err));
}

// The window's size, its shape, the smallest window and the dump's prefix
// are the game's to say: the engine holds none of its own.
TEST(RunnerCommandLine, TheGameSaysItsSizeAndItsDumpPrefix) {
    eng::runner::AppInfo app;
    app.name = "sizes";
    app.size.window = {800, 600};
    app.size.headless = {640, 480};
    app.size.shape = {800, 600};
    app.size.smallest = {400, 300};
    app.dumpLinePrefix = "sz-dump ";
    struct Case {
        std::vector<std::string> words;
        // Empty means the run goes ahead; a value is the exit code to stop with.
        std::optional<int> end;
        int w, h, shapeW, minW;
    } cases[] = {
        {{}, std::nullopt, 800, 600, 800, 400},
        {{"--headless"}, std::nullopt, 640, 480, 0, 0},
        {{"--window", "500x300"}, std::nullopt, 500, 300, 800, 400},
        {{"--window", "399x300"}, 2, 0, 0, 0, 0},
        {{"--headless", "--window", "200x100"}, std::nullopt, 200, 100, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"sizes", "--seed", "3"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(testing::PrintToString(words));
        std::vector<char*> argv;
        // These pointers lead into the strings of words, which must not change or grow until
        // parsing is done.
        for (auto& w : words) argv.push_back(w.data());
        eng::runner::RunConfig config;
        testing::internal::CaptureStderr();
        const auto end =
            eng::runner::parseCommandLine(static_cast<int>(argv.size()), argv.data(), app, config);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(end, c.end) << said;
        // Only 399x300 ends here, one short of the least width. Headless has no minimum, so
        // 200x100 passes.
        if (end) {
            EXPECT_NE(said.find("smaller than the smallest window, 400x300"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(config.engine.windowWidth, c.w);
        EXPECT_EQ(config.engine.windowHeight, c.h);
        EXPECT_EQ(config.engine.shapeWidth, c.shapeW);
        EXPECT_EQ(config.engine.minWidth, c.minW);
    }
    std::string help = "--help";
    std::vector<char*> argv = {app.name.data(), help.data()};
    eng::runner::RunConfig config;
    testing::internal::CaptureStdout();
    // Help ends with 0, not with an empty result, and prints to standard output where the size
    // error above went to standard error.
    EXPECT_EQ(eng::runner::parseCommandLine(2, argv.data(), app, config), 0);
    const std::string text = testing::internal::GetCapturedStdout();
    // The 4:3 is worked out from the shape given, 800 by 600.
    for (const char* said :
         {"(800x600, at least 400x300; headless 640x480)", "its 4:3 shape", "\"sz-dump \""})
        EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
}
