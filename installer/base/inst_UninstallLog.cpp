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

QString ListKey(const QString& name) { return QStringLiteral("\\") + name; }

QString EntryKey(const QString& entryName) {
  return QString::fromUtf16(kUninstallRootKey) + QStringLiteral("\\") + entryName;
}

// The list's own key is no entry: removing or matching it would touch every installed program.
bool IsEntryName(const QString& entryName) {
  return !entryName.isEmpty() && entryName.compare(QStringLiteral("Uninstall"), Qt::CaseInsensitive) != 0;
}

// The lists of a log that stores its items numbered: the top elements that carry a count.
QStringList OlderLogListNames(TOrlConfigXML& log) {
  QStringList names;
  const pugi::xml_document* document = log.Document();
  if (document == nullptr) return names;
  for (const pugi::xml_node element : document->document_element().children())
    if (element.type() == pugi::node_element && !element.attribute("Count").empty())
      names << QString::fromUtf8(element.name());
  return names;
}

// Whether the log's file could not keep the character as it is: a control character (the file
// drops most of them, and a NUL would end the value there and cut the list), one of the two
// non-characters, or a lone surrogate.
bool LostInTheFile(const QString& text, qsizetype at) {
  const char16_t c = text.at(at).unicode();
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) return true;
  if (QChar::isHighSurrogate(c)) return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
  if (QChar::isLowSurrogate(c)) return at == 0 || !text.at(at - 1).isHighSurrogate();
  return false;
}

// A list value as the log keeps it, so that it reads back item for item: besides the list's own
// escapes of "|" and "#", every character the file would not keep, and the blanks at the value's
// ends (the reader trims them), become "#" and four hexadecimal digits, which the list reader
// turns back into the character.
QString LogListValue(const QStringList& items, bool typed) {
  const QString value = typed ? u'l' + JoinListItems(items, true) : JoinListItems(items, false);
  qsizetype first = 0;
  while (first < value.size() && value.at(first) == u' ') ++first;
  qsizetype last = value.size();
  while (last > first && value.at(last - 1) == u' ') --last;
  QString kept;
  kept.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (i < first || i >= last || LostInTheFile(value, i))
      kept += u'#' + QStringLiteral("%1").arg(value.at(i).unicode(), 4, 16, QLatin1Char('0')).toUpper();
    else
      kept += value.at(i);
  }
  return kept;
}

// One list in the current form, replacing whatever the log held under its name. Every writer of
// the log's lists comes here: the count is that of the items, and the value holds them all.
void WriteListItems(TOrlConfigXML& log, const QString& name, const QStringList& items) {
  log.DeleteKey(ListKey(name));
  log.WriteAttribute(ListKey(name), QStringLiteral("Count"), QString::number(items.size()));
  log.WriteText(ListKey(name) + QStringLiteral("\\Values"), LogListValue(items, !log.Untyped()));
}

}  // namespace

// ---- The uninstall log ------------------------------------------------------------------------

void WriteUninstallLogList(TOrlConfigXML* log, const QString& name, const QStringList& list) {
  if (log == nullptr) return;
  log->BeginCaching();
  try {
    // The version mark tells the reader how every list of the log is stored: a log of the earlier
    // system, with numbered items, has all its lists carried into the current form with it, or
    // they could not be read any more.
    QList<std::pair<QString, QStringList>> olderLists;
    if (log->ReadAttributeInt(QString(), QStringLiteral("ULogVersion"), -1) < 2)
      for (const QString& other : OlderLogListNames(*log))
        if (other.compare(name, Qt::CaseInsensitive) != 0) {
          QStringList items;
          ReadUninstallLogList(log, other, items);
          olderLists.append({other, items});
        }
    log->WriteAttribute(QString(), QStringLiteral("ULogVersion"), QStringLiteral("2"));
    for (const auto& [other, items] : std::as_const(olderLists)) WriteListItems(*log, other, items);
    WriteListItems(*log, name, list);
  } catch (...) {
    log->EndCaching();
    throw;
  }
  log->EndCaching();
}

void WriteUninstallLogLists(TOrlConfigXML* log, const QList<std::pair<QString, QStringList>>& lists) {
  if (log == nullptr) return;
  log->BeginCaching();
  try {
    for (const auto& [name, list] : lists) WriteUninstallLogList(log, name, list);
  } catch (...) {
    log->EndCaching();
    throw;
  }
  log->EndCaching();
}

void ReadUninstallLogList(TOrlConfigXML* log, const QString& name, QStringList& list) {
  if (log == nullptr) return;
  // A batch would write the whole log back at its end, for a read: a large log costs its size
  // and a sync each time. The file as it is now is read instead.
  if (!log->Caching()) log->Reload();
  list.clear();
  const int count = log->ReadAttributeInt(ListKey(name), QStringLiteral("Count"), -1);
  if (log->ReadAttributeInt(QString(), QStringLiteral("ULogVersion"), -1) >= 2) {
    QStringList items;
    QString status;
    log->ReadList(ListKey(name) + QStringLiteral("\\Values"), items, status);
    list.append(items);
  } else {
    for (int index = 0; index < count; ++index)
      list.append(log->ReadString(ListKey(name) + QStringLiteral("\\F") + QString::number(index), QString()));
  }
}

