#pragma once
// The ADO driver base: the driver operations over a small ADO-like layer of our own -- a
// connection, prepared commands with positional "?" parameters, and record sets that hold every
// row of a result on the client (so the row count is known as soon as they open).
//
// The layer is three interfaces (IAdoConnection, IAdoCommand, IAdoRecordset). The real
// implementation runs over unixODBC (SQLDriverConnect, SQLPrepare, SQLBindParameter, SQLExecute,
// SQLMoreResults for batches of statements); TAdoFakeServer answers with scripted rows and
// records every statement and its parameters, for the dialects whose server cannot run on this
// machine (SQL Server).
//
// TOrlDbsDataBaseADO is never made by itself: a dialect driver derives from it, builds the
// connection string (PrepareConnection), creates tables and answers the size limits. Prepared
// commands are kept in the driver's query cache under their SQL text, so statements that differ
// only in values bind new values into one command.
//
// The base's settings are TAdoSettings, below the driver's section.

#include "database/core/OrlDbsDataSQL.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TOrlSqlStatement;

// The settings every ADO driver has, read and written only here: "MaxTransactionRows" (0),
// "PersistStringType" ("pstWideString"). The driver keeps both in its base
// (MaxTransactionRows(), PersistStringType()): LoadConfig hands them over, SaveConfig takes them
// from there.
struct TAdoSettings {
  qint32 MaxTransactionRows = 0;
  TVQPersistStringType PersistStringType = pstWideString;

  static TAdoSettings Read(TOrlConfig& config, const QString& key);
  void Write(TOrlConfig& config, const QString& key) const;
};

// ---- ADO constants -----------------------------------------------------------------------------

inline constexpr int adUseClient = 3;
inline constexpr int adOpenForwardOnly = 0;
inline constexpr int adLockReadOnly = 1;
inline constexpr int adCmdText = 1;
inline constexpr int adCmdUnspecified = -1;
inline constexpr int adExecuteNoRecords = 128;
inline constexpr int adParamInput = 1;
inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

inline constexpr int adEmpty = 0;
inline constexpr int adSmallInt = 2;
inline constexpr int adInteger = 3;
inline constexpr int adSingle = 4;
inline constexpr int adDouble = 5;
inline constexpr int adBoolean = 11;
inline constexpr int adDecimal = 14;
inline constexpr int adTinyInt = 16;
inline constexpr int adUnsignedTinyInt = 17;
inline constexpr int adUnsignedSmallInt = 18;
inline constexpr int adUnsignedInt = 19;
inline constexpr int adBigInt = 20;
inline constexpr int adUnsignedBigInt = 21;
inline constexpr int adGUID = 72;
inline constexpr int adBinary = 128;
inline constexpr int adChar = 129;
inline constexpr int adWChar = 130;
inline constexpr int adNumeric = 131;
inline constexpr int adDBDate = 133;
inline constexpr int adDBTime = 134;
inline constexpr int adDBTimeStamp = 135;
inline constexpr int adVarChar = 200;
inline constexpr int adLongVarChar = 201;
inline constexpr int adVarWChar = 202;
inline constexpr int adLongVarWChar = 203;
inline constexpr int adVarBinary = 204;
inline constexpr int adLongVarBinary = 205;

// The ADO data type holds integers (adSmallInt, adInteger, adTinyInt to adUnsignedBigInt).
bool IsAdoIntegerType(int adoType);
// The ADO data type holds binary data (adBinary, adVarBinary, adLongVarBinary).
bool IsAdoBinaryType(int adoType);

// The ADO data type of an ODBC SQL data type (SQL_WVARCHAR -9 is adVarWChar 202, SQL_INTEGER 4 is
// adInteger 3, ...); adEmpty for a type without one.
int AdoTypeFromOdbcSqlType(int sqlType);

// ---- The layer ---------------------------------------------------------------------------------

