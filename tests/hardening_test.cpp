// Long and rough runs of the real executable: the monkey soak, power loss
// at random moments, and bad surroundings (unwritable data folder, broken
// pictures and sounds, malformed scripts).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/codec.h"
#include "engine/log.h"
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

#ifndef _WIN32
namespace {

// strace, with the game's leak checker off: a sanitized build's checker
// can't run under a tracer and would fail the run for its own sake.
const std::string kStrace = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace";

// strace, where it is installed and may trace: it kills or fails the game
// at the very system call a test names.
bool canTrace() {
    static const bool ok = shell("strace -f -o /dev/null true", nullptr) == 0;
    return ok;
}

// strace's -P words for the store's files in dir (and the folder itself).
std::string storePaths(const std::string& dir) {
    std::string p = " -P " + dir + " -P " + dir + "/";
    for (const char* f : {"settings.txt", "settings.txt.tmp", "settings.txt.bak", "settings.txt.bak.tmp",
                          "settings.txt.lock"})
        p += " -P " + dir + "/" + f;
    return p;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The menus into locked Hard 3 and a reward for its video: a short run
// whose last save is the one that unlocks a level.
constexpr const char* kUnlockScript = "3 tap 507 195\n13 tap 762 384\n18 tap 821 474\n19 reward\n";
constexpr const char* kUnlockArgs = "--headless --quiet --seed 1 --until 21";

}  // namespace

// A crash (SIGKILL: the page cache survives, so this is not power loss) at
// each system call of the save that unlocks a level, from a folder that
// already holds progress and its backup: the store is whole every time,
// nothing is set aside, the old unlock stays, and the new one is there
// exactly when the rename that publishes it ran.
TEST(Crash, KilledAtEachSystemCallOfTheSaveThatUnlocksALevel) {
    if (!canTrace()) GTEST_SKIP() << "needs strace, allowed to trace";
    TempDir d;
    std::ofstream(d.path + "/s.txt") << kUnlockScript;
    const std::string seed = d.path + "/seed";
    ASSERT_EQ(run("--headless --quiet --seed 1 --until 2 --data-dir " + seed), 0);
    {
        eng::Settings s;
        ASSERT_TRUE(s.open(seed, "quillmoor"));
        s.setBool("Easy2", true);
        ASSERT_TRUE(s.flushNow());
    }
    auto fresh = [&](const std::string& name) {
        const std::string dir = d.path + "/" + name;
        fs::copy(seed, dir);
        return dir;
    };
    auto game = [&](const std::string& dir) {
        return qmtest::gameCommand() + " " + kUnlockArgs + " --script " + d.path + "/s.txt --data-dir " + dir;
    };

    // The system calls on the store's files, in order, from a whole run.
    const std::string traced = fresh("traced");
    ASSERT_EQ(
        shell(kStrace + " -f -o " + d.path + "/calls" + storePaths(traced) + " " + game(traced), nullptr), 0);
    struct Call {
        std::string name, line;
        int nth;  // of its name, from 1
    };
    std::vector<Call> calls;
    {
        std::map<std::string, int> seen;
        std::istringstream in(slurp(d.path + "/calls"));
        for (std::string line; std::getline(in, line);) {
            std::size_t at = line.find_first_not_of("0123456789 ");
            std::size_t paren = line.find('(', at);
            if (at == std::string::npos || paren == std::string::npos || line[at] == '+' || line[at] == '-')
                continue;
            std::string name = line.substr(at, paren - at);
            calls.push_back({name, line, ++seen[name]});
        }
    }
    // The save that unlocks: the one whose rename publishes the last new
    // file, from after the folder sync of the save before it to its own.
    auto folderSync = [&](std::size_t i) {
        return calls[i].name == "fsync" && calls[i].line.find("settings.txt") == std::string::npos;
    };
    std::size_t publish = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "rename" && calls[i].line.find("settings.txt.tmp\", \"") != std::string::npos)
            publish = i;
    ASSERT_LT(publish, calls.size());
    std::size_t from = 0, end = publish;
    for (std::size_t i = 0; i < publish; ++i)
        if (folderSync(i)) from = i + 2;  // after its close
    while (end < calls.size() && !folderSync(end)) ++end;
    ASSERT_LT(end + 1, calls.size());
    ++end;  // the folder's close

