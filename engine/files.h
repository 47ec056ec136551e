// Output files that are either whole or not there: written beside their
// place under a temporary name (created exclusively, never through a link),
// checked, then renamed over the place. A full disk or a folder in the way
// is a failure, never a truncated file reported as written. All through
// the installed Storage.
#pragma once

#include <functional>
#include <string>

namespace eng::files {

// Writes data to path as above. False (and nothing at path changed) on any failure.
bool writeWhole(const std::string& path, const std::string& data);

// Lets write fill a temporary file beside path (write gets the temp path
// and returns success), then check inspect the bytes, then renames it
// into place. False, with the temp file removed, on any failure.
bool replaceThrough(const std::string& path, const std::function<bool(const std::string& tmp)>& write,
                    const std::function<bool(const std::string& bytes)>& check = {});

// True when bytes are a PNG file that ends with its IEND chunk.
bool looksLikeWholePng(const std::string& bytes);

}  // namespace eng::files