// An error of the layer or the server: the server's message, its native code and SQLSTATE.
class AdoError : public std::exception {
 public:
  AdoError(QString message, qint64 nativeError = 0, QString sqlState = QString());
  const QString& Message() const { return message_; }
  qint64 NativeError() const { return nativeError_; }
  const QString& SqlState() const { return sqlState_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  qint64 nativeError_;
  QString sqlState_;
  QByteArray what_;
};

// A column of a record set as the server describes it.
struct TAdoField {
  QString Name;
  int Type = adEmpty;   // the ADO data type
  qint64 DefinedSize = 0;  // characters of a text column, bytes of a binary one
};

// A value: a null QVariant is Null; text is a QString, binary data a QByteArray, integers qint64.
using TAdoValue = QVariant;

struct TAdoParameter {
  QString Name;
  int Type = adVarWChar;
  int Direction = adParamInput;
  qint64 Size = -1;
  TAdoValue Value;
};

// The rows of one result, all held on the client.
class IAdoRecordset {
 public:
  virtual ~IAdoRecordset() = default;
  virtual int FieldCount() const = 0;
  virtual const TAdoField& Field(int index) const = 0;
  // The position of the column of that name, compared without regard to case; -1 when none.
  virtual int FieldIndex(const QString& name) const = 0;
  // The current row's value of the column (the Value and Collect of ADO alike).
  virtual TAdoValue Value(int index) const = 0;
  virtual bool Eof() const = 0;
  virtual void MoveNext() = 0;
  virtual int RecordCount() const = 0;
  virtual int State() const = 0;
};

// A record set over rows already fetched, as the fake gives them back (the ODBC layer keeps the
// rows it fetches in a denser form of its own).
class TAdoClientRecordset final : public IAdoRecordset {
 public:
  TAdoClientRecordset() = default;
  TAdoClientRecordset(std::vector<TAdoField> fields, std::vector<std::vector<TAdoValue>> rows);
  int FieldCount() const override { return int(fields_.size()); }
  const TAdoField& Field(int index) const override { return fields_.at(size_t(index)); }
  int FieldIndex(const QString& name) const override;
  TAdoValue Value(int index) const override;
  bool Eof() const override { return position_ >= rows_.size(); }
  void MoveNext() override;
  int RecordCount() const override { return int(rows_.size()); }
  int State() const override { return adStateOpen; }

 private:
  std::vector<TAdoField> fields_;
  std::vector<std::vector<TAdoValue>> rows_;
  size_t position_ = 0;
};

// A statement of a connection, prepared once and executed with new parameter values.
class IAdoCommand {
 public:
  virtual ~IAdoCommand() = default;
  virtual void SetCommandText(const QString& sql) = 0;
  virtual QString CommandText() const = 0;
  virtual void SetCommandTimeout(int seconds) = 0;
  virtual int CommandTimeout() const = 0;
  virtual void SetPrepared(bool prepared) = 0;
  virtual bool Prepared() const = 0;
  // CreateParameter and Parameters.Append in one: the parameter stands for the next "?".
  virtual void AppendParameter(const TAdoParameter& parameter) = 0;
  virtual int ParameterCount() const = 0;
  virtual const TAdoParameter& Parameter(int index) const = 0;
  // The position of the parameter of that name (exact); -1 when none.
  virtual int ParameterIndex(const QString& name) const = 0;
  virtual void SetParameterValue(int index, const TAdoValue& value) = 0;
  // Runs the text (every statement of a batch); the first result that has columns, or nullptr
  // with adExecuteNoRecords or when no statement gave rows.
  virtual std::unique_ptr<IAdoRecordset> Execute(int options) = 0;
};

class IAdoConnection {
 public:
  virtual ~IAdoConnection() = default;
  virtual void SetConnectionString(const QString& text) = 0;
  virtual QString ConnectionString() const = 0;
  virtual void SetCommandTimeout(int seconds) = 0;
  virtual int CommandTimeout() const = 0;
  virtual void SetConnectionTimeout(int seconds) = 0;
  virtual int ConnectionTimeout() const = 0;
  virtual void SetCursorLocation(int location) = 0;
  virtual int CursorLocation() const = 0;
  virtual int State() const = 0;
  // The version of the layer beneath (the driver manager's).
  virtual QString Version() const = 0;
  // Opens the connection string given (the ConnectionString when empty). User and password are
  // passed on only where a connection string cannot carry them; options are ignored.
  virtual void Open(const QString& connectionString, const QString& user, const QString& password,
                    int options) = 0;
  virtual void Close() = 0;
  // Runs the text unprepared; the first result with columns, or nullptr.
  virtual std::unique_ptr<IAdoRecordset> Execute(const QString& sql, int options) = 0;
  // The new nesting level (1 for the first).
  virtual int BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  // A new command whose ActiveConnection is this connection.
  virtual std::unique_ptr<IAdoCommand> CreateCommand() = 0;
};

// The settings every connection keeps as given (as ADO's defaults: command time-out 30 s,
// connection time-out 15 s, client cursor), for the connections of the layer to derive from.
class TAdoConnectionSettings : public IAdoConnection {
 public:
  void SetConnectionString(const QString& text) override { connectionString_ = text; }
  QString ConnectionString() const override { return connectionString_; }
  void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
  int CommandTimeout() const override { return commandTimeout_; }
  void SetConnectionTimeout(int seconds) override { connectionTimeout_ = seconds; }
  int ConnectionTimeout() const override { return connectionTimeout_; }
  void SetCursorLocation(int location) override { cursorLocation_ = location; }
  int CursorLocation() const override { return cursorLocation_; }

