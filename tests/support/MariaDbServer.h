#pragma once
// A throw-away MariaDB server for the tests that need a real one: its own data folder and socket
// in a temporary folder, listening on a free port of 127.0.0.1 only, with a password user for
// TCP clients (the server's root answers only on the socket, by the system user). It is never the
// machine's own server, and it goes with the object.
//
// A test program starts one server for all its tests with the GoogleTest environment below:
//
//   ::testing::AddGlobalTestEnvironment(new testsupport::MariaDbEnvironment);  // in main, or
//   static auto* env = ::testing::AddGlobalTestEnvironment(new testsupport::MariaDbEnvironment);
//
// and reaches it through MariaDbEnvironment::Server(). A server that cannot start fails every
// test of the program with the server's own log; it never skips.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class MariaDbServer {
 public:
  // The password user every TCP client logs in as; it may do everything, databases included.
  static constexpr const char* kUser = "orltest";
  static constexpr const char* kPassword = "orl-pw'\\1";

  // Makes the data folder, starts the server and waits until it answers (at most 60 seconds).
  // Raises std::runtime_error with what the server wrote when it does not come up.
  MariaDbServer();
  // Shuts the server down and removes its folder.
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  QString host() const { return QStringLiteral("127.0.0.1"); }
  int port() const { return port_; }
  QString socketPath() const;
  QString user() const { return QString::fromLatin1(kUser); }
  QString password() const { return QString::fromUtf8(kPassword); }

  // Runs SQL as the server's administrator through the mariadb client (over the socket); the
  // client's output in batch form (tab-separated, no column names). Raises std::runtime_error
  // with the client's message when the SQL fails.
  QString runSql(const QString& sql, const QString& database = QString()) const;
  // The same as the account of that name and password, over TCP, as a workstation logs in.
  QString runSqlAs(const QString& user, const QString& password, const QString& sql, const QString& database = QString()) const;
  // A new, empty database of that name (an older one of the name is dropped first), in utf8.
  void recreateDatabase(const QString& name) const;
  // The server's error log so far.
  QByteArray log() const;

 private:
  void initialize();
  bool start(QString& failure);
  bool waitUntilReady(QString& failure);
  void stop();
  QString dataDir() const;
  QStringList clientArguments() const;
  QString runClient(const QStringList& login, const QString& sql, const QString& database) const;

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QProcess> server_;
  QString systemUser_;
  int port_ = 0;
};

// One server for the whole test program, started before the first test and stopped after the
// last.
class MariaDbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  // The running server; fails the calling test (and raises) when it could not start.
  static MariaDbServer& Server();

 private:
  static std::unique_ptr<MariaDbServer>& instance();
  static QString& failure();
};

}  // namespace testsupport
