/*
 * Tests the TOrlConfigNat store against real files in a temporary home and root. The tests cover
 * opening and closing a main file and routing keys to added files by prefix. They also cover
 * storing paths relative to the file that holds them, and creating, merging and updating the
 * per-user file below the personal Documents folder. Typed reads and writes, copying and comparing
 * key trees, and the write-protection report are checked too. Each test opens its own main file
 * through the fixture. Message boxes the store shows are captured by a scripted dialog service so
 * tests can count and inspect them.
 */
#include "config/store/OrlConfigNat.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/UnicodeHelper.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigDocument.h"
#include "tests/support/FileWriteCounter.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>

namespace {

using testsupport::ConfigDocument;

using testsupport::FileWriteCounter;

// Fixture that takes home(), root(), writeFile and contentOf from TempEnvironmentTest and holds
// one store per test.
class OrlConfigNatTest : public testsupport::TempEnvironmentTest {
 protected:
  // The personal folder below the temporary home; per-user files are expected inside it, and
  // GetPersonalDataDir must equal it.
  QString documents() const { return home() + QStringLiteral("/Documents"); }
  // Opens a main file with the content.
  QString openMain(const QByteArray& content, const QString& relative = QStringLiteral("Data/Orl.vqk")) {
    // The default relative name puts the main file in a Data subfolder, so relative paths stored
    // in it resolve against .../Data.
    const QString path = writeFile(relative, content);
    // EXPECT rather than ASSERT, so the path is still returned and the calling test reports its
    // own checks. Passing true makes a failed open throw instead of returning false.
    EXPECT_TRUE(store_.OpenFile(path, true));
    return path;
  }

  // Declared before store_, so it is built first and destroyed last; tests read the messages the
  // store showed from it.
  testsupport::ScriptedDialogService dialogs_;
  TOrlConfigNat store_;
};

// Raised by every call that needs a file, both before any open and after an open that cleared the
// file.
const QString kNoFile =
    QStringLiteral("Programmfehler: Dem Konfigurationsobjekt wurde noch keine Konfigurationsdatei zugewiesen");

// Reads and GetVersion need a file, but HasFile, IsReadOnly, the file name and the change stamp
// answer from the store alone. The DLL-only setters always raise in this build.
TEST_F(OrlConfigNatTest, WithoutAFileOnlyTheStoresOwnStateAnswers) {
  ExpectExceptionMessage([&] { store_.ReadString(QStringLiteral("A"), QString()); }, kNoFile);
  ExpectExceptionMessage([&] { store_.GetVersion(); }, kNoFile);
  EXPECT_FALSE(store_.HasFile());
  // With no file there is nothing to protect, so false is returned even when a message is
  // requested.
  EXPECT_FALSE(store_.IsReadOnly(true));
  EXPECT_EQ(store_.GetFileName(), QString());
  store_.SetChangeStamp(QStringLiteral("stamp"));
  EXPECT_EQ(store_.GetSharedChangeStamp(), QStringLiteral("stamp"));
  ExpectExceptionMessage([&] { store_.SetDllCallBackFunction(nullptr); },
                QStringLiteral("Funktion: SetDllCallBackFunction kann in Exe nicht verwendet werden"));
  ExpectExceptionMessage([&] { store_.SetDllUTF8Mode(true); },
                QStringLiteral("Funktion: SetDllUTF8Mode kann in Exe nicht verwendet werden"));
}

// An invalid name is rejected before anything is closed, so the file opened first still answers
// reads.
TEST_F(OrlConfigNatTest, OpenFileChecksTheNameFirstAndClosesWhatWasOpen) {
  const QString path = openMain(ConfigDocument("<A>s1</A>"));
  ExpectExceptionMessage([&] { store_.OpenFile(root() + QStringLiteral("/a?.vqk"), true); },
                QStringLiteral("Ungültiger Dateiname übergeben"));
  EXPECT_EQ(store_.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));  // still open

