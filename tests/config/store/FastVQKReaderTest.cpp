/*
 * Tests for TVQKConnector, which keeps a configuration file as a tree of elements addressed by
 * backslash-separated key paths. The tests cover the exact bytes it writes, how values and
 * references survive a save and load, and how a failed load reports errors while leaving the tree
 * alone. They also cover the typed layer on top of element texts, where a leading letter marks the
 * type (s, i, b, l), and the composite values: rectangles, fonts and multilingual texts. Most
 * tests write with the connector and compare SaveToBytes, then load those bytes into a second
 * connector and read them back.
 */
#include "config/store/FastVQKReader.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"

#include <gtest/gtest.h>

namespace {

// Non-ASCII text can be written here as UTF-16 literals.
QString S(const char16_t* text) { return QString::fromUtf16(text); }

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The file of a single string value at INSTALL\INSTDIR: six lines.
const QByteArray kInstallFile = kDeclaration +
                                "\r\n<KORVANE Version=\"1.1\">"
                                "\r\n<INSTALL>"
                                "\r\n<INSTDIR>s/opt/Korvane &amp; Co</INSTDIR>"
                                "\r\n</INSTALL>"
                                "\r\n</KORVANE>";

// An empty connector still writes the declaration and an empty KORVANE root. Each element starts
// on its own CR LF line without indentation, and "&" in text is written as &amp;.
TEST(TVQKConnectorTest, WritesTheExactBytes) {
  TVQKConnector connector;
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE></KORVANE>");
  EXPECT_EQ(kDeclaration.size(), 38);

  // The empty key path addresses the root itself.
  connector.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
  connector.SetText(u"INSTALL\\INSTDIR", QStringLiteral("s/opt/Korvane & Co"));
  EXPECT_EQ(connector.SaveToBytes(), kInstallFile);

  // Save appends at the stream's position, so the two bytes written first stay in front of the
  // file.
  TMemoryStream stream;
  stream.WriteBuffer("xx", 2);
  connector.Save(stream);
  EXPECT_EQ(QByteArray(stream.Memory(), int(stream.Size())), "xx" + kInstallFile);

  // Loading and writing again gives identical bytes, and GetText gives back the unescaped "&".
  TVQKConnector loaded;
  ASSERT_TRUE(loaded.Load(kInstallFile));
  EXPECT_EQ(loaded.SaveToBytes(), kInstallFile);
  EXPECT_EQ(loaded.GetText(u"INSTALL\\INSTDIR", QString()), QStringLiteral("s/opt/Korvane & Co"));
}

// Setting an existing attribute replaces its value in place: Top keeps the first position although
// it was set last. Names are written as UTF-8 without escaping.
TEST(TVQKConnectorTest, AttributesKeepTheirFirstOrderAndNamesAreWrittenRaw) {
  TVQKConnector connector;
  connector.SetAttribute(u"K", QStringLiteral("Top"), QStringLiteral("1"));
  connector.SetAttribute(u"K", QStringLiteral("Left"), QStringLiteral("2"));
  connector.SetAttribute(u"K", QStringLiteral("Top"), QStringLiteral("3"));
  connector.SetAttribute(u"K", S(u"Größe"), QStringLiteral("x"));
  EXPECT_EQ(connector.SaveToBytes(),
            kDeclaration + "\r\n<KORVANE>\r\n<K Top=\"3\" Left=\"2\" Gr\xC3\xB6\xC3\x9F" "e=\"x\"></K>\r\n</KORVANE>");

  // A loaded file keeps its own order; a new attribute goes last.
  TVQKConnector loaded;
  // A self-closing element from the file is written back with an explicit end tag.
  ASSERT_TRUE(loaded.Load(kDeclaration + "<R b=\"1\" a=\"2\"/>"));
  loaded.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
  EXPECT_EQ(loaded.SaveToBytes(), kDeclaration + "\r\n<R b=\"1\" a=\"2\" Version=\"1.1\"></R>");
}

// Values as they go out and come back, as element text (on a leaf and on an element with
// children) and as attribute value.
TEST(TVQKConnectorTest, AwkwardValuesRoundTrip) {
  struct Row {
    const char* name;
    QString value;
    QByteArray written;  // the encoded text, empty when not checked
    QString textBack;
    QString attributeBack;
  };
  const QString crlf = QStringLiteral("sa\r\nb");
  const QString nonBmp = S(u"s\U0001F600 \u4E2D\u6587 \u0436");
  const QString bom(QChar(0xFEFF));  // QString::fromUtf16 would take it for a byte-order mark
  const Row rows[] = {
      {"markup", QStringLiteral("sa<b & 'c'"), "sa&lt;b &amp; &apos;c&apos;", QStringLiteral("sa<b & 'c'"),
       QStringLiteral("sa<b & 'c'")},
      {"quote and entity text", QStringLiteral("s\"&quot;&#65;"), "s&quot;&amp;quot;&amp;#65;",
       QStringLiteral("s\"&quot;&#65;"), QStringLiteral("s\"&quot;&#65;")},
      {"umlaut", S(u"sä"), "s\xC3\xA4", S(u"sä"), S(u"sä")},
      {"leading U+FEFF is a character", bom + QStringLiteral("sa"), "\xEF\xBB\xBFsa", bom + QStringLiteral("sa"),
       bom + QStringLiteral("sa")},
      {"CR LF", crlf, "sa&#x0D;&#x0A;b", crlf, crlf},
      {"lone LF comes back as CR LF in text", QStringLiteral("sa\nb"), "sa&#x0A;b", crlf, QStringLiteral("sa\nb")},
      {"trailing and leading LF are lost in text", QStringLiteral("\nsa\n"), "&#x0A;sa&#x0A;", QStringLiteral("sa"),
       QStringLiteral("\nsa\n")},
      {"TAB alone stays", QStringLiteral("sa\tb"), "sa\tb", QStringLiteral("sa\tb"), QStringLiteral("sa\tb")},
      {"TAB and U+0001 become blanks", QStringLiteral("sa\tb\x01"), "sa b ", QStringLiteral("sa b "),
       QStringLiteral("sa b ")},
      {"non-Latin and non-BMP", nonBmp, "", nonBmp, nonBmp},
      {"trailing blanks stay in the text", QStringLiteral("s x  "), "s x  ", QStringLiteral("s x  "),
       QStringLiteral("s x  ")},
      {"blank-only text is lost", QStringLiteral("  "), "  ", QString(), QStringLiteral("  ")},
      {"empty", QString(), "", QString(), QString()},
      {"letter alone", QStringLiteral("s"), "s", QStringLiteral("s"), QStringLiteral("s")},
  };
  // Each value goes three ways: as the text of a leaf, as the text of an element that also has a
  // child, and as an attribute. The leaf and the parent must give back the same text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQKConnector connector;
    connector.SetText(u"A\\LEAF", row.value);
    connector.SetText(u"A\\PARENT", row.value);
    connector.SetText(u"A\\PARENT\\CHILD", QStringLiteral("i1"));
    connector.SetAttribute(u"A\\LEAF", QStringLiteral("V"), row.value);
    const QByteArray bytes = connector.SaveToBytes();
    // An empty expected encoding skips the byte check, as in the non-BMP and empty rows.
    if (!row.written.isEmpty()) {
      EXPECT_TRUE(bytes.contains("<LEAF V=\"" + row.written + "\">" + row.written + "</LEAF>")) << bytes.constData();
    }
    TVQKConnector loaded;
    ASSERT_TRUE(loaded.Load(bytes)) << loaded.Errors().join(u'\n').toStdString();
    EXPECT_EQ(loaded.GetText(u"A\\LEAF", QStringLiteral("?")), row.textBack);
    EXPECT_EQ(loaded.GetText(u"A\\PARENT", QStringLiteral("?")), row.textBack);
    EXPECT_EQ(loaded.GetText(u"A\\PARENT\\CHILD", QStringLiteral("?")), QStringLiteral("i1"));
    QString attribute;
    EXPECT_TRUE(loaded.GetAttribute(u"A\\LEAF", u"V", attribute));
    EXPECT_EQ(attribute, row.attributeBack);
    // A second round gives the same bytes.
    TVQKConnector again;
    ASSERT_TRUE(again.Load(loaded.SaveToBytes()));
    EXPECT_EQ(again.SaveToBytes(), loaded.SaveToBytes());
  }
}

