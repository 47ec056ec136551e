// The Java call helpers against a real JVM: what Java receives for every
// overload, failed look-ups and throwing methods leaving nothing pending,
// no local reference left behind, and the attaching of native threads.
#include <climits>
#include <functional>
#include <string>
#include <thread>

#include "bridge/JniHelpers.h"
#include "bridge/KorvoHelper.h"
#include "engine/jni.h"
#include "engine/log.h"
#include "tests/jvm/jvm_support.h"

using jvmtest::kProbe;

namespace {

// Turns each helper's return value into text by its type, so one table can hold them all. Floats
// get six decimals (2.5 becomes "2.500000"), so expected values go through the same function.
std::string str(int v) { return std::to_string(v); }
std::string str(float v) { return std::to_string(v); }
std::string str(bool v) { return v ? "true" : "false"; }

// One helper call with what Java should have seen and what C++ should get back. Void helpers
// return an empty string as their result.
struct Case {
    const char* what;
    std::function<std::string()> call;  // returns the helper's result as text
    std::string javaGot;                // what the probe saw
    std::string result;
};

// The emoji is the hard part: JNI's own modified UTF-8 writes such a character as two three-byte
// surrogates, so standard UTF-8 can't simply be handed to NewStringUTF.
const std::string kFish = "h\xC3\xA9llo \xF0\x9F\x90\x9F";  // é and a four-byte emoji

}  // namespace

TEST(JvmHelpers, EveryOverloadAsJavaReceivesIt) {
    using H = JniHelpers;
    const Case cases[] = {
        {"int(text)", [] { return str(H::jniCommonIntCall("intText", kProbe, kFish.c_str())); },
         "intText(" + kFish + ")", "42"},
        {"int(text, bool)", [] { return str(H::jniCommonIntCall("intTextBool", kProbe, "x", true)); },
         "intTextBool(x, true)", "7"},
        {"void()",
         [] {
             H::jniCommonVoidCall("voidNone", kProbe);
             return std::string();
         },
         "voidNone()", ""},
        {"void(text) stray bytes",
         [] {
             // The literal is split because "\xFFb" would be read as one long hex escape. FF can't
             // occur in UTF-8, and E2 82 is the start of a three-byte character cut short; each
             // becomes a single replacement character, EF BF BD.
             H::jniCommonVoidCall("voidText", kProbe,
                                  "a\xFF"
                                  "b\xE2\x82");
             return std::string();
         },
         "voidText(a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD)",
         ""},
        {"void(null text)",
         [] {
             // A null pointer must arrive as Java's null; an empty string would show as
             // "voidText()".
             H::jniCommonVoidCall("voidText", kProbe, static_cast<const char*>(nullptr));
             return std::string();
         },
         "voidText(null)", ""},
        {"void(text, text)",
         [] {
             H::jniCommonVoidCall("voidText2", kProbe, "a", "b");
             return std::string();
         },
         "voidText2(a, b)", ""},
        {"void(5 texts)",
         [] {
             H::jniCommonVoidCall("voidText5", kProbe, "1", "2", "3", "4", "5");
             return std::string();
         },
         "voidText5(1, 2, 3, 4, 5)", ""},
        {"void(text, bool)",
         [] {
             H::jniCommonVoidCall("voidTextBool", kProbe, "a", false);
             return std::string();
         },
         "voidTextBool(a, false)", ""},
        {"void(text, long -1)",
         [] {
             // A negative value shows that the sign survives: -1 widened from 32 bits without its
             // sign would read 4294967295.
             H::jniCommonVoidCall("voidTextLong", kProbe, "s", -1L);
             return std::string();
         },
         "voidTextLong(s, -1)", ""},
        {"void(text, long min32)",
         [] {
             H::jniCommonVoidCall("voidTextLong", kProbe, "s", long{INT_MIN});
             return std::string();
         },
         "voidTextLong(s, -2147483648)", ""},
        {"void(3 texts, long)",
         [] {
             H::jniCommonVoidCall("voidText3Long", kProbe, "a", "b", "c", -1L);
             return std::string();
         },
         "voidText3Long(a, b, c, -1)", ""},
        {"void(text, int)",
         [] {
             H::jniCommonVoidCall("voidTextInt", kProbe, "a", INT_MIN);
             return std::string();
         },
         "voidTextInt(a, -2147483648)", ""},
        {"void(bool)",
         [] {
             H::jniCommonVoidCall("voidBool", kProbe, true);
             return std::string();
         },
         "voidBool(true)", ""},
        {"void(int)",
         [] {
             H::jniCommonVoidCall("voidInt", kProbe, -5);
             return std::string();
         },
         "voidInt(-5)", ""},
        {"void(unsigned max)",
         [] {
             // Java's int is signed, so the same 32 bits, all ones, read as -1 there.
             H::jniCommonVoidCall("voidInt", kProbe, 4294967295u);
             return std::string();
         },
         "voidInt(-1)", ""},
        {"void(float)",
         [] {
             // An eighth is exact in binary, so the float's text has no rounding in it.
             H::jniCommonVoidCall("voidFloat", kProbe, -0.125f);
             return std::string();
         },
         "voidFloat(-0.125)", ""},
        {"float()", [] { return str(H::jniCommonFloatCall("floatNone", kProbe)); }, "floatNone()", str(2.5f)},
        {"bool()", [] { return str(H::jniCommonBoolCall("boolNone", kProbe)); }, "boolNone()", "true"},
        {"bool(unsigned) odd", [] { return str(H::jniCommonBoolCall("boolInt", kProbe, 3u)); }, "boolInt(3)",
         "true"},
        {"bool(unsigned) even", [] { return str(H::jniCommonBoolCall("boolInt", kProbe, 4u)); }, "boolInt(4)",
         "false"},
    };
    for (const auto& c : cases) {
        eng::jni::clearCalls();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(jvmtest::probeLast(), c.javaGot) << c.what;
        // Guards the index below and shows that one helper call makes one record.
        ASSERT_EQ(eng::jni::calls().size(), 1u) << c.what;
        EXPECT_TRUE(eng::jni::calls()[0].reachedJava) << c.what;
        EXPECT_FALSE(jvmtest::exceptionPending()) << c.what;
    }
}

