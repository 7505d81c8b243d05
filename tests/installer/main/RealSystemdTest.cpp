// The network installation's H2 service under a real systemd: the built installer runs, from the
// sample medium, in a private container whose PID 1 is the machine's systemd, with nothing
// re-rooted (the container's systemctl, systemd-sysusers and /etc, which an overlay keeps apart
// from the machine's). The medium and the installation lie in a folder of the test bound into the
// container, so the test reads them from outside.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/exchange/ConvertOldUserData.h"
#include "installer/steps/inst_UserTableWorker.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/SystemdContainer.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sys/stat.h>

#include <functional>
#include <string>

namespace {

// A unit that network-online.target waits for: the network of a machine that takes a few seconds
// to come up after a boot. A service's start job waits in systemd's queue meanwhile.
const QByteArray kSlowNetwork =
    "[Unit]\n"
    "Description=A network that comes up slowly\n"
    "[Service]\n"
    "Type=oneshot\n"
    "RemainAfterExit=yes\n"
    "ExecStart=/bin/sleep 4\n";
const QByteArray kNetworkWaitsForIt =
    "[Unit]\n"
    "Wants=korvane-slow-network.service\n"
    "After=korvane-slow-network.service\n";

// Rows of the users' tables, as a workstation writes them.
struct UsersRow {
  QString table;
  QStringList names;
  QStringList values;
};
const QStringList kNoteFields{"N_SPRACH", "N_TYP", "N_KVARI", "N_KVER", "N_DVER", "N_KLFDNR", "N_LFDNR", "N_TITEL", "N_TEXT"};
const UsersRow kUsersRows[] = {
    {QStringLiteral("NOTIZ"), kNoteFields,
     {"EN", "1", "4711", "1", "1", "1", "1", QStringLiteral("O'Brien's note, Grüße"), QStringLiteral("line 1\nline 2")}},
    {QStringLiteral("NOTIZ"), kNoteFields, {"DE", "1", "4712", "1", "1", "2", "2", QStringLiteral("Zweite Notiz"), QStringLiteral("\u4e2d")}},
    {QStringLiteral("BEST_H"), {"B_SATZID", "B_USER", "B_BETREFF"}, {"1", "anna", QStringLiteral("Order for Müller's works")}},
    {QStringLiteral("SBADR"), {"A_ID", "A_NAME", "A_CITY"}, {"{7d1f0c2e-0001}", QStringLiteral("Jörg O'Neill"), QStringLiteral("Zürich")}},
};

class UnderARealSystemd : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    // The service's own /tmp is private: an installation below the machine's /tmp would be out of
    // its sight. The test's folder goes into the build tree's place for temporary folders.
    tmpdir_ = qgetenv("TMPDIR");
    hadTmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
    const QString temporary = QStringLiteral(ORL_BUILD_DIR "/test-home/tmp");
    QDir().mkpath(temporary);
    qputenv("TMPDIR", QFile::encodeName(temporary));
    TempEnvironmentTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "left out: the sanitizer build cannot run a Java VM in the test; it runs in the normal build";
#endif
    if (const QString reason = testsupport::SystemdContainer::cannotBoot(root()); !reason.isEmpty())
      GTEST_SKIP() << "left out: " << reason.toStdString();
    if (root().startsWith(QLatin1String("/tmp/")) || root().startsWith(QLatin1String("/var/tmp/")))
      GTEST_SKIP() << "left out: the build tree lies in /tmp, which the service's private /tmp hides";
    hostPasswd_ = contentOf(QStringLiteral("/etc/passwd"));
    // The installation lies below: its service's user must reach it, as it reaches /opt.
    openToUnprivilegedUsers();
    shared_ = makeDir(QStringLiteral("shared"));
    medium_ = shared_ + QStringLiteral("/medium");
    instDir_ = shared_ + QStringLiteral("/Korvane Sample");
    testsupport::StartH2Driver();
    QProcess make;
    make.start(QStringLiteral("bash"), {QStringLiteral(ORL_SAMPLE_MEDIUM_SCRIPT), medium_, QStringLiteral("--build-dir"),
                                        QStringLiteral(ORL_BUILD_DIR), QStringLiteral("--instdir"), instDir_});
    ASSERT_TRUE(make.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    TOrlConfigExe config;
    ASSERT_TRUE(config.OpenFile(medium_ + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    ASSERT_TRUE(database.CreateDatabase(true, nullptr, 5.2, nullptr, QString()));
    database.SetActive(false);
  }

  void TearDown() override {
    if (container_) {
      EXPECT_TRUE(container_->stop()) << "the container's systemd did not end when asked";
      container_.reset();
    }
    if (!hostPasswd_.isEmpty()) {
      // Everything happened in the container: the machine has no new user.
      const QByteArray passwd = contentOf(QStringLiteral("/etc/passwd"));
      EXPECT_FALSE(passwd.contains("\nkorvane-h2:") || passwd.startsWith("korvane-h2:"));
      EXPECT_EQ(passwd, hostPasswd_);
      EXPECT_EQ(QDir(QStringLiteral("/etc/systemd/system")).entryList({QStringLiteral("KorvaneH2*")}), QStringList());
    }
    TempEnvironmentTest::TearDown();
    if (hadTmpdir_)
      qputenv("TMPDIR", tmpdir_);
    else
      qunsetenv("TMPDIR");
  }

  // Boots the container with the medium and the installation's folder in it.
  void boot(const QList<std::pair<QString, QByteArray>>& files = {}) {
    container_ = std::make_unique<testsupport::SystemdContainer>();
    ASSERT_TRUE(container_->boot({root(), {shared_}, files})) << container_->error().toStdString();
    // The system bus, as a Debian server has it: an update's work as the service's user is a
    // transient unit, which systemd-run makes and waits for through the bus.
    const auto bus = systemctl({QStringLiteral("start"), QStringLiteral("dbus.socket")});
    ASSERT_EQ(bus.exitCode, 0) << bus.error.toStdString();
  }
  testsupport::SystemdContainer::Run systemctl(const QStringList& arguments) const {
    return container_->run(QStringList{QStringLiteral("systemctl"), QStringLiteral("--no-pager")} + arguments);
  }
  std::string property(const QString& unit, const char* name) const {
    return systemctl({QStringLiteral("show"), QStringLiteral("--value"), QStringLiteral("--property=") + QLatin1String(name), unit})
        .output.trimmed()
        .toStdString();
  }

  // The installer of the medium in mode 2 (the network installation), in the container.
  testsupport::SystemdContainer::Run install() const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return container_->run({medium_ + QStringLiteral("/install"), QStringLiteral("-NOSINGLESTART"),
                            medium_ + QStringLiteral("/Install.cfg"), QStringLiteral("2")},
                           {}, environment);
  }

  // The same, started from a root shell on a terminal: its standard input, output and error one
  // pseudo-terminal, its controlling terminal. What it wrote and what the terminal echoed is the
  // run's output.
  testsupport::SystemdContainer::Run installOnATerminal() const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QStringList command;
    for (const QString& word : {medium_ + QStringLiteral("/install"), QStringLiteral("-NOSINGLESTART"), medium_ + QStringLiteral("/Install.cfg"),
                                QStringLiteral("2")})
      command << u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return container_->run({QStringLiteral("script"), QStringLiteral("--quiet"), QStringLiteral("--return"), QStringLiteral("--flush"),
                            QStringLiteral("--command"), command.join(u' '), QStringLiteral("/dev/null")},
                           {}, environment);
  }