  // CloseFiles drops the file but keeps its name.
  store_.CloseFiles();
  EXPECT_FALSE(store_.HasFile());
  EXPECT_EQ(store_.GetFileName(), path);  // the name stays after closing

  ASSERT_TRUE(store_.OpenFile(path, true));
  // Opening an empty name fails and clears both the name and the file that was open, so reads
  // raise kNoFile again.
  EXPECT_FALSE(store_.OpenFile(QString(), true));
  EXPECT_EQ(store_.GetFileName(), QString());
  ExpectExceptionMessage([&] { store_.ReadString(QStringLiteral("A"), QString()); }, kNoFile);
}

// The unclosed element makes loading fail. Opened with false, the open returns false and leaves no
// name; opened with true, it throws VQException.
TEST_F(OrlConfigNatTest, AFileThatDoesNotLoadFailsTheOpen) {
  const QString broken = writeFile(QStringLiteral("Broken.vqk"), ConfigDocument("<A>"));
  EXPECT_FALSE(store_.OpenFile(broken, false));
  EXPECT_EQ(store_.GetFileName(), QString());
  EXPECT_FALSE(store_.HasFile());
  EXPECT_THROW(store_.OpenFile(broken, true), VQException);
  EXPECT_EQ(dialogs_.messages().size(), 2);  // the file object reported each time
}

// Prefixes are matched as plain, case-sensitive string prefixes, not by key segment. "USER\\Bx"
// reaches userB because "USER\\B" is a prefix of it, and "USERX\\A" reaches user. "user\\A" and
// "US" fall back to the main file.
TEST_F(OrlConfigNatTest, TheLongestEnabledPrefixServesAKey) {
  const QString main = openMain(ConfigDocument("<Version>smain</Version>"));
  const QString user = writeFile(QStringLiteral("User.vqk"), ConfigDocument(""));
  const QString userB = writeFile(QStringLiteral("UserB.vqk"), ConfigDocument(""));
  const QString second = writeFile(QStringLiteral("Second.vqk"), ConfigDocument(""));
  ASSERT_TRUE(store_.AddFile(QStringLiteral("USER"), user, true));
  ASSERT_TRUE(store_.AddFile(QStringLiteral("USER\\B"), userB, true));
  ASSERT_TRUE(store_.AddFile(QStringLiteral("USER"), second, true));  // as long as the first: never wins

  const struct {
    const char* key;
    QString file;
  } routes[] = {
      {"INSTALL\\INSTDIR", main}, {"USERX\\A", user},        {"USER\\B\\C", userB},
      {"USER\\Bx", userB},        {"user\\A", main},          {"US", main},
      {"", main},
  };
  // Each key is routed without being read, so the added files can stay empty.
  for (const auto& route : routes)
    EXPECT_EQ(store_.GetFileNameForKey(QString::fromLatin1(route.key)), route.file) << route.key;

  // Writes follow the same routing as reads, so the value lands in the user file only.
  store_.WriteString(QStringLiteral("USER\\Name"), QStringLiteral("in the user file"));
  EXPECT_TRUE(contentOf(user).contains("in the user file"));
  EXPECT_FALSE(contentOf(main).contains("in the user file"));

  // Disabling a prefix disables every file added under it. Keys then fall back to the main file.
  EXPECT_TRUE(store_.SetFileDisabled(QStringLiteral("USER"), true));  // both files of the prefix
  EXPECT_EQ(store_.GetFileNameForKey(QStringLiteral("USER\\A")), main);
  // An unknown prefix disables nothing and reports false.
  EXPECT_FALSE(store_.SetFileDisabled(QStringLiteral("NONE"), true));
  // The empty prefix stands for the main file, so after this only userB is still enabled.
  EXPECT_TRUE(store_.SetFileDisabled(QString(), true));
  EXPECT_EQ(store_.GetFileNameForKey(QStringLiteral("USER\\B")), userB);
  EXPECT_THROW(store_.GetFileNameForKey(QStringLiteral("USER\\A")), Exception);  // every matching file disabled
}

