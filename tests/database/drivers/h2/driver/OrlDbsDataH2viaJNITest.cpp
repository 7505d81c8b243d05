#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"

#include "foundation/base/VQTypes.h"
#include "foundation/system/_4Files.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

DbsDriverUnderTest H2Driver() {
  DbsDriverUnderTest driver;
  driver.name = "Serialized";
  driver.typeName = QString::fromUtf16(H2DatabaseTypeName);
  driver.startServer = [] {
    StartH2Driver();
    return std::shared_ptr<void>();
  };
  return driver;
}

// The same driver with every value crossing the Java bridge on its own, as where the row block
// class is missing.
DbsDriverUnderTest H2DriverPerValue() {
  DbsDriverUnderTest driver = H2Driver();
  driver.name = "SerializedPerValue";
  driver.startServer = [] {
    StartH2Driver();
    SetRowBlocksEnabled(false);
    return std::shared_ptr<void>(nullptr, [](void*) { SetRowBlocksEnabled(true); });
  };
  return driver;
}

INSTANTIATE_TEST_SUITE_P(H2Database, DbsDriverContract, ::testing::Values(H2Driver(), H2DriverPerValue()),
                         DbsDriverName);

struct UrlCase {
  const char* name;
  bool server;
  bool write;
  const char* filePassword;
  const char* url;
  const char* password;
};

class H2UrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(H2UrlTest, UrlAndPasswordPerModeAndFilePassword) {
  const UrlCase& c = GetParam();
  const QString prefix =
      c.server ? QStringLiteral("jdbc:h2:ssl://%1:%2/split:") : QStringLiteral("jdbc:h2:split:");
  const QString options = (c.server || c.write) ? QString() : QStringLiteral(";ACCESS_MODE_DATA=r");
  const QString path = c.server ? QStringLiteral("Katalog/QXData") : QStringLiteral("/cat/Data/QXData");
  EXPECT_EQ(BuildH2Url(prefix, options, QString::fromUtf8(c.filePassword), path, c.server ? 9299 : 0,
                       c.server ? QStringLiteral("srv") : QString()),
            QString::fromUtf8(c.url));
  EXPECT_EQ(BuildH2Password(QString::fromUtf8(c.filePassword)), QString::fromUtf8(c.password));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, H2UrlTest,
    ::testing::Values(
        UrlCase{"ServerNoPassword", true, true, "",
                "jdbc:h2:ssl://srv:9299/split:Katalog/QXData;MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192", "q7"},
        UrlCase{"ServerWithPassword", true, true, "pw",
                "jdbc:h2:ssl://srv:9299/split:Katalog/QXData;CIPHER=AES;MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192",
                "pw q7"},
        UrlCase{"SerializedRead", false, false, "",
                "jdbc:h2:split:/cat/Data/QXData;ACCESS_MODE_DATA=r;MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192", "q7"},
        UrlCase{"SerializedWrite", false, true, "",
                "jdbc:h2:split:/cat/Data/QXData;MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192", "q7"},
        UrlCase{"SerializedReadWithPassword", false, false, "pw",
                "jdbc:h2:split:/cat/Data/QXData;CIPHER=AES;ACCESS_MODE_DATA=r;MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192",
                "pw q7"}),
    [](const ::testing::TestParamInfo<UrlCase>& row) { return std::string(row.param.name); });

TEST(H2LinkedTableTest, ApostropheInThePathIsDoubled) {
  EXPECT_EQ(BuildLinkedTableSql(QStringLiteral("jdbc:h2:split:"), QStringLiteral(";ACCESS_MODE_DATA=r"),
                                QStringLiteral("BESTELL"), QStringLiteral("BESTELL"), QStringLiteral("vq"),
                                QStringLiteral("q7"), QStringLiteral("/q/O'Brien/QXLocal"), 0, QString()),
            QStringLiteral("CREATE LOCAL TEMPORARY LINKED TABLE BESTELL('org.h2.Driver', "
                           "'jdbc:h2:split:/q/O''Brien/QXLocal;ACCESS_MODE_DATA=r', 'vq', 'q7', 'BESTELL') --hide--"));
}

class H2DriverTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    StartH2Driver();
  }
  void connect(const QByteArray& tables) {
    open("<DATABASE><TYP>sH2Database</TYP>" + tables + "</DATABASE>");
    driver_.SetConfig(&config_);
    driver_.SetTypeName(QStringLiteral("H2Database"));
    QString user;
    QString password;
    driver_.SetConnected(true, user, password, false, true, false);
  }
  void TearDown() override {
    QString user;
    QString password;
    driver_.SetConnected(false, user, password, false, true, false);
    ConfigObjectTest::TearDown();
  }
  TOrlDbsDataBaseH2 driver_;
};

const QByteArray kArt =
    "<TABLES><ART><Felder><ARTNR><Size>i20</Size></ARTNR><MENGE><Typ>i4</Typ></MENGE></Felder>"
    "<UserIndexe><Key><Fields>lsARTNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></ART></TABLES>";

TEST_F(H2DriverTest, ConnectingAnEmptyFolderCreatesBothDatabasesAndOpensReadOnly) {
  connect(kArt);
  ASSERT_TRUE(driver_.IsConnected());
  EXPECT_EQ(driver_.GetMode(), 2);
  EXPECT_TRUE(QFile::exists(driver_.DataFolder() + QStringLiteral("/QXData.mv.db")));
  EXPECT_TRUE(QFile::exists(driver_.GetLocalFolder() + QStringLiteral("/QXLocal.mv.db")));
  // Made whole: the marks of their making are gone.
  EXPECT_FALSE(QFile::exists(H2MakingMarkFile(driver_.DataFolder(), QStringLiteral("QXData"))));
  EXPECT_FALSE(QFile::exists(H2MakingMarkFile(driver_.GetLocalFolder(), QStringLiteral("QXLocal"))));
  EXPECT_TRUE(QDir::fromNativeSeparators(driver_.DataFolder()).endsWith(QStringLiteral("/Data")));
  ASSERT_TRUE(driver_.IsOpen());
  EXPECT_FALSE(driver_.DataOpenForWrite());
  EXPECT_TRUE(driver_.Connection()->Url().contains(QStringLiteral(";ACCESS_MODE_DATA=r")));
}

TEST_F(H2DriverTest, CatalogueInsertReopensForWriteAndTheOuterCommitClosesAgain) {
  connect(kArt);
  driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")), nullptr, false, nullptr);
  driver_.BeginTransaction();
  TOrlRecord record;
  record.SetValue(QStringLiteral("ARTNR"), QStringLiteral("A-1"));
  record.SetValue(QStringLiteral("MENGE"), QStringLiteral("5"));
  driver_.InsertRecord(QStringLiteral("ART"), record, QString());
  ASSERT_TRUE(driver_.IsOpen());
  EXPECT_TRUE(driver_.DataOpenForWrite());
  EXPECT_FALSE(driver_.Connection()->Url().contains(QStringLiteral("ACCESS_MODE_DATA")));
  driver_.Commit();
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_EQ(driver_.CountTableRecords(QStringLiteral("ART")), 1);
  EXPECT_FALSE(driver_.DataOpenForWrite());
}

