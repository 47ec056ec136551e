// Long and rough runs of the real executable: the monkey soak, power loss
// at random moments, and bad surroundings (unwritable data folder, broken
// pictures and sounds, malformed scripts).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/codec.h"
#include "engine/settings.h"
#include "tests/process.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    std::string path;
    TempDir() : path(qmtest::makeTempDir("qm-hard-")) {}
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs a shell command, its output (and errors) in *out; the exit code.
int shell(const std::string& cmd, std::string* out) { return qmtest::runShell(cmd, out); }

// A run that outlives `seconds` is killed (exit 124): a hang fails the test.
int run(const std::string& args, std::string* out = nullptr, int seconds = 0) {
#ifdef _WIN32
    (void)seconds;  // no timeout(1) there; ctest's own limit catches a hang
    return shell(qmtest::gameCommand() + " " + args, out);
#else
    return shell((seconds > 0 ? "timeout " + std::to_string(seconds) + " " : std::string()) +
                     qmtest::gameCommand() + " " + args,
                 out);
#endif
}

// A run from the folder cwd with env's words (VAR=value, -u VAR) for env(1).
[[maybe_unused]] int runWith(const std::string& cwd, const std::string& env, const std::string& args,
                             std::string* out) {
    return shell("cd " + cwd + " && env " + env + " " + qmtest::gameCommand() + " " + args, out);
}

std::set<std::string> unlocked(const eng::Settings& s) {
    std::set<std::string> keys;
    for (const auto& [k, v] : s.entries())
        if ((k.rfind("Easy", 0) == 0 || k.rfind("Hard", 0) == 0) && std::get_if<bool>(&v) &&
            std::get<bool>(v))
            keys.insert(k);
    return keys;
}

double envSeconds(const char* name, double def) {
    const char* v = std::getenv(name);
    return v ? std::atof(v) : def;
}

}  // namespace

// A few simulated minutes by default; QM_SOAK_SECONDS=1800 for the long run.
TEST(Soak, MonkeyDrivesTheWholeAppWithoutAProblem) {
    TempDir d;
    double seconds = envSeconds("QM_SOAK_SECONDS", 240);
    for (int seed : {3, 11}) {
        std::string out;
        int rc = run("--headless --quiet --monkey --seed " + std::to_string(seed) + " --until " +
                         std::to_string(seconds) + " --data-dir " + d.path + "/" + std::to_string(seed),
                     &out);
        EXPECT_EQ(rc, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
        EXPECT_NE(out.find("monkey: "), std::string::npos) << out;
        EXPECT_NE(out.find(", 0 problems"), std::string::npos) << out;
    }
}

TEST(PowerLoss, KilledAtRandomMomentsTheSettingsStayWhole) {
    TempDir d;
    std::mt19937 gen(20261223);
    // One whole run first: it wins a level, and its length sets the window
    // the kills fall in, however fast this build is.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(
        run("--headless --quiet --autoplay --start-level 1 --mode easy --seed 1 --until 120 --data-dir " +
            d.path),
        0);
    auto window =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::set<std::string> seen;
    {
        eng::Settings s;
        s.load(d.path);
        seen = unlocked(s);
    }
    ASSERT_TRUE(seen.count("Easy2"));
    int kills = static_cast<int>(envSeconds("QM_POWERLOSS_KILLS", 100));
    for (int i = 0; i < kills; ++i) {
        int level = i % 22 + 2;
        std::string mode = (i / 23) % 2 ? "hard" : "easy";
        {
            qmtest::GameProcess game({"--headless", "--quiet", "--autoplay", "--start-level",
                                      std::to_string(level), "--mode", mode, "--seed", std::to_string(i + 1),
                                      "--until", "120", "--data-dir", d.path});
            ASSERT_TRUE(game.started());
            auto wait = std::uniform_int_distribution<long>(0, window.count() * 6 / 5)(gen);
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
            game.kill();
            game.wait();
        }

        std::string file = d.path + "/settings.txt";
        if (fs::exists(file)) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            std::map<std::string, eng::Settings::Value> parsed;
            ASSERT_TRUE(eng::Settings::parse(ss.str(), parsed)) << "after kill " << i;
        }
        for (const auto& e : fs::directory_iterator(d.path))
            ASSERT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << "after kill " << i;
        eng::Settings s;
        s.load(d.path);
        auto now = unlocked(s);
        for (const auto& k : seen) ASSERT_TRUE(now.count(k)) << k << " lost after kill " << i;
        seen = now;
    }
    RecordProperty("unlocks", static_cast<int>(seen.size()));
    EXPECT_GT(seen.size(), 1u) << "no level was won between kills: the test proved little";
}

