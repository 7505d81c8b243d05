#include "installer/steps/inst_CopySteps.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfigExe.h"
#include "foundation/system/FileUtil.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_CdSetCopyRun.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_CopyRun.h"
#include "foundation/system/_4process.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceUser.h"

#include "tests/installer/base/InstallerFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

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
    state.InstallFolder = instDir;
    state.Kind = row.kind;
    state.HasPreviousInstallation = true;
    state.IsDraftdesk = row.draftdesk;
    const QString backup = BackupProjectFile(state, kDay);
    EXPECT_EQ(QFileInfo::exists(ProjectBackupFile(instDir, kDay)), row.backup);
    EXPECT_EQ(contentOf(backup), row.backup ? kProject : QByteArray("<unreadable>"));
  }
}

// A second run of the day, or the re-run of a killed one, finds the project already changed: the
// backup of the project from before the first run must stay.
TEST_F(CopySteps, AnExistingBackupIsNeverOverwrittenALaterOneGetsTheNextNumber) {
  earlierInstallation();
  writeFile(QStringLiteral("opt/Catalogue/Orl_20260309.~wk"), "the project before the first run");
  TCopyStepState state;
  state.InstallFolder = instDir;
  state.HasPreviousInstallation = true;
  EXPECT_EQ(BackupProjectFile(state, kDay), installed(QStringLiteral("Orl_20260309_2.~wk")));
  writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), "half adjusted");
  EXPECT_EQ(BackupProjectFile(state, kDay), installed(QStringLiteral("Orl_20260309_3.~wk")));
  EXPECT_EQ(contentOf(installed(QStringLiteral("Orl_20260309.~wk"))), "the project before the first run");
  EXPECT_EQ(contentOf(installed(QStringLiteral("Orl_20260309_2.~wk"))), kProject);
  EXPECT_EQ(contentOf(installed(QStringLiteral("Orl_20260309_3.~wk"))), "half adjusted");
  // A name that only a dangling link takes is not written through.
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/nowhere"), installed(QStringLiteral("Orl_20260309_4.~wk"))));
  EXPECT_EQ(BackupProjectFile(state, kDay), installed(QStringLiteral("Orl_20260309_5.~wk")));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/nowhere")));
}

TEST_F(CopySteps, WithoutAnEarlierInstallationTheFolderIsMadeAndNothingBackedUp) {
  TCopyStepState state;
  state.InstallFolder = instDir;
  EXPECT_TRUE(BackupProjectFile(state, kDay).isEmpty());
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
    AdjustInstalledProject(instDir, TCopyPageKind::Plain);
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
    EXPECT_FALSE(project.ReadBool(QStringLiteral("VIEWER\\CD-Start"), true));
    EXPECT_EQ(project.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Local"), QString()),
              installed(QString::fromLatin1(QByteArray(mode) == "2" ? "DATA" : "LOCAL")));
    // The price column's type is in the project whether or not the user tables are imported
    // afterwards (only their import wrote it before).
    EXPECT_EQ(project.ReadInteger(QStringLiteral("DATABASE\\TABLES\\PREISE\\Felder\\P_PREIS\\Typ"), 0), int(dtPreis));
  }
  // A missing project file is not made.
  QFile::remove(installed(QStringLiteral("Orl.vqk")));
  AdjustInstalledProject(instDir, TCopyPageKind::Plain);
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Orl.vqk"))));
}

