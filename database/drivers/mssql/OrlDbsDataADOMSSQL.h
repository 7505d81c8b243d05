#pragma once
// The SQL Server driver ("ADOMSSQL") and what finds SQL Servers and their databases.
//
// No SQL Server client of Windows exists here: the driver reaches the server through ODBC, with
// Microsoft's ODBC driver for SQL Server when it is installed and FreeTDS (tdsodbc) otherwise.
// The connection string is written in ODBC keys (Driver, Server, Database, APP, UID, PWD); every
// value that needs it is braced, so a password holding ";" cannot add keys of its own. The
// network library of the settings is kept (the dialog shows it) but no ODBC driver has a use for
// it. Windows authentication becomes "Trusted_Connection=Yes" (Kerberos).
//
// Names from the settings (the database, tables) go into SQL quoted: single quotes doubled in a
// string literal, double quotes doubled in a quoted name.
//
// Discovery: the sources that exist on Linux are asked (ODBC's browse connect through the chosen
// driver); those that exist only on Windows (the network server enumeration, SQL-DMO) give
// nothing. Nothing here broadcasts on the network.

#include "database/drivers/ado/OrlDbsDataADO.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

inline constexpr char16_t ADOMSSQLTypeName[] = u"ADOMSSQL";

// ---- Network libraries -------------------------------------------------------------------------

struct TSqlServerNetworkLibrary {
  const char16_t* id;       // stored in the settings; empty: automatic choice
  const char16_t* caption;  // "!!" text of the settings dialog
};
inline constexpr std::array<TSqlServerNetworkLibrary, 6> SqlServerNetworkLibraries{{
    {u"", u"!!Automatische Auswahl"},
    {u"dbnmpntw", u"!!Named Pipes"},
    {u"dbmssocn", u"!!Socket-Verbindung TCP/IP"},
    {u"dbmsspxn", u"!!SPX/IPX"},
    {u"dbmsvinn", u"!!Banyan Vines"},
    // Spelt as the settings of existing installations store it.
    {u"dmbsrpcn", u"!!Multi-Protocol (RPC)"},
}};
// The position of the library with that id; -1 for none.
int SqlServerNetworkLibraryPosition(const QString& id);

// ---- Connection string -------------------------------------------------------------------------

inline constexpr char16_t FreeTdsOdbcDriverName[] = u"FreeTDS";

// Microsoft's driver of the highest version among the installed ("ODBC Driver 18 for SQL
// Server"); empty when there is none.
QString MicrosoftSqlServerOdbcDriver(const QStringList& installed);
// The driver a connection uses: Microsoft's when installed; else, unless the native client is
// asked for, FreeTDS; else empty (the connect then fails as any failed login does).
QString GetSqlServerOdbcDriver(bool useNativeClient, const QStringList& installed);

struct TSqlServerConnectionSettings {
  QString odbcDriver;
  QString applicationName;
  QString dataSource;  // server[\instance][,port]
  QString initialCatalog;
  bool windowsAuthentication = false;
};
// "Driver=...;Server=...;Database=...;APP=..." (for FreeTDS also "TDS_Version=7.4;
// ClientCharset=UTF-8"), with Windows authentication ";Trusted_Connection=Yes". Login name and
// password are appended by whoever connects (UID and PWD, AppendOdbcAttribute).
QString BuildSqlServerConnectionString(const TSqlServerConnectionSettings& settings);

// ---- Dialect -----------------------------------------------------------------------------------

// The server's version is 9 (2005) or later (numeric comparison of the parts).
bool IsSqlServerVersionAtLeast9(const QString& version);
// The characters a like pattern must not treat as wild cards made literal: "[" as "[[]", then "%"
// as "[%]" and "_" as "[_]".
QString EscapeSqlServerLikeCharacters(const QString& value);
// 'text' with single quotes doubled.
QString SqlServerStringLiteral(const QString& text);
// "name" with double quotes doubled.
QString SqlServerQuotedName(const QString& name);
// The column type of a field of that data type (TOrlDataType) in a created table; wide: text is
// stored as UTF-16 (nvarchar); longTypes: nvarchar(max) and varbinary(max) instead of ntext and
// image.
QString SqlServerColumnType(quint8 dataType, qint32 length, bool caseInsensitive, bool wide, bool longTypes);
// A statement of a creation script: an empty line, the statement with ";", an empty line.
void AppendSqlServerScriptBlock(QStringList& script, const QString& statement);

// ---- Discovery ---------------------------------------------------------------------------------

// One source of server names; it fills the list it is given (which it may clear first).
using TSqlServerSource = std::function<void(QStringList&)>;
// The sources asked by default: the network server enumeration and SQL-DMO (both only on Windows:
// they give nothing) and ODBC's browse connect through the installed SQL Server driver; with a
// host, also that host's SQL Server Browser (LoadSqlBrowserInstances).
std::vector<TSqlServerSource> DefaultSqlServerSources(const QString& browserHost = QString());
// Replaces the list's content by the names every source gave, sorted without regard to case and
// without duplicates. A nil list raises.
void LoadSqlServerList(QStringList* list, const std::vector<TSqlServerSource>& sources);
void LoadSqlServerList(QStringList* list);
// The servers the ODBC driver offers on SQLBrowseConnect with the connection text (the values of
// the first "{...}" of its answer); failures leave the list as it was, a failed second call (a
// longer answer) shows "Unabled to aquire SQL Servers from ODBC driver.".
void BrowseOdbcSqlServers(const QString& connectionText, QStringList& list);
// SQL-DMO exists only on Windows: the list is cleared. A nil list raises.
void LoadSqlDmoServerList(QStringList* list);
// The instances that the SQL Server Browser of one host announces (UDP, SSRP unicast request):
// "host\instance" for each named instance, "host" for the default one; nothing when the host
// cannot be reached or gives no answer within the time-out. Only that host is asked: broadcast
// addresses are refused, and the socket is not allowed to broadcast.
void LoadSqlBrowserInstances(const QString& host, QStringList& list, quint16 port = 1434, int timeoutMs = 500);
// The host part of a server text ("DBSRV\INST,1433" is "DBSRV").
QString SqlServerHostOf(const QString& dataSource);

