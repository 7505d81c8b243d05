#pragma once
// The driver of the database type "H2Database": H2 2.1 inside the process's Java VM, over JDBC.
//
// A catalogue has two H2 databases: "QXData" (the catalogue tables) and "QXLocal" (the user
// tables). The driver holds one connection, to QXData; the user tables of QXLocal are linked into
// it as local temporary linked tables, so every statement runs on that one connection.
//
// Two modes:
//   server mode (1)      an H2 server over SSL; the connection stays open while connected.
//   h2Serialized (2)     the database files in a local or shared folder that several programs
//                        use in turn: the files are open only while needed, read-only unless a
//                        write was requested, guarded by the lock objects (OrlDbsDataH2LockObject.h)
//                        and given up by the poll object when idle or when another program waits.
//
// Writes first request write access for their table (RequestWriteForTable); the next statement
// reopens or relinks as needed (GetConnection); the outermost Commit or Rollback gives the write
// access back. A transaction restarted after "MaxTransactionRows" rows commits; when another
// program waits for the database then, it gives the write access back and keeps the database free
// until that program is in, and its next write waits its turn. Else it keeps the connection and
// the write access: giving them back and taking them again at once would let nobody in (the others find the
// database free only in the instant between the two, while they look every few hundred
// milliseconds), and closing and reopening costs as much as writing thousands of rows. Outside a
// transaction every statement is committed as it runs; the outermost
// transaction level is a transaction of the connection, which Rollback undoes. Writes to the
// user tables go through their links, which the engine commits as they run.
//
// Database files are "<name>.mv.db" (H2 2.x). Files of H2 1.x ("<name>.h2.db", "<name>.data.db")
// cannot be opened by this engine: they are reported, never opened or overwritten.
//
// Its settings are TH2Settings, below "DATABASE\H2Database".

#include "database/core/OrlDbsDataSQL.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJavaHelper.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QElapsedTimer;
class QTimer;
class TDriverStartup;
class TH2LockObject;
class TJDBCConnection;
class TJDBCSimpleAbfrageObj;
class TH2SerializedPollObject;
class TOrlDataBaseDescription;

inline constexpr char16_t H2DatabaseTypeName[] = u"H2Database";
inline constexpr char16_t kH2DataDatabase[] = u"QXData";
inline constexpr char16_t kH2LocalDatabase[] = u"QXLocal";
inline constexpr char16_t kH2User[] = u"vq";
// The password of every connection; QXData puts its file password in front of it.
inline constexpr char16_t kH2FixedPassword[] = u"q7";
inline constexpr int kH2DefaultPort = 9299;
inline constexpr qint32 kH2DefaultMaxTransactionRows = 10000;
// A connection unused this long is closed by the poll object.
inline constexpr quint32 kH2IdleCloseMs = 10000;
inline constexpr int kH2PollIntervalMs = 300;
// At disconnecting, a user tables' file of at least this size that this connection wrote is
// compacted when less than kH2CompactLivePercent of it holds live data.
inline constexpr qint64 kH2CompactMinBytes = 1024 * 1024;
inline constexpr int kH2CompactLivePercent = 50;
// A bulk insert sends its rows to the engine in blocks of about this many bytes.
inline constexpr qsizetype kH2InsertBlockBytes = 4 * 1024 * 1024;

// The driver's section of the configuration.
inline constexpr char16_t kH2SettingsKey[] = u"DATABASE\\H2Database";

// The default of the local folder when it is not set: "Data" (the folder the driver opens), or
// the data folder (what the settings dialog shows and stores then).
enum class TH2LocalFolderDefault { DataName, DataFolder };

