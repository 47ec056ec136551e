// The runner: replay scripts, dumps and screenshots, and its command line.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/runner.h"
#include "tests/engine_fixture.h"

using nlohmann::json;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game executable; returns its exit code.
int runGame(const std::string& args, std::string* output = nullptr) {
    std::string cmd = std::string(QM_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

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
    ASSERT_TRUE(eng::runner::parseScript("2 back # later\n0.5 tap 1 2\n1 down 3 4\n1 up 3 4\n", "s", ev, err));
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

TEST(RunnerCommandLine, ScriptDumpAndShotOnTheDemoScene) {
    char tmpl[] = "/tmp/qm-run-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        std::ofstream s(dir + "/s.txt");
        s << "0.5 tap 512 384\n1.0 back\n";
    }
    std::string out;
    int rc = runGame("--headless --quiet --engine-demo --data-dir " + dir + " --script " + dir +
                         "/s.txt --dump 2=" + dir + "/d.json --shot 3.5=" + dir + "/shot.png --until 5",
                     &out);
    ASSERT_EQ(rc, 0) << out;
    json d = json::parse(slurp(dir + "/d.json"));
    EXPECT_EQ(d["frame"], 120);
    EXPECT_EQ(d["scene"], "DemoFirst");
    bool touched = false;
    for (const auto& l : d["log"]) touched |= l["text"] == "demo touch 512,384";
    EXPECT_TRUE(touched);
    std::string png = slurp(dir + "/shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    std::ofstream(dir + "/bad.txt") << "1 tap 5\n";
    rc = runGame("--headless --engine-demo --data-dir " + dir + " --script " + dir + "/bad.txt", &out);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("bad.txt:1: tap: expects two numbers X Y"), std::string::npos) << out;
    EXPECT_EQ(runGame("--headless --no-such-option", &out), 2);
    EXPECT_EQ(runGame("--headless --window 12by7", &out), 2);
    EXPECT_EQ(runGame("--headless --dump nonsense", &out), 2);
    std::system(("rm -rf " + dir).c_str());
}

// Odd or hostile command lines: a usage error exits 2 with one line; output
// that could not be written fails the run; nothing hangs or grows unbounded.
TEST(RunnerCommandLine, OddFlagsAndLostOutputFailClearly) {
    char tmpl[] = "/tmp/qm-odd-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/quit.txt") << "0.1 quit\n";
    std::ofstream(dir + "/bin.txt") << std::string("1 \x01\xfe\xff tap\x1b[2J\n", 14);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir + "/loop").c_str(), (dir + "/loop").c_str()), 0);
    const std::string plain = "--headless --quiet --engine-demo ";
    const std::string base = plain + "--data-dir " + dir + "/data ";
    const std::string quit = " --script " + dir + "/quit.txt";
    struct Case {
        std::string args;
        int rc;
        std::string says;  // in the one line printed, if any
    } cases[] = {
        {"--seed -1" + quit, 2, "--seed"},
        {"--seed 99999999999999999999999" + quit, 2, "--seed"},
        {"--seed 18446744073709551615" + quit, 0, ""},
        {"--data-dir ''" + quit, 2, "--data-dir needs a value"},
        {"--start-level ''" + quit, 2, "--start-level needs a value"},
        {"--mode ''" + quit, 2, "--mode needs a value"},
        {"--script ''", 2, "--script needs a value"},
        {"--script /dev/zero", 2, "not a regular file"},
        {"--script " + dir + "/fifo", 2, "not a regular file"},
        {"--script " + dir + "/bin.txt", 2, "bin.txt:1:"},
        {"--script " + dir, 2, "not a regular file"},
        {"--frame-stats --until 1e19" + quit, 0, ""},
        {"--until 1e400" + quit, 2, "--until"},
        {"--until 1 --dump 0.5=" + dir, 1, "can't write dump"},
        {"--until 1 --shot 0.5=" + dir + "/no/such/x.png", 1, "can't write screenshot"},
        {"--assets " + dir + "/loop" + quit, 1, "--assets " + dir + "/loop is a link loop"},
        {"--assets " + dir + "/quit.txt" + quit, 1, "--assets " + dir + "/quit.txt is not a folder"},
        // Timed after the run ends: named, not silently skipped.
        {quit + " --dump 5=" + dir + "/late.json", 1, "can't write dump " + dir + "/late.json: the run ended at 0.100 s, before 5 s"},
        {"--until 1 --shot 2=" + dir + "/late.png", 1, "can't write screenshot " + dir + "/late.png: the run ended at 1.000 s, before 2 s"},
    };
    for (const auto& c : cases) {
        std::string out;
        bool ownDir = c.args.find("--data-dir") != std::string::npos;
        int rc = runGame((ownDir ? plain : base) + c.args, &out);
        EXPECT_EQ(rc, c.rc) << c.args << "\n" << out;
        if (!c.says.empty()) {
            EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
            EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << c.args << "\n" << out;
        }
        for (unsigned char ch : out) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << c.args << ": raw byte in " << out;
    }
    // A full disk (here: a file-size limit) leaves no half picture behind.
    std::string out;
    std::string cmd = "sh -c \"trap '' XFSZ; ulimit -f 8; exec " + std::string(QM_EXE) + " " + base +
                      " --until 1 --shot 0.5=" + dir + "/full.png\" 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
    EXPECT_FALSE(std::ifstream(dir + "/full.png").good()) << "a truncated picture was left";
    EXPECT_NE(out.find("can't write screenshot"), std::string::npos) << out;
    std::system(("rm -rf " + dir).c_str());
}

// "-" is standard output, as one line a page's console or a pipe takes;
// a screenshot through a link lands in the file it leads to.
TEST(RunnerCommandLine, DumpToStandardOutputAndShotThroughALink) {
    char tmpl[] = "/tmp/qm-std-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/t.png") << "keep";
    ASSERT_EQ(symlink((dir + "/t.png").c_str(), (dir + "/link.png").c_str()), 0);
    std::string out;
    int rc = runGame("--headless --quiet --engine-demo --data-dir " + dir + "/data --until 1 --dump 0.5=- --shot 0.5=" +
                         dir + "/link.png",
                     &out);
    ASSERT_EQ(rc, 0) << out;
    ASSERT_EQ(out.rfind("qm-dump ", 0), 0u) << out.substr(0, 200);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    json d = json::parse(out.substr(8), nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["frame"], 30);
    struct stat st{};
    ASSERT_EQ(lstat((dir + "/link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(dir + "/t.png").substr(1, 3), "PNG");
    EXPECT_EQ(runGame("--headless --quiet --engine-demo --data-dir " + dir + "/data --until 1 --shot 0.5=-", &out), 2);
    EXPECT_NE(out.find("name a file"), std::string::npos) << out;
    std::system(("rm -rf " + dir).c_str());
}

TEST(RunnerScript, NumbersAreDecimalWordsAndNothingElse) {
    std::vector<eng::runner::ScriptEvent> ev;
    std::string err;
    EXPECT_FALSE(eng::runner::parseScript(std::string("1\0 back", 7), "s", ev, err));
    EXPECT_FALSE(eng::runner::parseScript("0x10 back", "s", ev, err));
    EXPECT_FALSE(eng::runner::parseScript("1 tap 0x10 5", "s", ev, err));
    EXPECT_TRUE(eng::runner::parseScript("1.5e1 tap -3 +4.25", "s", ev, err)) << err;
}