// ---- The driver --------------------------------------------------------------------------------

// The SQL Server driver's settings beside the ADO base's (TAdoSettings), read and written only
// here: "DataSource", "InitialCatalog", "NetworkLibrary" (the first of the list),
// "UseNTSecurity" (false), "UseSnapShotIsolation" (true), "UseNativeClient" (false),
// "UseNVarcharMax" (false). The driver keeps UseNTSecurity in its ADO base, where every
// connection reads it: LoadConfig hands it over, SaveConfig takes it from there.
struct TMSSQLSettings {
  QString DataSource;
  QString InitialCatalog;
  QString NetworkLibrary = QString::fromUtf16(SqlServerNetworkLibraries[0].id);
  bool UseNTSecurity = false;
  bool UseSnapShotIsolation = true;
  bool UseNativeClient = false;
  bool UseNVarcharMax = false;

  static TMSSQLSettings Read(TOrlConfig& config, const QString& key);
  void Write(TOrlConfig& config, const QString& key) const;
};

class TOrlDbsDatabaseADOMSSQL : public TOrlDbsDataBaseADO {
 public:
  // Without a factory the driver opens its connections over ODBC.
  explicit TOrlDbsDatabaseADOMSSQL(TAdoConnectionFactory factory = {});
  ~TOrlDbsDatabaseADOMSSQL() override;

  // The settings beside the ADO base's (LoadConfig, SaveConfig).
  TMSSQLSettings Settings;
  // The name the server shows for the connection; the application's name unless set.
  QString ApplicationName;
  // The ODBC drivers to choose from (tests give their own list).
  std::function<QStringList()> OdbcDrivers = ListOdbcDrivers;

  // The product version of the last connect; empty before.
  const QString& ServerVersion() const { return serverVersion_; }
  // The row of sys.databases for the database, "name=value" a line, as of the last connect or
  // table creation.
  const QStringList& DatabaseProperties() const { return properties_; }
  QString DatabaseProperty(const QString& name) const;
  bool IsServerAtLeast9() const { return IsSqlServerVersionAtLeast9(serverVersion_); }
  // nvarchar(max) and varbinary(max) in created tables.
  bool LongTypesInUse() const { return Settings.UseNVarcharMax && IsServerAtLeast9(); }

  QString GetServerVersion();
  // The version, the properties and, where the database allows it, snapshot isolation.
  void LoadDatabaseProperties();
  // Connections open on the database.
  qint32 GetConnectionCount();

  void PrepareConnection(bool useNTSecurity) override;
  void LoadConfig() override;
  void SaveConfig() override;
  bool ShowLoginDialog(const QString& caption, const QString& alias, QString& user, QString& password,
                       bool& useNTSecurity) override;

  quint8 GetCapabilities() override;
  bool CanCreateTables() override;
  QString EscapeLikePattern(const QString& value) override;
  std::unique_ptr<IConfigureDialog> CreateConfigDialog() override;
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override;
  qint32 GetSizeLimit(quint8 kind) override;
  bool IsSameDatabase(TOrlDbsDataBase* other) override;
  bool GetIndexFields(const QString& table, QStringList& list) override;
  bool GetIndexNames(const QString& table, QStringList& list) override;
  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                   const QString& prefix, double version) override;
  void IsReplicated(bool& published, bool& subscribed) override;
  void GetDatabaseInfo(QStringList& list) override;
  bool ReplaceTable(const QString& table, const QString& prefix) override;
  void DropTable(const QString& table, const QString& prefix) override;
  // sp_getapplock owned by the session: a lock of the database, freed with the connection.
  bool TakeServerLock(const QString& name, int waitMs) override;
  QString BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber, const QString& prefix) override;

 private:
  // The rows of sp_helpindex as (index name, its fields without blanks), an index reported on
  // several rows once; false when reading the rows failed part way.
  bool readIndexes(const QString& table, QStringList& names, QStringList& fields);
  void readProperties();
  // Changes a snapshot option of the database when the setting and the property disagree.
  void alignSnapshotOption(const QString& option, const QString& property, QStringList* messages, bool scriptOnly,
                           QStringList* script);

  QString serverVersion_;
  QStringList properties_;
};

// The databases of the server, read from its "Master" database with the login (Windows
// authentication without a user); the network library is not used by ODBC. Errors pass on. A
// nil list raises.
void LoadAvailableDatabases(const QString& server, const QString& networkLibrary, const QString& user,
                            const QString& password, bool useNativeClient, QStringList* list,
                            const TAdoConnectionFactory& factory = {});

// Start-up step of the driver: its row in the driver table.
void InitializeOrlDbsDataADOMSSQL();