// Stored values carry a leading type letter that ReadString strips, so "sBilder" reads as
// "Bilder".
TEST_F(OrlConfigNatTest, PathsAreStoredRelativeToTheirFile) {
  const QString main = openMain(ConfigDocument("<Images>sBilder</Images><Abs>s/srv/pictures</Abs><Empty>s</Empty>"));
  const QString folder = QFileInfo(main).path();  // .../Data
  // A relative stored path is joined to the folder of the file that holds the key.
  EXPECT_EQ(store_.ReadPath(QStringLiteral("Images"), QString()), folder + QStringLiteral("/Bilder"));
  EXPECT_EQ(store_.ReadPath(QStringLiteral("Abs"), QString()), QStringLiteral("/srv/pictures"));
  // A stored empty value wins over the default and stays empty instead of being resolved.
  EXPECT_EQ(store_.ReadPath(QStringLiteral("Empty"), QStringLiteral("x")), QString());
  // A missing key uses the default, which is resolved against the folder like a stored value.
  EXPECT_EQ(store_.ReadPath(QStringLiteral("Missing"), QStringLiteral("Default")), folder + QStringLiteral("/Default"));

  const struct {
    const char* name;
    QString written;
    QString stored;
  } writes[] = {
      {"below the file", folder + QStringLiteral("/Bilder/X"), QStringLiteral("Bilder/X")},
      {"another letter case", WideUpperCase(folder) + QStringLiteral("/Bilder/X"), QStringLiteral("Bilder/X")},
      {"with backslashes", folder + QStringLiteral("\\Bilder\\X"), QStringLiteral("Bilder\\X")},
      {"elsewhere", QStringLiteral("/other/place"), QStringLiteral("/other/place")},
      {"the folder's name alone", folder + QStringLiteral("Other/X"), folder + QStringLiteral("Other/X")},
  };
  // A path below the file's folder is stored relative, matched without regard to letter case and
  // keeping its own separators. "folder + Other" only shares the folder's name without a
  // separator, so it stays absolute.
  for (const auto& w : writes) {
    store_.WritePath(QStringLiteral("P"), w.written);
    EXPECT_EQ(store_.ReadString(QStringLiteral("P"), QString()), w.stored) << w.name;
  }

  const QStringList list = {folder + QStringLiteral("/a"), QStringLiteral("/b")};
  // Each list entry is made relative on its own, and ReadPathList turns each back into the
  // absolute path.
  store_.WritePathList(QStringLiteral("L"), list);
  QStringList stored;
  store_.ReadList(QStringLiteral("L"), stored);
  EXPECT_EQ(stored, QStringList({QStringLiteral("a"), QStringLiteral("/b")}));
  QStringList read;
  store_.ReadPathList(QStringLiteral("L"), read);
  EXPECT_EQ(read, list);

  // With a base path set, MakeAbsolutePath and MakeRelativePath resolve against that base rather
  // than the file's folder.
  store_.SetBasePath(root() + QStringLiteral("/Base/"));
  EXPECT_EQ(store_.MakeAbsolutePath(QStringLiteral("P"), QStringLiteral("x")), root() + QStringLiteral("/Base/x"));
  EXPECT_EQ(store_.MakeRelativePath(QStringLiteral("P"), root() + QStringLiteral("/Base/y")), QStringLiteral("y"));
}

