// The SQL Server driver's connection string, dialect helpers and server discovery.

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "config/model/ORLDataBaseDescription.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// With FreeTDS as the driver, the expected string shows the catalogue name, which holds a
// semicolon, in braces. It also adds the FreeTDS keys TDS_Version and ClientCharset, and
// Trusted_Connection=Yes for Windows authentication.
TEST(SqlServerConnectionString, TemplateForFreeTdsAndForMicrosoftsDriver) {
  TSqlServerConnectionSettings settings;
  settings.odbcDriver = QString::fromUtf16(FreeTdsOdbcDriverName);
  settings.applicationName = QStringLiteral("Parts catalogue");
  settings.dataSource = QStringLiteral("DBSRV\\INST,1433");
  settings.initialCatalog = QStringLiteral("cat;alog");
  settings.windowsAuthentication = true;
  EXPECT_EQ(BuildSqlServerConnectionString(settings),
            QStringLiteral("Driver=FreeTDS;Server=DBSRV\\INST,1433;Database={cat;alog};APP=Parts catalogue;"
                           "TDS_Version=7.4;ClientCharset=UTF-8;Trusted_Connection=Yes"));
  // The same settings with another driver and without Windows authentication: the expected string
  // loses the FreeTDS keys and Trusted_Connection and ends after APP with no trailing semicolon.
  settings.odbcDriver = QStringLiteral("ODBC Driver 18 for SQL Server");
  settings.windowsAuthentication = false;
  EXPECT_EQ(BuildSqlServerConnectionString(settings),
            QStringLiteral("Driver=ODBC Driver 18 for SQL Server;Server=DBSRV\\INST,1433;Database={cat;alog};"
                           "APP=Parts catalogue"));
}

// GetSqlServerOdbcDriver chooses from the installed driver names it is given. The bool asks for
// the native client.
TEST(SqlServerConnectionString, DriverChoice) {
  const QStringList freeTdsOnly{QStringLiteral("MariaDB Unicode"), QStringLiteral("FreeTDS")};
  const QStringList microsoft{QStringLiteral("FreeTDS"), QStringLiteral("ODBC Driver 17 for SQL Server"),
                              QStringLiteral("ODBC Driver 18 for SQL Server"), QStringLiteral("ODBC Driver 9 for SQL Server")};
  // Without the native client and with only FreeTDS and an unrelated driver installed, FreeTDS is
  // taken.
  EXPECT_EQ(GetSqlServerOdbcDriver(false, freeTdsOnly), QStringLiteral("FreeTDS"));
  // Asked for the native client, without Microsoft's driver there is none: the login fails.
  EXPECT_EQ(GetSqlServerOdbcDriver(true, freeTdsOnly), QString());
  // Version 18 wins over 17 and 9, so the numbers are compared as numbers: as text, "ODBC Driver
  // 9" would sort after "ODBC Driver 18".
  EXPECT_EQ(GetSqlServerOdbcDriver(true, microsoft), QStringLiteral("ODBC Driver 18 for SQL Server"));
  // Once a Microsoft driver is installed it is preferred over FreeTDS even when the native client
  // is not asked for.
  EXPECT_EQ(GetSqlServerOdbcDriver(false, microsoft), QStringLiteral("ODBC Driver 18 for SQL Server"));
  // The driver manager of this machine knows FreeTDS (tdsodbc).
  EXPECT_TRUE(ListOdbcDrivers().contains(QStringLiteral("FreeTDS")));
}

// The rows show the major version compared as a number, so "10.50" passes where a text comparison
// with "9" would fail. An empty string counts as older than 9.
TEST(SqlServerDialect, VersionGate) {
  struct Row {
    const char* version;
    bool atLeast9;
  };
  const Row rows[] = {{"8.00.2039", false}, {"9.00.1399.06", true}, {"10.50.1600.1", true}, {"", false}};
  // The streamed version names the failing row in the test output.
  for (const Row& row : rows) EXPECT_EQ(IsSqlServerVersionAtLeast9(QString::fromUtf8(row.version)), row.atLeast9) << row.version;
}

