/*
 * Maps system codes to the design's error kinds and to readable texts. fromCode sorts errno values
 * and the application codes into kinds, keeping the number; description prefers a given text, then
 * the system's text for the code, then a fixed sentence for the kind.
 */
#include "platform/Error.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

QString codeText(int code) {
  // The C library has no text for the application codes, so theirs are given here before the
  // lookup.
  if (code == kErrorSharingViolation)
    return QStringLiteral("The file is in use by another process (sharing violation)");
  if (code == kErrorNotRegularFile) return QStringLiteral("Not a regular file (a pipe, a device or a socket)");
  // Zero or a negative code gives an empty text.
  if (code <= 0) return {};
  // strerrordesc_np gives null for codes the C library does not know, where strerror would
  // invent "Unknown error N".
  const char* text = strerrordesc_np(code);
  return text ? QString::fromLocal8Bit(text) : QString();
}

QString kindText(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::None: return {};
    case ErrorKind::NotFound: return QStringLiteral("The system cannot find the file specified");
    case ErrorKind::ValueNotFound: return QStringLiteral("The key holds no value of that name");
    case ErrorKind::AlreadyExists: return QStringLiteral("Cannot create a file when that file already exists");
    case ErrorKind::AccessDenied: return QStringLiteral("Access is denied");
    case ErrorKind::SharingViolation: return codeText(kErrorSharingViolation);
    case ErrorKind::NotEmpty: return QStringLiteral("The key or folder is not empty");
    case ErrorKind::Damaged: return QStringLiteral("The file is damaged and cannot be read");
    case ErrorKind::WrongState: return QStringLiteral("The service is already in the state asked for");
    case ErrorKind::Unreachable: return QStringLiteral("The service manager cannot be reached");
    case ErrorKind::Refused: return QStringLiteral("The request was refused");
    // A system failure is described through its code; the kind alone has nothing to say.
    case ErrorKind::System: return {};
  }
  return {};
}

}  // namespace

Error Error::fromCode(int code) {
  switch (code) {
    case kErrorSuccess: return {};
    case kErrorSharingViolation: return {ErrorKind::SharingViolation, code, {}};
    case ENOENT: return {ErrorKind::NotFound, code, {}};
    case EEXIST: return {ErrorKind::AlreadyExists, code, {}};
    // All three mean to a caller that the operation is not allowed here.
    case EACCES:
    case EPERM:
    case EROFS: return {ErrorKind::AccessDenied, code, {}};
    case ENOTEMPTY: return {ErrorKind::NotEmpty, code, {}};
    // Any other code, such as EIO, keeps its number, so description() can still give the system's
    // text.
    default: return {ErrorKind::System, code, {}};
  }
}

Error Error::fromErrno() { return fromCode(errno); }

QString Error::description() const {
  if (!text.isEmpty()) return text;
  // A nonzero code wins over the kind even when it has no text: an unknown code yields an empty
  // description, not the kind's sentence.
  if (code != kErrorSuccess) return codeText(code);
  return kindText(kind);
}

}  // namespace platform