// The user folder is Documents plus the stored installation path. The drive letter and leading
// separators are dropped, backslashes become slashes and a trailing separator is removed. For
// example, "C:\\Programme\\Katalog" gives Documents/Programme/Katalog.
TEST_F(OrlConfigNatTest, ThePerUserFileLiesBelowThePersonalFolderByTheInstallationPath) {
  openMain(ConfigDocument(""));
  const struct {
    const char* name;
    const char* installDir;  // nullptr: not stored
    QString folder;
  } cases[] = {
      {"Windows folder", "C:\\Programme\\Katalog", documents() + QStringLiteral("/Programme/Katalog")},
      {"not stored", nullptr, documents() + QStringLiteral("/Korvane")},
      {"network folder", "\\\\Srv\\Share\\Kat", documents() + QStringLiteral("/Srv/Share/Kat")},
      {"Linux folder", "/opt/katalog/", documents() + QStringLiteral("/opt/katalog")},
      {"relative", "Katalog", documents() + QStringLiteral("/Katalog")},
  };
  for (const auto& c : cases) {
    // Deleting the key checks the fallback folder used when no installation path is stored.
    if (c.installDir)
      store_.WriteString(QStringLiteral("INSTALL\\INSTDIR"), QString::fromLatin1(c.installDir));
    else
      store_.DeleteKey(QStringLiteral("INSTALL\\INSTDIR"));
    EXPECT_EQ(store_.GetUserDataDir(), c.folder) << c.name;
  }
  EXPECT_EQ(store_.GetPersonalDataDir(), documents());
}

// The user file is named from the installation directory below Documents. It takes the USER
// section with its attributes but without UserSettings, and leaves out INSTALL and OTHER. The file
// is written with CRLF line breaks.
TEST_F(OrlConfigNatTest, CreateUserFileTakesTheUserSectionOnceWithoutTheUserSettings) {
  const QString project = openMain(ConfigDocument(
      "<INSTALL><INSTDIR>sKatalog</INSTDIR></INSTALL>"
      "<USER Count=\"1\"><Bestellung>sb</Bestellung><UserSettings><X>sx</X></UserSettings></USER><OTHER>so</OTHER>"));
  const QString userFile = store_.CreateUserFile(project);
  EXPECT_EQ(userFile, documents() + QStringLiteral("/Katalog/UlxUser.cfg"));
  EXPECT_TRUE(store_.UserFileCreated());
  EXPECT_EQ(contentOf(userFile), ConfigDocument("\r\n<USER Count=\"1\">\r\n<Bestellung>sb</Bestellung>\r\n</USER>\r\n"));

  // writeFile is relative to root(), so this is the same file as userFile. An existing user file
  // is left untouched, and UserFileCreated reports false.
  writeFile(QStringLiteral("home/Documents/Katalog/UlxUser.cfg"), ConfigDocument("<Mine>s</Mine>"));
  EXPECT_EQ(store_.CreateUserFile(project), userFile);
  EXPECT_FALSE(store_.UserFileCreated());
  EXPECT_EQ(contentOf(userFile), ConfigDocument("<Mine>s</Mine>"));
}

// Subkeys the user file already has keep the user's value, so A stays "mine". Missing ones are
// copied with their attributes.
TEST_F(OrlConfigNatTest, MergeUserFileCopiesOnlyTheSubKeysTheUserFileLacks) {
  const QString project = openMain(ConfigDocument(
      "<INSTALL><INSTDIR>sKatalog</INSTDIR></INSTALL>"
      "<USER><A>sproject</A><B Mode=\"1\"><C>snew</C></B></USER>"));
  // Without a user file there is nothing to merge into, so the result is false.
  EXPECT_FALSE(store_.MergeUserFile(project));  // no user file: nothing to merge
  const QString userFile =
      writeFile(QStringLiteral("home/Documents/Katalog/UlxUser.cfg"), ConfigDocument("<USER><A>smine</A></USER>"));
  EXPECT_TRUE(store_.MergeUserFile(project));
  TOrlConfigXMLFast user;
  user.OpenFile(userFile);
  EXPECT_EQ(user.ReadString(QStringLiteral("USER\\A"), QString()), QStringLiteral("mine"));
  EXPECT_EQ(user.ReadString(QStringLiteral("USER\\B\\C"), QString()), QStringLiteral("new"));
  EXPECT_EQ(user.ReadAttribute(QStringLiteral("USER\\B"), QStringLiteral("Mode")), QStringLiteral("1"));
  // A second merge finds every subkey present and reports false, so the result means "something
  // was copied".
  EXPECT_FALSE(store_.MergeUserFile(project));  // nothing left to copy
}

