// The exchange over the H2 driver: the block reader over a large table, the export and import
// round trip compared row by row and BLOB by BLOB, and imports that fail or are cancelled. Every
// case runs three times: with rows crossing the Java bridge in blocks, their rows going to the
// engine in multi-row statements of the default size and of three rows, and value by value.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/exchange/ConvertOldUserData.h"
#include "database/exchange/OrlDbsBlockReader.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/database/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

const QStringList kArtFields{"A_NR", "A_MENGE", "A_TEXT"};

class H2ExchangeTest : public testsupport::ExchangeTest {
 protected:
  QByteArray databaseSection(const QByteArray& tables) override {
    return "<DATABASE><TYP>sH2Database</TYP><H2Database></H2Database>" + tables + "</DATABASE>";
  }
  void exportTable(const QString& table) {
    ExportTableToXML(dbs_, table, folder_, {}, nullptr, nullptr, false, false, true, {});
  }
  // Every row of PIC with its BLOB.
  QStringList picturesOf() {
    QStringList rows;
    for (const QString& row : rowsOf(QStringLiteral("PIC"), {"P_ID"})) {
      const QString id = row.mid(5);
      rows << row + u'|' +
                  QString::fromLatin1(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), id, QStringLiteral("P_DATA")).toHex());
    }
    return rows;
  }
  // ART rows as fillArt makes them, in one statement: the driver writes row by row, each row
  // committed on its own, which would make the large tables of these tests slow to set up.
  void fillArtBySql(int count) {
    auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(dbs_.GetDriver());
    ASSERT_NE(h2, nullptr);
    // The driver holds write access from a write to the end of the transaction around it.
    dbs_.BeginTransaction();
    insert(QStringLiteral("ART"), {"A_NR"}, {"OPEN"});
    dbs_.DeleteRecords(QStringLiteral("ART"), {"A_NR"}, {"OPEN"});
    h2->GetConnection().ExecuteSQL(
        QStringLiteral("insert into art (a_nr, a_menge, a_text) select 'K' || lpad(x, 5, '0'), x, 'Text ' || x "
                       "from system_range(0, %1)")
            .arg(count - 1));
    dbs_.Commit();
  }
  void fillPictures(int count) {
    for (int i = 1; i <= count; ++i) {
      insert(QStringLiteral("PIC"), {"P_ID"}, {QString::number(i)});
      if (i % 3 == 0) continue;  // NULL
      QByteArray bytes;
      for (int b = 0; b < 50 + i; ++b) bytes.append(char((b * 31 + i) & 0xFF));
      writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QString::number(i), QStringLiteral("P_DATA"), bytes);
    }
  }
};

// How rows cross the bridge: in blocks, their rows bound to multi-row statements of the default
// size or of a few rows (so that the small files of these tests make several), or value by value.
struct BridgePath {
  const char* name;
  bool blocks;
  int groupRows;  // 0: the default
};

class ExchangeOnH2Test : public H2ExchangeTest, public ::testing::WithParamInterface<BridgePath> {
 protected:
  // MEMO besides the tables of every exchange test: a key and a memo.
  QByteArray databaseSection(const QByteArray& tables) override {
    QByteArray withMemo = tables;
    withMemo.replace("</TABLES>",
                     "<MEMO><Felder><M_ID><Typ>i4</Typ></M_ID><M_TEXT><Typ>i1</Typ></M_TEXT></Felder>"
                     "<UserIndexe><Key><Fields>lsM_ID</Fields><Unique>bTrue</Unique></Key></UserIndexe></MEMO></TABLES>");
    return H2ExchangeTest::databaseSection(withMemo);
  }
  void SetUp() override {
    testsupport::StartH2Driver();
    SetRowBlocksEnabled(GetParam().blocks);
    SetRowBlockGroupRows(GetParam().groupRows);
    ExchangeTest::SetUp();
    // The block case must run on blocks: the class is beside the test program.
    ASSERT_EQ(RowBlocksAvailable(), GetParam().blocks);
  }
  void TearDown() override {
    ExchangeTest::TearDown();
    SetRowBlocksEnabled(true);
    SetRowBlockGroupRows(0);
  }
};

TEST_P(ExchangeOnH2Test, BlockReaderReadsFortyFiveThousandRowsInThreeRangeQueries) {
  fillArtBySql(45000);
  TOrlDbsBlockReader reader;
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  EXPECT_EQ(reader.BlockSize(), 20000);
  EXPECT_FALSE(reader.WholeTable());
  TOrlRecord row;
  int count = 0;
  while (reader.ReadNext(row)) {
    ASSERT_EQ(row.FieldByName(QStringLiteral("A_NR"))->Value(), QStringLiteral("K%1").arg(count, 5, 10, QChar(u'0')));
    ++count;
  }
  EXPECT_EQ(count, 45000);
  EXPECT_EQ(reader.QueriesOpened(), 3);
}

// Streamed range queries deliver every row once in key order, NULLs and texts beyond Latin-1 as
// they are, while look-ups run on the same connection between rows (as the export's reads of a
// BLOB by key do) and while the connection closes under the open query (as when a writer waits):
// the rest of that block is then read from memory. A reader given up halfway leaves nothing open.
TEST_P(ExchangeOnH2Test, StreamedRangesDeliverEveryRowOnceInKeyOrder) {
  fillArtBySql(45000);
  insert(QStringLiteral("ART"), {"A_NR"}, {"ZNULL"});
  insert(QStringLiteral("ART"), kArtFields, {"ZUNI", "-5", QString::fromUtf16(u"\u20AC \U0001F600 \u00FF")});
  const QStringList expected = rowsOf(QStringLiteral("ART"), kArtFields);
  auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(dbs_.GetDriver());
  ASSERT_NE(h2, nullptr);

  const auto readAll = [&](TOrlDbsBlockReader& reader, int stopAfter) {
    QStringList read;
    TOrlRecord row;
    while (read.size() < stopAfter && reader.ReadNext(row)) {
      QStringList parts;
      for (const QString& field : kArtFields) parts << field + u'=' + row.FieldByName(field)->Value();
      read << parts.join(u';');
      if (read.size() == 7000) {
        const int columns = reader.Query()->fieldCount();
        h2->CloseAll(false);
        // The rest of the block in memory still tells its columns.
        EXPECT_EQ(reader.Query()->fieldCount(), columns);
      }
      if (read.size() % 10000 == 0) {
        TOrlRecord looked;
        EXPECT_TRUE(dbs_.ReadRecord(looked, QStringLiteral("ART"), {"A_NR"}, {QStringLiteral("K00007")}));
        EXPECT_EQ(looked.FieldByName(QStringLiteral("A_MENGE"))->Value(), QStringLiteral("7"));
      }
    }
    return read;
  };
  {
    TOrlDbsBlockReader halfway;
    halfway.StreamRanges = true;
    ASSERT_TRUE(halfway.Open(dbs_, QStringLiteral("ART")));
    EXPECT_EQ(readAll(halfway, 25000).size(), 25000);
  }
  TOrlDbsBlockReader reader;
  reader.StreamRanges = true;
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  // In the order the queries delivered them, which is the sorted order.
  EXPECT_EQ(readAll(reader, 1000000), expected);
  EXPECT_EQ(reader.QueriesOpened(), 3);
}

