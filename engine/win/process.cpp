// Where the program's code was loaded from, and what the process has used:
// the Windows answers to the platform's asset lookup and frame statistics,
// and the working folder.
#include <windows.h>
#include <psapi.h>

#include <filesystem>

#include "engine/win/win.h"

namespace eng::win {

namespace {

// Any object of the DLL: its address names the module it was loaded from.
const char kAnchor = 0;

std::string folderOf(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return narrow(std::filesystem::path(name).parent_path().generic_wstring());
}

double seconds(const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

}  // namespace

ProgramFolders programFolders() {
    ProgramFolders out;
    HMODULE self = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&kAnchor), &self))
        out.library = folderOf(self);
    out.executable = folderOf(nullptr);
    return out;
}

ProcessStats processStats() {
    ProcessStats s;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        s.cpuSeconds = seconds(kernel) + seconds(user);
    PROCESS_MEMORY_COUNTERS pmc{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
        s.peakMemoryBytes = static_cast<double>(pmc.PeakWorkingSetSize);
    return s;
}

std::string workingFolder() {
    std::error_code ec;
    std::string here = narrow(std::filesystem::current_path(ec).generic_wstring());
    if (ec || here.empty()) return {};
    if (here.back() != '/') here += '/';
    return here;
}

}  // namespace eng::win

namespace eng::win {

// No second-launch channel on Windows yet: a second launch keeps its
// refusal (exit 4).
RaiseListener::~RaiseListener() = default;
bool RaiseListener::listen(const std::string& path) {
    (void)path;
    return false;
}
bool RaiseListener::takeRequest() { return false; }
bool askToRaise(const std::string& path, double seconds) {
    (void)path;
    (void)seconds;
    return false;
}

}  // namespace eng::win
