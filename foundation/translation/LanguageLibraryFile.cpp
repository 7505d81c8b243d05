/*
 * Reads and writes the language-library text format. The format is a magic first line, an optional
 * version block between marker lines, Name=value header lines, one empty line, then lines of
 * number, TAB and text. readLines loads the whole file and checks the magic line.
 * ReadLanguageLibrary walks the remaining lines in two phases, switched by the first empty line.
 * WriteLanguageLibrary emits the same order and hands the bytes to platform::replaceFile in one
 * call. Values pass through EscapeLanguageText and UnescapeLanguageText so that TAB, CR and LF
 * inside a text cannot split a line or a column.
 */
#include "foundation/translation/LanguageLibraryFile.h"

#include "foundation/base/Classes.h"
#include "foundation/base/SysUtils.h"
#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/SharedFile.h"
#include "platform/VersionResource.h"


#include <cerrno>

namespace {

// Header names shared by reader and writer; renaming one changes the file format on both sides.
const QString kAuthor = QStringLiteral("Author");
const QString kDescription = QStringLiteral("Description");
const QString kCode = QStringLiteral("SPK");
const QString kFullName = QStringLiteral("FullName");
const QString kLanguageId = QStringLiteral("SpkId");
const QString kMaxEntry = QStringLiteral("MaxEntry");
const QByteArray kVersionBegin = "ORL-VERSIONINFO";
const QByteArray kVersionEnd = "END-ORL-VERSIONINFO";
const QString kFlag = QStringLiteral("Flag");

// Base 10 only; on failure the target is left untouched, so a malformed number keeps the 0 of
// freshly reset data.
bool parseInt(const QString& text, int& value) {
  bool ok = false;
  const int parsed = text.toInt(&ok, 10);
  if (ok) value = parsed;
  return ok;
}

// Splits the file's bytes into lines, accepting LF and CR LF.
QList<QByteArray> splitLines(const QByteArray& bytes) {
  // Example: "a\r\nb\n" splits to "a\r", "b", "" and becomes "a", "b"; an empty file becomes an
  // empty list and fails the magic check.
  QList<QByteArray> lines = bytes.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool readLines(const QString& path, QList<QByteArray>& lines) {
  QByteArray bytes;
  try {
    // The file is held against writers while it is read whole; a short read counts as a failure
    // with EIO.
    TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
    bytes.resize(stream.Size());
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size()) return platform::failWith(EIO);
  } catch (const EStreamError&) {
    return false;  // the file layer recorded why
  }
  lines = splitLines(bytes);
  // A file, but not of our format: as loading a foreign file as a library.
  if (lines.isEmpty() || lines.first() != kLanguageLibraryMagic) return platform::failWith(ENOEXEC);
  return true;
}

}  // namespace

const QStringList& RequiredLanguageLibraryFields() {
  static const QStringList fields{kAuthor, kDescription, kCode, kFullName, kLanguageId, kMaxEntry};
  return fields;
}

// The backslash is escaped too, so the mapping can be undone: the two characters backslash and n
// become "\\n" and read back as themselves, not as a line feed.
QString EscapeLanguageText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      default: out += c;
    }
  }
  return out;
}

QString UnescapeLanguageText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A backslash as the last character has nothing to escape and is kept: "ab\" stays "ab\".
    if (c != u'\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const QChar next = text.at(++i);
    switch (next.unicode()) {
      case 't': out += u'\t'; break;
      case 'r': out += u'\r'; break;
      case 'n': out += u'\n'; break;
      // Example: "\x" becomes "x", so the backslash of an unknown escape is dropped.
      default: out += next;  // "\\" and any unknown escape keep the character
    }
  }
  return out;
}