// The driver's settings, read and written only here: "ServerMode", "Server", "Port" (9299),
// "ServerPath", "Verzeichnis\Data" and "Verzeichnis\Local" (paths, default "Data"), "Password"
// (the file password of QXData), "MaxTransactionRows" (10000); for server mode "TrustStore" (a
// path) and "TrustStorePassword", the Java trust store that holds the server's certificate.
struct TH2Settings {
  bool ServerMode = false;
  QString Server;
  int Port = kH2DefaultPort;
  // The database's name on the server, as stored.
  QString ServerPath;
  // The same text read as a path of the configuration (default "Data"): what a local data folder
  // is compared with when two configurations may name the same database.
  QString ServerPathAsFolder;
  QString DataFolder;
  // Whether "Verzeichnis\Data" holds a path (else DataFolder is the default).
  bool DataFolderSet = false;
  QString LocalFolder;
  QString Password;
  qint32 MaxTransactionRows = kH2DefaultMaxTransactionRows;
  // Read only: the server's administrator sets them.
  QString TrustStore;
  QString TrustStorePassword;

  // The parts Write writes.
  enum Part : unsigned {
    Connection = 1,  // ServerMode, Server, Port, ServerPath
    Data = 2,
    Local = 4,
    FilePassword = 8,  // deleted when empty
    TransactionRows = 16,
  };

  static TH2Settings Read(TOrlConfig& config, const QString& key = QString::fromUtf16(kH2SettingsKey),
                          TH2LocalFolderDefault localDefault = TH2LocalFolderDefault::DataName);
  void Write(TOrlConfig& config, const QString& key, unsigned parts) const;
};

// The URL of a database and the password sent with it: prefix (formatted with server and port
// when a server is given) + path, ";CIPHER=AES" with a file password, the options, and the
// engine settings every connection of the driver uses.
QString BuildH2Url(const QString& prefix, const QString& options, const QString& filePassword,
                   const QString& databasePath, int port, const QString& server);
// The fixed password alone, or the file password in the form given (the engine form unless told),
// one blank and the fixed password.
QString BuildH2Password(const QString& filePassword, TH2PasswordForm form = TH2PasswordForm::Engine);
// Connects a new connection (stored in `connection` before connecting, so that a failing connect
// still leaves it to be freed): with the file password's engine form, and once more with its
// earlier form where that may open the files (H2EarlierFormMayOpen). Answers the form that opened.
TH2PasswordForm ConnectH2(std::unique_ptr<TJDBCConnection>& connection, const QString& prefix, const QString& options,
                          const QString& filePassword, const QString& user, const QString& databasePath, int port,
                          const QString& server);
// The statement that links a table of another database into the connection (apostrophes of the
// path doubled); CreateLinkedTable runs it.
QString BuildLinkedTableSql(const QString& prefix, const QString& options, const QString& localName,
                            const QString& remoteName, const QString& user, const QString& password,
                            const QString& databasePath, int port, const QString& server);
void CreateLinkedTable(TJDBCConnection& connection, const QString& prefix, const QString& options,
                       const QString& localName, const QString& remoteName, const QString& user,
                       const QString& password, const QString& databasePath, int port, const QString& server);

// Whether the database's file in the folder, as H2 2.x names it, exists; the full name of its H2
// 1.x file there ("<database>.h2.db" or "<database>.data.db"), empty without one.
bool H2DatabaseExists(const QString& folder, const QString& database);
QString H2LegacyDatabaseFile(const QString& folder, const QString& database);
// The mark of a database in the making, beside its file. The driver writes it before the engine
// makes the database and removes it once the database is closed whole, both while it holds the
// database's write lock; so a mark found under that lock was left by a maker that ended early
// (killed, say), and the file beside it is no user's database but a half-made one.
QString H2MakingMarkFile(const QString& folder, const QString& database);
// Whether a connect makes the database: its file is missing, or its making mark is beside it in a
// folder that can be written (readOnly false), so that a maker ended before it was whole.
bool H2DatabaseToBeMade(const QString& folder, const QString& database, bool readOnly);
// The share of the open database's file that holds live data, in percent: the part of the file
// its chunks take, times the live part of the chunks. 100 when the engine does not tell.
int LiveFilePercent(TJDBCConnection& connection);