// The game plays on, says so once while it plays, and a headless run (a
// test, a replay) ends with exit 1 naming the progress that did not land.
TEST(BadSurroundings, UnwritableDataFolderSaysSoOnceAndPlaysOn) {
    TempDir d;
    std::ofstream(d.path + "/file") << "x";
    std::string out;
    int rc =
        run("--headless --autoplay --start-level 1 --seed 1 --until 60 --data-dir " + d.path + "/file/data",
            &out);
    EXPECT_EQ(rc, 1) << out;
    std::size_t first = out.find("can't save progress");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("can't save progress", first + 1), std::string::npos) << out;
    EXPECT_NE(out.find("quillmoor: progress was not saved to " + d.path +
                       "/file/data/settings.txt: Not a directory"),
              std::string::npos)
        << out;
}

TEST(BadSurroundings, AFullDiskFailsAHeadlessRun) {
#ifdef _WIN32
    GTEST_SKIP() << "a file-size limit needs a POSIX shell";
#else
    TempDir d;
    // A file-size limit of nothing: every write of the store fails as on a full disk.
    std::string out;
    const int rc = shell("sh -c \"trap '' XFSZ; ulimit -f 0; exec " + qmtest::gameCommand() +
                             " --headless --quiet --autoplay --start-level 1 --seed 1 --until 5 --data-dir " +
                             d.path + "\"",
                         &out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("progress was not saved to " + d.path + "/settings.txt: File too large"),
              std::string::npos)
        << out;
#endif
}

// Two copies of the game on one data folder would each save over the
// other's unlocks: the second is refused, with one line naming the folder
// and exit code 4, while the first plays on.
TEST(BadSurroundings, ASecondInstanceOnTheDataFolderIsRefused) {
    TempDir d;
    eng::Settings first;  // a running game: it holds the folder
    ASSERT_TRUE(first.open(d.path, "quillmoor"));
    std::string out;
    int rc = run(
        "--headless --autoplay --start-level 23 --mode hard --seed 1 --until 120 --data-dir " + d.path, &out);
    EXPECT_EQ(rc, 4) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("data folder " + d.path + "/ is in use"), std::string::npos) << out;
    first.setBool("Hard24", true);
    ASSERT_TRUE(first.flush());

    first.release();  // the first one quits: the folder is free again
    ASSERT_EQ(run("--headless --quiet --seed 1 --until 5 --data-dir " + d.path), 0);
    eng::Settings s;
    s.load(d.path);
    EXPECT_TRUE(s.getBool("Hard24"));
}

TEST(BadSurroundings, BrokenPicturesAndSoundsAreNamedNotFatal) {
    TempDir d;
    std::string assets = d.path + "/assets";
    fs::copy(QM_SOURCE_DIR "/assets", assets);
    fs::remove(assets + "/PA_Sky.png");
    std::ofstream(assets + "/PA_Water.png", std::ios::trunc);  // zero bytes
    {
        std::ofstream trunc(assets + "/Fish_Rope.mp3", std::ios::trunc);
        trunc << "ID3";
    }
    std::ofstream(assets + "/Fish_Pick.mp3", std::ios::trunc);
    std::string out;
    int rc = run("--headless --assets " + assets +
                     " --autoplay --start-level 1 --seed 1 --until 30 --data-dir " + d.path + "/data",
                 &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("Missing or unreadable picture \"PA_Sky.png\""), std::string::npos) << out;
    EXPECT_NE(out.find("Missing or unreadable picture \"PA_Water.png\""), std::string::npos) << out;
    EXPECT_NE(out.find("Missing or unreadable sound \"Fish_Pick.mp3\""), std::string::npos) << out;
}

