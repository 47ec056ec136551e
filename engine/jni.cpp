// The JNI look-up: the VM, the app's class loader, attaching threads,
// clearing exceptions, strings both ways, and the record of calls made.
#include "engine/jni.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/log.h"

namespace eng::jni {
namespace {

// Readers load these without gSetupMutex, so they are atomic. findClass needs both gLoader and
// gLoadClass and otherwise falls back to FindClass.
std::atomic<JavaVM*> gVm{nullptr};
std::atomic<jobject> gLoader{nullptr};
std::atomic<jmethodID> gLoadClass{nullptr};
std::mutex gSetupMutex;

// Detaches a thread the look-up attached, when that thread ends.
struct Detacher {
    JavaVM* vm = nullptr;
    ~Detacher() {
        // vm is set by env() when it attaches the thread, so threads attached elsewhere are left
        // alone. A VM that setVM has since replaced or reset is not called.
        if (vm != nullptr && vm == gVm.load()) vm->DetachCurrentThread();
    }
};
thread_local Detacher tDetacher;

std::mutex gRecordMutex;
// Holds at most kCallRecordCap records; gRecorded goes on counting the ones pushed out.
std::deque<CallRecord> gRecords;
std::size_t gRecorded = 0;

// Android's jni.h takes JNIEnv** here, the JDK's takes void**.
jint attach(JavaVM* vm, JNIEnv** env, JavaVMAttachArgs* args) {
#ifdef __ANDROID__
    return vm->AttachCurrentThread(env, args);
#else
    return vm->AttachCurrentThread(reinterpret_cast<void**>(env), args);
#endif
}

void clearPending(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// Throwable.toString(), or a stand-in when even that fails.
std::string describe(JNIEnv* env, jthrowable t) {
    std::string out = "an exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    if (throwable == nullptr) {
        clearPending(env);
        return out;
    }
    jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
    if (toString != nullptr) {
        auto text = static_cast<jstring>(env->CallObjectMethod(t, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (text != nullptr) {
            // Standard UTF-8, not the VM's modified form, so the log line is valid text.
            out = toUtf8(env, text);
            clearPending(env);
        }
        // Freed by hand: on an attached native thread, local references otherwise pile up until it
        // detaches.
        if (text != nullptr) env->DeleteLocalRef(text);
    } else {
        clearPending(env);
    }
    env->DeleteLocalRef(throwable);
    return out;
}

// Appends the UTF-16 form of one UTF-8 text; invalid bytes become U+FFFD.
void utf8ToUtf16(const char* s, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        unsigned char c = *p;
        char32_t cp = 0xFFFD;
        int extra = 0;
        // Smallest code point that needs this many bytes; a lower result is an overlong form. E0
        // 80 80 decodes to 0, below 0x800, and becomes U+FFFD.
        char32_t min = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            // Stray continuation bytes (80 to BF), C0, C1 and F5 upwards can't start a sequence:
            // one U+FFFD for each such byte.
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        ++p;
        int got = 0;
        // The closing zero byte fails the continuation test, so a cut-off sequence never reads
        // past the end. E2 82 AC gives 2, then 0x82, then 0x20AC; E2 82 41 stops with got = 1 and
        // decoding goes on at 41.
        for (; got < extra && (p[got] & 0xC0) == 0x80; ++got) cp = (cp << 6) | (p[got] & 0x3F);
        if (got < extra) {
            // Truncated sequence: one replacement for the lead byte and what
            // followed it, then go on at the byte that broke it.
            p += got;
            out.push_back(u'\uFFFD');
            continue;
        }
        p += extra;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
}

}  // namespace

JavaVM* vm() { return gVm.load(); }

jobject classLoader() { return gLoader.load(); }

// Each call starts over: the old loader reference is released through env and the VM replaced, and
// a null newVm just resets. The loader is optional: when it can't be found, env() still works and
// findClass uses plain FindClass.
void setVM(JavaVM* newVm, JNIEnv* env, const char* anchorClass) {
    std::lock_guard lock(gSetupMutex);
    if (jobject old = gLoader.exchange(nullptr); old != nullptr && env != nullptr) env->DeleteGlobalRef(old);
    gLoadClass.store(nullptr);
    gVm.store(newVm);
    if (newVm == nullptr || env == nullptr || anchorClass == nullptr) return;

    // Inside JNI_OnLoad, FindClass goes through the loader that is loading
    // this library, i.e. the one that knows the game's classes.
    jclass kit = env->FindClass(anchorClass);
    if (kit == nullptr) {
        clearPending(env);
        log().warn("JNI: game classes not found at load; look-ups use FindClass only");
        return;
    }
    jclass classClass = env->FindClass("java/lang/Class");
    clearPending(env);  // never call into the VM with an exception pending
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    clearPending(env);
    if (classClass != nullptr && loaderClass != nullptr) {
        jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (getLoader != nullptr && loadClass != nullptr) {
            jobject loader = env->CallObjectMethod(kit, getLoader);
            clearPending(env);
            // A null loader stands for the bootstrap loader, whose classes plain FindClass can
            // reach.
            if (loader != nullptr) {
                // A global reference, because the local one is bound to this thread and ends when
                // the native call returns. The method id is no reference and needs no release.
                gLoader.store(env->NewGlobalRef(loader));
                gLoadClass.store(loadClass);
                env->DeleteLocalRef(loader);
            }
        }
    }
    clearPending(env);
    if (classClass != nullptr) env->DeleteLocalRef(classClass);
    if (loaderClass != nullptr) env->DeleteLocalRef(loaderClass);
    env->DeleteLocalRef(kit);
}

// A JNIEnv belongs to one thread, so it is asked for on each call and must not be handed to
// another thread. A detached thread is attached here and stays so until it ends.
JNIEnv* env() {
    JavaVM* v = gVm.load();
    if (v == nullptr) return nullptr;
    JNIEnv* e = nullptr;
    jint r = v->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (r == JNI_OK) return e;
    if (r != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("native"), nullptr};
    if (attach(v, &e, &args) != JNI_OK) return nullptr;
    // Arms the detach at thread end; ART aborts when a native thread exits still attached.
    tDetacher.vm = v;
    return e;
}

// The stored loader is tried first because FindClass on an attached native thread sees the system
// loader, not the app's classes. Returns a local reference, or null with the look-up's exception
// cleared.
jclass findClass(JNIEnv* e, const char* classPath) {
    if (e == nullptr || classPath == nullptr) return nullptr;
    jobject loader = gLoader.load();
    jmethodID loadClass = gLoadClass.load();
    if (loader != nullptr && loadClass != nullptr) {
        // loadClass takes dots, FindClass slashes: java/lang/String becomes java.lang.String.
        std::string dotted(classPath);
        for (char& c : dotted)
            if (c == '/') c = '.';
        bool ok = true;
        jstring name = newString(e, dotted.c_str(), ok);
        if (name != nullptr) {
            jobject cls = e->CallObjectMethod(loader, loadClass, name);
            e->DeleteLocalRef(name);
            // A missing class shows up as a ClassNotFoundException; it is cleared so that
            // FindClass can still be tried.
            if (e->ExceptionCheck()) {
                e->ExceptionClear();
                cls = nullptr;
            }
            if (cls != nullptr) return static_cast<jclass>(cls);
        }
        clearPending(e);
    }
    jclass cls = e->FindClass(classPath);
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        cls = nullptr;
    }
    return cls;
}

bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* method, const char* signature) {
    info = {};
    if (classPath == nullptr || method == nullptr || signature == nullptr) return false;
    JNIEnv* e = env();
    if (e == nullptr) return false;
    jclass cls = findClass(e, classPath);
    if (cls == nullptr) {
        log().warn("JNI: class %s not found", classPath);
        return false;
    }
    jmethodID id = e->GetStaticMethodID(cls, method, signature);
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        id = nullptr;
    }
    if (id == nullptr) {
        e->DeleteLocalRef(cls);
        log().warn("JNI: no static method %s.%s%s", classPath, method, signature);
        return false;
    }
    // cls goes into info as a local reference, so it is valid on this thread only.
    info = {e, cls, id};
    return true;
}

