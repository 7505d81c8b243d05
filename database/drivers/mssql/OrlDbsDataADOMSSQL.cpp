// The SQL Server driver over the ADO driver base.

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/OrlTrans.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Reads the column at that index in the recordset's current row; a NULL value comes back as an
// empty string, so callers cannot tell NULL from empty text.
QString valueText(const IAdoRecordset& rows, int index) {
  const TAdoValue value = rows.Value(index);
  return value.isNull() ? QString() : value.toString();
}

// Looks the column up by name; a column the recordset does not have gives empty text instead of an
// error, so the readers of procedure results below treat it like an empty value.
QString columnText(const IAdoRecordset& rows, const QString& column) {
  const int index = rows.FieldIndex(column);
  return index < 0 ? QString() : valueText(rows, index);
}

// The first column of the first row as text; empty without rows.
QString firstValue(IAdoRecordset* rows) {
  // A null recordset, one without rows and one without columns all give empty text;
  // GetConnectionCount then turns that into 0 through toInt.
  if (rows == nullptr || rows->Eof() || rows->FieldCount() == 0) return {};
  return valueText(*rows, 0);
}

}  // namespace

// The application name is taken once, here, and PrepareConnection puts it into every connection
// string this driver builds.
TOrlDbsDatabaseADOMSSQL::TOrlDbsDatabaseADOMSSQL(TAdoConnectionFactory factory)
    : TOrlDbsDataBaseADO(std::move(factory)), ApplicationName(QCoreApplication::applicationName()) {}

TOrlDbsDatabaseADOMSSQL::~TOrlDbsDatabaseADOMSSQL() = default;

// properties_ holds "name=value" lines filled by readProperties, and the first line starting with
// "name=" wins. The '=' in the prefix keeps "name" from matching "name_x=...". It returns empty
// text before a connect, when the server is below 9, or when the name is unknown. Example: with
// the line "snapshot_isolation_state=1", the name "snapshot_isolation_state" gives "1".
QString TOrlDbsDatabaseADOMSSQL::DatabaseProperty(const QString& name) const {
  const QString prefix = name + u'=';
  for (const QString& line : properties_)
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return {};
}

// ---- Settings and connection ---------------------------------------------------------------------

namespace {

// Key suffixes for the SQL Server settings; each starts with a backslash and is placed below the
// driver's config key by DriverSettingKey.
constexpr char16_t kDataSourceKey[] = u"\\DataSource";
constexpr char16_t kInitialCatalogKey[] = u"\\InitialCatalog";
constexpr char16_t kNetworkLibraryKey[] = u"\\NetworkLibrary";
constexpr char16_t kUseNTSecurityKey[] = u"\\UseNTSecurity";
constexpr char16_t kUseSnapShotIsolationKey[] = u"\\UseSnapShotIsolation";
constexpr char16_t kUseNativeClientKey[] = u"\\UseNativeClient";
constexpr char16_t kUseNVarcharMaxKey[] = u"\\UseNVarcharMax";

}  // namespace

// DataSource and InitialCatalog default to empty text. The other fields fall back to a
// default-constructed TMSSQLSettings, so their defaults are declared in the struct alone.
TMSSQLSettings TMSSQLSettings::Read(TOrlConfig& config, const QString& key) {
  const TMSSQLSettings defaults;
  TMSSQLSettings settings;
  settings.DataSource = config.ReadString(DriverSettingKey(key, kDataSourceKey), QString());
  settings.InitialCatalog = config.ReadString(DriverSettingKey(key, kInitialCatalogKey), QString());
  settings.NetworkLibrary = config.ReadString(DriverSettingKey(key, kNetworkLibraryKey), defaults.NetworkLibrary);
  settings.UseNTSecurity = config.ReadBool(DriverSettingKey(key, kUseNTSecurityKey), defaults.UseNTSecurity);
  settings.UseSnapShotIsolation =
      config.ReadBool(DriverSettingKey(key, kUseSnapShotIsolationKey), defaults.UseSnapShotIsolation);
  settings.UseNativeClient = config.ReadBool(DriverSettingKey(key, kUseNativeClientKey), defaults.UseNativeClient);
  settings.UseNVarcharMax = config.ReadBool(DriverSettingKey(key, kUseNVarcharMaxKey), defaults.UseNVarcharMax);
  return settings;
}