TEST_F(H2DriverTest, CreateTableWritesTheExactStatement) {
  connect(kArt);
  QStringList script;
  driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")), nullptr, true, &script);
  ASSERT_GE(script.size(), 6);
  // The configuration gives every table its change stamp T_STAMP after the described fields.
  EXPECT_EQ(script.at(4).toStdString(), std::string("create table art (artnr nvarchar(20) not null DEFAULT ('') ,menge int not "
                                         "null DEFAULT 0 ,t_stamp nvarchar(8) not null DEFAULT ('') , primary key(artnr));"));
}

// A driver that cannot change a table in place keeps its rows by refusing: a table that lacks a
// described column raises, naming it; one as described is left as it is.
TEST_F(H2DriverTest, ATableLackingADescribedColumnIsNamedAndNotChangedWhereTheDriverCannotAdaptIt) {
  connect(kArt);
  const TOrlDataBaseTable& art = *config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART"));
  driver_.DoCreateTable(art, nullptr, false, nullptr);
  EXPECT_EQ(driver_.DoAdaptTableLayout(art), QStringList());
  TOrlDataBaseTable wider;
  wider.Assign(art);
  auto note = std::make_unique<TOrlDataBaseField>();
  note->SetName(QStringLiteral("NOTE"));
  wider.AddField(std::move(note));
  try {
    driver_.DoAdaptTableLayout(wider);
    ADD_FAILURE() << "a missing column must raise";
  } catch (const VQDBException& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("ART: the table on the server lacks the columns NOTE"))) << e.Message().toStdString();
  }
  // The table is as it was.
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  EXPECT_FALSE(driver_.GetFieldInfo(QStringLiteral("ART"), QStringLiteral("NOTE"), dataType, length, caseFlag, false));
  EXPECT_TRUE(driver_.GetFieldInfo(QStringLiteral("ART"), QStringLiteral("MENGE"), dataType, length, caseFlag, false));
}

TEST_F(H2DriverTest, LikePatternEscapesBeforeWildcards) {
  connect(kArt);
  EXPECT_EQ(driver_.EscapeLikePattern(QStringLiteral("50%_a*b?")), QStringLiteral("50\\%\\_a%b_"));
}

TEST_F(H2DriverTest, SmallAnswers) {
  connect(kArt);
  EXPECT_EQ(driver_.GetSizeLimit(0), 600);
  EXPECT_EQ(driver_.GetSizeLimit(1), 2000);
  EXPECT_EQ(driver_.GetSizeLimit(2), -1);
  EXPECT_EQ(driver_.GetMaxBlobSize(), 33554432);
  EXPECT_EQ(driver_.MaxTransactionRows(), 10000);
  EXPECT_EQ(driver_.GetCapabilities() & 0x34, 0x34);
  EXPECT_EQ(driver_.BuildKeyWhereClause({}, QStringLiteral("=")), QStringLiteral(" "));
}

// A file of the engine's 1.x line is refused by its name, and left as it is.
TEST_F(H2DriverTest, AnH2OneFileIsReportedByItsNameNotOpened) {
  // The configuration lies in "Data"; its database folder "Data" is relative to it.
  const QString data = root() + QStringLiteral("/Data/Data");
  for (const char* ending : {".h2.db", ".data.db"}) {
    SCOPED_TRACE(ending);
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    const QString file = data + QStringLiteral("/QXData") + QString::fromLatin1(ending);
    QFile legacy(file);
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("old engine");
    legacy.close();
    try {
      connect(kArt);
      ADD_FAILURE() << "a 1.x file was opened";
    } catch (const VQException& e) {
      EXPECT_TRUE(e.Message().endsWith(u' ' + file)) << e.Message().toStdString();
    }
    EXPECT_FALSE(driver_.IsConnected());
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/QXData.mv.db")));
    QFile check(file);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old engine"));
  }
}

// A file the engine began and never finished -- its first 8 KB, as a maker killed early leaves
// it -- does not open. With the mark of its making beside it, it is nobody's data: connecting
// makes the database anew. Without the mark it may be the user's and is left as it is.
TEST_F(H2DriverTest, AHalfMadeDatabaseIsMadeAnewOnlyWhenMarkedAsInTheMaking) {
  connect(kArt);
  const QString data = driver_.DataFolder();
  const QString file = data + QStringLiteral("/QXData.mv.db");
  QString user;
  QString password;
  driver_.SetConnected(false, user, password, false, true, false);
  ASSERT_TRUE(QFile::resize(file, 8192));
  const QByteArray halfMade = [&] {
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
  }();
  ASSERT_EQ(halfMade.size(), 8192);

  EXPECT_THROW(connect(kArt), VQException);
  QFile unmarked(file);
  ASSERT_TRUE(unmarked.open(QIODevice::ReadOnly));
  EXPECT_EQ(unmarked.readAll(), halfMade);
  unmarked.close();

  QFile mark(H2MakingMarkFile(data, QStringLiteral("QXData")));
  ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  mark.close();
  connect(kArt);
  ASSERT_TRUE(driver_.IsConnected());
  EXPECT_FALSE(mark.exists());
  driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")), nullptr, false, nullptr);
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("ART")));

  // A database that cannot be written was made elsewhere, whatever came along with it: it opens
  // read-only as it is, and nothing of it is deleted.
  driver_.SetConnected(false, user, password, false, true, false);
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  mark.close();
  connect(kArt);
  EXPECT_TRUE(driver_.DataReadOnly());
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("ART")));
  EXPECT_TRUE(mark.exists());
}

// A connect that fails on a damaged catalogue while it makes the user tables' database leaves
// neither that database nor the mark of its making: a mark would have the next connect delete a
// database put there meanwhile. A half-made database a killed maker left goes all the same.
TEST_F(H2DriverTest, AConnectThatFailsWhileMakingADatabaseLeavesNoMark) {
  const QString data = root() + QStringLiteral("/Data/Data");
  const QString local = data + QStringLiteral("/QXLocal.mv.db");
  const QString mark = H2MakingMarkFile(data, QStringLiteral("QXLocal"));
  for (const bool halfMade : {false, true}) {
    SCOPED_TRACE(halfMade ? "a half-made one with its mark" : "none");
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    const QByteArray damaged(8192, '\xA5');
    const auto write = [](const QString& file, const QByteArray& bytes) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
    };
    write(data + QStringLiteral("/QXData.mv.db"), damaged);
    if (halfMade) {
      write(local, QByteArray(4096, '\0'));
      write(mark, QByteArray());
    }
    EXPECT_THROW(connect(kArt), VQException);
    EXPECT_FALSE(driver_.IsConnected());
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_FALSE(QFile::exists(local));
    QFile catalogue(data + QStringLiteral("/QXData.mv.db"));
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    EXPECT_EQ(catalogue.readAll(), damaged);
  }
}

// ---- Transactions, linked user tables, idle polling ----

