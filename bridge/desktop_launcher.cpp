// The desktop Java launcher's native entry: runs the game on the thread
// that calls it (the JVM's main thread), as the activity would on a device.
#include <jni.h>

#include <string>
#include <vector>

#include "bridge/app_entries.h"
#include "engine/jni.h"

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
