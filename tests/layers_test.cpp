// The layers hold: only the SDL backend sees SDL, only the bridge and the
// engine's JNI helpers see JNI, the engine core calls no POSIX header, and
// the folders include one another in one direction only. Read from the
// sources themselves, so a new include that breaks a rule fails here
// before review; so does a source folder nobody placed in the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lower first: a file may include its own folder and folders before it.
// One folder a line, so additions merge cleanly.
const std::vector<std::string> kOrder = {
    "engine", "engine/posix", "engine/win", "engine/null", "engine/sdl", "engine/web", "model",
    "shell",  "bridge",       "play",       "menus",       "app",        "desktop",    "web",
};
// Top-level folders outside the layers: they may include any of them.
const std::vector<std::string> kOutside = {"tests", "bench", "tools", "java", "assets", "scripts", "cmake"};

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

bool known(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool isSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

std::vector<Source> sources() {
    std::vector<Source> out;
    const fs::path root = QM_SOURCE_DIR;
    for (const auto& folder : kOrder) {
        for (const auto& e : fs::directory_iterator(root / folder)) {
            if (!e.is_regular_file() || !isSource(e.path())) continue;
            Source s{folder, fs::relative(e.path(), root).generic_string(), {}};
            std::ifstream in(e.path());
            for (std::string line; std::getline(in, line);) s.lines.push_back(line);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// Folders with sources in them that the order does not place: every
// subfolder of a layer, and every top-level folder that is not outside.
std::vector<std::string> unplacedFolders() {
    std::vector<std::string> out;
    const fs::path root = QM_SOURCE_DIR;
    auto hasSources = [](const fs::path& dir) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && isSource(e.path())) return true;
        return false;
    };
    for (const auto& e : fs::directory_iterator(root)) {
        std::string name = e.path().filename().string();
        if (!e.is_directory() || name.starts_with(".") || name.starts_with("build") || known(kOutside, name))
            continue;
        if (!known(kOrder, name) && hasSources(e.path())) out.push_back(name);
    }
    for (const auto& folder : kOrder) {
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            std::string rel = fs::relative(e.path(), root).generic_string();
            if (e.is_directory() && !known(kOrder, rel) && hasSources(e.path())) out.push_back(rel);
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
            bool wordStart =
                at == 0 || !(std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_');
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
            EXPECT_FALSE(includeOf(s.lines[i]).starts_with("SDL"))
                << s.path << ":" << i + 1 << " includes SDL";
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

TEST(Layers, EverySourceFolderHasItsPlace) {
    for (const auto& folder : unplacedFolders())
        ADD_FAILURE() << folder
                      << "/ holds sources but has no place in the layers' order (tests/layers_test.cpp)";
}

TEST(Layers, JniStaysInTheBridgeAndPosixInTheBackends) {
    const std::vector<std::string> posixHeaders = {"unistd.h", "fcntl.h", "dirent.h", "dlfcn.h", "sys/"};
    for (const auto& s : sources()) {
        const bool jniAllowed = s.folder == "bridge" || s.path.starts_with("engine/jni.");
        const bool posixAllowed = s.folder != "engine";
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            std::string inc = includeOf(s.lines[i]);
            if (inc.empty()) continue;
            if (!jniAllowed) {
                EXPECT_NE(inc, "jni.h") << s.path << ":" << i + 1 << " includes JNI";
            }
            if (posixAllowed) continue;
            for (const auto& h : posixHeaders) {
                EXPECT_FALSE(inc.starts_with(h))
                    << s.path << ":" << i + 1 << " calls POSIX (" << inc << "): that is a backend's duty";
            }
        }
    }
}
