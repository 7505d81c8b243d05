/*
 * Checks how TOrlConfigXML keeps a configuration file as an XML document: how it loads, escapes,
 * addresses, changes and saves it. Most tests open a file in a temporary folder, read and write
 * keys given as separator-joined paths, and compare the exact bytes on disk with documents built
 * by OwnDocument or ConfigDocument. Deflated and Enciphered build the compressed and enciphered
 * forms with the same stream functions, so a saved file can be checked byte for byte, and
 * MessageOf turns a raised Exception into its text. The fixture adds a manual clock for the
 * reload-age tests and a scripted dialog service that records the messages the class shows. The
 * last tests check that writes never touch a file that could not be read, and that a save waits
 * for the machine-wide lock held by a forked process.
 */
#include "config/store/OrlConfigDomXml.h"

#include "config/store/ConfigFileLock.h"
#include "config/store/FastVQKReader.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/VQZipHelper.h"
#include "foundation/system/_4Crypt.h"
#include "platform/MonotonicClock.h"

#include "tests/config/store/ConfigDocument.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using testsupport::ConfigDocument;

// Builds the string from a UTF-16 literal, so umlauts and characters outside the BMP, such as
// U+1F600, enter as the intended code units whatever the encoding of narrow literals.
QString S(const char16_t* text) { return QString::fromUtf16(text); }

// A file as this class writes it: the root holds the content, a line break ends the file.
QByteArray OwnDocument(const QByteArray& rootContent) { return ConfigDocument(rootContent) + "\r\n"; }

// Copies the bytes into a memory stream and compresses that stream in place with the given kind.
// The result is the exact content the tests expect from a file saved compressed.
QByteArray Deflated(const QByteArray& bytes, int kind) {
  TFastMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  CompressMemoryStream(stream, kind);
  return QByteArray(stream.Memory(), qsizetype(stream.Size()));
}

// The plain stream is rewound after writing so that the cipher reads its data from the first byte.
// The rows below compare this result with what the class saves, so the output for one password and
// one input must be the same on every call.
QByteArray Enciphered(const QByteArray& bytes, const QString& password) {
  TFastMemoryStream plain;
  plain.WriteBuffer(bytes.constData(), bytes.size());
  plain.Seek(0, TSeekOrigin::soBeginning);
  TFastMemoryStream enciphered;
  EncryptConfigStream(plain, enciphered, password);
  return QByteArray(enciphered.Memory(), qsizetype(enciphered.Size()));
}

// The message of the Exception the call raises; empty when it raises none.
QString MessageOf(const std::function<void()>& call) {
  // Only Exception is caught here. Any other exception type leaves this helper and fails the test.
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  // An empty result means the call raised nothing, so callers test it with isEmpty() or compare it
  // with an expected message.
  return QString();
}

// The base fixture supplies root(), writeFile, contentOf and makeDir, which every test below uses
// to build files and read them back.
class OrlConfigDomXmlTest : public testsupport::TempEnvironmentTest {
 protected:
  void TearDown() override {
    // Ends the manual clock scope, if one was set up, before the base fixture tears down the
    // temporary environment.
    manualClock_.reset();
    TempEnvironmentTest::TearDown();
  }
  // emplace starts a fresh ManualClockScope and hands back its clock, so a test can advance time
  // by hand. A second call would replace the first scope.
  platform::ManualClock& useManualClock() { return manualClock_.emplace().clock(); }
  // Only builds the path under the temporary root. Unlike writeFile, it creates no file.
  QString pathOf(const QString& name) const { return root() + u'/' + name; }
  // Opens a file and saves it again unchanged (the end of a batch always saves).
  static void OpenAndSave(TOrlConfigXML& config, const QString& path) {
    config.OpenFile(path);
    config.BeginCaching();
    config.EndCaching();
  }

  // Records each message the class shows: its type, its text and its details. Tests can check
  // these without any real dialog.
  testsupport::ScriptedDialogService dialogs_;

 private:
  // Stays empty unless a test calls useManualClock, so every other test runs on the real clock.
  std::optional<testsupport::ManualClockScope> manualClock_;
};

// ---- Escapes --------------------------------------------------------------------------------

TEST(EscapeXmlTextTest, EscapesCharacterByCharacter) {
  // Each row pairs an input with its expected escape and a name that is printed when the row
  // fails.
  const struct {
    const char* name;
    QString text;
    QString escaped;
  } rows[] = {
      {"line breaks and TAB", QStringLiteral("a\tb\nc\rd"), QStringLiteral("a&#x09;b&#x0A;c&#x0D;d")},
      {"markup", QStringLiteral("\"&'<>"), QStringLiteral("&quot;&amp;&apos;&lt;&gt;")},
      {"a reference is escaped once more", QStringLiteral("&lt;"), QStringLiteral("&amp;lt;")},
      {"other controls are left out", QStringLiteral("a\x01\x08\x0B\x0C\x0E\x1F" "b"), QStringLiteral("ab")},
      {"NUL is left out", QString(QChar(0)) + u'x', QStringLiteral("x")},
      {"non-characters", S(u"a\uFFFE\uFFFFb"), S(u"a\u00BF\u00BFb")},
      {"umlaut and euro", S(u"ä€"), S(u"ä€")},
      {"surrogate pair kept", S(u"x\U0001F600y"), S(u"x\U0001F600y")},
      {"lone surrogate", QString(QChar(0xD83D)) + u'x', S(u"\uFFFDx")},
      {"byte-order mark kept", QString(QChar(0xFEFF)) + u'a', QString(QChar(0xFEFF)) + u'a'},
      {"empty", QString(), QString()},
  };
  // For example, "a\tb" becomes "a&#x09;b". Controls other than TAB, CR and LF are dropped, and so
  // is NUL. U+FFFE and U+FFFF each become U+00BF, and a lone high surrogate becomes U+FFFD.
  // Surrogate pairs and the byte-order mark pass through unchanged.
  for (const auto& row : rows) EXPECT_EQ(EscapeXmlText(row.text), row.escaped) << row.name;
}

