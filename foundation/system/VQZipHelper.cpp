#include "foundation/system/VQZipHelper.h"

#include "foundation/base/VQTypes.h"
#include "foundation/system/_4Files.h"

#include <zlib.h>

#include <array>

namespace {

// The source from its position to its end.
QByteArray ReadRest(TStream& source) {
  const qint64 left = source.Size() - source.Position();
  QByteArray bytes;
  if (left <= 0) return bytes;
  bytes.resize(left);
  source.ReadBuffer(bytes.data(), left);
  return bytes;
}

void WriteBytes(TStream& dest, const QByteArray& bytes) { dest.WriteBuffer(bytes.constData(), bytes.size()); }

// First bytes from the stream's position, the position kept.
QByteArray PeekBytes(TStream& stream, int count) {
  const qint64 position = stream.Position();
  QByteArray bytes(count, '\0');
  const qint64 got = stream.Read(bytes.data(), count);
  stream.SetPosition(position);
  bytes.truncate(got < 0 ? 0 : int(got));
  return bytes;
}

// Deflates input with the given window bits (-15 raw, 31 gzip) at the default level.
QByteArray Deflate(const QByteArray& input, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EOutOfMemory(QStringLiteral("zlib: deflateInit2 failed"));
  QByteArray output(int(deflateBound(&z, uLong(input.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
  z.avail_in = uInt(input.size());
  z.next_out = reinterpret_cast<Bytef*>(output.data());
  z.avail_out = uInt(output.size());
  const int result = deflate(&z, Z_FINISH);  // deflateBound guarantees room for one call
  const auto written = z.total_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw EStreamError(QStringLiteral("zlib: deflate failed"));
  output.truncate(int(written));
  return output;
}

// Inflates the source from its position; on success the output goes to dest and the source
// stands after the consumed bytes, otherwise both are as they were.
bool InflateAttempt(TStream& source, TStream& dest, int windowBits) {
  qint64 start = -1;
  try {
    start = source.Position();
    const QByteArray input = ReadRest(source);
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) {
      source.SetPosition(start);
      return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = uInt(input.size());
    QByteArray output;
    std::array<char, 65536> chunk;
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = uInt(chunk.size());
      result = inflate(&z, Z_NO_FLUSH);
      output.append(chunk.data(), qsizetype(chunk.size() - z.avail_out));
      // Z_BUF_ERROR with all input used means the data ends too early.
    }
    const auto consumed = z.total_in;
    inflateEnd(&z);
    if (result != Z_STREAM_END) {  // Z_NEED_DICT, Z_DATA_ERROR (also a wrong checksum), truncation
      source.SetPosition(start);
      return false;
    }
    WriteBytes(dest, output);
    source.SetPosition(start + qint64(consumed));
    return true;
  } catch (...) {
    if (start >= 0) source.SetPosition(start);
    return false;
  }
}

}  // namespace

void CompressStream(TStream& source, TStream& dest, int kind) {
  if (kind < kZLibCompressionDefault || kind > kGZipCompression)
    throw EVQInvalidCompressionException(QString::fromUtf16(SInvalidCompression));
  const QByteArray input = ReadRest(source);
  if (kind == kGZipCompression) {
    WriteBytes(dest, Deflate(input, 31));
    return;
  }
  // Our own header rather than zlib's, whose level field would follow the real level: the kind
  // alone decides the header bytes.
  static constexpr std::array<char, 3> kLevelByte = {'\x9C', '\xDA', '\x01'};
  QByteArray output;
  output.append('\x78').append(kLevelByte[size_t(kind)]);
  output.append(Deflate(input, -15));
  const uLong checksum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.constData()),
                                 uInt(input.size()));
  for (int shift = 24; shift >= 0; shift -= 8) output.append(char((checksum >> shift) & 0xFF));
  WriteBytes(dest, output);
}

void CompressMemoryStream(TMemoryStream& stream, int kind) {
  TFastMemoryStream compressed;
  stream.SetPosition(0);
  CompressStream(stream, compressed, kind);
  stream.Clear();
  stream.WriteBuffer(compressed.Memory(), compressed.Size());
  stream.SetPosition(0);
}

void CompressFile(const QString& fileName, int kind) {
  if (!WideFileExists(fileName)) return;
  TMemoryStream data;
  data.LoadFromFile(fileName);
  CompressMemoryStream(data, kind);
  data.SaveToFile(fileName);  // replaces the file as a whole, never leaving half of it
}

bool IsZLibStream(TStream& stream) {
  const QByteArray head = PeekBytes(stream, 2);
  return head.size() == 2 && head[0] == '\x78' &&
         (head[1] == '\x01' || head[1] == '\x9C' || head[1] == '\xDA');
}

bool IsGZipStream(TStream& stream) { return PeekBytes(stream, 3) == QByteArray("\x1F\x8B\x08", 3); }

bool IsCompressedStream(TStream& stream) { return IsGZipStream(stream) || IsZLibStream(stream); }

bool ZLibDecompress(TStream& source, TStream& dest) { return InflateAttempt(source, dest, 15); }

bool GZipDecompress(TStream& source, TStream& dest) {
  try {
    if (!IsGZipStream(source)) return false;
  } catch (...) {
    return false;
  }
  return InflateAttempt(source, dest, 31);  // zlib checks the CRC-32 and the length of the tail
}

bool DecompressStream(TStream& source, TStream& dest, bool gzipFirst, bool& isGZip) {
  // Every attempt starts from the same position and leaves nothing behind when it fails, so a
  // failed first attempt cannot spoil the second.
  if (gzipFirst && GZipDecompress(source, dest)) {
    isGZip = true;
    return true;
  }
  if (ZLibDecompress(source, dest)) {
    isGZip = false;
    return true;
  }
  if (!gzipFirst && GZipDecompress(source, dest)) {
    isGZip = true;
    return true;
  }
  return false;
}

bool DecompressMemoryStream(TMemoryStream& stream, bool gzipFirst) {
  const qint64 position = stream.Position();
  try {
    TFastMemoryStream plain;
    bool isGZip = false;
    stream.SetPosition(0);
    if (!DecompressStream(stream, plain, gzipFirst, isGZip)) {
      stream.SetPosition(position);
      return false;
    }
    stream.Clear();
    stream.WriteBuffer(plain.Memory(), plain.Size());
    stream.SetPosition(0);
    return true;
  } catch (...) {
    stream.SetPosition(position);
    return false;
  }
}
