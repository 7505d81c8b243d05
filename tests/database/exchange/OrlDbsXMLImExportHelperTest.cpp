/*
 * Tests for the XML import of one table, its insert caches, the listing of index files, database
 * creation with retry and the drawing-pool refill, run against the test database that ExchangeTest
 * sets up. Most cases write an exchange folder by hand: an index file TABLE.XML whose File entries
 * name data files TABLE1.XML and on, each file framed by kHead and kTail. The import wrappers
 * record every file the import read in used_. Failure, refusal and cancel cases check that the
 * target table keeps its rows, that no TMP_ copy remains and that no transaction is left open.
 */
#include "database/exchange/OrlDbsXMLImExportHelper.h"

#include "config/model/ORLDataBaseDescription.h"
#include "database/core/OrlDbsData.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "foundation/base/VQTypes.h"
#include "foundation/ui/VQDialogs.h"

#include "tests/database/exchange/ExchangeTestSupport.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::ExchangeTest;

// Every hand-written index and data file starts with this declaration and opening root element,
// and kTail closes the root.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
const QByteArray kTail = "</KORVANE>\r\n";
// The ART columns in the order insert writes them and rowsOf reads them back for comparison.
const QStringList kArtFields{"A_NR", "A_MENGE", "A_TEXT"};

class ImportTableFromXMLTest : public ExchangeTest {
 protected:
  // An exchange folder written by hand: the index naming one data file with these records.
  void writeExchange(const QString& table, const QByteArray& records) {
    // The index names exactly one data file, <table>1.XML, and the records go there unchanged
    // between head and tail.
    writeFile(QStringLiteral("export/") + table + QStringLiteral(".XML"),
              kHead + "<File Name=\"" + table.toUtf8() + "1.XML\">\r\n</File>\r\n" + kTail);
    writeFile(QStringLiteral("export/") + table + QStringLiteral("1.XML"), kHead + records + kTail);
  }
  // The same with several data files, ART rows "F<file>-<n>" numbered from 1.
  void writeArtFiles(const QList<int>& rowsPerFile) {
    // The index gathers one File entry per data file and is written after all of them.
    QByteArray index;
    for (int file = 1; file <= rowsPerFile.size(); ++file) {
      index += "<File Name=\"ART" + QByteArray::number(file) + ".XML\">\r\n</File>\r\n";
      QByteArray records;
      // File f gets rowsPerFile[f-1] records with A_MENGE = n and no A_TEXT, so {2, 1} gives F1-1,
      // F1-2 in ART1.XML and F2-1 in ART2.XML.
      for (int n = 1; n <= rowsPerFile.at(file - 1); ++n)
        records += "<Record A_NR=\"F" + QByteArray::number(file) + '-' + QByteArray::number(n) +
                   "\" A_MENGE=\"" + QByteArray::number(n) + "\">\r\n</Record>\r\n";
      writeFile(QStringLiteral("export/ART%1.XML").arg(file), kHead + records + kTail);
    }
    writeFile(QStringLiteral("export/ART.XML"), kHead + index + kTail);
  }
  // After an import that failed or was cancelled: ART's rows as before, no copy, no transaction.
  void expectArtAsBefore(const QStringList& before) {
    EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), before);
    // The import fills a TMP_ copy inside a transaction, so both must be gone after a failure as
    // well.
    EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));
    EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
  }
  void importTable(const QString& table, bool checkFirst = true, const TImportRecordEvent& onRecord = {},
                   const TXmlProgressEvent& progress = {}) {
    // Only the table, checkFirst and the two callbacks vary. The other arguments stay fixed, and
    // &used_ collects the paths of the files read.
    ImportTableFromXML(dbs_, table, QString(), folder_, checkFirst, true, {}, onRecord, 0, &used_, progress);
  }
  void exportTable(const QString& table) {
    ExportTableToXML(dbs_, table, folder_, {}, nullptr, nullptr, false, false, true, {});
  }

  // Paths the import reported as read. Each import appends, so a test that imports twice sees the
  // files of both.
  QStringList used_;
};

