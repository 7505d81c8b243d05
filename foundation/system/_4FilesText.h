#pragma once
// Text files of the _4Files unit: reading line by line and writing in 8-bit text (Windows-1252),
// UTF-8 or UTF-16, told by and marked with byte-order marks, and the append-log.

#include "foundation/base/Classes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// Encoding numbers of SetEncoding, DetectTextEncoding and WriteTextFile.
enum : int {
  kEncoding8Bit = 0,         // system code page (Windows-1252), no mark
  kEncodingUtf8 = 1,         // UTF-8 without mark
  kEncodingUtf8Mark = 2,     // UTF-8 with EF BB BF
  kEncodingUtf16BE = 3,      // UTF-16 big endian, FE FF
  kEncodingUtf16LE = 4,      // UTF-16 little endian, FF FE
};

// Reads a text file line by line. The encoding comes from the byte-order mark: EF BB BF UTF-8,
// FF FE UTF-16 little endian, FE FF UTF-16 big endian, none 8-bit text. A line ends at LF; CR and
// NUL are dropped wherever they stand. A UTF-8 line that does not decode gives an empty line
// and an entry in Errors().
class TUnicodeFileReader {
 public:
  TUnicodeFileReader();
  // Opens the file; with assumeUtf8 an 8-bit file without mark is read as UTF-8 too.
  explicit TUnicodeFileReader(const QString& fileName, bool assumeUtf8 = false);
  virtual ~TUnicodeFileReader();
  TUnicodeFileReader(const TUnicodeFileReader&) = delete;
  TUnicodeFileReader& operator=(const TUnicodeFileReader&) = delete;

  // Opens a file for reading, shared with other readers only. A missing or locked file raises
  // the file stream's EFOpenError.
  void Open(const QString& fileName);
  void Close();
  // True when no file is open or everything has been read.
  bool Eof();
  // The next line; empty at the end. Every call counts as a line.
  virtual void ReadLine(QString& line);

  bool IsUnicode() const { return charWidth_ == 2; }
  bool IsUtf8() const { return utf8_; }
  bool IsBigEndian() const { return bigEndian_; }
  // The open file (none when closed); the rest of the file can be read from it.
  TStream* Stream() { return stream_.get(); }
  const QStringList& Errors() const { return errors_; }
  int LineCounter() const { return lineCounter_; }
  // How 8-bit text becomes UTF-16: 0 the system code page, 1 the OEM code page, 2 Windows-1252.
  int CodePage8() const { return codePage8_; }
  void SetCodePage8(int codePage) { codePage8_ = codePage; }

 protected:
  // What ends a line, what is dropped and how characters map; for subclasses.
  virtual bool IsLineEnd8(char c) { return c == '\n'; }
  virtual bool IsLineEnd16(char16_t c) { return c == u'\n'; }
  virtual bool IsSkipChar8(char c) { return c == '\r' || c == '\0'; }
  virtual bool IsSkipChar16(char16_t c) { return c == u'\r' || c == u'\0'; }
  virtual char MapChar8(char c) { return c; }
  virtual char16_t MapChar16(char16_t c) { return c; }

 private:
  QString Decode8(const QByteArray& bytes);

  QStringList errors_;
  int lineCounter_ = 0;
  int charWidth_ = 1;
  bool bigEndian_ = false;
  bool utf8_ = false;
  int codePage8_ = 0;
  std::unique_ptr<TFileStream> stream_;
};

// Writes a text file. Without a file given, it writes UTF-16 little endian with FF FE; lines end
// with CR LF.
class TUnicodeFileWriter {
 public:
  TUnicodeFileWriter() = default;
  // Writes with the given settings (a new UTF-8 file gets a mark); see Open for append.
  TUnicodeFileWriter(const QString& fileName, bool unicode, bool utf8, bool bigEndian, bool append);
  // Writes a new file in one of the encoding numbers.
  TUnicodeFileWriter(const QString& fileName, int encoding);
  virtual ~TUnicodeFileWriter() = default;
  TUnicodeFileWriter(const TUnicodeFileWriter&) = delete;
  TUnicodeFileWriter& operator=(const TUnicodeFileWriter&) = delete;

  // Takes the settings of an encoding number; other numbers change nothing.
  void SetEncoding(int encoding);
  void SetLineBreak(const QString& lineBreak);
  // Creates the file's folder when needed. With append and an existing file: continues the file
  // in the encoding its mark tells (8-bit when it has none). Otherwise creates the file anew
  // (emptying an existing one) and writes the mark. Failures raise the file stream's errors.
  void Open(const QString& fileName, bool append);
  void WriteLine(const QString& text);
  void Close() { stream_.reset(); }

  bool IsUnicode() const { return unicode_; }
  bool IsUtf8() const { return utf8_; }
  bool IsBigEndian() const { return bigEndian_; }
  void SetOem(bool oem) { oem_ = oem; }

 private:
  std::unique_ptr<TFileStream> stream_;
  bool bigEndian_ = false;
  bool utf8_ = false;
  bool unicode_ = true;
  bool utf8Mark_ = true;
  bool oem_ = false;
  QString lineBreak_ = QStringLiteral("\r\n");
  QByteArray lineBreakAnsi_ = "\r\n";
};

// For a stream of at least 3 bytes: reads 3 bytes from the position; true (position after them)
// when they are EF BB BF, else position 0. Shorter streams: false, position untouched.
bool HasUtf8Bom(TStream& stream);
// The encoding number the stream's mark tells; the position is after the mark (after the first
// two bytes for a stream of at least two bytes without mark, else 0).
int DetectTextEncoding(TStream& stream);
// Writes the text as one line into a new file of the encoding.
void WriteTextFile(const QString& fileName, const QString& text, int encoding);
// Appends an entry to a UTF-16 log file: a time stamp and a rule of dashes with header, the
// text, and an empty line with blankLine. A file grown beyond sizeCap bytes (when greater than
// 0) first moves to the name with "_2" before the extension, replacing an older one. The folder
// is not created; a file that cannot be opened raises.
void AppendToLogFile(const QString& fileName, const QString& text, bool header, qint32 sizeCap, bool blankLine);