const QByteArray kArtAndLocal = "<H2Database><Verzeichnis><Local>sO'Local</Local></Verzeichnis></H2Database>" + kArt;

// Replaces the table by its copy under "TMP_", stopped before the replacement's step `step` as a
// kill or a failure there would stop it.
void replaceStoppedAt(TOrlDbsDataBaseH2& driver, const QString& table, int step) {
  struct Stopped {};
  SetH2ReplaceStepHook([step](int at) {
    if (at >= step) throw Stopped{};
  });
  EXPECT_THROW(driver.ReplaceTable(table, QStringLiteral("TMP_")), Stopped);
  SetH2ReplaceStepHook({});
}

class H2TablesTest : public H2DriverTest {
 protected:
  void connectAndCreate(const QByteArray& tables = kArtAndLocal) {
    connect(tables);
    for (const char* name : {"ART", "NOTIZ"})
      driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QString::fromLatin1(name)), nullptr, false,
                            nullptr);
  }
  void insertArt(const QString& number) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("ARTNR"), number);
    record.SetValue(QStringLiteral("MENGE"), QStringLiteral("1"));
    driver_.InsertRecord(QStringLiteral("ART"), record, QString());
  }
  // A row of the user table NOTIZ (in QXLocal); the fields not given are filled by the driver.
  void insertNote(const QString& number) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
    record.SetValue(QStringLiteral("N_LFDNR"), number);
    record.SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Notiz ") + number);
    driver_.InsertRecord(QStringLiteral("NOTIZ"), record, QString());
  }
  qint32 count(const char* table) { return driver_.CountTableRecords(QString::fromLatin1(table)); }
  // The ARTNR of every row left in the query; the query is freed.
  QStringList numbersOf(DbQuery* query) {
    QStringList numbers;
    for (; !driver_.QueryEof(query); driver_.QueryNext(query)) {
      TOrlRecord record;
      driver_.QueryReadRecord(query, record);
      numbers << record.FieldByName(QStringLiteral("ARTNR"))->Value();
    }
    driver_.FreeQuery(query);
    return numbers;
  }
};

TEST_F(H2TablesTest, UserTablesAreLinkedFromTheirFolderAndMissingOnesAreSkipped) {
  connectAndCreate();
  // The folder's apostrophe is part of every link's URL.
  EXPECT_TRUE(driver_.GetLocalFolder().endsWith(QStringLiteral("/O'Local")));
  EXPECT_TRUE(QFile::exists(driver_.GetLocalFolder() + QStringLiteral("/QXLocal.mv.db")));
  EXPECT_FALSE(QFile::exists(driver_.DataFolder() + QStringLiteral("/QXLocal.mv.db")));
  insertNote(QStringLiteral("1"));
  insertNote(QStringLiteral("2"));
  EXPECT_EQ(count("NOTIZ"), 2);
  EXPECT_TRUE(driver_.LocalTablesAttached());
  EXPECT_FALSE(driver_.LocalOpenForWrite());
  // BESTELL is a user table of the description that QXLocal does not hold: not linked, no error.
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("BESTELL")));
}

TEST_F(H2TablesTest, RollbackUndoesTheCatalogueWritesOfTheTransaction) {
  connectAndCreate();
  insertArt(QStringLiteral("kept"));
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-1"));
  insertArt(QStringLiteral("A-2"));
  EXPECT_TRUE(driver_.DataOpenForWrite());
  driver_.Rollback();
  EXPECT_FALSE(driver_.InTransaction());
  EXPECT_FALSE(driver_.DataOpenForWrite());
  EXPECT_EQ(numbersOf(driver_.CreateAbfrageAll(QStringLiteral("ART"), {}, 0)), QStringList{QStringLiteral("kept")});
}

TEST_F(H2TablesTest, AUserTableWriteInsideTheTransactionNeitherCommitsNorLosesTheCatalogueWrites) {
  connectAndCreate();
  // Rolled back: the user table's write after the catalogue's must not have committed it.
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-1"));
  insertNote(QStringLiteral("1"));
  EXPECT_TRUE(driver_.LocalOpenForWrite());
  driver_.Rollback();
  EXPECT_EQ(count("ART"), 0);
  // Committed: both writes are there, also after the write access went back.
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-2"));
  insertNote(QStringLiteral("2"));
  insertArt(QStringLiteral("A-3"));
  driver_.Commit();
  EXPECT_FALSE(driver_.DataOpenForWrite());
  EXPECT_FALSE(driver_.LocalOpenForWrite());
  EXPECT_EQ(count("ART"), 2);
  EXPECT_GE(count("NOTIZ"), 1);
}

TEST_F(H2TablesTest, AFailedWriteRollsTheWholeTransactionBack) {
  connectAndCreate();
  // An import: the table filled row by row in one transaction, a duplicate key halfway.
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-1"));
  insertArt(QStringLiteral("A-2"));
  EXPECT_THROW(insertArt(QStringLiteral("A-1")), VQDBException);
  EXPECT_TRUE(driver_.InTransaction());
  driver_.Rollback();
  EXPECT_EQ(count("ART"), 0);
}

TEST_F(H2TablesTest, RowsOfOtherFieldsInTurnAreWrittenAsGivenAndReadIntoOneRecord) {
  connectAndCreate();
  // Inserts whose fields change from row to row: other order, fewer fields, another table between.
  insertArt(QStringLiteral("A-1"));
  TOrlRecord reversed;
  reversed.SetValue(QStringLiteral("MENGE"), QStringLiteral("5"));
  reversed.SetValue(QStringLiteral("ARTNR"), QStringLiteral("A-2"));
  driver_.InsertRecord(QStringLiteral("ART"), reversed, QString());
  insertNote(QStringLiteral("1"));
  TOrlRecord numberOnly;
  numberOnly.SetValue(QStringLiteral("ARTNR"), QStringLiteral("A-3"));
  driver_.InsertRecord(QStringLiteral("ART"), numberOnly, QString());
  insertArt(QStringLiteral("A-4"));
  EXPECT_EQ(count("NOTIZ"), 1);

  // One record for every row, as a full read passes it; before the first it held as many fields,
  // one of them of another name.
  TOrlRecord record;
  for (const char* name : {"ARTNR", "OTHER", "T_STAMP"})
    record.SetValue(QString::fromLatin1(name), QStringLiteral("x"));
  record.SetModified(true);
  QStringList rows;
  DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {QStringLiteral("ARTNR")}, 0);
  for (; !driver_.QueryEof(query); driver_.QueryNext(query)) {
    driver_.QueryReadRecord(query, record);
    EXPECT_FALSE(record.IsModified());
    rows << record.ToText();
  }
  driver_.FreeQuery(query);
  EXPECT_EQ(rows, QStringList({QStringLiteral("ARTNR = A-1; MENGE = 1; T_STAMP = "),
                               QStringLiteral("ARTNR = A-2; MENGE = 5; T_STAMP = "),
                               QStringLiteral("ARTNR = A-3; MENGE = 0; T_STAMP = "),
                               QStringLiteral("ARTNR = A-4; MENGE = 1; T_STAMP = ")}));
}

