/*
 * Makes, recognizes and removes the installer's own folders in the installer temporary folder.
 * Removal goes through IsInstallTempFolder first, so a folder is removed only while it still
 * passes every check made there.
 */
#include "installer/base/InstallTempFolder.h"

#include "foundation/system/_4Files.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

QString MakeInstallTempFolder(const char* name) {
  const QString temp = StripTrailingPathDelimiters(GetInstallTempDir());
  // The comma expression sets the last error to ENOENT before returning an empty path, so callers
  // see the usual failure signal.
  if (temp.isEmpty()) return platform::failWith(ENOENT), QString();
  return platform::createPrivateFolder(temp, QLatin1String(name));
}

bool IsInstallTempFolder(const QString& folder, const char* name) {
  const QString temp = QDir::cleanPath(platform::toFileSystemPath(StripTrailingPathDelimiters(GetInstallTempDir())));
  const QString path = QDir::cleanPath(platform::toFileSystemPath(folder));
  const QFileInfo info(path);
  // info.path() is the cleaned parent, so only a folder directly inside the temporary folder
  // passes; temp/a/b fails.
  if (temp.isEmpty() || !path.startsWith(QLatin1Char('/')) || info.path() != temp) return false;
  if (!platform::isPrivateFolderName(QFile::encodeName(info.fileName()), name)) return false;
  // The canonical path differs when the folder or any folder above it is a link: what lies there
  // is not what the name says.
  return platform::isPrivateFolder(path) && info.canonicalFilePath() == path;
}

bool RemoveInstallTempFolder(const QString& folder, const char* name) {
  return IsInstallTempFolder(folder, name) &&
         platform::removePrivateFolder(QDir::cleanPath(platform::toFileSystemPath(folder)));
}
