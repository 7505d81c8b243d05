#pragma once
// A scripted Oracle session for the tests. It stands in for an Oracle server, which cannot run
// here (no Oracle client or server is installed on the test machines): it records every statement
// with its binds and answers as the server would for the statements the driver writes -- tables
// in owners' schemas, varchar columns with byte or character length semantics by the server
// version, NOT NULL defaults, unique indexes and primary keys (ORA-00001), missing tables
// (ORA-00942), selects with where, order by and rownum, count(*), like with ESCAPE, upper/lower,
// PL/SQL blocks of inserts, updates, deletes, renames, the dictionary views ALL_TAB_COLUMNS,
// ALL_TAB_COLS and ALL_IND_COLUMNS (NLSSORT indexes as hidden columns with their expression),
// and transactions that DDL commits. It is not an SQL engine: a statement outside that set is
// answered with ORA-00900.

#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

class OracleFakeServer {
 public:
  struct Statement {
    QString sql;
    TOracleBinds binds;
  };
  struct Column {
    QString name;  // upper case
    QString type;  // VARCHAR2, NUMBER, BLOB, CLOB
    int length = 0;
    bool charUsed = false;  // character length semantics
    std::optional<QByteArray> defaultValue;
    QString expression;  // hidden column of a function-based index
  };
  struct Index {
    QString name;  // upper case, without owner
    bool unique = false;
    QStringList columns;  // column names (hidden ones for expressions)
  };
  struct Table {
    QString owner;  // upper case
    QString name;   // upper case
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::vector<std::vector<std::optional<QByteArray>>> rows;
  };

  // "Oracle Database 10g Release 10.2.0.1.0 - 64bit Production" unless set.
  QString versionText = QStringLiteral("Oracle Database 10g Release 10.2.0.1.0 - 64bit Production");
  // The version of the client library the sessions run on, as OCIClientVersion gives it.
  QString clientVersion = QStringLiteral("19.3.0.0.0");
  // A logon with another password fails with ORA-01017 while set.
  QString requiredPassword;
  std::vector<Statement> log;
  int commits = 0;
  int rollbacks = 0;
  // Scripted answers: a statement that matches is answered with the result (or the error code,
  // when not 0) instead of being run.
  struct Answer {
    QRegularExpression pattern;
    TOracleResult result;
    int errorCode = 0;
  };
  std::vector<Answer> answers;

  // The statements logged since the mark whose text contains the part.
  QStringList statements(const QString& part = QString(), size_t from = 0) const;

  // Runs one statement on the server's current (uncommitted) state.
  TOracleResult execute(const QString& sql, const TOracleBinds& binds);
  bool dirty() const { return dirty_; }
  void commit();
  void rollback();
  const Table* table(const QString& qualified) const;
  // The schema of unqualified names: the user of the session that runs the statement.
  QString schemaUser = QStringLiteral("SCOTT");

 private:
  friend class OracleFakeSql;
  std::map<QString, Table> tables_;     // by "OWNER.NAME"
  std::map<QString, Table> committed_;  // the state at the last commit
  bool dirty_ = false;
  int nextIndex_ = 1;
};

class OracleFakeSession final : public IOracleSession {
 public:
  explicit OracleFakeSession(std::shared_ptr<OracleFakeServer> server) : server_(std::move(server)) {}

  void Logon(const QString& user, const QString& password, const QString& alias) override;
  void Logoff() override;
  bool Connected() const override { return connected_; }
  QString ServerVersionText() const override { return versionText_; }
  QString ClientVersion() const override { return server_->clientVersion; }
  TOracleResult Execute(const QString& sql, const TOracleBinds& binds) override;
  bool InTransaction() const override { return server_->dirty(); }
  void Commit() override;
  void Rollback() override;

  QString user;
  QString alias;

 private:
  std::shared_ptr<OracleFakeServer> server_;
  bool connected_ = false;
  QString versionText_;
};

}  // namespace testsupport
