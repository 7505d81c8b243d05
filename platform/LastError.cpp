/*
 * Keeps each thread's last platform error in a thread-local Error that the fail helpers fill and
 * return false after.
 */
#include "platform/LastError.h"

namespace platform {

namespace {
// Each thread has its own copy, so one thread's failure never overwrites another's.
thread_local Error tlsLastError;
}

Error lastError() { return tlsLastError; }

void setLastError(const Error& error) { tlsLastError = error; }

void setLastError(int code) { tlsLastError = Error::fromCode(code); }

bool failWithErrno() {
  tlsLastError = Error::fromErrno();
  return false;
}

bool failWith(int code) {
  tlsLastError = Error::fromCode(code);
  return false;
}

}  // namespace platform