bool ReadLanguageLibrary(const QString& path, TLanguageLibraryData& data) {
  QList<QByteArray> lines;
  if (!readLines(path, lines)) return false;
  // Reset only after readLines succeeded, so a file that cannot be read leaves the caller's data
  // unchanged.
  data = TLanguageLibraryData();
  QStringList present;
  bool inTexts = false;
  // Starts at 1 to skip the magic line that readLines already checked.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (!inTexts && lines.at(i) == kVersionBegin) {
      // The file version, in the block every versioned file of the system carries.
      const qsizetype end = lines.indexOf(kVersionEnd, i);
      if (end < 0) break;
      if (const auto block = platform::parseVersionResource(lines.mid(i, end - i + 1).join('\n')))
        data.version = block->value(QStringLiteral("FileVersion"));
      // Jumps to the end marker; the loop's ++i then resumes after the block.
      i = end;
      continue;
    }
    const QString line = QString::fromUtf8(lines.at(i));
    if (!inTexts) {
      // The first empty line ends the header for good; later Name=value lines are read as text
      // lines and skipped.
      if (line.isEmpty()) {
        inTexts = true;
        continue;
      }
      const qsizetype eq = line.indexOf(u'=');
      // A line without '=' or with an empty name is ignored; the split is at the first '=', so
      // values may contain '='.
      if (eq <= 0) continue;
      const QString name = line.left(eq);
      const QString value = UnescapeLanguageText(line.mid(eq + 1));
      bool ok = true;
      if (name == kAuthor) data.author = value;
      else if (name == kDescription) data.description = value;
      else if (name == kCode) data.code = value;
      else if (name == kFullName) data.fullName = value;
      else if (name == kLanguageId) ok = parseInt(value, data.languageId);
      else if (name == kMaxEntry) ok = parseInt(value, data.maxEntry) && data.maxEntry >= 0;
      else if (name == kFlag) data.flagPng = QByteArray::fromBase64(value.toLatin1());
      // Unknown names are recorded too, which does no harm because only required names are
      // checked; for a repeated name the last value wins.
      if (ok) present << name;
      continue;
    }
    const qsizetype tab = line.indexOf(u'\t');
    int number = 0;
    // Example: "12\tHello\\tWorld" stores "Hello<TAB>World" at 12; "0\tx", "\tx" and "a\tx" are
    // skipped, and a repeated number replaces the earlier text.
    if (tab <= 0 || !parseInt(line.left(tab), number) || number < 1) continue;
    data.texts.insert(number, UnescapeLanguageText(line.mid(tab + 1)));
  }
  // Lists the missing fields in the order of RequiredLanguageLibraryFields.
  for (const QString& field : RequiredLanguageLibraryFields())
    if (!present.contains(field)) data.missingFields << field;
  return true;
}

void WriteLanguageLibrary(const QString& path, const TLanguageLibraryData& data) {
  QByteArray out;
  const auto field = [&out](const QString& name, const QString& value) {
    out += (name + u'=' + EscapeLanguageText(value)).toUtf8() + '\n';
  };
  out += QByteArray(kLanguageLibraryMagic) + '\n';
  // The version block is written right after the magic line, where the reader accepts it, and only
  // when a version exists.
  if (!data.version.isEmpty()) {
    platform::VersionResource block;
    block.setValue(QStringLiteral("FileVersion"), data.version);
    block.setValue(QStringLiteral("FileDescription"), data.description);
    block.setValue(QStringLiteral("ProductName"), QStringLiteral("Korvane Installer"));
    out += platform::formatVersionResource(block);
  }
  field(kAuthor, data.author);
  field(kDescription, data.description);
  field(kCode, data.code);
  field(kFullName, data.fullName);
  // The numeric fields are always written, so a written file reads back with neither listed as
  // missing.
  field(kLanguageId, QString::number(data.languageId));
  field(kMaxEntry, QString::number(data.maxEntry));
  if (!data.flagPng.isEmpty()) field(kFlag, QString::fromLatin1(data.flagPng.toBase64()));
  // This empty line switches the reader from header fields to texts; without it every text would
  // be skipped as a malformed header line.
  out += '\n';
  // QMap iterates in ascending key order, so texts are written sorted by number.
  for (auto it = data.texts.cbegin(); it != data.texts.cend(); ++it)
    out += (QString::number(it.key()) + u'\t' + EscapeLanguageText(it.value())).toUtf8() + '\n';

  // On failure the message carries the path and the platform's last error description.
  if (!platform::replaceFile(path, out, 0644))
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, platform::lastError().description()));
}
