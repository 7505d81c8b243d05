#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "config/forms/VQErrorCascade.h"
#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlDbsValues.h"
#include "database/core/OrlSqlStatement.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <QElapsedTimer>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <typeinfo>

namespace {

// The longest text a utf8 varchar holds: 65535 bytes less the two length bytes, three per
// character -- as the server itself reports it.
constexpr qint32 kLargestVarcharUtf8 = 21844;
constexpr qint32 kRowBytes = 65535;

QByteArray latin(const QString& text) { return text.toUtf8(); }

// The SQL mode of every session of the driver, set in full so that none of the server's global
// modes changes what the driver's statements mean: under ANSI_QUOTES or ORACLE a text in double
// quotes is a name, NO_BACKSLASH_ESCAPES changes every escaped literal, EMPTY_STRING_IS_NULL makes
// the default '' of a not-null column NULL, PAD_CHAR_TO_FULL_LENGTH pads what is read,
// NO_FIELD_OPTIONS and the like hide a column's default and comment from SHOW CREATE TABLE.
// What stays: STRICT_ALL_TABLES refuses a value that does not fit its column, on every engine,
// rather than cut or convert it without a word (so a layout change never alters a users' value);
// NO_ENGINE_SUBSTITUTION refuses a table the server cannot make in the engine asked for, rather
// than make it without transactions. The date modes (NO_ZERO_DATE, NO_ZERO_IN_DATE) are left out:
// the driver writes no dates, and a layout change copies the users' rows with their dates as the
// administrator keeps them, zero dates included.
constexpr char kSessionSqlMode[] = "STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION";

// Table and field names reach the SQL text as they are (MySQL has no parameters for names):
// only what an unquoted identifier may hold passes.
void checkIdentifier(const QString& name, const QString& typeName) {
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_$]+$"));
  if (!allowed.match(name).hasMatch())
    throw VQDBException(QStringLiteral("Invalid name for the database: \"%1\"").arg(name), typeName, 0);
}

bool hasSupplementaryCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.isSurrogate()) return true;
  return false;
}

QString joined(const QStringList& names, const QString& separator) { return names.join(separator); }

}  // namespace

// ---- The select query -------------------------------------------------------------------------

TMySQLDACSqlAbfrageObjekt::TMySQLDACSqlAbfrageObjekt(TOrlDbsDataBaseMySQLDAC& driver, const QString& sql)
    : TMySQLDACAbfrageObjekt(driver, sql) {}

void TMySQLDACSqlAbfrageObjekt::SetDatabase(TOrlDbsDataBase* driver) {
  auto* mysql = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(driver);
  if (mysql == nullptr) throw Exception(QStringLiteral("TMySQLDACSqlAbfrageObjekt.SetDatabase:Wrong Database!"));
  Driver = mysql;
}

void TMySQLDACSqlAbfrageObjekt::AssignSelect(const TSqlSelect& select) {
  Select.Assign(select);
  // A count has no rows to check.
  if (!select.CountOnly)
    Filter = [this](TMySQLDACAbfrageObjekt&) { return FilterRecord(); };
  else
    Filter = nullptr;
}

namespace {

// The current row of a query as the re-check reads it: values through the driver.
class QueryRow final : public IOrlDbsQueryRow {
 public:
  QueryRow(TOrlDbsDataBaseMySQLDAC& driver, const DbQuery& query) : driver_(driver), query_(query) {}
  int FieldCount() const override { return query_.fieldCount(); }
  QString FieldName(int index) const override { return query_.fieldName(index); }
  QString FieldValue(int index) const override { return driver_.GetFieldValue(query_, index); }

 private:
  TOrlDbsDataBaseMySQLDAC& driver_;
  const DbQuery& query_;
};

}  // namespace

bool TMySQLDACSqlAbfrageObjekt::FilterRecord() {
  bool accept = true;
  if (Select.RecheckRows && Driver != nullptr) accept = MatchDatasetFieldsToSelect(QueryRow(*Driver, *this), Select);
  if (accept && OnRowFilter) accept = OnRowFilter(*this);
  return accept;
}

// ---- Creation, settings -----------------------------------------------------------------------

// ---- Settings -----------------------------------------------------------------------------------

namespace {

constexpr char16_t kHostKey[] = u"\\Host";
constexpr char16_t kDatabaseKey[] = u"\\Database";
constexpr char16_t kMaxTransactionRowsKey[] = u"\\MaxTransactionRows";
constexpr char16_t kSupportTransactionsKey[] = u"\\SupportTransactions";
constexpr char16_t kPortKey[] = u"\\Port";
constexpr char16_t kPersistStringTypeKey[] = u"\\PersistStringType";

}  // namespace

TMySQLSettings TMySQLSettings::Read(TOrlConfig& config, const QString& key) {
  TMySQLSettings settings;
  settings.Host = config.ReadString(DriverSettingKey(key, kHostKey), QString());
  settings.Database = config.ReadString(DriverSettingKey(key, kDatabaseKey), QString());
  settings.MaxTransactionRows = config.ReadInteger(DriverSettingKey(key, kMaxTransactionRowsKey), 0);
  settings.SupportTransactions = config.ReadBool(DriverSettingKey(key, kSupportTransactionsKey), false);
  settings.Port = config.ReadInteger(DriverSettingKey(key, kPortKey), kMySQLDefaultPort);
  settings.PersistStringType = StringToVQPersistStringType(
      config.ReadString(DriverSettingKey(key, kPersistStringTypeKey), VQPersistStringTypeToString(pstUTF8String)));
  return settings;
}

void TMySQLSettings::Write(TOrlConfig& config, const QString& key) const {
  config.WriteString(DriverSettingKey(key, kHostKey), Host);
  config.WriteString(DriverSettingKey(key, kDatabaseKey), Database);
  config.WriteInteger(DriverSettingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
  config.WriteBool(DriverSettingKey(key, kSupportTransactionsKey), SupportTransactions);
  config.WriteInteger(DriverSettingKey(key, kPortKey), Port);
  config.WriteString(DriverSettingKey(key, kPersistStringTypeKey), VQPersistStringTypeToString(PersistStringType));
}

// ---- The driver ---------------------------------------------------------------------------------

TOrlDbsDataBaseMySQLDAC::TOrlDbsDataBaseMySQLDAC() { SetPersistStringType(pstUTF8String); }

TOrlDbsDataBaseMySQLDAC::~TOrlDbsDataBaseMySQLDAC() {
  QueryCache().Clear();
  closeConnection();
}

void TOrlDbsDataBaseMySQLDAC::ReloadConfig() { LoadConfig(); }

void TOrlDbsDataBaseMySQLDAC::LoadConfig() {
  Settings = TMySQLSettings::Read(*GetConfig(), GetConfigKey());
  SetMaxTransactionRows(Settings.MaxTransactionRows);
  SetPersistStringType(Settings.PersistStringType);
}

void TOrlDbsDataBaseMySQLDAC::SaveConfig() {
  Settings.MaxTransactionRows = MaxTransactionRows();
  Settings.PersistStringType = PersistStringType();
  Settings.Write(*GetConfig(), GetConfigKey());
}

// ---- Connecting -------------------------------------------------------------------------------

void TOrlDbsDataBaseMySQLDAC::closeConnection() {
  if (connection_ != nullptr) mysql_close(connection_);
  connection_ = nullptr;
  connected_ = false;
  inTransaction_ = false;
  caseSensitiveNames_ = false;
  tableSpellingsRead_ = false;
}

void TOrlDbsDataBaseMySQLDAC::RaiseConnectionError(const QString& context) {
  const unsigned int code = connection_ != nullptr ? mysql_errno(connection_) : 0;
  // Another connection renamed or dropped a table: its spelling is read anew.
  if (code == ER_NO_SUCH_TABLE) tableSpellingsRead_ = false;
  const QString message = connection_ != nullptr ? QString::fromUtf8(mysql_error(connection_))
                                                 : QStringLiteral("MySQL-Database is not connected");
  throw VQDBException(context.isEmpty() ? message : context + QStringLiteral(": ") + message, TypeName(), qint64(code));
}

void TOrlDbsDataBaseMySQLDAC::connectOnce(const QString& user, const QString& password) {
  closeConnection();
  connection_ = mysql_init(nullptr);
  if (connection_ == nullptr) throw VQDBException(QStringLiteral("mysql_init failed"), TypeName(), 0);
  // The handshake already speaks utf8; the session variables are set once more below, as every
  // peer of these tables expects them.
  mysql_optionsv(connection_, MYSQL_SET_CHARSET_NAME, "utf8");
  const QByteArray host = latin(Settings.Host);
  const QByteArray login = latin(user);
  const QByteArray secret = latin(password);
  const QByteArray database = latin(Settings.Database);
  if (mysql_real_connect(connection_, host.isEmpty() ? nullptr : host.constData(), login.constData(),
                         secret.constData(), database.isEmpty() ? nullptr : database.constData(),
                         static_cast<unsigned int>(Settings.Port), nullptr, 0) == nullptr)
    RaiseConnectionError();
  connected_ = true;
}

void TOrlDbsDataBaseMySQLDAC::SetConnected(bool active, QString& user, QString& password, bool showDialog,
                                           bool silent, bool useStoredLogin) {
  if (IsConnected() == active) return;
  QueryCache().Clear();
  if (!active) {
    closeConnection();
    return;
  }
  LoadConfig();
  SetConnectFailure({});
  QString loginUser = user;
  QString loginPassword = password;
  bool dialog = showDialog;
  bool useNTSecurity = false;
  if (useStoredLogin && GetStoredLogin(loginUser, loginPassword, useNTSecurity)) dialog = false;
  for (;;) {
    if (dialog && !ShowServerLoginDialog(TypeName(), Settings.Host, Settings.Database, loginUser, loginPassword)) return;
    SetLogin(loginUser, loginPassword);
    try {
      ReloadConfig();
      connectOnce(loginUser, loginPassword);
      InnoDBState = 0;
      BytesPerChar = 1;
      Utf8Mode = false;
      ServerVersion = GetServerVariable(QStringLiteral("version"));
      if (!CheckMinimumDbmsVersion(ServerVersion, QString::fromUtf16(kMySQLMinimumVersion))) {
        SetConnectFailure(QStringLiteral("server version %1 is older than %2").arg(ServerVersion, QString::fromUtf16(kMySQLMinimumVersion)));
        closeConnection();
        return;
      }
      Utf8Mode = true;
      for (const char* variable : {"character_set_client", "character_set_connection", "character_set_results"})
        RunDirect(QStringLiteral("SET %1=utf8").arg(QLatin1String(variable)));
      // One mode of the driver's own, whatever the server's global modes (kSessionSqlMode).
      RunDirect(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(kSessionSqlMode)));
      caseSensitiveNames_ = GetServerVariable(QStringLiteral("lower_case_table_names")) == QLatin1String("0");
      BytesPerChar = 3;
      user = loginUser;
      password = loginPassword;
      return;
    } catch (const std::exception& e) {
      closeConnection();
      // Kept for whoever hears that the database stays closed: a login given up after this
      // failure, or none asked for, says nothing about why.
      SetConnectFailure(QString::fromUtf8(e.what()));
      if (silent) return;
      if (dialog) {
        DialogRequest request;
        request.type = mtInformation;
        request.text = TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) + QStringLiteral("\r\n(") +
                       QString::fromUtf8(e.what()) + u')';
        DialogService().ShowMessage(request);
      }
      // A stored login the server refused, or a wrong entry: the user is asked (again).
      dialog = true;
    }
  }
}

