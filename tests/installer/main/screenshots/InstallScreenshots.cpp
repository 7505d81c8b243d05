// The installer's main window drawn headless into PNG files, in English and German:
//
//   orl_install_screenshots <output folder> [language code ...]   (default: EN DE)
//
// writes InstallStartScreen-<code>.png, the start screen, MySQLSettings-<code>.png,
// OracleSettings-<code>.png and SqlServerSettings-<code>.png, the MySQL, Oracle and SQL Server
// drivers' settings dialogs of the network installation, NetworkWizard<step>-<code>.png, the
// network options wizard's three steps, InstallPageCopyDb-<code>.png, the network database page
// during its export, and InstallPage<role>-<code>.png for every page of the interactive wizard that exists: the
// main window over a sample medium, walked with Next from the first page to that page, with the
// navigation strip as that page has it; the success and failure pages as the only page of their
// list.

#include "database/core/OrlDbsDrivers.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/ui/FDialogH2Config.h"
#include "database/drivers/mssql/ui/DialogADOMSSQLConfig.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/drivers/mysql/ui/DialogMySQLDACConfig.h"
#include "database/drivers/oracle/ui/DialogOracleConfigNative.h"
#include "installer/pages/FOptDBAll.h"
#include "installer/pages/Inst_NeuerKatalog.h"
#include "installer/pages/inst_VQNetCopyDB.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/main/ORLInstall.h"
#include "installer/pages/inst_ModeDLG.h"
#include "installer/pages/inst_VqIntroSpDLG.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/FExportDataBaseToXML.h"
#include "installer/steps/FImportDataBaseFromXML.h"

#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQSpinEdit.h"
#include "foundation/ui/ElFileNameEdit.h"

#include "tests/foundation/ui/screenshots/DialogScreenshots.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

bool writeMedium(const QString& folder) {
  QFile config(folder + QStringLiteral("/Install.cfg"));
  if (!config.open(QIODevice::WriteOnly)) return false;
  config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><INSTALL>"
               "<AVAILLANG>lsDE|sEN</AVAILLANG>"
               "<INSTALLMODI>lsVOLL|sCD|sNETZWERK|sSVG</INSTALLMODI><INSTDIR>s/opt/Korvane/Catalogue</INSTDIR><USELOCALPATH>bTrue</USELOCALPATH><STARTAFTERINST>bTrue</STARTAFTERINST><APPEXENAME>sOrl.exe</APPEXENAME>"
               "<INSTNAME><DE>sErsatzteilkatalog Korvane</DE><EN>sKorvane parts catalogue</EN></INSTNAME>"
               "<COPYRIGHT><DE>s(c) Korvane GmbH</DE><EN>s(c) Korvane GmbH</EN></COPYRIGHT>"
               "</INSTALL><VIEWER><MitUpdate>bTrue</MitUpdate><LANGUAGES>lsDE|sEN|sFR</LANGUAGES></VIEWER></KORVANE>");
  QFile program(folder + QStringLiteral("/Orl.exe"));
  if (!program.open(QIODevice::WriteOnly)) return false;
  // The catalogue program's language libraries, for the viewer-language page.
  for (const char* code : {"de", "en", "fr"})
    QFile::copy(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR "/install_lang_%1.dll").arg(QLatin1String(code)),
                folder + QStringLiteral("/lang_%1.dll").arg(QLatin1String(code)));
  // The medium's licence agreements.
  for (const auto& [code, text] : {std::pair{"DE", "Lizenzbedingungen f\xC3\xBCr den Teilekatalog\r\n\r\n1. Nutzung: Der Katalog darf "
                                                   "auf beliebig vielen Rechnern des Erwerbers genutzt werden.\r\n2. Weitergabe: "
                                                   "Eine Weitergabe an Dritte ist nicht gestattet.\r\n"},
                                   std::pair{"EN", "Licence agreement for the parts catalogue\r\n\r\n1. Use: the catalogue may "
                                                   "be used on any number of the buyer's computers.\r\n2. Passing on: the catalogue "
                                                   "may not be passed on to third parties.\r\n"}}) {
    QFile licence(folder + QStringLiteral("/%1_licence.txt").arg(QLatin1String(code)));
    if (!licence.open(QIODevice::WriteOnly)) return false;
    licence.write("\xEF\xBB\xBF");
    licence.write(text);
  }
  program.write("ORL-VERSIONINFO\nFileVersion=6.1.2.0\nProductName=Korvane Catalogue\nEND-ORL-VERSIONINFO\n");
  return true;
}

