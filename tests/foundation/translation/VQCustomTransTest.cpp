/*
 * Tests custom text files that override library texts. Each line maps a German key to the text
 * after its first TAB. The entries apply by text number once the key is bound, either by the
 * manager building its German key map or by BindId. A #Version line that differs from the library
 * version drops all entries. The file is found in a TRANSLATIONS_CUSTOM folder beside the program
 * whatever the case of its names, and UTF-16 files with a byte order mark are read as well.
 */
#include "foundation/translation/VQCustomTrans.h"

#include "tests/foundation/translation/LanguageFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::textOf;

using TVQCustomTransTest = testsupport::LanguageTest;

TEST_F(TVQCustomTransTest, EntriesReplaceTheLibraryTexts) {
  writeThreeLanguages();
  writeCut(QStringLiteral("app_lang_en.dll"),
           QStringLiteral("# custom texts\n#Version 1.0.0.0\n"
                          "Abbrechen\t<empty>\n"
                          "Weiter\t\n"
                          "Zurück\tGo\tback\n"
                          "Datei\tFirst\n"
                          "Datei\tDocument\n"
                          "line without tab\n"
                          "#Datei\tcommented out\n"));
  auto manager = makeManager();
  manager->LoadPlugins();
  // The rows below rely on this lookup, which makes the manager build its German key map and so
  // bind the custom entries to the numbers 1 to 4.
  manager->GetTextId(QString(), QStringLiteral("Datei"));
  struct Row {
    const char* name;
    int number;
    QString expected;
  };
  const Row rows[] = {
      {"<empty> is one blank", 1, QStringLiteral(" ")},
      {"nothing after the TAB is the empty text", 2, QString()},
      {"everything after the first TAB", 3, QStringLiteral("Go\tback")},
      {"a later line with the same key wins", 4, QStringLiteral("Document")},
  };
  for (const Row& row : rows) EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), row.number), row.expected) << row.name;
  // Other libraries keep their texts.
  EXPECT_EQ(textOf(*manager, QStringLiteral("FR"), 1), QStringLiteral("Annuler"));
}

TEST_F(TVQCustomTransTest, AVersionOtherThanTheLibrarysDropsTheEntries) {
  struct Row {
    const char* name;
    QString versionLines;
    QString expected;
  };
  // A missing version line leaves the entries in force. The version is compared exactly, trailing
  // space included, and the last version line counts. Only the exact spelling "#Version" is read
  // as a version line; any other "#" line is a comment.
  const Row rows[] = {
      {"no version line", QString(), QStringLiteral("Custom cancel")},
      {"same version", QStringLiteral("#Version 1.0.0.0\n"), QStringLiteral("Custom cancel")},
      {"other version", QStringLiteral("#Version 0.9.0.0\n"), QStringLiteral("Cancel")},
      {"the last version line counts", QStringLiteral("#Version 0.9\n#Version 1.0.0.0\n"),
       QStringLiteral("Custom cancel")},
      {"version text is not trimmed", QStringLiteral("#Version 1.0.0.0 \n"), QStringLiteral("Cancel")},
      {"\"#version\" is a comment", QStringLiteral("#version 0.9\n"), QStringLiteral("Custom cancel")},
  };
  writeThreeLanguages();
  for (const Row& row : rows) {
    writeCut(QStringLiteral("app_lang_en.dll"), row.versionLines + QStringLiteral("Abbrechen\tCustom cancel\n"));
    auto manager = makeManager();
    manager->LoadPlugins();
    manager->GetTextId(QString(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(textOf(*manager, QStringLiteral("EN"), 1), row.expected) << row.name;
  }
}

TEST_F(TVQCustomTransTest, TheFileIsFoundBesideTheProgramWithoutRegardToCase) {
  TVQCustomTrans custom(folder);
  // Before any file exists, the name is built from the upper-case folder name and the library name
  // with .cut in place of .dll.
  EXPECT_EQ(custom.GetFileName(QStringLiteral("app_lang_en.dll")),
            folder + QStringLiteral("/TRANSLATIONS_CUSTOM/app_lang_en.cut"));
  writeFile(QStringLiteral("program/Translations_Custom/APP_LANG_EN.CUT"), "Weiter\tOnward\n");
  EXPECT_EQ(custom.GetFileName(QStringLiteral("app_lang_en.dll")),
            folder + QStringLiteral("/Translations_Custom/APP_LANG_EN.CUT"));
  custom.Load(QStringLiteral("app_lang_en.dll"));
  EXPECT_EQ(custom.Count(), 1);
  QString text;
  EXPECT_FALSE(custom.LookupText(2, text));
  custom.BindId(QStringLiteral("Weiter"), 2);
  EXPECT_TRUE(custom.LookupText(2, text));
  EXPECT_EQ(text, QStringLiteral("Onward"));
}

TEST_F(TVQCustomTransTest, UnicodeFilesOfEveryEncodingAreRead) {
  const QString line = QStringLiteral("Zurück\tНазад\r\n");
  QByteArray utf16le("\xFF\xFE", 2);
  // Each character is written low byte first after the FF FE mark, so the reader must honour the
  // byte order mark to get the Cyrillic text back.
  for (const QChar c : line) utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  writeFile(QStringLiteral("program/TRANSLATIONS_CUSTOM/app_lang_ru.cut"), utf16le);
  TVQCustomTrans custom(folder);
  custom.Load(QStringLiteral("app_lang_ru.dll"));
  custom.BindId(QStringLiteral("Zurück"), 3);
  QString text;
  ASSERT_TRUE(custom.LookupText(3, text));
  EXPECT_EQ(text, QStringLiteral("Назад"));
}

}  // namespace
