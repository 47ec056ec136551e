// Owns the services facade: each ad, game-service, sharing and analytics
// operation as one static Java call, or nothing where the service exists
// only on other platforms.
#include "bridge/KorvoHelper.h"

#include <utility>

#include "bridge/JniHelpers.h"
#include "bridge/java_methods.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "shell/globals.h"

namespace {

// Forwards game-service, advert, sharing and analytics requests to static Java methods, and builds
// the audio toggle buttons and screen positions. callKit serves the kit methods that take no
// arguments; calls with arguments or a result go to JniHelpers directly, and Sharing targets the
// activity class instead of the kit. For a toggle, an Add method creates the button, records its
// image names in the static set of its kind and installs a static handler. On release that handler
// swaps the set's pairs, redraws the button and changes the engine's volumes. The sets are shared,
// so they outlast a UI object.
void callKit(const char* method) { JniHelpers::jniCommonVoidCall(method, KorvoHelper::kKitClass); }

}  // namespace

namespace KorvoHelper {

// --- services of other platforms: nothing here ---

namespace IOS {
// The empty bodies give the header's declarations something to link to, so shared game code can
// call them without a platform check.
void Setup() {}
void RedirectItunes(const char*) {}
}  // namespace IOS

namespace GameCenter {
void signIn() {}
void showLeaderboard() {}
void showAchievements() {}
void submitScore(int, const char*) {}
void unlockAchievement(const char*) {}
void unlockAchievement(const char*, float) {}
void resetPlayerAchievements() {}
}  // namespace GameCenter

namespace iAds {
void showiAdBanner() {}
void showiAdBanner(int) {}
void hideiAdBanner() {}
}  // namespace iAds

namespace WeChat {
void shareTextToWeChat(const char*) {}
void shareImageToWeChat(const char*, const char*) {}
void shareLinkToWeChat(const char*, const char*, const char*, const char*) {}
void shareMusicToWeChat(const char*, const char*, const char*, const char*, const char*) {}
void shareVideoToWeChat(const char*, const char*, const char*, const char*) {}
}  // namespace WeChat

namespace Notifications {
// All overloads drop their arguments and schedule nothing, which leaves the two unschedule
// functions with nothing to undo.
void scheduleLocalNotification(float, const char*, const char*, int) {}
void scheduleLocalNotification(float, const char*, const char*, const char*, int) {}
void scheduleLocalNotification(float, const char*, const char*, int, int) {}
void scheduleLocalNotification(float, const char*, const char*, const char*, int, int) {}
void unscheduleAllLocalNotifications() {}
void unscheduleLocalNotification(int) {}
}  // namespace Notifications

// --- Java calls ---

namespace GooglePlayServices {
void signIn() { callKit(java::kit::kGameServicesSignIn); }
void signOut() { callKit(java::kit::kGameServicesSignOut); }
// The one Java call here whose answer goes back to the caller; it asks Java every time and keeps
// no copy.
bool isSignedIn() { return JniHelpers::jniCommonBoolCall(java::kit::kIsSignedIn, kKitClass); }
void submitScore(const char* leaderboardID, long score) {
    JniHelpers::jniCommonVoidCall(java::kit::kSubmitScore, kKitClass, leaderboardID, score);
}
void unlockAchievement(const char* achievementID) {
    JniHelpers::jniCommonVoidCall(java::kit::kUnlockAchievement, kKitClass, achievementID);
}
void incrementAchievement(const char* achievementID, int numSteps) {
    JniHelpers::jniCommonVoidCall(java::kit::kIncrementAchievement, kKitClass, achievementID, numSteps);
}
void showAchievements() { callKit(java::kit::kShowAchievements); }
void showLeaderboards() { callKit(java::kit::kShowLeaderboards); }
void showLeaderboard(const char* leaderboardID) {
    JniHelpers::jniCommonVoidCall(java::kit::kShowLeaderboard, kKitClass, leaderboardID);
}
}  // namespace GooglePlayServices

namespace Facebook {
void Share(const char* name, const char* link, const char* description, const char* caption,
           const char* imagePath) {
    JniHelpers::jniCommonVoidCall(java::kit::kFacebookShare, kKitClass, name, link, description, caption,
                                  imagePath);
}
}  // namespace Facebook

namespace Twitter {
void Tweet(const char* tweet, const char* imagePath, const char*) {
    JniHelpers::jniCommonVoidCall(java::kit::kTwitterTweet, kKitClass, tweet, imagePath);
}
}  // namespace Twitter

namespace Sharing {
// Calls shareImage on the activity class. SharingAndroid::Share sends an image path too, but to
// the kit's ShareImage, so the two end in different Java methods and a change to one leaves the
// other as it was.
void Share(const char*, const char* imagePath) {
    ENG_LOG("ShareImage");
    JniHelpers::jniCommonVoidCall(java::activity::kShareImage, kActivityClass, imagePath);
}
void addImageToGallery(const char* path) {
    ENG_LOG("addImageToGallery");
    JniHelpers::jniCommonVoidCall(java::activity::kAddImageToGallery, kActivityClass, path);
}
}  // namespace Sharing

namespace Mopub {
void showBannerAd() { callKit(java::kit::kShowBannerAdMP); }
void hideBannerAd() { callKit(java::kit::kHideBannerAdMP); }
void showFullscreenAd() { callKit(java::kit::kShowFullscreenAdMP); }
}  // namespace Mopub

namespace AdMob {
void showBannerAd() { showBannerAd(1); }
// The position goes to Java unchecked. RevMob::showBannerAd uses the same method name without an
// argument; JNI looks a method up by name and signature together, so the int selects a different
// Java overload.
void showBannerAd(int position) {
    JniHelpers::jniCommonVoidCall(java::kit::kShowBannerAd, kKitClass, position);
}
// Makes exactly the same Java call as RevMob::hideBannerAd. The overload below differs only by its
// int argument, which selects another Java signature.
void hideBannerAd() { callKit(java::kit::kHideBannerAd); }
void hideBannerAd(int position) {
    JniHelpers::jniCommonVoidCall(java::kit::kHideBannerAd, kKitClass, position);
}
void showFullscreenAd() { callKit(java::kit::kShowFullscreenAdAM); }
void preLoadFullscreenAd() { callKit(java::kit::kPreLoadFullscreenAdAM); }
void showPreLoadedFullscreenAd() { callKit(java::kit::kShowPreLoadedFullscreenAdAM); }
// Reads a native flag, so the answer is only as fresh as the last changeAdStatus call. The preload
// and show functions above do not touch the flag themselves.
bool isFullAdLoaded() { return fullscreenAdLoaded; }
void changeAdStatus(bool loaded) { fullscreenAdLoaded = loaded; }
}  // namespace AdMob

namespace RevMob {
void showFullscreenAd() { callKit(java::kit::kShowFullscreenAd); }
void showPopupAd() { callKit(java::kit::kShowPopUpAd); }
void showBannerAd() { callKit(java::kit::kShowBannerAd); }
void hideBannerAd() { callKit(java::kit::kHideBannerAd); }
}  // namespace RevMob

namespace Chartboost {
void showFullscreenAd() { callKit(java::kit::kShowFullscreenAdCB); }
void preLoadFullscreenAd() { callKit(java::kit::kPreLoadFullscreenAdCB); }
void preLoadVideoAd() { callKit(java::kit::kPreLoadVideoAdCB); }
void showVideoAd() { callKit(java::kit::kShowVideoAdCB); }
void showMoreApps() {}
}  // namespace Chartboost

namespace AdColony {
// Neither flag reaches Java: the kit method is called without arguments whatever the caller
// passes.
void showVideoAC(bool, bool) { callKit(java::kit::kShowRewardedVideoAdAC); }
}  // namespace AdColony

namespace Vungle {
void ShowVideoVungle(bool incentivized) {
    JniHelpers::jniCommonVoidCall(java::kit::kShowRewardedVideoAdV, kKitClass, incentivized);
}
}  // namespace Vungle

namespace GoogleAnalytics {
void setScreenName(const char* name) {
    JniHelpers::jniCommonVoidCall(java::kit::kSetGAScreenName, kKitClass, name);
}
void setDispatchInterval(int seconds) {
    JniHelpers::jniCommonVoidCall(java::kit::kSetGADispatchInterval, kKitClass, seconds);
}
void sendEvent(const char* category, const char* action, const char* label, long value) {
    JniHelpers::jniCommonVoidCall(java::kit::kSendGAEvent, kKitClass, category, action, label, value);
}
}  // namespace GoogleAnalytics

namespace AmazonGameCircle {
void showLeaderboards() { callKit(java::kit::kShowLeaderboardsAmazon); }
void showLeaderboard(const char* leaderboardID) {
    JniHelpers::jniCommonVoidCall(java::kit::kShowLeaderboardAmazon, kKitClass, leaderboardID);
}
void showAchievements() { callKit(java::kit::kShowAchievementsAmazon); }
void submitScore(const char* leaderboardID, long score) {
    JniHelpers::jniCommonVoidCall(java::kit::kSubmitScoreAmazon, kKitClass, leaderboardID, score);
}
void unlockAchievement(const char* achievementID) {
    JniHelpers::jniCommonVoidCall(java::kit::kUnlockAchievementAmazon, kKitClass, achievementID);
}
}  // namespace AmazonGameCircle

namespace AmazonAds {
void showBannerAd() { callKit(java::kit::kShowBannerAdAmazon); }
void hideBannerAd() { callKit(java::kit::kHideBannerAdAmazon); }
void showInterstitial() { callKit(java::kit::kShowInterstitialAdAmazon); }
}  // namespace AmazonAds

namespace FlurryAnalytics {
void sendLogEvent(const char* eventName) {
    JniHelpers::jniCommonVoidCall(java::kit::kSendLogEvent, kKitClass, eventName);
}
void sendLogEvent(const char* eventName, bool timed) {
    // Uses the int call where the untimed overload uses the void one, because the return type is
    // part of the signature JNI looks up. The returned number is dropped. An event started as
    // timed is ended by name through endLogEvent.
    JniHelpers::jniCommonIntCall(java::kit::kSendLogEvent, kKitClass, eventName, timed);
}
void endLogEvent(const char* eventName) {
    JniHelpers::jniCommonVoidCall(java::kit::kEndTimeLogEvent, kKitClass, eventName);
}
}  // namespace FlurryAnalytics

// --- UI ---

namespace {

// Swaps the set's on and off pairs, shows the new on pair on the button.
template <class Set>
void flip(eng::Button* sender) {
    // Normal and pressed names must swap together, or the button would show one state at rest and
    // the other while held. Example: with on = "a" and off = "b", one release gives on = "b" and
    // off = "a", and a second release restores them.
    std::swap(Set::onButtonString, Set::offButtonString);
    std::swap(Set::onButtonPressedString, Set::offButtonPressedString);
    // The swap above happens even for a null sender, so the set still follows the volume change
    // its handler goes on to make.
    if (sender != nullptr) sender->setImages(Set::onButtonString, Set::onButtonPressedString, "");
}

// Any volume above zero counts as on and becomes 0; otherwise the result is restore. The earlier
// level is not remembered: with restore 1.0, a volume of 0.3 goes to 0 and then to 1.0.
float toggled(float volume, float restore) { return volume > 0.0f ? 0.0f : restore; }

// Creates a button showing the on pair, places it in a corner, hands it to the layer and records
// the four names for flip. The current volume is not consulted, so the caller must pass as "on"
// the images that match the present state. Each kind has one set, so adding a second toggle of
// that kind overwrites the first one's names.
template <class Set>
eng::Button* addToggle(const std::string& on, const std::string& onPressed, const std::string& off,
                       const std::string& offPressed, eng::Node* layer, int corner,
                       void (*handler)(eng::Button*, eng::TouchEventKind)) {
    auto owned = eng::Button::create(on, onPressed, "");
    // Taken before ownership moves to the layer, since owned is empty after the move and the
    // button is still needed for the return value.
    eng::Button* button = owned.get();
    const eng::View& view = eng::engine().view();
    eng::Vec2 o = view.visibleOrigin();
    eng::Size s = view.visibleSize();
    eng::Size c = button->contentSize();
    float w = c.width, h = c.height;
    // Positions are for the button's centre, hence the half sizes that keep it wholly inside the
    // visible area. With origin (0, 0), a 480 by 320 view and a 40 by 40 button, corner 3 gives
    // (460, 300) and corner 0 gives (20, 20).
    switch (corner) {
        case 0:
            button->setPosition(o.x + w / 2, o.y + h / 2);
            break;
        case 1:
            button->setPosition(o.x + s.width - w / 2, o.y + h / 2);
            break;
        case 2:
            button->setPosition(o.x + w / 2, o.y + s.height - h / 2);
            break;
        case 3:
            button->setPosition(o.x + s.width - w / 2, o.y + s.height - h / 2);
            break;
        default:
            break;
    }
    button->setTouchHandler(handler);
    // The layer becomes the owner here. With a null layer, owned keeps the button and destroys it
    // when this function returns.
    if (layer != nullptr) layer->addChild(std::move(owned), 10000);
    // The names are stored even when there is no layer, so such a call still replaces the set of
    // its kind.
    Set::onButtonString = on;
    Set::onButtonPressedString = onPressed;
    Set::offButtonString = off;
    Set::offButtonPressedString = offPressed;
    // Without a layer nothing would own the button.
    return layer != nullptr ? button : nullptr;
}

}  // namespace

void UI::AddAudioToggle(const std::string& onImage, const std::string& onPressedImage,
                        const std::string& offImage, const std::string& offPressedImage, eng::Node* layer,
                        int corner) {
    // Keeps a plain pointer to a button the layer owns. A null layer leaves audioButton null, and
    // a repeated call makes it point to the newest button.
    audioButton = addToggle<Audio>(onImage, onPressedImage, offImage, offPressedImage, layer, corner,
                                   &UI::AudioTouchEvent);
}

void UI::AddSoundEffectsToggle(const std::string& onImage, const std::string& onPressedImage,
                               const std::string& offImage, const std::string& offPressedImage,
                               eng::Node* layer, int corner) {
    soundEffectsButton = addToggle<SoundEffects>(onImage, onPressedImage, offImage, offPressedImage, layer,
                                                 corner, &UI::SoundEffectsTouchEvent);
}

void UI::AddMusicToggle(const std::string& onImage, const std::string& onPressedImage,
                        const std::string& offImage, const std::string& offPressedImage, eng::Node* layer,
                        int corner) {
    musicButton = addToggle<Music>(onImage, onPressedImage, offImage, offPressedImage, layer, corner,
                                   &UI::MusicTouchEvent);
}

void UI::SetAudioButtonPosition(float x, float y) {
    // The null test covers a toggle that was not added. The pointer is not cleared when the layer
    // lets the button go, so call this only while the layer still holds it.
    if (audioButton != nullptr) audioButton->setPosition(x, y);
}

void UI::SetSoundEffectsButtonPosition(float x, float y) {
    if (soundEffectsButton != nullptr) soundEffectsButton->setPosition(x, y);
}

void UI::SetMusicButtonPosition(float x, float y) {
    if (musicButton != nullptr) musicButton->setPosition(x, y);
}

void UI::AudioTouchEvent(eng::Button* sender, eng::TouchEventKind kind) {
    // One touch reports several kinds; acting on the release alone makes a tap toggle once.
    if (kind != eng::TouchEventKind::Ended) return;
    flip<Audio>(sender);
    eng::Audio& audio = eng::engine().audio();
    // Effects and music are each switched from their own current level. From 1.0 and 0.6 a release
    // gives 0 and 0, and the next one brings back 1.0 and 0.6.
    audio.setEffectsVolume(toggled(audio.effectsVolume(), 1.0f));
    audio.setMusicVolume(toggled(audio.musicVolume(), 0.6f));
}

void UI::SoundEffectsTouchEvent(eng::Button* sender, eng::TouchEventKind kind) {
    if (kind != eng::TouchEventKind::Ended) return;
    flip<SoundEffects>(sender);
    eng::Audio& audio = eng::engine().audio();
    // Leaves the music volume alone, just as MusicTouchEvent leaves the effects volume alone.
    audio.setEffectsVolume(toggled(audio.effectsVolume(), 1.0f));
}

void UI::MusicTouchEvent(eng::Button* sender, eng::TouchEventKind kind) {
    if (kind != eng::TouchEventKind::Ended) return;
    flip<Music>(sender);
    eng::Audio& audio = eng::engine().audio();
    // Music comes back at 1.0 here, while AudioTouchEvent brings it back at 0.6.
    audio.setMusicVolume(toggled(audio.musicVolume(), 1.0f));
}

void UI::AddCentredBackground(const std::string& image, eng::Node* layer) {
    if (layer == nullptr) return;
    auto bg = eng::Sprite::create(image);
    // Must come before the move below, which leaves bg empty.
    bg->setPosition(GetScreenCenter());
    layer->addChild(std::move(bg));
}

eng::Vec2 UI::GetScreenCenter() {
    const eng::View& view = eng::engine().view();
    eng::Vec2 o = view.visibleOrigin();
    eng::Size s = view.visibleSize();
    // The origin is added because the visible area need not start at (0, 0). With origin (0, 40)
    // and size 480 by 320 the centre is (240, 200).
    return {o.x + s.width / 2, o.y + s.height / 2};
}

eng::Vec2 UI::GetScreenCorner(int corner, eng::Node* node) {
    const eng::View& view = eng::engine().view();
    eng::Vec2 o = view.visibleOrigin();
    eng::Size s = view.visibleSize();
    // A null node is allowed: a default Size stands in for its content size. The node is only
    // measured, not moved; the caller applies the returned position.
    eng::Size c = node != nullptr ? node->contentSize() : eng::Size{};
    float hw = c.width / 2, hh = c.height / 2;
    switch (corner) {
        case 0:
            return {o.x + hw, o.y + hh};
        case 1:
            return {o.x + s.width - hw, o.y + hh};
        case 2:
            return {o.x + hw, o.y + s.height - hh};
        default:
            return {o.x + s.width - hw, o.y + s.height - hh};
    }
}

}  // namespace KorvoHelper

namespace AdMobAdsReward {
// Declared outside KorvoHelper, which is why the kit class name is written in full here and
// callKit, private to that namespace's file, is passed over for the direct call.
void preLoadFullscreenVideoAd() {
    JniHelpers::jniCommonVoidCall(java::kit::kPreLoadVideoAd, KorvoHelper::kKitClass);
}
void showFullscreenVideoAd() {
    ENG_LOG("AdMobAdsReward::showRewardAd");
    JniHelpers::jniCommonVoidCall(java::kit::kShowRewardedVideoAdAdmob, KorvoHelper::kKitClass);
}
}  // namespace AdMobAdsReward

namespace SharingAndroid {
// Takes the path alone and calls the kit, not the activity that Sharing::Share uses.
void Share(const char* imagePath) {
    JniHelpers::jniCommonVoidCall(java::kit::kShareImage, KorvoHelper::kKitClass, imagePath);
}
}  // namespace SharingAndroid
