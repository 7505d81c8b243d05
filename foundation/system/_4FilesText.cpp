/*
 * Reads and writes text files whose encoding is told by a leading byte-order mark.
 * TUnicodeFileReader reads the mark once in Open. ReadLine then pulls fixed blocks from the stream
 * and leaves the position just after each line's end, so the next call starts there.
 * TUnicodeFileWriter settles its encoding through SetEncoding or, when appending, from
 * DetectTextEncoding on the existing file; it writes the mark once in Open and then encodes each
 * WriteLine call. The free functions reuse the mark tests and build the one-shot file writer and
 * the rotating UTF-16 log on these.
 */
#include "foundation/system/_4FilesText.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"

#include "foundation/system/_4Files.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Bytes pulled per stream read in ReadLine; an even size keeps UTF-16 units whole inside a block.
constexpr qint64 kBlockSize = 1024;

// Encodes each UTF-16 code unit as two bytes in the chosen order, with no mark; surrogate pairs
// pass as their two units. For 'A' (0x0041) little endian gives 41 00, big endian 00 41.
QByteArray utf16Bytes(const QString& text, bool bigEndian) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar c : text) {
    const char low = char(c.unicode() & 0xFF);
    const char high = char(c.unicode() >> 8);
    bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
  }
  return bytes;
}

}  // namespace

// ---- Reader ---------------------------------------------------------------------------------

TUnicodeFileReader::TUnicodeFileReader() = default;

// The UTF-8 assumption applies only when Open found no UTF-16 mark, so a UTF-16 file is never
// reread as UTF-8; a UTF-8 mark has already set utf8_.
TUnicodeFileReader::TUnicodeFileReader(const QString& fileName, bool assumeUtf8) {
  Open(fileName);
  if (assumeUtf8 && charWidth_ == 1) utf8_ = true;
}

TUnicodeFileReader::~TUnicodeFileReader() = default;

void TUnicodeFileReader::Open(const QString& fileName) {
  Close();
  // Opened read-only while other writers are kept out for as long as the stream lives.
  stream_ = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  // Every open starts as 8-bit little endian, so nothing from a previously opened file carries
  // over.
  charWidth_ = 1;
  bigEndian_ = false;
  utf8_ = HasUtf8Bom(*stream_);
  // HasUtf8Bom leaves the position after the three mark bytes on success, or at 0 otherwise, so
  // the two-byte test below reads from the file start.
  if (utf8_ || stream_->Size() < 2) return;
  unsigned char mark[2] = {};
  stream_->ReadBuffer(mark, 2);
  if (mark[0] == 0xFF && mark[1] == 0xFE) {
    charWidth_ = 2;
  } else if (mark[0] == 0xFE && mark[1] == 0xFF) {
    charWidth_ = 2;
    bigEndian_ = true;
  } else {
    // No mark: rewind so these two bytes are read again as text.
    stream_->SetPosition(0);
  }
}

void TUnicodeFileReader::Close() { stream_.reset(); }

bool TUnicodeFileReader::Eof() { return !stream_ || stream_->Position() >= stream_->Size(); }

void TUnicodeFileReader::ReadLine(QString& line) {
  QByteArray bytes;  // 8-bit files
  QString units;     // UTF-16 files
  if (stream_) {
    const qint64 size = stream_->Size();
    char block[kBlockSize];
    bool ended = false;
    while (!ended) {
      // start is where this block begins, so a line end found at offset i can reposition the
      // stream just after it; bytes read past the line end are read again by the next call.
      const qint64 start = stream_->Position();
      qint64 count = std::min(kBlockSize, size - start);
      if (count <= 0) break;
      // A UTF-16 unit never straddles two blocks; only a file's odd last byte is left over.
      if (charWidth_ == 2 && count % 2 != 0 && start + count < size) --count;
      stream_->ReadBuffer(block, count);
      if (charWidth_ == 1) {
        // Mapping comes first, so a subclass that maps a character to LF or CR changes where lines
        // end and what is dropped.
        for (qint64 i = 0; i < count; ++i) {
          const char c = MapChar8(block[i]);
          if (IsSkipChar8(c)) continue;
          if (IsLineEnd8(c)) {
            stream_->SetPosition(start + i + 1);
            ended = true;
            break;
          }
          bytes.append(c);
        }
      } else {
        // i + 1 < count leaves out a lone odd last byte; ReadBuffer has already moved past it, so
        // Eof turns true.
        for (qint64 i = 0; i + 1 < count; i += 2) {
          const uchar first = uchar(block[i]);
          const uchar second = uchar(block[i + 1]);
          // Big endian takes the first byte as the high one: 00 41 gives 0x0041, and little endian
          // reads 41 00 to the same unit.
          const char16_t unit = MapChar16(bigEndian_ ? char16_t((first << 8) | second) : char16_t((second << 8) | first));
          if (IsSkipChar16(unit)) continue;
          if (IsLineEnd16(unit)) {
            stream_->SetPosition(start + i + 2);
            ended = true;
            break;
          }
          units.append(QChar(unit));
        }
      }
    }
  }
  // 8-bit bytes are decoded once for the whole line, so a UTF-8 sequence split across two blocks
  // still decodes.
  line = charWidth_ == 2 ? units : Decode8(bytes);
  // Counts even the empty line returned at the end of the file.
  ++lineCounter_;
}