// The tallest, widest and largest pictures the loader takes, as a creature's
// frame in a level played with every frame drawn, turned as it is caught
// and squeezed by its layer: none may crash the software renderer, which
// fell over on a 2000x8192 frame (by 7 s). That one is now refused.
TEST(BadSurroundings, TheLargestPicturesDrawnAsACreatureDontCrash) {
    const struct {
        int w, h;
        bool taken;
    } shapes[] = {{4096, 4096, true}, {200, 4096, true}, {4096, 200, true}, {2000, 8192, false}};
    for (const auto& s : shapes) {
        const std::string shape = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(shape);
        TempDir d;
        const std::string assets = d.path + "/assets";
        fs::copy(QM_SOURCE_DIR "/assets", assets);
        // Opaque bars of two colours, so it is neither one flat colour nor packed small.
        eng::Image img;
        img.width = s.w;
        img.height = s.h;
        img.rgba.resize(static_cast<std::size_t>(s.w) * s.h * 4);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * s.w + x) * 4];
                const bool bar = (x / 50 + y / 70) % 3 == 0;
                p[0] = bar ? 40 : 200, p[1] = bar ? 200 : 100, p[2] = bar ? 90 : 50, p[3] = 255;
            }
        ASSERT_TRUE(img.savePng(assets + "/PA_Fish_2_1.png", true));
        std::string out;
        int rc = run("--headless --render-every-frame --assets " + assets +
                         " --start-level 2 --mode easy --autoplay --seed 1 --until 7 --data-dir " + d.path +
                         "/data",
                     &out);
        EXPECT_EQ(rc, 0) << out;
        const bool refused =
            out.find("picture \"PA_Fish_2_1.png\" (" + shape + " is over") != std::string::npos;
        EXPECT_EQ(refused, !s.taken) << out;
    }
}

// A FIFO in the assets folder would block a plain open forever: a picture,
// an animation frame and the font each read as a warning that names it, and
// the game plays on and quits on time. (Sounds: the mixer's test.)
TEST(BadSurroundings, FifosInTheAssetsFolderDontHangTheGame) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs in a Windows folder";
#else
    TempDir d;
    const std::string assets = d.path + "/assets";
    fs::copy(QM_SOURCE_DIR "/assets", assets);
    const char* fifos[] = {"PA_Sky.png", "PA_WaterPlantEffect_1.png", "LuckiestGuy.ttf"};
    for (const char* f : fifos) {
        fs::remove(assets + "/" + f);
        ASSERT_EQ(mkfifo((assets + "/" + f).c_str(), 0644), 0) << f;
    }
    std::string out;
    int rc =
        run("--headless --render-every-frame --assets " + assets +
                " --start-level 1 --mode easy --autoplay --seed 1 --until 5 --data-dir " + d.path + "/data",
            &out, 120);
    EXPECT_EQ(rc, 0) << out;
    for (const char* f : {"picture \"PA_Sky.png\" (not a regular file)",
                          "picture \"PA_WaterPlantEffect_1.png\" (not a regular file)",
                          "font \"LuckiestGuy.ttf\" (not a regular file)"})
        EXPECT_NE(out.find(f), std::string::npos) << f << "\n" << out;
#endif
}

