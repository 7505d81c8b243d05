/*
 * Maps the wide file routines onto the platform file layer and does the path-text work itself.
 * lastDelimiter is shared by the path splitters, the folder creation and the search: it finds the
 * last "\" or "/" or the ':' of a leading drive letter. WideFindFirst opens a
 * platform::DirectorySearch and keeps it in the search record, WideFindNext reads one entry from
 * it into the record, and WideFindClose releases it. WideFindFirst closes the record itself when
 * it fails.
 */
#include "foundation/base/_4UniFiles.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <cerrno>

namespace {

// Only a ':' at index 1 after a letter counts as a drive, so "C:x" has one and "ab:c" has none; i
// == 1 is tested first, so index -1 is never read.
bool isDriveColon(const QString& path, qsizetype i) {
  return i == 1 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// Index of the last delimiter of path, -1 when it has none.
qsizetype lastDelimiter(const QString& path) {
  // Scans from the end, so the result is the last delimiter, and a drive colon counts only when no
  // "\" or "/" follows it.
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (platform::isPathDelimiter(path.at(i)) || isDriveColon(path, i)) return i;
  return -1;
}

QString withoutTrailingDelimiters(QString path) {
  while (!path.isEmpty() && platform::isPathDelimiter(path.back())) path.chop(1);
  return path;
}

}  // namespace

bool WideForceDirectories(const QString& folder) {
  if (folder.isEmpty()) throw ETntGeneralError(QStringLiteral("Verzeichnis kann nicht erstellt werden"));
  const QString dir = withoutTrailingDelimiters(folder);
  if (dir.isEmpty() || WideDirectoryExists(dir)) return true;  // "/" or an existing folder
  // Example "C:\a\b": the last delimiter is the backslash at 4, so "C:\a" is created first, and
  // that needs "C:" to exist already, else the whole call fails; "/a" has its delimiter at 0 and
  // goes straight to creation.
  const qsizetype delimiter = lastDelimiter(dir);
  if (delimiter > 0 && !isDriveColon(dir, delimiter)) {
    if (!WideForceDirectories(dir.left(delimiter))) return false;
  } else if (isDriveColon(dir, delimiter) && delimiter == dir.size() - 1) {
    return false;  // a Windows drive of its own ("C:") does not exist here
  }
  // Another process may create the folder at the same moment; what counts is that it exists.
  return platform::createDirectory(dir) || WideDirectoryExists(dir);
}

bool WideDeleteFile(const QString& fileName) { return platform::deleteFile(fileName); }

bool WideRemoveDir(const QString& folder) { return platform::removeDirectory(folder); }

bool WideRenameFile(const QString& oldName, const QString& newName) { return platform::renameFile(oldName, newName); }

bool WideCopyFile(const QString& source, const QString& target, bool failIfExists) {
  return platform::copyFile(source, target, failIfExists);
}

int WideFileGetAttr(const QString& fileName) { return platform::fileAttributes(fileName); }

bool WideDirectoryExists(const QString& name) {
  const int attributes = WideFileGetAttr(name);
  return attributes != -1 && (attributes & faDirectory) != 0;
}

platform::File WideFileCreate(const QString& fileName) {
  return platform::File::open(fileName, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                              platform::FileCreation::CreateAlways);
}

QString WideExpandFileName(const QString& fileName) { return platform::absolutePath(fileName); }

QString WideExtractFileDir(const QString& path) {
  // Examples: "C:\dir\f" gives "C:\dir", "C:\f" keeps the root "C:\", "/f" gives "/", and "f"
  // gives an empty text because i is -1.
  const qsizetype i = lastDelimiter(path);
  if (i > 0 && platform::isPathDelimiter(path.at(i)) && !platform::isPathDelimiter(path.at(i - 1)) &&
      !isDriveColon(path, i - 1))
    return path.left(i);
  return path.left(i + 1);
}

QString WideExtractFileName(const QString& path) { return path.mid(lastDelimiter(path) + 1); }

QString WideExtractFileExt(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot before the last delimiter belongs to a folder name, so "a.b\c" has no extension; with no
  // dot, -1 is never greater than lastDelimiter.
  return dot > lastDelimiter(path) ? path.mid(dot) : QString();
}

QString ExtractFileDrive(const QString& path) {
  if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) return path.left(2);
  if (!path.startsWith(QLatin1String("\\\\"))) return {};
  // In "\\srv\share\x" the server ends at the backslash at 5 and the share at the one at 11,
  // giving "\\srv\share".
  const qsizetype server = path.indexOf(QLatin1Char('\\'), 2);
  if (server < 0) return path;
  const qsizetype share = path.indexOf(QLatin1Char('\\'), server + 1);
  return share < 0 ? path : path.left(share);
}

QString WideGetCurrentDir() { return platform::currentDirectory(); }

int WideFindFirst(const QString& pattern, int attributes, TSearchRecW& searchRec) {
  const qsizetype delimiter = lastDelimiter(pattern);
  // The folder keeps its trailing delimiter and the rest of the pattern is the mask, e.g.
  // "dir\*.txt" searches "dir\" for "*.txt".
  const QString folder = delimiter < 0 ? QStringLiteral(".") : pattern.left(delimiter + 1);
  // ExcludeAttr holds those of the hidden, system, volume and directory bits that attributes does
  // not ask for.
  searchRec.ExcludeAttr = ~attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
  searchRec.FindHandle =
      std::make_shared<platform::DirectorySearch>(folder, pattern.mid(delimiter + 1), attributes);
  if (!searchRec.FindHandle->isValid()) {
    // The error code is taken before the handle is released, and the record is left without a
    // handle.
    const int error = platform::lastError().code;
    searchRec.FindHandle.reset();
    return error;
  }
  const int result = WideFindNext(searchRec);
  // A first WideFindNext that finds nothing closes the record, so the caller only needs to close
  // after success.
  if (result != 0) WideFindClose(searchRec);
  return result;
}

int WideFindNext(TSearchRecW& searchRec) {
  // Without a handle, the platform's last error is set to EBADF and EBADF is returned, so this
  // failure looks like any other failed search.
  if (!searchRec.FindHandle) return platform::failWith(EBADF), EBADF;
  const auto entry = searchRec.FindHandle->next();
  if (!entry) return platform::lastError().code;
  searchRec.Name = entry->name;
  searchRec.Size = entry->size;
  searchRec.Attr = entry->attributes;
  searchRec.TimeStamp = entry->lastWrite;
  return 0;
}

void WideFindClose(TSearchRecW& searchRec) { searchRec.FindHandle.reset(); }
