#pragma once
// The folder format in which a catalogue table leaves and enters a database, shared by the export
// and the import:
//
//   F/T1.XML, F/T2.XML, ...   data files: at most 10,000 Record elements each, one attribute per
//                             field of the row, in the order the rows were read
//   F/T.XML                   index file: one File element per data file, written last, so that a
//                             folder with data files but no index holds an export that did not end
//   F/<12 digits>.blob or F/Blobs/T/[<hex>/...]<12 digits>.blob
//                             the value of one BLOB field of one row, named by the attribute
//                             <field>.blob of its Record (a relative path with "\" separators)
//
// Every XML file is UTF-8 without byte-order mark, lines end in CR LF: the declaration, the root
// element KORVANE with Version="1.1", then each Record or File element on a line of its own with
// its end tag on the next line (never an empty-element tag). Attribute values are escaped once
// (tab, line feed, carriage return, the quotes, &, < and > as references; other control
// characters left out; U+FFFE and U+FFFF as an inverted question mark; characters outside the
// basic plane as one 4-byte sequence) and resolved once when read, so any value survives.

#include "foundation/base/VQTypes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace pugi {
class xml_document;
}

class TOrlRecord;

// Progress of the exchange routines: position, maximum and text; setting cancel stops the work.
using TXmlProgressEvent = std::function<void(qint32 position, qint32 maximum, const QString& text, bool& cancel)>;
// A message of the exchange routines and its kind (0 plain, 1 warning, 2 error).
using TXmlMessageEvent = std::function<void(const QString& text, int kind)>;

inline constexpr int XmlRowsPerDataFile = 10000;

// F/T + n + ".XML", n counted from 1.
QString XmlDataFileName(const QString& table, int number);
// F/T + ".XML".
QString XmlIndexFileName(const QString& table);
// The folder without trailing separators.
QString TrimExchangeFolder(const QString& folder);
// The folder + "/" + name.
QString XmlFolderPath(const QString& folder, const QString& name);

// The file that a relative path of an exchange file (a data file named by an index file, a BLOB
// file named by a record) stands for in the folder. The path comes from a file anybody may have
// written, so an absolute path or one with a ".." step is refused with VQException before it is
// used: an exchange file never names anything outside its folder.
QString ResolveExchangePath(const QString& folder, const QString& relativePath);

// The sub-folders of the BLOB file of that running number when BLOB files go into folders: one
// level per two upper-case hexadecimal digits of number div 1000, padded with a "0" in front to
// an even count; none while the quotient is 0 (1000 -> "01", 256000 -> "01/00").
QString XmlBlobSubFolder(int number);

// The path of a BLOB file for a record: "\" separators.
QString BlobAttributeValue(const QString& relativePath);

// Writes one XML file of the format, record by record, in exact bytes.
class TXmlTableFileWriter {
 public:
  // Creates the file anew (an existing one is replaced) and writes the declaration and the root.
  explicit TXmlTableFileWriter(const QString& fileName);
  ~TXmlTableFileWriter();
  TXmlTableFileWriter(const TXmlTableFileWriter&) = delete;
  TXmlTableFileWriter& operator=(const TXmlTableFileWriter&) = delete;

  // Starts an element (Record or File); attributes follow; EndElement closes it on the next line.
  void BeginElement(const char* name);
  void AddAttribute(const QString& name, const QString& value);
  // The same with the part before the value, ` NAME="`, made once (AttributeHead) for many rows.
  void AddAttributeValue(QByteArrayView head, QStringView value);
  // The value as count UTF-16 units in native byte order at any alignment.
  void AddAttributeUtf16(QByteArrayView head, const char* units, qsizetype count);
  // The value as count characters below U+0100, one byte each.
  void AddAttributeLatin1(QByteArrayView head, const char* characters, qsizetype count);
  void AddAttributeInt(QByteArrayView head, qint32 value);
  static QByteArray AttributeHead(const QString& name);
  void EndElement(const char* name);
  // Writes the root's end and closes the file; raises VQException when the disk refused.
  void Close();
  const QString& FileName() const { return fileName_; }

 private:
  void FlushBuffer();
  // Room for bytes more in the buffer; returns where they go.
  char* Reserve(qsizetype bytes);
  void Append(QByteArrayView bytes) {
    std::memcpy(Reserve(bytes.size()), bytes.data(), size_t(bytes.size()));
    used_ += bytes.size();
  }

  QString fileName_;
  QFile file_;
  std::unique_ptr<char[]> buffer_;
  qsizetype used_ = 0;
  qsizetype capacity_ = 0;
  bool closed_ = false;
};

// The Record or File children of the root of an exchange file, read with the values resolved once.
class TXmlTableFileReader {
 public:
  // Reads and parses the file; raises VQException when it is missing or no well-formed XML.
  explicit TXmlTableFileReader(const QString& fileName);
  ~TXmlTableFileReader();
  TXmlTableFileReader(const TXmlTableFileReader&) = delete;
  TXmlTableFileReader& operator=(const TXmlTableFileReader&) = delete;

  // Calls the visitor for every child of the root of that name, in document order, with a
  // look-up of its attribute values (a null text for a missing one); stops when it returns false.
  using TAttributeLookup = std::function<bool(const char* name, QString& value)>;
  using TElementVisitor = std::function<bool(const TAttributeLookup& attribute)>;
  void ForEach(const char* elementName, const TElementVisitor& visit) const;
  // Every attribute name and value of every child of that name: for the checks that look at
  // names they do not know beforehand.
  using TAllAttributesVisitor = std::function<void(const char* name, const char* utf8Value)>;
  void ForEachAttribute(const char* elementName, const TAllAttributesVisitor& visit) const;
  // For many elements with the same attributes: the visitor gets the UTF-8 values of the named
  // attributes in the order of the names, nullptr for a missing one; stops when it returns false.
  // The values live as long as the reader.
  using TValuesVisitor = std::function<bool(const char* const* values)>;
  void ForEachValues(const char* elementName, const std::vector<const char*>& names,
                     const TValuesVisitor& visit) const;
  int Count(const char* elementName) const;

 private:
  // The file's bytes, which the document's values point into.
  QByteArray bytes_;
  std::unique_ptr<pugi::xml_document> document_;
};

// The exchange files of a table in the folder: its index file, its data files T<n>.XML and the
// BLOB files these name (only those inside the folder), each when it exists. Nothing else.
QStringList ListExchangeFilesOf(const QString& folder, const QString& table);
