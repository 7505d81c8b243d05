#include "installer/pages/inst_ErrorDetails.h"

#include "config/store/OrlConfigDomXml.h"
#include "database/drivers/memory/OrlDbsDataMemory.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQProgress.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/pages/Inst_ExternalDlg.h"
#include "installer/pages/Inst_SvgInstDlg.h"
#include "installer/pages/inst_VQNetCopyDB.h"
#include "installer/pages/inst_CdSatzCopyFileDlg.h"
#include "installer/steps/inst_CopySteps.h"
#include "installer/pages/inst_VQCopyFileDLG.h"

#include "tests/installer/pages/PageFixture.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/ScriptedLoginDialogs.h"
#include "tests/support/SpannedZipWriter.h"

#include <QFile>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

using testsupport::PageTest;

// Errors and texts pair up by index: the first text belongs to the first error.
struct DetailsRow {
  const char* name;
  const char* language;
  QStringList errors;
  QStringList texts;
  // The lines after the date line; empty: the memo stays empty.
  QStringList lines;
};

class ErrorDetails : public PageTest, public ::testing::WithParamInterface<DetailsRow> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The installer's own language libraries supply the translations for every row.
    languages = std::make_unique<testsupport::InstallerLanguagesScope>();
  }
  void TearDown() override {
    languages.reset();
    PageTest::TearDown();
  }
  std::unique_ptr<testsupport::InstallerLanguagesScope> languages;
};

TEST_P(ErrorDetails, ListEveryFailureInTheInstallersLanguageAndInEnglish) {
  const DetailsRow& row = GetParam();
  const QString instDir = makeDir(QStringLiteral("opt/Katalog"));
  setParam("INSTDIR", instDir);
  setParam("INSTSPRACHE", QLatin1String(row.language));
  // The run's language and the process's language are both set to the row's.
  SetLanguage(QLatin1String(row.language));
  {
    // The block closes the log before the dialog reads it.
    TInstallLog log;
    log.Open(instDir + QStringLiteral("/Uninstall.log"), TInstallLog::TNewFileRoot::ConfigurationRoot);
    log.WriteLists({{QStringLiteral("Error"), row.errors}, {QStringLiteral("Errortext"), row.texts}});
  }
  auto* page = makePage<TInstBaseForm>();
  // The memo is already filled once the dialog is built; nothing else is called on it.
  TFinst_ErrorDetails details(page);
  QStringList lines = details.Memo->toPlainText().split(QLatin1Char('\n'));
  if (row.lines.isEmpty()) {
    EXPECT_EQ(details.Memo->toPlainText(), QString());
    return;
  }
  ASSERT_FALSE(lines.isEmpty());
  const QString dateLine = lines.takeFirst();
  EXPECT_TRUE(dateLine.startsWith(QStringLiteral("------ ")) && dateLine.endsWith(QStringLiteral(" ------"))) << qPrintable(dateLine);
  // Each memo ends with a line holding one space and then a line of 39 dashes.
  const QStringList closing{QStringLiteral(" "), QString(39, QLatin1Char('-'))};
  EXPECT_EQ(lines, row.lines + closing);
}

INSTANTIATE_TEST_SUITE_P(
    inst_ErrorDetails, ErrorDetails,
    ::testing::Values(
        DetailsRow{"FrenchWithEnglish", "FR", {"/opt/Katalog/DATA/teile.mv.db"}, {"!!Installation fehlerhaft"},
                   {" ", "(FR) Installation incorrecte", "(EN) Installation failed", "/opt/Katalog/DATA/teile.mv.db"}},
        DetailsRow{"EnglishAlone", "EN", {"a.dat", "b.dat"}, {"!!Installation fehlerhaft", "!!Speichern"},
                   {" ", "(EN) Installation failed", "a.dat", " ", "(EN) Save", "b.dat"}},
        DetailsRow{"ListsOfUnequalLength", "DE", {"a.dat", "b.dat"}, {"!!Installation fehlerhaft"}, {}}),
    [](const ::testing::TestParamInfo<DetailsRow>& row) { return std::string(row.param.name); });