TEST_F(CopySteps, TheCdSetPageMovesTheLocalUserDatabaseToLocalUnlessTheServerServesIt) {
  struct Row {
    const char* name;
    const char* mode;
    bool inLocal;
  };
  // In a network installation the server serves DATA: the user tables stay there, as in a plain
  // network installation.
  for (const Row& row : {Row{"full", "0", true}, Row{"network", "2", false}}) {
    SCOPED_TRACE(row.name);
    QDir(installed(QStringLiteral("LOCAL"))).removeRecursively();
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("ANY"), QString::fromLatin1(row.mode));
    writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), kProject);
    writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.mv.db"), "user rows");
    writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.lobs.db/1.db"), "user blob");
    writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "catalogue");
    AdjustInstalledProject(instDir, TCopyPageKind::CdSet);
    EXPECT_EQ(QFileInfo::exists(installed(QStringLiteral("LOCAL/QXLocal.mv.db"))), row.inLocal);
    if (row.inLocal) {
      EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/QXLocal.mv.db"))), "user rows");
      EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/QXLocal.lobs.db/1.db"))), "user blob");
    }
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("LOCAL/QXData.mv.db"))));
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
    EXPECT_EQ(project.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Local"), QString()),
              installed(QString::fromLatin1(row.inLocal ? "LOCAL" : "DATA")));
  }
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

  BackupFilesFromList(instDir, {newParts, newDone},
                      {installed(QStringLiteral("DATA/parts.csv")), installed(QStringLiteral("DATA/done.csv"))});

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

// The copy run's seam as the main window fills it, with a transfer that records what it is asked.
class CopyPageSteps : public CopySteps {
 protected:
  void SetUp() override {
    CopySteps::SetUp();
    earlierInstallation();
    copy = std::make_unique<TCopyRun>();
    copy->HasPreviousInstallation = true;
    // The steps work in the folder the run hands them, whatever the install parameters name.
    copy->InstallFolder = instDir;
    copy->InstallLog->Open(instDir + QStringLiteral("/Uninstall.log"), TInstallLog::TNewFileRoot::ConfigurationRoot);
    copy->StopRequested = [this] { return stopped; };
    SetInstallParam(QStringLiteral("INSTDIR"), root() + QStringLiteral("/opt/Elsewhere"), kZero);
    transfer.ExportTables = [this](const QString& projectFile, const TUserTableProgress& progress) {
      calls << QStringLiteral("export ") + projectFile;
      progress(100, QStringLiteral("Table"), 200);
      if (exportFails) throw std::runtime_error("export failed");
      return exportFolder;
    };
    transfer.ImportTables = [this](const QString& projectFile, const QString& folder, const TUserTableProgress&) {
      calls << QStringLiteral("import ") + projectFile + QLatin1Char(' ') + folder;
      if (importMakes) writeFile(QStringLiteral("opt/Catalogue/LOCAL/QXLocal.mv.db"), "user tables");
      return !importFails;
    };
    service.Remove = [this](const QString& folder) { calls << QStringLiteral("stop ") + folder; };
    service.Update = [this](const QString& folder) { calls << QStringLiteral("update ") + folder; };
    service.Start = [this](const QString& folder) { calls << QStringLiteral("start ") + folder; };
  }
  void TearDown() override {
    copy.reset();
    CopySteps::TearDown();
  }
  TCopySurroundingSteps steps() { return PlainCopyPageSteps(transfer, service, [] { return kDay; }); }

  std::unique_ptr<TCopyRun> copy;
  bool stopped = false;
  TUserTableTransfer transfer;
  TH2ServiceSteps service;
  QStringList logList(const QString& name) const { return testsupport::UninstallLogList(instDir, name); }

  QString exportFolder = QStringLiteral("/tmp/export");
  bool exportFails = false;
  bool importFails = false;
  bool importMakes = false;
  QStringList calls;
};

TEST_F(CopyPageSteps, AnUpdateSavesTheProjectAndTheUserTablesAndImportsThemAfterTheCopy) {
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  EXPECT_EQ(contentOf(ProjectBackupFile(instDir, kDay)), kProject);
  EXPECT_EQ(copy->UserTableFolder, exportFolder);
  // The old catalogue data goes once the export is complete.
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DATA/QXData.mv.db"))));
  run.AfterCopy(*copy);
  const QString project = installed(QStringLiteral("Orl.vqk"));
  EXPECT_EQ(calls, QStringList({QStringLiteral("export ") + project, QStringLiteral("import ") + project + QLatin1Char(' ') + exportFolder}));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/opt/Elsewhere")));
}

