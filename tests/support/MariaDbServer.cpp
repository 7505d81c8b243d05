#include "tests/support/MariaDbServer.h"

#include "tests/support/WaitLimits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

// A port of 127.0.0.1 that nobody listens on at this moment. The server may still lose it to
// another program before it binds; start() then tries again with a new one.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads which one it chose.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  // 0 when no socket could be made or bound; closing the socket frees the port for the server.
  return port;
}

QString currentSystemUser() {
  // The name of the effective user, or "root" when the system has no entry for that uid;
  // clientArguments log in under this name.
  if (const passwd* entry = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(entry->pw_name);
  return QStringLiteral("root");
}

QString program(const char* name) {
  QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
  // Looks in /usr/sbin as well when PATH does not find the program there.
  if (path.isEmpty()) path = QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin")});
  if (path.isEmpty())
    throw std::runtime_error(std::string(name) + " was not found: scripts/install-deps.sh installs mariadb-server");
  return path;
}

// A text in single quotes for SQL.
QString quoted(const QString& text) {
  QString escaped = text;
  // Backslashes are doubled first, so the backslashes added before quotes are not doubled again:
  // a'b becomes 'a\'b'.
  escaped.replace(u'\\', QStringLiteral("\\\\"));
  escaped.replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + escaped + u'\'';
}

}  // namespace

MariaDbServer::MariaDbServer() : folder_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orl-mariadb-XXXXXX"))) {
  if (!folder_->isValid()) throw std::runtime_error("no temporary folder for the MariaDB server");
  systemUser_ = currentSystemUser();
  initialize();
  QString failure;
  // Another program may take the chosen port between the choice and the server's bind.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Up to three attempts, each with a new port; the message of the third failure is thrown.
    if (start(failure)) break;
    // stop drops the failed server process before the next attempt creates a new one.
    stop();
    if (attempt == 2) throw std::runtime_error(failure.toStdString());
  }
  const QString account = quoted(user());
  runSql(QStringLiteral("CREATE USER %1@'127.0.0.1' IDENTIFIED BY %2; CREATE USER %1@'localhost' IDENTIFIED BY %2;"
                        "GRANT ALL ON *.* TO %1@'127.0.0.1' WITH GRANT OPTION;"
                        "GRANT ALL ON *.* TO %1@'localhost' WITH GRANT OPTION;")
             .arg(account, quoted(password())));
}

MariaDbServer::~MariaDbServer() {
  // stop may throw, and a destructor must not let an exception out.
  try {
    stop();
  } catch (...) {
  }
}

QString MariaDbServer::dataDir() const { return folder_->filePath(QStringLiteral("data")); }

QString MariaDbServer::socketPath() const { return folder_->filePath(QStringLiteral("mysqld.sock")); }

