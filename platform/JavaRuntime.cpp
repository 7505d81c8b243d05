/*
 * Finds the Java runtime in use, taking JAVA_HOME when it holds an executable bin/java and
 * otherwise the distribution default, and reads a runtime's version from the JAVA_VERSION line of
 * its "release" file.
 */
#include "platform/JavaRuntime.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

bool holdsRuntime(const QString& home) {
  const QFileInfo java(home + QStringLiteral("/bin/java"));
  // An empty home is refused, so the unset JAVA_HOME does not fall back to "/bin/java".
  return !home.isEmpty() && java.isFile() && java.isExecutable();
}

}  // namespace

QString javaHome() {
  const QString configured = qEnvironmentVariable("JAVA_HOME");
  if (holdsRuntime(configured)) return configured;
  const QString fallback = QString::fromLatin1(kDefaultJavaHome);
  return holdsRuntime(fallback) ? fallback : QString();
}

QString javaRuntimeVersion(const QString& home) {
  if (home.isEmpty()) return {};
  QFile release(home + QStringLiteral("/release"));
  if (!release.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  while (!release.atEnd()) {
    const QByteArray line = release.readLine().trimmed();
    if (!line.startsWith("JAVA_VERSION=")) continue;
    // Skips the 13 characters of "JAVA_VERSION=".
    QByteArray value = line.mid(13);
    // Quotes are stripped only when they enclose the value: "\"17.0.15\"" gives 17.0.15.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
  }
  return {};
}

}  // namespace platform
