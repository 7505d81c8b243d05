#pragma once
// The Oracle driver ("OracleNative"): catalogues on an Oracle server, reached through a session of
// our own (IOracleSession) with named bind variables, commit and rollback and the server's version
// text. The real session loads the Oracle client library (libclntsh.so, OCI) at run time; the
// program is never linked against it, so it runs and says "not available" where no client is
// installed.
//
// What sets the driver apart from the other SQL drivers:
// - every table lives in the schema of the configured owner ("TableSpace", default "SYSTEM"): the
//   physical name of BESTELL is "CATDATA.bestell";
// - text travels as UTF-8 (NLS_LANG "AMERICAN_AMERICA.UTF8" is set before any client loads), binds
//   of keys, records, query-model parameters and SQL-text parameters alike;
// - the server keeps an empty text as NULL, so an empty value is written as one blank;
// - from server version 9.0.1 on, string columns count characters ("varchar(50 CHAR)"); tables
//   that still hold byte-length columns are remembered and reported as not Unicode;
// - case-insensitive fields of non-unique indexes are indexed over NLSSORT(..., BINARY_CI);
// - every created table is granted to the roles KORVANE_ORL_USER_WRITE and _READONLY;
// - many rows go to the server as one PL/SQL block of at most 2000 bind values;
// - an optional update mode replaces "update" by delete and insert;
// - statements configured by the user run after every logon.
//
// The client environment: ReadOracleEnvironment takes the installation's own Oracle home and
// name-file folder from VQ_ORACLE_HOME and VQ_TNS_NAMES and sets TNS_ADMIN from them, once, before
// any client library loads. The alias list of the settings dialog comes from our own reader of
// tnsnames.ora.

#include "database/core/OrlDbsDataSQL.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

inline constexpr char16_t OracleNativeTypeName[] = u"OracleNative";

// The driver's settings below its section, read and written only here: "Alias" (the service
// name of tnsnames.ora), "MaxTransactionRows" (0), "TableSpace" (the owner of the tables,
// "SYSTEM"), "SpecialUpdateMode" (false), "UseCLob" (false), "SessionInitStatements" (a list).
// The driver keeps MaxTransactionRows in its base (MaxTransactionRows()): LoadConfig hands it
// over, SaveConfig takes it from there.
struct TOracleSettings {
  QString Alias;
  qint32 MaxTransactionRows = 0;
  QString TableSpace = QStringLiteral("SYSTEM");
  bool SpecialUpdateMode = false;
  bool UseCLob = false;
  QStringList SessionInitStatements;

  static TOracleSettings Read(TOrlConfig& config, const QString& key);
  void Write(TOrlConfig& config, const QString& key) const;
};

// ---- The session ------------------------------------------------------------------------------

// The rows a statement gave back, fetched whole. A NULL value is absent.
struct TOracleResult {
  QStringList columns;
  // Per column: the server keeps it as a BLOB.
  std::vector<bool> blobColumns;
  std::vector<std::vector<std::optional<QByteArray>>> rows;
};

// Named bind variables (name without the colon, in the case the statement writes it) and their
// values in the session's character set (UTF-8); a null value binds NULL.
struct TOracleBinds : QMap<QString, QByteArray> {
  using QMap::QMap;
  // The names whose values are raw bytes for a BLOB, not text.
  QSet<QString> binary;
};

// A connection to one Oracle server. Errors are raised as OracleSessionError.
class IOracleSession {
 public:
  virtual ~IOracleSession() = default;
  virtual void Logon(const QString& user, const QString& password, const QString& alias) = 0;
  virtual void Logoff() = 0;
  virtual bool Connected() const = 0;
  // The first line of v$version, read at logon.
  virtual QString ServerVersionText() const = 0;
  // The release of the client library the session runs on, dotted ("19.3.0.0.0").
  virtual QString ClientVersion() const = 0;
  // Runs one statement (or PL/SQL block) with its binds; a select gives its rows.
  virtual TOracleResult Execute(const QString& sql, const TOracleBinds& binds) = 0;
  // A statement changed data since the last commit or rollback.
  virtual bool InTransaction() const = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
};

// An error the session (the server) reported: its ORA- code and text.
class OracleSessionError : public std::exception {
 public:
  OracleSessionError(int code, QString message) : code_(code), message_(std::move(message)), what_(message_.toUtf8()) {}
  int Code() const { return code_; }
  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  int code_;
  QString message_;
  QByteArray what_;
};

// ---- The client library ------------------------------------------------------------------------

// Loads the Oracle client library once per process (from the Oracle home, then along the loader's
// path) and checks that it exports the OCI calls the session needs. The answer is remembered.
bool IsOracleClientAvailable();
// Why the client cannot be used; empty when it can (or was not tried yet).
QString OracleClientUnavailableReason();
// The real session over the loaded client (environment in UTF-8); nullptr without a client.
std::unique_ptr<IOracleSession> CreateOracleClientSession();

// ---- The client environment --------------------------------------------------------------------

struct TOracleEnvironment {
  QString homeOverride;      // VQ_ORACLE_HOME, trimmed
  QString tnsNamesOverride;  // VQ_TNS_NAMES, trimmed
};

