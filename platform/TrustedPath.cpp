#include "platform/TrustedPath.h"

#include "platform/Error.h"
#include "platform/PosixFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcTrust, "korvane.trust")

QString shown(const QByteArray& native) { return QFile::decodeName(native); }

QString modeText(mode_t mode) { return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')); }

// Checks each entry from "/" down to native, which is absolute and free of trailing delimiters.
// Entries above the last may be sticky folders others write to; the last may not.
QString checkEntries(const QByteArray& native) {
  QList<QByteArray> entries{QByteArray("/")};
  QByteArray at;
  for (const QByteArray& name : native.split('/')) {
    if (name.isEmpty()) continue;
    at += '/' + name;
    entries << at;
  }
  const uid_t self = ::geteuid();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QByteArray& entry = entries[i];
    struct stat st {};
    if (::lstat(entry.constData(), &st) != 0) {
      return shown(entry) + QStringLiteral(": ") + Error::fromCode(errno).description();
    }
    if (st.st_uid != 0 && st.st_uid != self) {
      return shown(entry) + QStringLiteral(" belongs to user %1").arg(st.st_uid);
    }
    // A link's own mode means nothing; where it leads is checked apart.
    if (S_ISLNK(st.st_mode)) continue;
    const bool last = i == entries.size() - 1;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool stickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    if (othersWrite && (last || !stickyFolder)) {
      return shown(entry) + QStringLiteral(" may be written by others (mode %1)").arg(modeText(st.st_mode));
    }
  }
  return {};
}

}  // namespace

QString untrustedReason(const QString& path) {
  QByteArray native = nativeName(path);
  if (native.isEmpty()) return QStringLiteral("no path");
  if (!native.startsWith('/')) native = QFile::encodeName(QDir::currentPath()) + '/' + native;
  while (native.size() > 1 && native.endsWith('/')) native.chop(1);
  // The path as written: every folder on the way decides what its names lead to.
  if (QString reason = checkEntries(native); !reason.isEmpty()) return reason;
  // And where it leads: the links on the way land somewhere that must be trusted as well.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native.constData(), nullptr), &std::free);
  if (!resolved) return shown(native) + QStringLiteral(": ") + Error::fromCode(errno).description();
  const QByteArray target(resolved.get());
  return target == native ? QString() : checkEntries(target);
}

QString untrustedReasonForWrites(const QString& folder) {
  QString existing = folder;
  // A name below a plain file ends at the file, which the check then names.
  while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
    const QString parent = QFileInfo(existing).path();
    if (parent == existing) break;
    existing = parent;
  }
  return untrustedReason(existing);
}

bool isTrustedOrSkipped(const QString& path, const QString& what) {
  const QString reason = untrustedReason(path);
  if (reason.isEmpty()) return true;
  qCInfo(lcTrust).noquote() << what << path << "skipped, not to be trusted:" << reason;
  return false;
}

}  // namespace platform
