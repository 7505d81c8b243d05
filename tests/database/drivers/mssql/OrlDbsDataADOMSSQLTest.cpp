// The SQL Server driver against the scripted fake of the ODBC layer (no SQL Server can run here),
// and its login failure over FreeTDS for real.

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "config/model/ORLDataBaseDescription.h"
#include "database/core/OrlDbsExe.h"
#include "foundation/base/VQTypes.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Describes one result column for the fake server's scripted answers; the type defaults to
// adVarWChar and the size is always 128.
TAdoField column(const char* name, int type = adVarWChar) {
  TAdoField field;
  field.Name = QString::fromUtf8(name);
  field.Type = type;
  field.DefinedSize = 128;
  return field;
}

// The table descriptions that CreateTable and table() use; numbers carry the i type letter. In
// ORDERS, B_TEXT (Typ 1) and B_BILD (Typ 2) become the long text and binary columns, and B_NAME's
// CaseInsensitive gives it a case-insensitive collation. WIDE, BESTELL and BEST_H each have two
// 3000-character fields, but only WIDE gets the row-size message.
const QByteArray kTables =
    "<TABLES><ORDERS><Felder>"
    "<B_NR><Size>i20</Size></B_NR><B_NAME><Size>i50</Size><CaseInsensitive>bTrue</CaseInsensitive></B_NAME>"
    "<B_TEXT><Typ>i1</Typ></B_TEXT><B_BILD><Typ>i2</Typ></B_BILD>"
    "</Felder><UserIndexe>"
    "<Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key>"
    "<ByName><Fields>lsB_NAME</Fields></ByName>"
    "</UserIndexe></ORDERS>"
    "<WIDE><Felder><W_A><Size>i3000</Size></W_A><W_B><Size>i3000</Size></W_B></Felder></WIDE>"
    "<BESTELL><Felder><W_A><Size>i3000</Size></W_A><W_B><Size>i3000</Size></W_B></Felder></BESTELL>"
    "<BEST_H><Felder><W_A><Size>i3000</Size></W_A><W_B><Size>i3000</Size></W_B></Felder></BEST_H>"
    "</TABLES>";

class SqlServerDriverTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The catalogue name holds a single and a double quote, so each statement that embeds it shows
    // its quoting: a doubled single quote inside string literals and a doubled double quote inside
    // identifiers.
    open("<DATABASE><TYP>sADOMSSQL</TYP><ADOMSSQL><DataSource>sDBSRV\\INST,1433</DataSource>"
         "<InitialCatalog>scat'a\"log</InitialCatalog><NetworkLibrary>sdbmssocn</NetworkLibrary>"
         "<UseNVarcharMax>bTrue</UseNVarcharMax></ADOMSSQL>" +
         kTables + "</DATABASE>");
  }

  // A driver of the fake server, connected with a SQL Server login, at the server version given.
  std::unique_ptr<TOrlDbsDatabaseADOMSSQL> connect(const QString& version, const QString& snapshotState = {},
                                                   const QString& readCommitted = {},
                                                   const QString& collation = QStringLiteral("Latin1_General_CS_AS")) {
    // An answer is keyed by a text fragment, and any statement containing it gets these rows; the
    // database row gives the snapshot states and the collation that later tests read back.
    server_->AnswerRows(QStringLiteral("SERVERPROPERTY('productversion')"), {column("")}, {{version}});
    server_->AnswerRows(QStringLiteral("FROM sys.databases"),
                        {column("name"), column("snapshot_isolation_state", adTinyInt),
                         column("is_read_committed_snapshot_on", adTinyInt), column("collation_name")},
                        {{QStringLiteral("cat'a\"log"), snapshotState, readCommitted, collation}});
    // The driver opens its connection through the fake's factory, so every statement it runs is
    // recorded by server_.
    auto driver = std::make_unique<TOrlDbsDatabaseADOMSSQL>(server_->Factory());
    driver->SetTypeName(QString::fromUtf16(ADOMSSQLTypeName));
    // The list of installed ODBC drivers is fixed to FreeTDS, which becomes the Driver= part of
    // the connection string.
    driver->OdbcDrivers = [] { return QStringList{QStringLiteral("FreeTDS")}; };
    driver->ApplicationName = QStringLiteral("Catalogue");
    driver->SetConfig(&config_);
    QString user = QStringLiteral("sa");
    QString password = QStringLiteral("pw;1");
    // A user name and a password are passed, so the login is a SQL Server login and not Windows
    // authentication.
    driver->SetConnected(true, user, password, false, false, false);
    EXPECT_TRUE(driver->IsConnected());
    return driver;
  }
  // Gathers the SQL text of every recorded execution that contains part, in the order they ran.
  QStringList executed(const QString& part) const {
    QStringList texts;
    for (const TAdoFakeServer::Execution& execution : server_->ExecutionsOf(part)) texts << execution.Sql;
    return texts;
  }
  // The name must be a table of kTables, as the result of FindTable is dereferenced directly.
  const TOrlDataBaseTable& table(const char* name) {
    return *config_.GetDatabaseDescription()->FindTable(QString::fromUtf8(name));
  }

  // Tests that need a clean record of answers and executions replace this pointer before calling
  // connect.
  std::shared_ptr<TAdoFakeServer> server_ = std::make_shared<TAdoFakeServer>();
};

