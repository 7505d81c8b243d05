#include "installer/steps/inst_CopySteps.h"

#include "config/store/OrlConfigExe.h"
#include "foundation/system/FileUtil.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_VQCopyFileDLG.h"
#include "foundation/system/_4process.h"
#include "platform/ServiceControl.h"

#include "tests/installer/base/InstallerFixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::InstallerTest;
using testsupport::UninstallLogList;

const QString kZero = QStringLiteral("0");
const QDate kDay(2026, 3, 9);

const QByteArray kProject =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">\r\n<VIEWER>\r\n<CD-Start>bTrue</CD-Start>\r\n"
    "</VIEWER>\r\n<DATABASE>\r\n<TYP>sH2Database</TYP>\r\n<H2Database>\r\n<Verzeichnis>\r\n<Local>sDATA</Local>\r\n"
    "</Verzeichnis>\r\n</H2Database>\r\n</DATABASE>\r\n</KORVANE>\r\n";

class CopySteps : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    instDir = root() + QStringLiteral("/opt/Catalogue");
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, kZero);
    SetInstallParam(QStringLiteral("DATANBANKALIAS"), QStringLiteral("H2Database"), kZero);
  }
  // An earlier installation: its project file, its log and the catalogue's old H2 data.
  void earlierInstallation() {
    writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), kProject);
    writeFile(QStringLiteral("opt/Catalogue/") + GetLogFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE/>");
    writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "old catalogue data");
  }
  QString installed(const QString& relative) const { return instDir + QLatin1Char('/') + relative; }

  QString instDir;
};

TEST_F(CopySteps, UserTablesAreCarriedOnlyFromAnEarlierFullCatalogueAndImportedOnlyAfterACompleteRun) {
  struct Row {
    const char* name;
    TCopyStepState state;
    bool exported;
    bool imported;
  };
  const auto state = [](bool previous, bool draftdesk, bool viewer, bool aborted, const char* folder) {
    TCopyStepState s;
    s.HasPreviousInstallation = previous;
    s.IsDraftdesk = draftdesk;
    s.ViewerWithoutUserTables = viewer;
    s.Aborted = aborted;
    s.UserTableFolder = QString::fromLatin1(folder);
    return s;
  };
  const Row rows[] = {
      {"update", state(true, false, false, false, "export"), true, true},
      {"first installation", state(false, false, false, false, "export"), false, false},
      {"Draftdesk", state(true, true, false, false, "export"), false, false},
      {"tablet or Java viewer", state(true, false, true, false, "export"), false, false},
      {"export wrote nothing", state(true, false, false, false, ""), true, false},
      {"copy aborted", state(true, false, false, true, "export"), true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ShouldExportUserTables(row.state), row.exported);
    EXPECT_EQ(ShouldImportUserTables(row.state), row.imported);
  }
}

TEST_F(CopySteps, TheProjectBackupIsTheDaysFileAndOnlyWhereThePageKeepsOne) {
  EXPECT_EQ(ProjectBackupFile(instDir, kDay), installed(QStringLiteral("Orl_20260309.~wk")));
  struct Row {
    const char* name;
    TCopyPageKind kind;
    const char* mode;
    bool draftdesk;
    bool backup;
  };
  const Row rows[] = {
      {"plain page, full", TCopyPageKind::Plain, "0", false, true},
      {"plain page, CD mode", TCopyPageKind::Plain, "1", false, false},
      {"CD-set page, CD mode", TCopyPageKind::CdSet, "1", false, true},
      {"Draftdesk", TCopyPageKind::Plain, "0", true, false},
  };
  earlierInstallation();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(ProjectBackupFile(instDir, kDay));
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("ANY"), QString::fromLatin1(row.mode));
    TCopyStepState state;
    state.Kind = row.kind;
    state.HasPreviousInstallation = true;
    state.IsDraftdesk = row.draftdesk;
    const QString backup = BackupProjectFile(state, kDay);
    EXPECT_EQ(QFileInfo::exists(ProjectBackupFile(instDir, kDay)), row.backup);
    EXPECT_EQ(contentOf(backup), row.backup ? kProject : QByteArray("<unreadable>"));
  }
}

TEST_F(CopySteps, WithoutAnEarlierInstallationTheFolderIsMadeAndNothingBackedUp) {
  EXPECT_TRUE(BackupProjectFile(TCopyStepState{}, kDay).isEmpty());
  EXPECT_TRUE(QFileInfo(instDir).isDir());
  EXPECT_FALSE(QFileInfo::exists(ProjectBackupFile(instDir, kDay)));
}

