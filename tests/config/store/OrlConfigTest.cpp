/*
 * Tests TOrlConfigExe through a fixture that writes a small XML configuration file, opens it, and
 * reads and writes keys. The areas covered are read and write variants, path and database
 * settings, language choice, multilingual texts and captions, search-field lists and stored
 * passwords. FailingConfig lets integer reads or attribute writes throw on demand, showing what a
 * failed operation leaves in the file and in the object's state. FileWriteCounter proves that
 * compound operations save once, and ManualClockScope drives the cache age.
 */
#include "config/store/OrlConfig.h"

#include "config/store/OrlConfigExe.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/translation/OrlTrans.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigDocument.h"
#include "tests/foundation/translation/LanguageFixture.h"
#include "tests/support/FileWriteCounter.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>
#include <stdexcept>

namespace {

using testsupport::FileWriteCounter;

using testsupport::ConfigDocument;

// A configuration object whose chosen operations fail on demand, to show what a failure in the
// middle of a task leaves behind.
class FailingConfig : public TOrlConfigExe {
 public:
  // A predicate on the key being read. The default never fails, so reads pass through unless a
  // test replaces it.
  std::function<bool(const QString& key)> failIntegerRead = [](const QString&) { return false; };
  bool failAttributeWrite = false;

  // The throw comes before the base read, so a failing read returns nothing.
  int ReadInteger(const QString& key, int defaultValue) override {
    if (failIntegerRead(key)) throw std::runtime_error("read failed");
    return TOrlConfigExe::ReadInteger(key, defaultValue);
  }
  // Throws before delegating, so nothing of this attribute reaches the document.
  void WriteAttributeInt(const QString& key, const QString& name, int value) override {
    if (failAttributeWrite) throw Exception(QStringLiteral("write failed"));
    TOrlConfigExe::WriteAttributeInt(key, name, value);
  }
};

class OrlConfigTest : public testsupport::LanguageTest {
 protected:
  // Opens a configuration file "Data/Orl.vqk" with the content.
  QString open(const QByteArray& rootContent) {
    // ConfigDocument wraps the content in a whole document. The path is kept for the write counter
    // and for contentOf.
    path_ = writeFile(QStringLiteral("Data/Orl.vqk"), ConfigDocument(rootContent));
    EXPECT_TRUE(config_.OpenFile(path_, true));
    return path_;
  }
  FileWriteCounter writeCounter() const {
    return FileWriteCounter(QFileInfo(path_).path(), QFileInfo(path_).fileName());
  }
  // The "<default>" sentinel tells a missing key apart from an empty stored value.
  QString read(const QString& key) { return config_.ReadString(key, QStringLiteral("<default>")); }

