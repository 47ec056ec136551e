// Faults under the settings store that must lose nothing: an I/O error at
// launch is not damage, a lock that can't be taken is never stolen, a
// failed folder sync is not a save, and two writers of one folder keep
// each other's unlocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"
#include "tests/faulty_storage.h"
#include "tests/process.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;
using qmtest::FaultyStorage;
using Call = FaultyStorage::Call;

const std::string kTag = "quillmoor";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in dir that hold set-aside copies.
std::vector<std::string> asides(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

bool isUnlock(const std::string& key) { return key.starts_with("Easy") || key.starts_with("Hard"); }

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = qmtest::makeTempDir("qm-faults-");
        dir_ = root_ + "/";
        path_ = dir_ + Settings::kFileName;
        eng::log().clear();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A folder whose newest save unlocked Easy3 and whose backup has only Easy2.
    void twoSaves() {
        writeBytes(path_ + ".bak", Settings::serialise({{"Easy2", true}}, kTag));
        writeBytes(path_, Settings::serialise({{"Easy2", true}, {"Easy3", true}}, kTag));
    }
    std::size_t warnings() const { return eng::log().lines().size(); }

    std::string root_, dir_, path_;
};

// --- An I/O error at launch is not damage -----------------------------------

struct ReadFault {
    const char* name;
    const char* file;  // the one that fails: the main file or (the main one damaged) its backup
    std::errc error;
    int times;
};

class LaunchReadFault : public SaveFaults, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(LaunchReadFault, IsRetriedAndNeverSetAsideOrSavedOver) {
    const ReadFault& c = GetParam();
    const bool onBackup = std::string(c.file) == ".bak";
    twoSaves();
    if (onBackup) {
        // The main file cut off (no end line); only the backup knows Hard5.
        writeBytes(path_, "quillmoor-settings 1\nb Easy2 1\n");
        writeBytes(path_ + ".bak", Settings::serialise({{"Easy2", true}, {"Hard5", true}}, kTag));
    }
    const std::string mainBefore = readBytes(path_), bakBefore = readBytes(path_ + ".bak");
    FaultyStorage faulty(eng::storage());
    faulty.fail(Call::Read, std::string(Settings::kFileName) + c.file, c.error, c.times);
    {
        qmtest::StorageScope scope(faulty);
        Settings s;
        ASSERT_TRUE(s.open(dir_, kTag));
        EXPECT_TRUE(s.getBool("Easy2"));
        s.setBool("Easy9", true);
        if (c.times != FaultyStorage::kAlways) {
            // Read on the second try: the newest save, and saving as ever.
            EXPECT_EQ(s.getBool("Easy3"), !onBackup);
            EXPECT_EQ(s.getBool("Hard5"), onBackup);
            EXPECT_TRUE(s.flushNow());
            return;
        }
        EXPECT_FALSE(s.flushNow());
        EXPECT_TRUE(s.writeFailing());
        EXPECT_NE(s.failure().find("can't be read (" + std::make_error_code(c.error).message() + ")"),
                  std::string::npos)
            << s.failure();
        EXPECT_EQ(warnings(), onBackup ? 2u : 1u);  // the damaged main file has its own line
    }
    // What could not be read is as it was, and nothing was set aside but a
    // copy of the damaged main file.
    EXPECT_EQ(readBytes(path_), mainBefore);
    EXPECT_EQ(readBytes(path_ + ".bak"), bakBefore);
    EXPECT_EQ(asides(dir_),
              onBackup ? std::vector<std::string>{"settings.txt.corrupt"} : std::vector<std::string>{});
    Settings later;  // the disk is well again: the newest save is all there
    later.load(dir_);
    EXPECT_EQ(later.getBool("Easy3"), !onBackup);
    EXPECT_EQ(later.getBool("Hard5"), onBackup);
}

