// The Oracle session over the client library, loaded from the Oracle home at run time, against
// our fake client (the vendor's client cannot be installed here): logon and its refusal, the
// banner, named binds of text, NULL and raw bytes, fetched rows with NULLs, CLOBs and BLOBs,
// commit and rollback, error texts, no handle left behind; and the driver reaching a server
// through it.

#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include "database/core/OrlDbsDrivers.h"
#include "platform/SharedLibrary.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/oracle/oci/FakeOracleClient.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace testsupport {
namespace {

// The fake client the driver loads, opened a second time for its test controls.
class FakeClient {
 public:
  // Loads the same client file the session loads from under ORACLE_HOME, so these controls act on
  // the fake the session talks to. A missing entry only records a failure and leaves its pointer
  // null. reset() runs last so each test starts without scripts, log entries or counters left by
  // an earlier test in this process.
  FakeClient() {
    const QString path = QDir(qEnvironmentVariable("ORACLE_HOME")).filePath(QStringLiteral("lib/libclntsh.so"));
    EXPECT_TRUE(library_.load(path)) << library_.error().toStdString();
    reset = resolve<FakeOciResetFn>("FakeOciReset");
    setLogin = resolve<FakeOciSetLoginFn>("FakeOciSetLogin");
    setBanner = resolve<FakeOciSetBannerFn>("FakeOciSetBanner");
    addColumn = resolve<FakeOciAddColumnFn>("FakeOciAddColumn");
    addRowValues = resolve<FakeOciAddRowFn>("FakeOciAddRow");
    failStatement = resolve<FakeOciFailStatementFn>("FakeOciFailStatement");
    statementCount = resolve<FakeOciStatementCountFn>("FakeOciStatementCount");
    statementText = resolve<FakeOciStatementFn>("FakeOciStatement");
    bindCount = resolve<FakeOciBindCountFn>("FakeOciBindCount");
    bindValue = resolve<FakeOciBindFn>("FakeOciBind");
    countersOf = resolve<FakeOciCountersFn>("FakeOciCounters");
    reset();
  }

  // Filled by a single call of the fake, in the order of that call's parameters.
  struct Counters {
    int commits, rollbacks, logons, liveHandles, charset;
  };
  Counters counters() const {
    Counters c{};
    countersOf(&c.commits, &c.rollbacks, &c.logons, &c.liveHandles, &c.charset);
    return c;
  }
  // A std::nullopt cell is passed as a null pointer with length 0, which the fake takes as NULL.
  // An empty QByteArray stays non-null with length 0, so it reads back as an empty value, not
  // NULL. The pointers point into the cells' own buffers and are only valid during this call.
  void addRow(const std::vector<std::optional<QByteArray>>& cells) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& cell : cells) {
      values.push_back(cell ? cell->constData() : nullptr);
      lengths.push_back(cell ? int(cell->size()) : 0);
    }
    addRowValues(values.data(), lengths.data(), int(cells.size()));
  }
  // Asks for the count again on every pass; each text is read as UTF-8.
  QStringList statements() const {
    QStringList texts;
    for (int i = 0; i < statementCount(); ++i) texts << QString::fromUtf8(statementText(i));
    return texts;
  }
  struct Bound {
    QByteArray value;
    int type = 0;
    bool isNull = false;
  };
  // A null pointer from the fake means the name was not bound in that statement, giving
  // std::nullopt. Otherwise exactly length bytes are copied, so zero bytes inside a value survive,
  // as in the four-byte picture bound below.
  std::optional<Bound> bind(int statement, const char* name) const {
    int length = 0;
    int type = 0;
    int isNull = 0;
    const char* value = bindValue(statement, name, &length, &type, &isNull);
    if (value == nullptr) return std::nullopt;
    return Bound{QByteArray(value, length), type, isNull != 0};
  }

  // The tests call these entries directly. The row, statement-text, bind and counter entries are
  // private and reached only through the wrappers above, which convert to and from Qt types.
  FakeOciResetFn* reset = nullptr;
  FakeOciSetLoginFn* setLogin = nullptr;
  FakeOciSetBannerFn* setBanner = nullptr;
  FakeOciAddColumnFn* addColumn = nullptr;
  FakeOciFailStatementFn* failStatement = nullptr;
  FakeOciBindCountFn* bindCount = nullptr;
  FakeOciStatementCountFn* statementCount = nullptr;

 private:
  // A missing symbol is a non-fatal failure, so the constructor goes on resolving the rest and
  // reports every missing name.
  template <typename Fn>
  Fn* resolve(const char* name) {
    auto* entry = reinterpret_cast<Fn*>(library_.symbol(name));
    if (entry == nullptr) ADD_FAILURE() << "the fake client lacks " << name;
    return entry;
  }
  // Keeps the library loaded for as long as the FakeClient lives.
  platform::SharedLibrary library_;
  FakeOciAddRowFn* addRowValues = nullptr;
  FakeOciStatementFn* statementText = nullptr;
  FakeOciBindFn* bindValue = nullptr;
  FakeOciCountersFn* countersOf = nullptr;
};

