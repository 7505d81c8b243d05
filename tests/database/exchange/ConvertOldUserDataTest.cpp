#include "database/exchange/ConvertOldUserData.h"

#include "config/store/OrlConfigExe.h"
#include "database/exchange/OrlDbsXMLFiles.h"

#include "tests/database/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using testsupport::ConfigDocument;
using testsupport::MemoryDatabaseConfig;

class ConvertOldUserDataTest : public testsupport::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dbs_.SetActive(false);
    oldProject_ = writeProject(QStringLiteral("old"), "Old", {});
    newProject_ = writeProject(QStringLiteral("new"), "New", {});
    oldFolder_ = QFileInfo(oldProject_).absolutePath();
  }
  QString writeProject(const QString& name, const QByteArray& database, const QByteArray& extra) {
    return writeFile(name + QStringLiteral("/Data/Orl.vqk"),
                     ConfigDocument(MemoryDatabaseConfig("<Database>s" + database + "</Database>") + extra));
  }
  // Runs the body on the project's database, created first when asked.
  void withDatabase(const QString& project, bool create, const std::function<void(TOrlDbsExe&)>& body) {
    testsupport::WithProjectDatabase(project, create, body);
  }
  static void put(TOrlDbsExe& database, const QString& table, const QStringList& names, const QStringList& values) {
    database.InsertRecord(table, *makeRow(names, values), nullptr, QString());
  }
  static QStringList rowsIn(TOrlDbsExe& database, const QString& table, const QString& field) {
    TOrlRecords records;
    database.ReadAllRecords(records, table);
    QStringList values;
    for (int i = 0; i < records.Count(); ++i) values << records.GetRecord(i)->FieldByName(field)->Value();
    values.sort();
    return values;
  }
  QStringList oldFolderFiles() const {
    QStringList files = QDir(oldFolder_).entryList(QDir::Files);
    files.sort();
    return files;
  }
  // The user's rows in the old installation, the delivered rows in the new one, and files of
  // the user's own beside the old project file.
  void fillBoth() {
    withDatabase(oldProject_, true, [](TOrlDbsExe& database) {
      put(database, QStringLiteral("NOTIZ"), {"N_SPRACH", "N_KVARI", "N_TITEL", "N_TEXT"},
          {"DE", "4711", "Meine Notiz", "Zeile 1\nZeile 2 & mehr"});
      put(database, QStringLiteral("BESTELL"), {"B_SATZID", "B_KVARI"}, {"1", "M-1"});
      put(database, QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}, {"M-1", "12.50"});
      put(database, QStringLiteral("SBADR"), {"A_ID", "A_NAME"}, {"{1}", "Kunde"});
    });
    withDatabase(newProject_, true, [](TOrlDbsExe& database) {
      put(database, QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}, {"NEW-1", "1.00"});
    });
    for (const char* name : {"PREISE.txt", "PREISE_alt.XML", "Notizen.doc", "NOTIZ.bak"})
      writeFile(QStringLiteral("old/Data/") + QString::fromLatin1(name), "mine");
  }

  QString oldProject_;
  QString newProject_;
  QString oldFolder_;
};

TEST_F(ConvertOldUserDataTest, UserRowsReachTheNewDatabaseAndOnlyTheExportFilesGo) {
  fillBoth();
  writeProject(QStringLiteral("new"), "New", "<VELDRA><Export><CD><CopyPreise>bTrue</CopyPreise></CD></Export></VELDRA>");
  const QStringList before = oldFolderFiles();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  EXPECT_EQ(exported, oldFolder_);
  EXPECT_TRUE(QFile::exists(oldFolder_ + QStringLiteral("/NOTIZ.XML")));

  ImportOldUserTables(newProject_, exported, {});
  withDatabase(newProject_, false, [](TOrlDbsExe& database) {
    EXPECT_EQ(rowsIn(database, QStringLiteral("NOTIZ"), QStringLiteral("N_TEXT")),
              QStringList{"Zeile 1\nZeile 2 & mehr"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("BESTELL"), QStringLiteral("B_KVARI")), QStringList{"M-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("PREISE"), QStringLiteral("P_MATNR")), QStringList{"M-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("SBADR"), QStringLiteral("A_NAME")), QStringList{"Kunde"});
  });
  EXPECT_EQ(oldFolderFiles(), before);
}

