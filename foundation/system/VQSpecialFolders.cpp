/*
 * Finds the shell, system and program folders, and reads and records the catalogue's personal data
 * folder. Folder lookups ask the platform layer or registry values, and most results pass through
 * StripTrailingPathDelimiters. The documents folder falls back to registry values and then to the
 * current folder's drive plus "\Personal". The personal data folder is read below
 * PersonalDirRootKey, so service mode changes where it is looked up, but it is always written
 * below HKEY_CURRENT_USER.
 */
#include "foundation/system/VQSpecialFolders.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQServiceTypes.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"
#include "foundation/system/vqInstRegistry.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemRoot.h"

namespace {

const QString kWindowsVersionKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");

// The drive a path starts with: "X:" or "\\server\share"; empty for any other path.
QString driveOf(const QString& path) {
  // "C:\Docs" gives "C:"; any path whose second character is a colon counts as a drive path.
  if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return path.left(2);
  if (path.startsWith(QLatin1String("\\\\"))) {
    const qsizetype server = path.indexOf(QLatin1Char('\\'), 2);
    // "\\server" with no further delimiter is returned whole; "\\srv\share\x" gives "\\srv\share".
    if (server < 0) return path;
    const qsizetype share = path.indexOf(QLatin1Char('\\'), server + 1);
    return share < 0 ? path : path.left(share);
  }
  return {};
}

// Looks the number up by name in SpecialFolders; 5, the table's own number for "Personal", is kept
// as a fallback.
int personalFolderId() {
  for (const TSpecialFolderInfo& folder : SpecialFolders)
    if (QStringView(folder.Name) == u"Personal") return folder.CSIDL;
  return 5;
}

}  // namespace

QString GetSpecialFolderPath(int csidl, bool /*create*/) {
  return StripTrailingPathDelimiters(platform::specialFolderPath(csidl));
}

QString GetPersonalFolder() {
  // The current folder supplies only the drive of the registry fallback.
  const QString reference = WideGetCurrentDir();
  QString folder;
  if (IsWin2000OrLater()) {
    folder = GetSpecialFolderPath(personalFolderId());
    // An empty shell answer falls through to the registry, so a result is produced even when the
    // platform knows no such folder.
    if (folder.isEmpty()) folder = PersonalFolderFromRegistry(reference);
  } else {
    folder = PersonalFolderFromRegistry(reference);
  }
  return StripTrailingPathDelimiters(folder);
}

QString PersonalFolderFromRegistry(const QString& referencePath) {
  const QString fallback = driveOf(referencePath) + QStringLiteral("\\Personal");
  const QString shellFolders = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  QString folder = RegReadString(2, shellFolders, QStringLiteral("Personal"), fallback);
  // The fallback is passed on both reads, so only a recorded empty value reaches the second key.
  if (folder.isEmpty()) {
    const QString userShellFolders =
        QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
    folder = RegReadString(2, userShellFolders, QStringLiteral("Personal"), fallback);
  }
  return folder;
}

QString GetProgramFilesDir() {
  const QString recorded = RegReadString(4, kWindowsVersionKey, QStringLiteral("ProgramFilesDir"), QString());
  return StripTrailingPathDelimiters(recorded.isEmpty() ? platform::programFilesFolder() : recorded);
}

QString GetCommonFilesDir() {
  // Computed on every call, even when "CommonFilesDir" is recorded.
  const QString fallback = GetProgramFilesDir() + QStringLiteral("/Common Files");
  return StripTrailingPathDelimiters(RegReadString(4, kWindowsVersionKey, QStringLiteral("CommonFilesDir"), fallback));
}

QString GetSystemDir() { return StripTrailingPathDelimiters(platform::systemFolder()); }

QString GetWindowsDir() { return StripTrailingPathDelimiters(platform::windowsFolder()); }

QString GetPersonalDataDir(const QString& defaultFolder, bool readRegistry) {
  // Without readRegistry the registry is never touched.
  if (!readRegistry) return defaultFolder;
  try {
    const QString recorded = ReadRegWideString(PersonalDirRootKey(), QString::fromUtf16(kPersonalDirKey),
                                               QString::fromUtf16(kPersonalDirValue), QString());
    // An empty recorded value counts as none, so the default is returned.
    if (!recorded.isEmpty()) return recorded;
  } catch (const Exception&) {
    // A value that is no string counts as none.
  }
  return defaultFolder;
}

void SetPersonalDataDirValue(const QString& folder) {
  const QString key = QString::fromUtf16(kPersonalDirKey);
  const QString name = QString::fromUtf16(kPersonalDirValue);
  try {
    if (folder.isEmpty()) {
      DeleteRegValueChecked(HKEY_CURRENT_USER, key, name);
    } else {
      RegSetDefaultValue(HKEY_CURRENT_USER, key, QString());
      WriteRegWideString(HKEY_CURRENT_USER, key, name, folder);
    }
  } catch (const Exception&) {
    // The personal data folder is a convenience for the catalogue; failing to record it is no
    // reason to stop an installation.
  }
}

void StorePersonalDataDir(const QString& folder, bool force) {
  // The comparison is against the stripped documents folder, so "C:\Docs\" differs from "C:\Docs"
  // and is recorded.
  if (force || WideUpperCase(folder) != WideUpperCase(GetPersonalFolder())) SetPersonalDataDirValue(folder);
}