TEST(UnescapeDomTextTest, UndoesTheEscapesWithAmpersandLast) {
  // The rows show that "&amp;" is resolved after the other references: "&amp;lt;" gives "&lt;" and
  // not "<". A reference without its semicolon, "&nbsp;" and the decimal "&#65;" are left as they
  // stand.
  const struct {
    const char* text;
    QString plain;
  } rows[] = {
      {"no ampersand &lt", QStringLiteral("no ampersand &lt")},
      {"&lt;&gt;&apos;&quot;", QStringLiteral("<>'\"")},
      {"&#x0D;&#x0A;&#xD;&#xA;&#x09;", QStringLiteral("\r\n\r\n\t")},
      {"&amp;lt;", QStringLiteral("&lt;")},
      {"&amp;amp;", QStringLiteral("&amp;")},
      {"&nbsp; &#65;", QStringLiteral("&nbsp; &#65;")},
  };
  for (const auto& row : rows) EXPECT_EQ(UnescapeDomText(QString::fromLatin1(row.text)), row.plain) << row.text;
  const QString awkward = S(u"\t\r\n\"&'<> &lt; \U0001F600");
  // Escaping and then unescaping gives back any text, including one that already holds a reference
  // and one that holds a surrogate pair.
  EXPECT_EQ(UnescapeDomText(EscapeXmlText(awkward)), awkward);
}

// ---- The file -------------------------------------------------------------------------------

TEST_F(OrlConfigDomXmlTest, AMissingFileIsCreatedAsThreeLinesAndGrowsLineByLine) {
  // Neither the folders nor the file exist yet. OpenFile creates both, as the byte check that
  // follows shows.
  const QString path = pathOf(QStringLiteral("new/folder/Install.log"));
  TOrlConfigXML config;
  config.OpenFile(path);
  // A new file holds the root element with nothing in it but a single line break.
  EXPECT_EQ(contentOf(path), OwnDocument("\r\n"));
  // An empty key addresses the root element, which a new file gives the attribute Version="1.1".
  EXPECT_EQ(config.ReadAttribute(QString(), QStringLiteral("Version")), QStringLiteral("1.1"));
  // A key with no element yields the caller's default.
  EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("default")), QStringLiteral("default"));

  // Outside a batch every write is saved at once. The value is stored with an "s" type prefix, and
  // each new element gets a line of its own.
  config.WriteString(QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("C:\\Orl"));
  EXPECT_EQ(contentOf(path), OwnDocument("\r\n<INSTALL>\r\n<INSTDIR>sC:\\Orl</INSTDIR>\r\n</INSTALL>\r\n"));
  // A new key under an element without children stands on a line of its own.
  config.WriteString(QStringLiteral("INSTALL\\INSTDIR\\Sub"), QStringLiteral("x"));
  // The parent's text "sC:\\Orl" stays in front of the new child, which follows on a new line.
  EXPECT_EQ(contentOf(path),
            OwnDocument("\r\n<INSTALL>\r\n<INSTDIR>sC:\\Orl\r\n<Sub>sx</Sub>\r\n</INSTDIR>\r\n</INSTALL>\r\n"));
  EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\INSTDIR"), QString()), QStringLiteral("C:\\Orl"));
  // An attribute written on the root is placed after the attributes it already has.
  config.WriteAttribute(QString(), QStringLiteral("ULogVersion"), QStringLiteral("2"));
  EXPECT_TRUE(contentOf(path).contains("<KORVANE Version=\"1.1\" ULogVersion=\"2\">"));
}

TEST_F(OrlConfigDomXmlTest, LoadAndSaveGiveTheFileBackByteForByte) {
  // The document mixes escaped attributes, a text that runs over two lines with "&#xD;", raw
  // 4-byte UTF-8 and an element with no text. Each of these must survive a load and a save
  // unchanged.
  const QByteArray plain = OwnDocument(
      "\r\n<INSTALL Tab=\"a&#x09;b\" Lt=\"&amp;lt;\" Q=\"&quot;x&quot; &amp; &apos;y&apos; &lt;z&gt;\">\r\n"
      "<INSTDIR>sC:\\Orl &amp; Co &lt;1&gt; \"q\" 'a'</INSTDIR>\r\n"
      "<Lines>sone&#xD;\r\ntwo\ttab</Lines>\r\n"
      "<Wide W=\"\xF0\x9F\x98\x80\">s\xC3\xA4\xF0\x9F\x98\x80</Wide>\r\n"
      "<Lt>s&amp;lt;</Lt>\r\n"
      "<Empty></Empty>\r\n"
      "</INSTALL>\r\n");
  const QString password = QStringLiteral("geheim");
  // Each row gives the stored bytes, the settings used and the bytes expected after saving. A
  // byte-order mark is dropped and LF line ends become CRLF. A gzip file is read but saved plain
  // when compression is off. zlib and enciphered files are saved again in their own form.
  const struct {
    const char* name;
    QByteArray stored;
    bool compress;
    QString password;
    QByteArray saved;
  } rows[] = {
      {"plain", plain, false, {}, plain},
      {"byte-order mark", "\xEF\xBB\xBF" + plain, false, {}, plain},
      {"LF line ends", QByteArray(plain).replace("\r\n", "\n"), false, {}, plain},
      {"zlib", Deflated(plain, kZLibCompressionMax), true, {}, Deflated(plain, kZLibCompressionMax)},
      {"gzip", Deflated(plain, kGZipCompression), false, {}, plain},
      {"enciphered", Enciphered(plain, password), false, password, Enciphered(plain, password)},
      {"enciphered zlib", Enciphered(Deflated(plain, kZLibCompressionMax), password), true, password,
       Enciphered(Deflated(plain, kZLibCompressionMax), password)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row rewrites the same file, so each one starts from its own stored bytes.
    const QString path = writeFile(QStringLiteral("Roundtrip.cfg"), row.stored);
    TOrlConfigXML config;
    // Compression and password are set before the file is opened, so that both the load and the
    // save use them.
    config.SetCompress(row.compress);
    config.SetPassword(row.password);
    OpenAndSave(config, path);
    // The file is compared byte for byte, not just by the values it holds.
    EXPECT_EQ(contentOf(path), row.saved);
    // What the file holds comes back as it was stored: references resolved once.
    EXPECT_EQ(config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Tab")), QStringLiteral("a\tb"));
    EXPECT_EQ(config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Lt")), QStringLiteral("&lt;"));
    EXPECT_EQ(config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Q")), QStringLiteral("\"x\" & 'y' <z>"));
    EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\INSTDIR"), QString()), QStringLiteral("C:\\Orl & Co <1> \"q\" 'a'"));
    EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\Lines"), QString()), QStringLiteral("one\r\ntwo\ttab"));
    EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\Wide"), QString()), S(u"ä\U0001F600"));
    EXPECT_EQ(config.ReadAttribute(QStringLiteral("INSTALL\\Wide"), QStringLiteral("W")), S(u"\U0001F600"));
    EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\Lt"), QString()), QStringLiteral("&lt;"));
    // An element that holds no text reads as the caller's default, not as an empty string.
    EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\Empty"), QStringLiteral("default")), QStringLiteral("default"));
  }

  // A file of the configuration format's own writer: no line break after its last end tag.
  const QByteArray fast = ConfigDocument("\r\n<INSTALL>\r\n<INSTDIR>sC:\\Orl</INSTDIR>\r\n</INSTALL>\r\n");
  // This file has no line break after its last end tag.
  const QString path = writeFile(QStringLiteral("Orl.cfg"), fast);
  TOrlConfigXML config;
  OpenAndSave(config, path);
  // The save leaves the file without a final line break, so the class keeps the ending the file
  // already had.
  EXPECT_EQ(contentOf(path), fast);
}