void AppendToUninstallLogLists(TOrlConfigXML* log, const QList<std::pair<QString, QStringList>>& lists,
                               bool unique) {
  if (log == nullptr) return;
  log->BeginCaching();
  try {
    // Every list is read before the first write: a write turns an older log into the current
    // form, after which the older lists' numbered values would not be read any more.
    QList<QStringList> merged(lists.size());
    for (qsizetype i = 0; i < lists.size(); ++i) {
      ReadUninstallLogList(log, lists.at(i).first, merged[i]);
      for (const QString& item : lists.at(i).second)
        if (!unique || !merged.at(i).contains(item)) merged[i] << item;
    }
    QList<std::pair<QString, QStringList>> written;
    for (qsizetype i = 0; i < lists.size(); ++i) written.append({lists.at(i).first, merged.at(i)});
    WriteUninstallLogLists(log, written);
  } catch (...) {
    log->EndCaching();
    throw;
  }
  log->EndCaching();
}

void WriteUninstallLogValue(TOrlConfigXML* log, const QString& key, const QString& value, const QString& user) {
  if (log == nullptr) return;
  log->WriteString(key, value);
  if (!user.isEmpty()) log->WriteAttribute(key, QStringLiteral("User"), user);
}

// ---- The uninstall entry ----------------------------------------------------------------------

quint32 EstimatedSizeKb(qint64 bytes) {
  if (bytes <= 0) return 0;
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
  if (!StripTrailingPathDelimiters(instDir).isEmpty()) FindFilesAndSizesW(files, sizes, instDir, QStringLiteral("*"));
  qint64 total = 0;
  for (const qint64 size : sizes) total += std::max<qint64>(size, 0);

  // The entry goes into the store in one write: a run killed on the way leaves the whole entry
  // or none, and the store is not rewritten once a value.
  namespace reg = platform::registry;
  QList<reg::ValueWrite> writes = {{root, QString(), reg::Value::fromString(QString())},
                                   {key, QString(), reg::Value::fromString(QString())}};
  const auto text = [&](const char16_t* name, const QString& value) {
    writes.append({key, QString::fromUtf16(name), reg::Value::fromString(value)});
  };
  const auto number = [&](const char16_t* name, quint32 value) {
    writes.append({key, QString::fromUtf16(name), reg::Value::fromDWord(value)});
  };
  text(u"UnInstallString", uninstallCommand);
  text(u"InstallLocation", StripTrailingPathDelimiters(WideExtractFileDir(uninstallCommand)));
  text(u"InstallSource", StripTrailingPathDelimiters(sourceFolder));
  text(u"Publisher", GetUninstPublisher());
  number(u"Version", quint32(HexTextToInt(versionText)));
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
    if (!RegKeyPresent(HKEY_LOCAL_MACHINE, key)) return;
    static constexpr std::array<const char16_t*, 16> kValues = {
        u"Publisher",     u"DisplayVersion", u"Comments",     u"DisplayIcon",   u"UnInstallString", u"InstallLocation",
        u"InstallSource", u"HelpTelephone",  u"DisplayName",  u"ProductID",     u"Version",         u"MajorVersion",
        u"MinorVersion",  u"VersionMajor",   u"VersionMinor", u"Language"};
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
    return WideUpperCase(location) == WideUpperCase(folder);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Language -----------------------------------------------------------------------------------

void WriteLanguageSetting(const QString& key, const QString& languageCode) {
  if (key.isEmpty() || languageCode.isEmpty()) return;
  try {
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
  return hasA == hasB && (!hasA || a == b);
}

quint8 CompareFileForCopy(const QString& source, const QString& target, bool byVersion) {
  try {
    const QString ext = WideUpperCase(WideExtractFileExt(source));
    const bool versioned = ext == QStringLiteral(".EXE") || ext == QStringLiteral(".OCX") ||
                           (byVersion && ext == QStringLiteral(".DLL"));
    if (!WideFileExists(target)) return kCompareTargetMissing;
    const bool sameFile = FileSizesEqual(source, target) && FileDatesEqual(source, target);
    if (versioned) {
      QString sourceVersion = GetFileVersionText(source);
      QString targetVersion = GetFileVersionText(target);
      if (sourceVersion.isEmpty() || targetVersion.isEmpty()) return kCompareDiffers;
      for (QString* version : {&sourceVersion, &targetVersion}) {
        version->remove(QLatin1Char('.'));
        version->remove(QLatin1Char(','));
      }
      // Compared as texts, as the installed base has always been judged: "51010" is lower than
      // "5109", so such a file is copied anyway (result 1), never refused as older.
      const int order = sourceVersion.compare(targetVersion);
      if (order == 0) return sameFile ? kCompareSame : kCompareDiffers;
      return order < 0 ? kCompareDiffers : kCompareSourceNewer;
    }
    const QString upper = WideUpperCase(source);
    const bool inDocumentation = upper.contains(QStringLiteral("DOKU\\")) || upper.contains(QStringLiteral("DOKU/"));
    return inDocumentation && sameFile ? kCompareSame : kCompareDiffers;
  } catch (const std::exception&) {
    return kCompareDiffers;
  }
}

// ---- ActiveX ------------------------------------------------------------------------------------

void RegisterComServer(const QString& folder, const QString& fileName, QString& error) {
  error.clear();
  if (fileName.trimmed().isEmpty()) return;
  const QString path = StripTrailingPathDelimiters(folder) + QStringLiteral("/") + fileName;
  if (!WideFileExists(path)) {
    error = WideFormat(InstallerMessageTexts().FileNotFound, {path});
    throw EFOpenError(error);
  }
  WriteRegWideString(HKEY_LOCAL_MACHINE, QString::fromUtf16(kComServerRecordKey), path, fileName);
}
