#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "database/exchange/OrlDbsRecordFileReader.h"
#include "database/exchange/OrlDbsXMLFiles.h"
#include "foundation/base/VQTypes.h"

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
const QByteArray kTail = "</KORVANE>\r\n";

// Data files of ART rows in a temporary folder: "F<file>-<n>" numbered from 1, the quantity n.
class RecordFileReaderTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& content) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  // The text of record n: longer and shorter ones, ASCII and not.
  static QString text(int n) {
    return n % 7 == 0 ? QStringLiteral("\u00e4%1").arg(n) : QStringLiteral("t&%1").arg(QString(n % 4, u'x'));
  }
  // Every third record names a BLOB file; every fifth lacks its quantity and text.
  QStringList writeFiles(const QList<int>& rowsPerFile) {
    QStringList files;
    for (int file = 1; file <= rowsPerFile.size(); ++file) {
      QByteArray records;
      for (int n = 1; n <= rowsPerFile.at(file - 1); ++n) {
        records += "<Record A_NR=\"F" + QByteArray::number(file) + '-' + QByteArray::number(n) + '"';
        if (n % 5 != 0)
          records += " A_TEXT=\"" + text(n).toUtf8().replace("&", "&amp;") + "\" A_MENGE=\"" +
                     QByteArray::number(n) + '"';
        if (n % 3 == 0)
          records += " A_BILD.blob=\"b\\" + QByteArray::number(file) + '_' + QByteArray::number(n) + ".blob\"";
        records += ">\r\n</Record>\r\n";
      }
      files << write(QStringLiteral("ART%1.XML").arg(file), kHead + records + kTail);
    }
    return files;
  }
  std::unique_ptr<TRecordFileReader> reader(const QStringList& files, int threads, bool described = true) {
    return std::make_unique<TRecordFileReader>(
        files, folder_.path(),
        std::vector<TImportField>{{"A_NR", "A_NR", false}, {"A_MENGE", "A_MENGE", true}, {"A_TEXT", "A_TEXT", false}},
        std::vector<QByteArray>{"A_BILD.blob"}, described, threads);
  }
  QString blob(int file, int n) const { return folder_.filePath(QStringLiteral("b/%1_%2.blob").arg(file).arg(n)); }

  QTemporaryDir folder_;
};

struct OrderCase {
  const char* name;
  int threads;
  QList<int> rowsPerFile;
  // The rows of each hand-over are handed back once looked at, as the import does once it has
  // written them: the reader refills them with later records' values.
  bool handBack = false;
};
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class RecordFileReaderOrderTest : public RecordFileReaderTest, public ::testing::WithParamInterface<OrderCase> {};

