#include "database/drivers/h2/JNI.h"

#include "foundation/base/UnicodeHelper.h"
#include "platform/SharedLibrary.h"

namespace {

using CreateJavaVMFunc = jint (*)(JavaVM**, void**, void*);

// The process has one VM library, as it has one VM.
struct JvmLibrary {
  platform::SharedLibrary library;
  CreateJavaVMFunc createJavaVM = nullptr;
  bool vmCreated = false;
};

JvmLibrary& jvm() {
  static JvmLibrary instance;
  return instance;
}

}  // namespace

void LoadJvmLibrary(const QString& path) {
  JvmLibrary& lib = jvm();
  if (lib.library.isLoaded()) return;
  if (!lib.library.load(path)) return;
  // The other two entry points are never called, but a library without them is no VM library.
  const auto create = reinterpret_cast<CreateJavaVMFunc>(lib.library.symbol("JNI_CreateJavaVM"));
  if (!create || !lib.library.symbol("JNI_GetCreatedJavaVMs") || !lib.library.symbol("JNI_GetDefaultJavaVMInitArgs")) {
    lib.library.unload();
    throw EJVMError(WideFormat(QStringLiteral("\"%s\" is not a valid JVM library"), {path}));
  }
  lib.createJavaVM = create;
}

bool IsJvmLibraryLoaded() { return jvm().library.isLoaded(); }

QString JvmLibraryLoadError() { return jvm().library.error(); }

jint CallCreateJavaVM(JavaVM** vm, JNIEnv** env, JavaVMInitArgs* args, const QString& path) {
  JvmLibrary& lib = jvm();
  if (!lib.library.isLoaded()) LoadJvmLibrary(path);
  if (!lib.library.isLoaded()) return kJniLibraryNotLoaded;
  const jint result = lib.createJavaVM(vm, reinterpret_cast<void**>(env), args);
  // Even a failed create may have started threads of the VM; the library stays either way.
  lib.vmCreated = true;
  return result;
}

void UnloadJvmLibrary() {
  JvmLibrary& lib = jvm();
  if (lib.vmCreated) return;
  lib.library.unload();
  lib.createJavaVM = nullptr;
}
