/*
 * Tests that exporting a table writes numbered data files such as ART1.XML and an index ART.XML
 * that lists them. The tests also check that values are escaped so that an independent XML parser,
 * pugixml, reads them back unchanged, and that BLOBs go into separate files with twelve-digit
 * names. Further cases cover row-count mismatches, filters, cancel and missing tables. The
 * fixture's exportTable runs one export and keeps the messages, every progress call and the
 * written files; recordsOf parses a data file, and hideFromReading makes the database skip a row
 * so that fewer rows are read than counted. The last suite checks how XmlBlobSubFolder maps a BLOB
 * number to nested subfolders.
 */
#include "database/exchange/OrlDbsXMLExport.h"

#include "database/exchange/OrlDbsXMLFiles.h"
#include "foundation/ui/VQDialogs.h"

#include "tests/database/exchange/ExchangeTestSupport.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace {

using testsupport::ExchangeTest;

// Each data and index file starts with kHead and ends with kTail, so the data file of an empty
// table is exactly the two joined.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
const QByteArray kTail = "</KORVANE>\r\n";

// The index holds one such element for each data file, in file order.
QByteArray fileElement(const char* name) { return QByteArray("<File Name=\"") + name + "\">\r\n</File>\r\n"; }

class TExportTableToXMLTest : public ExchangeTest {
 protected:
  // Exports with the settings; the messages and every progress call are kept.
  void exportTable(const QString& table, bool blobFolders = false, const TExportFilterRecordEvent& filter = {},
                   int cancelAfterRows = -1) {
    TExportTableToXMLClass exporter(dbs_, folder_);
    exporter.BlobFolders = blobFolders;
    exporter.WarningPrefix = warningPrefix_;
    exporter.OnFilterRecord = filter;
    // Position -1 or a maximum of -1 marks the "saving" announcements (see "0/-1" below); only row
    // progress with a known maximum can trigger the cancel.
    exporter.OnProgress = [&](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
      progress_ << QStringLiteral("%1/%2 %3").arg(position).arg(maximum).arg(text);
      if (maximum >= 0 && position == cancelAfterRows) cancel = true;
    };
    exporter.ExportTable(table, &messages_);
    // WrittenFiles lists the data files before the index, as the first test shows.
    written_ = exporter.WrittenFiles;
  }
  // The attribute values of every Record of a data file, resolved by an XML parser of its own.
  QList<QMap<QString, QString>> recordsOf(const QString& name) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(exportPath(name).toUtf8().constData()));
    QList<QMap<QString, QString>> records;
    for (const pugi::xml_node record : document.document_element().children("Record")) {
      QMap<QString, QString> values;
      for (const pugi::xml_attribute attribute : record.attributes())
        values.insert(QString::fromUtf8(attribute.name()), QString::fromUtf8(attribute.value()));
      records << values;
    }
    return records;
  }

  // The database leaves the ART row out of every reading, so fewer rows are read than counted.
  void hideFromReading(const QString& key) {
    // The callback runs on every reading of the table, so the row is left out of each query, not
    // only the first.
    dbs_.SetOnFilterRecord([key](IOrlDbsNat* sender, const QString&, DbQuery* query, bool& skip) {
      QString value;
      sender->GetFieldValueByName(query, QStringLiteral("A_NR"), value);
      skip = value == key;
    });
  }

  bool warningPrefix_ = false;
  QStringList messages_;
  QStringList progress_;
  QStringList written_;
};

