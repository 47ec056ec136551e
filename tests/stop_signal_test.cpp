// The executable's stop signals, headless (the window suite has the same
// table in a window and through Java): each ends a level being played with
// exit code 128 + the signal, and the unlock just won stays in the save.
// On Windows the console's Ctrl+C does, with 130.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace {

[[maybe_unused]] std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef _WIN32
std::wstring wide(const std::string& utf8) {
    std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0)),
                     L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.pop_back();
    return out;
}

TEST(StopSignals, CtrlCEndsAHeadlessLevelCleanlyKeepingItsUnlock) {
    // The game gets the event through the console it shares with this test.
    if (!GetConsoleWindow() && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "no console to send Ctrl+C through (error " << GetLastError() << ")";
    const std::string dir = qmtest::makeTempDir("qm-stop-");
    const std::string save = dir + "/settings.txt";
    std::wstring line =
        wide(qmtest::gameCommand()) +
        L" --headless --quiet --start-level 1 --mode easy --autoplay --until 100000 --data-dir \"" +
        wide(dir) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Ctrl+C goes to every process of the console: this one lets it pass.
    SetConsoleCtrlHandler(nullptr, TRUE);
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    CloseHandle(pi.hThread);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (slurp(save).find("b Easy2 1") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const DWORD why = GetLastError();
    if (!sent) TerminateProcess(pi.hProcess, 1);
    const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(pi.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (!sent) {
        std::filesystem::remove_all(dir);
        // Wine's consoles without a terminal behind them (its test runs) carry no control events.
        GTEST_SKIP() << "this console carries no Ctrl+C to the game (GenerateConsoleCtrlEvent: error " << why
                     << ")";
    }
    EXPECT_TRUE(ended) << "Ctrl+C did not end the game";
    EXPECT_EQ(code, 130u);
    EXPECT_NE(slurp(save).find("b Easy2 1"), std::string::npos) << "the unlock was lost";
    std::filesystem::remove_all(dir);
}
#else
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
#endif

}  // namespace
