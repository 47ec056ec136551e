// Owns the calls of static Java methods: each overload's JNI signature,
// the conversion of its arguments, the call and the release of what it made,
// and the hand-off to the page's stand-in where there is no JVM.
#include "bridge/JniHelpers.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/jni.h"
#include "engine/log.h"

namespace {

// One argument of a call, tagged by kind. Numbers and flags go straight into the jvalue, but text
// stays a borrowed C pointer, because a Java string needs the JNIEnv that invoke only gets from
// its lookup. The pointer must stay valid until invoke returns.
struct Arg {
    enum class Kind { Text, Bool, Int, Long, Float } kind;
    const char* text = nullptr;
    jvalue value{};

    static Arg str(const char* s) { return {Kind::Text, s, {}}; }
    static Arg boolean(bool b) {
        Arg a{Kind::Bool, nullptr, {}};
        a.value.z = b ? JNI_TRUE : JNI_FALSE;
        return a;
    }
    static Arg integer(jint i) {
        Arg a{Kind::Int, nullptr, {}};
        a.value.i = i;
        return a;
    }
    static Arg wide(jlong j) {
        Arg a{Kind::Long, nullptr, {}};
        a.value.j = j;
        return a;
    }
    static Arg real(jfloat f) {
        Arg a{Kind::Float, nullptr, {}};
        a.value.f = f;
        return a;
    }

    std::string describe() const {
        switch (kind) {
            case Kind::Text:
                return text != nullptr ? text : "null";
            case Kind::Bool:
                return value.z ? "true" : "false";
            case Kind::Int:
                return std::to_string(value.i);
            case Kind::Long:
                return std::to_string(value.j);
            case Kind::Float: {
                char buf[32];
                // Nine significant digits are enough to tell any two floats apart, so 0.1f is
                // written as 0.100000001 and reads back as the same value.
                std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value.f));
                return buf;
            }
        }
        return {};
    }
};

// JNI signatures of the overloads below, one per shape of call.
namespace sig {
constexpr const char* kTextToInt = "(Ljava/lang/String;)I";
constexpr const char* kTextFlagToInt = "(Ljava/lang/String;Z)I";
constexpr const char* kNoArgs = "()V";
constexpr const char* kText = "(Ljava/lang/String;)V";
constexpr const char* kTwoTexts = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kFiveTexts =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kTextFlag = "(Ljava/lang/String;Z)V";
constexpr const char* kTextLong = "(Ljava/lang/String;J)V";
constexpr const char* kThreeTextsLong = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V";
constexpr const char* kTextInt = "(Ljava/lang/String;I)V";
constexpr const char* kFlag = "(Z)V";
constexpr const char* kInt = "(I)V";
constexpr const char* kFloat = "(F)V";
constexpr const char* kToFloat = "()F";
constexpr const char* kToBool = "()Z";
constexpr const char* kIntToBool = "(I)Z";
}  // namespace sig

// Selects the CallStatic...MethodA variant in invoke; it must match the return letter at the end
// of the signature.
enum class Ret { Void, Int, Bool, Float };

// Null until setStandIn is called; then a call whose method isn't found is recorded and nothing
// more. It is read without a lock.
JniHelpers::StandIn standIn = nullptr;

// Holds the answer in the one field that Ret selects. The defaults double as the failure values,
// so a fresh Result means the call gave nothing.
struct Result {
    jint i = 0;
    jboolean z = JNI_FALSE;
    jfloat f = 0.0f;
};

// Look up, convert, call, release. Every local ref made here is deleted
// before returning: the game's loop never returns to Java, so nothing else
// would free them.
Result invoke(Ret ret, const char* method, const char* classPath, const char* signature,
              std::initializer_list<Arg> args) {
    // Filled in before the lookup, so that calls which find no method are recorded too. Null names
    // become empty strings, because building a std::string from a null pointer is undefined.
    eng::jni::CallRecord rec;
    rec.classPath = classPath != nullptr ? classPath : "";
    rec.method = method != nullptr ? method : "";
    rec.signature = signature;
    for (const Arg& a : args) rec.args.push_back(a.describe());

    Result out;
    eng::jni::MethodInfo mi;
    if (!eng::jni::getStaticMethodInfo(mi, classPath, method, signature)) {
        if (standIn != nullptr) standIn(rec.classPath, rec.method, rec.args);
        eng::jni::recordCall(std::move(rec));
        return out;
    }
    JNIEnv* env = mi.env;

    std::vector<jvalue> values;
    std::vector<jstring> made;
    values.reserve(args.size());
    bool ok = true;
    for (const Arg& a : args) {
        jvalue v = a.value;
        if (a.kind == Arg::Kind::Text) {
            // The ok flag, not the pointer, tells failure: a null string with ok still true is
            // passed to Java as null and has no reference to release. On failure the loop stops
            // with values incomplete, so the call below is skipped.
            v.l = eng::jni::newString(env, a.text, ok);
            if (!ok) break;
            if (v.l != nullptr) made.push_back(static_cast<jstring>(v.l));
        }
        values.push_back(v);
    }

    if (ok) {
        // With no arguments there is no array to point at, and the A-form calls then get null.
        const jvalue* argv = values.empty() ? nullptr : values.data();
        switch (ret) {
            case Ret::Void:
                env->CallStaticVoidMethodA(mi.classID, mi.methodID, argv);
                break;
            case Ret::Int:
                out.i = env->CallStaticIntMethodA(mi.classID, mi.methodID, argv);
                break;
            case Ret::Bool:
                out.z = env->CallStaticBooleanMethodA(mi.classID, mi.methodID, argv);
                break;
            case Ret::Float:
                out.f = env->CallStaticFloatMethodA(mi.classID, mi.methodID, argv);
                break;
        }
        // Set before the exception check, so a method that threw still counts as reached. The
        // exception has to be cleared before further ordinary JNI calls may be made on this
        // thread.
        rec.reachedJava = true;
        // A throwing method has no result: hand back the failure value.
        if (eng::jni::clearCallException(env, classPath, method)) out = {};
    } else {
        eng::log().warn("JNI: could not make a Java string for %s.%s", classPath, method);
    }

    // Runs on success and failure alike, so strings made before a failed one are released too. The
    // five-text overload can hold six local references here: five strings and the class.
    for (jstring s : made) env->DeleteLocalRef(s);
    env->DeleteLocalRef(mi.classID);
    // Recorded last, once reachedJava has its final value.
    eng::jni::recordCall(std::move(rec));
    return out;
}

}  // namespace

