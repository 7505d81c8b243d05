// The H2 database service's unit run for real: its command line as the unit file gives it, in the
// unit's environment and nothing else (a service manager passes no locale on many servers), as
// the unit's user, serving a catalogue that the system made in an installation folder whose name
// is not ASCII. The program reads and writes the catalogue through it in server mode, as a
// workstation does; another client with the same login tries what else the server would do.

#include "installer/steps/inst_H2Service.h"

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/system/_4process.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceUser.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {

const QByteArray kArt =
    "<TABLES><ART><Felder><ARTNR><Size>i20</Size></ARTNR><MENGE><Typ>i4</Typ></MENGE></Felder>"
    "<UserIndexe><Key><Fields>lsARTNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></ART></TABLES>";

// A port above the service's range that nobody holds on any address just now.
int freePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

bool loopbackPortAccepts(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port));
  return socket.waitForConnected(5000);
}

class H2ServiceServer : public testsupport::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    testsupport::StartH2Driver();
    instDir = makeDir(QStringLiteral("opt/M\u00fcller Katalog"));
    makeDir(QStringLiteral("opt/M\u00fcller Katalog/DATA"));
  }
  void TearDown() override {
    if (server.state() != QProcess::NotRunning) {
      server.terminate();
      if (!server.waitForFinished(30000)) {
        server.kill();
        server.waitForFinished(30000);
      }
    }
    InstallerTest::TearDown();
  }

  // A project file of the installation over its H2 catalogue; `settings` is the driver's section.
  QString project(const QString& name, const QByteArray& settings) const {
    return writeFile(QStringLiteral("opt/M\u00fcller Katalog/") + name,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database</TYP>"
                     "<H2Database>" + settings + "</H2Database>" + kArt + "</DATABASE></KORVANE>\n");
  }
  // The unit file's setting as systemd reads it: quoted words, escapes undone, "%%" made "%".
  QStringList unitWords(const QString& name, const QString& setting) const {
    const QString unit = QString::fromUtf8(contentOf(platform::serviceUnitFile(name)));
    QStringList words;
    QRegularExpressionMatchIterator lines =
        QRegularExpression(QStringLiteral("^") + setting + QStringLiteral("=(.*)$"), QRegularExpression::MultilineOption)
            .globalMatch(unit);
    while (lines.hasNext()) {
      const QString line = lines.next().captured(1);
      QRegularExpressionMatchIterator word = QRegularExpression(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"")).globalMatch(line);
      if (!word.hasNext()) words << line;  // an unquoted value
      while (word.hasNext())
        words << word.next().captured(1).replace(QStringLiteral("\\\\"), QStringLiteral("\\")).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return words;
  }
  // The catalogue's rows as a workstation reads them through the server, after it added the
  // rows given ("number=quantity").
  QStringList rowsThroughTheServer(const QStringList& added = {}) {
    const QString file =
        project(QStringLiteral("Orl_Net.vqk"),
                "<ServerMode>bTrue</ServerMode><Server>s127.0.0.1</Server><Port>i" + QByteArray::number(port) +
                    "</Port><ServerPath>s" + (instDir + QStringLiteral("/DATA")).toUtf8() + "</ServerPath><TrustStore>s" +
                    trustStore.toUtf8() + "</TrustStore><TrustStorePassword>s" +
                    QString::fromUtf16(kH2ServiceKeyStorePassword).toUtf8() + "</TrustStorePassword>");
    TOrlConfigExe network;
    EXPECT_TRUE(network.OpenFile(file, true));
    TOrlDbsExe database;
    database.SetConfig(&network);
    database.SetActive(true);
    if (!database.GetActive()) return {QStringLiteral("<the catalogue is not served>")};
    for (const QString& row : added) insert(database, row.section(u'=', 0, 0), row.section(u'=', 1));
    TOrlRecords records;
    database.ReadAllRecords(records, QStringLiteral("ART"));
    QStringList rows;
    for (int i = 0; i < records.Count(); ++i)
      rows << records.GetRecord(i)->FieldByName(QStringLiteral("ARTNR"))->Value() + u'=' +
                  records.GetRecord(i)->FieldByName(QStringLiteral("MENGE"))->Value();
    database.SetActive(false);
    rows.sort();
    return rows;
  }

  // The catalogue as the installation delivers it, made by the system's own driver.
  void makeCatalogue() {
    TOrlConfigExe delivered;
    ASSERT_TRUE(delivered.OpenFile(project(QStringLiteral("Orl.vqk"),
                                           "<Verzeichnis><Data>sDATA</Data><Local>sDATA</Local></Verzeichnis>"),
                                   true));
    TOrlDbsExe database;
    database.SetConfig(&delivered);
    ASSERT_TRUE(database.CreateDatabase(true, nullptr, 0, nullptr, QString()));
    database.SetActive(true);
    ASSERT_TRUE(database.GetActive());
    for (const auto& [number, quantity] : {std::pair{"M\u00fcller-1", "3"}, std::pair{"Stra\u00dfe-2", "5"}})
      insert(database, QString::fromUtf8(number), QString::fromUtf8(quantity));
    database.SetActive(false);
  }
  static void insert(TOrlDbsExe& database, const QString& number, const QString& quantity) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("ARTNR"), number);
    record.SetValue(QStringLiteral("MENGE"), quantity);
    database.InsertRecord(QStringLiteral("ART"), record, nullptr, QString());
  }

  // Sets the service up on a port nobody holds, with its unit as the service manager would get
  // it; the service's name.
  QString setUpService() {
    port = freePort();
    EXPECT_GT(port, kH2ServiceLastPort);
    writeFile(QStringLiteral("opt/M\u00fcller Katalog/VQJava/h2/service/wrapper.conf"),
              "wrapper.app.parameter.1=-tcpPort\r\nwrapper.app.parameter.2=" + QByteArray::number(port) + "\r\n");
    UpdateH2Service(instDir);
    const QString name = QString::fromUtf16(kH2ServiceNamePrefix) + QString::number(port);
    EXPECT_TRUE(IsWinServiceRunning(QString(), name));
    return name;
  }

  // Runs the unit's command as the manager runs it: in its folder, with the unit's environment
  // alone, as the unit's user (root when the unit names none, as systemd would run it). The
  // unit's user exists in the passwd file below the test's system root only; setpriv takes the
  // ids that file gave it, which need no name on this machine. The server is kept to the loopback
  // interface here (the unit serves every interface); its temporary files go to a folder of the
  // user's own, as the unit's private /tmp, and it leaves no performance-data folder.
  void startUnitsServer(const QString& name) {
    const QStringList command = unitWords(name, QStringLiteral("ExecStart"));
    const QStringList workingDirectory = unitWords(name, QStringLiteral("WorkingDirectory"));
    ASSERT_GE(command.size(), 2) << contentOf(platform::serviceUnitFile(name)).toStdString();
    ASSERT_EQ(workingDirectory.size(), 1);
    const QStringList user = unitWords(name, QStringLiteral("User"));
    platform::SystemUserIds ids;
    if (!user.isEmpty()) {
      const auto named = platform::systemUserIds(user.first());
      ASSERT_TRUE(named) << named.error().description().toStdString();
      ids = *named;
    }
    openToUnprivilegedUsers();
    const QString privateTmp = makeDir(QStringLiteral("service-tmp"));
    ASSERT_EQ(::chown(QFile::encodeName(privateTmp).constData(), ids.uid, ids.gid), 0);
    trustStore = command.filter(QRegularExpression(QStringLiteral("^-Djavax\\.net\\.ssl\\.trustStore="))).value(0).section(u'=', 1);
    ASSERT_FALSE(trustStore.isEmpty()) << command.join(u' ').toStdString();

    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setWorkingDirectory(workingDirectory.first());
    const QStringList arguments = QStringList{QStringLiteral("--reuid=%1").arg(ids.uid), QStringLiteral("--regid=%1").arg(ids.gid),
                                              QStringLiteral("--clear-groups"), QStringLiteral("--no-new-privs"),
                                              QStringLiteral("env"), QStringLiteral("-i")} +
                                  unitWords(name, QStringLiteral("Environment")) +
                                  QStringList{command.first(), QStringLiteral("-Dh2.bindAddress=127.0.0.1"),
                                              QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-Djava.io.tmpdir=") + privateTmp} +
                                  command.mid(1);
    server.start(QStringLiteral("setpriv"), arguments);
    ASSERT_TRUE(server.waitForStarted(testsupport::kGenerousWaitMs)) << server.errorString().toStdString();
    // Ready once the port takes connections; between the tries the server's end is awaited.
    const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
    while (!loopbackPortAccepts(port)) {
      ASSERT_FALSE(server.waitForFinished(100)) << "the H2 server ended: " << server.readAll().toStdString();
      ASSERT_FALSE(deadline.hasExpired()) << "the H2 server did not open its port";
    }
  }

  // Runs statements through the server with H2's own shell over SSL, as any program that has the
  // driver's login can; what the shell printed (it ends well also when a statement fails).
  QString shell(const QString& sql) {
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("java"),
                 {QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-Djava.io.tmpdir=") + tempDir(),
                  QStringLiteral("-Duser.home=") + home(), QStringLiteral("-Djavax.net.ssl.trustStore=") + trustStore,
                  QStringLiteral("-Djavax.net.ssl.trustStorePassword=") + QString::fromUtf16(kH2ServiceKeyStorePassword),
                  QStringLiteral("-cp"), H2ServerEngineJar(), QStringLiteral("org.h2.tools.Shell"), QStringLiteral("-url"),
                  QStringLiteral("jdbc:h2:ssl://127.0.0.1:%1/split:%2/DATA/%3").arg(port).arg(instDir, QString::fromUtf16(kH2DataDatabase)),
                  QStringLiteral("-user"), QString::fromUtf16(kH2User), QStringLiteral("-password"),
                  QString::fromUtf16(kH2FixedPassword), QStringLiteral("-sql"), sql});
    EXPECT_TRUE(client.waitForFinished(testsupport::kGenerousWaitMs));
    return QString::fromUtf8(client.readAll());
  }

  platform::FakeServiceControl services;
  ContextOverride serviceScope{{.serviceManager = &services}};
  QString instDir;
  QProcess server;
  int port = 0;
  QString trustStore;  // the one the unit's server trusts
};

