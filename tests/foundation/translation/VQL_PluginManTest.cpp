/*
 * Tests the manager that loads app_lang libraries from the program folder in name order, with
 * hooks before and after each one. The German library, or else the first one loaded, sets the
 * reference version, and libraries of another version are dropped without a message. Broken files
 * are reported through the dialog service while loading goes on. A text missing in the asked
 * language falls back to English and else to a mark built from the code, and German key texts map
 * back to their numbers. The extension rules, index checks, language lists, flag pictures and
 * Clear are covered too.
 */
#include "foundation/translation/VQL_PluginMan.h"

#include "tests/foundation/translation/LanguageFixture.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using testsupport::textOf;

using testsupport::LanguageTest;

using TVQLPluginManagerTest = LanguageTest;

TEST_F(TVQLPluginManagerTest, LoadsEveryLibraryOfTheFolderInNameOrder) {
  writeThreeLanguages();
  writeFile(QStringLiteral("program/other_lang_it.dll"), "not ours");  // another prefix
  // This file has the right prefix but another extension, so it is skipped too; together with the
  // foreign prefix this shows both parts of the name are checked.
  writeFile(QStringLiteral("program/APP_LANG_XX.TXT"), "other extension");
  auto manager = makeManager();
  QStringList events;
  manager->OnBeforeLoading = [&](QObject*) { events << QStringLiteral("before all"); };
  manager->OnAfterLoad = [&](QObject*, const QString& name) { events << name; };
  manager->OnAfterLoading = [&](QObject*) { events << QStringLiteral("after all"); };
  manager->LoadPlugins();

  EXPECT_EQ(manager->Count(), 3);
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("DE,EN,FR"));
  EXPECT_EQ(manager->ReferenceVersion(), QStringLiteral("1.0.0.0"));
  // "before all" fires once, then one after-load event per file in name order, then "after all"
  // once.
  EXPECT_EQ(events, (QStringList{QStringLiteral("before all"), QStringLiteral("app_lang_de.dll"),
                                 QStringLiteral("app_lang_en.dll"), QStringLiteral("app_lang_fr.dll"),
                                 QStringLiteral("after all")}));
  QStringList lines;
  manager->GetLanguageList(lines);
  // Each line is code, full name, language id and file name, separated by "|".
  EXPECT_EQ(lines.first(), QStringLiteral("DE|Deutsch|1068|app_lang_de.dll"));
  EXPECT_EQ(manager->GetMaxEntry(QStringLiteral("fr")), 4);
  // A code with no library gives 0 rather than failing.
  EXPECT_EQ(manager->GetMaxEntry(QStringLiteral("IT")), 0);
  EXPECT_EQ(manager->GetPlugin(1)->Author(), QStringLiteral("Tests"));
}

TEST_F(TVQLPluginManagerTest, FileNamesAreMatchedWithoutRegardToCase) {
  writeLibrary(QStringLiteral("DE"), testsupport::germanTexts(), 4, QStringLiteral("2.0.0.0"));
  QFile::rename(folder + QStringLiteral("/app_lang_de.dll"), folder + QStringLiteral("/APP_Lang_DE.DLL"));
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel")}}, 4, QStringLiteral("1.0.0.0"));
  auto manager = makeManager();
  manager->LoadPlugins();
  // The German library is found in any case and sets the version every other library must have.
  EXPECT_EQ(manager->ReferenceVersion(), QStringLiteral("2.0.0.0"));
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("DE"));
}