TEST_F(ImportTableFromXMLTest, ExportedRowsAndBlobsComeBackUnchanged) {
  // Markup characters, text that looks like entities, a trailing line feed, characters outside the
  // BMP (surrogate pairs) and an empty text, all of which must survive escaping.
  const QStringList texts{QStringLiteral("a&b\"c\nd\te<f>'g\r"), QStringLiteral("&amp; &#x0A; literal"),
                          QStringLiteral("trailing line feed\n"),
                          QStringLiteral("plane one ") + QString::fromUtf16(u"\U0001F600\U00010348"), QString()};
  for (int i = 0; i < texts.size(); ++i)
    insert(QStringLiteral("ART"), kArtFields, {QStringLiteral("K%1").arg(i), QString::number(i * 7), texts.at(i)});
  for (int i = 1; i <= 3; ++i) insert(QStringLiteral("PIC"), {"P_ID"}, {QString::number(i)});
  // The explicit length keeps the leading NUL byte and the rest; the length-less constructor would
  // stop at the NUL.
  const QByteArray binary("\x00\xFF\r\n\x1A end", 8);
  writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"), QStringLiteral("P_DATA"), binary);
  writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("3"), QStringLiteral("P_DATA"), "third");
  const QStringList art = rowsOf(QStringLiteral("ART"), kArtFields);
  exportTable(QStringLiteral("ART"));
  exportTable(QStringLiteral("PIC"));

  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  dbs_.DeleteAllRecords(QStringLiteral("PIC"));
  // A row the export never saw. The import must replace the table's contents, so this row has to
  // be gone afterwards.
  insert(QStringLiteral("ART"), kArtFields, {"OTHER", "1", "goes"});
  importTable(QStringLiteral("ART"));
  importTable(QStringLiteral("PIC"));

  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), art);
  EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"), QStringLiteral("P_DATA")),
            binary);
  EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("3"), QStringLiteral("P_DATA")),
            QByteArray("third"));
  // Row 2 had no BLOB and still comes back, as a row without one.
  EXPECT_EQ(rowsOf(QStringLiteral("PIC"), {"P_ID"}), (QStringList{"P_ID=1", "P_ID=2", "P_ID=3"}));
  // Index, data files and the two BLOB files of each table were read.
  QStringList expected = exportedFiles();
  // exportedFiles gives names inside the export folder. exportPath turns them into the full paths
  // that used_ holds.
  for (QString& file : expected) file = exportPath(file);
  QStringList used = used_;
  // Both lists are sorted because the order in which the files are read is not part of the check.
  used.sort();
  expected.sort();
  EXPECT_EQ(used, expected);
}

TEST_F(ImportTableFromXMLTest, MissingAttributesGiveZeroForIntegersAndEmptyText) {
  writeExchange(QStringLiteral("ART"), "<Record A_NR=\"K1\">\r\n</Record>\r\n<Record A_NR=\"K2\" A_MENGE=\"5\" "
                                       "A_TEXT=\"x\">\r\n</Record>\r\n");
  importTable(QStringLiteral("ART"));
  // A missing integer attribute (A_MENGE of K1) becomes 0 and a missing text becomes empty.
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields),
            (QStringList{"A_NR=K1;A_MENGE=0;A_TEXT=", "A_NR=K2;A_MENGE=5;A_TEXT=x"}));
}

TEST_F(ImportTableFromXMLTest, WithoutIndexFileTheTableIsEmptiedAndNothingIsUsed) {
  // Three rows exist but no ART.XML does: the import still empties ART and reads no file.
  fillArt(3);
  importTable(QStringLiteral("ART"));
  EXPECT_TRUE(rowsOf(QStringLiteral("ART"), {"A_NR"}).isEmpty());
  EXPECT_TRUE(used_.isEmpty());
}

TEST_F(ImportTableFromXMLTest, KeyValueRowsOfKeysPresentStayAsTheyAre) {
  dbs_.SetKeyValue(QStringLiteral("Mine"), QStringLiteral("kept"));
  writeExchange(QStringLiteral("KEYVALUE"), "<Record KV_KEY=\"Mine\" KV_VALUE=\"imported\">\r\n</Record>\r\n"
                                            "<Record KV_KEY=\"New\" KV_VALUE=\"added\">\r\n</Record>\r\n");
  importTable(QStringLiteral("KEYVALUE"));
  // KEYVALUE rows are merged by key: an existing key keeps its value and only the new key is
  // added.
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("Mine")), QStringLiteral("kept"));
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("New")), QStringLiteral("added"));
}

