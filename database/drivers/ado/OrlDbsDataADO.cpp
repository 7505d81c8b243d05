/*
 * Provides an ADO-style database driver on top of the SQL base class. A connection comes from an
 * injectable factory, ODBC by default, and SetConnected retries with a login dialog; each result
 * recordset is wrapped in a TADOSimpleRecordSet handle that the base class adopts. Reads and
 * writes build SQL text with "?" placeholders and bind parameters whose type and length come from
 * the configured database description, or else from the server's column info. Prepared commands
 * for key lookups, inserts and deletes are taken out of the query cache, rebound and put back.
 * Settings are reread before connecting, and the string persistence type decides whether string
 * parameters bind as wide or narrow.
 */
#include "database/drivers/ado/OrlDbsDataADO.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlSelect.h"
#include "database/core/OrlSqlStatement.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/translation/OrlTrans.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QRegularExpression>


namespace {

// A function-local static holds the one dialog factory for the process. RegisterADOConfigDialog
// overwrites it, and CreateConfigDialog returns nullptr while it is still empty.
TADOConfigDialogFactory& configDialogFactory() {
  static TADOConfigDialogFactory factory;
  return factory;
}

// The value as the text a caller reads: Null and binary data read as empty.
QString valueText(const TAdoValue& value) {
  // A BLOB column read through GetFieldValue therefore yields an empty string, not its raw bytes.
  // fieldBytes is the path that keeps the bytes.
  if (value.isNull() || value.typeId() == QMetaType::QByteArray) return {};
  return value.toString();
}

// A range marker: the side (F or T) and the key position, between two control characters that
// no name or value holds.
constexpr char16_t kMarkerStart = u'\x01';
// GetParamPlaceholder emits these while rangeMarkers_ is set. CreateAbfrageRange then finds the
// text between them and splits it at the first ':' into the side and the key index.
constexpr char16_t kMarkerEnd = u'\x02';

}  // namespace

// The factory is moved in, so every later CreateConfigDialog call uses the newly registered one.
void RegisterADOConfigDialog(TADOConfigDialogFactory factory) { configDialogFactory() = std::move(factory); }

// ---- The handle ------------------------------------------------------------------------------

TADOSimpleRecordSet::TADOSimpleRecordSet(const QString& tableName, std::unique_ptr<IAdoRecordset> recordset)
    : TableName(tableName), Recordset(std::move(recordset)) {
  // Without a recordset the handle gets an empty client recordset, so Eof, FieldCount and MoveNext
  // calls on it always have an object to act on.
  if (!Recordset) Recordset = std::make_unique<TAdoClientRecordset>();
}

// The names are built once, on the first call, and the same list is returned afterwards. Each
// column name is passed to MakeUniqueName together with the names collected before it.
const QStringList& TADOSimpleRecordSet::GetFieldNames() {
  if (!fieldNamesBuilt_) {
    for (int i = 0; i < Recordset->FieldCount(); ++i)
      fieldNames_ << MakeUniqueName(fieldNames_, Recordset->Field(i).Name);
    fieldNamesBuilt_ = true;
  }
  return fieldNames_;
}

// Binary columns come back as their raw bytes. Every other value comes back as the UTF-8 of its
// text, where Null gives an empty array.
QByteArray TADOSimpleRecordSet::fieldBytes(int index) const {
  const TAdoValue value = Recordset->Value(index);
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  return valueText(value).toUtf8();
}

void TADOSimpleRecordSet::next() {
  // At the end of the recordset this does nothing, so repeated calls past the last row are
  // harmless.
  if (!Recordset->Eof()) Recordset->MoveNext();
}

// ---- The driver ------------------------------------------------------------------------------

TOrlDbsDataBaseADO::TOrlDbsDataBaseADO(TAdoConnectionFactory factory) : factory_(std::move(factory)) {
  // Without an injected factory, each connect and each availability check creates an ODBC
  // connection.
  if (!factory_) factory_ = [] { return CreateOdbcConnection(); };
  // This runs the derived setter, so string parameters bind as adVarWChar from the start, until
  // LoadConfig applies a stored type.
  SetPersistStringType(pstWideString);
}

// The destructor body runs before the members are destroyed, so connection_ still exists while the
// cached commands are released.
TOrlDbsDataBaseADO::~TOrlDbsDataBaseADO() {
  // Cached commands and open handles refer to the connection: they go first.
  QueryCache().Clear();
}

void TOrlDbsDataBaseADO::RaiseAdoError(const AdoError& error) const {
  // The driver error's message and native error code are passed on to the base class's error
  // raising.
  RaiseDbError(error.Message(), error.NativeError());
}

// ---- Settings ----------------------------------------------------------------------------------

namespace {

// The keys are appended to the driver's config key by DriverSettingKey; both start with a
// backslash.
constexpr char16_t kMaxTransactionRowsKey[] = u"\\MaxTransactionRows";
constexpr char16_t kPersistStringTypeKey[] = u"\\PersistStringType";

}  // namespace

TAdoSettings TAdoSettings::Read(TOrlConfig& config, const QString& key) {
  TAdoSettings settings;
  // A missing entry gives 0 rows.
  settings.MaxTransactionRows = config.ReadInteger(DriverSettingKey(key, kMaxTransactionRowsKey), 0);
  // A missing entry gives the wide string type, the same as the constructor's default.
  settings.PersistStringType = StringToVQPersistStringType(
      config.ReadString(DriverSettingKey(key, kPersistStringTypeKey), VQPersistStringTypeToString(pstWideString)));
  return settings;
}

