#include "platform/ServiceControl.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// systemctl played by a script: it logs its arguments and answers from files, so the test
// sees exactly which commands the service control gives.
class SystemdServiceControlTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "echo \"$*\" >> '%1/log'\n"
                               "case \"$*\" in\n"
                               "  *list-unit-files*) cat '%1/unit-files' ;;\n"
                               "  *list-units*) cat '%1/units' 2>/dev/null || { echo 'Failed to connect to bus' >&2; exit 1; } ;;\n"
                               "  *show*) printf 'ActiveState=%s\\n' \"$(cat '%1/state')\" ;;\n"
                               "  *' start '*) [ -f '%1/refuse' ] && { cat '%1/refuse' >&2; exit 1; }; exit 0 ;;\n"
                               "  *) exit 0 ;;\n"
                               "esac\n")
                               .arg(root());
    systemctl_ = writeFile(QStringLiteral("systemctl"), script.toUtf8());
    QFile::setPermissions(systemctl_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(QStringLiteral("unit-files"),
              "H2Server.service                 enabled  enabled\n"
              "getty@.service                   static   -\n"
              "cron.service                     enabled  enabled\n"
              "ssh.socket                       enabled  enabled\n");
    setState("active");
  }
  void setState(const QByteArray& state) { writeFile(QStringLiteral("state"), state + '\n'); }
  QStringList log() const {
    QFile file(root() + QStringLiteral("/log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString systemctl_;
};

TEST_F(SystemdServiceControlTest, ListsServiceUnitsWithTheirDescriptions) {
  platform::SystemdServiceControl control(systemctl_);
  QString error;
  auto services = control.services(error);
  ASSERT_TRUE(services.has_value()) << error.toStdString();
  // Without a running manager the names stand for the descriptions; templates are no services.
  ASSERT_EQ(services->size(), 2);
  EXPECT_EQ(services->at(0).name, QStringLiteral("H2Server"));
  EXPECT_EQ(services->at(0).displayName, QStringLiteral("H2Server"));
  EXPECT_EQ(services->at(1).name, QStringLiteral("cron"));

  writeFile(QStringLiteral("units"), "H2Server.service loaded active running H2 Database  Server\n");
  services = control.services(error);
  ASSERT_TRUE(services.has_value());
  EXPECT_EQ(services->at(0).displayName, QStringLiteral("H2 Database Server"));
}

TEST_F(SystemdServiceControlTest, AsksForTheUnitWhateverTheLetterCaseGiven) {
  platform::SystemdServiceControl control(systemctl_);
  QString error;
  auto status = control.queryStatus(QStringLiteral("h2server"), error);
  ASSERT_TRUE(status.has_value()) << error.toStdString();
  EXPECT_EQ(status->state, platform::kServiceRunning);
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password show --property=ActiveState H2Server.service")));

  setState("activating");
  status = control.queryStatus(QStringLiteral("H2Server"), error);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->state, platform::kServiceStartPending);
  const quint32 first = status->checkPoint;
  EXPECT_GT(control.queryStatus(QStringLiteral("H2Server"), error)->checkPoint, first);

  EXPECT_FALSE(control.openService(QStringLiteral("H2"), error));
  EXPECT_EQ(error, QString::fromLatin1(platform::kServiceDoesNotExistText));
}

TEST_F(SystemdServiceControlTest, StartsOnlyAStoppedServiceAndReportsSystemctlsText) {
  platform::SystemdServiceControl control(systemctl_);
  QString error;
  EXPECT_FALSE(control.start(QStringLiteral("H2Server"), error));
  EXPECT_EQ(error, QString::fromLatin1(platform::kServiceAlreadyRunningText));

  setState("failed");
  EXPECT_TRUE(control.start(QStringLiteral("h2SERVER"), error)) << error.toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password start --no-block H2Server.service")));

  writeFile(QStringLiteral("refuse"), "Job for H2Server.service failed.\n");
  EXPECT_FALSE(control.start(QStringLiteral("H2Server"), error));
  EXPECT_EQ(error, QStringLiteral("Job for H2Server.service failed."));

  setState("inactive");
  EXPECT_FALSE(control.stop(QStringLiteral("H2Server"), error));
  EXPECT_EQ(error, QString::fromLatin1(platform::kServiceNotActiveText));
}

TEST_F(SystemdServiceControlTest, RemovesOnlyAnInstalledUnitFile) {
  platform::SystemdServiceControl control(systemctl_);
  QString error;
  EXPECT_FALSE(control.remove(QStringLiteral("cron"), error));  // the distribution's unit
  EXPECT_FALSE(error.isEmpty());

  const QString unit = writeFile(QStringLiteral("system/etc/systemd/system/H2Server.service"), "[Service]\n");
  EXPECT_TRUE(control.remove(QStringLiteral("h2server"), error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(unit));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password disable H2Server.service")));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password daemon-reload")));
}

}  // namespace
