// The layers hold: each folder includes only what its list allows, the
// folders before it and the system headers of its kind (only the SDL
// backend sees SDL, only the bridge and the engine's JNI helpers see JNI,
// only a backend calls POSIX, Win32 or <filesystem>), over every include
// form ("x", <x>, spaces after the #) in every source file. Read from the
// sources themselves, so a new include that breaks a rule fails here
// before review; so does a source folder nobody placed. The test of the
// test puts one breach of each kind into a copy of the tree and checks
// that every one is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/process.h"

namespace fs = std::filesystem;

namespace {

// System headers that reach past the standard library.
enum class Kind { Sdl, Jni, Posix, Win32, Filesystem, Page };

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::Sdl:
            return "SDL";
        case Kind::Jni:
            return "JNI";
        case Kind::Posix:
            return "POSIX";
        case Kind::Win32:
            return "Win32";
        case Kind::Filesystem:
            return "the file system";
        case Kind::Page:
            return "the page's host";
    }
    return "?";
}

// What a folder may include: these folders (or single headers) of the
// repository, and system headers of these kinds. One folder a line, so
// additions merge cleanly.
struct Allowed {
    std::string folder;
    std::vector<std::string> includes;
    std::set<Kind> kinds;
};

const std::vector<Allowed> kAllowed = {
    {"engine", {"engine"}, {}},
    {"engine/posix", {"engine", "engine/posix"}, {Kind::Posix, Kind::Filesystem}},
    {"engine/win", {"engine", "engine/win"}, {Kind::Win32, Kind::Filesystem}},
    {"engine/null", {"engine", "engine/null"}, {}},
    {"engine/sdl", {"engine", "engine/posix", "engine/win", "engine/sdl"}, {Kind::Sdl, Kind::Posix}},
    {"engine/web", {"engine", "engine/posix", "engine/sdl", "engine/web"}, {Kind::Sdl, Kind::Page}},
    {"model", {"model"}, {}},
    {"shell", {"engine", "model", "shell"}, {}},
    {"bridge", {"engine", "model", "shell", "bridge"}, {Kind::Jni}},
    {"play", {"engine", "model", "shell", "bridge", "play"}, {}},
    {"menus", {"engine", "model", "shell", "bridge", "play", "menus"}, {}},
    // The entry installs the SDL backend through its header without SDL.
    {"app", {"engine", "engine/sdl/sdl_platform.h", "model", "shell", "bridge", "play", "menus", "app"}, {}},
    // The executable's entry owns the process's stop signals.
    {"desktop",
     {"engine", "model", "shell", "bridge", "play", "menus", "app", "desktop"},
     {Kind::Posix, Kind::Win32}},
    {"web",
     {"engine", "engine/web/web_platform.h", "model", "shell", "bridge", "play", "menus", "app", "web"},
     {Kind::Page}},
};
// Files that may include a kind their folder may not.
const std::vector<std::pair<std::string, Kind>> kFileExceptions = {
    {"engine/jni.h", Kind::Jni},
    {"engine/jni.cpp", Kind::Jni},
};
// Top-level folders outside the layers: they may include any of them.
const std::vector<std::string> kOutside = {"tests", "bench", "tools", "java", "assets", "scripts", "cmake"};

