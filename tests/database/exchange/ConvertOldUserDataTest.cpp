/*
 * Tests that carry an old project's user tables into a new project: the export writes them into a
 * UserTableExport folder beside the old project file, and the import reads that folder into the
 * new project's database. The fixture writes two project files over the in-memory driver, fills
 * the old database with rows and puts the user's own files beside it, and gives the new database a
 * single price. The tests check a completeness marker that decides whether a later run reuses,
 * rebuilds or refuses an export, the CopyPreise switch for prices, cancelling and failures in both
 * steps, and that the export folder goes only after a successful import.
 */
#include "database/exchange/ConvertOldUserData.h"

#include "config/store/OrlConfigExe.h"
#include "database/exchange/OrlDbsXMLFiles.h"

#include "tests/database/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

using testsupport::ConfigDocument;
using testsupport::MemoryDatabaseConfig;

// Each test works on the two project files written here, at old/Data/Orl.vqk and new/Data/Orl.vqk,
// so the base fixture's database is closed first. The export folder follows from the old file:
// ".../old/Data/Orl.vqk" gives ".../old/Data/UserTableExport".
class ConvertOldUserDataTest : public testsupport::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dbs_.SetActive(false);
    oldProject_ = writeProject(QStringLiteral("old"), "Old", {});
    newProject_ = writeProject(QStringLiteral("new"), "New", {});
    oldFolder_ = QFileInfo(oldProject_).absolutePath();
    exportFolder_ = oldFolder_ + QStringLiteral("/UserTableExport");
  }
  // The database name selects the in-memory database. Extra is appended after the DATABASE
  // section, which is how a test adds the Export/CD/CopyPreise switch.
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
  // Values are sorted so that comparisons do not depend on the order in which the driver returns
  // rows.
  static QStringList rowsIn(TOrlDbsExe& database, const QString& table, const QString& field) {
    TOrlRecords records;
    database.ReadAllRecords(records, table);
    QStringList values;
    for (int i = 0; i < records.Count(); ++i) values << records.GetRecord(i)->FieldByName(field)->Value();
    values.sort();
    return values;
  }
  // Only plain files directly in old/Data are listed; the export subfolder is a directory and so
  // is left out, which lets the tests check that the user's files stay exactly as they were.
  QStringList oldFolderFiles() const {
    QStringList files = QDir(oldFolder_).entryList(QDir::Files);
    files.sort();
    return files;
  }
  // The user's rows in the old installation, the delivered rows in the new one, and files of
  // the user's own beside the old project file.
  void fillBoth() {
    // Both databases are created fresh here. The note text holds a line break and an ampersand, so
    // the import must give back exactly what the XML export escaped.
    withDatabase(oldProject_, true, [](TOrlDbsExe& database) {
      put(database, QStringLiteral("NOTIZ"), {"N_SPRACH", "N_KVARI", "N_TITEL", "N_TEXT"},
          {"DE", "4711", "Meine Notiz", "Zeile 1\nZeile 2 & mehr"});
      put(database, QStringLiteral("BESTELL"), {"B_SATZID", "B_KVARI"}, {"1", "M-1"});
      put(database, QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}, {"M-1", "12.50"});
      put(database, QStringLiteral("SBADR"), {"A_ID", "A_NAME"}, {"{1}", "Kunde"});
    });
    // The new database holds only the price NEW-1, so a test can tell whether PREISE was replaced
    // from the old installation or left alone.
    withDatabase(newProject_, true, [](TOrlDbsExe& database) {
      put(database, QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}, {"NEW-1", "1.00"});
    });
    // The user's own files beside the project, named like exchange files too.
    for (const char* name : {"PREISE.txt", "PREISE_alt.XML", "Notizen.doc", "NOTIZ.bak", "NOTIZ.XML", "NOTIZ1.XML"})
      writeFile(QStringLiteral("old/Data/") + QString::fromLatin1(name), "mine");
  }
  QStringList notesIn(const QString& project) {
    QStringList notes;
    withDatabase(project, false, [&](TOrlDbsExe& database) { notes = rowsIn(database, QStringLiteral("NOTIZ"), QStringLiteral("N_TEXT")); });
    return notes;
  }
  // Every file below the export folder with its content.
  QMap<QString, QByteArray> exportContent() const {
    QMap<QString, QByteArray> content;
    QDirIterator it(exportFolder_, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      content.insert(QDir(exportFolder_).relativeFilePath(file), contentOf(file));
    }
    return content;
  }

  QString oldProject_;
  QString newProject_;
  QString oldFolder_;
  QString exportFolder_;
};

