// The installer program started as a process: what it does when it cannot start.

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using testsupport::InstallConfigDocument;

// Fixture that starts the installer program as a separate process with no display available.
class Install : public testsupport::TempEnvironmentTest {
 protected:
  // The environment of a machine without a desktop: no display, no platform chosen.
  static QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clearing these variables leaves a wizard run no window to open, which the last row expects
    // to be reported as "no display".
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    return environment;
  }
};

TEST_F(Install, ARunThatCannotStartSaysSoAndNeverReportsSuccess) {
  // This document opens its elements but never closes them, so it cannot be parsed; both
  // "unreadable" rows use it.
  const QString unreadable = writeFile(QStringLiteral("medium/Install.cfg"), "<?xml version=\"1.0\"?><KORVANE><INSTALL>");
  const QString readable = writeFile(QStringLiteral("other/Install.cfg"), InstallConfigDocument("<INSTALL/>"));
  struct Row {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* error;  // on standard error; empty: nothing
  };
  const Row rows[] = {
      {"no configuration, interactive", {}, 0, ""},
      {"no configuration, unattended", {QStringLiteral("0")}, 3, "No installation configuration"},
      {"unreadable configuration, unattended", {unreadable, QStringLiteral("0")}, 3, "cannot be read"},
      {"unreadable configuration, several runs", {unreadable, QStringLiteral("0"), QStringLiteral("1")}, 3,
       "cannot be read"},
      {"a wizard without a display", {readable}, 3, "no display"},
  };
  for (const Row& row : rows) {
    // All rows run in one test, so each failure is tagged with its row's name.
    SCOPED_TRACE(row.name);
    QProcess install;
    install.setProcessEnvironment(withoutDisplay());
    install.start(QStringLiteral(ORL_INSTALL_PROGRAM), row.arguments);
    // Stops this row at once if the process hangs, rather than checking the exit of a run that
    // never ended.
    ASSERT_TRUE(install.waitForFinished(testsupport::kGenerousWaitMs));
    EXPECT_EQ(install.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(install.exitCode(), row.exitCode);
    const QString error = QString::fromLocal8Bit(install.readAllStandardError());
    // An empty expected text still checks that standard error holds no "install:" message.
    if (*row.error == '\0')
      EXPECT_FALSE(error.contains(QLatin1String("install:"))) << error.toStdString();
    else
      EXPECT_TRUE(error.contains(QLatin1String(row.error))) << error.toStdString();
  }
}

}  // namespace
