// The exchange with a catalogue on MySQL: a 10,000-row table with BLOBs exported to XML and read
// back, an import the utf8 columns cannot hold, and the user tables of an earlier installation
// carried into a MySQL catalogue.

#include "config/store/OrlConfigExe.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/exchange/ConvertOldUserData.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/drivers/mysql/MySQLTestSupport.h"
#include "tests/database/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new MariaDbEnvironment);

const QStringList kArtFields{"A_NR", "A_MENGE", "A_TEXT"};
const QString kDb = QString::fromLatin1(kMySQLTestDatabase);

QByteArray mysqlSection(const QByteArray& tables) {
  return "<DATABASE><TYP>sMySQLNative</TYP><MySQLNative>" + MySQLSettings(MariaDbEnvironment::Server()) +
         "</MySQLNative>" + tables + "</DATABASE>";
}

class ExchangeOnMySQLTest : public ExchangeTest {
 protected:
  void SetUp() override {
    InitializeOrlDbsDataMySQLDAC();
    server().recreateDatabase(kDb);
    login_ = std::make_unique<MySQLLoginScope>(server());
    ExchangeTest::SetUp();
  }
  void TearDown() override {
    ExchangeTest::TearDown();
    login_.reset();
  }
  QByteArray databaseSection(const QByteArray& tables) override { return mysqlSection(tables); }
  static MariaDbServer& server() { return MariaDbEnvironment::Server(); }
  // A digest of the whole table as the server holds it, the BLOBs byte for byte.
  QString digest(const QString& table, const QString& columns) {
    return server()
        .runSql(QStringLiteral("SET SESSION group_concat_max_len = 100000000; SELECT COUNT(*), MD5(GROUP_CONCAT(%2 "
                               "ORDER BY 1 SEPARATOR ';')) FROM %1")
                    .arg(table, columns),
                kDb)
        .trimmed();
  }
  QString artDigest() { return digest(QStringLiteral("art"), QStringLiteral("a_nr, '|', a_menge, '|', HEX(a_text)")); }
  QString picDigest() {
    return digest(QStringLiteral("pic"), QStringLiteral("p_id, '|', IFNULL(HEX(p_data), 'null')"));
  }
  void exportTable(const QString& table) {
    ExportTableToXML(dbs_, table, folder_, {}, nullptr, nullptr, false, false, true, {});
  }

  std::unique_ptr<MySQLLoginScope> login_;
};

TEST_F(ExchangeOnMySQLTest, TenThousandRowsWithBlobsGoOutAndComeBackUnchanged) {
  fillArt(10000);
  insert(QStringLiteral("ART"), kArtFields,
         {"ZESC", "0", QStringLiteral("&amp; &#x0A; \"q\" <t>\ttab\r\nline 'x' \\ ") + QString::fromUtf16(u"\u20AC\u04C4")});
  TOrlRecords pictures;
  for (int i = 1; i <= 10000; ++i) pictures.Add(makeRow({"P_ID"}, {QString::number(i)}));
  dbs_.InsertRecords(QStringLiteral("PIC"), pictures, nullptr, QString());
  // BLOBs of every byte that needs care (NUL, apostrophe, backslash), a third of them NULL; and
  // a few written through the driver.
  server().runSql(QStringLiteral("UPDATE pic SET p_data = CONCAT(UNHEX(LPAD(HEX(p_id), 8, '0')), "
                                 "REPEAT(X'00275C22FF', p_id % 40)) WHERE p_id % 3 <> 0"),
                  kDb);
  for (int i : {3, 6, 9}) writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QString::number(i), QStringLiteral("P_DATA"), QByteArray("\0\x01'\\", 4));
  const QString art = artDigest();
  const QString pic = picDigest();
  ASSERT_TRUE(art.startsWith(QStringLiteral("10001\t")));
  ASSERT_TRUE(pic.startsWith(QStringLiteral("10000\t")));
  exportTable(QStringLiteral("ART"));
  exportTable(QStringLiteral("PIC"));

  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  dbs_.DeleteAllRecords(QStringLiteral("PIC"));
  insert(QStringLiteral("PIC"), {"P_ID"}, {"99999"});
  ImportTableFromXMLChecked(dbs_, QStringLiteral("ART"), folder_, true, {}, {}, 0, nullptr, {});
  ImportTableFromXMLChecked(dbs_, QStringLiteral("PIC"), folder_, true, {}, {}, 0, nullptr, {});

  EXPECT_EQ(artDigest(), art);
  EXPECT_EQ(picDigest(), pic);
  EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("6"), QStringLiteral("P_DATA")),
            QByteArray("\0\x01'\\", 4));
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_PIC")));
  // No copy and no replaced table is left behind.
  EXPECT_EQ(server().runSql(QStringLiteral("SHOW TABLES LIKE 'tmp\\_%'; SHOW TABLES LIKE 'orlold\\_%'"), kDb), QString());
}

