/*
 * Tests the installer step that sets up the H2 database engine as a system service. The
 * port-search and wrapper-configuration tests run alone. The H2Service fixture gives each test an
 * installation folder with DATA, an empty uninstall log and INSTDIR set, and points the service
 * manager at a FakeServiceControl through a context override, so UpdateH2Service and
 * RemoveH2Service act on it. The tests then judge the step only by what it leaves behind: the port
 * read back from wrapper.conf, the words of the generated unit's ExecStart line, file ownership,
 * the service state and the entries in the uninstall log. HeldPorts and freeRunOf make ports busy
 * the way another program would.
 */
#include "installer/steps/inst_H2Service.h"

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceUser.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/WaitLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

using testsupport::InstallerTest;
using testsupport::TempEnvironmentTest;
using testsupport::UninstallLogList;

const QString kZero = QStringLiteral("0");

// The name is the prefix followed by the port in decimal, so port 9096 gives a name ending in
// "9096"; the tests find a service from its port this way.
QString serviceNamed(int port) { return QString::fromUtf16(kH2ServiceNamePrefix) + QString::number(port); }

// Listening sockets the test holds, as another program would.
struct HeldPorts {
  // Owns the listeners, so each port stays bound until the HeldPorts object is destroyed at the
  // end of its scope.
  std::vector<std::unique_ptr<QTcpServer>> servers;
  // Every port asked for, whether or not this process managed to bind it.
  QList<int> ports;
  // Holds the port when it can; a port another program holds is busy all the same.
  void hold(int port) {
    auto server = std::make_unique<QTcpServer>();
    // A server that fails to listen is dropped at once; the port is still recorded below.
    if (server->listen(QHostAddress::AnyIPv4, quint16(port))) servers.push_back(std::move(server));
    ports << port;
  }
};

// A run of ports above the service's range that this test could hold, starting with a port the
// system gave out as free.
int freeRunOf(int count) {
  // Up to 20 tries, each starting from a fresh port the system hands out.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QTcpServer probe;
    // Port 0 lets the system choose a free ephemeral port.
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) continue;
    const int first = probe.serverPort();
    // Closed so the loop below can bind the same port itself.
    probe.close();
    // The whole run must end at or below 65535.
    if (first + count > 65535) continue;
    bool free = true;
    // Each port is bound in turn and released when its server leaves scope, stopping at the first
    // failure; for example, a first port of 40000 and a count of 3 try 40000, 40001 and 40002.
    for (int port = first; port < first + count && free; ++port) {
      QTcpServer server;
      free = server.listen(QHostAddress::AnyIPv4, quint16(port));
    }
    if (free) return first;
  }
  // 0 means no run was found; every caller asserts against it.
  return 0;
}

// The range is three ports. With the first two held and the third only bound, the third is
// answered; once the third is held too, the answer is one past the range's end.
TEST(FindFreeTcpPort, PassesOverBusyPortsAndAnswersOneBeyondTheRangeWhenAllAreBusy) {
  const int first = freeRunOf(3);
  ASSERT_NE(first, 0);
  HeldPorts held;
  held.hold(first);
  held.hold(first + 1);
  {
    // A port another installer is testing at the same moment (bound, not listening) is free.
    QTcpSocket testing;
    // The socket leaves scope at the end of this block, before the same port is held below.
    ASSERT_TRUE(testing.bind(QHostAddress::AnyIPv4, quint16(first + 2), QAbstractSocket::ReuseAddressHint));
    EXPECT_EQ(FindFreeTcpPort(first, first + 2), first + 2);
  }
  held.hold(first + 2);
  EXPECT_EQ(FindFreeTcpPort(first, first + 2), first + 3);
  // An empty range answers its start, untested.
  EXPECT_EQ(FindFreeTcpPort(first + 2, first + 1), first + 2);
}

class WrapperConfig : public TempEnvironmentTest {};

