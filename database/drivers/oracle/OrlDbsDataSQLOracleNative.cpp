/*
 * This is the Oracle driver of the database layer. It builds SQL text, encodes values into named
 * binds, and runs everything through the session's `Execute` via `Run`, which turns session errors
 * into database errors. Each query result is fetched whole into a `Query` object and read from
 * memory. Queries are opened with `GetQuery` then `Open`, and returned with `FreeQuery` to a cache
 * keyed by their SQL text for reuse. Writes commit at once unless `BeginTransaction` has set
 * `inTransaction_`. Logon records the server version, which decides character-length semantics for
 * DDL and for reading column information.
 */
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlSelect.h"
#include "database/core/OrlSqlStatement.h"
#include "foundation/base/CodePages.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Roles granted on every table that `CreateTable` creates.
const QString kWriteRole = QStringLiteral("KORVANE_ORL_USER_WRITE");
const QString kReadOnlyRole = QStringLiteral("KORVANE_ORL_USER_READONLY");

}  // namespace

// ---- The query handle ----------------------------------------------------------------------------

class TOrlDbsDatabaseSQLOracleNative::Query final : public DbQuery {
 public:
  // The text is kept as given and is also the key under which `FreeQuery` caches the query.
  explicit Query(QString text) : sql(std::move(text)) {}