QString TUnicodeFileReader::Decode8(const QByteArray& bytes) {
  if (utf8_) {
    const QString text = Utf8ToWide(bytes);
    if (text.isEmpty() && !bytes.isEmpty()) {
      errors_.append(WideFormat(QStringLiteral("%s in Line %d: [%s]"),
                                {QStringLiteral("Error in UTF8-Coding"), lineCounter_ + 1, Cp1252ToWide(bytes)}));
      return {};
    }
    return text;
  }
  // Only codePage8_ 1 goes through the OEM-to-ANSI step; every other value decodes the bytes as
  // Windows-1252 directly.
  return Cp1252ToWide(codePage8_ == 1 ? OemToAnsi(bytes) : bytes);
}

// ---- Writer ---------------------------------------------------------------------------------

TUnicodeFileWriter::TUnicodeFileWriter(const QString& fileName, bool unicode, bool utf8, bool bigEndian, bool append)
    : bigEndian_(bigEndian), utf8_(utf8), unicode_(unicode) {
  Open(fileName, append);
}

TUnicodeFileWriter::TUnicodeFileWriter(const QString& fileName, int encoding) {
  // The encoding must be set before Open, which writes the mark from these flags.
  SetEncoding(encoding);
  Open(fileName, false);
}

void TUnicodeFileWriter::SetEncoding(int encoding) {
  switch (encoding) {
    // kEncodingUtf8 is the only setting with utf8_ and no mark, so Open writes nothing before the
    // text.
    case kEncoding8Bit: unicode_ = false, utf8_ = false, utf8Mark_ = false, bigEndian_ = false; break;
    case kEncodingUtf8: unicode_ = true, utf8_ = true, utf8Mark_ = false, bigEndian_ = false; break;
    case kEncodingUtf8Mark: unicode_ = true, utf8_ = true, utf8Mark_ = true, bigEndian_ = false; break;
    case kEncodingUtf16BE: unicode_ = true, utf8_ = false, utf8Mark_ = false, bigEndian_ = true; break;
    case kEncodingUtf16LE: unicode_ = true, utf8_ = false, utf8Mark_ = false, bigEndian_ = false; break;
    default: break;
  }
}

void TUnicodeFileWriter::SetLineBreak(const QString& lineBreak) {
  lineBreak_ = lineBreak;
  lineBreakAnsi_ = WideToCp1252(lineBreak);
}

void TUnicodeFileWriter::Open(const QString& fileName, bool append) {
  Close();
  // A bare file name is written in the current folder; there is no folder to create.
  const QString folder = WideExtractFilePath(fileName, QStringLiteral("\\"));
  if (!folder.isEmpty()) WideForceDirectories(folder);
  // The detected encoding replaces whatever the constructor set, so appended lines match the
  // file's mark; the seek to the end makes DetectTextEncoding's read position irrelevant.
  if (append && WideFileExists(fileName)) {
    stream_ = std::make_unique<TFileStream>(fileName, fmOpenReadWrite);
    SetEncoding(DetectTextEncoding(*stream_));
    stream_->Seek(0, TSeekOrigin::soEnd);
    return;
  }
  // fmCreate empties an existing file. UTF-16 gets its two-byte mark, UTF-8 gets three bytes only
  // with utf8Mark_, and 8-bit text gets nothing.
  stream_ = std::make_unique<TFileStream>(fileName, fmCreate);
  if (unicode_ && !utf8_)
    stream_->WriteBuffer(bigEndian_ ? "\xFE\xFF" : "\xFF\xFE", 2);
  else if (unicode_ && utf8Mark_)
    stream_->WriteBuffer("\xEF\xBB\xBF", 3);
}

