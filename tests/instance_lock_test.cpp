// One game per data folder: whatever stands at the lock's name, the lock is
// taken or the game does not start; and a folder deleted or replaced while
// a game runs never has another game's file written over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/null/null_platform.h"
#include "engine/posix/posix.h"
#include "engine/runner.h"
#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;

const std::string kTag = "quillmoor";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qm-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string fresh(const std::string& name) {
        std::string d = root_ + "/" + name + "/";
        fs::create_directory(d);
        return d;
    }
    std::string root_;
};

TEST_F(InstanceLock, AnOddThingAtTheLockIsMovedAsideAndTheLockTaken) {
    struct Case {
        const char* what;
        std::function<void(const std::string& lock)> make;
        const char* logged;  // what the log line calls it
    };
    const std::string outside = root_ + "/outside";
    std::ofstream(outside) << "keep";
    const Case cases[] = {
        {"folder",
         [](const std::string& l) {
             fs::create_directory(l);
             std::ofstream(l + "/mine") << "x";
         },
         "a folder"},
        {"link to a file", [&](const std::string& l) { fs::create_symlink(outside, l); }, "a symbolic link"},
        {"dangling link", [](const std::string& l) { fs::create_symlink("/nowhere/at/all", l); },
         "a symbolic link"},
        {"FIFO", [](const std::string& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }, "a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = fresh(c.what);
        const std::string lock = d + "settings.txt.lock";
        c.make(lock);
        eng::log().clear();
        Settings first;
        ASSERT_TRUE(first.open(d, kTag));
        EXPECT_TRUE(eng::log().contains("Settings: " + lock + " was " + c.logged + "; moved it to " + lock +
                                        ".corrupt"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock + ".corrupt")));
        Settings second;
        EXPECT_FALSE(second.open(d, kTag)) << "the lock was not taken";
        EXPECT_TRUE(second.refusal().empty());
    }
    EXPECT_EQ(readBytes(outside), "keep");
}

// A regular file is never moved aside, whatever its mode: one we may not
// open may be another user's running game's lock.
TEST_F(InstanceLock, AFileNobodyMayOpenAtTheLockIsLeftAndTheGameRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens anything";
    const std::string d = fresh("theirs");
    const std::string lock = d + "settings.txt.lock";
    std::ofstream(lock) << "";
    fs::permissions(lock, fs::perms::none);
    Settings s;
    EXPECT_FALSE(s.open(d, kTag));
    EXPECT_EQ(s.refusal(),
              "can't take the lock " + lock + ": it is a file that can't be opened (Permission denied)");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    EXPECT_FALSE(fs::exists(lock + ".corrupt"));
}

// Storage in memory whose renames of the lock fail, as in a folder whose
// lock belongs to someone else.
class LockStuck : public eng::null::MemoryStorage {
public:
    std::error_code rename(const std::string& from, const std::string& to) override {
        if (from.ends_with(".lock")) return std::make_error_code(std::errc::permission_denied);
        return MemoryStorage::rename(from, to);
    }
};

TEST_F(InstanceLock, ALockThatCanNotBeTakenStopsTheGameWithExitFour) {
    LockStuck stuck;
    ASSERT_FALSE(stuck.makeFolders("/data/settings.txt.lock"));
    eng::setStorage(&stuck);
    eng::runner::RunConfig c;
    c.engine.headless = true;
    c.engine.echoLog = false;
    c.dataDir = "/data";
    c.until = 1;
    eng::runner::Session run(c, {}, [] {});
    std::optional<int> rc = run.start();
    eng::setStorage(&eng::posix::storage());
    EXPECT_EQ(rc, 4);
    EXPECT_TRUE(
        eng::log().contains("Settings: can't take the lock /data/settings.txt.lock: it is a folder and "
                            "can't be moved aside (Permission denied); not using the data folder /data/"));
}

TEST_F(InstanceLock, AFolderReplacedWhileTheGameRunsIsNotWrittenOverAnotherGames) {
    const std::string d = fresh("data");
    Settings first;
    ASSERT_TRUE(first.open(d, kTag));
    first.setBool("Easy4", true);
    ASSERT_TRUE(first.flushNow());

    // The folder is deleted and made anew, and a second game starts on it.
    fs::remove_all(d);
    fs::create_directory(d);
    Settings second;
    ASSERT_TRUE(second.open(d, kTag));
    second.setBool("Easy9", true);
    ASSERT_TRUE(second.flushNow());
    const std::string theirs = readBytes(d + "settings.txt");

    // The first game's stale copy lacks Easy9: it must not land.
    first.setBool("Easy5", true);
    EXPECT_FALSE(first.flushNow());
    EXPECT_TRUE(first.writeFailing());
    EXPECT_EQ(readBytes(d + "settings.txt"), theirs);

    // Once the second game has quit, the folder is free: the first takes it again.
    second.release();
    eng::log().clear();
    EXPECT_TRUE(first.flushNow());
    EXPECT_TRUE(eng::log().contains("Settings: the data folder " + d +
                                    " was replaced while the game ran; took its lock again"));
    Settings third;
    EXPECT_FALSE(third.open(d, kTag)) << "the lock taken again is held";
    Settings disk;
    disk.load(d);
    EXPECT_TRUE(disk.getBool("Easy5"));
}

}  // namespace