bool TOrlDbsDataBaseMySQLDAC::IsConnected() { return connected_ && connection_ != nullptr; }

QString TOrlDbsDataBaseMySQLDAC::ServerAddress() {
  // The client library's own defaults where the settings leave them open.
  return (Settings.Host.isEmpty() ? QStringLiteral("localhost") : Settings.Host) + u':' + QString::number(Settings.Port);
}

QList<QByteArrayList> TOrlDbsDataBaseMySQLDAC::RunDirect(const QString& sql, QByteArrayList* columns) {
  if (!IsConnected()) throw VQDBException(QStringLiteral("MySQL-Database is not connected"), TypeName(), 0);
  const QByteArray text = sql.toUtf8();
  static const QRegularExpression namesChange(QStringLiteral("^\\s*(create|drop|rename)\\s+table\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
  if (tableSpellingsRead_ && namesChange.match(sql).hasMatch()) tableSpellingsRead_ = false;
  ++statementCount_;
  if (mysql_real_query(connection_, text.constData(), static_cast<unsigned long>(text.size())) != 0)
    RaiseConnectionError();
  QList<QByteArrayList> rows;
  MYSQL_RES* result = mysql_store_result(connection_);
  if (result == nullptr) {
    if (mysql_field_count(connection_) != 0) RaiseConnectionError();
    return rows;
  }
  const unsigned int count = mysql_num_fields(result);
  if (columns != nullptr) {
    columns->clear();
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (unsigned int i = 0; i < count; ++i) *columns << QByteArray(fields[i].name, int(fields[i].name_length));
  }
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    QByteArrayList values;
    for (unsigned int i = 0; i < count; ++i)
      values << (row[i] != nullptr ? QByteArray(row[i], qsizetype(lengths[i])) : QByteArray());
    rows << values;
  }
  mysql_free_result(result);
  return rows;
}

QByteArray TOrlDbsDataBaseMySQLDAC::EscapeString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (connection_ == nullptr) {
    QByteArray escaped = bytes;
    escaped.replace("\\", "\\\\").replace("'", "\\'");
    return escaped;
  }
  QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
  const unsigned long length =
      mysql_real_escape_string(connection_, escaped.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
  escaped.truncate(qsizetype(length));
  return escaped;
}

QString TOrlDbsDataBaseMySQLDAC::GetServerVariable(const QString& name) {
  if (!IsConnected()) return {};
  try {
    QByteArrayList columns;
    const QList<QByteArrayList> rows =
        RunDirect(QStringLiteral("SHOW VARIABLES LIKE '%1'").arg(QString::fromUtf8(EscapeString(name))), &columns);
    const int value = int(columns.indexOf("Value"));
    if (rows.isEmpty() || value < 0) return {};
    return QString::fromUtf8(rows.first().at(value));
  } catch (const std::exception&) {
    return {};
  }
}

// ---- Values at the wire -----------------------------------------------------------------------

// The connection runs in utf8: pstUTF8String and pstWideString texts go as their UTF-8 bytes,
// pstString texts as what Windows-1252 holds of them, in UTF-8.
QByteArray TOrlDbsDataBaseMySQLDAC::ToWire(const QString& value) {
  if (PersistStringType() == pstString) return EncodeValue(value).toUtf8();
  if (BlankForEmpty && value.isEmpty()) return QByteArrayLiteral(" ");
  return value.toUtf8();
}

QString TOrlDbsDataBaseMySQLDAC::FromWire(QByteArrayView bytes) {
  QString text = QString::fromUtf8(bytes);
  if (BlankForEmpty && text == QStringLiteral(" ")) text.clear();
  return text;
}

// A full read passes one record row after row: its values are overwritten in place, so that a
// row of ASCII texts costs no allocation (a new text per value and row made the read's time
// depend on the allocator and the caches, which a busy machine shares). Other texts are decoded
// as FromWire does.
void TOrlDbsDataBaseMySQLDAC::FromWireInto(QByteArrayView bytes, QString& text) {
  const qsizetype size = bytes.size();
  const char* data = bytes.data();
  bool ascii = size > 0;
  for (qsizetype i = 0; ascii && i < size; ++i) ascii = static_cast<unsigned char>(data[i]) < 0x80;
  if (!ascii) {
    text = FromWire(bytes);
    return;
  }
  if (BlankForEmpty && size == 1 && data[0] == ' ') {
    text.clear();
    return;
  }
  text.resize(size);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < size; ++i) out[i] = char16_t(static_cast<unsigned char>(data[i]));
}

QString TOrlDbsDataBaseMySQLDAC::GetFieldValue(const DbQuery& query, int index) {
  if (const auto* mine = dynamic_cast<const TMySQLDACAbfrageObjekt*>(&query)) return FromWire(mine->fieldView(index));
  return FromWire(query.fieldBytes(index));
}

QString TOrlDbsDataBaseMySQLDAC::EscapeLikePattern(const QString& value) {
  QString escaped = value;
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  return TOrlDbsDataBaseSQL::EscapeLikePattern(escaped);
}

QString TOrlDbsDataBaseMySQLDAC::GetPhysicalTableName(const QString& name) {
  const QString physical = TOrlDbsDataBaseSQL::GetPhysicalTableName(name);
  checkIdentifier(physical, TypeName());
  return serverSpelling(physical);
}

// This driver names its tables in lower case; a server that tells cases apart may hold one in
// another spelling (made by hand, or copied from a server that does not tell them apart), which
// the lower-case name would not find. A table of the lower-case name is ours; of two other
// spellings neither can be told to be the one meant.
QString TOrlDbsDataBaseMySQLDAC::serverSpelling(const QString& physical) {
  if (!caseSensitiveNames_ || !IsConnected()) return physical;
  if (!tableSpellingsRead_) {
    tableSpellings_.clear();
    for (const QByteArrayList& row : RunDirect(QStringLiteral("SHOW TABLES")))
      if (!row.isEmpty()) tableSpellings_.insert(QString::fromUtf8(row.first()).toLower(), QString::fromUtf8(row.first()));
    tableSpellingsRead_ = true;
  }
  const QStringList spellings = tableSpellings_.values(physical.toLower());
  if (spellings.isEmpty() || spellings.contains(physical)) return physical;
  if (spellings.size() == 1) return spellings.first();
  QStringList sorted = spellings;
  sorted.sort();
  throw VQDBException(TranslateWide(QStringLiteral("!!Der Server unterscheidet Groß- und Kleinschreibung der Tabellennamen und hat die "
                                                   "Tabelle in mehreren Schreibweisen; es ist nicht zu erkennen, welche gemeint ist:")) +
                          u' ' + sorted.join(QStringLiteral(", ")),
                      TypeName(), 0);
}

QString TOrlDbsDataBaseMySQLDAC::GetPhysicalFieldName(const QString& name) {
  const QString physical = TOrlDbsDataBaseSQL::GetPhysicalFieldName(name);
  checkIdentifier(physical, TypeName());
  return physical;
}

// ---- Statement objects ------------------------------------------------------------------------

TMySQLDACAbfrageObjekt* TOrlDbsDataBaseMySQLDAC::GetQuery(const QString& sql) {
  QByteArray serverSql;
  QStringList names;
  TMySQLDACAbfrageObjekt::ConvertMarkers(sql, serverSql, names);
  return GetConvertedQuery(sql, serverSql, names);
}