// Writes all seven values, the empty ones included, so that reading them back gives the same
// settings.
void TMSSQLSettings::Write(TOrlConfig& config, const QString& key) const {
  config.WriteString(DriverSettingKey(key, kDataSourceKey), DataSource);
  config.WriteString(DriverSettingKey(key, kInitialCatalogKey), InitialCatalog);
  config.WriteString(DriverSettingKey(key, kNetworkLibraryKey), NetworkLibrary);
  config.WriteBool(DriverSettingKey(key, kUseNTSecurityKey), UseNTSecurity);
  config.WriteBool(DriverSettingKey(key, kUseSnapShotIsolationKey), UseSnapShotIsolation);
  config.WriteBool(DriverSettingKey(key, kUseNativeClientKey), UseNativeClient);
  config.WriteBool(DriverSettingKey(key, kUseNVarcharMaxKey), UseNVarcharMax);
}

// The base loads its part first. Without a config the previous Settings stay as they were.
// UseNTSecurity is copied into the base's member so the base's login path sees the stored choice.
void TOrlDbsDatabaseADOMSSQL::LoadConfig() {
  TOrlDbsDataBaseADO::LoadConfig();
  if (!HasConfig()) return;
  Settings = TMSSQLSettings::Read(*GetConfig(), GetConfigKey());
  UseNTSecurity = Settings.UseNTSecurity;
}

// The base's UseNTSecurity is copied back before writing, so a choice changed at login is what
// gets stored.
void TOrlDbsDatabaseADOMSSQL::SaveConfig() {
  TOrlDbsDataBaseADO::SaveConfig();
  Settings.UseNTSecurity = UseNTSecurity;
  Settings.Write(*GetConfig(), GetConfigKey());
}

// OdbcDrivers is an optional callable; when it is not set, an empty list is passed on. The
// connection string is rebuilt on every call, and Windows authentication follows the argument, not
// Settings.
void TOrlDbsDatabaseADOMSSQL::PrepareConnection(bool useNTSecurity) {
  TOrlDbsDataBaseADO::PrepareConnection(useNTSecurity);
  TSqlServerConnectionSettings settings;
  settings.odbcDriver = GetSqlServerOdbcDriver(Settings.UseNativeClient, OdbcDrivers ? OdbcDrivers() : QStringList());
  settings.applicationName = ApplicationName;
  settings.dataSource = Settings.DataSource;
  settings.initialCatalog = Settings.InitialCatalog;
  settings.windowsAuthentication = useNTSecurity;
  EffectiveConnectionString = BuildSqlServerConnectionString(settings);
}

// Windows authentication needs no credentials: they are cleared and success is reported without a
// dialog. Otherwise the server login dialog is shown with the configured data source and catalog.
bool TOrlDbsDatabaseADOMSSQL::ShowLoginDialog(const QString& caption, const QString&, QString& user,
                                              QString& password, bool& useNTSecurity) {
  if (useNTSecurity) {
    user.clear();
    password.clear();
    return true;
  }
  return ShowServerLoginDialog(caption, Settings.DataSource, Settings.InitialCatalog, user, password);
}

// Properties are loaded only when this call turns a disconnected driver into a connected one, so a
// repeated connect and a failed connect read nothing.
void TOrlDbsDatabaseADOMSSQL::SetConnected(bool active, QString& user, QString& password, bool showDialog,
                                           bool silent, bool useStoredLogin) {
  const bool wasConnected = IsConnected();
  TOrlDbsDataBaseADO::SetConnected(active, user, password, showDialog, silent, useStoredLogin);
  if (active && !wasConnected && IsConnected()) LoadDatabaseProperties();
}

// Empty text when the query returns no row.
QString TOrlDbsDatabaseADOMSSQL::GetServerVersion() {
  return firstValue(OpenRecordset(QStringLiteral("SELECT SERVERPROPERTY('productversion')")).get());
}

// The version is stored before the server check. properties_ is cleared first, so on an older
// server, or when the catalog has no row in sys.databases, it stays empty. Each column of the
// first row becomes one "name=value" line, and a NULL becomes "name=".
void TOrlDbsDatabaseADOMSSQL::readProperties() {
  serverVersion_ = GetServerVersion();
  properties_.clear();
  if (!IsServerAtLeast9()) return;
  const std::unique_ptr<IAdoRecordset> rows =
      OpenRecordset(QStringLiteral("SELECT * FROM sys.databases where name = ") + SqlServerStringLiteral(Settings.InitialCatalog));
  if (rows == nullptr || rows->Eof()) return;
  for (int i = 0; i < rows->FieldCount(); ++i) properties_ << rows->Field(i).Name + u'=' + valueText(*rows, i);
}

