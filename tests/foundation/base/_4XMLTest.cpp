/*
 * Tests the XML helpers: the hash-pipe escape, which writes '|' and '#' as '#' plus four hex
 * digits; HexToWord; and the encoders that turn a QString into UTF-8 bytes with XML escaping for
 * attribute values, element text and DOM attributes. The DOM attribute form is checked three ways:
 * through EncodeXmlText, through PutXmlDomAttributeUtf16 on raw UTF-16 units, and through
 * PutXmlDomAttributeLatin1 on one byte per character, both raw writers reading from an odd
 * address. All three must give the same bytes. A seeded random run compares the raw-buffer writers
 * with EncodeXmlText over many lengths. NormalizeLineBreaks is checked on QString and byte input
 * from one shared table.
 */
#include "foundation/base/_4XML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Builds a QString from a UTF-16 literal, so table rows can hold characters beyond Latin-1.
QString S(const char16_t* text) { return QString::fromUtf16(text); }

TEST(_4XMLTest, HashPipeEscapeRoundTrips) {
  // '|' becomes #007C and '#' becomes #0023, written as four upper-case hex digits.
  EXPECT_EQ(EscapeHashPipe(QStringLiteral("a|b#c")), QStringLiteral("a#007Cb#0023c"));
  EXPECT_EQ(UnescapeHashPipe(QStringLiteral("a#007Cb#0023c")), QStringLiteral("a|b#c"));
  struct Row {
    const char* stored;
    const char16_t* read;
  };
  // Unescaping accepts lower-case hex and leaves a '#' as it is when fewer than four hex digits
  // follow it. In "##0023" the first '#' stays and the second decodes.
  const Row rows[] = {
      {"#0041", u"A"},        {"#007c#007C", u"||"},  {"#12", u"#12"},  {"#zz99", u"#zz99"},
      {"##0023", u"##"},      {"x#00e4y", u"xäy"},    {"#", u"#"},      {"#0041#", u"A#"},
  };
  for (const Row& row : rows) EXPECT_EQ(UnescapeHashPipe(QString::fromLatin1(row.stored)), S(row.read)) << row.stored;
  // A text full of delimiters, an escape-like run and a surrogate pair must survive escaping and
  // unescaping unchanged.
  const QString awkward = S(u"#|##||#007C\U0001F600");
  EXPECT_EQ(UnescapeHashPipe(EscapeHashPipe(awkward)), awkward);
}

TEST(_4XMLTest, HexToWordTakesEveryCharacter) {
  quint16 value = 0;
  // Every character is read, whether upper or lower case.
  EXPECT_TRUE(HexToWord(u"fFfF", value));
  EXPECT_EQ(value, 0xFFFF);
  // A non-hex character makes the result false, but value is still written.
  EXPECT_FALSE(HexToWord(u"1g2", value));
  EXPECT_EQ(value, 0x102);  // the bad digit counts 0, the rest is still taken
  // Five digits are accepted and only the low 16 bits remain, so "12345" gives 0x2345.
  EXPECT_TRUE(HexToWord(u"12345", value));
  EXPECT_EQ(value, 0x2345);  // 16 bits
}

// A text and the bytes the writer makes of it.
struct EncodingRow {
  const char* name;
  QString text;
  QByteArray bytes;
};

// Attribute encoding turns markup characters and both quotes into entities, LF and CR into numeric
// references, and everything else into UTF-8. A TAB alone stays, but in the row with U+0001 both
// the TAB and the U+0001 become spaces. NUL and other low controls become spaces, and lone
// surrogates become U+FFFD (EF BF BD).
TEST(_4XMLTest, EncodeXmlAttrValue) {
  const EncodingRow rows[] = {
      {"plain ASCII", QStringLiteral("Hello, World 123"), "Hello, World 123"},
      {"markup", QStringLiteral("a<b & 'c' > \"d\""), "a&lt;b &amp; &apos;c&apos; &gt; &quot;d&quot;"},
      {"entity text is escaped once", QStringLiteral("&quot;"), "&amp;quot;"},
      {"umlaut", S(u"ä&"), "\xC3\xA4&amp;"},
      {"LF", QStringLiteral("a\nb"), "a&#x0A;b"},
      {"CR LF", QStringLiteral("a\r\nb"), "a&#x0D;&#x0A;b"},
      {"TAB alone stays", QStringLiteral("a\tb"), "a\tb"},
      {"TAB with U+0001", QStringLiteral("a\tb\x01" "c"), "a b c"},
      {"control with LF keeps the entity", QStringLiteral("\x1F\n"), " &#x0A;"},
      {"NUL", QString(QChar(0)), " "},
      {"euro, three bytes", S(u"€"), "\xE2\x82\xAC"},
      {"surrogate pair, four bytes", S(u"\U0001F600"), "\xF0\x9F\x98\x80"},
      {"lone high surrogate", QString(QChar(0xD83D)) + u'x', "\xEF\xBF\xBDx"},
      {"lone low surrogate", QString(QChar(0xDE00)), "\xEF\xBF\xBD"},
      {"empty", QString(), ""},
  };
  for (const EncodingRow& row : rows) EXPECT_EQ(EncodeXmlAttrValue(row.text), row.bytes) << row.name;
}