TEST_F(OrlConfigDomXmlTest, ValuesAreEscapedOnceAndReadBackAsWritten) {
  // Each value holds something that escaping could double or lose: an existing reference, markup
  // characters, a CDATA end, a double escape, or a character outside the BMP.
  const QString values[] = {
      QStringLiteral("&lt;"), QStringLiteral("a & b"), QStringLiteral("\"q\" 'a'"), QStringLiteral("<x>]]>"),
      QStringLiteral("&amp;quot;"), S(u"ä\U0001F600"),
  };
  const QString path = pathOf(QStringLiteral("Values.cfg"));
  {
    TOrlConfigXML config;
    config.OpenFile(path);
    // The whole loop runs in one batch, so the file is saved once, at EndCaching.
    config.BeginCaching();
    for (int i = 0; i < int(std::size(values)); ++i) {
      // Each value goes both into attribute V<i> of element A and into the text of element T<i>.
      config.WriteAttribute(QStringLiteral("A"), QStringLiteral("V%1").arg(i), values[i]);
      config.WriteString(QStringLiteral("T%1").arg(i), values[i]);
    }
    // Line breaks and TAB in attributes and texts.
    config.WriteAttribute(QStringLiteral("A"), QStringLiteral("Lines"), QStringLiteral("1\r\n2\n3\r4\t5"));
    config.WriteString(QStringLiteral("Lines"), QStringLiteral("1\r\n2\n3\r4\t5"));
    config.EndCaching();
  }
  const QByteArray written = contentOf(path);
  // "&lt;" is stored as "&amp;lt;", that is, escaped exactly once, so the reference text survives
  // the round trip as text.
  EXPECT_TRUE(written.contains("V0=\"&amp;lt;\"")) << written.constData();
  EXPECT_TRUE(written.contains("<T0>s&amp;lt;</T0>")) << written.constData();
  // Inside attributes, CR, LF and TAB each become character references.
  EXPECT_TRUE(written.contains("Lines=\"1&#x0D;&#x0A;2&#x0A;3&#x0D;4&#x09;5\"")) << written.constData();
  EXPECT_TRUE(written.contains("<Lines>s1&#xD;\r\n2\r\n3&#xD;4\t5</Lines>")) << written.constData();
  // The emoji is stored as a single 4-byte UTF-8 sequence, not as two 3-byte sequences.
  EXPECT_TRUE(written.contains("\xF0\x9F\x98\x80")) << "one 4-byte sequence";

  TOrlConfigXML config;
  OpenAndSave(config, path);
  // Opening and saving again reproduces the written bytes exactly.
  EXPECT_EQ(contentOf(path), written);
  for (int i = 0; i < int(std::size(values)); ++i) {
    EXPECT_EQ(config.ReadAttribute(QStringLiteral("A"), QStringLiteral("V%1").arg(i)), values[i]) << i;
    EXPECT_EQ(config.ReadString(QStringLiteral("T%1").arg(i), QString()), values[i]) << i;
  }
  EXPECT_EQ(config.ReadAttribute(QStringLiteral("A"), QStringLiteral("Lines")), QStringLiteral("1\r\n2\n3\r4\t5"));
  EXPECT_EQ(config.ReadString(QStringLiteral("Lines"), QString()), QStringLiteral("1\r\n2\n3\r4\t5"));

  // The file is well-formed: the configuration format's own reader takes it as well.
  TVQKConnector other;
  // A second, independent reader must accept the same bytes. If it does not, its errors are
  // printed one per line.
  ASSERT_TRUE(other.Load(QByteArrayView(written))) << other.Errors().join(u'\n').toStdString();
  for (int i = 0; i < int(std::size(values)); ++i) {
    QString value;
    // This reader finds attribute V<i> on element A and must return the same values.
    other.GetAttribute(u"A", QStringLiteral("V%1").arg(i), value);
    EXPECT_EQ(value, values[i]) << i;
    EXPECT_EQ(other.ReadString(QStringLiteral("T%1").arg(i), QString()), values[i]) << i;
  }
}