TEST_F(TVQLPluginManagerTest, ALibraryOfAnotherVersionIsDroppedSilently) {
  testsupport::ScriptedDialogService dialogs;
  writeThreeLanguages();
  writeLibrary(QStringLiteral("IT"), {{1, QStringLiteral("Annulla")}}, 4, QStringLiteral("0.9.0.0"));
  auto manager = makeManager();
  manager->LoadPlugins();
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("DE,EN,FR"));
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TVQLPluginManagerTest, WithoutGermanLibraryTheFirstLoadedSetsTheReference) {
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel")}}, 4, QStringLiteral("3.1.0.0"));
  writeLibrary(QStringLiteral("FR"), {{1, QStringLiteral("Annuler")}}, 4, QStringLiteral("3.0.0.0"));
  auto manager = makeManager();
  manager->LoadPlugins();
  EXPECT_EQ(manager->ReferenceVersion(), QStringLiteral("3.1.0.0"));
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("EN"));
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Abbrechen")), -1);
}

TEST_F(TVQLPluginManagerTest, BrokenLibrariesAreReportedAndTheNextIsLoaded) {
  testsupport::ScriptedDialogService dialogs;
  writeLibrary(QStringLiteral("DE"), testsupport::germanTexts(), 4);
  writeFile(QStringLiteral("program/app_lang_aa.dll"), "MZ\x90\x00 a foreign file");
  QString incomplete = QString::fromUtf8(QByteArray(kLanguageLibraryMagic)) +
                       QStringLiteral("\nAuthor=x\nDescription=y\nSPK=BB\nFullName=z\nSpkId=7\nMaxEntry=many\n\n");
  writeFile(QStringLiteral("program/app_lang_bb.dll"), incomplete.toUtf8());
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel")}}, 4);
  auto manager = makeManager();
  manager->LoadPlugins();

  // The foreign file gives a plug-in error whose message carries a hex error code. The readable
  // file with MaxEntry=many gives a data error. Both are skipped, and DE and EN still load.
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("DE,EN"));
  const QStringList texts = dialogs.messageTexts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Error loading Plug-In \"app_lang_aa.dll\", \r\nMessage: ")))
      << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(QStringLiteral("ErrorCode = 0x")));
  EXPECT_EQ(texts[1], QStringLiteral("Error loading Plugin-Data \"app_lang_bb.dll\""));
}

TEST_F(TVQLPluginManagerTest, BeforeLoadCanRefuseALibrary) {
  writeThreeLanguages();
  auto manager = makeManager();
  manager->OnBeforeLoad = [](QObject*, const QString& name, bool& allow) {
    // Setting allow to false refuses the file by name, so the English library is never loaded.
    allow = !name.contains(QStringLiteral("_en"));
  };
  manager->LoadPlugins();
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("DE,FR"));
}

TEST_F(TVQLPluginManagerTest, TextsFallBackToEnglishAndElseGiveTheMarks) {
  writeThreeLanguages();
  auto manager = makeManager();
  manager->LoadPlugins();
  struct Row {
    const char* name;
    QString code;
    int number;
    QString expected;
  };
  // A missing text falls back to English. When English lacks it too, the result is the upper-cased
  // code with one question mark, or with two when no library exists for the code.
  const Row rows[] = {
      {"own text", QStringLiteral("FR"), 1, QStringLiteral("Annuler")},
      {"lower-case code", QStringLiteral("fr"), 3, QStringLiteral("Retour")},
      {"missing in French", QStringLiteral("FR"), 2, QStringLiteral("Next")},
      {"missing in lower-case French", QStringLiteral("fr"), 2, QStringLiteral("Next")},
      {"no library for the code", QStringLiteral("IT"), 4, QStringLiteral("File")},
      {"no text anywhere", QStringLiteral("FR"), 9, QStringLiteral("FR?")},
      {"no library and no text", QStringLiteral("it"), 9, QStringLiteral("IT??")},
      {"German", QStringLiteral("DE"), 3, QStringLiteral("Zurück")},
  };
  for (const Row& row : rows) EXPECT_EQ(textOf(*manager, row.code, row.number), row.expected) << row.name;

  QString raw = QStringLiteral("unchanged");
  // GetTextRaw skips the English fallback: French lacks number 2, so it writes "FR?" even though
  // English has the text. A code without a library leaves the output untouched.
  manager->GetTextRaw(QStringLiteral("FR"), 2, raw);
  EXPECT_EQ(raw, QStringLiteral("FR?"));
  raw = QStringLiteral("unchanged");
  manager->GetTextRaw(QStringLiteral("IT"), 2, raw);
  EXPECT_EQ(raw, QStringLiteral("unchanged"));
}

