#pragma once
// A database driver that keeps its tables in memory: the driver contract (database/core/
// OrlDbsData.h) carried out without a server, so that the facade, the database object and
// everything above them run and are tested without one, and so that the contract every driver
// keeps is written down in code that can be read in one sitting.
//
// The tables live in a TMemoryDatabaseServer, which stands for the server: while one exists, the
// database type "MemoryDatabase" is in the driver table, every driver of the type reaches the
// server's databases, and the tables outlive the drivers (the facade makes a new driver for
// every connect). A server can ask for a login, count what the drivers did, and make the next
// call of an operation fail, so that the callers' error paths can be shown.
//
// The driver behaves as the SQL drivers do where the contract leaves room: names are lower-cased,
// values are kept in the stored form of the configured PersistStringType (so an 8-bit database
// loses what Windows-1252 cannot hold), text columns refuse values longer than their length (in
// characters for UTF-16 tables, in bytes of the stored form otherwise), unique indexes refuse
// duplicates, and a Boolean column is a text column of length 1. Errors are VQDBException with
// the driver's type name and a native code: 1054 unknown column, 1062 duplicate key, 1146
// unknown table, 1406 value too long, 1045 login refused, 9999 an error the test asked for.
//
// Its settings are TMemorySettings, below "DATABASE\<type name>", read at connect.
//
// What it does not do: joins, sub-selects and statements from SQL text (CreateAbfrageSqlString
// raises the contract's "not implemented" error).

#include "database/core/OrlDbsDataTypes.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

inline constexpr char16_t MemoryDatabaseTypeName[] = u"MemoryDatabase";

class TOrlConfig;

// The driver's settings, read and written only here: "Database" (the database's name, default
// "Default"), "PersistStringType" (default "pstWideString"), "MaxTransactionRows" (default 0),
// "Capabilities" (default 3: the base's) and "MaxBlobSize" (default 2147483647).
struct TMemorySettings {
  QString Database = QStringLiteral("Default");
  TVQPersistStringType PersistStringType = pstWideString;
  qint32 MaxTransactionRows = 0;
  quint8 Capabilities = 3;
  qint32 MaxBlobSize = 2147483647;

  static TMemorySettings Read(TOrlConfig& config, const QString& key);
  void Write(TOrlConfig& config, const QString& key) const;
};

class TMemoryDatabaseServer {
 public:
  // What the drivers of this server did.
  struct Counters {
    int connects = 0;
    int disconnects = 0;
    int transactionsBegun = 0;
    int commits = 0;
    int rollbacks = 0;
    int tablesCreated = 0;
  };

  // Puts the type into the driver table for the lifetime of the server; available tells the
  // factory whether the driver can run.
  explicit TMemoryDatabaseServer(const QString& typeName = QString::fromUtf16(MemoryDatabaseTypeName),
                                 bool available = true);
  ~TMemoryDatabaseServer();
  TMemoryDatabaseServer(const TMemoryDatabaseServer&) = delete;
  TMemoryDatabaseServer& operator=(const TMemoryDatabaseServer&) = delete;

  const QString& TypeName() const;
  const Counters& counters() const;
  // From now on a connect needs this user and password; an empty user takes the demand back.
  void RequireLogin(const QString& user, const QString& password);
  // The next call of the contract's operation of that name ("SetConnected", "CreateTable",
  // "InsertRecord", "UpdateRecords", "GetIndexFields", ...) raises VQDBException with the
  // message and native code 9999.
  void FailNext(const QString& operation, const QString& message);
  // The physical names of the database's tables, sorted.
  QStringList TableNames(const QString& database = QStringLiteral("Default")) const;
  // Removes a table behind the drivers' backs, as another program would.
  void DropTable(const QString& physicalName, const QString& database = QStringLiteral("Default"));

  struct State;

 private:
  std::shared_ptr<State> state_;
  struct Registration;
  std::unique_ptr<Registration> registration_;
};