// Snapshot isolation is switched on for the session only when the settings ask for it, the server
// is 9 or later and the database's snapshot_isolation_state is "1".
void TOrlDbsDatabaseADOMSSQL::LoadDatabaseProperties() {
  readProperties();
  if (Settings.UseSnapShotIsolation && IsServerAtLeast9() && DatabaseProperty(QStringLiteral("snapshot_isolation_state")) == u"1")
    ExecuteSql(QStringLiteral("SET TRANSACTION ISOLATION LEVEL SNAPSHOT"));
}

// Counts the sysprocesses rows using the configured catalog. An empty result gives 0, because
// toInt yields 0 for empty text.
qint32 TOrlDbsDatabaseADOMSSQL::GetConnectionCount() {
  return firstValue(OpenRecordset(QStringLiteral("SELECT COUNT(dbid) FROM sys.sysprocesses WHERE (dbid > 0) and "
                                                 "(DB_NAME(dbid) = ") +
                                  SqlServerStringLiteral(Settings.InitialCatalog) + u')')
                        .get())
      .toInt();
}

// ---- The contract --------------------------------------------------------------------------------

quint8 TOrlDbsDatabaseADOMSSQL::GetCapabilities() { return TOrlDbsDataBaseADO::GetCapabilities() | 0x04; }

// Only the text "1" counts as permission, so a NULL answer (empty text) gives false.
bool TOrlDbsDatabaseADOMSSQL::CanCreateTables() {
  try {
    return firstValue(OpenRecordset(QStringLiteral("SELECT HAS_PERMS_BY_NAME(db_name(), 'DATABASE', 'CREATE TABLE')")).get()) ==
           u"1";
  } catch (const std::exception&) {
    // Servers before 2005 know no permission function: they are asked nothing.
    return true;
  }
}

// SQL Server's own LIKE characters are escaped first, and the base's escaping is applied to that
// result.
QString TOrlDbsDatabaseADOMSSQL::EscapeLikePattern(const QString& value) {
  return TOrlDbsDataBaseADO::EscapeLikePattern(EscapeSqlServerLikeCharacters(value));
}

std::unique_ptr<IConfigureDialog> TOrlDbsDatabaseADOMSSQL::CreateConfigDialog() {
  // The settings dialog of SQL Server, not the base's: the dialog library registers it.
  return TOrlDbsDataBase::CreateConfigDialog();
}

// Fixed limits: kind 0 gives 450, kind 1 gives 1000, and any other kind gives -1.
qint32 TOrlDbsDatabaseADOMSSQL::GetSizeLimit(quint8 kind) {
  switch (kind) {
    case 0:
      return 450;
    case 1:
      return 1000;
    default:
      return -1;
  }
}

// Only another SQL Server driver can match. The data source is compared without regard to case,
// the catalog exactly.
bool TOrlDbsDatabaseADOMSSQL::IsSameDatabase(TOrlDbsDataBase* other) {
  const auto* sqlServer = dynamic_cast<const TOrlDbsDatabaseADOMSSQL*>(other);
  return sqlServer != nullptr && sqlServer->Settings.DataSource.toUpper() == Settings.DataSource.toUpper() &&
         sqlServer->Settings.InitialCatalog == Settings.InitialCatalog;
}

