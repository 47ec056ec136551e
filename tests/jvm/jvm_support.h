// A real JVM in the test process: created once by JvmEnvironment, with the
// game's library loaded into it the way the app loads it.
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvmtest {

inline constexpr const char* kProbe = "quillmoor/test/Probe";
inline constexpr const char* kKit = "korvo/systems/framework/KorvoFrameworkFunctions";

class JvmEnvironment : public ::testing::Environment {
public:
    // isolatedLoader: the game's jar is not on the class path but loaded
    // through a class loader of its own, as an app's classes are on a device.
    explicit JvmEnvironment(bool isolatedLoader) : isolated_(isolatedLoader) {}
    void SetUp() override;

private:
    bool isolated_;
};

// The main (VM-creating) thread's environment.
JNIEnv* env();

// What the kit and the probe received, oldest first; both are emptied.
std::vector<std::string> kitCalls();
std::string probeLast();
long long probeCount();

// Calls a static Java method (the Java side calling a native, say) with
// jvalue arguments; fails the test if it throws.
void callStatic(const char* classPath, const char* method, const char* signature,
                std::vector<jvalue> args = {});

// Whether an exception is pending on the main thread (then clears it).
bool exceptionPending();

// Everything written to fds 1 and 2 (the JVM's own warnings included)
// while it lives; finish() stops and returns it.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    std::string finish();

private:
    std::string path_;
    int saved1_ = -1;
    int saved2_ = -1;
    bool done_ = false;
};

}  // namespace jvmtest
