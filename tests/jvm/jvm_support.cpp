/*
 * Starts a JVM inside the test process, loads the game's library through its Java launcher, and
 * gives tests small calls into Java. SetUp has to succeed first, because it fills the VM and
 * environment pointers that the helpers share. Each helper looks up its class, makes the call,
 * then turns a pending Java exception into a test failure. Output capture stands apart from this:
 * it works on file descriptors, so it also sees what the VM writes itself.
 */
#include "tests/jvm/jvm_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/jni.h"
#include "engine/log.h"

namespace jvmtest {
namespace {

// Null until SetUp has created the VM. gEnv is valid only on the thread that created it, since a
// JNIEnv belongs to one thread.
JavaVM* gVm = nullptr;
JNIEnv* gEnv = nullptr;

jclass classOf(const char* path) {
    jclass c = eng::jni::findClass(gEnv, path);
    EXPECT_NE(c, nullptr) << path;
    return c;
}

// Takes over arr: its local reference is deleted here, so the caller must not use it afterwards. A
// null array gives an empty list, and each element's reference is dropped inside the loop so that
// long arrays do not pile them up.
std::vector<std::string> strings(jobjectArray arr) {
    std::vector<std::string> out;
    if (arr == nullptr) return out;
    jsize n = gEnv->GetArrayLength(arr);
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(gEnv->GetObjectArrayElement(arr, i));
        out.push_back(eng::jni::toUtf8(gEnv, s));
        gEnv->DeleteLocalRef(s);
    }
    gEnv->DeleteLocalRef(arr);
    return out;
}

// A pending exception fails the check even when ok is true, which is why callers pass true after a
// plain Java call. It is printed and cleared first, because most JNI calls are not allowed while
// one is pending. The assertion returns only from this function, so the caller carries on.
void check(bool ok, const char* what) {
    if (gEnv->ExceptionCheck()) {
        gEnv->ExceptionDescribe();
        gEnv->ExceptionClear();
        ok = false;
    }
    ASSERT_TRUE(ok) << what;
}

}  // namespace

void JvmEnvironment::SetUp() {
    std::string classPath = "-Djava.class.path=" + std::string(QM_PROBE_JAR);
    if (!isolated_) classPath += ":" + std::string(QM_GAME_JAR);
    std::string libPath = "-Djava.library.path=" + std::string(QM_LIB_DIR);
    // The options hold raw pointers into classPath and libPath, so both strings must outlive the
    // call that creates the VM.
    std::vector<JavaVMOption> opts = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>(libPath.c_str()), nullptr},
        // Checked JNI: misuse (a call with an exception pending, local refs
        // past their capacity) is reported on the VM's output.
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(opts.size());
    args.options = opts.data();
    // With this false, an option the VM does not know makes creation fail instead of being
    // skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    void* envp = nullptr;
    ASSERT_EQ(JNI_CreateJavaVM(&gVm, &envp, &args), JNI_OK);
    gEnv = static_cast<JNIEnv*>(envp);

    jclass launcher = nullptr;
    if (!isolated_) {
        launcher = gEnv->FindClass("quillmoor/desktop/DesktopLauncher");
    } else {
        // With the jar off the class path, FindClass cannot reach the launcher, so a
        // URLClassLoader is built over the jar and asked for it.
        std::string url = "file:" + std::string(QM_GAME_JAR);
        jclass urlClass = gEnv->FindClass("java/net/URL");
        jobject jarUrl =
            gEnv->NewObject(urlClass, gEnv->GetMethodID(urlClass, "<init>", "(Ljava/lang/String;)V"),
                            gEnv->NewStringUTF(url.c_str()));
        jobjectArray urls = gEnv->NewObjectArray(1, urlClass, jarUrl);
        jclass uclClass = gEnv->FindClass("java/net/URLClassLoader");
        jobject loader =
            gEnv->NewObject(uclClass, gEnv->GetMethodID(uclClass, "<init>", "([Ljava/net/URL;)V"), urls);
        check(loader != nullptr, "class loader of the game's jar");
        jclass loaderClass = gEnv->FindClass("java/lang/ClassLoader");
        jmethodID loadClass =
            gEnv->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        // loadClass wants the dotted class name, where FindClass takes slashes.
        launcher = static_cast<jclass>(gEnv->CallObjectMethod(
            loader, loadClass, gEnv->NewStringUTF("quillmoor.desktop.DesktopLauncher")));
    }
    check(launcher != nullptr, "DesktopLauncher");
    // As the app does: the VM loads the library and runs its load hook.
    gEnv->CallStaticVoidMethod(launcher, gEnv->GetStaticMethodID(launcher, "loadLibrary", "()V"));
    check(true, "System.loadLibrary(\"quillmoor\")");
    // Both values come from the library's side, so they show that its load hook ran and kept the
    // VM and a loader.
    ASSERT_EQ(eng::jni::vm(), gVm);
    ASSERT_NE(eng::jni::classLoader(), nullptr);
    gEnv->DeleteLocalRef(launcher);
}

