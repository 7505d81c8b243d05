#pragma once
// A fixture that gives each test its own home, XDG folders, temporary folder and system root,
// so that nothing a test does touches the real home folder or the machine's system folders.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace testsupport {

class TempEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's private root folder; everything below goes away after the test.
  QString root() const { return dir_->path(); }
  QString home() const { return root() + QStringLiteral("/home"); }
  QString systemRoot() const { return root() + QStringLiteral("/system"); }
  QString tempDir() const { return root() + QStringLiteral("/tmp"); }
  // A path below root(); the folders on the way are created.
  QString makeDir(const QString& relative) const;
  // A folder below root() that every user may write to and only an entry's owner may move an
  // entry of (mode 1777, as a machine's /tmp); the folders on the way are created.
  QString makeSharedFolder(const QString& relative) const;
  // Writes bytes to a file below root() (folders created); returns its path.
  QString writeFile(const QString& relative, const QByteArray& bytes) const;
  // The bytes of a file (any path); "<unreadable>" when it cannot be read.
  static QByteArray contentOf(const QString& path);
  // For a forked child that gives up root: lets other users reach the test's folders, and gives
  // the system root the temporary places every machine has open to all users, sticky (/tmp,
  // /var/tmp).
  void openToUnprivilegedUsers() const;
  // Runs shell commands as another, unprivileged user (65534) in the folder, with umask 0, as
  // someone else on the machine would; the test fails when they fail. Only root may do so, and
  // the folder must be open to that user (openToUnprivilegedUsers).
  static void runAsAnotherUser(const QString& folder, const QByteArray& commands);
  // Sets an environment variable for this test only.
  void setEnv(const char* name, const QString& value);
  void unsetEnv(const char* name);

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QList<std::pair<QByteArray, std::pair<bool, QByteArray>>> saved_;  // name, (was set, value)
};

}  // namespace testsupport
