// Starting the game's executable from a test, the same way wherever the
// suite runs: through the emulator when the build's tests run under one
// (QM_EMULATOR: qemu for arm64), through the shell on POSIX and cmd.exe on
// Windows, and a scratch folder made the same way on both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qmtest {

// A path of the build machine as this process sees it. A Windows build made
// on Linux names its folders from /, which wine shows as drive Z:.
inline std::string hostPath(std::string p) {
#ifdef _WIN32
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
#endif
    return p;
}

#ifdef QM_EXE  // the suites that start the game know where it is
// The game's command line for the shell: the emulator first, if any.
inline std::string gameCommand() {
#ifdef QM_EMULATOR
    return std::string(QM_EMULATOR) + " " + QM_EXE;
#elif defined(_WIN32)
    return "\"" + hostPath(QM_EXE) + "\"";
#else
    return QM_EXE;
#endif
}

// Runs a shell command line with its errors joined to its output, kept in
// *out if given. Returns the exit code, or 128 + the signal that ended it.
inline int runShell(const std::string& cmd, std::string* out = nullptr) {
#ifdef _WIN32
    // cmd.exe quotes with double quotes only, and strips one pair of outer
    // quotes from the whole line.
    std::string line = cmd;
    for (auto at = line.find(" ''"); at != std::string::npos; at = line.find(" ''", at + 3))
        line.replace(at, 3, " \"\"");
    FILE* p = _popen(("\"" + line + " 2>&1\"").c_str(), "rb");
#else
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
#endif
    if (!p) return -1;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
#ifdef _WIN32
    // Text written by a Windows program ends its lines with \r\n.
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    if (out) *out = text;
    return _pclose(p);
#else
    if (out) *out = text;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

// Runs the game with args; see runShell.
inline int runGame(const std::string& args, std::string* out = nullptr) {
    return runShell(gameCommand() + " " + args, out);
}

#endif  // QM_EXE

// A fresh folder of its own under the system's scratch folder.
inline std::string makeTempDir(const std::string& prefix) {
    std::error_code ec;
#ifdef _WIN32
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
#else
    const std::filesystem::path base = "/tmp";
#endif
    std::random_device rd;
    for (int tries = 0; tries < 100; ++tries) {
        auto dir = base / (prefix + std::to_string(rd()));
        if (std::filesystem::create_directory(dir, ec)) return dir.generic_string();
    }
    std::fprintf(stderr, "can't make a scratch folder in %s\n", base.string().c_str());
    std::abort();
}

#ifdef QM_EXE
// The game started in the background with its output thrown away, so a test
// can kill it at a moment of its choosing.
class GameProcess {
public:
    explicit GameProcess(const std::vector<std::string>& args) {
#ifdef _WIN32
        std::string line = gameCommand();
        for (const auto& a : args) line += " \"" + a + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        nul_ = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
        si.hStdOutput = si.hStdError = nul_;
        PROCESS_INFORMATION pi{};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
        }
#else
        std::vector<std::string> argv;
#ifdef QM_EMULATOR
        argv.push_back(QM_EMULATOR);
#endif
        argv.push_back(QM_EXE);
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            std::FILE* null = std::fopen("/dev/null", "w");
            if (null) {
                dup2(fileno(null), 1);
                dup2(fileno(null), 2);
            }
            execvp(raw[0], raw.data());
            _exit(127);
        }
#endif
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    ~GameProcess() {
        kill();
        wait();
#ifdef _WIN32
        if (nul_ != INVALID_HANDLE_VALUE) CloseHandle(nul_);
#endif
    }

    bool started() const {
#ifdef _WIN32
        return process_ != nullptr;
#else
        return pid_ > 0;
#endif
    }
    // Ends it at once, as a power cut would.
    void kill() {
#ifdef _WIN32
        if (process_) TerminateProcess(process_, 137);
#else
        if (pid_ > 0) ::kill(pid_, SIGKILL);
#endif
    }
    // Waits for it to end; its exit code, or 128 + the signal.
    int wait() {
#ifdef _WIN32
        if (!process_) return -1;
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        return static_cast<int>(code);
#else
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    }

private:
#ifdef _WIN32
    HANDLE process_ = nullptr;
    HANDLE nul_ = INVALID_HANDLE_VALUE;
#else
    pid_t pid_ = -1;
#endif
};
#endif  // QM_EXE

}  // namespace qmtest