  bool isActive() const override { return active; }
  int fieldCount() const override { return int(result.columns.size()); }
  // Names are compared without regard to case, and the first match wins. An unknown name gives -1.
  int fieldIndex(const QString& name) const override {
    for (int i = 0; i < result.columns.size(); ++i)
      if (result.columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QString fieldName(int index) const override { return result.columns.value(index); }
  // Outside a row or outside the columns, a value also counts as null.
  bool isNull(int index) const override { return !value(index).has_value(); }
  // A NULL value reads as an empty array.
  QByteArray fieldBytes(int index) const override { return value(index).value_or(QByteArray()); }
  QVariant fieldValue(int index) const override {
    const auto v = value(index);
    return v ? QVariant(Utf8ToWide(*v)) : QVariant();
  }
  // An inactive query is always at its end, so a closed or failed query yields no rows.
  bool eof() const override { return !active || row >= result.rows.size(); }
  void next() override {
    if (!eof()) ++row;
  }
  int recordCount() const override { return int(result.rows.size()); }
  QString tableName() const override { return table; }

  // These are BLOB, RAW and LONG RAW columns as flagged by the session's fetch. An index out of
  // range is not a BLOB.
  bool isBlob(int index) const {
    return index >= 0 && size_t(index) < result.blobColumns.size() && result.blobColumns.at(size_t(index));
  }
  // Clears the result and position but keeps the text, table and binds. `GetQuery` clears the
  // binds separately.
  void close() {
    active = false;
    result = {};
    row = 0;
  }

  QString sql;
  QString table;
  TOracleBinds binds;
  TOracleResult result;
  // Index of the current row in `result.rows`; `eof` is true once it reaches the row count.
  size_t row = 0;
  bool active = false;

 private:
  std::optional<QByteArray> value(int index) const {
    if (eof() || index < 0 || index >= fieldCount()) return std::nullopt;
    const auto& cells = result.rows.at(row);
    // A row shorter than the column list reads its missing cells as null.
    return size_t(index) < cells.size() ? cells.at(size_t(index)) : std::nullopt;
  }
};

// ---- Construction and settings --------------------------------------------------------------------

TOrlDbsDatabaseSQLOracleNative::TOrlDbsDatabaseSQLOracleNative(std::unique_ptr<IOracleSession> session)
    : session_(std::move(session)) {
  SetTypeName(QString::fromUtf16(OracleNativeTypeName));
  SetPersistStringType(pstUTF8String);
  // Oracle stores an empty string as NULL. With this set, empty values are written as one space
  // (`Utf8Value`), and text columns get a default of ' ' in `CreateTable`.
  BlankForEmpty = true;
}

TOrlDbsDatabaseSQLOracleNative::~TOrlDbsDatabaseSQLOracleNative() {
  // Cached queries are released before the session member is destroyed.
  QueryCache().Clear();
}

void TOrlDbsDatabaseSQLOracleNative::ReloadConfig() { LoadConfig(); }

namespace {

// Each key is appended to the driver's own configuration key by `DriverSettingKey`.
constexpr char16_t kAliasKey[] = u"\\Alias";
constexpr char16_t kMaxTransactionRowsKey[] = u"\\MaxTransactionRows";
constexpr char16_t kTableSpaceKey[] = u"\\TableSpace";
constexpr char16_t kSpecialUpdateModeKey[] = u"\\SpecialUpdateMode";
constexpr char16_t kUseCLobKey[] = u"\\UseCLob";
constexpr char16_t kSessionInitStatementsKey[] = u"\\SessionInitStatements";

}  // namespace

// Missing keys give an empty alias, zero rows, false flags and the table space of a
// default-constructed settings object.
TOracleSettings TOracleSettings::Read(TOrlConfig& config, const QString& key) {
  const TOracleSettings defaults;
  TOracleSettings settings;
  settings.Alias = config.ReadString(DriverSettingKey(key, kAliasKey), QString());
  settings.MaxTransactionRows = config.ReadInteger(DriverSettingKey(key, kMaxTransactionRowsKey), 0);
  settings.TableSpace = config.ReadString(DriverSettingKey(key, kTableSpaceKey), defaults.TableSpace);
  settings.SpecialUpdateMode = config.ReadBool(DriverSettingKey(key, kSpecialUpdateModeKey), false);
  settings.UseCLob = config.ReadBool(DriverSettingKey(key, kUseCLobKey), false);
  // `ReadList` fills the list of statements that `SetConnected` runs after each logon.
  config.ReadList(DriverSettingKey(key, kSessionInitStatementsKey), settings.SessionInitStatements);
  return settings;
}

void TOracleSettings::Write(TOrlConfig& config, const QString& key) const {
  config.WriteString(DriverSettingKey(key, kAliasKey), Alias);
  config.WriteInteger(DriverSettingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
  config.WriteString(DriverSettingKey(key, kTableSpaceKey), TableSpace);
  config.WriteBool(DriverSettingKey(key, kSpecialUpdateModeKey), SpecialUpdateMode);
  config.WriteBool(DriverSettingKey(key, kUseCLobKey), UseCLob);
  config.WriteList(DriverSettingKey(key, kSessionInitStatementsKey), SessionInitStatements);
}

void TOrlDbsDatabaseSQLOracleNative::LoadConfig() {
  // Without a configuration the current settings stay as they are.
  if (!HasConfig()) return;
  Settings = TOracleSettings::Read(*GetConfig(), GetConfigKey());
  SetMaxTransactionRows(Settings.MaxTransactionRows);
}

void TOrlDbsDatabaseSQLOracleNative::SaveConfig() {
  // The base's row limit is taken first, so a value changed through `SetMaxTransactionRows` is the
  // one saved.
  Settings.MaxTransactionRows = MaxTransactionRows();
  Settings.Write(*GetConfig(), GetConfigKey());
}

// ---- Statements -----------------------------------------------------------------------------------

TOrlDbsDatabaseSQLOracleNative::Query& TOrlDbsDatabaseSQLOracleNative::AsQuery(DbQuery* query) const {
  // Only queries created by this driver can be read by it; any other kind raises a database error.
  auto* oracle = dynamic_cast<Query*>(query);
  if (oracle == nullptr) RaiseDbError(QStringLiteral("!!Ungültiges Abfrageobjekt"), 0);
  return *oracle;
}

// A cached query with the same text is taken back from the cache, emptied of binds and result, and
// owned by the driver again. Otherwise a new query is built from the trimmed text. Callers fill
// the binds, call `Open`, and hand the query to `FreeQuery` when done.
TOrlDbsDatabaseSQLOracleNative::Query* TOrlDbsDatabaseSQLOracleNative::GetQuery(const QString& sql) {
  if (DbQuery* cached = QueryCache().Find(sql)) {
    auto query = QueryCache().Remove(cached);
    auto* oracle = static_cast<Query*>(query.get());
    oracle->binds.clear();
    oracle->close();
    AdoptQuery(std::move(query));
    return oracle;
  }
  auto query = std::make_unique<Query>(sql.trimmed());
  auto* oracle = query.get();
  AdoptQuery(std::move(query));
  return oracle;
}

TOracleResult TOrlDbsDatabaseSQLOracleNative::Run(const QString& sql, const TOracleBinds& binds) {
  // Every statement needs a live session; without one a database error is raised before any SQL is
  // sent.
  if (!session_ || !session_->Connected()) RaiseDbError(QStringLiteral("!!Keine Verbindung zur Datenbank"), 0);
  try {
    return session_->Execute(sql, binds);
  } catch (const OracleSessionError& e) {
    // The client's error code and message pass unchanged into the database error.
    RaiseDbError(e.Message(), e.Code());
  }
}

void TOrlDbsDatabaseSQLOracleNative::Open(Query* query) {
  try {
    // The whole result is fetched here, so `eof`, `recordCount` and every field read afterwards
    // work from memory.
    query->result = Run(query->sql, query->binds);
    query->row = 0;
    query->active = true;
  } catch (...) {
    // The owner returned by `TakeQuery` is dropped, so the query is destroyed. After the rethrow
    // the caller's pointer must not be used.
    TakeQuery(query);
    throw;
  }
}

QByteArray TOrlDbsDatabaseSQLOracleNative::Utf8Value(const QString& value) {
  QString text = value;
  // Only an empty text is replaced, and with `BlankForEmpty` it becomes one space, so it is not
  // stored as NULL.
  if (BlankForEmpty && text.isEmpty()) text = QStringLiteral(" ");
  return WideToUtf8(text);
}

// Key values are bound by position as Param0, Param1 and so on. With `like`, each value is escaped
// as a pattern instead of encoded as a plain value.
void TOrlDbsDatabaseSQLOracleNative::BindKeyValues(Query* query, const QStringList& values, bool like) {
  for (int i = 0; i < values.size(); ++i)
    query->binds.insert(QStringLiteral("Param") + QString::number(i),
                        like ? EscapeLikePatternAnsi(values.at(i)) : EncodeValueAnsi(values.at(i)));
}

void TOrlDbsDatabaseSQLOracleNative::CommitUnlessInTransaction() {
  // A commit happens only outside an explicit transaction, and only when the session reports
  // possibly uncommitted DML. After DDL nothing is committed here.
  if (!inTransaction_ && session_ && session_->Connected() && session_->InTransaction()) session_->Commit();
}

QString TOrlDbsDatabaseSQLOracleNative::WrapRowLimit(qint32 n, const QString& sql) {
  // For example, n = 5 gives "select * from (<sql>) where rownum <= 5". Wrapping the query applies
  // the limit after any ordering inside it.
  return QStringLiteral("select * from (") + sql + QStringLiteral(") where rownum <= ") + QString::number(n);
}

// The banner names the release after "Release"; a platform word such as "64bit" after it must not
// be taken for the version, or an 8i server would be sent the DDL of 9i.
QString TOrlDbsDatabaseSQLOracleNative::ParseServerVersion(const QString& versionText) {
  // For example, a banner ending in "Release 11.2.0.1.0 - 64bit Production" yields 11.2.0.1.0.
  // Only the digits and dots right after the word are captured.
  static const QRegularExpression afterRelease(QStringLiteral("Release\\s+([0-9][0-9.]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
  const auto match = afterRelease.match(versionText);
  if (match.hasMatch()) return match.captured(1);
  // Without the word "Release", the first dotted number anywhere is used. A text with neither
  // gives an empty string.
  static const QRegularExpression dotted(QStringLiteral("[0-9]+(\\.[0-9]+)+"));
  const auto any = dotted.match(versionText);
  return any.hasMatch() ? any.captured(0) : QString();
}

QString TOrlDbsDatabaseSQLOracleNative::BatchVariableName(const QString& field, int position) {
  // The record's position in its block is appended, so position 2 gives a name ending in "_2".
  // Each record of a PL/SQL block thereby gets variables of its own.
  return FieldNameToSql(field) + u'_' + QString::number(position);
}

// ---- Names, capabilities, transactions ----------------------------------------------------------

QString TOrlDbsDatabaseSQLOracleNative::GetPhysicalTableName(const QString& name) {
  // For example, table space "ORL" and name "Kunden" give "ORL.kunden".
  return Settings.TableSpace + u'.' + name.toLower();
}

QString TOrlDbsDatabaseSQLOracleNative::GetPhysicalAliasName(const QString& name) { return name.toLower(); }

QString TOrlDbsDatabaseSQLOracleNative::EscapeLikePattern(const QString& value) {
  QString escaped = value;
  // Backslashes are doubled first, so the backslashes added before % and _ are not doubled again.
  // This pairs with the escape character that `GetLikeEscapeClause` declares.
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  return TOrlDbsDataBaseSQL::EscapeLikePattern(escaped);
}

QString TOrlDbsDatabaseSQLOracleNative::GetLikeEscapeClause(const QString& op) {
  // The clause is added only for the "like" operator, in any letter case; other operators get
  // nothing.
  return op.compare(QStringLiteral("like"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" ESCAPE '\\'") : QString();
}

quint8 TOrlDbsDatabaseSQLOracleNative::GetCapabilities() {
  quint8 bits = TOrlDbsDataBaseSQL::GetCapabilities() | 0x40;
  // While any table is known to store byte-length columns, Unicode tables are not reported as a
  // capability.
  if (!byteSemanticsTables_.isEmpty()) bits &= quint8(~dcUnicodeTables);
  return bits;
}

void TOrlDbsDatabaseSQLOracleNative::BeginTransaction() {
  // No statement is sent. Oracle opens a transaction with the first change, and the flag only
  // stops `CommitUnlessInTransaction` from committing.
  ResetTransactionRows();
  inTransaction_ = true;
}

void TOrlDbsDatabaseSQLOracleNative::Commit() {
  ResetTransactionRows();
  // The flag is cleared even without a connection, so the driver never stays in a transaction it
  // cannot end.
  if (session_ && session_->Connected()) session_->Commit();
  inTransaction_ = false;
}

void TOrlDbsDatabaseSQLOracleNative::Rollback() {
  ResetTransactionRows();
  if (session_ && session_->Connected()) session_->Rollback();
  inTransaction_ = false;
}

bool TOrlDbsDatabaseSQLOracleNative::InTransaction() { return inTransaction_; }

bool TOrlDbsDatabaseSQLOracleNative::IsUnicodeTable(const QString& table) {
  // Servers before 9.0.1 have no character-length semantics, so no table counts as Unicode.
  // Otherwise a table counts as Unicode unless `ReadFieldInfos` has found byte-length columns in
  // it.
  if (!charSemantics_) return false;
  return !byteSemanticsTables_.contains(table, Qt::CaseInsensitive);
}

qint32 TOrlDbsDatabaseSQLOracleNative::GetSizeLimit(quint8 kind) {
  // `InsertRecords` uses kind 1 as the number of binds allowed in one PL/SQL block.
  if (kind == 0) return 749;
  if (kind == 1) return 2000;
  return -1;
}

bool TOrlDbsDatabaseSQLOracleNative::IsSameDatabase(TOrlDbsDataBase* other) {
  auto* oracle = dynamic_cast<TOrlDbsDatabaseSQLOracleNative*>(other);
  // Two drivers reach the same data when both alias and table space match; the user is not
  // compared.
  return oracle != nullptr && oracle->Settings.Alias == Settings.Alias && oracle->Settings.TableSpace == Settings.TableSpace;
}

// ---- Logon -----------------------------------------------------------------------------------------

bool TOrlDbsDatabaseSQLOracleNative::IsConnected() { return session_ && session_->Connected(); }

void TOrlDbsDatabaseSQLOracleNative::SetConnected(bool active, QString& user, QString& password, bool showDialog,
                                                  bool silent, bool useStoredLogin) {
  // Asking for the current state does nothing. A driver that never created a session counts as
  // disconnected, so the logoff below always has a session.
  if (IsConnected() == active) return;
  QueryCache().Clear();
  if (!active) {
    // Pending automatic commits are made before logoff, and an explicit transaction is dropped
    // with the connection.
    CommitUnlessInTransaction();
    session_->Logoff();
    inTransaction_ = false;
    return;
  }
  LoadConfig();
  SetConnectFailure({});
  if (useStoredLogin) {
    bool windowsAuthentication = false;
    // A stored login replaces the dialog.
    if (GetStoredLogin(user, password, windowsAuthentication)) showDialog = false;
  }
  if (!session_) {
    // The session is created on the first logon. The registered factory builds the driver without
    // one.
    session_ = CreateOracleClientSession();
    if (!session_)
      RaiseDbError(QStringLiteral("!!Net8 Client nicht installiert") + QStringLiteral(" (") +
                       OracleClientUnavailableReason() + u')',
                   0);
  }
  // The loop repeats until logon succeeds, the dialog is cancelled, or a silent attempt fails.
  // After a visible failure the dialog is always shown again.
  for (;;) {
    if (showDialog && !ShowAliasLoginDialog(TypeName(), Settings.Alias, user, password)) return;
    try {
      SetLogin(user, password);
      // The configuration is read again so that the alias used is the current one.
      ReloadConfig();
      session_->Logon(user, password, Settings.Alias);
      serverVersionText_ = session_->ServerVersionText();
      serverVersion_ = ParseServerVersion(serverVersionText_);
      // A version text without any version in it is taken for a current server.
      charSemantics_ = serverVersion_.isEmpty() || CompareVersions(serverVersion_, QStringLiteral("9.0.1")) >= 0;
      for (const QString& line : Settings.SessionInitStatements)
        if (!line.trimmed().isEmpty()) session_->Execute(line.trimmed(), {});
      return;
    } catch (const OracleSessionError& e) {
      if (session_->Connected()) session_->Logoff();
      SetConnectFailure(e.Message().trimmed());
      if (silent) return;
      DialogRequest request;
      request.type = mtInformation;
      request.text = TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) + QStringLiteral("\r\n(") +
                     e.Message().trimmed() + u')';
      DialogService().ShowMessage(request);
      showDialog = true;
    }
  }
}

// ---- Tables ------------------------------------------------------------------------------------------

bool TOrlDbsDatabaseSQLOracleNative::TableExists(const QString& table) {
  try {
    // "rownum <= 0" returns no rows, so only whether the statement runs is tested. Any error means
    // the table counts as absent.
    Run(QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" where rownum <= 0"));
    return true;
  } catch (...) {
    return false;
  }
}

bool TOrlDbsDatabaseSQLOracleNative::IsCaseInsensitive(const QString& table, const QString& field) {
  // Case insensitivity comes only from the configured database description, never from the server.
  if (!HasConfig()) return false;
  const auto description = GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description ? description->FindTable(table) : nullptr;
  const TOrlDataBaseField* column = described ? described->FindField(field) : nullptr;
  return column != nullptr && (column->Flags & ffCaseInsensitive) != 0;
}

bool TOrlDbsDatabaseSQLOracleNative::IsLongTextField(const QString& table, const QString& field) {
  if (!HasConfig()) return false;
  const auto description = GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description ? description->FindTable(table) : nullptr;
  // The field name is uppercased before lookup, unlike in `IsCaseInsensitive`.
  const TOrlDataBaseField* column = described ? described->FindField(field.toUpper()) : nullptr;
  if (column == nullptr) return false;
  const TOrlDataType type = column->DataType();
  // These are the same types that `CreateTable` stores as CLOB or varchar(4000).
  return type == dtMemo || type == dtZusatzgrafik || type == dtAufzaehlungsliste;
}

QString TOrlDbsDatabaseSQLOracleNative::BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber,
                                                            const QString& prefix) {
  // The index is named after the physical table plus its number. For example, index 3 of
  // "ORL.kunden" is "ORL.kunden3".
  const TOrlDataBaseIndex& index = *table.GetAnyIndex(indexNumber);
  const QString name = GetPhysicalTableName(prefix + table.Name);
  QStringList fields;
  for (const QString& field : index.FieldNames) {
    const QString sqlName = FieldNameToSql(field);
    // Only non-unique indexes index a case-insensitive field through NLSSORT. `ReadFieldInfos` and
    // `GetIndexFields` recognise such columns by the expression the server keeps for them.
    fields << (!index.Unique && IsCaseInsensitive(table.Name, field)
                   ? QStringLiteral("NLSSORT(") + sqlName + QStringLiteral(", 'NLS_SORT=BINARY_CI')")
                   : sqlName);
  }
  return (index.Unique ? QStringLiteral("create unique index ") : QStringLiteral("create index ")) + name +
         QString::number(indexNumber) + QStringLiteral(" on ") + name + QStringLiteral(" (") + fields.join(u',') +
         u')';
}

void TOrlDbsDatabaseSQLOracleNative::CreateTable(const TOrlDataBaseTable& table, QStringList*, bool scriptOnly,
                                                 QStringList* script, const QString& prefix, double version) {
  // In script mode, each statement is collected with a ';' and an empty line around it, and
  // nothing runs. Otherwise errors are swallowed only when `ignoreErrors` is set.
  const auto run = [&](const QString& statement, bool ignoreErrors) {
    if (scriptOnly) {
      if (script != nullptr) *script << QString() << statement + u';' << QString();
      return;
    }
    try {
      Run(statement);
    } catch (const VQDBException&) {
      if (!ignoreErrors) throw;
    }
  };
  const QString name = GetPhysicalTableName(prefix + table.Name);
  // A new table is created with the current semantics, so the known byte-length tables are
  // forgotten.
  byteSemanticsTables_.clear();
  // The old table is dropped first, and its absence is no error.
  run(QStringLiteral("drop table ") + name, true);

  const auto varchar = [&](int length) {
    // For example, length 40 gives "varchar(40 CHAR) " on servers with character semantics and
    // "varchar(40) " before them.
    return (charSemantics_ ? QStringLiteral("varchar(%1 CHAR) ") : QStringLiteral("varchar(%1) ")).arg(length);
  };
  const QString blankDefault = BlankForEmpty ? QStringLiteral("DEFAULT ' ' not null ") : QString();
  QStringList lines{QStringLiteral("create table ") + name + QStringLiteral(" (")};
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    QString type;
    switch (field.DataType()) {
      case dtMemo:
      case dtZusatzgrafik:
      case dtAufzaehlungsliste:
        type = (Settings.UseCLob ? QStringLiteral("CLOB ") : varchar(4000)) + blankDefault;
        break;
      case dtBlob:
        type = QStringLiteral("BLOB");
        break;
      case dtBoolean:
        // Booleans are one character, '0' by default.
        type = varchar(1) + QStringLiteral("DEFAULT '0' not null ");
        break;
      case dtInteger:
        type = QStringLiteral("NUMBER(11) DEFAULT 0 NOT NULL ");
        break;
      default:
        type = varchar(field.Length()) + blankDefault;
        break;
    }
    // Every field after the first starts with a comma.
    lines << (i > 0 ? QStringLiteral(",") : QString()) + field.Name() + u' ' + type;
  }
  QString primaryKey;
  PrimaryKeyClause(table, primaryKey);
  lines << primaryKey << QStringLiteral(")");
  run(lines.join(QStringLiteral("\n")), false);

  const TOrlDataBaseIndex* primary = table.GetPrimaryIndex();
  for (int i = 0; i < table.AllIndexCount(); ++i)
    if (table.GetAnyIndex(i) != primary) run(BuildCreateIndexSql(table, i, prefix), false);
  run(QStringLiteral("grant all on ") + name + QStringLiteral(" to ") + kWriteRole, false);
  // The read-only role gets every right on user tables and only select on the rest.
  const bool userTable = HasConfig() && GetConfig()->IsUserTable(table.Name, version);
  run((userTable ? QStringLiteral("grant all on ") : QStringLiteral("grant select on ")) + name +
          QStringLiteral(" to ") + kReadOnlyRole,
      false);
  // Script mode sends nothing, so there is nothing to commit.
  if (!scriptOnly) CommitUnlessInTransaction();
}

void TOrlDbsDatabaseSQLOracleNative::DropTable(const QString& table, const QString& prefix) {
  try {
    Run(QStringLiteral("drop table ") + GetPhysicalTableName(prefix + table));
  } catch (const VQDBException&) {
    // A table that is not there is no error.
  }
  CommitUnlessInTransaction();
}

// Dictionary values are compared as literals; a quote in an owner or table name is doubled so
// that it stays inside the literal.
static QString literal(const QString& text) { return text.toUpper().replace(u'\'', QStringLiteral("''")); }

// Two dictionary queries run here. The first collects the expressions of function-based indexes on
// the table, to find case-insensitive columns. The second records each column's kind, length and
// case flag into `FieldInfos`. Every database error is swallowed, leaving whatever was recorded up
// to that point.
void TOrlDbsDatabaseSQLOracleNative::ReadFieldInfos(const QString& table) {
  QStringList expressions;
  try {
    const TOracleResult found = Run(
        QStringLiteral("select atc.data_default from ALL_IND_COLUMNS aic inner join ALL_TAB_COLS atc on "
                       "(atc.table_name = aic.table_name) and (atc.column_name = aic.column_name) and "
                       "(aic.table_owner = atc.owner) WHERE (aic.table_owner = '") +
        literal(Settings.TableSpace) + QStringLiteral("') and (aic.table_name = '") + literal(table) + QStringLiteral("')"));
    for (const auto& row : found.rows) {
      const QString value = row.empty() || !row.at(0) ? QString() : Utf8ToWide(*row.at(0));
      // Only expressions longer than nine characters are kept, uppercased for the search below.
      if (value.size() > 9) expressions << value.trimmed().toUpper();
    }
  } catch (const VQDBException&) {
  }
  const auto caseFlag = [&](const QString& column) -> quint8 {
    // A column counts as case-insensitive when any kept expression contains its name in double
    // quotes.
    const QString quoted = u'"' + column.toUpper() + u'"';
    return std::any_of(expressions.begin(), expressions.end(), [&](const QString& e) { return e.contains(quoted); })
               ? 1
               : 0;
  };
  try {
    if (charSemantics_) {
      const TOracleResult columns =
          Run(QStringLiteral("select COLUMN_NAME, CHAR_USED, CHAR_LENGTH, DATA_TYPE from ALL_TAB_COLUMNS where "
                             "OWNER = '%1' and table_Name = '%2'")
                  .arg(literal(Settings.TableSpace), literal(table)));
      bool byteSemantics = false;
      for (const auto& row : columns.rows) {
        const auto text = [&](size_t i) { return i < row.size() && row.at(i) ? Utf8ToWide(*row.at(i)) : QString(); };
        const QString column = text(0).toUpper();
        const QString dataType = text(3).toUpper();
        quint8 kind = dtString;
        qint32 length = 0;
        if (dataType == QStringLiteral("VARCHAR2")) {
          length = text(2).toInt();
          // For example, a VARCHAR2 of 4000 characters that the description marks as a long text
          // field reads as memo; any other length stays a string.
          if (length == 4000 && IsLongTextField(table, column)) kind = dtMemo;
          // CHAR_USED "B" means the column was sized in bytes, which marks the whole table as
          // byte-semantic.
          if (text(1) == QStringLiteral("B")) byteSemantics = true;
        } else if (dataType == QStringLiteral("NUMBER")) {
          kind = dtInteger;
        } else if (dataType == QStringLiteral("BLOB")) {
          kind = dtBlob;
        } else if (dataType == QStringLiteral("CLOB")) {
          kind = dtMemo;
        }
        FieldInfos().SetInfo(table + u'.' + column, kind, length, caseFlag(column));
      }
      // The list stays sorted and holds each table once.
      if (byteSemantics && !byteSemanticsTables_.contains(table)) {
        byteSemanticsTables_ << table;
        byteSemanticsTables_.sort();
      }
    } else {
      const TOracleResult columns =
          Run(WrapRowLimit(1, QStringLiteral("select * from ") + GetPhysicalTableName(table)));
      // Without the dictionary's character lengths only the names are known: the description's
      // types and lengths stand for the rest.
      for (const QString& name : columns.columns)
        FieldInfos().SetInfo(table + u'.' + name.toUpper(), dtString, 0, caseFlag(name));
    }
  } catch (const VQDBException&) {
  }
}

bool TOrlDbsDatabaseSQLOracleNative::GetIndexFields(const QString& table, QStringList& list) {
  const TOracleResult found =
      Run(QStringLiteral("select aic.*, atc.data_default from ALL_IND_COLUMNS aic inner join ALL_TAB_COLS atc on "
                         "(atc.table_name = aic.table_name) and (atc.column_name = aic.column_name) and "
                         "(aic.table_owner = atc.owner) where aic.TABLE_OWNER = '%1' and aic.TABLE_NAME = '%2' "
                         "order by COLUMN_POSITION")
              .arg(literal(Settings.TableSpace), literal(table)));
  // Columns are found by name; a missing one gives -1, and its text then reads empty.
  const int indexColumn = int(found.columns.indexOf(QStringLiteral("INDEX_NAME")));
  const int columnColumn = int(found.columns.indexOf(QStringLiteral("COLUMN_NAME")));
  const int defaultColumn = int(found.columns.indexOf(QStringLiteral("DATA_DEFAULT")));
  QStringList names;
  QMap<QString, QStringList> columns;
  for (const auto& row : found.rows) {
    const auto text = [&](int i) {
      return i >= 0 && size_t(i) < row.size() && row.at(size_t(i)) ? Utf8ToWide(*row.at(size_t(i))) : QString();
    };
    const QString index = text(indexColumn);
    QString column = text(columnColumn);
    const QString expression = text(defaultColumn).trimmed();
    // For a function-based column, the name between the first pair of double quotes is used. For
    // example, NLSSORT("NAME",'NLS_SORT=BINARY_CI') gives NAME.
    if (expression.size() > 9) column = expression.section(u'"', 1, 1);
    if (!names.contains(index)) names << index;
    columns[index] << column;
  }
  // Each index yields one entry of its columns joined by commas, in the order the indexes first
  // appeared. Errors from `Run` propagate, so true means only that the query ran.
  for (const QString& index : names) list << columns.value(index).join(u',');
  return true;
}

bool TOrlDbsDatabaseSQLOracleNative::GetIndexNames(const QString& table, QStringList& list) {
  const TOracleResult found =
      Run(QStringLiteral("select * from ALL_IND_COLUMNS where TABLE_OWNER = '%1' and TABLE_NAME = '%2' order by "
                         "COLUMN_POSITION")
              .arg(literal(Settings.TableSpace), literal(table)));
  const int indexColumn = int(found.columns.indexOf(QStringLiteral("INDEX_NAME")));
  for (const auto& row : found.rows) {
    if (indexColumn < 0 || size_t(indexColumn) >= row.size() || !row.at(size_t(indexColumn))) continue;
    const QString name = Utf8ToWide(*row.at(size_t(indexColumn)));
    // The list is appended to, not cleared, and each name is added once.
    if (!list.contains(name)) list << name;
  }
  return true;
}

bool TOrlDbsDatabaseSQLOracleNative::ReplaceTable(const QString& table, const QString& prefix) {
  // The replacement may carry other semantics, so the known byte-length tables are forgotten.
  byteSemanticsTables_.clear();
  try {
    // The unprefixed table is dropped first so that the prefixed copy can take its name; its
    // absence is no error.
    Run(QStringLiteral("drop table ") + GetPhysicalTableName(table));
  } catch (const VQDBException&) {
  }
  try {
    Run(QStringLiteral("ALTER TABLE ") + GetPhysicalTableName(prefix + table) + QStringLiteral(" RENAME TO ") +
        table.toLower());
    QStringList indexes;
    GetIndexNames(table, indexes);
    for (const QString& index : indexes) {
      // Only indexes whose names start with the prefix are renamed, and the prefix is cut off. For
      // example, with prefix "tmp_", the index "tmp_kunden1" becomes "kunden1".
      if (index.size() <= prefix.size() || !index.toLower().startsWith(prefix.toLower())) continue;
      // The index lives in the owner's schema as its table does: unqualified it would be looked
      // for in the schema of the user who logged on.
      Run(QStringLiteral("alter index ") + Settings.TableSpace + u'.' + index.toLower() + QStringLiteral(" rename to ") +
          index.mid(prefix.size()).toLower());
    }
  } catch (...) {
    // Whatever already ran is committed on failure as well, unless a transaction is open.
    CommitUnlessInTransaction();
    throw;
  }
  CommitUnlessInTransaction();
  return true;
}

// ---- Writing -----------------------------------------------------------------------------------------

// The table of an insert already carries the prefix: the prefix only says which copy it is.
void TOrlDbsDatabaseSQLOracleNative::InsertRecord(const QString& table, const TOrlRecord& record, const QString&) {
  InsertRow(table, record, {});
}

void TOrlDbsDatabaseSQLOracleNative::InsertRow(const QString& table, const TOrlRecord& record,
                                               const TOracleBinds& blobs) {
  // Each inserted row counts toward the transaction's row limit.
  AddTransactionRows(1);
  QStringList names;
  QStringList params;
  TOracleBinds binds;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const TOrlField& field = *record.GetField(i);
    const QString name = FieldNameToSql(field.Name());
    names << name;
    params << u':' + name;
    // Each field is bound under its SQL name. The statement text then depends only on the column
    // names, so inserts with the same columns reuse one cached query.
    binds.insert(name, EncodeValueAnsi(field.Value()));
  }
  for (auto it = blobs.cbegin(); it != blobs.cend(); ++it) {
    // A BLOB whose name is already a field is skipped, so the field's own value wins.
    if (binds.contains(it.key())) continue;
    names << it.key();
    params << u':' + it.key();
    binds.insert(it.key(), it.value());
    binds.binary.insert(it.key());
  }
  Query* query = GetQuery(BuildInsertSql(table, names, params));
  query->table = table;
  query->binds = binds;
  Open(query);
  // The query goes back to the cache for the next insert with the same columns.
  FreeQuery(query);
  CommitUnlessInTransaction();
}

void TOrlDbsDatabaseSQLOracleNative::InsertRecords(const QString& table, const TOrlRecords& records,
                                                   const QString& prefix) {
  const int count = records.Count();
  // No records means no statement at all, and a single record is inserted as one plain insert.
  if (count == 0) return;
  if (count == 1) {
    InsertRecord(table, *records.GetRecord(0), prefix);
    return;
  }
  AddTransactionRows(count);
  // A record without fields binds nothing; a record of more fields than one block may carry still
  // goes alone.
  const int fields = records.GetRecord(0)->FieldCount();
  if (fields == 0) RaiseDbError(QStringLiteral("!!Datensätze ohne Felder für Tabelle ") + table, 0);
  // For example, records of 7 fields give 2000 / 7 = 285 records per block. Records of 3000 fields
  // give one record per block.
  const int batch = std::max(1, GetSizeLimit(1) / fields);
  for (int first = 0; first < count; first += batch) {
    // The last block holds whatever remains, so 600 records of 7 fields make blocks of 285, 285
    // and 30.
    const int last = std::min(count - 1, first + batch - 1);
    // Each block is one anonymous PL/SQL block with one insert per record, so a block either runs
    // or fails as a single statement.
    QString block = QStringLiteral("begin\r\n");
    TOracleBinds binds;
    for (int r = first; r <= last; ++r) {
      const TOrlRecord& record = *records.GetRecord(r);
      QStringList names;
      QStringList params;
      for (int f = 0; f < record.FieldCount(); ++f) {
        const TOrlField& field = *record.GetField(f);
        const QString variable = BatchVariableName(field.Name(), r - first);
        names << FieldNameToSql(field.Name());
        params << u':' + variable;
        binds.insert(variable, EncodeValueAnsi(field.Value()));
      }
      block += QStringLiteral("\r\n") + BuildInsertSql(table, names, params) + u';';
    }
    block += QStringLiteral("\r\nend;");
    Query* query = GetQuery(block);
    query->table = table;
    query->binds = binds;
    Open(query);
    FreeQuery(query);
    // Outside a transaction, each block is committed before the next is built.
    CommitUnlessInTransaction();
  }
}

void TOrlDbsDatabaseSQLOracleNative::UpdateRecordsDirect(const QString& table, const QStringList& keyNames,
                                                         const QStringList& keyValues, const TOrlRecord& record,
                                                         quint8 mode) {
  AddTransactionRows(1);
  QStringList columns;
  QStringList params;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const QString name = FieldNameToSql(record.GetField(i)->Name());
    columns << name;
    params << u':' + name;
  }
  // Mode 1 compares the keys with like, and `BindKeyValues` escapes their values to match.
  const QString where = BuildKeyWhereClause(keyNames, mode == 1 ? QStringLiteral("like") : QStringLiteral("="));
  Query* query = GetQuery(BuildUpdateSql(table, columns, params, where));
  query->table = table;
  BindKeyValues(query, keyValues, mode == 1);
  // Field values are bound after the keys, under the same SQL names used in the set clause.
  for (int i = 0; i < record.FieldCount(); ++i)
    query->binds.insert(FieldNameToSql(record.GetField(i)->Name()), EncodeValueAnsi(record.GetField(i)->Value()));
  Open(query);
  FreeQuery(query);
  CommitUnlessInTransaction();
}

