#include "engine/settings.h"
#include "tests/settings_end_line.h"

#include "engine/log.h"
#include "engine/maths.h"
#include "engine/storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;
using Map = std::map<std::string, Settings::Value>;

const std::string kTag = "quillmoor";
const std::string kHead = "quillmoor-settings 1\n";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Log lines written since construction.
struct LogMark {
    std::size_t start = eng::log().written();
    std::vector<std::string> lines() const {
        auto all = eng::log().lines();
        std::size_t n = eng::log().written() - start;
        std::vector<std::string> out;
        for (std::size_t i = all.size() - std::min(n, all.size()); i < all.size(); ++i)
            out.push_back(all[i].text);
        return out;
    }
};

std::uint32_t bits(float f) { return eng::maths::bitCast<std::uint32_t>(f); }

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = qmtest::makeTempDir("qm-settings-");
        dir_ = root_ + "/";
        path_ = dir_ + Settings::kFileName;
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root_, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    // A fresh sub-folder, so table cases don't see each other's files.
    std::string subdir(const std::string& name) {
        std::string d = dir_ + name + "/";
        fs::create_directory(d);
        return d;
    }

    std::string root_, dir_, path_;
};

TEST_F(SettingsTest, RoundTripsEveryTypeExactly) {
    const Map want = {
        {"music", true},        {"sfx", false},   {"zero", 0},          {"neg", -1},
        {"min", INT_MIN},       {"max", INT_MAX}, {"dt", 0.016666668f}, {"tenth", 0.1f},
        {"negzero", -0.0f},     {"tiny", 1e-45f}, {"big", FLT_MAX},     {"vol", -3.5f},
        {"ui.scale@2x", 1.25f},
    };
    Settings s;
    s.load(root_);  // no trailing separator
    for (const auto& [k, v] : want) {
        if (auto b = std::get_if<bool>(&v)) s.setBool(k, *b);
        if (auto i = std::get_if<int>(&v)) s.setInt(k, *i);
        if (auto f = std::get_if<float>(&v)) s.setFloat(k, *f);
    }
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(s.path(), path_);

    Settings back;
    back.load(dir_);
    EXPECT_EQ(back.entries(), want);
    EXPECT_EQ(back.getInt("min"), INT_MIN);
    EXPECT_EQ(back.getInt("max"), INT_MAX);
    EXPECT_TRUE(back.getBool("music"));
    for (const char* k : {"dt", "tenth", "negzero", "tiny", "big", "vol"})
        EXPECT_EQ(bits(back.getFloat(k)), bits(std::get<float>(want.at(k)))) << k;
    EXPECT_EQ(readBytes(path_), Settings::serialise(want));
}

TEST_F(SettingsTest, MissingKeysAndOtherTypesGiveTheDefault) {
    LogMark mark;
    Settings s;
    s.load(dir_);  // fresh install: silent, creates nothing
    EXPECT_TRUE(s.entries().empty());
    EXPECT_TRUE(mark.lines().empty());
    EXPECT_TRUE(fs::is_empty(dir_));

    EXPECT_EQ(s.getInt("coins", 7), 7);
    s.setInt("coins", 3);
    s.setFloat("volume", 2.0f);
    s.setBool("tutorial", true);
    EXPECT_EQ(s.getFloat("coins", 1.5f), 1.5f);
    EXPECT_TRUE(s.getBool("coins", true));
    EXPECT_EQ(s.getInt("volume", 9), 9);
    EXPECT_EQ(s.getInt("tutorial", 4), 4);

    s.setBool("coins", true);  // a set replaces the type too
    EXPECT_EQ(s.getInt("coins", -2), -2);
    EXPECT_TRUE(s.getBool("coins"));
}

TEST_F(SettingsTest, RefusesKeysAndValuesThatWouldSpoilTheFile) {
    Settings s;
    s.load(dir_);
    s.setInt("ok", 1);
    LogMark mark;
    s.setInt("has space", 1);
    s.setInt("", 1);
    s.setBool("tab\there", true);
    s.setFloat("nan", std::nanf(""));
    s.setFloat("inf", INFINITY);
    s.setFloat("ok", -INFINITY);
    EXPECT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(s.entries(), (Map{{"ok", 1}}));
    ASSERT_TRUE(s.flush());
    Settings back;
    back.load(dir_);
    EXPECT_EQ(back.entries(), (Map{{"ok", 1}}));
}