// Appends to names and fields in step, so the same position in both lists describes one index. A
// null recordset counts as success with nothing added. An error while stepping through the rows
// gives false, but an error raised while opening the recordset goes to the caller. Only a repeat
// of the name directly before is skipped.
bool TOrlDbsDatabaseADOMSSQL::readIndexes(const QString& table, QStringList& names, QStringList& fields) {
  const std::unique_ptr<IAdoRecordset> rows =
      OpenRecordset(QStringLiteral("sp_helpindex ") + SqlServerQuotedName(GetPhysicalTableName(table)));
  if (rows == nullptr) return true;
  try {
    for (; !rows->Eof(); rows->MoveNext()) {
      const QString name = columnText(*rows, QStringLiteral("index_name"));
      // An index may be reported on several rows; it counts once in both lists.
      if (!names.isEmpty() && names.last() == name) continue;
      names << name;
      // Spaces are removed from the key list, e.g. "a, b" becomes "a,b".
      fields << columnText(*rows, QStringLiteral("index_keys")).remove(u' ');
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The result of readIndexes is ignored and true is always returned; an error raised while opening
// still reaches the caller.
bool TOrlDbsDatabaseADOMSSQL::GetIndexNames(const QString& table, QStringList& list) {
  QStringList fields;
  readIndexes(table, list, fields);
  return true;
}

// Unlike GetIndexNames, errors raised while opening the recordset are caught here as well and give
// false.
bool TOrlDbsDatabaseADOMSSQL::GetIndexFields(const QString& table, QStringList& list) {
  try {
    QStringList names;
    return readIndexes(table, names, list);
  } catch (const std::exception&) {
    return false;
  }
}

// Compares the configured wish with the database's current state and builds an ON or OFF statement
// only when they differ. When they agree, nothing is done. Errors are collected as messages
// instead of being raised, so CreateTable goes on.
void TOrlDbsDatabaseADOMSSQL::alignSnapshotOption(const QString& option, const QString& property,
                                                  QStringList* messages, bool scriptOnly, QStringList* script) {
  const bool on = IsTrueText(DatabaseProperty(property));
  QString statement;
  if (Settings.UseSnapShotIsolation && !on)
    statement = QStringLiteral("ALTER DATABASE %1 SET %2 ON").arg(SqlServerQuotedName(Settings.InitialCatalog), option);
  else if (!Settings.UseSnapShotIsolation && on)
    statement = QStringLiteral("ALTER DATABASE %1 SET %2 OFF").arg(SqlServerQuotedName(Settings.InitialCatalog), option);
  if (statement.isEmpty()) return;
  // A message already in the list is not added a second time.
  const auto addMessage = [messages](const QString& text) {
    if (messages != nullptr && !messages->contains(text)) *messages << text;
  };
  IAdoConnection* connection = GetConnection();
  const int timeout = connection != nullptr ? connection->CommandTimeout() : 0;
  // ADO counts the timeout in seconds. The previous value is restored after the try block, which
  // catches VQException and std::exception.
  if (connection != nullptr) connection->SetCommandTimeout(20);
  try {
    // The server changes READ_COMMITTED_SNAPSHOT only while a single connection uses the database.
    if (option == u"READ_COMMITTED_SNAPSHOT" && GetConnectionCount() != 1) {
      // The property's name replaces %s in the translated text, and no statement is run or
      // scripted.
      addMessage(TranslateWide(QStringLiteral("!!Ändern der Einstellung \"%s\" nicht möglich da Benutzer auf der Datenbank sind"))
                     .replace(QStringLiteral("%s"), property));
    } else if (scriptOnly) {
      if (script != nullptr) AppendSqlServerScriptBlock(*script, statement);
    } else {
      ExecuteSql(statement);
    }
  } catch (const VQException& error) {
    addMessage(error.Message());
  } catch (const std::exception& error) {
    addMessage(QString::fromUtf8(error.what()));
  }
  if (connection != nullptr) connection->SetCommandTimeout(timeout);
}

// Order of steps: align the snapshot options, reread the properties, check the row size, warn
// about a case-insensitive collation, then drop, create and add the indexes. In script mode the
// statements are appended to script and not run.
void TOrlDbsDatabaseADOMSSQL::CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                                          QStringList* script, const QString& prefix, double) {
  const auto run = [&](const QString& statement) {
    if (scriptOnly) {
      if (script != nullptr) AppendSqlServerScriptBlock(*script, statement);
    } else {
      ExecuteSql(statement);
    }
  };
  const auto addMessage = [messages](const QString& text) {
    if (messages != nullptr && !messages->contains(text)) *messages << text;
  };
  if (IsServerAtLeast9()) {
    alignSnapshotOption(QStringLiteral("ALLOW_SNAPSHOT_ISOLATION"), QStringLiteral("snapshot_isolation_state"),
                        messages, scriptOnly, script);
    alignSnapshotOption(QStringLiteral("READ_COMMITTED_SNAPSHOT"), QStringLiteral("is_read_committed_snapshot_on"),
                        messages, scriptOnly, script);
    // Rereading after the ALTER statements lets the collation check and later DatabaseProperty
    // calls see the new states.
    if (IsConnected()) readProperties();
  }
  // The order tables hold more than a row of 8060 bytes could and always have.
  if (table.Name != u"BEST_H" && table.Name != u"BESTELL") CheckVariableLengthSum(table, 8060, messages);
  // A collation whose name contains "_CI_" produces two warnings; they are only produced when a
  // message list was given.
  const QString collation = DatabaseProperty(QStringLiteral("collation_name"));
  if (collation.contains(QStringLiteral("_CI_")) && messages != nullptr) {
    addMessage(TranslateWide(QStringLiteral("!!Sortierung der Datenbank ist Case insensitive (%s).")).replace(QStringLiteral("%s"), collation));
    addMessage(TranslateWide(QStringLiteral("!!Bitte Datenbank auf eine Case sensitive Sortierung einstellen.")));
  }

  // Example: prefix "n_" and table "KUNDE" give "n_kunde".
  const QString name = (prefix + table.Name).toLower();
  // A failed drop is ignored. In script mode the drop statement is only appended to the script.
  try {
    run(QStringLiteral("drop table dbo.") + name);
  } catch (const std::exception&) {
    // The table may not be there yet.
  }
  // The wide flag, true when string parameters are adVarWChar, is passed to SqlServerColumnType
  // for every column.
  const bool wide = StringParameterType() == adVarWChar;
  QStringList columns;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    columns << field.Name().toLower() + u' ' +
                   SqlServerColumnType(field.DataType(), field.Length(), (field.Flags & ffCaseInsensitive) != 0, wide,
                                       LongTypesInUse());
  }
  QString primaryKey;
  PrimaryKeyClause(table, primaryKey);
  run(QStringLiteral("create table dbo.") + name + QStringLiteral(" (") + columns.join(u',') + primaryKey + u')');
  // The primary index is skipped because PrimaryKeyClause already put it into the create table
  // statement.
  const TOrlDataBaseIndex* primary = table.GetPrimaryIndex();
  for (int i = 0; i < table.AllIndexCount(); ++i)
    if (table.GetAnyIndex(i) != primary) run(BuildCreateIndexSql(table, i, prefix));
}

// The index name is the physical name of the table without the prefix followed by the index
// number. The table named after "on" is the physical name with the prefix. Example: index 2 of
// table T is named as T's physical name followed by "2".
QString TOrlDbsDatabaseADOMSSQL::BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber,
                                                     const QString& prefix) {
  const TOrlDataBaseIndex& index = *table.GetAnyIndex(indexNumber);
  return (index.Unique ? QStringLiteral("create unique index ") : QStringLiteral("create index ")) +
         GetPhysicalTableName(table.Name) + QString::number(indexNumber) + QStringLiteral(" on ") +
         GetPhysicalTableName(prefix + table.Name) + QStringLiteral(" (") + FieldListToSql(index.FieldNames) + u')';
}