void TOrlDbsDatabaseSQLOracleNative::UpdateRecords(const QString& table, const QStringList& keyNames,
                                                   const QStringList& keyValues, const TOrlRecord& record,
                                                   quint8 mode) {
  // The choice rests on the table's columns, read here for a caller that has not asked for them
  // yet (the database object has): a table of long fields is never deleted and inserted again.
  if (Settings.SpecialUpdateMode) LoadFieldInfos(table);
  if (!Settings.SpecialUpdateMode || HasLargeFields(table)) {
    UpdateRecordsDirect(table, keyNames, keyValues, record, mode);
    return;
  }
  // The replacement path: the matching rows are read, left alone if only one matched and it
  // already holds the new values, and otherwise deleted and inserted again with the new values.
  // When no row matched, nothing is deleted and nothing is inserted.
  TOrlRecords rows;
  // The read rows' BLOBs, which a record does not carry; a row goes back with them, so that no
  // column is lost where the columns read did not show a BLOB (a server before 9.0.1 names its
  // columns only).
  std::vector<TOracleBinds> blobs;
  DbQuery* query = mode == 1 ? CreateAbfrageLike(table, keyNames, keyValues, 0)
                             : CreateAbfrage(table, keyNames, keyValues, {});
  Query& read = AsQuery(query);
  while (!QueryEof(query)) {
    auto row = std::make_unique<TOrlRecord>();
    QueryReadRecord(query, *row);
    rows.Add(std::move(row));
    TOracleBinds& rowBlobs = blobs.emplace_back();
    for (int i = 0; i < read.fieldCount(); ++i)
      if (read.isBlob(i) && !read.isNull(i)) rowBlobs.insert(FieldNameToSql(read.fieldName(i)), read.fieldBytes(i));
    QueryNext(query);
  }
  FreeQuery(query);
  if (rows.Count() == 1) {
    const TOrlRecord& only = *rows.GetRecord(0);
    bool same = true;
    for (int i = 0; i < record.FieldCount() && same; ++i) {
      const TOrlField& field = *record.GetField(i);
      // The time stamp is left out of the comparison, so a row differing only in it counts as
      // unchanged.
      if (field.Name().compare(QStringLiteral("T_STAMP"), Qt::CaseInsensitive) == 0) continue;
      const TOrlField* present = only.FieldByName(field.Name());
      same = present != nullptr && present->Value() == field.Value();
    }
    if (same) return;
  }
  if (mode == 1)
    DeleteByKeyLike(table, keyNames, keyValues);
  else
    DeleteByKey(table, keyNames, keyValues);
  for (int r = 0; r < rows.Count(); ++r) {
    TOrlRecord& row = *rows.GetRecord(r);
    // The record's values overwrite those read; fields the record does not carry keep their read
    // values.
    for (int i = 0; i < record.FieldCount(); ++i) row.SetValue(record.GetField(i)->Name(), record.GetField(i)->Value());
    // Rows and their BLOB maps were added in the same order, one each, so they share an index.
    InsertRow(table, row, blobs.at(size_t(r)));
  }
}