TEST_P(ExchangeOnH2Test, ExportAndImportGiveBackEveryRowAndBlob) {
  fillArtBySql(12000);
  insert(QStringLiteral("ART"), kArtFields,
         {"ZESC", "0", QStringLiteral("&amp; &#x0A; \"q\" <t>\ttab\r\nline ") + QString::fromUtf16(u"\U0001F600") + u'\n'});
  fillPictures(150);
  const QStringList art = rowsOf(QStringLiteral("ART"), kArtFields);
  const QStringList pictures = picturesOf();
  exportTable(QStringLiteral("ART"));
  exportTable(QStringLiteral("PIC"));
  EXPECT_TRUE(QFile::exists(exportPath("ART2.XML")));

  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  dbs_.DeleteAllRecords(QStringLiteral("PIC"));
  insert(QStringLiteral("PIC"), {"P_ID"}, {"999"});
  // The copy an import killed on its way left behind.
  dbs_.CreateTableEx(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("PIC")), nullptr, false, nullptr,
                     QStringLiteral("TMP_"), 0);
  dbs_.InsertRecord(QStringLiteral("TMP_PIC"), *makeRow({"P_ID"}, {"1"}), nullptr, QStringLiteral("TMP_"));
  ImportTableFromXMLChecked(dbs_, QStringLiteral("ART"), folder_, true, {}, {}, 0, nullptr, {});
  ImportTableFromXMLChecked(dbs_, QStringLiteral("PIC"), folder_, true, {}, {}, 0, nullptr, {});

  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), art);
  EXPECT_EQ(picturesOf(), pictures);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_PIC")));
}

// A NULL BLOB is no BLOB: the export names no file for it and writes none.
TEST_P(ExchangeOnH2Test, ANullBlobGetsNeitherAnAttributeNorAFile) {
  fillPictures(6);  // 3 and 6 stay NULL
  EXPECT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("3"), QStringLiteral("P_DATA")),
            QByteArray("<none>"));
  exportTable(QStringLiteral("PIC"));
  const QStringList blobs = exportedFiles().filter(QRegularExpression(QStringLiteral("\\.blob$")));
  EXPECT_EQ(blobs.size(), 4) << blobs.join(u',').toStdString();
  for (const QString& blob : blobs) EXPECT_GT(QFileInfo(exportPath(blob)).size(), 0) << blob.toStdString();
  const QByteArray data = contentOf(exportPath(QStringLiteral("PIC1.XML")));
  EXPECT_EQ(data.count("P_DATA.blob="), 4);
  for (const char* id : {"3", "6"}) {
    const qsizetype at = data.indexOf(QByteArray("P_ID=\"") + id + '"');
    ASSERT_GE(at, 0) << id;
    const qsizetype start = data.lastIndexOf("<Record", at);
    const QByteArray record = data.mid(start, data.indexOf('>', at) - start);
    EXPECT_FALSE(record.contains("P_DATA")) << record.toStdString();
  }
}

// A key twice in the files fails its batch; the rows then go in one by one, the first of the key
// only, into the copy the table is filled as.
TEST_P(ExchangeOnH2Test, AKeyTwiceInTheFilesIsImportedOnce) {
  insert(QStringLiteral("ART"), kArtFields, {"OLD", "0", "old"});
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/ART.XML"), head + "<File Name=\"ART1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  writeFile(QStringLiteral("export/ART1.XML"),
            head + "<Record A_NR=\"K1\" A_MENGE=\"1\" A_TEXT=\"first\">\r\n</Record>\r\n"
                   "<Record A_NR=\"K2\" A_MENGE=\"2\" A_TEXT=\"two\">\r\n</Record>\r\n"
                   "<Record A_NR=\"K1\" A_MENGE=\"3\" A_TEXT=\"second\">\r\n</Record>\r\n"
                   "<Record A_NR=\"K3\" A_MENGE=\"4\" A_TEXT=\"three\">\r\n</Record>\r\n</KORVANE>\r\n");
  ImportTableFromXMLChecked(dbs_, QStringLiteral("ART"), folder_, true, {}, {}, 0, nullptr, {});
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields),
            (QStringList{"A_NR=K1;A_MENGE=1;A_TEXT=first", "A_NR=K2;A_MENGE=2;A_TEXT=two",
                         "A_NR=K3;A_MENGE=4;A_TEXT=three"}));
}

// The same with BLOBs, which the block path carries in the rows' batch and the other path writes
// by key: each key keeps the BLOB of its first row (none where that row had none), and the rows
// before and after the failing one theirs, whether the key comes again in its batch or a later one.
TEST_P(ExchangeOnH2Test, AKeyTwiceKeepsTheBlobOfItsFirstRow) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/PIC.XML"), head + "<File Name=\"PIC1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  using Records = std::vector<std::pair<int, QByteArray>>;
  // Batches of 50: key 1 again in the second batch after ten rows of it, key 7 (first without a
  // BLOB) again in the third.
  Records later;
  for (int id = 1; id <= 110; ++id) {
    later.emplace_back(id, id == 7 ? QByteArray() : QByteArray(id == 1 ? "first" : "b") + QByteArray::number(id));
    if (id == 60) later.emplace_back(1, "later");
    if (id == 104) later.emplace_back(7, "late");
  }
  const std::pair<const char*, Records> cases[] = {
      {"again in its batch", {{1, "first"}, {2, "two"}, {1, "second"}, {3, ""}, {4, "four"}}},
      {"again in later batches", later},
  };
  for (const auto& [name, rows] : cases) {
    SCOPED_TRACE(name);
    QByteArray records;
    std::map<int, QByteArray> firstOfKey;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& [id, content] = rows[i];
      firstOfKey.emplace(id, content.isEmpty() ? QByteArray("<none>") : content);
      records += "<Record P_ID=\"" + QByteArray::number(id) + "\"";
      if (!content.isEmpty()) {
        const QByteArray file = "b" + QByteArray::number(int(i)) + ".blob";
        writeFile(QStringLiteral("export/") + QString::fromLatin1(file), content);
        records += " P_DATA.blob=\"" + file + "\"";
      }
      records += ">\r\n</Record>\r\n";
    }
    writeFile(QStringLiteral("export/PIC1.XML"), head + records + "</KORVANE>\r\n");
    ImportTableFromXMLChecked(dbs_, QStringLiteral("PIC"), folder_, true, {}, {}, 0, nullptr, {});
    QStringList expected;
    for (const auto& [id, content] : firstOfKey)
      expected << QStringLiteral("P_ID=%1|").arg(id) + QString::fromLatin1(content.toHex());
    QStringList pictures = picturesOf();
    pictures.sort();
    expected.sort();
    EXPECT_EQ(pictures, expected);
  }
}

