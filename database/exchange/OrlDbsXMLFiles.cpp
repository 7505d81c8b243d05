/*
 * Names, locates and lists the files of a table's XML exchange folder, and writes and reads those
 * XML files. The writer collects each element's bytes in one heap buffer. It writes that buffer to
 * the file once it passes 1 MB at the end of an element, and again in Close, which first appends
 * the root's end tag. The reader loads the whole file into a byte array and parses it in place
 * with pugixml, so every name and value it hands to visitors points into that array.
 * ListExchangeFilesOf uses both: it reads each matching data file and resolves its ".blob"
 * attributes through ResolveExchangePath, which refuses any path that would leave the folder.
 */
#include "database/exchange/OrlDbsXMLFiles.h"

#include "foundation/base/_4XML.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include <pugixml.hpp>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
constexpr char kRootEnd[] = "</KORVANE>\r\n";
// The buffer goes to the file when it grows beyond this.
constexpr qsizetype kFlushSize = 1 << 20;

// Raised for an empty, absolute, drive-letter or ".." path; the message quotes the path as it was
// given, before its separators were changed.
[[noreturn]] void RaiseRefusedPath(const QString& path) {
  throw VQException(QStringLiteral("Der Pfad \"%1\" liegt nicht im Austauschordner.").arg(path));
}

}  // namespace

// No padding: ("T", 3) gives "T3.XML" and ("T", 12) gives "T12.XML".
QString XmlDataFileName(const QString& table, int number) {
  return table + QString::number(number) + QStringLiteral(".XML");
}

QString XmlIndexFileName(const QString& table) { return table + QStringLiteral(".XML"); }

// Stops at one character so that a bare "/" stays "/": "C:/x//" becomes "C:/x".
QString TrimExchangeFolder(const QString& folder) {
  QString trimmed = folder;
  while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))) trimmed.chop(1);
  return trimmed;
}

