#pragma once
// The driver of the database type "MySQLNative": the catalogue tables on a MySQL or MariaDB
// server (5.0.3 or later), over MariaDB Connector/C.
//
// Every session runs in one SQL mode of the driver's own, whatever the server's global modes:
// strict, and without the modes that change what a statement means.
//
// The connection runs in utf8 (utf8mb3, as the peers that read these tables expect): every text
// travels as UTF-8 at the wire, whatever the driver's string persistence (pstString texts are
// turned from Windows-1252 into UTF-8 and back there). A character the utf8 columns cannot hold
// (beyond U+FFFF) is refused before a statement is sent, naming the table and field.
//
// Statements are prepared once and kept in the driver's query cache under their text as the
// server gets it (named markers ":name" turned into "?"), so block inserts of the same shape reuse
// one statement. SHOW and SET statements run unprepared.
//
// Its settings are TMySQLSettings, below "DATABASE\MySQLNative". The login comes from the login
// dialog or the section's automatic login (OrlDbsLogin.h).

#include "database/core/OrlDbsDataSQL.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlSelect.h"

#include <QByteArray>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;
class QElapsedTimer;
class TOrlDbsDataBaseMySQLDAC;

inline constexpr char16_t MySQLDatabaseTypeName[] = u"MySQLNative";
inline constexpr int kMySQLDefaultPort = 3306;
// The oldest server the driver works with: from here on the connection runs in utf8.
inline constexpr char16_t kMySQLMinimumVersion[] = u"5.0.3";
// The table that marks a replacement of tables under way (ReplaceTables): one row per table (its
// name, its copy's, its old copy's) and per users' key carried onto a new table, by its parts.
// Its table comment is kMySQLReplacingMarkerComment: a table of that name with another comment
// or other columns was not written by this driver and stops a settling untouched.
inline constexpr char16_t kMySQLReplacingMarker[] = u"orl_replacing";
inline constexpr char16_t kMySQLReplacingMarkerComment[] = u"orl replacement marker 2";
// The start of the table comment of every table CreateTable makes as a copy (with a prefix); the
// prefix follows. The comment stays with the copy when it becomes the table and, later, the old
// copy: a table of a copy's name without it is none of the driver's and is never dropped.
inline constexpr char16_t kMySQLCopyComment[] = u"orl copy ";

// The driver's settings, read and written only here: "Host", "Database", "MaxTransactionRows"
// (0), "SupportTransactions" (false: no engine clause; true: InnoDB when the server has it),
// "Port" (3306), "PersistStringType" ("pstUTF8String"). The driver keeps MaxTransactionRows and
// PersistStringType in its base (MaxTransactionRows(), PersistStringType()): LoadConfig hands
// them over, SaveConfig takes them from there.
struct TMySQLSettings {
  QString Host;
  QString Database;
  qint32 MaxTransactionRows = 0;
  bool SupportTransactions = false;
  qint32 Port = kMySQLDefaultPort;
  TVQPersistStringType PersistStringType = pstUTF8String;

  static TMySQLSettings Read(TOrlConfig& config, const QString& key);
  void Write(TOrlConfig& config, const QString& key) const;
};

// One statement on the driver's connection: prepared, its parameters bound by name, its result
// held on the client whole (so the row count is known) and walked row by row. A row filter, when
// set, hides the rows it rejects already while the result is opened: the row count and the first
// row are those that pass.
class TMySQLDACAbfrageObjekt : public DbQuery {
 public:
  TMySQLDACAbfrageObjekt(TOrlDbsDataBaseMySQLDAC& driver, const QString& sql);
  ~TMySQLDACAbfrageObjekt() override;

  // The text with every named marker ":name" outside quoted text turned into "?" (as UTF-8), and
  // the names in order.
  static void ConvertMarkers(const QString& sql, QByteArray& serverSql, QStringList& names);
  // Gives the object a text already converted.
  void SetConverted(const QString& sql, const QByteArray& serverSql, const QStringList& names);

  // The table the query reads (set by the keyed and range reads).
  QString TableName;

  // The text as given (with named markers) and as the server gets it.
  const QString& Sql() const { return sql_; }
  const QByteArray& ServerSql() const { return serverSql_; }
  // Gives the object a new text of the same server form (a block insert of other rows).
  void SetSql(const QString& sql);
  // The marker names in order of appearance ("Param0", "a_1", ...), a name as often as it occurs.
  const QStringList& ParamNames() const { return paramNames_; }
  // Binds the bytes as text (or as binary data) to every marker of the name, compared without
  // regard to case; SetParamNull binds NULL. A name the text does not hold is ignored.
  void SetParam(const QString& name, const QByteArray& value);
  void SetParamBlob(const QString& name, const QByteArray& value);
  void SetParamNull(const QString& name);
  // The position's marker, as SetParam.
  void SetParamAt(int position, const QByteArray& value);
  // Every marker empty text.
  void ClearParams();