// The data types the client reports for columns.
constexpr int kVarchar = 1;
constexpr int kNumber = 2;
constexpr int kClob = 112;
constexpr int kBlob = 113;

// Returns the error that Logon throws. If Logon succeeds instead, it records a failure and returns
// a code 0 error with an empty message, so the caller's comparisons fail as well.
OracleSessionError logonError(IOracleSession& session, const char* user, const char* password, const char* alias) {
  try {
    session.Logon(QString::fromUtf8(user), QString::fromUtf8(password), QString::fromUtf8(alias));
  } catch (const OracleSessionError& e) {
    return e;
  }
  ADD_FAILURE() << "logged on as " << user << "/" << password << "@" << alias;
  return OracleSessionError(0, {});
}

// Only scott/tiger@ORCL is accepted. The session is refused twice, then logs on as SCOTT@orcl, so
// the case of user and alias does not matter here, while the password "lion" is refused.
TEST(OracleOciSession, TheClientOfTheOracleHomeLogsOnInUtf8OrSaysWhyNot) {
  // Stops the test when no client was found and prints the reason; when one was found, the reason
  // must be empty.
  ASSERT_TRUE(IsOracleClientAvailable()) << OracleClientUnavailableReason().toStdString();
  EXPECT_EQ(OracleClientUnavailableReason(), QString());
  FakeClient client;
  client.setLogin("scott", "tiger", "ORCL");
  {
    std::unique_ptr<IOracleSession> session = CreateOracleClientSession();
    ASSERT_NE(session, nullptr);
    struct Row {
      const char* name;
      const char* user;
      const char* password;
      const char* alias;
      int code;
      const char* message;
    };
    const Row refused[] = {
        {"wrong password", "scott", "lion", "ORCL", 1017, "ORA-01017: invalid username/password; logon denied"},
        {"unknown alias", "scott", "tiger", "NOWHERE", 12154,
         "ORA-12154: TNS:could not resolve the connect identifier specified"},
    };
    for (const Row& row : refused) {
      SCOPED_TRACE(row.name);
      const OracleSessionError error = logonError(*session, row.user, row.password, row.alias);
      EXPECT_EQ(error.Code(), row.code);
      EXPECT_EQ(error.Message(), QString::fromUtf8(row.message));
      // The same session object is reused after each refusal, so a refusal must leave it
      // disconnected and able to try again.
      EXPECT_FALSE(session->Connected());
    }
    // A refused logon leaves no handle behind.
    EXPECT_EQ(client.counters().liveHandles, 0);

    session->Logon(QStringLiteral("SCOTT"), QStringLiteral("tiger"), QStringLiteral("orcl"));
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(client.counters().charset, 873);
    // No banner was scripted in this test, so this is the banner the fake has after reset.
    EXPECT_EQ(session->ServerVersionText(),
              QStringLiteral("Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - 64bit Production"));
    session->Logoff();
    EXPECT_FALSE(session->Connected());
    // Once logged off, Execute throws instead of reaching the client.
    EXPECT_THROW(session->Execute(QStringLiteral("select 1 from dual"), {}), OracleSessionError);
    // The scope then ends while connected. The two refusals are not counted, so the expected 2
    // logons are these two successful ones, and destruction must leave no live handle.
    session->Logon(QStringLiteral("scott"), QStringLiteral("tiger"), QStringLiteral("ORCL"));
  }
  // The session logs off when it goes.
  EXPECT_EQ(client.counters().logons, 2);
  EXPECT_EQ(client.counters().liveHandles, 0);
}

