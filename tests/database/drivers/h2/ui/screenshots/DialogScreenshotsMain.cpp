// The screenshot program (tests/foundation/ui/screenshots/DialogScreenshots.h) with the scenes of
// every layer, the settings dialogs of the ADO driver base and of the H2 driver last.

#include "config/store/OrlConfigExe.h"
#include "database/drivers/ado/OrlDbsDataADO.h"
#include "database/drivers/ado/ui/DialogADOConfig.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/ui/FDialogH2Config.h"

#include "tests/config/forms/screenshots/FormScreenshots.h"
#include "tests/database/core/ui/screenshots/DatabaseScreenshots.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The dialog over a catalogue in local mode, as the catalogue's settings open it.
void h2Settings() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Orl.vqk"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database</TYP>"
             "<H2Database><Server>sdb1.example.org</Server><Port>i9299</Port><ServerPath>sKatalog</ServerPath>"
             "<MaxTransactionRows>i10000</MaxTransactionRows></H2Database></DATABASE></KORVANE>");
  file.close();
  TOrlConfigExe config;
  config.OpenFile(path, true);
  TOrlDbsDataBaseH2 driver;
  driver.SetConfig(&config);
  driver.SetTypeName(QString::fromUtf16(H2DatabaseTypeName));
  driver.LoadConfig();
  TDialogH2Config dialog(nullptr);
  dialog.Driver = &driver;
  dialog.LoadSettings();
  screenshots::WhenShown<TDialogH2Config>([](TDialogH2Config* shown) {
    screenshots::Save(shown, QStringLiteral("H2Settings"));
    shown->CancelClick();
  });
  dialog.ShowModal();
}

// The ADO driver base's dialog with a connection string as a dialect driver would keep it.
void adoSettings() {
  TOrlDbsDataBaseADO driver(std::make_shared<TAdoFakeServer>()->Factory());
  driver.SetConnectionString(
      QStringLiteral("Driver={FreeTDS};Server=db1.example.org;Database=Katalog;TDS_Version=7.4;ClientCharset=UTF-8"));
  driver.SetMaxTransactionRows(10000);
  TDialogADOConfig dialog(nullptr, &driver);
  dialog.LoadSettings();
  screenshots::WhenShown<TDialogADOConfig>([](TDialogADOConfig* shown) {
    screenshots::Save(shown, QStringLiteral("ADOSettings"));
    shown->CancelClick();
  });
  dialog.ShowModal();
}

}  // namespace

int main(int argc, char** argv) {
  QList<screenshots::Scene> scenes = screenshots::FoundationScenes();
  scenes += screenshots::ConfiguredFormScenes();
  scenes += screenshots::DatabaseScenes();
  scenes.append({QStringLiteral("ADOSettings"), adoSettings});
  scenes.append({QStringLiteral("H2Settings"), h2Settings});
  return screenshots::RunScreenshots(argc, argv, scenes);
}
