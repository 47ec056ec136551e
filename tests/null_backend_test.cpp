// The null backend: the engine boots and plays frames on it, and the
// settings store keeps its rules on files in memory.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/null/null_platform.h"
#include "engine/posix/posix.h"

namespace {

using eng::FileKind;

// Runs a test on the memory storage, emptied, and gives POSIX's back after.
class MemoryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mem().clear();
        eng::setStorage(&mem());
        ASSERT_FALSE(mem().makeFolders("/data"));
    }
    void TearDown() override { eng::setStorage(&eng::posix::storage()); }
    static eng::null::MemoryStorage& mem() { return eng::null::memoryStorage(); }
    static std::string bytesOf(const std::string& path) { return mem().read(path, 1 << 20).bytes; }
};

TEST_F(MemoryFiles, SettingsSaveReloadAndLockTheFolder) {
    eng::Settings a;
    ASSERT_TRUE(a.open("/data", "quillmoor"));
    a.setBool("Easy4", true);
    a.setInt("CurrentLevel", 7);
    ASSERT_TRUE(a.flushNow());
    EXPECT_EQ(a.saveCount(), 1u);

    eng::Settings b;
    EXPECT_FALSE(b.open("/data", "quillmoor")) << "a second store on a locked folder";
    EXPECT_TRUE(b.folderInUse());
    a.release();
    ASSERT_TRUE(b.open("/data", "quillmoor"));
    EXPECT_TRUE(b.getBool("Easy4"));
    EXPECT_EQ(b.getInt("CurrentLevel"), 7);

    // A second save keeps the first file as the backup.
    b.setInt("CurrentLevel", 8);
    ASSERT_TRUE(b.flushNow());
    EXPECT_NE(bytesOf("/data/settings.txt.bak").find("i CurrentLevel 7"), std::string::npos);
    EXPECT_NE(bytesOf("/data/settings.txt").find("i CurrentLevel 8"), std::string::npos);
}

TEST_F(MemoryFiles, OddThingsAtTheStoreNameAreMovedAsideNotRead) {
    struct Case {
        const char* what;
        FileKind kind;
    };
    for (const Case& c : {Case{"FIFO", FileKind::Fifo}, Case{"device", FileKind::CharDevice},
                          Case{"folder", FileKind::Folder}}) {
        SCOPED_TRACE(c.what);
        mem().clear();
        ASSERT_FALSE(mem().makeFolders("/data"));
        if (c.kind == FileKind::Folder) ASSERT_FALSE(mem().makeFolders("/data/settings.txt"));
        else ASSERT_FALSE(mem().makeSpecial("/data/settings.txt", c.kind));
        eng::Settings s;
        ASSERT_TRUE(s.open("/data", "quillmoor"));
        EXPECT_TRUE(s.entries().empty());
        eng::FileInfo aside;
        ASSERT_FALSE(mem().info("/data/settings.txt.corrupt", aside));
        EXPECT_EQ(aside.kind, c.kind);
        s.setBool("Easy2", true);
        EXPECT_TRUE(s.flushNow());
        EXPECT_NE(bytesOf("/data/settings.txt").find("b Easy2 1"), std::string::npos);
    }
}

TEST_F(MemoryFiles, NoFolderMeansSavingSaysSo) {
    eng::Settings s;
    ASSERT_TRUE(s.open("/nowhere", "quillmoor"));
    s.setBool("Easy2", true);
    EXPECT_FALSE(s.flushNow());
    EXPECT_TRUE(s.writeFailing());
}

TEST(NullBackend, TheEngineBootsAndPlaysFramesWithoutADevice) {
    eng::Options o;
    o.headless = false;  // a "window" the null backend never shows
    o.dataDir = testing::TempDir() + "qm-null-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    o.assetDir = QM_SOURCE_DIR "/assets/";
    o.echoLog = false;
    ASSERT_FALSE(eng::storage().makeFolders(o.dataDir));
    auto& e = eng::engine();
    ASSERT_TRUE(e.boot(o));
    auto scene = eng::Scene::create();
    auto* sprite = scene->add(eng::Sprite::create("PA_Fish_2_1.png"));
    auto* missing = scene->add(eng::Sprite::create("no-such-picture.png"));
    e.director().runWithScene(std::move(scene));
    // Sizes come from the pictures' headers; a missing one is a placeholder.
    EXPECT_GT(sprite->contentSize().width, 1.0f);
    EXPECT_FALSE(sprite->drawTexture()->placeholder());
    EXPECT_TRUE(missing->drawTexture()->placeholder());
    int quits = 0;
    e.addFrameHook([&] {
        if (e.time() >= 1.0 && !e.quitting()) {
            ++quits;
            e.quit(0);
        }
    });
    e.runWindow();
    EXPECT_EQ(quits, 1);
    EXPECT_NEAR(e.time(), 1.0, 1.0 / 30);
    EXPECT_EQ(e.audio().music(), "");
    e.shutdown();
}

}  // namespace
