// JNI look-up of static Java methods.
//
// The JavaVM comes from the app's library-load hook (JNI_OnLoad), which
// also keeps the class loader of the app's Java classes as a global
// reference: a thread attached from native code only sees the
// system loader through FindClass, which on a device does not know the
// app's classes. Threads the look-up attaches are detached when they end;
// threads the JVM made (or someone else attached) are left alone.
//
// Without a JVM every look-up fails, so every Java call is a no-op.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <vector>

namespace eng::jni {

// The VM handed to JNI_OnLoad; null when the library runs without Java.
JavaVM* vm();
// Sets (or with null, forgets) the VM and caches, from env, the class
// loader of anchorClass (slash-separated), a class of the app's own. The
// app's JNI_OnLoad calls it; platform code that creates the VM itself may
// call it too.
void setVM(JavaVM* vm, JNIEnv* env, const char* anchorClass = nullptr);

// The calling thread's environment, attaching the thread when it is not
// attached yet. Null without a VM or when attaching fails.
JNIEnv* env();

// The cached class loader (a global ref), or null.
jobject classLoader();

// A local ref to the class with the slash-separated path, through the
// cached loader and then FindClass. Null when neither finds it; nothing is
// left pending.
jclass findClass(JNIEnv* env, const char* classPath);

struct MethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // local ref: the caller deletes it
    jmethodID methodID = nullptr;
};

// Finds a static method. On failure returns false with info cleared, no
// local ref left over and no exception pending.
bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* method, const char* signature);

// After a call into Java: if the method threw, clears the exception, logs
// one line naming the method and the exception, and returns true.
bool clearCallException(JNIEnv* env, const char* classPath, const char* method);

// Java string from UTF-8 text. Converted here rather than by NewStringUTF,
// which wants modified UTF-8 and aborts under CheckJNI on four-byte
// sequences or stray bytes (those become U+FFFD). Null text gives null.
// Sets ok to false when the JVM could not make the string.
jstring newString(JNIEnv* env, const char* utf8, bool& ok);

// The standard UTF-8 text of a Java string (GetStringUTFChars would give
// modified UTF-8); empty for null.
std::string toUtf8(JNIEnv* env, jstring s);

// What the Java call helpers did, for dumps and tests.
struct CallRecord {
    std::string classPath;
    std::string method;
    std::string signature;
    std::vector<std::string> args;
    bool reachedJava = false;
};

inline constexpr std::size_t kCallRecordCap = 1000;

// Any thread. Keeps the latest kCallRecordCap records.
void recordCall(CallRecord rec);
std::vector<CallRecord> calls();
// Calls recorded since start (more than calls().size() once capped).
std::size_t callsRecorded();
void clearCalls();

}  // namespace eng::jni