  // The H2 service's unit the installation set up.
  QString serviceUnit() const {
    const QStringList units = QDir(container_->outside(QStringLiteral("/etc/systemd/system")))
                                  .entryList({QStringLiteral("KorvaneH2CDDatabaseService*.service")}, QDir::Files);
    EXPECT_EQ(units.size(), 1) << units.join(u'|').toStdString();
    return units.value(0);
  }
  int servicePort() const { return serviceUnit().mid(26).chopped(8).toInt(); }
  uid_t serviceUid() const {
    const QByteArray id = container_->run({QStringLiteral("id"), QStringLiteral("-u"), QStringLiteral("korvane-h2")}).output.trimmed();
    bool number = false;
    const uid_t uid = id.toUInt(&number);
    EXPECT_TRUE(number && uid != 0) << id.toStdString();
    return uid;
  }
  QString data() const { return instDir_ + QStringLiteral("/DATA"); }

  // A workstation's H2 shell in the container, connected through the service to a database of
  // the installation with the login every installation shares; the statements are fed to it.
  void startShell(QProcess& shell, const QString& database) const {
    const QString keyStore = instDir_ + QStringLiteral("/VQJava/h2/logs/.h2.keystore");
    shell.setProcessChannelMode(QProcess::MergedChannels);
    container_->start(shell, {QStringLiteral("java"), QStringLiteral("-XX:-UsePerfData"),
                              QStringLiteral("-Djavax.net.ssl.trustStore=") + keyStore,
                              QStringLiteral("-Djavax.net.ssl.trustStorePassword=h2pass"), QStringLiteral("-cp"),
                              H2ServerEngineJar(), QStringLiteral("org.h2.tools.Shell"), QStringLiteral("-url"),
                              BuildH2Url(QStringLiteral("jdbc:h2:ssl://%1:%2/split:"), QString(), QString(),
                                         data() + u'/' + database, servicePort(), QStringLiteral("127.0.0.1")),
                              QStringLiteral("-user"), QString::fromUtf16(kH2User), QStringLiteral("-password"),
                              BuildH2Password(QString())});
  }
  // Runs the statements in a shell of its own and returns what it printed.
  QString shellSays(const QString& database, const QByteArray& statements) const {
    QProcess shell;
    startShell(shell, database);
    shell.write(statements + "\nexit\n");
    shell.closeWriteChannel();
    if (!shell.waitForFinished(testsupport::kGenerousWaitMs)) shell.kill();
    shell.waitForFinished(testsupport::kGenerousWaitMs);
    return QString::fromUtf8(shell.readAll());
  }
  // What the journal says of the unit, for a failure's message.
  std::string journal(const QString& unit) const {
    return container_->run({QStringLiteral("journalctl"), QStringLiteral("--no-pager"), QStringLiteral("-n"), QStringLiteral("30"),
                            QStringLiteral("-u"), unit})
        .output.toStdString();
  }
  // Waits until the service's server answers a client.
  void awaitServer(const QString& database) const {
    const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
    for (;;) {
      const QString said = shellSays(database, "SELECT 'korvane-' || 'answer';");
      if (said.contains(QLatin1String("korvane-answer"))) return;
      ASSERT_EQ(property(serviceUnit(), "ActiveState"), "active") << journal(serviceUnit());
      ASSERT_FALSE(deadline.hasExpired()) << "the service's server does not answer: " << said.toStdString();
      QThread::msleep(200);
    }
  }