void TOrlDbsDatabaseSQLOracleNative::DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                                                   const QStringList& values) {
  AddTransactionRows(1);
  const QString where = BuildKeyWhereClause(keyFields, mode == 1 ? QStringLiteral("like") : QStringLiteral("="));
  Query* query = GetQuery(BuildDeleteSql(table, where));
  BindKeyValues(query, values, mode == 1);
  Open(query);
  // The query's owner is dropped instead of returned to the cache, so the query is destroyed.
  TakeQuery(query);
  CommitUnlessInTransaction();
}

void TOrlDbsDatabaseSQLOracleNative::WriteBlob(const QString& table, const QStringList& keyNames,
                                               const QStringList& keyValues, const QString& fieldName,
                                               QIODevice& stream, const QString& prefix) {
  AddTransactionRows(1);
  // The whole stream is read into memory and bound in one piece.
  const QByteArray content = stream.readAll();
  // An empty BLOB is stored as NULL, so that it reads back as absent.
  const QString name = FieldNameToSql(fieldName);
  // The copy under a prefix takes its own BLOBs: the prefix names the table written.
  const QString sql = BuildUpdateSql(prefix + table, {name}, {content.isEmpty() ? QStringLiteral("NULL") : u':' + name},
                                     BuildKeyWhereClause(keyNames, QStringLiteral("=")));
  TOracleBinds binds;
  // Keys are bound as Param0, Param1 and so on, as `BindKeyValues` does, but without the like
  // escaping.
  for (int i = 0; i < keyValues.size(); ++i) binds.insert(QStringLiteral("Param") + QString::number(i), EncodeValueAnsi(keyValues.at(i)));
  if (!content.isEmpty()) {
    binds.insert(name, content);
    binds.binary.insert(name);
  }
  // The statement runs directly, without a cached query.
  Run(sql, binds);
  CommitUnlessInTransaction();
}

