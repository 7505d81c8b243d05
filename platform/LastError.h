#pragma once
// The calling thread's last error of the platform layer, as the Windows functions keep one.
//
// Every platform routine that fails and returns a neutral result (a closed file, false) records
// why before it returns; the system's error texts read it afterwards. It holds the same Error
// that other routines return (Error.h).

#include "platform/Error.h"

namespace platform {

// The last error recorded on this thread (ok() when none).
Error lastError();
void setLastError(const Error& error);
// Records the error a system code means.
void setLastError(int code);
// Records the current errno and returns false, so a failing call can end with it.
bool failWithErrno();
// Records the error a system code means and returns false.
bool failWith(int code);

}  // namespace platform
