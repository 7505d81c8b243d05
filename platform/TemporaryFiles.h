#pragma once
// Temporary files that their writer holds locked (an flock) from the moment they exist until they
// are renamed into place or removed. The kernel drops the lock when the writer dies, so what a
// killed writer left is told from a file still being written: nobody holds it.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace platform {

// Creates a new file (mode 0600) from a mkstemp pattern, whose last six characters "XXXXXX" are
// replaced by the name made, and locks it. Its descriptor (close-on-exec), or -1 with the last
// error set.
int createHeldTemporary(QByteArray& pattern);

// Removes the regular files of a folder whose names isTemporary accepts and that nobody holds.
// Files this process cannot open are left alone.
void removeStaleTemporaries(const QByteArray& folder, const std::function<bool(QByteArrayView name)>& isTemporary);

// Whether a name ends in `marker` followed by the six characters mkstemp puts in place of
// "XXXXXX".
bool hasTemporaryEnding(QByteArrayView name, QByteArrayView marker);

}  // namespace platform
