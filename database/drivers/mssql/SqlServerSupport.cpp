// The connection string, the dialect helpers and the server discovery of the SQL Server driver.

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "config/model/ORLDataBaseDescription.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/system/_4System.h"
#include "foundation/system/_4process.h"
#include "platform/UdpRequest.h"

#include <sql.h>
#include <sqlext.h>

#include <QRegularExpression>

#include <algorithm>

// Searches the six entries in order and compares ids exactly, with case. An empty id matches
// position 0, the automatic choice. An unknown id gives -1, which selectNetworkLibrary of the
// dialog treats as "leave the selection as it is".
int SqlServerNetworkLibraryPosition(const QString& id) {
  for (std::size_t i = 0; i < SqlServerNetworkLibraries.size(); ++i)
    if (id == QString::fromUtf16(SqlServerNetworkLibraries[i].id)) return int(i);
  return -1;
}

// ---- Connection string -------------------------------------------------------------------------

namespace {

// Frees the ODBC handles of a scope in reverse order.
struct OdbcHandles {
  // Both handles start null, and each stays null when its allocation fails. Callers check only
  // dbc, because a failed environment also leaves dbc null.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  OdbcHandles() {
    // On failure the handle is reset explicitly, so the destructor never frees a handle that was
    // not allocated.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      env = SQL_NULL_HENV;
      return;
    }
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it. If either step fails, dbc stays null, while env remains allocated and is freed by the
    // destructor.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
      dbc = SQL_NULL_HDBC;
  }
  // The connection handle is freed before the environment it was allocated from.
  ~OdbcHandles() {
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // Copying is deleted so that two objects never free the same handles.
  OdbcHandles(const OdbcHandles&) = delete;
  OdbcHandles& operator=(const OdbcHandles&) = delete;
};