INSTANTIATE_TEST_SUITE_P(
    , LaunchReadFault,
    ::testing::Values(ReadFault{"MainEioOnce", "", std::errc::io_error, 1},
                      ReadFault{"MainEioAlways", "", std::errc::io_error, FaultyStorage::kAlways},
                      ReadFault{"MainEnfileOnce", "", std::errc::too_many_files_open_in_system, 1},
                      ReadFault{"MainEnfileAlways", "", std::errc::too_many_files_open_in_system,
                                FaultyStorage::kAlways},
                      ReadFault{"BackupEioOnce", ".bak", std::errc::io_error, 1},
                      ReadFault{"BackupEioAlways", ".bak", std::errc::io_error, FaultyStorage::kAlways},
                      ReadFault{"BackupEnfileAlways", ".bak", std::errc::too_many_files_open_in_system,
                                FaultyStorage::kAlways}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The lock ----------------------------------------------------------------

struct LockFault {
    const char* name;
    Call call;
    const char* suffix;
    std::errc error;
    int times;
    bool opens;        // the game plays on the folder
    bool secondOpens;  // and a second game beside it
    const char* said;  // the log line (<d> the folder), or null for none
};

class LockFaults : public SaveFaults, public ::testing::WithParamInterface<LockFault> {};

TEST_P(LockFaults, NeverTakeAnotherGamesLockNorLeaveFilesBehind) {
    const LockFault& c = GetParam();
    const std::string lock = path_ + ".lock";
    writeBytes(lock, "");
    eng::FileInfo before;
    ASSERT_FALSE(eng::storage().info(lock, before));
    FaultyStorage faulty(eng::storage());
    faulty.fail(c.call, c.suffix, c.error, c.times);
    qmtest::StorageScope scope(faulty);
    Settings s;
    EXPECT_EQ(s.open(dir_, kTag), c.opens);
    EXPECT_GT(faulty.failed(), 0);
    if (c.said) {
        std::string line = c.said;
        for (auto at = line.find("<d>"); at != std::string::npos; at = line.find("<d>"))
            line.replace(at, 3, dir_);
        ASSERT_EQ(warnings(), 1u);
        EXPECT_EQ(eng::log().lines()[0].text, line);
    } else {
        EXPECT_EQ(warnings(), 0u);
    }
    // A regular file at the lock's name is nobody's to move.
    eng::FileInfo after;
    ASSERT_FALSE(eng::storage().info(lock, after));
    EXPECT_EQ(after.id, before.id);
    EXPECT_TRUE(asides(dir_).empty());
    if (c.opens) {
        s.setBool("Easy4", true);
        EXPECT_TRUE(s.flushNow()) << s.failure();
        EXPECT_EQ(s.failure(), "");
    }
    Settings second;
    EXPECT_EQ(second.open(dir_, kTag), c.secondOpens);
}

INSTANTIATE_TEST_SUITE_P(
    , LockFaults,
    ::testing::Values(
        // Another user's lock file we may not open: maybe their running game's.
        LockFault{"AnotherUsersLock", Call::Lock, ".lock", std::errc::permission_denied,
                  FaultyStorage::kAlways, false, false,
                  "Settings: can't take the lock <d>settings.txt.lock: it is a file that can't be opened "
                  "(Permission denied); not using the data folder <d>"},
        LockFault{"NoLocksOnThisFileSystem", Call::Lock, ".lock", std::errc::no_lock_available,
                  FaultyStorage::kAlways, true, true,
                  "Settings: can't lock the data folder <d> (No locks available); using it unlocked"},
        LockFault{"ReadOnlyFileSystem", Call::Lock, ".lock", std::errc::read_only_file_system,
                  FaultyStorage::kAlways, true, true,
                  "Settings: can't lock the data folder <d> (Read-only file system); using it unlocked"},
        // Errors that pass: taken on the next try, and held.
        LockFault{"LockFailsOnce", Call::Lock, ".lock", std::errc::permission_denied, 1, true, false,
                  nullptr},
        LockFault{"NoDescriptorsOnce", Call::Lock, ".lock", std::errc::too_many_files_open_in_system, 1, true,
                  false, nullptr},
        // The folder's own look at launch fails once: still ours to save in.
        LockFault{"FolderStatEioOnce", Call::Info, "/", std::errc::io_error, 1, true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock that fails and then reads as missing (removed meanwhile) is tried
// again, not played unlocked.
TEST_F(SaveFaults, ALockThatFailsAndThenIsMissingIsTakenAgain) {
    FaultyStorage faulty(eng::storage());
    faulty.fail(Call::Lock, ".lock", std::errc::no_such_file_or_directory, 1);
    qmtest::StorageScope scope(faulty);
    Settings s;
    ASSERT_TRUE(s.open(dir_, kTag));
    Settings second;
    EXPECT_FALSE(second.open(dir_, kTag)) << "the first game played unlocked";
}

// --- Durability is reported truthfully ---------------------------------------

TEST_F(SaveFaults, AFailedFolderSyncIsNotASaveUntilASyncLands) {
    FaultyStorage faulty(eng::storage());
    qmtest::StorageScope scope(faulty);
    Settings s;
    ASSERT_TRUE(s.open(dir_, kTag));
    s.setBool("Easy2", true);
    ASSERT_TRUE(s.flushNow());
    faulty.fail(Call::SyncFolder, "", std::errc::io_error, 2);
    s.setBool("Easy3", true);
    EXPECT_FALSE(s.flushNow());
    // The bytes are in place, but their name may not be on the disk: the
    // exit's flush must not take that for saved.
    EXPECT_FALSE(s.flushNow());
    EXPECT_TRUE(s.writeFailing());
    EXPECT_EQ(s.saveCount(), 1u);
    EXPECT_TRUE(s.flushNow());  // the sync lands
    EXPECT_FALSE(s.writeFailing());
    EXPECT_EQ(s.saveCount(), 2u);
}

// --- Two writers of one folder -----------------------------------------------

// Two games on a folder that can't be locked (or an old game's copy of the
// store): each unlocks a level, and neither save loses the other's.
TEST_F(SaveFaults, TwoWritersKeepEachOthersUnlocks) {
    Settings a, b;
    for (Settings* s : {&a, &b}) {
        s->setTag(kTag);
        s->setKeepTrue(isUnlock);
        s->load(dir_);
    }
    a.setBool("Easy2", true);
    a.setInt("Language", 3);
    ASSERT_TRUE(a.flushNow());
    b.setBool("Hard2", true);
    b.setBool("Easy2", false);  // an unlock is never taken back by a stale copy
    b.setInt("Language", 5);
    ASSERT_TRUE(b.flushNow());
    a.setBool("Easy3", true);
    ASSERT_TRUE(a.flushNow());

    Settings disk;
    disk.load(dir_);
    EXPECT_TRUE(disk.getBool("Easy2"));
    EXPECT_TRUE(disk.getBool("Hard2"));
    EXPECT_TRUE(disk.getBool("Easy3"));
    EXPECT_EQ(disk.getInt("Language"), 3);  // the other keys: the last write (a's) wins
}

// --- Set-aside copies never block a save --------------------------------------

TEST_F(SaveFaults, ACraftedHugeSetAsideNumberDoesNotStopSaving) {
    writeBytes(path_, "quillmoor-settings 1\nb Easy2 1\n");  // damaged: no end line
    writeBytes(path_ + ".corrupt", "old");
    writeBytes(path_ + ".corrupt.18446744073709551615", "crafted");
    Settings s;
    s.load(dir_);
    EXPECT_TRUE(s.getBool("Easy2"));
    s.setBool("Easy3", true);
    EXPECT_TRUE(s.flushNow()) << s.failure();
    EXPECT_EQ(readBytes(path_ + ".corrupt.1"), "quillmoor-settings 1\nb Easy2 1\n");
    EXPECT_EQ(readBytes(path_ + ".corrupt.18446744073709551615"), "crafted");
}

}  // namespace
