#include "platform/LastError.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
thread_local int tlsLastError = 0;
}

int lastError() { return tlsLastError; }

void setLastError(int code) { tlsLastError = code; }

bool failWithErrno() {
  tlsLastError = errno;
  return false;
}

bool failWith(int code) {
  tlsLastError = code;
  return false;
}

QString errorMessage(int code) {
  if (code == kErrorSharingViolation)
    return QStringLiteral("The file is in use by another process (sharing violation)");
  if (code <= 0) return {};
  // strerrordesc_np gives null for codes the C library does not know, where strerror would
  // invent "Unknown error N".
  const char* text = strerrordesc_np(code);
  return text ? QString::fromLocal8Bit(text) : QString();
}

}  // namespace platform
