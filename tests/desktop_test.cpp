// What a desktop player meets outside the game's scenes: the version, the
// reset of progress, the stand-in services of a launcher without Java, and
// the frame statistics at a stop signal.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/process.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The version the build is made from, as the top CMakeLists.txt states it.
std::string projectVersion() {
    std::smatch m;
    std::string top = readFile(std::string(QM_SOURCE_DIR) + "/CMakeLists.txt");
    if (!std::regex_search(top, m, std::regex(R"(project\(Quillmoor VERSION ([0-9.]+))"))) return {};
    return m[1];
}

TEST(Version, TheBuildsVersionOnTheCommandLineAndInTheHelp) {
    const std::string version = projectVersion();
    ASSERT_FALSE(version.empty());
    std::string out;
    EXPECT_EQ(qmtest::runGame("--version", &out), 0);
    EXPECT_EQ(out, "quillmoor " + version + "\n");
    EXPECT_EQ(qmtest::runGame("--help", &out), 0);
    EXPECT_EQ(out.rfind("Quillmoor " + version + ": ", 0), 0u) << out.substr(0, 200);
}

struct TempDir {
    std::string path = qmtest::makeTempDir("qm-desk-");
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The wave's white crest reaches the left edge of a wide window from the
// first frame of a level: the strip starts at x = 0, and the layer squeezed
// about its centre shows x < 0 there, which used to be bare water under sky.
TEST(PlayWave, TheCrestReachesTheLeftEdgeFromTheStart) {
    TempDir d;
    std::string out;
    std::string args = "--headless --quiet --window 1280x768 --start-level 1 --mode easy --seed 1";
    for (const char* t : {"0.02", "1.0", "1.8"})
        args += std::string(" --shot ") + t + "=" + d.path + "/at" + t + ".png";
    ASSERT_EQ(qmtest::runGame(args, &out), 0) << out;
    for (const char* t : {"0.02", "1.0", "1.8"}) {
        SDL_Surface* loaded = IMG_Load((d.path + "/at" + t + ".png").c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(rgb->w, 1280);
        const auto* px = static_cast<const Uint8*>(rgb->pixels);
        // The crest is the only near-white in the band where sky meets sea;
        // the sky just above bare water stays below 200 in its red.
        std::vector<int> bare;
        for (int x = 0; x < 160; x += 4) {
            bool crest = false;
            for (int y = 220; y < 310 && !crest; ++y) {
                const Uint8* p = px + y * rgb->pitch + x * 4;
                crest = std::min({p[0], p[1], p[2]}) >= 210;
            }
            if (!crest) bare.push_back(x);
        }
        SDL_FreeSurface(rgb);
        EXPECT_TRUE(bare.empty()) << "at " << t << " s no crest in columns from x = " << bare.front() << " ("
                                  << bare.size() << " of 40)";
    }
}

// From the splash to Easy's grid, then a touch on locked level 2 (menu
// layers are squeezed 0.8 about x 512: layer x 528 is 524.8 on screen).
constexpr const char* kTouchLockedLevel = "3 tap 508 195\n9.5 tap 312 384\n11.5 tap 524.8 474\n";

struct LockedLevelRun {
    std::string atVideo, after, out;
    int rc = -1;
};

LockedLevelRun touchLockedLevel(const TempDir& d, const std::string& extra) {
    std::ofstream(d.path + "/script.txt") << kTouchLockedLevel;
    LockedLevelRun r;
    r.rc = qmtest::runGame("--headless --quiet --seed 1 " + extra + " --script " + d.path +
                               "/script.txt --until 16 --dump 13=" + d.path + "/13.json --dump 16=" + d.path +
                               "/16.json",
                           &r.out);
    r.atVideo = readFile(d.path + "/13.json");
    r.after = readFile(d.path + "/16.json");
    return r;
}

// Without Java the native launcher plays the rewarded video as the page
// does: a dimmed screen between the background and foreground handlers
// (the game paused, silenced), then the reward opens the level on the grid.
TEST(NativeServices, ALockedLevelOpensAfterTheStandInVideo) {
    TempDir d;
    LockedLevelRun r = touchLockedLevel(d, "--stand-in-services");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.atVideo.find("rewarded video playing for 3 s"), std::string::npos);
    EXPECT_NE(r.atVideo.find("\"paused\": true"), std::string::npos);
    EXPECT_NE(r.atVideo.find("\"music_volume\": 0.0"), std::string::npos);
    EXPECT_EQ(r.atVideo.find("\"Easy2\": true"), std::string::npos);
    EXPECT_NE(r.after.find("\"Easy2\": true"), std::string::npos);
    EXPECT_NE(r.after.find("\"paused\": false"), std::string::npos);
    EXPECT_NE(r.after.find("\"music_volume\": 1.0"), std::string::npos);
}

// Headless runs (tests, replays) keep their silence unless asked.
TEST(NativeServices, HeadlessStaysSilentUnlessAsked) {
    TempDir d;
    LockedLevelRun r = touchLockedLevel(d, "");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.after.find("no Java side"), std::string::npos);
    EXPECT_EQ(r.after.find("\"Easy2\": true"), std::string::npos);
    EXPECT_NE(r.after.find("\"paused\": false"), std::string::npos);
}

