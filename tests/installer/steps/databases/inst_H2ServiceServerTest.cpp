// The H2 database service's unit run for real: its command line as the unit file gives it, in the
// unit's environment and nothing else (a service manager passes no locale on many servers),
// serving a catalogue that the system made in an installation folder whose name is not ASCII.
// The program reads the catalogue through it in server mode, as a workstation does.

#include "installer/steps/inst_H2Service.h"

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/system/_4process.h"
#include "platform/ServiceControl.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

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
  QStringList rowsThroughTheServer(int port, const QString& serviceFolder) {
    const QString file =
        project(QStringLiteral("Orl_Net.vqk"),
                "<ServerMode>bTrue</ServerMode><Server>s127.0.0.1</Server><Port>i" + QByteArray::number(port) +
                    "</Port><ServerPath>s" + (instDir + QStringLiteral("/DATA")).toUtf8() + "</ServerPath><TrustStore>s" +
                    serviceFolder.toUtf8() + "/" + QString::fromUtf16(kH2ServiceKeyStoreName).toUtf8() +
                    "</TrustStore><TrustStorePassword>s" + QString::fromUtf16(kH2ServiceKeyStorePassword).toUtf8() +
                    "</TrustStorePassword>");
    TOrlConfigExe network;
    EXPECT_TRUE(network.OpenFile(file, true));
    TOrlDbsExe database;
    database.SetConfig(&network);
    database.SetActive(true);
    if (!database.GetActive()) return {QStringLiteral("<the catalogue is not served>")};
    TOrlRecords records;
    database.ReadAllRecords(records, QStringLiteral("ART"));
    QStringList rows;
    for (int i = 0; i < records.Count(); ++i)
      rows << records.GetRecord(i)->FieldByName(QStringLiteral("ARTNR"))->Value() + u'=' +
                  records.GetRecord(i)->FieldByName(QStringLiteral("MENGE"))->Value();
    database.SetActive(false);
    return rows;
  }

  platform::FakeServiceControl services;
  ContextOverride serviceScope{{.serviceManager = &services}};
  QString instDir;
  QProcess server;
};

TEST_F(H2ServiceServer, TheUnitsCommandServesACatalogueWithANonAsciiPathFromAnEmptyEnvironment) {
  // The catalogue as the installation delivers it, made by the system's own driver.
  {
    TOrlConfigExe delivered;
    ASSERT_TRUE(delivered.OpenFile(project(QStringLiteral("Orl.vqk"),
                                           "<Verzeichnis><Data>sDATA</Data><Local>sDATA</Local></Verzeichnis>"),
                                   true));
    TOrlDbsExe database;
    database.SetConfig(&delivered);
    ASSERT_TRUE(database.CreateDatabase(true, nullptr, 0, nullptr, QString()));
    database.SetActive(true);
    ASSERT_TRUE(database.GetActive());
    for (const auto& [number, quantity] : {std::pair{"M\u00fcller-1", "3"}, std::pair{"Stra\u00dfe-2", "5"}}) {
      TOrlRecord record;
      record.SetValue(QStringLiteral("ARTNR"), QString::fromUtf8(number));
      record.SetValue(QStringLiteral("MENGE"), QString::fromUtf8(quantity));
      database.InsertRecord(QStringLiteral("ART"), record, nullptr, QString());
    }
    database.SetActive(false);
  }

  // The service on a port nobody holds; its unit as the service manager would get it.
  const int port = freePort();
  ASSERT_GT(port, kH2ServiceLastPort);
  writeFile(QStringLiteral("opt/M\u00fcller Katalog/VQJava/h2/service/wrapper.conf"),
            "wrapper.app.parameter.1=-tcpPort\r\nwrapper.app.parameter.2=" + QByteArray::number(port) + "\r\n");
  UpdateH2Service(instDir);
  const QString name = QString::fromUtf16(kH2ServiceNamePrefix) + QString::number(port);
  ASSERT_TRUE(IsWinServiceRunning(QString(), name));
  const QStringList command = unitWords(name, QStringLiteral("ExecStart"));
  const QStringList workingDirectory = unitWords(name, QStringLiteral("WorkingDirectory"));
  ASSERT_GE(command.size(), 2) << contentOf(platform::serviceUnitFile(name)).toStdString();
  ASSERT_EQ(workingDirectory.size(), 1);

  // Run as the manager runs it, with the unit's environment alone. The server is kept to the
  // loopback interface here (the unit serves every interface) and leaves no performance-data
  // folder in the machine's /tmp.
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.setWorkingDirectory(workingDirectory.first());
  const QStringList arguments = QStringList{QStringLiteral("-i")} + unitWords(name, QStringLiteral("Environment")) +
                                QStringList{command.first(), QStringLiteral("-Dh2.bindAddress=127.0.0.1"),
                                            QStringLiteral("-XX:-UsePerfData")} +
                                command.mid(1);
  server.start(QStringLiteral("env"), arguments);
  ASSERT_TRUE(server.waitForStarted(30000)) << server.errorString().toStdString();
  // Ready once the port takes connections; between the tries the server's end is awaited.
  const QDeadlineTimer deadline(60000);
  while (!loopbackPortAccepts(port)) {
    ASSERT_FALSE(server.waitForFinished(100)) << "the H2 server ended: " << server.readAll().toStdString();
    ASSERT_FALSE(deadline.hasExpired()) << "the H2 server did not open its port";
  }

  EXPECT_EQ(rowsThroughTheServer(port, workingDirectory.first()),
            QStringList({QStringLiteral("M\u00fcller-1=3"), QStringLiteral("Stra\u00dfe-2=5")}))
      << server.readAll().toStdString();
}

}  // namespace
