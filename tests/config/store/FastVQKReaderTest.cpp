#include "config/store/FastVQKReader.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"

#include <gtest/gtest.h>

namespace {

QString S(const char16_t* text) { return QString::fromUtf16(text); }

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The file of a single string value at INSTALL\INSTDIR: six lines.
const QByteArray kInstallFile = kDeclaration +
                                "\r\n<KORVANE Version=\"1.1\">"
                                "\r\n<INSTALL>"
                                "\r\n<INSTDIR>s/opt/Korvane &amp; Co</INSTDIR>"
                                "\r\n</INSTALL>"
                                "\r\n</KORVANE>";

TEST(TVQKConnectorTest, WritesTheExactBytes) {
  TVQKConnector connector;
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE></KORVANE>");
  EXPECT_EQ(kDeclaration.size(), 38);

  connector.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
  connector.SetText(u"INSTALL\\INSTDIR", QStringLiteral("s/opt/Korvane & Co"));
  EXPECT_EQ(connector.SaveToBytes(), kInstallFile);

  TMemoryStream stream;
  stream.WriteBuffer("xx", 2);
  connector.Save(stream);
  EXPECT_EQ(QByteArray(stream.Memory(), int(stream.Size())), "xx" + kInstallFile);

  TVQKConnector loaded;
  ASSERT_TRUE(loaded.Load(kInstallFile));
  EXPECT_EQ(loaded.SaveToBytes(), kInstallFile);
  EXPECT_EQ(loaded.GetText(u"INSTALL\\INSTDIR", QString()), QStringLiteral("s/opt/Korvane & Co"));
}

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
  const Row rows[] = {
      {"markup", QStringLiteral("sa<b & 'c'"), "sa&lt;b &amp; &apos;c&apos;", QStringLiteral("sa<b & 'c'"),
       QStringLiteral("sa<b & 'c'")},
      {"quote and entity text", QStringLiteral("s\"&quot;&#65;"), "s&quot;&amp;quot;&amp;#65;",
       QStringLiteral("s\"&quot;&#65;"), QStringLiteral("s\"&quot;&#65;")},
      {"umlaut", S(u"sä"), "s\xC3\xA4", S(u"sä"), S(u"sä")},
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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQKConnector connector;
    connector.SetText(u"A\\LEAF", row.value);
    connector.SetText(u"A\\PARENT", row.value);
    connector.SetText(u"A\\PARENT\\CHILD", QStringLiteral("i1"));
    connector.SetAttribute(u"A\\LEAF", QStringLiteral("V"), row.value);
    const QByteArray bytes = connector.SaveToBytes();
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
                             "<M>sx<X/>y<Y/>  </M>"   // text around children is joined
                             "<N a=\"&#65;&amp;amp;&#x0a;&#x0D;\t\"/>"
                             "</R>"));
  EXPECT_EQ(connector.GetText(u"T", QString()), S(u"sAB\U0001F600<"));
  EXPECT_EQ(connector.GetText(u"E", QString()), QStringLiteral("&"));
  EXPECT_EQ(connector.GetText(u"W", QStringLiteral("?")), QString());
  EXPECT_EQ(connector.GetText(u"C", QString()), QStringLiteral("s<&>"));
  EXPECT_EQ(connector.GetText(u"M", QString()), QStringLiteral("sxy  "));
  QString value;
  ASSERT_TRUE(connector.GetAttribute(u"N", u"a", value));
  EXPECT_EQ(value, QStringLiteral("&#65;&amp;&#x0a;\r\t"));  // only the writer's seven forms are undone
}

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

  try {
    connector.SetText(u"\\S", QStringLiteral("sx"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), S(u"Leere Tagnamen sind nicht zulässig"));
  }
  EXPECT_THROW(connector.SetAttribute(u"N\\\\B", QStringLiteral("a"), QStringLiteral("1")), Exception);
  EXPECT_TRUE(connector.KeyExists(u"N"));  // what was created before the empty part stays

  EXPECT_TRUE(connector.SetText(u"S\\K", QStringLiteral("s1")));
  EXPECT_FALSE(connector.SetText(u"S\\K", QStringLiteral("s1")));
  EXPECT_TRUE(connector.SetText(u"S\\NEW", QString()));  // created, even with empty text
  EXPECT_TRUE(connector.SetAttribute(u"S", QStringLiteral("a"), QStringLiteral("1")));
  EXPECT_FALSE(connector.SetAttribute(u"S", QStringLiteral("a"), QStringLiteral("1")));
  EXPECT_EQ(connector.GetText(u"S\\NEW", QStringLiteral("default")), QString());
  EXPECT_EQ(connector.GetText(u"S\\MISSING", QStringLiteral("default")), QStringLiteral("default"));
  QString value = QStringLiteral("x");
  EXPECT_FALSE(connector.GetAttribute(u"S", u"b", value));
  EXPECT_EQ(value, QString());
  EXPECT_EQ(connector.GetChildNames(u"S"), (QStringList{QStringLiteral("K"), QStringLiteral("NEW")}));
}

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

