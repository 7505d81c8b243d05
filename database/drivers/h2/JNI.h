#pragma once
// The Java VM library, loaded at run time. The program is never linked against a particular
// runtime: the runtime the bridge chooses when it starts (VQJavaHelper.h) gives the library's
// path, and its three invocation entry points are taken from it here.

#include "foundation/base/SysUtils.h"

#include <jni.h>

#include <QString>

// The library lacks one of the invocation entry points.
ORL_DECLARE_EXCEPTION(EJVMError, Exception)

// The result of CallCreateJavaVM when no VM library could be loaded.
inline constexpr jint kJniLibraryNotLoaded = -101;

// Loads the VM library when none is loaded yet. A library without JNI_CreateJavaVM,
// JNI_GetCreatedJavaVMs or JNI_GetDefaultJavaVMInitArgs is released again and raises EJVMError
// ""<path>" is not a valid JVM library". A library that cannot be loaded raises nothing and leaves
// the loader empty; JvmLibraryLoadError tells why.
void LoadJvmLibrary(const QString& path);
bool IsJvmLibraryLoaded();
// Why the last load failed (the dynamic loader's text); empty after a successful one.
QString JvmLibraryLoadError();

// Loads the library from the path when none is loaded, then JNI_CreateJavaVM; kJniLibraryNotLoaded
// when no library is loaded.
jint CallCreateJavaVM(JavaVM** vm, JNIEnv** env, JavaVMInitArgs* args, const QString& path);

// Releases the library unless a VM was created from it: the VM's threads run its code until the
// process ends, so such a library stays loaded.
void UnloadJvmLibrary();