TEST_F(SettingsTest, FlushWithNothingChangedIsOkAndWritesNothing) {
    Settings s;
    s.load(dir_);
    s.setInt("n", 5);
    ASSERT_TRUE(s.flush());
    ASSERT_TRUE(fs::remove(path_));
    s.setInt("n", 5);
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(exists(path_));
}

TEST(SettingsFormat, MatchesTheZlibChecksumAndLayout) {
    EXPECT_EQ(Settings::serialise({}, kTag), kHead + "end af4fc2bf\n");
    EXPECT_EQ(Settings::serialise({}), withEnd("settings 1\n"));  // a store given no tag
    const std::string file = kHead + "b a 1\nf dt 0.0166666675\ni n -7\nend 8d5ffcfd\n";
    EXPECT_EQ(Settings::serialise({{"n", -7}, {"dt", 0.016666668f}, {"a", true}}, kTag), file);
    Map m;
    ASSERT_TRUE(Settings::parse(file, m));
    EXPECT_EQ(m, (Map{{"n", -7}, {"dt", 0.016666668f}, {"a", true}}));
    ASSERT_TRUE(Settings::parse(kHead + "end af4fc2bf\n", m));
    EXPECT_TRUE(m.empty());
}

TEST(SettingsFormat, AcceptsBoundaryValues) {
    const struct {
        std::string line;
        Settings::Value want;
    } cases[] = {
        {"i k -2147483648", INT_MIN},
        {"i k 2147483647", INT_MAX},
        {"i k -0", 0},
        {"f k 1e-45", 1e-45f},
        {"f k -0", -0.0f},
        {"f k 3.40282347e+38", FLT_MAX},
        {"f k .5", 0.5f},
        {"b k 0", false},
        {"b ~!@#$%^&*()_+{}|:<>? 1", true},
    };
    for (const auto& c : cases) {
        Map m;
        ASSERT_TRUE(Settings::parse(withEnd(kHead + c.line + "\n"), m)) << c.line;
        ASSERT_EQ(m.size(), 1u) << c.line;
        EXPECT_EQ(m.begin()->second, c.want) << c.line;
    }
}

TEST(SettingsFormat, RejectsMalformedEntries) {
    // Each body gets a correct end line: only the entry itself is at fault.
    const char* bodies[] = {
        "b k 2",        "b k 01",       "b k true",  "i k 2147483648", "i k -2147483649",
        "i k 12x",      "i k +1",       "i k 0x10",  "i k 1.0",        "i k ",
        "i k",          "i  1",         "i k  1",    "i k 1 ",         " i k 1",
        "ii k 1",       "x k 1",        "B k 1",     "f k nan",        "f k inf",
        "f k 1e39",     "f k -1e39",    "f k 0x1p3", "f k 1e",         "f k .",
        "f k -",        "f k 1,5",      "f k  1",    "b k\x7f 1",      "b k\xc3\xa9 1",
        "b k\x01 1",    "b k 1\r",      "end",       "end 1234567",    "",
        "i n 1\ni n 2", "i n 1\nb n 1",
    };
    for (const char* body : bodies) {
        Map m = {{"stale", 1}};
        EXPECT_FALSE(Settings::parse(withEnd(kHead + body + "\n"), m)) << body;
        EXPECT_TRUE(m.empty()) << body;
    }
}

TEST(SettingsFormat, RejectsBadFraming) {
    const std::string good = withEnd(kHead + "i n 1\n");
    const std::string cases[] = {
        "",
        "quillmoor-settings 1",
        withEnd("quillmoor-settings 2\n"),
        withEnd("quillmoor-settings 1 \n"),
        withEnd("Quillmoor-settings 1\n"),
        withEnd("\xef\xbb\xbfquillmoor-settings 1\n"),
        withEnd("quillmoor-settings 1\r\n"),
        kHead + "i n 1\n",                // no end line
        good.substr(0, good.size() - 1),  // no final newline
        good + "\n",                      // anything after end
        good + good,
        kHead + "end AF4FC2BF\n",  // checksum hex is lowercase
        kHead + "i n 1\nend " + good.substr(good.size() - 9, 7) + "\n",
    };
    for (const auto& bytes : cases) {
        Map m;
        EXPECT_FALSE(Settings::parse(bytes, m, kTag)) << bytes;
    }
}

