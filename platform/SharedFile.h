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

// The whole-file writers. Each replaces the whole content of the file at path, so that the
// system's readers (readSharedFile) see the old or the new content and never a part of it, also
// when the writer is killed half-way. A symbolic link is written through: its final target gets
// the content, and the link stays. The caller keeps other writers of the file away (a lock they
// all take).
//
// The new content goes to a completed, synced temporary file beside the file (".<name>.rewrite."
// and six characters), renamed over it; the file keeps its mode, owner and group. What writers
// killed earlier left of such temporary files in that folder goes first. Where a new file cannot
// keep them -- another user's file and the process is not root, a group the user is no member
// of -- or the folder takes no new files, or the file has further names (hard links) that must
// keep naming it, the file is rewritten in place instead, its content saved first
// (RewriteRecord.h). False, with the last error set, when not every byte reached the disk.

// For a file the caller holds open (`held`, read and write, exclusive): the in-place rewrite goes
// through it.
bool rewriteSharedFile(File& held, const QString& path, const QByteArray& bytes);
// For a file nobody holds open under a share lock (the rename passes such locks by). A new file
// gets newFileMode.
bool replaceFile(const QString& path, const QByteArray& bytes, uint newFileMode);

// The whole content of a file the system rewrites, read through an open descriptor: the file's
// own, or, while a rewrite in place is unfinished (under way, or its writer was killed half-way),
// the content it had before. A reader that takes no lock gets one whole state too, as long as the
// writers own the file or are root: a read that a rewrite overlapped is made again. nullopt, with
// the last error set, on a read error, or ESTALE when the file was removed or replaced while it
// was read (open it again).
std::optional<QByteArray> readSharedFile(const File& file);

// After a writer was killed half-way through rewriting the file at path in place, puts back the
// content the file had (logged). True when nothing was left to finish or the file is whole again;
// false, with the last error set, when it could not be written (readers still read the content
// it had).
bool finishInterruptedRewrite(const QString& path);

}  // namespace platform
