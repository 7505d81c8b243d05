#pragma once
// What keeps a file readable while it is rewritten in place. A rewrite in place cannot be atomic:
// a writer killed half-way leaves a torn file. So before its first byte changes, a record is
// saved of the content the file is to be read as meanwhile, of its bytes then and of the bytes
// going in; the record goes once the new content is complete and on the disk. The writer writes
// the new bytes from the start and then cuts the file to their size, so every state on the way is
// a start of the new bytes followed by the rest of the old ones. While the file's bytes are such a
// state, the file reads as the saved content, and the next writer, or a load that may write, puts
// that content back. A file whose bytes are anything else -- the rewrite did end, or somebody
// wrote the file since -- reads as it is.
//
// The records live in one machine-wide folder, <system root>/var/tmp/korvane-rewrites, since the
// file's own folder may take no new files; like the files, they outlive a restart. A record is
// named after the device and inode of its file and holds the file's path and the SHA-256 of its
// contents. The folder is open to every user and sticky (as /tmp): every user's writer records
// its rewrites there, and only a record's owner or root removes or replaces it. A record left by
// a writer of another user needs nobody else to remove it: once the file's bytes are no state of
// its rewrite, it counts for nothing. It is used only when it belongs to root or to the
// running user (another user's folder in its place is refused, named in a warning of
// "korvane.files"), and once open, only through its descriptor. A process of root makes it
// wherever it finds it missing, also when only looking for a record, so that it is root's before
// another user's writer needs it. A record therefore counts only when it is a plain file
// of one name, whole, its owner could write the file itself (root, the file's owner, or a user its
// mode lets write), and its path still names the file.
//
// Not for use above platform/.

#include <QByteArray>

#include <optional>

#include <sys/stat.h>

namespace platform::rewriterecord {

struct Record {
  QByteArray readAs;  // what the file is read as until the rewrite ends
  QByteArray from;    // the file's bytes when the rewrite began
  QByteArray to;      // the bytes the rewrite writes

  // The content the file is read as when its bytes now (current) are a state the rewrite passes
  // through short of its end; nullopt when they are not.
  std::optional<QByteArray> contentFor(const QByteArray& current) const;
};

// The record of a file (its status as stat gives it) that counts; nullopt when there is none.
std::optional<Record> find(const struct stat& file);

// Saves the record of the file at path (absolute, links resolved) before it is rewritten in
// place. Readers of the file may read the record: it gets the read permissions of the file. Also
// removes what killed writers left in the folder. False, with the last error set, when the record
// is not on the disk.
bool save(const struct stat& file, const QByteArray& path, const Record& record);

// Removes the record of a file, when there is one: its rewrite is complete, or the file was
// replaced whole.
void remove(const struct stat& file);

}  // namespace platform::rewriterecord
