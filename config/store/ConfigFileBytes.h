#pragma once
// What the two writers and readers of configuration files share at the level of bytes: the
// cursor the whole file is written through, and the lines that tell where a file is not
// well-formed.

#include "foundation/base/_4XML.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUtf8StringView>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

// The XML declaration every configuration file starts with: 38 bytes, no byte-order mark.
inline constexpr char kConfigXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The bytes of a file, written through a cursor: one look at the room left per piece rather than
// a call into the array for each.
class XmlByteWriter {
 public:
  XmlByteWriter() { bytes_.resize(256 * 1024); }

  void Put(QByteArrayView piece) {
    std::memcpy(Room(piece.size()), piece.data(), size_t(piece.size()));
    used_ += piece.size();
  }

  // A text in UTF-8 with the escapes of its place.
  void PutEscaped(QByteArrayView utf8, TXmlEscape escape) {
    used_ = PutXmlEscapedUtf8(Room(6 * utf8.size()), utf8, escape) - bytes_.constData();
  }
  void PutEscaped(QUtf8StringView utf8, TXmlEscape escape) {
    PutEscaped(QByteArrayView(reinterpret_cast<const char*>(utf8.data()), utf8.size()), escape);
  }

  QByteArray Take() {
    bytes_.resize(used_);
    return std::move(bytes_);
  }

 private:
  char* Room(qsizetype size) {
    if (used_ + size > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), used_ + size));
    return bytes_.data() + used_;
  }

  QByteArray bytes_;
  qsizetype used_ = 0;
};

// One line for the parser error lists: "Fatal error at line L, column C of "file": description",
// the place counted in the document's bytes (the file name left out when empty).
QString XmlErrorLine(QByteArrayView document, qsizetype offset, const QString& fileName, const QString& description);
// The line of a parse that pugixml gave up.
QString XmlErrorLine(QByteArrayView document, const pugi::xml_parse_result& result, const QString& fileName);
