#include "platform/PrivateFolder.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

bool isPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & kOthersBits) == 0;
}

// Whether nobody but this user and root can move an entry of the folder away and put another in
// its place: the folder is theirs, and either nobody else may write to it or it is sticky (only
// an entry's owner may then rename or remove it).
bool keepsEntriesInPlace(const struct stat& folder) {
  if (folder.st_uid != ::geteuid() && folder.st_uid != 0) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

// The path's bytes without trailing delimiters, which would make the kernel follow a link at
// its end.
QByteArray withoutTrailingDelimiters(const QString& path) {
  QByteArray native = nativeName(path);
  while (native.size() > 1 && native.endsWith('/')) native.chop(1);
  return native;
}

// A path split into its folder and its last name.
struct PathParts {
  QByteArray folder;
  QByteArray name;
};
PathParts partsOf(const QString& path) {
  const QByteArray native = withoutTrailingDelimiters(path);
  return {folderOf(native), native.mid(native.lastIndexOf('/') + 1)};
}

// Removes everything the folder holds, each entry by its name; links are removed, not entered.
bool clearFolder(const OpenFolder& folder) {
  bool cleared = true;
  DirectorySearch search(folder, QStringLiteral("*"), kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  if (!search.isValid()) return false;
  while (const auto entry = search.next()) {
    if (entry->nativeName == "." || entry->nativeName == "..") continue;
    const bool realFolder = (entry->attributes & kAttributeDirectory) != 0 && (entry->attributes & kAttributeReparsePoint) == 0;
    if (realFolder) {
      const OpenFolder sub = folder.subFolder(entry->nativeName);
      // A folder of ours without the write bit (copied from a medium) is emptied all the same.
      if (sub.isOpen()) ::fchmod(sub.handle(), S_IRWXU);
      cleared = sub.isOpen() && clearFolder(sub) && cleared;
      cleared = folder.removeFolder(entry->nativeName) && cleared;
    } else {
      cleared = folder.deleteFile(entry->nativeName) && cleared;
    }
  }
  return cleared;
}

}  // namespace

QString createPrivateFolder(const QString& parent, const QString& name) {
  const QByteArray base = QFile::encodeName(name);
  if (base.isEmpty() || base == "." || base == ".." || base.contains('/')) return failWith(EINVAL), QString();
  const OpenFolder folder = OpenFolder::open(parent);
  if (!folder.isOpen()) return {};
  struct stat st {};
  if (::fstat(folder.handle(), &st) != 0) return failWithErrno(), QString();
  if (!keepsEntriesInPlace(st)) return failWith(EACCES), QString();
  // mkdir never follows a link nor takes an existing folder: what it makes is new and ours.
  QByteArray made = base;
  bool created = ::mkdirat(folder.handle(), made.constData(), S_IRWXU) == 0;
  for (int attempt = 0; !created && errno == EEXIST && attempt < 100; ++attempt) {
    made = base + '.' + randomNameEnding();
    created = ::mkdirat(folder.handle(), made.constData(), S_IRWXU) == 0;
  }
  if (!created) return failWithErrno(), QString();
  // The umask may have taken bits from the owner; it never adds any for others.
  const OpenFolder own = folder.subFolder(made);
  if (!own.isOpen() || ::fchmod(own.handle(), S_IRWXU) != 0) {
    const Error error = own.isOpen() ? Error::fromCode(errno) : lastError();
    folder.removeFolder(made);
    setLastError(error);
    return {};
  }
  QString folderPath = toFileSystemPath(parent);
  while (folderPath.endsWith(QLatin1Char('/'))) folderPath.chop(1);
  return folderPath + QLatin1Char('/') + QFile::decodeName(made);
}

bool isPrivateFolderName(QByteArrayView folderName, QByteArrayView name) {
  return folderName == name || (folderName.size() == name.size() + 7 && folderName.startsWith(name) &&
                                hasTemporaryEnding(folderName, "."));
}

bool isPrivateFolder(const QString& path) {
  struct stat st {};
  const QByteArray native = withoutTrailingDelimiters(path);
  return !native.isEmpty() && ::lstat(native.constData(), &st) == 0 && isPrivate(st);
}

bool removePrivateFolder(const QString& path) {
  const PathParts parts = partsOf(path);
  if (parts.name.isEmpty() || parts.name == "." || parts.name == "..") return failWith(EINVAL);
  const OpenFolder parent = OpenFolder::open(QFile::decodeName(parts.folder));
  // Opened by its name without following a link: a link in its place is refused, not entered.
  const OpenFolder folder = parent.subFolder(parts.name);
  if (!folder.isOpen()) return false;
  struct stat opened {};
  if (::fstat(folder.handle(), &opened) != 0) return failWithErrno();
  if (!isPrivate(opened)) return failWith(EACCES);
  if (!clearFolder(folder)) return false;
  struct stat named {};
  if (::fstatat(parent.handle(), parts.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) return failWithErrno();
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return failWith(ENOENT);
  return parent.removeFolder(parts.name);
}

}  // namespace platform