// A character the utf8 columns cannot hold stops the import with the table and field named, and
// the table stays as it was.
TEST_F(ExchangeOnMySQLTest, AnImportOfACharacterTheColumnsCannotHoldLeavesTheTableAsItWas) {
  insert(QStringLiteral("ART"), kArtFields, {"OLD", "1", "old"});
  const QString before = artDigest();
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/ART.XML"), head + "<File Name=\"ART1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  writeFile(QStringLiteral("export/ART1.XML"),
            head + "<Record A_NR=\"K1\" A_MENGE=\"1\" A_TEXT=\"fine\">\r\n</Record>\r\n"
                   "<Record A_NR=\"K2\" A_MENGE=\"2\" A_TEXT=\"smile \xF0\x9F\x98\x80\">\r\n</Record>\r\n</KORVANE>\r\n");
  try {
    ImportTableFromXMLUnchecked(dbs_, QStringLiteral("ART"), QString(), folder_, false, {}, {}, 0, nullptr, {});
    ADD_FAILURE() << "the import went through";
  } catch (const VQException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("A_TEXT"))) << e.Message().toStdString();
  }
  EXPECT_EQ(artDigest(), before);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));
}

// The user tables of an earlier installation (on the in-memory driver) reach a new installation
// whose catalogue is on MySQL.
TEST_F(ExchangeOnMySQLTest, UserTablesOfAnEarlierInstallationReachAMySQLCatalogue) {
  dbs_.SetActive(false);
  const QString oldProject =
      writeFile(QStringLiteral("old/Data/Orl.vqk"), ConfigDocument(MemoryDatabaseConfig("<Database>sOld</Database>")));
  const QString newProject = writeFile(QStringLiteral("new/Data/Orl.vqk"), ConfigDocument(mysqlSection(QByteArray())));
  const auto withDatabase = WithProjectDatabase;
  withDatabase(oldProject, true, [](TOrlDbsExe& database) {
    database.InsertRecord(QStringLiteral("NOTIZ"),
                          *makeRow({"N_SPRACH", "N_KVARI", "N_TITEL", "N_TEXT"},
                                   {"DE", "4711", "Meine Notiz", QStringLiteral("Zeile 1\nZeile 2 & mehr \u20AC")}),
                          nullptr, QString());
    database.InsertRecord(QStringLiteral("BESTELL"), *makeRow({"B_SATZID", "B_KVARI"}, {"1", "M-1"}), nullptr, QString());
  });
  withDatabase(newProject, true, [](TOrlDbsExe&) {});
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject, exported, {}));
  ImportOldUserTables(newProject, exported, {});
  EXPECT_EQ(server().runSql(QStringLiteral("SELECT N_TITEL, HEX(N_TEXT) FROM notiz"), kDb).trimmed(),
            QStringLiteral("Meine Notiz\t") +
                QString::fromLatin1(QStringLiteral("Zeile 1\nZeile 2 & mehr \u20AC").toUtf8().toHex().toUpper()));
  EXPECT_EQ(server().runSql(QStringLiteral("SELECT B_KVARI FROM bestell"), kDb).trimmed(), QStringLiteral("M-1"));
  EXPECT_FALSE(QFile::exists(exported + QStringLiteral("/NOTIZ.XML")));
}

}  // namespace
}  // namespace testsupport