TEST_F(CopySteps, AReportWithoutATotalRunsTheBarRound) {
  TVQFortDLG dialog;
  dialog.SetMax(50);
  ReportUserTableProgress(&dialog, 12345, QStringLiteral("ignored"), -1);
  // Hidden, the dialog is left alone.
  EXPECT_EQ(dialog.GetMax(), 50);
  dialog.Start(QStringLiteral("title"), false, true, false);
  ReportUserTableProgress(&dialog, 12345, QStringLiteral("ignored"), -1);
  EXPECT_EQ(dialog.GetMax(), 10000);
  EXPECT_EQ(dialog.ProgressBar()->Position(), 2345);
  ReportUserTableProgress(&dialog, 40, QStringLiteral("Table 2"), 80);
  EXPECT_EQ(dialog.GetMax(), 80);
  EXPECT_EQ(dialog.ProgressBar()->Position(), 40);
  EXPECT_EQ(dialog.LabelText()->text(), QStringLiteral("Table 2"));
}

TEST_F(CopySteps, TheInstalledProjectLosesItsCdStartAndGetsItsLocalFolderUnlessH2RunsOnTheNetwork) {
  for (const char* mode : {"0", "2"}) {
    SCOPED_TRACE(mode);
    writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), kProject);
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("ANY"), QString::fromLatin1(mode));
    AdjustInstalledProject(TCopyPageKind::Plain);
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
    EXPECT_FALSE(project.ReadBool(QStringLiteral("VIEWER\\CD-Start"), true));
    EXPECT_EQ(project.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Local"), QString()),
              installed(QString::fromLatin1(QByteArray(mode) == "2" ? "DATA" : "LOCAL")));
  }
  // A missing project file is not made.
  QFile::remove(installed(QStringLiteral("Orl.vqk")));
  AdjustInstalledProject(TCopyPageKind::Plain);
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Orl.vqk"))));
}

TEST_F(CopySteps, TheCdSetPageCopiesTheLocalUserDatabaseIntoTheInstallation) {
  writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), kProject);
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.mv.db"), "user rows");
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.lobs.db/1.db"), "user blob");
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "catalogue");
  AdjustInstalledProject(TCopyPageKind::CdSet);
  EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/QXLocal.mv.db"))), "user rows");
  EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/QXLocal.lobs.db/1.db"))), "user blob");
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("LOCAL/QXData.mv.db"))));
}