TEST_F(TVQLPluginManagerTest, TheFirstLoadedLibraryOfACodeAnswers) {
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel (a)")}}, 4, QStringLiteral("1.0.0.0"),
               QStringLiteral("en"));
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel (b)")}}, 4, QStringLiteral("1.0.0.0"),
               QStringLiteral("en2"));
  auto manager = makeManager();
  manager->LoadPlugins();
  // Both libraries carry EN; the one loaded first by file name answers.
  EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), 1), QStringLiteral("Cancel (a)"));
  // Loading again without Clear holds every library twice; the first still answers.
  manager->LoadPlugins();
  EXPECT_EQ(manager->Count(), 4);
  EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), 1), QStringLiteral("Cancel (a)"));
}

TEST_F(TVQLPluginManagerTest, TextsAreCutAt999Characters) {
  // 1200 characters are cut to 999, while a text of exactly 999 is kept whole.
  writeLibrary(QStringLiteral("EN"), {{1, QString(1200, u'x')}, {2, QString(999, u'y')}}, 2);
  auto manager = makeManager();
  manager->LoadPlugins();
  EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), 1).size(), 999);
  EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), 2), QString(999, u'y'));
}

TEST_F(TVQLPluginManagerTest, GermanKeyTextsGiveTheirNumbers) {
  writeLibrary(QStringLiteral("DE"), {{1, QStringLiteral("Abbrechen")}, {2, QStringLiteral("Weiter")},
                                      {3, QStringLiteral("Abbrechen")}}, 3);
  auto manager = makeManager();
  manager->LoadPlugins();
  // Even the unknown code XX finds the German key's number.
  EXPECT_EQ(manager->GetTextId(QStringLiteral("XX"), QStringLiteral("Weiter")), 2);
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Abbrechen")), 3);  // a key twice: the later number
  // Keys match with case, and a key no German text has gives -1.
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("weiter")), -1);
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Unbekannt")), -1);
}

TEST_F(TVQLPluginManagerTest, OffsetDoublesWhenTheTextsReachIt) {
  for (const int count : {3999, 4000}) {
    SCOPED_TRACE(count);
    // Key texts are stored at offset plus number. With 3999 texts they sit at 4001 to 7999 and the
    // offset stays 4000. With 4000 texts the count reaches the offset, so it doubles to 8000 and
    // the keys sit at 8001 to 12000.
    const int offset = count >= 4000 ? 8000 : 4000;
    TLanguageLibraryData data;
    data.author = data.description = data.fullName = QStringLiteral("x");
    data.code = QStringLiteral("DE");
    data.maxEntry = count;
    for (int i = 1; i <= count; ++i) {
      data.texts.insert(i, QStringLiteral("Text %1").arg(i));
      data.texts.insert(offset + i, QStringLiteral("Key %1").arg(i));
    }
    WriteLanguageLibrary(folder + QStringLiteral("/app_lang_de.dll"), data);
    auto manager = makeManager();
    manager->LoadPlugins();
    // The last key maps back to its number only if the manager reads the keys at the same offset.
    EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Key %1").arg(count)), count);
    EXPECT_EQ(manager->Offset(), offset);
  }
}