TEST_F(H2ServiceServer, TheUnitsCommandServesACatalogueWithANonAsciiPathFromAnEmptyEnvironment) {
  makeCatalogue();
  startUnitsServer(setUpService());
  EXPECT_EQ(rowsThroughTheServer(), QStringList({QStringLiteral("M\u00fcller-1=3"), QStringLiteral("Stra\u00dfe-2=5")}))
      << server.readAll().toStdString();
}

TEST_F(H2ServiceServer, AClientWithTheSharedLoginReadsAndWritesTheCatalogueAndWritesNothingElse) {
  makeCatalogue();
  startUnitsServer(setUpService());
  EXPECT_EQ(rowsThroughTheServer({QStringLiteral("Neu-3=7")}),
            QStringList({QStringLiteral("M\u00fcller-1=3"), QStringLiteral("Neu-3=7"), QStringLiteral("Stra\u00dfe-2=5")}))
      << server.readAll().toStdString();
  // The same login from any program: it is connected (the catalogue answers), and every way the
  // engine has to write a file elsewhere is refused.
  const QString count = shell(QStringLiteral("SELECT COUNT(*) AS N FROM ART"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^3\\s*$"), QRegularExpression::MultilineOption).match(count).hasMatch())
      << count.toStdString();
  const QString serviceFolder = instDir + QStringLiteral("/VQJava/h2/service");
  struct Row {
    const char* name;
    QString target;
    QString sql;  // "%1": the target
  };
  const Row rows[] = {
      {"FileWriteBesideTheUnitsSettings", serviceFolder + QStringLiteral("/planted"),
       QStringLiteral("CALL FILE_WRITE(STRINGTOUTF8('* * * * * root sh'), '%1')")},
      {"ScriptIntoTheInstallationFolder", instDir + QStringLiteral("/planted.sql"), QStringLiteral("SCRIPT TO '%1'")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString output = shell(row.sql.arg(row.target));
    EXPECT_FALSE(QFileInfo::exists(row.target)) << output.toStdString();
    // Refused by the file system, not for a fault of the statement.
    EXPECT_TRUE(output.contains(QLatin1String("AccessDeniedException"))) << output.toStdString();
  }
}

}  // namespace
