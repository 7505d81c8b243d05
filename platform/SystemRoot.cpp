/*
 * Maps absolute system paths below a root read from the environment, and falls back to "/" when
 * the variable is unset, empty, or cleans to nothing.
 */
#include "platform/SystemRoot.h"

#include <QDir>

namespace platform {

QString systemRoot() {
  const QString root = qEnvironmentVariable(kSystemRootVariable);
  if (root.isEmpty()) return QStringLiteral("/");
  QString cleaned = QDir::cleanPath(root);
  return cleaned.isEmpty() ? QStringLiteral("/") : cleaned;
}

QString systemPath(const QString& absolutePath) {
  const QString root = systemRoot();
  QString tail = absolutePath;
  while (tail.startsWith(QLatin1Char('/'))) tail.remove(0, 1);
  if (root == QLatin1String("/")) return QLatin1Char('/') + tail;
  // For root "/srv/r", "/etc/x" gives "/srv/r/etc/x", and "/" gives "/srv/r" itself.
  return tail.isEmpty() ? root : root + QLatin1Char('/') + tail;
}

QString windowsFolder() { return systemPath(QStringLiteral("/tmp")); }

}  // namespace platform
