// The runner through the executable: replay scripts, dumps and screenshots, and its command line.
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runner.h"
#include <gtest/gtest.h>

#include "tests/process.h"

using nlohmann::json;

namespace {

// Reads in binary, so picture bytes arrive unchanged on Windows too. A file that can't be opened
// gives an empty string, which the callers' checks then reject.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game executable; returns its exit code.
int runGame(const std::string& args, std::string* output = nullptr) { return qmtest::runGame(args, output); }

}  // namespace

TEST(RunnerCommandLine, ScriptDumpAndShotOnTheDemoScene) {
    std::string dir = qmtest::makeTempDir("qm-run-");
    {
        // The inner block closes the stream, so the script is wholly on disk before the game
        // starts.
        std::ofstream s(dir + "/s.txt");
        s << "0.5 tap 512 384\n1.0 back\n";
    }
    std::string out;
    int rc = runGame("--headless --quiet --engine-demo --data-dir " + dir + " --script " + dir +
                         "/s.txt --dump 2=" + dir + "/d.json --shot 3.5=" + dir + "/shot.png --until 5",
                     &out);
    ASSERT_EQ(rc, 0) << out;
    json d = json::parse(slurp(dir + "/d.json"));
    // Dump times are in game seconds at 60 frames each: 2 s is frame 120.
    EXPECT_EQ(d["frame"], 120);
    EXPECT_EQ(d["scene"], "DemoFirst");
    // The log may hold other lines as well, so the tap is looked for anywhere in it.
    bool touched = false;
    for (const auto& l : d["log"]) touched |= l["text"] == "demo touch 512,384";
    EXPECT_TRUE(touched);
    std::string png = slurp(dir + "/shot.png");
    // Stops here if the file is missing or cut short, before substr is asked for bytes that aren't
    // there.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // The unnamed stream closes at the end of the statement, so the file is complete for the next
    // run.
    std::ofstream(dir + "/bad.txt") << "1 tap 5\n";
    rc = runGame("--headless --engine-demo --data-dir " + dir + " --script " + dir + "/bad.txt", &out);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("bad.txt:1: tap: expects two numbers X Y"), std::string::npos) << out;
    EXPECT_EQ(runGame("--headless --no-such-option", &out), 2);
    EXPECT_EQ(runGame("--headless --window 12by7", &out), 2);
    EXPECT_EQ(runGame("--headless --dump nonsense", &out), 2);
    std::filesystem::remove_all(dir);
}

