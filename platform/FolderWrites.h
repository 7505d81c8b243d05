#pragma once
// Writes into folders that another user may change: a run of root writing the desktop and menu
// entries or the personal registry store into the home of the user who started it.
//
// Whoever may change a folder on the way decides where a path leads: a link of theirs in place
// of a folder or of the file turns a write of root into a write anywhere (a root-only file
// rewritten, a file made in a root-only folder). So such a folder is walked component by
// component, each folder held open and its entries worked on by name, and a link is followed only
// where nobody but root or the running user could have put it: in a folder of theirs that nobody
// else may write, or, in a sticky folder everyone writes (as /tmp), a link of theirs. Whatever
// such a walk makes in a folder of another user becomes that user's, as if they had made it.

#include "platform/FileLayer.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform {

struct FolderForWriting {
  OpenFolder folder;
  // The folder's path as walked: every link on the way replaced by what it leads to.
  QString path;
  // Whether a folder on the way, this one included, belongs to neither root nor the running user,
  // or may be written by others without the sticky bit: a name looked up again could lead
  // elsewhere, so what goes into it goes through the descriptor only (writeFileIn).
  bool othersMayChange = false;
};

// Whether what a path names (links followed) belongs to the process's effective user: a HOME that
// does not is another user's home, which a program of root hands no further to what writes there
// by name (the Java VM).
bool belongsToThisUser(const QString& path);

// Whether a folder, or while it is missing the nearest folder above it, lies where someone other
// than root and the running user may change the way to it (FolderForWriting::othersMayChange), or
// where that cannot be told: what writes there by name (a log appended to, a configuration file)
// could be led elsewhere by a link of theirs.
bool othersMayRedirect(const QString& folder);

// Opens the folder a path names (absolute, or taken from the current folder) from "/" down,
// following a link only where nobody but root or the running user could have put it. With
// makeMissing, missing folders are made (mode 0777 less the umask); one that a run of root makes
// in a folder of another user gets that folder's owner and group. Nullopt with the last error
// set on failure; a link refused, or something that is not a folder in a folder's place, is
// ErrorKind::Refused with a text that names it ("/home/ann/Desktop is a link in a folder that user
// 1000 may change; it is not followed").
std::optional<FolderForWriting> openFolderForWriting(const QString& path, bool makeMissing);

// Writes a whole file, bytes, as the folder's entry name: a temporary file beside it, given the
// mode (whatever the umask) and renamed over the name. A file a run of root makes in a folder of
// another user gets that folder's owner and group. A link, a folder or a special file at the name
// is left as it is and refused (ErrorKind::Refused, the text naming the entry and what it is);
// a regular file is replaced, never written into.
bool writeFileIn(const FolderForWriting& folder, const QByteArray& name, const QByteArray& bytes, mode_t mode);

// Whether the folder's entry name is a regular file or missing; else false with the refusal
// writeFileIn gives. For what is read before it is written: another user's link or pipe is
// neither read nor waited on.
bool isFileOrMissingIn(const FolderForWriting& folder, const QByteArray& name);

// Opens the folder's entry name as a lock file for reading and writing, made with the mode when
// missing (and given to the folder's owner as writeFileIn does). A link or anything but a regular
// file at the name is refused as by writeFileIn; never waits on a pipe. The descriptor
// (close-on-exec), -1 with the last error set.
int openLockFileIn(const FolderForWriting& folder, const QByteArray& name, mode_t mode);

}  // namespace platform