    int withUnlock = 0;
    for (std::size_t i = from; i <= end; ++i) {
        const Call& c = calls[i];
        SCOPED_TRACE("killed at " + c.name + " #" + std::to_string(c.nth) + ": " + c.line.substr(0, 160));
        const std::string dir = fresh("kill" + std::to_string(i));
        const int rc =
            shell(kStrace + " -f -o /dev/null" + storePaths(dir) + " -e trace=" + c.name +
                      " -e inject=" + c.name + ":signal=KILL:when=" + std::to_string(c.nth) + " " + game(dir),
                  nullptr);
        EXPECT_EQ(rc, 128 + SIGKILL);
        std::map<std::string, eng::Settings::Value> onDisk;
        ASSERT_TRUE(eng::Settings::parse(slurp(dir + "/settings.txt"), onDisk, "quillmoor"));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
        eng::log().clear();
        eng::Settings s;
        s.load(dir);
        EXPECT_TRUE(eng::log().lines().empty()) << eng::log().lines()[0].text;
        EXPECT_TRUE(s.getBool("Easy2"));
        EXPECT_EQ(s.getBool("Hard3"), i > publish);
        withUnlock += s.getBool("Hard3");
        fs::remove_all(dir);
    }
    EXPECT_GT(withUnlock, 0) << "no kill came after the save landed";
}

// The real path of an I/O error at launch: the error on the open of the
// settings file itself, once (read again: the newest unlock plays) and
// always (left as it is, nothing saved over it, the run fails).
TEST(LaunchReadFaults, AnErrorOpeningTheSettingsIsNotDamage) {
    if (!canTrace()) GTEST_SKIP() << "needs strace, allowed to trace";
    const struct {
        const char* name;
        const char* error;
        const char* when;  // strace's: the first, or every one
        int rc;
    } cases[] = {
        {"EIO once", "EIO", "1", 0},
        {"EIO always", "EIO", "1+", 1},
        {"ENFILE once", "ENFILE", "1", 0},
        {"ENFILE always", "ENFILE", "1+", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string data = d.path + "/data", file = data + "/settings.txt";
        fs::create_directories(data);
        {
            eng::Settings s;
            ASSERT_TRUE(s.open(data + "/", "quillmoor"));
            s.setBool("Easy2", true);
            ASSERT_TRUE(s.flushNow());
            s.setBool("Easy3", true);  // the newest save; the backup lacks it
            ASSERT_TRUE(s.flushNow());
        }
        const std::string before = slurp(file);
        std::string out;
        const int rc = shell(
            kStrace + " -f -o /dev/null -P " + file + " -e trace=openat -e inject=openat:error=" + c.error +
                ":when=" + c.when + " " + qmtest::gameCommand() +
                " --headless --seed 1 --until 1 --dump 1=" + d.path + "/end.json --data-dir " + data,
            &out);
        EXPECT_EQ(rc, c.rc) << out;
        if (c.rc != 0) {
            EXPECT_EQ(slurp(file), before);  // never saved over
        }
        for (const auto& e : fs::directory_iterator(data))
            EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
        if (c.rc == 0) {
            EXPECT_NE(slurp(d.path + "/end.json").find("\"Easy3\": true"), std::string::npos);
        } else {
            EXPECT_NE(out.find("progress was not saved to " + file + ": " + file + " can't be read"),
                      std::string::npos)
                << out;
        }
    }
}

// Every sync of the data folder failing: the renames may not be on the
// disk, so the run is not saved, and says so (it exited 0).
TEST(Durability, AFailingFolderSyncFailsTheRun) {
    if (!canTrace()) GTEST_SKIP() << "needs strace, allowed to trace";
    TempDir d;
    std::string out;
    const int rc = shell(kStrace + " -f -o /dev/null -P " + d.path + " -P " + d.path +
                             "/ -e trace=fsync -e inject=fsync:error=EIO " + qmtest::gameCommand() +
                             " --headless --quiet --seed 1 --until 1 --data-dir " + d.path,
                         &out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("progress was not saved to " + d.path + "/settings.txt: Input/output error"),
              std::string::npos)
        << out;
}

// Another user's game on a shared folder: its lock file (theirs, 0644)
// is never moved aside; while they play, this game is refused (4); once
// they quit, it plays on their lock. A folder we may only read is played
// unlocked (its save fails, exit 1), not refused.
TEST(AnotherUsersFolder, TheirLockIsNeverTakenAndAReadOnlyFolderIsPlayed) {
    if (::geteuid() != 0 || shell("command -v setpriv", nullptr) != 0)
        GTEST_SKIP() << "needs root to play as another user (setpriv)";
    TempDir d;
    const std::string data = d.path + "/data";
    fs::create_directories(data);
    fs::permissions(d.path, fs::perms::all);
    fs::permissions(data, fs::perms::all);  // shared: anyone may make files here
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " + qmtest::gameCommand();
    const std::string asNobody = nobody + " --headless --quiet --seed 1 --until 1 --data-dir " + data;
    // A build in a folder only its owner may enter can't be run by another user at all.
    fs::create_directories(d.path + "/probe");
    fs::permissions(d.path + "/probe", fs::perms::all);
    if (shell(nobody + " --headless --quiet --until 0 --data-dir " + d.path + "/probe", nullptr) != 0)
        GTEST_SKIP() << "another user can't run this build (its folder is closed to them)";
    eng::FileInfo lock;
    {
        eng::Settings theirs;  // their running game
        ASSERT_TRUE(theirs.open(data, "quillmoor"));
        ASSERT_FALSE(eng::storage().info(data + "/settings.txt.lock", lock));
        std::string out;
        EXPECT_EQ(shell(asNobody, &out), 4) << out;
    }
    std::string out;
    EXPECT_EQ(shell(asNobody, &out), 0) << out;  // they quit: the folder is free
    eng::FileInfo after;
    ASSERT_FALSE(eng::storage().info(data + "/settings.txt.lock", after));
    EXPECT_EQ(after.id, lock.id);
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();

    // A folder only its owner may write, with its lock and nothing saved yet.
    for (const char* f : {"settings.txt", "settings.txt.bak", "settings.txt.lock"})
        fs::remove(data + "/" + f);
    std::ofstream(data + "/settings.txt.lock").close();
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data + "/settings.txt.lock", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(shell(asNobody, &out), 1) << out;
    EXPECT_NE(out.find("progress was not saved"), std::string::npos) << out;
}

// No output may name the store: each is refused with one line, exit 2,
// before the game starts, and the store is as it was.
TEST(OutputsNamingTheStore, AreRefusedBeforeTheGameStarts) {
    TempDir d;
    const std::string data = d.path + "/data/";
    ASSERT_EQ(run("--headless --quiet --seed 1 --until 1 --data-dir " + data), 0);
    fs::create_directories(d.path + "/data/sub");
    fs::create_symlink(data + "settings.txt", d.path + "/link.json");
    const std::string before = slurp(data + "settings.txt");
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"plain", "--dump 1=" + data + "settings.txt"},
        {"backup", "--dump 1=" + data + "settings.txt.bak"},
        {"lock", "--shot 0.5=" + data + "settings.txt.lock"},
        {"through a link", "--dump 1=" + d.path + "/link.json"},
        {"with ..", "--dump 1=" + data + "sub/../settings.txt"},
        {"other case", "--dump 1=" + data + "SETTINGS.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(run("--headless --seed 1 --until 2 --data-dir " + data + " " + c.output, &out), 2) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("names a file of the game's data folder"), std::string::npos) << out;
        EXPECT_EQ(slurp(data + "settings.txt"), before);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data + "settings.txt.lock")));
    }
    // Relative to the working folder.
    std::string out;
    EXPECT_EQ(runWith(data, "", "--headless --seed 1 --until 2 --data-dir . --dump 1=settings.txt", &out), 2)
        << out;
}