TEST_F(ImportTableFromXMLTest, ChapterLanguagesAreFilledUnlessARowCallbackTakesOver) {
  const QByteArray record = "<Record K_SPRACH=\"DE\" K_KNOTEN=\"1\" K_VSPRACH=\"\">\r\n</Record>\r\n";
  const QStringList fields{"K_SPRACH", "K_VSPRACH", "K_DSPRACH"};
  writeExchange(QStringLiteral("KAPITEL"), record);
  importTable(QStringLiteral("KAPITEL"));
  // An empty K_VSPRACH and a missing K_DSPRACH both take the value of K_SPRACH.
  EXPECT_EQ(rowsOf(QStringLiteral("KAPITEL"), fields), QStringList{"K_SPRACH=DE;K_VSPRACH=DE;K_DSPRACH=DE"});

  QStringList seen;
  // With a row callback the callback sees each row, with the table name, instead of the fill, so
  // both language fields stay empty.
  importTable(QStringLiteral("KAPITEL"), true, [&](const QString& table, TOrlRecord& row, double) {
    seen << table + u':' + row.FieldByName(QStringLiteral("K_SPRACH"))->Value();
  });
  EXPECT_EQ(seen, QStringList{"KAPITEL:DE"});
  EXPECT_EQ(rowsOf(QStringLiteral("KAPITEL"), fields), QStringList{"K_SPRACH=DE;K_VSPRACH=;K_DSPRACH="});
}

TEST_F(ImportTableFromXMLTest, FailedBatchEndsWithEveryRowOnce) {
  // fillArt(3) makes K00000 to K00002 with A_MENGE 0 to 2.
  fillArt(3);
  TInsertCacheXMLImport cache(dbs_, QStringLiteral("ART"), {});
  for (int i = 1; i <= 5; ++i)
    cache.Add(*makeRow(kArtFields, {QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0')), QString::number(100 + i), "new"}));
  // K00001 and K00002 are there already: the batch fails on them.
  cache.Flush();
  // After the failed batch every row has been handled one by one. The cache is empty, the
  // colliding keys keep their old A_MENGE (1, 2) and K00003 to K00005 go in with 103 to 105.
  EXPECT_EQ(cache.Records().Count(), 0);
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), {"A_NR", "A_MENGE"}),
            (QStringList{"A_NR=K00000;A_MENGE=0", "A_NR=K00001;A_MENGE=1", "A_NR=K00002;A_MENGE=2",
                         "A_NR=K00003;A_MENGE=103", "A_NR=K00004;A_MENGE=104", "A_NR=K00005;A_MENGE=105"}));
}

TEST_F(ImportTableFromXMLTest, PlainCacheReportsTheDriversErrorAndKeepsItsRows) {
  TInsertCache cache(dbs_, QStringLiteral("ART"), {});
  cache.Add(*makeRow(kArtFields, {"K1", "1", "x"}));
  server_.FailNext(QStringLiteral("InsertRecords"), QStringLiteral("disk full"));
  // Unlike TInsertCacheXMLImport, the plain cache passes the driver's error on as VQDBException
  // and keeps the row that did not go in.
  EXPECT_THROW(cache.Flush(), VQDBException);
  EXPECT_EQ(cache.Records().Count(), 1);
}

TEST_F(ImportTableFromXMLTest, RowsWaitingForTheirBlobsAreWrittenWithTheirOwnBytes) {
  TInsertCacheXMLImport cache(dbs_, QStringLiteral("PIC"), {});
  cache.BlobFields = QStringList{"P_DATA"};
  cache.KeyFields = QStringList{"P_ID"};
  // The second row's bytes pass the limit: the first two rows go in together.
  cache.MaxBlobBytes = 10;
  for (int i = 1; i <= 3; ++i)
    cache.AddWithBlobs(*makeRow({"P_ID"}, {QString::number(i)}), {"blob " + QByteArray::number(i)});
  EXPECT_EQ(cache.Records().Count(), 1);
  cache.Flush();
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QString::number(i), QStringLiteral("P_DATA")),
              "blob " + QByteArray::number(i));
  // Every row counts once, whether it went in with the early write or with the flush.
  EXPECT_EQ(cache.RowsWritten, 3);
}

