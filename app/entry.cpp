// Process entries: quillmoor_main, through which the desktop executable and
// the Java launcher both come, handed to the bridge's JNI entry points when
// the library loads; the game's runner options live here too. This is where
// the game tells the engine its names, its Java classes, its art and its
// platform.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

#include "bridge/KorvoBridge.h"
#include "bridge/KorvoHelper.h"
#include "bridge/app_entries.h"
#include "engine/demo.h"
#include "engine/runner.h"
#include "engine/sdl/sdl_platform.h"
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
    eng::runner::AppInfo info{
        "quillmoor", "Quillmoor", "a fishing game. Without --headless it opens a window.",
        QM_VERSION,  assets.dir,  assets.problem,
        kAssetMarker};
    return info;
}

const eng::DemoArt kDemoArt{kSkyPicture,       kWaterPicture, "PA_Fish_2_1.png",
                            "PA_Fish_7_1.png", kTimerBadge,   kFontFile};

int startLevel = 0;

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
    eng::runner::onLaunched([] {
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