// In element text quotes stay literal, CR becomes &#xD; and each LF becomes CR LF, so "\r\n"
// yields "&#xD;\r\n". Controls other than TAB are dropped, U+FFFE and U+FFFF each become the UTF-8
// of U+00BF, and U+FEFF and U+FFFD pass through as UTF-8.
TEST(_4XMLTest, EncodeXmlTextOfElementTexts) {
  const EncodingRow rows[] = {
      {"markup; quotes stay", QStringLiteral("a<b & 'c' > \"d\""), "a&lt;b &amp; 'c' &gt; \"d\""},
      {"CR as reference, LF as line break", QStringLiteral("a\r\nb\rc\nd"), "a&#xD;\r\nb&#xD;c\r\nd"},
      {"TAB stays, also beside other controls", QStringLiteral("a\tb\x01\x1F" "c"), "a\tbc"},
      {"non-characters", S(u"x\uFFFE\uFFFFy"), "x\xC2\xBF\xC2\xBFy"},
      {"other characters from 0xEF", QString(QChar(0xFEFF)) + QChar(0xFFFD), "\xEF\xBB\xBF\xEF\xBF\xBD"},
      {"surrogate pair", S(u"\U0001F600"), "\xF0\x9F\x98\x80"},
      {"long plain run", QString(40, u'x') + u'<', QByteArray(40, 'x') + "&lt;"},
  };
  for (const EncodingRow& row : rows) EXPECT_EQ(EncodeXmlText(row.text, TXmlEscape::DomText), row.bytes) << row.name;
}

// The attribute values of the exchange files, from a QString and from UTF-16 units in a block
// at an odd address: the same bytes.
QByteArray DomAttributeFromUnits(QStringView text) {
  // One extra leading byte puts the UTF-16 units at an odd address, so the writer is shown to work
  // without 2-byte alignment.
  QByteArray units(1 + 2 * text.size(), Qt::Uninitialized);
  std::memcpy(units.data() + 1, text.utf16(), size_t(2 * text.size()));
  // The test gives the writer six output bytes per unit; the writer returns its end pointer, and
  // the array is cut to the bytes written.
  QByteArray out(6 * text.size(), Qt::Uninitialized);
  out.resize(PutXmlDomAttributeUtf16(out.data(), units.constData() + 1, text.size()) - out.data());
  return out;
}

// The same from one byte a character (texts below U+0100 in a block), at an odd address.
QByteArray DomAttributeFromLatin1(QStringView text) {
  // The leading space again shifts the characters to an odd address; toLatin1 only keeps texts
  // below U+0100 intact, which the callers check.
  const QByteArray characters = ' ' + text.toLatin1();
  QByteArray out(6 * text.size(), Qt::Uninitialized);
  out.resize(PutXmlDomAttributeLatin1(out.data(), characters.constData() + 1, text.size()) - out.data());
  return out;
}

