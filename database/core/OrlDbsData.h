#pragma once
// The driver contract: TOrlDbsDataBase is the base of every database driver. It fixes one
// virtual operation per database action (connect, create a table, insert, update, delete, open
// a query, read a row, read or write a BLOB, transactions, name and value conversion) and holds
// the state every driver shares: its configuration section, the column information, two caches
// of table existence, the cache of idle prepared queries, the stored form of strings, the rows
// written in the current transaction and the login of the last connect.
//
// The facade (OrlDbsNat.h) makes a driver through the factory (OrlDbsDrivers.h), gives it its
// type name and the configuration, and from then on reaches it only through these operations.
// The statement renderer reaches it as IOrlDbsFieldInfo.
//
// An operation the base leaves to the drivers raises VQException "Abstract Error" naming the
// operation and the type, so that a driver that implements a part of the contract (the in-memory
// one of the tests) fails loudly where it stops. Lists of names and of values run parallel; an
// absent list is an empty one, except message lists, where absent and empty differ (checks run
// only with a list).

#include "database/core/OrlDbsDataTypes.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/core/OrlDbsFieldInfo.h"
#include "database/core/OrlDbsQuery.h"
#include "foundation/base/VQTypes.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class QIODevice;
class TOrlConfig;
class TOrlDataBaseTable;
class TOrlRecord;
class TOrlRecords;
class TSqlSelect;

// A batch of rows that a driver wrote behind (SetWritesBehind) failed, or the commit queued after
// it: raised at the next insert, commit or FinishWritesBehind, before anything of the rows handed
// in then was written, so that the caller can tell it from a failure of those rows. None of a
// failed batch's rows are in, nor any of the batches handed in behind it after it; after a failed
// commit the batch's rows are in, uncommitted.
class EOrlDbsWriteBehindFailed : public VQDBException {
 public:
  EOrlDbsWriteBehindFailed(const QString& message, const QString& driverName, qint64 nativeError, bool commit)
      : VQDBException(message, driverName, nativeError), commit_(commit) {}
  // The commit failed, not the batch.
  bool CommitFailed() const { return commit_; }

 private:
  bool commit_;
};

// A table whose rows stay on the server cannot be brought to the description without a value
// of it changing (or a column it lacks cannot be added): raised by AdaptTableLayout before the
// table changes. The message names the table, the column, what the server holds and what the
// description needs, or the server's reason where the server refused the change; a rerun meets the
// same table until someone changes it.
class EOrlDbsLayoutRefused : public VQDBException {
 public:
  using VQDBException::VQDBException;
};

// A table or row of the database that bears a name of the system's own (a marker, a copy) but
// was not made as the system makes it: it is left as it is, and the work that would have acted
// on it stops; the message names it and what the administrator must do.
class EOrlDbsNotOwnTable : public VQDBException {
 public:
  using VQDBException::VQDBException;
};

// How SettleReplaceTables found an unfinished replacement of tables: none, or one it completed
// (every table the new copy) or undid (every table as it was), or one whose rename still runs on
// the server (nothing changed; SettleWaitsFor names the connection).
enum class TReplaceSettled { Nothing, Completed, Undone, Waiting };

// Capability bits of a driver (GetCapabilities).
inline constexpr quint8 dcUnicodeTables = 0x01;
// The index check also looks for the indexes the configuration adds as default keys.
inline constexpr quint8 dcCheckDefaultKeyIndexes = 0x02;
// All tables of a database are created in one transaction.
inline constexpr quint8 dcCreateTablesInTransaction = 0x10;

// The configuration key of one of a driver's settings: the driver's section (GetConfigKey) and the
// setting's name, which begins with a backslash ("\\Port").
inline QString DriverSettingKey(const QString& driverKey, const char16_t* name) {
  return driverKey + QString::fromUtf16(name);
}

class TOrlDbsDataBase : public IOrlDbsFieldInfo {
 public:
  TOrlDbsDataBase();
  ~TOrlDbsDataBase() override;
  TOrlDbsDataBase(const TOrlDbsDataBase&) = delete;
  TOrlDbsDataBase& operator=(const TOrlDbsDataBase&) = delete;