 protected:
  QString connectionString_;
  int commandTimeout_ = 30;
  int connectionTimeout_ = 15;
  int cursorLocation_ = 2;
};

// Makes a connection object; raises AdoError when none can be made.
using TAdoConnectionFactory = std::function<std::unique_ptr<IAdoConnection>()>;

// ---- ODBC --------------------------------------------------------------------------------------

// A connection over unixODBC; raises AdoError when the driver manager cannot be used.
std::unique_ptr<IAdoConnection> CreateOdbcConnection();
// The value as an ODBC connection-string value: enclosed in braces (inner "}" doubled) when it
// holds ";", "{", "}", "=" or blanks at either end; as it is otherwise.
QString OdbcConnectionValue(const QString& value);
// ";" + key + "=" + the braced value, appended to the connection string.
void AppendOdbcAttribute(QString& connectionString, const QString& key, const QString& value);
// The names of the ODBC drivers the driver manager knows (SQLDrivers).
QStringList ListOdbcDrivers();

// ---- The fake ----------------------------------------------------------------------------------

// Stands in for a server that cannot run on this machine: it records what its connections open
// and execute, and answers statements with scripted columns and rows. Its connections share it.
class TAdoFakeServer : public std::enable_shared_from_this<TAdoFakeServer> {
 public:
  struct Execution {
    QString Sql;
    QList<TAdoParameter> Parameters;
    int Options = 0;
    bool Prepared = false;   // through a prepared command
    bool NewCommand = false; // the command's first execution
  };
  struct Answer {
    QString SqlContains;  // compared without regard to case; the first match answers
    std::vector<TAdoField> Fields;
    std::vector<std::vector<TAdoValue>> Rows;
    QString Error;        // not empty: the statement fails with this message
    qint64 NativeError = 0;
  };

  // Connections that open this server.
  TAdoConnectionFactory Factory();

  // Scripts the answer for every statement that contains the text.
  void AnswerRows(const QString& sqlContains, std::vector<TAdoField> fields,
                  std::vector<std::vector<TAdoValue>> rows);
  void AnswerError(const QString& sqlContains, const QString& message, qint64 nativeError = 1);
  // The statements that contain the text, in order.
  QList<Execution> ExecutionsOf(const QString& sqlContains) const;

  QList<Answer> Answers;
  QList<Execution> Executions;
  // Connection strings opened (each attempt), and the failures the next attempts raise, in order.
  QStringList OpenAttempts;
  QStringList OpenFailures;
  int CommandsCreated = 0;
  int ConnectionsCreated = 0;
  int TransactionLevel = 0;
  QStringList TransactionLog;  // "begin", "commit", "rollback"
  QString LayerVersion = QStringLiteral("2.8");
  // False: the factory fails (no driver manager).
  bool Available = true;

  // What a connection or command does; public for the fake's classes.
  std::unique_ptr<IAdoRecordset> Run(const Execution& execution);
};

// ---- The driver --------------------------------------------------------------------------------

class TOrlDbsDataBaseADO;

// The query handle of the driver: a record set and the table it was opened for.
class TADOSimpleRecordSet final : public DbQuery {
 public:
  TADOSimpleRecordSet(const QString& tableName, std::unique_ptr<IAdoRecordset> recordset);

  QString TableName;
  std::unique_ptr<IAdoRecordset> Recordset;
  // The column names in column order, repeated names made unique (MakeUniqueName); built on the
  // first call.
  const QStringList& GetFieldNames();

