// Where a dump or a screenshot goes: a file is replaced whole, a FIFO or a
// device is written through, a link is never replaced by a file, and
// anything else is refused with a few words saying what it is.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "engine/files.h"
#include "engine/settings.h"
#include "engine/storage.h"
#include "tests/process.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
// Windows' kinds: a file replaced whole, the NUL device written through
// (as a player's "--dump 5=NUL"), a folder and a missing folder refused.
TEST(OutputTargets, EachKindOfTargetIsWrittenOrRefusedAsItIsOnWindows) {
    const std::string d = qmtest::makeTempDir("qm-out-") + "/";
    struct Case {
        const char* name;
        std::string at;
        std::function<void(const std::string& at)> make;
        const char* refused;  // the why, or null when written
    };
    const Case cases[] = {
        {"regular", d + "regular.json", [](const std::string& at) { std::ofstream(at) << "old"; }, nullptr},
        {"new", d + "new.json", [](const std::string&) {}, nullptr},
        {"the NUL device", "NUL", [](const std::string&) {}, nullptr},
        {"folder", d + "folder", [](const std::string& at) { fs::create_directory(at); }, "a folder"},
        {"in a missing folder", d + "no/such/x.json", [](const std::string&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(c.at);
        std::string why;
        const bool ok = eng::files::writeOutput(c.at, "data", why);
        EXPECT_EQ(ok, c.refused == nullptr) << why;
        if (c.refused && *c.refused) {
            EXPECT_EQ(why, c.refused);
        }
        if (!c.refused && c.at != "NUL") {
            EXPECT_EQ(readBytes(c.at), "data");
            EXPECT_FALSE(fs::exists(c.at + ".part"));
        }
    }
    EXPECT_TRUE(fs::is_directory(d + "folder"));
    fs::remove_all(d);
}
#else
TEST(OutputTargets, EachKindOfTargetIsWrittenOrRefusedAsItIs) {
    char tmpl[] = "/tmp/qm-out-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string d = std::string(tmpl) + "/";
    std::ofstream(d + "target.json") << "keep";
    struct Case {
        const char* name;
        std::function<void(const std::string& at)> make;
        const char* refused;  // the why, or null when written
        std::function<void(const std::string& at)> after;
    };
    auto holdsData = [](const std::string& at) { EXPECT_EQ(readBytes(at), "data"); };
    const Case cases[] = {
        {"regular", [](const std::string& at) { std::ofstream(at) << "old"; }, nullptr,
         [&](const std::string& at) {
             holdsData(at);
             EXPECT_FALSE(fs::exists(at + ".part"));
         }},
        {"new", [](const std::string&) {}, nullptr, holdsData},
        {"link to a file", [&](const std::string& at) { fs::create_symlink(d + "target.json", at); }, nullptr,
         [&](const std::string& at) {
             EXPECT_TRUE(fs::is_symlink(at)) << "the link was replaced";
             EXPECT_EQ(readBytes(d + "target.json"), "data");
         }},
        {"character device", [](const std::string& at) { fs::create_symlink("/dev/null", at); }, nullptr,
         [](const std::string&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
        {"folder", [](const std::string& at) { fs::create_directory(at); }, "a folder",
         [](const std::string& at) { EXPECT_TRUE(fs::is_directory(at)); }},
        {"link to a folder",
         [&](const std::string& at) { fs::create_symlink(d, at); },
         "a link to a folder",
         {}},
        {"link to nothing", [](const std::string& at) { fs::create_symlink("/no/such/file", at); },
         "a link to nothing", [](const std::string& at) { EXPECT_TRUE(fs::is_symlink(at)); }},
        {"link loop", [](const std::string& at) { fs::create_symlink(at, at); }, "a link loop", {}},
        {"FIFO nobody reads", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "a FIFO nobody reads", [](const std::string& at) { EXPECT_TRUE(fs::is_fifo(at)); }},
        {"in a missing folder", [](const std::string&) {}, "No such file or directory", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = d + c.name;
        if (std::string(c.name) == "in a missing folder") at = d + "no/such/x.json";
        c.make(at);
        std::string why;
        bool ok = eng::files::writeOutput(at, "data", why);
        EXPECT_EQ(ok, c.refused == nullptr) << why;
        if (c.refused) {
            EXPECT_EQ(why, c.refused);
        }
        if (c.after) c.after(at);
    }

    // A FIFO with a reader gets every byte, and stays a FIFO.
    const std::string fifo = d + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return readBytes(fifo); });
    std::string big(1 << 20, 'x');
    std::string why;
    // The reader opens its end a moment later: try until it has.
    bool ok = false;
    for (int i = 0; i < 500 && !ok; ++i) {
        ok = eng::files::writeOutput(fifo, big, why);
        if (!ok) ::usleep(2000);
    }
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(reader.get().size(), big.size());
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove_all(tmpl);
}

// The partial file of an output has a name of its own: what stands at
// "<target>.part" is someone else's, and a target as long as the system
// allows still works.
TEST(OutputTargets, ThePartialFileIsNamedOnItsOwnNeverAfterTheTarget) {
    char tmpl[] = "/tmp/qm-out-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string d = std::string(tmpl) + "/";
    fs::create_directory(d + "elsewhere");
    std::ofstream(d + "x.json.part") << "theirs";
    std::ofstream(d + "elsewhere/kept") << "kept";
    fs::create_symlink(d + "elsewhere/kept", d + "y.json.part");
    std::string why;
    EXPECT_TRUE(eng::files::writeOutput(d + "x.json", "data", why)) << why;
    EXPECT_TRUE(eng::files::writeOutput(d + "y.json", "data", why)) << why;
    EXPECT_EQ(readBytes(d + "x.json.part"), "theirs");
    EXPECT_TRUE(fs::is_symlink(d + "y.json.part"));
    EXPECT_EQ(readBytes(d + "elsewhere/kept"), "kept");
    const std::string longest = d + std::string(255 - 5, 'n') + ".json";
    EXPECT_TRUE(eng::files::writeOutput(longest, "data", why)) << why;
    EXPECT_EQ(readBytes(longest), "data");
    for (const auto& e : fs::directory_iterator(d))
        EXPECT_EQ(e.path().filename().string().rfind(".quillmoor-", 0), std::string::npos) << e.path();
    fs::remove_all(tmpl);
}

// Written through means a FIFO or a device as opened: a regular file
// swapped in for the FIFO (or a link to one) is refused, not written in place.
TEST(OutputTargets, WriteThroughRefusesARegularFileAsOpened) {
    char tmpl[] = "/tmp/qm-out-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string d = std::string(tmpl) + "/";
    std::ofstream(d + "file") << "keep these bytes";
    fs::create_symlink(d + "file", d + "link");
    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(eng::storage().writeThrough(d + name, "data"), std::errc::invalid_argument);
    }
    EXPECT_EQ(readBytes(d + "file"), "keep these bytes");
    fs::remove_all(tmpl);
}

// Every way of naming a file of the store's folder is the store's; other
// names are not.
TEST(OutputTargets, TheStoresFilesAreKnownByAnyName) {
    char tmpl[] = "/tmp/qm-out-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const std::string data = root + "/data/";
    fs::create_directories(data + "sub");
    fs::create_directories(root + "/other");
    std::ofstream(data + "settings.txt") << "store";
    std::ofstream(data + "settings.txt.lock") << "";
    fs::create_symlink(data + "settings.txt", root + "/other/link.json");
    fs::create_symlink(data, root + "/folder-link");
    std::error_code noHardLinks;  // the page's file system has none
    fs::create_hard_link(data + "settings.txt", root + "/other/hard.json", noHardLinks);
    const char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(data.c_str()), 0);
    const struct {
        const char* name;
        std::string target;
        bool store;
    } cases[] = {
        {"plain", data + "settings.txt", true},
        {"backup", data + "settings.txt.bak", true},
        {"lock", data + "settings.txt.lock", true},
        {"set-aside copy", data + "settings.txt.corrupt.3", true},
        {"relative", "settings.txt", true},
        {"dot dot", data + "sub/../settings.txt", true},
        {"other case", data + "Settings.TXT", true},
        {"through a folder link", root + "/folder-link/settings.txt", true},
        {"a link to it", root + "/other/link.json", true},
        {"a hard link to it", root + "/other/hard.json", true},
        {"another file of the folder", data + "end.json", false},
        {"its name in another folder", root + "/other/settings.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (noHardLinks && std::string(c.name) == "a hard link to it") continue;
        EXPECT_EQ(eng::Settings::isStoreFile(data, c.target), c.store) << c.target;
    }
    ASSERT_EQ(::chdir(cwd), 0);
    std::free(const_cast<char*>(cwd));
    fs::remove_all(tmpl);
}

#endif

}  // namespace