TEST(TVQKConnectorTest, ReadsReferencesAsTheFormatDefinesThem) {
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(kDeclaration +
                             "<R>"
                             "<T>s&#65;&#x42;&#x1F600;&lt;</T>"
                             "<E>&amp;</E>"           // an entity is text even alone
                             "<W>&#32;</W>"           // a blank run alone is not
                             "<C><![CDATA[s<&>]]></C>"
                             "<M>sx<X/> y<Y/>  </M>"  // text around children is joined, blank runs are no text
                             "<N a=\"&#65;&amp;amp;&#x0a;&#x0D;\t\"/>"
                             "</R>"));
  // Decimal and hex character references are decoded, including one beyond the BMP.
  EXPECT_EQ(connector.GetText(u"T", QString()), S(u"sAB\U0001F600<"));
  EXPECT_EQ(connector.GetText(u"E", QString()), QStringLiteral("&"));
  EXPECT_EQ(connector.GetText(u"W", QStringLiteral("?")), QString());
  EXPECT_EQ(connector.GetText(u"C", QString()), QStringLiteral("s<&>"));
  // The runs "sx" and " y" on either side of the children are joined without a separator, and the
  // trailing "  " is dropped because it is blank only.
  EXPECT_EQ(connector.GetText(u"M", QString()), QStringLiteral("sx y"));
  QString value;
  // Only exact spellings are undone: "&amp;amp;" becomes "&amp;" and "&#x0D;" becomes CR, while
  // the lowercase "&#x0a;", the decimal "&#65;" and the TAB stay as they are.
  ASSERT_TRUE(connector.GetAttribute(u"N", u"a", value));
  EXPECT_EQ(value, QStringLiteral("&#65;&amp;&#x0a;\r\t"));  // only the writer's seven forms are undone
}

// FindNode with create set builds the missing elements and reports this through created. A
// trailing backslash is ignored. A leading or doubled backslash makes an empty part, so the lookup
// gives nullptr, and the empty path gives the root.
TEST(TVQKConnectorTest, KeyPaths) {
  TVQKConnector connector;
  bool created = false;
  TVQKNodeElement* a = connector.FindNode(u"S\\K", true, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(connector.FindNode(u"S\\K\\", false, &created), a);
  EXPECT_FALSE(created);
  EXPECT_EQ(connector.FindNode(u"S\\K"), a);
  EXPECT_EQ(connector.FindNode(u""), &connector.Root());
  EXPECT_EQ(connector.FindNode(u"\\S\\K"), nullptr);
  EXPECT_EQ(connector.FindNode(u"S\\\\K"), nullptr);
  EXPECT_EQ(connector.FindNode(u"s\\k"), nullptr);  // names compare case-sensitively

  // Writing through a path with an empty part throws instead of returning false.
  try {
    connector.SetText(u"\\S", QStringLiteral("sx"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), S(u"Leere Tagnamen sind nicht zulässig"));
  }
  // "N\\\\B" is N, then an empty part, then B, so N is created before the empty part is reached.
  EXPECT_THROW(connector.SetAttribute(u"N\\\\B", QStringLiteral("a"), QStringLiteral("1")), Exception);
  EXPECT_TRUE(connector.KeyExists(u"N"));  // what was created before the empty part stays

  // SetText returns whether anything changed, so repeating the same text gives false.
  EXPECT_TRUE(connector.SetText(u"S\\K", QStringLiteral("s1")));
  EXPECT_FALSE(connector.SetText(u"S\\K", QStringLiteral("s1")));
  EXPECT_TRUE(connector.SetText(u"S\\NEW", QString()));  // created, even with empty text
  EXPECT_TRUE(connector.SetAttribute(u"S", QStringLiteral("a"), QStringLiteral("1")));
  EXPECT_FALSE(connector.SetAttribute(u"S", QStringLiteral("a"), QStringLiteral("1")));
  EXPECT_EQ(connector.GetText(u"S\\NEW", QStringLiteral("default")), QString());
  EXPECT_EQ(connector.GetText(u"S\\MISSING", QStringLiteral("default")), QStringLiteral("default"));
  // A missing attribute also clears the output: "x" becomes empty.
  QString value = QStringLiteral("x");
  EXPECT_FALSE(connector.GetAttribute(u"S", u"b", value));
  EXPECT_EQ(value, QString());
  // Child names come in creation order.
  EXPECT_EQ(connector.GetChildNames(u"S"), (QStringList{QStringLiteral("K"), QStringLiteral("NEW")}));
}

// Lookups take the first match on each level, which here is the first K under the first A.
// DeleteNode removes only that element, so the second K becomes visible and the second A is
// untouched.
TEST(TVQKConnectorTest, TheFirstOfTwoSameNamedChildrenIsUsed) {
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(kDeclaration + "<KORVANE><A><K>s1</K><K>s2</K></A><A><K>s3</K></A></KORVANE>"));
  EXPECT_EQ(connector.GetText(u"A\\K", QString()), QStringLiteral("s1"));
  connector.SetText(u"A\\K", QStringLiteral("s9"));
  connector.DeleteNode(u"A\\K");
  EXPECT_EQ(connector.GetText(u"A\\K", QString()), QStringLiteral("s2"));
  EXPECT_EQ(connector.SaveToBytes(),
            kDeclaration + "\r\n<KORVANE>\r\n<A>\r\n<K>s2</K>\r\n</A>\r\n<A>\r\n<K>s3</K>\r\n</A>\r\n</KORVANE>");
}