// The start screen as the window shows it before the first page.
// The main window over the medium in the current language, created and without its start screen.
std::unique_ptr<TOrlInstallForm> makeWindow(const QString& medium) {
  auto window = std::make_unique<TOrlInstallForm>(
      TInstallerStart{medium, QStringLiteral("install"), QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR),
                      {QStringLiteral("-LANGUAGE:") + GetLanguage(), QStringLiteral("-NOSTARTSCR")}, DefaultWizardPageFactories()});
  window->FormCreate();
  return window;
}

void drawStartScreen(const QString& name) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  const std::unique_ptr<TOrlInstallForm> made = makeWindow(medium.path());
  TOrlInstallForm& window = *made;
  TInstBaseForm* start = window.Page(TWizardPage::StartScreen);
  if (start == nullptr) return;
  if (auto* screen = qobject_cast<TFormStartDlg*>(start)) screen->ReloadLanguages(GetLanguage());
  start->show();
  QCoreApplication::processEvents();
  screenshots::Save(start, name);
  start->hide();
}

void drawPage(const QString& name, TWizardPage role) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  const std::unique_ptr<TOrlInstallForm> made = makeWindow(medium.path());
  TOrlInstallForm& window = *made;
  TInstBaseForm* page = window.Page(role);
  if (page == nullptr) return;
  // Shown, the window lays out its page host and goes to its first page.
  window.show();
  QCoreApplication::processEvents();
  for (int step = 0; step < kWizardPageCount && window.DlgList() != nullptr && window.DlgList()->Current() != page; ++step) {
    // The summary is drawn for the CD mode, with its further options.
    if (auto* mode = qobject_cast<TModeDLg*>(window.DlgList()->Current())) mode->PageControl->setCurrentIndex(TModeDLg::CDTab);
    window.GoNextPage();
    QCoreApplication::processEvents();
  }
  if (window.DlgList() == nullptr || window.DlgList()->Current() != page) return;
  QCoreApplication::processEvents();
  screenshots::Save(&window, name);
}

// The external-installers page as a start from the medium shows it, over a medium that lists two
// installers.
void drawExternalInstallersPage(const QString& name) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  QFile config(medium.path() + QStringLiteral("/Install.cfg"));
  if (!config.open(QIODevice::ReadWrite)) return;
  QByteArray content = config.readAll();
  content.replace("</INSTALL>",
                  "<ExtInstaller Count=\"2\"><Install0><InstName><DE>sLaufzeitumgebung</DE><EN>sRuntime</EN></InstName>"
                  "<InstallExe>sExtInstaller\\runtime\\setup.sh</InstallExe></Install0>"
                  "<Install1><InstName><DE>sDruckertreiber</DE><EN>sPrinter driver</EN></InstName>"
                  "<InstallExe>sExtInstaller\\driver\\setup.sh</InstallExe><NoSkip>bFalse</NoSkip></Install1>"
                  "</ExtInstaller></INSTALL>");
  config.resize(0);
  config.write(content);
  config.close();
  const std::unique_ptr<TOrlInstallForm> made = makeWindow(medium.path());
  TOrlInstallForm& window = *made;
  window.show();
  QCoreApplication::processEvents();
  window.StartFromMedium();
  QCoreApplication::processEvents();
  if (window.DlgList() == nullptr || window.DlgList()->Current() != window.Page(TWizardPage::Extern)) return;
  screenshots::Save(&window, name);
}

// Shows the window with the page as the only page of its list; false when there is no page.
bool showAsOnlyPage(TOrlInstallForm& window, TInstBaseForm* page) {
  if (page == nullptr || window.DlgList() == nullptr) return false;
  window.show();
  QCoreApplication::processEvents();
  page->SetHost(&window);
  window.DlgList()->Clear();
  window.DlgList()->Add(page);
  window.DlgList()->CurrentIndex = 0;
  window.ShowCurrentPage();
  return true;
}

