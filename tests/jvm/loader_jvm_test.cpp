// The game's classes behind a class loader of their own, as on a device:
// a natively attached thread cannot see them through FindClass, only
// through the loader the library-load hook kept.
#include <unistd.h>

#include <string>
#include <thread>

#include "bridge/KorvoHelper.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/jvm/jvm_support.h"

using namespace eng;

TEST(JvmLoader, ANativeThreadFindsTheGameClassesThroughTheCachedLoader) {
    bool plainFindClassFound = true;
    bool pendingAfter = true;
    bool reached = false;
    std::thread native([&] {
        JNIEnv* e = jni::env();
        ASSERT_NE(e, nullptr);
        jclass viaSystem = e->FindClass(jvmtest::kKit);
        plainFindClassFound = viaSystem != nullptr;
        if (e->ExceptionCheck()) e->ExceptionClear();
        if (viaSystem != nullptr) e->DeleteLocalRef(viaSystem);

        jni::clearCalls();
        KorvoHelper::AdMob::showBannerAd(0);
        reached = jni::calls().size() == 1 && jni::calls()[0].reachedJava;
        pendingAfter = e->ExceptionCheck();
    });
    native.join();
    EXPECT_FALSE(plainFindClassFound) << "the jar is on the system class path: this test proves nothing";
    EXPECT_TRUE(reached);
    EXPECT_FALSE(pendingAfter);
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowBannerAd(0)"});
}

using JvmLoaderEngine = EngineTest;

// The natives were bound through that loader too: the kit's reward thread
// reaches the game.
TEST_F(JvmLoaderEngine, TheKitsRewardThreadReachesTheGame) {
    resetGlobals();
    jvmtest::callStatic(jvmtest::kKit, "setRewardDelayMillis", "(J)V", {jvalue{.j = 50}});
    progress().requestReward(currentMode, 12);
    AdMobAdsReward::showFullscreenVideoAd();
    for (int i = 0; i < 1000 && !engine().settings().getBool(kKeyHintAdded); ++i) {
        frames(1);
        usleep(5000);
    }
    EXPECT_TRUE(engine().settings().getBool("Easy12"));
    EXPECT_TRUE(engine().settings().getBool(kKeyHintAdded));
    jvmtest::kitCalls();
}