TEST(SqlServerDialect, LikeEscapeAndQuoting) {
  // Each of %, _ and [ is wrapped in brackets, so "50%_[a" becomes "50[%][_][[]a".
  EXPECT_EQ(EscapeSqlServerLikeCharacters(QStringLiteral("50%_[a")), QStringLiteral("50[%][_][[]a"));
  // Quotes inside a literal are doubled and the whole is wrapped in single quotes.
  EXPECT_EQ(SqlServerStringLiteral(QStringLiteral("O'Brien's")), QStringLiteral("'O''Brien''s'"));
  // The same doubling applies to double quotes inside a quoted name.
  EXPECT_EQ(SqlServerQuotedName(QStringLiteral("cat\"x")), QStringLiteral("\"cat\"\"x\""));
}

// Each row gives the type, the case-insensitive, wide and long flags, and the exact expected text,
// including trailing and double spaces. Size 40 is used for every row.
TEST(SqlServerDialect, ColumnTypes) {
  struct Row {
    const char* name;
    TOrlDataType type;
    bool caseInsensitive, wide, longTypes;
    const char* column;
  };
  // Three rows named memo use three different data types. Wide selects the n-prefixed forms, and a
  // case-insensitive flag inserts the latin1_general_ci_ai collation clause.
  const Row rows[] = {
      {"memo wide", dtMemo, false, true, false, "ntext "},
      {"memo wide long", dtAufzaehlungsliste, true, true, true, "nvarchar(max) COLLATE latin1_general_ci_ai"},
      {"memo narrow", dtZusatzgrafik, true, false, true, "text"},
      {"blob", dtBlob, false, true, false, "image"},
      {"blob long", dtBlob, false, false, true, "varbinary(max)"},
      {"boolean wide", dtBoolean, false, true, false, "nvarchar(1)  not null DEFAULT ('0') "},
      {"boolean narrow ci", dtBoolean, true, false, false, "varchar(1) COLLATE latin1_general_ci_ai not null DEFAULT ('0') "},
      {"integer", dtInteger, true, true, true, "int not null DEFAULT 0 "},
      {"string", dtString, false, true, false, "nvarchar(40)  not null DEFAULT ('') "},
      {"date narrow", dtDatum, false, false, false, "varchar(40)  not null DEFAULT ('') "},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SqlServerColumnType(row.type, 40, row.caseInsensitive, row.wide, row.longTypes),
              QString::fromUtf8(row.column))
        << row.name;
  // A script block is an empty line, the statement with a semicolon added, and another empty line.
  QStringList script;
  AppendSqlServerScriptBlock(script, QStringLiteral("drop table dbo.x"));
  EXPECT_EQ(script, (QStringList{QString(), QStringLiteral("drop table dbo.x;"), QString()}));
}

// Each source is a callable that fills a list. Three sources show that all are asked, even one
// that adds nothing.
TEST(SqlServerDiscovery, SourcesMergeSortedWithoutDuplicates) {
  int asked = 0;
  const std::vector<TSqlServerSource> sources{
      [&](QStringList& list) {
        ++asked;
        list = {QStringLiteral("ZETA"), QStringLiteral("alpha\\SQLEXPRESS")};
      },
      [&](QStringList& list) {
        ++asked;
        list = {QStringLiteral("Alpha\\SQLEXPRESS"), QStringLiteral("beta,1433"), QString()};
      },
      [&](QStringList&) { ++asked; },
  };
  // The preset entry shows that the result replaces the list instead of extending it.
  QStringList list{QStringLiteral("old entry")};
  LoadSqlServerList(&list, sources);
  EXPECT_EQ(asked, 3);
  // The duplicate "Alpha\\SQLEXPRESS" is dropped, keeping the first spelling seen, and the empty
  // entry is dropped too. The sort ignores case, so ZETA comes last.
  EXPECT_EQ(list, (QStringList{QStringLiteral("alpha\\SQLEXPRESS"), QStringLiteral("beta,1433"), QStringLiteral("ZETA")}));
  // A null list throws even when sources are given; the DMO loader does the same.
  EXPECT_THROW(LoadSqlServerList(nullptr, sources), std::exception);
  EXPECT_THROW(LoadSqlDmoServerList(nullptr), std::exception);
}

