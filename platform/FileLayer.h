#pragma once
// The file services of the Windows design over POSIX: opening with access, share mode and
// creation disposition, deleting, renaming, copying, folders, attributes and folder searches.
//
// Share modes are advisory flock locks taken on every open: deny-write takes a shared lock,
// exclusive access an exclusive lock, deny-none takes none. An open whose lock conflicts with a
// lock another open holds (in this or another process) fails with a sharing violation, as do a
// delete or a rename of a file that someone holds locked. The locks bind the system's own
// processes, which is all the design relies on.
//
// The read-only attribute is the absence of every write bit in a file's mode: a write open, a
// delete and a copy onto such a file fail with EACCES even for root.
//
// Paths may use "\" or "/"; they are converted here (PathConvention.h). Every routine records
// its failure in the thread's last error (LastError.h) and never throws.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

struct timespec;

namespace platform {

enum class FileAccess { Read, Write, ReadWrite };
enum class FileShare { DenyNone, DenyWrite, Exclusive };
enum class FileCreation {
  OpenExisting,  // fails when the file is missing
  OpenAlways,    // opens, or creates an empty file
  CreateAlways,  // creates, or empties an existing file once its lock is held
  CreateNew,     // fails when the file exists
};

// Windows file attributes as the system tests them.
inline constexpr int kAttributeReadOnly = 0x01;
inline constexpr int kAttributeHidden = 0x02;
inline constexpr int kAttributeSystem = 0x04;
inline constexpr int kAttributeDirectory = 0x10;
inline constexpr int kAttributeArchive = 0x20;
// A symbolic link, reported besides the attributes of what it points to (as Windows marks its
// links and junctions): whoever walks a tree tells a linked folder from a folder of the tree.
inline constexpr int kAttributeReparsePoint = 0x400;

// An open file: owns its descriptor and, with it, its share lock.
class File {
 public:
  File() = default;
  ~File() { close(); }
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens path; on failure the result is not open and the last error tells why (ENOENT,
  // EACCES, EISDIR, kErrorSharingViolation, ...). A file created here gets mode 0666 less the
  // umask.
  static File open(const QString& path, FileAccess access, FileShare share, FileCreation creation);
  // Opens an existing file for reading only when it is a regular file (a link to one counts). A
  // pipe, a device or a socket is refused with kErrorNotRegularFile, a folder with EISDIR, and
  // the open never waits on any of them: for the files a medium or an archive names, which may be
  // anything, where a plain open of a pipe without a writer waits for ever.
  static File openRegular(const QString& path, FileShare share = FileShare::DenyNone);

  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  void close();

  // Read and write move up to count bytes and return how many moved, -1 on an error.
  qint64 read(void* buffer, qint64 count);
  qint64 write(const void* buffer, qint64 count);
  // Where a seek counts from.
  enum class SeekFrom { Beginning, Current, End };
  // Moves the file position; the new position or -1.
  qint64 seek(qint64 offset, SeekFrom from);
  qint64 size() const;
  bool resize(qint64 newSize);
  // Forces the written bytes to the disk.
  bool sync();

 private:
  friend class OpenFolder;
  friend class PendingFile;
  explicit File(int fd) : fd_(fd) {}
  // open, for a name relative to the folder open as dirFd (AT_FDCWD: the current folder), with
  // further open flags.
  static File openAt(int dirFd, const QByteArray& native, FileAccess access, FileShare share, FileCreation creation,
                     int extraFlags);
  int fd_ = -1;
};

// A file's modification time to the millisecond, made a QDateTime in local time only where it is
// used: that conversion looks at the time zone every time, which costs more than looking at the
// file, and most looks at a file never need its time.
struct FileTime {
  qint64 msecsSinceEpoch = 0;
  bool valid = false;
  operator QDateTime() const { return valid ? QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch) : QDateTime(); }
  friend bool operator==(const FileTime&, const FileTime&) = default;
  friend bool operator==(const FileTime& time, const QDateTime& other) { return QDateTime(time) == other; }
  friend bool operator>(const FileTime& a, const FileTime& b) {
    return a.valid != b.valid ? a.valid : a.msecsSinceEpoch > b.msecsSinceEpoch;
  }
};

// What a path names. Links are followed.
struct FileStatus {
  bool isDirectory = false;
  bool isRegular = false;
  qint64 size = 0;
  FileTime lastWrite;
  uint mode = 0;        // permission bits
  int attributes = 0;   // kAttribute... bits
};
std::optional<FileStatus> fileStatus(const QString& path);
// Whether path (trailing delimiters ignored) is a symbolic link, whatever it points to.
bool isSymbolicLink(const QString& path);
// The Windows attributes of path, -1 when it does not exist.
int fileAttributes(const QString& path);
// Sets or clears the read-only attribute: clears every write bit, or gives the owner the write
// bit back.
bool setReadOnly(const QString& path, bool readOnly);
bool setLastWriteTime(const QString& path, const QDateTime& time);

// Deletes a file (not a folder); a link goes itself, never what it points to. Fails for a
// read-only file and for a file held locked.
bool deleteFile(const QString& path);
// Renames a file or folder. Never replaces an existing target (EEXIST); moves a file across file
// systems by copying it. Fails for a file held locked.
bool renameFile(const QString& oldPath, const QString& newPath);
// Gives an existing file a further name (a hard link) on the same file system. Never replaces an
// existing name; fails where the file system has no such links.
bool linkFile(const QString& existing, const QString& newName);
// Renames a file over an existing one in one step, both on the same file system: the target names
// its old file or the new one at every moment, never none. Fails for a target held locked.
bool renameOver(const QString& source, const QString& target);
// Copies a file's content and modification time, with the mode a PendingFile commit gives.
// Unless failIfExists, an existing target is replaced; it must not be read-only or held locked.
// The target is written under a temporary name and renamed into place (a PendingFile), so it is
// never seen half-written.
bool copyFile(const QString& source, const QString& target, bool failIfExists);

// A folder held open, whose entries are worked on by their names. Every routine takes one name
// of an entry of this very folder (never "", ".", ".." nor a name holding "/": EINVAL), as the
// bytes the folder lists, with no conversion of "\": so nothing done through the folder can
// reach outside it, whatever its entries are called, and a folder renamed or replaced by a
// link meanwhile cannot lead it elsewhere. A tree walked folder by folder this way stays the
// tree it was given.
class OpenFolder {
 public:
  OpenFolder() = default;
  ~OpenFolder() { close(); }
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // Opens the folder a path names; links on the way are followed, as the path is the caller's
  // own. Not open on failure (ENOENT, ENOTDIR, EACCES).
  static OpenFolder open(const QString& path);
  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }

  // Opens the folder a path names for work that other users' folders must not steer: a link on
  // the way is followed only where root made it in a folder only root may change (a system's own
  // links, as /var/run); any other is refused (ELOOP), even one pointing to a folder. An absolute
  // path only.
  static OpenFolder openFollowingRootsLinks(const QString& path);
  // A sub-folder; a link is refused (ELOOP or ENOTDIR), even one that points to a folder.
  OpenFolder subFolder(const QByteArray& name) const;
  // The names of the folder's entries ("." and ".." left out), as it holds them now.
  QList<QByteArray> entryNames() const;
  // subFolder, created first when missing (with the mode, less the umask).
  OpenFolder makeSubFolder(const QByteArray& name, uint mode = 0777) const;
  // What the entry is; with followLink what a link points to, else the link itself.
  std::optional<FileStatus> entryStatus(const QByteArray& name, bool followLink) const;
  // Opens an existing file as File::open does; a link is followed only with followLink.
  File openFile(const QByteArray& name, FileAccess access, FileShare share, bool followLink) const;
  // deleteFile and removeDirectory of an entry.
  bool deleteFile(const QByteArray& name) const;
  bool removeFolder(const QByteArray& name) const;
  // Whether the open file lies in this folder or below it, as the file system names both now.
  bool holds(const File& file) const;
  // Removes the temporary files of dead copies in this folder now, once per handle, as the first
  // PendingFile made through it otherwise does. Whoever hands the folder to other threads that
  // make PendingFiles in it calls this first.
  void clearDeadCopies() const;

 private:
  friend class PendingFile;
  explicit OpenFolder(int fd) : fd_(fd) {}
  void close();
  int fd_ = -1;
  // Whether the temporary files of dead copies have been cleared away through this handle.
  mutable bool copiesSwept_ = false;
};

