// The game's assets (pictures, sounds, the font) by name, relative to the
// asset root ("PA_Sky.png"), never by path: on a phone they are not files.
// Each platform gives them (Platform::openAsset, listAssets); the rules are
// here, applied to what it gives: a name is a plain relative name, only a
// regular file is taken, and never more bytes than its kind may have.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/storage.h"

namespace eng {

// A name below the asset root: not empty, not absolute, no "." or ".."
// part, no empty part, no backslash or drive.
bool validAssetName(const std::string& name);

// The whole asset of at most `most` bytes, through the running platform.
// False, with the reason in why ("" for an asset that is not there),
// otherwise; never blocks.
bool readAsset(const std::string& name, std::size_t most, std::string& bytes, std::string& why);
// The names of the assets in a folder of the root ("" for the root itself),
// sorted; empty where there are none.
std::vector<std::string> assetNames(const std::string& folder);

// Assets kept as files in a folder, read through the installed Storage: the
// desktop's asset folder, the page's packaged files. A backend that keeps
// its assets so answers its asset duty with one of these.
class FolderAssets {
public:
    // The folder; "" reads nothing.
    void setRoot(std::string folder);
    const std::string& root() const { return root_; }
    // A regular file's bytes (a link is followed: a packaged font may be
    // one), refused when it is anything else or larger than most.
    FileRead read(const std::string& name, std::size_t most) const;
    std::vector<std::string> list(const std::string& folder) const;

private:
    std::string root_;
};

}  // namespace eng