// A look-up that fails gives the zero value of the return type: 0, false or 0.0. The call is still
// recorded, but marked as not having reached Java.
TEST(JvmHelpers, MissingClassOrMethodIsANoOpWithNothingPending) {
    using H = JniHelpers;
    const Case cases[] = {
        {"no such method", [] { return str(H::jniCommonIntCall("nope", kProbe, "a")); }, "", "0"},
        {"name exists, other signature", [] { return str(H::jniCommonBoolCall("voidNone", kProbe)); }, "",
         "false"},
        {"no such class", [] { return str(H::jniCommonFloatCall("floatNone", "quillmoor/test/Nope")); }, "",
         str(0.0f)},
        {"kit lacks the float overload",
         [] {
             // Methods are found by name and signature together. The kit has a ShowBannerAd that
             // takes an int, but 1.5f must not be cut to 1 and sent there, which the empty kit
             // record below confirms.
             H::jniCommonVoidCall("ShowBannerAd", jvmtest::kKit, 1.5f);
             return std::string();
         },
         "", ""},
        {"five texts to nowhere",
         [] {
             H::jniCommonVoidCall("nope", kProbe, "1", "2", "3", "4", "5");
             return std::string();
         },
         "", ""},
    };
    // A failed look-up leaves a Java exception pending, and most JNI calls made before it is
    // cleared are errors. Checked JNI prints a warning for those, so the VM's output is captured
    // over the whole loop.
    jvmtest::CapturedOutput out;
    for (const auto& c : cases) {
        eng::jni::clearCalls();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_FALSE(jvmtest::exceptionPending()) << c.what;
        EXPECT_EQ(jvmtest::probeLast(), "") << c.what;
        ASSERT_EQ(eng::jni::calls().size(), 1u) << c.what;
        EXPECT_FALSE(eng::jni::calls()[0].reachedJava) << c.what;
    }
    EXPECT_TRUE(jvmtest::kitCalls().empty());
    std::string vm = out.finish();
    EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm;
}

TEST(JvmHelpers, AThrowingMethodIsClearedAndLoggedOnce) {
    eng::log().clear();
    JniHelpers::jniCommonVoidCall("thrower", kProbe);
    EXPECT_FALSE(jvmtest::exceptionPending());
    // When the method throws there is no return value to use, so the helper gives 0. The text
    // "bad" comes back as the exception's message in the log.
    EXPECT_EQ(JniHelpers::jniCommonIntCall("intThrower", kProbe, "bad"), 0);
    EXPECT_FALSE(jvmtest::exceptionPending());
    std::vector<std::string> lines;
    for (const auto& l : eng::log().lines()) lines.push_back(l.text);
    // Comparing the full list proves one line for each throw, with no repeat.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "JNI: quillmoor/test/Probe.thrower threw java.lang.IllegalStateException: boom",
                  "JNI: quillmoor/test/Probe.intThrower threw java.lang.IllegalArgumentException: bad"}));
    // The next call works as usual.
    JniHelpers::jniCommonVoidCall("voidNone", kProbe);
    // An exception still pending from above would upset this call, so its arrival in Java shows
    // the thread is usable again.
    EXPECT_EQ(jvmtest::probeLast(), "voidNone()");
}