// A page of the success phase (the SVG viewer page, the success and failure pages), shown as the
// only page of its list, as the window shows it after the copy. The installation folder is the
// temporary medium, where a page that works writes its install log.
void drawSinglePage(const QString& name, TWizardPage role) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  const std::unique_ptr<TOrlInstallForm> made = makeWindow(medium.path());
  TOrlInstallForm& window = *made;
  SetInstallParam(QStringLiteral("INSTDIR"), medium.path(), QStringLiteral("0"));
  TInstBaseForm* page = window.Page(role);
  if (!showAsOnlyPage(window, page)) return;
  // Twice: a page that works posts its start to itself when it is laid out.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  screenshots::Save(&window, name);
}

// The database import dialog on its settings page, and on its import page during a run.
void drawImportDialog(const QString& name, bool running) {
  TImportDataBaseFromXML dialog(nullptr);
  dialog.DirectoryOutputPath->setText(QStringLiteral("/srv/export/catalogue"));
  dialog.edtNewVersion->setMaximum(6.1);
  dialog.edtNewVersion->SetValue(6.1);
  dialog.CheckBoxLogdatei->setChecked(true);
  dialog.FilenameEditLogdatei->setText(QStringLiteral("/srv/export/Log/ImportXML.log"));
  if (running) {
    dialog.SetPage(1);
    dialog.ButtonPanel->SetButtonsVisible({btEnde});
    for (const QString& line : {QStringLiteral("!!Materialstamm"), QStringLiteral("!!Stücklistendaten"),
                                QStringLiteral("!!Fremdsprachentexte")})
      dialog.AddLog(TranslateWide(line));
    dialog.Label1->setText(TranslateWide(QStringLiteral("!!Fremdsprachentexte")));
    dialog.ProgressBar1->setRange(0, 24);
    dialog.ProgressBar1->setValue(3);
    dialog.Label2->setText(QStringLiteral("12.000 ") + TranslateWide(QStringLiteral("!!von")) + QStringLiteral(" 40.000 ") +
                           TranslateWide(QStringLiteral("!!Datensätze wurden verarbeitet")));
    dialog.ProgressBar2->setRange(0, 40000);
    dialog.ProgressBar2->setValue(12000);
  }
  dialog.show();
  QCoreApplication::processEvents();
  screenshots::Save(&dialog, name);
}

void drawExportDialog(const QString& name) {
  TExportDataBaseToXML dialog(nullptr);
  dialog.DirectoryOutputPath->setText(QStringLiteral("/srv/export/catalogue"));
  dialog.show();
  QCoreApplication::processEvents();
  screenshots::Save(&dialog, name);
}

// The network database page while it exports, its progress embedded, over an installation in the
// temporary medium (its work is not started: the wizard would wait for a user).
void drawCopyDbPage(const QString& name) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  const std::unique_ptr<TOrlInstallForm> made = makeWindow(medium.path());
  TOrlInstallForm& window = *made;
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/opt/Korvane/Catalogue"), QStringLiteral("0"));
  auto* page = qobject_cast<TCopyDbDLG*>(window.Page(TWizardPage::CopyDb));
  if (page == nullptr || !showAsOnlyPage(window, page)) return;
  QCoreApplication::removePostedEvents(page);
  page->Started = true;
  page->ExportFolder = QStringLiteral("/opt/Korvane/Catalogue/DBExport");
  page->lb_Message->setText(TranslateWide(QStringLiteral("!!Daten werden exportiert")));
  page->Lb_Pfade->setText(TranslateWide(QStringLiteral("!!Export-Verzeichnis:")) + QLatin1Char(' ') + page->ExportFolder);
  page->Lb_Database->setText(TranslateWide(QStringLiteral("!!Datenbanktyp")) + QStringLiteral(" H2Database"));
  TExportDataBaseToXML exportForm(nullptr);
  exportForm.ShowInHost(page->PanelDlg);
  exportForm.Label1->setText(TranslateWide(QStringLiteral("!!Materialstamm")));
  exportForm.ProgressBar1->setRange(0, 46);
  exportForm.ProgressBar1->setValue(12);
  exportForm.Label2->setText(QStringLiteral("12.000 ") + TranslateWide(QStringLiteral("!!von")) + QStringLiteral(" 40.000 ") +
                             TranslateWide(QStringLiteral("!!Datensätze wurden verarbeitet")));
  QCoreApplication::processEvents();
  screenshots::Save(&window, name);
  exportForm.ShowInHost(nullptr);
}

