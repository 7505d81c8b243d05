/*
 * Tests the text-file layer of _4FilesText.h: TUnicodeFileReader, TUnicodeFileWriter,
 * WriteTextFile, the encoding detection on streams and AppendToLogFile. Reader checks write raw
 * bytes to a scratch file and read lines until Eof. Without a mark, the reader decodes 8-bit text
 * unless it is told to assume UTF-8. Writer checks compare exact bytes, including marks and CRLF
 * line ends. Sharing is shown with a helper process that holds the file, and log rotation with
 * files built exactly at and above a size cap.
 */
#include "foundation/system/_4FilesText.h"

#include "foundation/base/SysUtils.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace {

class TextFilesTest : public testsupport::TempEnvironmentTest {
 protected:
  // Stops at Eof, so an empty file gives no lines at all, although a single ReadLine there would
  // return one empty line.
  static QStringList readAll(TUnicodeFileReader& reader) {
    QStringList lines;
    while (!reader.Eof()) {
      QString line;
      reader.ReadLine(line);
      lines << line;
    }
    return lines;
  }
  // Always writes in.txt, replacing whatever the previous call left.
  QStringList readFile(const QByteArray& bytes, bool assumeUtf8 = false) {
    TUnicodeFileReader reader(writeFile(QStringLiteral("in.txt"), bytes), assumeUtf8);
    return readAll(reader);
  }
};

struct ReadCase {
  const char* label;
  QByteArray bytes;
  QStringList lines;
};

class ReaderBytesTest : public TextFilesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReaderBytesTest, SplitsLinesAndDropsCarriageReturnsAndNuls) {
  EXPECT_EQ(readFile(GetParam().bytes), GetParam().lines);
}

// Mark-less 8-bit text is read as Windows-1252, so 0x80 becomes the euro sign. CR and NUL are
// dropped anywhere in a line, not only at its end. An odd last byte of UTF-16 is ignored. A last
// line without a line end is still returned, but a final line end adds no empty line.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderBytesTest,
    ::testing::Values(
        ReadCase{"Utf16LittleEndian", QByteArray("\xFF\xFE" "A\0\r\0\n\0B\0", 10), {"A", "B"}},
        ReadCase{"EightBit", "A\r\nB", {"A", "B"}},
        ReadCase{"Utf16BigEndian", QByteArray("\xFE\xFF\0A\0\n\0B", 8), {"A", "B"}},
        ReadCase{"Utf8WithMark", "\xEF\xBB\xBF\xC3\xA4\nb\n", {"\u00e4", "b"}},
        ReadCase{"EightBitIsWindows1252", "\x80\xE4", {"\u20ac\u00e4"}},
        ReadCase{"CarriageReturnsAndNulsDroppedAnywhere", QByteArray("a\rb\0c\rd\n", 8), {"abcd"}},
        ReadCase{"OddLastByteOfUtf16Ignored", QByteArray("\xFF\xFE" "A\0B", 5), {"A"}},
        ReadCase{"EmptyLinesKept", "\n\nx", {"", "", "x"}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return row.param.label; });

TEST_F(TextFilesTest, EveryEncodingRoundTripsWithAndWithoutMark) {
  struct Row {
    int encoding;
    QByteArray mark;
    bool unicode;
  };
  const Row rows[] = {{kEncoding8Bit, "", false},
                      {kEncodingUtf8, "", true},
                      {kEncodingUtf8Mark, "\xEF\xBB\xBF", true},
                      {kEncodingUtf16BE, "\xFE\xFF", true},
                      {kEncodingUtf16LE, "\xFF\xFE", true}};
  for (const Row& row : rows) {
    // The 8-bit rows leave out the Cyrillic line and the emoji, which 8-bit text cannot hold.
    const QStringList lines = row.unicode
                                  ? QStringList{"Gr\u00fc\u00dfe \u20ac", "", "\u041c\u0438\u0440 \U0001F600", "end"}
                                  : QStringList{"Gr\u00fc\u00dfe \u20ac", "", "end"};
    // The writer creates the missing "enc" folder. The backslash path is then read back through
    // slashes.
    const QString path = root() + QStringLiteral("\\enc\\%1.txt").arg(row.encoding);
    {
      // The scope closes the writer before the bytes and lines are checked.
      TUnicodeFileWriter writer(path, row.encoding);
      for (const QString& line : lines) writer.WriteLine(line);
    }
    EXPECT_TRUE(contentOf(root() + QStringLiteral("/enc/%1.txt").arg(row.encoding)).startsWith(row.mark)) << row.encoding;
    // Only mark-less UTF-8 needs the assume flag. The other encodings are found by their mark, or
    // decoded as 8-bit by default.
    TUnicodeFileReader reader(path, row.encoding == kEncodingUtf8);
    EXPECT_EQ(readAll(reader), lines) << row.encoding;
    EXPECT_TRUE(reader.Errors().isEmpty());
  }
}