TEST_F(SqlServerDriverTest, TheConnectionStringIsTheOdbcTemplateWithTheLoginBraced) {
  auto driver = connect(QStringLiteral("10.50.1600.1"));
  // The last open attempt is the one that succeeded, so its text is the connection string in use.
  ASSERT_FALSE(server_->OpenAttempts.isEmpty());
  const QString opened = server_->OpenAttempts.last();
  EXPECT_TRUE(opened.startsWith(QStringLiteral("Driver=FreeTDS;Server=DBSRV\\INST,1433;Database=cat'a\"log;APP=Catalogue;"
                                               "TDS_Version=7.4;ClientCharset=UTF-8")))
      << opened.toStdString();
  EXPECT_TRUE(opened.contains(QStringLiteral("UID=sa")));
  // The semicolon in the password would end the value, so the driver wraps the password in braces.
  EXPECT_TRUE(opened.contains(QStringLiteral("PWD={pw;1}")));
  EXPECT_FALSE(opened.contains(QStringLiteral("Network"))) << "the network library means nothing to ODBC";
  // The size limits for kinds 0, 1 and 2 are 450, 1000 and -1.
  EXPECT_EQ(driver->GetSizeLimit(0), 450);
  EXPECT_EQ(driver->GetSizeLimit(1), 1000);
  EXPECT_EQ(driver->GetSizeLimit(2), -1);
  EXPECT_NE(driver->GetCapabilities() & 0x04, 0);
  // A server without the permission function may create tables all the same.
  server_->AnswerRows(QStringLiteral("HAS_PERMS_BY_NAME"), {column("", adInteger)}, {{qint64(0)}});
  // A zero from HAS_PERMS_BY_NAME means no right to create tables.
  EXPECT_FALSE(driver->CanCreateTables());
  // Clearing the answers makes the error the only scripted reply, so the query fails with error
  // 195 and the driver allows creation.
  server_->Answers.clear();
  server_->AnswerError(QStringLiteral("HAS_PERMS_BY_NAME"), QStringLiteral("'HAS_PERMS_BY_NAME' is not a recognized function name."), 195);
  EXPECT_TRUE(driver->CanCreateTables());
}