bool clearCallException(JNIEnv* e, const char* classPath, const char* method) {
    if (e == nullptr || !e->ExceptionCheck()) return false;
    jthrowable t = e->ExceptionOccurred();
    // Fetch, clear, then describe: after the clear the throwable could not be fetched, and
    // describe makes JNI calls that must not run while it is pending.
    e->ExceptionClear();
    std::string what = t != nullptr ? describe(e, t) : std::string("an exception");
    if (t != nullptr) e->DeleteLocalRef(t);
    log().warn("JNI: %s.%s threw %s", classPath, method, what.c_str());
    return true;
}

// A null text gives null and leaves ok alone; a failure gives null and sets ok to false. ok is
// never set to true here, so the caller must start it that way. Goes through UTF-16 because
// NewStringUTF expects the VM's modified UTF-8.
jstring newString(JNIEnv* e, const char* utf8, bool& ok) {
    if (utf8 == nullptr) return nullptr;
    std::u16string units;
    utf8ToUtf16(utf8, units);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring s = e->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (s == nullptr) {
        clearPending(e);
        ok = false;
    }
    return s;
}

std::string toUtf8(JNIEnv* e, jstring s) {
    std::string out;
    if (e == nullptr || s == nullptr) return out;
    jsize n = e->GetStringLength(s);
    const jchar* units = e->GetStringChars(s, nullptr);
    if (units == nullptr) {
        clearPending(e);
        return out;
    }
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (jsize i = 0; i < n; ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the
            // low half.
            put(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);  // lone surrogate
        } else {
            put(u);
        }
    }
    // Pairs with GetStringChars, which may have pinned or copied the text.
    e->ReleaseStringChars(s, units);
    return out;
}

void recordCall(CallRecord rec) {
    std::lock_guard lock(gRecordMutex);
    // At the cap the oldest record goes: after kCallRecordCap + 1 calls the first is gone, while
    // gRecorded still counts it.
    if (gRecords.size() == kCallRecordCap) gRecords.pop_front();
    gRecords.push_back(std::move(rec));
    ++gRecorded;
}

std::vector<CallRecord> calls() {
    std::lock_guard lock(gRecordMutex);
    // A copy, so the caller can walk it without the lock while other threads go on recording.
    return {gRecords.begin(), gRecords.end()};
}

std::size_t callsRecorded() {
    std::lock_guard lock(gRecordMutex);
    return gRecorded;
}

void clearCalls() {
    std::lock_guard lock(gRecordMutex);
    gRecords.clear();
    gRecorded = 0;
}

}  // namespace eng::jni
