// The runner's parts that need no window or picture: reading a replay
// script, and the snapshot a dump writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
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
    s->runAction(eng::act::moveBy(10, {1, 0}));
    auto* l = s->add(eng::Label::create("hi", "LuckiestGuy.ttf", 20));
    (void)l;
    eng::engine().director().runWithScene(std::move(scene));
    eng::engine().settings().setInt("n", 5);
    eng::engine().audio().playEffect("Fish_Pick.mp3");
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
    EXPECT_NEAR(node["box"][0].get<double>(), 68, 0.01);  // 64 x 64 placeholder turned 90
    EXPECT_EQ(node["children"][0]["text"], "hi");
}

TEST(RunnerScript, NumbersAreDecimalWordsAndNothingElse) {
    std::vector<eng::runner::ScriptEvent> ev;
    std::string err;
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
    EXPECT_EQ(ev.size(), 2u);
    EXPECT_FALSE(
        eng::runner::parseScript("1 back\n\xef\xbb\xbf"
                                 "2 back",
                                 "s", ev, err));
}
