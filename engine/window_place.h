// The window's place between runs: a small file of its own beside the
// saves, read when a window opens and written when it closes. A file that
// does not read as one is ignored; the platform uses a placement only on
// a display that holds it whole.
#pragma once

#include <optional>
#include <string>

#include "engine/platform.h"

namespace eng {

// The file's name in the data folder.
inline constexpr const char* kWindowPlaceFile = "window.txt";

// "x y width height fullscreen", one line; nothing for anything else (a
// size out of 1..16384, a word for a number, more than the line).
std::optional<WindowPlacement> parseWindowPlace(const std::string& text);
std::string formatWindowPlace(const WindowPlacement& p);

// From and to dataDir (ending with a separator), through the storage;
// written whole or not at all. False when the write failed.
std::optional<WindowPlacement> readWindowPlace(const std::string& dataDir);
bool writeWindowPlace(const std::string& dataDir, const WindowPlacement& p);

}  // namespace eng