TEST_F(SqlServerDriverTest, TheServerVersionGatesPropertiesSnapshotAndLongTypes) {
  {
    // A version 8 server is below 9, so the driver skips sys.databases, has no database properties
    // and never sets snapshot isolation.
    auto driver = connect(QStringLiteral("8.00.2039"), QStringLiteral("1"));
    EXPECT_FALSE(driver->IsServerAtLeast9());
    EXPECT_TRUE(executed(QStringLiteral("sys.databases")).isEmpty());
    EXPECT_TRUE(driver->DatabaseProperties().isEmpty());
    EXPECT_TRUE(executed(QStringLiteral("ISOLATION LEVEL SNAPSHOT")).isEmpty());
    QStringList script;
    driver->CreateTable(table("ORDERS"), nullptr, true, &script, QString(), 0);
    // Below version 9 the long types are ntext and image, and no ALTER DATABASE is written.
    EXPECT_TRUE(script.join(u'\n').contains(QStringLiteral("b_text ntext ,b_bild image,")));
    EXPECT_FALSE(script.join(u'\n').contains(QStringLiteral("ALTER")));
    QStringList info;
    driver->GetDatabaseInfo(info);
    EXPECT_FALSE(info.join(u'\n').contains(QStringLiteral("Collation=")));
  }
  // A fresh fake, so the version 8 connection's executions do not count in the checks below.
  server_ = std::make_shared<TAdoFakeServer>();
  auto driver = connect(QStringLiteral("10.50.1600.1"), QStringLiteral("1"), QStringLiteral("1"));
  EXPECT_TRUE(driver->IsServerAtLeast9());
  // The single quote in the catalogue name is doubled inside the string literal, while the double
  // quote stays as it is.
  EXPECT_EQ(executed(QStringLiteral("sys.databases")),
            QStringList{QStringLiteral("SELECT * FROM sys.databases where name = 'cat''a\"log'")});
  EXPECT_EQ(driver->DatabaseProperty(QStringLiteral("snapshot_isolation_state")), QStringLiteral("1"));
  // With snapshot_isolation_state 1 the session switches to snapshot isolation once, right after
  // connecting.
  EXPECT_EQ(executed(QStringLiteral("ISOLATION LEVEL")), QStringList{QStringLiteral("SET TRANSACTION ISOLATION LEVEL SNAPSHOT")});
  QStringList script;
  driver->CreateTable(table("ORDERS"), nullptr, true, &script, QString(), 0);
  // From version 9 the long types are nvarchar(max) and varbinary(max); the case-insensitive field
  // gets latin1_general_ci_ai, not null and an empty default.
  EXPECT_TRUE(script.join(u'\n').contains(
      QStringLiteral("b_name nvarchar(50) COLLATE latin1_general_ci_ai not null DEFAULT ('') ,b_text nvarchar(max) ,b_bild varbinary(max)")));
  QStringList info;
  driver->GetDatabaseInfo(info);
  EXPECT_TRUE(info.contains(QStringLiteral("Collation=Latin1_General_CS_AS")));
  EXPECT_TRUE(info.contains(QStringLiteral("snapshot_isolation_state=1")));
}