  // Runs a statement without a result; the rows it changed.
  qint64 Execute();
  // Runs the select and moves to its first row (the first one the filter keeps).
  void Open();
  // Frees the result; the prepared statement stays for the next execute.
  void Close();
  // Whether the row filter keeps the current row; true without one.
  std::function<bool(TMySQLDACAbfrageObjekt&)> Filter;

  // The column holds binary data (a BLOB of the binary character set).
  bool IsBinaryColumn(int index) const;
  bool IsLargeColumn(int index) const;

  // DbQuery
  bool isActive() const override { return active_; }
  int fieldCount() const override;
  int fieldIndex(const QString& name) const override;
  QString fieldName(int index) const override;
  // The column's name without a copy (index in range).
  const QString& columnName(int index) const;
  bool isNull(int index) const override;
  QByteArray fieldBytes(int index) const override;
  // The value's bytes without a copy, valid until the next row.
  QByteArrayView fieldView(int index) const;
  QVariant fieldValue(int index) const override;
  bool eof() const override { return eof_; }
  void next() override;
  int recordCount() const override { return recordCount_; }
  QString tableName() const override { return TableName; }

 private:
  struct Column;
  struct Param;
  void prepare();
  void bindAndExecute();
  bool fetchRow();
  void readColumns();
  [[noreturn]] void raise() const;

  TOrlDbsDataBaseMySQLDAC& driver_;
  st_mysql_stmt* statement_ = nullptr;
  QString sql_;
  QByteArray serverSql_;
  QStringList paramNames_;
  std::vector<Param> params_;
  std::vector<Column> columns_;
  bool active_ = false;
  bool eof_ = true;
  int recordCount_ = 0;
  // With a filter: the row numbers it keeps, and the position among them.
  std::vector<qint64> keptRows_;
  int keptPosition_ = 0;
  bool filtered_ = false;
};

// A query opened from the query model: it keeps its own copy of the select and re-checks every
// fetched row against the select's condition on the client (MySQL compares texts without regard
// to case and trailing blanks), then asks the caller's row filter.
class TMySQLDACSqlAbfrageObjekt final : public TMySQLDACAbfrageObjekt {
 public:
  TMySQLDACSqlAbfrageObjekt(TOrlDbsDataBaseMySQLDAC& driver, const QString& sql);

  TSqlSelect Select;
  TOrlDbsDataBaseMySQLDAC* Driver = nullptr;
  TRowFilter OnRowFilter;

  // Raises "TMySQLDACSqlAbfrageObjekt.SetDatabase:Wrong Database!" for a driver of another kind.
  void SetDatabase(TOrlDbsDataBase* driver);
  // Copies the select; unless it only counts, the row check is installed.
  void AssignSelect(const TSqlSelect& select);
  void SetRowFilter(const TRowFilter& filter) { OnRowFilter = filter; }
  // The row check of the current row.
  bool FilterRecord();
};

class TOrlDbsDataBaseMySQLDAC : public TOrlDbsDataBaseSQL {
 public:
  TOrlDbsDataBaseMySQLDAC();
  ~TOrlDbsDataBaseMySQLDAC() override;