// Bestellung is replaced as a whole, so Old disappears and Nr arrives. Preis is copied, while
// Private keeps the user's value. Filter0 is hidden, so all its fields are copied and an empty
// FilterLookupValues list "l" is added. For the visible Filter1, only FilterHidden is copied.
TEST_F(OrlConfigNatTest, UpdateUserFileRefreshesTheSharedSectionsAndFiltersInOneWrite) {
  openMain(ConfigDocument(
      "<INSTALL><INSTDIR>sKatalog</INSTDIR></INSTALL><DATABASE><SNRFilter Count=\"2\"/></DATABASE>"
      "<USER><Bestellung><Nr>s42</Nr></Bestellung><Preis>sP</Preis><Private>smain</Private>"
      "<SNRFilter><Filter0><FilterHidden>bTrue</FilterHidden><FilterAktiv>bTrue</FilterAktiv>"
      "<FilterValue>ls1|s2</FilterValue><FilterPreValues>lsp</FilterPreValues></Filter0>"
      "<Filter1><FilterHidden>bFalse</FilterHidden><FilterAktiv>bTrue</FilterAktiv><FilterValue>lsv</FilterValue>"
      "</Filter1></SNRFilter></USER>"));
  const QString userFile = writeFile(QStringLiteral("home/Documents/Katalog/UlxUser.cfg"),
                                     ConfigDocument("<USER><Bestellung><Old>s</Old></Bestellung><Private>smine</Private></USER>"));
  // Counts writes of the user file in its folder, so every change must go out in a single save.
  FileWriteCounter counter(QFileInfo(userFile).path(), QStringLiteral("UlxUser.cfg"));
  EXPECT_EQ(store_.UpdateUserFile(), userFile);
  EXPECT_EQ(counter.writes(), 1);

  TOrlConfigXMLFast user;
  user.OpenFile(userFile);
  const struct {
    const char* key;
    const char* value;  // the raw text, "" for a missing key
  } expected[] = {
      {"USER\\Bestellung\\Nr", "s42"},
      {"USER\\Bestellung\\Old", ""},
      {"USER\\Preis", "sP"},
      {"USER\\Private", "smine"},
      {"USER\\SNRFilter\\Filter0\\FilterHidden", "bTrue"},
      {"USER\\SNRFilter\\Filter0\\FilterAktiv", "bTrue"},
      {"USER\\SNRFilter\\Filter0\\FilterValue", "ls1|s2"},
      {"USER\\SNRFilter\\Filter0\\FilterPreValues", "lsp"},
      {"USER\\SNRFilter\\Filter0\\FilterLookupValues", "l"},
      {"USER\\SNRFilter\\Filter1\\FilterHidden", "bFalse"},
      {"USER\\SNRFilter\\Filter1\\FilterAktiv", ""},
      {"USER\\SNRFilter\\Filter1\\FilterValue", ""},
  };
  for (const auto& e : expected)
    EXPECT_EQ(user.ReadText(QString::fromLatin1(e.key), QString()), QString::fromLatin1(e.value)) << e.key;
}