QByteArray MariaDbServer::log() const {
  QFile file(folder_->filePath(QStringLiteral("error.log")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MariaDbServer::initialize() {
  // The bootstrap server keeps its temporary tables in the temporary folder: its own, so that
  // parallel test programs making their servers do not meet there.
  const QString tmp = folder_->filePath(QStringLiteral("tmp"));
  // start passes the same tmp folder as --tmpdir, so it must exist before either server runs.
  QDir().mkpath(tmp);
  QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dataDir(),
                        QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db"),
                        QStringLiteral("--skip-name-resolve"), QStringLiteral("--force"),
                        QStringLiteral("--tmpdir=") + tmp};
  // The server refuses to run as root unless told so.
  if (::geteuid() == 0) arguments << QStringLiteral("--user=root");
  QByteArray output;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each attempt starts from an empty data folder, so a half-built one left by a failed attempt
    // is not reused.
    QDir(dataDir()).removeRecursively();
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    install.setProcessEnvironment(environment);
    install.start(program("mariadb-install-db"), arguments);
    const bool finished = install.waitForFinished(testsupport::kGenerousWaitMs);
    if (finished && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0) return;
    // An install that timed out is killed before its output is read.
    if (!finished) {
      install.kill();
      install.waitForFinished(5000);
    }
    output = install.readAll();
  }
  // Only the output of the last attempt goes into the message.
  throw std::runtime_error("mariadb-install-db failed: " + output.toStdString());
}

bool MariaDbServer::start(QString& failure) {
  port_ = freeLoopbackPort();
  // The old log is removed so that log() after a failed attempt shows only that attempt.
  QFile::remove(folder_->filePath(QStringLiteral("error.log")));
  QStringList arguments{QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + dataDir(),
                        QStringLiteral("--socket=") + socketPath(),
                        QStringLiteral("--pid-file=") + folder_->filePath(QStringLiteral("mysqld.pid")),
                        QStringLiteral("--log-error=") + folder_->filePath(QStringLiteral("error.log")),
                        QStringLiteral("--bind-address=127.0.0.1"),
                        QStringLiteral("--port=%1").arg(port_),
                        QStringLiteral("--skip-name-resolve"),
                        QStringLiteral("--tmpdir=") + folder_->filePath(QStringLiteral("tmp")),
                        // A test server: durability does not matter, speed does.
                        QStringLiteral("--innodb-flush-log-at-trx-commit=2"),
                        QStringLiteral("--innodb-buffer-pool-size=64M"),
                        QStringLiteral("--innodb-log-file-size=64M"),
                        QStringLiteral("--max-allowed-packet=16M")};
  // As in initialize, a server run as root must be told to run as root.
  if (::geteuid() == 0) arguments << QStringLiteral("--user=root");
  server_ = std::make_unique<QProcess>();
  server_->setProcessChannelMode(QProcess::MergedChannels);
  server_->start(program("mariadbd"), arguments);
  if (!server_->waitForStarted(testsupport::kGenerousWaitMs)) {
    failure = QStringLiteral("mariadbd did not start: ") + server_->errorString();
    return false;
  }
  // A process that started may still exit or never answer; waitUntilReady decides.
  return waitUntilReady(failure);
}

// Ready is when the administrator's client gets an answer over TCP on the port: then both the
// socket and the port are open. The wait is bounded; a server that ends meanwhile fails at once.
bool MariaDbServer::waitUntilReady(QString& failure) {
  // program throws when mariadb-admin cannot be found.
  const QString admin = program("mariadb-admin");
  QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
  while (!deadline.hasExpired()) {
    if (server_->state() == QProcess::NotRunning) {
      failure = QStringLiteral("mariadbd ended while starting:\n") + QString::fromUtf8(server_->readAll()) +
                QString::fromUtf8(log());
      return false;
    }
    QProcess ping;
    // The ping logs in through the socket under the system user, as runSql does; each try gives
    // the connection 2 seconds and the whole ping 10.
    ping.start(admin, clientArguments() << QStringLiteral("--connect-timeout=2") << QStringLiteral("ping"));
    if (ping.waitForFinished(10000) && ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0) return true;
    // A ping still running after 10 seconds is killed, so the next try does not pile up behind it.
    if (ping.state() != QProcess::NotRunning) {
      ping.kill();
      ping.waitForFinished(2000);
    }
    // The poll's pace, not a wait for the server: the loop ends as soon as it answers.
    QThread::msleep(50);
  }
  failure = QStringLiteral("mariadbd did not answer within 60 seconds:\n") + QString::fromUtf8(log());
  return false;
}

void MariaDbServer::stop() {
  if (!server_) return;
  if (server_->state() != QProcess::NotRunning) {
    // terminate asks the server to shut down and write its data out; it is killed only after 60
    // seconds without an end.
    server_->terminate();  // a clean shutdown
    if (!server_->waitForFinished(60000)) {
      server_->kill();
      server_->waitForFinished(10000);
    }
  }
  // Resetting lets a later start make a new process object.
  server_.reset();
}

QStringList MariaDbServer::clientArguments() const {
  return {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socketPath(),
          QStringLiteral("--user=") + systemUser_};
}

QString MariaDbServer::runSql(const QString& sql, const QString& database) const { return runClient(clientArguments(), sql, database); }

QString MariaDbServer::runSqlAs(const QString& user, const QString& password, const QString& sql, const QString& database) const {
  // runSqlAs logs in over TCP at host() and the chosen port, so it tests logins by name and
  // password rather than through the socket.
  return runClient({QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("--host=") + host(),
                    QStringLiteral("--port=%1").arg(port_), QStringLiteral("--user=") + user, QStringLiteral("--password=") + password},
                   sql, database);
}

QString MariaDbServer::runClient(const QStringList& login, const QString& sql, const QString& database) const {
  QProcess client;
  QStringList arguments = login;
  // Batch mode without column names prints rows as tab-separated text with no header line, and
  // that text is what the caller gets back.
  arguments << QStringLiteral("--batch") << QStringLiteral("--skip-column-names")
            << QStringLiteral("--default-character-set=utf8mb4");
  if (!database.isEmpty()) arguments << QStringLiteral("--database=") + database;
  client.start(program("mariadb"), arguments);
  if (!client.waitForStarted(10000)) throw std::runtime_error("the mariadb client did not start");
  // The SQL goes in on the client's input; closing it lets the client end after the last
  // statement.
  client.write(sql.toUtf8());
  client.closeWriteChannel();
  // A client that runs longer than 120 seconds is killed, and the SQL appears in the exception.
  if (!client.waitForFinished(120000)) {
    client.kill();
    client.waitForFinished(5000);
    throw std::runtime_error("the mariadb client did not end: " + sql.toStdString());
  }
  // A crash or a non-zero exit throws with the client's error output and the SQL.
  if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
    throw std::runtime_error("SQL failed: " + client.readAllStandardError().toStdString() + " in: " + sql.toStdString());
  return QString::fromUtf8(client.readAllStandardOutput());
}

void MariaDbServer::recreateDatabase(const QString& name) const {
  QString identifier = name;
  // Backticks in the name are doubled so the name stays one quoted identifier: a`b becomes `a``b`.
  identifier.replace(u'`', QStringLiteral("``"));
  // utf8_bin compares texts by their bytes, so case and accents count in comparisons.
  runSql(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8 COLLATE utf8_bin;")
             .arg(identifier));
}

// ---- The environment --------------------------------------------------------------------------

std::unique_ptr<MariaDbServer>& MariaDbEnvironment::instance() {
  // One server for the whole test program, shared by every test that calls Server().
  static std::unique_ptr<MariaDbServer> server;
  return server;
}

QString& MariaDbEnvironment::failure() {
  static QString text;
  return text;
}

void MariaDbEnvironment::SetUp() {
  try {
    // The server's constructor throws when it cannot start; the text is kept for Server() to
    // report.
    instance() = std::make_unique<MariaDbServer>();
  } catch (const std::exception& e) {
    failure() = QString::fromUtf8(e.what());
    // The program fails even when none of its tests asks for the server.
    ADD_FAILURE() << "the test MariaDB server did not start: " << e.what();
  }
}

// Stops the server and removes its temporary folder at the end of the program.
void MariaDbEnvironment::TearDown() { instance().reset(); }

MariaDbServer& MariaDbEnvironment::Server() {
  // Without a server, the message gives the startup failure, or, when there is none, says the
  // environment was never set up.
  if (!instance()) {
    const std::string text = "the test MariaDB server is not running: " +
                             (failure().isEmpty() ? std::string("no MariaDbEnvironment was added") : failure().toStdString());
    ADD_FAILURE() << text;
    // Throwing as well as failing ends the calling test instead of letting it go on without a
    // server.
    throw std::runtime_error(text);
  }
  return *instance();
}

}  // namespace testsupport
