/*
 * Checks the compression helpers on TMemoryStream. CompressStream writes one of four kinds, 0 to
 * 3: kinds 0 to 2 are zlib streams that differ only in their header, and 3 is gzip. The
 * recognisers look from the current position without moving it. DecompressStream tries gzip or
 * zlib first and reports through isGZip which one worked. Put, Bytes and Compress move data
 * between QByteArray and streams, Samples supplies empty, short, random and repetitive inputs for
 * the round trips, and the failure cases check that damaged input leaves both streams as they
 * were.
 */
#include "foundation/system/VQZipHelper.h"

#include "foundation/base/VQTypes.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <zlib.h>

namespace {

// Copies the stream's whole content, whatever its position.
QByteArray Bytes(TMemoryStream& stream) { return QByteArray(stream.Memory(), qsizetype(stream.Size())); }

void Put(TMemoryStream& stream, const QByteArray& bytes) {
  stream.Clear();
  stream.WriteBuffer(bytes.constData(), bytes.size());
  // Rewinds so the next reader starts at the first byte.
  stream.SetPosition(0);
}

QByteArray Compress(const QByteArray& input, int kind) {
  TMemoryStream source, dest;
  Put(source, input);
  CompressStream(source, dest, kind);
  return Bytes(dest);
}

QByteArray RandomBytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  // A fixed seed keeps the random sample the same on every run, so failures repeat.
  QRandomGenerator generator(8);
  for (char& b : bytes) b = char(generator.bounded(256));
  return bytes;
}

struct Sample {
  const char* name;
  QByteArray data;
};

std::vector<Sample> Samples() {
  QByteArray repetitive;
  // 5000 lines cycling through 17 values give a large input that compresses well.
  for (int i = 0; i < 5000; ++i) repetitive += "<KEY>sValue " + QByteArray::number(i % 17) + "</KEY>\r\n";
  return {{"Empty", QByteArray()},
          {"Short", QByteArray("abc")},
          {"Random", RandomBytes(100000)},
          {"Compressible", repetitive}};
}

TEST(VQZipHelperTest, EveryKindRoundTripsWithItsHeader) {
  // Expected start of the output for kinds 0 to 3, in that order.
  const QByteArray headers[] = {QByteArray("\x78\x9C"), QByteArray("\x78\xDA"), QByteArray("\x78\x01"),
                                QByteArray("\x1F\x8B\x08")};
  for (int kind = 0; kind <= 3; ++kind) {
    for (const Sample& sample : Samples()) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << sample.name);
      const QByteArray packed = Compress(sample.data, kind);
      EXPECT_TRUE(packed.startsWith(headers[kind]));

      TMemoryStream source, dest;
      Put(source, packed);
      EXPECT_EQ(IsZLibStream(source), kind != 3);
      EXPECT_EQ(IsGZipStream(source), kind == 3);
      EXPECT_TRUE(IsCompressedStream(source));
      // Recognition left the position where it was.
      EXPECT_EQ(source.Position(), 0);
      for (const bool gzipFirst : {true, false}) {
        dest.Clear();
        source.SetPosition(0);
        // Starts with the wrong answer, so the check after decompression shows the call set it.
        bool isGZip = !(kind == 3);
        ASSERT_TRUE(DecompressStream(source, dest, gzipFirst, isGZip)) << "gzip first " << gzipFirst;
        EXPECT_EQ(isGZip, kind == 3);
        EXPECT_EQ(Bytes(dest), sample.data);
        // Decompression consumes exactly the compressed bytes.
        EXPECT_EQ(source.Position(), packed.size());
      }
    }
  }
}

TEST(VQZipHelperTest, ZLibKindsDifferOnlyInTheHeaderAndEndInBigEndianAdler32) {
  const QByteArray data("The quick brown fox jumps over the lazy dog");
  const QByteArray zero = Compress(data, 0), one = Compress(data, 1), two = Compress(data, 2);
  // Past the two header bytes, the three zlib kinds are the same byte for byte.
  EXPECT_EQ(zero.mid(2), one.mid(2));
  EXPECT_EQ(zero.mid(2), two.mid(2));
  EXPECT_EQ(zero.right(4).toHex().toUpper(), QByteArray("5BDC0FDA"));  // Adler-32 of that text
  // zlib's own inflate accepts our header and tail.
  QByteArray plain(100, '\0');
  uLongf length = uLongf(plain.size());
  // The 100-byte buffer is larger than the text, and length comes back as the number of bytes
  // written.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                       reinterpret_cast<const Bytef*>(one.constData()), uLong(one.size())),
            Z_OK);
  EXPECT_EQ(plain.left(int(length)), data);
}

TEST(VQZipHelperTest, RecognitionKnowsOnlyTheWrittenHeaders) {
  TMemoryStream stream;
  // Headers one byte off or cut short, and empty input, are all rejected.
  for (const char* head : {"\x78\x5E", "\x78", "\x1F\x8B\x09", "\x1F\x8B", ""}) {
    Put(stream, QByteArray(head));
    EXPECT_FALSE(IsCompressedStream(stream)) << QByteArray(head).toHex().constData();
  }
  // Recognition looks from the current position.
  Put(stream, QByteArray("xx\x1F\x8B\x08", 5));
  // The gzip header begins at offset 2, after two other bytes.
  stream.SetPosition(2);
  EXPECT_TRUE(IsGZipStream(stream));
  EXPECT_EQ(stream.Position(), 2);
}