// ---- Reading -----------------------------------------------------------------------------------------

DbQuery* TOrlDbsDatabaseSQLOracleNative::SelectRecords(const QString& table, const QStringList& keyFields,
                                                       const QStringList& values, const QStringList& orderFields,
                                                       qint32 rowLimit, bool likeMode) {
  // The caller owns the open query until it is passed to `FreeQuery`; all matching rows are
  // already fetched when it returns.
  QString sql = QStringLiteral("select * from ") + GetPhysicalTableName(table) +
                BuildKeyWhereClause(keyFields, likeMode ? QStringLiteral("like") : QStringLiteral("=")) +
                OrderByToSql(orderFields);
  if (rowLimit > 0) sql = WrapRowLimit(rowLimit, sql);
  Query* query = GetQuery(sql);
  query->table = table;
  BindKeyValues(query, values, likeMode);
  Open(query);
  return query;
}

DbQuery* TOrlDbsDatabaseSQLOracleNative::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                                            const QStringList& lowerValues,
                                                            const QStringList& upperValues,
                                                            const QStringList& orderNames, qint32 rowLimit) {
  QString sql = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, QStringLiteral("FROMWERTE"),
                                    QStringLiteral("TOWERTE"));
  if (rowLimit > 0) sql = WrapRowLimit(rowLimit, sql);
  Query* query = GetQuery(sql);
  query->table = table;
  static const QRegularExpression parameter(QStringLiteral(":([A-Za-z0-9_]+)"));
  // The binds are found by scanning the built SQL for ":name". For example, ":FROMWERTE2" binds
  // lowerValues[2] and ":TOWERTE0" binds upperValues[0]. A missing index or any other name binds
  // an empty value.
  for (auto it = parameter.globalMatch(sql); it.hasNext();) {
    const QString name = it.next().captured(1);
    QString value;
    if (name.startsWith(QStringLiteral("FROMWERTE")))
      value = lowerValues.value(name.mid(9).toInt());
    else if (name.startsWith(QStringLiteral("TOWERTE")))
      value = upperValues.value(name.mid(7).toInt());
    query->binds.insert(name, EncodeValueAnsi(value));
  }
  Open(query);
  return query;
}