// Closed standard streams take no file's place: the game's own files
// (the lock above all) never receive a dump or the log.
TEST(ClosedStreams, NeverLetOutputLandInTheGamesFiles) {
    const struct {
        const char* name;
        const char* redirect;
    } cases[] = {{"stdout closed", ">&-"},
                 {"stderr closed", "2>&-"},
                 {"stdin closed", "<&-"},
                 {"all closed", "<&- >&- 2>&-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const int rc = shell("sh -c 'exec " + qmtest::gameCommand() +
                                 " --headless --seed 1 --until 2 --dump 1=- --data-dir " + d.path + " " +
                                 c.redirect + "'",
                             nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(slurp(d.path + "/settings.txt.lock"), "");
        std::map<std::string, eng::Settings::Value> saved;
        EXPECT_TRUE(eng::Settings::parse(slurp(d.path + "/settings.txt"), saved, "quillmoor"));
    }
}

// Standard output a pipe nobody reads: the dumps there end with one line,
// the run goes on (its picture is written), fails, and cleans up its
// temporary data folder; no SIGPIPE.
TEST(ClosedStreams, APipeWithoutAReaderEndsThatOutputNotTheRun) {
    TempDir d;
    fs::create_directories(d.path + "/tmp");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // nobody will ever read
    const std::string cmd =
        "exec env TMPDIR=" + d.path + "/tmp " + qmtest::gameCommand() +
        " --headless --quiet --seed 1 --until 3 --dump 1=- --dump 2=- --shot 2.5=" + d.path +
        "/after.png 2>" + d.path + "/err";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = slurp(d.path + "/err");
    EXPECT_EQ(err, "quillmoor: can't write dump -: standard output: Broken pipe\n");
    EXPECT_TRUE(fs::exists(d.path + "/after.png"));
    EXPECT_TRUE(fs::is_empty(d.path + "/tmp"));
}
#endif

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
