// Where the game's pictures, sounds and font are, found from where the game
// itself lies, so that an installed, unpacked or moved copy runs from any
// working folder.
#pragma once

#include <string>

#include "shell/asset_names.h"

struct AssetSearch {
    std::string dir;      // ends with '/'; empty when nothing was found
    std::string problem;  // when dir is empty: one line saying where it looked
};

// In order: $QUILLMOOR_ASSETS (taken as given when it is a folder); then,
// from the game library's folder and then the executable's, the installed
// share/quillmoor/assets and an assets/ beside it (a build tree or an
// unpacked copy). A found folder holds the game's font.
AssetSearch findAssets();

// The file that tells an asset folder from any other: the font.
inline constexpr const char* kAssetMarker = kFontFile;