TEST(OracleOciSession, StatementsBindByNameFetchTheirRowsAndEndInCommitOrRollback) {
  ASSERT_TRUE(IsOracleClientAvailable()) << OracleClientUnavailableReason().toStdString();
  FakeClient client;
  {
    std::unique_ptr<IOracleSession> session = CreateOracleClientSession();
    session->Logon(QStringLiteral("scott"), QStringLiteral("tiger"), QStringLiteral("ORCL"));

    // Five names are given, but only four appear in the statement, so only four are bound.
    // ":NAME_1" in the text matches the key "name_1", and the fake records it under that
    // lower-case name.
    TOracleBinds binds;
    binds.insert(QStringLiteral("name"), QStringLiteral("Größe 5 € ✓").toUtf8());
    // An empty value is bound with its indicator set to NULL.
    binds.insert(QStringLiteral("none"), QByteArray());
    binds.insert(QStringLiteral("name_1"), QByteArray("second"));
    binds.insert(QStringLiteral("unused"), QByteArray("not in the statement"));
    binds.insert(QStringLiteral("pic"), QByteArray("\x00\x01\xff\x00", 4));
    // Membership in the binary set binds "pic" as raw bytes, with type 24 instead of the text type
    // 1 that "name" gets.
    binds.binary.insert(QStringLiteral("pic"));
    EXPECT_TRUE(session
                    ->Execute(QStringLiteral("insert into CATDATA.bestell (b_name, b_text, b_more, b_pic) "
                                             "values (:name, :none, :NAME_1, :pic)"),
                              binds)
                    .columns.isEmpty());
    ASSERT_EQ(client.statementCount(), 1);
    EXPECT_EQ(client.bindCount(0), 4);
    EXPECT_EQ(client.bind(0, "unused"), std::nullopt);
    const auto name = client.bind(0, "name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value, QStringLiteral("Größe 5 € ✓").toUtf8());
    EXPECT_EQ(name->type, 1);
    EXPECT_FALSE(name->isNull);
    EXPECT_TRUE(client.bind(0, "none")->isNull);
    EXPECT_EQ(client.bind(0, "name_1")->value, QByteArray("second"));
    const auto picture = client.bind(0, "pic");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->value, QByteArray("\x00\x01\xff\x00", 4));
    EXPECT_EQ(picture->type, 24);

    // The insert opened a transaction. Commit and Rollback each close one and are counted once by
    // the fake. The DDL statement afterwards does not open one.
    EXPECT_TRUE(session->InTransaction());
    session->Commit();
    EXPECT_FALSE(session->InTransaction());
    session->Execute(QStringLiteral("delete from CATDATA.bestell"), {});
    session->Rollback();
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(client.counters().commits, 1);
    EXPECT_EQ(client.counters().rollbacks, 1);
    session->Execute(QStringLiteral("create table CATDATA.x (a number)"), {});
    EXPECT_FALSE(session->InTransaction());

    // A long CLOB in characters of several bytes, a BLOB with zero bytes, and NULLs.
    QByteArray memo;
    // Each repetition is 2+3+4+1 = 10 bytes of UTF-8 in 4 characters, so the CLOB holds 30000
    // bytes. That is far more than the size of 4000 given for its column.
    for (int i = 0; i < 3000; ++i) memo += QStringLiteral("ä€𝄞x").toUtf8();
    // Contains zero bytes, so it must come back by length, not as a C string.
    const QByteArray image("\x89PNG\x00\x00\xff", 7);
    client.addColumn("B_NAME", kVarchar, 50);
    client.addColumn("B_MENGE", kNumber, 22);
    client.addColumn("B_MEMO", kClob, 4000);
    client.addColumn("B_PIC", kBlob, 4000);
    client.addRow({QByteArray("Ärmel"), QByteArray("42"), memo, image});
    client.addRow({std::nullopt, QByteArray("-7.5"), std::nullopt, std::nullopt});
    // Empty values that are not NULL: the check on rows[2][2] expects "" rather than std::nullopt.
    client.addRow({QByteArray(""), QByteArray("0"), QByteArray(""), QByteArray("")});
    TOracleBinds key;
    key.insert(QStringLiteral("Param0"), QByteArray("A%"));
    const TOracleResult result =
        session->Execute(QStringLiteral("select * from CATDATA.bestell where b_name like :Param0"), key);
    EXPECT_EQ(result.columns, QStringList({QStringLiteral("B_NAME"), QStringLiteral("B_MENGE"), QStringLiteral("B_MEMO"),
                                           QStringLiteral("B_PIC")}));
    // Only the BLOB column is flagged; the CLOB comes back as text like the VARCHAR2 and NUMBER
    // columns.
    EXPECT_EQ(result.blobColumns, std::vector<bool>({false, false, false, true}));
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[0][0], QByteArray("Ärmel"));
    EXPECT_EQ(result.rows[0][1], QByteArray("42"));
    EXPECT_EQ(result.rows[0][2], memo);
    EXPECT_EQ(result.rows[0][3], image);
    EXPECT_EQ(result.rows[1][0], std::nullopt);
    EXPECT_EQ(result.rows[1][1], QByteArray("-7.5"));
    EXPECT_EQ(result.rows[1][2], std::nullopt);
    EXPECT_EQ(result.rows[1][3], std::nullopt);
    EXPECT_EQ(result.rows[2][2], QByteArray(""));
    // The select is the last statement logged, so its binds are read from index statementCount() -
    // 1.
    EXPECT_EQ(client.bind(client.statementCount() - 1, "Param0")->value, QByteArray("A%"));

    // Fails any statement whose text contains "no_such_table". The message comes back prefixed
    // with the code as "ORA-" padded to five digits, so 942 becomes "ORA-00942".
    client.failStatement("no_such_table", 942, "table or view does not exist");
    try {
      session->Execute(QStringLiteral("select * from CATDATA.no_such_table"), {});
      ADD_FAILURE() << "no error";
    } catch (const OracleSessionError& e) {
      EXPECT_EQ(e.Code(), 942);
      EXPECT_EQ(e.Message(), QStringLiteral("ORA-00942: table or view does not exist"));
    }
    // A failed statement does not end the session.
    EXPECT_TRUE(session->Connected());
  }
  // Statements, column descriptions and LOB locators are all given back.
  EXPECT_EQ(client.counters().liveHandles, 0);
}

