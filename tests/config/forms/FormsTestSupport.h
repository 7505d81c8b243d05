#pragma once
// A main window that answers the owner-chain lookups with its own objects, as the installer's
// does, over a configuration file in the test's folder and language libraries in German, English
// and French.

#include "config/forms/OrlForms.h"
#include "config/store/OrlConfigExe.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/_4forms.h"

#include "tests/config/store/ConfigDocument.h"
#include "tests/foundation/translation/LanguageFixture.h"
#include "tests/support/ScriptedDialogService.h"

#include <QMap>

#include <memory>

namespace testsupport {

// A database object the forms only hand on: its address stands for it and is never followed.
inline TOrlDbs* DbsStandIn(const void* address) {
  return reinterpret_cast<TOrlDbs*>(const_cast<void*>(address));
}

class TestMainWindow : public TOrlForm {
 public:
  TestMainWindow(TOrlConfig* config, TOrlDbs* dbs, TVQLPluginManager* plugins)
      : TOrlForm(nullptr), config_(config), dbs_(dbs), plugins_(plugins) {}
  TOrlConfig* GetConfig() override { return config_; }
  TOrlDbs* GetDbs() override { return dbs_; }
  TVQLPluginManager* GetLanguagePlugins() override { return plugins_; }

 private:
  TOrlConfig* config_;
  TOrlDbs* dbs_;
  TVQLPluginManager* plugins_;
};

class ConfiguredFormTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    writeLibrary(QStringLiteral("DE"), {{1, QStringLiteral("Fehler")}, {2, QStringLiteral("Datei")}}, 2);
    writeLibrary(QStringLiteral("EN"), {{1, QStringLiteral("Error")}, {2, QStringLiteral("File")}}, 2);
    writeLibrary(QStringLiteral("FR"), {{1, QStringLiteral("Erreur")}, {2, QStringLiteral("Fichier")}}, 2);
    manager = makeManager();
    SetPluginManager(manager.get());
    openConfig("<VIEWER><LANGUAGES>lsDE|sEN|sFR</LANGUAGES></VIEWER>");
    mainWindow = std::make_unique<TestMainWindow>(&config, DbsStandIn(&dbsObject), manager.get());
    // As a program's start-up: the application and its main form are recorded.
    InitializeVQForms();
    SetApplicationMainForm(mainWindow.get());
  }
  void TearDown() override {
    SetApplicationMainForm(nullptr);
    FinalizeVQForms();
    mainWindow.reset();
    FreeOrlFormCursors();
    LanguageTest::TearDown();
  }

  // Opens "Data/Orl.vqk" with the content below its root.
  void openConfig(const QByteArray& rootContent) {
    configPath = writeFile(QStringLiteral("Data/Orl.vqk"), ConfigDocument(rootContent));
    ASSERT_TRUE(config.OpenFile(configPath, true));
  }

  ScriptedDialogService dialogs;
  std::unique_ptr<TVQLPluginManager> manager;
  TOrlConfigExe config;
  QString configPath;
  int dbsObject = 0;
  std::unique_ptr<TestMainWindow> mainWindow;
};

}  // namespace testsupport