  bool isActive() const override { return true; }
  int fieldCount() const override { return Recordset->FieldCount(); }
  int fieldIndex(const QString& name) const override { return Recordset->FieldIndex(name); }
  QString fieldName(int index) const override { return Recordset->Field(index).Name; }
  bool isNull(int index) const override { return Recordset->Value(index).isNull(); }
  QByteArray fieldBytes(int index) const override;
  QVariant fieldValue(int index) const override { return Recordset->Value(index); }
  bool eof() const override { return Recordset->Eof(); }
  void next() override;
  int recordCount() const override { return Recordset->RecordCount(); }
  QString tableName() const override { return TableName; }

 private:
  QStringList fieldNames_;
  bool fieldNamesBuilt_ = false;
};

// A prepared command kept in the driver's query cache under its SQL text.
class TADOSimpleAbfrageCacheObj final : public DbQuery {
 public:
  explicit TADOSimpleAbfrageCacheObj(std::unique_ptr<IAdoCommand> command) : Command(std::move(command)) {}
  std::unique_ptr<IAdoCommand> Command;

  bool isActive() const override { return false; }
  int fieldCount() const override { return 0; }
  int fieldIndex(const QString&) const override { return -1; }
  QString fieldName(int) const override { return {}; }
  bool isNull(int) const override { return true; }
  QByteArray fieldBytes(int) const override { return {}; }
  QVariant fieldValue(int) const override { return {}; }
  bool eof() const override { return true; }
  void next() override {}
  int recordCount() const override { return 0; }
  QString tableName() const override { return {}; }
};

class TOrlDbsDataBaseADO : public TOrlDbsDataBaseSQL {
 public:
  // Without a factory the driver opens its connections over ODBC.
  explicit TOrlDbsDataBaseADO(TAdoConnectionFactory factory = {});
  ~TOrlDbsDataBaseADO() override;

  // ---- What a dialect driver overrides ----
  // Prepares the connection before each attempt and builds EffectiveConnectionString. Here: the
  // connection gets the connection string of the settings, command time-out 0, connection
  // time-out 30 and the client cursor; then LoadConfig.
  virtual void PrepareConnection(bool useNTSecurity);
  virtual void LoadConfig();
  // Just before the connection opens; nothing here.
  virtual void BeforeConnect();
  // The login dialog (ShowAliasLoginDialog here); true when the user confirmed.
  virtual bool ShowLoginDialog(const QString& caption, const QString& alias, QString& user, QString& password,
                               bool& useNTSecurity);
  virtual void SaveConfig();
  // The select with its rows limited to `limit`: "top n" after its first "select" here. The
  // text is a whole statement beginning with "select".
  virtual QString LimitSelect(const QString& sql, qint32 limit);
  // The renderer of the query model in the dialect (SQL Server's here).
  virtual std::unique_ptr<TOrlSqlStatement> CreateSqlStatement();
  // The statements of one batch as one command text: joined by CR LF here.
  virtual QString BatchText(const QStringList& statements);

