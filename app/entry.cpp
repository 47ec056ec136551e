// Process entries: quillmoor_main, through which the desktop executable and
// the Java launcher both come, handed to the bridge's JNI entry points when
// the library loads; the game's runner options live here too. This is where
// the game tells the engine its names, its Java classes, its art and its
// platform.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "bridge/KorvoBridge.h"
#include "bridge/KorvoHelper.h"
#include "bridge/app_entries.h"
#include "engine/demo.h"
#include "engine/files.h"
#include "engine/storage.h"
#include "engine/runner.h"
#include "engine/sdl/sdl_platform.h"
#include "model/levels.h"
#include "play/autoplay.h"
#include "play/play_scene.h"
#include "app/GameApplication.h"
#include "app/asset_dir.h"
#include "shell/asset_names.h"
#include "shell/globals.h"
#include "app/monkey.h"

namespace {

// The asset folder is looked up at each run: the game may have moved.
eng::runner::AppInfo appInfo() {
    AssetSearch assets = findAssets();
    eng::runner::AppInfo info;
    info.name = "quillmoor";
    info.title = "Quillmoor";
    info.about = "a fishing game. Without --headless it opens a window.";
    info.version = QM_VERSION;
    info.assetDir = assets.dir;
    info.noAssets = assets.problem;
    info.assetMarker = kAssetMarker;
    // A window opens 5:3, the shape in which the menus' 0.8 squeeze leaves
    // circles round, and every window shows that picture, with bars where
    // it is not 5:3; below 320 x 192 the buttons are too small to hit.
    // Headless keeps the design size the tests' pictures have.
    info.size.window = {1280, 768};
    info.size.headless = {1024, 768};
    info.size.shape = {1280, 768};
    info.size.smallest = {320, 192};
    info.dumpLinePrefix = "qm-dump ";
    info.windowIcon = "Icon_128.png";
    return info;
}

const eng::DemoArt kDemoArt{kSkyPicture,       kWaterPicture, "PA_Fish_2_1.png",
                            "PA_Fish_7_1.png", kTimerBadge,   kFontFile};

int startLevel = 0;
bool resetAsked = false;
bool resetConfirmed = false;  // --yes

// --reset-progress: the old progress kept beside the store, the unlocks
// cleared through it, then the run ends (exit 0; 1 when the player said no
// or the copy could not be made; 2 headless without --yes).
void resetProgress() {
    auto& e = eng::engine();
    const char* name = "quillmoor";
    if (!resetConfirmed) {
        eng::Platform* p = e.platform();
        auto yes = p ? p->confirm("Quillmoor", "Reset your progress? Every level but the first locks again.",
                                  "Reset", "Keep")
                     : std::nullopt;
        if (!yes) {
            std::fprintf(stderr, "%s: --reset-progress asks first: add --yes where no window can ask\n",
                         name);
            e.quit(2);
            return;
        }
        if (!*yes) {
            std::fprintf(stderr, "%s: progress kept\n", name);
            e.quit(1);
            return;
        }
    }
    // Nothing open: nothing to lock, and the copy of a real reset stays.
    bool anyOpen = false;
    for (const auto& entry : e.settings().entries())
        if (model::isUnlockKey(entry.first) && entry.first != model::unlockKey(model::kEasy, 1) &&
            entry.first != model::unlockKey(model::kHard, 1) && std::holds_alternative<bool>(entry.second) &&
            std::get<bool>(entry.second))
            anyOpen = true;
    if (!anyOpen) {
        std::fprintf(stderr, "%s: no level to lock again: progress kept as it is\n", name);
        e.quit(0);
        return;
    }
    const std::string store = e.settings().path();
    const std::string backup = store + ".reset";
    eng::FileRead was = eng::storage().read(store, 1 << 20);
    if (was.state == eng::FileRead::State::Read && !eng::files::writeWhole(backup, was.bytes)) {
        std::fprintf(stderr, "%s: can't keep a copy at %s: progress kept\n", name, backup.c_str());
        e.quit(1);
        return;
    }
    int locked = progress().lockAll();
    std::fprintf(stderr, "%s: progress reset (%d %s locked again)%s%s\n", name, locked,
                 locked == 1 ? "level" : "levels",
                 was.state == eng::FileRead::State::Read ? "; the old progress is in " : "",
                 was.state == eng::FileRead::State::Read ? backup.c_str() : "");
    e.quit(0);
}

// The JVM starts the game through the bridge's entry points; they call
// these. The backend is chosen here, once, as the library loads: before
// the app-init entry and before any run.
const bool kEntriesHandedIn = [] {
    eng::sdl::install();
    setAppEntries({&quillmoor_app_init, &quillmoor_main, KorvoHelper::kKitClass});
    return true;
}();

void registerShellHooks() {
    using eng::runner::ExtraOption;
    eng::runner::registerOption({"engine-demo", "Run the engine's own demo scene instead of the game", true,
                                 [](const std::string&, std::string&) { return true; }});
    eng::runner::registerOption({"start-level",
                                 "Open level N (1.." + std::to_string(model::kLevels) + ") after start-up",
                                 false, [](const std::string& v, std::string& err) {
                                     char* end = nullptr;
                                     long n = std::strtol(v.c_str(), &end, 10);
                                     if (!end || *end || n < 1 || n > model::kLevels) {
                                         err = "expects a level from 1 to " + std::to_string(model::kLevels);
                                         return false;
                                     }
                                     startLevel = static_cast<int>(n);
                                     return true;
                                 }});
    eng::runner::registerOption(
        {"mode", "easy or hard (with --start-level)", false, [](const std::string& v, std::string& err) {
             if (v == "easy")
                 currentMode = model::kEasy;
             else if (v == "hard")
                 currentMode = model::kHard;
             else {
                 err = "expects easy or hard";
                 return false;
             }
             return true;
         }});
    eng::runner::registerOption(
        {"reset-progress",
         "Lock every level again but the first, after asking (--yes: without asking); "
         "the old progress is kept as settings.txt.reset",
         true, [](const std::string&, std::string&) {
             resetAsked = true;
             return true;
         }});
    eng::runner::registerOption(
        {"yes", "With --reset-progress: do not ask", true, [](const std::string&, std::string&) {
             resetConfirmed = true;
             return true;
         }});
    eng::runner::onLaunched([] {
        if (resetAsked) {
            resetProgress();
            return;
        }
        if (startLevel == 0) return;
        eng::engine().director().replaceScene(play::playSceneFor({currentMode, startLevel}));
    });
    // The game's old global names, as dumps have always shown them; the
    // level's come from the latest play scene's session.
    eng::runner::registerDumpField("globals", [] {
        return nlohmann::json{{"WhichLevel", latestPlay().level().number},
                              {"isEasyHard", currentMode},
                              {"TotalScore", latestPlay().pointsTarget()},
                              {"TotalNumberOfFish", latestTargetPlay().fishLeft},
                              {"isPlaySond", soundOn},
                              {"IsIphone5", wideLayout},
                              {"I5Width", wideOffset},
                              {"CurrentLanguage", currentLanguage},
                              {"isAdLoadedAndroid", fullscreenAdLoaded},
                              {"AppActivityClassName", kActivityClass}};
    });
}

}  // namespace

int quillmoor_main(int argc, char** argv) {
    bool demo = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--engine-demo") demo = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerShellHooks();
        bridge_register_runner_hooks();
        play_register_runner_hooks();
        monkey_register_runner_hooks();
    }
    return eng::runner::main(argc, argv, appInfo(), [demo] {
        if (demo)
            eng::makeDemoApp(kDemoArt);
        else if (!eng::Application::instance())
            quillmoor_app_init();
    });
}