TEST_F(H2TablesTest, DetachDropsOnlyTheLinksNotACatalogueTableOfTheSameName) {
  // QXLocal holds a table ART too, made before the driver ever listed QXLocal's tables.
  const QString local = root() + QStringLiteral("/Data/O'Local");
  ASSERT_TRUE(QDir().mkpath(local));
  {
    TJDBCConnection connection;
    connection.SetUrl(QStringLiteral("jdbc:h2:split:") + local + QStringLiteral("/QXLocal"));
    connection.SetUser(QString::fromUtf16(kH2User));
    connection.SetPassword(BuildH2Password(QString()));
    connection.Connect(true);
    connection.ExecuteSQL(QStringLiteral("create table ART (ARTNR nvarchar(20))"));
    connection.Disconnect();
  }
  connectAndCreate();
  insertArt(QStringLiteral("A-1"));
  // A user-table write relinks the user tables for writing, its commit relinks them read-only:
  // two detaches.
  insertNote(QStringLiteral("1"));
  EXPECT_FALSE(driver_.LocalOpenForWrite());
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("ART")));
  EXPECT_EQ(count("ART"), 1);
  EXPECT_EQ(count("NOTIZ"), 1);
}

TEST_F(H2TablesTest, AQueryMadeOfflineByAReopenReadsOnButGivesNoBlob) {
  connectAndCreate();
  for (const char* number : {"A-1", "A-2", "A-3"}) insertArt(QString::fromLatin1(number));
  DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {QStringLiteral("ARTNR")}, 0);
  driver_.QueryNext(query);
  // The write reopens the catalogue for writing: the open query keeps its remaining rows.
  insertArt(QStringLiteral("B-1"));
  EXPECT_EQ(driver_.QueryRecordCount(query), 3);
  QBuffer blob;
  blob.open(QIODevice::WriteOnly);
  try {
    driver_.ReadBlob(query, QStringLiteral("MENGE"), blob);
    ADD_FAILURE() << "an offline query read a BLOB";
  } catch (const VQException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("H2 GetBlob is not allowed on a offline resultset"));
  }
  EXPECT_EQ(numbersOf(query), QStringList({QStringLiteral("A-2"), QStringLiteral("A-3")}));
  EXPECT_EQ(count("ART"), 4);
}

TEST_F(H2TablesTest, ReplacingByThePrefixedCopyRenamesOnlyTheCopysIndexes) {
  connectAndCreate("<TABLES><ART><Felder><ARTNR><Size>i20</Size></ARTNR><MENGE><Typ>i4</Typ></MENGE></Felder>"
                   "<UserIndexe><Key><Fields>lsARTNR</Fields><Unique>bTrue</Unique></Key>"
                   "<ByAmount><Fields>lsMENGE</Fields></ByAmount></UserIndexe></ART></TABLES>");
  const TOrlDataBaseTable& art = *config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART"));
  // Twice: the second copy's indexes must not meet names the first replacement left behind.
  for (const char* number : {"N-1", "N-2"}) {
    driver_.CreateTable(art, nullptr, false, nullptr, QStringLiteral("TMP_"), 0);
    TOrlRecord record;
    record.SetValue(QStringLiteral("ARTNR"), QString::fromLatin1(number));
    record.SetValue(QStringLiteral("MENGE"), QStringLiteral("2"));
    driver_.InsertRecord(QStringLiteral("TMP_ART"), record, QStringLiteral("TMP_"));
    ASSERT_TRUE(driver_.ReplaceTable(QStringLiteral("ART"), QStringLiteral("TMP_")));
    QStringList names;
    driver_.GetIndexNames(QStringLiteral("ART"), names);
    EXPECT_TRUE(names.contains(QStringLiteral("ART1"), Qt::CaseInsensitive)) << names.join(u',').toStdString();
    for (const QString& name : names) EXPECT_FALSE(name.startsWith(QStringLiteral("TMP_"), Qt::CaseInsensitive)) << name.toStdString();
    QStringList fields;
    driver_.GetIndexFields(QStringLiteral("ART"), fields);
    EXPECT_TRUE(fields.contains(QStringLiteral("MENGE"))) << fields.join(u';').toStdString();
    EXPECT_EQ(numbersOf(driver_.CreateAbfrageAll(QStringLiteral("ART"), {}, 0)),
              QStringList{QString::fromLatin1(number)});
  }
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("TMP_ART")));
}

// The engine commits each schema statement on its own: a replacement whose copy cannot take the
// name keeps the old table with its rows, a catalogue table as a user table.
TEST_F(H2TablesTest, AReplacementWhoseRenameFailsKeepsTheOldTable) {
  connectAndCreate();
  insertArt(QStringLiteral("A-1"));
  insertNote(QStringLiteral("1"));
  for (const char* table : {"ART", "NOTIZ"}) {
    SCOPED_TRACE(table);
    // No copy TMP_<table> exists: the rename into the name fails.
    EXPECT_ANY_THROW(driver_.ReplaceTable(QString::fromLatin1(table), QStringLiteral("TMP_")));
    EXPECT_TRUE(driver_.TableExists(QString::fromLatin1(table)));
    EXPECT_EQ(count(table), 1);
  }
  // A later replacement goes through and leaves nothing aside.
  driver_.DoCreateTableEx(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")), nullptr, false,
                          nullptr, QStringLiteral("TMP_"), 0);
  insertArt(QStringLiteral("A-2"));
  ASSERT_TRUE(driver_.ReplaceTable(QStringLiteral("ART"), QStringLiteral("TMP_")));
  EXPECT_EQ(count("ART"), 0);
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("REPLACED_ART")));
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("TMP_ART")));
}