TEST_F(ConvertOldUserDataTest, UserRowsReachTheNewDatabaseAndOnlyTheExportFilesGo) {
  fillBoth();
  // The new project file is written again with the same database name plus CopyPreise set to true;
  // with it, the old prices replace NEW-1 (293 expects only M-1).
  writeProject(QStringLiteral("new"), "New", "<VELDRA><Export><CD><CopyPreise>bTrue</CopyPreise></CD></Export></VELDRA>");
  const QStringList before = oldFolderFiles();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  // The export has a folder of its own; the user's files beside the project are not touched.
  EXPECT_EQ(exported, UserTableExportFolder(oldProject_));
  EXPECT_EQ(exported, exportFolder_);
  EXPECT_TRUE(QFile::exists(exportFolder_ + QStringLiteral("/NOTIZ.XML")));
  EXPECT_TRUE(IsCompleteUserTableExport(exported));
  // The user's NOTIZ.XML beside the project still reads "mine", although the export wrote a file
  // of the same name into its folder.
  EXPECT_EQ(contentOf(oldFolder_ + QStringLiteral("/NOTIZ.XML")), "mine");

  EXPECT_TRUE(ImportOldUserTables(newProject_, exported, {}));
  withDatabase(newProject_, false, [](TOrlDbsExe& database) {
    EXPECT_EQ(rowsIn(database, QStringLiteral("NOTIZ"), QStringLiteral("N_TEXT")),
              QStringList{"Zeile 1\nZeile 2 & mehr"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("BESTELL"), QStringLiteral("B_KVARI")), QStringList{"M-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("PREISE"), QStringLiteral("P_MATNR")), QStringList{"M-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("SBADR"), QStringLiteral("A_NAME")), QStringList{"Kunde"});
  });
  EXPECT_EQ(oldFolderFiles(), before);
  EXPECT_EQ(contentOf(oldFolder_ + QStringLiteral("/NOTIZ.XML")), "mine");
  // A successful import removes the whole export folder, while the files beside the old project
  // stay as listed before.
  EXPECT_FALSE(QFileInfo::exists(exportFolder_));
}

// Without the switch, PREISE is still exported as PREISE1.XML, but the import leaves the new price
// NEW-1 in place. The other tables, such as SBADR, are still carried over.
TEST_F(ConvertOldUserDataTest, WithoutCopyPreiseThePricesStayNewAndTheirFilesGoUnread) {
  fillBoth();
  const QStringList before = oldFolderFiles();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  EXPECT_TRUE(QFile::exists(exportFolder_ + QStringLiteral("/PREISE1.XML")));
  EXPECT_TRUE(ImportOldUserTables(newProject_, exported, {}));
  withDatabase(newProject_, false, [](TOrlDbsExe& database) {
    EXPECT_EQ(rowsIn(database, QStringLiteral("PREISE"), QStringLiteral("P_MATNR")), QStringList{"NEW-1"});
    EXPECT_EQ(rowsIn(database, QStringLiteral("SBADR"), QStringLiteral("A_NAME")), QStringList{"Kunde"});
  });
  EXPECT_EQ(oldFolderFiles(), before);
}

TEST_F(ConvertOldUserDataTest, UnopenableOldDatabaseGivesNoFilesAndTheImportDoesNothing) {
  fillBoth();
  // A driver type that does not exist makes the old database impossible to open.
  const QString broken = writeFile(QStringLiteral("old/Data/Orl.vqk"),
                                   ConfigDocument("<DATABASE><TYP>sNoSuchDatabase</TYP></DATABASE>"));
  const QStringList before = oldFolderFiles();
  // The value is seeded with "stale" to show that a failed export clears the returned path rather
  // than leaving it as it was.
  QString exported = QStringLiteral("stale");
  EXPECT_FALSE(ExportOldUserTables(broken, exported, {}));
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_FALSE(ExportOldUserTables(oldFolder_ + QStringLiteral("/missing.vqk"), exported, {}));
  EXPECT_EQ(oldFolderFiles(), before);
  EXPECT_FALSE(QFileInfo::exists(exportFolder_));
  // The empty path left by the failed export makes the import return false, and the new prices
  // stay as they were.
  EXPECT_FALSE(ImportOldUserTables(newProject_, exported, {}));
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
  // The callback cancels on its second call that has a maximum of zero or more. The export then
  // returns false, returns an empty path and removes its folder.
  EXPECT_FALSE(ExportOldUserTables(oldProject_, exported, [&](qint32, qint32 maximum, const QString&, bool& cancel) {
    if (maximum >= 0 && ++calls == 2) cancel = true;
  }));
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_EQ(oldFolderFiles(), before);
  EXPECT_FALSE(QFileInfo::exists(exportFolder_));
}