// A thread that stays in native code never gets its local refs freed by a
// return to Java; checked JNI reports any the helpers leave behind.
TEST(JvmHelpers, HundredThousandFiveTextCallsLeaveNoLocalRefBehind) {
    // The probe's count runs on across tests, so only the difference is compared.
    long long before = jvmtest::probeCount();
    jvmtest::CapturedOutput out;
    std::thread native([] {
        for (int i = 0; i < 100000; ++i)
            JniHelpers::jniCommonVoidCall("voidText5", kProbe, "a", "b", "c", "d", "e");
        // Failures and throws on the same thread release theirs too.
        for (int i = 0; i < 200; ++i) {
            // These leave the helper at different points: the method is missing, the method
            // throws, or the class is missing. Each path has to release the strings and class
            // reference it had made by then.
            JniHelpers::jniCommonVoidCall("nope", kProbe, "a", "b", "c", "d", "e");
            JniHelpers::jniCommonVoidCall("thrower", kProbe);
            JniHelpers::jniCommonVoidCall("voidText", "quillmoor/test/Nope", "a");
        }
    });
    native.join();
    // Read only after the join, so the output holds everything the thread caused.
    std::string vm = out.finish();
    // The 600 calls in the second loop must not add to the count: 400 never reach Java, and the
    // probe doesn't count the 200 that throw.
    EXPECT_EQ(jvmtest::probeCount() - before, 100000);
    EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm.substr(0, 4000);
    EXPECT_EQ(vm.find("local refs"), std::string::npos);
}

TEST(JvmThreads, ANativeThreadIsAttachedForItsCallsAndDetachedWhenItEnds) {
    JavaVM* vm = eng::jni::vm();
    ASSERT_NE(vm, nullptr);
    jobject javaThread = nullptr;
    // Both start as the opposite of what is expected, so a thread that never set them would fail
    // the checks.
    jint before = JNI_OK, during = JNI_EDETACHED;
    std::thread native([&] {
        JNIEnv* e = nullptr;
        before = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        // The thread isn't attached yet; this ordinary bridge call has to attach it as a side
        // effect, which the second GetEnv then sees.
        KorvoHelper::AdMob::showBannerAd(3);
        during = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        // Without an attached thread there is no valid JNIEnv, so nothing below may run.
        if (during != JNI_OK) return;
        jclass threadClass = e->FindClass("java/lang/Thread");
        jobject self = e->CallStaticObjectMethod(
            threadClass, e->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;"));
        if (e->ExceptionCheck()) e->ExceptionClear();
        // A local reference dies when the thread detaches, and another thread couldn't use it
        // anyway. The global one lets the main thread ask about this Thread object later, and has
        // to be deleted there.
        javaThread = e->NewGlobalRef(self);
        e->DeleteLocalRef(self);
        e->DeleteLocalRef(threadClass);
    });
    // The join also waits for the thread's exit work, so a detach done as the thread ends is over
    // before the checks.
    native.join();
    EXPECT_EQ(before, JNI_EDETACHED);
    // Stops here if the thread wasn't attached, because javaThread would then still be null.
    ASSERT_EQ(during, JNI_OK);
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowBannerAd(3)"});

    JNIEnv* env = jvmtest::env();
    jclass threadClass = env->FindClass("java/lang/Thread");
    // A Java Thread object made by attaching counts as alive until the native thread detaches, so
    // isAlive tells whether that happened.
    jboolean alive = env->CallBooleanMethod(javaThread, env->GetMethodID(threadClass, "isAlive", "()Z"));
    EXPECT_FALSE(jvmtest::exceptionPending());
    EXPECT_FALSE(alive) << "the attached thread was not detached when it ended";
    env->DeleteGlobalRef(javaThread);
    env->DeleteLocalRef(threadClass);

    // Threads the look-up did not attach stay as they were: the VM's own
    // main thread, and one attached by someone else.
    JNIEnv* e = nullptr;
    // This thread has made many helper calls, and none of them may have detached it.
    EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_OK);
    jint afterCalls = JNI_EDETACHED;
    std::thread foreign([&] {
        JNIEnv* fe = nullptr;
        // A failed ASSERT leaves only this lambda, but afterCalls then keeps JNI_EDETACHED and the
        // check after the join fails as well.
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&fe), nullptr), JNI_OK);
        KorvoHelper::AdMob::showBannerAd(4);
        // Asked after the helper call but before the detach: the helper may detach only threads it
        // attached itself, or this thread's owner would be left with a dead JNIEnv.
        afterCalls = vm->GetEnv(reinterpret_cast<void**>(&fe), JNI_VERSION_1_6);
        // Whoever attached the thread has to detach it before it ends.
        vm->DetachCurrentThread();
    });
    foreign.join();
    EXPECT_EQ(afterCalls, JNI_OK);
    EXPECT_EQ(jvmtest::kitCalls(), std::vector<std::string>{"ShowBannerAd(4)"});
}
