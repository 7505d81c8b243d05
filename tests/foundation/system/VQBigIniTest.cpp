/*
 * Exercises TBigIniFile and TBiggerIniFile, an INI file held in memory that is loaded by the
 * constructor and written back by UpdateFile, SaveIfModified or the destructor, plus the
 * comma-text parser TCommaSeparatedInfo. Most tests write a fixture with writeFile, open it inside
 * a block so the destructor saves it, and then compare the bytes with contentOf. The expected
 * bytes show the save rules. An unchanged file is left byte for byte. A rewritten file uses CRLF,
 * loses lines before the first section and loses empty sections. Reads and writes match section
 * names ignoring case, and Modified tracks whether a save is pending.
 */
#include "foundation/system/VQBigIni.h"

#include "foundation/base/SysUtils.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

// The fixture base supplies writeFile, which returns the written path, contentOf, which returns
// the file bytes, and root, a scratch directory.
class VQBigIniTest : public testsupport::TempEnvironmentTest {
 protected:
  // Builds the expected bytes of a UTF-16 little-endian file: the FF FE byte order mark, then each
  // code unit low byte first, so U+20AC becomes AC 20.
  static QByteArray utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
  }
};

// [A] and [a] count as one section. Only the first copy's keys are visible, so y from the second
// copy is unknown. Loading alone already sets Modified, so the duplicate is dropped on save.
TEST_F(VQBigIniTest, FirstOfTwoSectionsWithTheSameNameWinsAndTheFileIsRewritten) {
  const QString path = writeFile(QStringLiteral("dup.ini"), "[A]\r\nx=1\r\n[a]\r\nx=2\r\ny=3\r\n");
  {
    TBigIniFile ini(path);
    // Read inside a block so that the destructor saves before contentOf runs.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_TRUE(ini.Modified());
  }
  EXPECT_EQ(contentOf(path), QByteArray("[A]\r\nx=1\r\n"));
}

// A line splits at its first '='. "key = value" stores the key "key " and the value " value", and
// "KEY2=a=b" yields the value "a=b".
TEST_F(VQBigIniTest, KeysAndValuesAreNotTrimmed) {
  TBigIniFile ini(writeFile(QStringLiteral("blank.ini"), "[S]\nkey = value\nKEY2=a=b\n"));
  // The section matches ignoring case, but "key" lacks the trailing space of the stored key "key
  // ", so the default comes back.
  EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("key"), QStringLiteral("default")), QStringLiteral("default"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("KEY "), QString()), QStringLiteral(" value"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("key2"), QString()), QStringLiteral("a=b"));
  // Reads ignore case; ValueExists does not.
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("s"), QStringLiteral("KEY2")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("key2")));
  QStringList keys;
  ini.ReadSection(QStringLiteral("S"), keys);
  // ReadSection returns keys in file order and with their stored spelling.
  EXPECT_EQ(keys, (QStringList{"key ", "KEY2"}));
}

// ReadInteger accepts the prefixes 0x, 0X and $ for hex, so 1F gives 31. Text with trailing
// garbage, an empty value and a missing key all give the default 99.
TEST_F(VQBigIniTest, NumbersAndBooleans) {
  TBigIniFile ini(writeFile(QStringLiteral("n.ini"),
                            "[N]\na=0x1F\nb=0X1f\nc=$1F\nd=12abc\ne=-7\nf=true\ng=1\nh=0\nempty=\n"));
  const std::pair<const char*, int> rows[] = {{"a", 31}, {"b", 31}, {"c", 31}, {"d", 99}, {"e", -7}, {"empty", 99}, {"missing", 99}};
  for (const auto& [key, expected] : rows)
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QString::fromLatin1(key), 99), expected) << key;
  // "true" is not a recognised boolean, so the default is returned either way; only numeric values
  // such as 1 and 0 are parsed.
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("f"), false));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("f"), true));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("g"), false));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("h"), true));
  // Reads never set Modified.
  EXPECT_FALSE(ini.Modified());
}