// What reading a damaged main file must give: each well-formed line kept,
// the rest named in one log line, the bytes kept aside, keys it lacks filled
// in from the backup with a true boolean never turned false, and the next
// flush leaving the copy and the good backup alone.
Map merged(Map main, const Map& backup) {
    for (const auto& [k, v] : backup) {
        auto [it, added] = main.emplace(k, v);
        if (!added && v == Settings::Value(true) && it->second == Settings::Value(false)) it->second = true;
    }
    return main;
}

TEST_F(SettingsTest, DamagedFileKeepsEveryGoodLineAndFillsTheRestFromTheBackup) {
    const Map validMap = {{"coins", 120}, {"level1", true}, {"volume", 0.5f}};
    const std::string valid = Settings::serialise(validMap);
    const std::size_t coinsAt = valid.find("120");
    std::string flipped = valid;
    flipped[coinsAt + 2] ^= 0x04;  // "124": well-formed, the checksum is stale
    std::string flippedCrc = valid;
    char& digit = flippedCrc[valid.size() - 3];
    digit = digit == '0' ? '1' : '0';
    std::mt19937 rng(7);
    std::string garbage(300, '\0');
    for (char& c : garbage) c = char(rng());
    const std::string head = "settings 1\n";

    const struct {
        const char* name;
        std::string bytes;
        Map kept;
        const char* named;  // in the log line
    } cases[] = {
        {"empty", "", {}, "(empty)"},
        {"cut_in_header", valid.substr(0, 7), {}, "cut off"},
        {"cut_after_header", valid.substr(0, head.size()), {}, "no end line"},
        {"cut_in_entry", valid.substr(0, coinsAt + 1), {}, "line 2 cut off ('i coins 1')"},
        {"no_end_line", valid.substr(0, valid.rfind("end ")), validMap, "no end line"},
        {"cut_in_end", valid.substr(0, valid.size() - 4), validMap, "bad end line"},
        {"stale_checksum",
         flipped,
         {{"coins", 124}, {"level1", true}, {"volume", 0.5f}},
         "checksum does not match"},
        {"flipped_checksum", flippedCrc, validMap, "checksum does not match"},
        {"wrong_header", "quillmoor-setings 1" + valid.substr(head.size() - 1), validMap, "no header line"},
        {"wrong_version", withEnd("settings 2\ni coins 120\n"), {{"coins", 120}}, "unsupported version '2'"},
        {"binary", garbage, {}, "dropped"},
        {"duplicate_key",
         withEnd(head + "i coins 1\ni coins 2\n"),
         {{"coins", 2}},
         "key 'coins' on lines 2 and 3, the last kept"},
        {"nan",
         withEnd(head + "b level1 1\nf volume nan\ni coins 7\n"),
         {{"level1", true}, {"coins", 7}},
         "line 3 dropped, not a finite float ('f volume nan')"},
        {"int_above_max",
         withEnd(head + "i coins 2147483648\nb level1 1\n"),
         {{"level1", true}},
         "line 2 dropped, int out of range ('i coins 2147483648')"},
        {"trailing_garbage", valid + "garbage", validMap, "text after the end line"},
        {"level_set_false",
         withEnd(head + "b level1 0\nb level2 0\n"),
         {{"level1", false}, {"level2", false}},
         "checksum"},
    };
    const Map backup = {{"coins", 80}, {"level1", true}, {"level3", true}};
    const std::string backupBytes = Settings::serialise(backup);

    for (bool withBackup : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? " with backup" : " without backup"));
            std::string d = subdir(std::string(c.name) + (withBackup ? "_bak" : ""));
            std::string path = d + Settings::kFileName;
            // The last row has a good checksum: spoil it so the file is damaged.
            writeBytes(path, std::string(c.name) == "level_set_false"
                                 ? c.bytes.substr(0, c.bytes.size() - 2) + "0\n"
                                 : c.bytes);
            const std::string onDisk = readBytes(path);
            if (withBackup) writeBytes(path + ".bak", backupBytes);

            LogMark mark;
            Settings s;
            s.load(d);
            const Map want = withBackup ? merged(c.kept, backup) : c.kept;
            EXPECT_EQ(s.entries(), want);
            EXPECT_EQ(readBytes(path + ".corrupt"), onDisk);
            auto lines = mark.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("Settings: " + path + " is damaged (", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];

            s.setInt("played", 1);
            ASSERT_TRUE(s.flush());
            EXPECT_EQ(readBytes(path + ".corrupt"), onDisk);
            if (withBackup) {
                EXPECT_EQ(readBytes(path + ".bak"), backupBytes);
            } else {
                EXPECT_FALSE(exists(path + ".bak"));  // a damaged file never becomes the backup
            }
            LogMark quiet;
            Settings again;
            again.load(d);
            Map saved = want;
            saved["played"] = 1;
            EXPECT_EQ(again.entries(), saved);
            EXPECT_TRUE(quiet.lines().empty());
        }
    }
}

