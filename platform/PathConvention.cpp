/*
 * Turns "\"-delimited paths into file-system paths and finds entries whose letter case differs
 * from the name given. resolvePathCase walks the path one component at a time, checking each with
 * lstat; a component missing as written is looked up case-insensitively in its folder, and any
 * miss gives the given path back. matchesFileMask answers the catch-all masks itself and hands
 * every other mask to the recursive matcher.
 */
#include "platform/PathConvention.h"

#include <QDir>
#include <QStringList>

#include <sys/stat.h>

namespace platform {

namespace {

// lstat does not follow a link, so a dangling link still counts as an existing entry.
bool entryExists(const QString& fileSystemPath) {
  struct stat st {};
  return ::lstat(QFile::encodeName(fileSystemPath).constData(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; empty when none.
QString findEntryIgnoringCase(const QString& folder, const QString& name) {
  // An empty folder stands for the first component of a relative path, which is looked up in the
  // current folder.
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  return {};
}

// Windows mask matching over UTF-16 units, both sides compared upper-cased unit by unit.
bool matchFrom(const QString& name, qsizetype n, const QString& mask, qsizetype m) {
  while (m < mask.size()) {
    const QChar pattern = mask.at(m);
    // A run of stars acts as one. A trailing star matches whatever is left; otherwise the rest of
    // the mask is tried from each position k, from n up to the name's end. For example, "a*c" on
    // "abc" fails at k=1 and matches at k=2.
    if (pattern == QLatin1Char('*')) {
      while (m < mask.size() && mask.at(m) == QLatin1Char('*')) ++m;
      if (m == mask.size()) return true;
      for (qsizetype k = n; k <= name.size(); ++k)
        if (matchFrom(name, k, mask, m)) return true;
      return false;
    }
    if (n == name.size()) {
      // The rest of the mask may still match "nothing": a trailing "." or ".*" after a name
      // without extension.
      const QString rest = mask.mid(m);
      return (rest == QLatin1String(".") || rest == QLatin1String(".*")) && !name.contains(QLatin1Char('.'));
    }
    if (pattern != QLatin1Char('?') && pattern.toUpper() != name.at(n).toUpper()) return false;
    ++n;
    ++m;
  }
  return n == name.size();
}

}  // namespace

QChar delimiterFor(const QString& path) {
  const bool windowsForm = !path.contains(QLatin1Char('/')) &&
                           (path.contains(QLatin1Char('\\')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')));
  return windowsForm ? QLatin1Char('\\') : QLatin1Char('/');
}

QString toFileSystemPath(const QString& path) {
  QString result = path;
  result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return result;
}

QString resolvePathCase(const QString& path) {
  const QString given = toFileSystemPath(path);
  // A path that exists as written costs one lstat; only a miss pays for the folder scans below.
  if (given.isEmpty() || entryExists(given)) return given;

  const bool absolute = given.startsWith(QLatin1Char('/'));
  const QStringList parts = given.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString resolved = absolute ? QStringLiteral("/") : QString();
  for (const QString& part : parts) {
    QString candidate = resolved.isEmpty() || resolved.endsWith(QLatin1Char('/')) ? resolved + part
                                                                                  : resolved + QLatin1Char('/') + part;
    if (!entryExists(candidate)) {
      // A dot component has no case to match, so the path is given back as written.
      if (part == QLatin1String(".") || part == QLatin1String("..")) return given;
      const QString match = findEntryIgnoringCase(resolved, part);
      if (match.isEmpty()) return given;
      candidate = resolved.isEmpty() || resolved.endsWith(QLatin1Char('/')) ? resolved + match
                                                                            : resolved + QLatin1Char('/') + match;
    }
    resolved = candidate;
  }
  // The split drops a trailing delimiter, so it is put back here: "Dir\" resolves to "dir/".
  if (given.endsWith(QLatin1Char('/')) && !resolved.endsWith(QLatin1Char('/'))) resolved += QLatin1Char('/');
  return resolved;
}

bool matchesFileMask(const QString& name, const QString& mask) {
  if (mask.contains(QLatin1Char('\\')) || mask.contains(QLatin1Char('/'))) return false;
  if (mask == QLatin1String("*") || mask == QLatin1String("*.*")) return true;
  return matchFrom(name, 0, mask, 0);
}

}  // namespace platform
