// Reads and writes the window's place (see window_place.h).
#include "engine/window_place.h"

#include <cstdio>

#include "engine/files.h"
#include "engine/storage.h"

namespace eng {

namespace {
constexpr int kMostPixels = 16384;
constexpr std::size_t kMostBytes = 256;
}  // namespace

std::optional<WindowPlacement> parseWindowPlace(const std::string& text) {
    WindowPlacement p;
    // sscanf leaves %n out of its count, so 5 means all the numbers were read, and used then holds
    // the offset just past the fifth.
    int full = -1, used = 0;
    if (text.size() > kMostBytes ||
        std::sscanf(text.c_str(), "%d %d %d %d %d%n", &p.x, &p.y, &p.width, &p.height, &full, &used) != 5)
        return std::nullopt;
    // Only a single newline may follow: "0 0 800 600 1x" leaves "x" and is refused, as is a "\r\n"
    // ending.
    std::string rest = text.substr(static_cast<std::size_t>(used));
    if (!(rest.empty() || rest == "\n") || (full != 0 && full != 1)) return std::nullopt;
    if (p.width < 1 || p.height < 1 || p.width > kMostPixels || p.height > kMostPixels) return std::nullopt;
    if (p.x < -kMostPixels || p.y < -kMostPixels || p.x > kMostPixels || p.y > kMostPixels)
        return std::nullopt;
    p.fullscreen = full == 1;
    return p;
}

std::string formatWindowPlace(const WindowPlacement& p) {
    // Five ints of at most 11 characters, with separators and terminator, fit well within 96.
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d %d\n", p.x, p.y, p.width, p.height, p.fullscreen ? 1 : 0);
    return line;
}

std::optional<WindowPlacement> readWindowPlace(const std::string& dataDir) {
    // An empty folder would leave just the bare file name as the path.
    if (dataDir.empty()) return std::nullopt;
    // One byte over the parser's limit, so an overlong file cut there is still refused.
    FileRead r = storage().read(dataDir + kWindowPlaceFile, kMostBytes + 1);
    if (r.state != FileRead::State::Read) return std::nullopt;
    return parseWindowPlace(r.bytes);
}

bool writeWindowPlace(const std::string& dataDir, const WindowPlacement& p) {
    if (dataDir.empty()) return false;
    return files::writeWhole(dataDir + kWindowPlaceFile, formatWindowPlace(p));
}

}  // namespace eng