// The main window as every page that records a failure sees it.
class MainWindowStandIn : public testsupport::RecordingHost {
 public:
  explicit MainWindowStandIn(TOrlConfig* config) : config_(config), navigation(new QWidget(this)) {}
  TOrlConfig* GetConfig() override { return config_; }
  TOrlExtInstList* GetExtInstallers() override { return &installers; }
  QStringList* GetDeleteFileList() override { return &deleteList; }
  QWidget* GetNavigationPanel() override { return navigation; }

  TOrlExtInstList installers;
  QStringList deleteList;

 private:
  TOrlConfig* config_;

 public:
  QWidget* navigation;
};

// Every writer of the install log's "Errortext" driven into a failure of its own: the log keeps
// the text's "!!" key, whatever the language of the run, and the error details, which the user
// reads, show it translated.
class ErrorTextOfEveryWriter : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Initialize_4Files();
    languages = std::make_unique<testsupport::InstallerLanguagesScope>();
    instDir = root() + QStringLiteral("/opt/Katalog");
    // The install folder is under the test's root but not created here.
    setParam("INSTDIR", instDir, QStringLiteral("vFalse"));
    setParam("INSTSPRACHE", QStringLiteral("EN"));
    setParam("SELECTMODE", QStringLiteral("VOLL"), QStringLiteral("0"));
    setParam("CDSATZ", QString(), QStringLiteral("0"));
    // Empty skip lists, so no writer leaves out a file because of them.
    for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) setParam(name, QString());
    SetLanguage(QStringLiteral("EN"));
  }
  void TearDown() override {
    mainWindow.reset();
    languages.reset();
    PageTest::TearDown();
  }
  template <class Page>
  Page* pageOfMainWindow(bool shown) {
    auto* page = new Page(mainWindow.get());
    page->SetHost(mainWindow.get());
    if (shown) page->ShowInHost(mainWindow->pageHost);
    return page;
  }

 public:
  // The rows' drivers: each brings one writer to record its failure.
  void abortTheCopyPage() {
    for (int n = 0; n < 3; ++n) writeFile(QStringLiteral("medium/f%1.txt").arg(n), "x");
    auto* page = pageOfMainWindow<TCopyFileDLg>(true);
    // The abort is raised from the second progress bar once it reaches 1, so the copy is cancelled
    // while running rather than before it starts.
    QObject::connect(page->Bar2, &QProgressBar::valueChanged, page, [page](int value) {
      if (value == 1) page->SetAbort(true);
    });
    page->StartCopy(0);
  }
  void cancelTheCdSetPagesDiscQuestion() {
    // Disc 2 lies nowhere the page looks by itself, and the user cancels the question for it.
    QByteArray data(30000, '\0');
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 31 + i / 977);
    const QList<testsupport::TestZipEntry> entries{{"DATA/a.bin", data, false}, {"DATA/b.bin", data, false}};
    // The size of the archive in one volume gives the two cut points at a third and two thirds,
    // for three volumes.
    const qint64 size = testsupport::makeSpannedZip(entries, {}).volumes.first().size();
    const QStringList discs{root() + QStringLiteral("/set/CD1"), root() + QStringLiteral("/elsewhere/2"),
                            root() + QStringLiteral("/elsewhere/3")};
    testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {size / 3, 2 * size / 3}), discs, true);
    for (int i = 0; i < discs.size(); ++i)
      writeFile(QDir(root()).relativeFilePath(discs[i]) + QStringLiteral("/CdInfo.txt"), "CD" + QByteArray::number(i + 1) + "\r\n");
    // The start root is the first disc, so only discs 2 and 3 have to be looked for.
    openConfig("<INSTALL><StartRootPath>s" + discs.first().toUtf8() + "</StartRootPath></INSTALL>", "CDSATZ=\"True\"");
    dialogs.answerNextFile(std::nullopt);
    // The forms are set up for the page's file dialog and finalized after the run, as the CD-set
    // page tests do.
    InitializeVQForms();
    auto* page = pageOfMainWindow<TCDCopyFileDLg>(true);
    // No mount roots, so disc 2 is found nowhere and the question is asked.
    page->MountRoots = [] { return QStringList(); };
    page->StartCdSetCopy(0);
    FinalizeVQForms();
  }
  void cancelTheNetworkPagesWizard() {
    writeFile(QStringLiteral("opt/Katalog/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"/>\n");
    auto* page = pageOfMainWindow<TCopyDbDLG>(false);
    // The options wizard returning false is the user cancelling it.
    page->RunOptionsWizard = [](TCopyDbDLG&, QString&) { return false; };
    page->StartExport(0);
  }
  void refuseTheNetworkPageTheDeliveredDatabase() {
    // The delivered catalogue's database wants a login the user does not give.
    TMemoryDatabaseServer server;
    server.RequireLogin(QStringLiteral("anna"), QStringLiteral("pw"));
    testsupport::ScriptedLoginDialogs logins;
    // While the override lives, the scripted login dialogs stand in for the real ones.
    ContextOverride loginScope({.loginDialogs = &logins});
    writeFile(QStringLiteral("opt/Katalog/Orl.vqk"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sMemoryDatabase</TYP>"
              "</DATABASE></KORVANE>\n");
    auto* page = pageOfMainWindow<TCopyDbDLG>(false);
    // The wizard is accepted, so the page goes on to open the delivered database and fails on the
    // login.
    page->RunOptionsWizard = [](TCopyDbDLG&, QString&) { return true; };
    page->StartExport(0);
  }
  void abortTheSvgPage() {
    auto* page = pageOfMainWindow<TInstSVGDlg>(false);
    page->EnterPage();
    // The abort is set after EnterPage and before CheckAndInstall runs.
    page->SetAbort(true);
    page->CheckAndInstall();
  }
  void missTheExternalInstaller() {
    // The configured installer file is never written into the folder.
    openConfig("<INSTALL><ExtInstaller Count=\"1\"><Install0><InstallExe>sExtInstaller\\missing.sh</InstallExe></Install0>"
               "</ExtInstaller></INSTALL>");
    auto* page = pageOfMainWindow<TInstExternDlg>(false);
    page->EnterPage();
    page->PrepareInteractive();
    page->FinishRun();
  }
  void failTheUserTablesImport() {
    TUserTableTransfer transfer;
    transfer.ImportTables = [](const QString&, const QString&, const TUserTableProgress&) { return false; };
    TInstallLog log;
    log.Open(instDir + QStringLiteral("/Uninstall.log"), TInstallLog::TNewFileRoot::ConfigurationRoot);
    // The step is called directly with a log of its own on the same Uninstall.log.
    ImportUserTablesStep(instDir, log, transfer, instDir + QStringLiteral("/UserTables"), nullptr);
  }

 protected:
  std::unique_ptr<testsupport::InstallerLanguagesScope> languages;
  std::unique_ptr<MainWindowStandIn> mainWindow;
  QString instDir;
};

TEST_F(ErrorTextOfEveryWriter, KeepsTheKeyInTheLogAndTheDetailsShowItInTheUsersLanguage) {
  const struct {
    const char* name;
    void (ErrorTextOfEveryWriter::*drive)();
    QString key;
    QString shown;
  } rows[] = {
      {"copy page, aborted", &ErrorTextOfEveryWriter::abortTheCopyPage, QStringLiteral("!!Abbruch durch Benutzer!"),
       QStringLiteral("Cancelled by the user!")},
      {"CD-set page, disc question cancelled", &ErrorTextOfEveryWriter::cancelTheCdSetPagesDiscQuestion,
       QStringLiteral("!!Abbruch durch Benutzer!"), QStringLiteral("Cancelled by the user!")},
      {"network database page, wizard cancelled", &ErrorTextOfEveryWriter::cancelTheNetworkPagesWizard,
       QStringLiteral("!!Fehler oder Abbruch durch Benutzer"), QStringLiteral("Error, or cancelled by the user")},
      {"network database page, delivered database not opened", &ErrorTextOfEveryWriter::refuseTheNetworkPageTheDeliveredDatabase,
       QStringLiteral("!!Die Datenbank kann nicht geöffnet werden."), QStringLiteral("The database cannot be opened.")},
      {"SVG page, aborted", &ErrorTextOfEveryWriter::abortTheSvgPage, QStringLiteral("!!Abbruch durch Benutzer!"),
       QStringLiteral("Cancelled by the user!")},
      {"external-installers page, installer missing", &ErrorTextOfEveryWriter::missTheExternalInstaller,
       QStringLiteral("!!Installer nicht im Verzeichnis gefunden"), QStringLiteral("Installer not found in the folder")},
      {"user tables not carried over", &ErrorTextOfEveryWriter::failTheUserTablesImport,
       QStringLiteral("!!Die Benutzertabellen der früheren Installation konnten nicht übernommen werden."),
       QStringLiteral("The user tables of the earlier installation could not be carried over.")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without a log and with a fresh config and main window, so only its own
    // writer's texts are read.
    QFile::remove(instDir + QStringLiteral("/Uninstall.log"));
    openConfig("<INSTALL/>");
    mainWindow = std::make_unique<MainWindowStandIn>(&config);
    (this->*row.drive)();
    const QStringList texts = testsupport::UninstallLogList(instDir, QStringLiteral("Errortext"));
    // Exactly one text is logged, and it is the key, not its translation.
    EXPECT_EQ(texts, QStringList{row.key}) << texts.join(u'|').toStdString();
    TFinst_ErrorDetails details(mainWindow.get());
    const QStringList lines = details.Memo->toPlainText().split(QLatin1Char('\n'));
    // The run's language is English, so the dialog's line is "(EN) " followed by the translation.
    EXPECT_TRUE(lines.contains(QStringLiteral("(EN) ") + row.shown)) << details.Memo->toPlainText().toStdString();
  }
}

// What another writer records in the log while the network database page runs (the H2 service
// step it runs itself, say) stays beside the page's own failure.
TEST_F(ErrorTextOfEveryWriter, TheNetworkPageKeepsWhatOthersLoggedDuringItsRun) {
  openConfig("<INSTALL/>");
  mainWindow = std::make_unique<MainWindowStandIn>(&config);
  writeFile(QStringLiteral("opt/Katalog/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"/>\n");
  auto* page = pageOfMainWindow<TCopyDbDLG>(false);
  // The wizard writes a foreign row into the page's log first and then cancels.
  page->RunOptionsWizard = [](TCopyDbDLG& running, QString&) {
    running.InstallLog->AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"),
                                   {{QStringLiteral("h2-service"), QStringLiteral("!!other")}});
    return false;
  };
  page->StartExport(0);
  // The foreign row stays first and the page's own failure follows it.
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")),
            (QStringList{QStringLiteral("!!other"), QStringLiteral("!!Fehler oder Abbruch durch Benutzer")}));
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Error")).size(), 2);
}

class ErrorDetailsDialog : public PageTest {};

TEST_F(ErrorDetailsDialog, WithoutAnUninstallLogTheDetailsAreEmpty) {
  setParam("INSTDIR", makeDir(QStringLiteral("opt/Leer")));
  setParam("INSTSPRACHE", QStringLiteral("DE"));
  auto* page = makePage<TInstBaseForm>();
  TFinst_ErrorDetails details(page);
  EXPECT_EQ(details.Memo->toPlainText(), QString());
}

// The file dialog answers the target path, and the save asks it for the "log" extension.
TEST_F(ErrorDetailsDialog, SavedDetailsAreUtf16Text) {
  setParam("INSTDIR", makeDir(QStringLiteral("opt/Leer")));
  setParam("INSTSPRACHE", QStringLiteral("DE"));
  auto* page = makePage<TInstBaseForm>();
  TFinst_ErrorDetails details(page);
  details.Memo->setPlainText(QStringLiteral("Größe\nzwei"));
  const QString target = root() + QStringLiteral("/Errorinst.log");
  dialogs.answerNextFile(target);
  details.ElPopupButton2Click();
  ASSERT_EQ(dialogs.fileRequests().size(), 1);
  EXPECT_EQ(dialogs.fileRequests()[0].defaultExtension, QStringLiteral("log"));
  const QByteArray bytes = contentOf(target);
  ASSERT_GE(bytes.size(), 2);
  // The file starts with the UTF-16 little-endian byte order mark.
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  // The text after the mark has its line break saved as "\r\n".
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                  .startsWith(QStringLiteral("Größe\r\nzwei")));
}

}  // namespace
