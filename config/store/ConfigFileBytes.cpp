/*
 * Turns a byte offset into a one-line parse error with line and column counted in bytes. The
 * pugixml overload replaces a mismatched end tag followed only by whitespace with a clearer
 * description.
 */
#include "config/store/ConfigFileBytes.h"

#include <cctype>

namespace {

bool OnlyWhitespaceFrom(QByteArrayView bytes, qsizetype offset) {
  for (qsizetype i = offset; i < bytes.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(bytes[i]))) return false;
  return true;
}

}  // namespace

QString XmlErrorLine(QByteArrayView document, qsizetype offset, const QString& fileName, const QString& description) {
  // An offset beyond the end, such as the parser's end mark, counts as the last position.
  offset = std::clamp<qsizetype>(offset, 0, document.size());
  int line = 1;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < offset; ++i) {
    const char c = document[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= document.size() || document[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  QString where = QStringLiteral("line %1, column %2").arg(line).arg(offset - lineStart + 1);
  if (!fileName.isEmpty()) where += QStringLiteral(" of \"%1\"").arg(fileName);
  return QStringLiteral("Fatal error at %1: %2").arg(where, description);
}

QString XmlErrorLine(QByteArrayView document, const pugi::xml_parse_result& result, const QString& fileName) {
  const qsizetype offset = qsizetype(result.offset);
  // pugixml reports a file cut off inside an element as a mismatched end tag.
  if (result.status == pugi::status_end_element_mismatch && OnlyWhitespaceFrom(document, offset))
    return XmlErrorLine(document, offset, fileName, QStringLiteral("The file ends before all elements are closed"));
  return XmlErrorLine(document, offset, fileName, QString::fromLatin1(result.description()));
}