void TAdoSettings::Write(TOrlConfig& config, const QString& key) const {
  config.WriteInteger(DriverSettingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
  config.WriteString(DriverSettingKey(key, kPersistStringTypeKey), VQPersistStringTypeToString(PersistStringType));
}

void TOrlDbsDataBaseADO::LoadConfig() {
  // The stored values are pushed through the setters, so the parameter string type follows the
  // config on each load.
  const TAdoSettings settings = TAdoSettings::Read(*GetConfig(), GetConfigKey());
  SetMaxTransactionRows(settings.MaxTransactionRows);
  SetPersistStringType(settings.PersistStringType);
}

void TOrlDbsDataBaseADO::SaveConfig() {
  // The current values are written back under the same keys that Read uses.
  TAdoSettings settings;
  settings.MaxTransactionRows = MaxTransactionRows();
  settings.PersistStringType = PersistStringType();
  settings.Write(*GetConfig(), GetConfigKey());
}

void TOrlDbsDataBaseADO::SetPersistStringType(TVQPersistStringType value) {
  // The base class keeps the type. The ADO parameter type follows from it: pstWideString gives
  // adVarWChar, and any other type gives adVarChar.
  TOrlDbsDataBaseSQL::SetPersistStringType(value);
  stringParameterType_ = value == pstWideString ? adVarWChar : adVarChar;
}

std::unique_ptr<IConfigureDialog> TOrlDbsDataBaseADO::CreateConfigDialog() {
  // The config is loaded first, so a dialog shows the stored values. Without a registered factory
  // there is no dialog and nullptr is returned.
  LoadConfig();
  if (!configDialogFactory()) return nullptr;
  return configDialogFactory()(*this);
}

// ---- Connecting ----------------------------------------------------------------------------------

bool TOrlDbsDataBaseADO::IsDriverAvailable() {
  try {
    // The driver counts as available when the factory yields a connection object. A throwing
    // factory counts as unavailable, and the created object is not kept.
    return factory_() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

void TOrlDbsDataBaseADO::PrepareConnection(bool) {
  // The bool argument is unused here. The settings are applied only when a connection object
  // exists: command timeout 0, connection timeout 30 and a client-side cursor.
  if (connection_) {
    connection_->SetConnectionString(connectionString_);
    connection_->SetCommandTimeout(0);
    connection_->SetConnectionTimeout(30);
    connection_->SetCursorLocation(adUseClient);
  }
  // This is set even without a connection, because SetConnected reads it right after.
  EffectiveConnectionString = connectionString_;
  LoadConfig();
}

// An empty hook that runs just before each Open.
void TOrlDbsDataBaseADO::BeforeConnect() {}

bool TOrlDbsDataBaseADO::ShowLoginDialog(const QString& caption, const QString& alias, QString& user,
                                         QString& password, bool&) {
  // The Windows-authentication flag is passed in but not changed by this alias login dialog.
  return ShowAliasLoginDialog(caption, alias, user, password);
}

namespace {

void showLoginFailure(const QString& message) {
  DialogRequest request;
  request.type = mtInformation;
  // The message is the translated heading, then CRLF, then the failure text in parentheses.
  request.text = TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) + QStringLiteral("\r\n(") +
                 message + u')';
  DialogService().ShowMessage(request);
}

}  // namespace

void TOrlDbsDataBaseADO::SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                                      bool useStoredLogin) {
  // Asking for the current state does nothing, and the query cache is left as it is.
  if (IsConnected() == active) return;
  // Any change of state drops the cached commands and the transaction level, since both belong to
  // the connection being replaced or closed.
  QueryCache().Clear();
  transactionLevel_ = 0;
  if (!active) {
    // Disconnecting only releases the connection object.
    connection_.reset();
    return;
  }
  LoadConfig();
  SetConnectFailure({});
  // This is a local copy, because GetStoredLogin may change the flag for this attempt only.
  bool useNTSecurity = UseNTSecurity;
  bool dialog = showDialog;
  // When a stored login is found, the first pass runs without a dialog.
  if (useStoredLogin && GetStoredLogin(user, password, useNTSecurity)) dialog = false;
  // Each pass creates a fresh connection. The loop ends on a successful Open, on a factory error,
  // on a cancelled dialog, or on any failure when the call is silent or uses Windows
  // authentication.
  for (;;) {
    try {
      connection_ = factory_();
    } catch (const AdoError& error) {
      connection_.reset();
      SetConnectFailure(error.Message());
      if (!silent) showLoginFailure(error.Message());
      return;
    }
    // The dialog is never shown under Windows authentication, where there is no user or password
    // to ask for.
    const bool dialogShown = dialog && !useNTSecurity;
    if (dialogShown && !ShowLoginDialog(TypeName(), LoginAlias, user, password, useNTSecurity)) {
      connection_.reset();
      return;
    }
    // The login is recorded before PrepareConnection, which reloads the config and fixes the
    // connection text.
    SetLogin(user, password);
    QString text;
    try {
      PrepareConnection(useNTSecurity);
      text = EffectiveConnectionString;
      // The values are braced as ODBC wants them: a password holding ";" or "}" stays one value.
      if (UseCredentials && !useNTSecurity) {
        // AppendOdbcAttribute adds the attribute to the text; an empty user or password is left
        // out.
        if (!user.isEmpty()) AppendOdbcAttribute(text, QStringLiteral("UID"), user);
        if (!password.isEmpty()) AppendOdbcAttribute(text, QStringLiteral("PWD"), password);
      }
      connection_->SetConnectionString(text);
      // An empty connection text skips Open and falls through to the check after the try block.
      if (!text.isEmpty()) {
        BeforeConnect();
        connection_->SetConnectionString(text);
        // Open receives the same text, user and password, with -1 as its last argument. Returning
        // here keeps the open connection.
        connection_->Open(text, user, password, -1);
        return;
      }
    } catch (const std::exception& e) {
      connection_.reset();
      // The message is taken from the AdoError when the exception is one, and from what()
      // otherwise.
      const auto* ado = dynamic_cast<const AdoError*>(&e);
      SetConnectFailure(ado != nullptr ? ado->Message() : QString::fromUtf8(e.what()));
      if (silent) return;
      // For example, a wrong stored login with showDialog false fails silently on the first pass,
      // sets dialog to true and asks again. A failure after the dialog is shown as a message
      // first.
      if (dialog || useNTSecurity) showLoginFailure(ConnectFailure());
      dialog = true;
      // Windows authentication has nothing a dialog could change, so the loop ends here.
      if (useNTSecurity) return;
      continue;
    }
    // Nothing to open. Without a dialog that could change it (Windows authentication), or when
    // the dialog already was answered, asking again would never end.
    if (useNTSecurity || dialogShown) {
      connection_.reset();
      SetConnectFailure(TranslateWide(QStringLiteral("!!Keine Verbindungsdaten konfiguriert")));
      if (!silent) showLoginFailure(ConnectFailure());
      return;
    }
    // The first pass had no dialog and an empty text, so the next pass asks the user.
    dialog = true;
  }
}

// A connection object counts as connected only while its state has the open bit set.
bool TOrlDbsDataBaseADO::IsConnected() { return connection_ && (connection_->State() & adStateOpen) != 0; }

bool TOrlDbsDataBaseADO::IsSameDatabase(TOrlDbsDataBase* other) {
  auto* ado = dynamic_cast<TOrlDbsDataBaseADO*>(other);
  // Two drivers count as the same database only when both are ADO drivers with equal connection
  // strings; other driver types never match.
  return ado != nullptr && ado->GetConnectionString() == GetConnectionString();
}

void TOrlDbsDataBaseADO::AttachCommand(IAdoCommand& command) {
  // Commands inherit the connection's timeout, which PrepareConnection sets to 0. Without a
  // connection they get 0 as well.
  command.SetCommandTimeout(connection_ ? connection_->CommandTimeout() : 0);
}

// ---- Transactions --------------------------------------------------------------------------------

void TOrlDbsDataBaseADO::BeginTransaction() {
  // The transaction row count restarts at each begin, commit and rollback.
  ResetTransactionRows();
  // The level is the value BeginTrans returns, taken as is rather than incremented.
  transactionLevel_ = Guarded([&] { return GetConnectionChecked().BeginTrans(); });
}

void TOrlDbsDataBaseADO::Commit() {
  ResetTransactionRows();
  Guarded([&] { GetConnectionChecked().CommitTrans(); });
  // The decrement runs only after Guarded returns, and the level never drops below 0.
  if (transactionLevel_ > 0) --transactionLevel_;
}

void TOrlDbsDataBaseADO::Rollback() {
  ResetTransactionRows();
  Guarded([&] { GetConnectionChecked().RollbackTrans(); });
  // As with Commit, the level goes down by one but never below 0.
  if (transactionLevel_ > 0) --transactionLevel_;
}

// InTransaction depends only on the tracked level, so a level of 0 or below means no transaction.
bool TOrlDbsDataBaseADO::InTransaction() { return transactionLevel_ > 0; }

IAdoConnection& TOrlDbsDataBaseADO::GetConnectionChecked() const {
  // Commands and transactions can only run on an existing connection object; without one this
  // throws.
  if (!connection_) throw AdoError(QStringLiteral("The database is not connected"));
  return *connection_;
}

// ---- Commands ------------------------------------------------------------------------------------

TADOSimpleAbfrageCacheObj* TOrlDbsDataBaseADO::GetPreparedCommand(const QString& sql, bool& isNew) {
  // The cache is keyed by SQL text. A hit is removed from the cache and handed to the caller, so
  // two nested users of one SQL never share a command, and the caller must return it through
  // CacheCommand.
  if (DbQuery* cached = QueryCache().Find(sql)) {
    isNew = false;
    return static_cast<TADOSimpleAbfrageCacheObj*>(QueryCache().Remove(cached).release());
  }
  // isNew tells the caller to append the parameters. On a cache hit only the values of the
  // parameters already there are set.
  isNew = true;
  std::unique_ptr<IAdoCommand> command = Guarded([&] { return GetConnectionChecked().CreateCommand(); });
  command->SetCommandText(sql);
  AttachCommand(*command);
  // The command is marked prepared, so repeated executions of the same text can reuse it.
  command->SetPrepared(true);
  return new TADOSimpleAbfrageCacheObj(std::move(command));
}

void TOrlDbsDataBaseADO::CacheCommand(TADOSimpleAbfrageCacheObj* command) {
  // The command is stored under its own text, the same key that GetPreparedCommand looks up, and
  // the cache takes ownership.
  const QString text = command->Command->CommandText();
  QueryCache().Add(std::unique_ptr<DbQuery>(command), text);
}

void TOrlDbsDataBaseADO::AddParameter(IAdoCommand& command, const QString& name, const TAdoValue& value,
                                      bool isInteger, qint64 size) {
  TAdoParameter parameter;
  parameter.Name = name;
  // An integer field binds as adInteger, and everything else as the configured string type. The
  // size is passed through unchanged, and some callers pass -1.
  parameter.Type = isInteger ? adInteger : stringParameterType_;
  parameter.Direction = adParamInput;
  parameter.Size = size;
  parameter.Value = value;
  command.AppendParameter(parameter);
}

void TOrlDbsDataBaseADO::SetParameterValue(IAdoCommand& command, const QString& name, const TAdoValue& value) {
  const int index = command.ParameterIndex(name);
  // An unknown name throws instead of binding the value to nothing.
  if (index < 0) throw AdoError(QStringLiteral("Parameter %1 does not exist").arg(name));
  command.SetParameterValue(index, value);
}

void TOrlDbsDataBaseADO::SetParameterValueByIndex(IAdoCommand& command, int index, const TAdoValue& value) {
  // The position is not checked here. Callers count positions in the same order in which the
  // parameters were appended.
  command.SetParameterValue(index, value);
}

bool TOrlDbsDataBaseADO::describedField(const QString& table, const QString& field, const QString& prefix,
                                        DescribedField& result) {
  // With a prefix, the description is looked up without it: for prefix "T_" and table "T_ADDR",
  // the lookup is for "ADDR".
  const QString described = prefix.isEmpty() ? table : table.mid(prefix.size());
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* found = description ? description->FindTable(described) : nullptr;
  if (found == nullptr) {
    // A table the description does not name (a copy under a prefix read by its full name): its
    // columns as the server has them.
    quint8 dataType = 0;
    qint32 length = 0;
    quint8 caseFlag = 0;
    // The server lookup uses the full table name, prefix included.
    if (!GetFieldInfo(table, field, dataType, length, caseFlag, true)) return false;
    result.DataType = dataType;
    // A Memo gets length 0, which turns off truncation in the binding code and gives the parameter
    // size 0.
    result.Length = dataType == dtMemo ? 0 : length;
    return true;
  }
  const TOrlDataBaseField* column = found->FindField(field);
  // A table found in the description never falls back to the server, so a column it lacks counts
  // as undefined.
  if (column == nullptr) return false;
  result.DataType = quint8(column->DataType());
  result.Length = column->Length();
  return true;
}

void TOrlDbsDataBaseADO::AddFeldWerteToDataSet(const QString& table, IAdoCommand& command,
                                               const QStringList& keyFields, const QStringList& keyValues, bool like,
                                               bool isNew, const QString& prefix) {
  // keyValues.value(i) gives an empty string past the end, so fewer values than fields bind empty
  // strings.
  for (int i = 0; i < keyFields.size(); ++i) {
    const QString& name = keyFields.at(i);
    DescribedField field;
    if (!describedField(table, name, prefix, field))
      throw Exception(QStringLiteral("Feld für AddFeldWerteToDataSet nicht definiert. Feld: ") + name);
    // In like mode the pattern is escaped; otherwise the value goes through EncodeValue.
    QString value = like ? EscapeLikePattern(keyValues.value(i)) : EncodeValue(keyValues.value(i));
    const bool isInteger = field.DataType == dtInteger;
    if (!isInteger) {
      // A Memo key is allowed only in like mode.
      if (!like && field.DataType == dtMemo) throw Exception(QStringLiteral("Memo für AddFeldWerteToDataSet nicht erlaubt"));
      // Values longer than the field are cut: with length 10, a 14-character value keeps its first
      // 10 characters. A length of 0 means no cut.
      if (field.Length > 0 && value.size() > field.Length) value.truncate(field.Length);
    }
    // A new command appends named parameters sized by the field length. A cached one gets its
    // values set by the same names.
    if (isNew)
      AddParameter(command, name, value, isInteger, field.Length);
    else
      SetParameterValue(command, name, value);
  }
}

void TOrlDbsDataBaseADO::AddParameterNoMemo(IAdoCommand& command, const QString& table, const QString& fieldName,
                                            int number, const QString& value, bool like) {
  DescribedField field;
  // A field name that is not described fails before anything is appended.
  if (!describedField(table, fieldName, QString(), field))
    throw Exception(QStringLiteral("Feld für TOrlDbsDataBaseADO.CreateAbfrage nicht definiert"));
  if (field.DataType == dtMemo) throw Exception(QStringLiteral("Memo für AddParameterNoMemo nicht erlaubt"));
  const bool isInteger = field.DataType == dtInteger;
  QString bound = like ? EscapeLikePattern(value) : EncodeValue(value);
  if (!isInteger && field.Length > 0 && bound.size() > field.Length) bound.truncate(field.Length);
  TAdoParameter parameter;
  // The parameter is named "Param" followed by the key's index in the caller's key list, so key 2
  // becomes "Param2". No direction is set here.
  parameter.Name = QStringLiteral("Param") + QString::number(number);
  parameter.Type = isInteger ? adInteger : stringParameterType_;
  parameter.Size = field.Length;
  parameter.Value = bound;
  command.AppendParameter(parameter);
}

void TOrlDbsDataBaseADO::executeCached(TADOSimpleAbfrageCacheObj* command, int options) {
  // The options are passed through unchanged; callers pass adExecuteNoRecords.
  Guarded([&] { command->Command->Execute(options); });
}

std::unique_ptr<IAdoRecordset> TOrlDbsDataBaseADO::OpenRecordset(const QString& sql) {
  return Guarded([&] {
    std::unique_ptr<IAdoRecordset> recordset = GetConnectionChecked().Execute(sql, 0);
    // A statement that yields no recordset still gives an empty one, so callers can test Eof
    // without a null check.
    if (!recordset) recordset = std::make_unique<TAdoClientRecordset>();
    return recordset;
  });
}

void TOrlDbsDataBaseADO::ExecuteSql(const QString& sql) {
  // The statement runs with adExecuteNoRecords.
  Guarded([&] { GetConnectionChecked().Execute(sql, adExecuteNoRecords); });
}

DbQuery* TOrlDbsDataBaseADO::NewRecordSet(const QString& tableName, std::unique_ptr<IAdoRecordset> recordset) {
  // The base class takes ownership of the handle; the raw pointer stays valid until FreeQuery.
  return AdoptQuery(std::make_unique<TADOSimpleRecordSet>(tableName, std::move(recordset)));
}

IAdoRecordset& TOrlDbsDataBaseADO::RecordsetOf(DbQuery* query) const {
  auto* handle = dynamic_cast<TADOSimpleRecordSet*>(query);
  // A handle made by another driver, or a null pointer, is refused with an exception.
  if (handle == nullptr) throw Exception(QStringLiteral("The query handle is not one of the ADO driver"));
  return *handle->Recordset;
}

// ---- Dialect hooks -------------------------------------------------------------------------------

QString TOrlDbsDataBaseADO::LimitSelect(const QString& sql, qint32 limit) {
  // The expression is compiled once. It needs whitespace after "select", so "select*" is not
  // matched.
  static const QRegularExpression select(QStringLiteral("^\\s*select\\s+"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = select.match(sql);
  if (!match.hasMatch()) return sql;
  // "top N " goes right after the leading keyword: "  SELECT a from t" with limit 5 becomes "
  // SELECT top 5 a from t". Text that does not start with select comes back unchanged.
  return sql.left(match.capturedEnd()) + QStringLiteral("top %1 ").arg(limit) + sql.mid(match.capturedEnd());
}

std::unique_ptr<TOrlSqlStatement> TOrlDbsDataBaseADO::CreateSqlStatement() {
  return std::make_unique<TOrlMSSQLSqlStatement>();
}

// Batched inserts are sent as one text, with the statements separated by CRLF.
QString TOrlDbsDataBaseADO::BatchText(const QStringList& statements) { return statements.join(QStringLiteral("\r\n")); }

QString TOrlDbsDataBaseADO::GetParamPlaceholder(const QString& name, int number) {
  // While range markers are on, the name "TOWERTE" with number 2 gives \x01TOWERTE:2\x02 instead
  // of "?".
  if (rangeMarkers_) return kMarkerStart + name + u':' + QString::number(number) + kMarkerEnd;
  return QStringLiteral("?");
}

QString TOrlDbsDataBaseADO::BuildKeyWhereClause(const QStringList& keyFields, const QString& op) {
  // With no key fields the clause is a single space, so the SQL around it stays well-formed and
  // nothing is bound.
  if (keyFields.isEmpty()) return QStringLiteral(" ");
  QStringList conditions;
  for (const QString& field : keyFields)
    conditions << u'(' + FieldNameToSql(field) + u' ' + op + QStringLiteral(" ?)") + GetLikeEscapeClause(op);
  return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

// ---- Reading -------------------------------------------------------------------------------------

QString TOrlDbsDataBaseADO::GetFieldValue(const DbQuery& query, int index) {
  // Null and binary values read as empty text before DecodeValue.
  return DecodeValue(valueText(query.fieldValue(index)));
}

bool TOrlDbsDataBaseADO::TableExists(const QString& table) {
  // Without a connection the table is reported as missing.
  if (!connection_) return false;
  try {
    // "WHERE 1=2" returns no rows but still fails on a missing table. Any exception means the
    // table does not exist, and it runs outside Guarded, so the error is not raised.
    connection_->Execute(QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" WHERE 1=2"),
                         0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

DbQuery* TOrlDbsDataBaseADO::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  QString sql = QStringLiteral("select * from ") + GetPhysicalTableName(table) + OrderByToSql(orderNames);
  if (rowLimit > 0) sql = LimitSelect(sql, rowLimit);
  // The cursor is switched to the client side before the recordset is opened.
  Guarded([&] { GetConnectionChecked().SetCursorLocation(adUseClient); });
  return NewRecordSet(table, OpenRecordset(sql));
}

DbQuery* TOrlDbsDataBaseADO::SelectRecords(const QString& table, const QStringList& keyFields,
                                           const QStringList& values, const QStringList& orderFields, qint32 rowLimit,
                                           bool likeMode) {
  // The text depends on the table, the key names, the order and the limit, never on the values, so
  // the same lookup with other values reuses the cached prepared command.
  QString sql = QStringLiteral("select * from ") + GetPhysicalTableName(table) +
                BuildKeyWhereClause(keyFields, likeMode ? QStringLiteral("like") : QStringLiteral("=")) +
                OrderByToSql(orderFields);
  if (rowLimit > 0) sql = LimitSelect(sql, rowLimit);
  bool isNew = false;
  std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(sql, isNew));
  // If binding throws, the unique_ptr deletes the command, so a half-bound command never returns
  // to the cache.
  AddFeldWerteToDataSet(table, *command->Command, keyFields, values, likeMode, isNew, QString());
  std::unique_ptr<IAdoRecordset> recordset = Guarded([&] { return command->Command->Execute(adCmdText); });
  // The command goes back to the cache before the handle is made; the recordset stays owned
  // separately.
  CacheCommand(command.release());
  return NewRecordSet(table, std::move(recordset));
}

qint32 TOrlDbsDataBaseADO::CountByKey(const QString& table, const QStringList& keyNames,
                                      const QStringList& keyValues) {
  const QString sql = QStringLiteral("select count(*) from ") + GetPhysicalTableName(table) +
                      BuildKeyWhereClause(keyNames, QStringLiteral("="));
  bool isNew = false;
  std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(sql, isNew));
  AddFeldWerteToDataSet(table, *command->Command, keyNames, keyValues, false, isNew, QString());
  std::unique_ptr<IAdoRecordset> recordset = Guarded([&] { return command->Command->Execute(adCmdText); });
  CacheCommand(command.release());
  // No recordset, no row or no column counts as 0.
  if (!recordset || recordset->Eof() || recordset->FieldCount() == 0) return 0;
  return qint32(recordset->Value(0).toLongLong());
}

bool TOrlDbsDataBaseADO::ExistsByKey(const QString& table, const QStringList& keyNames,
                                     const QStringList& keyValues) {
  // Without a key there is no column to select and no row to look for.
  if (keyNames.isEmpty()) RaiseDbError(QStringLiteral("!!ExistsByKey ohne Schlüsselfelder für Tabelle ") + table, 0);
  // Only the first key column is selected, with a limit of one row, since only a row's presence
  // matters.
  const QString sql =
      LimitSelect(QStringLiteral("select ") + FieldNameToSql(keyNames.first()) + QStringLiteral(" from ") +
                      GetPhysicalTableName(table) + BuildKeyWhereClause(keyNames, QStringLiteral("=")),
                  1);
  bool isNew = false;
  std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(sql, isNew));
  AddFeldWerteToDataSet(table, *command->Command, keyNames, keyValues, false, isNew, QString());
  std::unique_ptr<IAdoRecordset> recordset = Guarded([&] { return command->Command->Execute(adCmdText); });
  CacheCommand(command.release());
  // The answer rests on RecordCount being above 0, which needs a recordset that reports its count.
  return recordset && recordset->RecordCount() > 0;
}

qint32 TOrlDbsDataBaseADO::CountTableRecords(const QString& table) {
  // A client cursor is set so the count query opens a readable recordset.
  Guarded([&] { GetConnectionChecked().SetCursorLocation(adUseClient); });
  const std::unique_ptr<IAdoRecordset> recordset =
      OpenRecordset(QStringLiteral("select count(*) from ") + GetPhysicalTableName(table));
  if (recordset->Eof() || recordset->FieldCount() == 0) return 0;
  const TAdoValue value = recordset->Value(0);
  // A Null count gives 0.
  return value.isNull() ? 0 : qint32(value.toLongLong());
}

DbQuery* TOrlDbsDataBaseADO::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                                const QStringList& lowerValues, const QStringList& upperValues,
                                                const QStringList& orderNames, qint32 rowLimit) {
  // The text is built with markers that name side and key position, then each marker becomes a
  // "?" and a parameter with the value it stands for, in the order the markers stand.
  rangeMarkers_ = true;
  // The flag is on only while the range text is built, so every other SQL built by this driver
  // gets plain "?". The catch resets it before rethrowing.
  QString marked;
  try {
    marked = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, QStringLiteral("FROMWERTE"),
                                 QStringLiteral("TOWERTE"));
  } catch (...) {
    rangeMarkers_ = false;
    throw;
  }
  rangeMarkers_ = false;
  std::unique_ptr<IAdoCommand> command = Guarded([&] { return GetConnectionChecked().CreateCommand(); });
  AttachCommand(*command);
  QString sql;
  int fromCount = 0;
  int toCount = 0;
  qsizetype position = 0;
  // For example, markers FROMWERTE:0 and TOWERTE:0 become two "?" with parameters FROMWERTE0 and
  // TOWERTE0. Parameter names count up per side, while the number in the marker picks the key.
  while (position < marked.size()) {
    const qsizetype start = marked.indexOf(kMarkerStart, position);
    if (start < 0) {
      sql += marked.mid(position);
      break;
    }
    const qsizetype end = marked.indexOf(kMarkerEnd, start);
    sql += marked.mid(position, start - position) + u'?';
    const QString marker = marked.mid(start + 1, end - start - 1);
    const QString side = marker.section(u':', 0, 0);
    const int key = marker.section(u':', 1, 1).toInt();
    const bool from = side == QStringLiteral("FROMWERTE");
    // The value is chosen by key index from the lower or upper list; an index past the end gives
    // an empty string.
    const QString value = (from ? lowerValues : upperValues).value(key);
    DescribedField field;
    // Only a described integer field binds as integer. Undescribed fields bind as strings.
    const bool isInteger = describedField(table, keyNames.value(key), QString(), field) && field.DataType == dtInteger;
    AddParameter(*command, side + QString::number(from ? fromCount++ : toCount++), EncodeValue(value), isInteger,
                 qMax<qsizetype>(value.size(), 1));
    position = end + 1;
  }
  // The limit is applied after the markers are replaced, so "top N" is inserted into the final
  // text.
  if (rowLimit > 0) sql = LimitSelect(sql, rowLimit);
  command->SetCommandText(sql);
  Guarded([&] { GetConnectionChecked().SetCursorLocation(adUseClient); });
  std::unique_ptr<IAdoRecordset> recordset = Guarded([&] { return command->Execute(adCmdUnspecified); });
  // The handle carries no table name, since the result may not match one table.
  return NewRecordSet(QString(), std::move(recordset));
}

