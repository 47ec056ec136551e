// Calls of static Java methods by class path, method name and a signature
// fixed per overload. Every call looks the method up again; a class or
// method the Java side lacks makes the call a no-op with the failure result.
#pragma once

#include <string>
#include <vector>

class JniHelpers {
public:
    // Where there is no JVM (the page), the Java side's stand-in: it gets
    // every call no Java method took, with its arguments as text, and acts
    // on those it knows. Results stay the failure values. Main thread.
    using StandIn = void (*)(const std::string& classPath, const std::string& method,
                             const std::vector<std::string>& args);
    static void setStandIn(StandIn standIn);

    // "(Ljava/lang/String;)I"; 0 on failure.
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text);
    // "(Ljava/lang/String;Z)I"; 0 on failure.
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text, bool flag);

    // "()V"
    static void jniCommonVoidCall(const char* method, const char* classPath);
    // "(Ljava/lang/String;)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text);
    // "(Ljava/lang/String;Ljava/lang/String;)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                  const char* text2);
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                  const char* text2, const char* text3, const char* text4, const char* text5);
    // "(Ljava/lang/String;Z)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text, bool flag);
    // "(Ljava/lang/String;J)V"; the long is sign-extended to 64 bits.
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text, long value);
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                  const char* text2, const char* text3, long value);
    // "(Ljava/lang/String;I)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text, int value);
    // "(Z)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, bool flag);
    // "(I)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, int value);
    // "(I)V"; values above INT_MAX arrive as their two's-complement int.
    static void jniCommonVoidCall(const char* method, const char* classPath, unsigned int value);
    // "(F)V"
    static void jniCommonVoidCall(const char* method, const char* classPath, float value);

    // "()F"; 0.0 on failure.
    static float jniCommonFloatCall(const char* method, const char* classPath);

    // "()Z"; false on failure.
    static bool jniCommonBoolCall(const char* method, const char* classPath);
    // "(I)Z"; false on failure.
    static bool jniCommonBoolCall(const char* method, const char* classPath, unsigned int value);
};