// The fixture provides open() for the configuration XML and config_, which the driver reads.
class OracleDriverOverTheClientTest : public ConfigObjectTest {};

TEST_F(OracleDriverOverTheClientTest, TheDriverReachesTheServerThroughTheInstalledClient) {
  FakeClient client;
  client.setBanner("Oracle8i Enterprise Edition Release 8.1.7.4.0 - 64bit Production");
  // After initialization the OracleNative driver type must be reported as available.
  InitializeOrlDbsDataSQLOracleNative();
  EXPECT_TRUE(IsDatabaseDriverAvailable(QString::fromUtf16(OracleNativeTypeName)));
  // Alias ORCL, tablespace CATDATA and one session init statement. That statement appears below as
  // the first one the fake logs after logon.
  open("<DATABASE><TYP>sOracleNative</TYP><OracleNative><Alias>sORCL</Alias><TableSpace>sCATDATA</TableSpace>"
       "<SessionInitStatements>lsalter session set nls_sort=binary|s </SessionInitStatements>"
       "</OracleNative></DATABASE>");
  TOrlDbsDatabaseSQLOracleNative driver;
  driver.SetConfig(&config_);
  ScriptedDialogService dialogs;
  QString user = QStringLiteral("scott");
  QString password = QStringLiteral("wrong");
  // The wrong password leaves the driver disconnected. The retry with "tiger" must connect without
  // any message dialog.
  driver.SetConnected(true, user, password, false, true, false);
  EXPECT_FALSE(driver.IsConnected());
  password = QStringLiteral("tiger");
  driver.SetConnected(true, user, password, false, false, false);
  ASSERT_TRUE(driver.IsConnected());
  EXPECT_TRUE(dialogs.messageTexts().isEmpty());
  // The release number is taken from the scripted banner: "...Release 8.1.7.4.0 - 64bit
  // Production" gives "8.1.7.4.0".
  EXPECT_EQ(driver.ServerVersion(), QStringLiteral("8.1.7.4.0"));
  EXPECT_FALSE(driver.CharSemantics());

  // Scripts the one-cell result that the count query fetches.
  client.addColumn("COUNT(*)", kNumber, 22);
  client.addRow({QByteArray("3")});
  EXPECT_EQ(driver.CountTableRecords(QStringLiteral("BESTELL")), 3);
  // The table name "BESTELL" is sent lower-cased and prefixed with the configured tablespace,
  // giving "CATDATA.bestell".
  EXPECT_EQ(client.statements(), QStringList({QStringLiteral("alter session set nls_sort=binary"),
                                              QStringLiteral("select count(*) from CATDATA.bestell")}));
  // The version lines: the server's banner and the release of the client library loaded.
  QStringList info;
  // The first line carries the scripted banner; the second carries the release that the fake
  // client library reports.
  driver.GetDatabaseInfo(info);
  EXPECT_EQ(info.mid(0, 2), QStringList({QStringLiteral("VERSION=Oracle8i Enterprise Edition Release 8.1.7.4.0 - 64bit Production"),
                                          QStringLiteral("OCI-VERSION=12.2.0.1.0")}));
  driver.SetConnected(false, user, password, false, false, false);
  EXPECT_FALSE(driver.IsConnected());
}

}  // namespace
}  // namespace testsupport