// The data files are read ahead of the inserts; what goes wrong ahead shows where it did before.
TEST_F(ImportTableFromXMLTest, ALaterFileThatIsNoXmlFailsTheImportAfterTheFilesBeforeIt) {
  fillArt(4);
  const QStringList before = rowsOf(QStringLiteral("ART"), kArtFields);
  // 120 and 80 good rows, then ART3.XML is replaced by a record that is never closed.
  writeArtFiles({120, 80, 10});
  writeFile(QStringLiteral("export/ART3.XML"), kHead + "<Record A_NR=\"broken\"");
  // Both modes run on the same tables; expectArtAsBefore confirms that the first run left nothing
  // behind for the second.
  for (const bool checkFirst : {true, false}) {
    SCOPED_TRACE(checkFirst ? "checked" : "unchecked");
    int rows = 0;
    QStringList texts;
    try {
      importTable(QStringLiteral("ART"), checkFirst, [&](const QString&, TOrlRecord&, double) { ++rows; },
                  [&](qint32, qint32, const QString& text, bool&) { texts << text; });
      ADD_FAILURE() << "no error";
    } catch (const VQException& error) {
      // The error names the broken file, so the user can see which one failed.
      EXPECT_TRUE(error.Message().contains(QStringLiteral("ART3.XML"))) << error.Message().toStdString();
    }
    if (checkFirst) {
      // The check pass reads every file first.
      EXPECT_EQ(rows, 0);
    } else {
      // 120 + 80 rows from the first two files reach the callback before the third file's error
      // ends the import.
      EXPECT_EQ(rows, 200);
      EXPECT_TRUE(texts.contains(QStringLiteral("Datei 2 von 3 Dateien wurde verarbeitet"))) << texts.join(u'|').toStdString();
    }
    expectArtAsBefore(before);
  }
}

TEST_F(ImportTableFromXMLTest, CancelWhileLaterFilesAreReadAheadTakesNoRowOfThem) {
  // expectArtAsBefore compares against this snapshot of fillArt's four rows.
  fillArt(4);
  const QStringList before = rowsOf(QStringLiteral("ART"), kArtFields);
  writeArtFiles({300, 3000, 3000, 3000});
  int rows = 0;
  QStringList texts;
  importTable(QStringLiteral("ART"), false, [&](const QString&, TOrlRecord&, double) { ++rows; },
              [&](qint32, qint32, const QString& text, bool& cancel) {
                texts << text;
                // This cancels at the first text that reports a finished file.
                cancel = text.contains(QStringLiteral("wurde verarbeitet"));
              });
  // Only the 300 rows of file 1 reach the callback, though later files were already being read
  // ahead, and no progress is reported after the cancel.
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(texts.last(), QStringLiteral("Datei 1 von 4 Dateien wurde verarbeitet"));
  expectArtAsBefore(before);
}

// An error here while the reading is a full queue ahead: the import ends with that error (it does
// not wait for a reader that waits for it) and the target is as it was.
TEST_F(ImportTableFromXMLTest, AnErrorWhileTheReadingWaitsForRoomEndsTheImport) {
  fillArt(4);
  const QStringList before = rowsOf(QStringLiteral("ART"), kArtFields);
  // Two files of 10000 rows each, far more than the read-ahead can hold, so the reader ends up
  // waiting for room.
  writeArtFiles({10000, 10000});
  int rows = 0;
  const auto failLater = [&](const QString&, TOrlRecord&, double) {
    if (++rows < 10) return;
    // Time for the reading to fill its queue and wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    throw VQException(QStringLiteral("row refused"));
  };
  try {
    importTable(QStringLiteral("ART"), false, failLater);
    ADD_FAILURE() << "no error";
  } catch (const VQException& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("row refused"));
  }
  // The throw ends the import at once: the callback never runs an 11th time.
  EXPECT_EQ(rows, 10);
  expectArtAsBefore(before);
}