// Share saves the picture and says where, on screen and in the terminal.
TEST(NativeServices, ShareSaysWhereThePictureWent) {
    TempDir d;
    std::ofstream(d.path + "/script.txt") << "3 tap 692.8 156\n";  // the share button
    std::string out;
    ASSERT_EQ(qmtest::runGame("--headless --seed 1 --stand-in-services --data-dir " + d.path +
                                  "/data --script " + d.path + "/script.txt --until 4",
                              &out),
              0)
        << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Screenshot saved to (\\S+Image_Save_\\d+\\.png)")))
        << out;
    EXPECT_TRUE(std::filesystem::is_regular_file(m[1].str()));
}

// --reset-progress locks the levels again through the store, keeping the
// old file beside it; headless it needs --yes, and without it changes nothing.
TEST(ResetProgress, LocksTheLevelsAgainKeepingACopy) {
    TempDir d;
    const std::string data = " --headless --quiet --data-dir " + d.path + "/data";
    std::string out;
    // Winning Easy level 1 opens level 2.
    ASSERT_EQ(qmtest::runGame("--start-level 1 --mode easy --autoplay --seed 1 --until 100" + data, &out), 0)
        << out;
    const std::string store = d.path + "/data/settings.txt";
    ASSERT_NE(readFile(store).find("b Easy2 1"), std::string::npos);
    EXPECT_EQ(qmtest::runGame("--reset-progress" + data, &out), 2);
    EXPECT_NE(out.find("--yes"), std::string::npos) << out;
    EXPECT_NE(readFile(store).find("b Easy2 1"), std::string::npos);
    EXPECT_EQ(qmtest::runGame("--reset-progress --yes" + data, &out), 0) << out;
    EXPECT_NE(readFile(store).find("b Easy2 0"), std::string::npos);
    EXPECT_NE(readFile(store + ".reset").find("b Easy2 1"), std::string::npos);
    // Again: nothing to lock, and the copy of the real reset stays.
    EXPECT_EQ(qmtest::runGame("--reset-progress --yes" + data, &out), 0) << out;
    EXPECT_NE(readFile(store + ".reset").find("b Easy2 1"), std::string::npos);
}

// timeout(1) sends its stop to the game and at once to its process group:
// the copy is the same stop, not a second, hard one, so the first still ends
// the run in order, frame statistics written.
TEST(FrameStats, WrittenWhenTheStopComesTwiceAtOnce) {
#if defined(_WIN32) || defined(QM_EMULATOR)
    GTEST_SKIP() << "POSIX signals to the executable itself";
#else
    TempDir d;
    const std::string out = d.path + "/out.txt", ready = d.path + "/ready.json";
    std::vector<std::string> args = {QM_EXE,   "--headless", "--quiet",    "--frame-stats", "--until",
                                     "100000", "--dump",     "1=" + ready, "--data-dir",    d.path + "/data"};
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> raw;
        for (auto& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        if (std::FILE* f = std::fopen(out.c_str(), "w")) dup2(fileno(f), 1);
        execv(raw[0], raw.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Frames are running once the dump at 1 s of game time is there.
    while (!std::filesystem::exists(ready)) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the game ended early";
        usleep(10000);
    }
    // The copy a moment later, as a busy machine delivers it (at once, the
    // two would merge into one pending signal).
    kill(pid, SIGTERM);
    usleep(1000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
    EXPECT_NE(readFile(out).find("frame-stats: start-up"), std::string::npos) << readFile(out);
#endif
}

}  // namespace