// The fixture has a comment before any section and trailing blank lines, which a rewrite would
// drop, so an equal content check proves no save happened.
TEST_F(VQBigIniTest, WritingTheStoredValueChangesNothing) {
  const QByteArray original = "; comment before any section\r\n\r\n[Theme]\r\nName=Blue\r\n\r\n\r\n";
  const QString path = writeFile(QStringLiteral("same.ini"), original);
  {
    TBigIniFile ini(path);
    // The section name differs only in case and the value is equal, so nothing changes.
    ini.WriteString(QStringLiteral("theme"), QStringLiteral("Name"), QStringLiteral("Blue"));
    EXPECT_FALSE(ini.Modified());
  }
  EXPECT_EQ(contentOf(path), original);
  {
    TBigIniFile ini(path);
    // Equality of the key is checked with its spelling, so NAME replaces Name and counts as a
    // change. The section keeps its stored spelling "Theme".
    ini.WriteString(QStringLiteral("theme"), QStringLiteral("NAME"), QStringLiteral("Blue"));  // the spelling changes
    EXPECT_TRUE(ini.Modified());
  }
  EXPECT_EQ(contentOf(path), QByteArray("[Theme]\r\nNAME=Blue\r\n"));
}

// The fixture mixes a key before any section, a blank line, a comment, a lone byte 1A, an empty
// section and a line without '='.
TEST_F(VQBigIniTest, WrittenLayout) {
  const QString path = writeFile(QStringLiteral("layout.ini"),
                                 "lost=1\n[One]\n\na=1\n; note\n\x1A\n[Empty]\n[Two]\nb=2\nno equals sign\n");
  {
    TBigIniFile ini(path);
    // A new section is appended after the loaded ones. The expected file stores ä as the single
    // byte E4.
    ini.WriteString(QStringLiteral("Three"), QStringLiteral("c"), QStringLiteral("\u00e4"));
    QStringList sections;
    ini.ReadSections(sections);
    // The empty section is still listed here even though the save leaves it out.
    EXPECT_EQ(sections, (QStringList{"One", "Empty", "Two", "Three"}));
  }
  // After the rewrite the key before the first section, the blank line after [One], the 1A line
  // and [Empty] are gone. Comments and lines without '=' are kept, and one blank line separates
  // sections.
  EXPECT_EQ(contentOf(path),
            QByteArray("[One]\r\na=1\r\n; note\r\n\r\n[Two]\r\nb=2\r\nno equals sign\r\n\r\n[Three]\r\nc=\xE4\r\n"));
}

// A UTF-8 file with a byte order mark is decoded on read and stays untouched while nothing
// changes. Once changed, it is saved as UTF-16 with CRLF.
TEST_F(VQBigIniTest, Utf8StaysUntouchedUntilChangedAndThenBecomesUtf16) {
  const QByteArray original = "\xEF\xBB\xBF[S]\nk=\xC3\xA4\n";
  const QString path = writeFile(QStringLiteral("utf8.ini"), original);
  {
    TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("\u00e4"));
  }
  EXPECT_EQ(contentOf(path), original);
  {
    TBigIniFile ini(path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("\u20ac"));
  }
  EXPECT_EQ(contentOf(path), utf16(QStringLiteral("[S]\r\nk=\u20ac\r\n")));

  // The file does not exist yet. Passing true makes the save UTF-16 even though the text is plain
  // ASCII, unlike the ASCII-only saves elsewhere in this file.
  const QString forced = root() + QStringLiteral("/.tempdbs");
  {
    TBigIniFile ini(forced, true);
    ini.WriteString(QStringLiteral("Database"), QStringLiteral("ActTemp"), QStringLiteral("QXLocal.1.tmp"));
  }
  EXPECT_EQ(contentOf(forced), utf16(QStringLiteral("[Database]\r\nActTemp=QXLocal.1.tmp\r\n")));
}

// An empty key with a section name erases that section, matched ignoring case. An empty section
// name saves the file at once and clears Modified.
TEST_F(VQBigIniTest, EmptyKeyErasesTheSectionOrSaves) {
  const QString path = writeFile(QStringLiteral("erase.ini"), "[A]\nx=1\n[B]\ny=2\n");
  TBigIniFile ini(path);
  ini.WriteString(QStringLiteral("a"), QString(), QString());
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("A")));
  EXPECT_TRUE(ini.HasSection(QStringLiteral("b")));
  EXPECT_TRUE(ini.Modified());
  ini.WriteString(QString(), QString(), QString());
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(contentOf(path), QByteArray("[B]\r\ny=2\r\n"));

  // The key matches ignoring case here, which leaves [B] empty.
  ini.DeleteKey(QStringLiteral("B"), QStringLiteral("Y"));
  ini.DeleteKey(QStringLiteral("New"), QStringLiteral("x"));  // creates the section, empty
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("New")));
  // Both remaining sections are empty and empty sections are not written, so the expected content
  // is empty.
  ini.UpdateFile();
  EXPECT_EQ(contentOf(path), QByteArray());
}

