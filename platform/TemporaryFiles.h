#pragma once
// Temporary files beside the files they replace, and clearing away those of writers that died.
//
// A writer makes its temporary file locked (an exclusive flock) and keeps that descriptor open
// until the file has been renamed into place or removed. The kernel drops the lock when the
// writer ends, however it ends, so a temporary file whose lock can be taken has no live writer:
// it is abandoned, and the next writer in the folder removes it. A file whose lock cannot be
// tested (a file system without flock) counts as live and stays.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace platform {

// Six random letters and digits, the ending of every temporary name made here.
QByteArray randomNameEnding();

// Creates a new file "<prefix>XXXXXX" (six random letters and digits) in the folder open as
// folderFd, mode 0600, open for reading and writing and locked; its descriptor and, in name,
// its name. -1 with the last error set on failure.
int createTemporaryFile(int folderFd, const QByteArray& prefix, QByteArray& name);

// The same for a path pattern "<folder>/<prefix>XXXXXX", whose last six characters are replaced
// by the name made. Its descriptor (close-on-exec), or -1 with the last error set.
int createHeldTemporary(QByteArray& pattern);

// Removes the folder's entry name when it is a regular file that no live writer holds; whether
// it did. Leaves the last error as it was.
bool removeAbandonedTemporary(int folderFd, const QByteArray& name);

// removeAbandonedTemporary for every entry of the folder whose name isTemporaryName accepts.
void removeAbandonedTemporaries(int folderFd, const std::function<bool(const QByteArray& name)>& isTemporaryName);

// The same for a folder given by its path. Files this process cannot open are left alone.
void removeStaleTemporaries(const QByteArray& folder, const std::function<bool(QByteArrayView name)>& isTemporary);

// Whether a name ends in `marker` followed by the six characters put in place of "XXXXXX".
bool hasTemporaryEnding(QByteArrayView name, QByteArrayView marker);

}  // namespace platform
