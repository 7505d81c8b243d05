// Feeds arbitrary bytes to the configuration reader. A document the reader refuses must leave the
// tree as it was; a document it takes must be written back in a form it reads again to the same
// tree -- names, attributes, children and texts as the system reads them, trimmed of blanks and
// control characters at both ends (the reader drops blank text between tags), with the
// characters XML cannot hold stored as the writer documents -- and every typed
// read of every element must come back without a fault.

#include "config/store/FastVQKReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

void ReadEverything(const TVQKConnector& connector, const QString& key) {
  TVQKValueType type = TVQKValueType::String;
  QString payload;
  connector.ReadRawValue(key, type, payload);
  connector.ReadString(key, QString());
  connector.ReadInteger(key, 0);
  connector.ReadBool(key, false);
  connector.ReadFloat(key, 0);
  QStringList items;
  connector.ReadList(key, items);
  connector.ReadRects(key);
  TVQKFontValues font;
  connector.ReadFont(key, font);
  bool filePaths = false;
  connector.ReadMultiLanguage(key, filePaths);
  connector.PathHasAttributeValue(key, QStringLiteral("VQSP"), QStringLiteral("ML"));
  TMapStrToStr attributes;
  connector.GetAttributes(key, attributes);
  for (int i = 0; i < attributes.Count(); ++i) {
    const QString name = attributes.GetKey(i);
    connector.ReadAttributeInt(key, name, 0);
    connector.ReadAttributeBool(key, name, false);
    connector.ReadAttributeFloat(key, name, 0);
  }
}

void Walk(const TVQKConnector& connector, const QString& key, int depth) {
  ReadEverything(connector, key);
  if (depth > 64) return;  // typed reads of the first levels are enough; the parser limits nesting
  for (const QString& name : connector.GetChildNames(key))
    if (!name.contains(u'\\')) Walk(connector, key.isEmpty() ? name : key + u'\\' + name, depth + 1);
}

// A text as the writer stores it (EncodeXmlAttrValue): when it holds a control character other
// than TAB, CR and LF, every character below U+0020 but CR and LF becomes a blank; a lone
// surrogate becomes U+FFFD.
QString Stored(QStringView text) {
  QString result = text.toString();
  const bool blankControls = std::any_of(result.cbegin(), result.cend(), [](QChar c) {
    return c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n';
  });
  for (qsizetype i = 0; i < result.size(); ++i) {
    const char16_t u = result[i].unicode();
    if (blankControls && u < 0x20 && u != u'\r' && u != u'\n') result[i] = u' ';
    if (QChar::isHighSurrogate(u) && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
      ++i;
    } else if (QChar::isSurrogate(u)) {
      result[i] = QChar(0xFFFD);
    }
  }
  return result;
}

// b is a read back as the writer stored it.
bool SameTree(const TVQKNodeElement& a, const TVQKNodeElement& b) {
  if (!SameText(b.Name(), Stored(ToQString(a.Name()))) ||
      !SameText(TrimBlanksAndControls(b.Text()), TrimBlanksAndControls(Stored(ToQString(a.Text())))))
    return false;
  if (a.AttributeCount() != b.AttributeCount() || a.ChildCount() != b.ChildCount()) return false;
  for (int i = 0; i < a.AttributeCount(); ++i)
    if (a.AttributeName(i) != b.AttributeName(i) || !SameText(b.AttributeValue(i), Stored(ToQString(a.AttributeValue(i)))))
      return false;
  for (const TVQKNodeElement *x = a.FirstChild(), *y = b.FirstChild(); x && y; x = x->NextSibling(), y = y->NextSibling())
    if (!SameTree(*x, *y)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TVQKConnector connector;
  const QByteArray before = connector.SaveToBytes();
  QStringList errors;
  if (!connector.Load(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &errors,
                      QStringLiteral("fuzz.vqk"))) {
    if (errors.isEmpty() || connector.SaveToBytes() != before) std::abort();  // refused, yet changed
    return 0;
  }
  Walk(connector, QString(), 0);
  const QByteArray written = connector.SaveToBytes();
  TVQKConnector again;
  if (!again.Load(written)) std::abort();                          // what we write must read again
  if (!SameTree(connector.Root(), again.Root())) std::abort();     // to the same tree
  // Written once more, the bytes no longer change.
  const QByteArray rewritten = again.SaveToBytes();
  TVQKConnector third;
  if (!third.Load(rewritten) || third.SaveToBytes() != rewritten) std::abort();
  return 0;
}
