#include "platform/ProcessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace platform {

QString executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

QStringList environmentBlock() {
  QStringList entries;
  for (char** entry = environ; entry && *entry; ++entry) entries << QFile::decodeName(*entry);
  return entries;
}

QString temporaryFolder() {
  // Not QDir::tempPath: it canonicalises, which turns a missing folder into an empty text.
  const QString folder = qEnvironmentVariable("TMPDIR");
  return folder.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(folder);
}

void useInstallationFileModes() { ::umask(S_IWGRP | S_IWOTH); }

}  // namespace platform