TEST_F(OrlConfigDomXmlTest, TheOlderFormOfSurrogatePairsIsReadAndWrittenProperly) {
  // U+1F600 with each surrogate in its own 3-byte sequence.
  const QString path = writeFile(QStringLiteral("Old.cfg"), OwnDocument("\r\n<A>s\xED\xA0\xBD\xED\xB8\x80</A>\r\n"));
  TOrlConfigXML config;
  OpenAndSave(config, path);
  // The two surrogates, each stored in its own sequence, are read as one code point.
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), S(u"\U0001F600"));
  // The save rewrites the character as one 4-byte sequence.
  EXPECT_EQ(contentOf(path), OwnDocument("\r\n<A>s\xF0\x9F\x98\x80</A>\r\n"));
}

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(OrlConfigDomXmlTest, SeparatorsOfEitherKindAndAtEitherEndAddressTheSameElement) {
  const QString path = pathOf(QStringLiteral("Keys.cfg"));
  TOrlConfigXML config;
  config.OpenFile(path);
  // The value is written under the backslash form of the key, and the resulting bytes are kept for
  // comparison.
  config.WriteString(QStringLiteral("A\\B"), QStringLiteral("1"));
  const QByteArray written = contentOf(path);
  // The spellings use forward slashes, leading and trailing separators, a doubled separator and a
  // mix of both kinds. The doubled and mixed forms show that empty key parts are skipped.
  const QString spellings[] = {QStringLiteral("A/B"), QStringLiteral("\\A\\B\\"), QStringLiteral("/A/B/"),
                               QStringLiteral("A\\\\B"), QStringLiteral("A\\/B")};
  for (const QString& key : spellings) {
    EXPECT_EQ(config.ReadString(key, QString()), QStringLiteral("1")) << key.toStdString();
    // Writing the same value under each spelling must leave the file byte for byte unchanged, so
    // no new element is created.
    config.WriteString(key, QStringLiteral("1"));
    EXPECT_EQ(contentOf(path), written) << key.toStdString();
  }
}

TEST_F(OrlConfigDomXmlTest, WritesRefuseKeyPartsThatAreNoXmlNames) {
  const QString path = pathOf(QStringLiteral("Keys.cfg"));
  TOrlConfigXML config;
  config.OpenFile(path);
  const QByteArray before = contentOf(path);
  // Every message starts this way and goes on to name the offending character, or blanks, followed
  // by the whole key.
  const QString start = QStringLiteral("TOrlConfigXML: Key darf ");
  const struct {
    const char* name;
    QString key;
    QString message;
  } rows[] = {
      {"blank", QStringLiteral("A B"), start + QStringLiteral("keine Leerzeichen enthalten: A B")},
      {"blank in a later part", QStringLiteral("A\\B C"), start + QStringLiteral("keine Leerzeichen enthalten: A\\B C")},
      {"greater-than", QStringLiteral("A>B"), start + QStringLiteral("kein > Zeichen enthalten: A>B")},
      {"less-than", QStringLiteral("A<B"), start + QStringLiteral("kein < Zeichen enthalten: A<B")},
      {"leading digit", QStringLiteral("S/1A"), start + QStringLiteral("kein 1 Zeichen enthalten: S/1A")},
      {"leading umlaut", S(u"Ärger"), start + S(u"kein Ä Zeichen enthalten: Ärger")},
      {"leading dash", QStringLiteral("-A"), start + QStringLiteral("kein - Zeichen enthalten: -A")},
      {"ampersand", QStringLiteral("A&B"), start + QStringLiteral("kein & Zeichen enthalten: A&B")},
      {"quote", QStringLiteral("A\"B"), start + QStringLiteral("kein \" Zeichen enthalten: A\"B")},
      {"TAB", QStringLiteral("A\tB"), start + QStringLiteral("kein \t Zeichen enthalten: A\tB")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MessageOf([&] { config.WriteString(row.key, QStringLiteral("x")); }), row.message) << row.name;
    // Reads do not check the key; they simply find nothing and return the default.
    EXPECT_EQ(config.ReadString(row.key, QStringLiteral("read")), QStringLiteral("read")) << "reads do not check";
  }
  // Attribute names go through the same check as key parts.
  EXPECT_EQ(MessageOf([&] { config.WriteAttribute(QStringLiteral("A"), QStringLiteral("x y"), QStringLiteral("1")); }),
            start + QStringLiteral("keine Leerzeichen enthalten: x y"));
  // None of the refused writes changed the file.
  EXPECT_EQ(contentOf(path), before);

  // Underscore at the start, dash, dot and digit inside a part, and an umlaut after the first
  // character are all accepted.
  config.WriteString(S(u"_a\\b-c.d1\\xÄ"), QStringLiteral("fine"));
  // A second instance reads the value from disk, which shows the write was saved.
  TOrlConfigXML check;
  check.OpenFile(path);
  EXPECT_EQ(check.ReadString(S(u"_a\\b-c.d1\\xÄ"), QString()), QStringLiteral("fine"));
}

