// The page's entry and its services. main runs the game on the page
// platform with the runner's arguments from the query string (the page
// script passes them); the services stand in for the Java side the phone
// has: ads only log, the rewarded video is a dimmed screen for 3 s with the
// background and foreground handlers around it and then the reward, and
// sharing hands the screenshot to the page (the Web Share API, or a
// download). The video's screen in front of the game holds it in the
// background until it goes, whatever the page does meanwhile; the pictures
// still arriving hold its time.
#include <emscripten.h>

#include <string>
#include <vector>

#include "bridge/JniHelpers.h"
#include "bridge/KorvoBridge.h"
#include "bridge/java_methods.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web/web_platform.h"
#include "shell/asset_names.h"

int quillmoor_main(int argc, char** argv);

namespace {

// As long as the desktop's video screen shows; the reward comes a moment
// after the screen closes, as the ad networks report it.
constexpr int kVideoMillis = 3000;
constexpr int kRewardAfterCloseMillis = 200;
constexpr const char* kVideoLine = "Rewarded video playing\u2026";
constexpr const char* kLoadingLine = "Loading\u2026";

bool videoShowing = false;
bool waitingForPictures = false;

// A cover goes up over the game and holds it in the background.
void raiseCover(const char* line) {
    eng::engine().setCover(line, kFontFile);
    eng::engine().enterBackground();
}

// The cover goes; the game comes back unless the page is hidden (then its
// showing brings it back).
void lowerCover() {
    eng::engine().setCover("", "");
    if (eng::web::pageShown()) eng::engine().enterForeground();
}

void giveReward(void*) {
    Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr);
}

void closeVideo(void*) {
    videoShowing = false;
    lowerCover();
    emscripten_async_call(&giveReward, nullptr, kRewardAfterCloseMillis);
}

void showVideo() {
    // A second tap while one plays gets no second reward.
    if (videoShowing) return;
    videoShowing = true;
    eng::log().write("page: rewarded video playing for %d ms", kVideoMillis);
    raiseCover(kVideoLine);
    emscripten_async_call(&closeVideo, nullptr, kVideoMillis);
}

void shareImage(const std::string& path) {
    eng::log().write("page: sharing %s", path.c_str());
    EM_ASM(
        {
            if (Module.qmShare) Module.qmShare(UTF8ToString($0));
        },
        path.c_str());
}

void pageServices(const std::string& classPath, const std::string& method,
                  const std::vector<std::string>& args) {
    (void)classPath;
    // Headless (a replay under node) has no screen to show, and its timers
    // would run on the wall clock: every call does nothing there, and the
    // rest always do, silently, as on a desktop without a JVM, so that a
    // replay ends alike on both.
    if (eng::engine().options().headless) return;
    if (method == java::kit::kShowRewardedVideoAdAdmob)
        showVideo();
    else if (method == java::activity::kShareImage && !args.empty())
        shareImage(args[0]);
}

}  // namespace

// Called by the page script: the pictures past the splash are still on their
// way (1), and then have all arrived (0). The splash waits for them with the
// game's time held, so a seeded run or a script plays here as anywhere else.
extern "C" EMSCRIPTEN_KEEPALIVE void qm_web_pictures_pending(int pending) {
    eng::Engine& e = eng::engine();
    if (!e.booted() || waitingForPictures == (pending != 0)) return;
    waitingForPictures = pending != 0;
    if (waitingForPictures) {
        e.setCover(kLoadingLine, kFontFile);
        e.holdTime(true);
        return;
    }
    e.textures().assetsArrived();
    e.holdTime(false);
    // The rewarded video's cover can't come up behind the splash.
    e.setCover("", "");
}

int main(int argc, char** argv) {
    eng::web::install();
    JniHelpers::setStandIn(&pageServices);
    return quillmoor_main(argc, argv);
}
