#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/database/drivers/h2/StartH2Driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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
  driver.transactions = false;
  return driver;
}

INSTANTIATE_TEST_SUITE_P(H2Database, DbsDriverContract, ::testing::Values(H2Driver()), DbsDriverName);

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

TEST_F(H2DriverTest, AnH2OneFileIsReportedNotOpened) {
  // The configuration lies in "Data"; its database folder "Data" is relative to it.
  const QString data = root() + QStringLiteral("/Data/Data");
  QDir().mkpath(data);
  QFile legacy(data + QStringLiteral("/QXData.h2.db"));
  ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
  legacy.write("old engine");
  legacy.close();
  EXPECT_THROW(connect(kArt), VQException);
  EXPECT_FALSE(driver_.IsConnected());
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("/QXData.mv.db")));
  QFile check(data + QStringLiteral("/QXData.h2.db"));
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("old engine"));
}

}  // namespace
}  // namespace testsupport