// A key again in a later batch or a later data file keeps its first row as well, and the table
// keeps its key.
TEST_P(ExchangeOnH2Test, AKeyAgainInALaterBatchOrFileKeepsItsFirstRowAndTheTableItsKey) {
  insert(QStringLiteral("ART"), kArtFields, {"OLD", "0", "old"});
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  const QByteArray tail = "</KORVANE>\r\n";
  const auto record = [](const QByteArray& key, int amount, const QByteArray& text) {
    return "<Record A_NR=\"" + key + "\" A_MENGE=\"" + QByteArray::number(amount) + "\" A_TEXT=\"" + text +
           "\">\r\n</Record>\r\n";
  };
  // 120 rows in batches of 50, K0005 once more in the third batch; the second file repeats a key
  // of each end of the first.
  QByteArray first;
  for (int i = 0; i < 120; ++i) {
    first += record("K" + QByteArray::number(i).rightJustified(4, '0'), i, "first");
    if (i == 110) first += record("K0005", -1, "later");
  }
  writeFile(QStringLiteral("export/ART.XML"),
            head + "<File Name=\"ART1.XML\">\r\n</File>\r\n<File Name=\"ART2.XML\">\r\n</File>\r\n" + tail);
  writeFile(QStringLiteral("export/ART1.XML"), head + first + tail);
  writeFile(QStringLiteral("export/ART2.XML"),
            head + record("K0000", -2, "later") + record("K0200", 200, "new") + record("K0119", -3, "later") + tail);
  ImportTableFromXMLUnchecked(dbs_, QStringLiteral("ART"), QString(), folder_, false, {}, {}, 0, nullptr, {});

  const QStringList rows = rowsOf(QStringLiteral("ART"), kArtFields);
  ASSERT_EQ(rows.size(), 121);
  for (const QString& row : rows) EXPECT_FALSE(row.contains(QStringLiteral("later"))) << row.toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("A_NR=K0005;A_MENGE=5;A_TEXT=first")));
  EXPECT_TRUE(rows.contains(QStringLiteral("A_NR=K0200;A_MENGE=200;A_TEXT=new")));
  EXPECT_THROW(insert(QStringLiteral("ART"), kArtFields, {"K0007", "7", "again"}), VQException);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));
}

// A failed or cancelled import leaves the table as it was, though creating a table commits at
// once and the driver commits every ten rows here.
TEST_P(ExchangeOnH2Test, FailedAndCancelledImportsLeaveTheTargetAsItWas) {
  fillPictures(30);
  exportTable(QStringLiteral("PIC"));
  dbs_.DeleteRecords(QStringLiteral("PIC"), {"P_ID"}, {"4"});
  const QStringList before = picturesOf();
  dbs_.GetDriver()->SetMaxTransactionRows(10);

  int calls = 0;
  ImportTableFromXMLUnchecked(dbs_, QStringLiteral("PIC"), QString(), folder_, false, {}, {}, 0, nullptr,
                              [&](qint32, qint32, const QString&, bool& cancel) { cancel = ++calls > 1; });
  EXPECT_GT(calls, 1);
  EXPECT_EQ(picturesOf(), before);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_PIC")));

  // The last record names a BLOB outside the folder: refused after the rows before it went in.
  const QByteArray data = contentOf(exportPath("PIC1.XML"));
  const qsizetype last = data.lastIndexOf("<Record ");
  writeFile(QStringLiteral("export/PIC1.XML"),
            data.left(last) + "<Record P_ID=\"77\" P_DATA.blob=\"..\\..\\x.blob\">\r\n</Record>\r\n</KORVANE>\r\n");
  EXPECT_THROW(ImportTableFromXMLUnchecked(dbs_, QStringLiteral("PIC"), QString(), folder_, false, {}, {}, 0, nullptr, {}),
               VQException);
  EXPECT_EQ(picturesOf(), before);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_PIC")));
}

namespace {

QByteArray artRecord(const QByteArray& key, int amount, const QByteArray& text) {
  return "<Record A_NR=\"" + key + "\" A_MENGE=\"" + QByteArray::number(amount) + "\" A_TEXT=\"" + text +
         "\">\r\n</Record>\r\n";
}

QByteArray artKey(int n) { return "K" + QByteArray::number(n).rightJustified(4, '0'); }

// Records of ART and the rows they must leave: each key with its first row, a text cut to its
// field's 200 characters.
struct ArtRecords {
  QByteArray xml;
  QStringList expected;

  void add(int n, const QByteArray& text = "first") {
    xml += artRecord(artKey(n), n, text);
    expected << QStringLiteral("A_NR=%1;A_MENGE=%2;A_TEXT=%3")
                    .arg(QString::fromLatin1(artKey(n)))
                    .arg(n)
                    .arg(QString::fromLatin1(text.left(200)));
  }
  // A record whose key came before: it must leave nothing.
  void again(int n) { xml += artRecord(artKey(n), -1, "later"); }
};

const QByteArray kLongArtText = "cut" + QByteArray(250, 'x');

// Imports ART from the folder and returns how many warnings told of the long text being cut.
int importArtCountingCutWarnings(TOrlDbsExe& dbs, const QString& folder) {
  int cutWarnings = 0;
  ImportTableFromXMLUnchecked(
      dbs, QStringLiteral("ART"), QString(), folder, false,
      [&](const QString& text, int) { cutWarnings += text.contains(QStringLiteral("cutxxx")) ? 1 : 0; }, {}, 0, nullptr,
      {});
  return cutWarnings;
}

}  // namespace

// Where the batches are written behind, a key again in the second batch of a file fails that
// batch only when the third is handed in, and one in the last batch of a file only at the file's
// end. Their rows then go in one by one, each key with its first row; the warning of a row of the
// batch handed in meanwhile is reported once, as for any batch.
TEST_P(ExchangeOnH2Test, AKeyAgainFoundAtTheNextBatchOrAtTheFilesEndKeepsItsFirstRow) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  const QByteArray tail = "</KORVANE>\r\n";
  // 150 records: K0003 again in the second batch, a text too long for its field in the third.
  ArtRecords first;
  for (int n = 0; n < 149; ++n) {
    first.add(n, n == 120 ? kLongArtText : QByteArray("first"));
    if (n == 70) first.again(3);
  }
  ArtRecords second;
  for (int n = 200; n < 220; ++n) second.add(n);
  second.again(210);
  writeFile(QStringLiteral("export/ART.XML"),
            head + "<File Name=\"ART1.XML\">\r\n</File>\r\n<File Name=\"ART2.XML\">\r\n</File>\r\n" + tail);
  writeFile(QStringLiteral("export/ART1.XML"), head + first.xml + tail);
  writeFile(QStringLiteral("export/ART2.XML"), head + second.xml + tail);
  EXPECT_EQ(importArtCountingCutWarnings(dbs_, folder_), 1);
  QStringList expected = first.expected + second.expected;
  expected.sort();
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), expected);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));
}

// Many batches of a file wait behind one another; the third fails on a key again, and behind it
// a batch with a text too long goes unwritten; a batch long after, behind those waited for by
// then, fails on a key again as well. Every row goes in once, each key with its first row, and
// the warning of the batch behind the failed one comes once.
TEST_P(ExchangeOnH2Test, ABatchFailingWithBatchesBehindItKeepsEveryFirstRowAndWarnsOnce) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  ArtRecords records;
  for (int n = 0; n < 1800; ++n) {
    records.add(n, n == 260 ? kLongArtText : QByteArray("first"));
    if (n == 120) records.again(3);
    if (n == 1700) records.again(300);
  }
  writeFile(QStringLiteral("export/ART.XML"), head + "<File Name=\"ART1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  writeFile(QStringLiteral("export/ART1.XML"), head + records.xml + "</KORVANE>\r\n");
  EXPECT_EQ(importArtCountingCutWarnings(dbs_, folder_), 1);
  records.expected.sort();
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), records.expected);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));
}