// The history time adds startedMs, the time spent building the SQL before this call, to the time
// Execute takes.
DbQuery* TOrlDbsDataBaseADO::runQuery(IAdoCommand& command, const QString& history, qint64 startedMs) {
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<IAdoRecordset> recordset;
  try {
    recordset = Guarded([&] { return command.Execute(adCmdUnspecified); });
  } catch (...) {
    // A failed query is still logged, with an empty result text, before the error goes on.
    AddSqlHistory(history, qint32(clock.elapsed() + startedMs), QString());
    throw;
  }
  if (!recordset) recordset = std::make_unique<TAdoClientRecordset>();
  // The history records whether the result has any row.
  AddSqlHistoryResult(history, qint32(clock.elapsed() + startedMs), !recordset->Eof());
  return NewRecordSet(QString(), std::move(recordset));
}

DbQuery* TOrlDbsDataBaseADO::CreateAbfrageSql(const QString& typeName, const TSqlSelect& select,
                                              const TRowFilter& rowFilter) {
  Guarded([&] { GetConnectionChecked().SetCursorLocation(adUseClient); });
  std::unique_ptr<IAdoCommand> command = Guarded([&] { return GetConnectionChecked().CreateCommand(); });
  AttachCommand(*command);
  std::unique_ptr<TOrlSqlStatement> statement = CreateSqlStatement();
  // The statement builder gets this driver's quoting, encoding and like escaping through these
  // callbacks.
  statement->OnFieldName = [this](const QString& name) { return FieldNameToSql(name); };
  statement->OnTableName = [this](const QString& name) { return TableNameToSql(name); };
  statement->OnEncodeValue = [this](const QString& value) { return EncodeValue(value); };
  statement->OnEscapeLike = [this](const QString& value) { return EscapeLikePattern(value); };
  statement->OnLikeEscape = [this](const QString& op) { return GetLikeEscapeClause(op); };
  // The first text is kept for the history. The second, from the call with its fourth argument
  // true, is the one sent, and the statement's parameters are bound for it.
  const QString history = statement->GetSqlEx(this, typeName, select, false, false);
  QElapsedTimer started;
  // The timer starts after the history text is built, so only the second build counts toward the
  // logged time.
  started.start();
  const QString sql = statement->GetSqlEx(this, typeName, select, true, false);
  for (int n = 0; n < statement->ParameterCount(); ++n) {
    const QString value = statement->ParameterValue(n);
    // Every statement parameter binds as a string with a size of at least 1.
    AddParameter(*command, statement->GetParameterName(n), value, false, qMax<qsizetype>(value.size(), 1));
  }
  command->SetCommandText(sql);
  DbQuery* query = runQuery(*command, history, started.elapsed());
  // Every row is walked once through the handle, and the rows the filter accepts are copied with
  // all their columns. The handle then gets a client recordset holding only those rows, and the
  // server recordset is released.
  if (rowFilter) {
    // Rows the caller's filter rejects are left out of the handle.
    auto& recordset = RecordsetOf(query);
    std::vector<TAdoField> fields;
    // The field list is copied first, so the replacement has the same columns and GetFieldNames
    // stays valid.
    for (int i = 0; i < recordset.FieldCount(); ++i) fields.push_back(recordset.Field(i));
    std::vector<std::vector<TAdoValue>> rows;
    while (!query->eof()) {
      if (rowFilter(*query)) {
        std::vector<TAdoValue>& row = rows.emplace_back();
        for (int i = 0; i < recordset.FieldCount(); ++i) row.push_back(recordset.Value(i));
      }
      query->next();
    }
    static_cast<TADOSimpleRecordSet*>(query)->Recordset =
        std::make_unique<TAdoClientRecordset>(std::move(fields), std::move(rows));
  }
  return query;
}