DbQuery* TOrlDbsDatabaseSQLOracleNative::CreateAbfrageSql(const QString& typeName, const TSqlSelect& select,
                                                          const TRowFilter&) {
  TOrlOracleSqlStatement statement;
  statement.OnFieldName = [this](const QString& name) { return FieldNameToSql(name); };
  statement.OnTableName = [this](const QString& name) { return TableNameToSql(name); };
  statement.OnAliasName = [this](const QString& name) { return AliasNameToSql(name); };
  statement.OnEncodeValue = [this](const QString& value) { return EncodeValue(value); };
  statement.OnEscapeLike = [this](const QString& value) { return EscapeLikePattern(value); };
  statement.OnLikeEscape = [this](const QString& op) { return GetLikeEscapeClause(op); };
  // The first text, built without parameters, is the one shown in the SQL history. The second,
  // built with parameters, is the one run, and the timer covers only it.
  const QString display = statement.GetSqlEx(this, typeName, select, false, false);
  QElapsedTimer timer;
  timer.start();
  const QString sql = statement.GetSqlEx(this, typeName, select, true, false);
  Query* query = GetQuery(sql);
  query->table = select.GetTableName();
  // The values come encoded like every other value (UTF-8 bytes widened one to one), so they are
  // bound as the keys are: the bytes themselves, never re-encoded through a Windows code page.
  for (int i = 0; i < statement.ParameterCount(); ++i)
    query->binds.insert(statement.GetParameterName(i), WideToCp1252(statement.ParameterValue(i)));
  try {
    Open(query);
  } catch (...) {
    // A failed query is still logged, with an empty result, before the error goes on.
    AddSqlHistory(display, qint32(timer.elapsed()), QString());
    throw;
  }
  AddSqlHistoryResult(display, qint32(timer.elapsed()), !query->eof());
  return query;
}