// The version number of a Microsoft driver's name ("ODBC Driver 18 for SQL Server" is 18); -1 for
// another driver.
int microsoftDriverVersion(const QString& name) {
  // The pattern is static, so it is compiled once. It is anchored at both ends and ignores case,
  // so "ODBC Driver 18 for SQL Server" gives 18, while "FreeTDS" or "SQL Server Native Client
  // 11.0" give -1.
  static const QRegularExpression pattern(QStringLiteral("^ODBC Driver (\\d+) for SQL Server$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(name);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

// Keeps the name with the highest parsed version. For {"FreeTDS", "ODBC Driver 17 for SQL Server",
// "ODBC Driver 18 for SQL Server"}, FreeTDS scores -1 and is not taken, then 17 is kept, then 18
// replaces it. When two names have equal versions, the first one in the list stays. A list without
// a Microsoft name returns an empty string.
QString MicrosoftSqlServerOdbcDriver(const QStringList& installed) {
  QString best;
  int bestVersion = -1;
  for (const QString& name : installed) {
    const int version = microsoftDriverVersion(name);
    if (version > bestVersion) {
      bestVersion = version;
      best = name;
    }
  }
  return best;
}

// Examples: only FreeTDS installed and useNativeClient false gives "FreeTDS". Nothing installed
// and useNativeClient true gives empty. "FreeTDS" is returned whether or not it appears in the
// installed list.
QString GetSqlServerOdbcDriver(bool useNativeClient, const QStringList& installed) {
  const QString microsoft = MicrosoftSqlServerOdbcDriver(installed);
  if (!microsoft.isEmpty() || useNativeClient) return microsoft;
  return QString::fromUtf16(FreeTdsOdbcDriverName);
}

// Example: odbcDriver "FreeTDS" and dataSource "DBSRV\INST,1433". FreeTDS does not match the
// Microsoft pattern, so the TDS_Version and ClientCharset keys are appended. An empty driver name
// also gets those keys.
QString BuildSqlServerConnectionString(const TSqlServerConnectionSettings& settings) {
  QString text = QStringLiteral("Driver=") + OdbcConnectionValue(settings.odbcDriver) + QStringLiteral(";Server=") +
                 OdbcConnectionValue(settings.dataSource) + QStringLiteral(";Database=") +
                 OdbcConnectionValue(settings.initialCatalog) + QStringLiteral(";APP=") +
                 OdbcConnectionValue(settings.applicationName);
  // FreeTDS speaks the protocol version of SQL Server 2012 and later only when told, and hands
  // text over as UTF-8 only when told; Microsoft's driver knows neither key.
  if (microsoftDriverVersion(settings.odbcDriver) < 0)
    text += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
  // No UID or PWD is written here, even with Windows authentication off.
  if (settings.windowsAuthentication) text += QStringLiteral(";Trusted_Connection=Yes");
  return text;
}

// ---- Dialect -----------------------------------------------------------------------------------

bool IsSqlServerVersionAtLeast9(const QString& version) { return CompareVersions(version, QStringLiteral("9.00")) >= 0; }

// The order matters. "[" must be replaced first; doing it after "%" would turn the bracket of
// "[%]" into "[[]%]". Trace of "a_[b%": "a_[[]b%", then "a_[[]b[%]", then "a[_][[]b[%]".
QString EscapeSqlServerLikeCharacters(const QString& value) {
  QString escaped = value;
  escaped.replace(u'[', QStringLiteral("[[]"));
  escaped.replace(u'%', QStringLiteral("[%]"));
  escaped.replace(u'_', QStringLiteral("[_]"));
  return escaped;
}

// Example: O'Brien becomes 'O''Brien'.
QString SqlServerStringLiteral(const QString& text) {
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

// Example: my"tab becomes "my""tab".
QString SqlServerQuotedName(const QString& name) {
  QString quoted = name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

// The collation is added only to the text types that take it; narrow "text" and the binary types
// get none. Example: the default case with length 40, case-insensitive and wide gives
// "nvarchar(40) COLLATE latin1_general_ci_ai not null DEFAULT ('') ". longTypes affects only the
// memo-like types and dtBlob.
QString SqlServerColumnType(quint8 dataType, qint32 length, bool caseInsensitive, bool wide, bool longTypes) {
  const QString collate = caseInsensitive ? QStringLiteral("COLLATE latin1_general_ci_ai") : QString();
  switch (dataType) {
    case dtMemo:
    case dtZusatzgrafik:
    case dtAufzaehlungsliste:
      if (!wide) return QStringLiteral("text");
      return (longTypes ? QStringLiteral("nvarchar(max) ") : QStringLiteral("ntext ")) + collate;
    case dtBlob:
      return longTypes ? QStringLiteral("varbinary(max)") : QStringLiteral("image");
    case dtBoolean:
      return (wide ? QStringLiteral("nvarchar(1) ") : QStringLiteral("varchar(1) ")) + collate +
             QStringLiteral(" not null DEFAULT ('0') ");
    case dtInteger:
      return QStringLiteral("int not null DEFAULT 0 ");
    default:
      return (wide ? QStringLiteral("nvarchar(") : QStringLiteral("varchar(")) + QString::number(length) +
             QStringLiteral(") ") + collate + QStringLiteral(" not null DEFAULT ('') ");
  }
}

// Example: "CREATE TABLE x" adds three entries: "", "CREATE TABLE x;", "".
void AppendSqlServerScriptBlock(QStringList& script, const QString& statement) {
  script << QString() << statement + u';' << QString();
}

// ---- Discovery ---------------------------------------------------------------------------------

void BrowseOdbcSqlServers(const QString& connectionText, QStringList& list) {
  // Any std::exception thrown inside is caught below, so one failing source never stops the others
  // in LoadSqlServerList.
  try {
    OdbcHandles handles;
    // Without a connection handle there is nothing to browse, and the list is left untouched.
    if (handles.dbc == SQL_NULL_HDBC) return;
    const QByteArray in = connectionText.toUtf8();
    // The first try uses 1024 bytes. SQLBrowseConnect reports the full length of its answer in
    // needed.
    QByteArray out(1024, '\0');
    SQLSMALLINT needed = 0;
    SQLRETURN answer = SQLBrowseConnect(handles.dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.constData())),
                                        SQLSMALLINT(in.size()), reinterpret_cast<SQLCHAR*>(out.data()),
                                        SQLSMALLINT(out.size()), &needed);
    // Only SQL_NEED_DATA comes with attribute choices. Success or an error means there is no list
    // to read.
    if (answer != SQL_NEED_DATA) return;
    // needed does not count the terminator, so needed >= the buffer size means the answer was cut
    // off. The buffer is regrown with one extra byte and the call is repeated with the same input.
    if (needed >= out.size()) {
      out = QByteArray(needed + 1, '\0');
      answer = SQLBrowseConnect(handles.dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.constData())),
                                SQLSMALLINT(in.size()), reinterpret_cast<SQLCHAR*>(out.data()),
                                SQLSMALLINT(out.size()), &needed);
      if (answer != SQL_NEED_DATA) {
        DialogRequest request;
        request.type = mtError;
        request.text = QStringLiteral("Unabled to aquire SQL Servers from ODBC driver.");
        DialogService().ShowMessage(request);
        return;
      }
    }
    // Only the first braced group is read. For an answer containing "{SRV1,SRV2\INST}", the text
    // between the first "{" and the first "}" is split at commas. A "}" that comes before the
    // first "{" yields nothing.
    const QString text = QString::fromUtf8(out.constData());
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.indexOf(u'}');
    if (open < 0 || close <= open) return;
    SplitQuoted(list, text.mid(open + 1, close - open - 1), QStringLiteral(","));
  } catch (const std::exception&) {
    // Discovery only helps the choice: a source that fails adds nothing.
  }
}

// The guard comes before the clear, so a nil list raises rather than being skipped.
void LoadSqlDmoServerList(QStringList* list) {
  if (list == nullptr) throw Exception(QStringLiteral("LoadAvailableServerlist: Keine Stringliste zur Zuordnung vorhanden"));
  list->clear();
}

// Example: " DBSRV\INST,1433 " is trimmed, then cut at the backslash, giving "DBSRV". "DBSRV,1433"
// is cut at the comma. Empty text gives an empty host, which DefaultSqlServerSources treats as "no
// browser host".
QString SqlServerHostOf(const QString& dataSource) {
  QString host = dataSource.trimmed();
  host.truncate(host.indexOf(u'\\') >= 0 ? host.indexOf(u'\\') : host.size());
  host.truncate(host.indexOf(u',') >= 0 ? host.indexOf(u',') : host.size());
  return host.trimmed();
}

void LoadSqlBrowserInstances(const QString& host, QStringList& list, quint16 port, int timeoutMs) {
  // CLNT_UCAST_EX: every instance of the host.
  const QByteArray answer = platform::udpRequest(host, port, QByteArray(1, char(0x03)), timeoutMs);
  // SVR_RESP: 0x05, the length (two bytes, little-endian), then "key;value;" pairs, each
  // instance ending with an empty pair (";;").
  if (answer.size() < 3 || answer.at(0) != 0x05) return;
  // The two length bytes are combined low byte first. mid() clamps when the datagram is shorter
  // than the announced length.
  const int length = quint8(answer.at(1)) | (quint8(answer.at(2)) << 8);
  const QString text = QString::fromLatin1(answer.mid(3, length));
  // Example:
  // "ServerName;DBSRV;InstanceName;SQLEXPRESS;;ServerName;DBSRV;InstanceName;MSSQLSERVER;;" yields
  // "host\SQLEXPRESS" and "host". The host is used as it was passed in, not the ServerName from
  // the answer.
  for (const QString& instance : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const QStringList parts = instance.split(u';');
    // Keys sit at even positions. A trailing key without a value is skipped by the i + 1 bound.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
      if (parts.at(i).compare(QStringLiteral("InstanceName"), Qt::CaseInsensitive) != 0) continue;
      const QString name = parts.at(i + 1);
      list << (name.compare(QStringLiteral("MSSQLSERVER"), Qt::CaseInsensitive) == 0 ? host : host + u'\\' + name);
    }
  }
}