  testsupport::ScriptedDialogService dialogs_;
  FailingConfig config_;
  QString path_;
};

// ---- Variants ------------------------------------------------------------------------------

TEST_F(OrlConfigTest, AValidMarkSendsTheReadsOfItsKeysToTheVariant) {
  // V marks A as Valid, U marks it with "TRUE" in capitals, and X lies outside any mark.
  open("<Variants><V><A Valid=\"true\"><B>svariant</B></A></V>"
       "<U><A Valid=\"TRUE\"><B>supper-case mark</B></A></U></Variants>"
       "<A><B>sbase B</B><C>sbase C</C></A><X>sbase X</X>");
  struct Row {
    const char* name;
    const char* variant;
    const char* key;
    const char* expected;
  };
  // A Valid mark redirects every read below it, so a key the variant lacks gives the default, not
  // the base value. The mark "TRUE" is not recognised.
  const Row rows[] = {
      {"a key the variant holds", "V", "A\\B", "variant"},
      {"a key below the mark the variant lacks", "V", "A\\C", "<default>"},
      {"a key outside the mark", "V", "X", "base X"},
      {"no variant", "", "A\\B", "base B"},
      {"an unknown variant", "W", "A\\B", "base B"},
      {"a mark of another case", "U", "A\\B", "base B"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    config_.SetReadVariant(QString::fromLatin1(row.variant));
    EXPECT_EQ(read(QString::fromLatin1(row.key)), QString::fromLatin1(row.expected));
  }
}

TEST_F(OrlConfigTest, AWriteForAVariantMarksItsKeyValidOnceAndLeavesTheBaseAlone) {
  open("<A><B>sbase</B></A>");
  config_.SetWriteVariant(QStringLiteral("V"));
  FileWriteCounter counter = writeCounter();
  config_.WriteString(QStringLiteral("A\\B"), QStringLiteral("first"));
  EXPECT_EQ(counter.writes(), 1);  // the mark and the value together
  // The second write adds no second mark and writes the value once.
  config_.WriteString(QStringLiteral("A\\B"), QStringLiteral("second"));
  EXPECT_EQ(counter.writes(), 2);
  // The mark sits on B itself, not on A, and the base A\B is untouched.
  EXPECT_EQ(contentOf(path_), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">"
                              "\r\n<A>\r\n<B>sbase</B>\r\n</A>"
                              "\r\n<Variants>\r\n<V>\r\n<A>\r\n<B Valid=\"true\">ssecond</B>\r\n</A>\r\n</V>\r\n</Variants>"
                              "\r\n</KORVANE>");
  config_.SetReadVariant(QStringLiteral("V"));
  EXPECT_EQ(read(QStringLiteral("A\\B")), QStringLiteral("second"));
}

TEST_F(OrlConfigTest, AFailedVariantWriteLeavesNoMarkBehind) {
  open("<A><B>sbase</B></A>");
  config_.SetWriteVariant(QStringLiteral("V"));
  const QByteArray before = contentOf(path_);
  // A type number the raw writer has no case for.
  constexpr int kNoValueType = 7;
  ExpectExceptionMessage([&] { config_.WriteRaw(QStringLiteral("A\\B"), kNoValueType, QStringLiteral("x")); },
                         QStringLiteral("Unbekannter Typ in TOrlConfigXMLFast.WriteRawData"));
  // The file is unchanged byte for byte, so the Valid mark was not written ahead of the failing
  // value.
  EXPECT_EQ(contentOf(path_), before);
  config_.SetReadVariant(QStringLiteral("V"));
  EXPECT_EQ(read(QStringLiteral("A\\B")), QStringLiteral("base"));
}

TEST_F(OrlConfigTest, BothKeysOfASectionChecksumGoToTheWriteVariant) {
  open("<S><K>sv</K></S><Variants><V><S Valid=\"true\"><K>sw</K></S></V></Variants>");
  config_.SetWriteVariant(QStringLiteral("V"));
  // With write variant V, both the checksum key and its attribute go below Variants\V\S.
  EXPECT_TRUE(config_.WriteSectionChecksum(QStringLiteral("S"), QStringLiteral("S\\Pruefsumme")));
  EXPECT_FALSE(config_.KeyExists(QStringLiteral("S\\Pruefsumme")));
  EXPECT_EQ(config_.ReadAttribute(QStringLiteral("S"), QStringLiteral("PruefsummeINET")), QString());
  // The checksum is valid when checked on the variant's own section.
  EXPECT_TRUE(config_.CheckSectionChecksum(QStringLiteral("Variants\\V\\S"), QString()));
  EXPECT_TRUE(config_.KeyExists(QStringLiteral("Variants\\V\\S\\Pruefsumme")));
}

TEST_F(OrlConfigTest, VariantNamesAreComparedWithTheirCase) {
  open("");
  config_.AddVariant(QStringLiteral("Kunde"));
  // A name added twice is kept once.
  config_.AddVariant(QStringLiteral("Kunde"));
  EXPECT_EQ(config_.GetVariants(), QStringList{QStringLiteral("Kunde")});
  config_.AddVariant(QStringLiteral("kunde"));
  EXPECT_EQ(config_.GetVariants(), QStringList({QStringLiteral("Kunde"), QStringLiteral("kunde")}));
  config_.DeleteVariant(QStringLiteral("Kunde"));
  EXPECT_EQ(config_.GetVariants(), QStringList{QStringLiteral("kunde")});
}

TEST_F(OrlConfigTest, PruningKeepsOnlyWhatAVariantMarkedAndRestoresTheVariants) {
  open("<Variants><V><A><B Valid=\"true\">s1<Deep>s2</Deep></B><C>s3</C></A><D><E>s4</E></D></V>"
       "<W><A><B>s5</B></A></W></Variants>");
  config_.SetReadVariant(QStringLiteral("R"));
  config_.SetWriteVariant(QStringLiteral("S"));
  // B is kept with its Deep child because B carries the mark. C and D are dropped, though A stays
  // as B's parent.
  config_.PruneVariantKeys(QStringLiteral("Variants\\V"));
  // Pruning restores the read and write variants it found.
  EXPECT_EQ(config_.ReadVariant(), QStringLiteral("R"));
  EXPECT_EQ(config_.WriteVariant(), QStringLiteral("S"));
  config_.SetReadVariant(QString());
  QStringList keys;
  config_.GetSubKeys(QStringLiteral("Variants\\V"), keys);
  EXPECT_EQ(keys, QStringList({QStringLiteral("A"), QStringLiteral("A\\B"), QStringLiteral("A\\B\\Deep")}));

  // W has no marked key, so the whole variant is removed.
  config_.PruneVariantKeys(QStringLiteral("Variants\\W"));
  EXPECT_FALSE(config_.KeyExists(QStringLiteral("Variants\\W")));
}

// ---- The object's own settings ------------------------------------------------------------

TEST_F(OrlConfigTest, OwnAbsolutePathsJoinTheBasePathOrTheMainFilesFolder) {
  const QString main = open("");
  const QString mainFolder = QFileInfo(main).path();
  // Without a base path, paths join the main file's folder with '/', and an empty path gives the
  // folder with a trailing '/'.
  EXPECT_EQ(config_.MakeAbsolutePath(QString()), mainFolder + u'/');
  EXPECT_EQ(config_.MakeAbsolutePath(QStringLiteral("Bilder")), mainFolder + QStringLiteral("/Bilder"));
  config_.SetBasePath(QStringLiteral("C:\\Data\\"));
  struct Row {
    const char* name;
    const char* path;
    const char* expected;
  };
  // Paths with a drive or a network prefix are already absolute and pass unchanged.
  const Row rows[] = {
      {"empty", "", "C:\\Data\\"},
      {"relative", "Bilder\\X", "C:\\Data\\Bilder\\X"},
      {"with a drive", "D:\\X", "D:\\X"},
      {"a network path", "\\\\Srv\\Share", "\\\\Srv\\Share"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(config_.MakeAbsolutePath(QString::fromLatin1(row.path)), QString::fromLatin1(row.expected));
  }
}

TEST_F(OrlConfigTest, TheH2FolderIsTakenForAnH2DatabaseAndKeptUntilTheNextOpen) {
  const QString main = open("<DATABASE><TYP>sH2Database</TYP></DATABASE>");
  EXPECT_EQ(config_.GetDatabaseType(), QStringLiteral("H2Database"));
  // The first call stores the folder given. Later calls return that folder whatever they pass.
  EXPECT_EQ(config_.GetH2LocalDir(QStringLiteral("/a/h2")), QStringLiteral("/a/h2"));
  EXPECT_EQ(config_.GetH2LocalDir(QStringLiteral("/a/other")), QStringLiteral("/a/h2"));
  config_.SetVeldraMode(true);  // the authoring system takes it every time
  EXPECT_EQ(config_.GetH2LocalDir(QStringLiteral("/a/other")), QStringLiteral("/a/other"));
  config_.SetVeldraMode(false);
  // Reopening the file forgets the stored folder.
  ASSERT_TRUE(config_.OpenFile(main, true));
  EXPECT_EQ(config_.GetH2LocalDir(QStringLiteral("/a/third")), QStringLiteral("/a/third"));

  config_.WriteString(QStringLiteral("DATABASE\\TYP"), QStringLiteral("MySQL"));
  ASSERT_TRUE(config_.OpenFile(main, true));
  // For a database type other than H2, the folder is empty whatever the argument.
  EXPECT_EQ(config_.GetH2LocalDir(QStringLiteral("default")), QString());
}

TEST_F(OrlConfigTest, OpenFileDropsWhatWasDerivedFromTheFileBefore) {
  const QString main = open("<DATABASE><Version>s4.1</Version></DATABASE>");
  const QString stamp = config_.GetChangeStamp();
  EXPECT_FALSE(stamp.isEmpty());
  EXPECT_EQ(config_.GetDatabaseVersion(), 4.1);
  TOrlConfigExe other;
  ASSERT_TRUE(other.OpenFile(main, true));
  // This object's write is not seen by config_, which keeps the version it derived.
  other.WriteString(QStringLiteral("DATABASE\\Version"), QStringLiteral("5.9"));
  EXPECT_EQ(config_.GetDatabaseVersion(), 4.1);  // kept
  // An open that fails still drops the derived state and changes the change stamp.
  EXPECT_FALSE(config_.OpenFile(QString(), false));
  EXPECT_NE(config_.GetChangeStamp(), stamp);
  ASSERT_TRUE(config_.OpenFile(main, true));
  EXPECT_EQ(config_.GetDatabaseVersion(), 5.9);
  config_.SetDatabaseVersion(6.100000000000001);  // beyond 15 significant digits
  EXPECT_EQ(config_.GetDatabaseVersion(), 6.1);
  // The version is also stored as text, cut the same way.
  EXPECT_EQ(read(QStringLiteral("DATABASE\\Version")), QStringLiteral("6.1"));
}

TEST_F(OrlConfigTest, CopyKeyFromIsOneWriteOfWhatTheOtherObjectReads) {
  open("<S><Old>s</Old></S>");
  TOrlConfigExe other;
  ASSERT_TRUE(other.OpenFile(writeFile(QStringLiteral("Other.vqk"),
                                       ConfigDocument("<S><A>s1</A><B>s2</B></S>"
                                                "<Variants><V><S><A Valid=\"true\">svariant</A></S></V></Variants>")),
                             true));
  other.SetReadVariant(QStringLiteral("V"));
  FileWriteCounter counter = writeCounter();
  // The copy reads through the other object's read variant, so A comes from the variant. It
  // replaces the section, so Old is gone.
  config_.CopyKeyFrom(other, QStringLiteral("S"));
  EXPECT_EQ(counter.writes(), 1);
  EXPECT_EQ(read(QStringLiteral("S\\A")), QStringLiteral("variant"));
  EXPECT_EQ(read(QStringLiteral("S\\B")), QStringLiteral("2"));
  EXPECT_FALSE(config_.KeyExists(QStringLiteral("S\\Old")));
}

TEST_F(OrlConfigTest, TheLogFlagsAreNumbersInTheUsersRegistry) {
  open("");
  const QString root = config_.RegistryRoot();
  EXPECT_EQ(root, QStringLiteral("SOFTWARE\\Korvane\\Veldra"));
  EXPECT_FALSE(config_.UnicodeLogFile());  // nothing stored
  struct Row {
    const char* name;
    std::function<void(const QString& value)> store;
    bool expected;
  };
  // A DWORD is true when nonzero, and text counts when it holds a nonzero number.
  const Row rows[] = {
      {"a DWORD 1", [&](const QString& value) { WriteRegDWord(HKEY_CURRENT_USER, root, value, 1); }, true},
      {"a DWORD 0", [&](const QString& value) { WriteRegDWord(HKEY_CURRENT_USER, root, value, 0); }, false},
      {"digits", [&](const QString& value) { WriteRegIntText(HKEY_CURRENT_USER, root, value, 7); }, true},
      {"no number", [&](const QString& value) { WriteRegWideString(HKEY_CURRENT_USER, root, value, QStringLiteral("ja")); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both flag names are stored in the same way, so each row checks both readers.
    row.store(QStringLiteral("UnicodeLogFile"));
    row.store(QStringLiteral("TimeStampLogFile"));
    EXPECT_EQ(config_.UnicodeLogFile(), row.expected);
    EXPECT_EQ(config_.TimeStampLogFile(), row.expected);
  }
}

TEST_F(OrlConfigTest, DateFormatsNeedAConfigurationAndDefaultInEveryViewerLanguage) {
  open("<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES><DateMultiSprachMask><EN>sMM/dd/yyyy</EN></DateMultiSprachMask></VIEWER>");
  // A null configuration is refused with a message.
  ExpectExceptionMessage([&] { config_.ReadDateFormats(nullptr); }, QStringLiteral("!!Date configuration not assigned"));
  TDateTypeConfig date;
  date.DateUseOsSettings = false;
  // Nothing is stored for DateUseOsSettings, so the read sets it back to true.
  config_.ReadDateFormats(&date);
  EXPECT_TRUE(date.DateUseOsSettings);
  // DE has no stored mask and takes the default, while EN comes from the file. The time mask is
  // all default.
  EXPECT_EQ(date.DateMultiSprachMask.GetText(QStringLiteral("DE")), S("dd\".\"MM\".\"yyyy"));
  EXPECT_EQ(date.DateMultiSprachMask.GetText(QStringLiteral("EN")), S("MM/dd/yyyy"));
  EXPECT_EQ(date.DateMultiSprachTimeMask.GetText(QStringLiteral("EN")), S("HH\":\"mm\":\"ss"));
}

TEST(TConfigCacheAgeTest, ACacheOutlivesNineMinutesFiftyNineSecondsOnTheMonotonicClock) {
  testsupport::ManualClockScope clock;
  TConfigCacheAge age;
  EXPECT_FALSE(age.Outlived());  // never built
  age.Start();
  clock.clock().advance(TConfigCacheAge::MaxAgeMs);
  // At exactly MaxAgeMs the age still counts as young. One millisecond more outlives it.
  EXPECT_FALSE(age.Outlived());
  clock.clock().advance(1);
  EXPECT_TRUE(age.Outlived());
  // Clear returns the age to never built.
  age.Clear();
  EXPECT_FALSE(age.Started());
  EXPECT_FALSE(age.Outlived());
}

// ---- Languages -----------------------------------------------------------------------------

TEST(OrlConfigLanguageIdTest, WindowsLanguageIdsMapThroughTheCatalogueTable) {
  struct Row {
    const char* name;
    int langId;
    const char* expected;
  };
  // Rows are picked by the primary language in the low bits, and some also by the sub-language. An
  // id with no row gives the fallback passed in.
  const Row rows[] = {
      {"German whatever the default", 0x0407, "DE"},
      {"British English by its sub-language", 0x0809, "EN"},
      {"US English, the row without sub-language", 0x0409, "US"},
      {"Australian English", 0x0C09, "US"},
      {"Brazilian Portuguese, the first row of 16", 0x0416, "PT"},
      {"Croatian, the first row of 1A", 0x041A, "HR"},
      {"Afrikaans, no row", 0x0436, "XX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LanguageFromLangId(row.langId, QStringLiteral("XX")), QString::fromLatin1(row.expected));
  }
  // The locale lookup ignores case, so "fr" finds fr_FR.
  EXPECT_EQ(LanguageLocale(QStringLiteral("fr")), QStringLiteral("fr_FR"));
  EXPECT_EQ(LanguageLocale(QStringLiteral("ES")), QString());  // a row without locale
  EXPECT_EQ(LanguageLocale(QStringLiteral("QQ")), QString());
}

TEST_F(OrlConfigTest, AChosenLanguageIsKeptOnlyWhenItsListHoldsIt) {
  struct Row {
    const char* name;
    QByteArray content;
    TLanguageKind kind;
    const char* code;
    const char* expected;
  };
  // With no list, the result is DE. Otherwise the code is kept if its list holds it, else EN if
  // listed, else the list's first entry. "de" does not match DE, so it falls back to DE as the
  // first entry.
  const Row rows[] = {
      {"no list", "", lkViewer, "FR", "DE"},
      {"English as the fallback", "<VIEWER><LANGUAGES>lsFR|sEN</LANGUAGES></VIEWER>", lkViewer, "IT", "EN"},
      {"the first as the fallback", "<VIEWER><LANGUAGES>lsFR|sES</LANGUAGES></VIEWER>", lkViewer, "IT", "FR"},
      {"in the list", "<VIEWER><LANGUAGES>lsFR|sES</LANGUAGES></VIEWER>", lkViewer, "ES", "ES"},
      {"compared with its case", "<VIEWER><LANGUAGES>lsDE|sFR</LANGUAGES></VIEWER>", lkViewer, "de", "DE"},
      {"database languages", "<DATABASE><LANGUAGES>lsNL|sIT</LANGUAGES></DATABASE>", lkDatabase, "DE", "NL"},
      {"document languages", "<DATABASE><Doku><LANGUAGES>lsSV</LANGUAGES></Doku></DATABASE>", lkDoku, "SV", "SV"},
      {"installation languages", "<INSTALL><AVAILLANG>lsEN|sFR</AVAILLANG></INSTALL>", lkInstallAll, "JA", "EN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open(row.content);
    EXPECT_EQ(config_.ValidateLanguage(row.kind, QString::fromLatin1(row.code)), QString::fromLatin1(row.expected));
  }
}

TEST_F(OrlConfigTest, TheAuthoringSystemOffersEveryLanguageUnlessToldToKeepToTheConfiguredOnes) {
  open("<VIEWER><LANGUAGES>lsDE|sFR</LANGUAGES></VIEWER><INSTALL><AVAILLANG>lsDE</AVAILLANG></INSTALL>");
  config_.SetVeldraMode(true);
  // In authoring mode the full table of languages is offered, not the configured list.
  EXPECT_EQ(config_.GetViewerLanguages(true).size(), 36);
  EXPECT_EQ(config_.GetInstallLanguages(true), TOrlConfig::GetAllLanguages());
  EXPECT_EQ(config_.GetViewerLanguages(false), QStringList({QStringLiteral("DE"), QStringLiteral("FR")}));
  EXPECT_EQ(config_.ValidateLanguage(lkViewerAll, QStringLiteral("JA")), QStringLiteral("JA"));
  config_.SetConfiguredLanguagesOnly(true);
  // With configured languages only, JA falls back to DE, the first configured viewer language.
  EXPECT_EQ(config_.ValidateLanguage(lkViewerAll, QStringLiteral("JA")), QStringLiteral("DE"));
  EXPECT_EQ(config_.GetInstallLanguages(true), QStringList{QStringLiteral("DE")});
}

TEST_F(OrlConfigTest, TheViewerLanguageBecomesTheTextLanguage) {
  open("<VIEWER><LANGUAGES>lsDE|sFR|sEN</LANGUAGES></VIEWER><USER><ViewerSprache>sFR</ViewerSprache></USER>");
  EXPECT_EQ(config_.GetViewerLanguage(), QStringLiteral("FR"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("FR"));
  config_.SetViewerLanguage(QStringLiteral("IT"));  // not offered
  // IT is not offered, so the fallback EN is stored in its place.
  EXPECT_EQ(read(QStringLiteral("USER\\ViewerSprache")), QStringLiteral("EN"));
  // Setting the viewer language also sets the text language.
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
}

TEST_F(OrlConfigTest, TheAuthoringSystemKeepsItsViewerLanguageInTheRegistry) {
  open("<USER><ViewerSprache>sFR</ViewerSprache></USER>");
  config_.SetVeldraMode(true);
  const QString key = config_.RegistryRoot() + QStringLiteral("\\Sprache");
  EXPECT_EQ(config_.GetViewerLanguage(), QStringLiteral("EN"));  // nothing stored: the fallback
  config_.SetViewerLanguage(QStringLiteral("JA"));
  // The choice is stored in the value Akt.Sprache below the registry root's Sprache key, and the
  // key's default value stays empty.
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Akt.Sprache"), QString()), QStringLiteral("JA"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QString(), QStringLiteral("none")), QString());
  // The file's ViewerSprache is left as it was.
  EXPECT_EQ(read(QStringLiteral("USER\\ViewerSprache")), QStringLiteral("FR"));
  SetLanguage(QStringLiteral("DE"));
  // Getting the viewer language applies it as the text language again.
  EXPECT_EQ(config_.GetViewerLanguage(), QStringLiteral("JA"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("JA"));
}

TEST_F(OrlConfigTest, TheOtherChosenLanguagesAreValidatedAgainstTheirLists) {
  open("<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES></VIEWER><INSTALL><INSTSPRACHE>sEN</INSTSPRACHE></INSTALL>"
       "<DATABASE><LANGUAGES>lsDE|sFR</LANGUAGES><Doku><LANGUAGES>lsIT</LANGUAGES></Doku></DATABASE>");
  EXPECT_EQ(config_.GetInstallLanguage(), QStringLiteral("DE"));  // EN is no installation language
  // With EN added to the installation list, the stored EN becomes valid.
  config_.WriteList(QStringLiteral("INSTALL\\AVAILLANG"), {QStringLiteral("DE"), QStringLiteral("EN")});
  EXPECT_EQ(config_.GetInstallLanguage(), QStringLiteral("EN"));
  EXPECT_EQ(config_.GetInstallViewerLanguage(), QStringLiteral("EN"));  // the installation language
  config_.SetDatabaseLanguage(QStringLiteral("FR"));
  EXPECT_EQ(config_.GetDatabaseLanguage(), QStringLiteral("FR"));
  config_.SetDokuLanguage(QStringLiteral("FR"));
  // FR is not a document language, so IT, the only one listed, is stored in its place.
  EXPECT_EQ(read(QStringLiteral("USER\\DokuSprache")), QStringLiteral("IT"));
  EXPECT_EQ(config_.GetDokuLanguage(), QStringLiteral("IT"));
}

// ---- Multilingual values and captions ------------------------------------------------------

TEST_F(OrlConfigTest, StoredTextsReplaceTheTranslatedDefaultLanguageByLanguage) {
  writeThreeLanguages();
  auto manager = makeManager();
  SetPluginManager(manager.get());
  // K holds FR and a lower-case it entry. DE and EN are expected from the translated default.
  open("<VIEWER><LANGUAGES>lsDE|sEN|sFR</LANGUAGES></VIEWER>"
       "<K Zahl=\"1\"><FR>sDossier</FR><it>sCartella</it></K>");
  TOrlMultiSprache text;
  text.SetId(QStringLiteral("old id"));
  text.SetText(QStringLiteral("NL"), QStringLiteral("old"));
  int changes = 0;
  text.OnChange = [&changes](TOrlMultiSprache*) { ++changes; };
  // The default "!!Datei" is translated into each viewer language. Stored texts then replace or
  // add languages, with "it" read as IT.
  config_.ReadMultiSprache(QStringLiteral("K"), text, QStringLiteral("!!Datei"));
  EXPECT_GT(changes, 0);
  EXPECT_EQ(text.Languages(), QStringList({QStringLiteral("DE"), QStringLiteral("EN"), QStringLiteral("FR"), QStringLiteral("IT")}));
  EXPECT_EQ(text.Texts(), QStringList({QStringLiteral("Datei"), QStringLiteral("File"), QStringLiteral("Dossier"),
                                       QStringLiteral("Cartella")}));
  // The old id and the NL text are dropped.
  EXPECT_EQ(text.Id(), QString());
  EXPECT_FALSE(text.IsFile());
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));  // translating for a language does not switch to it

  config_.ReadMultiSprache(QStringLiteral("K"), text);  // no default: only what is stored
  EXPECT_EQ(text.Languages(), QStringList({QStringLiteral("FR"), QStringLiteral("IT")}));
}

TEST_F(OrlConfigTest, MultilingualTextsAreWrittenInOneWriteWithoutEmptyLanguages) {
  const QString main = open("<K><NL>sold</NL></K>");
  const QString mainFolder = QFileInfo(main).path();
  TOrlMultiSprache text;
  text.SetText(QStringLiteral("DE"), QStringLiteral("Hallo"));
  // An empty text is not stored, so FR does not come back.
  text.SetText(QStringLiteral("FR"), QString());
  text.SetText(QStringLiteral("EN"), QStringLiteral("Hello"));
  FileWriteCounter counter = writeCounter();
  config_.WriteMultiSprache(QStringLiteral("K"), text);
  EXPECT_EQ(counter.writes(), 1);
  // The VQSP attribute records the kind of text: ML for plain texts, FILE for paths.
  EXPECT_EQ(config_.ReadAttribute(QStringLiteral("K"), QStringLiteral("VQSP")), QStringLiteral("ML"));
  TOrlMultiSprache back;
  config_.ReadMultiSprache(QStringLiteral("K"), back);
  EXPECT_EQ(back.Languages(), QStringList({QStringLiteral("DE"), QStringLiteral("EN")}));
  EXPECT_EQ(back.Texts(), QStringList({QStringLiteral("Hallo"), QStringLiteral("Hello")}));

  TOrlMultiSprache paths;
  paths.SetIsFile(true);
  paths.SetText(QStringLiteral("DE"), mainFolder + QStringLiteral("/Doku/de.pdf"));
  config_.WriteMultiSprache(QStringLiteral("P"), paths);
  EXPECT_EQ(config_.ReadAttribute(QStringLiteral("P"), QStringLiteral("VQSP")), QStringLiteral("FILE"));
  // Paths below the main file's folder are stored relative and read back absolute.
  EXPECT_EQ(read(QStringLiteral("P\\DE")), QStringLiteral("Doku/de.pdf"));  // stored below the file's folder
  config_.ReadMultiSprache(QStringLiteral("P"), back);
  EXPECT_TRUE(back.IsFile());
  EXPECT_EQ(back.GetText(QStringLiteral("DE")), mainFolder + QStringLiteral("/Doku/de.pdf"));
}

TEST_F(OrlConfigTest, CaptionsOfTablesAndFieldsInOneLanguage) {
  writeThreeLanguages();
  auto manager = makeManager();
  SetPluginManager(manager.get());
  open("<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES></VIEWER><USER><ViewerSprache>sEN</ViewerSprache></USER>");
  TOrlDataBaseDescription description;
  description.AddTable(QStringLiteral("MAT"), QStringLiteral("!!Datei"), 0, 0);
  description.AddField(QStringLiteral("MAT"), QStringLiteral("M_WEITER"), QStringLiteral("!!Weiter"), 10, dtString, 0,
                       ltUserDefined, false);
  // M_PLAIN has no translation id, only a French caption.
  description.AddField(QStringLiteral("MAT"), QStringLiteral("M_PLAIN"), QString(), 10, dtString, 0, ltUserDefined, false)
      ->Captions.SetText(QStringLiteral("FR"), QStringLiteral("Simple"));
  description.AddTable(QStringLiteral("PLAIN"), QString(), 0, 0);
  // The text language differs from the viewer language EN, to show which one is used when none is
  // given.
  SetLanguage(QStringLiteral("DE"));
  struct Row {
    const char* name;
    const char* path;
    const char* language;
    bool withTable;
    const char* expected;
  };
  // Table and field captions are joined by a dot. A missing field keeps its name as written, and a
  // missing table gives an empty caption.
  const Row rows[] = {
      {"a field in the language given, English where it lacks one", "MAT.M_WEITER", "FR", false, "Next"},
      {"table and field in the language given", "MAT.M_WEITER", "EN", true, "File.Next"},
      {"the viewer language when none is given", "MAT.M_WEITER", "", true, "File.Next"},
      {"a configured caption", "MAT.M_PLAIN", "FR", true, "Fichier.Simple"},
      {"a field without a caption in the language", "MAT.M_PLAIN", "EN", false, "M_PLAIN"},
      {"a missing field keeps its name as given", "MAT.m_missing", "EN", true, "File.m_missing"},
      {"a table without a caption gives its name", "PLAIN.X", "EN", true, "PLAIN.X"},
      {"a missing table has no caption", "NONE.X", "EN", true, ".X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(config_.GetQualifiedFieldCaption(QString::fromLatin1(row.path), description,
                                               QString::fromLatin1(row.language), row.withTable),
              QString::fromLatin1(row.expected));
  }
  SetLanguage(QStringLiteral("FR"));
  EXPECT_EQ(config_.GetTableCaption(QStringLiteral("MAT"), description), QStringLiteral("Fichier"));  // the current one
}

// ---- Search fields -------------------------------------------------------------------------

// Writes a search-field list: one Feld<n> per name, from 1; an empty name makes a field without one.
void WriteSearchList(TOrlConfig& config, const QString& key, const QStringList& names) {
  for (qsizetype n = 0; n < names.size(); ++n) {
    const QString field = key + QStringLiteral("\\Felder\\Feld%1\\").arg(n + 1);
    // A field with no name still needs a key, so Breite is written in its place.
    config.WriteString(field + (names[n].isEmpty() ? QStringLiteral("Breite") : QStringLiteral("Name")), names[n]);
  }
}

TEST_F(OrlConfigTest, SearchFieldNamesComeFromTheListsSomeSearchCanUse) {
  const QString catalogue = QStringLiteral("DATABASE\\Suchnachfelder");
  const QString documents = QStringLiteral("DATABASE\\SuchnachfelderDoku");
  const QString leadingWildcard = QStringLiteral("DATABASE\\Suche\\WildcardSettings\\WildCardStart");
  const auto catalogueAndDocuments = [&](TOrlConfig& config) {
    WriteSearchList(config, catalogue, {QStringLiteral("K.A"), QStringLiteral("K.B")});
    WriteSearchList(config, documents, {QStringLiteral("K.B"), QStringLiteral("D.C")});
  };
  struct Row {
    const char* name;
    std::function<void(TOrlConfig&)> configure;
    QStringList expected;
  };
  // Catalogue names come before document names, and a name seen twice stays at its first place. A
  // leading wildcard empties the result, and a nameless field ends its list. In the variant row,
  // the variant turns the wildcard off, while the names still come from the base list.
  const Row rows[] = {
      {"every list once, each name at its first place", catalogueAndDocuments,
       {QStringLiteral("K.A"), QStringLiteral("K.B"), QStringLiteral("D.C")}},
      {"a leading wildcard and no variant",
       [&](TOrlConfig& config) {
         catalogueAndDocuments(config);
         config.WriteBool(leadingWildcard, true);
       },
       {}},
      {"strategy 1 reads no catalogue list",
       [&](TOrlConfig& config) {
         catalogueAndDocuments(config);
         config.WriteInteger(QStringLiteral("DATABASE\\Suche\\SucheStrategy"), 0x101);  // the low byte counts
       },
       {QStringLiteral("K.B"), QStringLiteral("D.C")}},
      {"a field without a name ends its list",
       [&](TOrlConfig& config) {
         WriteSearchList(config, catalogue, {QStringLiteral("K.A"), QString(), QStringLiteral("K.C")});
       },
       {QStringLiteral("K.A")}},
      {"the combined search lists",
       [&](TOrlConfig& config) {
         WriteSearchList(config, QStringLiteral("DATABASE\\Suche\\CombinedSearch\\Substitution\\SearchFields"),
                         {QStringLiteral("S.X")});
         WriteSearchList(config, QStringLiteral("DATABASE\\Suche\\CombinedSearch\\Catalog\\SearchFields"),
                         {QStringLiteral("K.Y")});
       },
       {QStringLiteral("K.Y"), QStringLiteral("S.X")}},
      {"a variant without a leading wildcard lets the base lists count",
       [&](TOrlConfig& config) {
         WriteSearchList(config, catalogue, {QStringLiteral("K.A")});
         config.WriteBool(leadingWildcard, true);
         config.AddVariant(QStringLiteral("V"));
         config.SetWriteVariant(QStringLiteral("V"));
         config.WriteBool(leadingWildcard, false);
         WriteSearchList(config, catalogue, {QStringLiteral("V.Z")});  // only the base lists are read
         config.SetWriteVariant(QString());
       },
       {QStringLiteral("K.A")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open("");
    config_.BeginCache();
    row.configure(config_);
    config_.EndCache();
    // A read variant set beforehand must still be in place after the walk.
    config_.SetReadVariant(QStringLiteral("Before"));
    EXPECT_EQ(config_.GetSearchFieldNames(), row.expected);
    EXPECT_EQ(config_.ReadVariant(), QStringLiteral("Before"));
  }
}

TEST_F(OrlConfigTest, TheReadVariantIsRestoredWhenTheSearchFieldWalkFails) {
  open("<Variants><V></V></Variants>");
  config_.SetReadVariant(QStringLiteral("Before"));
  QStringList variantsSeen;
  // Records the read variant in force at each integer read, then throws.
  config_.failIntegerRead = [&](const QString&) {
    variantsSeen << config_.ReadVariant();
    return true;
  };
  EXPECT_THROW(config_.GetSearchFieldNames(), std::runtime_error);
  // The failing read happened while variant V was being read.
  EXPECT_EQ(variantsSeen, QStringList{QStringLiteral("V")});
  // The failure still restores the read variant.
  EXPECT_EQ(config_.ReadVariant(), QStringLiteral("Before"));
}

// ---- Stored passwords ----------------------------------------------------------------------

TEST_F(OrlConfigTest, PasswordsRoundTripInTheFormTheirVersionNames) {
  open("<DATABASE><Version>s4.1</Version></DATABASE>");
  const QString key = QStringLiteral("DATABASE\\H2Database\\LoginInfo\\Password");
  EXPECT_EQ(config_.ReadDatabasePassword(key), QString());  // nothing stored
  struct Row {
    const char* name;
    const char* databaseVersion;
    int version;
    int storedForm;
  };
  // Version -1 picks the form from the database version: form 0 below 4.2, form 1 from 4.2 on.
  const Row rows[] = {
      {"form 0", "6.1", 0, 0},
      {"form 1", "4.1", 1, 1},
      {"by the database version below 4.2", "4.1", -1, 0},
      {"by the database version from 4.2 on", "4.2", -1, 1},
  };
  const QString password = S("Geheim € 5");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    config_.WriteString(QStringLiteral("DATABASE\\Version"), QString::fromLatin1(row.databaseVersion));
    // Dropping the caches makes the version just written take effect.
    config_.ResetCaches();
    config_.WriteDatabasePassword(key, password, row.version);
    // The form used is stored in the key's Version attribute.
    EXPECT_EQ(config_.ReadAttribute(key, QStringLiteral("Version")), QString::number(row.storedForm));
    // The stored text differs from the password, yet reads back to it.
    EXPECT_NE(read(key), password);
    EXPECT_EQ(config_.ReadDatabasePassword(key), password);
  }
}

TEST_F(OrlConfigTest, AnUnknownPasswordVersionIsRefusedBeforeAnythingChanges) {
  open("<P Version=\"1\"></P><Q Version=\"2\">sABCD</Q>");
  // Version 1 with no value reads as an empty password.
  EXPECT_EQ(config_.ReadDatabasePassword(QStringLiteral("P")), QString());  // an empty form-1 value
  const QByteArray before = contentOf(path_);
  ExpectExceptionMessage([&] { config_.WriteDatabasePassword(QStringLiteral("P"), QStringLiteral("x"), 2); },
                         QStringLiteral("Unknown Version-ID for Encryption"));
  // The unknown version is rejected before anything reaches the file.
  EXPECT_EQ(contentOf(path_), before);
  // Version 2 is rejected on read as well.
  ExpectExceptionMessage([&] { config_.ReadDatabasePassword(QStringLiteral("Q")); },
                         QStringLiteral("Unknown Version-ID for Encryption"));
}

TEST_F(OrlConfigTest, APasswordAndItsVersionAreWrittenTogetherOrNotAtAll) {
  open("");
  const QString key = QStringLiteral("VELDRA\\Update\\UpdatePassword");
  config_.WriteDatabasePassword(key, QStringLiteral("old secret"), 1);
  const QByteArray before = contentOf(path_);
  FileWriteCounter counter = writeCounter();
  config_.failAttributeWrite = true;
  // The attribute write fails, so neither the value nor its version reaches the file, and the old
  // password still reads back.
  EXPECT_THROW(config_.WriteDatabasePassword(key, QStringLiteral("new secret"), 0), Exception);
  EXPECT_EQ(counter.writes(), 0);
  EXPECT_EQ(contentOf(path_), before);
  EXPECT_EQ(config_.ReadDatabasePassword(key), QStringLiteral("old secret"));

  config_.failAttributeWrite = false;
  config_.WriteDatabasePassword(key, QStringLiteral("new secret"), 0);
  // Value and version together cost one file write.
  EXPECT_EQ(counter.writes(), 1);
  EXPECT_EQ(config_.ReadDatabasePassword(key), QStringLiteral("new secret"));
}

}  // namespace
