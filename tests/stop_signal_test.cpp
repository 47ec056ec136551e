// The executable's stop signals, headless (the window suite has the same
// table in a window and through Java): each ends a level being played with
// exit code 128 + the signal, and the unlock just won stays in the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

[[maybe_unused]] std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StopSignals, EndAHeadlessLevelCleanlyKeepingItsUnlock) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "a page starts no processes";
#else
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        char tmpl[] = "/tmp/qm-stop-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        const std::string save = dir + "/settings.txt";
        // Long enough that only the signal can end it.
        std::vector<std::string> args = {QM_EXE,    "--headless", "--quiet",    "--start-level",
                                         "1",       "--mode",     "easy",       "--autoplay",
                                         "--until", "100000",     "--data-dir", dir};
#ifdef QM_EMULATOR
        args.insert(args.begin(), QM_EMULATOR);  // which passes the signal on to the game
#endif
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Level 2 opens about 30 s of game time in: well within the minute.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (slurp(save).find("b Easy2 1") == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig)
            << "signal " << sig << ": status " << status;
        EXPECT_NE(slurp(save).find("b Easy2 1"), std::string::npos)
            << "signal " << sig << ": the unlock was lost";
        std::filesystem::remove_all(dir);
    }
#endif
}

}  // namespace