TEST_F(TExportTableToXMLTest, EmptyTableGivesAnEmptyDataFileAndAnIndexNamingIt) {
  exportTable(QStringLiteral("ART"));
  // An empty table still gets ART1.XML, and the index names it.
  EXPECT_EQ(exportedFiles(), (QStringList{"ART.XML", "ART1.XML"}));
  EXPECT_EQ(contentOf(exportPath("ART1.XML")), kHead + kTail);
  EXPECT_EQ(contentOf(exportPath("ART.XML")), kHead + fileElement("ART1.XML") + kTail);
  EXPECT_EQ(written_, (QStringList{exportPath("ART1.XML"), exportPath("ART.XML")}));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(TExportTableToXMLTest, TenThousandRowsFillOneFileAndLeaveTheNextEmpty) {
  fillArt(10000);
  exportTable(QStringLiteral("ART"));
  // 10,000 rows fill ART1.XML, and ART2.XML is still written empty and listed in the index after
  // it.
  EXPECT_EQ(exportedFiles(), (QStringList{"ART.XML", "ART1.XML", "ART2.XML"}));
  EXPECT_EQ(contentOf(exportPath("ART2.XML")), kHead + kTail);
  EXPECT_EQ(contentOf(exportPath("ART.XML")), kHead + fileElement("ART1.XML") + fileElement("ART2.XML") + kTail);
  const QByteArray first = contentOf(exportPath("ART1.XML"));
  EXPECT_TRUE(first.startsWith(kHead + "<Record A_NR=\"K00000\" A_MENGE=\"0\" A_TEXT=\"Text 0\""))
      << first.left(200).toStdString();
  EXPECT_TRUE(first.endsWith("A_TEXT=\"Text 9999\"" + first.mid(first.lastIndexOf("A_TEXT=\"Text 9999\"") + 18)));
  EXPECT_EQ(first.count("<Record "), 10000);
  EXPECT_EQ(first.count(">\r\n</Record>\r\n"), 10000);
  // Saving is announced per file, the index last.
  EXPECT_EQ(progress_.filter(QStringLiteral("0/-1")),
            (QStringList{"0/-1 Datei \"ART1.XML\" wird gespeichert", "0/-1 Datei \"ART2.XML\" wird gespeichert",
                         "0/-1 Datei \"ART.XML\" wird gespeichert"}));
  // The final row count is formatted with '.' as the thousands separator, giving "10.000".
  EXPECT_TRUE(progress_.contains(QStringLiteral("10000/10000 10.000 Datensätze wurden verarbeitet")));
}

TEST_F(TExportTableToXMLTest, ValuesAreEscapedOnceAndReadBackUnchanged) {
  const QString value = QStringLiteral("a&b\"c\nd\te<f>'g\r &amp; &#x0A; ") + QString::fromUtf16(u"\U0001F600") +
                        QStringLiteral(" end\n");
  insert(QStringLiteral("ART"), {"A_NR", "A_TEXT"}, {"K1", value});
  insert(QStringLiteral("ART"), {"A_NR", "A_TEXT"},
         {"K2", QStringLiteral("x") + QChar(0x01) + QChar(0x1F) + QChar(0xFFFE) + QChar(0xFFFF) + u'y'});
  exportTable(QStringLiteral("ART"));
  const QByteArray bytes = contentOf(exportPath("ART1.XML"));
  // &, ", newline, tab, <, >, ' and CR each become an entity. The literal "&amp;" already in the
  // value is escaped again to "&amp;amp;", which proves a single escaping pass, and the emoji is
  // written as its four UTF-8 bytes.
  EXPECT_TRUE(bytes.contains("A_TEXT=\"a&amp;b&quot;c&#x0A;d&#x09;e&lt;f&gt;&apos;g&#x0D; &amp;amp; &amp;#x0A; "
                             "\xF0\x9F\x98\x80 end&#x0A;\""))
      << bytes.toStdString();
  // The control characters 0x01 and 0x1F and the units FFFE and FFFF each come out as the same two
  // bytes C2 BF.
  EXPECT_TRUE(bytes.contains("A_TEXT=\"x\xC2\xBF\xC2\xBFy\"")) << bytes.toStdString();
  const auto records = recordsOf(QStringLiteral("ART1.XML"));
  ASSERT_EQ(records.size(), 2);
  // Only K1 is read back, because K2's characters were replaced on the way out.
  EXPECT_EQ(records.at(0).value(QStringLiteral("A_TEXT")), value);
}

TEST_F(TExportTableToXMLTest, FilteredRowsCountAsReadAndRaiseNoMessage) {
  fillArt(100);
  exportTable(QStringLiteral("ART"), false, [](const QString&, const TOrlRecord& row, bool& include) {
    include = !QStringList{"K00010", "K00020", "K00030"}.contains(row.FieldByName(QStringLiteral("A_NR"))->Value());
  });
  // 100 rows minus the three the filter excludes leaves 97; a filtered row still counts as read,
  // so no count-mismatch message arises.
  EXPECT_EQ(recordsOf(QStringLiteral("ART1.XML")).size(), 97);
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(QFile::exists(exportPath("ART.XML")));
}

TEST_F(TExportTableToXMLTest, RowsTheDatabaseLeavesOutAreReportedWithTheWarningPrefix) {
  fillArt(5);
  hideFromReading(QStringLiteral("K00002"));
  warningPrefix_ = true;
  exportTable(QStringLiteral("ART"));
  // The table counts 5 rows but only 4 are exported; WarningPrefix puts "[W] " before the message,
  // and the index is still written.
  EXPECT_EQ(messages_,
            QStringList{"[W] Die Tabelle ART enthält 5 Datensätze. Es wurden aber 4 Datensätze exportiert."});
  EXPECT_TRUE(QFile::exists(exportPath("ART.XML")));
}

// Asked about the mismatch, Cancel stops the table before its index file, Ignore goes on.
TEST_F(TExportTableToXMLTest, CountMismatchAskedAboutStopsOnCancel) {
  fillArt(5);
  hideFromReading(QStringLiteral("K00002"));
  testsupport::ScriptedDialogService dialogs;
  for (const TMsgDlgBtn answer : {mbCancel, mbIgnore}) {
    // Each pass starts from an empty export folder so that the ART.XML check sees only this pass.
    QDir(folder_).removeRecursively();
    dialogs.answerNextMessage(MsgDlgButtonResult(answer));
    TExportTableToXMLClass exporter(dbs_, folder_);
    exporter.AskOnCountMismatch = true;
    if (answer == mbCancel)
      EXPECT_THROW(exporter.ExportTable(QStringLiteral("ART"), nullptr), EAbort);
    else
      exporter.ExportTable(QStringLiteral("ART"), nullptr);
    // On Cancel, ExportTable throws EAbort after the data file but before the index; on Ignore,
    // the index is written. Both passes leave the 4 rows in ART1.XML.
    EXPECT_EQ(QFile::exists(exportPath("ART.XML")), answer == mbIgnore);
    EXPECT_EQ(recordsOf(QStringLiteral("ART1.XML")).size(), 4);
  }
  EXPECT_EQ(dialogs.messageTexts().size(), 2);
  EXPECT_TRUE(dialogs.messageTexts().value(0).contains(QStringLiteral("Die Tabelle ART enthält 5 Datensätze")));
}

TEST_F(TExportTableToXMLTest, CancelKeepsTheDataFilesAndWritesNoIndex) {
  fillArt(30);
  exportTable(QStringLiteral("ART"), false, {}, 10);
  // Cancelling at row 10 leaves ART1.XML with those 10 rows, writes no index and adds no message.
  EXPECT_EQ(exportedFiles(), QStringList{"ART1.XML"});
  EXPECT_EQ(recordsOf(QStringLiteral("ART1.XML")).size(), 10);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(TExportTableToXMLTest, MissingTableWritesNothing) {
  exportTable(QStringLiteral("NOSUCH"));
  EXPECT_TRUE(exportedFiles().isEmpty());
  EXPECT_TRUE(messages_.isEmpty());
  // A missing table makes no progress call at all.
  EXPECT_TRUE(progress_.isEmpty());
}

TEST_F(TExportTableToXMLTest, BlobsGoIntoFilesNamedByTheRecordAndNullHasNoAttribute) {
  insert(QStringLiteral("PIC"), {"P_ID"}, {"1"});
  insert(QStringLiteral("PIC"), {"P_ID"}, {"2"});
  // The explicit length 12 is needed because the data begins with a NUL byte: three bytes, a
  // space, "binary", then CR LF.
  const QByteArray bytes("\x00\x01\xFF binary\r\n", 12);
  writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"), QStringLiteral("P_DATA"), bytes);
  ASSERT_EQ(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"), QStringLiteral("P_DATA")), bytes);
  exportTable(QStringLiteral("PIC"));
  const auto records = recordsOf(QStringLiteral("PIC1.XML"));
  ASSERT_EQ(records.size(), 2);
  // The attribute is the field name plus ".blob", and its value is the BLOB file's path relative
  // to the export folder.
  const QString name = records.at(0).value(QStringLiteral("P_DATA.blob"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{12}\\.blob$")).match(name).hasMatch()) << name.toStdString();
  EXPECT_EQ(contentOf(exportPath(name)), bytes);
  // The row without BLOB data carries neither the ".blob" attribute nor the plain field name.
  EXPECT_FALSE(records.at(1).contains(QStringLiteral("P_DATA.blob")));
  EXPECT_FALSE(records.at(1).contains(QStringLiteral("P_DATA")));
  EXPECT_TRUE(written_.contains(exportPath(name)));
}

// 1,000 BLOBs: with folders the 1,000th goes one level down, without it lies beside the first.
TEST_F(TExportTableToXMLTest, BlobFoldersHoldAtMostAThousandFilesPerLevel) {
  for (const bool folders : {true, false}) {
    SCOPED_TRACE(folders ? "folders" : "flat");
    QDir(folder_).removeRecursively();
    dbs_.DeleteAllRecords(QStringLiteral("PIC"));
    for (int i = 1; i <= 1000; ++i) {
      insert(QStringLiteral("PIC"), {"P_ID"}, {QString::number(i)});
      writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QString::number(i), QStringLiteral("P_DATA"),
                "blob " + QByteArray::number(i));
    }
    exportTable(QStringLiteral("PIC"), folders);
    const auto records = recordsOf(QStringLiteral("PIC1.XML"));
    ASSERT_EQ(records.size(), 1000);
    QStringList paths;
    for (const auto& record : records) {
      const QString path = record.value(QStringLiteral("P_DATA.blob"));
      paths << path;
      // The stored paths use '\' as the separator; it is turned into '/' to open the file here.
      EXPECT_EQ(contentOf(exportPath(QString(path).replace(u'\\', u'/'))),
                "blob " + record.value(QStringLiteral("P_ID")).toUtf8());
    }
    const QString prefix = folders ? QStringLiteral("Blobs\\PIC\\") : QString();
    const QRegularExpression digits(QStringLiteral("^[0-9]{12}\\.blob$"));
    for (int i = 0; i < 999; ++i) {
      ASSERT_TRUE(paths.at(i).startsWith(prefix)) << paths.at(i).toStdString();
      EXPECT_TRUE(digits.match(paths.at(i).mid(prefix.size())).hasMatch()) << paths.at(i).toStdString();
    }
    // With folders, the 1000th BLOB goes to "Blobs\PIC\01\", a prefix of 5+1+3+1+2+1 = 13
    // characters; without folders it has no prefix.
    EXPECT_TRUE(paths.at(999).startsWith(folders ? QStringLiteral("Blobs\\PIC\\01\\") : QString()));
    EXPECT_TRUE(digits.match(paths.at(999).mid(folders ? 13 : 0)).hasMatch()) << paths.at(999).toStdString();
  }
}

// The expected folder uses '/' between levels, unlike the '\' in the exported paths.
struct SubFolderCase {
  const char* name;
  int number;
  const char* folder;
};

class XmlBlobSubFolderTest : public ::testing::TestWithParam<SubFolderCase> {};

TEST_P(XmlBlobSubFolderTest, OneLevelPerHexPairOfTheThousands) {
  EXPECT_EQ(XmlBlobSubFolder(GetParam().number), QString::fromLatin1(GetParam().folder));
}

// The number divided by 1000 is written in hex, two digits per level: 1000 gives 1, "01"; 16000
// gives 16 = 0x10, "10"; 255999 gives 255, "FF"; 256000 gives 0x100, "01/00"; 4096000 gives
// 0x1000, "10/00". Numbers below 1000 give no folder.
INSTANTIATE_TEST_SUITE_P(Numbers, XmlBlobSubFolderTest,
                         ::testing::Values(SubFolderCase{"First", 1, ""}, SubFolderCase{"LastFlat", 999, ""},
                                           SubFolderCase{"Thousand", 1000, "01"},
                                           SubFolderCase{"Sixteen", 16000, "10"},
                                           SubFolderCase{"TwoFiveFive", 255999, "FF"},
                                           SubFolderCase{"TwoLevels", 256000, "01/00"},
                                           SubFolderCase{"FourDigits", 4096000, "10/00"}),
                         [](const ::testing::TestParamInfo<SubFolderCase>& row) { return std::string(row.param.name); });

}  // namespace