  // ---- The contract ----
  void ReadFieldInfos(const QString& table) override;
  quint8 GetCapabilities() override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override;
  bool IsUnicodeTable(const QString& table) override;
  qint32 GetMaxBlobSize() override;
  QString GetPhysicalTableName(const QString& name) override;
  QString GetPhysicalFieldName(const QString& name) override;
  QString EscapeLikePattern(const QString& value) override;
  QString GetFieldValue(const DbQuery& query, int index) override;
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override;
  bool IsConnected() override;
  QString ServerAddress() override;
  bool TableExists(const QString& table) override;
  qint32 GetSizeLimit(quint8 kind) override;
  bool IsSameDatabase(TOrlDbsDataBase* other) override;
  bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length, quint8& caseFlag,
                    bool unicode) override;
  bool GetIndexFields(const QString& table, QStringList& list) override;
  bool GetIndexNames(const QString& table, QStringList& list) override;
  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                   const QString& prefix, double version) override;
  void InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) override;
  void InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) override;
  void UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                     const TOrlRecord& record, quint8 mode) override;
  void GetDatabaseInfo(QStringList& list) override;
  DbQuery* CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter& rowFilter) override;
  DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                  const QStringList& paramValues) override;
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override;
  bool QueryFieldExists(DbQuery* query, const QString& fieldName) override;
  qint32 QueryFieldCount(DbQuery* query) override;
  qint32 QueryRecordCount(DbQuery* query) override;
  qint32 CountTableRecords(const QString& table) override;
  bool QueryIsActive(DbQuery* query) override;
  bool QueryEof(DbQuery* query) override;
  QString QueryTableName(DbQuery* query) override;
  void QueryNext(DbQuery* query) override;
  void FreeQuery(DbQuery* query) override;
  void QueryReadRecord(DbQuery* query, TOrlRecord& record) override;
  bool ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) override;
  void WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                 const QString& fieldName, QIODevice& stream, const QString& prefix) override;
  bool ReplaceTable(const QString& table, const QString& prefix) override;
  void DropTable(const QString& table, const QString& prefix) override;
  // One ALTER TABLE, which the server carries out whole and during which writes wait; it waits
  // for the table's lock no longer than waitMs (whole seconds), as ReplaceTables does. A widened
  // column keeps its default, comment, character set and collation where the new type holds them.
  bool AdaptTableLayout(const TOrlDataBaseTable& table, int waitMs, QStringList& changes) override;
  // SHOW TABLES.
  bool ListTables(QStringList& tables) override;
  // GET_LOCK: a named lock of the server, freed with the connection; its name is the name, a dot
  // and the database's, or, longer than the server takes, their beginning and a digest of all.
  bool TakeServerLock(const QString& name, int waitMs) override;
  bool HoldsServerLock(const QString& name) override;
  // One RENAME TABLE of every table and its copy, waiting for the tables' locks no longer than
  // waitMs (whole seconds). The server undoes nothing of a rename its connection loses while
  // renaming: a marker table (kMySQLReplacingMarker) names the tables, their copies and the
  // users' keys to them before the rename, and SettleReplaceTables goes by it. The users' foreign
  // keys to a replaced table (of any table that is not one of the replacement's) go onto the new
  // table with their name, columns and rules; a key that the new table cannot hold (a row without
  // its parent there, no index, another column type) raises EOrlDbsLayoutRefused before anything
  // is renamed. The old tables go with the server's key checks off, so that no key among them
  // keeps them.
  bool ReplaceTables(const QStringList& tables, const QString& prefix, int waitMs) override;
  // After every table was renamed: the users' keys carried and the old tables dropped; before:
  // the renames done undone, in one RENAME TABLE.
  // A marker of another layout or comment, a row naming other tables than `tables`, their copies
  // of `copyPrefix` and old copies, or a table of those names that this driver did not make,
  // raise EOrlDbsNotOwnTable before anything changes. The keys are made from their parts, each
  // name quoted. A rename of the marker's connection that still runs is waited for up to tryMs,
  // then Waiting; a connection of that number that runs anything else raises EOrlDbsNotOwnTable.
  TReplaceSettled SettleReplaceTables(const QStringList& tables, const QString& copyPrefix, int tryMs) override;
  QString SettleWaitsFor() override { return settleWaitsFor_; }
  // The triggers of the replaced tables: the server keeps a trigger with its table, so they went
  // with the old ones.
  QStringList TakeReplaceNotes() override { return std::exchange(replaceNotes_, {}); }
  // Its table comment: kMySQLCopyComment and the prefix (any prefix where it is empty).
  bool MadeAsCopy(const QString& name, const QString& prefix) override;
  // The tables whose write lock the server cannot grant at once.
  QStringList TablesInUse(const QStringList& tables) override;
  QString DatabaseName() override;
  QString BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber, const QString& prefix) override;
  void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                     const QStringList& values) override;
  DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                         const QStringList& orderFields, qint32 rowLimit, bool likeMode) override;

  // ---- The driver's own ----
  virtual void ReloadConfig();
  virtual void SaveConfig();
  virtual void LoadConfig();

  // The server variable's value; empty when not connected, unknown or unreadable. Virtual so that
  // a test can play a server this one is not (an old version, one without InnoDB).
  virtual QString GetServerVariable(const QString& name);
  // A statement object for the text: the cached one of the same server text, else a new one.
  TMySQLDACAbfrageObjekt* GetQuery(const QString& sql);
  TMySQLDACAbfrageObjekt* GetConvertedQuery(const QString& sql, const QByteArray& serverSql, const QStringList& names);
  // Hands the object back to the query cache (or frees it when its text is empty).
  void CacheQuery(TMySQLDACAbfrageObjekt* query);
  // Value i to the parameter "Param" + i: as a like pattern in like mode, else encoded.
  void BindKeyParams(TMySQLDACAbfrageObjekt& query, const QStringList& values, bool likeMode);
  bool HasInnoDBTransactions();
  bool AllTablesUnicode();
  // Runs a statement unprepared (SHOW, SET, DDL); the rows of its result as text, and the column
  // names in `columns` when given.
  QList<QByteArrayList> RunDirect(const QString& sql, QByteArrayList* columns = nullptr);

  // The wire form of a value and back: UTF-8 bytes of the stored form.
  QByteArray ToWire(const QString& value);
  QString FromWire(QByteArrayView bytes);
  // FromWire into a text that already exists: its buffer serves again where no copy shares it.
  void FromWireInto(QByteArrayView bytes, QString& text);
  // A text for a quoted SQL literal, escaped by the connection.
  QByteArray EscapeString(const QString& text);
  // Raises the error of the connection (or the given statement) as a VQDBException.
  [[noreturn]] void RaiseConnectionError(const QString& context = QString());

  // Settings (LoadConfig, SaveConfig) and state.
  TMySQLSettings Settings;
  bool Utf8Mode = false;
  quint8 InnoDBState = 0;
  qint32 BytesPerChar = 1;
  QString ServerVersion;
  st_mysql* Connection() const { return connection_; }
  // Statements the server ran for this driver (executes and unprepared statements), for tests.
  qint64 StatementCount() const { return statementCount_; }
  void CountStatement() { ++statementCount_; }

  // One connection attempt with the settings as they are, without the session set-up; raises
  // the server's error.
  void connectOnce(const QString& user, const QString& password);

 private:
  friend class TMySQLDACAbfrageObjekt;
  void closeConnection();
  // The SQL expression of the server lock's name for the name (TakeServerLock).
  QString serverLockName(const QString& name);
  // The session's longest wait for a table's lock, in seconds; below 0: the server's default.
  void setLockWait(int seconds);
  // Adopts the query for the caller.
  DbQuery* handOut(TMySQLDACAbfrageObjekt* query);
  TMySQLDACAbfrageObjekt& checked(DbQuery* query) const;
  // Binds the record's values to ":" + field (+ suffix), after the check of characters the utf8
  // columns cannot hold.
  void bindRecord(TMySQLDACAbfrageObjekt& query, const QString& table, const TOrlRecord& record, const QString& suffix);
  void checkStorable(const QString& table, const TOrlRecord& record);
  // `described` is the table's name in the description (without a copy's prefix).
  void writeBlock(const QString& table, const QString& described, const TOrlRecords& records, int first, int count);
  // The statement of the last block written: blocks of the same table, fields and size share it.
  struct BlockShape {
    QString table;
    QStringList fields;
    int rows = 0;
    QString sql;
    QByteArray serverSql;
    QStringList names;
    std::vector<bool> integer;
  };
  BlockShape lastBlock_;
  DbQuery* runRecorded(TMySQLDACAbfrageObjekt* query, const QString& history, const QStringList& names,
                       const QStringList& values, const QElapsedTimer& started);
  // The table's name as the server spells it, for a server that tells the cases of names apart.
  QString serverSpelling(const QString& physical);

  // The replacement of tables (OrlDbsDataMySQLDAC_Replace.cpp).
  struct ReplacedTable;
  struct UsersKey;
  struct Marker;
  QStringList serverTableNames();
  // The table's comment on the server; empty where it has none or is missing.
  QString tableComment(const QString& name);
  // The marker's rows, each checked against what ReplaceTables writes for `tables`; raises
  // EOrlDbsNotOwnTable naming the first that differs.
  Marker readMarker(const QString& spelled, const QStringList& tables, const QString& copyPrefix);
  bool sameTableName(const QString& a, const QString& b) const;
  // The foreign keys of other tables than those of `own` that refer to one of the tables.
  std::vector<UsersKey> usersKeysTo(const QStringList& referenced, const QStringList& own);
  // Raises EOrlDbsLayoutRefused when the key cannot refer to `replacement` in place of its table.
  void checkKeyFits(const UsersKey& key, const QString& replacement);
  // Runs the statement waiting for the tables' locks in tries of tryMs, an hour at most.
  void runInTries(const QString& sql, int tryMs, bool withoutKeyChecks = false);
  // The keys carried, the old tables and the marker dropped; raises, after all that, for keys
  // the server refused to carry.
  void completeReplacement(const std::vector<ReplacedTable>& tables, const std::vector<UsersKey>& recorded, int tryMs);

  st_mysql* connection_ = nullptr;
  bool connected_ = false;
  bool inTransaction_ = false;
  qint64 statementCount_ = 0;
  // The server tells the cases of table names apart (lower_case_table_names = 0).
  bool caseSensitiveNames_ = false;
  QString settleWaitsFor_;
  QStringList replaceNotes_;
  // The server's tables by their lower-case names, read once until a statement creates, drops
  // or renames a table.
  QMultiHash<QString, QString> tableSpellings_;
  bool tableSpellingsRead_ = false;
};

// Connects with these settings and fills the list with the server's databases; errors pass on.
void ListMySQLDatabases(const QString& server, const QString& user, const QString& password, QStringList& list,
                        int port);
// The servers of the local network: there is no such enumeration here, the list stays empty.
void ListNetworkServers(QStringList& list);

// Start-up step of the driver: its row in the driver table.
void InitializeOrlDbsDataMySQLDAC();
