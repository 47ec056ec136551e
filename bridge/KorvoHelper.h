// The one way the game asks the Java side for ads, game services, sharing
// and analytics. Each operation is one static Java call through JniHelpers
// or, for services other platforms have, nothing at all. Fire and forget:
// a method the Java side lacks is a no-op.
#pragma once

#include <string>

#include "engine/geometry.h"

namespace eng {
class Button;
class Node;
enum class TouchEventKind;
}  // namespace eng

namespace KorvoHelper {

// Slash-separated JNI path of the Java kit class.
inline constexpr const char* kKitClass = "korvo/systems/framework/KorvoFrameworkFunctions";

namespace IOS {
void Setup();
void RedirectItunes(const char* url);
}  // namespace IOS

namespace GameCenter {
void signIn();
void showLeaderboard();
void showAchievements();
void submitScore(int score, const char* leaderboardID);
void unlockAchievement(const char* achievementID);
void unlockAchievement(const char* achievementID, float percentComplete);
void resetPlayerAchievements();
}  // namespace GameCenter

namespace GooglePlayServices {
void signIn();
void signOut();
bool isSignedIn();
void submitScore(const char* leaderboardID, long score);
void unlockAchievement(const char* achievementID);
void incrementAchievement(const char* achievementID, int numSteps);
void showAchievements();
void showLeaderboards();
void showLeaderboard(const char* leaderboardID);
}  // namespace GooglePlayServices

namespace Facebook {
void Share(const char* name, const char* link, const char* description, const char* caption,
           const char* imagePath);
}  // namespace Facebook

namespace Twitter {
// The third text is not sent.
void Tweet(const char* tweet, const char* imagePath, const char* url);
}  // namespace Twitter

namespace Sharing {
// Only the image path reaches the activity; text is not sent.
void Share(const char* text, const char* imagePath);
void addImageToGallery(const char* path);
}  // namespace Sharing

namespace Mopub {
void showBannerAd();
void hideBannerAd();
void showFullscreenAd();
}  // namespace Mopub

namespace AdMob {
void showBannerAd();  // sends 1
void showBannerAd(int position);
void hideBannerAd();
void hideBannerAd(int position);
void showFullscreenAd();
void preLoadFullscreenAd();
void showPreLoadedFullscreenAd();
// No Java call: the flag changeAdStatus last stored.
bool isFullAdLoaded();
void changeAdStatus(bool loaded);
}  // namespace AdMob

namespace RevMob {
void showFullscreenAd();
void showPopupAd();
void showBannerAd();
void hideBannerAd();
}  // namespace RevMob

namespace Chartboost {
void showFullscreenAd();
void preLoadFullscreenAd();
void preLoadVideoAd();
void showVideoAd();
void showMoreApps();
}  // namespace Chartboost

namespace AdColony {
void showVideoAC(bool withPrePopup, bool withPostPopup);
}  // namespace AdColony

namespace Vungle {
void ShowVideoVungle(bool incentivized);
}  // namespace Vungle

namespace iAds {
void showiAdBanner();
void showiAdBanner(int position);
void hideiAdBanner();
}  // namespace iAds

namespace GoogleAnalytics {
void setScreenName(const char* name);
void setDispatchInterval(int seconds);
void sendEvent(const char* category, const char* action, const char* label, long value);
}  // namespace GoogleAnalytics

namespace AmazonGameCircle {
void showLeaderboards();
void showLeaderboard(const char* leaderboardID);
void showAchievements();
void submitScore(const char* leaderboardID, long score);
void unlockAchievement(const char* achievementID);
}  // namespace AmazonGameCircle

namespace AmazonAds {
void showBannerAd();
void hideBannerAd();
void showInterstitial();
}  // namespace AmazonAds

namespace FlurryAnalytics {
void sendLogEvent(const char* eventName);
void sendLogEvent(const char* eventName, bool timed);
void endLogEvent(const char* eventName);
}  // namespace FlurryAnalytics

namespace WeChat {
void shareTextToWeChat(const char* text);
void shareImageToWeChat(const char* thumbnail, const char* image);
void shareLinkToWeChat(const char* thumbnail, const char* title, const char* description, const char* url);
void shareMusicToWeChat(const char* thumbnail, const char* title, const char* description,
                        const char* musicUrl, const char* dataUrl);
void shareVideoToWeChat(const char* thumbnail, const char* title, const char* description, const char* url);
}  // namespace WeChat

namespace Notifications {
void scheduleLocalNotification(float delay, const char* text, const char* title, int tag);
void scheduleLocalNotification(float delay, const char* text, const char* title, const char* sound, int tag);
void scheduleLocalNotification(float delay, const char* text, const char* title, int tag, int repeat);
void scheduleLocalNotification(float delay, const char* text, const char* title, const char* sound, int tag,
                               int repeat);
void unscheduleAllLocalNotifications();
void unscheduleLocalNotification(int tag);
}  // namespace Notifications

// Ready-made audio toggles and screen layout helpers.
class UI {
public:
    // Image names of one toggle kind, shared by every UI object. The "on"
    // pair is what the button shows now, the "off" pair what it shows after
    // the next release.
    struct Audio {
        static inline std::string onButtonString;
        static inline std::string onButtonPressedString;
        static inline std::string offButtonString;
        static inline std::string offButtonPressedString;
    };
    struct SoundEffects {
        static inline std::string onButtonString;
        static inline std::string onButtonPressedString;
        static inline std::string offButtonString;
        static inline std::string offButtonPressedString;
    };
    struct Music {
        static inline std::string onButtonString;
        static inline std::string onButtonPressedString;
        static inline std::string offButtonString;
        static inline std::string offButtonPressedString;
    };

    UI() = default;

    // corner: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right; any
    // other value leaves the button at its default position.
    void AddAudioToggle(const std::string& onImage, const std::string& onPressedImage,
                        const std::string& offImage, const std::string& offPressedImage, eng::Node* layer,
                        int corner);
    void AddSoundEffectsToggle(const std::string& onImage, const std::string& onPressedImage,
                               const std::string& offImage, const std::string& offPressedImage,
                               eng::Node* layer, int corner);
    void AddMusicToggle(const std::string& onImage, const std::string& onPressedImage,
                        const std::string& offImage, const std::string& offPressedImage, eng::Node* layer,
                        int corner);

    void SetAudioButtonPosition(float x, float y);
    void SetSoundEffectsButtonPosition(float x, float y);
    void SetMusicButtonPosition(float x, float y);

    // The buttons' handlers. Static: they need only the sender and the
    // shared image sets, so a button outliving its UI object stays safe.
    static void AudioTouchEvent(eng::Button* sender, eng::TouchEventKind kind);
    static void SoundEffectsTouchEvent(eng::Button* sender, eng::TouchEventKind kind);
    static void MusicTouchEvent(eng::Button* sender, eng::TouchEventKind kind);

    static void AddCentredBackground(const std::string& image, eng::Node* layer);
    static eng::Vec2 GetScreenCenter();
    // Where node's centre sits half its content size in from a corner:
    // 0 bottom-left, 1 bottom-right, 2 top-left, any other top-right.
    static eng::Vec2 GetScreenCorner(int corner, eng::Node* node);

    eng::Button* audioButton = nullptr;
    eng::Button* soundEffectsButton = nullptr;
    eng::Button* musicButton = nullptr;
};

}  // namespace KorvoHelper

namespace AdMobAdsReward {
void preLoadFullscreenVideoAd();
void showFullscreenVideoAd();
}  // namespace AdMobAdsReward

namespace SharingAndroid {
void Share(const char* imagePath);
}  // namespace SharingAndroid
