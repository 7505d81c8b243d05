#pragma once
// The call stack of the running thread, recorded cheaply now and turned into readable lines only
// when someone asks (the fail log writes where an exception was raised).

#include <QStringList>

#include <vector>

namespace platform {

// The return addresses of the calling thread's stack, the caller of this function first, less
// the `skip` innermost frames of the caller's own (at most 48 frames in all).
std::vector<void*> captureStackFrames(int skip);

// One line per frame: the binary, the function (demangled where the program's symbols are
// visible) and the offset.
QStringList describeStackFrames(const std::vector<void*>& frames);

}  // namespace platform