TEST(TVQKConnectorTest, RootNameSurvivesLoadAndDeletingTheEmptyKey) {
  TVQKConnector connector;
  ASSERT_TRUE(connector.Load(kDeclaration + "\r\n<OTHER Version=\"1.0\">\r\n<A>s1</A>sText\r\n</OTHER>"));
  EXPECT_EQ(connector.Root().Name(), QStringLiteral("OTHER"));
  connector.DeleteNode(u"");
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<OTHER></OTHER>");
  connector.Clear();
  EXPECT_EQ(connector.Root().Name(), QStringLiteral("KORVANE"));
}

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
  EXPECT_EQ(connector.GetAttributes(u"A"), (std::vector<std::pair<QString, QString>>{{"y", "2"}}));
  EXPECT_EQ(connector.SaveToBytes(), kDeclaration + "\r\n<KORVANE>\r\n<A y=\"2\">\r\n<B></B>\r\n</A>\r\n</KORVANE>");

  TVQKNodeElement* a = connector.FindNode(u"A", false);
  EXPECT_THROW(TVQKNodeElement::AddNewChild(a, QString()), Exception);
  TVQKNodeElement* c = TVQKNodeElement::AddNewChild(a, QStringLiteral("C"));
  EXPECT_EQ(c->Parent(), a);
  EXPECT_EQ(a->ChildCount(), 2);
  a->RemoveChild(c);
  EXPECT_EQ(a->ChildCount(), 1);
}

TEST(TVQKConnectorTest, PathHasAttributeValueLooksAtTheRootAndAlongThePath) {
  TVQKConnector connector;
  connector.SetText(u"Variants\\V1\\S\\K", QStringLiteral("sx"));
  EXPECT_FALSE(connector.PathHasAttributeValue(u"Variants\\V1\\S\\K", u"Valid", u"true"));
  connector.SetAttribute(u"", QStringLiteral("Valid"), QStringLiteral("true"));
  EXPECT_TRUE(connector.PathHasAttributeValue(u"Variants\\V1\\S\\K", u"Valid", u"true"));
  EXPECT_TRUE(connector.PathHasAttributeValue(u"", u"Valid", u"true"));
  EXPECT_FALSE(connector.PathHasAttributeValue(u"", u"Valid", u"True"));
  connector.RemoveAttribute(u"", u"Valid");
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
  QByteArray deep = kDeclaration + "\r\n";
  for (int i = 0; i < 1200; ++i) deep += "<a>";
  for (int i = 0; i < 1200; ++i) deep += "</a>";
  const Row rows[] = {
      {"empty", QByteArray(), "line 1, column 1"},
      {"declaration only", kDeclaration, "line 1, column 39"},
      {"mismatched end tag", kDeclaration + "\r\n<KORVANE>\r\n<A>sx</B>\r\n</KORVANE>", "line 3, column"},
      {"truncated in a tag", kInstallFile.left(90), "line"},
      {"truncated in a text", kInstallFile.left(120), "line"},
      {"truncated before the last end tag", kInstallFile.left(kInstallFile.size() - 3), "line 6"},
      {"truncated after a whole line", kInstallFile.left(kInstallFile.size() - 10), "ends before all elements are closed"},
      {"two roots", kDeclaration + "<A></A>\r\n<B></B>", "line 2, column 2"},
      {"text after the root", kDeclaration + "<A></A>junk", "line 1, column 46"},
      {"bare ampersand", kDeclaration + "<A>s & t</A>", "line 1, column 44"},
      {"undefined entity", kDeclaration + "<A>s&nbsp;t</A>", "line 1, column 43"},
      {"invalid character reference", kDeclaration + "<A>s&#0;</A>", "line 1, column 43"},
      {"less-than in an attribute", kDeclaration + "<A v=\"a<b\"/>", "line 1, column"},
      {"attribute given twice", kDeclaration + "<A v=\"1\" v=\"2\"/>", "line 1, column"},
      {"nesting too deep", deep, "line 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQKConnector connector;
    connector.SetText(u"KEEP", QStringLiteral("skept"));
    const QByteArray before = connector.SaveToBytes();
    QStringList callerErrors{QStringLiteral("earlier line")};
    EXPECT_FALSE(connector.Load(row.bytes, &callerErrors, QStringLiteral("Orl.vqk")));
    ASSERT_FALSE(connector.Errors().isEmpty());
    EXPECT_TRUE(connector.Errors().first().contains(QLatin1String(row.where))) << connector.Errors().first().toStdString();
    EXPECT_TRUE(connector.Errors().first().contains(QStringLiteral("\"Orl.vqk\"")));
    EXPECT_EQ(callerErrors, QStringList{QStringLiteral("earlier line")} + connector.Errors());
    EXPECT_EQ(connector.SaveToBytes(), before);
  }
}

TEST(TVQKConnectorTest, LoadsFromTheStreamPositionAndClearsOldErrors) {
  TVQKConnector connector;
  EXPECT_FALSE(connector.Load(QByteArray("<A>")));
  TMemoryStream stream;
  stream.WriteBuffer("junk", 4);
  stream.WriteBuffer(kInstallFile.constData(), kInstallFile.size());
  stream.SetPosition(4);
  ASSERT_TRUE(connector.Load(stream));
  EXPECT_TRUE(connector.Errors().isEmpty());
  EXPECT_EQ(connector.SaveToBytes(), kInstallFile);
}

}  // namespace