void TUnicodeFileWriter::WriteLine(const QString& text) {
  // Writing before Open, or after Close, throws EWriteError.
  if (!stream_) throw EWriteError(QString::fromUtf16(SWriteError));
  QByteArray bytes;
  if (unicode_ && utf8_) {
    // UTF-8 uses the Windows-1252 bytes of the line break; for the default CR LF these are the
    // same bytes as in UTF-8.
    bytes = WideToUtf8(text) + lineBreakAnsi_;
  } else if (unicode_) {
    // The break is joined before encoding so it comes out in the same byte order as the text.
    bytes = utf16Bytes(text + lineBreak_, bigEndian_);
  } else {
    const QByteArray ansi = WideToCp1252(text);
    // With SetOem the ANSI bytes are converted to the OEM code page before the break is added.
    bytes = (oem_ ? AnsiToOem(ansi) : ansi) + lineBreakAnsi_;
  }
  stream_->WriteBuffer(bytes.constData(), bytes.size());
}

// ---- Free functions -------------------------------------------------------------------------

bool HasUtf8Bom(TStream& stream) {
  // Too short for a mark: returns at once without touching the position.
  if (stream.Size() < 3) return false;
  unsigned char mark[3] = {};
  // Read may return fewer than 3 bytes; a short read or a mismatch falls through to a rewind to 0,
  // not to the starting position.
  if (stream.Read(mark, 3) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return true;
  stream.SetPosition(0);
  return false;
}

int DetectTextEncoding(TStream& stream) {
  if (HasUtf8Bom(stream)) return kEncodingUtf8Mark;
  // Needed for streams shorter than 3 bytes, whose position HasUtf8Bom leaves unchanged.
  stream.SetPosition(0);
  if (stream.Size() < 2) return kEncoding8Bit;
  unsigned char mark[2] = {};
  stream.ReadBuffer(mark, 2);
  if (mark[0] == 0xFF && mark[1] == 0xFE) return kEncodingUtf16LE;
  if (mark[0] == 0xFE && mark[1] == 0xFF) return kEncodingUtf16BE;
  return kEncoding8Bit;
}

void WriteTextFile(const QString& fileName, const QString& text, int encoding) {
  // Always a new file: this constructor never appends.
  TUnicodeFileWriter writer(fileName, encoding);
  writer.WriteLine(text);
}

void AppendToLogFile(const QString& fileName, const QString& text, bool header, qint32 sizeCap, bool blankLine) {
  // Rotation example: app.log over the cap is moved to app_2.log, and a new app.log is then
  // created below.
  if (sizeCap > 0 && WideFileSize(fileName) > sizeCap) {
    const QString extension = WideExtractFileExt(fileName);
    const QString oldCopy = fileName.left(fileName.size() - extension.size()) + QStringLiteral("_2") + extension;
    if (WideFileExists(oldCopy)) WideDeleteFile(oldCopy);
    WideRenameFile(fileName, oldCopy);  // a failed move only means the log goes on growing
  }
  std::unique_ptr<TFileStream> stream;
  if (WideFileExists(fileName)) {
    // An existing log is opened exclusively and continued at its end; its mark is not checked, so
    // every entry is written as UTF-16 little endian.
    stream = std::make_unique<TFileStream>(fileName, fmOpenReadWrite | fmShareExclusive);
    stream->Seek(0, TSeekOrigin::soEnd);
  } else {
    stream = std::make_unique<TFileStream>(fileName, fmCreate);
    // Only a new file gets the FF FE mark.
    stream->WriteBuffer("\xFF\xFE", 2);
  }
  QString entry;
  // With header: the time stamp line, then a line of 40 dashes, each ended by CR LF.
  if (header)
    entry += FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), QDateTime::currentDateTime()) +
             QStringLiteral("\r\n") + QString(40, QLatin1Char('-')) + QStringLiteral("\r\n");
  entry += text + QStringLiteral("\r\n");
  if (blankLine) entry += QStringLiteral("\r\n");
  const QByteArray bytes = utf16Bytes(entry, false);
  stream->WriteBuffer(bytes.constData(), bytes.size());
}
