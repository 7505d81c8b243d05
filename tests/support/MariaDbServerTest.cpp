// The throw-away MariaDB server of the tests: it runs on loopback only, takes the password user
// over TCP, answers its administrator over its own socket, and is gone after it stops.

#include "tests/support/MariaDbServer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QFile>

#include <signal.h>
#include <sys/types.h>

namespace testsupport {
namespace {

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new MariaDbEnvironment);

// The mariadb client over TCP as the given user; exit code and output.
std::pair<int, QString> tcpClient(const MariaDbServer& server, const QString& user, const QString& password,
                                  const QString& sql) {
  QProcess client;
  client.start(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("--host=") + server.host(),
                QStringLiteral("--port=%1").arg(server.port()), QStringLiteral("--user=") + user,
                QStringLiteral("--password=") + password, QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
                QStringLiteral("--execute=") + sql});
  client.waitForFinished(60000);
  return {client.exitCode(), QString::fromUtf8(client.readAllStandardOutput()).trimmed()};
}

TEST(MariaDbServer, ThePasswordUserLogsInOverTcpOnLoopbackOnly) {
  MariaDbServer& server = MariaDbEnvironment::Server();
  const auto [code, output] = tcpClient(server, server.user(), server.password(), QStringLiteral("SELECT @@bind_address, @@port"));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, QStringLiteral("127.0.0.1\t%1").arg(server.port()));
  EXPECT_NE(tcpClient(server, server.user(), QStringLiteral("wrong"), QStringLiteral("SELECT 1")).first, 0);
  // The administrator is known only on the socket, by the system user.
  EXPECT_NE(tcpClient(server, QStringLiteral("root"), QString(), QStringLiteral("SELECT 1")).first, 0);
  EXPECT_TRUE(QFileInfo(server.socketPath()).exists());
}

TEST(MariaDbServer, RunsSqlAndMakesUtf8Databases) {
  MariaDbServer& server = MariaDbEnvironment::Server();
  server.recreateDatabase(QStringLiteral("fixture_db"));
  server.runSql(QStringLiteral("CREATE TABLE t (a varchar(5)); INSERT INTO t VALUES ('Äb');"), QStringLiteral("fixture_db"));
  EXPECT_EQ(server.runSql(QStringLiteral("SELECT HEX(a) FROM t"), QStringLiteral("fixture_db")).trimmed(),
            QStringLiteral("C38462"));
  EXPECT_EQ(server.runSql(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                                         "WHERE SCHEMA_NAME = 'fixture_db'"))
                .trimmed(),
            QStringLiteral("utf8mb3"));
  // Recreating empties it.
  server.recreateDatabase(QStringLiteral("fixture_db"));
  EXPECT_EQ(server.runSql(QStringLiteral("SHOW TABLES"), QStringLiteral("fixture_db")).trimmed(), QString());
  EXPECT_THROW(server.runSql(QStringLiteral("SELECT * FROM no_such_table"), QStringLiteral("fixture_db")),
               std::runtime_error);
}

TEST(MariaDbServer, ASecondServerRunsBesideAndIsGoneAfterItStops) {
  QString socket;
  pid_t pid = 0;
  {
    MariaDbServer second;
    socket = second.socketPath();
    EXPECT_NE(second.port(), MariaDbEnvironment::Server().port());
    EXPECT_EQ(second.runSql(QStringLiteral("SELECT 1")).trimmed(), QStringLiteral("1"));
    QFile pidFile(second.runSql(QStringLiteral("SELECT @@pid_file")).trimmed());
    if (pidFile.open(QIODevice::ReadOnly)) pid = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  // The process has ended (another server of a parallel test may take its port at once, so the
  // port tells nothing).
  EXPECT_FALSE(QFileInfo(socket).exists());
  EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace testsupport
