/*
 * Locates the translation units' files: the program's folder, the last part of a path, a folder
 * entry matched without regard to case, and the errno text added to load errors.
 * LanguageFileVersion hands the path to ReadLanguageLibraryVersion.
 */
#include "foundation/translation/TranslationFiles.h"

#include "foundation/translation/LanguageLibraryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString FileTitleOf(const QString& fileName) {
  // lastIndexOf gives -1 for a missing delimiter, so a name without any keeps all of its text;
  // "C:\x\lang_de.dll" is cut after the last "\" and gives "lang_de.dll".
  const qsizetype cut = std::max({fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u':')});
  return fileName.mid(cut + 1);
}

QString FindFileNoCase(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
  for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return {};
}

QString ResolveInProgramFolder(const QString& folder, const QString& fileName) {
  if (fileName.contains(u'/') || fileName.contains(u'\\')) return QString(fileName).replace(u'\\', u'/');
  const QString base = folder.isEmpty() ? ProgramFolder() : folder;
  const QString found = FindFileNoCase(base, fileName);
  return found.isEmpty() ? QDir(base).filePath(fileName) : found;
}

QString LastLoadErrorText() {
  // errno is read before anything else can change it; code 13 shows as "ErrorCode = 0x0000000D".
  const int code = errno;
  return QStringLiteral("\r\nMessage: %1, ErrorCode = 0x%2")
      .arg(QString::fromLocal8Bit(std::strerror(code)))
      .arg(QString::number(uint(code), 16).toUpper().rightJustified(8, u'0'));
}

QString LanguageFileVersion(const QString& path) { return ReadLanguageLibraryVersion(path); }
