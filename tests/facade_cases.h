// Every facade operation that calls Java, with the call it must make.
// Used with and without a JVM, so the same table checks what is recorded
// and what the Java side receives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/KorvoHelper.h"

namespace facade_cases {

// The tables pair small callables with the Java call each one has to produce, so a test can loop
// over them: run the callable, then compare the class path, method, signature and arguments that
// came out with the expected ones. A second list holds callables that must produce no Java call,
// and so carries no expectations. Nothing is checked or called while the tables are built; that is
// left to the code that walks them. This constant is the class most of the calls go to, written
// with slashes as JNI looks classes up.
inline constexpr const char* kKit = "korvo/systems/framework/KorvoFrameworkFunctions";
// The activity takes the calls that share an image or add one to the gallery through Sharing;
// SharingAndroid goes to the other class with the same path.
inline constexpr const char* kActivity = "quillmoor/app/AppActivity";
// Five strings in, nothing back. JNI finds a method by its exact signature, so a missing semicolon
// or one string too few would make the lookup fail.
inline constexpr const char* kS5 =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// The rows below fill this by position, so a new field belongs at the end, or every row has to
// change with it.
struct Case {
    // A label for messages; where a row tests something odd, such as a dropped argument, the label
    // says so.
    const char* what;
    // Takes no arguments, so that all operations fit one type; the values to pass are fixed inside
    // each lambda.
    std::function<void()> call;
    const char* classPath;
    // Matched exactly, capitals included: the names mix showLeaderboard and ShowBannerAd styles.
    const char* method;
    const char* signature;
    // The values in the order Java gets them, written as text whatever their type: the number -1
    // is "-1" and a boolean is "true". Empty for a call without arguments.
    std::vector<std::string> args;
};

// imagePath names a file that exists (the activity checks it).
inline std::vector<Case> all(const std::string& imagePath) {
    using namespace KorvoHelper;
    // The lambdas that need the path capture this string by value, so the returned table stays
    // usable after the caller's own string is gone. The pointer from c_str() is taken only when
    // the lambda runs, from the copy it holds.
    const std::string p = imagePath;
    // Some rows pin down how the facade changes what it is given. Tweet takes three strings and
    // sends two; showVideoAC takes two flags and sends none; AdMob's showBannerAd() sends 1, while
    // hideBannerAd() sends no number at all and uses another signature than hideBannerAd(2). The
    // timed sendLogEvent calls a method that returns an int, not void. The event value
    // -2147483647L - 1 is the smallest 32-bit number, written as a difference because 2147483648
    // doesn't fit a 32-bit long; it has to reach Java's 64-bit long with its sign.
    return {
        {"GPS signIn", [] { GooglePlayServices::signIn(); }, kKit, "gameServicesSignIn", "()V", {}},
        {"GPS signOut", [] { GooglePlayServices::signOut(); }, kKit, "gameServicesSignOut", "()V", {}},
        {"GPS showAchievements", [] { GooglePlayServices::showAchievements(); }, kKit, "showAchievements", "()V", {}},
        {"GPS showLeaderboards", [] { GooglePlayServices::showLeaderboards(); }, kKit, "showLeaderboards", "()V", {}},
        {"GPS isSignedIn", [] { GooglePlayServices::isSignedIn(); }, kKit, "isSignedIn", "()Z", {}},
        {"GPS submitScore -1", [] { GooglePlayServices::submitScore("board", -1L); }, kKit, "submitScore",
         "(Ljava/lang/String;J)V", {"board", "-1"}},
        {"GPS unlockAchievement", [] { GooglePlayServices::unlockAchievement("ach"); }, kKit, "unlockAchievement",
         "(Ljava/lang/String;)V", {"ach"}},
        {"GPS incrementAchievement", [] { GooglePlayServices::incrementAchievement("ach", 3); }, kKit,
         "incrementAchievement", "(Ljava/lang/String;I)V", {"ach", "3"}},
        {"GPS showLeaderboard", [] { GooglePlayServices::showLeaderboard("board"); }, kKit, "showLeaderboard",
         "(Ljava/lang/String;)V", {"board"}},
        {"Facebook Share", [] { Facebook::Share("n", "l", "d", "c", "i"); }, kKit, "FacebookShare", kS5,
         {"n", "l", "d", "c", "i"}},
        {"Twitter Tweet drops the third", [] { Twitter::Tweet("tweet", "pic.png", "http://x"); }, kKit,
         "TwitterTweet", "(Ljava/lang/String;Ljava/lang/String;)V", {"tweet", "pic.png"}},
        {"Sharing Share sends the path only", [p] { Sharing::Share("store link", p.c_str()); }, kActivity,
         "shareImage", "(Ljava/lang/String;)V", {p}},
        {"Sharing addImageToGallery", [p] { Sharing::addImageToGallery(p.c_str()); }, kActivity,
         "addImageToGallery", "(Ljava/lang/String;)V", {p}},
        {"Mopub showBannerAd", [] { Mopub::showBannerAd(); }, kKit, "ShowBannerAdMP", "()V", {}},
        {"Mopub hideBannerAd", [] { Mopub::hideBannerAd(); }, kKit, "HideBannerAdMP", "()V", {}},
        {"Mopub showFullscreenAd", [] { Mopub::showFullscreenAd(); }, kKit, "ShowFullscreenAdMP", "()V", {}},
        {"AdMob showBannerAd()", [] { AdMob::showBannerAd(); }, kKit, "ShowBannerAd", "(I)V", {"1"}},
        {"AdMob showBannerAd(0)", [] { AdMob::showBannerAd(0); }, kKit, "ShowBannerAd", "(I)V", {"0"}},
        {"AdMob hideBannerAd()", [] { AdMob::hideBannerAd(); }, kKit, "HideBannerAd", "()V", {}},
        {"AdMob hideBannerAd(2)", [] { AdMob::hideBannerAd(2); }, kKit, "HideBannerAd", "(I)V", {"2"}},
        {"AdMob showFullscreenAd", [] { AdMob::showFullscreenAd(); }, kKit, "ShowFullscreenAdAM", "()V", {}},
        {"AdMob preLoadFullscreenAd", [] { AdMob::preLoadFullscreenAd(); }, kKit, "PreLoadFullscreenAdAM", "()V", {}},
        {"AdMob showPreLoadedFullscreenAd", [] { AdMob::showPreLoadedFullscreenAd(); }, kKit,
         "ShowPreLoadedFullscreenAdAM", "()V", {}},
        {"RevMob showFullscreenAd", [] { RevMob::showFullscreenAd(); }, kKit, "ShowFullscreenAd", "()V", {}},
        {"RevMob showPopupAd", [] { RevMob::showPopupAd(); }, kKit, "ShowPopUpAd", "()V", {}},
        {"RevMob showBannerAd", [] { RevMob::showBannerAd(); }, kKit, "ShowBannerAd", "()V", {}},
        {"RevMob hideBannerAd", [] { RevMob::hideBannerAd(); }, kKit, "HideBannerAd", "()V", {}},
        {"Chartboost showFullscreenAd", [] { Chartboost::showFullscreenAd(); }, kKit, "ShowFullscreenAdCB", "()V", {}},
        {"Chartboost preLoadFullscreenAd", [] { Chartboost::preLoadFullscreenAd(); }, kKit, "PreLoadFullscreenAdCB",
         "()V", {}},
        {"Chartboost preLoadVideoAd", [] { Chartboost::preLoadVideoAd(); }, kKit, "PreLoadVideoAdCB", "()V", {}},
        {"Chartboost showVideoAd", [] { Chartboost::showVideoAd(); }, kKit, "ShowVideoAdCB", "()V", {}},
        {"AdColony showVideoAC ignores both flags", [] { AdColony::showVideoAC(true, false); }, kKit,
         "ShowRewardedVideoAdAC", "()V", {}},
        {"Vungle ShowVideoVungle", [] { Vungle::ShowVideoVungle(true); }, kKit, "ShowRewardedVideoAdV", "(Z)V",
         {"true"}},
        {"GA setScreenName", [] { GoogleAnalytics::setScreenName("menu"); }, kKit, "SetGAScreenName",
         "(Ljava/lang/String;)V", {"menu"}},
        {"GA setDispatchInterval", [] { GoogleAnalytics::setDispatchInterval(30); }, kKit, "SetGADispatchInterval",
         "(I)V", {"30"}},
        {"GA sendEvent", [] { GoogleAnalytics::sendEvent("cat", "act", "lab", -2147483647L - 1); }, kKit,
         "SendGAEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V",
         {"cat", "act", "lab", "-2147483648"}},
        {"Amazon showLeaderboards", [] { AmazonGameCircle::showLeaderboards(); }, kKit, "showLeaderboardsAmazon",
         "()V", {}},
        {"Amazon showAchievements", [] { AmazonGameCircle::showAchievements(); }, kKit, "showAchievementsAmazon",
         "()V", {}},
        {"Amazon showLeaderboard", [] { AmazonGameCircle::showLeaderboard("b"); }, kKit, "showLeaderboardAmazon",
         "(Ljava/lang/String;)V", {"b"}},
        {"Amazon submitScore", [] { AmazonGameCircle::submitScore("b", 99L); }, kKit, "submitScoreAmazon",
         "(Ljava/lang/String;J)V", {"b", "99"}},
        {"Amazon unlockAchievement", [] { AmazonGameCircle::unlockAchievement("a"); }, kKit,
         "unlockAchievementAmazon", "(Ljava/lang/String;)V", {"a"}},
        {"AmazonAds showBannerAd", [] { AmazonAds::showBannerAd(); }, kKit, "ShowBannerAdAmazon", "()V", {}},
        {"AmazonAds hideBannerAd", [] { AmazonAds::hideBannerAd(); }, kKit, "HideBannerAdAmazon", "()V", {}},
        {"AmazonAds showInterstitial", [] { AmazonAds::showInterstitial(); }, kKit, "ShowInterstitialAdAmazon",
         "()V", {}},
        {"Flurry sendLogEvent", [] { FlurryAnalytics::sendLogEvent("e"); }, kKit, "SendLogEvent",
         "(Ljava/lang/String;)V", {"e"}},
        {"Flurry sendLogEvent timed", [] { FlurryAnalytics::sendLogEvent("e", true); }, kKit, "SendLogEvent",
         "(Ljava/lang/String;Z)I", {"e", "true"}},
        {"Flurry endLogEvent", [] { FlurryAnalytics::endLogEvent("e"); }, kKit, "EndTimeLogEvent",
         "(Ljava/lang/String;)V", {"e"}},
        {"AdMobAdsReward preLoad", [] { AdMobAdsReward::preLoadFullscreenVideoAd(); }, kKit, "PreLoadVideoAd", "()V",
         {}},
        {"SharingAndroid Share", [p] { SharingAndroid::Share(p.c_str()); }, kKit, "ShareImage",
         "(Ljava/lang/String;)V", {p}},
    };
}

// Every operation that must do nothing at all on this platform.
inline std::vector<std::function<void()>> noOps() {
    using namespace KorvoHelper;
    // Overloads are listed one by one, since each is a function of its own and could call Java
    // while its sibling doesn't. The argument values are arbitrary. Chartboost and AdMob appear
    // here as well as in the table above: a group may have single operations that do nothing. The
    // result of isFullAdLoaded is thrown away, so this list covers only that asking makes no call,
    // not what the answer is.
    return {
        [] { IOS::Setup(); },
        [] { IOS::RedirectItunes("u"); },
        [] { GameCenter::signIn(); },
        [] { GameCenter::showLeaderboard(); },
        [] { GameCenter::showAchievements(); },
        [] { GameCenter::submitScore(5, "b"); },
        [] { GameCenter::unlockAchievement("a"); },
        [] { GameCenter::unlockAchievement("a", 50.0f); },
        [] { GameCenter::resetPlayerAchievements(); },
        [] { Chartboost::showMoreApps(); },
        [] { iAds::showiAdBanner(); },
        [] { iAds::showiAdBanner(1); },
        [] { iAds::hideiAdBanner(); },
        [] { WeChat::shareTextToWeChat("t"); },
        [] { WeChat::shareImageToWeChat("a", "b"); },
        [] { WeChat::shareLinkToWeChat("a", "b", "c", "d"); },
        [] { WeChat::shareMusicToWeChat("a", "b", "c", "d", "e"); },
        [] { WeChat::shareVideoToWeChat("a", "b", "c", "d"); },
        [] { Notifications::scheduleLocalNotification(1.0f, "a", "b", 1); },
        [] { Notifications::scheduleLocalNotification(1.0f, "a", "b", "s", 1); },
        [] { Notifications::scheduleLocalNotification(1.0f, "a", "b", 1, 2); },
        [] { Notifications::scheduleLocalNotification(1.0f, "a", "b", "s", 1, 2); },
        [] { Notifications::unscheduleAllLocalNotifications(); },
        [] { Notifications::unscheduleLocalNotification(3); },
        [] { AdMob::isFullAdLoaded(); },
    };
}

}  // namespace facade_cases