DbQuery* TOrlDbsDataBaseADO::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                                    const QStringList& paramValues) {
  QElapsedTimer started;
  // The timer covers creating the command and binding, and runQuery adds this time to the
  // execution time.
  started.start();
  std::unique_ptr<IAdoCommand> command = Guarded([&] { return GetConnectionChecked().CreateCommand(); });
  AttachCommand(*command);
  for (int i = 0; i < paramNames.size(); ++i) {
    const QString value = paramValues.value(i);
    // Each name is paired with the value at its index, bound as a string; missing values are
    // empty.
    AddParameter(*command, paramNames.at(i), value, false, qMax<qsizetype>(value.size(), 1));
  }
  command->SetCommandText(sql);
  return runQuery(*command, sql, started.elapsed());
}

bool TOrlDbsDataBaseADO::QueryFieldExists(DbQuery* query, const QString& fieldName) {
  // A negative index from the recordset means the column is absent.
  return RecordsetOf(query).FieldIndex(fieldName) >= 0;
}

qint32 TOrlDbsDataBaseADO::QueryFieldCount(DbQuery* query) { return RecordsetOf(query).FieldCount(); }

qint32 TOrlDbsDataBaseADO::QueryRecordCount(DbQuery* query) { return RecordsetOf(query).RecordCount(); }

