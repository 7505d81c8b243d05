/*
 * Checks how the service control drives systemctl and writes unit files. SystemdServiceControl is
 * pointed at a script that logs each command line and answers from files in the test folder, so
 * each test writes those files, calls the control, then checks the returned state or error and the
 * logged commands. Other tests check the text that serviceUnitText and serviceSandbox build, above
 * all the quoting of "%", "$", quotes and backslashes. They also check FakeServiceControl, which
 * installs and removes units and service users below the test's system root. Each test expects
 * unit names to match without regard to letter case.
 */
#include "platform/ServiceControl.h"

#include "platform/ServiceUser.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// systemctl played by a script: it logs its arguments and answers from files, so the test
// sees exactly which commands the service control gives.
class SystemdServiceControlTest : public testsupport::TempEnvironmentTest {
 protected:
  // The base SetUp must run first, because root() and writeFile depend on the temporary folder it
  // prepares.
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    // The script appends "$*" to the log, then answers by verb. list-units fails with a bus error
    // unless a units file exists, which stands for no running manager. list-jobs prints the jobs
    // file, and if ran-meanwhile exists it also makes the unit active and clears its job. show
    // prints Job and ActiveState from their files. A start, matched only with spaces on both
    // sides, fails with the refuse file's text when that file exists.
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "echo \"$*\" >> '%1/log'\n"
                               "case \"$*\" in\n"
                               "  *list-unit-files*) cat '%1/unit-files' ;;\n"
                               "  *list-units*) cat '%1/units' 2>/dev/null || { echo 'Failed to connect to bus' >&2; exit 1; } ;;\n"
                               "  *list-jobs*) cat '%1/jobs' 2>/dev/null\n"
                               "    if [ -f '%1/ran-meanwhile' ]; then echo active >'%1/state'; echo >'%1/job'; fi ;;\n"
                               "  *show*) printf 'Job=%s\\nActiveState=%s\\n' \"$(cat '%1/job' 2>/dev/null)\" \"$(cat '%1/state')\" ;;\n"
                               "  *' start '*) [ -f '%1/refuse' ] && { cat '%1/refuse' >&2; exit 1; }; exit 0 ;;\n"
                               "  *) exit 0 ;;\n"
                               "esac\n")
                               .arg(root());
    systemctl_ = writeFile(QStringLiteral("systemctl"), script.toUtf8());
    // The script must be executable by its owner, or the control could not run it at all.
    QFile::setPermissions(systemctl_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Four units are listed: two service units, a template (getty@) and a socket, so the listing
    // can be checked for which entries count as services.
    writeFile(QStringLiteral("unit-files"),
              "H2Server.service                 enabled  enabled\n"
              "getty@.service                   static   -\n"
              "cron.service                     enabled  enabled\n"
              "ssh.socket                       enabled  enabled\n");
    // Each test starts with the unit running unless it sets another state.
    setState("active");
  }
  // The trailing newline keeps the file a normal text line, and show's $(cat …) drops it again.
  void setState(const QByteArray& state) { writeFile(QStringLiteral("state"), state + '\n'); }
  // Returns one entry per logged systemctl call, or an empty list when nothing has been logged
  // since the log was last removed.
  QStringList log() const {
    QFile file(root() + QStringLiteral("/log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // Path of the script; each SystemdServiceControl under test is built with it in place of the
  // real systemctl.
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

  // The description holds two spaces between "Database" and "Server"; the check below expects it
  // back with one.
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
  // Asked for "h2server", the control issues show with the unit's own spelling, H2Server.service,
  // taken from the unit-files list.
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password show --property=Job,ActiveState H2Server.service")));

  // "activating" maps to a start-pending state.
  setState("activating");
  status = control.queryStatus(QStringLiteral("H2Server"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, platform::kServiceStartPending);
  const quint32 first = status->checkPoint;
  // Each further query of a pending unit must report a larger checkPoint than the one before.
  EXPECT_GT(control.queryStatus(QStringLiteral("H2Server"))->checkPoint, first);

  // "H2" is only a prefix of H2Server, so no unit matches.
  const platform::Error missing = control.openService(QStringLiteral("H2"));
  EXPECT_EQ(missing.kind, platform::ErrorKind::NotFound);
  EXPECT_EQ(missing.description(), QString::fromLatin1(platform::kServiceDoesNotExistText));
}

// A job waits in systemd's queue while what the unit comes after is not there yet; the unit's
// own state does not change until the job runs.
TEST_F(SystemdServiceControlTest, AQueuedJobIsThePendingStateItLeadsTo) {
  struct Row {
    const char* name;
    QByteArray activeState;
    QByteArray job;
    // Lines as "id unit verb state"; the first row also puts two spaces after the id.
    QByteArray jobs;  // what list-jobs answers
    quint32 state;
    bool ranMeanwhile = false;  // the job runs, and the unit starts, while the list is asked for
  };
  // The rows show that the queued job's verb decides the state, except a reload of an active unit,
  // which stays running. A job counts only if list-jobs shows it under this unit: an empty list
  // falls back to ActiveState, and job 9 listed for cron does not count. In
  // JobRanWhileTheListWasAsked the state file turns active only during list-jobs, so Running can
  // only come from a state read after the list.
  const Row rows[] = {
      {"StartWaitingForTheNetwork", "inactive", "9",
       "64 slow-network.service start waiting\n9  H2Server.service     start waiting\n", platform::kServiceStartPending},
      {"RestartOfAFailedUnit", "failed", "12", "12 H2Server.service restart waiting\n", platform::kServiceStartPending},
      {"StopWaitingForAnotherStop", "active", "15", "15 H2Server.service stop waiting\n", platform::kServiceStopPending},
      {"ReloadOfARunningUnit", "active", "16", "16 H2Server.service reload running\n", platform::kServiceRunning},
      {"JobEndedBeforeTheList", "inactive", "9", "", platform::kServiceStopped},
      {"JobRanWhileTheListWasAsked", "inactive", "9", "", platform::kServiceRunning, true},
      {"ListedJobOfAnotherUnit", "inactive", "9", "9 cron.service start waiting\n", platform::kServiceStopped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setState(row.activeState);
    writeFile(QStringLiteral("job"), row.job + '\n');
    writeFile(QStringLiteral("jobs"), row.jobs);
    // The rows share one folder, so a flag left by an earlier row must be removed.
    if (row.ranMeanwhile)
      writeFile(QStringLiteral("ran-meanwhile"), "");
    else
      QFile::remove(root() + QStringLiteral("/ran-meanwhile"));
    // A fresh control for each row keeps one row's queries from touching the next.
    platform::SystemdServiceControl control(systemctl_);
    const auto status = control.queryStatus(QStringLiteral("h2server"));
    ASSERT_TRUE(status) << status.error().description().toStdString();
    EXPECT_EQ(status->state, row.state);
    // A wait hint is given exactly when the state is a pending one.
    EXPECT_EQ(platform::isPendingServiceState(row.state), status->waitHintMs > 0);
  }
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password list-jobs --no-legend --plain H2Server.service")));

  // Without a job the list is not asked for; a unit with a queued start is not started again.
  QFile::remove(root() + QStringLiteral("/log"));
  // An empty Job property means no job, so list-jobs must not be called; the cleared log proves
  // that.
  writeFile(QStringLiteral("job"), "\n");
  setState("inactive");
  platform::SystemdServiceControl control(systemctl_);
  EXPECT_EQ(control.queryStatus(QStringLiteral("H2Server"))->state, platform::kServiceStopped);
  EXPECT_EQ(log().filter(QStringLiteral("list-jobs")), QStringList());
  writeFile(QStringLiteral("job"), "9\n");
  writeFile(QStringLiteral("jobs"), "9 H2Server.service start waiting\n");
  // The unit is inactive, yet its queued start job makes it start-pending, so start refuses with
  // WrongState.
  EXPECT_EQ(control.start(QStringLiteral("H2Server")).kind, platform::ErrorKind::WrongState);
}

// The unit starts out active, so the first start is refused before systemctl is asked.
TEST_F(SystemdServiceControlTest, StartsOnlyAStoppedServiceAndReportsSystemctlsText) {
  platform::SystemdServiceControl control(systemctl_);
  platform::Error error = control.start(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::WrongState);
  EXPECT_EQ(error.description(), QString::fromLatin1(platform::kServiceAlreadyRunningText));

  setState("failed");
  // A failed unit may be started. Mixed letter case still resolves to H2Server.service, and start
  // is sent with --no-block.
  error = control.start(QStringLiteral("h2SERVER"));
  EXPECT_TRUE(error.ok()) << error.description().toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password start --no-block H2Server.service")));

  // The script now exits 1 with this text on stderr. The error returns that text without its
  // newline and has kind Refused.
  writeFile(QStringLiteral("refuse"), "Job for H2Server.service failed.\n");
  error = control.start(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::Refused);
  EXPECT_EQ(error.description(), QStringLiteral("Job for H2Server.service failed."));

  // Stop on an inactive unit is refused with the "not active" text.
  setState("inactive");
  error = control.stop(QStringLiteral("H2Server"));
  EXPECT_EQ(error.kind, platform::ErrorKind::WrongState);
  EXPECT_EQ(error.description(), QString::fromLatin1(platform::kServiceNotActiveText));
}

TEST_F(SystemdServiceControlTest, RemovesOnlyAnInstalledUnitFile) {
  platform::SystemdServiceControl control(systemctl_);
  // cron is listed by systemctl, but no unit file of its name lies under the system root's
  // /etc/systemd/system, so removal fails with a reason.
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

// Puts a "%", quotes, a "$", a backslash and spaces into the description, an argument and the
// working directory, so quoting in the unit text can be checked.
platform::ServiceDefinition definitionWithAwkwardPaths(const QString& folder) {
  platform::ServiceDefinition service;
  service.name = QStringLiteral("H2Server");
  service.displayName = QStringLiteral("H2 Server 100%");
  service.program = QStringLiteral("/usr/bin/env");
  service.arguments = {QStringLiteral("-baseDir"), folder + QStringLiteral("/a \"b\" $HOME %n\\c")};
  service.workingDirectory = folder + QStringLiteral("/50% off");
  service.user = QStringLiteral("korvane-test");
  return service;
}

// A server's definition as an installation in /opt gives it, or one in a home folder.
platform::ServiceDefinition serverIn(const QString& installation) {
  platform::ServiceDefinition service;
  service.name = QStringLiteral("KorvaneH2");
  service.displayName = QStringLiteral("Korvane H2");
  service.program = QStringLiteral("/usr/bin/java");
  service.arguments = {QStringLiteral("-cp"), QStringLiteral("/usr/share/java/h2.jar"), QStringLiteral("org.h2.tools.Server")};
  service.workingDirectory = installation + QStringLiteral("/VQJava/h2/service");
  service.user = QStringLiteral("korvane-h2");
  // The second path carries "$1", quotes and "%" to test how ReadWritePaths is quoted.
  service.writablePaths = {installation + QStringLiteral("/DATA"), installation + QStringLiteral("/VQJava/h2/logs $1 \"%\"")};
  return service;
}

class ServiceInstall : public testsupport::TempEnvironmentTest {};

TEST_F(ServiceInstall, TheUnitFileQuotesEveryWordSoNothingIsExpanded) {
  const QString text = QString::fromUtf8(platform::serviceUnitText(definitionWithAwkwardPaths(QStringLiteral("/srv"))));
  // In unit files "%" starts a specifier, so each literal "%" is doubled.
  EXPECT_TRUE(text.contains(QStringLiteral("\nDescription=H2 Server 100%%\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nWorkingDirectory=/srv/50%% off\n"))) << text.toStdString();
  // Every word is put in quotes. Inside them a quote becomes \", a backslash \\, "$" becomes "$$"
  // and "%" becomes "%%". For example, /srv/a "b" $HOME %n\c is written as "/srv/a \"b\" $$HOME
  // %%n\\c".
  EXPECT_TRUE(text.contains(QStringLiteral("\nExecStart=\"/usr/bin/env\" \"-baseDir\" \"/srv/a \\\"b\\\" $$HOME %%n\\\\c\"\n")))
      << text.toStdString();
}

TEST_F(ServiceInstall, TheFakeWritesTheUnitBelowTheSystemRootAndRemovesItWithTheService) {
  platform::FakeServiceControl control;
  const platform::ServiceDefinition service = definitionWithAwkwardPaths(root());
  ASSERT_TRUE(control.install(service).ok());
  // The fake installs into the test's system root, and serviceUnitFile resolves the same path.
  const QString unit = systemRoot() + QStringLiteral("/etc/systemd/system/H2Server.service");
  EXPECT_EQ(platform::serviceUnitFile(QStringLiteral("H2Server")), unit);
  EXPECT_EQ(contentOf(unit), platform::serviceUnitText(service));
  EXPECT_EQ(platform::serviceWorkingDirectory(QStringLiteral("H2Server")), service.workingDirectory);
  EXPECT_EQ(control.service(QStringLiteral("h2server"))->state, platform::kServiceStopped);
  // Installing the same name twice fails with AlreadyExists.
  EXPECT_EQ(control.install(service).kind, platform::ErrorKind::AlreadyExists);

  // Removing the service deletes its unit file, after which no working directory is found for the
  // name.
  ASSERT_TRUE(control.remove(QStringLiteral("H2Server")).ok());
  EXPECT_FALSE(QFile::exists(unit));
  EXPECT_EQ(platform::serviceWorkingDirectory(QStringLiteral("H2Server")), QString());
}

// Install writes the unit file, then runs daemon-reload and enable, both of which are checked in
// the log.
TEST_F(SystemdServiceControlTest, InstallsANewUnitEnablesItAndRefusesAnInstalledName) {
  platform::SystemdServiceControl control(systemctl_);
  platform::ServiceDefinition service = definitionWithAwkwardPaths(root());
  service.name = QStringLiteral("KorvaneH2");
  const platform::Error error = control.install(service);
  EXPECT_TRUE(error.ok()) << error.description().toStdString();
  EXPECT_EQ(contentOf(systemRoot() + QStringLiteral("/etc/systemd/system/KorvaneH2.service")), platform::serviceUnitText(service));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password daemon-reload")));
  EXPECT_TRUE(log().contains(QStringLiteral("--no-pager --no-ask-password enable KorvaneH2.service")));

  // h2server differs from the listed H2Server.service only in letter case, so it counts as taken,
  // and no file is written for it.
  service.name = QStringLiteral("h2server");
  EXPECT_EQ(control.install(service).kind, platform::ErrorKind::AlreadyExists);
  EXPECT_FALSE(QFile::exists(systemRoot() + QStringLiteral("/etc/systemd/system/h2server.service")));
}

TEST_F(ServiceInstall, TheUnitRunsTheServiceAsItsUserConfinedToItsWritableFolders) {
  struct Row {
    const char* name;
    QString installation;
    const char* protectHome;
  };
  // Only ProtectHome differs between the rows: "yes" for an installation in /opt, "read-only" for
  // one inside a home folder.
  const Row rows[] = {
      {"InOpt", QStringLiteral("/opt/Katalog"), "yes"},
      // The service must still read its program and folders there.
      {"InAHomeFolder", QStringLiteral("/home/anna/Katalog"), "read-only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each expected setting must match one whole line of the unit text.
    const QStringList lines = QString::fromUtf8(platform::serviceUnitText(serverIn(row.installation))).split(u'\n');
    for (const QString& expected :
         {QStringLiteral("User=korvane-h2"), QStringLiteral("Group=korvane-h2"), QStringLiteral("NoNewPrivileges=yes"),
          QStringLiteral("CapabilityBoundingSet="), QStringLiteral("AmbientCapabilities="), QStringLiteral("ProtectSystem=strict"),
          QStringLiteral("ReadOnlyPaths=/run"),
          // Quoted, "%" doubled, "$" as it is: the setting expands no variables.
          QStringLiteral("ReadWritePaths=\"%1/DATA\" \"%1/VQJava/h2/logs $1 \\\"%%\\\"\"").arg(row.installation),
          QStringLiteral("ProtectHome=") + QLatin1String(row.protectHome), QStringLiteral("PrivateTmp=yes"),
          QStringLiteral("PrivateDevices=yes"), QStringLiteral("PrivateUsers=yes"), QStringLiteral("ProtectKernelTunables=yes"),
          QStringLiteral("ProtectKernelModules=yes"), QStringLiteral("ProtectControlGroups=yes"),
          QStringLiteral("RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"), QStringLiteral("RestrictNamespaces=yes"),
          QStringLiteral("RestrictSUIDSGID=yes"), QStringLiteral("LockPersonality=yes"),
          QStringLiteral("SystemCallArchitectures=native"), QStringLiteral("SystemCallFilter=@system-service"),
          QStringLiteral("SystemCallFilter=~@privileged @resources")})
      EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join(u'\n').toStdString();
    // A JIT compiler cannot live with it.
    EXPECT_EQ(lines.filter(QStringLiteral("MemoryDenyWriteExecute")), QStringList());
  }
}

// A transient unit doing work as the service's user gets the unit file's sandbox, its paths
// quoted alike but with "%" as it is: a transient unit's properties know no specifiers.
TEST_F(ServiceInstall, ATransientUnitGetsTheUnitFilesSandboxWithoutSpecifierEscapes) {
  const platform::ServiceDefinition service = serverIn(QStringLiteral("/opt/Katalog"));
  const QStringList unitFile = platform::serviceSandbox(service, platform::UnitSettingsFor::UnitFile);
  const QStringList transient = platform::serviceSandbox(service, platform::UnitSettingsFor::TransientUnit);
  // Only the "%" differs: %% in a unit file, a single % in a transient unit.
  const QString writable = QStringLiteral("ReadWritePaths=\"/opt/Katalog/DATA\" \"/opt/Katalog/VQJava/h2/logs $1 \\\"%1\\\"\"");
  ASSERT_TRUE(unitFile.contains(writable.arg(QStringLiteral("%%")))) << unitFile.join(u'\n').toStdString();
  ASSERT_TRUE(transient.contains(writable.arg(QStringLiteral("%")))) << transient.join(u'\n').toStdString();
  EXPECT_EQ(transient.filter(QStringLiteral("ReadWritePaths=")).size(), 1);
  QStringList rest = transient;
  rest.removeAll(writable.arg(QStringLiteral("%")));
  for (const QString& setting : rest) EXPECT_TRUE(unitFile.contains(setting)) << setting.toStdString();
  // Apart from that single ReadWritePaths line, both lists hold the same settings, with the same
  // count.
  EXPECT_EQ(transient.size(), unitFile.size());
}

TEST_F(ServiceInstall, InstallMakesTheServicesUserAndGivesItItsFoldersAndNothingElse) {
  // What the service may write: a tree holding a link to a file elsewhere and a further name of
  // a file elsewhere, which must keep their owner.
  const QString data = makeDir(QStringLiteral("srv/DATA"));
  writeFile(QStringLiteral("srv/DATA/QXData.mv.db"), "data");
  writeFile(QStringLiteral("srv/DATA/sub/QXLocal.mv.db"), "local");
  const QString secret = writeFile(QStringLiteral("elsewhere/secret"), "secret");
  const QString shared = writeFile(QStringLiteral("elsewhere/shared"), "shared");
  // A symbolic link inside the data tree to a file outside it.
  ASSERT_TRUE(QFile::link(secret, data + QStringLiteral("/link")));
  // A hard link: sub/shared and elsewhere/shared are one inode, so changing the owner of either
  // name changes both, and the test expects neither to be handed over.
  ASSERT_EQ(::link(QFile::encodeName(shared).constData(), QFile::encodeName(data + QStringLiteral("/sub/shared")).constData()), 0);
  platform::ServiceDefinition service = serverIn(root() + QStringLiteral("/srv"));
  // The logs folder does not exist yet, so install must create it and give it to the user.
  service.writablePaths = {data, root() + QStringLiteral("/srv/logs")};  // the logs yet to be made

  platform::FakeServiceControl control;
  const platform::Error installed = control.install(service);
  ASSERT_TRUE(installed.ok()) << installed.description().toStdString();
  // The freedesktop way, below the system root: an entry applied to the system's user database.
  EXPECT_TRUE(contentOf(platform::sysusersEntryFile(QStringLiteral("korvane-h2"))).startsWith("u korvane-h2 - "));
  EXPECT_EQ(platform::sysusersEntryFile(QStringLiteral("korvane-h2")), systemRoot() + QStringLiteral("/etc/sysusers.d/korvane-h2.conf"));
  // The user must appear in the passwd file below the system root, not only in its sysusers entry.
  EXPECT_TRUE(contentOf(systemRoot() + QStringLiteral("/etc/passwd")).contains("korvane-h2:x:"));
  const auto ids = platform::systemUserIds(QStringLiteral("korvane-h2"));
  ASSERT_TRUE(ids) << ids.error().description().toStdString();
  EXPECT_NE(ids->uid, 0u);
  // lstat reads the owner of a link itself, not of its target; -1 marks a path that cannot be
  // read.
  const auto owner = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  };
  for (const char* given : {"srv/DATA", "srv/DATA/QXData.mv.db", "srv/DATA/sub", "srv/DATA/sub/QXLocal.mv.db", "srv/logs"})
    EXPECT_EQ(owner(root() + u'/' + QLatin1String(given)), ids->uid) << given;
  // srv above the data folder, the link and both outside files must keep root as owner.
  for (const char* kept : {"srv", "srv/DATA/link", "elsewhere/secret", "elsewhere/shared"})
    EXPECT_EQ(owner(root() + u'/' + QLatin1String(kept)), 0u) << kept;

  // The user stays with its entry when the service goes: files keep an owner with a name.
  ASSERT_TRUE(control.remove(service.name).ok());
  // Removing the service keeps the user's entry, so files it owned still belong to a named user.
  EXPECT_TRUE(QFile::exists(platform::sysusersEntryFile(QStringLiteral("korvane-h2"))));
  EXPECT_TRUE(platform::systemUserIds(QStringLiteral("korvane-h2")));
}

TEST_F(ServiceInstall, AServiceWithoutAUserOfItsOwnIsRefused) {
  // An empty name, root and a name with spaces are each refused, and neither a unit file nor a
  // service is left behind.
  for (const char* user : {"", "root", "Not A Name"}) {
    SCOPED_TRACE(user);
    platform::ServiceDefinition service = definitionWithAwkwardPaths(root());
    service.user = QLatin1String(user);
    platform::FakeServiceControl control;
    const platform::Error error = control.install(service);
    EXPECT_EQ(error.kind, platform::ErrorKind::Refused) << error.description().toStdString();
    EXPECT_FALSE(QFile::exists(platform::serviceUnitFile(service.name)));
    EXPECT_FALSE(control.service(service.name));
  }
}

}  // namespace