// Odd or hostile command lines: a usage error exits 2 with one line; output
// that could not be written fails the run; nothing hangs or grows unbounded.
TEST(RunnerCommandLine, OddFlagsAndLostOutputFailClearly) {
    const std::string dir = qmtest::makeTempDir("qm-odd-");
    std::ofstream(dir + "/quit.txt") << "0.1 quit\n";
    std::ofstream(dir + "/bin.txt") << std::string("1 \x01\xfe\xff tap\x1b[2J\n", 14);
    const std::string plain = "--headless --quiet --engine-demo ";
    const std::string base = plain + "--data-dir " + dir + "/data ";
    const std::string quit = " --script " + dir + "/quit.txt";
    struct Case {
        std::string args;
        int rc;
        std::string says;  // in the one line printed, if any
    };
    std::vector<Case> cases = {
        {"--seed -1" + quit, 2, "--seed"},
        {"--seed 99999999999999999999999" + quit, 2, "--seed"},
        {"--seed 18446744073709551615" + quit, 0, ""},
        {"--data-dir ''" + quit, 2, "--data-dir needs a value"},
        {"--start-level ''" + quit, 2, "--start-level needs a value"},
        {"--mode ''" + quit, 2, "--mode needs a value"},
        {"--script ''", 2, "--script needs a value"},
        {"--script " + dir + "/bin.txt", 2, "bin.txt:1:"},
        {"--script " + dir, 2, "not a regular file"},
        {"--frame-stats --until 1e19" + quit, 0, ""},
        {"--until 1e400" + quit, 2, "--until"},
        {"--until 1 --dump 0.5=" + dir, 1, "can't write dump"},
        {"--until 1 --shot 0.5=" + dir + "/no/such/x.png", 1, "can't write screenshot"},
        {"--assets " + dir + "/quit.txt" + quit, 1, "--assets " + dir + "/quit.txt is not a folder"},
        // Timed after the run ends: named, not silently skipped.
        {quit + " --dump 5=" + dir + "/late.json", 1,
         "can't write dump " + dir + "/late.json: the run ended at 0.100 s, before 5 s"},
        // Due at the end of a run of no frames: written, not late.
        {"--until 0 --dump 0=" + dir + "/zero.json", 0, ""},
        {"--until 1 --shot 2=" + dir + "/late.png", 1,
         "can't write screenshot " + dir + "/late.png: the run ended at 1.000 s, before 2 s"},
    };
#ifndef _WIN32
    // Devices, pipes and link loops, where the system has them for anyone.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir + "/loop").c_str(), (dir + "/loop").c_str()), 0);
    for (std::string path : {std::string("/dev/zero"), dir + "/fifo"})
        cases.push_back({"--script " + path, 2, "not a regular file"});
    cases.push_back({"--assets " + dir + "/loop" + quit, 1, "--assets " + dir + "/loop is a link loop"});
#else
    // The device every Windows folder has is neither a script nor a folder.
    cases.push_back({"--script NUL", 2, "not a regular file"});
    cases.push_back({"--assets NUL" + quit, 1, "--assets NUL is not a folder"});
#endif
    for (const auto& c : cases) {
        std::string out;
        bool ownDir = c.args.find("--data-dir") != std::string::npos;
        int rc = runGame((ownDir ? plain : base) + c.args, &out);
        EXPECT_EQ(rc, c.rc) << c.args << "\n" << out;
        if (!c.says.empty()) {
            EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
            EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << c.args << "\n" << out;
        }
        for (unsigned char ch : out)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << c.args << ": raw byte in " << out;
    }
#ifndef _WIN32
    // A full disk (here: a file-size limit) leaves no half picture behind.
    std::string out;
    const int rc = qmtest::runShell("sh -c \"trap '' XFSZ; ulimit -f 8; exec " + qmtest::gameCommand() + " " +
                                        base + " --until 1 --shot 0.5=" + dir + "/full.png\"",
                                    &out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_FALSE(std::ifstream(dir + "/full.png").good()) << "a truncated picture was left";
    EXPECT_NE(out.find("can't write screenshot"), std::string::npos) << out;
#endif
    std::filesystem::remove_all(dir);
}

// "-" is standard output, as one line a page's console or a pipe takes;
// a screenshot through a link lands in the file it leads to.
TEST(RunnerCommandLine, DumpToStandardOutputAndShotThroughALink) {
    const std::string dir = qmtest::makeTempDir("qm-std-");
    // The link's target exists beforehand with known text, so a shot that never reached it would
    // show below as "eep" instead of "PNG".
    std::ofstream(dir + "/t.png") << "keep";
#ifdef _WIN32
    const std::string shot = dir + "/t.png";  // links there need rights a player's account lacks
#else
    const std::string shot = dir + "/link.png";
    ASSERT_EQ(symlink((dir + "/t.png").c_str(), shot.c_str()), 0);
#endif
    std::string out;
    int rc = runGame("--headless --quiet --engine-demo --data-dir " + dir +
                         "/data --until 1 --dump 0.5=- --shot 0.5=" + shot,
                     &out);
    ASSERT_EQ(rc, 0) << out;
    // The prefix is 8 characters long, which is what substr(8) skips below. Being first also shows
    // that nothing else was printed ahead of the dump.
    ASSERT_EQ(out.rfind("qm-dump ", 0), 0u) << out.substr(0, 200);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    // With exceptions off, bad JSON comes back as a discarded value, which the next line turns
    // into a plain test failure.
    json d = json::parse(out.substr(8), nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    // 0.5 s at 60 frames a second.
    EXPECT_EQ(d["frame"], 30);
#ifndef _WIN32
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. A game that replaced the link
    // with a new file would fail here, even with a good picture.
    ASSERT_EQ(lstat(shot.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
#endif
    EXPECT_EQ(slurp(dir + "/t.png").substr(1, 3), "PNG");
    // Only a dump may go to standard output; a screenshot sent there is a usage error.
    EXPECT_EQ(
        runGame("--headless --quiet --engine-demo --data-dir " + dir + "/data --until 1 --shot 0.5=-", &out),
        2);
    EXPECT_NE(out.find("name a file"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

// A headless picture comes from the moment's state alone: earlier shots
// (frames the run would otherwise skip) and drawing every frame leave the
// shot at T byte for byte as a shot at T alone. Scaled copies kept or not,
// encoded or not, are what moved bubbles, plants and waves here.
TEST(RunnerShots, AShotIsTheSameWhateverWasDrawnBeforeIt) {
    struct Case {
        const char* name;
        std::vector<const char*> earlier;  // shot times before the one compared
        bool everyFrame;
        const char* at;
    };
    const Case cases[] = {
        {"an earlier shot, plants and bubbles", {"7"}, false, "9.5"},
        {"every frame drawn", {}, true, "9.5"},
        {"an earlier shot, the waves", {"29"}, false, "31"},
        {"shots and every frame", {"3", "20", "29"}, true, "31"},
    };
    const std::string dir = qmtest::makeTempDir("qm-shots-");
    const std::string level = "--headless --quiet --start-level 3 --mode easy --autoplay --seed 1 ";
    // The run's shot at `at`; the flags say what it draws before.
    auto shot = [&](const std::string& name, const std::string& flags, const std::string& at) {
        std::string out;
        const std::string d = dir + "/" + name;
        EXPECT_EQ(runGame(level + flags + " --data-dir " + d + " --until " + at + " --shot " + at + "=" + d +
                              ".png",
                          &out),
                  0)
            << out;
        return slurp(d + ".png");
    };
    std::map<std::string, std::string> alone;  // by time: nothing drawn before it
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "case" + std::to_string(i);
        if (!alone.count(c.at)) alone[c.at] = shot(name + "-alone", "", c.at);
        ASSERT_GT(alone[c.at].size(), 1000u);
        std::string flags = c.everyFrame ? "--render-every-frame" : "";
        for (const char* t : c.earlier)
            flags += std::string(" --shot ") + t + "=" + dir + "/" + name + "-" + t + ".png";
        EXPECT_TRUE(shot(name, flags, c.at) == alone[c.at]) << c.name << " changed the shot";
    }
    std::filesystem::remove_all(dir);
}

// A phone's GL surface can go mid-level and come back: every texture is
// dropped and made again, and the next picture is the one the run would
// have shown without the loss; the run plays on alike.
TEST(RunnerLifecycle, ASurfaceLostMidLevelLeavesTheNextShotAsItWas) {
    const std::string dir = qmtest::makeTempDir("qm-surface-");
    std::ofstream(dir + "/lost.txt") << "8 surface-lost\n8.5 surface-restored\n";
    std::ofstream(dir + "/none.txt") << "# no loss\n";
    const std::string level =
        "--headless --quiet --start-level 3 --mode easy --autoplay --seed 1 --until 10 "
        "--render-every-frame ";
    for (const char* run : {"lost", "none"}) {
        std::string out;
        const std::string d = dir + "/" + run;
        ASSERT_EQ(runGame(level + "--data-dir " + d + " --script " + d + ".txt --shot 9.5=" + d +
                              ".png --dump 10=" + d + ".json",
                          &out),
                  0)
            << out;
    }
    const std::string lost = slurp(dir + "/lost.png");
    ASSERT_GT(lost.size(), 1000u);
    EXPECT_TRUE(lost == slurp(dir + "/none.png")) << "the picture after the loss differs";
    json a = json::parse(slurp(dir + "/lost.json")), b = json::parse(slurp(dir + "/none.json"));
    EXPECT_EQ(a["scene"], "PlayArea");
    EXPECT_EQ(a["tree"], b["tree"]);
    int said = 0;
    for (const auto& l : a["log"]) said += l["text"].get<std::string>().rfind("Drawing surface", 0) == 0;
    EXPECT_EQ(said, 2);
    std::filesystem::remove_all(dir);
}