QString XmlFolderPath(const QString& folder, const QString& name) {
  // Adds no second separator to a folder such as "/", which TrimExchangeFolder leaves ending in
  // one.
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString ResolveExchangePath(const QString& folder, const QString& relativePath) {
  QString path = relativePath;
  // Backslashes become slashes first, so "..\x" and "\x" are refused just like "../x" and "/x".
  path.replace(u'\\', u'/');
  // A letter and a colon mark a drive, so "C:x", which has no separator, is refused as well.
  const bool drive = path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter();
  if (path.isEmpty() || path.startsWith(u'/') || drive) RaiseRefusedPath(relativePath);
  for (const QStringView step : QStringView(path).split(u'/'))
    if (step == u"..") RaiseRefusedPath(relativePath);
  return XmlFolderPath(folder, path);
}

QString XmlBlobSubFolder(int number) {
  // Worked: 256000 / 1000 = 256, hex "100", padded to "0100", giving "01/00"; 999 gives quotient 0
  // and no sub-folder.
  const int quotient = number / 1000;
  if (quotient == 0) return {};
  QString hex = QString::number(quotient, 16).toUpper();
  if (hex.size() % 2 != 0) hex.prepend(u'0');
  QStringList levels;
  for (qsizetype i = 0; i < hex.size(); i += 2) levels << hex.mid(i, 2);
  return levels.join(u'/');
}

QString BlobAttributeValue(const QString& relativePath) {
  QString value = relativePath;
  value.replace(u'/', u'\\');
  return value;
}

// ---- Writer ---------------------------------------------------------------------------------

TXmlTableFileWriter::TXmlTableFileWriter(const QString& fileName) : fileName_(fileName), file_(fileName) {
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden.").arg(fileName));
  // 64 KiB over the flush size: EndElement flushes only after an element has passed the threshold,
  // and the extra room lets that element usually fit without an early flush in Reserve.
  capacity_ = kFlushSize + (64 << 10);
  buffer_.reset(new char[size_t(capacity_)]);
  Append(kDeclaration);
}

TXmlTableFileWriter::~TXmlTableFileWriter() {
  if (closed_) return;
  // Close sets closed_ before it can fail, so a failed Close is not tried again here; a
  // std::exception it raises is dropped so that unwinding goes on.
  try {
    Close();
  } catch (const std::exception&) {
    // Closing while an error passes: that error is the one to hear of.
  }
}

// Does not advance used_: callers add only the bytes they actually wrote, which may be fewer than
// they reserved.
char* TXmlTableFileWriter::Reserve(qsizetype bytes) {
  if (used_ + bytes > capacity_) {
    FlushBuffer();
    // The buffer was just flushed, so replacing it loses nothing; the larger buffer stays for the
    // rest of this file.
    if (bytes > capacity_) {
      // One value larger than the buffer: a buffer of its size, for this file.
      capacity_ = bytes;
      buffer_.reset(new char[size_t(capacity_)]);
    }
  }
  return buffer_.get() + used_;
}

void TXmlTableFileWriter::BeginElement(const char* name) {
  Append("<");
  Append(name);
}

QByteArray TXmlTableFileWriter::AttributeHead(const QString& name) { return ' ' + XmlUtf8(name) + "=\""; }

void TXmlTableFileWriter::AddAttribute(const QString& name, const QString& value) {
  AddAttributeValue(AttributeHead(name), value);
}

void TXmlTableFileWriter::AddAttributeValue(QByteArrayView head, QStringView value) {
  AddAttributeUtf16(head, reinterpret_cast<const char*>(value.utf16()), value.size());
}

void TXmlTableFileWriter::AddAttributeUtf16(QByteArrayView head, const char* units, qsizetype count) {
  // Reserves 6 output bytes per UTF-16 unit plus the closing quote; PutXmlDomAttributeUtf16
  // returns the end of what it wrote.
  char* out = Reserve(head.size() + 6 * count + 1);
  std::memcpy(out, head.data(), size_t(head.size()));
  char* end = PutXmlDomAttributeUtf16(out + head.size(), units, count);
  *end++ = '"';
  used_ += end - out;
}

void TXmlTableFileWriter::AddAttributeLatin1(QByteArrayView head, const char* characters, qsizetype count) {
  char* out = Reserve(head.size() + 6 * count + 1);
  std::memcpy(out, head.data(), size_t(head.size()));
  char* end = PutXmlDomAttributeLatin1(out + head.size(), characters, count);
  *end++ = '"';
  used_ += end - out;
}

void TXmlTableFileWriter::AddAttributeInt(QByteArrayView head, qint32 value) {
  // The head, at most 11 characters (as in "-2147483648") and the closing quote.
  char* out = Reserve(head.size() + 12);
  std::memcpy(out, head.data(), size_t(head.size()));
  char* end = out + head.size();
  // The decimal digits from the back, the sign in front.
  char digits[11];
  int n = 0;
  // Negating in unsigned arithmetic covers the minimum: -2147483648 gives magnitude 2147483648
  // with no signed overflow. Worked: -305 stores '5', '0', '3' and writes "-305".
  quint32 magnitude = value < 0 ? 0u - quint32(value) : quint32(value);
  // A do-loop so that 0 still writes one digit "0".
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *end++ = '-';
  while (n > 0) *end++ = digits[--n];
  *end++ = '"';
  used_ += end - out;
}

void TXmlTableFileWriter::EndElement(const char* name) {
  // Ends the open tag and puts the end tag on the next line, as in `<Record A="1">` CR LF
  // `</Record>` CR LF.
  Append(">\r\n</");
  Append(name);
  Append(">\r\n");
  // The only threshold check, so the file grows by whole elements about 1 MB at a time.
  if (used_ >= kFlushSize) FlushBuffer();
}

void TXmlTableFileWriter::FlushBuffer() {
  if (used_ == 0) return;
  // A short write throws with used_ unchanged.
  if (file_.write(buffer_.get(), used_) != used_)
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName_));
  used_ = 0;
}

void TXmlTableFileWriter::Close() {
  if (closed_) return;
  // Set first, so a Close that throws is neither repeated nor appends the root end twice.
  closed_ = true;
  Append(kRootEnd);
  FlushBuffer();
  file_.close();
  // QFile::close can fail on its final write; that failure shows up only in error().
  if (file_.error() != QFileDevice::NoError)
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName_));
}

// ---- Reader ---------------------------------------------------------------------------------