// Edits a person makes with a text editor: read as meant, without a word,
// nothing set aside; the next save writes the exact format again.
TEST_F(SettingsTest, HandEditsAreReadAsMeant) {
    const Map want = {{"coins", 120}, {"level1", true}, {"volume", 0.5f}};
    const std::string valid = Settings::serialise(want, kTag);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = valid;
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
            s.replace(at, from.size(), to);
        return s;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"crlf", replaced("\n", "\r\n")},
        {"byte_order_mark", "\xef\xbb\xbf" + valid},
        {"trailing_blanks", replaced("\n", " \t\n")},
        {"leading_blanks", replaced("\n", "\n  ")},
        {"blank_lines", replaced("\n", "\n\n")},
        {"tabs_between_fields", replaced(" ", "\t")},
        {"no_final_newline", valid.substr(0, valid.size() - 1)},
        {"all_at_once", "\xef\xbb\xbf" + replaced("\n", "  \r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string d = subdir(c.name);
        writeBytes(d + Settings::kFileName, c.bytes);
        LogMark mark;
        Settings s;
        s.setTag(kTag);
        s.load(d);
        EXPECT_EQ(s.entries(), want);
        EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
        EXPECT_FALSE(exists(d + Settings::kFileName + ".corrupt"));
        Map strict;
        EXPECT_FALSE(Settings::parse(c.bytes, strict, kTag));  // not the exact format
        s.setInt("coins", 121);
        ASSERT_TRUE(s.flush());
        Map back = want;
        back["coins"] = 121;
        EXPECT_EQ(readBytes(d + Settings::kFileName), Settings::serialise(back, kTag));
    }
}

// Whatever stands in a store file's place that is not a regular file of
// sane size is never read, never copied and never written through: it is
// renamed aside (same inode), with one log line naming it and what it is.
TEST_F(SettingsTest, OddThingsInTheFilesPlaceAreRenamedAsideUnread) {
    const std::string outside = dir_ + "outside.txt";
    const Map backup = {{"Hard24", true}};
    const struct {
        const char* name;
        const char* kind;  // as the log line says
        std::function<void(const std::string& path)> make;
    } cases[] = {
#ifndef _WIN32  // links and FIFOs where the system has them for anyone
        {"link_out", "a symbolic link", [&](const std::string& p) { fs::create_symlink(outside, p); }},
        {"link_zero", "a symbolic link", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"fifo", "a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
#endif
        {"folder", "a folder",
         [](const std::string& p) {
             fs::create_directory(p);
             writeBytes(p + "/inside", "x");
         }},
        {"sparse_1gib", "larger than 1 MiB",
         [](const std::string& p) {
             std::ofstream(p).put('x');
             fs::resize_file(p, std::uintmax_t(1) << 30);
         }},
        {"two_mib", "larger than 1 MiB",
         [](const std::string& p) { writeBytes(p, withEnd(kHead + std::string(2 << 20, '#') + "\n")); }},
    };
    for (bool atBackup : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atBackup ? " as the backup" : ""));
            writeBytes(outside, "not the store's");
            std::string d = subdir(std::string(c.name) + (atBackup ? "_bak" : ""));
            std::string path = d + Settings::kFileName;
            std::string odd = atBackup ? path + ".bak" : path;
            c.make(odd);
            if (!atBackup) writeBytes(path + ".bak", Settings::serialise(backup));
            eng::FileInfo before;
            ASSERT_FALSE(eng::storage().info(odd, before));

            LogMark mark;
            Settings s;
            s.load(d);  // a FIFO would hang here, /dev/zero fill the memory
            auto lines = mark.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(
                lines[0].rfind("Settings: " + odd + " is " + c.kind + "; moved it to " + odd + ".corrupt", 0),
                0u)
                << lines[0];
            EXPECT_EQ(s.entries(), atBackup ? Map{} : backup);
            eng::FileInfo after;
            ASSERT_FALSE(eng::storage().info(odd + ".corrupt", after));
            EXPECT_EQ(after.id, before.id);  // renamed, not copied
            EXPECT_FALSE(exists(odd));

            s.setInt("n", 1);
            ASSERT_TRUE(s.flush());
            s.setInt("n", 2);
            ASSERT_TRUE(s.flush());  // makes a backup too
            EXPECT_EQ(readBytes(outside), "not the store's");
            Settings back;
            back.load(d);
            EXPECT_EQ(back.getInt("n"), 2);
            EXPECT_EQ(back.getBool("Hard24"), !atBackup);
        }
    }
}

