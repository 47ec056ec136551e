// The library-load hooks that the JVM calls: keep the VM and the app's
// class loader, then start the application handed in by the app.
#include <jni.h>

#include "bridge/app_entries.h"
#include "engine/jni.h"
#include "engine/log.h"

namespace {
AppEntries gEntries;
}  // namespace

void setAppEntries(const AppEntries& entries) { gEntries = entries; }

int runAppMain(int argc, char** argv) {
    if (gEntries.main == nullptr) {
        eng::log().write("desktop: this build has no game entry");
        return 1;
    }
    return gEntries.main(argc, argv);
}

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    eng::jni::setVM(vm, env, gEntries.classAnchor);
    // The run has not said yet how much of the log it shows: until then
    // only what a player may need, as a window shows it.
    eng::log().setEchoLevel(eng::Log::Level::Notice);
    if (gEntries.init != nullptr) gEntries.init();
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) env = nullptr;
    eng::jni::setVM(nullptr, env);
}
