// The desktop executable's entry: it owns the process's stop signals (on
// Windows, the console's Ctrl+C and close), puts the stand-ins for the Java
// side in place (no JVM runs here) and hands everything else to the game
// library. On Windows it also takes the command line in UTF-16, as Windows
// keeps it, and, in the windowed build that a player double-clicks, finds
// its messages a place: the console it was started from, else a log file
// beside the saves.
#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>
#else
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "bridge/native_services.h"
#include "engine/engine.h"

int quillmoor_main(int argc, char** argv);

namespace {

#ifdef _WIN32
// Called on a thread of its own. Only a flag, as for a signal; a closed
// console ends the process when this returns, so it gives the frame loop a
// moment to save first.
BOOL WINAPI onConsoleStop(DWORD event) {
    eng::requestStop(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 128 + 2 : 128 + 15);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(2000);
    return TRUE;
}

std::string utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

#ifdef QM_WINDOWED
bool usable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The saves' folder the game will use: --data-dir's, else the one under
// %APPDATA% that the README names.
std::wstring savesFolder(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--data-dir" && i + 1 < argc) return argv[i + 1];
        if (a.rfind(L"--data-dir=", 0) == 0) return a.substr(11);
    }
    PWSTR roaming = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)))
        out = std::wstring(roaming) + L"\\Quillmoor\\quillmoor";
    CoTaskMemFree(roaming);
    return out;
}

// A windowed program has no console of its own. Output its starter
// redirected (a pipe, a file) stays where it goes; from a command prompt
// it joins that console; double-clicked, it goes to quillmoor.log.
void findMessagesAPlace(int argc, wchar_t** argv) {
    if (usable(STD_OUTPUT_HANDLE) || usable(STD_ERROR_HANDLE)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!usable(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
        if (!usable(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
        return;
    }
    const std::wstring folder = savesFolder(argc, argv);
    if (folder.empty()) return;
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // A new log each run; both streams append to it, unbuffered, so their
    // lines keep their order.
    const std::wstring log = folder + L"\\quillmoor.log";
    if (std::FILE* f = _wfopen(log.c_str(), L"w")) std::fclose(f);
    for (std::FILE* stream : {stdout, stderr})
        if (_wfreopen(log.c_str(), L"a", stream)) std::setvbuf(stream, nullptr, _IONBF, 0);
}
#endif
#else
// Only a flag: the frame loop quits, saves and closes the window and sound
// on the main thread. A second stop is a hard one (a stuck game still
// ends), but not the same stop sent twice: timeout(1) signals the game and
// then its process group at once, and that copy must leave the first its
// orderly end (progress saved, frame statistics written).
constexpr long kSameStopNanos = 250'000'000;

extern "C" void onStopSignal(int sig) {
    static volatile sig_atomic_t stopping = 0;
    static timespec first{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!stopping) {
        stopping = 1;
        first = now;
        eng::requestStop(128 + sig);
        return;
    }
    long long since = (now.tv_sec - first.tv_sec) * 1'000'000'000LL + (now.tv_nsec - first.tv_nsec);
    if (since < kSameStopNanos) return;
    signal(sig, SIG_DFL);
    raise(sig);
}

// Standard input, output and error always name something (/dev/null when
// they came closed), so no file the game opens takes their numbers: a dump
// to "-" or the log must never land in the settings' lock.
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number: fd itself, as the ones below it are open.
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}
#endif

}  // namespace

#ifdef _WIN32
// The arguments as Windows keeps them (UTF-16), handed on in UTF-8: the
// narrow ones would be in the ANSI code page, which can't hold every name.
int wmain(int argc, wchar_t** wargv) {
#ifdef QM_WINDOWED
    findMessagesAPlace(argc, wargv);
#endif
    SetConsoleCtrlHandler(onConsoleStop, TRUE);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(utf8(wargv[i]));
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    char** argv = raw.data();
#else
int main(int argc, char** argv) {
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART;
    // One handler at a time: it keeps the first stop's time.
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop.sa_mask, sig);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &stop, nullptr);
    keepStandardStreamsOpen();
    // A closed pipe is an error on that output (EPIPE), not the end of the
    // game: the run goes on, saves and cleans up.
    signal(SIGPIPE, SIG_IGN);
#endif
    useNativeServices();
    return quillmoor_main(argc, argv);
}