// Whatever thread reads which file, the taker sees each file whole, the files in their order, each
// record in its place with its values and BLOB files, in hand-overs of at most the set size.
TEST_P(RecordFileReaderOrderTest, RowsArriveInFileAndRecordOrder) {
  const QList<int>& rowsPerFile = GetParam().rowsPerFile;
  const auto files = reader(writeFiles(rowsPerFile), GetParam().threads);
  for (int file = 1; file <= rowsPerFile.size(); ++file) {
    SCOPED_TRACE(file);
    TParsedFilePart part = files->Next();
    ASSERT_EQ(part.kind, TParsedFilePart::TKind::FileStart);
    QStringList blobs;
    for (int n = 3; n <= rowsPerFile.at(file - 1); n += 3) blobs << blob(file, n);
    EXPECT_EQ(part.blobPaths, blobs);
    int n = 0;
    for (part = files->Next(); part.kind == TParsedFilePart::TKind::Records; part = files->Next()) {
      EXPECT_LE(part.records.size(), TRecordFileReader::RowsPerHandOver);
      for (const TParsedRecord& record : part.records) {
        ++n;
        ASSERT_TRUE(record.row);
        ASSERT_EQ(record.row->FieldCount(), 3);
        EXPECT_EQ(record.row->GetField(0)->Name(), QStringLiteral("A_NR"));
        EXPECT_EQ(record.row->GetField(0)->Value(), QStringLiteral("F%1-%2").arg(file).arg(n));
        EXPECT_EQ(record.row->GetField(1)->Value(), n % 5 == 0 ? QStringLiteral("0") : QString::number(n));
        EXPECT_EQ(record.row->GetField(2)->Value(), n % 5 == 0 ? QString() : text(n));
        EXPECT_EQ(record.blobPaths, n % 3 == 0 ? QStringList{blob(file, n)} : QStringList{QString()});
      }
      if (!GetParam().handBack) continue;
      auto written = std::make_unique<TOrlRecords>();
      for (TParsedRecord& record : part.records) {
        // A row the import changed on its way is made anew.
        if (written->Count() == 1) record.row->SetValue(QStringLiteral("A_EXTRA"), QStringLiteral("1"));
        written->Add(std::move(record.row));
      }
      files->Discard(std::move(written));
    }
    EXPECT_EQ(n, rowsPerFile.at(file - 1));
    ASSERT_EQ(part.kind, TParsedFilePart::TKind::FileEnd);
  }
  EXPECT_EQ(files->Next().kind, TParsedFilePart::TKind::Done);
  EXPECT_EQ(files->Next().kind, TParsedFilePart::TKind::Done);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, RecordFileReaderOrderTest,
    ::testing::Values(OrderCase{"OneThread", 1, {300, 0, 251}},
                      // Files of one, exactly one and several hand-overs, an empty one, more than
                      // the threads can hold ahead.
                      OrderCase{"TwoThreads", 2, {1, 250, 0, 2600, 7, 251, 499, 3}},
                      OrderCase{"MoreThreadsThanFiles", 8, {600, 30, 2100}},
                      OrderCase{"ThreeThreadsManyFiles", 3, {40, 2300, 17, 0, 900, 250, 1, 1200, 5, 64, 300}},
                      OrderCase{"OneThreadRowsHandedBack", 1, {2600, 0, 251, 700}, true},
                      OrderCase{"ThreeThreadsRowsHandedBack", 3, {40, 2300, 17, 0, 900, 250, 1, 1200}, true}),
    [](const ::testing::TestParamInfo<OrderCase>& row) { return std::string(row.param.name); });

TEST_F(RecordFileReaderTest, RecordsOfAnUndescribedTableOnlyCount) {
  const auto files = reader(writeFiles({3, 260}), 2, false);
  int records = 0;
  for (TParsedFilePart part = files->Next(); part.kind != TParsedFilePart::TKind::Done; part = files->Next())
    for (const TParsedRecord& record : part.records) {
      ++records;
      EXPECT_FALSE(record.row);
    }
  EXPECT_EQ(records, 263);
}

// Rows of long texts: a hand-over ends once its values hold its bytes, so that what a thread holds
// ahead stays within HandOversAhead of them, and every record still arrives with its value.
TEST_F(RecordFileReaderTest, AHandOverOfLongRowsStaysWithinItsBytes) {
  const QString longText(40000, u'\u00fc');
  QByteArray records;
  for (int n = 1; n <= 400; ++n)
    records += "<Record A_NR=\"L" + QByteArray::number(n) + "\" A_TEXT=\"" + longText.toUtf8() + "\">\r\n</Record>\r\n";
  const auto files = reader({write(QStringLiteral("ART1.XML"), kHead + records + kTail)}, 1);
  const qint64 rowBytes = (longText.size() + 4) * qint64(sizeof(QChar));
  int rows = 0;
  for (TParsedFilePart part = files->Next(); part.kind != TParsedFilePart::TKind::Done; part = files->Next()) {
    qint64 bytes = 0;
    for (const TParsedRecord& record : part.records) {
      ++rows;
      ASSERT_TRUE(record.row);
      EXPECT_EQ(record.row->GetField(2)->Value(), longText);
      bytes += rowBytes;
    }
    EXPECT_LT(bytes, TRecordFileReader::BytesPerHandOver + rowBytes + qint64(part.records.size()) * 16);
  }
  EXPECT_EQ(rows, 400);
}

