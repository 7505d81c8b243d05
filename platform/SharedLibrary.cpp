/*
 * Wraps dlopen, dlsym and dlclose around one handle; each load first drops what the object held,
 * so a failed load leaves it empty with a reason.
 */
#include "platform/SharedLibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace platform {

bool SharedLibrary::load(const QString& path) {
  unload();
  if (path.isEmpty()) {
    error_ = QStringLiteral("no library named");
    return false;
  }
  handle_ = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle_) {
    const char* reason = ::dlerror();
    // dlerror can return null; the path then names what failed.
    error_ = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot load ") + path;
    return false;
  }
  error_.clear();
  return true;
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void SharedLibrary::unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
