/*
 * Tests translating marked texts and object properties. A text starting with !! is looked up as a
 * German key and replaced by the current language's text, falling back to English and then to the
 * key without its mark; other texts stay as they are. Translating a property creates a
 * TUebersetzungsobject child that remembers the property, text number and marked text. Later
 * translations into other languages therefore start from the number, not from the text already
 * translated. Property lookup by design name, 8-bit properties, the language table and the marker
 * helper are covered as well.
 */
#include "foundation/translation/_LanguageDLL.h"

#include "foundation/base/_4string.h"
#include "tests/foundation/translation/CaptionedObject.h"
#include "tests/foundation/translation/LanguageFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CaptionedObject;

// Holds the manager in a member so it lives as long as the test, because SetPluginManager is only
// given manager.get().
class LanguageDLLTest : public testsupport::LanguageTest {
 protected:
  // German, English and French libraries under a manager that is the translation source.
  void useThreeLanguages() {
    writeThreeLanguages();
    manager = makeManager();
    SetPluginManager(manager.get());
  }
  std::unique_ptr<TVQLPluginManager> manager;
};

// Calls the TranslateText hook with 0 as its middle argument and returns what it writes.
QString translated(const QString& text) {
  QString result;
  TranslateText(text, 0, result);
  return result;
}