// The engine commits each step of a replacement on its own; a process killed between two steps
// left the table missing and its rows under other names. Stopped before any step after the first,
// the next connect finds the new rows under the table's name and its index names, and nothing
// aside, for a catalogue table as for a user table.
TEST_F(H2TablesTest, AReplacementStoppedBetweenItsStepsIsFinishedByTheNextConnect) {
  const QByteArray tables =
      "<TABLES><ART><Felder><ARTNR><Size>i20</Size></ARTNR><MENGE><Typ>i4</Typ></MENGE></Felder>"
      "<UserIndexe><Key><Fields>lsARTNR</Fields><Unique>bTrue</Unique></Key>"
      "<ByAmount><Fields>lsMENGE</Fields></ByAmount></UserIndexe></ART></TABLES>";
  connectAndCreate(tables);
  int number = 0;
  for (const char* table : {"ART", "NOTIZ"}) {
    const QString name = QString::fromLatin1(table);
    const TOrlDataBaseTable& described = *config_.GetDatabaseDescription()->FindTable(name);
    for (int stop = 2; stop <= 5; ++stop) {
      SCOPED_TRACE(std::string(table) + " stopped before step " + std::to_string(stop));
      driver_.DoCreateTableEx(described, nullptr, false, nullptr, QStringLiteral("TMP_"), 0);
      const QString copy = QStringLiteral("TMP_") + name;
      ++number;
      if (name == u"ART") {
        TOrlRecord record;
        record.SetValue(QStringLiteral("ARTNR"), QString::number(number));
        record.SetValue(QStringLiteral("MENGE"), QStringLiteral("1"));
        driver_.InsertRecord(copy, record, QStringLiteral("TMP_"));
      } else {
        TOrlRecord record;
        record.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
        record.SetValue(QStringLiteral("N_LFDNR"), QString::number(number));
        driver_.InsertRecord(copy, record, QStringLiteral("TMP_"));
      }
      replaceStoppedAt(driver_, name, stop);
      QString user;
      QString password;
      driver_.SetConnected(false, user, password, false, true, false);

      TOrlDbsDataBaseH2 next;
      next.SetConfig(&config_);
      next.SetTypeName(QStringLiteral("H2Database"));
      next.SetConnected(true, user, password, false, true, false);
      EXPECT_TRUE(next.TableExists(name));
      for (const char* aside : {"TMP_", "REPLACING_", "REPLACED_"})
        EXPECT_FALSE(next.TableExists(QString::fromLatin1(aside) + name)) << aside;
      DbQuery* query = next.CreateAbfrageAll(name, {}, 0);
      QStringList keys;
      for (; !next.QueryEof(query); next.QueryNext(query)) {
        TOrlRecord record;
        next.QueryReadRecord(query, record);
        keys << record.FieldByName(name == u"ART" ? QStringLiteral("ARTNR") : QStringLiteral("N_LFDNR"))->Value();
      }
      next.FreeQuery(query);
      EXPECT_EQ(keys, QStringList{QString::number(number)});
      QStringList indexes;
      next.GetIndexNames(name, indexes);
      if (name == u"ART") {
        EXPECT_TRUE(indexes.contains(QStringLiteral("ART1"), Qt::CaseInsensitive)) << indexes.join(u',').toStdString();
      }
      for (const QString& index : indexes)
        EXPECT_FALSE(index.startsWith(QStringLiteral("TMP_"), Qt::CaseInsensitive) ||
                     index.startsWith(QStringLiteral("REPLAC"), Qt::CaseInsensitive))
            << index.toStdString();
      next.SetConnected(false, user, password, false, true, false);
      driver_.SetConnected(true, user, password, false, true, false);
    }
  }
}

// A replacement of a user table that fails between its steps (no kill: the program goes on) is
// finished by the next connect of the same driver, which must not take the table for one of
// those it linked before.
TEST_F(H2TablesTest, TheSameDriverConnectsAgainAfterAReplacementOfAUserTableFailedOnItsWay) {
  connectAndCreate();
  insertNote(QStringLiteral("1"));
  ASSERT_EQ(count("NOTIZ"), 1);
  driver_.DoCreateTableEx(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTIZ")), nullptr, false,
                          nullptr, QStringLiteral("TMP_"), 0);
  TOrlRecord record;
  record.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
  record.SetValue(QStringLiteral("N_LFDNR"), QStringLiteral("2"));
  driver_.InsertRecord(QStringLiteral("TMP_NOTIZ"), record, QStringLiteral("TMP_"));
  replaceStoppedAt(driver_, QStringLiteral("NOTIZ"), 3);

  QString user;
  QString password;
  driver_.SetConnected(false, user, password, false, true, false);
  ASSERT_NO_THROW(driver_.SetConnected(true, user, password, false, true, false));
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("NOTIZ")));
  EXPECT_EQ(count("NOTIZ"), 1);
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("TMP_NOTIZ")));
}

// A user table's copy lies in QXLocal; dropping it leaves the table alone.
TEST_F(H2TablesTest, DroppingAUserTablesCopyLeavesTheTable) {
  connectAndCreate();
  insertNote(QStringLiteral("1"));
  driver_.DoCreateTableEx(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTIZ")), nullptr, false,
                          nullptr, QStringLiteral("TMP_"), 0);
  TOrlRecord record;
  record.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
  record.SetValue(QStringLiteral("N_LFDNR"), QStringLiteral("2"));
  driver_.InsertRecord(QStringLiteral("TMP_NOTIZ"), record, QStringLiteral("TMP_"));
  EXPECT_EQ(count("TMP_NOTIZ"), 1);
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("TMP_NOTIZ")));
  driver_.DoDropTable(QStringLiteral("NOTIZ"), QStringLiteral("TMP_"));
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("TMP_NOTIZ")));
  EXPECT_EQ(count("NOTIZ"), 1);
}