// A run ended after its export finished finds the export complete: whatever has become of the
// database since (replaced, half-imported), the export is what is imported, and it is never
// written over.
TEST_F(ConvertOldUserDataTest, ACompleteExportIsImportedAsItIsAndNeverExportedOver) {
  // After a complete export, the old NOTIZ table is changed as if an import had stopped half-way.
  // A second export must return the same folder with identical content, and the import must bring
  // the original note.
  fillBoth();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  const QMap<QString, QByteArray> complete = exportContent();
  // The killed run had begun to import: the table holds part of the rows, or other ones.
  withDatabase(oldProject_, false, [](TOrlDbsExe& database) {
    database.DeleteAllRecords(QStringLiteral("NOTIZ"));
    put(database, QStringLiteral("NOTIZ"), {"N_SPRACH", "N_KVARI", "N_TITEL", "N_TEXT"}, {"EN", "1", "half", "half-imported"});
  });
  QString again;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, again, {}));
  EXPECT_EQ(again, exported);
  EXPECT_EQ(exportContent(), complete);
  EXPECT_TRUE(ImportOldUserTables(newProject_, again, {}));
  EXPECT_EQ(notesIn(newProject_), QStringList{"Zeile 1\nZeile 2 & mehr"});
}

// An export without its marker was ended on its way; the database it came from is untouched, so
// it is made again from there, and nothing of the stopped one is left.
TEST_F(ConvertOldUserDataTest, AnIncompleteExportIsDiscardedAndMadeAgainAndNeverImported) {
  fillBoth();
  // This is a torn XML file and a leftover blob with no completeness marker. The import refuses
  // the folder and leaves the files in place; the next export discards them and builds the folder
  // again from the untouched database.
  writeFile(QStringLiteral("old/Data/UserTableExport/NOTIZ1.XML"), "<?xml version=\"1.0\"?><KORVANE><Record N_TEXT=\"torn");
  writeFile(QStringLiteral("old/Data/UserTableExport/123123123123.blob"), "left over");
  EXPECT_FALSE(IsCompleteUserTableExport(exportFolder_));
  EXPECT_FALSE(ImportOldUserTables(newProject_, exportFolder_, {}));
  EXPECT_TRUE(QFileInfo::exists(exportFolder_ + QStringLiteral("/123123123123.blob")));

  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  EXPECT_TRUE(IsCompleteUserTableExport(exported));
  EXPECT_FALSE(QFileInfo::exists(exportFolder_ + QStringLiteral("/123123123123.blob")));
  EXPECT_TRUE(ImportOldUserTables(newProject_, exported, {}));
  EXPECT_EQ(notesIn(newProject_), QStringList{"Zeile 1\nZeile 2 & mehr"});
}

// An import that fails keeps the export for the next run, which imports it whole.
TEST_F(ConvertOldUserDataTest, AFailedImportKeepsTheExportForTheNextRun) {
  fillBoth();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  int reports = 0;
  // The third progress report throws. The import catches it and returns false instead of passing
  // the exception on, and the export stays complete. The retry leaves exactly one note, so rows
  // from the first attempt are not doubled.
  EXPECT_FALSE(ImportOldUserTables(newProject_, exported, [&](qint32, qint32, const QString&, bool&) {
    if (++reports == 3) throw std::runtime_error("ended on its way");
  }));
  EXPECT_TRUE(IsCompleteUserTableExport(exported));
  EXPECT_TRUE(ImportOldUserTables(newProject_, exported, {}));
  EXPECT_EQ(notesIn(newProject_), QStringList{"Zeile 1\nZeile 2 & mehr"});
  EXPECT_FALSE(QFileInfo::exists(exportFolder_));
}

// An import the progress cancels has not carried the tables over: it says so, and the export
// stays for the next run, which imports it whole.
TEST_F(ConvertOldUserDataTest, ACancelledImportIsNoSuccessAndKeepsTheExport) {
  fillBoth();
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(oldProject_, exported, {}));
  int reports = 0;
  // Cancelling on the second report counts as a failure, just as an exception does.
  EXPECT_FALSE(ImportOldUserTables(newProject_, exported, [&](qint32, qint32, const QString&, bool& cancel) {
    if (++reports == 2) cancel = true;
  }));
  EXPECT_TRUE(IsCompleteUserTableExport(exported));
  EXPECT_TRUE(ImportOldUserTables(newProject_, exported, {}));
  EXPECT_EQ(notesIn(newProject_), QStringList{"Zeile 1\nZeile 2 & mehr"});
}

// Only PREISE.XML and PREISE followed by digits and .XML, matched with exact case, count as table
// files, whatever their content is (PREISE12.XML is not XML). Blobs count only when a record names
// them below the folder and they exist. So 111… is listed, while ../outside.blob, the missing 222…
// and the loose 333… are not.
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
  // The outside blob exists, so it is left out because of where it lies and not because it is
  // missing.
  QFile(dir.path() + QStringLiteral("/outside.blob")).open(QIODevice::WriteOnly);

  QStringList files = ListExchangeFilesOf(folder, QStringLiteral("PREISE"));
  files.sort();
  QStringList expected{folder + QStringLiteral("/Blobs/PREISE/111111111111.blob"), folder + QStringLiteral("/PREISE.XML"),
                       folder + QStringLiteral("/PREISE1.XML"), folder + QStringLiteral("/PREISE12.XML")};
  expected.sort();
  EXPECT_EQ(files, expected);
}

}  // namespace