TEST_F(TextFilesTest, WritesTheExactBytesOfEachEncoding) {
  // Every encoding ends the line with CR LF, in the byte order of its mark.
  const std::pair<int, QByteArray> rows[] = {
      {kEncoding8Bit, "\xC4\r\n"},
      {kEncodingUtf8, "\xC3\x84\r\n"},
      {kEncodingUtf8Mark, "\xEF\xBB\xBF\xC3\x84\r\n"},
      {kEncodingUtf16BE, QByteArray("\xFE\xFF\0\xC4\0\r\0\n", 8)},
      {kEncodingUtf16LE, QByteArray("\xFF\xFE\xC4\0\r\0\n\0", 8)},
  };
  for (const auto& [encoding, bytes] : rows) {
    const QString path = root() + QStringLiteral("/w%1.txt").arg(encoding);
    WriteTextFile(path, QStringLiteral("\u00c4"), encoding);
    EXPECT_EQ(contentOf(path), bytes) << encoding;
  }
}

// A character that straddles the reader's 1024-byte blocks, and a line end right at a boundary.
TEST_F(TextFilesTest, CharactersSplitAcrossTheReadersBlocksStayWhole) {
  // 1023 ASCII bytes put the euro's three UTF-8 bytes at offsets 1023 to 1025, across the first
  // block boundary.
  const QString longUtf8 = QString(1023, QLatin1Char('x')) + QStringLiteral("\u20ac") + QString(10, QLatin1Char('y'));
  EXPECT_EQ(readFile(longUtf8.toUtf8() + "\nnext", true), (QStringList{longUtf8, "next"}));

  // After the mark, 511 units fill a block but one; the pair's high half ends the block.
  const QString longUtf16 = QString(511, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QStringLiteral("z");
  QByteArray bytes("\xFF\xFE");
  // Each unit is written by hand in little-endian order, low byte first.
  for (const QChar c : longUtf16 + QStringLiteral("\n") + QString(511, QLatin1Char('w')) + QStringLiteral("\nlast"))
    bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  EXPECT_EQ(readFile(bytes), (QStringList{longUtf16, QString(511, QLatin1Char('w')), "last"}));
}

TEST_F(TextFilesTest, BadUtf8GivesAnEmptyLineAndAnError) {
  // The broken line comes back empty and reading goes on.
  TUnicodeFileReader reader(writeFile(QStringLiteral("bad.txt"), "one\ntwo\na\xC3(\nfour"), true);
  EXPECT_TRUE(reader.IsUtf8());
  EXPECT_EQ(readAll(reader), (QStringList{"one", "two", "", "four"}));
  // The error counts lines from 1 and shows the raw bytes as 8-bit text.
  EXPECT_EQ(reader.Errors(), QStringList{"Error in UTF8-Coding in Line 3: [a\u00c3(]"});
  TUnicodeFileReader plain(root() + QStringLiteral("/bad.txt"));
  // IsUtf8 follows the constructor flag, not the content.
  EXPECT_FALSE(plain.IsUtf8());
}

TEST_F(TextFilesTest, EmptyFileIsAtItsEndAndStillCountsLines) {
  TUnicodeFileReader reader(writeFile(QStringLiteral("empty.txt"), ""));
  EXPECT_TRUE(reader.Eof());
  QString line = QStringLiteral("stale");
  // At Eof, ReadLine clears the caller's string and still counts a line.
  reader.ReadLine(line);
  EXPECT_EQ(line, QString());
  EXPECT_EQ(reader.LineCounter(), 1);
  reader.Close();
  EXPECT_TRUE(reader.Eof());
  // After Close, Eof stays true and the stream pointer is null.
  EXPECT_EQ(reader.Stream(), nullptr);
}

TEST_F(TextFilesTest, ReaderSharesWithReadersOnly) {
  EXPECT_THROW(TUnicodeFileReader(root() + QStringLiteral("/missing.txt")), EFOpenError);
  const QString path = writeFile(QStringLiteral("shared.txt"), "x");
  TUnicodeFileReader reader(path);
  // Two readers can share the file, but a writer cannot open it while they do.
  TUnicodeFileReader secondReader(path);
  EXPECT_THROW(TUnicodeFileWriter(path, kEncodingUtf16LE), EFCreateError);

  testsupport::HelperProcess holder({QStringLiteral("hold"), path, QStringLiteral("write"), QStringLiteral("exclusive")});
  // The helper reports the failure with the number that LastErrorTextShort shows as 20000020 for
  // kErrorSharingViolation, printed here in decimal.
  EXPECT_EQ(holder.readLine(), QStringLiteral("failed %1").arg(0x20000020));
  reader.Close();
  secondReader.Close();
  testsupport::HelperProcess writer({QStringLiteral("hold"), path, QStringLiteral("write"), QStringLiteral("exclusive")});
  ASSERT_EQ(writer.readLine(), QStringLiteral("held"));
  // Once the helper holds the file exclusively, a reader fails to open it.
  EXPECT_THROW(TUnicodeFileReader{path}, EFOpenError);
}

TEST_F(TextFilesTest, AppendingContinuesInTheEncodingTheFileHas) {
  const QString plain = writeFile(QStringLiteral("plain.txt"), "old\r\n");
  {
    // With these flags an existing file is appended in its own encoding: the 8-bit file gets 0xE4
    // for "ä".
    TUnicodeFileWriter writer(plain, true, false, false, true);
    EXPECT_FALSE(writer.IsUnicode());
    writer.WriteLine(QStringLiteral("\u00e4"));
  }
  EXPECT_EQ(contentOf(plain), QByteArray("old\r\n\xE4\r\n"));

  const QString big = root() + QStringLiteral("/big.txt");
  WriteTextFile(big, QStringLiteral("a"), kEncodingUtf16BE);
  {
    // The UTF-16BE file keeps its byte order and gets no second mark. SetLineBreak changes only
    // the lines written after it, so "a" keeps CRLF while "b" ends in LF.
    TUnicodeFileWriter writer(big, true, false, false, true);
    writer.SetLineBreak(QStringLiteral("\n"));
    writer.WriteLine(QStringLiteral("b"));
  }
  EXPECT_EQ(contentOf(big), QByteArray("\xFE\xFF\0a\0\r\0\n\0b\0\n", 12));

  const QString fresh = root() + QStringLiteral("/new/sub/f.txt");
  // With these flags a file under missing folders is created together with the folders and starts
  // with a UTF-8 mark.
  TUnicodeFileWriter(fresh, true, true, false, true).WriteLine(QStringLiteral("x"));
  EXPECT_EQ(contentOf(fresh), QByteArray("\xEF\xBB\xBFx\r\n"));
}

TEST(DetectTextEncoding, ReadsTheMarkAndLeavesThePositionBehindIt) {
  struct Row {
    QByteArray bytes;
    int encoding;
    qint64 position;
    bool utf8Mark;
  };
  // Two bytes are read whenever at least two exist and stay consumed if they form no mark, so "AB"
  // and "ABC" leave the position at 2. Shorter input leaves it at 0. A lone "\xEF\xBB" is 8-bit at
  // 2, and a full UTF-8 mark leaves 3.
  const Row rows[] = {{"", kEncoding8Bit, 0, false},
                      {"A", kEncoding8Bit, 0, false},
                      {"AB", kEncoding8Bit, 2, false},
                      {"ABC", kEncoding8Bit, 2, false},
                      {"\xEF\xBB\xBF", kEncodingUtf8Mark, 3, true},
                      {"\xEF\xBB", kEncoding8Bit, 2, false},
                      {"\xFF\xFE", kEncodingUtf16LE, 2, false},
                      {"\xFE\xFF\x00\x41", kEncodingUtf16BE, 2, false}};
  for (const Row& row : rows) {
    TMemoryStream stream;
    stream.WriteBuffer(row.bytes.constData(), row.bytes.size());
    stream.SetPosition(0);
    EXPECT_EQ(DetectTextEncoding(stream), row.encoding) << row.bytes.toHex().constData();
    EXPECT_EQ(stream.Position(), row.position) << row.bytes.toHex().constData();
    stream.SetPosition(0);
    // HasUtf8Bom consumes the mark only when present; otherwise the position returns to 0.
    EXPECT_EQ(HasUtf8Bom(stream), row.utf8Mark);
    EXPECT_EQ(stream.Position(), row.utf8Mark ? 3 : 0);
  }
}

class AppendToLogFileTest : public TextFilesTest {
 protected:
  // Encodes little-endian without a mark, matching the log's body after its mark.
  static QByteArray utf16(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
  }
};

TEST_F(AppendToLogFileTest, WritesUtf16EntriesWithHeader) {
  const QString log = root() + QStringLiteral("\\ZMBFail.log");
  // The first call writes the mark, a timestamp line and forty dashes before its entry.
  AppendToLogFile(log, QStringLiteral("Fehler \u00e4"), true, 0, true);
  AppendToLogFile(log, QStringLiteral("second"), false, 0, false);
  const QByteArray bytes = contentOf(root() + QStringLiteral("/ZMBFail.log"));
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  QString text;
  // Decodes the little-endian pairs that follow the two mark bytes.
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) text += QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n-{40}\r\n"
                                                "Fehler \u00e4\r\n\r\nsecond\r\n$"))
                  .match(text)
                  .hasMatch())
      << qPrintable(text);
  // A missing folder is not created; the append raises EFCreateError.
  EXPECT_THROW(AppendToLogFile(root() + QStringLiteral("/no/folder/x.log"), QStringLiteral("x"), false, 0, false),
               EFCreateError);
}