TEST_F(H2TablesTest, ARangeOverASingleKeyField) {
  connectAndCreate();
  for (const char* number : {"A", "B", "C", "D", "E"}) insertArt(QString::fromLatin1(number));
  const QStringList key{QStringLiteral("ARTNR")};
  struct Row {
    const char* name;
    QStringList lower;
    QStringList upper;
    QStringList expected;
  };
  const Row rows[] = {
      {"both bounds", {QStringLiteral("B")}, {QStringLiteral("D")}, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
      {"lower only", {QStringLiteral("D")}, {}, {QStringLiteral("D"), QStringLiteral("E")}},
      {"upper only", {}, {QStringLiteral("A")}, {QStringLiteral("A")}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(numbersOf(driver_.CreateAbfrageRange(QStringLiteral("ART"), key, row.lower, row.upper, key, 0)),
              row.expected)
        << row.name;
}

TEST_F(H2TablesTest, ADatabaseThatDoesNotOpenReadOnlyIsOpenedByAWriterFirst) {
  connectAndCreate();
  driver_.CloseAll(false);
  // The catalogue's file is gone: read-only it does not open, a writer makes it anew.
  ASSERT_TRUE(QFile::remove(driver_.DataFolder() + QStringLiteral("/QXData.mv.db")));
  const int opens = driver_.OpenCount();
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("ART")));
  // Read-only, then with the user tables writable, then with both writable, then read-only again.
  EXPECT_EQ(driver_.OpenCount() - opens, 4);
  ASSERT_TRUE(driver_.IsOpen());
  EXPECT_FALSE(driver_.DataOpenForWrite());
  EXPECT_FALSE(driver_.LocalOpenForWrite());
  EXPECT_TRUE(QFile::exists(driver_.DataFolder() + QStringLiteral("/QXData.mv.db")));
}

// Past MaxTransactionRows the transaction commits on the way: a rollback undoes only the rows
// after the last restart. The restarts keep the database open for writing.
TEST_F(H2TablesTest, ARestartedTransactionCommitsAndKeepsTheDatabaseOpen) {
  connectAndCreate();
  driver_.SetMaxTransactionRows(2);
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-1"));
  insertArt(QStringLiteral("A-2"));
  const int opens = driver_.OpenCount();
  for (const char* number : {"A-3", "A-4", "A-5"}) insertArt(QString::fromLatin1(number));
  EXPECT_EQ(driver_.OpenCount(), opens);
  EXPECT_TRUE(driver_.DataOpenForWrite());
  EXPECT_EQ(driver_.TransactionRows(), 1);
  driver_.Rollback();
  EXPECT_FALSE(driver_.DataOpenForWrite());
  EXPECT_EQ(count("ART"), 4);
}

// Another program that waits for the catalogue while a long transaction writes gets it at the
// next commit on the way and writes; the transaction goes on after it, its rows before the commit
// kept, those after it still its own.
TEST_F(H2TablesTest, AProgramWaitingForTheDatabaseWritesAtTheNextCommitOnTheWay) {
  connectAndCreate();
  driver_.SetMaxTransactionRows(2);
  driver_.BeginTransaction();
  insertArt(QStringLiteral("A-1"));
  insertArt(QStringLiteral("A-2"));
  HelperProcess writer(QStringLiteral(ORL_H2_LOCK_HELPER),
                       {driver_.DataFolder(), QStringLiteral("QXData"), QStringLiteral("--user"), QStringLiteral("carl"),
                        QStringLiteral("--h2-login"), QStringLiteral("vq"), BuildH2Password(QString())});
  writer.send(QStringLiteral("write"));
  ASSERT_EQ(writer.readLine(), QStringLiteral("waiting"));
  // Once in, it adds a row of its own and gives the database back.
  for (const char* command : {"h2-open", "h2-exec insert into ART (ARTNR, MENGE) values ('B-1', 2)",
                              "h2-close", "unlock"})
    writer.send(QString::fromLatin1(command));
  const int opens = driver_.OpenCount();
  insertArt(QStringLiteral("A-3"));
  for (const char* line : {"writing .", "open", "done", "closed", "unlocked"})
    EXPECT_EQ(writer.readLine(), QString::fromLatin1(line));
  EXPECT_EQ(driver_.OpenCount(), opens + 1);
  EXPECT_TRUE(driver_.DataOpenForWrite());
  EXPECT_EQ(QDir(driver_.DataFolder()).entryList({QStringLiteral("*.wait.h2lck")}), QStringList());
  EXPECT_EQ(count("ART"), 4);
  driver_.Rollback();
  EXPECT_EQ(numbersOf(driver_.CreateAbfrageAll(QStringLiteral("ART"), {QStringLiteral("ARTNR")}, 0)),
            QStringList({QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("B-1")}));
  EXPECT_EQ(writer.finish(), 0);
}

// Every write of the user tables closes their file again, and each closing leaves the engine's
// dead pages behind in it. At disconnecting, a file grown mostly dead is compacted -- when nobody
// else uses it, and without waiting for anybody.
TEST_F(H2TablesTest, DisconnectingCompactsTheUserTablesFileOnlyWhenMostOfItIsDead) {
  struct Row {
    const char* name;
    bool smallWrites;  // many edits of one note, each closing the file; else one large write
    bool otherReader;  // another program reads the user tables when this one disconnects
    bool compacted;
  };
  const Row rows[] = {
      {"ManySmallWrites", true, false, true},
      {"OneLargeWrite", false, false, false},
      {"ManySmallWritesWhileAnotherProgramReads", true, true, false},
  };
  const auto fileId = [](const QString& file) {
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? qulonglong(status.st_ino) : 0;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    connectAndCreate();
    const QString file = driver_.GetLocalFolder() + QStringLiteral("/QXLocal.mv.db");
    TOrlRecord note;
    note.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
    note.SetValue(QStringLiteral("N_LFDNR"), QStringLiteral("1"));
    int notes = 0;
    QString lastText;
    if (row.smallWrites) {
      note.SetValue(QStringLiteral("N_KVARI"), QStringLiteral("K-1"));
      driver_.InsertRecord(QStringLiteral("NOTIZ"), note, QString());
      notes = 1;
      // A long text edited again and again: each write leaves its last version dead in the file.
      TOrlRecord edit;
      for (int i = 0; i < 1000 && QFileInfo(file).size() < 3 * kH2CompactMinBytes / 2; ++i) {
        lastText = QStringLiteral("Bearbeitung %1 ").arg(i, 4).repeated(3000);
        edit.SetValue(QStringLiteral("N_TEXT"), lastText);
        driver_.UpdateRecords(QStringLiteral("NOTIZ"), {QStringLiteral("N_KVARI")}, {QStringLiteral("K-1")}, edit, 0);
      }
    } else {
      TOrlRecords records;
      for (notes = 0; notes < 400; ++notes) {
        auto record = std::make_unique<TOrlRecord>();
        record->SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
        record->SetValue(QStringLiteral("N_KVARI"), QStringLiteral("K-%1").arg(notes));
        record->SetValue(QStringLiteral("N_LFDNR"), QStringLiteral("1"));
        record->SetValue(QStringLiteral("N_TEXT"), QStringLiteral("Text %1 ").arg(notes, 4).repeated(400));
        records.Add(std::move(record));
      }
      driver_.BeginTransaction();
      driver_.InsertRecords(QStringLiteral("NOTIZ"), records, QString());
      driver_.Commit();
    }
    const qint64 before = QFileInfo(file).size();
    ASSERT_GT(before, kH2CompactMinBytes);
    const qulonglong idBefore = fileId(file);
    std::unique_ptr<HelperProcess> reader;
    if (row.otherReader) {
      // The reader gets in at once: this program holds no lock on the user tables meanwhile.
      driver_.CloseAll(false);
      reader = std::make_unique<HelperProcess>(QStringLiteral(ORL_H2_LOCK_HELPER),
                                               QStringList{driver_.GetLocalFolder(), QStringLiteral("QXLocal"),
                                                           QStringLiteral("--user"), QStringLiteral("carl")});
      reader->send(QStringLiteral("read"));
      ASSERT_EQ(reader->readLine(), QStringLiteral("reading ."));
    }

    QString user;
    QString password;
    driver_.SetConnected(false, user, password, false, true, false);
    if (row.compacted) {
      EXPECT_LT(QFileInfo(file).size(), before / 2);
    } else {
      // Not rewritten: the engine's compaction puts a new file in its place.
      EXPECT_EQ(fileId(file), idBefore);
      EXPECT_GE(QFileInfo(file).size(), before);
    }
    if (reader) {
      reader->send(QStringLiteral("unlock"));
      EXPECT_EQ(reader->readLine(), QStringLiteral("unlocked"));
      EXPECT_EQ(reader->finish(), 0);
    }
    // Nothing of the notes is lost, and an edited note keeps its last text.
    connect(kArtAndLocal);
    EXPECT_EQ(count("NOTIZ"), notes);
    if (row.smallWrites) {
      DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("NOTIZ"), {}, 0);
      ASSERT_FALSE(driver_.QueryEof(query));
      TOrlRecord read;
      driver_.QueryReadRecord(query, read);
      driver_.FreeQuery(query);
      EXPECT_TRUE(read.FieldByName(QStringLiteral("N_TEXT"))->Value() == lastText);
    }
    driver_.SetConnected(false, user, password, false, true, false);
    driver_.DeleteDatabase();
  }
}

class H2PollTest : public H2TablesTest {
 protected:
  void poll(qint64 ms) {
    clock_.clock().advance(ms);
    driver_.PollTimer();
  }
  ManualClockScope clock_;
};