TXmlTableFileReader::TXmlTableFileReader(const QString& fileName) : document_(std::make_unique<pugi::xml_document>()) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(fileName));
  // Parsing in place rewrites these bytes; bytes_ is declared before document_, so it is destroyed
  // after the document that points into it.
  bytes_ = file.readAll();
  // References are resolved once, here, in the bytes themselves; whitespace in values is kept as
  // it stands.
  const pugi::xml_parse_result result =
      document_->load_buffer_inplace(bytes_.data(), size_t(bytes_.size()), pugi::parse_minimal | pugi::parse_escapes,
                                     pugi::encoding_utf8);
  if (!result)
    throw VQException(QStringLiteral("Die Datei \"%1\" ist keine gültige XML-Datei: %2")
                          .arg(fileName, QString::fromUtf8(result.description())));
}

TXmlTableFileReader::~TXmlTableFileReader() = default;

void TXmlTableFileReader::ForEach(const char* elementName, const TElementVisitor& visit) const {
  // Only direct children of the root element are visited; elements of that name nested deeper are
  // not.
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName)) {
    // The look-up refers to the loop's current node, so it serves only during this call of the
    // visitor.
    const TAttributeLookup lookup = [&node](const char* name, QString& value) {
      const pugi::xml_attribute attribute = node.attribute(name);
      if (!attribute) {
        value = QString();
        return false;
      }
      value = QString::fromUtf8(attribute.value());
      return true;
    };
    if (!visit(lookup)) return;
  }
}

void TXmlTableFileReader::ForEachAttribute(const char* elementName, const TAllAttributesVisitor& visit) const {
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName))
    for (const pugi::xml_attribute attribute : node.attributes()) visit(attribute.name(), attribute.value());
}

void TXmlTableFileReader::ForEachValues(const char* elementName, const std::vector<const char*>& names,
                                        const TValuesVisitor& visit) const {
  const size_t count = names.size();
  // A name given again takes the value of its first place.
  std::vector<size_t> first(count);
  bool repeated = false;
  for (size_t i = 0; i < count; ++i) {
    for (first[i] = 0; std::strcmp(names[first[i]], names[i]) != 0;) ++first[i];
    repeated = repeated || first[i] != i;
  }
  std::vector<const char*> values(count);
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName)) {
    // Cleared for each element, so an attribute the element lacks stays nullptr.
    std::fill(values.begin(), values.end(), nullptr);
    // The export writes the attributes in the order of the fields: each is tried against the name
    // after the one before first, and looked for among all only where that fails.
    size_t next = 0;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
      const char* name = attribute.name();
      size_t i = next;
      if (i >= count || std::strcmp(names[i], name) != 0) {
        for (i = 0; i < count && std::strcmp(names[i], name) != 0;) ++i;
        // An attribute with no name in the list is passed over and leaves next as it was.
        if (i == count) continue;
      }
      i = first[i];
      // As a look-up by name: the first of repeated attributes counts.
      if (values[i] == nullptr) values[i] = attribute.value();
      next = i + 1;
    }
    if (repeated)
      for (size_t i = 0; i < count; ++i) values[i] = values[first[i]];
    if (!visit(values.data())) return;
  }
}

int TXmlTableFileReader::Count(const char* elementName) const {
  int count = 0;
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName)) ++count;
  return count;
}

QStringList ListExchangeFilesOf(const QString& folder, const QString& table) {
  QStringList files;
  // The index file comes first when it exists; the data files follow in the order QDir lists them.
  const QString index = XmlFolderPath(folder, XmlIndexFileName(table));
  if (QFile::exists(index)) files << index;
  // The table is escaped, the match is case-sensitive, and at least one digit is required, so
  // "T.XML", the index, and "T1.xml" do not match.
  const QRegularExpression dataName(QStringLiteral("^") + QRegularExpression::escape(table) +
                                    QStringLiteral("[0-9]+\\.XML$"));
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (!dataName.match(name).hasMatch()) continue;
    const QString dataFile = XmlFolderPath(folder, name);
    files << dataFile;
    try {
      const TXmlTableFileReader reader(dataFile);
      reader.ForEachAttribute("Record", [&](const char* attribute, const char* value) {
        // Any attribute whose name contains ".blob" anywhere counts as naming a BLOB file.
        if (std::strstr(attribute, ".blob") == nullptr) return;
        try {
          const QString blob = ResolveExchangePath(folder, QString::fromUtf8(value));
          // Only existence is checked, and a file named by several records is added once for each.
          if (QFile::exists(blob)) files << blob;
        } catch (const VQException&) {
          // A path outside the folder is no file of this export.
        }
      });
    } catch (const VQException&) {
      // A data file that cannot be read names no BLOB files; it is still one of the export's.
    }
  }
  return files;
}
