#pragma once
// Why a platform call failed: the one shape every platform routine reports a failure in.
//
// The kind is what a caller above branches on, in the design's terms (a missing file or key, a
// share-mode conflict, a refused service request). The code is the system's number when there is
// one: an errno value, or, for a condition that has no errno, an application code in the Windows
// convention (bit 29 set, the Windows error number below it), so the design's error texts that show
// "ErrorCode = 0x..." keep showing a number. Where the other side explains a failure in words of
// its own (systemctl), those words are kept as the text.
//
// Routines that return a neutral value (a closed file, false) record an Error as the thread's last
// error (LastError.h); routines that return what they got (the registry, services, started
// programs) return it. The layers above turn it into the system's exceptions.

#include <QString>

#include <optional>
#include <utility>

namespace platform {

inline constexpr int kErrorSuccess = 0;
// ERROR_SHARING_VIOLATION (32) in the application range: flock has no errno for a held lock.
inline constexpr int kErrorSharingViolation = 0x20000020;
// ERROR_BAD_FILE_TYPE (222) in the application range: a pipe, a device or a socket where a regular
// file was asked for; no errno says that.
inline constexpr int kErrorNotRegularFile = 0x200000DE;

enum class ErrorKind {
  // Nothing failed.
  None,
  // The file, folder, registry key, program or service named is not there (ENOENT).
  NotFound,
  // The registry key is there, but holds no value of that name.
  ValueNotFound,
  // Something of that name is there already (EEXIST).
  AlreadyExists,
  // This process may not do it: no write bit, a read-only file system, no rights (EACCES, EPERM,
  // EROFS).
  AccessDenied,
  // Another open holds the file with a share mode that excludes this one.
  SharingViolation,
  // A registry key with sub-keys or a folder with entries, which is not deleted (ENOTEMPTY).
  NotEmpty,
  // The content cannot be parsed (a damaged registry store); it is left as it is.
  Damaged,
  // The service is already in the state asked for (running when asked to start, stopped when
  // asked to stop).
  WrongState,
  // The service manager cannot be reached.
  Unreachable,
  // The other side refused and said why in its own words (the text).
  Refused,
  // Any other failure of the system; the code tells which.
  System,
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  int code = kErrorSuccess;
  QString text;

  // The kind a system code means (None for 0).
  static Error fromCode(int code);
  // The current errno.
  static Error fromErrno();

  bool ok() const { return kind == ErrorKind::None; }
  // The reason in words: the text as given when there is one; else the system's text for the
  // code, without a trailing full stop (empty for a code the system has no text for); else, for
  // a failure without a code, a sentence for its kind. Empty when nothing failed.
  QString description() const;
  bool operator==(const Error&) const = default;
};

// A value, or the Error why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: an error is a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

}  // namespace platform