// A helper process opens the file for reading with writes denied, so that opening the file for
// writing fails.
TEST_F(VQBigIniTest, FailedSaveKeepsTheChangesAndTheDestructorDoesNotThrow) {
  const QString path = writeFile(QStringLiteral("locked.ini"), "[Database]\nActTemp=\n");
  auto ini = std::make_unique<TBigIniFile>(path, true);
  ini->WriteString(QStringLiteral("Database"), QStringLiteral("ActTemp"), QStringLiteral("x"));

  testsupport::HelperProcess reader({QStringLiteral("hold"), path, QStringLiteral("read"), QStringLiteral("denywrite")});
  // Waits for "held" so that the lock is surely in place before the save.
  ASSERT_EQ(reader.readLine(), QStringLiteral("held"));
  // The failed save throws EFCreateError, keeps Modified set and leaves the file as it was.
  EXPECT_THROW(ini->SaveIfModified(), EFCreateError);
  EXPECT_TRUE(ini->Modified());
  EXPECT_EQ(contentOf(path), QByteArray("[Database]\nActTemp=\n"));
  reader.send(QStringLiteral("release"));
  ASSERT_EQ(reader.finish(), 0);

  // After the helper releases and exits with 0, the same pending change saves normally.
  ini->UpdateFile();
  EXPECT_FALSE(ini->Modified());
  EXPECT_EQ(contentOf(path), utf16(QStringLiteral("[Database]\r\nActTemp=x\r\n")));

  // A new change is left pending while a second holder locks the file. The holder stays alive to
  // the end of the test, so the destructor's save fails and must not throw.
  ini->WriteString(QStringLiteral("Database"), QStringLiteral("TempList"), QStringLiteral("a|b"));
  testsupport::HelperProcess holder({QStringLiteral("hold"), path, QStringLiteral("read"), QStringLiteral("denywrite")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
  EXPECT_NO_THROW(ini.reset());
}

// The scope applies German format settings until the end of the test, so floats are written with a
// decimal comma and dates and times use that format too.
TEST_F(VQBigIniTest, DatesTimesAndFloatsInTheUsersFormat) {
  const TFormatSettingsScope german(GermanFormatSettings());
  const QString path = root() + QStringLiteral("/d.ini");
  {
    TBigIniFile ini(path);
    ini.WriteDate(QStringLiteral("D"), QStringLiteral("date"), QDate(2019, 12, 24));
    ini.WriteTime(QStringLiteral("D"), QStringLiteral("time"), QTime(18, 30, 5));
    ini.WriteDateTime(QStringLiteral("D"), QStringLiteral("both"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    ini.WriteFloat(QStringLiteral("D"), QStringLiteral("float"), 2.5);
    ini.WriteString(QStringLiteral("D"), QStringLiteral("bad"), QStringLiteral("kein Datum"));
  }
  TBigIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("D"), QStringLiteral("float"), QString()), QStringLiteral("2,5"));
  EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("date"), QDate()), QDate(2019, 12, 24));
  EXPECT_EQ(ini.ReadTime(QStringLiteral("D"), QStringLiteral("time"), QTime()), QTime(18, 30, 5));
  EXPECT_EQ(ini.ReadDateTime(QStringLiteral("D"), QStringLiteral("both"), QDateTime()),
            QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("D"), QStringLiteral("float"), 0), 2.5);
  // A value that cannot be parsed as a date or a float gives the default, as does a missing key.
  EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("bad"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("D"), QStringLiteral("bad"), 7.0), 7.0);
  EXPECT_EQ(ini.ReadTime(QStringLiteral("D"), QStringLiteral("missing"), QTime(1, 2)), QTime(1, 2));
}

