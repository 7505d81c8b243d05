#pragma once
// The MySQL driver's tests on the test program's throw-away MariaDB server: a fresh database per
// test, the driver's settings for it, and a login dialog that answers with the server's password
// user.

#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/LoginDialogService.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/ScriptedLoginDialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace testsupport {

using ScriptedMySQLLogin = ScriptedLoginDialogs;

// The login of the server's password user in force while it lives.
struct MySQLLoginScope {
  explicit MySQLLoginScope(const MariaDbServer& server) {
    login.answer = std::make_pair(server.user(), server.password());
  }
  ScriptedMySQLLogin login;
  ContextOverride scope{{.loginDialogs = &login}};
};

inline constexpr char kMySQLTestDatabase[] = "orl_catalogue";

// The driver's section for the test database on the server.
inline QByteArray MySQLSettings(const MariaDbServer& server, bool supportTransactions = true,
                                const QByteArray& more = QByteArray()) {
  return "<Host>s" + server.host().toUtf8() + "</Host><Database>s" + QByteArray(kMySQLTestDatabase) +
         "</Database><Port>i" + QByteArray::number(server.port()) + "</Port><SupportTransactions>b" +
         (supportTransactions ? "True" : "False") + "</SupportTransactions>" + more;
}

// The driver under the contract suite: each test gets an empty database and the login.
inline DbsDriverUnderTest MySQLDriver() {
  InitializeOrlDbsDataMySQLDAC();
  DbsDriverUnderTest driver;
  driver.name = "MariaDB";
  driver.typeName = QString::fromUtf16(MySQLDatabaseTypeName);
  // The server runs only once the tests run, after the suites were made.
  driver.startServer = [] {
    MariaDbServer& server = MariaDbEnvironment::Server();
    server.recreateDatabase(QString::fromLatin1(kMySQLTestDatabase));
    return std::static_pointer_cast<void>(std::make_shared<MySQLLoginScope>(server));
  };
  driver.settingsAfterStart = [] { return MySQLSettings(MariaDbEnvironment::Server()); };
  return driver;
}

}  // namespace testsupport