class TOrlDbsDataBaseH2 : public TOrlDbsDataBaseSQL {
 public:
  TOrlDbsDataBaseH2();
  ~TOrlDbsDataBaseH2() override;

  // ---- The contract ----
  void ReadFieldInfos(const QString& table) override;
  quint8 GetCapabilities() override;
  void DeleteDatabase() override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  // Commits the connection's work; the transaction level and the write access stay. Behind a
  // batch written behind, the commit is queued after it.
  void CommitWorkSoFar() override;
  // With the row block class: the blocks of batches without BLOBs run behind (VQJavaRowBlocks.h).
  void SetWritesBehind(bool on) override;
  bool WritesBehindPending() override;
  void FinishWritesBehind() override;
  bool InTransaction() override;
  void RestartTransaction() override;
  bool CanCreateTables() override;
  qint32 GetMaxBlobSize() override;
  QString EscapeLikePattern(const QString& value) override;
  QString GetLikeEscapeClause(const QString& op) override;
  void GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) override;
  void GetFieldValueByIndex(DbQuery* query, int index, QString& text) override;
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override;
  bool IsConnected() override;
  bool TableExists(const QString& table) override;
  qint32 GetSizeLimit(quint8 kind) override;
  bool IsSameDatabase(TOrlDbsDataBase* other) override;
  bool GetIndexFields(const QString& table, QStringList& list) override;
  bool GetIndexNames(const QString& table, QStringList& list) override;
  // One row of the index information: the index's name and one of its columns.
  using TIndexRow = std::function<void(const QString& index, const QString& column)>;
  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                   const QString& prefix, double version) override;
  // The primary key stays with the table from the start: the rows of an import come in key order,
  // which grows the key at little cost, and the key finds a row that comes twice as it goes in.
  bool CreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix, double version) override;
  void AddIndexes(const TOrlDataBaseTable& table, const QString& prefix) override;
  void InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) override;
  // The rows go in as JDBC batches of whole blocks when the block class is there (one bridge
  // call per block); else row by row.
  void InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) override;
  // The BLOB values in the rows' insert statements, carried in the same blocks: no update by key.
  void InsertRecordsWithBlobs(const QString& table, const TOrlRecords& records, const QStringList& keyNames,
                              const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                              const QString& prefix) override;
  bool InsertsBlobsWithRows() override;
  void UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                     const TOrlRecord& record, quint8 mode) override;
  bool GetDatabasePassword(QString& password) override;
  void GetDatabaseInfo(QStringList& list) override;
  DbQuery* CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter& rowFilter) override;
  DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                  const QStringList& paramValues) override;
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override;
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override;
  // A forward-only statement run with lazy query execution; not kept in the statement cache, as
  // a scrolling query of the same text must not get it.
  DbQuery* CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                                    const QStringList& upperValues, const QStringList& orderNames,
                                    qint32 rowLimit) override;
  // "select *" streamed as CreateAbfrageRangeStream; only while texts are stored as given and
  // compared without a collation, and for key fields of H2's integer, VARCHAR or
  // VARCHAR_IGNORECASE types.
  DbQuery* CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                         std::vector<DbKeyOrder>& keyOrder) override;
  bool QueryFieldExists(DbQuery* query, const QString& fieldName) override;
  qint32 QueryFieldCount(DbQuery* query) override;
  qint32 QueryRecordCount(DbQuery* query) override;
  qint32 CountTableRecords(const QString& table) override;
  qint32 CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  bool ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  bool QueryIsActive(DbQuery* query) override;
  bool QueryEof(DbQuery* query) override;
  QString QueryTableName(DbQuery* query) override;
  void QueryNext(DbQuery* query) override;
  void FreeQuery(DbQuery* query) override;
  void QueryReadRecord(DbQuery* query, TOrlRecord& record) override;
  bool ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) override;
  void WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                 const QString& fieldName, QIODevice& stream, const QString& prefix) override;
  // Two values and more go to the engine as batches of row blocks.
  void WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                  const std::vector<TBlobWrite>& blobs, const QString& prefix) override;
  bool ReplaceTable(const QString& table, const QString& prefix) override;
  // A prefixed copy of a user table loses its link on the catalogue connection too.
  void DropTable(const QString& table, const QString& prefix) override;
  QString GetParamPlaceholder(const QString& name, int number) override;
  QString BuildKeyWhereClause(const QStringList& keyFields, const QString& op) override;
  void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                     const QStringList& values) override;
  DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                         const QStringList& orderFields, qint32 rowLimit, bool likeMode) override;

  // ---- The driver's own ----
  virtual void ReloadConfig();
  virtual void LoadConfig();
  virtual void BeforeConnect();
  virtual void SaveConfig();

  // 1 server mode, 2 h2Serialized.
  int GetMode() const { return serverMode_ ? 1 : 2; }
  QString GetUrlPrefix() const;
  QString GetUrlOptions(bool write) const;
  // The engine's compaction time (MAX_COMPACT_TIME, milliseconds) when a file written in
  // h2Serialized mode closes: 0 unless set; -1 leaves the engine's own default. For measurements.
  void SetCloseCompactTime(int ms) { closeCompactMs_ = ms; }
  // The connection for a statement, opened or reopened with the access requested.
  TJDBCConnection& GetConnection();
  void RequestWriteForTable(const QString& table, const QString& prefix);
  void RequestWriteData() { wantWriteData_ = true; }
  void RequestWriteLocal() { wantWriteLocal_ = true; }
  void ReleaseWriteAccess();
  void EnsureOpen();
  void EnsureOpenWithRetry();
  void CloseAll(bool quick);
  bool IsOpen() const { return connection_ != nullptr; }
  bool HasOpenQueries() const { return !openQueries_.empty(); }
  QString GetLocalFolder() const;
  QString GetConnectErrorText(const std::exception& error, bool linkingLocalTables) const;

  // Linked user tables.
  std::unique_ptr<TJDBCConnection> ConnectLocal(bool write);
  void GetLocalTableNames(QStringList& list, bool write);
  void LinkLocalTable(const QString& folder, bool write, const QString& table);
  // Adds a table just made in QXLocal to the listed names.
  void RememberLocalTable(const QString& table);
  void AttachLocalTables(const QString& folder, bool write);
  void DetachLocalTables();
  void ReattachLocalTables(bool write);
  // The names of the table's VARCHAR_IGNORECASE columns.
  void GetIgnoreCaseColumns(const QString& table, QStringList& list);

  // Query objects.
  TJDBCSimpleAbfrageObj* PrepareQuery(const QString& table, const QString& sql, bool& created);
  // Runs the select (its table named for the statement cache) and calls row on each of its rows.
  void ForEachRow(const QString& table, const QString& sql, const std::function<void(TJDBCSimpleAbfrageObj&)>& row);
  // A forward-only statement of its own for a streamed query (never from the cache).
  TJDBCSimpleAbfrageObj* PrepareStreamQuery(const QString& table, const QString& sql);
  DbQuery* RangeQuery(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                      const QStringList& upperValues, const QStringList& orderNames, qint32 rowLimit, bool streamed);
  void ReleaseQuery(TJDBCSimpleAbfrageObj* query);
  void UnregisterQuery(TJDBCSimpleAbfrageObj* query);
  void MakeQueriesOffline();

  // The poll object's step; its clock is the context's monotonic clock, taken as a 32-bit tick
  // that wraps.
  void PollTimer();
  TH2SerializedPollObject* PollObject() const { return pollObject_.get(); }
  TH2LockObject* DataLock() const { return dataLock_.get(); }
  TH2LockObject* LocalLock() const { return localLock_.get(); }

  // State, for the dialogs and the tests.
  bool ServerMode() const { return serverMode_; }
  const QString& Server() const { return server_; }
  int Port() const { return port_; }
  const QString& ServerPath() const { return serverPath_; }
  const QString& DataFolder() const { return dataFolder_; }
  bool DataReadOnly() const { return dataReadOnly_; }
  bool LocalReadOnly() const { return localReadOnly_; }
  bool DataOpenForWrite() const { return dataOpenForWrite_; }
  bool LocalOpenForWrite() const { return localOpenForWrite_; }
  bool LocalTablesAttached() const { return localTablesAttached_; }
  int TransactionLevel() const { return transactionLevel_; }
  const QStringList& ExtraLinkedTables() const { return extraLinkedTables_; }
  TJDBCConnection* Connection() const { return connection_.get(); }
  // Every connect since construction, for tests of the reopening rules.
  int OpenCount() const { return openCount_; }

 protected:
  // Takes the locks for the access, then connects.
  void Open(bool writeData, bool writeLocal);
  void AcquireLocks(bool writeData, bool writeLocal);
  void ConnectWithLocksHeld(bool writeData, bool writeLocal);
  void CloseConnection();
  // Makes the databases that are missing, or that a maker left half-made, each under its write
  // lock and marked while it is made (H2MakingMarkFile).
  void CreateDatabaseIfNotExists();
  // With the database's write lock held, before the engine makes it: marks it as in the making,
  // after deleting what a maker that ended early left of it. Empty when there is nothing to make
  // (another program made it whole meanwhile).
  static QString MarkMaking(const QString& folder, const QString& database);
  // Deletes what a maker left of a database it did not finish; raises when a file stays.
  static void DeleteHalfMade(const QString& folder, const QString& database);
  // After a failed making, with the write lock still held: deletes what the engine wrote of the
  // database, then its mark; a mark whose database could not be deleted stays for the next connect.
  static void AbandonMaking(const QString& folder, const QString& database) noexcept;
  static bool IsDatabaseWritable(const QString& folder, const QString& database);
  static void UseTrustStore(const TH2Settings& settings);
  static void DeleteDatabaseFiles(const QString& folder, const QString& database);

 private:
  friend class TJDBCSimpleAbfrageObj;
  // The index information of the table, from the user tables' database or the catalogue's.
  void readTableIndexInfo(const QString& table, const TIndexRow& row);
  bool IsUserTable(const QString& table, double version = 0);
  QString BaseName(const QString& table, const QString& prefix) const;
  void BindKeyValues(const QString& table, TJDBCSimpleAbfrageObj& query, const QString& prefix, int firstIndex,
                     bool like, const QStringList& values, const QStringList& keyNames);
  // A key value as BindKeyValues binds it, for the described table base.
  QString KeyBindText(const TOrlDataBaseDescription& description, const QString& base, const QString& keyName,
                      const QString& value, bool like);
  // Per field of the record: whether it goes to an integer column of the described table.
  std::vector<bool> IntegerFields(const TOrlDataBaseDescription& description, const QString& table,
                                  const TOrlRecord& record) const;
  // Binds the record's values from index 0 on, integers of the table's integer columns as such.
  void BindRecordValues(const QString& table, TJDBCSimpleAbfrageObj& query, const TOrlRecord& record);
  void BindRecordValues(TJDBCSimpleAbfrageObj& query, const TOrlRecord& record, const std::vector<bool>& integer);
  TJDBCSimpleAbfrageObj& checked(DbQuery* query) const;
  DbQuery* Execute(TJDBCSimpleAbfrageObj* query);
  DbQuery* RunRecorded(const QString& sql, const QString& history, const QStringList& values,
                       const QElapsedTimer& elapsed);
  // Runs a schema statement on the catalogue connection, or for a user table on a connection of
  // its own to QXLocal (kept in `local` until the caller's operation ends).
  void RunSchemaStatement(const QString& sql, bool userTable, std::unique_ptr<TJDBCConnection>& local);
  // The connection RunSchemaStatement runs on.
  TJDBCConnection& SchemaConnection(bool userTable, std::unique_ptr<TJDBCConnection>& local);
  // The statements that create the table's indexes besides its primary key on prefix + table.
  QStringList SecondaryIndexStatements(const TOrlDataBaseTable& table, const QString& prefix);
  // CreateTable, with or without the indexes besides the primary key.
  void CreateTableIndexed(const TOrlDataBaseTable& table, bool scriptOnly, QStringList* script, const QString& prefix,
                          double version, bool indexes);
  // Takes a replacement of the table by a copy (ReplaceTable) that stopped half-way to its end;
  // the prefix, when known, is the copy's. Nothing to do when none is under way.
  void FinishReplacement(const QString& table, bool userTable, std::unique_ptr<TJDBCConnection>& local,
                         const QString& prefix);
  // At connecting: finishes the replacements a killed process left half-way, where the database
  // may be written.
  void RecoverInterruptedReplacements();
  // A server connection keeps its links: a user table whose link a replacement dropped, or that
  // a finished replacement gave back its name, is linked again on it (anew, where a link is left).
  void RelinkUserTableOnServer(const QString& table);
  // Runs body(local) with write access to everything inside its own transaction level, where
  // body runs its statements by RunSchemaStatement; a failure rolls the level back.
  template <class Body>
  void ChangingSchema(Body body);
  // Runs a changing operation inside its own transaction level; a failure rolls the level back.
  template <class Body>
  void Writing(const QString& baseName, Body body, qint32 rows = 1);
  // A prefixed copy of a user table is linked into the catalogue connection on its first write.
  void LinkPrefixedUserTable(const QString& table, const QString& prefix, bool userTable);
  // A user table's row gets every described field it lacks (BLOBs aside): integers 0, texts empty.
  void AddMissingUserFields(const QString& base, TOrlRecord& record) const;
  // Inserts the row `first` and the rows after it with the same fields as batches; returns the
  // index of the first row not inserted. With blobFields, blobs holds per row one value per field
  // (none: NULL), bound after the row's fields.
  int InsertBlock(const QString& table, const QString& base, bool userTable, const TOrlRecords& records, int first,
                  const QStringList& blobFields = {}, const std::vector<QByteArray>* blobs = nullptr);
  void RollbackAfterError();
  // Ends the outermost transaction: commits or rolls back the connection's work, then gives the
  // write access back.
  void EndTransaction(bool commit);
  void EndConnectionTransaction(bool commit);
  // Another program waits for a database this one holds for writing (h2Serialized mode).
  bool OtherProgramWaits() const;
  // Gives the write access back inside a transaction, after its commit on the way, and keeps the
  // databases free until the programs that wait for them are in.
  void LetWaitingProgramsIn();
  void CheckNoLegacyFiles(const QString& folder, const QString& database) const;
  // At disconnecting in h2Serialized mode: compacts the user tables' file when this connection
  // wrote it, it has grown to kH2CompactMinBytes, less than kH2CompactLivePercent of it is live,
  // and no other program uses it or waits for it. Closes the connection; errors are swallowed.
  void CompactLocalWhenItPays();

  bool serverMode_ = false;
  QString server_;
  int port_ = kH2DefaultPort;
  QString serverPath_;
  QString filePassword_;
  QStringList localTableNamesCache_;
  bool localTableNamesListed_ = false;
  int transactionLevel_ = 0;
  // The transaction has written to the catalogue connection and not yet committed.
  bool uncommittedWork_ = false;
  bool writesBehind_ = false;
  std::unique_ptr<TJDBCConnection> connection_;
  bool localTablesAttached_ = false;
  bool connected_ = false;
  QString dataFolder_;
  QString localFolder_;
  bool dataReadOnly_ = false;
  bool localReadOnly_ = false;
  bool wantWriteData_ = false;
  bool wantWriteLocal_ = false;
  bool dataOpenForWrite_ = false;
  bool localOpenForWrite_ = false;
  // The user tables' file was opened for writing since connecting (h2Serialized mode).
  bool localWritten_ = false;
  int closeCompactMs_ = 0;
  std::unique_ptr<TH2SerializedPollObject> pollObject_;
  std::unique_ptr<TH2LockObject> dataLock_;
  std::unique_ptr<TH2LockObject> localLock_;
  std::vector<TJDBCSimpleAbfrageObj*> openQueries_;
  QStringList extraLinkedTables_;
  // The copies created under a prefix (upper case) and the described tables they copy: a key
  // bound for a copy takes the column of its table.
  QHash<QString, QString> copies_;
  int openCount_ = 0;
  // The range select rendered with named markers, to learn the order of its values.
  bool namedMarkers_ = false;
  // The last insert statement, what it was rendered for and which of its fields are integers: a
  // bulk insert writes row after row with the same fields, so all of it is worked out once. The
  // description is held so that a newer one is told apart.
  struct InsertStatement {
    QString table;
    QString base;
    QStringList fields;
    std::shared_ptr<const TOrlDataBaseDescription> description;
    QString sql;
    // The markers of one row's values, "(?,?,...)", the end of sql.
    QString rowMarkers;
    // The statement of several rows: sql with the row's markers repeated; kept for the next
    // block, which mostly has as many rows.
    const QString& GroupSql(int rows) const;
    std::vector<bool> integer;
    mutable QString groupSql;
    mutable int groupRows = 0;
  };
  const InsertStatement& PrepareInsert(const QString& table, const QString& base, const TOrlRecord& values);
  InsertStatement lastInsert_;
};