// Errors of the drop are swallowed, so this call never reports a missing table.
void TOrlDbsDatabaseADOMSSQL::DropTable(const QString& table, const QString& prefix) {
  try {
    ExecuteSql(QStringLiteral("drop table dbo.") + (prefix + table).toLower());
  } catch (const std::exception&) {
    // A table that is not there is no error.
  }
}

// Drops the unprefixed table, then renames the prefixed one to the unprefixed name, inside one
// transaction. Any error rolls back and is raised again, so true means both steps ran. Example:
// prefix "n_" and "kunde" drop dbo.kunde and rename dbo.n_kunde to kunde.
bool TOrlDbsDatabaseADOMSSQL::ReplaceTable(const QString& table, const QString& prefix) {
  BeginTransaction();
  try {
    DropTable(table, QString());
    ExecuteSql(QStringLiteral("sp_rename ") + SqlServerStringLiteral(QStringLiteral("dbo.") + (prefix + table).toLower()) +
               QStringLiteral(", ") + SqlServerStringLiteral(table.toLower()));
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
  return true;
}

// A negative wait is sent as 0. The lock belongs to the session, and an answer that is not a
// number gives false.
bool TOrlDbsDatabaseADOMSSQL::TakeServerLock(const QString& name, int waitMs) {
  // The answer is 0 or 1 when the lock is granted, below 0 when the wait ran out or failed.
  const QString answer = firstValue(OpenRecordset(QStringLiteral("DECLARE @result int; EXEC @result = sp_getapplock @Resource = %1, "
                                                                 "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = %2; "
                                                                 "SELECT @result")
                                                      .arg(SqlServerStringLiteral(name))
                                                      .arg(std::max(waitMs, 0)))
                                        .get());
  bool number = false;
  const int result = answer.toInt(&number);
  return number && result >= 0;
}

// The base sets both flags first. published is replaced only when the option procedure returns
// rows, and subscribed is only ever set to true here, never reset.
void TOrlDbsDatabaseADOMSSQL::IsReplicated(bool& published, bool& subscribed) {
  TOrlDbsDataBaseADO::IsReplicated(published, subscribed);
  const std::unique_ptr<IAdoRecordset> options =
      OpenRecordset(QStringLiteral("sp_helpreplicationdboption ") + SqlServerQuotedName(Settings.InitialCatalog));
  if (options != nullptr && options->RecordCount() > 0)
    published = columnText(*options, QStringLiteral("transpublish")) == u"1" ||
                columnText(*options, QStringLiteral("mergepublish")) == u"1";
  const std::unique_ptr<IAdoRecordset> pulls = OpenRecordset(QStringLiteral("sp_helppullsubscription"));
  if (pulls != nullptr && pulls->State() == adStateOpen && pulls->RecordCount() > 0) subscribed = true;
}

// The list is cleared and then filled in a fixed order. The collation and snapshot lines appear
// only on servers 9 and later, and a snapshot line only when its property is not empty.
void TOrlDbsDatabaseADOMSSQL::GetDatabaseInfo(QStringList& list) {
  list.clear();
  list << QStringLiteral("VERSION=") + firstValue(OpenRecordset(QStringLiteral("select @@VERSION")).get());
  const std::unique_ptr<IAdoRecordset> help =
      OpenRecordset(QStringLiteral("sp_helpdb ") + SqlServerQuotedName(Settings.InitialCatalog));
  list << QStringLiteral("DB-Size=") +
              (help != nullptr && !help->Eof() ? columnText(*help, QStringLiteral("db_size")) : QString());
  list << QStringLiteral("Active Connections=") + QString::number(GetConnectionCount());
  if (IsServerAtLeast9()) {
    list << QStringLiteral("Collation=") + DatabaseProperty(QStringLiteral("collation_name"));
    for (const char16_t* name : {u"is_read_committed_snapshot_on", u"snapshot_isolation_state"}) {
      const QString value = DatabaseProperty(QString::fromUtf16(name));
      if (!value.isEmpty()) list << QString::fromUtf16(name) + u'=' + value;
    }
  }
  // Without a connection the ADO version part is left empty.
  list << QStringLiteral("ADO-Version=") + (GetConnection() != nullptr ? GetConnection()->Version() : QString());
}

// ---- Databases of a server -----------------------------------------------------------------------

void LoadAvailableDatabases(const QString& server, const QString&, const QString& user, const QString& password,
                            bool useNativeClient, QStringList* list, const TAdoConnectionFactory& factory) {
  // Raised before any connection is made.
  if (list == nullptr) throw Exception(QStringLiteral("LoadAvailableDatabases: Keine Stringliste zur Zuordnung vorhanden"));
  TSqlServerConnectionSettings settings;
  settings.odbcDriver = GetSqlServerOdbcDriver(useNativeClient, ListOdbcDrivers());
  settings.applicationName = QCoreApplication::applicationName();
  settings.dataSource = server;
  // The list is read through the master catalog, so no database has to be named.
  settings.initialCatalog = QStringLiteral("Master");
  // An empty user means Windows authentication. A given user and password are both added to the
  // connection string and passed to Open.
  settings.windowsAuthentication = user.isEmpty();
  // Without a factory, an ODBC connection is created.
  const std::unique_ptr<IAdoConnection> connection = factory ? factory() : CreateOdbcConnection();
  QString text = BuildSqlServerConnectionString(settings);
  if (!user.isEmpty()) AppendOdbcAttribute(text, QStringLiteral("UID"), user);
  if (!password.isEmpty()) AppendOdbcAttribute(text, QStringLiteral("PWD"), password);
  connection->Open(text, user, password, -1);
  const std::unique_ptr<IAdoRecordset> rows =
      connection->Execute(QStringLiteral("SELECT name FROM sysdatabases order by name"), 0);
  // The list is cleared only after the query has run, so it is filled fresh on each call.
  list->clear();
  for (; rows != nullptr && !rows->Eof(); rows->MoveNext()) *list << valueText(*rows, 0);
}

// Registers the type name with a factory for new drivers. The availability check builds a
// temporary driver and asks it whether it can run.
void InitializeOrlDbsDataADOMSSQL() {
  RegisterDatabaseDriver(
      QString::fromUtf16(ADOMSSQLTypeName), [] { return std::make_unique<TOrlDbsDatabaseADOMSSQL>(); },
      // The ODBC driver manager must be there; which SQL Server driver it has is asked at connect.
      [] { return TOrlDbsDatabaseADOMSSQL().IsDriverAvailable(); });
}