TEST_F(H2PollTest, AnIdleConnectionClosesAfterTenSecondsAlsoWhenTheTickWraps) {
  // The 32-bit tick wraps within the wait.
  clock_.clock().advance(qint64(0xFFFFFFFFu) - 2000);
  connect(kArtAndLocal);
  ASSERT_TRUE(driver_.IsOpen());
  ASSERT_NE(driver_.PollObject(), nullptr);
  EXPECT_TRUE(driver_.PollObject()->Timer().isActive());
  EXPECT_EQ(driver_.PollObject()->Timer().interval(), kH2PollIntervalMs);
  poll(kH2IdleCloseMs);
  EXPECT_TRUE(driver_.IsOpen());
  poll(1);
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_FALSE(driver_.LocalTablesAttached());
  // The next statement opens again, read-only.
  EXPECT_FALSE(driver_.TableExists(QStringLiteral("ART")));
  EXPECT_TRUE(driver_.IsOpen());
  EXPECT_FALSE(driver_.DataOpenForWrite());
}

TEST_F(H2PollTest, AHeldQueryKeepsTheConnection) {
  connectAndCreate();
  insertArt(QStringLiteral("A-1"));
  DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {}, 0);
  poll(3 * kH2IdleCloseMs);
  ASSERT_TRUE(driver_.IsOpen());
  EXPECT_EQ(numbersOf(query), QStringList{QStringLiteral("A-1")});
  poll(kH2PollIntervalMs);
  EXPECT_FALSE(driver_.IsOpen());
}

TEST_F(H2PollTest, InsideATransactionOnlyUncommittedWritesKeepTheConnection) {
  connectAndCreate();
  // Reading only: the idle close happens in the transaction too.
  driver_.BeginTransaction();
  EXPECT_EQ(count("ART"), 0);
  poll(kH2IdleCloseMs + 1);
  EXPECT_FALSE(driver_.IsOpen());
  // Written: closing would lose the writes, so the connection stays until the transaction ends.
  insertArt(QStringLiteral("A-1"));
  poll(3 * kH2IdleCloseMs);
  ASSERT_TRUE(driver_.IsOpen());
  driver_.Commit();
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_EQ(count("ART"), 1);
}

TEST_F(H2PollTest, AWaitingWriterGetsTheDatabaseOnlyOutsideATransaction) {
  connectAndCreate();
  for (const char* number : {"A-1", "A-2"}) insertArt(QString::fromLatin1(number));
  DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {QStringLiteral("ARTNR")}, 0);
  // Another program wants to write to the catalogue and waits for this one's read lock.
  HelperProcess writer(QStringLiteral(ORL_H2_LOCK_HELPER),
                       {driver_.DataFolder(), QStringLiteral("QXData"), QStringLiteral("--user"), QStringLiteral("carl")});
  writer.send(QStringLiteral("write"));
  ASSERT_EQ(writer.readLine(), QStringLiteral("waiting"));
  ASSERT_EQ(writer.readLine(), QStringLiteral("announced"));
  driver_.BeginTransaction();
  poll(kH2PollIntervalMs);
  EXPECT_TRUE(driver_.IsOpen());
  driver_.Commit();
  poll(kH2PollIntervalMs);
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_EQ(writer.readLine(), QStringLiteral("writing ."));
  // The held query reads on from its copy.
  EXPECT_EQ(numbersOf(query), QStringList({QStringLiteral("A-1"), QStringLiteral("A-2")}));
  EXPECT_EQ(writer.finish(), 0);
}

// ---- Server mode: a real H2 server over SSL on a loopback port ----

// A port on the loopback interface that the system just gave out and nobody holds.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool loopbackPortAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(quint16(port));
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

class H2ServerTest : public H2DriverTest {
 protected:
  void SetUp() override {
    H2DriverTest::SetUp();
    const QString javaBin = QFileInfo(GetJavaExePath()).absolutePath();
    keytool_ = javaBin + QStringLiteral("/keytool");
    const QString keys = root() + QStringLiteral("/keys");
    QDir().mkpath(keys);
    keyStore_ = keys + QStringLiteral("/server.p12");
    trustStore_ = keys + QStringLiteral("/trust.p12");
    // The server's key pair, and a trust store with its certificate alone.
    ASSERT_TRUE(tool({"-genkeypair", "-alias", "h2server", "-keyalg", "RSA", "-keysize", "2048", "-validity", "2",
                      "-dname", "CN=127.0.0.1", "-storetype", "PKCS12", "-keystore", keyStore_, "-storepass",
                      "server-secret", "-keypass", "server-secret"}));
    ASSERT_TRUE(tool({"-exportcert", "-alias", "h2server", "-keystore", keyStore_, "-storepass", "server-secret",
                      "-file", keys + QStringLiteral("/server.cer")}));
    ASSERT_TRUE(tool({"-importcert", "-noprompt", "-alias", "h2server", "-file", keys + QStringLiteral("/server.cer"),
                      "-storetype", "PKCS12", "-keystore", trustStore_, "-storepass", "trust-secret"}));

    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);
    const QString classPath = JavaClassPathOption(GetExeDir()).section(u'=', 1);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // The server links the user tables over SSL to itself: it trusts its own certificate too. It
    // leaves no performance-data folder in the machine's /tmp.
    server_.start(GetJavaExePath(),
                  {QStringLiteral("-Djavax.net.ssl.keyStore=") + keyStore_,
                   QStringLiteral("-Djavax.net.ssl.keyStorePassword=server-secret"),
                   QStringLiteral("-Djavax.net.ssl.keyStoreType=PKCS12"),
                   QStringLiteral("-Djavax.net.ssl.trustStore=") + trustStore_,
                   QStringLiteral("-Djavax.net.ssl.trustStorePassword=trust-secret"),
                   QStringLiteral("-Dh2.bindAddress=127.0.0.1"), QStringLiteral("-XX:-UsePerfData"),
                   QStringLiteral("-cp"), classPath,
                   QStringLiteral("org.h2.tools.Server"), QStringLiteral("-tcp"), QStringLiteral("-tcpSSL"),
                   QStringLiteral("-tcpPort"), QString::number(port_), QStringLiteral("-ifNotExists")});
    ASSERT_TRUE(server_.waitForStarted(testsupport::kGenerousWaitMs)) << server_.errorString().toStdString();
    // Ready once the port takes connections; between the tries the server's end is awaited.
    const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
    while (!loopbackPortAccepts(port_)) {
      ASSERT_FALSE(server_.waitForFinished(100)) << "the H2 server ended: " << server_.readAll().toStdString();
      ASSERT_FALSE(deadline.hasExpired()) << "the H2 server did not open its port";
    }
  }
  void TearDown() override {
    QString user;
    QString password;
    driver_.SetConnected(false, user, password, false, true, false);
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(30000)) {
        server_.kill();
        server_.waitForFinished(30000);
      }
    }
    H2DriverTest::TearDown();
  }
  // The key tool runs on a Java VM too: without its performance-data folder in the machine's /tmp.
  bool tool(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(keytool_, QStringList{QStringLiteral("-J-XX:-UsePerfData")} + arguments);
    const bool done = process.waitForFinished(testsupport::kGenerousWaitMs) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (!done) ADD_FAILURE() << "keytool: " << process.readAll().toStdString();
    return done;
  }
  // Server mode with the trust store, or without one (the runtime's own then holds).
  void connectServer(bool withTrustStore = true) {
    const QString serverFolder = root() + QStringLiteral("/server data");
    const QByteArray trust = withTrustStore ? "<TrustStore>s" + trustStore_.toUtf8() +
                                                  "</TrustStore><TrustStorePassword>strust-secret</TrustStorePassword>"
                                            : QByteArray();
    connect("<H2Database><ServerMode>bTrue</ServerMode><Server>s127.0.0.1</Server><Port>i" +
            QByteArray::number(port_) + "</Port><ServerPath>s" + serverFolder.toUtf8() + "</ServerPath>" + trust +
            "</H2Database>" + kArt);
  }

  QString keytool_;
  QString keyStore_;
  QString trustStore_;
  int port_ = 0;
  QProcess server_;
};