// A later file fails while an earlier one, longer than a thread holds ahead, is still being taken:
// the earlier files come whole, then the error, again on every later call.
TEST_F(RecordFileReaderTest, AnErrorOfALaterFileComesAfterTheFilesBeforeIt) {
  QStringList paths = writeFiles({3000, 20, 20});
  paths[2] = write(QStringLiteral("ART3.XML"), kHead + "<Record A_NR=\"broken\"");
  const auto files = reader(paths, 3);
  // Time for the third file to fail while the first waits for room.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int records = 0;
  int ends = 0;
  try {
    for (TParsedFilePart part = files->Next(); part.kind != TParsedFilePart::TKind::Done; part = files->Next()) {
      records += int(part.records.size());
      if (part.kind == TParsedFilePart::TKind::FileEnd) ++ends;
    }
    ADD_FAILURE() << "no error";
  } catch (const VQException& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("ART3.XML"))) << error.Message().toStdString();
  }
  EXPECT_EQ(records, 3020);
  EXPECT_EQ(ends, 2);
  EXPECT_THROW(files->Next(), VQException);
}

// A BLOB path outside the folder fails its file at its start, after the files before.
TEST_F(RecordFileReaderTest, ABlobPathOutsideTheFolderFailsItsFile) {
  QStringList paths = writeFiles({10});
  paths << write(QStringLiteral("ART2.XML"),
                 kHead + "<Record A_NR=\"x\" A_BILD.blob=\"..\\x.blob\">\r\n</Record>\r\n" + kTail);
  const auto files = reader(paths, 2);
  int ends = 0;
  try {
    for (TParsedFilePart part = files->Next(); part.kind != TParsedFilePart::TKind::Done; part = files->Next())
      if (part.kind == TParsedFilePart::TKind::FileEnd) ++ends;
    ADD_FAILURE() << "no error";
  } catch (const VQException& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("x.blob"))) << error.Message().toStdString();
  }
  EXPECT_EQ(ends, 1);
}

// The taker stops early, as a cancel does, while every thread waits for room with rows it made
// and rows handed back: the reader goes without waiting for the files' ends (a hang fails here by
// the test's time limit).
TEST_F(RecordFileReaderTest, GoesWhileEveryThreadWaitsForRoom) {
  const QStringList paths = writeFiles({3000, 3000, 3000, 3000});
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    auto files = reader(paths, threads);
    TParsedFilePart part = files->Next();
    part = files->Next();
    ASSERT_EQ(part.kind, TParsedFilePart::TKind::Records);
    auto written = std::make_unique<TOrlRecords>();
    for (TParsedRecord& record : part.records) written->Add(std::move(record.row));
    files->Discard(std::move(written));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    files.reset();
  }
}

// A reader over no files is done at once and takes rows back all the same.
TEST_F(RecordFileReaderTest, NoFilesIsDoneAtOnce) {
  const auto files = reader({}, 2);
  EXPECT_EQ(files->Next().kind, TParsedFilePart::TKind::Done);
  files->Discard(std::make_unique<TOrlRecords>());
}

// Values by the attributes' names whatever their order in the element; the first of repeated
// attributes; a name asked for twice gets its value twice.
TEST_F(RecordFileReaderTest, ValuesAreFoundByNameInAnyOrder) {
  const TXmlTableFileReader file(
      write(QStringLiteral("ART1.XML"), kHead +
                                            "<Record C=\"3\" X=\"-\" A=\"1\">\r\n</Record>\r\n"
                                            "<Record B=\"2\" A=\"1\" B=\"again\">\r\n</Record>\r\n"
                                            "<File A=\"no record\">\r\n</File>\r\n"
                                            "<Record>\r\n</Record>\r\n" +
                                            kTail));
  QStringList seen;
  file.ForEachValues("Record", {"A", "B", "C", "A"}, [&](const char* const* values) {
    QStringList row;
    for (int i = 0; i < 4; ++i) row << (values[i] == nullptr ? QStringLiteral("null") : QString::fromUtf8(values[i]));
    seen << row.join(u',');
    return true;
  });
  EXPECT_EQ(seen, (QStringList{"1,null,3,1", "1,2,null,1", "null,null,null,null"}));
}

}  // namespace