// The root keeps the name it had in the file. Deleting the empty key removes the root's
// attributes, children and text but keeps its name; only Clear brings back KORVANE.
TEST(TVQKConnectorTest, RootNameSurvivesLoadAndDeletingTheEmptyKey) {
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(kDeclaration + "\r\n<OTHER Version=\"1.0\">\r\n<A>s1</A>sText\r\n</OTHER>"));
  EXPECT_EQ(ToQString(connector.Root().Name()), QStringLiteral("OTHER"));
  connector.DeleteNode(u"");
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<OTHER></OTHER>");
  connector.Clear();
  EXPECT_EQ(ToQString(connector.Root().Name()), QStringLiteral("KORVANE"));
}

// Removing, clearing or deleting under a missing key does nothing and creates nothing, as
// KeyExists confirms. ClearText leaves an empty element "<B></B>".
TEST(TVQKConnectorTest, ElementOperations) {
  TVQKConnector connector;
  connector.SetText(u"A\\B", QStringLiteral("sb"));
  connector.SetAttribute(u"A", QStringLiteral("x"), QStringLiteral("1"));
  connector.SetAttribute(u"A", QStringLiteral("y"), QStringLiteral("2"));
  connector.RemoveAttribute(u"A", u"x");
  connector.RemoveAttribute(u"MISSING", u"x");
  connector.ClearText(u"A\\B");
  connector.ClearText(u"MISSING");
  connector.DeleteNode(u"MISSING");
  EXPECT_FALSE(connector.KeyExists(u"MISSING"));
  connector.SetAttribute(u"A", QStringLiteral("b"), QStringLiteral("3"));
  TMapStrToStr attributes;
  attributes.SetValue(QStringLiteral("old"), QStringLiteral("x"));
  // GetAttributes replaces the map's content, so "old" is gone and two entries remain.
  connector.GetAttributes(u"A", attributes);
  ASSERT_EQ(attributes.Count(), 2);
  EXPECT_EQ(attributes.GetKey(0), QStringLiteral("y"));  // stored order, not sorted
  EXPECT_EQ(attributes.GetValueDef(QStringLiteral("b"), QString()), QStringLiteral("3"));
  connector.RemoveAttribute(u"A", u"b");
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE>\r\n<A y=\"2\">\r\n<B></B>\r\n</A>\r\n</KORVANE>");

  TVQKNodeElement* a = connector.FindNode(u"A", false);
  // AddNewChild refuses an empty name with an exception; a valid child gets its parent set and
  // counts among the children until RemoveChild.
  EXPECT_THROW(TVQKNodeElement::AddNewChild(a, QString()), Exception);
  TVQKNodeElement* c = TVQKNodeElement::AddNewChild(a, QStringLiteral("C"));
  EXPECT_EQ(c->Parent(), a);
  EXPECT_EQ(a->ChildCount(), 2);
  a->RemoveChild(c);
  EXPECT_EQ(a->ChildCount(), 1);
}

// The attribute is looked for on the root and on every element along the path, the last one
// included, with the value compared case-sensitively, so "True" does not match "true".
TEST(TVQKConnectorTest, PathHasAttributeValueLooksAtTheRootAndAlongThePath) {
  TVQKConnector connector;
  connector.SetText(u"Variants\\V1\\S\\K", QStringLiteral("sx"));
  EXPECT_FALSE(connector.PathHasAttributeValue(u"Variants\\V1\\S\\K", u"Valid", u"true"));
  connector.SetAttribute(u"", QStringLiteral("Valid"), QStringLiteral("true"));
  EXPECT_TRUE(connector.PathHasAttributeValue(u"Variants\\V1\\S\\K", u"Valid", u"true"));
  EXPECT_TRUE(connector.PathHasAttributeValue(u"", u"Valid", u"true"));
  EXPECT_FALSE(connector.PathHasAttributeValue(u"", u"Valid", u"True"));
  connector.RemoveAttribute(u"", u"Valid");
  // The marking attribute is placed on each level in turn, and every level counts. A path that
  // does not pass through the marked element gives false.
  for (const char16_t* at : {u"Variants", u"Variants\\V1", u"Variants\\V1\\S\\K"}) {
    TVQKConnector c;
    c.SetText(u"Variants\\V1\\S\\K", QStringLiteral("sx"));
    c.SetAttribute(QStringView(at), QStringLiteral("Valid"), QStringLiteral("true"));
    EXPECT_TRUE(c.PathHasAttributeValue(u"Variants\\V1\\S\\K", u"Valid", u"true")) << QString::fromUtf16(at).toStdString();
    EXPECT_FALSE(c.PathHasAttributeValue(u"Other", u"Valid", u"true"));
  }
}