TEST(VQZipHelperTest, UnknownKindRaisesAndWritesNothing) {
  TMemoryStream source, dest;
  Put(source, "data");
  // Kinds outside 0 to 3 throw before anything is written to dest.
  EXPECT_THROW(CompressStream(source, dest, 4), EVQInvalidCompressionException);
  EXPECT_THROW(CompressStream(source, dest, -1), EVQInvalidCompressionException);
  EXPECT_EQ(dest.Size(), 0);
  try {
    CompressMemoryStream(source, 4);
  } catch (const EVQInvalidCompressionException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Ungültige Kompression angegeben"));
  }
  // A rejected in-place compression leaves the stream's content intact.
  EXPECT_EQ(Bytes(source), QByteArray("data"));
}

// Damaged input of every kind: the attempt fails without moving the source or adding to dest.
TEST(VQZipHelperTest, FailedDecompressionLeavesSourceAndDestAsTheyWere) {
  const QByteArray data = Samples()[3].data;
  QByteArray badCrc = Compress(data, 3);
  // gzip ends with an 8-byte trailer, CRC-32 then length, so size minus 8 is the CRC's first byte.
  badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 0x01);  // first byte of the CRC-32
  QByteArray badAdler = Compress(data, 1);
  // Flips a bit in the last byte of the Adler-32 trailer.
  badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 0x01);
  const QByteArray truncatedZLib = Compress(data, 0).left(200);
  const QByteArray truncatedGZip = Compress(data, 3).left(200);
  // A zlib header asking for a preset dictionary (FDICT set, FCHECK valid).
  const QByteArray withDictionary("\x78\xBB\x00\x00\x00\x01\x03\x00", 8);
  const QByteArray plainText("plain text, not compressed");

  for (const QByteArray& input : {badCrc, badAdler, truncatedZLib, truncatedGZip, withDictionary, plainText}) {
    SCOPED_TRACE(input.left(4).toHex().constData());
    TMemoryStream source, dest;
    // A three-byte prefix shows that decoding starts at the position and returns there on failure.
    Put(source, "pre" + input);
    source.SetPosition(3);
    Put(dest, "kept");
    // dest is positioned at its end, so any write would grow it past "kept".
    dest.Seek(0, TSeekOrigin::soEnd);
    bool isGZip = false;
    EXPECT_FALSE(GZipDecompress(source, dest));
    EXPECT_FALSE(ZLibDecompress(source, dest));
    // Both orders of trying fail as well.
    EXPECT_FALSE(DecompressStream(source, dest, true, isGZip));
    EXPECT_FALSE(DecompressStream(source, dest, false, isGZip));
    EXPECT_EQ(source.Position(), 3);
    EXPECT_EQ(Bytes(dest), QByteArray("kept"));

    TMemoryStream memory;
    Put(memory, input);
    // The in-place form keeps the original bytes when decoding fails.
    EXPECT_FALSE(DecompressMemoryStream(memory, true));
    EXPECT_EQ(Bytes(memory), input);
  }
}

TEST(VQZipHelperTest, DecompressesFromThePositionAndStopsAfterTheMember) {
  const QByteArray packed = Compress("payload", 3);
  TMemoryStream source, dest;
  // Bytes before and after the gzip member; only the member is read.
  Put(source, "head" + packed + "tail");
  source.SetPosition(4);
  ASSERT_TRUE(GZipDecompress(source, dest));
  EXPECT_EQ(Bytes(dest), QByteArray("payload"));
  // The position stops right after the member, leaving "tail" unread.
  EXPECT_EQ(source.Position(), 4 + packed.size());
}

TEST(VQZipHelperTest, MemoryStreamHoldsExactlyTheResult) {
  TMemoryStream stream;
  Put(stream, "hi");
  CompressMemoryStream(stream, 1);
  EXPECT_GT(stream.Size(), 2);  // the compressed form of a short text is longer than the text
  // Each in-place call leaves the position at the start.
  EXPECT_EQ(stream.Position(), 0);
  ASSERT_TRUE(DecompressMemoryStream(stream, true));
  EXPECT_EQ(Bytes(stream), QByteArray("hi"));
  EXPECT_EQ(stream.Position(), 0);
}

class VQZipHelperFileTest : public testsupport::TempEnvironmentTest {};

TEST_F(VQZipHelperFileTest, CompressFileReplacesTheFileAndIgnoresMissingOnes) {
  const QByteArray text = Samples()[3].data;
  const QString path = writeFile(QStringLiteral("data/Orl.xml"), text);
  // The file is overwritten with its compressed form.
  CompressFile(path, 1);
  TMemoryStream stream;
  stream.LoadFromFile(path);
  EXPECT_TRUE(IsZLibStream(stream));
  ASSERT_TRUE(DecompressMemoryStream(stream, true));
  EXPECT_EQ(Bytes(stream), text);

  const QString missing = root() + QStringLiteral("/data/missing.xml");
  // A missing file is skipped without an exception and is not created.
  CompressFile(missing, 1);
  EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