// A text cut to its field is warned of once where a failed batch goes in row by row: in the
// failed batch itself, behind the key again, and in a batch waiting behind a failed one that
// inserted nothing, its keys all imported before.
TEST_P(ExchangeOnH2Test, ACutTextIsWarnedOfOnceAroundAFailedBatch) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/ART.XML"), head + "<File Name=\"ART1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  ArtRecords inTheFailedBatch;
  for (int n = 0; n < 150; ++n) {
    if (n == 55) inTheFailedBatch.again(3);
    inTheFailedBatch.add(n, n == 57 ? kLongArtText : QByteArray("first"));
  }
  ArtRecords behindAFailedBatch;
  for (int n = 0; n < 50; ++n) behindAFailedBatch.add(n);
  for (int n = 0; n < 50; ++n) behindAFailedBatch.again(n);
  for (int n = 50; n < 150; ++n) behindAFailedBatch.add(n, n == 60 ? kLongArtText : QByteArray("first"));
  for (ArtRecords* records : {&inTheFailedBatch, &behindAFailedBatch}) {
    SCOPED_TRACE(records == &inTheFailedBatch ? "in the failed batch" : "behind a failed batch");
    writeFile(QStringLiteral("export/ART1.XML"), head + records->xml + "</KORVANE>\r\n");
    EXPECT_EQ(importArtCountingCutWarnings(dbs_, folder_), 1);
    records->expected.sort();
    EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), records->expected);
  }
}

// Large rows wait in flight up to a size as well as up to a number of batches: the rows the cache
// holds unconfirmed stay within 16 MB of text and the batch it fills, and every row goes in.
TEST_P(ExchangeOnH2Test, LargeRowsInFlightStayWithinTheirSize) {
  constexpr int kRows = 400;
  constexpr qsizetype kChars = 40000;
  TOrlDbsDataBase& driver = *dbs_.GetDriver();
  TInsertCacheXMLImport cache(dbs_, QStringLiteral("MEMO"), {});
  int held = 0;
  int peak = 0;
  cache.TakeWrittenRows = [&held](std::unique_ptr<TOrlRecords> rows) { held -= rows->Count(); };
  dbs_.BeginTransaction();
  driver.SetWritesBehind(true);
  for (int id = 0; id < kRows; ++id) {
    ++held;
    cache.Add(makeRow({"M_ID", "M_TEXT"}, {QString::number(id), QString(kChars, QChar(u'a' + id % 26))}));
    peak = std::max(peak, held);
  }
  cache.Finish();
  driver.SetWritesBehind(false);
  dbs_.Commit();
  EXPECT_LE(peak, (16 << 20) / (kChars * 2) + cache.BatchSize);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(dbs_.CountTableRecords(QStringLiteral("MEMO")), kRows);
}

// An error or a cancel while a batch is on its way (one that fails, with a key again in it) leaves
// the table as it was and no copy; nothing of it is left for the next import, which takes every row.
TEST_P(ExchangeOnH2Test, AnErrorOrACancelWithABatchOnItsWayLeavesTheTargetAsItWas) {
  insert(QStringLiteral("ART"), kArtFields, {"OLD", "0", "old"});
  const QStringList before = rowsOf(QStringLiteral("ART"), kArtFields);
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  QByteArray records;
  for (int n = 0; n < 300; ++n) {
    records += artRecord(artKey(n), n, "new");
    if (n == 60) records += artRecord(artKey(7), -1, "later");
  }
  writeFile(QStringLiteral("export/ART.XML"), head + "<File Name=\"ART1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  writeFile(QStringLiteral("export/ART1.XML"), head + records + "</KORVANE>\r\n");

  // The second batch, with the key again, is handed in at the 100th record.
  int read = 0;
  const TImportRecordEvent failAt120 = [&](const QString&, TOrlRecord&, double) {
    if (++read == 120) throw VQException(QStringLiteral("stopped"));
  };
  EXPECT_THROW(ImportTableFromXMLUnchecked(dbs_, QStringLiteral("ART"), QString(), folder_, false, {}, failAt120, 0,
                                           nullptr, {}),
               VQException);
  EXPECT_EQ(read, 120);
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), before);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));

  // Progress goes out every 300 ms: a pause at the 120th record makes the next report the one that
  // cancels.
  read = 0;
  int reports = 0;
  const TImportRecordEvent pauseAt120 = [&](const QString&, TOrlRecord&, double) {
    if (++read == 120) QThread::msleep(350);
  };
  ImportTableFromXMLUnchecked(dbs_, QStringLiteral("ART"), QString(), folder_, false, {}, pauseAt120, 0, nullptr,
                              [&](qint32, qint32, const QString&, bool& cancel) { cancel = ++reports > 1; });
  EXPECT_EQ(reports, 2);
  EXPECT_LT(read, 300);
  EXPECT_EQ(rowsOf(QStringLiteral("ART"), kArtFields), before);
  EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_ART")));

  ImportTableFromXMLUnchecked(dbs_, QStringLiteral("ART"), QString(), folder_, false, {}, {}, 0, nullptr, {});
  const QStringList after = rowsOf(QStringLiteral("ART"), kArtFields);
  ASSERT_EQ(after.size(), 300);
  EXPECT_TRUE(after.contains(QStringLiteral("A_NR=K0007;A_MENGE=7;A_TEXT=new")));
}

// KEYVALUE keeps the rows of keys it holds and takes those of new keys, wherever the keys stand
// among the statements' rows.
TEST_P(ExchangeOnH2Test, KeyValueKeepsItsRowsAndTakesTheNewOnes) {
  for (const char* key : {"Mine", "Also"}) dbs_.SetKeyValue(QString::fromLatin1(key), QStringLiteral("kept"));
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/KEYVALUE.XML"),
            head + "<File Name=\"KEYVALUE1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  QByteArray records;
  for (const char* key : {"N1", "Mine", "N2", "N3", "N4", "N5", "N6", "Also", "N7"})
    records += QByteArray("<Record KV_KEY=\"") + key + "\" KV_VALUE=\"imported " + key + "\">\r\n</Record>\r\n";
  writeFile(QStringLiteral("export/KEYVALUE1.XML"), head + records + "</KORVANE>\r\n");
  ImportTableFromXMLChecked(dbs_, QStringLiteral("KEYVALUE"), folder_, true, {}, {}, 0, nullptr, {});
  for (const char* key : {"Mine", "Also"})
    EXPECT_EQ(dbs_.GetKeyValue(QString::fromLatin1(key)), QStringLiteral("kept")) << key;
  for (int n = 1; n <= 7; ++n) {
    const QString key = QStringLiteral("N%1").arg(n);
    EXPECT_EQ(dbs_.GetKeyValue(key), QStringLiteral("imported ") + key);
  }
}

// A user table lives in the local database and is written through its link, several rows to a
// statement as well; the fields a row lacks take their defaults.
TEST_P(ExchangeOnH2Test, AUserTableTakesItsRowsThroughItsLink) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/PREISE.XML"), head + "<File Name=\"PREISE1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  QByteArray records;
  QStringList expected;
  for (int n = 1; n <= 8; ++n) {
    const QByteArray price = n == 5 ? QByteArray() : QByteArray(" P_PREIS=\"") + QByteArray::number(n) + ".50\"";
    records += "<Record P_MATNR=\"M-" + QByteArray::number(n) + "\"" + price + ">\r\n</Record>\r\n";
    const QString stored = n == 5 ? QString() : QStringLiteral("%1.50").arg(n);
    expected << QStringLiteral("P_MATNR=M-%1;P_PREIS=%2").arg(n).arg(stored);
  }
  writeFile(QStringLiteral("export/PREISE1.XML"), head + records + "</KORVANE>\r\n");
  ImportTableFromXMLChecked(dbs_, QStringLiteral("PREISE"), folder_, true, {}, {}, 0, nullptr, {});
  EXPECT_EQ(rowsOf(QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExchangeOnH2Test,
                         ::testing::Values(BridgePath{"Blocks", true, 0},
                                           BridgePath{"BlocksOfThreeRowStatements", true, 3},
                                           BridgePath{"PerValue", false, 0}),
                         [](const ::testing::TestParamInfo<BridgePath>& path) { return path.param.name; });

}  // namespace