DbQuery* TOrlDbsDatabaseSQLOracleNative::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                                                const QStringList& paramValues) {
  QElapsedTimer timer;
  timer.start();
  Query* query = GetQuery(sql);
  // Values are bound through `Utf8Value`, so an empty one becomes a space when `BlankForEmpty` is
  // set. A name without a value binds an empty value.
  for (int i = 0; i < paramNames.size(); ++i) query->binds.insert(paramNames.at(i), Utf8Value(paramValues.value(i)));
  const QString display =
      sql + QStringLiteral(";( ") + FormatParameterList(paramNames, paramValues) + QStringLiteral(" )");
  try {
    Open(query);
  } catch (...) {
    AddSqlHistory(display, qint32(timer.elapsed()), QString());
    throw;
  }
  // The history records whether the query returned at least one row.
  AddSqlHistoryResult(display, qint32(timer.elapsed()), !query->eof());
  return query;
}

// This is the count of all fetched rows, since `Open` loads the whole result.
qint32 TOrlDbsDatabaseSQLOracleNative::QueryRecordCount(DbQuery* query) { return AsQuery(query).recordCount(); }

qint32 TOrlDbsDatabaseSQLOracleNative::CountTableRecords(const QString& table) {
  Query* query = GetQuery(QStringLiteral("select count(*) from ") + GetPhysicalTableName(table));
  Open(query);
  // The count arrives as text in the first column of the first row. Text that does not parse gives
  // 0.
  const qint32 count = query->fieldBytes(0).toInt();
  FreeQuery(query);
  return count;
}