// Whatever is wrong with a file, loading it reports error lines and changes nothing.
TEST(TVQKConnectorTest, MalformedFilesGiveErrorsAndLeaveTheTree) {
  struct Row {
    const char* name;
    QByteArray bytes;
    const char* where;  // the position the first error line names
  };
  // Each row is loaded into a connector that already holds KEEP.
  QByteArray deep = kDeclaration + "\r\n";
  // 1200 nested elements exceed the depth a load accepts; KeysDeeperThanALoadTakesAreRefused shows
  // that 999 levels below the root still load.
  for (int i = 0; i < 1200; ++i) deep += "<a>";
  for (int i = 0; i < 1200; ++i) deep += "</a>";
  // Enough attributes to be sorted for the check; the first repeat in document order is "a3",
  // the 21st attribute, though "a0" sorts before it.
  QByteArray manyAttributes;
  // Column 192 falls on the repeated "a3": 38 declaration bytes, "<A" in columns 39 and 40, ten
  // 7-byte attributes a0 to a9 and ten 8-byte attributes a10 to a19 end at column 190, and the
  // repeat's blank takes 191.
  for (int i = 0; i < 20; ++i) manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
  manyAttributes += " a3=\"2\" a0=\"3\"";
  // Each place is matched with contains, so a bare "line" only checks that some position is named.
  // "truncated after a whole line" cuts off the 10 bytes of "</KORVANE>", so no position is named
  // but a message about unclosed elements.
  const Row rows[] = {
      {"empty", QByteArray(), "line 1, column 1"},
      {"declaration only", kDeclaration, "line 1, column 39"},
      {"mismatched end tag", kDeclaration + "\r\n<KORVANE>\r\n<A>sx</B>\r\n</KORVANE>", "line 3, column"},
      {"truncated in a tag", kInstallFile.left(90), "line"},
      {"truncated in a text", kInstallFile.left(120), "line"},
      {"truncated in an attribute name", kDeclaration + "<A a", "line 1, column 43"},  // the parser names the end mark
      {"truncated before the last end tag", kInstallFile.left(kInstallFile.size() - 3), "line 6"},
      {"truncated after a whole line", kInstallFile.left(kInstallFile.size() - 10), "ends before all elements are closed"},
      {"two roots", kDeclaration + "<A></A>\r\n<B></B>", "line 2, column 2"},
      {"text after the root", kDeclaration + "<A></A>junk", "line 1, column 46"},
      {"bare ampersand", kDeclaration + "<A>s & t</A>", "line 1, column 44"},
      {"undefined entity", kDeclaration + "<A>s&nbsp;t</A>", "line 1, column 43"},
      {"invalid character reference", kDeclaration + "<A>s&#0;</A>", "line 1, column 43"},
      {"less-than in an attribute", kDeclaration + "<A v=\"a<b\"/>", "line 1, column"},
      {"attribute given twice", kDeclaration + "<A v=\"1\" v=\"2\"/>", "line 1, column 48"},
      {"attribute given twice among many", kDeclaration + "<A" + manyAttributes + "/>", "line 1, column 192"},
      // Control characters XML does not allow; written again they would become blanks.
      {"control character in a text", kDeclaration + "<A>s\x01t</A>", "line 1, column 43"},
      {"control character alone in a text", kDeclaration + "<A>\x1F</A>", "line 1, column 42"},
      {"control character beside a reference", kDeclaration + "<A>s&amp;\x0B</A>", "line 1, column 48"},
      {"control character in an attribute", kDeclaration + "<A v=\"a\x02\"/>", "line 1, column 46"},
      {"control character in CDATA", kDeclaration + "<A><![CDATA[s\x0C]]></A>", "line 1, column 52"},
      {"control character outside the root", kDeclaration + "<A/>\x7F\x08", "line 1, column 44"},
      {"zero byte, which would end the parse", kDeclaration + QByteArray("<A/>\0<B/>", 9), "line 1, column 43"},
      {"one character after the root", kDeclaration + "<A/>x", "line 1, column 43"},
      {"nesting too deep", deep, "line 2"},
  };
  // A failed load keeps the earlier tree byte for byte, names the file in quotes in its first
  // error, and appends its errors after the caller's own line.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQKConnector connector;
    connector.SetText(u"KEEP", QStringLiteral("skept"));
    const QByteArray before = connector.SaveToBytes();
    QStringList callerErrors{QStringLiteral("earlier line")};
    EXPECT_FALSE(connector.Load(row.bytes, &callerErrors, QStringLiteral("Orl.vqk")));
    const QString first = connector.Errors().value(0);
    EXPECT_TRUE(first.contains(QLatin1String(row.where))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("\"Orl.vqk\"")));
    EXPECT_EQ(callerErrors, QStringList{QStringLiteral("earlier line")} + connector.Errors());
    EXPECT_EQ(connector.SaveToBytes(), before);
  }
}

// A connector loads its file again and again; each tree must stand on its own.
TEST(TVQKConnectorTest, RepeatedLoadsKeepEachTreeWhole) {
  TVQKConnector first, second;
  for (int i = 0; i < 50; ++i) first.WriteString(QStringLiteral("A\\K%1").arg(i), QStringLiteral("first %1").arg(i));
  for (int i = 0; i < 3; ++i) second.WriteString(QStringLiteral("B\\K%1").arg(i), S(u"zweite Größe %1").arg(i));
  const QByteArray one = first.SaveToBytes(), two = second.SaveToBytes();

  TVQKConnector connector;
  // Each load replaces the whole tree. A failed half file keeps the last good tree, and a local
  // edit is dropped by the next load, so three rounds show that no state leaks between trees.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(connector.Load(one));
    ASSERT_TRUE(connector.Load(two));
    EXPECT_FALSE(connector.Load(one.left(one.size() / 2)));
    EXPECT_EQ(connector.SaveToBytes(), two);
    connector.WriteString(u"B\\NEW", QStringLiteral("x"));
    ASSERT_TRUE(connector.Load(one));
    EXPECT_EQ(connector.SaveToBytes(), one);
    EXPECT_EQ(connector.ReadString(u"A\\K49", QString()), QStringLiteral("first 49"));
  }
  // Clear returns to the empty tree with the default root name.
  connector.Clear();
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE></KORVANE>");
}

TEST(TVQKConnectorTest, LoadsFromTheStreamPositionAndClearsOldErrors) {
  TVQKConnector connector;
  // A failed load leaves errors behind that the next successful load must clear.
  EXPECT_FALSE(connector.Load(QByteArray("<A>")));
  TMemoryStream stream;
  stream.WriteBuffer("junk", 4);
  stream.WriteBuffer(kInstallFile.constData(), kInstallFile.size());
  // Loading starts at the stream's position, so the "junk" bytes before it are skipped.
  stream.SetPosition(4);
  ASSERT_TRUE(connector.Load(stream));
  EXPECT_TRUE(connector.Errors().isEmpty());
  EXPECT_EQ(connector.SaveToBytes(), kInstallFile);
}