TMySQLDACAbfrageObjekt* TOrlDbsDataBaseMySQLDAC::GetConvertedQuery(const QString& sql, const QByteArray& serverSql,
                                                                  const QStringList& names) {
  // The cache keys statements by the text the server gets: block inserts of other rows are the
  // same statement.
  TMySQLDACAbfrageObjekt* query = nullptr;
  if (DbQuery* cached = QueryCache().Find(QString::fromUtf8(serverSql))) {
    query = static_cast<TMySQLDACAbfrageObjekt*>(QueryCache().Remove(cached).release());
    query->Filter = nullptr;
    query->TableName.clear();
  } else {
    query = new TMySQLDACAbfrageObjekt(*this, QString());
  }
  query->SetConverted(sql, serverSql, names);
  return query;
}

void TOrlDbsDataBaseMySQLDAC::CacheQuery(TMySQLDACAbfrageObjekt* query) {
  if (query == nullptr) return;
  std::unique_ptr<TMySQLDACAbfrageObjekt> owned(query);
  owned->Close();
  // A select query keeps its select and filter: it is not reused for another.
  if (dynamic_cast<TMySQLDACSqlAbfrageObjekt*>(query) != nullptr) return;
  const QString key = QString::fromUtf8(owned->ServerSql());
  QueryCache().Add(std::move(owned), key);
}

DbQuery* TOrlDbsDataBaseMySQLDAC::handOut(TMySQLDACAbfrageObjekt* query) {
  return AdoptQuery(std::unique_ptr<DbQuery>(query));
}

TMySQLDACAbfrageObjekt& TOrlDbsDataBaseMySQLDAC::checked(DbQuery* query) const {
  // Every row of a read passes here several times: the exact type is the cheap common case.
  if (query != nullptr && typeid(*query) == typeid(TMySQLDACAbfrageObjekt))
    return *static_cast<TMySQLDACAbfrageObjekt*>(query);
  auto* mine = dynamic_cast<TMySQLDACAbfrageObjekt*>(query);
  if (mine == nullptr) throw VQException(QStringLiteral("TOrlDbsDataBaseMySQLDAC: not a query of this driver"));
  return *mine;
}

void TOrlDbsDataBaseMySQLDAC::BindKeyParams(TMySQLDACAbfrageObjekt& query, const QStringList& values, bool likeMode) {
  // A like pattern comes in its stored form (EscapeLikePattern encodes): it goes to the wire as
  // the values it is compared with do, or a character beyond ASCII would match nothing.
  for (int i = 0; i < values.size(); ++i)
    query.SetParam(QStringLiteral("Param") + QString::number(i),
                   ToWire(likeMode ? DecodeValue(EscapeLikePattern(values.at(i))) : values.at(i)));
}

// ---- Small operations -------------------------------------------------------------------------

quint8 TOrlDbsDataBaseMySQLDAC::GetCapabilities() {
  quint8 capabilities = TOrlDbsDataBaseSQL::GetCapabilities() | 0x04;
  if (BytesPerChar == 1) capabilities &= quint8(~dcUnicodeTables);
  return capabilities;
}

bool TOrlDbsDataBaseMySQLDAC::IsUnicodeTable(const QString&) { return BytesPerChar > 1; }

qint32 TOrlDbsDataBaseMySQLDAC::GetMaxBlobSize() {
  bool ok = false;
  qint64 packet = GetServerVariable(QStringLiteral("max_allowed_packet")).toLongLong(&ok);
  if (!ok) packet = 1023999;
  return qint32(qMin<qint64>(packet, 0x7fffffff) - 100000);
}

qint32 TOrlDbsDataBaseMySQLDAC::GetSizeLimit(quint8 kind) {
  if (kind == 0) return 1024;
  if (kind == 1) return 450;
  return -1;
}

bool TOrlDbsDataBaseMySQLDAC::IsSameDatabase(TOrlDbsDataBase* other) {
  auto* mysql = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(other);
  return mysql != nullptr && mysql->Settings.Host == Settings.Host && mysql->Settings.Database == Settings.Database &&
         mysql->Settings.Port == Settings.Port;
}