TEST_F(AppendToLogFileTest, MovesAFileAboveTheCapToTheSecondName) {
  constexpr qint32 kCap = 1048576;
  const QByteArray atCap = "\xFF\xFE" + QByteArray(kCap - 2, 'a');
  const QString log = writeFile(QStringLiteral("java.log"), atCap);
  const QString old = root() + QStringLiteral("/java_2.log");

  // The cap is exclusive: a file of exactly 1048576 bytes is kept and appended to.
  AppendToLogFile(log, QStringLiteral("1"), false, kCap, false);  // exactly at the cap: stays
  EXPECT_FALSE(QFile::exists(old));
  EXPECT_EQ(contentOf(log), atCap + utf16(QStringLiteral("1\r\n")));

  // The file is now above the cap, so it moves to "java_2.log" and a fresh file starts with the
  // mark.
  AppendToLogFile(log, QStringLiteral("2"), false, kCap, false);  // above the cap: moves
  EXPECT_EQ(contentOf(old), atCap + utf16(QStringLiteral("1\r\n")));
  EXPECT_EQ(contentOf(log), "\xFF\xFE" + utf16(QStringLiteral("2\r\n")));

  writeFile(QStringLiteral("java.log"), QByteArray(kCap + 1, 'b'));
  AppendToLogFile(log, QStringLiteral("3"), false, kCap, false);  // a second move replaces the old copy
  EXPECT_EQ(contentOf(old), QByteArray(kCap + 1, 'b'));
  EXPECT_EQ(contentOf(log), "\xFF\xFE" + utf16(QStringLiteral("3\r\n")));

  // A name without an extension gets "_2" appended, and 5 bytes over a cap of 4 already move.
  const QString bare = writeFile(QStringLiteral("trace"), "12345");
  AppendToLogFile(bare, QStringLiteral("x"), false, 4, false);
  EXPECT_EQ(contentOf(root() + QStringLiteral("/trace_2")), QByteArray("12345"));
}

}  // namespace