TEST_F(H2ServerTest, TheDriverReadsAndWritesThroughAnSslServer) {
  connectServer();
  ASSERT_TRUE(driver_.IsConnected());
  EXPECT_EQ(driver_.GetMode(), 1);
  EXPECT_TRUE(driver_.Connection()->Url().startsWith(QStringLiteral("jdbc:h2:ssl://127.0.0.1:%1/split:").arg(port_)));
  EXPECT_TRUE(driver_.CanCreateTables());
  for (const char* name : {"ART", "NOTIZ"})
    driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QString::fromLatin1(name)), nullptr, false,
                          nullptr);
  TOrlRecord article;
  article.SetValue(QStringLiteral("ARTNR"), QStringLiteral("S-1"));
  article.SetValue(QStringLiteral("MENGE"), QStringLiteral("3"));
  driver_.InsertRecord(QStringLiteral("ART"), article, QString());
  TOrlRecord note;
  note.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
  note.SetValue(QStringLiteral("N_TITEL"), QStringLiteral("über SSL"));
  driver_.InsertRecord(QStringLiteral("NOTIZ"), note, QString());
  // The connection stays open in server mode; a rollback undoes there too.
  driver_.BeginTransaction();
  article.SetValue(QStringLiteral("ARTNR"), QStringLiteral("S-2"));
  driver_.InsertRecord(QStringLiteral("ART"), article, QString());
  driver_.Rollback();
  EXPECT_TRUE(driver_.IsOpen());

  DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {}, 0);
  ASSERT_FALSE(driver_.QueryEof(query));
  TOrlRecord read;
  driver_.QueryReadRecord(query, read);
  driver_.FreeQuery(query);
  EXPECT_EQ(read.FieldByName(QStringLiteral("ARTNR"))->Value(), QStringLiteral("S-1"));
  EXPECT_EQ(read.FieldByName(QStringLiteral("MENGE"))->Value(), QStringLiteral("3"));
  EXPECT_EQ(driver_.CountTableRecords(QStringLiteral("ART")), 1);
  EXPECT_EQ(driver_.CountTableRecords(QStringLiteral("NOTIZ")), 1);
  // The databases are the server's files.
  EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/server data/QXData.mv.db")));
  EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/server data/QXLocal.mv.db")));

  // The connection stays open with its links: a user table replaced by its copy, or one whose
  // replacement failed, is read through it as before. (The runtime takes the trust store of its
  // first SSL connection for good: a second server with a key pair of its own in this process
  // would not be trusted.)
  const TOrlDataBaseTable& notes = *config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTIZ"));
  const auto insertNote = [this](const QString& table, const QString& number, const QString& prefix) {
    TOrlRecord row;
    row.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
    row.SetValue(QStringLiteral("N_LFDNR"), number);
    driver_.InsertRecord(table, row, prefix);
  };
  const auto numbers = [this] {
    QStringList keys;
    DbQuery* all = driver_.CreateAbfrageAll(QStringLiteral("NOTIZ"), {}, 0);
    for (; !driver_.QueryEof(all); driver_.QueryNext(all)) {
      TOrlRecord record;
      driver_.QueryReadRecord(all, record);
      keys << record.FieldByName(QStringLiteral("N_LFDNR"))->Value();
    }
    driver_.FreeQuery(all);
    return keys;
  };

  driver_.DoCreateTableEx(notes, nullptr, false, nullptr, QStringLiteral("TMP_"), 0);
  insertNote(QStringLiteral("TMP_NOTIZ"), QStringLiteral("2"), QStringLiteral("TMP_"));
  ASSERT_TRUE(driver_.ReplaceTable(QStringLiteral("NOTIZ"), QStringLiteral("TMP_")));
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("NOTIZ")));
  EXPECT_EQ(numbers(), QStringList{QStringLiteral("2")});

  // No copy: the rename fails and the table stays as it was.
  EXPECT_ANY_THROW(driver_.ReplaceTable(QStringLiteral("NOTIZ"), QStringLiteral("TMP_")));
  EXPECT_TRUE(driver_.TableExists(QStringLiteral("NOTIZ")));
  EXPECT_EQ(numbers(), QStringList{QStringLiteral("2")});
  insertNote(QStringLiteral("NOTIZ"), QStringLiteral("3"), QString());
  EXPECT_EQ(driver_.CountTableRecords(QStringLiteral("NOTIZ")), 2);

  // A replacement stopped once the table had left its name, as by a kill, is finished by the next
  // connect, which reads the table through the connection it stays on.
  driver_.DoCreateTableEx(notes, nullptr, false, nullptr, QStringLiteral("TMP_"), 0);
  insertNote(QStringLiteral("TMP_NOTIZ"), QStringLiteral("4"), QStringLiteral("TMP_"));
  replaceStoppedAt(driver_, QStringLiteral("NOTIZ"), 3);
  QString user;
  QString password;
  driver_.SetConnected(false, user, password, false, true, false);
  TOrlDbsDataBaseH2 next;
  next.SetConfig(&config_);
  next.SetTypeName(QStringLiteral("H2Database"));
  next.SetConnected(true, user, password, false, true, false);
  EXPECT_TRUE(next.TableExists(QStringLiteral("NOTIZ")));
  EXPECT_EQ(next.CountTableRecords(QStringLiteral("NOTIZ")), 1);
  next.SetConnected(false, user, password, false, true, false);
}

TEST_F(H2ServerTest, WithoutTheTrustStoreTheServersCertificateIsRefused) {
  try {
    connectServer(false);
    ADD_FAILURE() << "connected to a server whose certificate nobody trusts";
  } catch (const VQException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("SSL"), Qt::CaseInsensitive) ||
                e.Message().contains(QStringLiteral("certification path"), Qt::CaseInsensitive))
        << e.Message().toStdString();
  }
  EXPECT_FALSE(driver_.IsConnected());
}

}  // namespace
}  // namespace testsupport