namespace {

// The export writes the values it finds in the row blocks in place; where the blocks are off,
// it reads records. Its range queries stream, or build each block's result whole. All give the
// same bytes.
class ExportPathsOnH2Test : public H2ExchangeTest {
 protected:
  void SetUp() override {
    testsupport::StartH2Driver();
    SetRowBlocksEnabled(true);
    ExchangeTest::SetUp();
    ASSERT_TRUE(RowBlocksAvailable());
  }
  void TearDown() override {
    ExchangeTest::TearDown();
    SetRowBlocksEnabled(true);
    SetReadAheadEnabled(true);
  }
  // Exports the table into a folder of its own; returns the rows that went in place.
  qint32 exportInto(const QString& table, const QString& into, bool streamed = true) {
    TExportTableToXMLClass exporter(dbs_, into);
    exporter.BlobFolders = true;
    exporter.StreamRanges = streamed;
    exporter.ExportTable(table, nullptr);
    return exporter.RowsInPlace;
  }
  // The data file with each BLOB attribute's file name (random) replaced by the folder it names
  // and the file's content; every BLOB file of the folder must be named once.
  static QByteArray withBlobContents(const QString& exported, const QString& dataFile, int& blobFiles) {
    QString data = QString::fromUtf8(contentOf(exported + u'/' + dataFile));
    static const QRegularExpression attribute(QStringLiteral("P_DATA\\.blob=\"([^\"]*)\""));
    QString replaced;
    qsizetype last = 0;
    for (auto it = attribute.globalMatch(data); it.hasNext();) {
      const auto match = it.next();
      const QString path = match.captured(1);
      const QString name = path.mid(path.lastIndexOf(u'\\') + 1);
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{12}\\.blob$")).match(name).hasMatch()) << name.toStdString();
      replaced += data.mid(last, match.capturedStart() - last) + QStringLiteral("P_DATA.blob=\"") +
                  path.left(path.size() - name.size()) + u'|' +
                  QString::fromLatin1(contentOf(ResolveExchangePath(exported, path)).toHex()) + u'"';
      last = match.capturedEnd();
      ++blobFiles;
    }
    return (replaced + data.mid(last)).toUtf8();
  }
  static int blobFilesIn(const QString& exported) {
    int count = 0;
    QDirIterator it(exported, {QStringLiteral("*.blob")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      ++count;
    }
    return count;
  }
};

TEST_F(ExportPathsOnH2Test, ValuesInPlaceAndRecordsGiveTheSameFiles) {
  fillArtBySql(10500);
  const QString awkward = QStringLiteral("&amp; &#x0A; \"q\" 'a' <t>\ttab\r\nline\x01\x1F ") +
                          QString::fromUtf16(u"\u00E4\u20AC\U0001F600\uFFFE") + u'\n';
  const std::pair<const char*, QStringList> rows[] = {
      {"markup, controls, UTF-8 of every length", {"ZESC", "-2147483648", awkward}},
      {"Latin-1 above 0x7F, one byte a character in the block", {"ZLATIN", "1", QString::fromUtf16(u"Gr\u00FC\u00DFe \u00A0\u00FF&")}},
      {"a blank", {"ZBLANK", "0", " "}},
      {"an empty text", {"ZEMPTY", "7", ""}},
      {"a long text", {"ZLONG", "2147483647", QString(190, u'x') + u'&'}},
  };
  for (const auto& [what, values] : rows) insert(QStringLiteral("ART"), kArtFields, values);
  insert(QStringLiteral("ART"), {"A_NR"}, {"ZDEFAULT"});
  // 1,200 BLOB rows, past the first sub-folder of a thousand files: every seventh NULL, every
  // eleventh empty, the others 100 to 2,900 bytes; also one larger than a read block's buffer.
  dbs_.BeginTransaction();
  insert(QStringLiteral("PIC"), {"P_ID"}, {"100000"});
  // The connection of the write access the insert took.
  auto& h2 = dynamic_cast<TOrlDbsDataBaseH2&>(*dbs_.GetDriver()).GetConnection();
  h2.ExecuteSQL(QStringLiteral(
      "insert into pic (p_id, p_data) select x, case when mod(x, 7) = 0 then null when mod(x, 11) = 0 then X'' "
      "else stringtoutf8(repeat('B' || mod(x, 10), 50 * mod(x, 29) + 50)) end from system_range(1, 1200)"));
  h2.ExecuteSQL(QStringLiteral("update pic set p_data = stringtoutf8(repeat('L', 3000000)) where p_id = 600"));
  dbs_.Commit();

  const QString inPlace = makeDir(QStringLiteral("inplace"));
  const QString records = makeDir(QStringLiteral("records"));
  const QString paged = makeDir(QStringLiteral("paged"));
  EXPECT_GT(exportInto(QStringLiteral("ART"), inPlace), 10000);
  EXPECT_GT(exportInto(QStringLiteral("PIC"), inPlace), 1000);
  EXPECT_GT(exportInto(QStringLiteral("ART"), paged, false), 10000);
  EXPECT_GT(exportInto(QStringLiteral("PIC"), paged, false), 1000);
  // Each block read when needed instead of ahead.
  const QString whenNeeded = makeDir(QStringLiteral("whenneeded"));
  SetReadAheadEnabled(false);
  EXPECT_GT(exportInto(QStringLiteral("ART"), whenNeeded), 10000);
  EXPECT_GT(exportInto(QStringLiteral("PIC"), whenNeeded), 1000);
  SetReadAheadEnabled(true);
  SetRowBlocksEnabled(false);
  EXPECT_EQ(exportInto(QStringLiteral("ART"), records), 0);
  EXPECT_EQ(exportInto(QStringLiteral("PIC"), records), 0);

  for (const char* file : {"ART.XML", "ART1.XML", "ART2.XML", "PIC.XML"}) {
    EXPECT_EQ(contentOf(inPlace + u'/' + QLatin1String(file)), contentOf(records + u'/' + QLatin1String(file))) << file;
    EXPECT_EQ(contentOf(inPlace + u'/' + QLatin1String(file)), contentOf(paged + u'/' + QLatin1String(file))) << file;
    EXPECT_EQ(contentOf(inPlace + u'/' + QLatin1String(file)), contentOf(whenNeeded + u'/' + QLatin1String(file))) << file;
  }
  const QByteArray art2 = contentOf(inPlace + QStringLiteral("/ART2.XML"));
  EXPECT_TRUE(art2.contains("A_NR=\"ZESC\" A_MENGE=\"-2147483648\" A_TEXT=\"&amp;amp; &amp;#x0A; &quot;q&quot;"))
      << art2.right(500).toStdString();
  int inPlaceBlobs = 0;
  int recordBlobs = 0;
  const QByteArray pictures = withBlobContents(inPlace, QStringLiteral("PIC1.XML"), inPlaceBlobs);
  EXPECT_EQ(pictures, withBlobContents(records, QStringLiteral("PIC1.XML"), recordBlobs));
  int pagedBlobs = 0;
  EXPECT_EQ(pictures, withBlobContents(paged, QStringLiteral("PIC1.XML"), pagedBlobs));
  int whenNeededBlobs = 0;
  EXPECT_EQ(pictures, withBlobContents(whenNeeded, QStringLiteral("PIC1.XML"), whenNeededBlobs));
  EXPECT_EQ(blobFilesIn(paged), pagedBlobs);
  EXPECT_TRUE(pictures.contains("Blobs\\PIC\\01\\|"));
  // The 1,200 rows less the NULL ones (every seventh) and the empty ones (every eleventh that is
  // no seventh); the row inserted first has none either.
  EXPECT_EQ(inPlaceBlobs, 1200 - 171 - (109 - 15));
  EXPECT_EQ(blobFilesIn(inPlace), inPlaceBlobs);
  EXPECT_EQ(blobFilesIn(records), recordBlobs);
}

// A table with a second unique index besides its key: the copy's keys come after its rows, so
// rows that break the index are found only then.
class UniqueIndexOnH2Test : public H2ExchangeTest {
 protected:
  QByteArray databaseSection(const QByteArray& tables) override {
    QByteArray withCodes = tables;
    withCodes.replace("</TABLES>",
                      "<CODES><Felder><C_ID><Typ>i4</Typ></C_ID><C_CODE><Size>i10</Size></C_CODE></Felder>"
                      "<UserIndexe><Key><Fields>lsC_ID</Fields><Unique>bTrue</Unique></Key>"
                      "<ByCode><Fields>lsC_CODE</Fields><Unique>bTrue</Unique></ByCode></UserIndexe></CODES></TABLES>");
    return H2ExchangeTest::databaseSection(withCodes);
  }
  void SetUp() override {
    testsupport::StartH2Driver();
    ExchangeTest::SetUp();
  }
  // The table's index names but the primary key's, which the engine names itself.
  QStringList namedIndexes(const QString& table) {
    QStringList names;
    dbs_.GetDriver()->GetIndexNames(table, names);
    names.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("PRIMARY_KEY"), Qt::CaseInsensitive); });
    return names;
  }
};

