// Output files. The game's own files are whole or not there: written beside
// their place under a temporary name (created exclusively, never through a
// link), then renamed over the place; a full disk or a folder in the way is
// a failure, never a truncated file reported as written. Files a user
// names (dumps, screenshots) keep what stands at the name: see writeOutput.
// All through the installed Storage.
#pragma once

#include <string>

namespace eng::files {

// Writes data to path as above. False (and nothing at path changed) on any failure.
bool writeWhole(const std::string& path, const std::string& data);

// Writes data to a path the user named. A regular file, or nothing, is
// replaced whole as by writeWhole; a FIFO (with a reader), a character
// device or a terminal is written through; a link is never replaced: what
// it leads to is written by these rules (a file there is replaced whole,
// the link kept). Anything else (a folder, a link loop or to nothing, a
// block device, a socket) is refused. False with why (a few words) on failure.
bool writeOutput(const std::string& path, const std::string& data, std::string& why);

// True when bytes are a PNG file that ends with its IEND chunk.
bool looksLikeWholePng(const std::string& bytes);

}  // namespace eng::files