// A missing key resets the font to Arial, size 8, black, while keeping the caller's style. Only
// the four style bits are read: 5 is bits 0 and 2, giving bold and underline. 16 lies above them
// and gives no style.
TEST_F(OrlConfigNatTest, FontsKeepTheirStyleWithoutStoredValuesTakeOnlyTheFourStyleBitsAndRefuseABadColour) {
  openMain(ConfigDocument("<Bold><TFont><Style>i5</Style></TFont></Bold><High><TFont><Style>i16</Style></TFont></High>"
                    "<BadColor><TFont><Color>sgreenish</Color><Size>i12</Size></TFont></BadColor>"));
  TFont font;
  font.Style = fsItalic;
  font.Color = clRed;
  store_.ReadFont(QStringLiteral("Missing"), font, nullptr);
  TFont expected;
  expected.Name = QStringLiteral("Arial");
  expected.Size = 8;
  expected.Color = clBlack;
  expected.Charset = DEFAULT_CHARSET;
  expected.Pitch = fpDefault;
  expected.Style = fsItalic;
  EXPECT_EQ(font, expected);

  store_.ReadFont(QStringLiteral("Bold"), font, nullptr);
  EXPECT_EQ(font.Style, fsBold | fsUnderline);
  store_.ReadFont(QStringLiteral("High"), font, nullptr);
  EXPECT_EQ(font.Style, 0);

  TFont fallback;
  fallback.Name = QStringLiteral("DejaVu Sans");
  fallback.Color = clBtnFace;
  // A colour that is neither a name nor a number raises EConvertError even when a fallback font is
  // passed.
  try {
    store_.ReadFont(QStringLiteral("BadColor"), font, &fallback);
    ADD_FAILURE() << "no exception for a colour that is neither a name nor a number";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'greenish' ist kein gültiger Integerwert"));
  }

  TFont written;
  written.Name = QStringLiteral("Courier");
  written.Size = 11;
  written.Style = fsStrikeOut | fsItalic;
  written.Color = TColor(0x00123456);
  written.Charset = 0;
  written.Pitch = fpFixed;
  store_.WriteFont(QStringLiteral("Grid"), written);
  // The colour is written as "$" followed by eight hex digits, and reading it back restores every
  // field.
  EXPECT_EQ(store_.ReadString(QStringLiteral("Grid\\TFont\\Color"), QString()), QStringLiteral("$00123456"));
  TFont back;
  store_.ReadFont(QStringLiteral("Grid"), back, nullptr);
  EXPECT_EQ(back, written);
}

TEST_F(OrlConfigNatTest, RectanglesAndNumbersInTheirTextForms) {
  openMain(ConfigDocument(""));
  TRect rect{1, 2, 3, 4};
  store_.ReadRect(QStringLiteral("Window"), rect);
  // A missing rectangle leaves the caller's value as it was.
  EXPECT_EQ(rect, TRect({1, 2, 3, 4}));  // nothing stored: unchanged
  store_.WriteRect(QStringLiteral("Window"), TRect{10, 20, 30, 40});
  store_.ReadRect(QStringLiteral("Window"), rect);
  EXPECT_EQ(rect, TRect({10, 20, 30, 40}));

  // Floats are written with a dot as the decimal separator.
  store_.WriteFloat(QStringLiteral("F"), 2.5);
  EXPECT_EQ(store_.ReadString(QStringLiteral("F"), QString()), QStringLiteral("2.5"));
  EXPECT_EQ(store_.ReadFloat(QStringLiteral("F"), 0), 2.5);
  EXPECT_EQ(store_.ReadFloat(QStringLiteral("Missing"), 1.25), 1.25);
  store_.WriteString(QStringLiteral("NaN"), QStringLiteral("abc"));
  // Text that is not a number reads as 0, not as the default; the default applies only to a
  // missing key.
  EXPECT_EQ(store_.ReadFloat(QStringLiteral("NaN"), 7), 0);
  store_.WriteAttributeFloat(QStringLiteral("A"), QStringLiteral("F"), 0.5);
  store_.WriteAttributeInt(QStringLiteral("A"), QStringLiteral("I"), 12);
  store_.WriteAttributeBool(QStringLiteral("A"), QStringLiteral("B"), true);
  QStringList lines;
  store_.GetAttributes(QStringLiteral("A"), lines);
  // Attributes are listed as name|value in the order written, with true stored as 1.
  EXPECT_EQ(lines, QStringList({QStringLiteral("F|0.5"), QStringLiteral("I|12"), QStringLiteral("B|1")}));
  EXPECT_EQ(store_.ReadAttributeFloat(QStringLiteral("A"), QStringLiteral("F"), 0), 0.5);
  EXPECT_EQ(store_.ReadAttributeFloat(QStringLiteral("A"), QStringLiteral("None"), 3), 3);
}