// Links and folders where the store writes its temp files and backup: a
// link is removed (its target untouched), a folder is moved aside with one
// line naming it, and saving works from the first flush on.
TEST_F(SettingsTest, LinksAndFoldersAtTheTempAndBackupNamesDontStopSaving) {
    const std::string outside = dir_ + "outside.txt";
    const struct {
        const char* at;
        bool folder;
    } cases[] = {
        {".tmp", false}, {".bak", false}, {".bak.tmp", false},
        {".tmp", true},  {".bak", true},  {".bak.tmp", true},
    };
    for (const auto& c : cases) {
        std::string label = std::string(c.at) + (c.folder ? " folder" : " link");
        SCOPED_TRACE(label);
#ifdef _WIN32
        if (!c.folder) continue;  // links there need rights a player's account lacks
#endif
        writeBytes(outside, "not the store's");
        std::string d = subdir((c.folder ? "folder" : "link") + std::string(c.at));
        std::string path = d + Settings::kFileName;
        std::string blocker = path + c.at;
        Settings s;
        s.load(d);
        s.setInt("n", 1);
        ASSERT_TRUE(s.flush());  // a valid main file, so the next save makes a backup
        if (c.folder) {
            fs::create_directory(blocker);
            writeBytes(blocker + "/keep", "mine");
        } else {
            fs::create_symlink(outside, blocker);
        }
        LogMark mark;
        s.setInt("n", 2);
        EXPECT_TRUE(s.flush());
        EXPECT_FALSE(s.writeFailing());
        EXPECT_EQ(readBytes(outside), "not the store's");
        auto lines = mark.lines();
        if (c.folder) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "Settings: " + blocker + " was a folder in the way; moved it to " + blocker +
                                    ".corrupt");
            EXPECT_EQ(readBytes(blocker + ".corrupt/keep"), "mine");
        } else {
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
        Settings back;
        back.load(d);
        EXPECT_EQ(back.getInt("n"), 2);
        EXPECT_EQ(readBytes(path + ".bak"), Settings::serialise({{"n", 1}}));
    }
}

TEST_F(SettingsTest, CorruptCopiesKeepTheNewestAndNeverOverwrite) {
    writeBytes(path_ + ".corrupt", "from last week");
    for (const char* bytes : {"first", "second", "second"}) {  // the same damage twice: one copy
        writeBytes(path_, bytes);
        Settings s;
        s.load(dir_);
    }
    EXPECT_EQ(readBytes(path_ + ".corrupt"), "from last week");
    EXPECT_EQ(readBytes(path_ + ".corrupt.1"), "first");
    EXPECT_EQ(readBytes(path_ + ".corrupt.2"), "second");
    EXPECT_FALSE(exists(path_ + ".corrupt.3"));

    // At the cap, the oldest copy makes room for the new one.
    for (int k = 3; k < Settings::kMaxAsideCopies; ++k)
        writeBytes(path_ + ".corrupt." + std::to_string(k), "old");
    writeBytes(path_, "newest");
    Settings s;
    s.load(dir_);
    const std::string newest = path_ + ".corrupt." + std::to_string(Settings::kMaxAsideCopies);
    EXPECT_EQ(readBytes(newest), "newest");
    EXPECT_FALSE(exists(path_ + ".corrupt"));
    EXPECT_EQ(readBytes(path_ + ".corrupt.1"), "first");
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        copies += e.path().filename().string().find(".corrupt") != std::string::npos;
    EXPECT_EQ(copies, Settings::kMaxAsideCopies);
}

