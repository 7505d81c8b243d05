#pragma once
// Language libraries written into a test's own folder.

#include "foundation/translation/LanguageLibraryFile.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "tests/support/TempEnvironment.h"

#include <QDir>
#include <QMap>
#include <QString>

#include <memory>

namespace testsupport {

// The texts of the small German library the tests use: number and German key text.
inline QMap<int, QString> germanTexts() {
  return {{1, QStringLiteral("Abbrechen")},
          {2, QStringLiteral("Weiter")},
          {3, QStringLiteral("Zurück")},
          {4, QStringLiteral("Datei")}};
}

// The manager's text of a number in a language.
inline QString textOf(TVQLPluginManager& manager, const QString& code, int number) {
  QString text;
  manager.GetText(code, number, text);
  return text;
}

class LanguageTest : public TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    folder = makeDir(QStringLiteral("program"));
  }
  void TearDown() override {
    SetPluginManager(nullptr);
    SetLanguage(QStringLiteral("DE"));
    InitializeLanguageDLL();
    TempEnvironmentTest::TearDown();
  }

  // Writes a library "app_lang_<code>.dll"; German libraries also get the keys at 4000 + n.
  QString writeLibrary(const QString& code, const QMap<int, QString>& texts, int maxEntry,
                       const QString& version = QStringLiteral("1.0.0.0"), const QString& fileCode = QString()) {
    TLanguageLibraryData data;
    data.author = QStringLiteral("Tests");
    data.description = code + QStringLiteral(" texts");
    data.code = code;
    data.fullName = code == QLatin1String("DE") ? QStringLiteral("Deutsch") : code + QStringLiteral(" language");
    data.languageId = 1000 + int(code.at(0).unicode());
    data.maxEntry = maxEntry;
    data.version = version;
    data.texts = texts;
    if (code == QLatin1String("DE"))
      for (auto it = texts.cbegin(); it != texts.cend(); ++it) data.texts.insert(4000 + it.key(), it.value());
    const QString name = QStringLiteral("app_lang_%1.dll").arg((fileCode.isEmpty() ? code : fileCode).toLower());
    const QString path = QDir(folder).filePath(name);
    WriteLanguageLibrary(path, data);
    return path;
  }

  // German, English (all texts) and French (no text 2) libraries.
  void writeThreeLanguages() {
    writeLibrary(QStringLiteral("DE"), germanTexts(), 4);
    writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Cancel")}, {2, QStringLiteral("Next")},
                                        {3, QStringLiteral("Back")}, {4, QStringLiteral("File")}}, 4);
    writeLibrary(QStringLiteral("FR"), {{1, QStringLiteral("Annuler")}, {3, QStringLiteral("Retour")},
                                        {4, QStringLiteral("Fichier")}}, 4);
  }

  // Writes a ".cut" file for the library named libraryName (UTF-8 with byte-order mark).
  void writeCut(const QString& libraryName, const QString& content) {
    QString name = libraryName;
    name.replace(QStringLiteral(".dll"), QStringLiteral(".cut"));
    writeFile(QStringLiteral("program/TRANSLATIONS_CUSTOM/") + name, "\xEF\xBB\xBF" + content.toUtf8());
  }

  std::unique_ptr<TVQLPluginManager> makeManager() {
    auto manager = std::make_unique<TVQLPluginManager>();
    manager->SetFileName(QStringLiteral("app_"));
    manager->SetFolder(folder);
    return manager;
  }

  QString folder;
};

}  // namespace testsupport
