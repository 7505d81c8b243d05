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
  auto services = control.services();
  ASSERT_TRUE(services) << services.error().description().toStdString();
  // Without a running manager the names stand for the descriptions; templates are no services.
  ASSERT_EQ(services->size(), 2);
  EXPECT_EQ(services->at(0).name, QStringLiteral("H2Server"));
  EXPECT_EQ(services->at(0).displayName, QStringLiteral("H2Server"));
  EXPECT_EQ(services->at(1).name, QStringLiteral("cron"));

  writeFile(QStringLiteral("units"), "H2Server.service loaded active running H2 Database  Server\n");
  services = control.services();
  ASSERT_TRUE(services);
  EXPECT_EQ(services->at(0).displayName, QStringLiteral("H2 Database Server"));
}

TEST_F(SystemdServiceControlTest, AsksForTheUnitWhateverTheLetterCaseGiven) {
  platform::SystemdServiceControl control(systemctl_);
  auto status = control.queryStatus(QStringLiteral("h2server"));
  ASSERT_TRUE(status) << status.error().description().toStdString();
  EXPECT_EQ(status->state, platform::kServiceRunning);
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password show --property=ActiveState H2Server.service")));

  setState("activating");
  status = control.queryStatus(QStringLiteral("H2Server"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, platform::kServiceStartPending);
  const quint32 first = status->checkPoint;
  EXPECT_GT(control.queryStatus(QStringLiteral("H2Server"))->checkPoint, first);

  const platform::Error missing = control.openService(QStringLiteral("H2"));
  EXPECT_EQ(missing.kind, platform::ErrorKind::NotFound);
  EXPECT_EQ(missing.description(), QString::fromLatin1(platform::kServiceDoesNotExistText));
}

TEST_F(SystemdServiceControlTest, StartsOnlyAStoppedServiceAndReportsSystemctlsText) {
  platform::SystemdServiceControl control(systemctl_);
  platform::Error error = control.start(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::WrongState);
  EXPECT_EQ(error.description(), QString::fromLatin1(platform::kServiceAlreadyRunningText));

  setState("failed");
  error = control.start(QStringLiteral("h2SERVER"));
  EXPECT_TRUE(error.ok()) << error.description().toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password start --no-block H2Server.service")));

  writeFile(QStringLiteral("refuse"), "Job for H2Server.service failed.\n");
  error = control.start(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::Refused);
  EXPECT_EQ(error.description(), QStringLiteral("Job for H2Server.service failed."));

  setState("inactive");
  error = control.stop(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::WrongState);
  EXPECT_EQ(error.description(), QString::fromLatin1(platform::kServiceNotActiveText));
}

TEST_F(SystemdServiceControlTest, RemovesOnlyAnInstalledUnitFile) {
  platform::SystemdServiceControl control(systemctl_);
  platform::Error error = control.remove(QStringLiteral("cron"));  // the distribution's unit
  EXPECT_FALSE(error.ok());
  EXPECT_FALSE(error.description().isEmpty());

  const QString unit = writeFile(QStringLiteral("system/etc/systemd/system/H2Server.service"), "[Service]\n");
  error = control.remove(QStringLiteral("h2server"));
  EXPECT_TRUE(error.ok()) << error.description().toStdString();
  EXPECT_FALSE(QFile::exists(unit));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password disable H2Server.service")));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password daemon-reload")));
}

}  // namespace

namespace {

platform::ServiceDefinition definitionWithAwkwardPaths(const QString& folder) {
  platform::ServiceDefinition service;
  service.name = QStringLiteral("H2Server");
  service.displayName = QStringLiteral("H2 Server 100%");
  service.program = QStringLiteral("/usr/bin/env");
  service.arguments = {QStringLiteral("-baseDir"), folder + QStringLiteral("/a \"b\" $HOME %n\\c")};
  service.workingDirectory = folder + QStringLiteral("/50% off");
  return service;
}

class ServiceInstall : public testsupport::TempEnvironmentTest {};

TEST_F(ServiceInstall, TheUnitFileQuotesEveryWordSoNothingIsExpanded) {
  const QString text = QString::fromUtf8(platform::serviceUnitText(definitionWithAwkwardPaths(QStringLiteral("/srv"))));
  EXPECT_TRUE(text.contains(QStringLiteral("\nDescription=H2 Server 100%%\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nWorkingDirectory=/srv/50%% off\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nExecStart=\"/usr/bin/env\" \"-baseDir\" \"/srv/a \\\"b\\\" $$HOME %%n\\\\c\"\n")))
      << text.toStdString();
}

TEST_F(ServiceInstall, TheFakeWritesTheUnitBelowTheSystemRootAndRemovesItWithTheService) {
  platform::FakeServiceControl control;
  const platform::ServiceDefinition service = definitionWithAwkwardPaths(root());
  ASSERT_TRUE(control.install(service).ok());
  const QString unit = systemRoot() + QStringLiteral("/etc/systemd/system/H2Server.service");
  EXPECT_EQ(platform::serviceUnitFile(QStringLiteral("H2Server")), unit);
  EXPECT_EQ(contentOf(unit), platform::serviceUnitText(service));
  EXPECT_EQ(platform::serviceWorkingDirectory(QStringLiteral("H2Server")), service.workingDirectory);
  EXPECT_EQ(control.service(QStringLiteral("h2server"))->state, platform::kServiceStopped);
  EXPECT_EQ(control.install(service).kind, platform::ErrorKind::AlreadyExists);

  ASSERT_TRUE(control.remove(QStringLiteral("H2Server")).ok());
  EXPECT_FALSE(QFile::exists(unit));
  EXPECT_EQ(platform::serviceWorkingDirectory(QStringLiteral("H2Server")), QString());
}

TEST_F(SystemdServiceControlTest, InstallsANewUnitEnablesItAndRefusesAnInstalledName) {
  platform::SystemdServiceControl control(systemctl_);
  platform::ServiceDefinition service = definitionWithAwkwardPaths(root());
  service.name = QStringLiteral("KorvaneH2");
  const platform::Error error = control.install(service);
  EXPECT_TRUE(error.ok()) << error.description().toStdString();
  EXPECT_EQ(contentOf(systemRoot() + QStringLiteral("/etc/systemd/system/KorvaneH2.service")), platform::serviceUnitText(service));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password daemon-reload")));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password enable KorvaneH2.service")));

  service.name = QStringLiteral("h2server");
  EXPECT_EQ(control.install(service).kind, platform::ErrorKind::AlreadyExists);
  EXPECT_FALSE(QFile::exists(systemRoot() + QStringLiteral("/etc/systemd/system/h2server.service")));
}

}  // namespace