TEST(SqlServerDiscovery, TheSourcesOfThisSystemFindNothingAndReturn) {
  // The network enumeration and SQL-DMO exist only on Windows; FreeTDS offers no browsing.
  QStringList list{QStringLiteral("old entry")};
  // The overload without sources uses the system's own sources, which here yield nothing, and the
  // old entry is cleared.
  LoadSqlServerList(&list);
  EXPECT_TRUE(list.isEmpty()) << list.join(u',').toStdString();
  QStringList browsed{QStringLiteral("kept")};
  // Browsing through FreeTDS leaves the caller's list as it was.
  BrowseOdbcSqlServers(QStringLiteral("DRIVER=FreeTDS;"), browsed);
  EXPECT_EQ(browsed, QStringList{QStringLiteral("kept")});
}

// A SQL Server Browser on a loopback port: answers one request with the instances given and
// keeps what it was asked.
class LoopbackBrowser {
 public:
  // The socket is bound to loopback with port zero from the zeroed address, so the system picks a
  // free port. getsockname reads that port back.
  explicit LoopbackBrowser(QByteArray instances) : instances_(std::move(instances)) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread waits for a single datagram of at most 16 bytes and answers it once.
    thread_ = std::thread([this] {
      char request[16];
      sockaddr_in client{};
      socklen_t clientLength = sizeof client;
      const ssize_t received =
          ::recvfrom(socket_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&client), &clientLength);
      // A failed or empty receive, as after the destructor's shutdown, ends the thread without
      // answering.
      if (received <= 0) return;
      request_ = QByteArray(request, int(received));
      // The answer is a one-byte header, then the payload length low byte first, then the payload.
      // For a payload of 300 bytes the length bytes are 0x2C and 0x01.
      QByteArray answer("\x05", 1);
      answer += char(instances_.size() & 0xFF);
      answer += char(instances_.size() >> 8);
      answer += instances_;
      ::sendto(socket_, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr*>(&client), clientLength);
    });
  }
  // Shutdown comes first so that a thread still blocked in recvfrom returns and the join cannot
  // hang. The socket is closed only after the thread has ended.
  ~LoopbackBrowser() {
    ::shutdown(socket_, SHUT_RDWR);
    thread_.join();
    ::close(socket_);
  }
  quint16 port() const { return port_; }
  // Valid once the answer was read.
  const QByteArray& request() const { return request_; }

 private:
  // The payload sent after the header and length.
  QByteArray instances_;
  int socket_ = -1;
  quint16 port_ = 0;
  // Written by the receiving thread; the test reads it after the answer has arrived.
  QByteArray request_;
  std::thread thread_;
};

// Two instances are answered on one host.
TEST(SqlServerDiscovery, TheBrowserOfOneHostNamesItsInstances) {
  QStringList list;
  {
    LoopbackBrowser browser("ServerName;DBSRV;InstanceName;MSSQLSERVER;IsClustered;No;Version;10.50.1600.1;tcp;1433;;"
                            "ServerName;DBSRV;InstanceName;CATALOGUE;IsClustered;No;Version;10.50.1600.1;tcp;49152;;");
    LoadSqlBrowserInstances(QStringLiteral("127.0.0.1"), list, browser.port(), 5000);
    EXPECT_EQ(browser.request(), QByteArray("\x03", 1)) << "one unicast request for every instance";
  }
  // The default instance MSSQLSERVER is listed as the bare host, and the named one as host\\name.
  // The tcp ports from the answer are not added.
  EXPECT_EQ(list, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1\\CATALOGUE")}));

  // No browser on the port, a broadcast address, no host: nothing, and no wait for the time-out.
  QStringList none;
  // Each of these three calls must return empty without waiting out its 60000 ms time-out, or the
  // test would take minutes.
  LoadSqlBrowserInstances(QStringLiteral("127.0.0.1"), none, 1, 60000);
  LoadSqlBrowserInstances(QStringLiteral("255.255.255.255"), none, 1434, 60000);
  LoadSqlBrowserInstances(QString(), none, 1434, 60000);
  EXPECT_TRUE(none.isEmpty());
  // SqlServerHostOf trims leading space and cuts at the instance separator or the port comma.
  EXPECT_EQ(SqlServerHostOf(QStringLiteral(" DBSRV\\INST,1433")), QStringLiteral("DBSRV"));
  EXPECT_EQ(SqlServerHostOf(QStringLiteral("db1,1433")), QStringLiteral("db1"));
}

}  // namespace