TEST_F(ConvertOldUserDataTest, WithoutCopyPreiseThePricesStayNewAndTheirFilesGoUnread) {
  fillBoth();
  const QStringList before = oldFolderFiles();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  EXPECT_TRUE(QFile::exists(oldFolder_ + QStringLiteral("/PREISE1.XML")));
  ImportOldUserTables(newProject_, exported, {});
  withDatabase(newProject_, false, [](TOrlDbsExe& database) {
    EXPECT_EQ(rowsIn(database, QStringLiteral("PREISE"), QStringLiteral("P_MATNR")), QStringList{"NEW-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("SBADR"), QStringLiteral("A_NAME")), QStringList{"Kunde"});
  });
  EXPECT_EQ(oldFolderFiles(), before);
}

TEST_F(ConvertOldUserDataTest, UnopenableOldDatabaseGivesNoFilesAndTheImportDoesNothing) {
  fillBoth();
  const QString broken = writeFile(QStringLiteral("old/Data/Orl.vqk"),
                                   ConfigDocument("<DATABASE><TYP>sNoSuchDatabase</TYP></DATABASE>"));
  const QStringList before = oldFolderFiles();
  QString exported = QStringLiteral("stale");
  EXPECT_FALSE(ExportOldUserTables(broken, exported, {}));
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_FALSE(ExportOldUserTables(oldFolder_ + QStringLiteral("/missing.vqk"), exported, {}));
  EXPECT_EQ(oldFolderFiles(), before);
  ImportOldUserTables(newProject_, exported, {});
  withDatabase(newProject_, false, [](TOrlDbsExe& database) {
    EXPECT_EQ(rowsIn(database, QStringLiteral("PREISE"), QStringLiteral("P_MATNR")), QStringList{"NEW-1"});
  });
}

// An export that stops half-way is not complete: its files go and the old tables must stay.
TEST_F(ConvertOldUserDataTest, IncompleteExportRemovesItsFilesAndSaysSo) {
  fillBoth();
  const QStringList before = oldFolderFiles();
  int calls = 0;
  QString exported;
  EXPECT_FALSE(ExportOldUserTables(oldProject_, exported, [&](qint32, qint32 maximum, const QString&, bool& cancel) {
    if (maximum >= 0 && ++calls == 2) cancel = true;
  }));
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_EQ(oldFolderFiles(), before);
}

TEST(ListExchangeFilesOfTest, NamesOnlyTheTablesIndexDataAndBlobFiles) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/f");
  QDir().mkpath(folder + QStringLiteral("/Blobs/PREISE"));
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  write(QStringLiteral("PREISE1.XML"),
        head + "<Record P_MATNR=\"1\" P_BILD.blob=\"Blobs\\PREISE\\111111111111.blob\">\r\n</Record>\r\n"
               "<Record P_MATNR=\"2\" P_BILD.blob=\"..\\outside.blob\">\r\n</Record>\r\n"
               "<Record P_MATNR=\"3\" P_BILD.blob=\"222222222222.blob\">\r\n</Record>\r\n</KORVANE>\r\n");
  write(QStringLiteral("PREISE12.XML"), "not xml");
  write(QStringLiteral("Blobs/PREISE/111111111111.blob"), "b");
  for (const char* name : {"PREISE.XML", "PREISE.txt", "PREISEN.XML", "PREISE_1.XML", "Preise2.xml", "PREISE1.XML.bak",
                           "333333333333.blob"})
    write(QString::fromLatin1(name), "x");
  QFile(dir.path() + QStringLiteral("/outside.blob")).open(QIODevice::WriteOnly);

  QStringList files = ListExchangeFilesOf(folder, QStringLiteral("PREISE"));
  files.sort();
  QStringList expected{folder + QStringLiteral("/Blobs/PREISE/111111111111.blob"), folder + QStringLiteral("/PREISE.XML"),
                       folder + QStringLiteral("/PREISE1.XML"), folder + QStringLiteral("/PREISE12.XML")};
  expected.sort();
  EXPECT_EQ(files, expected);
}

}  // namespace