// Handles are not checked; every handle counts as active.
bool TOrlDbsDataBaseADO::QueryIsActive(DbQuery*) { return true; }

bool TOrlDbsDataBaseADO::QueryEof(DbQuery* query) { return RecordsetOf(query).Eof(); }

QString TOrlDbsDataBaseADO::QueryTableName(DbQuery* query) {
  // The call only checks that the handle belongs to this driver; otherwise it throws.
  RecordsetOf(query);
  return query->tableName();
}

void TOrlDbsDataBaseADO::QueryNext(DbQuery* query) {
  IAdoRecordset& recordset = RecordsetOf(query);
  // At the end of the recordset this does nothing.
  if (!recordset.Eof()) recordset.MoveNext();
}

// The handle is given back to the base class, which owns it since AdoptQuery.
void TOrlDbsDataBaseADO::FreeQuery(DbQuery* query) { TakeQuery(query); }

void TOrlDbsDataBaseADO::QueryReadRecord(DbQuery* query, TOrlRecord& record) {
  auto* handle = dynamic_cast<TADOSimpleRecordSet*>(query);
  if (handle == nullptr) throw Exception(QStringLiteral("The query handle is not one of the ADO driver"));
  const QStringList& names = handle->GetFieldNames();
  // Each handle name is compared with the record's field at the same position, either as is or
  // after NormalizeFieldName. The result decides whether the existing fields can be refilled.
  const bool refill = record.HoldsReadFields(int(names.size()), [&](const QString& name, int i) {
    return name == names.at(i) || name == NormalizeFieldName(names.at(i));
  });
  if (!refill) {
    // When the fields do not match, the record is cleared and rebuilt with the handle's names and
    // values.
    record.Clear();
    for (int i = 0; i < names.size(); ++i) record.SetValue(names.at(i), GetFieldValue(*handle, i), -1);
    return;
  }
  // When they match, the values are written into the existing fields by position, and the record
  // is then marked unmodified.
  for (int i = 0; i < names.size(); ++i) record.GetField(i)->SetValue(GetFieldValue(*handle, i));
  record.SetModified(false);
}