// Decides whether a row can also go through the one-byte writer.
bool AllBelow256(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Characters from U+0100 on as U+00FF: a text of one byte a character of the same shape.
QString BelowU0100(QString text) {
  // Maps each character from U+0100 on to U+00FF, so a random text keeps its length and its
  // pattern of plain and special characters for the one-byte writer.
  for (QChar& c : text)
    if (c.unicode() >= 0x100) c = QChar(0xFF);
  return text;
}

// DOM attributes turn TAB, LF and CR into references, leave out other controls below U+0020, keep
// DEL, and write non-characters and lone surrogates as element text does. Rows with eight or
// sixteen plain characters before a special one check that the writers switch correctly at the end
// of such a run.
TEST(_4XMLTest, DomAttributeValuesFromTextsAndFromUnits) {
  const EncodingRow rows[] = {
      {"markup", QStringLiteral("a<b & 'c' > \"d\""), "a&lt;b &amp; &apos;c&apos; &gt; &quot;d&quot;"},
      {"TAB, LF and CR as references", QStringLiteral("a\tb\nc\rd"), "a&#x09;b&#x0A;c&#x0D;d"},
      {"other controls left out", QStringLiteral("a\x01\x1F" "b") + QChar(0), "ab"},
      {"DEL stays", QStringLiteral("\x7F"), "\x7F"},
      {"umlaut, euro", S(u"\u00E4\u20AC"), "\xC3\xA4\xE2\x82\xAC"},
      {"non-characters", S(u"x\uFFFE\uFFFFy"), "x\xC2\xBF\xC2\xBFy"},
      {"surrogate pair", S(u"\U0001F600"), "\xF0\x9F\x98\x80"},
      {"lone surrogates", QString(QChar(0xD83D)) + u'x' + QChar(0xDE00), "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"high surrogate last", QStringLiteral("abcdefgh") + QChar(0xD83D), "abcdefgh\xEF\xBF\xBD"},
      {"markup after a plain run of eight", QStringLiteral("abcdefgh<ijklmnop&"), "abcdefgh&lt;ijklmnop&amp;"},
      {"long plain run", QString(40, u'x'), QByteArray(40, 'x')},
      {"markup after a plain run of sixteen", QStringLiteral("abcdefghijklmnop<q"), "abcdefghijklmnop&lt;q"},
      {"Latin-1 above 0x7F after a plain run", S(u"abcdefghijklmnop\u00FF\u0080"), "abcdefghijklmnop\xC3\xBF\xC2\x80"},
      {"empty", QString(), ""},
  };
  // Every row goes through EncodeXmlText and the UTF-16 writer; the one-byte writer only sees rows
  // whose characters are all below U+0100.
  for (const EncodingRow& row : rows) {
    EXPECT_EQ(EncodeXmlText(row.text, TXmlEscape::DomAttribute), row.bytes) << row.name;
    EXPECT_EQ(DomAttributeFromUnits(row.text), row.bytes) << row.name;
    if (AllBelow256(row.text)) {
      EXPECT_EQ(DomAttributeFromLatin1(row.text), row.bytes) << row.name;
    }
  }
  // Texts of every length up to 40 from characters that need each kind of treatment, at every
  // place of the eight-character runs.
  const char16_t pool[] = {u'a', u'Z', u' ', u'~', u'<', u'&', u'"', u'\'', u'\t', u'\n', 0x01,   0x7F,
                           0xE4, 0x7FF, 0x800, 0x20AC, 0xD83D, 0xDE00, 0xFFFE, 0xFFFF, 0xFFFD, 0xEF};
  // A fixed seed makes the 4000 texts the same on every run.
  quint32 seed = 12345;
  for (int round = 0; round < 4000; ++round) {
    QString text;
    // Lengths cycle through 0..40, so each length appears 97 or 98 times.
    const int length = round % 41;
    for (int i = 0; i < length; ++i) {
      // Linear congruential step; the upper 16 bits are used because the low bits of such a
      // generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      // Mostly plain letters, so that runs of eight occur.
      const quint32 pick = (seed >> 16) % 64;
      // Picks below 22, the pool size, take a pool character, and the other 42 of the 64 values
      // give a letter; for example, pick 30 gives 'a' + 4 = 'e'.
      text += QChar(pick < std::size(pool) ? pool[pick] : char16_t(u'a' + pick % 26));
    }
    // ASSERT stops at the first differing round, whose number is streamed.
    ASSERT_EQ(DomAttributeFromUnits(text), EncodeXmlText(text, TXmlEscape::DomAttribute)) << round;
    const QString latin1 = BelowU0100(text);
    ASSERT_EQ(DomAttributeFromLatin1(latin1), EncodeXmlText(latin1, TXmlEscape::DomAttribute)) << round;
  }
}

// Leading and trailing lone LFs are removed, a trailing CR LF is kept, a text without any LF keeps
// its CRs, and a lone LF inside becomes CR LF.
TEST(_4XMLTest, NormalizeLineBreaks) {
  struct Row {
    const char* text;
    const char* normalized;
  };
  const Row rows[] = {
      {"\nx\n\n", "x"},
      {"x\r\ny\n", "x\r\ny"},
      {"x\ry", "x\ry"},
      {"a\nb", "a\r\nb"},
      {"a\rb\nc", "ab\r\nc"},  // with an LF present every CR goes
      {"x\r\n", "x\r\n"},
      {"\n", ""},
      {"\r\n\n", "\r\n"},
      {"", ""},
  };
  for (const Row& row : rows) {
    // The hex of the input labels failures, because the texts hold control characters.
    EXPECT_EQ(NormalizeLineBreaks(QString::fromLatin1(row.text)), QString::fromLatin1(row.normalized))
        << QByteArray(row.text).toHex().constData();
    EXPECT_EQ(NormalizeLineBreaks(QByteArrayView(row.text)), QByteArray(row.normalized))
        << QByteArray(row.text).toHex().constData();
  }
}

}  // namespace