// The network options wizard at a step, over an installation whose catalogue is delivered for MySQL
// and whose drivers are H2 and MySQL.
void drawNetworkWizard(const QString& name, int step) {
  QTemporaryDir folder;
  QTemporaryDir medium;
  if (!folder.isValid() || !medium.isValid() || !writeMedium(medium.path())) return;
  // The window holds the install parameters.
  const std::unique_ptr<TOrlInstallForm> window = makeWindow(medium.path());
  InitializeOrlDbsDataH2viaJNI();
  InitializeFDialogH2Config();
  InitializeOrlDbsDataMySQLDAC();
  InitializeDialogMySQLDACConfig();
  const QByteArray project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"><VIEWER><MitUpdate>bTrue</MitUpdate>"
                             "</VIEWER><DATABASE><TYP>sMySQLNative</TYP><MySQLNative><Host>sdb1.example.org</Host>"
                             "<Database>sparts_catalogue</Database></MySQLNative></DATABASE></KORVANE>\n";
  for (const char* file : {"/Orl.vqk", "/Orl_Net.vqk"}) {
    QFile out(folder.path() + QLatin1String(file));
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(project);
  }
  SetInstallParam(QStringLiteral("INSTDIR"), folder.path(), QStringLiteral("0"));
  TOrlConfigExe config;
  if (!config.OpenFile(folder.path() + QStringLiteral("/Orl.vqk"), false)) return;
  TOrlDbsExe database;
  database.SetConfig(&config);
  struct Host : TOrlForm {
    Host(TOrlConfig* config, TOrlDbs* dbs) : TOrlForm(nullptr), config_(config), dbs_(dbs) {}
    TOrlConfig* GetConfig() override { return config_; }
    TOrlDbs* GetDbs() override { return dbs_; }
    TOrlConfig* config_;
    TOrlDbs* dbs_;
  } owner(&config, &database);
  TFormInstOptionenWizard wizard(&owner);
  wizard.RemoveService = {};
  wizard.UpdateService = {};
  wizard.ExportFolder = folder.path() + QStringLiteral("/DBExport");
  wizard.show();
  QCoreApplication::processEvents();
  wizard.Gbx_um->setChecked(true);
  wizard.Gbx_umClick();
  wizard.ed_Password_in->setText(QStringLiteral("secret"));
  for (int i = 0; i < step; ++i) {
    if (i == 1) wizard.TypePage->SetSelectedIndex(int(wizard.TypePage->TypeNames.indexOf(QStringLiteral("MySQLNative"))));
    wizard.ButtonWeiterClick();
  }
  QCoreApplication::processEvents();
  screenshots::Save(&wizard, name);
  wizard.done(QDialog::Accepted);
}

}  // namespace

// The MySQL driver's settings dialog as the network installation shows it.
void drawMySQLSettings(const QString& scene) {
  TDialogMySQLDACConfig dialog(nullptr, nullptr);
  dialog.SetValueById(csServer, QStringLiteral("db1.example.org"));
  dialog.SetValueById(csPort, QStringLiteral("3306"));
  dialog.SetValueById(csDatabase, QStringLiteral("parts_catalogue"));
  dialog.SetValueById(csTransactionSupport, QStringLiteral("1"));
  dialog.SetValueById(csMaxTransactionRows, QStringLiteral("10000"));
  screenshots::WhenShown<TDialogMySQLDACConfig>([scene](TDialogMySQLDACConfig* shown) {
    screenshots::Save(shown, scene);
    shown->CancelClick();
  });
  dialog.ShowModal();
}

// The Oracle driver's settings dialog as the network installation shows it.
void drawOracleSettings(const QString& scene) {
  TDialogOracleConfigNative dialog(nullptr, nullptr);
  dialog.SetValueById(csAlias, QStringLiteral("PARTS_ORCL"));
  dialog.SetValueById(csTableSpace, QStringLiteral("CATDATA"));
  dialog.SetValueById(csMaxTransactionRows, QStringLiteral("10000"));
  dialog.SetValueById(csDeleteInsertUpdates, QStringLiteral("1"));
  dialog.EditSessionInit()->setPlainText(QStringLiteral("alter session set optimizer_mode = first_rows"));
  screenshots::WhenShown<TDialogOracleConfigNative>([scene](TDialogOracleConfigNative* shown) {
    screenshots::Save(shown, scene);
    shown->CancelClick();
  });
  dialog.ShowModal();
}