TEST_F(TVQLPluginManagerTest, ExtensionMustHaveOneToThreeCharacters) {
  TVQLPluginManager manager;
  EXPECT_EQ(manager.GetExtension(), QStringLiteral("DLL"));
  // An empty string and a four-letter extension both throw and leave DLL in place.
  for (const QString& bad : {QString(), QStringLiteral("LANG")}) {
    try {
      manager.SetExtension(bad);
      ADD_FAILURE() << "no exception for \"" << bad.toStdString() << '"';
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Extension must be between 1 and 3 characters"));
    }
    EXPECT_EQ(manager.GetExtension(), QStringLiteral("DLL"));
  }
  manager.SetExtension(QStringLiteral("lng"));
  // The extension is readable through the Qt property Extension and keeps the case it was given.
  EXPECT_EQ(manager.property("Extension").toString(), QStringLiteral("lng"));
  EXPECT_EQ(manager.Version(), QStringLiteral("1.0"));
}

TEST_F(TVQLPluginManagerTest, BadIndexesRaiseInvalidIndex) {
  writeThreeLanguages();
  auto manager = makeManager();
  manager->LoadPlugins();
  // Valid indexes run from 0 to Count() - 1, here 0 to 2, so -1 and 3 are rejected.
  for (const int index : {-1, 3}) {
    try {
      manager->GetPlugin(index);
      ADD_FAILURE() << "no exception for index " << index;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid index"));
    }
  }
  manager->Delete(0);
  EXPECT_EQ(manager->GetLanguageCodesText(), QStringLiteral("EN,FR"));
  // After index 0 is deleted only two libraries remain, so index 2 is out of range.
  EXPECT_THROW(manager->Delete(2), Exception);
}

TEST_F(TVQLPluginManagerTest, RemoveUnknownLanguagesComparesUpperCased) {
  writeThreeLanguages();
  auto manager = makeManager();
  manager->LoadPlugins();
  // Codes are compared upper-cased against the loaded libraries. Unknown codes are removed even
  // when repeated, and the kept ones keep their own case and order.
  QStringList codes{QStringLiteral("en"), QStringLiteral("IT"), QStringLiteral("Fr"), QStringLiteral("IT"),
                    QStringLiteral("xx")};
  manager->RemoveUnknownLanguages(codes);
  EXPECT_EQ(codes, (QStringList{QStringLiteral("en"), QStringLiteral("Fr")}));
  EXPECT_TRUE(manager->HasLanguage(QStringLiteral("de")));
  EXPECT_FALSE(manager->HasLanguage(QStringLiteral("IT")));
}

TEST_F(TVQLPluginManagerTest, FlagPicturesComeFromTheLibrary) {
  TLanguageLibraryData data;
  data.author = data.description = data.fullName = QStringLiteral("x");
  data.code = QStringLiteral("EN");
  data.flagPng = QByteArray("\x89PNG\r\n\x1a\n flag bytes", 20);
  WriteLanguageLibrary(folder + QStringLiteral("/app_lang_en.dll"), data);
  auto manager = makeManager();
  manager->LoadPlugins();
  // The flag is found with a lower-case code, and a code without a library gives empty bytes.
  EXPECT_EQ(manager->GetBitmap(QStringLiteral("en")), data.flagPng);
  EXPECT_TRUE(manager->GetBitmap(QStringLiteral("FR")).isEmpty());
}

TEST_F(TVQLPluginManagerTest, ClearKeepsTheGermanMapAndReloadedCustomTextsApply) {
  writeThreeLanguages();
  // The French custom file supplies text 2, which the French library lacks.
  writeCut(QStringLiteral("app_lang_fr.dll"), QStringLiteral("Weiter\tSuivant\n"));
  auto manager = makeManager();
  manager->LoadPlugins();
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Weiter")), 2);  // builds the map
  EXPECT_EQ(textOf(*manager, QStringLiteral("FR"), 2), QStringLiteral("Suivant"));

  // Clear drops the libraries but keeps the German key map built above, so the key still gives 2
  // with nothing loaded.
  manager->Clear();
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_EQ(manager->GetTextId(QString(), QStringLiteral("Weiter")), 2);
  manager->LoadPlugins();
  // The libraries loaded after the map was built bind their custom texts too.
  EXPECT_EQ(textOf(*manager, QStringLiteral("FR"), 2), QStringLiteral("Suivant"));
}

}  // namespace