// A headless run that names no data folder saves in a fresh temporary one
// and removes it at exit: the player's own progress is never touched.
TEST(DataFolder, AHeadlessRunWithoutOneLeavesHomeAndTempAsTheyWere) {
#ifdef _WIN32
    // Windows' home of saves is %APPDATA%, its scratch folder %TEMP%.
    TempDir d;
    fs::create_directories(d.path + "/appdata");
    fs::create_directories(d.path + "/tmp");
    const char* names[] = {"APPDATA", "TEMP", "TMP"};
    std::string before[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        before[i] = v ? v : "";
        _putenv_s(names[i], qmtest::hostPath(d.path + (i == 0 ? "/appdata" : "/tmp")).c_str());
    }
    std::string out;
    int rc =
        run("--headless --quiet --start-level 7 --mode easy --autoplay --seed 1 --until 100 --dump 100=" +
                d.path + "/end.json",
            &out);
    for (int i = 0; i < 3; ++i) _putenv_s(names[i], before[i].c_str());
    const std::string home = d.path + "/appdata";
#else
    TempDir d;
    fs::create_directories(d.path + "/home");
    fs::create_directories(d.path + "/tmp");
    std::string out;
    int rc =
        runWith(d.path, "-u XDG_DATA_HOME HOME=" + d.path + "/home TMPDIR=" + d.path + "/tmp",
                "--headless --quiet --start-level 7 --mode easy --autoplay --seed 1 --until 100 --dump 100=" +
                    d.path + "/end.json",
                &out);
    const std::string home = d.path + "/home";
#endif
    EXPECT_EQ(rc, 0) << out;
    // It did save, while it ran.
    std::ifstream dump(d.path + "/end.json");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(dump), {}).find("\"Easy8\": true"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(d.path + "/tmp"));
    ASSERT_EQ(run("--help", &out), 0);
    EXPECT_NE(out.find("temporary folder, removed at exit"), std::string::npos) << out;
}

// Where a window's game saves: $XDG_DATA_HOME only when it is a full path,
// else $HOME/.local/share; without a usable home, a folder in the working
// folder, named in one line.
TEST(DataFolder, AWindowSavesWhereTheXdgRuleSays) {
#ifdef _WIN32
    GTEST_SKIP()
        << "the XDG rule is POSIX desktops'; Windows saves under %APPDATA% (the headless case above)";
#else
    const struct {
        const char* name;
        std::string env;     // for env(1): unsets first; <d> is the case's folder
        std::string folder;  // below <d>
        bool saidWhere;      // the fallback's line
    } cases[] = {
        {"xdg unset", "-u XDG_DATA_HOME HOME=<d>/home", "/home/.local/share/Quillmoor/quillmoor/", false},
        {"xdg empty", "XDG_DATA_HOME= HOME=<d>/home", "/home/.local/share/Quillmoor/quillmoor/", false},
        {"xdg relative", "XDG_DATA_HOME=rel HOME=<d>/home", "/home/.local/share/Quillmoor/quillmoor/", false},
        {"xdg absolute", "XDG_DATA_HOME=<d>/xdg HOME=<d>/home", "/xdg/Quillmoor/quillmoor/", false},
        {"home unset", "-u HOME -u XDG_DATA_HOME", "/cwd/quillmoor-data/", true},
        {"home unwritable", "-u XDG_DATA_HOME HOME=<d>/file/home", "/cwd/quillmoor-data/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::create_directories(d.path + "/home");
        fs::create_directories(d.path + "/cwd");
        std::ofstream(d.path + "/file") << "x";
        std::string env = c.env;
        for (auto at = env.find("<d>"); at != std::string::npos; at = env.find("<d>"))
            env.replace(at, 3, d.path);
        std::string out;
        int rc = runWith(d.path + "/cwd", env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", "--until 0.5",
                         &out);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_TRUE(fs::exists(d.path + c.folder + "settings.txt")) << out;
        const std::string line = "saving progress in " + d.path + c.folder + "\n";
        EXPECT_EQ(out.find(line) != std::string::npos, c.saidWhere) << out;
        EXPECT_FALSE(fs::exists(d.path + "/cwd/rel"));
        EXPECT_FALSE(fs::exists("/Quillmoor/quillmoor"));
    }
#endif
}

TEST(DataFolder, AnAssetsFolderWithoutTheGamesFilesIsRefused) {
    TempDir d;
    std::string out;
    EXPECT_EQ(run("--headless --assets " + d.path + " --until 1 --data-dir " + d.path + "/data", &out), 1)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("--assets " + d.path + " has none of the game's files"), std::string::npos) << out;
}