// Files from older media write each surrogate of a pair as its own 3-byte sequence.
TEST(TVQKConnectorTest, ReadsTheOlderSurrogateFormAndWritesProperUtf8) {
  // In both the attribute and the text, the pair of 3-byte sequences must become one character
  // beyond the BMP, and it is written back in the 4-byte form.
  const QByteArray cesu = kDeclaration + "<KORVANE><T a=\"\xED\xA0\xBD\xED\xB8\x80\">s\xED\xA0\xBD\xED\xB8\x80!</T></KORVANE>";
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(cesu)) << connector.Errors().join(u'\n').toStdString();
  EXPECT_EQ(connector.GetText(u"T", QString()), S(u"s\U0001F600!"));
  QString attribute;
  connector.GetAttribute(u"T", u"a", attribute);
  EXPECT_EQ(attribute, S(u"\U0001F600"));
  EXPECT_EQ(connector.SaveToBytes(),
            kDeclaration + "\r\n<KORVANE>\r\n<T a=\"\xF0\x9F\x98\x80\">s\xF0\x9F\x98\x80!</T>\r\n</KORVANE>");
}

// Line ends in the file's own bytes are read as an XML parser hands them out: CR LF and a lone
// CR are LF, which an element text then gives back as CR LF.
TEST(TVQKConnectorTest, RawLineEndsReadAsLineFeeds) {
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(kDeclaration +
                             "<R>"
                             "<T>sa\r\nb\rc</T>"
                             "<E>sa\r\n&amp;\r</E>"
                             "<C><![CDATA[sa\r\nb]]></C>"
                             "<N a=\"x\r\ny\rz\"/>"
                             "</R>"));
  // The lone CR after b also becomes CR LF, as in an element text.
  EXPECT_EQ(connector.GetText(u"T", QString()), QStringLiteral("sa\r\nb\r\nc"));
  // The CR after the entity is a trailing line end and is lost, as trailing LFs are.
  EXPECT_EQ(connector.GetText(u"E", QString()), QStringLiteral("sa\r\n&"));
  EXPECT_EQ(connector.GetText(u"C", QString()), QStringLiteral("sa\r\nb"));
  QString value;
  ASSERT_TRUE(connector.GetAttribute(u"N", u"a", value));
  // Attribute values keep LF and are not turned into CR LF as texts are.
  EXPECT_EQ(value, QStringLiteral("x\ny\nz"));
}

// Names and texts in the older form, with references among them, are read and compared as
// their characters.
TEST(TVQKConnectorTest, OlderSurrogateFormInNamesAndBesideReferences) {
  // The element name uses the older form too; its end tag matches the start tag because names are
  // compared as characters.
  const QByteArray cesu = kDeclaration + "<R><N\xED\xA0\xBD\xED\xB8\x80 a=\"&lt;\xED\xA0\xBD\xED\xB8\x80&gt;\">"
                                         "s&lt;\xED\xA0\xBD\xED\xB8\x80&#x4E2D;&amp;</N\xED\xA0\xBD\xED\xB8\x80></R>";
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(cesu)) << connector.Errors().join(u'\n').toStdString();
  EXPECT_EQ(connector.GetText(S(u"N\U0001F600"), QString()), S(u"s<\U0001F600\u4E2D&"));
  QString value;
  ASSERT_TRUE(connector.GetAttribute(S(u"N\U0001F600"), u"a", value));
  EXPECT_EQ(value, S(u"<\U0001F600>"));
  EXPECT_EQ(connector.GetChildNames(u""), QStringList{S(u"N\U0001F600")});
}

// A text is stored as it will be written: setting it again, or setting what it already is
// after a lone surrogate became U+FFFD, changes nothing and says so.
TEST(TVQKConnectorTest, SettingTheSameValueChangesNothing) {
  // A lone surrogate is stored as U+FFFD, so setting the lone value or U+FFFD itself afterwards
  // reports no change.
  TVQKConnector connector;
  const QString lone = QStringLiteral("sa") + QChar(0xD800);
  EXPECT_TRUE(connector.SetText(u"K", lone));
  EXPECT_EQ(connector.GetText(u"K", QString()), S(u"sa\uFFFD"));
  EXPECT_FALSE(connector.SetText(u"K", lone));
  EXPECT_FALSE(connector.SetText(u"K", S(u"sa\uFFFD")));
  EXPECT_TRUE(connector.SetAttribute(u"K", S(u"Größe"), S(u"\u4E2D")));
  EXPECT_FALSE(connector.SetAttribute(u"K", S(u"Größe"), S(u"\u4E2D")));
  EXPECT_TRUE(connector.SetAttribute(u"K", S(u"Größe"), S(u"\u4E2E")));
  EXPECT_TRUE(connector.SetText(u"K", QString()));
  EXPECT_FALSE(connector.SetText(u"K", QString()));
  // At the end the text is empty and the attribute holds the last value set.
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE>\r\n<K Gr\xC3\xB6\xC3\x9F" "e=\"\xE4\xB8\xAE\"></K>\r\n</KORVANE>");
}

