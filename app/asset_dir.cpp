// Finding the asset folder relative to the game library or the executable
// (never a path of the machine that built it), or from an override. Where
// the code lies is the platform's to say; the rules are the game's.
#include "app/asset_dir.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/environment.h"
#include "engine/storage.h"

namespace {

constexpr const char* kOverride = "QUILLMOOR_ASSETS";

bool isA(const std::string& path, eng::FileKind kind) {
    eng::FileInfo info;
    return !eng::storage().info(path, info, true) && info.kind == kind;
}

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// base/rel with "." and ".." worked out by the names alone, as the
// storage's paths go ('/' between names, a drive or a leading '/' kept).
std::string joined(const std::string& base, const std::string& rel) {
    const bool absolute = !base.empty() && base.front() == '/';
    std::vector<std::string> parts;
    std::size_t fixed = 0;  // a drive ("C:") is never stepped out of
    for (const std::string* p : {&base, &rel}) {
        for (std::size_t at = 0; at <= p->size();) {
            const std::size_t end = std::min(p->find('/', at), p->size());
            std::string part = p->substr(at, end - at);
            at = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.size() > fixed && parts.back() != "..") {
                    parts.pop_back();
                    continue;
                }
                if (absolute || fixed) continue;  // nothing above the root
            }
            if (parts.empty() && part.size() == 2 && part[1] == ':') fixed = 1;
            parts.push_back(std::move(part));
        }
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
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
    std::vector<std::string> tried;
    // Under a Java launcher the executable is the JVM: the library's own
    // folder is the one that says where the game is installed.
    const std::pair<std::string, const char*> bases[] = {{code.library, QM_LIB_TO_ASSETS},
                                                         {code.executable, QM_BIN_TO_ASSETS}};
    for (const auto& [base, installed] : bases) {
        if (base.empty()) continue;
        for (const std::string& dir : {joined(base, installed), joined(base, "assets")}) {
            if (std::find(tried.begin(), tried.end(), dir) != tried.end()) continue;
            if (isA(dir + "/" + kAssetMarker, eng::FileKind::File)) return {withSlash(dir), {}};
            tried.push_back(dir);
        }
    }
    std::string where;
    for (const std::string& dir : tried) where += (where.empty() ? "" : ", ") + dir;
    return {{},
            "can't find the game's pictures and sounds (looked in " + where + "); set " + kOverride +
                " or pass --assets DIR"};
}
