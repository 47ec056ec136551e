// The layers hold: only the SDL backend sees SDL, and the folders include
// one another in one direction only. Read from the sources themselves, so a
// new include that breaks either rule fails here before review.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lower first: a file may include its own folder and folders before it.
const std::vector<std::string> kOrder = {"engine", "engine/sdl", "engine/web", "shell", "bridge", "play",
                                         "menus", "app", "desktop", "web"};

int rankOf(const std::string& folder) {
    for (std::size_t i = 0; i < kOrder.size(); ++i)
        if (kOrder[i] == folder) return static_cast<int>(i);
    return -1;
}

struct Source {
    std::string folder;  // as in kOrder
    std::string path;    // relative to the repository
    std::vector<std::string> lines;
};

std::vector<Source> sources() {
    std::vector<Source> out;
    const fs::path root = QM_SOURCE_DIR;
    for (const auto& folder : kOrder) {
        for (const auto& e : fs::directory_iterator(root / folder)) {
            auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            Source s{folder, fs::relative(e.path(), root).string(), {}};
            std::ifstream in(e.path());
            for (std::string line; std::getline(in, line);) s.lines.push_back(line);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// What a line #includes, or empty.
std::string includeOf(const std::string& line) {
    auto at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    auto open = line.find_first_of("<\"", at + 7);
    if (open == std::string::npos) return {};
    auto close = line.find_first_of(">\"", open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// A word of SDL or of its companion libraries' APIs.
bool namesSdl(const std::string& line) {
    for (const char* prefix : {"SDL_", "TTF_", "Mix_", "IMG_"}) {
        for (auto at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
            bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_');
            if (wordStart) return true;
        }
    }
    return false;
}

}  // namespace

TEST(Layers, OnlyTheBackendSeesSdl) {
    std::size_t checked = 0;
    for (const auto& s : sources()) {
        if (s.folder == "engine/sdl") continue;
        ++checked;
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            EXPECT_FALSE(includeOf(s.lines[i]).starts_with("SDL")) << s.path << ":" << i + 1 << " includes SDL";
            // No SDL type or call leaks through an engine header either.
            if (s.folder == "engine" && s.path.ends_with(".h")) {
                EXPECT_FALSE(namesSdl(s.lines[i])) << s.path << ":" << i + 1 << " names SDL";
            }
        }
    }
    EXPECT_GT(checked, 40u) << "the sources were not found under " << QM_SOURCE_DIR;
}

TEST(Layers, FoldersIncludeOneWayOnly) {
    for (const auto& s : sources()) {
        int self = rankOf(s.folder);
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            std::string inc = includeOf(s.lines[i]);
            auto slash = inc.rfind('/');
            if (slash == std::string::npos) continue;
            std::string folder = inc.substr(0, slash);
            int target = rankOf(folder);
            if (target < 0) continue;  // system headers, tests/ and bench/ helpers
            EXPECT_LE(target, self) << s.path << ":" << i + 1 << " (" << s.folder << ") includes " << folder
                                    << ", which sits above it";
        }
    }
}