// Prefixes do not match in either direction, case counts, and a U+FFFD encoded in UTF-8 does not
// equal a lone surrogate.
TEST(TVQKConnectorTest, SameTextComparesCharacters) {
  struct Row {
    const char* utf8;
    QString text;
    bool same;
  };
  const Row rows[] = {
      {"", QString(), true},
      {"abc", QStringLiteral("abc"), true},
      {"abc", QStringLiteral("abd"), false},
      {"ab", QStringLiteral("abc"), false},
      {"abc", QStringLiteral("ab"), false},
      {"abc", QStringLiteral("ABC"), false},
      {"\xC3\xA4" "b", S(u"äb"), true},
      {"\xC3\xA4" "b", S(u"äc"), false},
      {"\xC3\xA4", QStringLiteral("a"), false},
      {"x\xC3\xA4", QStringLiteral("xab"), false},
      {"\xF0\x9F\x98\x80", S(u"\U0001F600"), true},
      {"\xEF\xBF\xBD", QString(QChar(0xD800)), false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SameText(QUtf8StringView(row.utf8), row.text), row.same) << row.utf8;
}

// Each damaged input, the overlong forms included, fails with exactly one error line that names
// UTF-8.
TEST(TVQKConnectorTest, DamagedUtf8IsAnError) {
  for (const QByteArray& bytes : {kDeclaration + "<A>s\xE4t</A>", kDeclaration + "<A v=\"\xFC\"/>",
                                  kDeclaration + "<\xC3>s</\xC3>", kDeclaration + "<A>s\xE2\x82</A>",
                                  // Overlong forms: "/", U+0000 and "<" in more bytes than they need.
                                  kDeclaration + "<A>s..\xC0\xAF..</A>", kDeclaration + "<A>s\xC0\x80</A>",
                                  kDeclaration + "<A v=\"\xE0\x80\xBC\"/>"}) {
    TVQKConnector connector;
    EXPECT_FALSE(connector.Load(bytes));
    ASSERT_EQ(connector.Errors().size(), 1);
    EXPECT_TRUE(connector.Errors().first().contains(QStringLiteral("UTF-8"))) << connector.Errors().first().toStdString();
  }
}

// Entities a document type declares add nothing, as the format's reader has always taken them;
// a name nothing declares is still an error.
TEST(TVQKConnectorTest, EntitiesOfTheDocumentTypeAddNothing) {
  // A declared general entity expands to nothing in text. The attribute value keeps the literal
  // "&co;", and the document type is not written back. Only real declarations count: one inside a
  // comment or a literal, or a parameter entity, leaves the name undeclared and the load fails.
  struct Row {
    const char* name;
    QByteArray doctype;
    QByteArray text;
    const char* expected;  // nullptr: the load fails
  };
  const QByteArray entity = "<!DOCTYPE x [<!ENTITY co \"!\">]>";
  const Row rows[] = {
      {"declared", entity, "sa&co;b", "sab"},
      {"declared, beside the writer's entities", entity, "s&lt;&co;&amp;", "s<&"},
      {"declared, alone", entity, "&co;", ""},
      {"blank run before it is no text", entity, "  &co;sx", "sx"},
      {"declared with a system literal", "<!DOCTYPE x SYSTEM \"a[b\" [<!ENTITY co SYSTEM \"c.txt\">]>", "s&co;",
       "s"},
      {"undeclared", entity, "s&nbsp;", nullptr},
      {"declared only inside a comment", "<!DOCTYPE x [<!-- <!ENTITY co \"!\"> -->]>", "s&co;", nullptr},
      {"declared only inside a literal", "<!DOCTYPE x [<!ENTITY a \"<!ENTITY co 'x'>\">]>", "s&co;", nullptr},
      {"a parameter entity", "<!DOCTYPE x [<!ENTITY % co \"!\">]>", "s&co;", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQKConnector connector;
    const bool loaded = connector.Load(kDeclaration + row.doctype + "<x a=\"&co;\"><T>" + row.text + "</T></x>");
    ASSERT_EQ(loaded, row.expected != nullptr) << connector.Errors().join(u'\n').toStdString();
    if (!loaded) continue;
    EXPECT_EQ(connector.GetText(u"T", QStringLiteral("?")), QString::fromUtf8(row.expected));
    QString value;
    EXPECT_TRUE(connector.GetAttribute(u"", u"a", value));
    EXPECT_EQ(value, QStringLiteral("&co;"));  // attribute values are taken as written
    EXPECT_FALSE(connector.SaveToBytes().contains("DOCTYPE"));
  }
}

// A key the loader could not read back is never created.
TEST(TVQKConnectorTest, KeysDeeperThanALoadTakesAreRefused) {
  // The key is 999 parts deep and the trailing backslash is ignored. The loaded value reads back
  // as "1" because ReadString drops the type letter.
  QStringList parts;
  for (int i = 0; i < 999; ++i) parts << QStringLiteral("K");
  const QString deepest = parts.join(u'\\');
  TVQKConnector connector;
  ASSERT_TRUE(connector.SetText(deepest + u'\\', QStringLiteral("s1")));
  TVQKConnector loaded;
  ASSERT_TRUE(loaded.Load(connector.SaveToBytes())) << loaded.Errors().join(u'\n').toStdString();
  EXPECT_EQ(loaded.ReadString(deepest, QString()), QStringLiteral("1"));

  const QByteArray before = connector.SaveToBytes();
  // One level more is refused whether it is added at the end or at the front, and the exception
  // names the limit; the tree stays byte for byte and "New" is not created.
  for (const QString& tooDeep : {deepest + QStringLiteral("\\K"), QStringLiteral("New\\") + deepest}) {
    try {
      connector.SetAttribute(tooDeep, QStringLiteral("a"), QStringLiteral("1"));
      ADD_FAILURE() << "a key of 1000 levels was written";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("999 levels"))) << e.Message().toStdString();
    }
  }
  EXPECT_EQ(connector.SaveToBytes(), before);
  EXPECT_FALSE(connector.KeyExists(u"New"));
  EXPECT_EQ(connector.FindNode(deepest + QStringLiteral("\\K")), nullptr);  // reads are not refused
}

// The first letter of the text picks the type, and a read of another type gives its default.
// Surrounding white space is trimmed first, so " \r\n\tbFalse \r\n" is false. A boolean is false
// only for "bFalse": "bFALSE", "b1" and "b" are true. "i2147483648" overflows and gives 7, as do
// trailing junk, "i" alone and "S12". "s" alone reads as an empty string, not the default, and "s
// x \t" keeps its leading blanks but loses the trailing ones.
TEST(TVQKConnectorTest, TypedValues) {
  struct Row {
    const char* text;  // nullptr: no element
    QString string;    // ReadString with default "def"
    int integer;       // ReadInteger with default 7
    bool boolean;      // ReadBool with default false
  };
  const QString def = QStringLiteral("def");
  const Row rows[] = {
      {nullptr, def, 7, false},
      {"bFALSE", def, 7, true},
      {"b1", def, 7, true},
      {"b", def, 7, true},
      {"bFalse", def, 7, false},
      {" \r\n\tbFalse \r\n", def, 7, false},
      {"i12", def, 12, false},
      {"i-2147483648", def, -2147483647 - 1, false},
      {"i2147483648", def, 7, false},
      {"i12x", def, 7, false},
      {"i", def, 7, false},
      {"s", QString(), 7, false},
      {"s  x \t", QStringLiteral("  x"), 7, false},
      {"S12", def, 7, false},
      {"x", def, 7, false},
      {"", def, 7, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text ? row.text : "(missing)");
    TVQKConnector connector;
    if (row.text) connector.SetText(u"K", QString::fromLatin1(row.text));
    EXPECT_EQ(connector.ReadString(u"K", def), row.string);
    EXPECT_EQ(connector.ReadInteger(u"K", 7), row.integer);
    EXPECT_EQ(connector.ReadBool(u"K", false), row.boolean);
  }

  TVQKConnector connector;
  // Booleans are written as bTrue or bFalse, and floats as strings such as "s0.1" and "s1E15".
  connector.WriteString(u"S", QStringLiteral(" text "));
  connector.WriteInteger(u"I", -5);
  connector.WriteBool(u"T", true);
  connector.WriteBool(u"F", false);
  connector.WriteFloat(u"D", 0.1);
  connector.WriteFloat(u"E", 1e15);
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration +
                                         "\r\n<KORVANE>\r\n<S>s text </S>\r\n<I>i-5</I>\r\n<T>bTrue</T>\r\n"
                                         "<F>bFalse</F>\r\n<D>s0.1</D>\r\n<E>s1E15</E>\r\n</KORVANE>");
  EXPECT_EQ(connector.ReadString(u"S", def), QStringLiteral(" text"));  // trailing blanks are lost
  EXPECT_EQ(connector.ReadFloat(u"D", 9), 0.1);
  EXPECT_EQ(connector.ReadFloat(u"E", 9), 1e15);
  // A comma works as the decimal point. A string that is no number reads 0 rather than the
  // default, while a value of another type or a missing key gives the default.
  connector.SetText(u"C", QStringLiteral("s3,5"));
  EXPECT_EQ(connector.ReadFloat(u"C", 9), 3.5);
  connector.SetText(u"C", QStringLiteral("sabc"));
  EXPECT_EQ(connector.ReadFloat(u"C", 9), 0);
  EXPECT_EQ(connector.ReadFloat(u"I", 9), 9);  // not a string value
  EXPECT_EQ(connector.ReadFloat(u"MISSING", 9), 9);

  TVQKValueType type = TVQKValueType::String;
  QString payload;
  // ReadRawValue splits the type letter from the payload. For an unknown letter such as "x" it
  // returns false but still gives the payload, and WriteRawValue puts the letter back, "l" for
  // List.
  EXPECT_TRUE(connector.ReadRawValue(u"I", type, payload));
  EXPECT_EQ(type, TVQKValueType::Integer);
  EXPECT_EQ(payload, QStringLiteral("-5"));
  connector.SetText(u"X", QStringLiteral("x1"));
  EXPECT_FALSE(connector.ReadRawValue(u"X", type, payload));
  EXPECT_EQ(payload, QStringLiteral("1"));
  EXPECT_TRUE(connector.WriteRawValue(u"R", TVQKValueType::List, QStringLiteral("sa")));
  EXPECT_EQ(connector.GetText(u"R", QString()), QStringLiteral("lsa"));
}

