/*
 * Each test gets a fresh temporary root holding home, XDG, system and tmp folders, and the
 * environment variables are pointed into it through setEnv. setEnv and unsetEnv record each
 * variable's earlier state in saved_ before changing it. TearDown replays that record backwards to
 * restore the environment, and only then drops the temporary folder. The helpers create paths
 * below root() and report failures as gtest expectations. runAsAnotherUser runs shell commands
 * under setpriv as uid and gid 65534.
 */
#include "tests/support/TempEnvironment.h"

#include "platform/SystemRoot.h"

#include "tests/support/WaitLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

void TempEnvironmentTest::SetUp() {
  dir_ = std::make_unique<QTemporaryDir>();
  // ASSERT_TRUE returns from SetUp on failure, so no folders or variables are set after an invalid
  // temporary folder.
  ASSERT_TRUE(dir_->isValid()) << "cannot create the test's temporary folder";
  for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "home/.local/state",
                          "home/Documents", "system", "tmp"})
    ASSERT_TRUE(QDir().mkpath(root() + QLatin1Char('/') + QLatin1String(sub)));
  setEnv("HOME", home());
  setEnv("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
  setEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
  setEnv("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
  setEnv("XDG_STATE_HOME", home() + QStringLiteral("/.local/state"));
  setEnv("XDG_DOCUMENTS_DIR", home() + QStringLiteral("/Documents"));
  setEnv("TMPDIR", tempDir());
  setEnv("TMP", tempDir());
  setEnv("TEMP", tempDir());
  setEnv(platform::kSystemRootVariable, systemRoot());
}

void TempEnvironmentTest::TearDown() {
  // Restore in reverse order, so a variable set twice ends with its original value.
  for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
    // The flag tells an unset variable from one set to an empty value, so a variable that was
    // absent is removed again rather than left empty.
    if (it->second.first)
      qputenv(it->first.constData(), it->second.second);
    else
      qunsetenv(it->first.constData());
  }
  saved_.clear();
  // Reset only after the environment is restored; destroying the QTemporaryDir deletes the whole
  // tree below root().
  dir_.reset();
}

QString TempEnvironmentTest::makeDir(const QString& relative) const {
  const QString path = root() + QLatin1Char('/') + relative;
  QDir().mkpath(path);
  return path;
}

QString TempEnvironmentTest::writeFile(const QString& relative, const QByteArray& bytes) const {
  const QString path = root() + QLatin1Char('/') + relative;
  // EXPECT rather than ASSERT: a failure is recorded but the path is still returned, so the caller
  // goes on.
  EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
  EXPECT_EQ(file.write(bytes), bytes.size());
  return path;
}

QString TempEnvironmentTest::makeSharedFolder(const QString& relative) const {
  const QString folder = makeDir(relative);
  // 01777 is rwx for everyone plus the sticky bit; the chmod is needed because mkpath's mode is
  // narrowed by the umask.
  EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0) << folder.toStdString();
  return folder;
}

QByteArray TempEnvironmentTest::contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TempEnvironmentTest::openToUnprivilegedUsers() const {
  // 0755 on root lets other users enter and list it.
  ASSERT_TRUE(QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
  for (const char* place : {"system/tmp", "system/var/tmp"}) makeSharedFolder(QString::fromLatin1(place));
}

void TempEnvironmentTest::runAsAnotherUser(const QString& folder, const QByteArray& commands) {
  ASSERT_EQ(::geteuid(), 0u) << "only root can act as another user";
  QProcess other;
  other.setWorkingDirectory(folder);
  // sh -e stops at the first failing command, and umask 0 keeps the modes the commands ask for.
  other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-ec"),
                                          QString::fromUtf8("umask 0; " + commands)});
  ASSERT_TRUE(other.waitForFinished(kGenerousWaitMs));
  ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
}

void TempEnvironmentTest::setEnv(const char* name, const QString& value) {
  // qEnvironmentVariableIsSet is needed because qgetenv gives an empty value both for unset and
  // for empty variables.
  saved_.append({QByteArray(name), {qEnvironmentVariableIsSet(name), qgetenv(name)}});
  qputenv(name, QFile::encodeName(value));
}

void TempEnvironmentTest::unsetEnv(const char* name) {
  saved_.append({QByteArray(name), {qEnvironmentVariableIsSet(name), qgetenv(name)}});
  qunsetenv(name);
}

}  // namespace testsupport