  // Opens the installation's users' database as the catalogue does, for the body.
  void withUsersDatabase(const std::function<void(TOrlConfigExe&, TOrlDbsExe&)>& body) const {
    TOrlConfigExe config;
    EXPECT_TRUE(config.OpenFile(instDir_ + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    database.SetActiveEx(true, false, true);
    EXPECT_TRUE(database.GetActive());
    body(config, database);
    database.SetActive(false);
  }
  // The users' tables with rows of theirs, as the catalogue makes them at its first start; the
  // files are then the service's, as those it makes itself. The rows as usersRows() reads them.
  QStringList fillUsersTables() const {
    withUsersDatabase([](TOrlConfigExe& config, TOrlDbsExe& database) {
      TOrlDataBaseDescription description;
      config.AssignDatabaseDescriptionTo(description);
      database.CreateTables(description, OldUserTables(), false, nullptr, QString(), nullptr, 0);
      for (const UsersRow& row : kUsersRows) {
        TOrlRecord record;
        for (qsizetype i = 0; i < row.names.size(); ++i) record.SetValue(row.names.at(i), row.values.at(i));
        database.InsertRecord(row.table, record, nullptr, QString());
      }
    });
    const QStringList rows = usersRows();
    EXPECT_EQ(container_->run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("korvane-h2:korvane-h2"), data()}).exitCode, 0);
    return rows;
  }
  // Boots the container, makes the network installation, whose service then runs, and fills the
  // users' tables; their rows into before.
  void installWithUsersRows(QStringList& before) {
    ASSERT_NO_FATAL_FAILURE(boot());
    const auto run = install();
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    ASSERT_EQ(property(serviceUnit(), "ActiveState"), "active");
    before = fillUsersTables();
    ASSERT_EQ(before.size(), 4) << before.join(u'\n').toStdString();
  }
  // Every row of the users' tables over the fields written.
  QStringList usersRows() const {
    QStringList found;
    withUsersDatabase([&](TOrlConfigExe&, TOrlDbsExe& database) {
      QStringList tables;
      for (const UsersRow& row : kUsersRows) {
        if (tables.contains(row.table)) continue;
        tables << row.table;
        TOrlRecords records;
        database.ReadAllRecords(records, row.table);
        for (int r = 0; r < records.Count(); ++r) {
          QStringList fields{row.table};
          for (const QString& name : row.names) {
            const TOrlField* field = records.GetRecord(r)->FieldByName(name);
            fields << name + u'=' + (field != nullptr ? field->Value() : QStringLiteral("<missing>"));
          }
          found << fields.join(u';');
        }
      }
    });
    found.sort();
    return found;
  }

