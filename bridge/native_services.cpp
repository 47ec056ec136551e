// Owns the native launchers' stand-ins for the Java side (see
// native_services.h): which calls they answer, the video's screen and its
// timing on the game's clock, and the line that says where a share went.
#include "bridge/native_services.h"

#include <functional>
#include <string>
#include <vector>

#include "bridge/JniHelpers.h"
#include "bridge/KorvoBridge.h"
#include "bridge/java_methods.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/runner.h"
#include "shell/asset_names.h"

namespace {

constexpr double kVideoSeconds = 3.0;
// The reward comes a moment after the screen closes, as ad networks report it.
constexpr double kRewardAfterClose = 0.2;
constexpr double kShareNoticeSeconds = 4.0;
constexpr const char* kVideoLine = "Rewarded video playing\u2026";
constexpr const char* kOption = "stand-in-services";

struct Due {
    double at = 0;
    std::function<void()> run;
};

struct State {
    bool headlessToo = false;  // --stand-in-services
    bool videoShowing = false;
    std::vector<Due> due;  // on the game's clock, which runs on while paused
    int noticeSerial = 0;  // a newer line outlives the timer of an older one
};

State& state() {
    static State s;
    return s;
}

void after(double seconds, std::function<void()> run) {
    state().due.push_back({eng::engine().time() + seconds, std::move(run)});
}

void runDue() {
    auto& due = state().due;
    const double now = eng::engine().time();
    for (std::size_t i = 0; i < due.size();) {
        if (due[i].at > now + eng::kTimeEpsilon) {
            ++i;
            continue;
        }
        auto run = std::move(due[i].run);
        due.erase(due.begin() + static_cast<std::ptrdiff_t>(i));
        run();
    }
}

void showVideo() {
    // A second tap while one plays gets no second reward.
    if (state().videoShowing) return;
    state().videoShowing = true;
    eng::log().write("no Java side: rewarded video playing for %.0f s", kVideoSeconds);
    auto& e = eng::engine();
    e.setCover(kVideoLine, kFontFile);
    e.enterBackground();
    after(kVideoSeconds, [] {
        state().videoShowing = false;
        eng::engine().setCover("", "");
        eng::engine().enterForeground();
        after(kRewardAfterClose,
              [] { Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(nullptr, nullptr); });
    });
}

void sayWhereShared(const std::string& path) {
    eng::log().notice("Screenshot saved to %s", path.c_str());
    eng::engine().setNotice("Saved to " + path, kFontFile);
    const int serial = ++state().noticeSerial;
    after(kShareNoticeSeconds, [serial] {
        if (serial == state().noticeSerial) eng::engine().setNotice("", "");
    });
}

bool isAdCall(const std::string& method) {
    return method.find("Ad") != std::string::npos || method.find("Banner") != std::string::npos;
}

void answer(const std::string& classPath, const std::string& method, const std::vector<std::string>& args) {
    (void)classPath;
    auto& e = eng::engine();
    if (e.options().headless && !state().headlessToo) return;
    if (method == java::kit::kShowRewardedVideoAdAdmob)
        showVideo();
    else if ((method == java::activity::kShareImage || method == java::kit::kShareImage) && !args.empty())
        sayWhereShared(args.back());
    else if (isAdCall(method))
        eng::log().write("no Java side: ad call %s", method.c_str());
}

}  // namespace

void useNativeServices() {
    JniHelpers::setStandIn(&answer);
    eng::runner::registerOption(
        {kOption,
         "Headless: the rewarded video, share and ads act as in a window without Java "
         "(on the game's clock)",
         true, [](const std::string&, std::string&) {
             state().headlessToo = true;
             return true;
         }});
    eng::runner::onLaunched([] {
        State& s = state();
        s.due.clear();
        s.videoShowing = false;
        eng::engine().addFrameHook(&runDue);
    });
}