// Everything that is wrong with the files is found before the target changes.
struct RefusedCase {
  // The test name given to gtest, and what PrintTo shows.
  const char* name;
  QByteArray index;
  // The records for PIC1.XML. They are only read where the index names that file.
  QByteArray records;
  // A text the error message must contain, usually the offending path.
  const char* message;
};
// Makes gtest show a case by its name instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class ImportRefusedTest : public ImportTableFromXMLTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ImportRefusedTest, TargetIsLeftAsItWas) {
  const RefusedCase& c = GetParam();
  fillArt(4);
  // PIC holds one row (9), and ART's four rows must not be touched by an import of PIC.
  insert(QStringLiteral("PIC"), {"P_ID"}, {"9"});
  writeFile(QStringLiteral("export/PIC.XML"), kHead + c.index + kTail);
  writeFile(QStringLiteral("export/PIC1.XML"), kHead + c.records + kTail);
  // there.blob lies in the export folder and outside.blob one level above it, as targets for the
  // relative paths in the cases.
  writeFile(QStringLiteral("export/there.blob"), "b");
  writeFile(QStringLiteral("outside.blob"), "o");
  for (const bool checkFirst : {true, false}) {
    SCOPED_TRACE(checkFirst ? "checked" : "unchecked");
    try {
      importTable(QStringLiteral("PIC"), checkFirst);
      ADD_FAILURE() << "no error";
    } catch (const VQException& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message))) << error.Message().toStdString();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("PIC"), {"P_ID"}), QStringList{"P_ID=9"});
  }
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), {"A_NR"}).size(), 4);
}

// An index naming only PIC1.XML, used by the cases whose fault lies in the records.
const QByteArray kIndex = "<File Name=\"PIC1.XML\">\r\n</File>\r\n";

// Five kinds of bad paths: a missing data file, data files outside the folder or given as absolute
// paths, and BLOB paths that are outside or absolute. In the BlobOutside case the first record's
// BLOB is valid, so the refusal still comes before any row is written. The last lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefusedTest,
    ::testing::Values(
        RefusedCase{"MissingDataFile", kIndex + "<File Name=\"PIC2.XML\">\r\n</File>\r\n", "", "PIC2.XML"},
        RefusedCase{"DataFileOutside", "<File Name=\"../outside.blob\">\r\n</File>\r\n", "", "../outside.blob"},
        RefusedCase{"AbsoluteDataFile", "<File Name=\"/etc/passwd\">\r\n</File>\r\n", "", "/etc/passwd"},
        RefusedCase{"BlobOutside", kIndex,
                    "<Record P_ID=\"1\" P_DATA.blob=\"there.blob\">\r\n</Record>\r\n"
                    "<Record P_ID=\"2\" P_DATA.blob=\"Blobs\\..\\..\\outside.blob\">\r\n</Record>\r\n",
                    "outside.blob"},
        RefusedCase{"AbsoluteBlob", kIndex, "<Record P_ID=\"1\" P_DATA.blob=\"C:\\x.blob\">\r\n</Record>\r\n",
                    "C:\\x.blob"}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

TEST_F(ImportTableFromXMLTest, MissingBlobFileIsFoundBeforeAnythingChanges) {
  insert(QStringLiteral("PIC"), {"P_ID"}, {"9"});
  writeExchange(QStringLiteral("PIC"), "<Record P_ID=\"1\" P_DATA.blob=\"gone.blob\">\r\n</Record>\r\n");
  try {
    importTable(QStringLiteral("PIC"));
    FAIL() << "no error";
  } catch (const VQException& error) {
    // The exact message: a fixed text followed by the full path the BLOB attribute resolves to.
    EXPECT_EQ(error.Message(), QStringLiteral("Datei wurde nicht gefunden: ") + exportPath("gone.blob"));
  }
  EXPECT_EQ(rowsOf(QStringLiteral("PIC"), {"P_ID"}), QStringList{"P_ID=9"});
}

// The driver fails at one step of the import: recreating the table, inserting rows (the batch
// and the single inserts after it), writing a BLOB.
class FailedImportTest : public ImportTableFromXMLTest, public ::testing::WithParamInterface<QStringList> {};

TEST_P(FailedImportTest, LeavesTheTargetAsItWas) {
  // 60 rows, with a BLOB on every even one.
  for (int i = 1; i <= 60; ++i) {
    insert(QStringLiteral("PIC"), {"P_ID"}, {QString::number(i)});
    if (i % 2 == 0)
      writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QString::number(i), QStringLiteral("P_DATA"),
                "blob " + QByteArray::number(i));
  }
  exportTable(QStringLiteral("PIC"));
  // After the export, row 7 is deleted and BLOB 8 is changed, so "as it was" differs from the
  // export, and a restore from the files would show up.
  dbs_.DeleteRecords(QStringLiteral("PIC"), {"P_ID"}, {"7"});
  writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("8"), QStringLiteral("P_DATA"), "changed");
  const QStringList before = rowsOf(QStringLiteral("PIC"), {"P_ID"});
  // Each named operation fails on its next call only.
  for (const QString& operation : GetParam()) server_.FailNext(operation, QStringLiteral("refused"));
  EXPECT_THROW(importTable(QStringLiteral("PIC")), VQDBException);
  EXPECT_EQ(rowsOf(QStringLiteral("PIC"), {"P_ID"}), before);
  EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("8"), QStringLiteral("P_DATA")),
            QByteArray("changed"));
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_PIC")));
  EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedImportTest,
                         ::testing::Values(QStringList{"CreateTable"}, QStringList{"InsertRecords", "InsertRecord"},
                                           QStringList{"WriteBlob"}),
                         [](const ::testing::TestParamInfo<QStringList>& row) { return row.param.join(u'_').toStdString(); });