TEST(TVQKConnectorTest, Lists) {
  TVQKConnector connector;
  const QStringList items{QStringLiteral("a|b"), QStringLiteral("#"), QString(), QStringLiteral("x#007C")};
  connector.WriteList(u"L", items);
  // Items follow "l", each with its own "s", joined by "|". As the rows show, "|" becomes #007C
  // and "#" becomes #0023, so the literal "x#007C" is written as "sx#0023007C" and comes back
  // unchanged.
  EXPECT_EQ(connector.GetText(u"L", QString()), QStringLiteral("lsa#007Cb|s#0023|s|sx#0023007C"));
  QStringList read{QStringLiteral("old")};
  // ReadList replaces the list's content, so "old" is gone.
  EXPECT_TRUE(connector.ReadList(u"L", read));
  EXPECT_EQ(read, items);

  struct Row {
    const char* text;
    bool isList;
    QStringList items;
  };
  // Each item's first letter is dropped whatever it is, so "#0041" gives "0041" without being
  // unescaped. Trailing blanks are trimmed, and a text that is no list returns false and leaves
  // the list empty.
  const Row rows[] = {
      {"l", true, {}},
      {"ls", true, {QString()}},
      {"lxa|yb|#0041", true, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("0041")}},
      {"lsa|sb  ", true, {QStringLiteral("a"), QStringLiteral("b")}},
      {"sa|b", false, {}},
  };
  for (const Row& row : rows) {
    connector.SetText(u"L", QString::fromLatin1(row.text));
    EXPECT_EQ(connector.ReadList(u"L", read), row.isList) << row.text;
    EXPECT_EQ(read, row.items) << row.text;
  }
  // An empty list is just "l", and a missing key reads as no list.
  connector.WriteList(u"E", {});
  EXPECT_EQ(connector.GetText(u"E", QString()), QStringLiteral("l"));
  EXPECT_FALSE(connector.ReadList(u"MISSING", read));
}

TEST(TVQKConnectorTest, Attributes) {
  TVQKConnector connector;
  connector.WriteAttributeInt(u"K", QStringLiteral("I"), -3);
  connector.WriteAttributeBool(u"K", QStringLiteral("T"), true);
  connector.WriteAttributeBool(u"K", QStringLiteral("F"), false);
  connector.WriteAttributeFloat(u"K", QStringLiteral("D"), 2.5);
  // Attributes carry no type letter: integers are written in decimal, booleans as 1 or 0, floats
  // plainly.
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE>\r\n<K I=\"-3\" T=\"1\" F=\"0\" D=\"2.5\"></K>\r\n</KORVANE>");
  EXPECT_EQ(connector.ReadAttributeInt(u"K", u"I", 9), -3);
  EXPECT_EQ(connector.ReadAttributeFloat(u"K", u"D", 9), 2.5);
  EXPECT_EQ(connector.ReadAttributeFloat(u"K", u"X", 9), 9);
  // These values all read as true and the next ones as false; an empty value gives the default,
  // and "12x" is no integer, so the default 9 comes back.
  for (const char* yes : {"1", "J", "t", "W", "x", "Yes"}) {
    connector.SetAttribute(u"K", QStringLiteral("B"), QString::fromLatin1(yes));
    EXPECT_TRUE(connector.ReadAttributeBool(u"K", u"B", false)) << yes;
  }
  for (const char* no : {"0", "N", "False", "2"}) {
    connector.SetAttribute(u"K", QStringLiteral("B"), QString::fromLatin1(no));
    EXPECT_FALSE(connector.ReadAttributeBool(u"K", u"B", true)) << no;
  }
  connector.SetAttribute(u"K", QStringLiteral("B"), QString());
  EXPECT_TRUE(connector.ReadAttributeBool(u"K", u"B", true));
  connector.SetAttribute(u"K", QStringLiteral("I"), QStringLiteral("12x"));
  EXPECT_EQ(connector.ReadAttributeInt(u"K", u"I", 9), 9);
}