// The engine's way in: one process per data folder, by an advisory lock
// that the kernel drops if the holder dies.
TEST_F(SettingsTest, ASecondOpenOfTheFolderIsRefusedUntilTheFirstLetsGo) {
    Settings first;
    ASSERT_TRUE(first.open(dir_, kTag));
    first.setBool("Hard24", true);
    ASSERT_TRUE(first.flush());

    LogMark mark;
    Settings second;
    EXPECT_FALSE(second.open(root_, kTag));
    EXPECT_TRUE(second.folderInUse());
    EXPECT_TRUE(second.entries().empty());
    auto lines = mark.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Settings: the data folder " + dir_ + " is in use by another running instance");

    Settings reader;  // load alone takes no lock
    reader.load(dir_);
    EXPECT_TRUE(reader.getBool("Hard24"));

    first.release();
    EXPECT_TRUE(second.open(dir_, kTag));
    EXPECT_FALSE(second.folderInUse());
    EXPECT_TRUE(second.getBool("Hard24"));
    EXPECT_EQ(readBytes(path_).rfind(kHead, 0), 0u);  // the tag handed in heads the file
}

// Outside a batch every flush writes; inside, flushes only ask, and the
// batch's end writes once. Bytes equal to the last written are not rewritten.
TEST_F(SettingsTest, FlushesInABatchMakeOneWriteAtItsEnd) {
    Settings s;
    s.load(dir_);
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(s.saveCount(), 1u);
    {
        Settings::Batch frame(s);
        for (int i = 0; i < 40000; ++i) {
            s.setBool("Hard24", true);
            s.flush();
            s.setInt("n", i);
            s.flush();
        }
        EXPECT_EQ(s.saveCount(), 1u);
        Settings disk;
        disk.load(dir_);
        EXPECT_EQ(disk.getInt("n"), 1);
    }
    EXPECT_EQ(s.saveCount(), 2u);
    Settings disk;
    disk.load(dir_);
    EXPECT_EQ(disk.getInt("n"), 39999);
    EXPECT_TRUE(disk.getBool("Hard24"));

    {
        Settings::Batch frame(s);
        s.setInt("n", 5);
        s.flush();
        s.setInt("n", 39999);  // back to what is on disk
        s.flush();
    }
    EXPECT_EQ(s.saveCount(), 2u);
    {
        Settings::Batch frame(s);
        s.setInt("n", 6);
        EXPECT_TRUE(s.flushNow());  // at once, as quitting or going to the background does
        EXPECT_EQ(s.saveCount(), 3u);
    }
    EXPECT_EQ(s.saveCount(), 3u);
}

TEST_F(SettingsTest, FileThatCannotBeReadIsMovedAsideSoFlushWorks) {
    fs::create_directory(path_);  // a folder where the file should be
    LogMark mark;
    Settings s;
    s.load(dir_);
    EXPECT_EQ(mark.lines().size(), 1u);
    EXPECT_TRUE(fs::is_directory(path_ + ".corrupt"));
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    Settings back;
    back.load(dir_);
    EXPECT_EQ(back.getInt("n"), 1);
}

TEST_F(SettingsTest, BackupHoldsThePreviousFlush) {
    Settings s;
    s.load(dir_);
    s.setInt("coins", 1);
    ASSERT_TRUE(s.flush());
    s.setInt("coins", 2);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readBytes(path_ + ".bak"), Settings::serialise({{"coins", 1}}));
    EXPECT_EQ(readBytes(path_), Settings::serialise({{"coins", 2}}));

    std::string bytes = readBytes(path_);
    bytes[bytes.find('2')] = 'x';  // the line no longer reads
    writeBytes(path_, bytes);
    Settings afterCrash;
    afterCrash.load(dir_);
    EXPECT_EQ(afterCrash.getInt("coins"), 1);

    // Main file gone but backup there: still better than defaults.
    fs::remove(path_);
    LogMark mark;
    Settings gone;
    gone.load(dir_);
    EXPECT_EQ(gone.getInt("coins"), 1);
    EXPECT_EQ(mark.lines().size(), 1u);
}

// Makes dir unwritable and returns the error flush should report. Root
// ignores a 0555 folder, so there the folder's parent becomes a plain file.
struct Unwritable {
    std::string dir;
    int err = 0;
    std::string blocker;

