/*
 * Records what an installation leaves for its removal and decides whether a file of the medium is
 * copied over the installed one. Log lists are read back either from a version-2 list value or
 * from numbered values. The uninstall entry is built as one batch of registry writes below
 * HKEY_LOCAL_MACHINE, and it is removed value by value before its key. The routines that remove or
 * match entries, or keep the per-user language, swallow registry exceptions, while writing the
 * entry lets failures raise. Copy decisions use the version text for programs and size and date
 * for other files.
 */
#include "installer/base/inst_UninstallLog.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/base/_4XML.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_CLASSES.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace {

// Lists lie below the log's root: "Files" becomes "\Files", under which its Count, Values or F0...
// are read.
QString ListKey(const QString& name) { return QStringLiteral("\\") + name; }

// For example, the entry "Product" becomes kUninstallRootKey followed by "\Product".
QString EntryKey(const QString& entryName) {
  return QString::fromUtf16(kUninstallRootKey) + QStringLiteral("\\") + entryName;
}

// The list's own key is no entry: removing or matching it would touch every installed program.
bool IsEntryName(const QString& entryName) {
  // The comparison ignores case, so "UNINSTALL" is refused as well.
  return !entryName.isEmpty() && entryName.compare(QStringLiteral("Uninstall"), Qt::CaseInsensitive) != 0;
}

}  // namespace

// ---- The uninstall log ------------------------------------------------------------------------

void ReadUninstallLogList(TOrlConfigXML* log, const QString& name, QStringList& list) {
  if (log == nullptr) return;
  // A batch would write the whole log back at its end, for a read: a large log costs its size
  // and a sync each time. The file as it is now is read instead.
  if (!log->Caching()) log->Reload();
  list.clear();
  // Without a Count attribute this is -1, so the numbered loop below runs zero times and the list
  // stays empty; a version-2 log does not use the count.
  const int count = log->ReadAttributeInt(ListKey(name), QStringLiteral("Count"), -1);
  // The version attribute sits on the root itself (empty key); a log without it reads -1 and takes
  // the numbered form.
  if (log->ReadAttributeInt(QString(), QStringLiteral("ULogVersion"), -1) >= 2) {
    QStringList items;
    QString status;
    // The status the read reports is not looked at.
    log->ReadList(ListKey(name) + QStringLiteral("\\Values"), items, status);
    list.append(items);
  } else {
    // With Count 3 this reads \Files\F0, F1 and F2; a missing value adds an empty text, so the
    // list always has count items.
    for (int index = 0; index < count; ++index)
      list.append(log->ReadString(ListKey(name) + QStringLiteral("\\F") + QString::number(index), QString()));
  }
}

void WriteUninstallLogValue(TOrlConfigXML* log, const QString& key, const QString& value, const QString& user) {
  if (log == nullptr) return;
  log->WriteString(key, value);
  // An empty user writes no attribute at all.
  if (!user.isEmpty()) log->WriteAttribute(key, QStringLiteral("User"), user);
}

// ---- The uninstall entry ----------------------------------------------------------------------

quint32 EstimatedSizeKb(qint64 bytes) {
  // Zero or negative byte counts give 0 kilobytes.
  if (bytes <= 0) return 0;
  // Shifting by 10 divides by 1024 and rounds down, so 5000 bytes give 4; anything beyond 32 bits
  // is capped at 0xFFFFFFFF.
  return quint32(std::min<qint64>(bytes >> 10, qint64(0xFFFFFFFFu)));
}