// Checks a round trip: WriteConfFile must match the golden file exactly, and LoadFromJavaEnv must
// recover the port and the names from it.
TEST_F(WrapperConfig, WritesTheConfigurationByteForByteAsTheGoldenFileAndReadsItBack) {
  TWrapperConfig config;
  config.ServiceRoot = root() + QStringLiteral("/VQJava");
  // The non-ASCII character in the path checks that the written bytes use the same encoding as the
  // golden file.
  config.JavaCommand = QStringLiteral("/opt/K\u00f6rvane/jre/bin/java");
  config.SetPort(QStringLiteral("9096"));
  config.WriteConfFile();
  EXPECT_EQ(config.GetConfFileName(), root() + QStringLiteral("/VQJava/h2/service/wrapper.conf"));
  EXPECT_EQ(contentOf(config.GetConfFileName()), contentOf(QStringLiteral(ORL_STEPS_TEST_DATA "/wrapper.conf")));

  TWrapperConfig read;
  TJavaEnvProps props;
  props.JavaDir = config.ServiceRoot;
  props.JavaExe = QStringLiteral("/usr/bin/java");
  // The file is found through JavaDir. The loaded JavaCommand is taken from props.JavaExe, while
  // the file's own wrapper.java.command stays readable in Settings, as checked below.
  read.LoadFromJavaEnv(props);
  EXPECT_EQ(read.ServicePort, QStringLiteral("9096"));
  EXPECT_EQ(read.ServiceName, QStringLiteral("KorvaneH2CDDatabaseService9096"));
  EXPECT_EQ(read.ServiceDisplayName, QStringLiteral("Korvane H2 CD Database Engine Service9096"));
  EXPECT_EQ(read.JavaCommand, QStringLiteral("/usr/bin/java"));
  EXPECT_EQ(read.Settings.GetValueDef(QStringLiteral("wrapper.java.command"), QString()), config.JavaCommand);
}

// The port is the value of the parameter that follows "-tcpPort", and 9092 is used otherwise. A
// repeated key keeps its first value, spaces around the key and value are trimmed, a display name
// never supplies a port, and a value that is not a number falls back to 9092.
TEST_F(WrapperConfig, ThePortComesFromTheServersOwnParameterOnly) {
  struct Row {
    const char* name;
    QByteArray file;
    const char* port;
  };
  const Row rows[] = {
      {"PortParameter",
       "# comment\r\nwrapper.app.parameter.7=-tcpPort\r\nwrapper.app.parameter.8=9100\r\n"
       "wrapper.ntservice.displayname=Korvane H2 CD Database Engine Service9100\r\n",
       "9100"},
      {"RepeatedKeyKeepsTheFirst",
       "wrapper.app.parameter.1 = -tcpPort \r\nwrapper.app.parameter.2=9101\r\nwrapper.app.parameter.2=9200\r\n", "9101"},
      {"ForeignDisplayNameIsNoPort", "wrapper.ntservice.displayname=Other Service 9101\r\n", "9092"},
      {"DisplayNameAloneIsNoPort", "wrapper.ntservice.displayname=Korvane H2 CD Database Engine Service9101\r\n", "9092"},
      {"PortNotANumber", "wrapper.app.parameter.1=-tcpPort\r\nwrapper.app.parameter.2=#9101\r\n", "9092"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(QStringLiteral("VQJava/h2/service/wrapper.conf"), row.file);
    TWrapperConfig config;
    config.ServiceRoot = root() + QStringLiteral("/VQJava");
    // ReadConfFile must come first; TakeNamesFromFile then builds both names from the port, which
    // is why each row checks all three together.
    config.ReadConfFile();
    config.TakeNamesFromFile();
    EXPECT_EQ(config.ServicePort, QLatin1String(row.port));
    EXPECT_EQ(config.ServiceName, QStringLiteral("KorvaneH2CDDatabaseService") + QLatin1String(row.port));
    EXPECT_EQ(config.ServiceDisplayName, QStringLiteral("Korvane H2 CD Database Engine Service") + QLatin1String(row.port));
  }
}

// An installation folder with its DATA, the service manager played by the fake.
class H2Service : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    instDir = makeDir(QStringLiteral("opt/Catalogue"));
    makeDir(QStringLiteral("opt/Catalogue/DATA"));
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, kZero);
    // A minimal empty log, so that UninstallLogList later finds only the entries the step itself
    // writes.
    writeFile(QStringLiteral("opt/Catalogue/Uninstall.log"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog/>");
  }
  QString confFile(const QString& folder) const { return folder + QStringLiteral("/VQJava/h2/service/wrapper.conf"); }
  int servicePort(const QString& folder) const {
    QString port;
    // toInt gives 0 when the file has no readable port.
    GetH2ServicePort(folder, port);
    return port.toInt();
  }
  QStringList confLines(const QString& folder) const {
    // Splitting on CR LF leaves an empty last element after the final line ending.
    return QString::fromLatin1(contentOf(confFile(folder))).split(QStringLiteral("\r\n"));
  }
  // The words of the unit's command line, unquoted.
  QStringList execStart(const QString& name) const {
    const QString unit = QString::fromUtf8(contentOf(platform::serviceUnitFile(name)));
    const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^ExecStart=(.*)$"),
                                                            QRegularExpression::MultilineOption).match(unit);
    QStringList words;
    QRegularExpressionMatchIterator word = QRegularExpression(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"")).globalMatch(line.captured(1));
    while (word.hasNext()) words << word.next().captured(1).replace(QStringLiteral("\\\\"), QStringLiteral("\\")).replace(QStringLiteral("%%"), QStringLiteral("%"));
    return words;
  }

  // Declared before serviceScope so the fake exists when the override takes its address, and
  // outlives the override on teardown.
  platform::FakeServiceControl services;
  ContextOverride serviceScope{{.serviceManager = &services}};
  QString instDir;
};

