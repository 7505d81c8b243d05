/*
 * Tests the language switch and the translation entry points. The current language is DE after
 * InitializeOrlTrans and is always held upper-case. TranslateWide switches to a given language for
 * one call only and switches back even when the TranslateText hook throws. TranslateForm reaches
 * captions of every object the form owns, including nested children.
 */
#include "foundation/translation/OrlTrans.h"

#include "foundation/base/_4string.h"
#include "tests/foundation/translation/CaptionedObject.h"
#include "tests/foundation/translation/LanguageFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using OrlTransTest = testsupport::LanguageTest;

TEST_F(OrlTransTest, TheLanguageIsGermanUntilSetAndAlwaysUpperCase) {
  InitializeOrlTrans();
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
  SetLanguage(QStringLiteral("fr"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("FR"));
}

TEST_F(OrlTransTest, TranslateWideUsesTheGivenLanguageForOneCall) {
  writeThreeLanguages();
  auto manager = makeManager();
  SetPluginManager(manager.get());
  EXPECT_EQ(GetPluginManager(), manager.get());
  SetLanguage(QStringLiteral("EN"));
  QString result;
  // The lower-case "fr" applies to this call only, so GetLanguage still gives EN afterwards. An
  // empty language on the next call means the current one.
  TranslateWide(QStringLiteral("!!Zurück"), QStringLiteral("fr"), 0, result);
  EXPECT_EQ(result, QStringLiteral("Retour"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
  TranslateWide(QStringLiteral("!!Zurück"), QString(), 0, result);
  EXPECT_EQ(result, QStringLiteral("Back"));
  Translate(WideToCp1252(QStringLiteral("!!Zurück")), QStringLiteral("DE"), 0, result);
  EXPECT_EQ(result, QStringLiteral("Zurück"));
  EXPECT_EQ(TranslateWide(QStringLiteral("!!Datei")), QStringLiteral("File"));
}

TEST_F(OrlTransTest, TranslateWideRestoresTheLanguageAfterAnException) {
  SetLanguage(QStringLiteral("EN"));
  // Replacing the TranslateText hook lets the test record which language is active inside the call
  // before the exception leaves it.
  TranslateText = [](const QString&, int, QString& result) {
    result = GetLanguage();
    throw std::runtime_error("translation failed");
  };
  QString result;
  EXPECT_THROW(TranslateWide(QStringLiteral("!!Datei"), QStringLiteral("fr"), 0, result), std::runtime_error);
  EXPECT_EQ(result, QStringLiteral("FR"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
}

TEST_F(OrlTransTest, TranslateFormTranslatesEverythingTheFormOwns) {
  writeThreeLanguages();
  auto manager = makeManager();
  SetPluginManager(manager.get());
  SetLanguage(QStringLiteral("FR"));
  testsupport::CaptionedObject form;
  form.caption = QStringLiteral("!!Datei");
  auto* group = new testsupport::CaptionedObject(&form);
  // The button is a grandchild of the form, so its caption only changes if the walk descends past
  // the group.
  auto* button = new testsupport::CaptionedObject(group);
  button->caption = QStringLiteral("!!Abbrechen");
  TranslateForm(&form);
  EXPECT_EQ(form.caption, QStringLiteral("Fichier"));
  EXPECT_EQ(button->caption, QStringLiteral("Annuler"));
}

}  // namespace