// A file that replaces its target only once it is complete: it is written under a temporary name
// ".<name>.copy.XXXXXX" in the target's folder and renamed over the target by commit, so an
// interrupted writer (a failure, a killed process) leaves the earlier file whole. A new file (no
// target yet) is written without any name where the file system allows (O_TMPFILE) and linked to
// its name by commit: nothing is seen of it before, and an interrupted writer leaves nothing; a
// file that takes the name meanwhile is replaced (or refuses the commit, as below). The temporary
// file stays locked while its writer lives (TemporaryFiles.h); the first PendingFile made in a
// folder through one OpenFolder, or by path the first in this process, removes those whose
// writers died. An existing
// target is held with an exclusive share lock from create to commit: a read-only target, a
// folder and a file held by someone else refuse the create. A target that is a link is replaced
// by the new file; what it points to is never written.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { discard(); }
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Prepares the replacement of target; not open on failure (the last error tells why). The
  // target's folder must exist. Without replaceExisting an existing target refuses the create
  // (EEXIST), and so does a target that appears before the commit.
  static PendingFile create(const QString& target, bool replaceExisting = true);
  // The same for the entry name of an open folder.
  static PendingFile create(const OpenFolder& folder, const QByteArray& name, bool replaceExisting = true);
  bool isOpen() const { return fd_ >= 0; }

  // Appends up to count bytes; the bytes written, -1 on an error.
  qint64 write(const void* buffer, qint64 count);
  // Appends up to count bytes read from the source's position, in the kernel where the file
  // systems allow it, else through a buffer of at most 1 MiB. The bytes moved (0 at the end of the
  // source), -1 on an error; readFailed tells whether the source or this file failed.
  qint64 copyFrom(File& source, qint64 count, bool& readFailed);
  // Reserves room for size bytes without changing the file's size, so that the file system can
  // lay the copy out in one piece; where it cannot, nothing happens.
  void preallocate(qint64 size);
  // Gives the file the source's modification time (to the nanosecond) and its mode, and renames
  // it over the target. The mode: 0644, or 0755 when the source is executable, without the read
  // and execute bits for group and others that the source lacks, so a copy is never open to more
  // users than its source (a medium's read-only modes are not kept).
  bool commit(const File& source);
  // commit for a file that has no source on disk (unpacked from an archive): the mode commit
  // gives for a source of sourceMode's permission bits, and the given modification time (none:
  // the time of the write).
  bool commit(const std::optional<QDateTime>& lastWrite, unsigned sourceMode = 0644);
  // The two halves of commit(source), for a file written on one thread and put in place on
  // another: settle gives the file the source's mode and time (the source may be closed after
  // it), commit() renames the settled file over the target. A failed settle discards the file.
  bool settle(const File& source);
  bool commit();
  // Removes the temporary file; the target stays as it was.
  void discard();

 private:
  // Sets mode and time, then renames over the target.
  bool commitAs(unsigned mode, const struct timespec& lastWrite);
  // commit() for a file without a name: links it to the target's name.
  bool commitAnonymous();
  bool settleAs(unsigned mode, const struct timespec& lastWrite);
  int fd_ = -1;
  int folderFd_ = -1;
  QByteArray temporary_;  // names in the folder
  QByteArray target_;
  File heldTarget_;
  QByteArray buffer_;  // for copies the kernel cannot do
  bool kernelCopy_ = true;
  bool replaceExisting_ = true;
  int linkWay_ = 0;  // how a file without a name is linked to its name; 0: it has a name
  bool settled_ = false;
};
// Creates one folder (its parent must exist); EEXIST when something of that name exists.
bool createDirectory(const QString& path);
// Removes an empty folder.
bool removeDirectory(const QString& path);
// The process's current folder; empty on failure.
QString currentDirectory();
// The absolute form of path: joined to the current folder when relative, "." and ".." removed,
// links not resolved.
QString absolutePath(const QString& path);

// One entry of a folder search.
struct DirectoryEntry {
  QString name;
  QByteArray nativeName;  // the name's bytes as the folder lists them
  qint64 size = 0;
  FileTime lastWrite;
  int attributes = 0;
};

// A search of one folder for the names matching a Windows mask (PathConvention.h). Entries come
// in the order of their upper-cased names (each UTF-16 unit upper-cased, then compared by code
// unit, as NTFS orders a folder; names equal so are ordered as written), "." and ".." first as
// Windows lists them in a folder. A symbolic link has kAttributeReparsePoint besides the
// attributes of its target.
// An entry whose attributes include hidden, system or directory is left out unless the filter
// holds that attribute. A dot-name is a normal name (Linux has no hidden attribute); sockets,
// pipes and devices count as system entries.
class DirectorySearch {
 public:
  // Lists folder; the last error is ENOENT/ENOTDIR when the folder is missing.
  DirectorySearch(const QString& folder, const QString& mask, int attributeFilter);
  // Lists an open folder; not valid when it is not open.
  DirectorySearch(const OpenFolder& folder, const QString& mask, int attributeFilter);
  // The next entry, or nullopt (last error ENOENT) when no entry is left.
  std::optional<DirectoryEntry> next();
  // Whether the folder could be listed.
  bool isValid() const { return valid_; }

 private:
  QList<DirectoryEntry> entries_;
  qsizetype index_ = 0;
  bool valid_ = false;
};

}  // namespace platform
