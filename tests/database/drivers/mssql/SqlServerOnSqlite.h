#pragma once
// A stand-in SQL Server for the driver contract: no SQL Server can run here, so the statements the
// SQL Server driver writes run on an SQLite database in memory after a small translation -- the
// "dbo." schema dropped, "select top n" as "limit n", the case-insensitive collation as NOCASE,
// "(max)" types as SQLite's unbounded ones, like patterns with SQL Server's bracket escapes as
// SQLite's ESCAPE, index names kept per table as SQL Server keeps them, "sp_helpindex" and
// "sp_rename" by SQLite's own catalogue, and the server's views (version, sys.databases, connection count, permissions) answered as a 2008 R2 server
// with snapshot isolation on would. It is not SQL Server: the tests of the driver's own SQL text
// look at the statements (Statements), not at what SQLite makes of them.

#include "database/drivers/ado/OrlDbsDataADO.h"

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

namespace testsupport {

class TSqlServerOnSqlite : public std::enable_shared_from_this<TSqlServerOnSqlite> {
 public:
  TSqlServerOnSqlite();
  ~TSqlServerOnSqlite();
  TSqlServerOnSqlite(const TSqlServerOnSqlite&) = delete;
  TSqlServerOnSqlite& operator=(const TSqlServerOnSqlite&) = delete;

  // Connections to this server.
  TAdoConnectionFactory Factory();
  // Runs one text (a batch of statements) with its parameters, in "?" order; the first result
  // that has columns.
  std::unique_ptr<IAdoRecordset> Run(const QString& sql, const QList<TAdoParameter>& parameters);
  void Begin();
  void Commit();
  void Rollback();

  QString ProductVersion = QStringLiteral("10.50.1600.1");
  // Every text run, as the driver wrote it.
  QStringList Statements;

 private:
  std::unique_ptr<IAdoRecordset> answerServerQuery(const QString& sql);
  std::unique_ptr<IAdoRecordset> helpIndex(const QString& table);
  std::unique_ptr<IAdoRecordset> caseInsensitiveColumns(const QString& table);
  std::unique_ptr<IAdoRecordset> runTranslated(const QString& sql, const QList<TAdoParameter>& parameters);

  sqlite3* db_ = nullptr;
};

}  // namespace testsupport