void WriteUninstallEntry(const QString& entryName, const QString& displayName, const QString& uninstallCommand,
                         const QString& sourceFolder, const QString& displayVersion, const QString& comment,
                         const QString& iconPath, const QString& versionText, const QString& productId) {
  const QString root = QString::fromUtf16(kUninstallRootKey);
  const QString key = EntryKey(entryName);

  QStringList files;
  QList<qint64> sizes;
  const QString instDir = GetInstDir();
  // When INSTDIR is empty or only delimiters, nothing is searched and the total stays 0.
  if (!StripTrailingPathDelimiters(instDir).isEmpty()) FindFilesAndSizesW(files, sizes, instDir, QStringLiteral("*"));
  qint64 total = 0;
  // A negative size counts as 0, so it cannot lower the total.
  for (const qint64 size : sizes) total += std::max<qint64>(size, 0);

  // The entry goes into the store in one write: a run killed on the way leaves the whole entry
  // or none, and the store is not rewritten once a value.
  namespace reg = platform::registry;
  // The empty default values of the list key and the entry key come first in the batch, ahead of
  // the entry's named values.
  QList<reg::ValueWrite> writes = {{root, QString(), reg::Value::fromString(QString())},
                                   {key, QString(), reg::Value::fromString(QString())}};
  const auto text = [&](const char16_t* name, const QString& value) {
    writes.append({key, QString::fromUtf16(name), reg::Value::fromString(value)});
  };
  const auto number = [&](const char16_t* name, quint32 value) {
    writes.append({key, QString::fromUtf16(name), reg::Value::fromDWord(value)});
  };
  text(u"UnInstallString", uninstallCommand);
  // This is the folder of the uninstall command without a trailing delimiter;
  // UninstallEntryMatches compares a folder against this value.
  text(u"InstallLocation", StripTrailingPathDelimiters(WideExtractFileDir(uninstallCommand)));
  text(u"InstallSource", StripTrailingPathDelimiters(sourceFolder));
  text(u"Publisher", GetUninstPublisher());
  number(u"Version", quint32(HexTextToInt(versionText)));
  // The major version comes from the first two characters of versionText, the minor from the next
  // two, and Version from the whole text.
  number(u"VersionMajor", quint32(HexTextToInt(versionText.mid(0, 2))));
  number(u"VersionMinor", quint32(HexTextToInt(versionText.mid(2, 2))));
  number(u"Language", 1033);
  text(u"DisplayName", displayName);
  text(u"DisplayVersion", displayVersion);
  text(u"Comments", comment);
  text(u"DisplayIcon", iconPath);
  text(u"URLInfoAbout", GetUninstSupportLink());
  text(u"URLUpdateInfo", GetUninstUpdateLink());
  number(u"EstimatedSize", EstimatedSizeKb(total));
  text(u"ProductID", productId);
  text(u"HelpLink", GetUninstHelpLink());
  text(u"HelpTelephone", GetUninstHelpPhone());
  text(u"Contact", GetUninstContact());
  WriteRegValues(HKEY_LOCAL_MACHINE, writes);
}

void RemoveUninstallEntry(const QString& entryName) {
  if (!IsEntryName(entryName)) return;
  const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + entryName;
  try {
    // An absent key means there is nothing to delete, so no value is touched.
    if (!RegKeyPresent(HKEY_LOCAL_MACHINE, key)) return;
    static constexpr std::array<const char16_t*, 16> kValues = {
        u"Publisher",     u"DisplayVersion", u"Comments",     u"DisplayIcon",   u"UnInstallString", u"InstallLocation",
        u"InstallSource", u"HelpTelephone",  u"DisplayName",  u"ProductID",     u"Version",         u"MajorVersion",
        u"MinorVersion",  u"VersionMajor",   u"VersionMinor", u"Language"};
    // Both spellings (MajorVersion and VersionMajor) are deleted. The first failure jumps to the
    // catch and leaves the remaining values and the key in place.
    for (const char16_t* value : kValues) DeleteRegValueChecked(HKEY_LOCAL_MACHINE, key, QString::fromUtf16(value));
    RegRemoveKey(HKEY_LOCAL_MACHINE, key);
  } catch (const std::exception&) {
  }
}

bool UninstallEntryMatches(const QString& entryName, const QString& folder) {
  if (!IsEntryName(entryName)) return false;
  try {
    const QString key = EntryKey(entryName);
    if (!RegKeyPresent(HKEY_LOCAL_MACHINE, key)) return false;
    const QString location = ReadRegWideString(HKEY_LOCAL_MACHINE, key, QStringLiteral("InstallLocation"), QString());
    // Letter case is ignored, but a trailing delimiter is not: "C:\App" and "C:\App\" do not
    // match.
    return WideUpperCase(location) == WideUpperCase(folder);
  } catch (const std::exception&) {
    // Any registry failure counts as no match.
    return false;
  }
}

// ---- Language -----------------------------------------------------------------------------------

void WriteLanguageSetting(const QString& key, const QString& languageCode) {
  // Without a key or a code nothing is written.
  if (key.isEmpty() || languageCode.isEmpty()) return;
  try {
    // ReadLanguageSetting reads the same place: value "Akt.Sprache" in key\Sprache of the current
    // user.
    WriteRegWideString(HKEY_CURRENT_USER, key + QStringLiteral("\\Sprache"), QStringLiteral("Akt.Sprache"),
                       languageCode);
  } catch (const std::exception&) {
  }
}

