// Finding the asset folder relative to the game library or the executable
// (never a path of the machine that built it), or from an override.
#include "app/asset_dir.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOverride = "QUILLMOOR_ASSETS";
constexpr const char* kMarker = "LuckiestGuy.ttf";

// Any object of the library: dladdr names the file it was loaded from.
const char kAnchor = 0;

fs::path folderOf(const fs::path& file) {
    std::error_code ec;
    fs::path p = fs::canonical(file, ec);
    return ec ? fs::path{} : p.parent_path();
}

// Under a Java launcher the executable is the JVM: the library's own folder
// is the one that says where the game is installed.
fs::path libraryFolder() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
    return folderOf(info.dli_fname);
}

std::string withSlash(const fs::path& p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

AssetSearch findAssets() {
    std::error_code ec;
    if (const char* given = std::getenv(kOverride); given != nullptr && *given != '\0') {
        if (fs::is_directory(given, ec)) return {withSlash(given), {}};
        return {{}, std::string(kOverride) + "=" + given + " is not a folder"};
    }
    std::vector<fs::path> tried;
    const std::pair<fs::path, const char*> bases[] = {{libraryFolder(), QM_LIB_TO_ASSETS},
                                                      {folderOf("/proc/self/exe"), QM_BIN_TO_ASSETS}};
    for (const auto& [base, installed] : bases) {
        if (base.empty()) continue;
        for (const fs::path& dir : {(base / installed).lexically_normal(), base / "assets"}) {
            if (std::find(tried.begin(), tried.end(), dir) != tried.end()) continue;
            if (fs::is_regular_file(dir / kMarker, ec)) return {withSlash(dir), {}};
            tried.push_back(dir);
        }
    }
    std::string where;
    for (const fs::path& dir : tried) where += (where.empty() ? "" : ", ") + dir.string();
    return {{}, "can't find the game's pictures and sounds (looked in " + where + "); set " + kOverride +
                    " or pass --assets DIR"};
}