TEST_F(LanguageDLLTest, TranslateTextWithoutManagerDropsTheMark) {
  // Without a manager only a leading !! is removed; a !! anywhere else stays.
  EXPECT_EQ(translated(QStringLiteral("!!Abbrechen")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(translated(QStringLiteral("Abbrechen")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(translated(QStringLiteral("a!!b")), QStringLiteral("a!!b"));
}

TEST_F(LanguageDLLTest, TranslateTextGivesTheCurrentLanguagesText) {
  useThreeLanguages();
  struct Row {
    const char* name;
    QString language;
    QString text;
    QString expected;
  };
  const Row rows[] = {
      {"no mark", QStringLiteral("EN"), QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen")},
      {"English text", QStringLiteral("EN"), QStringLiteral("!!Abbrechen"), QStringLiteral("Cancel")},
      {"lower-case code", QStringLiteral("en"), QStringLiteral("!!Datei"), QStringLiteral("File")},
      {"French", QStringLiteral("FR"), QStringLiteral("!!Zurück"), QStringLiteral("Retour")},
      {"missing French falls back to English", QStringLiteral("FR"), QStringLiteral("!!Weiter"),
       QStringLiteral("Next")},
      {"German", QStringLiteral("DE"), QStringLiteral("!!Weiter"), QStringLiteral("Weiter")},
      {"unknown key", QStringLiteral("EN"), QStringLiteral("!!Unbekannt"), QStringLiteral("Unbekannt")},
      {"language without library", QStringLiteral("IT"), QStringLiteral("!!Abbrechen"), QStringLiteral("Cancel")},
      {"mark in the middle stays", QStringLiteral("EN"), QStringLiteral("Ab!!brechen"), QStringLiteral("Ab!!brechen")},
  };
  // IT has no library, so its text comes from English. An unknown key gives the key without its
  // mark.
  for (const Row& row : rows) {
    SetLanguage(row.language);
    EXPECT_EQ(translated(row.text), row.expected) << row.name;
  }
}

TEST_F(LanguageDLLTest, NoTextInTheLanguageNorInEnglishGivesTheGermanText) {
  writeLibrary(QStringLiteral("DE"), testsupport::germanTexts(), 4);
  writeLibrary(QStringLiteral("FR"), {{1, QStringLiteral("Annuler")}}, 4);
  manager = makeManager();
  SetPluginManager(manager.get());
  SetLanguage(QStringLiteral("FR"));
  // Neither French nor any English library has Weiter, so the German key itself is shown. IT,
  // which has no library, gives the same.
  EXPECT_EQ(translated(QStringLiteral("!!Weiter")), QStringLiteral("Weiter"));
  SetLanguage(QStringLiteral("IT"));
  EXPECT_EQ(translated(QStringLiteral("!!Weiter")), QStringLiteral("Weiter"));
}

TEST_F(LanguageDLLTest, PropertiesRememberTheirTextNumber) {
  useThreeLanguages();
  CaptionedObject form;
  auto* button = new CaptionedObject(&form);
  button->caption = QStringLiteral("!!Weiter");
  button->hint = QStringLiteral("!!Zurück");
  SetLanguage(QStringLiteral("EN"));
  TranslateComponentTree(&form);
  EXPECT_EQ(button->caption, QStringLiteral("Next"));
  EXPECT_EQ(button->hint, QStringLiteral("Back"));

  // The properties hold English now; the remembered numbers give the French texts.
  SetLanguage(QStringLiteral("FR"));
  TranslateComponentTree(&form);
  EXPECT_EQ(button->caption, QStringLiteral("Next"));  // no French text: English
  EXPECT_EQ(button->hint, QStringLiteral("Retour"));
  SetLanguage(QStringLiteral("DE"));
  TranslateComponentTree(&form);
  EXPECT_EQ(button->caption, QStringLiteral("Weiter"));
  EXPECT_EQ(button->hint, QStringLiteral("Zurück"));

  // The memories are children of the object, one per translated property. The first belongs to
  // Caption and holds number 2 with the original marked text.
  const QList<TUebersetzungsobject*> memories = button->findChildren<TUebersetzungsobject*>();
  ASSERT_EQ(memories.size(), 2);
  EXPECT_EQ(memories[0]->PropertyKey(), QStringLiteral("Caption"));
  EXPECT_EQ(memories[0]->TextNumber(), 2);
  EXPECT_EQ(memories[0]->MarkedText(), QStringLiteral("!!Weiter"));
}

TEST_F(LanguageDLLTest, ANewMarkedTextReplacesTheRememberedNumber) {
  useThreeLanguages();
  struct Row {
    const char* name;
    QString newText;     // set by code after the first translation into English
    QString english;     // shown after translating again
    QString french;      // shown after a change of language
    qsizetype memories;  // remembered for the property
  };
  const Row rows[] = {
      {"another key", QStringLiteral("!!Datei"), QStringLiteral("File"), QStringLiteral("Fichier"), 1},
      {"the same key again", QStringLiteral("!!Abbrechen"), QStringLiteral("Cancel"), QStringLiteral("Annuler"), 1},
      {"a key the libraries lack", QStringLiteral("!!Unbekannt"), QStringLiteral("Unbekannt"),
       QStringLiteral("Unbekannt"), 0},
  };
  // Each row first translates !!Abbrechen into English and then sets a new text. A new marked key
  // replaces the remembered number and the same key keeps a single memory. A key no library has
  // leaves no memory, so the unmarked text stays in every language.
  for (const Row& row : rows) {
    CaptionedObject label;
    label.caption = QStringLiteral("!!Abbrechen");
    SetLanguage(QStringLiteral("EN"));
    TranslatePropertyByName(&label, QStringLiteral("Caption"));
    ASSERT_EQ(label.caption, QStringLiteral("Cancel")) << row.name;
    label.caption = row.newText;
    TranslatePropertyByName(&label, QStringLiteral("Caption"));
    EXPECT_EQ(label.caption, row.english) << row.name;
    SetLanguage(QStringLiteral("FR"));
    TranslatePropertyByName(&label, QStringLiteral("Caption"));
    EXPECT_EQ(label.caption, row.french) << row.name;
    EXPECT_EQ(label.findChildren<TUebersetzungsobject*>().size(), row.memories) << row.name;
  }
}

TEST_F(LanguageDLLTest, ATextMissingInTheLanguageIsRememberedOnce) {
  writeLibrary(QStringLiteral("DE"), testsupport::germanTexts(), 4);
  writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel")}}, 4);
  manager = makeManager();
  SetPluginManager(manager.get());
  SetLanguage(QStringLiteral("EN"));
  CaptionedObject label;
  for (int round = 0; round < 3; ++round) {
    label.caption = QStringLiteral("!!Datei");
    TranslatePropertyByName(&label, QStringLiteral("Caption"));
    EXPECT_EQ(label.caption, QStringLiteral("Datei"));
  }
  // Translating the same missing key three times still leaves a single memory. English lacks Datei
  // and no French is involved, so the German key is shown.
  EXPECT_EQ(label.findChildren<TUebersetzungsobject*>().size(), 1);
}

TEST_F(LanguageDLLTest, ThePropertyPathDropsEveryMarkWithoutManager) {
  CaptionedObject label;
  // Unlike TranslateText without a manager, the property path removes every !! pair, in the middle
  // and at the end too.
  label.caption = QStringLiteral("Ab!!brechen!!");
  TranslateComponent(&label);
  EXPECT_EQ(label.caption, QStringLiteral("Abbrechen"));
}

TEST_F(LanguageDLLTest, EightBitPropertiesGoThroughTheSystemCodePage) {
  useThreeLanguages();
  CaptionedObject dialog;
  // The title is held as 8-bit text made with WideToCp1252, and the German lookup must give back
  // the same bytes without the mark.
  dialog.dialogTitle = WideToCp1252(QStringLiteral("!!Zurück"));
  dialog.prompt = 42;
  SetLanguage(QStringLiteral("DE"));
  TranslateComponent(&dialog);
  EXPECT_EQ(dialog.dialogTitle, WideToCp1252(QStringLiteral("Zurück")));
  EXPECT_EQ(dialog.prompt, 42);  // not a text property: left alone
}

TEST_F(LanguageDLLTest, TextPropertiesAreFoundByTheirDesignNames) {
  CaptionedObject object;
  // Published properties match their design name without regard to case but never by prefix, and a
  // null object gives an invalid property.
  EXPECT_STREQ(FindPublishedProperty(&object, QStringLiteral("HINT")).name(), "hint");
  EXPECT_FALSE(FindPublishedProperty(&object, QStringLiteral("Hin")).isValid());
  EXPECT_FALSE(FindPublishedProperty(nullptr, QStringLiteral("Caption")).isValid());
  EXPECT_FALSE(FindTextProperty(&object, QStringLiteral("Filter")).isValid());
  // A toolkit class gets the property its design name stands for.
  QObject plain;
  EXPECT_FALSE(FindTextProperty(&plain, QStringLiteral("Caption")).isValid());
  // The alias maps the design name Caption, for objects of class QObject, onto objectName. After
  // that the lookup ignores case.
  RegisterTextPropertyAlias(QStringLiteral("Caption"), "QObject", "objectName");
  EXPECT_STREQ(FindTextProperty(&plain, QStringLiteral("caption")).name(), "objectName");
  plain.setObjectName(QStringLiteral("!!Datei"));
  TranslateComponent(&plain);
  // No manager is set here, so translating only removes the mark.
  EXPECT_EQ(plain.objectName(), QStringLiteral("Datei"));
}

TEST_F(LanguageDLLTest, TheLanguageTableComesFromTheLibraries) {
  useThreeLanguages();
  ASSERT_EQ(LanguageTable().size(), 3);
  EXPECT_EQ(LanguageTable()[2].code, QStringLiteral("FR"));
  EXPECT_EQ(LanguageTable()[2].fileName, QStringLiteral("app_lang_fr.dll"));
  QString name;
  LanguageNameFromCode(QStringLiteral("fr"), name);
  EXPECT_EQ(name, QStringLiteral("FR language"));
  QString code;
  // Names match exactly, so "deutsch" finds nothing and leaves the code empty.
  LanguageCodeFromName(QStringLiteral("Deutsch"), code);
  EXPECT_EQ(code, QStringLiteral("DE"));
  LanguageCodeFromName(QStringLiteral("deutsch"), code);
  EXPECT_TRUE(code.isEmpty());
  QStringList names{QStringLiteral("Deutsch")};
  // A name already in the list is not added again, so only the English name is appended.
  AddLanguageName(QStringLiteral("de"), names);
  AddLanguageName(QStringLiteral("EN"), names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("EN language")}));

  // Loading from lines replaces the table built from the libraries and upper-cases the code. An
  // empty list returns false and leaves the table empty.
  EXPECT_TRUE(LoadLanguageTable({QStringLiteral("it|Italiano|1040|x_lang_it.dll")}));
  EXPECT_EQ(LanguageTable()[0].code, QStringLiteral("IT"));
  EXPECT_FALSE(LoadLanguageTable({}));
  EXPECT_TRUE(LanguageTable().isEmpty());
}

TEST_F(LanguageDLLTest, StripTranslationMarkerCutsTwoCharacters) {
  QString result;
  // Only the two leading characters are removed.
  StripTranslationMarker(QStringLiteral("!!Datei"), result);
  EXPECT_EQ(result, QStringLiteral("Datei"));
}

}  // namespace
