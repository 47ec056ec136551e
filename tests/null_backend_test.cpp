// The null backend: the engine boots and plays frames on it, a run starts
// from a configuration and steps in a loop the platform owns, and the
// settings store keeps its rules on files in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/demo.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/runner.h"
#include "engine/null/null_platform.h"
#include "tests/asset_cases.h"
#ifdef _WIN32
#include "engine/win/win.h"
namespace os = eng::win;
#else
#include "engine/posix/posix.h"
namespace os = eng::posix;
#endif

namespace {

// A run on the null backend with its own data folder, made.
eng::Options nullRun(const std::string& name, bool headless = true) {
    eng::Options o;
    o.headless = headless;
    o.dataDir = testing::TempDir() + name;
    o.assetDir = QM_SOURCE_DIR "/assets/";
    o.echoLog = false;
    EXPECT_FALSE(eng::storage().makeFolders(o.dataDir));
    return o;
}

using eng::FileKind;

// Runs a test on the memory storage, emptied, and gives POSIX's back after.
class MemoryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mem().clear();
        eng::setStorage(&mem());
        ASSERT_FALSE(mem().makeFolders("/data"));
    }
    void TearDown() override { eng::setStorage(&os::storage()); }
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
        if (c.kind == FileKind::Folder)
            ASSERT_FALSE(mem().makeFolders("/data/settings.txt"));
        else
            ASSERT_FALSE(mem().makeSpecial("/data/settings.txt", c.kind));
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

// The output rule is the core's, so it holds on any storage: a device takes
// the bytes as they come, a link keeps its place while its file is replaced,
// and what can't take a dump says what it is.
TEST_F(MemoryFiles, OutputTargetsFollowTheSameRuleInMemory) {
    ASSERT_FALSE(mem().makeSpecial("/data/dev", FileKind::CharDevice));
    ASSERT_FALSE(mem().create("/data/t.json", "old", false));
    ASSERT_FALSE(mem().makeLink("/data/link", "/data/t.json"));
    ASSERT_FALSE(mem().makeLink("/data/loop", "/data/loop"));
    ASSERT_FALSE(mem().makeLink("/data/dangling", "/data/none"));
    std::string why;
    EXPECT_TRUE(eng::files::writeOutput("/data/dev", "dump", why)) << why;
    EXPECT_EQ(mem().writtenThrough("/data/dev"), "dump");
    EXPECT_TRUE(eng::files::writeOutput("/data/link", "new", why)) << why;
    EXPECT_EQ(bytesOf("/data/t.json"), "new");
    eng::FileInfo at;
    ASSERT_FALSE(mem().info("/data/link", at));
    EXPECT_EQ(at.kind, FileKind::Link);
    const struct {
        const char* path;
        const char* why;
    } refused[] = {{"/data/loop", "a link loop"}, {"/data/dangling", "a link to nothing"}, {"/data", ""}};
    for (const auto& c : refused) {
        why.clear();
        EXPECT_FALSE(eng::files::writeOutput(c.path, "x", why)) << c.path;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
        EXPECT_FALSE(why.empty()) << c.path;
    }
}

// The asset rules on the null platform: its asset folder in memory.
TEST_F(MemoryFiles, AssetsAreRegularFilesByNameBelowTheAssetFolder) {
    qmtest::checkAssetRules("/assets/",
                            [](const std::string& path) { return !mem().makeSpecial(path, FileKind::Fifo); });
}

// Assets put in memory need no folder at all, and stand before a file of
// their name: what a phone's packaged assets are to the engine.
TEST_F(MemoryFiles, AssetsInMemoryAreLoadedByName) {
    std::stringstream png;
    png << std::ifstream(QM_SOURCE_DIR "/assets/PA_Fish_2_1.png", std::ios::binary).rdbuf();
    ASSERT_GT(png.str().size(), 100u);
    eng::null::putAsset("kept.png", png.str());
    ASSERT_FALSE(mem().makeFolders("/assets"));
    ASSERT_FALSE(mem().create("/assets/kept.png", "not a picture", false));
    eng::Options o;
    o.dataDir = "/data";
    o.assetDir = "/assets/";
    o.echoLog = false;
    auto& e = eng::engine();
    ASSERT_TRUE(e.boot(o));
    auto picture = e.textures().get("kept.png");
    EXPECT_FALSE(picture->placeholder());
    EXPECT_GT(picture->width(), 1);
    EXPECT_TRUE(e.textures().get("elsewhere.png")->placeholder());
    const auto names = eng::assetNames("");
    EXPECT_EQ(std::count(names.begin(), names.end(), "kept.png"), 1);
    e.shutdown();
    eng::null::clearAssets();
}

