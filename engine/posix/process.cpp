// Where the program's code was loaded from, and what the process has used:
// the POSIX answers to the platform's asset lookup and frame statistics,
// and the working folder.
#include "engine/posix/posix.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <filesystem>

namespace eng::posix {

namespace {

// Any object of the library: dladdr names the file it was loaded from.
const char kAnchor = 0;

std::string folderOf(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(file, ec);
    return ec ? std::string() : p.parent_path().string();
}

}  // namespace

ProgramFolders programFolders() {
    ProgramFolders out;
    Dl_info info{};
    if (dladdr(&kAnchor, &info) != 0 && info.dli_fname != nullptr) out.library = folderOf(info.dli_fname);
    out.executable = folderOf("/proc/self/exe");
    return out;
}

ProcessStats processStats() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    ProcessStats s;
    s.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    s.peakMemoryBytes = static_cast<double>(ru.ru_maxrss) * 1024.0;
    return s;
}

std::string workingFolder() {
    std::error_code ec;
    std::string here = std::filesystem::current_path(ec).string();
    if (ec || here.empty()) return {};
    if (here.back() != '/') here += '/';
    return here;
}

}  // namespace eng::posix