// Two missing keys compare equal. CopyKeyFrom replaces the subkeys, so Old goes away, but keeps
// the target key's own attributes and value.
TEST_F(OrlConfigNatTest, KeyTreesAreCopiedAndComparedThroughTheOtherConfiguration) {
  openMain(ConfigDocument("<S Own=\"o\">skept<Old>s</Old></S>"));
  TOrlConfigNat other;
  ASSERT_TRUE(other.OpenFile(writeFile(QStringLiteral("Other.vqk"),
                                       ConfigDocument("<S Mode=\"m\"><A>i1<B x=\"y\">bTrue</B></A><C>lsa|sb</C></S>")),
                             true));
  EXPECT_TRUE(store_.KeyEquals(other, QStringLiteral("Nowhere")));  // neither side has it
  EXPECT_FALSE(store_.KeyEquals(other, QStringLiteral("S")));
  store_.CopyKeyFrom(other, QStringLiteral("S"));
  EXPECT_FALSE(store_.KeyExists(QStringLiteral("S\\Old")));
  EXPECT_EQ(store_.ReadAttribute(QStringLiteral("S"), QStringLiteral("Own")), QStringLiteral("o"));  // kept
  EXPECT_EQ(store_.ReadString(QStringLiteral("S"), QString()), QStringLiteral("kept"));
  EXPECT_TRUE(store_.KeyEquals(other, QStringLiteral("S\\A")));
  EXPECT_FALSE(store_.KeyEquals(other, QStringLiteral("S")));  // "Own" and the value are only here
  // Changing an attribute two levels down makes the keys unequal, so the comparison includes
  // nested attributes.
  other.WriteAttribute(QStringLiteral("S\\A\\B"), QStringLiteral("x"), QStringLiteral("z"));
  EXPECT_FALSE(store_.KeyEquals(other, QStringLiteral("S\\A")));
}

TEST_F(OrlConfigNatTest, AWriteProtectedProjectIsReportedWhenAsked) {
  const QString main = openMain(ConfigDocument(""));
  EXPECT_FALSE(store_.IsReadOnly(true));
  // 0444 removes write permission for everyone, so the store must now report the main file as
  // read-only.
  ASSERT_EQ(::chmod(QFile::encodeName(main).constData(), 0444), 0);
  // With false the state is only reported; with true a single warning is shown as well.
  EXPECT_TRUE(store_.IsReadOnly(false));
  EXPECT_TRUE(dialogs_.messages().isEmpty());
  EXPECT_TRUE(store_.IsReadOnly(true));
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(dialogs_.messages()[0].type, mtWarning);
  EXPECT_EQ(dialogs_.messages()[0].text,
            QStringLiteral("Die Projekt-Konfigurationsdatei ist scheibgeschützt!\r\nEs sind keine Änderungen möglich."));
}

// The Count attribute decides how many entries are read, counting Plug1 to PlugN, so Plug3 is
// ignored.
TEST_F(OrlConfigNatTest, PluginSecurityListCountsFromOne) {
  openMain(ConfigDocument("<Security><Plugin Count=\"2\"><Plug1><PluginName>sFirst</PluginName></Plug1>"
                    "<Plug2><PluginName>sSecond</PluginName></Plug2><Plug3><PluginName>sThird</PluginName></Plug3>"
                    "</Plugin></Security>"));
  EXPECT_EQ(store_.GetPluginSecurityCount(), 2);
  QStringList list = {QStringLiteral("kept")};
  // Names are appended after the entries the list already holds.
  store_.GetPluginSecurityList(&list);
  EXPECT_EQ(list, QStringList({QStringLiteral("kept"), QStringLiteral("First"), QStringLiteral("Second")}));
  // A null list is accepted.
  store_.GetPluginSecurityList(nullptr);
  // A Count that is not a number gives a count of 0.
  store_.WriteAttribute(QStringLiteral("Security\\Plugin"), QStringLiteral("Count"), QStringLiteral("two"));
  EXPECT_EQ(store_.GetPluginSecurityCount(), 0);
}

}  // namespace