  // ---- The contract ----
  void ReadFieldInfos(const QString& table) override;
  void SetPersistStringType(TVQPersistStringType value) override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override;
  QString GetFieldValue(const DbQuery& query, int index) override;
  std::unique_ptr<IConfigureDialog> CreateConfigDialog() override;
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override;
  bool IsConnected() override;
  bool TableExists(const QString& table) override;
  bool IsSameDatabase(TOrlDbsDataBase* other) override;
  void InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) override;
  void InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) override;
  void UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                     const TOrlRecord& record, quint8 mode) override;
  DbQuery* CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter& rowFilter) override;
  DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                  const QStringList& paramValues) override;
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override;
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override;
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
  QString GetParamPlaceholder(const QString& name, int number) override;
  QString BuildKeyWhereClause(const QStringList& keyFields, const QString& op) override;
  void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                     const QStringList& values) override;
  DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                         const QStringList& orderFields, qint32 rowLimit, bool likeMode) override;

  // ---- The driver's own ----
  // True when a connection object can be made.
  bool IsDriverAvailable();
  IAdoConnection* GetConnection() const { return connection_.get(); }
  QString GetConnectionString() const { return connectionString_; }
  void SetConnectionString(const QString& text) { connectionString_ = text; }
  void AttachCommand(IAdoCommand& command);
  // The cached command of the text (taken out of the cache while in use, `isNew` false) or a new
  // prepared one (`isNew` true). Give it back with CacheCommand after executing.
  TADOSimpleAbfrageCacheObj* GetPreparedCommand(const QString& sql, bool& isNew);
  void CacheCommand(TADOSimpleAbfrageCacheObj* command);
  void AddParameter(IAdoCommand& command, const QString& name, const TAdoValue& value, bool isInteger, qint64 size);
  void SetParameterValue(IAdoCommand& command, const QString& name, const TAdoValue& value);
  void SetParameterValueByIndex(IAdoCommand& command, int index, const TAdoValue& value);
  // Binds the key values to a keyed statement: new parameters on a new command, values by name
  // on a cached one.
  void AddFeldWerteToDataSet(const QString& table, IAdoCommand& command, const QStringList& keyFields,
                             const QStringList& keyValues, bool like, bool isNew, const QString& prefix);
  // Binds one key value of an update as "Param" + number.
  void AddParameterNoMemo(IAdoCommand& command, const QString& table, const QString& fieldName, int number,
                          const QString& value, bool like);
  QString BuildInsertSql(const QString& table, const TOrlRecord& record);
  void BindInsertValues(const QString& table, bool isNew, TADOSimpleAbfrageCacheObj& command,
                        const TOrlRecord& record, int& counter, const QString& prefix);
  // Leaves out the fields the description does not define for the table.
  void RemoveUndefinedFields(const QString& table, TOrlRecord& record);
  void RemoveUndefinedFieldsFromRecords(const QString& table, TOrlRecords& records);
  // A new handle owned by the driver, given to the caller.
  DbQuery* NewRecordSet(const QString& tableName, std::unique_ptr<IAdoRecordset> recordset);
  // Runs a statement unprepared: its first result (OpenRecordset) or none (ExecuteSql). Errors
  // are raised as VQDBException of the driver.
  std::unique_ptr<IAdoRecordset> OpenRecordset(const QString& sql);
  void ExecuteSql(const QString& sql);
  // The handle's record set; raises for a handle of another driver.
  IAdoRecordset& RecordsetOf(DbQuery* query) const;
  // Raises the error as a VQDBException of the driver.
  [[noreturn]] void RaiseAdoError(const AdoError& error) const;

  // The connection factory (tests give the fake's).
  void SetConnectionFactory(TAdoConnectionFactory factory) { factory_ = std::move(factory); }

  // ---- State ----
  // Windows authentication: no login dialog, no user or password in the connection string.
  bool UseNTSecurity = false;
  // User and password are appended to the connection string (unless UseNTSecurity).
  bool UseCredentials = true;
  qint32 TableTestCursorLocation = adUseClient;
  QString LoginAlias;
  // The string the connect loop opens; built by PrepareConnection.
  QString EffectiveConnectionString;
  qint32 TransactionLevel() const { return transactionLevel_; }
  qint32 StringParameterType() const { return stringParameterType_; }

 protected:
  // Runs the body and turns layer errors into VQDBException of the driver.
  template <class Body>
  auto Guarded(const Body& body) const -> decltype(body()) {
    try {
      return body();
    } catch (const AdoError& error) {
      RaiseAdoError(error);
    }
  }

 private:
  struct DescribedField {
    quint8 DataType = 0;
    qint32 Length = 0;
  };
  // The description's field of the table (named without the prefix when one is given); false
  // when the description has none.
  bool describedField(const QString& table, const QString& field, const QString& prefix, DescribedField& result);
  void executeCached(TADOSimpleAbfrageCacheObj* command, int options);
  // Runs a query of SQL text and records it in the SQL history, a failure as well.
  DbQuery* runQuery(IAdoCommand& command, const QString& history, qint64 startedMs);
  // Raises AdoError while disconnected.
  IAdoConnection& GetConnectionChecked() const;

  TAdoConnectionFactory factory_;
  std::unique_ptr<IAdoConnection> connection_;
  QString connectionString_;
  qint32 transactionLevel_ = 0;
  qint32 stringParameterType_ = adVarWChar;
  // While a range select is built, placeholders name their side and key position.
  bool rangeMarkers_ = false;
};

// The settings dialog of the driver base, made by the dialog library (RegisterADOConfigDialog);
// without one, CreateConfigDialog gives nullptr.
using TADOConfigDialogFactory = std::function<std::unique_ptr<IConfigureDialog>(TOrlDbsDataBaseADO& driver)>;
void RegisterADOConfigDialog(TADOConfigDialogFactory factory);