// A file with every composite the format knows, byte for byte, and read back.
TEST(TVQKConnectorTest, CompositesGoldenFile) {
  const QByteArray golden = kDeclaration +
                            "\r\n<KORVANE Version=\"1.1\" ProgVersion=\"5.2.0.1\">"
                            "\r\n<FORMS>"
                            "\r\n<Main>"
                            "\r\n<Rect Count=\"1\">"
                            "\r\n<TRect0 Top=\"20\" Left=\"10\" Right=\"300\" Bottom=\"400\"></TRect0>"
                            "\r\n<TRect1 Top=\"-2\" Left=\"-1\" Right=\"3\" Bottom=\"4\"></TRect1>"
                            "\r\n</Rect>"
                            "\r\n<TFont>"
                            "\r\n<CharSet>i0</CharSet>"
                            "\r\n<Color>sclWindowText</Color>"
                            "\r\n<Name>sDejaVu Sans</Name>"
                            "\r\n<Pitch>i2</Pitch>"
                            "\r\n<Size>i9</Size>"
                            "\r\n<Style>i3</Style>"
                            "\r\n</TFont>"
                            "\r\n</Main>"
                            "\r\n</FORMS>"
                            "\r\n<CAPTIONS>"
                            "\r\n<Title VQSP=\"ML\" GUID=\"0123456789ABCDEF0123456789ABCDEF\">"
                            "\r\n<DE>sTeile &amp; Baugruppen</DE>"
                            "\r\n<EN>sParts</EN>"
                            "\r\n</Title>"
                            "\r\n<Manual VQSP=\"FILE\">"
                            "\r\n<DE>sdoc\\handbuch.pdf</DE>"
                            "\r\n</Manual>"
                            "\r\n</CAPTIONS>"
                            "\r\n<INSTALL>"
                            "\r\n<Languages>lsDE|sEN</Languages>"
                            "\r\n<Silent>bFalse</Silent>"
                            "\r\n<Mode>i2</Mode>"
                            "\r\n</INSTALL>"
                            "\r\n<Variants>"
                            "\r\n<Tablet>"
                            "\r\n<INSTALL>"
                            "\r\n<Mode Valid=\"true\">i1</Mode>"
                            "\r\n</INSTALL>"
                            "\r\n</Tablet>"
                            "\r\n</Variants>"
                            "\r\n</KORVANE>";
  // {10, 20, 300, 400} is written as Top="20" Left="10" Right="300" Bottom="400", so a TVQKRect is
  // given as left, top, right, bottom.
  const std::vector<TVQKRect> rects{{10, 20, 300, 400}, {-1, -2, 3, 4}};
  const TVQKFontValues font{0, QStringLiteral("clWindowText"), QStringLiteral("DejaVu Sans"), 2, 9, 3};
  // The empty FR text is not written, so it is missing both in the golden file and in what is read
  // back.
  const std::vector<std::pair<QString, QString>> title{
      {"DE", "Teile & Baugruppen"}, {"EN", "Parts"}, {"FR", ""}};

  TVQKConnector connector;
  connector.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
  connector.SetAttribute(u"", QStringLiteral("ProgVersion"), QStringLiteral("5.2.0.1"));
  // The second write replaces all three rectangles, and Count holds the highest index, 1 for two
  // rectangles.
  connector.WriteRects(u"FORMS\\Main", {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}});  // rewritten whole below
  connector.WriteRects(u"FORMS\\Main", rects);
  connector.WriteFont(u"FORMS\\Main", font);
  connector.SetText(u"CAPTIONS\\Title\\IT", QStringLiteral("sold"));  // replaced by the write
  // The flag picks VQSP: false writes "ML", true writes "FILE", which reads back as filePaths.
  connector.WriteMultiLanguage(u"CAPTIONS\\Title", false, title);
  connector.SetAttribute(u"CAPTIONS\\Title", QStringLiteral("GUID"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  connector.WriteMultiLanguage(u"CAPTIONS\\Manual", true, {{"DE", "doc\\handbuch.pdf"}});
  connector.WriteList(u"INSTALL\\Languages", {QStringLiteral("DE"), QStringLiteral("EN")});
  connector.WriteBool(u"INSTALL\\Silent", false);
  connector.WriteInteger(u"INSTALL\\Mode", 2);
  connector.WriteInteger(u"Variants\\Tablet\\INSTALL\\Mode", 1);
  connector.SetAttribute(u"Variants\\Tablet\\INSTALL\\Mode", QStringLiteral("Valid"), QStringLiteral("true"));
  EXPECT_EQ(connector.SaveToBytes(), golden);

  TVQKConnector loaded;
  ASSERT_TRUE(loaded.Load(golden));
  EXPECT_EQ(loaded.GetRectHighIndex(u"FORMS\\Main"), 1);
  EXPECT_EQ(loaded.ReadRects(u"FORMS\\Main"), rects);
  TVQKFontValues readFont;
  loaded.ReadFont(u"FORMS\\Main", readFont);
  EXPECT_EQ(readFont, font);
  // ReadMultiLanguage sets filePaths from the file, so the true put in here must turn false.
  bool filePaths = true;
  EXPECT_EQ(loaded.ReadMultiLanguage(u"CAPTIONS\\Title", filePaths),
            (std::vector<std::pair<QString, QString>>{{"DE", "Teile & Baugruppen"}, {"EN", "Parts"}}));
  EXPECT_FALSE(filePaths);
  loaded.ReadMultiLanguage(u"CAPTIONS\\Manual", filePaths);
  EXPECT_TRUE(filePaths);
  EXPECT_TRUE(loaded.PathHasAttributeValue(u"Variants\\Tablet\\INSTALL\\Mode", u"Valid", u"true"));
  EXPECT_EQ(loaded.SaveToBytes(), golden);

  // Missing pieces: no rectangles, a font keeps what it had, missing coordinates read 0.
  EXPECT_EQ(loaded.GetRectHighIndex(u"INSTALL"), -1);
  EXPECT_TRUE(loaded.ReadRects(u"INSTALL").empty());
  TVQKFontValues untouched;
  untouched.Style = 5;
  loaded.ReadFont(u"INSTALL", untouched);
  EXPECT_EQ(untouched.Style, 5);
  // Fields not found keep their values, so Name stays "Arial" as it was in the untouched
  // TVQKFontValues.
  EXPECT_EQ(untouched.Name, QStringLiteral("Arial"));
  // A count of 1 makes two rectangles to read; TRect0 is missing and TRect1 has only Right, so
  // every missing coordinate reads 0.
  loaded.SetAttribute(u"X\\Rect", QStringLiteral("Count"), QStringLiteral("1"));
  loaded.SetAttribute(u"X\\Rect\\TRect1", QStringLiteral("Right"), QStringLiteral("5"));
  EXPECT_EQ(loaded.ReadRects(u"X"), (std::vector<TVQKRect>{{0, 0, 0, 0}, {0, 0, 5, 0}}));
}

}  // namespace