TEST_F(OrlConfigDomXmlTest, ReadsAndWritesAddressTheDocumentElementWhateverItsName) {
  const QString path =
      writeFile(QStringLiteral("Other.cfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<iqxsettings>\r\n</iqxsettings>\r\n");
  TOrlConfigXML config;
  // Untyped mode stores values without a type prefix, as the expected bytes show: "de_DE" rather
  // than "sde_DE".
  config.SetUntyped(true);
  config.OpenFile(path);
  config.WriteString(QStringLiteral("\\userInterfaceLocalization\\localeDefault"), QStringLiteral("de_DE"));
  EXPECT_EQ(config.ReadString(QStringLiteral("userInterfaceLocalization\\localeDefault"), QString()), QStringLiteral("de_DE"));
  // The XML declaration is kept, and the new elements go inside the existing root element whatever
  // its name.
  EXPECT_EQ(contentOf(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<iqxsettings>\r\n<userInterfaceLocalization>\r\n"
                             "<localeDefault>de_DE</localeDefault>\r\n</userInterfaceLocalization>\r\n</iqxsettings>\r\n");
}

TEST_F(OrlConfigDomXmlTest, ListsAndUntypedValuesReadBackAsWritten) {
  // The items include a separator character, the escape character "#", an empty string and a
  // non-BMP character.
  const QStringList items = {QStringLiteral("a|b"), QStringLiteral("#0041"), QString(), S(u"ä\U0001F600")};
  const struct {
    const char* name;
    bool untyped;
    QByteArray stored;
  } rows[] = {
      {"typed", false, "<L>lsa#007Cb|s#00230041|s|s\xC3\xA4\xF0\x9F\x98\x80</L>"},
      {"untyped", true, "<L>a#007Cb|#00230041||\xC3\xA4\xF0\x9F\x98\x80</L>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = pathOf(QStringLiteral("List.cfg"));
    // pathOf creates nothing, so the file is removed to make each row start from a new file.
    QFile::remove(path);
    TOrlConfigXML config;
    config.SetUntyped(row.untyped);
    config.OpenFile(path);
    config.WriteList(QStringLiteral("L"), items);
    // This value starts with the same letter as the type prefix, and it must still read back
    // unchanged in both modes.
    config.WriteString(QStringLiteral("S"), QStringLiteral("sx"));
    EXPECT_TRUE(contentOf(path).contains(row.stored)) << contentOf(path).constData();
    TOrlConfigXML check;
    check.SetUntyped(row.untyped);
    check.OpenFile(path);
    // The list starts with an entry to show that ReadList replaces its content instead of
    // appending to it.
    QStringList list = {QStringLiteral("old")};
    QString status;
    check.ReadList(QStringLiteral("L"), list, status);
    EXPECT_EQ(list, items);
    EXPECT_EQ(status, QStringLiteral("OK"));
    EXPECT_EQ(check.ReadString(QStringLiteral("S"), QString()), QStringLiteral("sx"));
  }

  // A typed value of another kind is no list: the list is emptied, the status stays.
  const QString path = writeFile(QStringLiteral("Kinds.cfg"), OwnDocument("\r\n<S>sx</S>\r\n<E>l</E>\r\n<I>i5</I>\r\n"));
  TOrlConfigXML config;
  config.OpenFile(path);
  QStringList list = {QStringLiteral("old")};
  QString status = QStringLiteral("before");
  // A string element is not a list. The list is emptied and the status is left as it was.
  config.ReadList(QStringLiteral("S"), list, status);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(status, QStringLiteral("before"));
  // A value of just "l" is an empty list, and the status becomes "OK".
  config.ReadList(QStringLiteral("E"), list, status);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(status, QStringLiteral("OK"));
  // A value with the "i" prefix is not a string, so ReadString yields the default.
  EXPECT_EQ(config.ReadString(QStringLiteral("I"), QStringLiteral("default")), QStringLiteral("default"));
}

TEST_F(OrlConfigDomXmlTest, AttributesReadAsPlainTextAndIntegers) {
  const QString path = writeFile(
      QStringLiteral("Attributes.cfg"),
      OwnDocument("\r\n<A Count=\"12\" Bad=\"1x\" Lf=\"x&#x0A;\" CrLf=\"x&#x0D;&#x0A;\" Tab=\"a&#x09;b\">\r\n</A>\r\n"));
  TOrlConfigXML config;
  config.OpenFile(path);
  // "12" parses as a number. "1x" is not wholly numeric, so it yields the default, as do an absent
  // attribute and an absent element.
  EXPECT_EQ(config.ReadAttributeInt(QStringLiteral("A"), QStringLiteral("Count"), -1), 12);
  EXPECT_EQ(config.ReadAttributeInt(QStringLiteral("A"), QStringLiteral("Bad"), -1), -1);
  EXPECT_EQ(config.ReadAttributeInt(QStringLiteral("A"), QStringLiteral("Missing"), -1), -1);
  EXPECT_EQ(config.ReadAttributeInt(QStringLiteral("Missing"), QStringLiteral("Count"), -1), -1);

  // Document() exposes the parsed pugi document, so the tests can call the static GetNodeText
  // directly on attributes.
  const pugi::xml_node element = config.Document()->document_element().child("A");
  const struct {
    const char* name;
    QString text;
  } rows[] = {
      {"Lf", QStringLiteral("x")},  // one trailing LF without CR is dropped
      {"CrLf", QStringLiteral("x\r\n")},
      {"Tab", QStringLiteral("a\tb")},
  };
  // GetNodeText resolves the character references in each attribute and applies the trailing-LF
  // rule noted on its row.
  for (const auto& row : rows) EXPECT_EQ(TOrlConfigXML::GetNodeText(element.attribute(row.name)), row.text) << row.name;
}

// A TAB reads back as a TAB from a file in every form a writer may have given it, in an attribute
// and in a text, and goes back into the file in this writer's own form.
TEST_F(OrlConfigDomXmlTest, ATabReadsBackFromTheFileInEveryFormAndIsWrittenEscaped) {
  // The four rows are the forms a TAB may take in a file written by any writer.
  const struct {
    const char* name;
    QByteArray form;
  } rows[] = {{"escaped", "&#x09;"}, {"short hex", "&#x9;"}, {"decimal", "&#9;"}, {"raw byte", "\t"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The same form appears in attribute V and in the typed text of element A.
    const QString path =
        writeFile(QStringLiteral("Tab.cfg"), OwnDocument("\r\n<A V=\"a" + row.form + "b\">sa" + row.form + "b</A>\r\n"));
    {
      TOrlConfigXML config;
      config.OpenFile(path);
      EXPECT_EQ(config.ReadAttribute(QStringLiteral("A"), QStringLiteral("V")), QStringLiteral("a\tb"));
      EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("a\tb"));
      // The write is saved at once, while V keeps the form it had in the file.
      config.WriteAttribute(QStringLiteral("A"), QStringLiteral("W"), QStringLiteral("c\td"));
    }
    EXPECT_TRUE(contentOf(path).contains("W=\"c&#x09;d\"")) << contentOf(path).constData();
    // A fresh instance reads from disk both the value the file already held and the value just
    // written.
    TOrlConfigXML again;
    again.OpenFile(path);
    EXPECT_EQ(again.ReadAttribute(QStringLiteral("A"), QStringLiteral("V")), QStringLiteral("a\tb"));
    EXPECT_EQ(again.ReadAttribute(QStringLiteral("A"), QStringLiteral("W")), QStringLiteral("c\td"));
    EXPECT_EQ(again.ReadString(QStringLiteral("A"), QString()), QStringLiteral("a\tb"));
  }
}

TEST_F(OrlConfigDomXmlTest, ADocumentBuiltByItsCallerReadsBackThroughGetNodeText) {
  // As a table export builds its files: Record elements on lines of their own, plain values.
  const QString path = pathOf(QStringLiteral("T1.XML"));
  const QString value = QStringLiteral("line\nfeed & \"quote\" &lt;");
  {
    TOrlConfigXML config;
    config.OpenFile(path);
    // The caller builds the Record element itself, through the static helpers and pugi.
    pugi::xml_node record = TOrlConfigXML::AppendChildElement(config.Document()->document_element(), u"Record");
    // A text node holding only a line break puts the end tag on a line of its own; the save writes
    // it as CRLF.
    record.append_child(pugi::node_pcdata).set_value("\n");
    // SetElementAttribute escapes the value once: the LF becomes "&#x0A;" and "&lt;" becomes
    // "&amp;lt;". Attributes keep the order in which they were set.
    TOrlConfigXML::SetElementAttribute(record, u"TEXT", value);
    TOrlConfigXML::SetElementAttribute(record, u"NR", u"1");
    // The edits went straight to the nodes and not through a write method, so the document is
    // saved explicitly.
    config.Save();
  }
  EXPECT_EQ(contentOf(path),
            OwnDocument("\r\n<Record TEXT=\"line&#x0A;feed &amp; &quot;quote&quot; &amp;lt;\" NR=\"1\">\r\n</Record>\r\n"));
  TOrlConfigXML config;
  config.OpenFile(path);
  const pugi::xml_node record = config.Document()->document_element().child("Record");
  EXPECT_EQ(TOrlConfigXML::GetNodeText(record.attribute("TEXT")), value);
  // The element's only text is that line break, and it reads back as an empty string.
  EXPECT_EQ(TOrlConfigXML::GetNodeText(record), QString());
}

// ---- Changes --------------------------------------------------------------------------------

TEST_F(OrlConfigDomXmlTest, DeleteKeyTakesTheElementWithItsLineAndTheRootOnlyEmpties) {
  const QString path = pathOf(QStringLiteral("Delete.cfg"));
  TOrlConfigXML config;
  config.OpenFile(path);
  config.BeginCaching();
  config.WriteString(QStringLiteral("A\\B"), QStringLiteral("1"));
  config.WriteString(QStringLiteral("A\\C"), QStringLiteral("2"));
  config.EndCaching();
  ASSERT_EQ(config.ReadString(QStringLiteral("A\\B"), QString()), QStringLiteral("1"));  // in the path cache now

  // Outside a batch the removal is saved at once, and the element's line goes with it.
  config.DeleteKey(QStringLiteral("A\\B"));
  EXPECT_EQ(contentOf(path), OwnDocument("\r\n<A>\r\n<C>s2</C>\r\n</A>\r\n"));
  // The earlier read put A\\B in the path cache, and the removed element must no longer be found
  // through it.
  EXPECT_EQ(config.ReadString(QStringLiteral("A\\B"), QStringLiteral("gone")), QStringLiteral("gone"));
  EXPECT_EQ(config.ReadString(QStringLiteral("A\\C"), QString()), QStringLiteral("2"));

  // Inside a batch the removed element is not found again either.
  config.BeginCaching();
  // This read puts A\\C into the cache used by the batch before it is removed.
  ASSERT_EQ(config.ReadString(QStringLiteral("A\\C"), QString()), QStringLiteral("2"));
  config.DeleteKey(QStringLiteral("A\\C"));
  EXPECT_EQ(config.ReadString(QStringLiteral("A\\C"), QStringLiteral("gone")), QStringLiteral("gone"));
  config.EndCaching();

  // An empty key empties the root element, and its Version attribute goes too. The root element
  // itself stays.
  config.DeleteKey(QString());
  EXPECT_EQ(contentOf(path), OwnDocument("").replace(" Version=\"1.1\"", ""));
  config.WriteString(QStringLiteral("New"), QStringLiteral("1"));  // the file still loads and takes values
  EXPECT_EQ(config.ReadString(QStringLiteral("New"), QString()), QStringLiteral("1"));
}

TEST_F(OrlConfigDomXmlTest, ATextGoesBeforeAFirstChildElement) {
  const QString path = writeFile(QStringLiteral("Text.cfg"), OwnDocument("<P><A>s1</A></P>"));
  TOrlConfigXML config;
  config.OpenFile(path);
  // The text is put right after the start tag and before the first child, with no line break
  // added, since the file had none there.
  config.WriteString(QStringLiteral("P"), QStringLiteral("x"));
  EXPECT_EQ(contentOf(path), OwnDocument("<P>sx<A>s1</A></P>"));
  EXPECT_EQ(config.ReadString(QStringLiteral("P"), QString()), QStringLiteral("x"));
}

TEST_F(OrlConfigDomXmlTest, BatchesSaveOnceAtTheirOutermostEndEvenWithoutChanges) {
  // The stored file holds an empty-element tag.
  const QByteArray stored = OwnDocument("<A/>");  // written back without the empty-element tag
  const QString path = writeFile(QStringLiteral("Batch.cfg"), stored);
  TOrlConfigXML config;
  config.OpenFile(path);
  config.BeginCaching();
  config.BeginCaching();
  config.WriteString(QStringLiteral("B"), QStringLiteral("1"));
  // Ending the inner batch saves nothing.
  config.EndCaching();
  EXPECT_EQ(contentOf(path), stored);
  config.EndCaching();
  // Only the outermost EndCaching saves. "<A/>" is written back as "<A></A>", and the new element
  // follows with a line break.
  EXPECT_EQ(contentOf(path), OwnDocument("<A></A><B>s1</B>\r\n"));

  // The file is rewritten behind the instance's back.
  writeFile(QStringLiteral("Batch.cfg"), stored);
  config.BeginCaching();  // loads the file
  config.EndCaching();
  // The saved bytes are those written just before, so the batch worked on a fresh load and not on
  // the older copy.
  EXPECT_EQ(contentOf(path), OwnDocument("<A></A>"));
}

TEST_F(OrlConfigDomXmlTest, TheCopyIsLoadedAgainOnceOlderThanMaxAgeButNotInABatch) {
  platform::ManualClock& clock = useManualClock();
  const QString path = writeFile(QStringLiteral("Age.cfg"), OwnDocument("<A>s1</A>"));
  TOrlConfigXML config;
  config.OpenFile(path);
  writeFile(QStringLiteral("Age.cfg"), OwnDocument("<A>s2</A>"));
  // Just under 600000 ms after the load, reads still use the copy in memory.
  clock.advance(599999);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  // Starting the batch loads the file, which holds "s2" at this point.
  config.BeginCaching();
  writeFile(QStringLiteral("Age.cfg"), OwnDocument("<A>s3</A>"));
  // Inside a batch the copy is kept however much time passes, so the "s3" on disk is not seen.
  clock.advance(600000);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("2"));  // the batch's own load
  config.EndCaching();
  writeFile(QStringLiteral("Age.cfg"), OwnDocument("<A>s4</A>"));
  clock.advance(600000);
  // After the batch, once the age has passed again, the read loads the file and sees "s4".
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("4"));
}

TEST_F(OrlConfigDomXmlTest, VqkFilesAreBackedUpBeforeEverySave) {
  const struct {
    const char* name;
    bool backup;
  } rows[] = {{"Upper.VQK", true}, {"lower.vqk", true}, {"Mixed.vQk", true}, {"Install.cfg", false}};
  for (const auto& row : rows) {
    const QString path = pathOf(QString::fromLatin1(row.name));
    TOrlConfigXML config;
    config.OpenFile(path);  // a new file, far below any size limit
    const QByteArray before = contentOf(path);
    config.WriteString(QStringLiteral("Q"), QStringLiteral("changed"));
    // The backup sits beside the file under its complete base name with ".~vqk", for example
    // "Upper.VQK" gives "Upper.~vqk".
    const QString backup = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".~vqk");
    EXPECT_EQ(QFileInfo::exists(backup), row.backup) << row.name;
    if (row.backup) {
      // The backup holds the content from before the save.
      EXPECT_EQ(contentOf(backup), before) << row.name;
    }
  }
}

