// Finding the asset folder relative to the game library or the executable
// (never a path of the machine that built it), or from an override. Where
// the code lies is the platform's to say; the rules are the game's.
#include "app/asset_dir.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/engine.h"
#include "engine/storage.h"
#include "engine/utf8_path.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOverride = "QUILLMOOR_ASSETS";

bool isA(const fs::path& path, eng::FileKind kind) {
    eng::FileInfo info;
    return !eng::storage().info(eng::genericUtf8Of(path), info, true) && info.kind == kind;
}

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

AssetSearch findAssets() {
    if (const std::string given = eng::environment(kOverride); !given.empty()) {
        eng::FileInfo info;
        std::error_code e = eng::storage().info(given, info, true);
        if (!e && info.kind == eng::FileKind::Folder) return {withSlash(given), {}};
        return {{},
                std::string(kOverride) + "=" + given +
                    (e == std::errc::too_many_symbolic_link_levels ? " is a link loop" : " is not a folder")};
    }
    eng::ProgramFolders code;
    if (eng::Platform* p = eng::engine().platform()) code = p->programFolders();
    std::vector<fs::path> tried;
    // Under a Java launcher the executable is the JVM: the library's own
    // folder is the one that says where the game is installed.
    const std::pair<std::string, const char*> bases[] = {{code.library, QM_LIB_TO_ASSETS},
                                                         {code.executable, QM_BIN_TO_ASSETS}};
    for (const auto& [folder, installed] : bases) {
        if (folder.empty()) continue;
        const fs::path base = eng::pathFromUtf8(folder);
        for (const fs::path& dir : {(base / installed).lexically_normal(), base / "assets"}) {
            if (std::find(tried.begin(), tried.end(), dir) != tried.end()) continue;
            if (isA(dir / kAssetMarker, eng::FileKind::File)) return {withSlash(eng::genericUtf8Of(dir)), {}};
            tried.push_back(dir);
        }
    }
    std::string where;
    for (const fs::path& dir : tried) where += (where.empty() ? "" : ", ") + eng::utf8Of(dir);
    return {{},
            "can't find the game's pictures and sounds (looked in " + where + "); set " + kOverride +
                " or pass --assets DIR"};
}
