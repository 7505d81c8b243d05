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
  boot();
  auto run = install();
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  const QString unit = serviceUnit();
  ASSERT_EQ(property(unit, "ActiveState"), "active");

  // The users' tables with rows of theirs, as the catalogue makes them at its first start; the
  // files are then the service's, as those it makes itself.
  const QStringList note{"N_SPRACH", "N_TYP", "N_KVARI", "N_KVER", "N_DVER", "N_KLFDNR", "N_LFDNR", "N_TITEL", "N_TEXT"};
  const struct {
    QString table;
    QStringList names;
    QStringList values;
  } rows[] = {
      {QStringLiteral("NOTIZ"), note,
       {"EN", "1", "4711", "1", "1", "1", "1", QStringLiteral("O'Brien's note, Grüße"), QStringLiteral("line 1\nline 2")}},
      {QStringLiteral("NOTIZ"), note, {"DE", "1", "4712", "1", "1", "2", "2", QStringLiteral("Zweite Notiz"), QStringLiteral("\u4e2d")}},
      {QStringLiteral("BEST_H"), {"B_SATZID", "B_USER", "B_BETREFF"}, {"1", "anna", QStringLiteral("Order for Müller's works")}},
      {QStringLiteral("SBADR"), {"A_ID", "A_NAME", "A_CITY"}, {"{7d1f0c2e-0001}", QStringLiteral("Jörg O'Neill"), QStringLiteral("Zürich")}},
  };
  // Every row of those tables over the fields written, the installation's files read as the
  // catalogue reads them.
  const auto rowsFound = [&] {
    TOrlConfigExe config;
    EXPECT_TRUE(config.OpenFile(instDir_ + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    database.SetActiveEx(true, false, true);
    QStringList found;
    QStringList tables;
    for (const auto& row : rows) {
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
    database.SetActive(false);
    found.sort();
    return found;
  };
  {
    TOrlConfigExe config;
    ASSERT_TRUE(config.OpenFile(instDir_ + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    database.SetActiveEx(true, false, true);
    ASSERT_TRUE(database.GetActive());
    TOrlDataBaseDescription description;
    config.AssignDatabaseDescriptionTo(description);
    database.CreateTables(description, OldUserTables(), false, nullptr, QString(), nullptr, 0);
    for (const auto& row : rows) {
      TOrlRecord record;
      for (qsizetype i = 0; i < row.names.size(); ++i) record.SetValue(row.names.at(i), row.values.at(i));
      database.InsertRecord(row.table, record, nullptr, QString());
    }
    database.SetActive(false);
  }
  const QStringList before = rowsFound();
  ASSERT_EQ(before.size(), 4) << before.join(u'\n').toStdString();
  ASSERT_EQ(container_->run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("korvane-h2:korvane-h2"), data()}).exitCode, 0);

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

  run = install();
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
  EXPECT_EQ(rowsFound(), before);
}

}  // namespace
