#pragma once
// Files that several processes read and rewrite in turn (the configuration files), each holding
// a machine-wide lock around its access.
//
// A reader tells one state of such a file from another without reading it by its identity:
// device, inode, size and the modification time in nanoseconds. The time alone misses changes:
// the kernel stamps files with a coarse clock, so two writes within a few milliseconds may leave
// the same time. Writers therefore move the time on past the one they replaced
// (advanceModificationTime).

#include <QByteArray>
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

// Replaces the whole content of the file at path, which the caller holds open (`held`, read and
// write, exclusive), so that a reader sees the old or the new content and never a part of it: a
// completed, synced temporary file is renamed over it, keeping the file's mode. Where the new
// file could not keep the owner -- another user's file and the process is not root -- or the
// folder takes no new files, the file is rewritten in place through `held` instead. False, with
// the last error set, when not every byte reached the disk; a short write counts as a failure.
bool rewriteSharedFile(File& held, const QString& path, const QByteArray& bytes);

}  // namespace platform