// The lifecycle the platform reports: the surface lost drops every
// texture the renderer made (held pictures draw nothing), restored makes
// them again; focus reaches the app; the language is the platform's.
TEST(NullBackend, TheLifecycleAndTheLanguageComeFromThePlatform) {
    struct App : eng::Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidLoseFocus() override { ++lost; }
        void applicationDidGainFocus() override { ++gained; }
        int lost = 0, gained = 0;
    } app;
    eng::null::setLanguage("fr");
    eng::Options o = nullRun("qm-null-life");
    auto& e = eng::engine();
    ASSERT_TRUE(e.boot(o));
    EXPECT_EQ(e.language(), "fr");
    auto scene = eng::Scene::create();
    auto* fish = scene->add(eng::Sprite::create("PA_Sky.png"));
    auto* label = scene->add(eng::Label::create("90", "LuckiestGuy.ttf", 40));
    auto* missing = scene->add(eng::Sprite::create("no-such-picture.png"));
    e.director().runWithScene(std::move(scene));
    auto drawable = [](const eng::Node* n) {
        bool mirrored = false;
        return n->drawTexture() && n->drawTexture()->drawn(1, mirrored) != nullptr;
    };
    e.frame(1.0 / 60);
    const auto* picture = fish->drawTexture();
    for (const eng::Node* n : {static_cast<const eng::Node*>(fish), static_cast<const eng::Node*>(label),
                               static_cast<const eng::Node*>(missing)})
        EXPECT_TRUE(drawable(n));

    eng::null::fire(eng::InputEvent::Kind::SurfaceLost);
    eng::null::fire(eng::InputEvent::Kind::FocusLost);
    e.handleEventsNow();
    EXPECT_FALSE(e.hasSurface());
    EXPECT_FALSE(drawable(fish));
    EXPECT_FALSE(drawable(label));
    EXPECT_FALSE(drawable(missing));
    EXPECT_EQ(app.lost, 1);

    eng::null::fire(eng::InputEvent::Kind::SurfaceRestored);
    eng::null::fire(eng::InputEvent::Kind::FocusGained);
    e.handleEventsNow();
    EXPECT_TRUE(e.hasSurface());
    EXPECT_TRUE(drawable(fish));
    EXPECT_TRUE(drawable(label));
    EXPECT_TRUE(drawable(missing));
    EXPECT_TRUE(missing->drawTexture()->placeholder());
    // The same pictures, so nothing that holds one needs telling.
    EXPECT_EQ(fish->drawTexture(), picture);
    EXPECT_EQ(app.gained, 1);
    e.shutdown();

    // A language the run names wins over the platform's.
    o.language = "de";
    ASSERT_TRUE(e.boot(o));
    EXPECT_EQ(e.language(), "de");
    e.shutdown();
    eng::null::setLanguage("en");
    std::filesystem::remove_all(o.dataDir);
}

TEST(NullBackend, TheEngineBootsAndPlaysFramesWithoutADevice) {
    eng::Options o;
    o.headless = false;  // a "window" the null backend never shows
    o.dataDir =
        testing::TempDir() + "qm-null-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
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

// A wait one platform has and others don't (a page's pictures on their way)
// must not move the game against the clock: held, the loop plays no time,
// and after it the game goes on from where it stood, not racing to catch up.
TEST(NullBackend, HeldTimeStandsStillAndResumesWhereItStood) {
    const eng::Options o = nullRun("qm-null-held", false);
    auto& e = eng::engine();
    ASSERT_TRUE(e.boot(o));
    e.director().runWithScene(eng::Scene::create());
    auto* p = e.platform();
    auto runFor = [&](double seconds) {
        for (const double end = p->now() + seconds; p->now() < end;) p->waitEvents(e.windowStep());
    };
    runFor(0.5);
    const double before = e.time();
    EXPECT_NEAR(before, 0.5, 0.05);
    e.holdTime(true);
    runFor(3.0);
    EXPECT_EQ(e.time(), before);
    e.holdTime(false);
    runFor(0.5);
    EXPECT_NEAR(e.time(), before + 0.5, 0.05);
    e.shutdown();
    std::filesystem::remove_all(o.dataDir);
}

TEST(NullBackend, ARunStartsFromAConfigAndStepsInThePlatformsOwnLoop) {
    const eng::DemoArt art{"PA_Sky.png",      "PA_Water.png",    "PA_Fish_2_1.png",
                           "PA_Fish_7_1.png", "PA_TimerBtn.png", "LuckiestGuy.ttf"};
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        const std::string dir = testing::TempDir() + "qm-session-" + (headless ? "h" : "w");
        std::filesystem::remove_all(dir);
        ASSERT_FALSE(eng::storage().makeFolders(dir));
        // No argv: what a page or an Android entry would fill in.
        eng::runner::RunConfig c;
        c.engine.headless = headless;
        c.engine.assetDir = QM_SOURCE_DIR "/assets/";
        c.engine.echoLog = false;
        c.dataDir = dir + "/data";
        c.until = 2;
        c.dumps.push_back({1.0, dir + "/d.json"});
        std::string err;
        ASSERT_TRUE(eng::runner::parseScript("0.5 tap 512 384\n", "s", c.script, err)) << err;
        eng::runner::Session run(c, {}, [&] { eng::makeDemoApp(art); });
        ASSERT_FALSE(run.start().has_value());
        int steps = 0;
        // The platform's loop: one step an animation frame, its clock moving on.
        while (run.step() && steps < 1000) {
            eng::engine().platform()->waitEvents(1.0 / 60);
            ++steps;
        }
        EXPECT_NEAR(eng::engine().time(), 2.0, 1.0 / 30);
        EXPECT_EQ(run.finish(), 0);
        std::stringstream text;
        text << std::ifstream(dir + "/d.json").rdbuf();  // closed at once: Windows removes no open file
        auto dump = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_FALSE(dump.is_discarded()) << text.str();
        EXPECT_EQ(dump["scene"], "DemoFirst");
        EXPECT_NEAR(dump["time"].get<double>(), 1.0, 1e-6);
        bool touched = false;
        for (const auto& l : dump["log"]) touched |= l["text"] == "demo touch 512,384";
        EXPECT_TRUE(touched);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