  // ---- The contract ----
  virtual bool GetDriverFlag();
  virtual void SetDriverFlag(bool value);
  // Reads the columns of the table from the server into FieldInfos, each under table + "." +
  // column (data type, length, case flag).
  virtual void ReadFieldInfos(const QString& table);
  // Called after SetConfig.
  virtual void ConfigAssigned();
  virtual void SetPersistStringType(TVQPersistStringType value);
  // dcUnicodeTables | dcCheckDefaultKeyIndexes in the base.
  virtual quint8 GetCapabilities();
  virtual void SetMaxTransactionRows(qint32 value);
  // Nothing in the base (a driver with local files deletes them).
  virtual void DeleteDatabase();
  // Nothing in the base; a driver's begin and commit set TransactionRows to 0.
  virtual void BeginTransaction();
  virtual void Commit();
  virtual void Rollback();
  virtual bool InTransaction();
  // Makes the work of the running transaction so far lasting without ending the transaction or
  // giving up the access it holds, for rows that nobody sees before the transaction ends (a copy
  // that replaces a table later): a long transaction costs the engine more at its end than in
  // parts. Nothing in the base, where the work stays in the one transaction.
  virtual void CommitWorkSoFar();
  // Writing behind, for a caller that keeps each batch of rows it hands in until a write that runs
  // at once, a commit or FinishWritesBehind has confirmed it (the import into a copy): switched
  // on, a driver that can may insert batches on a thread of its own after InsertRecords has
  // returned, several of them queued one behind the other, and run CommitWorkSoFar after them
  // there. A failure of such a batch is raised as EOrlDbsWriteBehindFailed (the batches behind it
  // are then not written); every other use of the database waits for the batches first. Switched
  // off (the default, and the only way in the base), every write is done when its call returns;
  // switching off waits for a write that runs and forgets its outcome.
  virtual void SetWritesBehind(bool on);
  // A batch written behind has not been confirmed yet (the last one handed in is among them).
  virtual bool WritesBehindPending();
  // Waits for the writes behind and confirms them, or raises the failure of one.
  virtual void FinishWritesBehind();
  virtual bool CanCreateTables();
  // True: the lengths of the table's text columns count characters; false: bytes of the stored
  // form.
  virtual bool IsUnicodeTable(const QString& table);
  virtual qint32 GetMaxBlobSize();
  // The physical names are the names in lower case in the base.
  virtual QString GetPhysicalTableName(const QString& name);
  virtual QString GetPhysicalAliasName(const QString& name);
  virtual QString TableNameToSql(const QString& name);
  virtual QString AliasNameToSql(const QString& name);
  virtual QString GetPhysicalFieldName(const QString& name);
  virtual QString FieldNameToSql(const QString& name);
  // The stored form of a value and back (see EncodeValue in the source).
  virtual QString DecodeValue(const QString& value);
  virtual QString EncodeValue(const QString& value);
  // EncodeValue, then "*" as "%" and "?" as "_".
  virtual QString EscapeLikePattern(const QString& value);
  // The text written after a comparison with the operator; empty in the base.
  virtual QString GetLikeEscapeClause(const QString& op);
  // The current row's value of the column at the position, decoded.
  virtual QString GetFieldValue(const DbQuery& query, int index);
  // The value of the column of that name; the text is left as it is without a query or such a
  // column.
  virtual void GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text);
  virtual void GetFieldValueByIndex(DbQuery* query, int index, QString& text);
  // The driver's settings dialog; nullptr when the driver has none. The caller owns it.
  virtual std::unique_ptr<IConfigureDialog> CreateConfigDialog();
  // Connects or disconnects (see SetConnected in the source for what every driver does).
  virtual void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                            bool useStoredLogin);
  virtual bool IsConnected();
  // The server the driver connects to, "host:port"; empty for a database in files (the base).
  virtual QString ServerAddress();
  // Why the last connect failed, as the server or its client library said it; empty after one
  // that succeeded, or when the driver does not say.
  const QString& ConnectFailure() const { return connectFailure_; }
  virtual void NotifyDriver2(qint32 value);
  virtual void NotifyDriver(qint32 value);
  // Asks the server.
  virtual bool TableExists(const QString& table);
  // The limit of the kind (0 or 1) of the driver's type; -1 for another kind.
  virtual qint32 GetSizeLimit(quint8 kind);
  // Both drivers address the same database.
  virtual bool IsSameDatabase(TOrlDbsDataBase* other);
  // The column's data type, length and case flag (see GetFieldInfo in the source); false, with
  // the outputs untouched, for a column nobody knows. The Unicode flag is the table's
  // IsUnicodeTable as the facade passes it; the base does not read it.
  bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                    quint8& caseFlag, bool unicode) override;
  // The table's indexes as the server knows them, one line of comma-joined fields per index;
  // false in the base.
  virtual bool GetIndexFields(const QString& table, QStringList& list);
  virtual bool GetIndexNames(const QString& table, QStringList& list);
  // Drops and creates the table prefix + name with its primary key and indexes; problems go to
  // the messages; with scriptOnly the statements only go to the script.
  virtual void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                           QStringList* script, const QString& prefix, double version);
  // A copy that gets its indexes after its rows, where the engine builds an index over the rows
  // there faster than it grows one row by row: CreateTableWithoutIndexes drops and creates prefix
  // + table with its primary key but none of its other indexes and answers true, or answers false
  // with nothing done where the driver makes no such table (here). AddIndexes then builds them; a
  // unique index that the rows break raises.
  virtual bool CreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix, double version);
  virtual void AddIndexes(const TOrlDataBaseTable& table, const QString& prefix);
  virtual void InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix);
  // InsertRecord for each record in order.
  virtual void InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix);
  // Every row whose key matches gets the record's fields; mode 0 compares with "=", 1 with "like".
  virtual void UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             const TOrlRecord& record, quint8 mode);
  // Deletes the rows whose key equals the values; no names delete every row.
  virtual void DeleteByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues);
  virtual void DeleteByKeyLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues);
  // DeleteByKey with no names.
  virtual void DeleteAll(const QString& table);
  virtual void IsReplicated(bool& published, bool& subscribed);
  // Empty and false in the base.
  virtual bool GetDatabasePassword(QString& password);
  // Lines "name=value"; none in the base.
  virtual void GetDatabaseInfo(QStringList& list);
  // Raise "CreateAbfrageSql in <type> nicht implememtiert" and "CreateAbfrageSqlString in ..." in
  // the base.
  virtual DbQuery* CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter& rowFilter);
  virtual DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                          const QStringList& paramValues);
  // Every row, ordered; row limit 0 = all.
  virtual DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit);
  // The rows whose key equals the values.
  virtual DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                 const QStringList& orderNames);
  // The rows whose key matches the patterns ("*" and "?") with "like".
  virtual DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                     qint32 rowLimit);
  // The rows whose key lies lexicographically between the lower and the upper values, both
  // included; an empty list is no bound.
  virtual DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                      const QStringList& lowerValues, const QStringList& upperValues,
                                      const QStringList& orderNames, qint32 rowLimit);
  // The same rows streamed (IOrlDbsNat::CreateAbfrageRangeStream); here the range query as it is.
  virtual DbQuery* CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                            const QStringList& lowerValues, const QStringList& upperValues,
                                            const QStringList& orderNames, qint32 rowLimit) {
    return CreateAbfrageRange(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
  }
  // The table in the order it is kept (IOrlDbsNat::CreateAbfrageTableOrderStream); here none.
  virtual DbQuery* CreateAbfrageTableOrderStream(const QString& /*table*/, const QStringList& /*keyNames*/,
                                                 std::vector<DbKeyOrder>& /*keyOrder*/) {
    return nullptr;
  }
  virtual bool QueryFieldExists(DbQuery* query, const QString& fieldName);
  virtual qint32 QueryFieldCount(DbQuery* query);
  virtual qint32 QueryRecordCount(DbQuery* query);
  virtual qint32 CountTableRecords(const QString& table);
  // CreateAbfrage, QueryRecordCount, FreeQuery.
  virtual qint32 CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues);
  // CreateAbfrage, not QueryEof, FreeQuery.
  virtual bool ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues);
  virtual bool QueryIsActive(DbQuery* query);
  virtual bool QueryEof(DbQuery* query);
  virtual QString QueryTableName(DbQuery* query);
  virtual void QueryNext(DbQuery* query);
  // Closes the query; a driver that prepares statements gives them back to QueryCache.
  virtual void FreeQuery(DbQuery* query);
  // The current row into the record: every column, decoded.
  virtual void QueryReadRecord(DbQuery* query, TOrlRecord& record);
  // The BLOB column of the current row into the device; false when there is none.
  virtual bool ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream);
  // The device's content (from its current position) into the BLOB column of the rows with that
  // key, in the table prefix + table.
  virtual void WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QString& fieldName, QIODevice& stream, const QString& prefix);
  // WriteBlob for each value in turn, where the driver has no faster way.
  virtual void WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                          const std::vector<TBlobWrite>& blobs, const QString& prefix);
  // The rows into prefix + table (named with the prefix, as for InsertRecords) with the bytes of
  // their BLOB fields: blobs holds, row after row, one value per field of blobFields (none: the
  // field stays empty). Here: InsertRecords, then WriteBlobs per field by the rows' keys.
  virtual void InsertRecordsWithBlobs(const QString& table, const TOrlRecords& records, const QStringList& keyNames,
                                      const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                                      const QString& prefix);
  // InsertRecordsWithBlobs writes the BLOB values in the rows' own statements (false here).
  virtual bool InsertsBlobsWithRows();
  // Drops the table and renames prefix + table (with its indexes) to the table's name.
  virtual bool ReplaceTable(const QString& table, const QString& prefix);
  // Drops the table prefix + table; a table that is not there is no error.
  virtual void DropTable(const QString& table, const QString& prefix);
  // Brings the table on the server to the description's columns without losing a row, for a
  // table whose rows must stay where they are: a missing column is added at its default, a column
  // that holds less than described (a shorter text, a narrower number, a smaller character set)
  // is widened, and a column that already holds every value the description allows (a longer or
  // unbounded text, a wider number, a text where a number is described, a fuller character set,
  // NULL allowed) stays as it is, as does a column the description lacks: no column is ever
  // narrowed. The server carries each change out whole, holding off writes to the table
  // meanwhile, so that a run killed on its way leaves the table as it was or as described. A
  // change that would alter a value, or that the server refuses for what the table is (a key on
  // the column, a row too long, a right the login lacks), raises EOrlDbsLayoutRefused with the
  // table unchanged. waitMs bounds the wait for the table's lock that other connections hold (an
  // open transaction that read the table), below 0 the server's own wait: false when that ran out,
  // the table as it was. `changes` gets the changes made, one "<column>: <what>" each; none when
  // the table is as described. Here, for a server whose table this driver cannot change in place:
  // raises EOrlDbsLayoutRefused when the table lacks a described column, and changes nothing.
  virtual bool AdaptTableLayout(const TOrlDataBaseTable& table, int waitMs, QStringList& changes);
  // Every table of the database, as the driver names them to TableExists and DropTable: false
  // where the driver cannot list them (here).
  virtual bool ListTables(QStringList& tables);
  // Takes the server's lock of the name in this connection's database, waiting for it up to
  // waitMs: true once it holds it, false when other connections held it all that time. The server
  // frees it when the connection ends, also when the process dies. True at once where the server
  // offers no such lock (here).
  virtual bool TakeServerLock(const QString& name, int waitMs);
  // Whether this connection still holds the server's lock of the name (TakeServerLock): a server
  // that ended the connection has freed the lock, and another connection may hold it since. True
  // where the server offers no such lock (here).
  virtual bool HoldsServerLock(const QString& name);
  // Puts the copies prefix + table in place of all the tables, as ReplaceTable does for one.
  // waitMs bounds the wait for the tables' locks that other connections hold (an open
  // transaction that read a table): false when that ran out, and every table is as it was. A
  // failure on the way leaves every table as it was or, where the server cannot undo what it
  // did, a state SettleReplaceTables makes whole. Here, for a server that cannot replace them at
  // once: ReplaceTable for one after the other, waiting as the server does; true.
  virtual bool ReplaceTables(const QStringList& tables, const QString& prefix, int waitMs);
  // Those of the tables that other connections use now so that a replacement waits for them;
  // empty where the server cannot tell (here).
  virtual QStringList TablesInUse(const QStringList& tables);
  // Makes whole a replacement of ReplaceTables that ended on its way (a lost connection, a killed
  // run), from what the server holds: every table the new copy where all of them had been put in
  // place, else every table as it was. Waits for other connections' use of the tables in tries
  // of tryMs. Nothing to do where no replacement is unfinished, and here, where the server
  // replaces tables one by one.
  // `tables` are the tables a replacement may have replaced, `copyPrefix` the pattern of their
  // copies' prefixes (matched whole, in any case): whatever the server holds besides is no
  // replacement's and is left alone (EOrlDbsNotOwnTable).
  virtual TReplaceSettled SettleReplaceTables(const QStringList& tables, const QString& copyPrefix, int tryMs);
  // Whom a settling that returned Waiting waits for; empty otherwise.
  virtual QString SettleWaitsFor();
  // What the last replacement left on the old tables that the administrator must make anew (a
  // trigger on a replaced table), one line each; emptied by the call. None here.
  virtual QStringList TakeReplaceNotes();
  // Whether the table of that name was made as a copy of this system's own (CreateTable with the
  // prefix; any prefix where it is empty), as far as the driver can tell; true where it cannot
  // tell (here), so the name alone decides.
  virtual bool MadeAsCopy(const QString& name, const QString& prefix);
  // The database on the server that the driver connects to; empty where there is no server (here).
  virtual QString DatabaseName();

  // ---- Shared behaviour ----
  // Stores the configuration (not owned) and calls ConfigAssigned.
  void SetConfig(TOrlConfig* config);
  // Raises Exception "!!TOrlDbsDataBase wurde kein Konfigurationsobjekt zugewiesen" without one.
  TOrlConfig* GetConfig() const;
  bool HasConfig() const { return config_ != nullptr; }
  // ConfigRoot + "\" + TypeName: the driver's configuration section.
  QString GetConfigKey() const;
  // The automatic login of the driver's section (ReadAutoLoginInfo).
  bool GetStoredLogin(QString& user, QString& password, bool& useNTSecurity);
  // Shows the settings dialog modally, when the driver has one.
  void ShowConfigDialog();
  // TableExists, asked once per name until the next table creation.
  bool TableExistsCached(const QString& table);
  // The only roads to CreateTable: the column information and both existence caches are emptied
  // around it. The short form passes no prefix and version 0.
  void DoCreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script);
  void DoCreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                       const QString& prefix, double version);
  // The roads to CreateTableWithoutIndexes and AddIndexes, with the caches emptied as around
  // CreateTable.
  bool DoCreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix, double version);
  void DoAddIndexes(const TOrlDataBaseTable& table, const QString& prefix);
  // The roads to ReplaceTable and DropTable, with the caches emptied as around CreateTable.
  bool DoReplaceTable(const QString& table, const QString& prefix);
  bool DoReplaceTables(const QStringList& tables, const QString& prefix, int waitMs);
  TReplaceSettled DoSettleReplaceTables(const QStringList& tables, const QString& copyPrefix, int tryMs);
  void DoDropTable(const QString& table, const QString& prefix);
  // The roads to AdaptTableLayout, with the caches emptied as around CreateTable; the short form
  // waits for the table as the server does and gives the changes made.
  bool DoAdaptTableLayout(const TOrlDataBaseTable& table, int waitMs, QStringList& changes);
  QStringList DoAdaptTableLayout(const TOrlDataBaseTable& table);
  // Counts rows about to be written in the running transaction; past MaxTransactionRows the
  // transaction is committed and begun anew. Nothing outside a transaction.
  void AddTransactionRows(qint32 count);
  // Ends the running transaction with a commit and begins the next (Commit, BeginTransaction);
  // the row count starts anew.
  virtual void RestartTransaction();
  // Reads the table's columns into FieldInfos, as GetFieldInfo does on its first miss: once per
  // table until the next table creation, with the description's types applied.
  void LoadFieldInfos(const QString& table);
  // FieldInfos holds a Memo or Blob column of the table.
  bool HasLargeFields(const QString& table) const;
  // With messages: one when the summed lengths of the table's columns other than Memo and Blob
  // (doubled for UTF-16) exceed the limit.
  void CheckVariableLengthSum(const TOrlDataBaseTable& table, qint32 limit, QStringList* messages);
  // With messages: one for each column longer than largestLength, and one when the summed
  // lengths exceed rowLimit (rowLimitShown is the figure the message names).
  void CheckFieldLengths(const TOrlDataBaseTable& table, qint32 largestLength, qint32 rowLimit,
                         qint32 rowLimitShown, QStringList* messages);
  // The file's content (empty when the file is missing) through WriteBlob without a prefix.
  void WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QString& fieldName, const QString& fileName);
  // The cache's texts without CR LF, one line per position up to its capacity (16 lines for 15).
  void GetCachedQueryTexts(QStringList& list) const;

  // The 8-bit forms the statement renderer and the 8-bit drivers work with: pstString in
  // Windows-1252, pstUTF8String as the UTF-8 bytes themselves.
  QByteArray FieldNameToSqlAnsi(const QString& name);
  QByteArray TableNameToSqlAnsi(const QString& name);
  QByteArray AliasNameToSqlAnsi(const QString& name);
  QByteArray EncodeValueAnsi(const QString& value);
  QByteArray EscapeLikePatternAnsi(const QString& value);
  // Text read from the server in 8 bits, widened through Windows-1252, then DecodeValue.
  QString DecodeValueAnsi(const QByteArray& value);

  // ---- State ----
  const QString& TypeName() const { return typeName_; }
  void SetTypeName(const QString& typeName) { typeName_ = typeName; }
  TVQPersistStringType PersistStringType() const { return persistStringType_; }
  qint32 MaxTransactionRows() const { return maxTransactionRows_; }
  qint32 TransactionRows() const { return transactionRows_; }
  const QString& LoginUser() const { return loginUser_; }
  const QString& LoginPassword() const { return loginPassword_; }
  void SetLogin(const QString& user, const QString& password) {
    loginUser_ = user;
    loginPassword_ = password;
  }
  TMapStrToFieldInfo& FieldInfos() { return fieldInfos_; }
  TAbfrageNativeCache& QueryCache() { return queryCache_; }
  const TAbfrageNativeCache& QueryCache() const { return queryCache_; }

 protected:
  // Raises the abstract-operation error for the operation.
  [[noreturn]] void RaiseAbstract(const char* operation) const;
  // A database error of this driver: VQDBException with the driver's type name.
  [[noreturn]] void RaiseDbError(const QString& message, qint64 nativeError) const;

  // The handles the driver has open: AdoptQuery keeps one and gives it to the caller, TakeQuery
  // gives it back to the driver (nullptr for a handle the driver does not hold). What is still
  // open goes with the driver.
  DbQuery* AdoptQuery(std::unique_ptr<DbQuery> query);
  std::unique_ptr<DbQuery> TakeQuery(DbQuery* query);
  int OpenQueryCount() const { return int(openQueries_.size()); }

  // Every driver's BeginTransaction and Commit start the count anew.
  void ResetTransactionRows() { transactionRows_ = 0; }
  void SetConnectFailure(const QString& reason) { connectFailure_ = reason; }

  // The first part of the driver's configuration section.
  QString ConfigRoot = QStringLiteral("DATABASE");
  // An empty text is stored as one blank, and one blank read back as empty (for servers that
  // store the empty text as NULL).
  bool BlankForEmpty = false;

 private:
  // The description's data type replaces the stored one where the server keeps a type the
  // description cannot show (a Boolean as a string of length 1).
  void ApplyDescriptionTypes(const QString& table);
  // Empties the column information and both existence caches: a table came or went.
  void ForgetTables();

  QSet<QString> existingTables_;
  QSet<QString> missingTables_;
  TAbfrageNativeCache queryCache_;
  TOrlConfig* config_ = nullptr;
  QString typeName_;
  bool driverFlag_ = false;
  TMapStrToFieldInfo fieldInfos_;
  QString loginUser_;
  QString loginPassword_;
  QString connectFailure_;
  std::vector<std::unique_ptr<DbQuery>> openQueries_;
  // The tables whose columns were read from the server since the last table creation.
  QSet<QString> loadedTables_;
  TVQPersistStringType persistStringType_ = pstString;
  qint32 maxTransactionRows_ = 0;
  qint32 transactionRows_ = 0;
};