bool TOrlDbsDataBaseMySQLDAC::TableExists(const QString& table) {
  for (const QByteArrayList& row : RunDirect(QStringLiteral("SHOW TABLES")))
    if (!row.isEmpty() && QString::fromUtf8(row.first()).compare(table, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// ---- Transactions -----------------------------------------------------------------------------

void TOrlDbsDataBaseMySQLDAC::BeginTransaction() {
  ResetTransactionRows();
  RunDirect(QStringLiteral("START TRANSACTION"));
  inTransaction_ = true;
}

void TOrlDbsDataBaseMySQLDAC::Commit() {
  ResetTransactionRows();
  inTransaction_ = false;
  RunDirect(QStringLiteral("COMMIT"));
}

void TOrlDbsDataBaseMySQLDAC::Rollback() {
  ResetTransactionRows();
  inTransaction_ = false;
  RunDirect(QStringLiteral("ROLLBACK"));
}

bool TOrlDbsDataBaseMySQLDAC::InTransaction() { return inTransaction_; }

// ---- Structure --------------------------------------------------------------------------------

void TOrlDbsDataBaseMySQLDAC::ReadFieldInfos(const QString& table) {
  try {
    const QString physical = GetPhysicalTableName(table);
    // The collations of the table's columns in this database only: a table of the same name in
    // another database of the server must not lend its columns.
    QHash<QString, QString> collations;
    for (const QByteArrayList& row :
         RunDirect(QStringLiteral("SELECT COLUMN_NAME, COLLATION_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE (TABLE_NAME = "
                                  "'%1') and (TABLE_SCHEMA = DATABASE())")
                       .arg(QString::fromUtf8(EscapeString(physical)))))
      collations.insert(QString::fromUtf8(row.value(0)).toUpper(), QString::fromUtf8(row.value(1)).toLower());
    const QByteArray sql = (QStringLiteral("select * from ") + physical + QStringLiteral(" WHERE 1=2")).toUtf8();
    ++statementCount_;
    if (mysql_real_query(connection_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) return;
    MYSQL_RES* result = mysql_store_result(connection_);
    if (result == nullptr) return;
    const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
    const TOrlDataBaseTable* described = description->FindTable(table);
    const unsigned int count = mysql_num_fields(result);
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (unsigned int i = 0; i < count; ++i) {
      const MYSQL_FIELD& field = fields[i];
      const QString column = QString::fromUtf8(field.name, int(field.name_length)).toUpper();
      quint8 kind = dtString;
      qint32 length = 0;
      switch (field.type) {
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
          length = qint32(field.length);
          break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
          kind = field.charsetnr == 63 ? dtBlob : dtMemo;
          length = kind == dtMemo ? 1000000000 : 0;
          break;
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
          kind = dtInteger;
          break;
        default:
          break;
      }
      // A Boolean is a varchar(1): one character, whatever the bytes a character takes.
      const TOrlDataBaseField* describedField = described != nullptr ? described->FindField(column) : nullptr;
      if (kind == dtString && describedField != nullptr && describedField->DataType() == dtBoolean &&
          length / qMax(1, BytesPerChar) == 1) {
        kind = dtBoolean;
        length = 1;
      }
      const quint8 caseFlag = collations.value(column).contains(QStringLiteral("_ci")) ? 1 : 0;
      FieldInfos().SetInfo(table + u'.' + column, kind, length, caseFlag);
    }
    mysql_free_result(result);
  } catch (const std::exception&) {
    // The structure stays unknown: the callers see no column information.
  }
}

bool TOrlDbsDataBaseMySQLDAC::GetFieldInfo(const QString& table, const QString& field, quint8& dataType,
                                           qint32& length, quint8& caseFlag, bool unicode) {
  if (!TOrlDbsDataBaseSQL::GetFieldInfo(table, field, dataType, length, caseFlag, unicode)) return false;
  if (unicode && dataType == dtString) length /= qMax(1, BytesPerChar);
  return true;
}

namespace {

// The rows of "SHOW INDEX FROM": (key name, column name) in the server's order.
QList<std::pair<QString, QString>> indexRows(TOrlDbsDataBaseMySQLDAC& driver, const QString& physical) {
  QByteArrayList columns;
  const QList<QByteArrayList> rows = driver.RunDirect(QStringLiteral("SHOW INDEX FROM ") + physical, &columns);
  // The server answers "Key_name"; the names are compared without regard to case.
  int key = -1;
  int column = -1;
  for (int i = 0; i < columns.size(); ++i) {
    if (columns.at(i).compare("Key_Name", Qt::CaseInsensitive) == 0) key = i;
    if (columns.at(i).compare("Column_name", Qt::CaseInsensitive) == 0) column = i;
  }
  QList<std::pair<QString, QString>> result;
  if (key < 0 || column < 0) return result;
  for (const QByteArrayList& row : rows) result.append({QString::fromUtf8(row.at(key)), QString::fromUtf8(row.at(column))});
  return result;
}

}  // namespace

bool TOrlDbsDataBaseMySQLDAC::GetIndexNames(const QString& table, QStringList& list) {
  for (const auto& [key, column] : indexRows(*this, GetPhysicalTableName(table)))
    if (!list.contains(key)) list << key;
  return true;
}

bool TOrlDbsDataBaseMySQLDAC::GetIndexFields(const QString& table, QStringList& list) {
  QStringList keys;
  QStringList fields;
  for (const auto& [key, column] : indexRows(*this, GetPhysicalTableName(table))) {
    const qsizetype at = keys.indexOf(key);
    if (at < 0) {
      keys << key;
      fields << column;
    } else {
      fields[at] += u',' + column;
    }
  }
  list << fields;
  return true;
}

QString TOrlDbsDataBaseMySQLDAC::BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber,
                                                     const QString& prefix) {
  // Index names belong to their table in MySQL: the prefixed copy's indexes get their final names
  // at once, and a replace needs no renaming.
  const TOrlDataBaseIndex& index = *table.GetAnyIndex(indexNumber);
  return (index.Unique ? QStringLiteral("create unique index ") : QStringLiteral("create index ")) +
         GetPhysicalTableName(table.Name) + QString::number(indexNumber) + QStringLiteral(" on ") +
         GetPhysicalTableName(prefix + table.Name) + QStringLiteral(" (") + FieldListToSql(index.FieldNames) + u')';
}

namespace {

QString columnDefinition(const TOrlDataBaseField& field) {
  const QString collation = (field.Flags & ffCaseInsensitive) != 0
                                ? QStringLiteral("CHARACTER SET utf8 COLLATE utf8_unicode_ci")
                                : QStringLiteral("CHARACTER SET utf8 COLLATE utf8_bin");
  switch (field.DataType()) {
    case dtMemo:
    case dtZusatzgrafik:
    case dtAufzaehlungsliste:
      return QStringLiteral("longtext ") + collation;
    case dtBlob:
      return QStringLiteral("longblob");
    case dtBoolean:
      return QStringLiteral("varchar(1) ") + collation + QStringLiteral(" not null default '0'");
    case dtInteger:
      return QStringLiteral("int not null default 0");
    default:
      return QStringLiteral("varchar(%1) ").arg(field.Length()) + collation + QStringLiteral(" not null default ''");
  }
}

// The bytes a row of the table takes towards the server's row limit of 65535 bytes: three per
// character of a varchar and its length bytes, four per integer, the pointer of a large column.
qint64 rowBytes(const TOrlDataBaseTable& table) {
  qint64 sum = 0;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    switch (field.DataType()) {
      case dtMemo:
      case dtZusatzgrafik:
      case dtAufzaehlungsliste:
      case dtBlob:
        sum += 12;
        break;
      case dtInteger:
        sum += 4;
        break;
      case dtBoolean:
        sum += 4;
        break;
      default: {
        const qint64 bytes = qint64(field.Length()) * 3;
        sum += bytes + (bytes > 255 ? 2 : 1);
      }
    }
  }
  return sum;
}

}  // namespace

void TOrlDbsDataBaseMySQLDAC::CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                                          QStringList* script, const QString& prefix, double) {
  const QString name = GetPhysicalTableName(prefix + table.Name);
  // The lengths are checked before anything is dropped, also when the caller keeps no messages:
  // a create the server would refuse must not cost the table it replaces.
  QStringList ownMessages;
  QStringList& checks = messages != nullptr ? *messages : ownMessages;
  const qsizetype before = checks.size();
  CheckFieldLengths(table, BytesPerChar > 1 ? kLargestVarcharUtf8 : 65532, 0, 0, &checks);
  if (rowBytes(table) > kRowBytes)
    checks.append(QStringLiteral("Die maximale Länge einer Datenbankzeile von %1 wird für die Tabelle %2 überschritten")
                      .arg(kRowBytes)
                      .arg(table.GetCaption()));
  // Only what this table added stops it: the list may hold the notes of earlier tables.
  if (checks.size() > before) throw VQDBException(checks.mid(before).join(QStringLiteral("\r\n")), TypeName(), 0);

  const auto run = [&](const QStringList& lines) {
    if (scriptOnly) {
      if (script != nullptr) {
        QStringList text = lines;
        text.last() += u';';
        *script << text << QString();
      }
      return;
    }
    RunDirect(lines.join(QStringLiteral("\r\n")));
  };
  if (!scriptOnly) {
    try {
      RunDirect(QStringLiteral("drop table ") + name);
    } catch (const std::exception&) {
    }
  } else {
    run({QStringLiteral("drop table ") + name});
  }
  QStringList lines{QStringLiteral("create table ") + name + QStringLiteral(" (")};
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    checkIdentifier(field.Name(), TypeName());
    lines << (i > 0 ? QStringLiteral(",") : QString()) + field.Name() + u' ' + columnDefinition(field);
  }
  QString primary;
  PrimaryKeyClause(table, primary);
  if (!primary.isEmpty()) lines << primary;
  lines << QStringLiteral(")");
  if (Settings.SupportTransactions) {
    if (HasInnoDBTransactions()) {
      lines << (CompareVersions(ServerVersion, QStringLiteral("5.6.0")) <= 0
                    ? QStringLiteral("engine = InnoDB")
                    : QStringLiteral("engine = InnoDB, ROW_FORMAT=DYNAMIC"));
    } else if (messages != nullptr) {
      messages->append(name + QStringLiteral(": ") +
                       TranslateWide(QStringLiteral("!!Datenbank unterstützt keine Transaktionstabellen")));
    }
  }
  lines << QStringLiteral("CHARACTER SET utf8 COLLATE utf8_bin");
  // A copy says so itself: its name alone may be an administrator's table's.
  if (!prefix.isEmpty())
    lines << QStringLiteral("COMMENT '%1'").arg(QString(QString::fromUtf16(kMySQLCopyComment) + prefix)
                                                     .replace(u'\\', QStringLiteral("\\\\"))
                                                     .replace(u'\'', QStringLiteral("''")));
  // InnoDB's strict mode refuses a table whose longest possible row outgrows half a page, which
  // the catalogue's wide tables of many short texts do (their real rows are far shorter); the
  // server then creates them as older servers did, and a row too large is refused when written.
  const auto strictMode = [&](const char* value) {
    if (scriptOnly) return;
    try {
      RunDirect(QStringLiteral("SET SESSION innodb_strict_mode=") + QLatin1String(value));
    } catch (const std::exception&) {
    }
  };
  strictMode("OFF");
  try {
    run(lines);
  } catch (const VQDBException& e) {
    strictMode("DEFAULT");
    // The server's refusal names no table; a database of many tables needs the name.
    throw VQDBException(name + QStringLiteral(": ") + e.Message(), TypeName(), e.NativeError());
  }
  strictMode("DEFAULT");
  for (int i = 0; i < table.AllIndexCount(); ++i)
    if (!TOrlDataBaseIndex::IsPrimaryIndex(table.GetAnyIndex(i), table)) run({BuildCreateIndexSql(table, i, prefix)});
}

bool TOrlDbsDataBaseMySQLDAC::ReplaceTable(const QString& table, const QString& prefix) {
  const QString target = GetPhysicalTableName(table);
  const QString source = GetPhysicalTableName(prefix + table);
  QueryCache().Clear();
  // One statement swaps both names, so there is no moment without the table, and the old data
  // goes only once the filled copy holds the name. A leftover of an interrupted replace goes
  // first: the table itself was complete then.
  const QString old = (QStringLiteral("orlold_") + target).left(64);
  // Only a leftover of the driver's own: an administrator's table may bear the name.
  if (TableExists(old)) {
    if (!MadeAsCopy(old, QString()))
      throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server has the name of an old copy of the table %2, but the "
                                              "installation did not make it; it stays as it is, and %2 is not replaced until it is "
                                              "removed or renamed.")
                                   .arg(old, target),
                               TypeName(), 0);
    RunDirect(QStringLiteral("drop table if exists ") + old);
  }
  if (TableExists(target)) {
    RunDirect(QStringLiteral("RENAME TABLE ") + target + QStringLiteral(" TO ") + old + QStringLiteral(", ") + source +
              QStringLiteral(" TO ") + target);
    RunDirect(QStringLiteral("drop table if exists ") + old);
  } else {
    RunDirect(QStringLiteral("RENAME TABLE ") + source + QStringLiteral(" TO ") + target);
  }
  return true;
}

void TOrlDbsDataBaseMySQLDAC::DropTable(const QString& table, const QString& prefix) {
  QueryCache().Clear();
  RunDirect(QStringLiteral("drop table if exists ") + GetPhysicalTableName(prefix + table));
}

namespace {

// A column of a table on the server, as information_schema.COLUMNS describes it.
struct ServerColumn {
  QString dataType;    // lower case: "varchar", "int", "longtext"
  QString columnType;  // as the server writes it: "int(11) unsigned"
  // The characters a text column holds at least: its length for varchar and char, its bytes
  // over the widest character of its set for the text types.
  qint64 characters = 0;
  int precision = 0;
  int scale = 0;
  bool isUnsigned = false;
  QString charset;  // lower case; empty for other than texts
  QString collation;
  bool nullable = false;
  // What the administrator gave the column besides its type, which a widening keeps: its default
  // as a clause (" DEFAULT 'general'"; empty: none), and its comment, AUTO_INCREMENT and INVISIBLE.
  QString keptDefault;
  QString keptOptions;

