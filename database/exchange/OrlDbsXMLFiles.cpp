#include "database/exchange/OrlDbsXMLFiles.h"

#include "foundation/base/_4XML.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>

#include <pugixml.hpp>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n";
constexpr char kRootEnd[] = "</KORVANE>\r\n";
// The buffer goes to the file when it grows beyond this.
constexpr qsizetype kFlushSize = 1 << 20;

[[noreturn]] void RaiseRefusedPath(const QString& path) {
  throw VQException(QStringLiteral("Der Pfad \"%1\" liegt nicht im Austauschordner.").arg(path));
}

}  // namespace

QString XmlDataFileName(const QString& table, int number) {
  return table + QString::number(number) + QStringLiteral(".XML");
}

QString XmlIndexFileName(const QString& table) { return table + QStringLiteral(".XML"); }

QString TrimExchangeFolder(const QString& folder) {
  QString trimmed = folder;
  while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))) trimmed.chop(1);
  return trimmed;
}

QString XmlFolderPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString ResolveExchangePath(const QString& folder, const QString& relativePath) {
  QString path = relativePath;
  path.replace(u'\\', u'/');
  const bool drive = path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter();
  if (path.isEmpty() || path.startsWith(u'/') || drive) RaiseRefusedPath(relativePath);
  for (const QStringView step : QStringView(path).split(u'/'))
    if (step == u"..") RaiseRefusedPath(relativePath);
  return XmlFolderPath(folder, path);
}

QString XmlBlobSubFolder(int number) {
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
  buffer_.reserve(kFlushSize + (64 << 10));
  buffer_.append(kDeclaration);
}

TXmlTableFileWriter::~TXmlTableFileWriter() {
  if (closed_) return;
  try {
    Close();
  } catch (const std::exception&) {
    // Closing while an error passes: that error is the one to hear of.
  }
}

void TXmlTableFileWriter::BeginElement(const char* name) {
  buffer_.append('<');
  buffer_.append(name);
}

void TXmlTableFileWriter::AddAttribute(const QString& name, const QString& value) {
  buffer_.append(' ');
  buffer_.append(XmlUtf8(name));
  buffer_.append("=\"");
  buffer_.append(EncodeXmlText(value, TXmlEscape::DomAttribute));
  buffer_.append('"');
}

void TXmlTableFileWriter::EndElement(const char* name) {
  buffer_.append(">\r\n</");
  buffer_.append(name);
  buffer_.append(">\r\n");
  if (buffer_.size() >= kFlushSize) FlushBuffer();
}

void TXmlTableFileWriter::FlushBuffer() {
  if (file_.write(buffer_) != buffer_.size())
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName_));
  buffer_.clear();
}

void TXmlTableFileWriter::Close() {
  if (closed_) return;
  closed_ = true;
  buffer_.append(kRootEnd);
  FlushBuffer();
  file_.close();
  if (file_.error() != QFileDevice::NoError)
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName_));
}

// ---- Reader ---------------------------------------------------------------------------------

TXmlTableFileReader::TXmlTableFileReader(const QString& fileName) : document_(std::make_unique<pugi::xml_document>()) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw VQException(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(fileName));
  const QByteArray bytes = file.readAll();
  // References are resolved once, here; whitespace in values is kept as it stands.
  const pugi::xml_parse_result result =
      document_->load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_minimal | pugi::parse_escapes,
                             pugi::encoding_utf8);
  if (!result)
    throw VQException(QStringLiteral("Die Datei \"%1\" ist keine gültige XML-Datei: %2")
                          .arg(fileName, QString::fromUtf8(result.description())));
}

TXmlTableFileReader::~TXmlTableFileReader() = default;

void TXmlTableFileReader::ForEach(const char* elementName, const TElementVisitor& visit) const {
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName)) {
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

int TXmlTableFileReader::Count(const char* elementName) const {
  int count = 0;
  const pugi::xml_node root = document_->document_element();
  for (pugi::xml_node node = root.child(elementName); node; node = node.next_sibling(elementName)) ++count;
  return count;
}

QStringList ListExchangeFilesOf(const QString& folder, const QString& table) {
  QStringList files;
  const QString index = XmlFolderPath(folder, XmlIndexFileName(table));
  if (QFile::exists(index)) files << index;
  const QRegularExpression dataName(QStringLiteral("^") + QRegularExpression::escape(table) +
                                    QStringLiteral("[0-9]+\\.XML$"));
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (!dataName.match(name).hasMatch()) continue;
    const QString dataFile = XmlFolderPath(folder, name);
    files << dataFile;
    try {
      const TXmlTableFileReader reader(dataFile);
      reader.ForEachAttribute("Record", [&](const char* attribute, const char* value) {
        if (std::strstr(attribute, ".blob") == nullptr) return;
        try {
          const QString blob = ResolveExchangePath(folder, QString::fromUtf8(value));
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