TEST_F(ImportTableFromXMLTest, CancelledImportLeavesTheTargetAsItWas) {
  fillArt(300);
  exportTable(QStringLiteral("ART"));
  // As in the driver-failure test, the table is made to differ from the export before the import
  // runs.
  dbs_.DeleteRecords(QStringLiteral("ART"), {"A_NR"}, {"K00005"});
  insert(QStringLiteral("ART"), kArtFields, {"MINE", "1", "user row"});
  const QStringList before = rowsOf(QStringLiteral("ART"), kArtFields);
  int calls = 0;
  importTable(QStringLiteral("ART"), false, {}, [&](qint32, qint32, const QString&, bool& cancel) {
    // Cancelled once the rows are on their way in.
    cancel = ++calls > 1;
  });
  // Ensures a cancel was actually requested, not just an import that finished with no second
  // report.
  EXPECT_GT(calls, 1);
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), before);
  EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
}

// The driver commits every ten rows on its way: a cancel once the rows are in still leaves the
// table as it was, whether the import creates it afresh (ART) or adds rows to it (KEYVALUE).
TEST_F(ImportTableFromXMLTest, CancelAfterCommitsOnTheWayLeavesTheTargetAsItWas) {
  fillArt(120);
  exportTable(QStringLiteral("ART"));
  dbs_.DeleteRecords(QStringLiteral("ART"), {"A_NR"}, {"K00005"});
  QByteArray keys;
  // 120 new keys, so that KEYVALUE, which the import adds rows to instead of replacing, also
  // commits several times on the way.
  for (int i = 0; i < 120; ++i) keys += "<Record KV_KEY=\"New" + QByteArray::number(i) + "\" KV_VALUE=\"added\">\r\n</Record>\r\n";
  writeExchange(QStringLiteral("KEYVALUE"), keys);
  // Makes the driver commit every ten rows, so a rollback alone could not undo the rows already
  // in.
  dbs_.GetDriver()->SetMaxTransactionRows(10);
  for (const auto& [table, fields] : {std::pair{QStringLiteral("ART"), kArtFields},
                                      std::pair{QStringLiteral("KEYVALUE"), QStringList{"KV_KEY", "KV_VALUE"}}}) {
    SCOPED_TRACE(table.toStdString());
    const QStringList before = rowsOf(table, fields);
    int calls = 0;
    importTable(table, false, {}, [&](qint32, qint32, const QString&, bool& cancel) { cancel = ++calls > 1; });
    EXPECT_GT(calls, 1);
    EXPECT_EQ(rowsOf(table, fields), before);
    EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_") + table));
  }
  // The import hands the driver's ten-row limit back unchanged.
  EXPECT_EQ(dbs_.GetDriver()->MaxTransactionRows(), 10);
  EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
}