TEST_F(H2Service, AnUpdateSetsUpTheServiceOnTheNextFreePortAndItsUnitPassesSystemdAnalyze) {
  HeldPorts held;
  // Holds the first four ports of the service's range, so the step must skip past them.
  for (int port = kH2ServiceFirstPort; port <= kH2ServiceFirstPort + 3; ++port) held.hold(port);
  // A false result goes with a successful set-up throughout these tests.
  EXPECT_FALSE(UpdateH2Service(instDir));

  const int port = servicePort(instDir);
  EXPECT_GE(port, kH2ServiceFirstPort + 4);
  EXPECT_LE(port, kH2ServiceLastPort);
  const QString name = serviceNamed(port);
  EXPECT_TRUE(IsWinServiceRunning(QString(), name));
  const QStringList lines = confLines(instDir);
  ASSERT_EQ(lines.size(), 110);  // 109 lines, each ended by CR LF
  // Index 41 is the file's 42nd line; the positions follow the golden layout.
  EXPECT_EQ(lines.at(41), QStringLiteral("wrapper.app.parameter.8=") + QString::number(port));
  EXPECT_EQ(lines.at(90), QStringLiteral("wrapper.ntservice.name=") + name);
  TJavaEnvProps runtime;
  GetJavaEnvProps(instDir, runtime);
  EXPECT_EQ(lines.at(5), QStringLiteral("wrapper.java.command=") + runtime.JavaExe);

  // The unit runs the distribution's H2 server with the file's port and the installation's DATA.
  const QStringList command = execStart(name);
  ASSERT_FALSE(command.isEmpty()) << contentOf(platform::serviceUnitFile(name)).toStdString();
  EXPECT_EQ(command.first(), runtime.JavaExe);
  // Joining with '|' lets one contains() check the order of consecutive arguments.
  const QString arguments = command.mid(1).join(u'|');
  EXPECT_TRUE(arguments.contains(QStringLiteral("-cp|/usr/share/java/h2.jar|org.h2.tools.Server|-tcp|-tcpSSL|-tcpAllowOthers|-baseDir|") +
                                 instDir + QStringLiteral("/DATA|-tcpPort|") + QString::number(port)))
      << arguments.toStdString();
  EXPECT_TRUE(arguments.contains(QStringLiteral("-Dh2.clientTraceDirectory=") + instDir + QStringLiteral("/VQJava/h2/logs")))
      << arguments.toStdString();

  QProcess analyze;
  // verify must exit with 0 and print nothing on standard error.
  analyze.start(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), platform::serviceUnitFile(name)});
  ASSERT_TRUE(analyze.waitForStarted()) << "systemd-analyze is missing: scripts/install-deps.sh installs it";
  ASSERT_TRUE(analyze.waitForFinished(testsupport::kGenerousWaitMs));
  EXPECT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();
  EXPECT_EQ(analyze.readAllStandardError(), QByteArray());
  // A successful set-up writes no Error entry to the uninstall log.
  EXPECT_EQ(UninstallLogList(instDir, QStringLiteral("Error")), QStringList());
}