bool known(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The kind of a system header, if it is one of those above.
std::optional<Kind> kindOf(const std::string& header) {
    static const std::vector<std::pair<std::string, Kind>> prefixes = {
        {"SDL", Kind::Sdl},
        {"X11/", Kind::Sdl},
        {"jni.h", Kind::Jni},
        {"jni_md.h", Kind::Jni},
        {"unistd.h", Kind::Posix},
        {"fcntl.h", Kind::Posix},
        {"dirent.h", Kind::Posix},
        {"dlfcn.h", Kind::Posix},
        {"poll.h", Kind::Posix},
        {"signal.h", Kind::Posix},
        {"pthread.h", Kind::Posix},
        {"termios.h", Kind::Posix},
        {"pwd.h", Kind::Posix},
        {"spawn.h", Kind::Posix},
        {"libgen.h", Kind::Posix},
        {"glob.h", Kind::Posix},
        {"malloc.h", Kind::Posix},
        {"sys/", Kind::Posix},
        {"netinet/", Kind::Posix},
        {"arpa/", Kind::Posix},
        {"android/", Kind::Posix},
        {"linux/", Kind::Posix},
        {"windows.h", Kind::Win32},
        {"psapi.h", Kind::Win32},
        {"shlobj.h", Kind::Win32},
        {"shellapi.h", Kind::Win32},
        {"io.h", Kind::Win32},
        {"direct.h", Kind::Win32},
        {"winsock2.h", Kind::Win32},
        {"ws2tcpip.h", Kind::Win32},
        {"filesystem", Kind::Filesystem},
        {"experimental/filesystem", Kind::Filesystem},
        {"fstream", Kind::Filesystem},
        {"emscripten", Kind::Page},
    };
    for (const auto& [prefix, kind] : prefixes)
        if (startsWith(header, prefix)) return kind;
    return std::nullopt;
}

// What a line includes, in any of its forms ("x", <x>, "# include",
// include_next).
enum class Include { None, Header, Computed };
Include includeOf(const std::string& line, std::string& header) {
    auto at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return Include::None;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return Include::None;
    at = line.find_first_not_of(" \t", line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_", at));
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return Include::Computed;
    const auto close = line.find(line[at] == '<' ? '>' : '"', at + 1);
    if (close == std::string::npos) return Include::Computed;
    header = line.substr(at + 1, close - at - 1);
    return Include::Header;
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

bool isSource(const fs::path& p) {
    static const std::set<std::string> kinds = {".h", ".hpp", ".hh",  ".inl", ".ipp",
                                                ".c", ".cc",  ".cpp", ".cxx", ".mm"};
    return kinds.count(p.extension().string()) > 0;
}

// The repository's folder (or single header, when listed so) that an
// include of the tree names; empty for a system or library header.
std::string placeOf(const std::string& header, const Allowed& from) {
    for (const auto& a : from.includes)
        if (a == header) return a;
    std::string best;
    for (const auto& a : kAllowed) {
        if (startsWith(header, a.folder + "/") &&
            header.find('/', a.folder.size() + 1) == std::string::npos && a.folder.size() > best.size())
            best = a.folder;
    }
    if (!best.empty()) return best;
    // A folder of the repository that no list names (a subfolder, tests/).
    const auto slash = header.find('/');
    if (slash != std::string::npos) {
        const std::string top = header.substr(0, slash);
        if (known(kOutside, top)) return top;
        for (const auto& a : kAllowed)
            if (startsWith(header, a.folder + "/")) return header.substr(0, header.rfind('/'));
    }
    return {};
}

// Every rule broken under root, one line each ("path:line: why").
std::vector<std::string> breaches(const fs::path& root) {
    std::vector<std::string> out;
    for (const Allowed& folder : kAllowed) {
        if (!fs::is_directory(root / folder.folder)) {
            out.push_back(folder.folder + "/: not found under " + root.string());
            continue;
        }
        for (const auto& e : fs::recursive_directory_iterator(root / folder.folder)) {
            if (!e.is_regular_file() || !isSource(e.path())) continue;
            // A subfolder is a folder of its own (or unplaced: see below).
            const std::string rel = fs::relative(e.path(), root).generic_string();
            if (rel.substr(0, rel.rfind('/')) != folder.folder) continue;
            std::set<Kind> kinds = folder.kinds;
            for (const auto& [file, kind] : kFileExceptions)
                if (file == rel) kinds.insert(kind);
            std::ifstream in(e.path());
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                const std::string where = rel + ":" + std::to_string(n) + ": ";
                if (folder.folder == "engine" && rel.ends_with(".h") && namesSdl(line))
                    out.push_back(where + "names SDL in an engine header");
                std::string header;
                const Include inc = includeOf(line, header);
                if (inc == Include::None) continue;
                if (inc == Include::Computed) {
                    out.push_back(where + "an include this test can't read");
                    continue;
                }
                if (auto kind = kindOf(header)) {
                    if (!kinds.count(*kind))
                        out.push_back(where + "includes " + header + " (" + nameOf(*kind) + "), which " +
                                      folder.folder + "/ may not");
                    continue;
                }
                const std::string place = placeOf(header, folder);
                if (place.empty()) continue;  // the standard library and the libraries every layer uses
                if (!known(folder.includes, place))
                    out.push_back(where + "includes " + header + " from " + place + "/, which " +
                                  folder.folder + "/ may not");
            }
        }
    }
    // Folders with sources in them that no list places: every subfolder of
    // a layer, and every top-level folder that is not outside.
    auto hasSources = [](const fs::path& dir) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && isSource(e.path())) return true;
        return false;
    };
    auto placed = [](const std::string& name) {
        return std::any_of(kAllowed.begin(), kAllowed.end(),
                           [&](const Allowed& a) { return a.folder == name; });
    };
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name.starts_with(".") || name.starts_with("build") || known(kOutside, name))
            continue;
        if (!placed(name) && hasSources(e.path()))
            out.push_back(name +
                          "/: holds sources but has no list of what it may include (tests/layers_test.cpp)");
    }
    for (const Allowed& folder : kAllowed) {
        if (!fs::is_directory(root / folder.folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder.folder)) {
            const std::string rel = fs::relative(e.path(), root).generic_string();
            if (e.is_directory() && !placed(rel) && hasSources(e.path()))
                out.push_back(
                    rel + "/: holds sources but has no list of what it may include (tests/layers_test.cpp)");
        }
    }
    return out;
}

}  // namespace

