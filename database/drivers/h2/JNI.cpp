#include "database/drivers/h2/JNI.h"

#include "foundation/base/UnicodeHelper.h"

#include <QFile>

#include <dlfcn.h>

namespace {

using CreateJavaVMFunc = jint (*)(JavaVM**, void**, void*);
using GetCreatedJavaVMsFunc = jint (*)(JavaVM**, jsize, jsize*);
using GetDefaultJavaVMInitArgsFunc = jint (*)(void*);

// The process has one VM library, as it has one VM.
struct JvmLibrary {
  void* handle = nullptr;
  CreateJavaVMFunc createJavaVM = nullptr;
  GetCreatedJavaVMsFunc getCreatedJavaVMs = nullptr;
  GetDefaultJavaVMInitArgsFunc getDefaultJavaVMInitArgs = nullptr;
  bool vmCreated = false;
  QString loadError;
};

JvmLibrary& library() {
  static JvmLibrary instance;
  return instance;
}

template <class Func>
Func entryPoint(void* handle, const char* name) {
  return reinterpret_cast<Func>(dlsym(handle, name));
}

}  // namespace

void LoadJvmLibrary(const QString& path) {
  JvmLibrary& lib = library();
  if (lib.handle) return;
  // An empty name would give the program itself, not a library.
  if (path.isEmpty()) {
    lib.loadError = QStringLiteral("no VM library");
    return;
  }
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* reason = dlerror();
    lib.loadError = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot load ") + path;
    return;
  }
  const auto create = entryPoint<CreateJavaVMFunc>(handle, "JNI_CreateJavaVM");
  const auto created = entryPoint<GetCreatedJavaVMsFunc>(handle, "JNI_GetCreatedJavaVMs");
  const auto defaults = entryPoint<GetDefaultJavaVMInitArgsFunc>(handle, "JNI_GetDefaultJavaVMInitArgs");
  if (!create || !created || !defaults) {
    dlclose(handle);
    throw EJVMError(WideFormat(QStringLiteral("\"%s\" is not a valid JVM library"), {path}));
  }
  lib.handle = handle;
  lib.createJavaVM = create;
  lib.getCreatedJavaVMs = created;
  lib.getDefaultJavaVMInitArgs = defaults;
  lib.loadError.clear();
}

bool IsJvmLibraryLoaded() { return library().handle != nullptr; }

QString JvmLibraryLoadError() { return library().loadError; }

jint CallCreateJavaVM(JavaVM** vm, JNIEnv** env, JavaVMInitArgs* args, const QString& path) {
  JvmLibrary& lib = library();
  if (!lib.handle) LoadJvmLibrary(path);
  if (!lib.handle) return kJniLibraryNotLoaded;
  const jint result = lib.createJavaVM(vm, reinterpret_cast<void**>(env), args);
  // Even a failed create may have started threads of the VM; the library stays either way.
  lib.vmCreated = true;
  return result;
}

void UnloadJvmLibrary() {
  JvmLibrary& lib = library();
  if (!lib.handle || lib.vmCreated) return;
  dlclose(lib.handle);
  lib = JvmLibrary{};
}