TEST_F(CopySteps, ListedFilesAreSavedAndStayUntilTheirNewVersionReplacesThem) {
  SetInstallParam(QStringLiteral("BACKUPPATH"), installed(QStringLiteral("Backup")), kZero);
  // The list is written in upper case, as Windows media write it; the files are named otherwise.
  SetInstallParam(QStringLiteral("BACKUPLIST"), QStringLiteral("DATA\\PARTS.CSV|ALT.DLL|DATA\\DONE.CSV"), QString());
  const QString newParts = writeFile(QStringLiteral("medium/DATA/parts.csv"), "new parts");
  const QString newDone = writeFile(QStringLiteral("medium/DATA/done.csv"), "new done");
  writeFile(QStringLiteral("opt/Catalogue/DATA/parts.csv"), "old parts");
  writeFile(QStringLiteral("opt/Catalogue/alt.dll"), "old library");
  // A run that was ended after it had saved done.csv and put the new version in place.
  writeFile(QStringLiteral("opt/Catalogue/Backup/DATA/done.csv"), "old done");
  CopyFileWithProgress(newDone, installed(QStringLiteral("DATA/done.csv")));

  BackupFilesFromList({newParts, newDone}, {installed(QStringLiteral("DATA/parts.csv")), installed(QStringLiteral("DATA/done.csv"))});

  struct Row {
    const char* name;
    const char* file;
    const char* stays;  // nullptr: gone
    const char* saved;
  };
  const Row rows[] = {
      {"a file the copy brings anew stays until it is replaced", "DATA/parts.csv", "old parts", "old parts"},
      {"a file the copy brings none of is moved", "alt.dll", nullptr, "old library"},
      {"a file replaced already keeps the backup of its old version", "DATA/done.csv", "new done", "old done"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = installed(QLatin1String(row.file));
    if (row.stays != nullptr)
      EXPECT_EQ(contentOf(file), row.stays);
    else
      EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(contentOf(installed(QStringLiteral("Backup/")) + QLatin1String(row.file)), row.saved);
  }
}

// The copy page's seam as the main window fills it, with a transfer that records what it is asked.
class CopyPageSteps : public CopySteps {
 protected:
  void SetUp() override {
    CopySteps::SetUp();
    earlierInstallation();
    page = std::make_unique<TCopyFileDLg>(nullptr);
    page->HasPreviousInstallation = true;
    transfer.ExportTables = [this](const QString& projectFile, const TUserTableProgress& progress) {
      calls << QStringLiteral("export ") + projectFile;
      progress(100, QStringLiteral("Table"), 200);
      if (exportFails) throw std::runtime_error("export failed");
      return exportFolder;
    };
    transfer.ImportTables = [this](const QString& projectFile, const QString& folder, const TUserTableProgress&) {
      calls << QStringLiteral("import ") + projectFile + QLatin1Char(' ') + folder;
    };
    service.Remove = [this](const QString& folder) { calls << QStringLiteral("stop ") + folder; };
    service.Update = [this](const QString& folder) { calls << QStringLiteral("update ") + folder; };
  }
  void TearDown() override {
    page.reset();
    CopySteps::TearDown();
  }
  TCopySurroundingSteps steps() { return PlainCopyPageSteps(transfer, service, [] { return kDay; }); }

  std::unique_ptr<TCopyFileDLg> page;
  TUserTableTransfer transfer;
  TH2ServiceSteps service;
  QString exportFolder = QStringLiteral("/tmp/export");
  bool exportFails = false;
  QStringList calls;
};

TEST_F(CopyPageSteps, AnUpdateSavesTheProjectAndTheUserTablesAndImportsThemAfterTheCopy) {
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*page);
  EXPECT_EQ(contentOf(ProjectBackupFile(instDir, kDay)), kProject);
  EXPECT_EQ(page->UserTableFolder, exportFolder);
  // The old catalogue data goes once the export is complete.
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DATA/QXData.mv.db"))));
  run.AfterCopy(*page);
  const QString project = installed(QStringLiteral("Orl.vqk"));
  EXPECT_EQ(calls, QStringList({QStringLiteral("export ") + project, QStringLiteral("import ") + project + QLatin1Char(' ') + exportFolder}));
}

TEST_F(CopyPageSteps, NothingIsImportedAfterAnEmptyExportOrAnAbortAndAFailedExportKeepsTheOldData) {
  exportFolder.clear();
  TCopySurroundingSteps run = steps();
  run.BeforeCopy(*page);
  // An export that gives no folder is not complete: the old data stays.
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/QXData.mv.db"))), "old catalogue data");
  run.AfterCopy(*page);
  EXPECT_EQ(calls.filter(QStringLiteral("import")), QStringList());

  exportFolder = QStringLiteral("/tmp/export");
  calls.clear();
  run.BeforeCopy(*page);
  page->SetAbort(true);
  run.AfterCopy(*page);
  EXPECT_EQ(calls.filter(QStringLiteral("import")), QStringList());

  page->SetAbort(false);
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "old catalogue data");
  exportFails = true;
  EXPECT_THROW(run.BeforeCopy(*page), std::runtime_error);
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/QXData.mv.db"))), "old catalogue data");
}

TEST_F(CopyPageSteps, ANetworkUpdateStopsAndUpdatesTheH2ServiceAroundTheCopy) {
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2"));
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*page);
  run.AfterCopy(*page);
  EXPECT_EQ(calls.filter(QRegularExpression(QStringLiteral("^(stop|update) "))),
            QStringList({QStringLiteral("stop ") + instDir, QStringLiteral("update ") + instDir}));
  // Without steps of their own the page sets up the installation's service (with the test's
  // service manager, a fake).
  service = {};
  const TCopySurroundingSteps real = steps();
  real.BeforeCopy(*page);
  real.AfterCopy(*page);
  QString port;
  GetH2ServicePort(instDir, port);
  const QString name = QString::fromUtf16(kH2ServiceNamePrefix) + port;
  EXPECT_TRUE(IsWinServiceRunning(QString(), name));
  EXPECT_TRUE(QFileInfo::exists(platform::serviceUnitFile(name)));
  EXPECT_EQ(UninstallLogList(instDir, QStringLiteral("Error")), QStringList());
}

TEST_F(CopyPageSteps, ADraftdeskUpdateKeepsNoBackupAndCarriesNoTables) {
  page->IsDraftdesk = true;
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*page);
  run.AfterCopy(*page);
  EXPECT_FALSE(QFileInfo::exists(ProjectBackupFile(instDir, kDay)));
  EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