// With the last argument true the counter key is the prefix plus "Count"; with false it is plain
// "Count". Numbering begins at the given start index.
TEST_F(VQBigIniTest, StringListsKeepAnUnchangedFileUntouched) {
  const QString path = root() + QStringLiteral("/list.ini");
  const QStringList list{"a", "b", "c"};
  {
    TBiggerIniFile ini(path);
    ini.WriteStringList(QStringLiteral("L"), list, QStringLiteral("Item"), 1, true);
  }
  EXPECT_EQ(contentOf(path), QByteArray("[L]\r\nItemCount=3\r\nItem1=a\r\nItem2=b\r\nItem3=c\r\n"));
  TBiggerIniFile ini(path);
  // Writing the same list again is detected as no change.
  ini.WriteStringList(QStringLiteral("L"), list, QStringLiteral("Item"), 1, true);
  EXPECT_FALSE(ini.Modified());
  QStringList read{"kept"};
  // Section and prefix match ignoring case, and the items are appended after what the list already
  // holds.
  ini.ReadStringList(QStringLiteral("l"), read, QStringLiteral("?"), QStringLiteral("item"), 1, true);
  EXPECT_EQ(read, (QStringList{"kept", "a", "b", "c"}));

  // A shorter list replaces the whole section, so Item2 and Item3 disappear.
  ini.WriteStringList(QStringLiteral("L"), {"x"}, QStringLiteral("Item"), 1, true);
  EXPECT_TRUE(ini.Modified());
  QStringList lines;
  ini.ReadSectionValues(QStringLiteral("L"), lines);
  EXPECT_EQ(lines, (QStringList{"ItemCount=1", "Item1=x"}));

  ini.WriteStringList(QStringLiteral("P"), {"0", "1"}, QStringLiteral("V"), 0, false);
  lines.clear();
  ini.ReadSectionValues(QStringLiteral("P"), lines);
  EXPECT_EQ(lines, (QStringList{"Count=2", "V0=0", "V1=1"}));
}

// A rename that only changes case keeps the entry in place. A rename to a different name moves it
// to the end of the section.
TEST_F(VQBigIniTest, RenamesKeepEntries) {
  TBiggerIniFile ini(writeFile(QStringLiteral("r.ini"), "[S]\nold=1\nother=2\n[T]\nx=3\n"));
  ini.RenameKey(QStringLiteral("S"), QStringLiteral("old"), QStringLiteral("OLD"));
  QStringList lines;
  ini.ReadSectionValues(QStringLiteral("S"), lines);
  EXPECT_EQ(lines, (QStringList{"OLD=1", "other=2"}));

  ini.RenameKey(QStringLiteral("S"), QStringLiteral("old"), QStringLiteral("new"));
  lines.clear();
  ini.ReadSectionValues(QStringLiteral("S"), lines);
  EXPECT_EQ(lines, (QStringList{"other=2", "new=1"}));
  // Renaming a missing key does nothing and creates no key.
  ini.RenameKey(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("gone"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("gone")));

  // The old section name matches ignoring case, and its entries move to the new name.
  ini.RenameSection(QStringLiteral("t"), QStringLiteral("U"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("U"), QStringLiteral("x"), QString()), QStringLiteral("3"));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("T")));
}

TEST_F(VQBigIniTest, HexIntegersAndDefaultedBooleans) {
  TBiggerIniFile ini(writeFile(QStringLiteral("h.ini"), "[Colormap]\nCOLOR_BTNFACE=00C0C0C0\nbad=xyz\n"));
  // The value is read as hex digits without any prefix, so 00C0C0C0 gives 0xC0C0C0. Section and
  // key match ignoring case.
  EXPECT_EQ(ini.ReadHexInteger(QStringLiteral("colormap"), QStringLiteral("color_btnface"), 0), 0xC0C0C0);
  EXPECT_EQ(ini.ReadHexInteger(QStringLiteral("Colormap"), QStringLiteral("missing"), -2), -2);
  // Unlike ReadInteger, which falls back to its default, bad hex text throws EConvertError; only a
  // missing key gives the default.
  EXPECT_THROW(ini.ReadHexInteger(QStringLiteral("Colormap"), QStringLiteral("bad"), 0), EConvertError);
  // The value is written as eight upper-case hex digits, zero-filled: 31 becomes 0000001F.
  ini.WriteHexInteger(QStringLiteral("Colormap"), QStringLiteral("x"), 31);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Colormap"), QStringLiteral("x"), QString()), QStringLiteral("0000001F"));

  // WriteBoolDef writes "1" when the value differs from the default and removes the key when it
  // equals the default.
  ini.WriteBoolDef(QStringLiteral("B"), QStringLiteral("flag"), true, false);
  EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("flag"), QString()), QStringLiteral("1"));
  ini.WriteBoolDef(QStringLiteral("B"), QStringLiteral("flag"), false, false);
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("B"), QStringLiteral("flag")));

  // After the save, writing the same section lines again leaves Modified false.
  ini.WriteSectionValues(QStringLiteral("B"), {"a=1"});
  ini.UpdateFile();
  ini.WriteSectionValues(QStringLiteral("B"), {"a=1"});
  EXPECT_FALSE(ini.Modified());
}