  QString shown() const {
    return columnType + (charset.isEmpty() ? QString() : QStringLiteral(" CHARACTER SET ") + charset) +
           (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
  }
};

enum class ColumnFamily { Text, Integer, Decimal, Float, Binary, Other };

ColumnFamily familyOf(const QString& dataType) {
  static const QStringList texts{"char", "varchar", "tinytext", "text", "mediumtext", "longtext"};
  static const QStringList integers{"tinyint", "smallint", "mediumint", "int", "bigint"};
  static const QStringList binaries{"binary", "varbinary", "tinyblob", "blob", "mediumblob", "longblob"};
  if (texts.contains(dataType)) return ColumnFamily::Text;
  if (integers.contains(dataType)) return ColumnFamily::Integer;
  if (dataType == QLatin1String("decimal")) return ColumnFamily::Decimal;
  if (dataType == QLatin1String("float") || dataType == QLatin1String("double")) return ColumnFamily::Float;
  if (binaries.contains(dataType)) return ColumnFamily::Binary;
  return ColumnFamily::Other;
}

// The character sets that hold every character the described utf8 columns do.
bool holdsUtf8(const QString& charset) {
  static const QStringList full{"utf8", "utf8mb3", "utf8mb4", "ucs2", "utf16", "utf16le", "utf32"};
  return full.contains(charset);
}

// What the layout step does with a column the server has: keep it, widen it to `type` (a text
// type takes a character set), or refuse, since no type holds its values and the described ones.
struct ColumnPlan {
  enum Action { Keep, Widen, Refuse } action = Keep;
  QString type;
  bool text = false;
};

ColumnPlan keep() { return {}; }
ColumnPlan widen(const QString& type, bool text) { return {ColumnPlan::Widen, type, text}; }
ColumnPlan refuse() { return {ColumnPlan::Refuse, {}, false}; }

// Decides by the types alone; a widening that a value of the column still does not survive (an
// unsigned number beyond the signed range, a character the new set lacks) is refused by the
// server in the strict mode of the driver's sessions.
ColumnPlan planColumn(const TOrlDataBaseField& field, const QString& described, const ServerColumn& column) {
  const ColumnFamily family = familyOf(column.dataType);
  const QString type = described.section(u'(', 0, 0);
  const bool fullSet = holdsUtf8(column.charset);
  if (type == QLatin1String("varchar")) {
    const qint64 length = described.section(u'(', 1).section(u')', 0, 0).toLongLong();
    // The program writes whole numbers into this text: a number column that holds every one of
    // its length may stay a number.
    const bool numberText = field.DataType() == dtString && field.LengthType == ltIntegerLen && length <= 18;
    switch (family) {
      case ColumnFamily::Text:
        if (column.characters >= length && fullSet) return keep();
        if (column.characters < length) return widen(QStringLiteral("varchar(%1)").arg(length), true);
        // Long enough, in a smaller set: the same length in the described one.
        return widen(column.dataType.endsWith(QLatin1String("text")) ? QStringLiteral("longtext")
                                                                      : QStringLiteral("varchar(%1)").arg(column.characters),
                     true);
      case ColumnFamily::Integer:
        if (numberText) return !column.isUnsigned && column.precision > length ? keep() : widen(QStringLiteral("bigint"), false);
        // Every whole number has one exact text: the text is made long enough for all of them.
        return widen(QStringLiteral("varchar(%1)").arg(std::max<qint64>(length, column.precision + 1)), true);
      case ColumnFamily::Decimal:
        if (numberText && column.scale == 0 && !column.isUnsigned && column.precision > length) return keep();
        return widen(QStringLiteral("varchar(%1)").arg(std::max<qint64>(length, column.precision + 2)), true);
      default:
        return refuse();
    }
  }
  if (type == QLatin1String("longtext")) {
    if (family == ColumnFamily::Text)
      return column.dataType == QLatin1String("longtext") && fullSet ? keep() : widen(QStringLiteral("longtext"), true);
    if (family == ColumnFamily::Integer || family == ColumnFamily::Decimal) return widen(QStringLiteral("longtext"), true);
    return refuse();
  }
  if (type == QLatin1String("longblob")) {
    if (family != ColumnFamily::Binary) return refuse();
    return column.dataType == QLatin1String("longblob") ? keep() : widen(QStringLiteral("longblob"), false);
  }
  // A whole number of the int range.
  switch (family) {
    case ColumnFamily::Integer:
      if (!column.isUnsigned && column.precision >= 10) return keep();
      return widen(column.precision <= 8 ? QStringLiteral("int") : QStringLiteral("bigint"), false);
    case ColumnFamily::Decimal:
      if (!column.isUnsigned && column.precision - column.scale >= 10) return keep();
      return widen(QStringLiteral("decimal(%1,%2)").arg(std::max(column.precision - column.scale, 10) + column.scale).arg(column.scale),
                   false);
    case ColumnFamily::Float:
      // A float's value read as a double is another text.
      return column.dataType == QLatin1String("double") ? keep() : refuse();
    case ColumnFamily::Text:
      // Every whole number of the range is a text of at most 11 characters of any set.
      if (column.characters >= 11) return keep();
      return widen(QStringLiteral("varchar(11)"), true);
    default:
      return refuse();
  }
}

// The definition a widened column gets: the new type, the column's character set and collation
// where its set holds more than the described one, NULL where the column or the description allows
// it, the column's default (else the described one), comment and options.
QString widenedDefinition(const ColumnPlan& plan, const ServerColumn& column, const QString& described) {
  QString definition = plan.type;
  if (plan.text) {
    const qsizetype set = described.indexOf(QLatin1String("CHARACTER SET "));
    const QString describedSet =
        set >= 0 ? described.mid(set).section(u' ', 0, 4) : QStringLiteral("CHARACTER SET utf8 COLLATE utf8_bin");
    definition += u' ' + (holdsUtf8(column.charset) && !column.collation.isEmpty()
                              ? QStringLiteral("CHARACTER SET %1 COLLATE %2").arg(column.charset, column.collation)
                              : describedSet);
  }
  const bool nullable = column.nullable || !described.contains(QLatin1String("not null"));
  definition += nullable ? QStringLiteral(" null") : QStringLiteral(" not null");
  const qsizetype fallback = described.indexOf(QLatin1String(" default "));
  if (!column.keptDefault.isEmpty()) {
    definition += column.keptDefault;
  } else if (fallback >= 0) {
    const bool number = familyOf(plan.type.section(u'(', 0, 0)) != ColumnFamily::Text;
    definition += number ? QStringLiteral(" default 0") : described.mid(fallback);
  }
  return definition + column.keptOptions;
}

// The server's error when a statement waited for a lock longer than the session allows.
constexpr qint64 kLockWaitTimeout = ER_LOCK_WAIT_TIMEOUT;

// The server's data errors: a value that the changed column would not hold as it is.
bool isValueError(qint64 code) {
  // Data truncated, out of range, invalid use of NULL, incorrect value, data too long,
  // truncated wrong value.
  for (const qint64 value : {1265, 1264, 1138, 1366, 1406, 1292, 1048})
    if (code == value) return true;
  return false;
}

// The server's errors that say nothing about the table: the connection ended or was killed, the
// statement was interrupted, a lock was not granted, the server ran short of room. A rerun meets
// the table as it was and changes it.
bool isPassingError(qint64 code) {
  if (code == 0 || code >= 2000) return true;  // not connected; the client library's errors
  if (code >= ER_NET_PACKET_TOO_LARGE && code <= ER_NET_WRITE_INTERRUPTED) return true;
  for (const qint64 value : {ER_CON_COUNT_ERROR, ER_SERVER_SHUTDOWN, ER_LOCK_WAIT_TIMEOUT, ER_LOCK_DEADLOCK, ER_QUERY_INTERRUPTED,
                             ER_CONNECTION_KILLED, ER_STATEMENT_TIMEOUT, ER_DISK_FULL, ER_OUTOFMEMORY, ER_OUT_OF_SORTMEMORY,
                             ER_OUT_OF_RESOURCES, ER_RECORD_FILE_FULL})
    if (code == value) return true;
  return false;
}

// The refusal of a table's layout: the columns, each with what the server holds and what the new
// version needs, the server's reason where it gave one, and what the administrator must change
// before a run can go on: the values that do not fit (a value error), else what the server names.
QString layoutRefusalText(const QString& table, const QStringList& columns, const QString& reason, bool valueError) {
  QStringList lines{valueError ? TranslateWide(QStringLiteral("!!Eine Benutzertabelle auf dem Server kann nicht an die neue Version "
                                                              "angepasst werden, ohne Werte zu ändern:"))
                               : TranslateWide(QStringLiteral("!!Der Server lehnt es ab, eine Benutzertabelle an die neue Version "
                                                              "anzupassen:"))};
  for (const QString& column : columns) lines << table + u'.' + column;
  if (!reason.isEmpty()) lines << u'(' + reason + u')';
  lines << (valueError ? TranslateWide(QStringLiteral("!!Ändern Sie die Spalte auf dem Server so, dass sie jeden ihrer Werte und jeden "
                                                      "Wert der neuen Version hält, oder passen Sie die Werte an, die nicht passen; erst "
                                                      "dann kann die Installation den Katalog kopieren."))
                       : TranslateWide(QStringLiteral("!!Beseitigen Sie auf dem Server, was er als Grund nennt (etwa einen Fremdschlüssel "
                                                      "über der Spalte, eine zu lange Zeile oder ein fehlendes Recht), oder geben Sie der "
                                                      "Spalte selbst die Form, die die neue Version braucht; erst dann kann die "
                                                      "Installation den Katalog kopieren.")));
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

bool TOrlDbsDataBaseMySQLDAC::AdaptTableLayout(const TOrlDataBaseTable& table, int waitMs, QStringList& changes) {
  changes.clear();
  const QString name = GetPhysicalTableName(table.Name);
  // MariaDB gives a column's default as an expression (a text quoted, NULL as such), MySQL as the
  // bare value.
  const bool expressionDefaults = ServerVersion.contains(QLatin1String("mariadb"), Qt::CaseInsensitive);
  QHash<QString, ServerColumn> columns;
  for (const QByteArrayList& row :
       RunDirect(QStringLiteral("SELECT c.COLUMN_NAME, c.DATA_TYPE, c.COLUMN_TYPE, c.CHARACTER_MAXIMUM_LENGTH, "
                                "c.CHARACTER_OCTET_LENGTH, c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.CHARACTER_SET_NAME, "
                                "c.COLLATION_NAME, c.IS_NULLABLE, s.MAXLEN, c.COLUMN_DEFAULT IS NULL, c.COLUMN_DEFAULT, "
                                "c.COLUMN_COMMENT, c.EXTRA FROM INFORMATION_SCHEMA.COLUMNS c LEFT JOIN "
                                "INFORMATION_SCHEMA.CHARACTER_SETS s ON s.CHARACTER_SET_NAME = c.CHARACTER_SET_NAME WHERE "
                                "(c.TABLE_SCHEMA = DATABASE()) and (c.TABLE_NAME = '%1')")
                     .arg(QString::fromUtf8(EscapeString(name))))) {
    ServerColumn column;
    column.dataType = QString::fromUtf8(row.value(1)).toLower();
    column.columnType = QString::fromUtf8(row.value(2)).toLower();
    const qint64 widest = std::max<qint64>(row.value(10).toLongLong(), 1);
    column.characters = column.dataType.endsWith(QLatin1String("text")) ? row.value(4).toLongLong() / widest : row.value(3).toLongLong();
    column.precision = row.value(5).toInt();
    column.scale = row.value(6).toInt();
    column.isUnsigned = column.columnType.contains(QLatin1String("unsigned"));
    column.charset = QString::fromUtf8(row.value(7)).toLower();
    column.collation = QString::fromUtf8(row.value(8)).toLower();
    column.nullable = row.value(9) == "YES";
    if (row.value(11) != "1") {
      const QString value = QString::fromUtf8(row.value(12));
      static const QRegularExpression literal(QStringLiteral("^('.*'|NULL|-?[0-9.]+)$"), QRegularExpression::DotMatchesEverythingOption);
      if (!expressionDefaults)
        column.keptDefault = QStringLiteral(" DEFAULT '%1'").arg(QString::fromUtf8(EscapeString(value)));
      else
        column.keptDefault = literal.match(value).hasMatch() ? QStringLiteral(" DEFAULT ") + value : QStringLiteral(" DEFAULT (%1)").arg(value);
    }
    if (!row.value(13).isEmpty())
      column.keptOptions += QStringLiteral(" COMMENT '%1'").arg(QString::fromUtf8(EscapeString(QString::fromUtf8(row.value(13)))));
    const QByteArray extra = row.value(14).toLower();
    if (extra.contains("auto_increment")) column.keptOptions += QStringLiteral(" AUTO_INCREMENT");
    if (extra.contains("invisible")) column.keptOptions += QStringLiteral(" INVISIBLE");
    columns.insert(QString::fromUtf8(row.value(0)).toUpper(), column);
  }
  QStringList clauses;
  QStringList made;
  // Each changed column with what the server holds and what the new version needs.
  QStringList changed;
  bool widens = false;
  QStringList refused;
  const QString onServer = TranslateWide(QStringLiteral("!!auf dem Server"));
  const QString needed = TranslateWide(QStringLiteral("!!die neue Version braucht"));
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    const QString definition = columnDefinition(field);
    const QString described = definition.section(u' ', 0, 0);
    const auto column = columns.constFind(field.Name().toUpper());
    if (column == columns.constEnd()) {
      clauses << QStringLiteral("ADD COLUMN ") + field.Name() + u' ' + definition;
      made << field.Name() + QStringLiteral(": added as ") + described;
      changed << field.Name() + QStringLiteral(": ") + onServer + QStringLiteral(" -, ") + needed + u' ' + definition;
      continue;
    }
    const ColumnPlan plan = planColumn(field, described, *column);
    const QString held = field.Name() + QStringLiteral(": ") + onServer + u' ' + column->shown() + QStringLiteral(", ") + needed + u' ' +
                         definition;
    if (plan.action == ColumnPlan::Refuse) {
      refused << held;
    } else if (plan.action == ColumnPlan::Widen) {
      clauses << QStringLiteral("MODIFY COLUMN ") + field.Name() + u' ' + widenedDefinition(plan, *column, definition);
      made << field.Name() + QStringLiteral(": ") + column->columnType + QStringLiteral(" to ") + plan.type;
      changed << held;
      widens = true;
    }
  }
  if (!refused.isEmpty()) throw EOrlDbsLayoutRefused(layoutRefusalText(table.Name, refused, {}, true), TypeName(), 0);
  if (clauses.isEmpty()) return true;
  QueryCache().Clear();
  // The change waits for the readers of the table, and every later reader waits behind it: the
  // wait is bounded so that others wait no longer either.
  if (waitMs >= 0) setLockWait(int((waitMs + 999) / 1000));
  try {
    RunDirect(QStringLiteral("ALTER TABLE ") + name + u' ' + clauses.join(QStringLiteral(", ")));
  } catch (const VQDBException& e) {
    try {
      if (waitMs >= 0) setLockWait(-1);
    } catch (const VQDBException&) {
      // The change's own failure is the one to tell.
    }
    const qint64 code = e.NativeError();
    if (code == kLockWaitTimeout && waitMs >= 0) return false;
    if (isPassingError(code)) throw;
    // The session is strict: the server refused the change rather than alter a value, or refused
    // it for what the table is; either way the table is as it was, and stays so for a rerun.
    const bool valueError = widens && isValueError(code);
    throw EOrlDbsLayoutRefused(layoutRefusalText(table.Name, changed, QStringLiteral("ERROR %1: %2").arg(code).arg(e.Message()), valueError),
                               TypeName(), code);
  }
  if (waitMs >= 0) setLockWait(-1);
  changes = made;
  return true;
}

bool TOrlDbsDataBaseMySQLDAC::ListTables(QStringList& tables) {
  tables.clear();
  for (const QByteArrayList& row : RunDirect(QStringLiteral("SHOW TABLES")))
    if (!row.isEmpty()) tables << QString::fromUtf8(row.first());
  return true;
}

namespace {

// The longest wait_timeout the server takes: a year.
constexpr int kLongestIdleSeconds = 31536000;

}  // namespace

QString TOrlDbsDataBaseMySQLDAC::serverLockName(const QString& name) {
  // The server's locks are the server's, not a database's: the name takes the database's along.
  // The server refuses a name of more than 64 characters; a longer one keeps its beginning and
  // a digest of the whole, so that databases of similar long names never share a lock.
  const QString full = QStringLiteral("CONCAT('%1.', DATABASE())").arg(QString::fromUtf8(EscapeString(name)));
  return QStringLiteral("IF(CHAR_LENGTH(%1) <= 64, %1, CONCAT(LEFT(%1, 23), '.', SHA1(%1)))").arg(full);
}

bool TOrlDbsDataBaseMySQLDAC::TakeServerLock(const QString& name, int waitMs) {
  // The server takes the wait in seconds, fractions included.
  const QList<QByteArrayList> rows = RunDirect(QStringLiteral("SELECT GET_LOCK(%1, %2)")
                                                   .arg(serverLockName(name))
                                                   .arg(double(std::max(waitMs, 0)) / 1000.0, 0, 'f', 3));
  if (rows.isEmpty() || rows.first().value(0) != "1") return false;
  // The lock goes with the connection, and the server ends a connection idle for longer than its
  // wait_timeout, however long the work the lock guards runs on other connections: this one
  // stays as long as the server lets any.
  RunDirect(QStringLiteral("SET SESSION wait_timeout = %1").arg(kLongestIdleSeconds));
  return true;
}

bool TOrlDbsDataBaseMySQLDAC::HoldsServerLock(const QString& name) {
  if (!IsConnected()) return false;
  try {
    const QList<QByteArrayList> rows = RunDirect(QStringLiteral("SELECT IS_USED_LOCK(%1) = CONNECTION_ID()").arg(serverLockName(name)));
    return !rows.isEmpty() && rows.first().value(0) == "1";
  } catch (const VQDBException&) {
    // A connection the server ended holds nothing.
    return false;
  }
}

void TOrlDbsDataBaseMySQLDAC::setLockWait(int seconds) {
  RunDirect(seconds < 0 ? QStringLiteral("SET SESSION lock_wait_timeout = DEFAULT")
                        : QStringLiteral("SET SESSION lock_wait_timeout = %1").arg(seconds));
}

QStringList TOrlDbsDataBaseMySQLDAC::TablesInUse(const QStringList& tables) {
  QStringList inUse;
  // A write lock that is not granted at once: a try that waits not at all queues no reader
  // behind it. Changes nothing.
  setLockWait(0);
  try {
    for (const QString& table : tables) {
      const QString name = GetPhysicalTableName(table);
      if (!TableExists(name)) continue;
      try {
        RunDirect(QStringLiteral("LOCK TABLES ") + name + QStringLiteral(" WRITE"));
        RunDirect(QStringLiteral("UNLOCK TABLES"));
      } catch (const VQDBException& e) {
        if (e.NativeError() != kLockWaitTimeout) throw;
        inUse << table;
      }
    }
  } catch (const VQDBException&) {
    // Without the right to lock tables the server cannot tell.
  }
  setLockWait(-1);
  return inUse;
}

QString TOrlDbsDataBaseMySQLDAC::DatabaseName() { return Settings.Database; }

void TOrlDbsDataBaseMySQLDAC::GetDatabaseInfo(QStringList& list) {
  TOrlDbsDataBaseSQL::GetDatabaseInfo(list);
  list << QStringLiteral("version=") + ServerVersion;
  list << QStringLiteral("have_innodb=") + (HasInnoDBTransactions() ? QStringLiteral("True") : QStringLiteral("False"));
  list << QStringLiteral("all tables are Unicode= ") +
              TranslateWide(AllTablesUnicode() ? QStringLiteral("!!Ja") : QStringLiteral("!!Nein"));
}

bool TOrlDbsDataBaseMySQLDAC::HasInnoDBTransactions() {
  if (InnoDBState != 0) return InnoDBState == 1;
  InnoDBState = 2;
  if (CompareVersions(ServerVersion, QStringLiteral("5.6.0")) > 0) {
    try {
      const QList<QByteArrayList> rows =
          RunDirect(QStringLiteral("select TRANSACTIONS from INFORMATION_SCHEMA.ENGINES where ENGINE = 'InnoDB'"));
      if (!rows.isEmpty() && rows.first().value(0) == "YES") InnoDBState = 1;
    } catch (const std::exception&) {
    }
  } else if (GetServerVariable(QStringLiteral("have_innodb")) == QStringLiteral("YES")) {
    InnoDBState = 1;
  }
  return InnoDBState == 1;
}

bool TOrlDbsDataBaseMySQLDAC::AllTablesUnicode() {
  if (!IsConnected()) return false;
  const QList<QByteArrayList> rows = RunDirect(
      QStringLiteral("SELECT table_collation FROM INFORMATION_SCHEMA.TABLES where table_schema = '%1' group by "
                     "table_collation")
          .arg(QString::fromUtf8(EscapeString(Settings.Database))));
  for (const QByteArrayList& row : rows) {
    const QString charset = QString::fromUtf8(row.value(0)).section(u'_', 0, 0);
    bool unicode = false;
    for (const char* accepted : {"utf8", "ucs2", "utf16", "utf32"})
      if (charset.startsWith(QLatin1String(accepted))) unicode = true;
    if (!unicode) return false;
  }
  return true;
}

// ---- Writing ----------------------------------------------------------------------------------

void TOrlDbsDataBaseMySQLDAC::checkStorable(const QString& table, const TOrlRecord& record) {
  if (PersistStringType() == pstString) return;
  for (int i = 0; i < record.FieldCount(); ++i)
    if (hasSupplementaryCharacter(record.GetField(i)->Value()))
      throw VQDBException(QStringLiteral("%1.%2: the value holds a character the database cannot store (%3)")
                              .arg(table, record.GetField(i)->Name(), record.GetField(i)->Value()),
                          TypeName(), 0);
}

void TOrlDbsDataBaseMySQLDAC::bindRecord(TMySQLDACAbfrageObjekt& query, const QString& table, const TOrlRecord& record,
                                         const QString& suffix) {
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  for (int i = 0; i < record.FieldCount(); ++i) {
    const TOrlField& field = *record.GetField(i);
    // A strict server refuses the empty text for a number: an integer column takes 0.
    const bool integer = field.Value().isEmpty() && description->IsIntegerField(table, field.Name());
    query.SetParam(GetPhysicalFieldName(field.Name()) + suffix,
                   integer ? QByteArrayLiteral("0") : ToWire(field.Value()));
  }
}

void TOrlDbsDataBaseMySQLDAC::InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) {
  AddTransactionRows(1);
  checkStorable(table, record);
  QStringList names;
  QStringList markers;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const QString name = GetPhysicalFieldName(record.GetField(i)->Name());
    names << name;
    markers << u':' + name;
  }
  TMySQLDACAbfrageObjekt* query = GetQuery(BuildInsertSql(table, names, markers));
  const QString base = !prefix.isEmpty() && table.startsWith(prefix, Qt::CaseInsensitive) ? table.mid(prefix.size()) : table;
  try {
    bindRecord(*query, base, record, QString());
    query->Execute();
  } catch (...) {
    CacheQuery(query);
    throw;
  }
  CacheQuery(query);
}

