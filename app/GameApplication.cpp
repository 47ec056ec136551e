// Start-up in its fixed order, the lifecycle handlers, and the app-init entry.
#include "app/GameApplication.h"

#include <memory>
#include <string>
#include <utility>

#include "bridge/KorvoHelper.h"
#include "menus/LevelScreen.h"
#include "menus/LevelSelection.h"
#include "menus/MainScreen.h"
#include "menus/SplashScreen.h"
#include "model/levels.h"
#include "play/PlayArea.h"
#include "play/PlayArea1.h"
#include "play/PlayLayer.h"
#include "shell/globals.h"

namespace {

struct SizeF {
    float width;
    float height;
};
// All one size: the content scale factor comes out 1 on every device.
const SizeF designSize{1024, 768};
const SizeF smallSize{1024, 768};
const SizeF mediumSize{1024, 768};
const SizeF largeSize{1024, 768};

struct DeviceClass {
    const char* text;
    float w, h;  // landscape; portrait swaps them
};
const DeviceClass kDeviceClasses[] = {
    {"Iphone 5", 568, 320},   {"Iphone 4s", 480, 320}, {"Iphone 4s retina", 960, 640},
    {"Iphone 5s", 1136, 640}, {"Iphone 6", 1334, 750}, {"Iphone 6 plus", 1920, 1080},
};

// The device's two-letter language to the game's language index.
int languageIndex(const std::string& code) {
    static const std::pair<const char*, int> table[] = {{"zh", 0}, {"fr", 1}, {"nl", 2}, {"ru", 3}, {"ja", 4},
                                                        {"ar", 5}, {"de", 6}, {"ko", 7}, {"es", 8}};
    for (const auto& [c, i] : table)
        if (code == c) return i;
    return 10;
}

}  // namespace

GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs(eng::GlAttributes& attrs) { attrs = {8, 8, 8, 8, 24, 8}; }

bool GameApplication::applicationDidFinishLaunching() {
    auto& e = eng::engine();
    eng::View* view = e.glView();
    if (!view) view = &e.createView("Quillmoor");
    view->showStats = false;
    view->frameInterval = 0.016666668f;

    // The window size before any design resolution: the screen in pixels.
    eng::Size win = view->windowSize();
    eng::Size frame{static_cast<float>(view->frameWidth), static_cast<float>(view->frameHeight)};

    SizeF tier = frame.height > mediumSize.height  ? largeSize
                 : frame.height > smallSize.height ? mediumSize
                                                   : smallSize;
    // The tier's smaller ratio to the design, so all of the design fits.
    const float heightRatio = tier.height / designSize.height;
    const float widthRatio = tier.width / designSize.width;
    view->contentScale = heightRatio > widthRatio ? widthRatio : heightRatio;

    auto& settings = e.settings();
    // A level once unlocked stays unlocked, whoever saved the store since.
    settings.setKeepTrue(model::isUnlockKey);
    if (!settings.getBool(kKeyGameLaunchFirstTime, false)) {
        currentLanguage = languageIndex(e.language());
        settings.setInt(kKeyCurrentLanguage, currentLanguage);
        settings.flush();
        settings.setBool(kKeyGameLaunchFirstTime, true);
        settings.flush();
    } else {
        currentLanguage = settings.getInt(kKeyCurrentLanguage, 0);
    }

    // Not truncated: only an exact size matches a device class.
    const float W = win.width, H = win.height;
    if (W > H) {
        view->design = {1024, 768};
        eng::log().write("Landscape");
    } else {
        view->design = {768, 1024};
        eng::log().write("Portrait");
    }
    for (const auto& dc : kDeviceClasses) {
        bool match = W > H ? (W == dc.w && H == dc.h) : (W == dc.h && H == dc.w);
        if (match) {
            eng::log().write("%s", dc.text);
            break;
        }
    }
    view->depthTest = false;
    view->projection2D = true;

    settings.setFloat(kKeyAdScaleRatio, 1.0f);
    settings.flush();

    KorvoHelper::IOS::Setup();
    KorvoHelper::AdMob::showBannerAd(0);
    KorvoHelper::AdMob::preLoadFullscreenAd();
    AdMobAdsReward::preLoadFullscreenVideoAd();

    wideOffset = 120.0f;
    wideLayout = true;

    // Pictures load a few a frame behind each scene, for the scenes it leads
    // to; the rest stay on disk until a scene asks.
    // The main screen shows the play scene's sea (its plant animation is the
    // biggest picture set), so the splash loads that too. The level grid
    // loads only what a level shows from its start; fish load as their kind
    // first swims in, and the result sheets behind the level. The loading
    // picture decodes when the play button first shows it.
    play::packSeaFrames(e.textures());
    e.textures().setPreloadPlan({
        {SplashScreen::kClassName,
         {"MS_", "Water-Upper", "ExitBackground", "AreYouSure", "PA_WaterPlantEffect", "PA_Water", "PA_Sky"}},
        {MainScreen::kClassName, {"LS"}},
        {LevelSelection::kClassName, {"LS"}},
        {LevelScreen::kClassName,
         {"PA_Water", "PA_Sky", "PA_AnyFishBtn", "PA_TimerBtn", "PA_FishCount", "Bubble", "FishingHook",
          "Water-Upper", "CH", "ch"}},
        {PlayArea::kClassName, {"PA_Level", "PA_WaterSplash"}},
        {PlayArea1::kClassName, {"PA_Level", "PA_WaterSplash"}},
    });
    play::setExitScene(&LevelScreen::createScene);
    e.director().runWithScene(SplashScreen::createScene());
    e.audio().playMusic("BgMusicRipplecord.mp3", true);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    auto& e = eng::engine();
    e.director().pause();
    // Silenced, not stopped: the tune picks up where it was.
    e.audio().setMusicVolume(0.0f);
    e.audio().setEffectsVolume(0.0f);
}

void GameApplication::applicationWillEnterForeground() {
    auto& e = eng::engine();
    e.director().resume();
    if (soundOn) {
        e.audio().setMusicVolume(1.0f);
        e.audio().setEffectsVolume(1.0f);
    }
}

void quillmoor_app_init() {
    eng::log().system("main", "%s", __func__);
    // One application object for the life of the process.
    static std::unique_ptr<GameApplication> app;
    if (!app) app = std::make_unique<GameApplication>();
}
