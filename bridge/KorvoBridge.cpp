// Owns what the Java side calls back: the exported native functions, each
// posting its work to the main thread, and that work (the rewarded video's
// answer handed to progress, the ad view's scale, pause and resume).
#include "bridge/KorvoBridge.h"

#include <cstring>
#include <thread>

#include "bridge/KorvoHelper.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "engine/log.h"
#include "engine/main_queue.h"
#include "shell/globals.h"

namespace {
// Logged for each video watched to its end, whichever network showed it.
constexpr const char* kVideoWatchedLine = "VideoAdFinished1";
}  // namespace

void KorvoBridge::grantRewardedUnlock() {
    // Only a video asked for in this run and not yet answered pays out.
    if (!progress().reward()) ENG_LOG("reward with no video asked for; ignored");
}

void KorvoBridge::FailedToLoadVideo() { progress().noReward(); }

void KorvoBridge::adColonyVideoCompleted() { ENG_LOG("Video Completed"); }

void KorvoBridge::ShareCallback() {
    // Pausing and resuming is the director's, for the running scene and the
    // frame loop alike.
    eng::engine().director().resume();
}

void KorvoBridge::ViewPause() {
    ENG_LOG("View Pause");
    eng::Audio& audio = eng::engine().audio();
    audio.pauseMusic();
    audio.pauseAllEffects();
}

void KorvoBridge::ViewResume() {
    ENG_LOG("View Resume");
    eng::Audio& audio = eng::engine().audio();
    audio.resumeMusic();
    audio.resumeAllEffects();
}

void KorvoBridge::saveToGallery(const char* path) { KorvoHelper::Sharing::addImageToGallery(path); }

void KorvoBridge::scaleDownView() {
    eng::Settings& store = eng::engine().settings();
    store.setBool(kKeySaveIsAdLoaded, false);
    store.flush();
    eng::Scene* scene = eng::engine().director().runningScene();
    if (scene == nullptr) return;
    store.setFloat(kKeyAdScaleRatio, 1.0f);
    store.flush();
    scene->runAction(eng::act::scaleTo(0.5, 1.0f, 1.0f));
}

void KorvoBridge::scaleUpView() {
    eng::Settings& store = eng::engine().settings();
    store.setFloat(kKeyAdScaleRatio, 1.0f);
    store.flush();
}

// The Java side calls these on its own threads, while the main thread reads
// the same settings and scene every frame: each only posts its work.
extern "C" {

JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(JNIEnv*, jclass) {
    eng::runOnMainThread(&KorvoBridge::grantRewardedUnlock);
}

JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable(JNIEnv*,
                                                                                                    jclass) {
    eng::runOnMainThread(&KorvoBridge::FailedToLoadVideo);
}

JNIEXPORT void JNICALL Java_korvo_systems_frameworks_Vungle_VungleAds_rewardedVideoWasViewedVungle(JNIEnv*,
                                                                                                   jclass,
                                                                                                   jboolean) {
    eng::runOnMainThread([] { ENG_LOG("%s", kVideoWatchedLine); });
}

JNIEXPORT void JNICALL
Java_korvo_systems_frameworks_AdColony_AdColonyAds_rewardedVideoWasViewedAdcolony(JNIEnv*, jclass, jboolean) {
    eng::runOnMainThread([] { ENG_LOG("%s", kVideoWatchedLine); });
}

JNIEXPORT void JNICALL Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_rewardVideowasViewedChartboost(
    JNIEnv*, jclass, jboolean) {}

JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdMob_AdMobAds_FullscreenAdPreloaded(JNIEnv*, jclass,
                                                                                          jboolean) {}

JNIEXPORT void JNICALL
Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_FullscreenAdPreloaded(JNIEnv*, jclass, jboolean) {
    eng::runOnMainThread(&KorvoHelper::Chartboost::showFullscreenAd);
}

JNIEXPORT void JNICALL Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleUpView(JNIEnv*, jclass,
                                                                                        jint) {
    eng::runOnMainThread(&KorvoBridge::scaleUpView);
}

JNIEXPORT void JNICALL Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleDownView(JNIEnv*, jclass) {
    eng::runOnMainThread(&KorvoBridge::scaleDownView);
}

JNIEXPORT void JNICALL Java_quillmoor_app_AppActivity_ScaleRunningView(JNIEnv*, jclass, jboolean) {
    eng::runOnMainThread([] { ENG_LOG("Call JNI"); });
}

}  // extern "C"

namespace {

#define QM_NO_ARG(fn)                                            \
    {                                                            \
#fn, false, [](JNIEnv * e, jclass c, jint) { fn(e, c); } \
    }
#define QM_BOOL_ARG(fn)                                                                          \
    {                                                                                            \
#fn, true, [](JNIEnv * e, jclass c, jint a) { fn(e, c, a != 0 ? JNI_TRUE : JNI_FALSE); } \
    }
#define QM_INT_ARG(fn)                                               \
    {                                                                \
#fn, true, [](JNIEnv * e, jclass c, jint a) { fn(e, c, a); } \
    }

const ExportedCallback kExports[] = {
    QM_NO_ARG(Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward),
    QM_NO_ARG(Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable),
    QM_BOOL_ARG(Java_korvo_systems_frameworks_Vungle_VungleAds_rewardedVideoWasViewedVungle),
    QM_BOOL_ARG(Java_korvo_systems_frameworks_AdColony_AdColonyAds_rewardedVideoWasViewedAdcolony),
    QM_BOOL_ARG(Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_rewardVideowasViewedChartboost),
    QM_BOOL_ARG(Java_korvo_systems_frameworks_AdMob_AdMobAds_FullscreenAdPreloaded),
    QM_BOOL_ARG(Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_FullscreenAdPreloaded),
    QM_INT_ARG(Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleUpView),
    QM_NO_ARG(Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleDownView),
    QM_BOOL_ARG(Java_quillmoor_app_AppActivity_ScaleRunningView),
};

#undef QM_NO_ARG
#undef QM_BOOL_ARG
#undef QM_INT_ARG

}  // namespace

std::span<const ExportedCallback> exportedCallbacks() { return kExports; }

const ExportedCallback* findExportedCallback(const char* name) {
    if (name == nullptr) return nullptr;
    for (const ExportedCallback& e : kExports)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

void callFromNewThread(const ExportedCallback& cb, jint arg) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // The page has no threads (making one throws); every callback only posts
    // to the main queue, so calling it here ends the same.
    cb.call(eng::jni::env(), nullptr, arg);
#else
    std::thread([&cb, arg] { cb.call(eng::jni::env(), nullptr, arg); }).join();
#endif
}