// One statement for the records first .. first + count - 1, which all have the fields of the
// first of them. The values are bound by position, row after row, field after field, as the
// markers stand in the text.
void TOrlDbsDataBaseMySQLDAC::writeBlock(const QString& table, const QString& described, const TOrlRecords& records,
                                         int first, int count) {
  const TOrlRecord& shape = *records.GetRecord(first);
  QStringList fields;
  for (int i = 0; i < shape.FieldCount(); ++i) fields << shape.GetField(i)->Name();
  BlockShape& block = lastBlock_;
  if (block.table != table || block.fields != fields || block.rows != count) {
    // Emptied first: should a step below fail, no half-made statement is taken for a later block.
    block = BlockShape();
    QStringList names;
    for (const QString& field : fields) names << GetPhysicalFieldName(field);
    QString sql = BuildInsertHeadSql(table, names);
    for (int r = first; r < first + count; ++r) {
      QStringList markers;
      for (const QString& name : names) markers << u':' + name + u'_' + QString::number(r);
      sql += QStringLiteral("\r\n (") + joined(markers, QStringLiteral(",")) +
             (r < first + count - 1 ? QStringLiteral("),") : QStringLiteral(")"));
    }
    const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
    for (const QString& field : fields) block.integer.push_back(description->IsIntegerField(described, field));
    TMySQLDACAbfrageObjekt::ConvertMarkers(sql, block.serverSql, block.names);
    block.sql = sql;
    block.table = table;
    block.fields = fields;
    block.rows = count;
  }
  TMySQLDACAbfrageObjekt* query = GetConvertedQuery(block.sql, block.serverSql, block.names);
  try {
    const int width = int(fields.size());
    for (int r = 0; r < count; ++r) {
      const TOrlRecord& record = *records.GetRecord(first + r);
      for (int f = 0; f < width; ++f) {
        const QString& value = record.GetField(f)->Value();
        // A strict server refuses the empty text for a number: an integer column takes 0.
        query->SetParamAt(r * width + f,
                          value.isEmpty() && block.integer[size_t(f)] ? QByteArrayLiteral("0") : ToWire(value));
      }
    }
    query->Execute();
  } catch (...) {
    CacheQuery(query);
    throw;
  }
  CacheQuery(query);
}

