// Which writable folder a run uses, and the temporary one a headless run
// makes and removes; see data_dir.h.
#include "engine/data_dir.h"

#include <cstdio>
#include <system_error>

#include "engine/platform.h"
#include "engine/storage.h"

namespace eng {

namespace {

// Removes dir's files and folders, never going through a link.
void removeTree(const std::string& dir) {
    for (const auto& name : storage().list(dir)) {
        const std::string path = dir + name;
        FileInfo info;
        if (storage().info(path, info)) continue;
        if (info.kind == FileKind::Folder) {
            removeTree(path + "/");
            storage().removeFolder(path);
        } else {
            storage().remove(path);
        }
    }
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

DataFolder::~DataFolder() {
    if (!temporary_) return;
    removeTree(path_);
    storage().removeFolder(path_);
}

bool DataFolder::choose(const std::string& asked, bool headless, Platform* platform, const std::string& org,
                        const std::string& app, const char* name) {
    path_ = withSlash(asked);
    if (path_.empty() && headless) {
        std::string tmp;
        const std::string prefix = app + '-';
        if (!storage().makeTempFolder(prefix, tmp)) {
            path_ = tmp;
            temporary_ = true;
            return true;
        }
    }
    if (path_.empty()) {
        path_ = platform ? withSlash(platform->userDataDir(org, app)) : std::string();
        if (path_.empty() || storage().makeFolders(path_)) {
            // No home to save in, or one we may not write: a folder here, by
            // its full name, so a player who starts elsewhere can find it.
            const std::string why =
                path_.empty() ? "no home folder to save progress in" : "can't create " + path_;
            const std::string here = platform ? platform->workingFolder() : std::string();
            path_ = here.empty() ? std::string("./") : withSlash(here);
            path_ += app;
            path_ += "-data/";
            std::fprintf(stderr, "%s: %s; saving progress in %s\n", name, why.c_str(), path_.c_str());
        }
    }
    if (!storage().makeFolders(path_)) return true;
    std::fprintf(stderr, "%s: can't create %s; progress will not be saved\n", name, path_.c_str());
    return false;
}

}  // namespace eng