void JniHelpers::setStandIn(StandIn s) { standIn = s; }

// A Java method that really returns 0 can't be told from a failed call.
int JniHelpers::jniCommonIntCall(const char* method, const char* classPath, const char* text) {
    return invoke(Ret::Int, method, classPath, sig::kTextToInt, {Arg::str(text)}).i;
}

int JniHelpers::jniCommonIntCall(const char* method, const char* classPath, const char* text, bool flag) {
    return invoke(Ret::Int, method, classPath, sig::kTextFlagToInt, {Arg::str(text), Arg::boolean(flag)}).i;
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath) {
    invoke(Ret::Void, method, classPath, sig::kNoArgs, {});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text) {
    invoke(Ret::Void, method, classPath, sig::kText, {Arg::str(text)});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                   const char* text2) {
    invoke(Ret::Void, method, classPath, sig::kTwoTexts, {Arg::str(text1), Arg::str(text2)});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                   const char* text2, const char* text3, const char* text4,
                                   const char* text5) {
    invoke(Ret::Void, method, classPath, sig::kFiveTexts,
           {Arg::str(text1), Arg::str(text2), Arg::str(text3), Arg::str(text4), Arg::str(text5)});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text, bool flag) {
    invoke(Ret::Void, method, classPath, sig::kTextFlag, {Arg::str(text), Arg::boolean(flag)});
}

// The width of long differs between platforms, so it is widened to the 64-bit jlong that J stands
// for.
void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text, long value) {
    invoke(Ret::Void, method, classPath, sig::kTextLong,
           {Arg::str(text), Arg::wide(static_cast<jlong>(value))});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                   const char* text2, const char* text3, long value) {
    invoke(Ret::Void, method, classPath, sig::kThreeTextsLong,
           {Arg::str(text1), Arg::str(text2), Arg::str(text3), Arg::wide(static_cast<jlong>(value))});
}

// The C++ type of the last argument picks the signature: 5 looks for a Java int parameter, 5L for
// a long and true for a boolean. The JNI lookup doesn't convert between them, so a mismatch finds
// no method.
void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, const char* text, int value) {
    invoke(Ret::Void, method, classPath, sig::kTextInt, {Arg::str(text), Arg::integer(value)});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, bool flag) {
    invoke(Ret::Void, method, classPath, sig::kFlag, {Arg::boolean(flag)});
}

void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, int value) {
    invoke(Ret::Void, method, classPath, sig::kInt, {Arg::integer(value)});
}

// Shares the int signature, as Java has no unsigned int: 4294967295 arrives as -1.
void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, unsigned int value) {
    invoke(Ret::Void, method, classPath, sig::kInt, {Arg::integer(static_cast<jint>(value))});
}

// Pass a float such as 1.0f. A plain 1.0 is a double, which converts equally well to bool, int,
// unsigned and float, so the call would be ambiguous and not compile.
void JniHelpers::jniCommonVoidCall(const char* method, const char* classPath, float value) {
    invoke(Ret::Void, method, classPath, sig::kFloat, {Arg::real(value)});
}

float JniHelpers::jniCommonFloatCall(const char* method, const char* classPath) {
    return invoke(Ret::Float, method, classPath, sig::kToFloat, {}).f;
}

// Comparing with JNI_FALSE turns the jboolean, an unsigned byte, into a C++ bool, with any
// non-zero value counting as true.
bool JniHelpers::jniCommonBoolCall(const char* method, const char* classPath) {
    return invoke(Ret::Bool, method, classPath, sig::kToBool, {}).z != JNI_FALSE;
}

// The cast keeps the bits, so 3000000000 reaches Java as -1294967296.
bool JniHelpers::jniCommonBoolCall(const char* method, const char* classPath, unsigned int value) {
    return invoke(Ret::Bool, method, classPath, sig::kIntToBool, {Arg::integer(static_cast<jint>(value))})
               .z != JNI_FALSE;
}
