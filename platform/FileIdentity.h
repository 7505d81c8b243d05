#pragma once
// What tells one state of a file from another without reading it: device, inode, size and the
// modification time in nanoseconds.
//
// The modification time alone misses changes: the kernel stamps files with a coarse clock, so two
// writes within a few milliseconds may leave the same time. Writers that must be seen therefore
// move the time on past the one they replaced (advanceModificationTime).

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

class File;

struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;  // nanoseconds since the epoch
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a path names (links followed); nullopt, with the last error set, when
// it does not exist or is no regular file.
std::optional<FileIdentity> fileIdentity(const QString& path);
std::optional<FileIdentity> fileIdentity(const File& file);

// Gives the file a modification time later than `previous` when its own is not: at least
// previous + 1 ns. True when the time is later now.
bool advanceModificationTime(const QString& path, qint64 previousNs);

}  // namespace platform
