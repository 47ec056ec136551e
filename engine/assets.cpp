// The asset rules, applied to what the platform's asset duty gives, and
// assets kept as files in a folder.
#include "engine/assets.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"

namespace eng {

// An asset name is checked before the running platform is asked for it, and the platform's answer
// becomes either the bytes or a reason in words. FolderAssets works on the other side of that
// call: it joins its root and the name into a path and hands that to the installed storage. The
// name check is made in readAsset and assetNames, not in FolderAssets.
bool validAssetName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find_first_of("\\:") != std::string::npos) return false;
    // The <= gives a trailing slash one more turn: "a/" ends with an empty part at 2 and is
    // refused.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part(name.data() + at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

bool readAsset(const std::string& name, std::size_t most, std::string& bytes, std::string& why) {
    bytes.clear();
    if (!validAssetName(name)) {
        why = "not a name below the asset folder";
        return false;
    }
    Platform* platform = engine().platform();
    if (!platform) {
        why = "no platform to read it from";
        return false;
    }
    FileRead r = platform->openAsset(name, most);
    switch (r.state) {
        case FileRead::State::Read:
            // More bytes than asked for leave the switch and get the size message at the end.
            if (r.bytes.size() > most) break;
            bytes = std::move(r.bytes);
            if (!bytes.empty()) return true;
            why = "empty file";
            return false;
        // The empty reason is how a caller tells a missing asset from one that failed.
        case FileRead::State::Missing:
            why.clear();
            return false;
        case FileRead::State::Refused:
            why = r.kind == FileKind::File     ? "larger than " + std::to_string(most >> 20) + " MiB"
                  : r.kind == FileKind::Folder ? "a folder, not a file"
                                               : "not a regular file";
            return false;
        case FileRead::State::Failed:
            why = errorText(r.error);
            return false;
    }
    why = "larger than " + std::to_string(most >> 20) + " MiB";
    return false;
}

std::vector<std::string> assetNames(const std::string& folder) {
    Platform* platform = engine().platform();
    // "" means the root here, though validAssetName refuses it, so it is let through first.
    if (!platform || (!folder.empty() && !validAssetName(folder))) return {};
    std::vector<std::string> names = platform->listAssets(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void FolderAssets::setRoot(std::string folder) {
    // Keeps root_ either empty or ending in '/', so names can be appended directly. "" must stay
    // "", which read and list take as no folder; a slash added to it would name the file system's
    // root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    root_ = std::move(folder);
}

FileRead FolderAssets::read(const std::string& name, std::size_t most) const {
    if (root_.empty()) return {};
    // The storage reads regular files only and never blocks: a FIFO's open
    // would wait for a writer forever.
    return storage().read(root_ + name, most, true);
}

std::vector<std::string> FolderAssets::list(const std::string& folder) const {
    if (root_.empty()) return {};
    return storage().list(folder.empty() ? root_ : root_ + folder + '/');
}

}  // namespace eng