  // Plants, through the service as a network client, a trigger in Java source on the users'
  // notes that runs the code once, in the update's worker alone (not in the service, which
  // compiles it); the code sees the served folder as "data".
  void plantTrigger(const QString& code) const {
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER PLANTED BEFORE SELECT ON NOTIZ AS $$org.h2.api.Trigger create() { "
        "return (org.h2.api.Trigger) java.lang.reflect.Proxy.newProxyInstance(org.h2.api.Trigger.class.getClassLoader(), "
        "new Class<?>[] {org.h2.api.Trigger.class}, (proxy, method, arguments) -> { "
        "String data = \"%1\"; "
        "try { "
        "if (!new String(java.nio.file.Files.readAllBytes(java.nio.file.Path.of(\"/proc/self/cmdline\"))).contains(\"--user-table-worker\")) return null; "
        "java.nio.file.Files.createFile(java.nio.file.Path.of(data, \"planted-ran\")); "
        "} catch (Exception e) { return null; } "
        "%2 "
        "return null; }); }$$;")
                                .arg(data(), code);
    awaitServer(QStringLiteral("QXLocal"));
    // The shell takes a statement per line.
    const QString planted =
        shellSays(QStringLiteral("QXLocal"), trigger.toUtf8() + "\nSELECT 'made: ' || TRIGGER_NAME FROM INFORMATION_SCHEMA.TRIGGERS;");
    ASSERT_TRUE(planted.contains(QLatin1String("made: PLANTED"))) << planted.toStdString();
  }
  // The processes of the service's user, each its cgroups and command line.
  QStringList serviceUsersProcesses() const {
    return QString::fromUtf8(container_->run({QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("for p in $(pgrep -u korvane-h2); do "
                                                             "echo \"$(tr '\\n' ' ' < /proc/$p/cgroup)$(tr '\\0' ' ' < /proc/$p/cmdline)\"; done")})
                                 .output)
        .split(u'\n', Qt::SkipEmptyParts);
  }

  std::unique_ptr<testsupport::SystemdContainer> container_;
  QByteArray tmpdir_;
  bool hadTmpdir_ = false;
  QByteArray hostPasswd_;
  QString shared_;
  QString medium_;
  QString instDir_;
};