// ---- Writing -------------------------------------------------------------------------------------

void TOrlDbsDataBaseADO::RemoveUndefinedFields(const QString& table, TOrlRecord& record) {
  // The loop runs backwards, so removing a field does not shift any field still to be checked.
  for (int i = record.FieldCount() - 1; i >= 0; --i) {
    DescribedField field;
    const QString name = record.GetField(i)->Name();
    if (!describedField(table, name, QString(), field)) record.RemoveField(name);
  }
}

void TOrlDbsDataBaseADO::RemoveUndefinedFieldsFromRecords(const QString& table, TOrlRecords& records) {
  // Each record is cleaned against the same table.
  for (int i = 0; i < records.Count(); ++i) RemoveUndefinedFields(table, *records.GetRecord(i));
}

QString TOrlDbsDataBaseADO::BuildInsertSql(const QString& table, const TOrlRecord& record) {
  QStringList names;
  QStringList markers;
  for (int i = 0; i < record.FieldCount(); ++i) {
    names << FieldNameToSql(record.GetField(i)->Name());
    // One "?" per field: a record with 3 fields gives 3 markers. The text depends only on the
    // names, so records of the same shape share a cached command.
    markers << QStringLiteral("?");
  }
  return TOrlDbsDataBaseSQL::BuildInsertSql(table, names, markers);
}

