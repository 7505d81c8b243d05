#include "installer/steps/VQShellLink.h"

#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"

#include "platform/FolderWrites.h"
#include "platform/PathConvention.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

const QString kLinkExtension = QString::fromUtf16(kShellLinkExtension);

// The escapes of a desktop entry's string values: a backslash and the control characters.
QString escapeStringValue(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': escaped += QLatin1String("\\\\"); break;
      case u'\n': escaped += QLatin1String("\\n"); break;
      case u'\r': escaped += QLatin1String("\\r"); break;
      case u'\t': escaped += QLatin1String("\\t"); break;
      default: escaped += c;
    }
  }
  return escaped;
}

// One word of an Exec line: "%" doubled (it starts field codes), and the word quoted when it
// holds a reserved character, with the characters that stay special inside quotes escaped.
QString execWord(const QString& word) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  static const QString escapedInQuotes = QStringLiteral("\"`$\\");
  QString doubled = word;
  doubled.replace(QLatin1Char('%'), QLatin1String("%%"));
  const bool quote = word.isEmpty() || std::any_of(word.cbegin(), word.cend(), [](QChar c) { return reserved.contains(c); });
  if (!quote) return doubled;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : doubled) {
    if (escapedInQuotes.contains(c)) quoted += QLatin1Char('\\');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// A target the entry can start: an executable file, or a program named as on Windows.
bool isProgramTarget(const QString& target) {
  const QFileInfo file(platform::toFileSystemPath(target));
  if (file.isFile() && file.isExecutable()) return true;
  const QString suffix = file.suffix().toLower();
  return suffix == QLatin1String("exe") || suffix == QLatin1String("com") || suffix.isEmpty();
}

QString fileSystemPath(const QString& path) { return QDir::cleanPath(platform::toFileSystemPath(path)); }

// The group as folders below the special folder: "\" and "/" both separate, every part made a
// safe name, and empty, "." and ".." parts left out, so a group never leads outside.
QString groupFolder(const QString& group) {
  QStringList parts;
  for (const QString& part : group.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) continue;
    parts << SanitizeFileName(trimmed);
  }
  return parts.join(QLatin1Char('/'));
}

bool writeLinkIn(const QString& folder, const TShellLinkInfo& info, QString& path) {
  path.clear();
  if (folder.isEmpty()) return false;
  const QString candidate = folder + QLatin1Char('/') + SafeLinkName(info.Description) + kLinkExtension;
  if (!WriteShellLink(candidate, info)) return false;
  path = candidate;
  return true;
}

}  // namespace

QString DesktopEntryExec(const QString& program, const QStringList& arguments) {
  QStringList words{execWord(fileSystemPath(program))};
  for (const QString& argument : arguments) words << execWord(argument);
  return escapeStringValue(words.join(QLatin1Char(' ')));
}

QString SafeLinkName(const QString& description) {
  const QString name = description.trimmed();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("_");
  return IsValidFileName(name) ? name : SanitizeFileName(name);
}

QByteArray DesktopEntryText(const TShellLinkInfo& info) {
  QString text = QStringLiteral("[Desktop Entry]\n");
  const auto line = [&text](const char* key, const QString& value) {
    text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
  };
  const QString name = info.Description.trimmed().isEmpty() ? WideExtractFileName(info.Target) : info.Description;
  if (isProgramTarget(info.Target)) {
    line("Type", QStringLiteral("Application"));
    line("Version", QStringLiteral("1.0"));
    line("Name", escapeStringValue(name));
    line("Exec", DesktopEntryExec(info.Target, info.Arguments));
    if (!info.WorkingFolder.isEmpty()) line("Path", escapeStringValue(fileSystemPath(info.WorkingFolder)));
    line("Terminal", QStringLiteral("false"));
  } else {
    line("Type", QStringLiteral("Link"));
    line("Version", QStringLiteral("1.0"));
    line("Name", escapeStringValue(name));
    line("URL", escapeStringValue(QUrl::fromLocalFile(fileSystemPath(info.Target)).toString(QUrl::FullyEncoded)));
  }
  if (!info.Icon.isEmpty()) line("Icon", escapeStringValue(fileSystemPath(info.Icon)));
  return text.toUtf8();
}

bool WriteShellLink(const QString& linkFile, const TShellLinkInfo& info) {
  const QFileInfo file(fileSystemPath(linkFile));
  // The folder and the entry are taken without following a link that another user could have
  // put there: a run of root writes the entries into the home of the user who started it.
  const std::optional<platform::FolderForWriting> folder = platform::openFolderForWriting(file.path(), false);
  // A launcher on the desktop is only offered for starting when it may be executed.
  return folder && platform::writeFileIn(*folder, QFile::encodeName(file.fileName()), DesktopEntryText(info), 0755);
}

bool CreateGroupLink(const TShellLinkInfo& info, int csidl, QString& path) {
  path.clear();
  const QString special = GetSpecialFolderPath(csidl);
  if (special.isEmpty()) return false;
  const QString group = groupFolder(info.Group);
  const QString folder = group.isEmpty() ? special : special + QLatin1Char('/') + group;
  // The group's folders are made the same way, and belong to the home's owner.
  if (!platform::openFolderForWriting(folder, true)) return false;
  return writeLinkIn(folder, info, path);
}

bool CreateFolderLink(const TShellLinkInfo& info, int csidl, QString& path) {
  return writeLinkIn(GetSpecialFolderPath(csidl), info, path);
}

QString LinkFileBesideTarget(const QString& description, const QString& target) {
  const QString folder = StripTrailingPathDelimiters(WideExtractFileDir(fileSystemPath(target)));
  if (folder.isEmpty()) return {};
  const QString candidate = folder + QLatin1Char('/') + SafeLinkName(description) + kLinkExtension;
  return CanWriteFile(candidate) ? candidate : QString();
}

bool CreateLinkBesideTarget(const TShellLinkInfo& info) {
  QString path = LinkFileBesideTarget(info.Description, info.Target);
  if (path.isEmpty()) path = WideChangeFileExt(fileSystemPath(info.Target), kLinkExtension);
  const auto full = [](const QString& file) { return file.isEmpty() ? file : WideExpandFileName(fileSystemPath(file)); };
  return CreateLinkFile(full(info.Target), full(path), info.Description, info.Arguments, full(info.Icon));
}

bool CreateLinkFile(const QString& target, const QString& linkFile, const QString& description,
                    const QStringList& arguments, const QString& icon) {
  TShellLinkInfo info;
  info.Target = target;
  info.Description = description;
  info.Arguments = arguments;
  info.WorkingFolder = WideExtractFileDir(target);
  info.Icon = icon;
  try {
    return WriteShellLink(linkFile, info);
  } catch (const std::exception&) {
    return false;
  }
}