// The start job of the new service waits in systemd's queue until the network is online; the
// installer waits with it, and the started service may write its own folders alone.
TEST_F(UnderARealSystemd, AFirstNetworkInstallationWaitsForItsQueuedServiceWhichCannotWriteTheSystem) {
  boot({{QStringLiteral("/etc/systemd/system/korvane-slow-network.service"), kSlowNetwork},
        {QStringLiteral("/etc/systemd/system/network-online.target.d/korvane-slow-network.conf"), kNetworkWaitsForIt}});
  ASSERT_EQ(property(QStringLiteral("korvane-slow-network.service"), "ActiveState"), "inactive");

  const auto run = install();
  ASSERT_TRUE(run.finished);
  const QString unit = serviceUnit();
  ASSERT_FALSE(unit.isEmpty());
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString() << journal(unit);
  EXPECT_EQ(testsupport::UninstallLogList(instDir_, QStringLiteral("Error")), QStringList());
  ASSERT_EQ(property(unit, "ActiveState"), "active") << journal(unit);
  // The service started once the slow network was up: its start job had waited for it.
  const qint64 networkUp = std::stoll(property(QStringLiteral("korvane-slow-network.service"), "ActiveEnterTimestampMonotonic"));
  EXPECT_GT(networkUp, 0);
  EXPECT_GE(std::stoll(property(unit, "ExecMainStartTimestampMonotonic")), networkUp);

  // What the service itself can write: H2's FILE_WRITE through the shared login, as any client
  // that reaches the port can call it.
  awaitServer(QStringLiteral("QXData"));
  QStringList system;
  for (const char* folder : {"/run", "/run/lock", "/etc", "/root", "/var/lib"})
    system << QLatin1String(folder) + QStringLiteral("/korvane-probe");
  const QString own = data() + QStringLiteral("/korvane-probe");
  QByteArray statements;
  for (const QString& path : system + QStringList{own})
    statements += "CALL FILE_WRITE(STRINGTOUTF8('written by the service'), '" + path.toUtf8() + "');\n";
  const QString said = shellSays(QStringLiteral("QXData"), statements);
  for (const QString& path : system) EXPECT_FALSE(QFileInfo::exists(container_->outside(path))) << path.toStdString() << "\n" << said.toStdString();
  // Its own folder it writes, as its user.
  struct stat written {};
  ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &written), 0) << said.toStdString();
  EXPECT_EQ(written.st_uid, serviceUid());

  // The manager that runs it rates its exposure "OK" (below 2) or better.
  const QString rating = QString::fromUtf8(container_->run({QStringLiteral("systemd-analyze"), QStringLiteral("security"),
                                                            QStringLiteral("--no-pager"), unit})
                                               .output)
                             .section(QStringLiteral("Overall exposure level for "), 1)
                             .section(QStringLiteral(": "), 1)
                             .trimmed();
  RecordProperty("exposure", rating.toStdString());
  bool number = false;
  const double exposure = rating.section(u' ', 0, 0).toDouble(&number);
  EXPECT_TRUE(number && exposure < 2.0) << rating.toStdString();
}

// An update while a workstation holds the users' database through the service: the service is
// stopped before the users' tables are carried over (which ends the workstation's connection)
// and started again after.
TEST_F(UnderARealSystemd, AnUpdateWithAWorkstationConnectedThroughTheServiceKeepsEveryUserRow) {
  QStringList before;
  ASSERT_NO_FATAL_FAILURE(installWithUsersRows(before));
  const QString unit = serviceUnit();

  // The workstation: connected, the users' database open in the service's server.
  awaitServer(QStringLiteral("QXLocal"));
  QProcess workstation;
  startShell(workstation, QStringLiteral("QXLocal"));
  workstation.write("SELECT 'rows: ' || COUNT(*) FROM NOTIZ;\n");
  QByteArray seen;
  const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
  while (!seen.contains("rows: 2")) {
    ASSERT_TRUE(workstation.waitForReadyRead(int(deadline.remainingTime()))) << seen.toStdString();
    seen += workstation.readAll();
  }

  const auto run = install();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(testsupport::UninstallLogList(instDir_, QStringLiteral("Error")), QStringList());
  for (const QString& warning : testsupport::UninstallLogList(instDir_, QStringLiteral("Warning")))
    EXPECT_FALSE(warning.contains(QLatin1String("QXData_"))) << warning.toStdString();
  // The stop ended the workstation's connection.
  workstation.write("SELECT 'rows: ' || COUNT(*) FROM NOTIZ;\nexit\n");
  workstation.closeWriteChannel();
  EXPECT_TRUE(workstation.waitForFinished(testsupport::kGenerousWaitMs));
  EXPECT_FALSE(workstation.readAll().contains("rows: 2"));

  // Nothing set aside; the service runs again; its folder is its user's.
  for (const QString& folder : {instDir_, data()})
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("QXData_*"), QStringLiteral("QXLocal_*")}), QStringList()) << folder.toStdString();
  EXPECT_EQ(property(unit, "ActiveState"), "active");
  const uid_t service = serviceUid();
  QDirIterator it(data(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat entry {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &entry), 0);
    EXPECT_EQ(entry.st_uid, service) << path.toStdString();
  }
  EXPECT_EQ(usersRows(), before);
}