qint32 TOrlDbsDatabaseSQLOracleNative::CountByKey(const QString& table, const QStringList& keyNames,
                                                  const QStringList& keyValues) {
  Query* query = GetQuery(QStringLiteral("select count(*) from ") + GetPhysicalTableName(table) + u' ' +
                          BuildKeyWhereClause(keyNames, QStringLiteral("=")));
  BindKeyValues(query, keyValues, false);
  Open(query);
  const qint32 count = query->fieldBytes(0).toInt();
  FreeQuery(query);
  return count;
}

bool TOrlDbsDatabaseSQLOracleNative::ExistsByKey(const QString& table, const QStringList& keyNames,
                                                 const QStringList& keyValues) {
  // " where ... and (rownum <= 1)" needs a where clause to extend.
  if (keyNames.isEmpty())
    RaiseDbError(QStringLiteral("!!ExistsByKey ohne Schlüsselfelder für Tabelle ") + table, 0);
  Query* query = GetQuery(QStringLiteral("select * from ") + GetPhysicalTableName(table) + u' ' +
                          BuildKeyWhereClause(keyNames, QStringLiteral("=")) + QStringLiteral(" and (rownum <= 1)"));
  BindKeyValues(query, keyValues, false);
  Open(query);
  // At most one row is fetched, thanks to the rownum limit.
  const bool exists = query->recordCount() > 0;
  FreeQuery(query);
  return exists;
}

bool TOrlDbsDatabaseSQLOracleNative::QueryEof(DbQuery* query) { return AsQuery(query).eof(); }

QString TOrlDbsDatabaseSQLOracleNative::QueryTableName(DbQuery* query) { return AsQuery(query).table; }

void TOrlDbsDatabaseSQLOracleNative::QueryNext(DbQuery* query) { AsQuery(query).next(); }

void TOrlDbsDatabaseSQLOracleNative::FreeQuery(DbQuery* query) {
  // A null query, or one the driver no longer owns, is left alone.
  if (query == nullptr) return;
  std::unique_ptr<DbQuery> taken = TakeQuery(query);
  if (!taken) return;
  auto* oracle = static_cast<Query*>(taken.get());
  oracle->close();
  const QString sql = oracle->sql;
  // The query is cached under its own text, which `GetQuery` looks up.
  QueryCache().Add(std::move(taken), sql);
}

void TOrlDbsDatabaseSQLOracleNative::QueryReadRecord(DbQuery* query, TOrlRecord& record) {
  Query& oracle = AsQuery(query);
  // The record is cleared first, so fields of an earlier row never remain.
  record.Clear();
  for (int i = 0; i < oracle.fieldCount(); ++i) {
    // BLOB columns are left to `ReadBlob`; NULL columns become empty values.
    if (oracle.isBlob(i)) continue;
    record.SetValue(oracle.fieldName(i), oracle.isNull(i) ? QString() : DecodeValueAnsi(oracle.fieldBytes(i)));
  }
}

bool TOrlDbsDatabaseSQLOracleNative::ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) {
  Query& oracle = AsQuery(query);
  const int index = oracle.fieldIndex(fieldName);
  // An unknown field, a field that is not binary, and a NULL value all give false without writing.
  if (index < 0 || !oracle.isBlob(index) || oracle.isNull(index)) return false;
  const QByteArray content = oracle.fieldBytes(index);
  stream.write(content);
  // An empty LOB writes nothing and also gives false.
  return !content.isEmpty();
}

void TOrlDbsDatabaseSQLOracleNative::GetDatabaseInfo(QStringList& list) {
  list << QStringLiteral("VERSION=") + serverVersionText_;
  list << QStringLiteral("OCI-VERSION=") + (session_ ? session_->ClientVersion() : QString());
  list << QStringLiteral("OracleHome=") + GetOracleHome();
  try {
    // Each resource limit is listed as its first two columns joined by '='. When the query fails,
    // only the three lines above remain.
    const TOracleResult limits = Run(QStringLiteral("select * from user_resource_limits"));
    for (const auto& row : limits.rows)
      if (row.size() >= 2)
        list << Utf8ToWide(row.at(0).value_or(QByteArray())) + u'=' + Utf8ToWide(row.at(1).value_or(QByteArray()));
  } catch (const VQDBException&) {
  }
}

void InitializeOrlDbsDataSQLOracleNative() {
  // The driver is registered with a factory that builds it without a session, plus a check of
  // whether the client library is present.
  ReadOracleEnvironment();
  RegisterDatabaseDriver(
      QString::fromUtf16(OracleNativeTypeName), [] { return std::make_unique<TOrlDbsDatabaseSQLOracleNative>(); },
      [] { return IsOracleClientAvailable(); });
}