TEST_F(H2Service, TheServiceRunsAsItsOwnUserWhichOwnsTheDatabaseAndLogFoldersAlone) {
  // A database file placed before the update, so the ownership change is checked on files as well
  // as on the folder.
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "catalogue");
  EXPECT_FALSE(UpdateH2Service(instDir));
  const QString name = serviceNamed(servicePort(instDir));
  const QString unitFile = platform::serviceUnitFile(name);
  const QStringList unit = QString::fromUtf8(contentOf(unitFile)).split(u'\n');
  const QString logs = instDir + QStringLiteral("/VQJava/h2/logs");
  EXPECT_TRUE(unit.contains(QStringLiteral("User=") + QString::fromUtf16(kH2ServiceUser))) << unit.join(u'\n').toStdString();
  EXPECT_TRUE(unit.contains(QStringLiteral("ReadWritePaths=\"%1\" \"%2/DATA\"").arg(logs, instDir))) << unit.join(u'\n').toStdString();
  // The key store the engine writes at its first start lands where the service may write.
  const QStringList command = execStart(name);
  EXPECT_TRUE(command.contains(QStringLiteral("-Duser.home=") + logs)) << command.join(u' ').toStdString();
  EXPECT_TRUE(command.contains(QStringLiteral("-Djavax.net.ssl.trustStore=") + logs + QStringLiteral("/.h2.keystore")));

  // The user is the system's, made under the system root; it owns the two folders, and the
  // service's settings stay root's.
  const auto ids = platform::systemUserIds(QString::fromUtf16(kH2ServiceUser));
  ASSERT_TRUE(ids) << ids.error().description().toStdString();
  const auto owner = [](const QString& path) {
    struct stat st {};
    // lstat reads a link's own owner, not its target's; uid_t(-1) for a missing path never equals
    // a real id.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  };
  EXPECT_EQ(owner(instDir + QStringLiteral("/DATA")), ids->uid);
  EXPECT_EQ(owner(instDir + QStringLiteral("/DATA/QXData.mv.db")), ids->uid);
  EXPECT_EQ(owner(logs), ids->uid);
  // Root (uid 0) keeps the installation folder, the service folder and wrapper.conf.
  for (const QString& kept : {instDir, instDir + QStringLiteral("/VQJava/h2/service"), confFile(instDir)})
    EXPECT_EQ(owner(kept), 0u) << kept.toStdString();

  // The rating depends on systemd's version; it is shown, the settings above are what is tested.
  QProcess security;
  security.start(QStringLiteral("systemd-analyze"), {QStringLiteral("security"), QStringLiteral("--offline=true"), unitFile});
  ASSERT_TRUE(security.waitForFinished(testsupport::kGenerousWaitMs));
  // The text after the marker, trimmed; it is empty if the marker is absent.
  const QString rating = QString::fromUtf8(security.readAllStandardOutput()).section(QStringLiteral("Overall exposure level for "), 1).trimmed();
  EXPECT_FALSE(rating.isEmpty()) << security.readAllStandardError().toStdString();
  std::cout << "systemd-analyze security --offline=true: " << rating.toStdString() << std::endl;
  // Puts the rating into the test report as a property.
  RecordProperty("exposure", rating.toStdString());
}

TEST_F(H2Service, AnUpdateKeepsThePortAndARunningServiceIsLeftAsItIs) {
  UpdateH2Service(instDir);
  const int port = servicePort(instDir);
  const QString name = serviceNamed(port);
  ASSERT_TRUE(IsWinServiceRunning(QString(), name));

  // Running: neither the file nor the service is touched.
  QFile conf(confFile(instDir));
  // The appended note marks the file, so its survival shows the file was not rewritten.
  ASSERT_TRUE(conf.open(QIODevice::Append));
  conf.write("# the administrator's note\r\n");
  conf.close();
  UpdateH2Service(instDir);
  EXPECT_TRUE(contentOf(confFile(instDir)).endsWith("# the administrator's note\r\n"));
  EXPECT_TRUE(IsWinServiceRunning(QString(), name));

  // Stopped: the service is set up anew on its port.
  ASSERT_TRUE(StopWinService(QString(), name));
  // Once the service is stopped, the file is rewritten on the same port (the note is gone) and
  // exactly one service of that name is installed.
  UpdateH2Service(instDir);
  EXPECT_EQ(servicePort(instDir), port);
  EXPECT_FALSE(contentOf(confFile(instDir)).contains("administrator"));
  EXPECT_TRUE(IsWinServiceRunning(QString(), name));
  QStringList installed;
  IsWinServiceInstalled(name, &installed);
  EXPECT_EQ(installed.size(), 1) << installed.join(u'|').toStdString();
}

TEST_F(H2Service, RemovingStopsAndRemovesOnlyTheRunningServiceOfThisInstallation) {
  UpdateH2Service(instDir);
  const QString name = serviceNamed(servicePort(instDir));
  // A false result goes with a removal in which the service and its unit file are both gone.
  EXPECT_FALSE(RemoveH2Service(instDir));
  EXPECT_FALSE(IsWinServiceInstalled(name));
  EXPECT_FALSE(QFileInfo::exists(platform::serviceUnitFile(name)));

  // A stopped service is left alone.
  UpdateH2Service(instDir);
  ASSERT_TRUE(StopWinService(QString(), name));
  // A stopped service is not running, so RemoveH2Service leaves it installed.
  RemoveH2Service(instDir);
  EXPECT_TRUE(IsWinServiceInstalled(name));
}