// Order of sources: the network enumeration, ODBC browse connect, SQL-DMO, and then the browser
// source, which is only added for a non-empty host. The order does not affect the result, because
// LoadSqlServerList merges and sorts everything.
std::vector<TSqlServerSource> DefaultSqlServerSources(const QString& browserHost) {
  std::vector<TSqlServerSource> sources{
      [](QStringList& list) { LoadAvailableServerlist(4, &list); },
      [](QStringList& list) {
        // The installed drivers are read each time this source runs, not when the vector is built.
        // Passing false means FreeTDS is browsed when no Microsoft driver exists.
        const QString driver = GetSqlServerOdbcDriver(false, ListOdbcDrivers());
        BrowseOdbcSqlServers(QStringLiteral("DRIVER=") + OdbcConnectionValue(driver) + u';', list);
      },
      [](QStringList& list) { LoadSqlDmoServerList(&list); },
  };
  if (!browserHost.isEmpty())
    sources.push_back([browserHost](QStringList& list) { LoadSqlBrowserInstances(browserHost, list); });
  return sources;
}

// Each source fills a fresh list, so a source that clears its list cannot remove names that others
// gave. Names are trimmed and blank ones dropped. After sorting without case, std::unique drops
// adjacent case-insensitive equals: "dbsrv" and "DBSRV" leave one entry. The caller's list is
// assigned only after every source has run.
void LoadSqlServerList(QStringList* list, const std::vector<TSqlServerSource>& sources) {
  if (list == nullptr) throw Exception(QStringLiteral("LoadAvailableServerlist: Keine Stringliste zur Zuordnung vorhanden"));
  QStringList all;
  for (const TSqlServerSource& source : sources) {
    QStringList names;
    source(names);
    for (const QString& name : names)
      if (!name.trimmed().isEmpty()) all << name.trimmed();
  }
  std::sort(all.begin(), all.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
            all.end());
  *list = all;
}

// Uses the default sources without a browser host.
void LoadSqlServerList(QStringList* list) { LoadSqlServerList(list, DefaultSqlServerSources()); }