// The SQL Server driver's settings dialog as the network installation shows it.
void drawSqlServerSettings(const QString& scene) {
  TDialogADOMSSQLConfig dialog(nullptr, nullptr);
  dialog.SetValueById(csServer, QStringLiteral("DBSRV\\CATALOGUE,1433"));
  dialog.SetValueById(csDatabase, QStringLiteral("parts_catalogue"));
  dialog.SetValueById(csMaxTransactionRows, QStringLiteral("10000"));
  dialog.SetValueById(csNetworkLibrary, QStringLiteral("dbmssocn"));
  dialog.SetValueById(csSnapshotIsolation, QStringLiteral("1"));
  dialog.SetValueById(csVarCharMax, QStringLiteral("1"));
  dialog.SetPersistStringTypeIndex(0);
  screenshots::WhenShown<TDialogADOMSSQLConfig>([scene](TDialogADOMSSQLConfig* shown) {
    screenshots::Save(shown, scene);
    shown->CancelClick();
  });
  dialog.ShowModal();
}

int main(int argc, char** argv) {
  return screenshots::RunScreenshots(argc, argv,
                                     {{QStringLiteral("InstallStartScreen"), [] { drawStartScreen(QStringLiteral("InstallStartScreen")); }},
                                      {QStringLiteral("MySQLSettings"), [] { drawMySQLSettings(QStringLiteral("MySQLSettings")); }},
                                      {QStringLiteral("OracleSettings"), [] { drawOracleSettings(QStringLiteral("OracleSettings")); }},
                                      {QStringLiteral("SqlServerSettings"),
                                       [] { drawSqlServerSettings(QStringLiteral("SqlServerSettings")); }},
                                      {QStringLiteral("InstallPageWelcome"), [] { drawPage(QStringLiteral("InstallPageWelcome"), TWizardPage::Welcome); }},
                                      {QStringLiteral("InstallPageViewerSprache"),
                                       [] { drawPage(QStringLiteral("InstallPageViewerSprache"), TWizardPage::ViewerSprache); }},
                                      {QStringLiteral("InstallPageSelectDest"),
                                       [] { drawPage(QStringLiteral("InstallPageSelectDest"), TWizardPage::SelectDest); }},
                                      {QStringLiteral("InstallPageMode"), [] { drawPage(QStringLiteral("InstallPageMode"), TWizardPage::Mode); }},
                                      {QStringLiteral("InstallPageViewerOptionen"),
                                       [] { drawPage(QStringLiteral("InstallPageViewerOptionen"), TWizardPage::ViewerOptionen); }},
                                      {QStringLiteral("InstallPageExtern"),
                                       [] { drawExternalInstallersPage(QStringLiteral("InstallPageExtern")); }},
                                      {QStringLiteral("InstallPageLicence"),
                                       [] { drawPage(QStringLiteral("InstallPageLicence"), TWizardPage::Licence); }},
                                      {QStringLiteral("InstallPageGood"), [] { drawSinglePage(QStringLiteral("InstallPageGood"), TWizardPage::Good); }},
                                      {QStringLiteral("InstallPageBad"), [] { drawSinglePage(QStringLiteral("InstallPageBad"), TWizardPage::Bad); }},
                                      {QStringLiteral("InstallPageSvg"), [] { drawSinglePage(QStringLiteral("InstallPageSvg"), TWizardPage::Svg); }},
                                      {QStringLiteral("ImportDataBase"), [] { drawImportDialog(QStringLiteral("ImportDataBase"), false); }},
                                      {QStringLiteral("ImportDataBaseRunning"),
                                       [] { drawImportDialog(QStringLiteral("ImportDataBaseRunning"), true); }},
                                      {QStringLiteral("ExportDataBase"), [] { drawExportDialog(QStringLiteral("ExportDataBase")); }},
                                      {QStringLiteral("InstallPageCopyDb"), [] { drawCopyDbPage(QStringLiteral("InstallPageCopyDb")); }},
                                      {QStringLiteral("NetworkWizardGeneral"),
                                       [] { drawNetworkWizard(QStringLiteral("NetworkWizardGeneral"), 0); }},
                                      {QStringLiteral("NetworkWizardType"), [] { drawNetworkWizard(QStringLiteral("NetworkWizardType"), 1); }},
                                      {QStringLiteral("NetworkWizardProperties"),
                                       [] { drawNetworkWizard(QStringLiteral("NetworkWizardProperties"), 2); }}});
}