TEST(Layers, EachFolderIncludesOnlyWhatItsListAllows) {
    for (const auto& b : breaches(QM_SOURCE_DIR)) ADD_FAILURE() << b;
}

// The test of the test: one breach of each kind, put into a copy of the
// tree, is each reported where it was put.
TEST(Layers, EveryInjectedBreachIsReported) {
    const fs::path copy = qmtest::makeTempDir("qm-layers-");
    for (const Allowed& a : kAllowed) {
        if (a.folder.find('/') != std::string::npos) continue;  // copied with its top folder
        fs::copy(fs::path(QM_SOURCE_DIR) / a.folder, copy / a.folder, fs::copy_options::recursive);
    }
    ASSERT_EQ(breaches(copy), std::vector<std::string>{}) << "the copy breaks a rule before any is put in";

    auto prepend = [&](const std::string& file, const std::string& line) {
        std::ifstream in(copy / file);
        ASSERT_TRUE(in) << file;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::ofstream(copy / file, std::ios::trunc) << line << "\n" << text;
    };
    struct Injected {
        const char* file;
        const char* line;
        const char* said;  // what the report says about it
    };
    const Injected injected[] = {
        {"play/sea.cpp", "#include \"engine/sdl/sdl_platform.h\"", "from engine/sdl/, which play/ may not"},
        {"model/kinds.cpp", "#include <engine/engine.h>", "from engine/, which model/ may not"},
        {"engine/node.cpp", "#include <SDL.h>", "(SDL), which engine/ may not"},
        {"menus/MainScreen.cpp", "#include <jni.h>", "(JNI), which menus/ may not"},
        {"engine/texture.cpp", "#  include <unistd.h>", "(POSIX), which engine/ may not"},
        {"shell/globals.cpp", "#include <windows.h>", "(Win32), which shell/ may not"},
        {"engine/render.cpp", "#include <filesystem>", "(the file system), which engine/ may not"},
        {"bridge/KorvoBridge.cpp", "#include_next <fstream>", "(the file system), which bridge/ may not"},
        {"app/entry.cpp", "#include \"engine/sdl/platform_impl.h\"", "from engine/sdl/, which app/ may not"},
        {"web/page_main.cpp", "#include <SDL_mixer.h>", "(SDL), which web/ may not"},
        {"engine/geometry.h", "struct SDL_Window;", "names SDL in an engine header"},
        {"play/extra.hpp", "#include <sys/stat.h>", "(POSIX), which play/ may not"},
        {"desktop/main.cpp", "#include QM_SOMEWHERE", "an include this test can't read"},
    };
    for (const Injected& i : injected) {
        if (fs::exists(copy / i.file))
            prepend(i.file, i.line);
        else
            std::ofstream(copy / i.file) << i.line << "\n";
    }
    fs::create_directories(copy / "play/more");
    std::ofstream(copy / "play/more/x.cpp") << "int x;\n";

    const std::vector<std::string> found = breaches(copy);
    for (const Injected& i : injected) {
        const std::string at = std::string(i.file) + ":1: ";
        const bool reported = std::any_of(found.begin(), found.end(), [&](const std::string& b) {
            return b.rfind(at, 0) == 0 && b.find(i.said) != std::string::npos;
        });
        EXPECT_TRUE(reported) << i.file << ": " << i.line << " was not reported";
    }
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& b) {
        return b.rfind("play/more/:", 0) == 0;
    })) << "a folder with no list";
    EXPECT_EQ(found.size(), std::size(injected) + 1) << testing::PrintToString(found);
    fs::remove_all(copy);
}