TEST_F(UniqueIndexOnH2Test, RowsBreakingTheIndexFailTheImportAndAKeyTwiceDoesNot) {
  const QStringList fields{"C_ID", "C_CODE"};
  insert(QStringLiteral("CODES"), fields, {"1", "a"});
  insert(QStringLiteral("CODES"), fields, {"2", "b"});
  const QStringList indexesBefore = namedIndexes(QStringLiteral("CODES"));
  ASSERT_EQ(indexesBefore, QStringList{"CODES1"});
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
  writeFile(QStringLiteral("export/CODES.XML"), head + "<File Name=\"CODES1.XML\">\r\n</File>\r\n</KORVANE>\r\n");
  struct Case {
    const char* name;
    std::vector<std::pair<int, QByteArray>> records;
    QStringList rows;  // empty: the import fails and the table keeps its rows
  };
  const std::vector<Case> cases{
      {"a code twice under two keys", {{5, "x"}, {6, "y"}, {7, "x"}}, {}},
      {"a key twice, the second row's code taken by another row", {{5, "x"}, {6, "y"}, {5, "y"}}, {"C_ID=5;C_CODE=x", "C_ID=6;C_CODE=y"}},
      {"a row twice", {{8, "z"}, {8, "z"}}, {"C_ID=8;C_CODE=z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray records;
    for (const auto& [id, code] : c.records)
      records += "<Record C_ID=\"" + QByteArray::number(id) + "\" C_CODE=\"" + code + "\">\r\n</Record>\r\n";
    writeFile(QStringLiteral("export/CODES1.XML"), head + records + "</KORVANE>\r\n");
    const QStringList start = rowsOf(QStringLiteral("CODES"), fields);
    if (c.rows.isEmpty()) {
      EXPECT_THROW(ImportTableFromXMLChecked(dbs_, QStringLiteral("CODES"), folder_, true, {}, {}, 0, nullptr, {}),
                   VQException);
      EXPECT_EQ(rowsOf(QStringLiteral("CODES"), fields), start);
    } else {
      ImportTableFromXMLChecked(dbs_, QStringLiteral("CODES"), folder_, true, {}, {}, 0, nullptr, {});
      EXPECT_EQ(rowsOf(QStringLiteral("CODES"), fields), c.rows);
    }
    EXPECT_FALSE(dbs_.TableExists(QStringLiteral("TMP_CODES")));
    EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
    EXPECT_EQ(namedIndexes(QStringLiteral("CODES")), indexesBefore);
  }
  // The index holds in the table the import left.
  EXPECT_THROW(insert(QStringLiteral("CODES"), fields, {"9", "z"}), VQException);
}

// The export reads a table in the order H2 keeps it where its rows come in key order, and starts
// over in key ranges at the first row that does not: the files are byte for byte those of the key
// ranges in every case.
const QByteArray kOrderTables =
    "<ORD><Felder><O_GRP><Typ>i4</Typ></O_GRP><O_POS><Typ>i4</Typ></O_POS><O_TEXT><Size>i40</Size></O_TEXT></Felder>"
    "<UserIndexe><Key><Fields>lsO_GRP|sO_POS</Fields><Unique>bTrue</Unique></Key></UserIndexe></ORD>"
    "<NAMES><Felder><N_KEY><Size>i20</Size><CaseInsensitive>bTrue</CaseInsensitive></N_KEY>"
    "<N_TEXT><Size>i40</Size></N_TEXT></Felder>"
    "<UserIndexe><Key><Fields>lsN_KEY</Fields><Unique>bTrue</Unique></Key></UserIndexe></NAMES>";

class TableOrderOnH2Test : public ExportPathsOnH2Test {
 protected:
  QByteArray databaseSection(const QByteArray& tables) override {
    QByteArray all = tables;
    all.replace("</TABLES>", kOrderTables + "</TABLES>");
    return H2ExchangeTest::databaseSection(all);
  }
  // Runs the statements with the driver's write access, in one transaction.
  void runSql(const QStringList& statements) {
    auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(dbs_.GetDriver());
    ASSERT_NE(h2, nullptr);
    dbs_.BeginTransaction();
    insert(QStringLiteral("ART"), {"A_NR"}, {"OPEN"});
    dbs_.DeleteRecords(QStringLiteral("ART"), {"A_NR"}, {"OPEN"});
    for (const QString& sql : statements) h2->GetConnection().ExecuteSQL(sql);
    dbs_.Commit();
  }
  // ART rows K<first>..K<last> with five digits, in key order.
  static QString artRows(int first, int last) {
    return QStringLiteral("insert into art (a_nr, a_menge, a_text) select 'K' || lpad(x, 5, '0'), x, 'Text ' || x "
                          "from system_range(%1, %2)")
        .arg(first)
        .arg(last);
  }
  // Exports in table order (where the rows allow) or in key ranges into a folder of its own.
  TExportTableToXMLClass& exportWith(TExportTableToXMLClass& exporter, const QString& table, bool tableOrder,
                                     QStringList* messages = nullptr) {
    exporter.TableOrder = tableOrder;
    exporter.ExportTable(table, messages);
    return exporter;
  }
  // Every file under the folder with its bytes.
  static std::map<QString, QByteArray> filesIn(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files[path.mid(folder.size() + 1)] = contentOf(path);
    }
    return files;
  }
  // Exports the table both ways and compares every file; true when the first read in table order.
  bool sameAsKeyRanges(const QString& table, const QString& name) {
    const QString ordered = makeDir(name + QStringLiteral("-ordered"));
    const QString ranges = makeDir(name + QStringLiteral("-ranges"));
    TExportTableToXMLClass first(dbs_, ordered);
    TExportTableToXMLClass second(dbs_, ranges);
    exportWith(first, table, true);
    exportWith(second, table, false);
    EXPECT_FALSE(second.ReadInTableOrder);
    const auto files = filesIn(ordered);
    EXPECT_EQ(files, filesIn(ranges)) << name.toStdString();
    EXPECT_TRUE(files.count(table + QStringLiteral(".XML")) == 1) << name.toStdString();
    // Each file once, and only those in the folder.
    QStringList listed = first.WrittenFiles;
    listed.sort();
    EXPECT_EQ(listed.removeDuplicates(), 0) << name.toStdString();
    EXPECT_EQ(size_t(listed.size()), files.size()) << name.toStdString();
    return first.ReadInTableOrder;
  }
};

TEST_F(TableOrderOnH2Test, ExportsInTableOrderOnlyWhereTheRowsCameInKeyOrder) {
  const QString emoji = QString::fromUtf16(u"K😀");
  const QString wide = QString::fromUtf16(u"K！");
  const QString euro = QString::fromUtf16(u"K€");
  struct Case {
    const char* name;
    QString table;
    QStringList sql;
    bool inTableOrder;
  };
  const Case cases[] = {
      {"text keys in key order, three data files", "ART", {artRows(0, 24999)}, true},
      {"out of order at the first row", "ART", {artRows(5, 5), artRows(0, 4), artRows(6, 24999)}, false},
      {"out of order in the middle", "ART", {artRows(0, 12000), artRows(12002, 12002), artRows(12001, 12001),
                                              artRows(12003, 24999)}, false},
      {"out of order at the very last row", "ART", {artRows(1, 24999), artRows(0, 0)}, false},
      {"integer fields of a compound key: 9 before 10", "ORD",
       {"insert into ord (o_grp, o_pos, o_text) values (-3, 2, 'a'), (1, 9, 'b'), (1, 10, 'c'), (2, 1, 'd')"}, true},
      {"integer fields of a compound key: 10 before 9", "ORD",
       {"insert into ord (o_grp, o_pos, o_text) values (1, 10, 'c'), (1, 9, 'b')"}, false},
      {"texts differing in case: upper before lower", "ART",
       {"insert into art (a_nr) values ('B')", "insert into art (a_nr) values ('a')"}, true},
      {"texts differing in case: lower before upper", "ART",
       {"insert into art (a_nr) values ('a')", "insert into art (a_nr) values ('B')"}, false},
      {"ignoring case: B before a", "NAMES",
       {"insert into names (n_key) values ('B')", "insert into names (n_key) values ('a')"}, false},
      {"ignoring case: AB before A_", "NAMES",
       {"insert into names (n_key) values ('AB')", "insert into names (n_key) values ('A_')"}, false},
      {"ignoring case: in order", "NAMES",
       {"insert into names (n_key) values ('A_')", "insert into names (n_key) values ('aB')",
        "insert into names (n_key) values ('B')", "insert into names (n_key) values ('c')"},
       true},
      {"ignoring case: differing outside ASCII is not trusted", "NAMES",
       {QString::fromUtf16(u"insert into names (n_key) values ('äa')"),
        QString::fromUtf16(u"insert into names (n_key) values ('Äb')")},
       false},
      {"outside Latin-1 by UTF-16 units", "ART",
       {"insert into art (a_nr) values ('" + euro + "')", "insert into art (a_nr) values ('" + emoji + "')",
        "insert into art (a_nr) values ('" + wide + "')"},
       true},
      {"outside Latin-1 out of order", "ART",
       {"insert into art (a_nr) values ('" + wide + "')", "insert into art (a_nr) values ('" + emoji + "')"},
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    runSql({QStringLiteral("delete from ") + c.table.toLower()});
    runSql(c.sql);
    EXPECT_EQ(sameAsKeyRanges(c.table, QStringLiteral("case%1").arg(++n)), c.inTableOrder) << c.name;
  }
}

// A cancel in either try leaves the data files of the rows read so far, as the key ranges do, and
// no index file; progress starts over with the second try.
TEST_F(TableOrderOnH2Test, CancelInEitherTryLeavesWhatTheKeyRangesLeave) {
  runSql({artRows(0, 20000), artRows(20002, 24999), artRows(20001, 20001)});
  for (const int cancelAt : {1, 2}) {
    const QString ordered = makeDir(QStringLiteral("ordered%1").arg(cancelAt));
    const QString ranges = makeDir(QStringLiteral("ranges%1").arg(cancelAt));
    // Cancels the cancelOn-th time the progress reaches row 12,345; notes where it starts over.
    const auto cancelling = [](TExportTableToXMLClass& exporter, int cancelOn, int& seen, QList<qint32>& starts) {
      exporter.OnProgress = [cancelOn, &seen, &starts, last = qint32(0)](qint32 position, qint32 maximum,
                                                                         const QString&, bool& cancel) mutable {
        if (maximum < 0) return;
        if (position <= last) starts << position;
        last = position;
        if (position == 12345 && ++seen == cancelOn) cancel = true;
      };
    };
    TExportTableToXMLClass first(dbs_, ordered);
    TExportTableToXMLClass second(dbs_, ranges);
    int seenFirst = 0;
    int seenSecond = 0;
    QList<qint32> restarts;
    QList<qint32> none;
    cancelling(first, cancelAt, seenFirst, restarts);
    cancelling(second, 1, seenSecond, none);
    exportWith(first, QStringLiteral("ART"), true);
    exportWith(second, QStringLiteral("ART"), false);
    EXPECT_EQ(seenFirst, cancelAt);
    EXPECT_EQ(restarts, cancelAt == 1 ? QList<qint32>{} : QList<qint32>{1});
    EXPECT_EQ(none, QList<qint32>{});
    const auto files = filesIn(ordered);
    EXPECT_EQ(files, filesIn(ranges)) << "cancel in try " << cancelAt;
    EXPECT_EQ(files.count(QStringLiteral("ART.XML")), 0u);
    EXPECT_EQ(files.size(), 2u) << "cancel in try " << cancelAt;
  }
}

// The filter is asked once per row when the rows come in key order; with a second try it starts
// over, and either way the files are those of the key ranges.
TEST_F(TableOrderOnH2Test, TheFilterDecidesAsInTheKeyRanges) {
  for (const bool inOrder : {true, false}) {
    runSql({QStringLiteral("delete from art")});
    runSql(inOrder ? QStringList{artRows(0, 14999)}
                   : QStringList{artRows(0, 9999), artRows(10001, 14999), artRows(10000, 10000)});
    const QString suffix = inOrder ? QStringLiteral("in") : QStringLiteral("out");
    const QString ordered = makeDir(QStringLiteral("filtered-ordered-") + suffix);
    const QString ranges = makeDir(QStringLiteral("filtered-ranges-") + suffix);
    int asked = 0;
    const TExportFilterRecordEvent filter = [&asked](const QString&, const TOrlRecord& row, bool& include) {
      ++asked;
      include = row.FieldByName(QStringLiteral("A_MENGE"))->Value().toInt() % 3 != 0;
    };
    TExportTableToXMLClass first(dbs_, ordered);
    first.OnFilterRecord = filter;
    exportWith(first, QStringLiteral("ART"), true);
    EXPECT_EQ(first.ReadInTableOrder, inOrder);
    EXPECT_EQ(asked, inOrder ? 15000 : 15000 + 14999);
    EXPECT_EQ(first.RowsWritten, 10000);
    TExportTableToXMLClass second(dbs_, ranges);
    second.OnFilterRecord = filter;
    exportWith(second, QStringLiteral("ART"), false);
    EXPECT_EQ(filesIn(ordered), filesIn(ranges)) << suffix.toStdString();
  }
}

// The connection closes under the table-order query (as when another program waits to write):
// the rest of the table is not copied into memory, the export starts over in key ranges.
TEST_F(TableOrderOnH2Test, AConnectionClosedUnderTheTableOrderQueryStartsOverInKeyRanges) {
  runSql({artRows(0, 24999)});
  auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(dbs_.GetDriver());
  ASSERT_NE(h2, nullptr);
  const QString ordered = makeDir(QStringLiteral("closed-ordered"));
  const QString ranges = makeDir(QStringLiteral("closed-ranges"));
  TExportTableToXMLClass first(dbs_, ordered);
  int closed = 0;
  first.OnProgress = [&](qint32 position, qint32 maximum, const QString&, bool&) {
    if (maximum >= 0 && position == 7000 && closed++ == 0) h2->CloseAll(false);
  };
  QStringList messages;
  exportWith(first, QStringLiteral("ART"), true, &messages);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(first.ReadInTableOrder);
  EXPECT_EQ(messages, QStringList{});
  EXPECT_EQ(first.RowsWritten, 25000);
  TExportTableToXMLClass second(dbs_, ranges);
  exportWith(second, QStringLiteral("ART"), false);
  EXPECT_EQ(filesIn(ordered), filesIn(ranges));
}

// Rows deleted after the first try read them, before the second: the second try writes the table
// as it is then, counts it anew, and the data file only the first try wrote is removed.
TEST_F(TableOrderOnH2Test, ATableChangedBetweenTheTriesIsWrittenAsItIsThen) {
  runSql({artRows(1, 24999), artRows(0, 0)});
  const QString ordered = makeDir(QStringLiteral("changed-ordered"));
  const QString ranges = makeDir(QStringLiteral("changed-ranges"));
  TExportTableToXMLClass first(dbs_, ordered);
  bool changed = false;
  first.OnProgress = [&](qint32 position, qint32 maximum, const QString&, bool&) {
    // The last row of the first try in key order: the next is out of it.
    if (maximum < 0 || changed || position != 24999) return;
    changed = true;
    runSql({QStringLiteral("delete from art where a_nr between 'K10000' and 'K17000'")});
  };
  QStringList messages;
  exportWith(first, QStringLiteral("ART"), true, &messages);
  ASSERT_TRUE(changed);
  EXPECT_FALSE(first.ReadInTableOrder);
  EXPECT_EQ(messages, QStringList{});
  TExportTableToXMLClass second(dbs_, ranges);
  exportWith(second, QStringLiteral("ART"), false);
  const auto files = filesIn(ordered);
  EXPECT_EQ(files, filesIn(ranges));
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files.count(QStringLiteral("ART3.XML")), 0u);
  QStringList listed = first.WrittenFiles;
  EXPECT_EQ(listed.removeDuplicates(), 0);
  EXPECT_EQ(listed.size(), 3);
}

// The carry-over of the user tables into an installation's H2 database.
class CarryOverOnH2Test : public H2ExchangeTest {
 protected:
  void SetUp() override {
    testsupport::StartH2Driver();
    ExchangeTest::SetUp();
  }
};

// An import ended on its way may leave the local database unreadable (the engine was killed while
// it wrote the file): the next try starts from the database as it was before the first one, so the
// carried tables come from the export and a table not carried keeps its rows.
TEST_F(CarryOverOnH2Test, AnImportEndedOnItsWayStartsAgainFromTheLocalDatabaseBeforeIt) {
  insert(QStringLiteral("NOTIZ"), {"N_SPRACH", "N_KVARI", "N_TITEL", "N_TEXT"}, {"DE", "4711", "Meine Notiz", "carried"});
  insert(QStringLiteral("PREISE"), {"P_MATNR", "P_PREIS"}, {"M-1", "12.50"});
  const QString local =
      QDir(dynamic_cast<TOrlDbsDataBaseH2&>(*dbs_.GetDriver()).GetLocalFolder()).filePath(QStringLiteral("QXLocal.mv.db"));
  dbs_.SetActive(false);
  QString exported;
  ASSERT_TRUE(ExportOldUserTables(path_, exported, {}));
  int reports = 0;
  EXPECT_FALSE(ImportOldUserTables(path_, exported, [&](qint32, qint32, const QString&, bool&) {
    if (++reports == 1) throw std::runtime_error("ended on its way");
  }));
  ASSERT_EQ(reports, 1);
  {
    QFile torn(local);
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
    torn.write(QByteArray(8192, '\xA5'));
  }
  EXPECT_TRUE(ImportOldUserTables(path_, exported, {}));
  EXPECT_FALSE(QFileInfo::exists(exported));
  dbs_.SetActive(true);
  EXPECT_EQ(rowsOf(QStringLiteral("NOTIZ"), {"N_TEXT"}), QStringList{"N_TEXT=carried"});
  EXPECT_EQ(rowsOf(QStringLiteral("PREISE"), {"P_MATNR"}), QStringList{"P_MATNR=M-1"});
}

// The export reads the earlier installation's databases and never makes one: without the user
// tables' database there are none to export (a complete, empty export), without the catalogue's
// there is no export; neither file appears, and a half-made one keeps its mark for the catalogue.
TEST_F(CarryOverOnH2Test, TheExportNeverMakesADatabase) {
  auto& driver = dynamic_cast<TOrlDbsDataBaseH2&>(*dbs_.GetDriver());
  const QString data = driver.DataFolder();
  const QString local = driver.GetLocalFolder();
  dbs_.SetActive(false);
  const QString dataFile = QDir(data).filePath(QStringLiteral("QXData.mv.db"));
  const QString localFile = QDir(local).filePath(QStringLiteral("QXLocal.mv.db"));
  const QString localMark = H2MakingMarkFile(local, QStringLiteral("QXLocal"));
  const QByteArray halfMade(4096, '\x5A');
  const auto write = [](const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  ASSERT_TRUE(QFile::remove(localFile));

  QString exported;
  EXPECT_TRUE(ExportOldUserTables(path_, exported, {}));
  EXPECT_TRUE(IsCompleteUserTableExport(exported));
  EXPECT_FALSE(QFileInfo::exists(localFile));
  EXPECT_FALSE(QFileInfo::exists(localMark));
  ASSERT_TRUE(QDir(exported).removeRecursively());

  write(localFile, halfMade);
  write(localMark, {});
  EXPECT_TRUE(ExportOldUserTables(path_, exported, {}));
  EXPECT_EQ(contentOf(localFile), halfMade);
  EXPECT_TRUE(QFileInfo::exists(localMark));
  ASSERT_TRUE(QDir(exported).removeRecursively());
  ASSERT_TRUE(QFile::remove(localFile));
  ASSERT_TRUE(QFile::remove(localMark));

  ASSERT_TRUE(QFile::remove(dataFile));
  EXPECT_FALSE(ExportOldUserTables(path_, exported, {}));
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(UserTableExportFolder(path_)));
  EXPECT_FALSE(QFileInfo::exists(dataFile));
  EXPECT_FALSE(QFileInfo::exists(localFile));
  EXPECT_FALSE(QFileInfo::exists(H2MakingMarkFile(data, QStringLiteral("QXData"))));
}

}  // namespace
