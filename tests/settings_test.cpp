#include "engine/settings.h"
#include "tests/settings_end_line.h"

#include "engine/log.h"

#include <gtest/gtest.h>

#include <bit>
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
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using eng::Settings;
using Map = std::map<std::string, Settings::Value>;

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
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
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

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qm-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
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
        {"music", true},          {"sfx", false},
        {"zero", 0},              {"neg", -1},
        {"min", INT_MIN},         {"max", INT_MAX},
        {"dt", 0.016666668f},     {"tenth", 0.1f},
        {"negzero", -0.0f},       {"tiny", 1e-45f},
        {"big", FLT_MAX},         {"vol", -3.5f},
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
    EXPECT_EQ(Settings::serialise({}), kHead + "end af4fc2bf\n");
    const std::string file = kHead + "b a 1\nf dt 0.0166666675\ni n -7\nend 8d5ffcfd\n";
    EXPECT_EQ(Settings::serialise({{"n", -7}, {"dt", 0.016666668f}, {"a", true}}), file);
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
        {"i k -2147483648", INT_MIN}, {"i k 2147483647", INT_MAX}, {"i k -0", 0},
        {"f k 1e-45", 1e-45f},        {"f k -0", -0.0f},           {"f k 3.40282347e+38", FLT_MAX},
        {"f k .5", 0.5f},             {"b k 0", false},            {"b ~!@#$%^&*()_+{}|:<>? 1", true},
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
        "b k 2",          "b k 01",          "b k true",      "i k 2147483648", "i k -2147483649",
        "i k 12x",        "i k +1",          "i k 0x10",      "i k 1.0",        "i k ",
        "i k",            "i  1",            "i k  1",        "i k 1 ",         " i k 1",
        "ii k 1",         "x k 1",           "B k 1",         "f k nan",        "f k inf",
        "f k 1e39",       "f k -1e39",       "f k 0x1p3",     "f k 1e",         "f k .",
        "f k -",          "f k 1,5",         "f k  1",        "b k\x7f 1",      "b k\xc3\xa9 1",
        "b k\x01 1",      "b k 1\r",         "end",           "end 1234567",    "",
        "i n 1\ni n 2",   "i n 1\nb n 1",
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
        kHead + "i n 1\n",                      // no end line
        good.substr(0, good.size() - 1),        // no final newline
        good + "\n",                            // anything after end
        good + good,
        kHead + "end AF4FC2BF\n",              // checksum hex is lowercase
        kHead + "i n 1\nend " + good.substr(good.size() - 9, 7) + "\n",
    };
    for (const auto& bytes : cases) {
        Map m;
        EXPECT_FALSE(Settings::parse(bytes, m)) << bytes;
    }
}

// Every corrupt main file: copied aside byte for byte, one log line, the
// backup (when there is one) or defaults, and the next flush leaves both
// the copy and the good backup alone.
TEST_F(SettingsTest, CorruptFileIsKeptAsideAndReplacedByBackupOrDefaults) {
    const std::string valid = Settings::serialise({{"coins", 120}, {"level1", true}, {"volume", 0.5f}});
    const std::size_t coinsAt = valid.find("120");
    std::string flipped = valid;
    flipped[coinsAt] ^= 0x04;
    std::string flippedCrc = valid;
    flippedCrc[valid.size() - 3] ^= 0x01;
    std::mt19937 rng(7);
    std::string garbage(300, '\0');
    for (char& c : garbage) c = char(rng());
    std::string huge = kHead;
    for (int i = 0; huge.size() <= (1u << 20); ++i) huge += "i key" + std::to_string(i) + " " + std::to_string(i) + "\n";
    huge = withEnd(huge);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut_in_header", valid.substr(0, 7)},
        {"cut_after_header", valid.substr(0, kHead.size())},
        {"cut_in_entry", valid.substr(0, coinsAt + 1)},
        {"no_end_line", valid.substr(0, valid.rfind("end "))},
        {"cut_in_end", valid.substr(0, valid.size() - 4)},
        {"cut_final_newline", valid.substr(0, valid.size() - 1)},
        {"flipped_value", flipped},
        {"flipped_checksum", flippedCrc},
        {"wrong_header", "quillmoor-setings 1" + valid.substr(kHead.size() - 1)},
        {"wrong_version", withEnd("quillmoor-settings 2\ni coins 120\n")},
        {"binary", garbage},
        {"huge", huge},
        {"duplicate_key", withEnd(kHead + "i coins 1\ni coins 2\n")},
        {"trailing_garbage", valid + "garbage"},
    };
    const Map backup = {{"coins", 80}, {"level1", true}};
    const std::string backupBytes = Settings::serialise(backup);

    for (bool withBackup : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? " with backup" : " without backup"));
            std::string d = subdir(std::string(c.name) + (withBackup ? "_bak" : ""));
            std::string path = d + Settings::kFileName;
            writeBytes(path, c.bytes);
            if (withBackup) writeBytes(path + ".bak", backupBytes);

            LogMark mark;
            Settings s;
            s.load(d);
            EXPECT_EQ(s.entries(), withBackup ? backup : Map{});
            EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes);
            auto lines = mark.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("Settings: " + path + " is unreadable (", 0), 0u) << lines[0];
            std::string tail = withBackup ? "); using backup" : "); using defaults";
            EXPECT_TRUE(lines[0].ends_with(tail)) << lines[0];

            s.setInt("played", 1);
            ASSERT_TRUE(s.flush());
            EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes);
            if (withBackup) {
                EXPECT_EQ(readBytes(path + ".bak"), backupBytes);
            } else {
                EXPECT_FALSE(exists(path + ".bak"));  // a corrupt file never becomes the backup
            }
            Settings again;
            again.load(d);
            EXPECT_EQ(again.getInt("played"), 1);
            EXPECT_EQ(again.getInt("coins"), withBackup ? 80 : 0);
        }
    }
}

TEST_F(SettingsTest, CorruptCopiesNeverOverwriteEarlierOnes) {
    writeBytes(path_ + ".corrupt", "from last week");
    for (const char* bytes : {"first", "second"}) {
        writeBytes(path_, bytes);
        Settings s;
        s.load(dir_);
    }
    EXPECT_EQ(readBytes(path_ + ".corrupt"), "from last week");
    EXPECT_EQ(readBytes(path_ + ".corrupt.1"), "first");
    EXPECT_EQ(readBytes(path_ + ".corrupt.2"), "second");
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
    bytes[bytes.find('2')] = '3';  // checksum no longer matches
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
        if (blocker.empty()) {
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
            ::chmod(dir.c_str(), 0755);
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
    EXPECT_EQ(lines[0], "Settings: can't save progress to " + ro.dir + "settings.txt: " + std::strerror(ro.err));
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
    constexpr int kLevels = 4;
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int flushed = 0;

    for (int round = 0; round < 100; ++round) {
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
        ::usleep(useconds_t(delayUs(rng)));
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
        for (int k = 1; k <= kLevels; ++k) ASSERT_EQ(s.getBool("level" + std::to_string(k)), n >= 10 * k) << k;
        flushed = n;  // the next child carries on from here
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
    EXPECT_GT(flushed, 10) << "too few flushes landed to mean anything";
}

}  // namespace
