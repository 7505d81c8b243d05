/*
 * Checks that writing into a named variant of a real project file adds only the changed values to
 * the file, and that reads switch between variant and base values. The test opens the file and
 * sets a read and a write variant. It then writes a string and a list, and compares the typed
 * getters with and without the read variant. Last, it compares the whole file with the original
 * plus an appended variant block, byte for byte.
 */
#include "config/store/OrlConfigExe.h"

#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using OrlConfigExeTest = testsupport::TempEnvironmentTest;

// A configuration file as the system writes it: escapes in texts and attributes, a text with a
// line break, characters beyond ASCII and beyond the basic plane, lists, rectangles, empty
// elements.
const QByteArray kProjectFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "\r\n<KORVANE Version=\"1.1\" ProgVersion=\"6.1.0.12\">"
    "\r\n<INSTALL>"
    "\r\n<INSTDIR>sC:\\Programme\\Katalog &amp; Co</INSTDIR>"
    "\r\n<AVAILLANG>lsDE|sEN|sFR</AVAILLANG>"
    "\r\n<USELOCALPATH>bFalse</USELOCALPATH>"
    "\r\n</INSTALL>"
    "\r\n<VIEWER Titel=\"Katalog &quot;Pumpen&quot; &lt;2024&gt; &apos;neu&apos;\">"
    "\r\n<LANGUAGES>lsDE|sEN</LANGUAGES>"
    "\r\n<Hinweis>sZeile 1&#x0D;&#x0A;Zeile 2 \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e 5 \xE2\x82\xAC \xF0\x9D\x84\x9E</Hinweis>"
    "\r\n<Fenster>"
    "\r\n<Rect Count=\"0\">"
    "\r\n<TRect0 Top=\"1\" Left=\"2\" Right=\"3\" Bottom=\"4\"></TRect0>"
    "\r\n</Rect>"
    "\r\n</Fenster>"
    "\r\n</VIEWER>"
    "\r\n<DATABASE>"
    "\r\n<TYP>sH2Database</TYP>"
    "\r\n<Version>s6.1</Version>"
    "\r\n<Leer></Leer>"
    "\r\n</DATABASE>"
    "\r\n</KORVANE>";

TEST_F(OrlConfigExeTest, AVariantWrittenIntoARealFileKeepsEveryOtherValueByteForByte) {
  testsupport::ScriptedDialogService dialogs;
  const QString path = writeFile(QStringLiteral("Katalog/Orl.vqk"), kProjectFile);
  TOrlConfigExe config;
  EXPECT_FALSE(config.IsVeldraMode());
  EXPECT_FALSE(config.HasConfigFile());
  ASSERT_TRUE(config.OpenFile(path, false));

  config.SetReadVariant(QStringLiteral("Kunde"));
  // The escaped line break and the characters beyond the basic plane come back decoded. The
  // variant holds no value of its own yet, so the base value is read.
  EXPECT_EQ(config.ReadString(QStringLiteral("VIEWER\\Hinweis"), QString()),
            QString::fromUtf8("Zeile 1\r\nZeile 2 \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e 5 \xE2\x82\xAC \xF0\x9D\x84\x9E"));
  config.SetWriteVariant(QStringLiteral("Kunde"));
  config.WriteString(QStringLiteral("DATABASE\\TYP"), QStringLiteral("MySQL"));
  config.WriteList(QStringLiteral("VIEWER\\LANGUAGES"), {QStringLiteral("FR")});

  // The typed getters read through the read variant, so the values just written are seen before
  // the read variant is cleared.
  EXPECT_EQ(config.GetDatabaseType(), QStringLiteral("MySQL"));
  EXPECT_EQ(config.GetViewerLanguages(false), QStringList{QStringLiteral("FR")});
  EXPECT_EQ(config.GetInstallLanguages(false).size(), 3);  // not in the variant: the base value
  // An empty variant name switches reads back to the base values, which the variant writes left
  // untouched.
  config.SetReadVariant(QString());
  EXPECT_EQ(config.GetDatabaseType(), QStringLiteral("H2Database"));
  EXPECT_EQ(config.GetViewerLanguages(false), QStringList({QStringLiteral("DE"), QStringLiteral("EN")}));

  // Variant values go into a Variants element placed just before the closing root tag. Each value
  // is marked Valid="true" and keeps its type prefix, s for a string and ls for a list. Nothing
  // else in the file moves.
  QByteArray expected = kProjectFile;
  expected.replace("\r\n</KORVANE>",
                   "\r\n<Variants>\r\n<Kunde>"
                   "\r\n<DATABASE>\r\n<TYP Valid=\"true\">sMySQL</TYP>\r\n</DATABASE>"
                   "\r\n<VIEWER>\r\n<LANGUAGES Valid=\"true\">lsFR</LANGUAGES>\r\n</VIEWER>"
                   "\r\n</Kunde>\r\n</Variants>\r\n</KORVANE>");
  EXPECT_EQ(contentOf(path), expected);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace
