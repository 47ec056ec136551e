/* The machine-dependent part of jni.h for 64-bit Windows builds made with a
   Linux JDK's headers: jlong must stay 64 bits where long has 32, and the
   entry points Java calls must be exported from the DLL. */
#ifndef QM_JNI_MD_H
#define QM_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