// The idle and waiting-writer poll of h2Serialized mode: a 300 ms timer on the user-interface
// thread that runs the driver's PollTimer.
class TH2SerializedPollObject {
 public:
  explicit TH2SerializedPollObject(TOrlDbsDataBaseH2& owner);
  ~TH2SerializedPollObject();
  TH2SerializedPollObject(const TH2SerializedPollObject&) = delete;
  TH2SerializedPollObject& operator=(const TH2SerializedPollObject&) = delete;

  void Touch(quint32 now) { lastActivity_ = now; }
  quint32 LastActivity() const { return lastActivity_; }
  QTimer& Timer() { return *timer_; }

 private:
  std::unique_ptr<QTimer> timer_;
  quint32 lastActivity_ = 0;
};

// For tests: called with the step number (1-5, see FinishReplacement) before each step of a table
// replacement; an exception from it stops the replacement there, as a killed process would.
void SetH2ReplaceStepHook(std::function<void(int step)> hook);

// The engine's jar is there, the runtime is Java 11 or later.
bool IsH2DriverAvailable();

// Start-up step of the driver: its row in the driver table.
void InitializeOrlDbsDataH2viaJNI();
// The start-up steps of the whole H2 stack, in order: the Java runtime looked for (the VM starts
// only when a database is opened), the engine's library and the row block class on the class
// path, the JDBC error hook (its shut-down step reports JDBC objects left open), the lock owner of
// shared databases, and the driver's row. The folder's registration (ui/H2DriverRegistration.h)
// runs them before the settings dialog's.
void RunH2DriverStartup(TDriverStartup& startup);
// RunH2DriverStartup without shut-down steps, once per process, for programs that open H2 without
// the application's unit initialization: tools, benchmarks and test programs.
void StartH2DriverStack();

// ---- For the service that runs the engine's server on an installation's data ----
// The service runs the server on the Java runtime GetJavaEnvProps finds for the installation
// (VQJavaHelper.h, included above) with the distribution's engine library on its class path.
QString H2ServerEngineJar();