TEST_F(H2Service, AServiceOfAnotherInstallationIsNeverTouched) {
  const QString other = makeDir(QStringLiteral("opt/Other"));
  makeDir(QStringLiteral("opt/Other/DATA"));
  UpdateH2Service(other);
  const QString otherName = serviceNamed(servicePort(other));
  const QByteArray otherUnit = contentOf(platform::serviceUnitFile(otherName));
  // This installation's configuration names the same port (a copied installation).
  writeFile(QStringLiteral("opt/Catalogue/VQJava/h2/service/wrapper.conf"), contentOf(confFile(other)));

  // Removing this installation's service must not stop the other one.
  RemoveH2Service(instDir);
  EXPECT_TRUE(IsWinServiceRunning(QString(), otherName));
  // The update must choose a new name and leave the other unit byte for byte as it was.
  UpdateH2Service(instDir);
  const QString ownName = serviceNamed(servicePort(instDir));
  EXPECT_NE(ownName, otherName);
  EXPECT_TRUE(IsWinServiceRunning(QString(), ownName));
  EXPECT_TRUE(IsWinServiceRunning(QString(), otherName));
  EXPECT_EQ(contentOf(platform::serviceUnitFile(otherName)), otherUnit);

  // Stopped, the other installation's service keeps its name all the same.
  ASSERT_TRUE(StopWinService(QString(), otherName));
  ASSERT_TRUE(StopWinService(QString(), ownName));
  // The configuration is copied again after both services are stopped, so even a stopped service
  // of the other installation keeps its name.
  writeFile(QStringLiteral("opt/Catalogue/VQJava/h2/service/wrapper.conf"), contentOf(confFile(other)));
  UpdateH2Service(instDir);
  EXPECT_NE(serviceNamed(servicePort(instDir)), otherName);
  EXPECT_EQ(contentOf(platform::serviceUnitFile(otherName)), otherUnit);
  EXPECT_TRUE(IsWinServiceInstalled(otherName));
}

// Each row makes the set-up fail. The step must then write exactly one Error entry naming the
// service and one Errortext entry matching the row's pattern, and set the installation's error
// flag to "1".
TEST_F(H2Service, AServiceThatCannotBeSetUpIsRecordedAsAnErrorOfTheInstallation) {
  struct Row {
    const char* name;
    std::function<void(HeldPorts&)> arrange;
    const char* reason;  // a pattern
  };
  const Row rows[] = {
      {"ManagerUnreachable", [this](HeldPorts&) { services.setReachable(false); },
       "^The service KorvaneH2CDDatabaseService\\d+ cannot be installed: The service manager cannot be reached\\.$"},
      {"NoFreePort",
       [this](HeldPorts& held) {
         // The configured port is beyond the range: it alone is tried, and it is busy.
         const int port = freeRunOf(1);
         held.hold(port);
         writeFile(QStringLiteral("opt/Catalogue/VQJava/h2/service/wrapper.conf"),
                        "wrapper.app.parameter.1=-tcpPort\r\nwrapper.app.parameter.2=" + QByteArray::number(port) + "\r\n");
       },
       "^No free TCP port from (\\d+) to \\1 for the H2 database service$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The error flag and the log are reset for each row, so the counts below cover that row alone.
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), kZero);
    writeFile(QStringLiteral("opt/Catalogue/Uninstall.log"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog/>");
    HeldPorts held;
    row.arrange(held);
    TInstallLog log;
    log.Open(instDir + QStringLiteral("/Uninstall.log"));
    UpdateH2ServiceStep(instDir, log);
    const QStringList errors = UninstallLogList(instDir, QStringLiteral("Error"));
    const QStringList texts = UninstallLogList(instDir, QStringLiteral("Errortext"));
    ASSERT_EQ(errors.size(), 1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("KorvaneH2CDDatabaseService"))) << errors.first().toStdString();
    EXPECT_TRUE(QRegularExpression(QLatin1String(row.reason)).match(texts.first()).hasMatch()) << texts.first().toStdString();
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    // Reachability is restored and the configuration deleted so the next row starts fresh; the
    // held ports are released when the loop's scope ends.
    services.setReachable(true);
    QFile::remove(confFile(instDir));
  }
}

}  // namespace