void TOrlDbsDataBaseADO::BindInsertValues(const QString& table, bool isNew, TADOSimpleAbfrageCacheObj& command,
                                          const TOrlRecord& record, int& counter, const QString& prefix) {
  IAdoCommand& ado = *command.Command;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const TOrlField& field = *record.GetField(i);
    const QString value = EncodeValue(field.Value());
    // A new command gets named parameters with size -1. A cached one is set by position, with the
    // counter running across every record of a batch.
    if (isNew) {
      DescribedField described;
      const bool isInteger =
          describedField(table, field.Name(), prefix, described) && described.DataType == dtInteger;
      AddParameter(ado, FieldNameToSql(field.Name()), value, isInteger, -1);
    } else {
      // The counter must start at 0 for each command, and the records must be bound in the order
      // of their statements.
      SetParameterValueByIndex(ado, counter++, value);
    }
  }
}

void TOrlDbsDataBaseADO::InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) {
  // Each inserted row is added to the transaction row count.
  AddTransactionRows(1);
  TOrlRecord copy;
  // The work is done on a copy, so the caller's record keeps fields the table does not define.
  copy.Assign(record);
  // Fields are checked against the table without the prefix, while the SQL and the binding use the
  // full name.
  RemoveUndefinedFields(prefix.isEmpty() ? table : table.mid(prefix.size()), copy);
  bool isNew = false;
  std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(BuildInsertSql(table, copy), isNew));
  int counter = 0;
  BindInsertValues(table, isNew, *command, copy, counter, prefix);
  executeCached(command.get(), adExecuteNoRecords);
  CacheCommand(command.release());
}

void TOrlDbsDataBaseADO::InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) {
  // Zero records do nothing, and one record takes the single-row path.
  if (records.Count() == 0) return;
  if (records.Count() == 1) {
    InsertRecord(table, *records.GetRecord(0), prefix);
    return;
  }
  AddTransactionRows(records.Count());
  TOrlRecords copies;
  copies.Assign(records);
  RemoveUndefinedFieldsFromRecords(prefix.isEmpty() ? table : table.mid(prefix.size()), copies);
  // The first record's field count sizes every batch.
  const int fields = copies.GetRecord(0)->FieldCount();
  // A record with more fields than one command may carry still goes one record per command.
  const int batch = fields == 0 ? 10 : qMax(1, GetSizeLimit(1) / fields);
  for (int first = 0; first < copies.Count(); first += batch) {
    // The last batch may be shorter: 650 records with a batch size of 300 run as 0–299, 300–599
    // and 600–649.
    const int last = qMin(copies.Count() - 1, first + batch - 1);
    QStringList statements;
    for (int i = first; i <= last; ++i) statements << BuildInsertSql(table, *copies.GetRecord(i));
    bool isNew = false;
    // Batches of different lengths have different texts, so each length gets its own cached
    // command.
    std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(BatchText(statements), isNew));
    int counter = 0;
    for (int i = first; i <= last; ++i) BindInsertValues(table, isNew, *command, *copies.GetRecord(i), counter, prefix);
    executeCached(command.get(), adExecuteNoRecords);
    CacheCommand(command.release());
  }
}

void TOrlDbsDataBaseADO::UpdateRecords(const QString& table, const QStringList& keyNames,
                                       const QStringList& keyValues, const TOrlRecord& record, quint8 mode) {
  // Mode 1 compares keys with like; any other mode compares with "=".
  const bool like = mode == 1;
  TOrlRecord copy;
  copy.Assign(record);
  RemoveUndefinedFields(table, copy);
  // A key condition that would be empty (every key a Memo) would change every row.
  QStringList conditions;
  QStringList conditionKeys;
  QList<int> conditionNumbers;
  for (int i = 0; i < keyNames.size(); ++i) {
    DescribedField field;
    if (!describedField(table, keyNames.at(i), QString(), field))
      throw Exception(QStringLiteral("Feld für TOrlDbsDataBaseADO.CreateAbfrage nicht definiert"));
    // Memo keys are left out of the condition, and the parameter numbers keep each remaining key's
    // original index.
    if (field.DataType == dtMemo) continue;
    conditions << u'(' + FieldNameToSql(keyNames.at(i)) +
                      (like ? QStringLiteral(" like ?") + GetLikeEscapeClause(QStringLiteral("like"))
                            : QStringLiteral(" = ?")) +
                      u')';
    conditionKeys << keyNames.at(i);
    conditionNumbers << i;
  }
  if (!keyNames.isEmpty() && conditions.isEmpty())
    throw Exception(QStringLiteral("UpdateRecords: no key field of table %1 can be compared (only Memo keys)").arg(table));
  AddTransactionRows(1);
  // The connection is fetched once, and both commands are created on it.
  IAdoConnection& connection = Guarded([&]() -> IAdoConnection& { return GetConnectionChecked(); });
  std::unique_ptr<IAdoCommand> main = Guarded([&] { return connection.CreateCommand(); });
  std::unique_ptr<IAdoCommand> memo = Guarded([&] { return connection.CreateCommand(); });
  AttachCommand(*main);
  AttachCommand(*memo);
  QStringList mainItems;
  QStringList memoItems;
  for (int i = 0; i < copy.FieldCount(); ++i) {
    const TOrlField& field = *copy.GetField(i);
    DescribedField described;
    // Fields the table does not describe are skipped.
    if (!describedField(table, field.Name(), QString(), described)) continue;
    const QString name = FieldNameToSql(field.Name());
    const bool isMemo = described.DataType == dtMemo;
    (isMemo ? memoItems : mainItems) << name;
    AddParameter(isMemo ? *memo : *main, name, EncodeValue(field.Value()), !isMemo && described.DataType == dtInteger,
                 -1);
  }
  QString where;
  if (!keyNames.isEmpty()) where = QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  // The key parameters are appended after the field parameters on both commands, which matches the
  // order of the "?" in "set … where …".
  for (int c = 0; c < conditionKeys.size(); ++c) {
    const QString value = keyValues.value(conditionNumbers.at(c));
    AddParameterNoMemo(*memo, table, conditionKeys.at(c), conditionNumbers.at(c), value, like);
    AddParameterNoMemo(*main, table, conditionKeys.at(c), conditionNumbers.at(c), value, like);
  }
  // A statement without a field to set is not sent: "update t set  where" is no statement.
  if (!memoItems.isEmpty()) {
    memo->SetCommandText(BuildUpdateSql(table, memoItems, QStringList(memoItems.size(), QStringLiteral("?")), where));
    // The Memo statement runs before the statement for the other fields.
    Guarded([&] { memo->Execute(adExecuteNoRecords); });
  }
  if (!mainItems.isEmpty()) {
    main->SetCommandText(BuildUpdateSql(table, mainItems, QStringList(mainItems.size(), QStringLiteral("?")), where));
    Guarded([&] { main->Execute(adExecuteNoRecords); });
  }
}

