#pragma once
// The calling thread's last error of the platform layer, as the Windows functions keep one.
//
// Every platform routine that fails records why before it returns its neutral result; the
// system's error texts read it afterwards. Codes are errno values, except a sharing violation
// (a file held by another open with a share mode that excludes this one), which has no errno of
// its own and gets an application code in the Windows convention (bit 29 set).

#include <QString>

namespace platform {

inline constexpr int kErrorSuccess = 0;
inline constexpr int kErrorSharingViolation = 0x20000020;

// The last error recorded on this thread (0 when none).
int lastError();
void setLastError(int code);
// Records the current errno and returns false, so a failing call can end with it.
bool failWithErrno();
// Records code and returns false.
bool failWith(int code);

// The system's text for a code, without a trailing full stop; empty when the system has none
// (0 and unknown codes).
QString errorMessage(int code);

}  // namespace platform