JNIEnv* env() { return gEnv; }

std::vector<std::string> kitCalls() {
    jclass kit = classOf(kKit);
    if (kit == nullptr) return {};
    jmethodID take = gEnv->GetStaticMethodID(kit, "takeCalls", "()[Ljava/lang/String;");
    auto arr = static_cast<jobjectArray>(gEnv->CallStaticObjectMethod(kit, take));
    check(true, "takeCalls");
    gEnv->DeleteLocalRef(kit);
    return strings(arr);
}

std::string probeLast() {
    jclass probe = classOf(kProbe);
    if (probe == nullptr) return {};
    auto s = static_cast<jstring>(
        gEnv->CallStaticObjectMethod(probe, gEnv->GetStaticMethodID(probe, "last", "()Ljava/lang/String;")));
    check(true, "Probe.last");
    std::string out = eng::jni::toUtf8(gEnv, s);
    gEnv->DeleteLocalRef(s);
    gEnv->DeleteLocalRef(probe);
    return out;
}

long long probeCount() {
    jclass probe = classOf(kProbe);
    if (probe == nullptr) return -1;
    jlong n = gEnv->CallStaticLongMethod(probe, gEnv->GetStaticMethodID(probe, "count", "()J"));
    check(true, "Probe.count");
    gEnv->DeleteLocalRef(probe);
    return n;
}

void callStatic(const char* classPath, const char* method, const char* signature, std::vector<jvalue> args) {
    jclass c = classOf(classPath);
    ASSERT_NE(c, nullptr);
    jmethodID m = gEnv->GetStaticMethodID(c, method, signature);
    check(m != nullptr, method);
    gEnv->CallStaticVoidMethodA(c, m, args.empty() ? nullptr : args.data());
    gEnv->DeleteLocalRef(c);
    check(true, method);
}

bool exceptionPending() {
    bool pending = gEnv->ExceptionCheck();
    if (pending) gEnv->ExceptionClear();
    return pending;
}

CapturedOutput::CapturedOutput() {
    char tmpl[] = "/tmp/qm-jvm-out-XXXXXX";
    int fd = mkstemp(tmpl);
    path_ = tmpl;
    // Text already buffered must go to the old destination before descriptors 1 and 2 are pointed
    // at the file.
    std::fflush(stdout);
    std::fflush(stderr);
    saved1_ = dup(1);
    saved2_ = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
    // Descriptors 1 and 2 now keep the file open, so the first one is no longer needed.
    close(fd);
}

CapturedOutput::~CapturedOutput() { finish(); }

std::string CapturedOutput::finish() {
    // The destructor calls this too, so a second call returns empty text and leaves the restored
    // descriptors alone.
    if (done_) return {};
    done_ = true;
    // Flushed while 1 and 2 still lead to the file; later, this text would land on the real output
    // and be absent from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved1_, 1);
    dup2(saved2_, 2);
    close(saved1_);
    close(saved2_);
    std::ifstream in(path_, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path_.c_str());
    return text;
}

}  // namespace jvmtest