void TOrlDbsDataBaseMySQLDAC::InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) {
  if (records.Count() == 0) return;
  if (records.Count() == 1) return InsertRecord(table, *records.GetRecord(0), prefix);
  // Every value is checked before the first block goes: a refused value leaves the table as it
  // was, also outside a transaction.
  for (int i = 0; i < records.Count(); ++i) checkStorable(table, *records.GetRecord(i));
  AddTransactionRows(records.Count());
  const QString base = !prefix.isEmpty() && table.startsWith(prefix, Qt::CaseInsensitive) ? table.mid(prefix.size()) : table;
  const auto sameFields = [](const TOrlRecord& a, const TOrlRecord& b) {
    if (a.FieldCount() != b.FieldCount()) return false;
    for (int i = 0; i < a.FieldCount(); ++i)
      if (a.GetField(i)->Name() != b.GetField(i)->Name()) return false;
    return true;
  };
  int index = 0;
  while (index < records.Count()) {
    const TOrlRecord& shape = *records.GetRecord(index);
    // A record without fields has nothing to write.
    if (shape.FieldCount() == 0) {
      ++index;
      continue;
    }
    const int perBlock = qMax(1, GetSizeLimit(1) / shape.FieldCount());
    int count = 1;
    // A block ends where its size is reached or a record brings other fields.
    while (count < perBlock && index + count < records.Count() && sameFields(shape, *records.GetRecord(index + count)))
      ++count;
    writeBlock(table, base, records, index, count);
    index += count;
  }
}

void TOrlDbsDataBaseMySQLDAC::UpdateRecords(const QString& table, const QStringList& keyNames,
                                            const QStringList& keyValues, const TOrlRecord& record, quint8 mode) {
  AddTransactionRows(1);
  checkStorable(table, record);
  QStringList columns;
  QStringList markers;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const QString name = GetPhysicalFieldName(record.GetField(i)->Name());
    columns << name;
    markers << u':' + name;
  }
  const QString where = BuildKeyWhereClause(keyNames, mode == 1 ? QStringLiteral("like") : QStringLiteral("="));
  TMySQLDACAbfrageObjekt* query = GetQuery(BuildUpdateSql(table, columns, markers, where));
  try {
    BindKeyParams(*query, keyValues, mode == 1);
    bindRecord(*query, table, record, QString());
    query->Execute();
  } catch (...) {
    CacheQuery(query);
    throw;
  }
  CacheQuery(query);
}

void TOrlDbsDataBaseMySQLDAC::DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                                            const QStringList& values) {
  AddTransactionRows(1);
  const QString where = BuildKeyWhereClause(keyFields, mode == 1 ? QStringLiteral("like") : QStringLiteral("="));
  TMySQLDACAbfrageObjekt* query = GetQuery(BuildDeleteSql(table, where));
  try {
    BindKeyParams(*query, values, mode == 1);
    query->Execute();
  } catch (...) {
    CacheQuery(query);
    throw;
  }
  CacheQuery(query);
}

