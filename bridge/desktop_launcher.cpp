// The desktop Java launcher's natives: its entry, which runs the game on
// the thread that calls it (the JVM's main thread), as the activity would
// on a device; its stop, for the JVM's shutdown; and the screen that a
// desktop "video" puts over the game, which sends it to the background and
// back as a phone's video does.
#include <jni.h>

#include <csignal>
#include <string>
#include <vector>

#include "bridge/app_entries.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "engine/main_queue.h"
#include "shell/asset_names.h"

extern "C" JNIEXPORT jint JNICALL Java_quillmoor_desktop_DesktopLauncher_run(JNIEnv* env, jclass,
                                                                             jobjectArray args) {
    std::vector<std::string> words{"quillmoor"};
    jsize n = (env != nullptr && args != nullptr) ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        words.push_back(eng::jni::toUtf8(env, s));
        if (s != nullptr) env->DeleteLocalRef(s);
    }
    if (env != nullptr && env->ExceptionCheck()) {
        env->ExceptionClear();
        return 2;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return runAppMain(static_cast<int>(words.size()), argv.data());
}

// From the JVM's shutdown hook, on its own thread: the game ends after its
// frame while the hook waits. The JVM's exit gives the process its code
// (128 + the signal); this is only what run returns.
extern "C" JNIEXPORT void JNICALL Java_quillmoor_desktop_DesktopLauncher_stop(JNIEnv*, jclass) {
    eng::requestStop(128 + SIGTERM);
}

// Both arrive on the kit's own thread. They post to the main thread, in the
// order they came, so a reward posted after the screen closed finds the
// game in the foreground again.
extern "C" JNIEXPORT void JNICALL Java_quillmoor_desktop_DesktopScreen_cover(JNIEnv* env, jclass,
                                                                             jstring line) {
    const std::string text = eng::jni::toUtf8(env, line);
    eng::runOnMainThread([text] {
        // Empty text would take the screen away: it still covers.
        eng::engine().setCover(text.empty() ? std::string("...") : text, kFontFile);
        eng::engine().enterBackground();
    });
}

extern "C" JNIEXPORT void JNICALL Java_quillmoor_desktop_DesktopScreen_uncover(JNIEnv*, jclass) {
    eng::runOnMainThread([] {
        eng::engine().setCover("", "");
        eng::engine().enterForeground();
    });
}