QString ReadLanguageSetting(const QString& key) {
  if (key.isEmpty()) return {};
  try {
    return ReadRegWideString(HKEY_CURRENT_USER, key + QStringLiteral("\\Sprache"), QStringLiteral("Akt.Sprache"),
                             QString());
  } catch (const std::exception&) {
    // A failed read gives the same empty result as an unset value.
    return {};
  }
}

QString GetProductRegistryKey() {
  struct Row {
    const char16_t* code;
    const char16_t* key;
  };
  // The maker's authoring products, by the code the medium's configuration names.
  static constexpr std::array<Row, 3> kProducts = {{{u"VD", u"SOFTWARE\\Korvane\\Veldra"},
                                                    {u"VS", u"SOFTWARE\\Korvane\\Veldra Studio"},
                                                    {u"VR", u"SOFTWARE\\Korvane\\Veldra Redaktion"}}};
  const QString productId = GetProductId();
  if (productId.isEmpty()) return {};
  for (const Row& row : kProducts)
    if (productId == QString::fromUtf16(row.code)) return QString::fromUtf16(row.key);
  return {};
}

// ---- Compare ------------------------------------------------------------------------------------

bool FileSizesEqual(const QString& first, const QString& second) {
  return WideFileSize(first) == WideFileSize(second);
}

bool FileDatesEqual(const QString& first, const QString& second) {
  QDateTime a;
  QDateTime b;
  const bool hasA = WideFileAge(first, a);
  const bool hasB = WideFileAge(second, b);
  // Two missing dates count as equal, one missing counts as different, and two present dates must
  // be identical.
  return hasA == hasB && (!hasA || a == b);
}

quint8 CompareFileForCopy(const QString& source, const QString& target, bool byVersion) {
  try {
    const QString ext = WideUpperCase(WideExtractFileExt(source));
    // The extension is upper-cased, so ".exe" matches; DLLs are judged by version only with
    // byVersion.
    const bool versioned = ext == QStringLiteral(".EXE") || ext == QStringLiteral(".OCX") ||
                           (byVersion && ext == QStringLiteral(".DLL"));
    // A missing target is decided before either file's version, size or date is read.
    if (!WideFileExists(target)) return kCompareTargetMissing;
    const bool sameFile = FileSizesEqual(source, target) && FileDatesEqual(source, target);
    if (versioned) {
      QString sourceVersion = GetFileVersionText(source);
      QString targetVersion = GetFileVersionText(target);
      // If either version cannot be read, the file is copied.
      if (sourceVersion.isEmpty() || targetVersion.isEmpty()) return kCompareDiffers;
      for (QString* version : {&sourceVersion, &targetVersion}) {
        version->remove(QLatin1Char('.'));
        version->remove(QLatin1Char(','));
      }
      // Compared as texts, as the installed base has always been judged: "51010" is lower than
      // "5109", so such a file is copied anyway (result 1), never refused as older.
      const int order = sourceVersion.compare(targetVersion);
      // Equal versions skip the copy only when size and date match too.
      if (order == 0) return sameFile ? kCompareSame : kCompareDiffers;
      // A lower source text gives kCompareDiffers and a higher one gives kCompareSourceNewer; both
      // lead to a copy.
      return order < 0 ? kCompareDiffers : kCompareSourceNewer;
    }
    const QString upper = WideUpperCase(source);
    // Both delimiters are checked on the upper-cased path. Only files with "DOKU\" or "DOKU/" in
    // their path can be skipped.
    const bool inDocumentation = upper.contains(QStringLiteral("DOKU\\")) || upper.contains(QStringLiteral("DOKU/"));
    return inDocumentation && sameFile ? kCompareSame : kCompareDiffers;
  } catch (const std::exception&) {
    return kCompareDiffers;
  }
}

// ---- ActiveX ------------------------------------------------------------------------------------

void RegisterComServer(const QString& folder, const QString& fileName, QString& error) {
  // error is cleared first, so a successful or skipped call leaves it empty.
  error.clear();
  // A blank name does nothing and reports no error.
  if (fileName.trimmed().isEmpty()) return;
  // The trailing delimiters are stripped before joining, so "C:\Lib\" and "x.ocx" give
  // "C:\Lib/x.ocx".
  const QString path = StripTrailingPathDelimiters(folder) + QStringLiteral("/") + fileName;
  if (!WideFileExists(path)) {
    error = WideFormat(InstallerMessageTexts().FileNotFound, {path});
    // error is filled before the throw, so the caller has the text whether or not it catches.
    throw EFOpenError(error);
  }
  // The full path is the value name and the file name is its data.
  WriteRegWideString(HKEY_LOCAL_MACHINE, QString::fromUtf16(kComServerRecordKey), path, fileName);
}
