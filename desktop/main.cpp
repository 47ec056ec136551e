// The desktop executable's entry: it owns the process's stop signals (on
// Windows, the console's Ctrl+C and close) and hands everything else to
// the game library. On Windows it also takes the command line in UTF-16,
// as Windows keeps it, and, in the windowed build that a player
// double-clicks, finds its messages a place: the console it was started
// from, else a log file beside the saves.
#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>
#else
#include <signal.h>
#endif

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
// on the main thread. One-shot, so a second signal still ends a stuck game.
extern "C" void onStopSignal(int sig) { eng::requestStop(128 + sig); }
#endif

}  // namespace

#ifdef _WIN32
// The arguments as Windows keeps them (UTF-16), handed on in UTF-8: the
// narrow ones would be in the ANSI code page, which can't hold every name.
int wmain(int argc, wchar_t** argv) {
#ifdef QM_WINDOWED
    findMessagesAPlace(argc, argv);
#endif
    SetConsoleCtrlHandler(onConsoleStop, TRUE);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(utf8(argv[i]));
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    return quillmoor_main(argc, raw.data());
}
#else
int main(int argc, char** argv) {
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &stop, nullptr);
    return quillmoor_main(argc, argv);
}
#endif