void TOrlDbsDataBaseADO::DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                                       const QStringList& values) {
  // Mode 1 compares with like; any other mode with "=".
  const bool like = mode == 1;
  AddTransactionRows(1);
  const QString sql =
      BuildDeleteSql(table, BuildKeyWhereClause(keyFields, like ? QStringLiteral("like") : QStringLiteral("=")));
  bool isNew = false;
  std::unique_ptr<TADOSimpleAbfrageCacheObj> command(GetPreparedCommand(sql, isNew));
  // With no key fields the clause is a single space, and no values are bound.
  if (!keyFields.isEmpty())
    AddFeldWerteToDataSet(table, *command->Command, keyFields, values, like, isNew, QString());
  executeCached(command.get(), adExecuteNoRecords);
  // The command returns to the cache under its text, so later deletes with the same keys reuse it.
  CacheCommand(command.release());
}

// ---- BLOBs ---------------------------------------------------------------------------------------

bool TOrlDbsDataBaseADO::ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) {
  IAdoRecordset& recordset = RecordsetOf(query);
  // The column is looked up by its physical name.
  const int index = recordset.FieldIndex(GetPhysicalFieldName(fieldName));
  if (index < 0 || recordset.Eof()) return false;
  const TAdoValue value = recordset.Value(index);
  // Only a non-Null adLongVarBinary value is read. A missing column, the end of the rows, Null,
  // another type or empty bytes all give false.
  if (value.isNull() || recordset.Field(index).Type != adLongVarBinary) return false;
  const QByteArray bytes = value.toByteArray();
  if (bytes.isEmpty()) return false;
  const qint64 start = stream.pos();
  stream.write(bytes);
  // The stream is moved back to where writing began, so the caller reads the BLOB from its start.
  stream.seek(start);
  return true;
}

void TOrlDbsDataBaseADO::WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   const QString& fieldName, QIODevice& stream, const QString& prefix) {
  AddTransactionRows(1);
  std::unique_ptr<IAdoCommand> command = Guarded([&] { return GetConnectionChecked().CreateCommand(); });
  AttachCommand(*command);
  // Everything from the stream's current position is read.
  const QByteArray bytes = stream.readAll();
  // The table is named without the prefix: the copy prefix + table is written, as its
  // description (the table's) tells the key fields.
  const QString sql = BuildUpdateSql(prefix + table, {FieldNameToSql(fieldName)},
                                     {bytes.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?")},
                                     BuildKeyWhereClause(keyNames, QStringLiteral("=")));
  // The BLOB parameter is appended first, at index 0, because its "?" comes before the key "?" in
  // the text. Empty bytes write NULL and bind nothing.
  if (!bytes.isEmpty()) {
    TAdoParameter parameter;
    parameter.Name = FieldNameToSql(fieldName);
    parameter.Type = adLongVarBinary;
    parameter.Size = bytes.size();
    command->AppendParameter(parameter);
  }
  // The key parameters are appended as new, and the prefix lets describedField find the table's
  // description.
  AddFeldWerteToDataSet(prefix + table, *command, keyNames, keyValues, false, true, prefix);
  // The value is set by index 0 only after the keys are appended.
  if (!bytes.isEmpty()) command->SetParameterValue(0, bytes);
  command->SetCommandText(sql);
  Guarded([&] { command->Execute(adExecuteNoRecords); });
}

// ---- Columns -------------------------------------------------------------------------------------

void TOrlDbsDataBaseADO::ReadFieldInfos(const QString& table) {
  const QString physical = GetPhysicalTableName(table);
  QString quoted = physical;
  // Single quotes are doubled for the string literal, so O'X is sent as O''X.
  quoted.replace(u'\'', QStringLiteral("''"));
  QStringList caseInsensitive;
  {
    // Columns whose collation contains "_CI_" are collected as case-insensitive.
    const std::unique_ptr<IAdoRecordset> columns = OpenRecordset(
        QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE (TABLE_NAME = '") + quoted +
        QStringLiteral("')  and (UPPER(COLLATION_NAME) LIKE '%_CI_%')"));
    for (; !columns->Eof(); columns->MoveNext()) caseInsensitive << valueText(columns->Value(0));
  }
  const std::unique_ptr<IAdoRecordset> shape =
      OpenRecordset(QStringLiteral("select * from ") + physical + QStringLiteral(" WHERE 1=2"));
  for (int i = 0; i < shape->FieldCount(); ++i) {
    const TAdoField& column = shape->Field(i);
    quint8 kind = 0;
    qint32 length = 0;
    if (IsAdoIntegerType(column.Type)) {
      kind = dtInteger;
    } else if (IsAdoBinaryType(column.Type)) {
      kind = dtBlob;
    } else if (column.Type == adChar || column.Type == adWChar || column.Type == adVarChar ||
               column.Type == adVarWChar) {
      kind = dtString;
      // String columns keep their defined size as their length.
      length = qint32(column.DefinedSize);
    } else if (column.Type == adLongVarChar || column.Type == adLongVarWChar) {
      kind = dtMemo;
      // Memo columns get length 1000000000; describedField's server fallback turns this into 0.
      length = 1000000000;
    } else {
      continue;  // dates, floating-point and decimal numbers
    }
    // The column name is matched case-sensitively against the collected names.
    const quint8 caseFlag = caseInsensitive.contains(column.Name) ? 1 : 0;
    // The key is the table as passed, then a dot, then the column in upper case.
    FieldInfos().SetInfo(table + u'.' + column.Name.toUpper(), kind, length, caseFlag);
  }
}
