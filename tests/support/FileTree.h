#pragma once
// The files below a folder, for tests that compare what a run left there.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace testsupport {

// Relative to the folder, sorted, hidden files included; links are listed, never followed.
inline QStringList FilesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// What lies at each path and below it, links not followed: one sorted line per entry with its
// path, the target of a link, its owner and the content of a file. A path that holds nothing has
// no line.
inline QStringList TreeState(const QStringList& paths) {
  QStringList found;
  const auto add = [&found](const QFileInfo& entry) {
    QByteArray content;
    if (QFile file(entry.filePath()); !entry.isSymLink() && !entry.isDir() && file.open(QIODevice::ReadOnly))
      content = file.readAll();
    found << entry.filePath() + QLatin1Char(' ') + entry.symLinkTarget() + QLatin1Char(' ') +
                 QString::number(entry.ownerId()) + QLatin1Char(' ') + QString::fromUtf8(content);
  };
  for (const QString& path : paths) {
    const QFileInfo top(path);
    if (!top.exists() && !top.isSymLink()) continue;
    add(top);
    if (top.isSymLink() || !top.isDir()) continue;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) add(entries.nextFileInfo());
  }
  found.sort();
  return found;
}

}  // namespace testsupport