TEST_F(CopyPageSteps, NothingIsImportedAfterAnEmptyExportOrAnAbortAndAFailedExportKeepsTheOldData) {
  exportFolder.clear();
  TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  // An export that gives no folder is not complete: the old data stays, set aside.
  EXPECT_EQ(contentOf(installed(QStringLiteral("QXData_20260309/QXData.mv.db"))), "old catalogue data");
  run.AfterCopy(*copy);
  EXPECT_EQ(calls.filter(QStringLiteral("import")), QStringList());

  exportFolder = QStringLiteral("/tmp/export");
  calls.clear();
  run.BeforeCopy(*copy);
  stopped = true;
  run.AfterCopy(*copy);
  EXPECT_EQ(calls.filter(QStringLiteral("import")), QStringList());

  stopped = false;
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.mv.db"), "old catalogue data");
  exportFails = true;
  EXPECT_THROW(run.BeforeCopy(*copy), std::runtime_error);
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/QXData.mv.db"))), "old catalogue data");
}

// The earlier database whose tables could not be exported is kept, but not beside the new one:
// in a dated folder of the installation, named in the log's errors (the run has failed: the users'
// tables were not carried over) and in no uninstall record.
TEST_F(CopyPageSteps, AFailedExportSetsTheEarlierDatabaseAsideInADatedFolder) {
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.trace.db"), "old trace");
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXData.lobs.db/1.lob.db"), "old lob");
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.mv.db"), "user tables");
  writeFile(QStringLiteral("opt/Catalogue/DATA/parts.csv"), "catalogue file");
  // A kept database of the day is there already: the next one gets a number.
  writeFile(QStringLiteral("opt/Catalogue/QXData_20260309/QXData.mv.db"), "kept before");
  exportFolder.clear();
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  const QString kept = installed(QStringLiteral("QXData_20260309_2"));
  EXPECT_EQ(contentOf(kept + QStringLiteral("/QXData.mv.db")), "old catalogue data");
  EXPECT_EQ(contentOf(kept + QStringLiteral("/QXData.trace.db")), "old trace");
  EXPECT_EQ(contentOf(kept + QStringLiteral("/QXData.lobs.db/1.lob.db")), "old lob");
  EXPECT_EQ(contentOf(installed(QStringLiteral("QXData_20260309/QXData.mv.db"))), "kept before");
  QStringList data = QDir(installed(QStringLiteral("DATA"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  data.sort();
  EXPECT_EQ(data, QStringList({QStringLiteral("QXLocal.mv.db"), QStringLiteral("parts.csv")}));
  run.AfterCopy(*copy);
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList{kept});
  EXPECT_EQ(logList(QStringLiteral("Errortext")).size(), 1);
  for (const QString& file : logList(QStringLiteral("Files"))) EXPECT_FALSE(file.startsWith(kept)) << file.toStdString();
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
}

// What the run makes besides the copy, the user tables' database of an installation that had
// none, is recorded for the uninstall; what was there before is the user's and is not.
TEST_F(CopyPageSteps, DatabaseFilesTheRunMakesAreRecordedForTheUninstall) {
  writeFile(QStringLiteral("opt/Catalogue/LOCAL/QXLocal.trace.db"), "there before");
  importMakes = true;
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  run.AfterCopy(*copy);
  EXPECT_EQ(logList(QStringLiteral("Files")), QStringList{installed(QStringLiteral("LOCAL/QXLocal.mv.db"))});
  // A run that makes nothing new records nothing twice.
  run.BeforeCopy(*copy);
  run.AfterCopy(*copy);
  EXPECT_EQ(logList(QStringLiteral("Files")), QStringList{installed(QStringLiteral("LOCAL/QXLocal.mv.db"))});
}

TEST_F(CopyPageSteps, AFailedImportIsAFailureOfTheRunAndNamesTheExportThatStays) {
  importFails = true;
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  run.AfterCopy(*copy);
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList{exportFolder});
  EXPECT_EQ(logList(QStringLiteral("Errortext")).size(), 1);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
}

// The CD-set page puts the set's local database (unpacked into DATA) into LOCAL, where the user's
// tables live. Over an earlier installation whose tables were not exported the user's own
// database there is all that holds them: it is kept.
TEST_F(CopyPageSteps, TheCdSetPageReplacesTheUsersLocalDatabaseOnlyWhenItsTablesWereExported) {
  struct Row {
    const char* name;
    bool exported;
    bool userDatabase;
    const char* local;
  };
  const Row rows[] = {
      {"export failed", false, true, "user tables"},
      {"export complete, the import fills the set's database", true, true, "delivered"},
      {"no local database of the user's", false, false, "delivered"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    earlierInstallation();
    QDir(installed(QStringLiteral("LOCAL"))).removeRecursively();
    if (row.userDatabase) writeFile(QStringLiteral("opt/Catalogue/LOCAL/QXLocal.mv.db"), "user tables");
    // What the set unpacked.
    writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.mv.db"), "delivered");
    exportFolder = row.exported ? QStringLiteral("/tmp/export") : QString();
    calls.clear();
    const TCopySurroundingSteps run = CdSetCopyPageSteps(transfer, [] { return kDay; });
    run.BeforeCopy(*copy);
    run.AfterCopy(*copy);
    EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/QXLocal.mv.db"))), row.local);
    EXPECT_EQ(calls.filter(QStringLiteral("import")).size(), row.exported ? 1 : 0);
  }
}

// The service stops before the export (no workstation holds or changes the users' tables while
// they are read) and starts once they are imported.
TEST_F(CopyPageSteps, ANetworkUpdateStopsTheH2ServiceBeforeTheExportAndStartsItAfterTheImport) {
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2"));
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  run.AfterCopy(*copy);
  const QString project = installed(QStringLiteral("Orl.vqk"));
  EXPECT_EQ(calls, QStringList({QStringLiteral("stop ") + instDir, QStringLiteral("export ") + project, QStringLiteral("update ") + instDir,
                                QStringLiteral("import ") + project + u' ' + exportFolder, QStringLiteral("start ") + instDir}));
  // Without steps of their own the run sets up the installation's service (with the test's
  // service manager, a fake). What the copy put into the served folder as root goes to the
  // service's user before the import, which is done as that user.
  service = {};
  writeFile(QStringLiteral("opt/Catalogue/DATA/QXLocal.mv.db"), "user tables");
  const TCopySurroundingSteps real = steps();
  real.BeforeCopy(*copy);
  real.AfterCopy(*copy);
  QString port;
  GetH2ServicePort(instDir, port);
  const QString name = QString::fromUtf16(kH2ServiceNamePrefix) + port;
  EXPECT_TRUE(IsWinServiceRunning(QString(), name));
  EXPECT_TRUE(QFileInfo::exists(platform::serviceUnitFile(name)));
  EXPECT_EQ(UninstallLogList(instDir, QStringLiteral("Error")), QStringList());
  const auto ids = platform::systemUserIds(QString::fromUtf16(kH2ServiceUser));
  ASSERT_TRUE(ids) << ids.error().description().toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(installed(QStringLiteral("DATA/QXLocal.mv.db"))).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, ids->uid);
}

TEST_F(CopyPageSteps, ADraftdeskUpdateKeepsNoBackupAndCarriesNoTables) {
  copy->IsDraftdesk = true;
  const TCopySurroundingSteps run = steps();
  run.BeforeCopy(*copy);
  run.AfterCopy(*copy);
  EXPECT_FALSE(QFileInfo::exists(ProjectBackupFile(instDir, kDay)));
  EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