TEST_F(ImportTableFromXMLTest, TablesAreListedByWhetherTheirIndexFileIsThere) {
  writeFile(QStringLiteral("export/PIC.XML"), kHead + kTail);
  // The lower-case art.xml does not count as ART's index, so ART is listed as missing.
  writeFile(QStringLiteral("export/art.xml"), kHead + kTail);
  QStringList present;
  ListTableXMLFiles(*config_.GetDatabaseDescription(), folder_, present, false);
  EXPECT_EQ(present, QStringList{"PIC"});
  QStringList missing;
  // A trailing slash on the folder is accepted. The last argument set to true lists the tables
  // without an index file instead.
  ListTableXMLFiles(*config_.GetDatabaseDescription(), folder_ + u'/', missing, true);
  EXPECT_TRUE(missing.contains(QStringLiteral("ART")));
  EXPECT_FALSE(missing.contains(QStringLiteral("PIC")));
  // The two lists never overlap and together cover every table of the description.
  EXPECT_EQ(present.size() + missing.size(), config_.GetDatabaseDescription()->TableCount());
}

TEST_F(ImportTableFromXMLTest, DatabaseCreationIsRetriedUntilItWorksOrTheUserGivesUp) {
  testsupport::ScriptedDialogService dialogs;
  // Only the first CreateTable fails, so the retry succeeds.
  server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("locked"));
  dialogs.answerNextMessage(MsgDlgButtonResult(mbRetry));
  EXPECT_TRUE(CreateDatabaseWithRetry(dbs_, true, nullptr, 0, nullptr, QString()));
  ASSERT_EQ(dialogs.messageTexts().size(), 1);
  // The message begins with the fixed German heading and includes the driver's original text.
  EXPECT_TRUE(dialogs.messageTexts().at(0).startsWith(
      QStringLiteral("Die Datenbank kann nicht erstellt werden.\r\n\r\nDie ursprüngliche Fehlermeldung ist:\r\n")))
      << dialogs.messageTexts().at(0).toStdString();
  EXPECT_TRUE(dialogs.messageTexts().at(0).contains(QStringLiteral("locked")));

  server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("locked"));
  dialogs.answerNextMessage(MsgDlgButtonResult(mbAbort));
  // Answering Abort makes the function return false, after exactly one more message.
  EXPECT_FALSE(CreateDatabaseWithRetry(dbs_, true, nullptr, 0, nullptr, QString()));
  EXPECT_EQ(dialogs.messageTexts().size(), 2);
}

class RefillDrawingPoolTest : public ExchangeTest {};

TEST_F(RefillDrawingPoolTest, OldDataGetsAnEntryPerPoolRowNewDataDoesNot) {
  // IMG1 version 1 appears twice, once per language, and IMG2 version 3 already has an entry with
  // the remark "mine".
  insert(QStringLiteral("POOL"), {"P_IMAGES", "P_VER", "P_SPRACH", "P_USAGE"}, {"IMG1", "1", "DE", "1"});
  insert(QStringLiteral("POOL"), {"P_IMAGES", "P_VER", "P_SPRACH", "P_USAGE"}, {"IMG1", "1", "EN", "1"});
  insert(QStringLiteral("POOL"), {"P_IMAGES", "P_VER", "P_SPRACH", "P_USAGE"}, {"IMG2", "3", "DE", "1"});
  insert(QStringLiteral("POOLENTRY"), {"PE_IMAGES", "PE_VER", "PE_BEM"}, {"IMG2", "3", "mine"});
  // For version 3.6 nothing is added: POOLENTRY still holds only its own row.
  RefillDrawingPoolForOldData(dbs_, 3.6, {});
  EXPECT_EQ(rowsOf(QStringLiteral("POOLENTRY"), {"PE_IMAGES"}).size(), 1);
  QList<qint32> positions;
  // For 3.5, progress runs over the three POOL rows, with positions 0 to 2 and a maximum of 3.
  RefillDrawingPoolForOldData(dbs_, 3.5, [&](qint32 position, qint32 maximum, const QString&, bool&) {
    positions << position;
    EXPECT_EQ(maximum, 3);
  });
  EXPECT_EQ(positions, (QList<qint32>{0, 1, 2}));
  // The two IMG1 rows give one entry between them, and IMG2's existing entry keeps its remark.
  EXPECT_EQ(rowsOf(QStringLiteral("POOLENTRY"), {"PE_IMAGES", "PE_VER", "PE_BEM"}),
            (QStringList{"PE_IMAGES=IMG1;PE_VER=1;PE_BEM=", "PE_IMAGES=IMG2;PE_VER=3;PE_BEM=mine"}));
}

}  // namespace