namespace {

// The answer of a process of this test program that looks for the client in an Oracle home of
// the test's choosing: the client is looked for once a process, so each home needs a process.
struct ClientProbe {
  // -1 unless the child process finished normally.
  int exitCode = -1;
  QString output;
};

// Re-runs this test program through the /proc/self/exe link, filtered to the test below. The probe
// variable is set, so that test only reports instead of setting up. Output and errors are merged,
// and the wait has no timeout.
ClientProbe probeClientIn(const QString& home) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORACLE_HOME"), home);
  environment.insert(QStringLiteral("ORL_ORACLE_CLIENT_PROBE"), QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
              {QStringLiteral("--gtest_filter=OracleOciSession.AClientAnotherUserMayChangeIsNotLoaded")});
  child.waitForFinished(-1);
  return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, QString::fromUtf8(child.readAll())};
}

}  // namespace

// A client library is code run as the installing user, root: one in a folder another user may
// change is passed over as if absent, with a line that says why.
TEST(OracleOciSession, AClientAnotherUserMayChangeIsNotLoaded) {
  // In the probing child, the test just prints whether the client loaded and why not, then passes.
  if (qEnvironmentVariableIsSet("ORL_ORACLE_CLIENT_PROBE")) {
    // The probing process: says what it found.
    std::printf("client %s: %s\n", IsOracleClientAvailable() ? "loaded" : "not loaded",
                OracleClientUnavailableReason().toUtf8().constData());
    return;
  }
  // Root is needed to hand the folder to another user with chown.
  ASSERT_EQ(::geteuid(), 0u) << "the test plays another user with chown";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString home = dir.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/lib")));
  // A fresh home holding a copy of the fake client, so only its owner differs between the two
  // probes.
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORACLE_HOME") + QStringLiteral("/lib/libclntsh.so"),
                          home + QStringLiteral("/lib/libclntsh.so")));
  // Only the home folder changes hands, to user 65534. The expected reason names that folder, not
  // the library file.
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);

  // Exit code 0 only says the probe ran; its printed line says whether the client loaded.
  const ClientProbe theirs = probeClientIn(home);
  EXPECT_EQ(theirs.exitCode, 0) << theirs.output.toStdString();
  EXPECT_TRUE(theirs.output.contains(QStringLiteral("client not loaded"))) << theirs.output.toStdString();
  EXPECT_TRUE(theirs.output.contains(QStringLiteral("Oracle client library ") + home + QStringLiteral("/lib/libclntsh.so skipped, not to be trusted: ") +
                                     home + QStringLiteral(" belongs to user 65534")))
      << theirs.output.toStdString();

  // The same client in a folder of root's is loaded.
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 0, 0), 0);
  // The same copy, with the folder given back to root, must now load.
  const ClientProbe own = probeClientIn(home);
  EXPECT_EQ(own.exitCode, 0) << own.output.toStdString();
  EXPECT_TRUE(own.output.contains(QStringLiteral("client loaded"))) << own.output.toStdString();
}
