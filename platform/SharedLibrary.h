#pragma once
// A shared library loaded at run time, for code the program is not linked against (the Java VM
// of the runtime chosen when the program starts).

#include <QString>

namespace platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Leaves the library loaded: code of it may still run (threads it started), and unloading it
  // under them would crash the process. unload() is for a library known to be idle.
  ~SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library with its symbols resolved at once; false, with error() telling why, when
  // it cannot. An empty name loads nothing (it would name the program itself).
  bool load(const QString& path);
  bool isLoaded() const { return handle_ != nullptr; }
  // The address of an exported symbol; null when the library has none of that name.
  void* symbol(const char* name) const;
  void unload();
  // The loader's text for the last failed load; empty after a successful one.
  const QString& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  QString error_;
};

}  // namespace platform