// Sets NLS_LANG to "AMERICAN_AMERICA.UTF8", reads VQ_ORACLE_HOME and VQ_TNS_NAMES (trimmed) and sets
// TNS_ADMIN: the name-file override, else the home override + "/network/admin", else unchanged.
// Runs once per process; later calls give the values of the first.
const TOracleEnvironment& ReadOracleEnvironment();
// The same steps, run now and every time: what ReadOracleEnvironment does once.
TOracleEnvironment ApplyOracleEnvironment();
QString GetOracleHomeOverride();
QString GetTnsNamesOverride();
// The Oracle home: the override, then ORACLE_HOME, then the folder of libclntsh.so found along
// LD_LIBRARY_PATH without a trailing "/lib"; empty when none is known.
QString GetOracleHome();
// The folder of tnsnames.ora: TNS_ADMIN, else <home>/network/admin; empty when none is known.
QString GetTnsAdminFolder();
// The net service names a tnsnames.ora text defines (every "name = (" at nesting depth 0, the
// names of a "a, b = (" line each), in the order of the file; comments ("#") are skipped.
QStringList ParseTnsNames(const QByteArray& text);
// The aliases of tnsnames.ora in GetTnsAdminFolder(); empty when there is none.
QStringList ReadTnsAliases();

// ---- The driver --------------------------------------------------------------------------------

class TOrlDbsDatabaseSQLOracleNative : public TOrlDbsDataBaseSQL {
 public:
  // Without a session the driver makes the real one over the client library when it connects.
  explicit TOrlDbsDatabaseSQLOracleNative(std::unique_ptr<IOracleSession> session = nullptr);
  ~TOrlDbsDatabaseSQLOracleNative() override;

  virtual void ReloadConfig();
  virtual void LoadConfig();
  virtual void SaveConfig();

  void ReadFieldInfos(const QString& table) override;
  quint8 GetCapabilities() override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override;
  bool IsUnicodeTable(const QString& table) override;
  QString GetPhysicalTableName(const QString& name) override;
  QString GetPhysicalAliasName(const QString& name) override;
  QString EscapeLikePattern(const QString& value) override;
  QString GetLikeEscapeClause(const QString& op) override;
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override;
  bool IsConnected() override;
  bool TableExists(const QString& table) override;
  qint32 GetSizeLimit(quint8 kind) override;
  bool IsSameDatabase(TOrlDbsDataBase* other) override;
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
                              const QStringList& upperValues, const QStringList& orderNames, qint32 rowLimit) override;
  qint32 QueryRecordCount(DbQuery* query) override;
  qint32 CountTableRecords(const QString& table) override;
  qint32 CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  bool ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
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
  QString BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber, const QString& prefix) override;
  void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                     const QStringList& values) override;
  DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                         const QStringList& orderFields, qint32 rowLimit, bool likeMode) override;

  // "select * from (" + sql + ") where rownum <= " + n.
  static QString WrapRowLimit(qint32 n, const QString& sql);
  // The run of digits and dots after "Release" in the version text ("Release 8.1.7.4.0 - 64bit
  // Production" is 8.1.7.4.0); without "Release", the first run that holds a dot.
  static QString ParseServerVersion(const QString& versionText);
  // The PL/SQL variable of a field of the record at that position of a batch: name + "_" + position.
  QString BatchVariableName(const QString& field, int position);

  // The settings (LoadConfig, SaveConfig).
  TOracleSettings Settings;
  const QString& GetAlias() const { return Settings.Alias; }
  void SetAlias(const QString& alias) { Settings.Alias = alias; }
  const QString& TableSpace() const { return Settings.TableSpace; }
  void SetTableSpace(const QString& owner) { Settings.TableSpace = owner; }
  const QString& ServerVersionText() const { return serverVersionText_; }
  const QString& ServerVersion() const { return serverVersion_; }
  bool CharSemantics() const { return charSemantics_; }
  IOracleSession* Session() const { return session_.get(); }

 private:
  class Query;
  Query& AsQuery(DbQuery* query) const;
  // A handle over the text, out of the query cache or new; not yet run.
  Query* GetQuery(const QString& sql);
  // Runs the handle's statement with its binds; a session error becomes VQDBException and the
  // handle is freed (not cached).
  void Open(Query* query);
  // Runs a statement without a handle; a session error becomes VQDBException.
  TOracleResult Run(const QString& sql, const TOracleBinds& binds = {});
  void BindKeyValues(Query* query, const QStringList& values, bool like);
  void CommitUnlessInTransaction();
  // The record as one new row, with the raw bytes of BLOB columns the record does not name.
  void InsertRow(const QString& table, const TOrlRecord& record, const TOracleBinds& blobs);
  void UpdateRecordsDirect(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                           const TOrlRecord& record, quint8 mode);
  // The values as the session binds them: UTF-8.
  QByteArray Utf8Value(const QString& value);
  QString Upper(const QString& text) const { return text.toUpper(); }
  // The field's description in the configuration (table name without owner and prefix).
  bool IsCaseInsensitive(const QString& table, const QString& field);
  bool IsLongTextField(const QString& table, const QString& field);
  void ReadLogon(QString& user, QString& password, bool showDialog, bool silent);

  std::unique_ptr<IOracleSession> session_;
  QString serverVersionText_;
  QString serverVersion_;
  bool charSemantics_ = false;
  QStringList byteSemanticsTables_;
  bool inTransaction_ = false;
};

// Registers "OracleNative" with the driver factory (available when the client library loads).
void InitializeOrlDbsDataSQLOracleNative();
