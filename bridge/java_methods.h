// The static Java methods the services facade calls, by the names the
// Java classes declare them with: each written once, as the JVM looks it up.
#pragma once

namespace java {

// Methods of the kit class (KorvoHelper::kKitClass).
namespace kit {
// Holds the Java method names as compile-time strings, grouped by the class that declares them, so
// that KorvoHelper.cpp passes a constant instead of spelling a name at each call. The strings must
// match the Java declarations letter for letter, including case. The C++ compiler cannot check
// that, so rename a method on both sides together. Only names live here: argument and return types
// are settled by the JniHelpers call that uses the constant.
inline constexpr const char* kGameServicesSignIn = "gameServicesSignIn";
inline constexpr const char* kGameServicesSignOut = "gameServicesSignOut";
inline constexpr const char* kIsSignedIn = "isSignedIn";
inline constexpr const char* kSubmitScore = "submitScore";
inline constexpr const char* kUnlockAchievement = "unlockAchievement";
inline constexpr const char* kIncrementAchievement = "incrementAchievement";
inline constexpr const char* kShowAchievements = "showAchievements";
inline constexpr const char* kShowLeaderboards = "showLeaderboards";
inline constexpr const char* kShowLeaderboard = "showLeaderboard";
inline constexpr const char* kFacebookShare = "FacebookShare";
inline constexpr const char* kTwitterTweet = "TwitterTweet";
inline constexpr const char* kShowBannerAdMP = "ShowBannerAdMP";
inline constexpr const char* kHideBannerAdMP = "HideBannerAdMP";
inline constexpr const char* kShowFullscreenAdMP = "ShowFullscreenAdMP";
// Used by both AdMob, with an int position, and RevMob, without arguments. Changing this string
// redirects both; the same holds for HideBannerAd below.
inline constexpr const char* kShowBannerAd = "ShowBannerAd";
inline constexpr const char* kHideBannerAd = "HideBannerAd";
inline constexpr const char* kShowFullscreenAdAM = "ShowFullscreenAdAM";
inline constexpr const char* kPreLoadFullscreenAdAM = "PreLoadFullscreenAdAM";
inline constexpr const char* kShowPreLoadedFullscreenAdAM = "ShowPreLoadedFullscreenAdAM";
// The name without a suffix is the one RevMob calls; the AdMob, Chartboost and Mopub versions end
// in AM, CB and MP.
inline constexpr const char* kShowFullscreenAd = "ShowFullscreenAd";
inline constexpr const char* kShowPopUpAd = "ShowPopUpAd";
inline constexpr const char* kShowFullscreenAdCB = "ShowFullscreenAdCB";
inline constexpr const char* kPreLoadFullscreenAdCB = "PreLoadFullscreenAdCB";
inline constexpr const char* kPreLoadVideoAdCB = "PreLoadVideoAdCB";
inline constexpr const char* kShowVideoAdCB = "ShowVideoAdCB";
inline constexpr const char* kShowRewardedVideoAdAC = "ShowRewardedVideoAdAC";
inline constexpr const char* kShowRewardedVideoAdV = "ShowRewardedVideoAdV";
inline constexpr const char* kSetGAScreenName = "SetGAScreenName";
inline constexpr const char* kSetGADispatchInterval = "SetGADispatchInterval";
inline constexpr const char* kSendGAEvent = "SendGAEvent";
inline constexpr const char* kShowLeaderboardsAmazon = "showLeaderboardsAmazon";
inline constexpr const char* kShowLeaderboardAmazon = "showLeaderboardAmazon";
inline constexpr const char* kShowAchievementsAmazon = "showAchievementsAmazon";
inline constexpr const char* kSubmitScoreAmazon = "submitScoreAmazon";
inline constexpr const char* kUnlockAchievementAmazon = "unlockAchievementAmazon";
inline constexpr const char* kShowBannerAdAmazon = "ShowBannerAdAmazon";
inline constexpr const char* kHideBannerAdAmazon = "HideBannerAdAmazon";
inline constexpr const char* kShowInterstitialAdAmazon = "ShowInterstitialAdAmazon";
// Serves both the plain and the timed event, which differ in arguments and return type, so Java
// needs an overload for each.
inline constexpr const char* kSendLogEvent = "SendLogEvent";
inline constexpr const char* kEndTimeLogEvent = "EndTimeLogEvent";
inline constexpr const char* kPreLoadVideoAd = "PreLoadVideoAd";
// Misspelt so on the Java side; the lookup needs these bytes.
inline constexpr const char* kShowRewardedVideoAdAdmob = "ShowRewaredVideoAdAdmob";
// Starts with a capital S, unlike the activity's shareImage. Both constants are called
// kShareImage, so the namespace in front decides which name is sent, and it must go with the
// matching class.
inline constexpr const char* kShareImage = "ShareImage";
}  // namespace kit

// Methods of the activity class (kActivityClass).
namespace activity {
inline constexpr const char* kShareImage = "shareImage";
inline constexpr const char* kAddImageToGallery = "addImageToGallery";
}  // namespace activity

}  // namespace java