TEST_F(VQBigIniTest, FontsRoundTripThroughTheCommaSeparatedValue) {
  TBiggerIniFile ini(root() + QStringLiteral("/font.ini"));
  // Each style flag gets its own field, 1 when set and empty otherwise, so bold and underline give
  // 1,,1,. The name is quoted because it holds spaces.
  const TFont font{QStringLiteral("MS Sans Serif"), 10, fsBold | fsUnderline, clWindowText, 0, fpFixed};
  ini.WriteFont(QStringLiteral("F"), QStringLiteral("Font"), font);
  EXPECT_EQ(ini.ReadString(QStringLiteral("F"), QStringLiteral("Font"), QString()),
            QStringLiteral("\"MS Sans Serif\",10,1,,1,,clWindowText,0,2"));
  TFont read;
  ini.ReadFont(QStringLiteral("F"), QStringLiteral("Font"), read);
  EXPECT_EQ(read, font);

  // A size of "x" and empty fields read as -1, the third field sets fsItalic, and the hex colour
  // FF0000 is read as clBlue.
  ini.WriteString(QStringLiteral("F"), QStringLiteral("Hex"), QStringLiteral("Arial,x,,1,,,FF0000,,"));
  ini.ReadFont(QStringLiteral("F"), QStringLiteral("Hex"), read);
  EXPECT_EQ(read, (TFont{QStringLiteral("Arial"), -1, fsItalic, clBlue, -1, -1}));
  // A missing key resets every field rather than keeping the previous font.
  ini.ReadFont(QStringLiteral("F"), QStringLiteral("Missing"), read);
  EXPECT_EQ(read, (TFont{QString(), -1, 0, 0, -1, -1}));
}

// Unquoted items are trimmed and also split at spaces. Doubled quotes inside quotes stand for one
// quote, text after a closing quote starts a new item, and an unclosed quote takes the rest of the
// text. On writing, only items holding a comma or a quote are quoted, and a single empty item is
// written as "" so that it differs from an empty list.
TEST(TCommaSeparatedInfo, ReadsAndWritesCommaText) {
  struct Row {
    const char* text;
    QStringList items;
    const char* written;
  };
  const Row rows[] = {
      {" a , b ,\"c,d\",\"e\"\"f\",", {"a", "b", "c,d", "e\"f", ""}, "a,b,\"c,d\",\"e\"\"f\","},
      {"\"\"", {""}, "\"\""},
      {"", {}, ""},
      {"\"ab\"cd,x y", {"ab", "cd", "x", "y"}, "ab,cd,x,y"},
      {",,", {"", "", ""}, ",,"},
      {"\"unclosed", {"unclosed"}, "unclosed"},
  };
  for (const Row& row : rows) {
    TCommaSeparatedInfo info;
    info.SetCommaText(QString::fromUtf8(row.text));
    QStringList items;
    for (int i = 0; i < info.Count(); ++i) items << info.GetItem(i);
    EXPECT_EQ(items, row.items) << row.text;
    EXPECT_EQ(info.GetCommaText(), QString::fromUtf8(row.written)) << row.text;
  }
  TCommaSeparatedInfo info;
  // Setting an item past the end first fills the gap with empty items.
  info.SetItem(3, QStringLiteral("x"));
  EXPECT_EQ(info.GetCommaText(), QStringLiteral(",,,x"));
  // An empty item reads as integer -1, and an index out of range reads as an empty string.
  EXPECT_EQ(info.GetInteger(3), -1);
  EXPECT_EQ(info.GetItem(9), QString());
  // SetColor stores the colour's name rather than a number, and GetColor parses the name back.
  info.SetColor(0, clBtnFace);
  EXPECT_EQ(info.GetItem(0), QStringLiteral("clBtnFace"));
  EXPECT_EQ(info.GetColor(0), clBtnFace);
}

}  // namespace