void TOrlDbsDataBaseMySQLDAC::WriteBlob(const QString& table, const QStringList& keyNames,
                                        const QStringList& keyValues, const QString& fieldName, QIODevice& stream,
                                        const QString& prefix) {
  AddTransactionRows(1);
  const QByteArray content = stream.readAll();
  const QString field = GetPhysicalFieldName(fieldName);
  auto query = std::make_unique<TMySQLDACAbfrageObjekt>(
      *this, BuildUpdateSql(prefix + table, {field}, {u':' + field + QStringLiteral("_blob")},
                            BuildKeyWhereClause(keyNames, QStringLiteral("="))));
  for (int i = 0; i < keyValues.size(); ++i) query->SetParam(QStringLiteral("Param") + QString::number(i), ToWire(keyValues.at(i)));
  // An empty stream clears the column.
  if (content.isEmpty())
    query->SetParamNull(field + QStringLiteral("_blob"));
  else
    query->SetParamBlob(field + QStringLiteral("_blob"), content);
  query->Execute();
}

// ---- Reading ----------------------------------------------------------------------------------

DbQuery* TOrlDbsDataBaseMySQLDAC::SelectRecords(const QString& table, const QStringList& keyFields,
                                                const QStringList& values, const QStringList& orderFields,
                                                qint32 rowLimit, bool likeMode) {
  QString sql = QStringLiteral("select * from ") + GetPhysicalTableName(table) +
                BuildKeyWhereClause(keyFields, likeMode ? QStringLiteral("like") : QStringLiteral("=")) +
                OrderByToSql(orderFields);
  if (rowLimit > 0) sql += QStringLiteral(" limit %1").arg(rowLimit);
  TMySQLDACAbfrageObjekt* query = GetQuery(sql);
  try {
    query->TableName = table;
    BindKeyParams(*query, values, likeMode);
    query->Open();
  } catch (...) {
    delete query;
    throw;
  }
  return handOut(query);
}

DbQuery* TOrlDbsDataBaseMySQLDAC::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                                     const QStringList& lowerValues, const QStringList& upperValues,
                                                     const QStringList& orderNames, qint32 rowLimit) {
  QString sql = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, QStringLiteral("FROMWERTE"),
                                    QStringLiteral("TOWERTE"));
  if (rowLimit > 0) sql += QStringLiteral("\r\nlimit %1").arg(rowLimit);
  auto query = std::make_unique<TMySQLDACAbfrageObjekt>(*this, sql);
  query->TableName = table;
  for (const QString& name : query->ParamNames()) query->SetParam(name, ToWire(QString()));
  for (int i = 0; i < lowerValues.size(); ++i)
    query->SetParam(QStringLiteral("FROMWERTE") + QString::number(i), ToWire(lowerValues.at(i)));
  for (int i = 0; i < upperValues.size(); ++i)
    query->SetParam(QStringLiteral("TOWERTE") + QString::number(i), ToWire(upperValues.at(i)));
  query->Open();
  return handOut(query.release());
}

qint32 TOrlDbsDataBaseMySQLDAC::CountTableRecords(const QString& table) {
  TMySQLDACAbfrageObjekt query(*this, QStringLiteral("select count(*) from ") + GetPhysicalTableName(table));
  query.Open();
  return query.eof() ? 0 : query.fieldBytes(0).toInt();
}

bool TOrlDbsDataBaseMySQLDAC::QueryFieldExists(DbQuery* query, const QString& fieldName) {
  return checked(query).fieldIndex(fieldName) >= 0;
}
qint32 TOrlDbsDataBaseMySQLDAC::QueryFieldCount(DbQuery* query) { return checked(query).fieldCount(); }
qint32 TOrlDbsDataBaseMySQLDAC::QueryRecordCount(DbQuery* query) { return checked(query).recordCount(); }
bool TOrlDbsDataBaseMySQLDAC::QueryIsActive(DbQuery* query) { return checked(query).isActive(); }
bool TOrlDbsDataBaseMySQLDAC::QueryEof(DbQuery* query) { return checked(query).eof(); }
QString TOrlDbsDataBaseMySQLDAC::QueryTableName(DbQuery* query) { return checked(query).TableName; }
void TOrlDbsDataBaseMySQLDAC::QueryNext(DbQuery* query) { checked(query).next(); }

void TOrlDbsDataBaseMySQLDAC::FreeQuery(DbQuery* query) {
  if (query == nullptr) return;
  std::unique_ptr<DbQuery> owned = TakeQuery(query);
  if (!owned) return;
  CacheQuery(static_cast<TMySQLDACAbfrageObjekt*>(owned.release()));
}

void TOrlDbsDataBaseMySQLDAC::QueryReadRecord(DbQuery* query, TOrlRecord& record) {
  TMySQLDACAbfrageObjekt& q = checked(query);
  const int count = q.fieldCount();
  const bool refill = record.HoldsReadFields(
      count, [&](const QString& name, int i) { return name.compare(q.columnName(i), Qt::CaseInsensitive) == 0; });
  if (!refill) {
    record.Clear();
    for (int i = 0; i < count; ++i)
      record.SetValue(q.fieldName(i), q.IsBinaryColumn(i) ? QStringLiteral("(BLOB)") : FromWire(q.fieldView(i)));
    record.SetModified(false);
    return;
  }
  for (int i = 0; i < count; ++i) {
    TOrlField* field = record.GetField(i);
    if (q.IsBinaryColumn(i)) {
      field->SetValue(QStringLiteral("(BLOB)"));
      continue;
    }
    // Unless the caller kept a copy of the text, the decoding writes into its buffer.
    FromWireInto(q.fieldView(i), field->ValueForRefill());
  }
  record.SetModified(false);
}

bool TOrlDbsDataBaseMySQLDAC::ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) {
  TMySQLDACAbfrageObjekt& q = checked(query);
  const int index = q.fieldIndex(GetPhysicalFieldName(fieldName));
  if (index < 0 || q.isNull(index) || !q.IsLargeColumn(index)) return false;
  const QByteArray bytes = q.fieldBytes(index);
  if (!bytes.isEmpty()) stream.write(bytes);
  return !bytes.isEmpty();
}

// ---- Queries from the query model and from SQL text -------------------------------------------

DbQuery* TOrlDbsDataBaseMySQLDAC::runRecorded(TMySQLDACAbfrageObjekt* query, const QString& history,
                                              const QStringList& names, const QStringList& values,
                                              const QElapsedTimer& started) {
  try {
    for (int i = 0; i < names.size(); ++i) query->SetParam(names.at(i), ToWire(values.value(i)));
    query->Open();
  } catch (...) {
    delete query;
    AddSqlHistory(history, qint32(started.elapsed()), QString());
    QString last;
    GetLastSqlText(last);
    GlobalErrorCascade().Clear();
    GlobalErrorCascade().AddError(last, nullptr, 0);
    GlobalErrorCascade().AddError(QStringLiteral("Error at SQL"), nullptr, 0);
    throw;
  }
  AddSqlHistoryResult(history, qint32(started.elapsed()), !query->eof());
  return handOut(query);
}

DbQuery* TOrlDbsDataBaseMySQLDAC::CreateAbfrageSql(const QString& typeName, const TSqlSelect& select,
                                                   const TRowFilter& rowFilter) {
  const TOrlSqlStatementClass make = GetSqlStatementClass(QString::fromUtf16(MySQLDatabaseTypeName));
  std::unique_ptr<TOrlSqlStatement> statement = make();
  statement->OnFieldName = [this](const QString& name) { return FieldNameToSql(name); };
  statement->OnTableName = [this](const QString& name) { return TableNameToSql(name); };
  statement->OnEncodeValue = [this](const QString& value) { return EncodeValue(value); };
  statement->OnEscapeLike = [this](const QString& value) { return EscapeLikePattern(value); };
  statement->SetLineBreaks(true);
  const QString history = statement->GetSqlEx(this, typeName, select, false, false);
  QElapsedTimer started;
  started.start();
  statement->SetLineBreaks(false);
  const QString sql = statement->GetSqlEx(this, typeName, select, true, false);
  auto query = std::make_unique<TMySQLDACSqlAbfrageObjekt>(*this, sql);
  query->AssignSelect(select);
  query->SetDatabase(this);
  query->SetRowFilter(rowFilter);
  // The collected values are in their stored form already (EncodeValue): they go to the wire as
  // the driver's own values do.
  QStringList names;
  QStringList values;
  for (int n = 0; n < statement->ParameterCount(); ++n) {
    names << statement->GetParameterName(n);
    values << DecodeValue(statement->ParameterValue(n));
  }
  return runRecorded(query.release(), history, names, values, started);
}

DbQuery* TOrlDbsDataBaseMySQLDAC::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                                         const QStringList& paramValues) {
  QElapsedTimer started;
  started.start();
  return runRecorded(new TMySQLDACSqlAbfrageObjekt(*this, sql), sql, paramNames, paramValues, started);
}

// ---- Listing ----------------------------------------------------------------------------------

void ListMySQLDatabases(const QString& server, const QString& user, const QString& password, QStringList& list,
                        int port) {
  TOrlDbsDataBaseMySQLDAC driver;
  driver.SetTypeName(QString::fromUtf16(MySQLDatabaseTypeName));
  driver.Settings.Host = server;
  driver.Settings.Port = port;
  driver.connectOnce(user, password);
  list.clear();
  for (const QByteArrayList& row : driver.RunDirect(QStringLiteral("SHOW DATABASES"))) list << QString::fromUtf8(row.value(0));
}

void ListNetworkServers(QStringList& list) { list.clear(); }

void InitializeOrlDbsDataMySQLDAC() {
  RegisterDatabaseDriver(QString::fromUtf16(MySQLDatabaseTypeName),
                         [] { return std::make_unique<TOrlDbsDataBaseMySQLDAC>(); });
}