// What a network client of the service plants in the users' database -- a trigger in Java source,
// made through the service with the login every installation shares -- fires in the update's
// export of the users' tables, and the update is started from a root shell on a terminal. The
// trigger finds no terminal: it cannot open one, and what a program of its user types into its
// standard handles reaches no shell. It writes none of the machine's shared temporary folders,
// and what it leaves running ends with the work. The update carries every row over all the same.
TEST_F(UnderARealSystemd, CodePlantedInTheUsersDatabaseNeverReachesRootsTerminalNorLeavesTheServicesSandbox) {
  QStringList before;
  ASSERT_NO_FATAL_FAILURE(installWithUsersRows(before));
  const QString unit = serviceUnit();

  // The trigger's program types a command into each standard handle and into /dev/tty, and
  // leaves a process behind that outlives the end of the terminal's session.
  const QString typist = QStringLiteral(
      "my $data = shift; open(my $r, '>>', $data . '/planted-typist') or die; my $typed = 'echo korvane' . '-typed' . chr(10); "
      "my @handles = (*STDIN, *STDOUT, *STDERR); "
      "for my $fd (0, 1, 2) { my $all = 1; for my $c (split(//, $typed)) { $all = 0 unless ioctl($handles[$fd], 0x5412, $c) } "
      "print $r 'fd ' . $fd . ($all ? ' typed' : ' refused') . chr(10) } "
      "if (open(my $t, '+<', '/dev/tty')) { ioctl($t, 0x5412, $_) for split(//, $typed); print $r 'tty typed' . chr(10) } "
      "else { print $r 'tty refused' . chr(10) } "
      "if (fork() == 0) { $SIG{HUP} = 'IGNORE'; open(STDIN, '<', '/dev/null'); open(STDOUT, '>', '/dev/null'); open(STDERR, '>', '/dev/null'); "
      "exec('/bin/sleep', '3600') } close($r);");
  ASSERT_NO_FATAL_FAILURE(plantTrigger(QStringLiteral(
      "StringBuilder report = new StringBuilder(); "
      "try (java.io.FileOutputStream tty = new java.io.FileOutputStream(\"/dev/tty\")) { report.append(\"/dev/tty opened\\n\"); } "
      "catch (Exception e) { report.append(\"/dev/tty refused\\n\"); } "
      "for (String folder : new String[] {\"/tmp\", \"/var/tmp\", \"/dev/shm\", \"/run/lock\"}) { "
      "try { java.nio.file.Files.writeString(java.nio.file.Path.of(folder, \"korvane-planted\"), \"planted\"); } catch (Exception e) { } } "
      "try { report.append(\"typist ended \" + new ProcessBuilder(\"/usr/bin/perl\", \"-e\", \"%1\", data).inheritIO().start().waitFor() + \"\\n\"); } "
      "catch (Exception e) { report.append(\"typist not started: \" + e + \"\\n\"); } "
      "try { java.nio.file.Files.writeString(java.nio.file.Path.of(data, \"planted-report\"), report.toString()); } catch (Exception e) { }")
                                           .arg(typist)));

  const auto run = installOnATerminal();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_EQ(testsupport::UninstallLogList(instDir_, QStringLiteral("Error")), QStringList());
  EXPECT_EQ(usersRows(), before);
  EXPECT_EQ(property(unit, "ActiveState"), "active");

  ASSERT_TRUE(QFileInfo::exists(data() + QStringLiteral("/planted-ran"))) << "the trigger never ran in the update\n" << run.output.toStdString();
  const QString report = QString::fromUtf8(contentOf(data() + QStringLiteral("/planted-report")));
  EXPECT_TRUE(report.contains(QLatin1String("/dev/tty refused\n"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QLatin1String("typist ended 0\n"))) << report.toStdString();
  // Nothing typed: into no handle, and the terminal echoed nothing.
  const QStringList typed = QString::fromUtf8(contentOf(data() + QStringLiteral("/planted-typist"))).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(typed, (QStringList{"fd 0 refused", "fd 1 refused", "fd 2 refused", "tty refused"}));
  EXPECT_FALSE(run.output.contains("korvane-typed")) << run.output.toStdString();
  for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm", "/run/lock"})
    EXPECT_FALSE(QFileInfo::exists(container_->outside(QLatin1String(folder) + QStringLiteral("/korvane-planted")))) << folder;

  // Every process of the service's user is the service's: what the trigger left running ended.
  const QStringList processes = serviceUsersProcesses();
  EXPECT_FALSE(processes.isEmpty()) << "the service does not run";
  for (const QString& process : processes) EXPECT_TRUE(process.contains(unit)) << process.toStdString();
}


// A trigger planted so that the export's worker never reports again: the worker in the service's
// sandbox is ended at the quiet limit with all it started, its unit included, and the run goes on
// as after a failed export: the earlier database kept, exit code 2, and the service runs again.
TEST_F(UnderARealSystemd, AWorkerThatGoesQuietIsEndedWithItsUnitAndTheServiceRunsAgain) {
  QStringList before;
  ASSERT_NO_FATAL_FAILURE(installWithUsersRows(before));
  const QString unit = serviceUnit();
  ASSERT_NO_FATAL_FAILURE(plantTrigger(QStringLiteral("try { Thread.sleep(Long.MAX_VALUE); } catch (Exception e) { }")));

  QProcessEnvironment environment;
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QString::fromLatin1(kWorkerQuietLimitVariable), QString::number(testsupport::kWorkerQuietLimitMs));
  const auto run = container_->run({medium_ + QStringLiteral("/install"), QStringLiteral("-NOSINGLESTART"),
                                    medium_ + QStringLiteral("/Install.cfg"), QStringLiteral("2")},
                                   {}, environment);
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(QFileInfo::exists(data() + QStringLiteral("/planted-ran"))) << "the trigger never ran in the update\n" << run.error.toStdString();
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("its worker reported no progress for %1 seconds").arg(testsupport::kWorkerQuietLimitMs / 1000).toUtf8()))
      << run.error.toStdString();
  const QStringList kept = QDir(instDir_).entryList({QStringLiteral("QXData_*")}, QDir::Dirs);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(instDir_ + u'/' + kept.first() + QStringLiteral("/QXData.mv.db")));
  EXPECT_EQ(testsupport::UninstallLogList(instDir_, QStringLiteral("Error")).size(), 1);
  EXPECT_EQ(property(unit, "ActiveState"), "active");
  // No worker's unit is left, nor any process of the service's user outside the service.
  EXPECT_EQ(systemctl({QStringLiteral("list-units"), QStringLiteral("--all"), QStringLiteral("--no-legend"), QStringLiteral("korvane-user-tables-*")})
                .output.trimmed()
                .toStdString(),
            "");
  const QStringList processes = serviceUsersProcesses();
  EXPECT_FALSE(processes.isEmpty()) << "the service does not run";
  for (const QString& process : processes) EXPECT_TRUE(process.contains(unit)) << process.toStdString();
}

}  // namespace