TEST_F(OrlConfigDomXmlTest, AWriteProtectedOrVanishedFileIsNotWritten) {
  const QByteArray stored = OwnDocument("<A>s1</A>");
  const QString path = writeFile(QStringLiteral("Protected.cfg"), stored);
  TOrlConfigXML config;
  config.OpenFile(path);
  // Makes the file read-only for everyone.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  // IsReadOnly reflects the file's permissions as they are now, not as they were at OpenFile.
  EXPECT_TRUE(config.IsReadOnly());
  // The write raises nothing, but the file is left as it was.
  config.WriteString(QStringLiteral("A"), QStringLiteral("2"));
  EXPECT_EQ(contentOf(path), stored);

  // Once the file has been deleted, a later write does not create it again.
  ASSERT_TRUE(QFile::remove(path));
  config.WriteString(QStringLiteral("A"), QStringLiteral("3"));
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(OrlConfigDomXmlTest, ACompressedNewFileIsAZlibStream) {
  const QString path = pathOf(QStringLiteral("Packed.cfg"));
  TOrlConfigXML config;
  config.SetCompress(true);
  config.OpenFile(path);
  // Even the first save of a new file is a zlib stream at maximum compression.
  EXPECT_EQ(contentOf(path), Deflated(OwnDocument("\r\n"), kZLibCompressionMax));
  config.WriteString(QStringLiteral("A"), QStringLiteral("1"));
  EXPECT_EQ(contentOf(path), Deflated(OwnDocument("\r\n<A>s1</A>\r\n"), kZLibCompressionMax));
}

TEST_F(OrlConfigDomXmlTest, AFileThatCannotBeOpenedRaisesItsReasonWithoutWaiting) {
  platform::ManualClock& clock = useManualClock();
  // A folder occupies the path where the file should be.
  const QString path = makeDir(QStringLiteral("Folder.cfg"));  // a folder where the file should be
  const qint64 start = clock.nowMs();
  TOrlConfigXML config;
  // The message starts with the path, followed by ": " and the reason.
  EXPECT_TRUE(MessageOf([&] { config.OpenFile(path); }).startsWith(path + QStringLiteral(": ")));
  EXPECT_EQ(clock.nowMs(), start);  // the configuration lock was not held through a wait
}

// ---- Files that cannot be read --------------------------------------------------------------

TEST_F(OrlConfigDomXmlTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  const struct {
    // The rows are a wrong password, a password used on a plain file, and content that is not XML.
    const char* name;
    QByteArray stored;
    QString password;
  } rows[] = {
      {"wrong password", Enciphered(OwnDocument("<A>s1</A>"), QStringLiteral("richtig")), QStringLiteral("falsch")},
      {"plain file read with a password", OwnDocument("<A>s1</A>"), QStringLiteral("geheim")},
      {"no XML", "A=1\r\nB=2\r\n", QString()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = writeFile(QStringLiteral("Unreadable.vqk"), row.stored);
    TOrlConfigXML config;
    config.SetPassword(row.password);
    config.OpenFile(path);  // silently: the file is not the document model's
    // No document is kept for a file that could not be read.
    EXPECT_EQ(config.Document(), nullptr);
    EXPECT_EQ(config.ReadString(QStringLiteral("A"), QStringLiteral("default")), QStringLiteral("default"));

    const qsizetype shown = dialogs_.messages().size();
    // A write shows exactly one message and raises nothing.
    config.WriteString(QStringLiteral("A"), QStringLiteral("new"));
    ASSERT_EQ(dialogs_.messages().size(), shown + 1);
    EXPECT_EQ(dialogs_.messages().last().text, QStringLiteral("Entry cannot be added."));
    config.BeginCaching();
    // Ending a batch raises an error that names the path, instead of saving.
    EXPECT_TRUE(MessageOf([&] { config.EndCaching(); }).contains(path));
    // Deleting a key raises as well.
    EXPECT_FALSE(MessageOf([&] { config.DeleteKey(QStringLiteral("A")); }).isEmpty());
    // Neither the file nor a backup of it has been written, even for a ".vqk" name.
    EXPECT_EQ(contentOf(path), row.stored);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Unreadable.~vqk"))));
  }
}

TEST_F(OrlConfigDomXmlTest, ADocumentWhoseFileTurnedUnreadableIsReadButNotWritten) {
  platform::ManualClock& clock = useManualClock();
  const QString path = writeFile(QStringLiteral("Turned.cfg"), OwnDocument("<A>s1</A>"));
  TOrlConfigXML config;
  config.OpenFile(path);
  writeFile(QStringLiteral("Turned.cfg"), "garbage");
  // The age has passed, so the next read tries to load the file again. That load fails, and reads
  // keep the copy already in memory.
  clock.advance(600000);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  // Writing raises, so the unreadable content is not replaced.
  EXPECT_FALSE(MessageOf([&] { config.WriteString(QStringLiteral("A"), QStringLiteral("2")); }).isEmpty());
  EXPECT_EQ(contentOf(path), "garbage");

  // Once the file loads again, writes go on.
  writeFile(QStringLiteral("Turned.cfg"), OwnDocument("<A>s3</A>"));
  // A reload that succeeds makes writes possible again.
  config.Reload();
  config.WriteString(QStringLiteral("B"), QStringLiteral("4"));
  // The new element is added to the content just reloaded.
  EXPECT_EQ(contentOf(path), OwnDocument("<A>s3</A><B>s4</B>\r\n"));
}

TEST_F(OrlConfigDomXmlTest, AMalformedFileShowsItsLinesRaisesAndIsNotWrittenOver) {
  // The element B is never closed, so the document does not parse.
  const QByteArray broken = OwnDocument("<A>s1</A><B>");
  const QString path = writeFile(QStringLiteral("Broken.cfg"), broken);
  TOrlConfigXML config;
  try {
    config.OpenFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const EParserException& e) {
    // The message names only the file, not its folder.
    EXPECT_EQ(e.Message(), QStringLiteral("Fehler in Datei: Broken.cfg"));
  }
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(dialogs_.messages()[0].type, mtError);
  EXPECT_EQ(dialogs_.messages()[0].text, QStringLiteral("Fehler in Datei: Broken.cfg"));
  // The details hold the parser's message and then the full path, separated by CRLF.
  const QStringList lines = dialogs_.messages()[0].details.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Fatal error at line 2"))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], path);
  // Errors() returns the same lines that were shown.
  EXPECT_EQ(config.Errors(), lines);

  config.SetShowErrors(false);
  // With showing switched off, Reload still raises, but no message appears and Errors() keeps a
  // single line.
  EXPECT_THROW(config.Reload(), EParserException);
  EXPECT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(config.Errors().size(), 1);
  // Saving a document that failed to load raises and leaves the file unchanged.
  EXPECT_FALSE(MessageOf([&] { config.Save(); }).isEmpty());
  EXPECT_EQ(contentOf(path), broken);
}

// ---- The machine-wide lock ------------------------------------------------------------------

// Whether the process waits in /proc/locks for an flock on the file.
bool WaitsForFileLock(pid_t pid, const QString& lockFile) {
  // If the lock file does not exist, nobody can be waiting on it.
  struct stat status {};
  if (::stat(QFile::encodeName(lockFile).constData(), &status) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "12: -> FLOCK  ADVISORY  WRITE 4711 00:2e:123456 0 EOF"
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, access, device;
    long owner = 0;
    // In /proc/locks, "->" marks a request that is waiting; lines without it are locks already
    // held.
    if (!(fields >> number >> arrow) || arrow != "->") continue;
    if (!(fields >> kind >> advisory >> access >> owner >> device) || kind != "FLOCK") continue;
    // Only the inode is compared: it is the text after the last ':' in the device field, so
    // "00:2e:123456" gives "123456".
    if (owner == pid && device.substr(device.rfind(':') + 1) == std::to_string(status.st_ino)) return true;
  }
  return false;
}

TEST_F(OrlConfigDomXmlTest, SaveWaitsWhileAnotherProcessHoldsTheConfigurationLock) {
  const QByteArray stored = OwnDocument("<A>s1</A>");
  const QString path = writeFile(QStringLiteral("Shared.cfg"), stored);
  TOrlConfigXML config;
  config.OpenFile(path);

  // A reader in another process holds the lock while it reads the file.
  testsupport::ForkedProcess reader([&](const testsupport::ForkedProcess::Report& report) {
    if (!ConfigFileLock().acquire()) return 1;
    report("held");
    for (;;) ::pause();
  });
  // The lock is held from here on.
  ASSERT_EQ(reader.readLine(), QByteArray("held"));
  std::atomic<bool> written{false};
  // The write runs on a thread of its own, because its save is expected to block on the lock.
  std::thread writer([&] {
    config.WriteString(QStringLiteral("A"), QStringLiteral("2"));
    written = true;
  });
  bool waiting = false;
  while (!written && !(waiting = WaitsForFileLock(::getpid(), ConfigFileLock().filePath()))) std::this_thread::yield();
  EXPECT_TRUE(waiting) << "the save did not wait for the lock";
  // While the child holds the lock, the file still has its old content.
  EXPECT_EQ(contentOf(path), stored);  // nothing of the new content while the reader holds the lock
  // Killing the child releases its lock. The blocked save then goes on, and the join waits for it
  // to finish.
  reader.kill(SIGKILL);
  reader.wait();
  writer.join();
  EXPECT_EQ(contentOf(path), OwnDocument("<A>s2</A>"));
}

}  // namespace