// For each row, the database's snapshot states and the number of connections decide which ALTER
// DATABASE statements CreateTable runs.
TEST_F(SqlServerDriverTest, SnapshotOptionsFollowTheSettingWhenOnlyOneConnectionUsesTheDatabase) {
  struct Row {
    const char* name;
    bool useSnapshot;
    const char* snapshotState;
    const char* readCommitted;
    int connections;
    QStringList alters;
    bool refused;
  };
  const Row rows[] = {
      {"turned on", true, "0", "0", 1,
       {QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET ALLOW_SNAPSHOT_ISOLATION ON"),
        QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET READ_COMMITTED_SNAPSHOT ON")},
       false},
      {"turned off", false, "1", "1", 1,
       {QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET ALLOW_SNAPSHOT_ISOLATION OFF"),
        QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET READ_COMMITTED_SNAPSHOT OFF")},
       false},
      {"already as set", true, "1", "1", 1, {}, false},
      {"others connected", true, "0", "0", 2,
       {QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET ALLOW_SNAPSHOT_ISOLATION ON")}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_ = std::make_shared<TAdoFakeServer>();
    // The count that the sys.sysprocesses query returns is the number of connections to the
    // database.
    server_->AnswerRows(QStringLiteral("sys.sysprocesses"), {column("", adInteger)}, {{qint64(row.connections)}});
    auto driver = connect(QStringLiteral("9.00.1399.06"), QString::fromUtf8(row.snapshotState),
                          QString::fromUtf8(row.readCommitted));
    // Set after connecting, so this is the setting CreateTable compares with the database state.
    driver->Settings.UseSnapShotIsolation = row.useSnapshot;
    QStringList messages;
    driver->CreateTable(table("ORDERS"), &messages, false, nullptr, QString(), 0);
    EXPECT_EQ(executed(QStringLiteral("ALTER DATABASE")), row.alters);
    EXPECT_EQ(messages.join(u'\n').contains(QStringLiteral("is_read_committed_snapshot_on")), row.refused)
        << messages.join(u'\n').toStdString();
    // The command time-out is back to none after the 20 seconds of the change.
    EXPECT_EQ(driver->GetConnection()->CommandTimeout(), 0);
  }
}

TEST_F(SqlServerDriverTest, ScriptOnlyCreationWritesBlocksAndRunsNothing) {
  // Snapshot state 0 with the default setting on needs ALLOW_SNAPSHOT_ISOLATION ON, while
  // read-committed snapshot is already 1 and needs nothing.
  auto driver = connect(QStringLiteral("10.50.1600.1"), QStringLiteral("0"), QStringLiteral("1"));
  // Cleared so that only what CreateTable runs is left to check.
  server_->Executions.clear();
  QStringList script;
  // With a script list given, CreateTable only writes statements; the prefix TMP_ names the table
  // tmp_orders.
  driver->CreateTable(table("ORDERS"), nullptr, true, &script, QStringLiteral("TMP_"), 0);
  // Every statement fills a block of three lines: an empty line, the statement ending in a
  // semicolon, and another empty line.
  ASSERT_EQ(script.size() % 3, 0);
  for (int i = 0; i < script.size(); i += 3) {
    EXPECT_TRUE(script.at(i).isEmpty());
    EXPECT_TRUE(script.at(i + 1).endsWith(u';'));
    EXPECT_TRUE(script.at(i + 2).isEmpty());
  }
  QStringList statements;
  for (int i = 1; i < script.size(); i += 3) statements << script.at(i);
  ASSERT_EQ(statements.size(), 4) << statements.join(u'\n').toStdString();
  EXPECT_EQ(statements.at(0), QStringLiteral("ALTER DATABASE \"cat'a\"\"log\" SET ALLOW_SNAPSHOT_ISOLATION ON;"));
  EXPECT_EQ(statements.at(1), QStringLiteral("drop table dbo.tmp_orders;"));
  EXPECT_TRUE(statements.at(2).startsWith(QStringLiteral("create table dbo.tmp_orders (b_nr nvarchar(20)")));
  // The unique Key index becomes the primary key, and ByName becomes index orders1.
  EXPECT_TRUE(statements.at(2).endsWith(QStringLiteral(", primary key(b_nr));")));
  EXPECT_EQ(statements.at(3), QStringLiteral("create index orders1 on tmp_orders (b_name);"));
  // Nothing containing "table" was executed, so the script was written and never run.
  EXPECT_TRUE(executed(QStringLiteral("table")).isEmpty());
}

TEST_F(SqlServerDriverTest, OrderTablesSkipTheRowSizeCheckAndCaseInsensitiveCollationsAreReported) {
  // A case-insensitive database collation, which the driver reports in the messages for WIDE.
  auto driver = connect(QStringLiteral("10.50.1600.1"), QStringLiteral("1"), QStringLiteral("1"),
                        QStringLiteral("Latin1_General_CI_AS"));
  QStringList wide;
  driver->CreateTable(table("WIDE"), &wide, true, nullptr, QString(), 0);
  // WIDE's two 3000-character columns are too wide for the 8060-byte row, so the messages name
  // that limit.
  EXPECT_TRUE(wide.join(u'\n').contains(QStringLiteral("8060"))) << wide.join(u'\n').toStdString();
  EXPECT_TRUE(wide.join(u'\n').contains(QStringLiteral("Latin1_General_CI_AS")));
  for (const char* name : {"BESTELL", "BEST_H"}) {
    QStringList order;
    // BESTELL and BEST_H get no row-size message and have exactly two messages each.
    driver->CreateTable(table(name), &order, true, nullptr, QString(), 0);
    EXPECT_FALSE(order.join(u'\n').contains(QStringLiteral("8060"))) << name << ": " << order.join(u'\n').toStdString();
    EXPECT_EQ(order.size(), 2) << name;
  }
}

TEST_F(SqlServerDriverTest, IndexListsMatchWhenAnIndexIsReportedOnSeveralRows) {
  auto driver = connect(QStringLiteral("10.50.1600.1"));
  // orders0 is reported on two identical rows; the lists must hold it once, and ", " between keys
  // becomes ",".
  server_->AnswerRows(QStringLiteral("sp_helpindex"),
                      {column("index_name"), column("index_description"), column("index_keys")},
                      {{QStringLiteral("orders0"), QStringLiteral("clustered"), QStringLiteral("b_nr, b_name")},
                       {QStringLiteral("orders0"), QStringLiteral("clustered"), QStringLiteral("b_nr, b_name")},
                       {QStringLiteral("orders1"), QStringLiteral("nonclustered"), QStringLiteral("b_name")}});
  QStringList names;
  QStringList fields;
  EXPECT_TRUE(driver->GetIndexNames(QStringLiteral("OR\"DERS"), names));
  EXPECT_TRUE(driver->GetIndexFields(QStringLiteral("OR\"DERS"), fields));
  EXPECT_EQ(names, (QStringList{QStringLiteral("orders0"), QStringLiteral("orders1")}));
  EXPECT_EQ(fields, (QStringList{QStringLiteral("b_nr,b_name"), QStringLiteral("b_name")}));
  // The table name is lowercased and quoted as an identifier, with its double quote doubled.
  EXPECT_EQ(executed(QStringLiteral("sp_helpindex")).value(0), QStringLiteral("sp_helpindex \"or\"\"ders\""));
}

TEST_F(SqlServerDriverTest, RenamesQuoteTheirNamesAndLikePatternsEscapeBrackets) {
  auto driver = connect(QStringLiteral("10.50.1600.1"));
  // The tmp_ copy takes the table's place: the old table is dropped, then the copy is renamed with
  // sp_rename, whose string arguments double the single quote.
  EXPECT_TRUE(driver->ReplaceTable(QStringLiteral("O'RDERS"), QStringLiteral("TMP_")));
  EXPECT_EQ(executed(QStringLiteral("sp_rename")), QStringList{QStringLiteral("sp_rename 'dbo.tmp_o''rders', 'o''rders'")});
  EXPECT_EQ(executed(QStringLiteral("drop table")), QStringList{QStringLiteral("drop table dbo.o'rders")});
  // %, _ and [ are put in brackets, and the wildcards * and ? become % and _: "50%_[a*?" gives
  // "50[%][_][[]a%_".
  EXPECT_EQ(driver->EscapeLikePattern(QStringLiteral("50%_[a*?")), QStringLiteral("50[%][_][[]a%_"));
}

TEST_F(SqlServerDriverTest, ReplicationAndInformationLines) {
  auto driver = connect(QStringLiteral("10.50.1600.1"), QStringLiteral("1"), QStringLiteral("0"));
  server_->AnswerRows(QStringLiteral("sp_helpreplicationdboption"), {column("name"), column("transpublish"), column("mergepublish")},
                      {{QStringLiteral("cat"), QStringLiteral("0"), QStringLiteral("1")}});
  // An empty pull subscription list means the database is not subscribed, and mergepublish 1 means
  // it is published.
  server_->AnswerRows(QStringLiteral("sp_helppullsubscription"), {column("publisher")}, {});
  server_->AnswerRows(QStringLiteral("@@VERSION"), {column("")}, {{QStringLiteral("Microsoft SQL Server 2008 R2")}});
  server_->AnswerRows(QStringLiteral("sp_helpdb"), {column("name"), column("db_size")}, {{QStringLiteral("cat"), QStringLiteral("  12.5 MB")}});
  server_->AnswerRows(QStringLiteral("sys.sysprocesses"), {column("", adInteger)}, {{qint64(3)}});
  bool published = false;
  bool subscribed = true;
  driver->IsReplicated(published, subscribed);
  EXPECT_TRUE(published);
  EXPECT_FALSE(subscribed);
  QStringList info;
  driver->GetDatabaseInfo(info);
  // The lines come in a fixed order: version, size, connections, collation, the two snapshot
  // states, then the version of the database layer.
  EXPECT_EQ(info, (QStringList{QStringLiteral("VERSION=Microsoft SQL Server 2008 R2"), QStringLiteral("DB-Size=  12.5 MB"),
                               QStringLiteral("Active Connections=3"), QStringLiteral("Collation=Latin1_General_CS_AS"),
                               QStringLiteral("is_read_committed_snapshot_on=0"), QStringLiteral("snapshot_isolation_state=1"),
                               QStringLiteral("ADO-Version=") + server_->LayerVersion}));
  EXPECT_EQ(executed(QStringLiteral("sp_helpdb")), QStringList{QStringLiteral("sp_helpdb \"cat'a\"\"log\"")});
}

// One network copy into a database at a time: the lock is the database's application lock, owned
// by the session so that the server frees it with the connection, and held as the server answers.
TEST_F(SqlServerDriverTest, TheServerLockIsASessionsApplicationLockHeldAsTheServerAnswers) {
  // One driver for all rows; a lock is taken under a different name in each row.
  const auto driver = connect(QStringLiteral("15.0.2000.5"));
  struct Row {
    const char* name;
    const char* answer;
    bool held;
  };
  // Server answers 0 and 1 mean the lock was granted; -1, -999 and an empty answer mean it was
  // not.
  for (const Row& row : {Row{"granted", "0", true}, Row{"granted after a wait", "1", true}, Row{"timed out", "-1", false},
                         Row{"refused", "-999", false}, Row{"no answer", "", false}}) {
    SCOPED_TRACE(row.name);
    // The name as the statement quotes it.
    const QString resource = QStringLiteral("sp_getapplock @Resource = 'korvane.netcopy ''%1'''").arg(QLatin1String(row.name));
    server_->AnswerRows(resource, {column("", adInteger)}, {{QString::fromLatin1(row.answer)}});
    // The time-out in milliseconds is passed on unchanged as @LockTimeout.
    EXPECT_EQ(driver->TakeServerLock(QStringLiteral("korvane.netcopy '%1'").arg(QLatin1String(row.name)), 1500), row.held);
    const QStringList statements = executed(resource);
    ASSERT_EQ(statements.size(), 1);
    for (const QString& part : {QStringLiteral("@LockMode = 'Exclusive'"), QStringLiteral("@LockOwner = 'Session'"),
                                QStringLiteral("@LockTimeout = 1500")})
      EXPECT_TRUE(statements.first().contains(part)) << statements.first().toStdString();
  }
}

TEST_F(SqlServerDriverTest, TheDatabasesOfAServerAreReadFromMaster) {
  // The list of databases comes from sysdatabases; the answer already arrives sorted by name.
  server_->AnswerRows(QStringLiteral("sysdatabases"), {column("name")},
                      {{QStringLiteral("catalogue")}, {QStringLiteral("master")}});
  // The earlier content of the list is replaced, so "old" is gone afterwards.
  QStringList list{QStringLiteral("old")};
  LoadAvailableDatabases(QStringLiteral("db1"), QStringLiteral("dbmssocn"), QString(), QString(), false, &list,
                         server_->Factory());
  EXPECT_EQ(list, (QStringList{QStringLiteral("catalogue"), QStringLiteral("master")}));
  EXPECT_EQ(executed(QStringLiteral("sysdatabases")), QStringList{QStringLiteral("SELECT name FROM sysdatabases order by name")});
  // Without a user: Windows authentication.
  EXPECT_TRUE(server_->OpenAttempts.last().contains(QStringLiteral("Database=Master")));
  EXPECT_TRUE(server_->OpenAttempts.last().endsWith(QStringLiteral(";Trusted_Connection=Yes")));
  // A closing brace in the password is doubled inside the braces, so }x becomes {}}x}.
  LoadAvailableDatabases(QStringLiteral("db1"), QString(), QStringLiteral("sa"), QStringLiteral("}x"), false, &list,
                         server_->Factory());
  EXPECT_TRUE(server_->OpenAttempts.last().endsWith(QStringLiteral(";UID=sa;PWD={}}x}")));
  // With no list to fill and neither a network library nor a user, the call throws.
  EXPECT_THROW(LoadAvailableDatabases(QStringLiteral("db1"), QString(), QString(), QString(), false, nullptr,
                                      server_->Factory()),
               std::exception);
}

// A loopback port that nothing listens on: bound once by the system's choice, then closed.
quint16 closedLoopbackPort() {
  // An address with port 0 lets the system choose a free port; getsockname then reads which one.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // If the socket cannot be made or bound, port 1 is returned instead.
  quint16 port = 1;
  if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  // The socket never listens and is closed here, so a connection to the port is refused.
  if (probe >= 0) ::close(probe);
  return port;
}

// No factory is passed, so the real ODBC layer with FreeTDS makes the attempt.
TEST_F(SqlServerDriverTest, FreeTdsAgainstAClosedPortFailsTheLoginWithoutHanging) {
  const QString server = QStringLiteral("127.0.0.1,%1").arg(closedLoopbackPort());
  QStringList list;
  try {
    // Only an AdoError is caught; any other exception escapes and fails the test.
    LoadAvailableDatabases(server, QString(), QStringLiteral("sa"), QStringLiteral("pw"), false, &list);
    ADD_FAILURE() << "a closed port gave a database list";
  } catch (const AdoError& error) {
    // FreeTDS names the failed connection; the port of the data source was the one tried.
    EXPECT_TRUE(error.Message().contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << error.what();
  }
  // A driver with the real ODBC layer that takes its settings from config_.
  TOrlDbsDatabaseADOMSSQL driver;
  driver.SetTypeName(QString::fromUtf16(ADOMSSQLTypeName));
  driver.SetConfig(&config_);
  driver.LoadConfig();
  driver.Settings.DataSource = server;
  // The closed-port data source is saved into config_, and the connection uses it from there.
  driver.SaveConfig();
  QString user = QStringLiteral("sa");
  QString password = QStringLiteral("pw");
  driver.SetConnected(true, user, password, false, true, false);
  // The failed login leaves the driver unconnected and throws nothing out of SetConnected.
  EXPECT_FALSE(driver.IsConnected());
  // The driver manager is there, so the type can be chosen.
  InitializeOrlDbsDataADOMSSQL();
  EXPECT_TRUE(IsDatabaseDriverAvailable(QString::fromUtf16(ADOMSSQLTypeName)));
}

}  // namespace
}  // namespace testsupport