    explicit Unwritable(const std::string& root) : dir(root + "/ro/") {
        fs::create_directory(dir);
        block();
    }
    void block() {
#ifdef _WIN32
        // A read-only folder still takes new files: always the plain file.
        if (blocker.empty()) {
            blocker = dir + "file";
            dir = blocker + "/sub/";
        }
#endif
        if (blocker.empty()) {
#ifndef _WIN32
            ::chmod(dir.c_str(), 0555);
            std::string probe = dir + "probe";
            int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) {
                err = EACCES;
                return;
            }
            ::close(fd);
            ::unlink(probe.c_str());
            ::chmod(dir.c_str(), 0755);
#endif
            blocker = dir + "file";
            dir = blocker + "/sub/";
        }
        std::error_code ec;
        fs::remove_all(blocker, ec);
        std::ofstream(blocker) << "x";
        err = ENOTDIR;
    }
    void unblock() {
        if (blocker.empty()) {
#ifndef _WIN32
            ::chmod(dir.c_str(), 0755);
#endif
        } else {
            fs::remove(blocker);
            fs::create_directories(dir);
        }
    }
};

TEST_F(SettingsTest, UnwritableFolderFailsQuietlyAndKeepsValues) {
    Unwritable ro(root_);
    LogMark mark;
    Settings s;
    s.load(ro.dir);
    EXPECT_TRUE(mark.lines().empty());
    s.setInt("coins", 10);
    s.setBool("level1", true);
    for (int i = 0; i < 3; ++i) {
        s.setInt("coins", 10 + i);
        EXPECT_FALSE(s.flush());
        EXPECT_TRUE(s.writeFailing());
    }
    auto lines = mark.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Settings: can't save progress to " + ro.dir + "settings.txt: " + std::strerror(ro.err));
    EXPECT_EQ(s.getInt("coins"), 12);
    EXPECT_TRUE(s.getBool("level1"));

    ro.unblock();  // the disk comes back: everything unsaved lands
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.writeFailing());
    Settings back;
    back.load(ro.dir);
    EXPECT_EQ(back.getInt("coins"), 12);

    ro.block();  // a new failure streak is reported again
    s.setInt("coins", 13);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(mark.lines().size(), 2u);
}

// A child flushes an ever-growing counter and is killed at random moments;
// each time, the file on disk must be whole and hold the last value the
// child reported flushed, or the one it was writing.
TEST_F(SettingsTest, SurvivesBeingKilledMidFlush) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork; Crash kills the whole game at each system call of a save";
#else
    constexpr int kLevels = 4;
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    // A slow build (sanitizers, a busy machine) lands fewer flushes in the
    // same delays: it gets more rounds with longer ones until enough land.
    std::uniform_int_distribution<int> longerUs(0, 20000);
    int flushed = 0;

    for (int round = 0; round < 100 || (flushed <= 10 && round < 400); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Settings s;
            s.load(dir_);
            for (int n = s.getInt("n");;) {
                ++n;
                s.setInt("n", n);
                s.setFloat("score", float(n) * 0.25f);
                if (n % 10 == 0 && n / 10 <= kLevels) s.setBool("level" + std::to_string(n / 10), true);
                if (s.flush() && ::write(fds[1], &n, sizeof n) != sizeof n) ::_exit(1);
            }
        }
        ::close(fds[1]);
        ::usleep(useconds_t(round < 100 ? delayUs(rng) : longerUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited by itself";
        for (int v; ::read(fds[0], &v, sizeof v) == sizeof v;) flushed = v;
        ::close(fds[0]);

        if (!exists(path_)) {
            ASSERT_EQ(flushed, 0);
            continue;
        }
        Map onDisk;
        ASSERT_TRUE(Settings::parse(readBytes(path_), onDisk));  // the file itself, not a fallback
        if (exists(path_ + ".bak")) {
            ASSERT_TRUE(Settings::parse(readBytes(path_ + ".bak"), onDisk));
        }

        LogMark mark;
        Settings s;
        s.load(dir_);
        ASSERT_TRUE(mark.lines().empty());
        int n = s.getInt("n");
        ASSERT_TRUE(n == flushed || n == flushed + 1) << "n=" << n << " flushed=" << flushed;
        ASSERT_EQ(s.getFloat("score"), float(n) * 0.25f);
        // A level is set in the same flush as n = 10 * level, and never unset.
        for (int k = 1; k <= kLevels; ++k)
            ASSERT_EQ(s.getBool("level" + std::to_string(k)), n >= 10 * k) << k;
        flushed = n;  // the next child carries on from here
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
    EXPECT_GT(flushed, 10) << "too few flushes landed to mean anything";
#endif
}

}  // namespace
