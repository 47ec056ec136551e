// What the Java side calls back: the exported native functions and the
// bridge's static functions behind them. The exports may arrive on any
// thread; each only posts its work to the main thread, and none uses its
// env or object argument (both may be null).
#pragma once

#include <jni.h>

#include <span>

class KorvoBridge {
public:
    // The rewarded video paid out: progress opens the level asked for.
    // Main thread.
    static void grantRewardedUnlock();
    // The video did not pay out. Main thread.
    static void FailedToLoadVideo();
    static void adColonyVideoCompleted();
    static void ShareCallback();
    static void ViewPause();
    static void ViewResume();
    static void saveToGallery(const char* path);
    // The scale-down callback's work. Main thread.
    static void scaleDownView();
    // The scale-up callback's work. Main thread.
    static void scaleUpView();
};

// One exported callback, for the runner and tests. arg is passed on to
// exports that take a further argument (a boolean or an int) and ignored
// by the others.
struct ExportedCallback {
    const char* name;
    bool takesArg;
    void (*call)(JNIEnv* env, jclass cls, jint arg);
};
std::span<const ExportedCallback> exportedCallbacks();
// The rewarded video's answers by their exported names, as scripts and the
// monkey call them.
inline constexpr const char* kGiveRewardCallback =
    "Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward";
inline constexpr const char* kNoRewardCallback =
    "Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable";
const ExportedCallback* findExportedCallback(const char* name);
// Calls cb from a new thread, as the ad networks call back, and waits for
// it. With a JVM the thread is attached (and detached when it ends). The
// page, without threads, calls it on the calling thread.
void callFromNewThread(const ExportedCallback& cb, jint arg = 0);

// Adds the runner's "java_calls" dump field and the reward, no-reward and
// callback script verbs.
void bridge_register_runner_hooks();

extern "C" {
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_giveReward(JNIEnv* env,
                                                                                            jclass cls);
JNIEXPORT void JNICALL
Java_korvo_systems_frameworks_AdMobReward_AdMobAdsRewards_rewardNotAvailable(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_Vungle_VungleAds_rewardedVideoWasViewedVungle(
    JNIEnv* env, jclass cls, jboolean viewed);
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdColony_AdColonyAds_rewardedVideoWasViewedAdcolony(
    JNIEnv* env, jclass cls, jboolean viewed);
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_rewardVideowasViewedChartboost(
    JNIEnv* env, jclass cls, jboolean viewed);
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_AdMob_AdMobAds_FullscreenAdPreloaded(JNIEnv* env,
                                                                                          jclass cls,
                                                                                          jboolean loaded);
JNIEXPORT void JNICALL Java_korvo_systems_frameworks_Chartboost_ChartBoostAds_FullscreenAdPreloaded(
    JNIEnv* env, jclass cls, jboolean loaded);
JNIEXPORT void JNICALL Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleUpView(JNIEnv* env,
                                                                                        jclass cls,
                                                                                        jint value);
JNIEXPORT void JNICALL Java_korvo_systems_framework_KorvoFrameworkFunctions_scaleDownView(JNIEnv* env,
                                                                                          jclass cls);
// The activity's, named from kActivityClass "quillmoor/app/AppActivity".
JNIEXPORT void JNICALL Java_quillmoor_app_AppActivity_ScaleRunningView(JNIEnv* env, jclass cls,
                                                                       jboolean flag);
}
