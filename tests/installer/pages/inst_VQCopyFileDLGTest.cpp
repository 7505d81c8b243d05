#include "installer/pages/inst_VQCopyFileDLG.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/ui/VQProgress.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/steps/CopyRunFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

using testsupport::InstallerTest;

// A main window that lends a page host and records which page list the copy asks for.
class ListRecordingHost : public TInstBaseForm {
 public:
  ListRecordingHost() : TInstBaseForm(nullptr), pageHost(new QWidget(this)) {}
  int GetExportKind() override { return exportKind; }
  int exportKind = 0;
  QWidget* pageHost;
  void BuildSuccessPageList() override { ++successLists; }
  void BuildFailurePageList(bool skipAfterCopy) override {
    ++failureLists;
    afterCopySkipped = skipAfterCopy;
  }
  int successLists = 0;
  int failureLists = 0;
  bool afterCopySkipped = false;
};

class CopyPage : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    setRunParams(root() + QStringLiteral("/opt/Katalog"));
  }
  // A full installation into the folder, with empty exclusion lists.
  void setRunParams(const QString& folder) {
    instDir = folder;
    testsupport::SetFullInstallParams(instDir);
  }
  // The page in a wizard whose host records the page lists; shown, as the wizard shows it.
  TCopyFileDLg* makeShownPage(int exportKind = 0) {
    listHost = std::make_unique<ListRecordingHost>();
    listHost->exportKind = exportKind;
    auto* page = new TCopyFileDLg(listHost.get());
    page->SetHost(listHost.get());
    page->ShowInHost(listHost->pageHost);
    page->Steps.AfterCopy = [this](TCopyRun&) { ++afterCopyRuns; };
    return page;
  }
  void TearDown() override {
    listHost.reset();
    InstallerTest::TearDown();
  }
  QStringList logList(const char* name) {
    return testsupport::UninstallLogList(instDir, QLatin1String(name));
  }
  void setParam(const char* name, const QString& value, const QString& flag = QString()) {
    SetInstallParam(QLatin1String(name), value, flag);
  }
  QString inst(const char* relative) { return instDir + QLatin1Char('/') + QLatin1String(relative); }

  QString instDir;
  std::unique_ptr<ListRecordingHost> listHost;
  int afterCopyRuns = 0;
};

TEST_F(CopyPage, CopiesRecordsAndSwitchesToTheSuccessList) {
  writeFile(QStringLiteral("medium/Orl.exe"), "program");
  writeFile(QStringLiteral("medium/Doku/same.pdf"), "same");
  writeFile(QStringLiteral("medium/INSTALL.CFG"), "installer's own");
  setParam("NOCOPYLIST", QStringLiteral("INSTALL.CFG"));
  // An up-to-date document in the installation: recorded, not copied again.
  const QString same = writeFile(QStringLiteral("opt/Katalog/Doku/same.pdf"), "same");
  {
    QFile file(same);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.setFileTime(QFileInfo(medium + QStringLiteral("/Doku/same.pdf")).lastModified(), QFileDevice::FileModificationTime);
  }
  const qint64 sameInode = QFileInfo(same).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
  ::chmod(qPrintable(medium + QStringLiteral("/Orl.exe")), 0555);  // a medium's read-only mode

  TCopyFileDLg* page = makeShownPage();
  page->StartCopy(0);

  EXPECT_EQ(contentOf(inst("Orl.exe")), "program");
  // 0755: writable for its owner, never wider than the source's 0555.
  EXPECT_EQ(QFileInfo(inst("Orl.exe")).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::ExeOther);
  EXPECT_EQ(QFileInfo(inst("Orl.exe")).lastModified(), QFileInfo(medium + QStringLiteral("/Orl.exe")).lastModified());
  EXPECT_FALSE(QFile::exists(inst("INSTALL.CFG")));
  EXPECT_EQ(QFileInfo(same).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch(), sameInode);
  EXPECT_EQ(logList("Files"), QStringList({inst("Orl.exe"), inst("Doku/same.pdf")}));
  EXPECT_TRUE(logList("Error").isEmpty());
  QFile log(inst("Uninstall.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readLine().trimmed(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_EQ(listHost->successLists, 1);
  EXPECT_EQ(listHost->failureLists, 0);
  EXPECT_EQ(afterCopyRuns, 1);
  page->StartCopy(0);  // a second start message does nothing
  EXPECT_EQ(listHost->successLists, 1);
}

// The page hands the run the installation folder of the parameters and its host's export kind:
// a tablet's image cache lands in the installation.
TEST_F(CopyPage, TheRunGetsTheFolderAndTheExportKindOfThePage) {
  writeFile(QStringLiteral("medium/imageCache/a.png"), "cache");
  TCopyFileDLg* page = makeShownPage(3);
  page->StartCopy(0);
  EXPECT_EQ(page->CopyRun().InstallFolder, instDir);
  EXPECT_EQ(contentOf(inst("imageCache/a.png")), "cache");
  EXPECT_EQ(listHost->successLists, 1);
}

// A failure of the run leads to the failure list with its after-copy step; a run that installed
// nothing leads to it without that step, and without its own steps after the copy.
TEST_F(CopyPage, FailuresLeadToTheFailureList) {
  struct Case {
    const char* name;
    const char* folder;
    bool nothingCopied;
  };
  writeFile(QStringLiteral("medium/Orl.exe"), "program");
  writeFile(QStringLiteral("medium/Orl.vqk"), "new");
  for (const Case c : {Case{"one file failed", "opt/one", false}, Case{"every file failed", "opt/every", true}}) {
    SCOPED_TRACE(c.name);
    setRunParams(root() + QLatin1Char('/') + QLatin1String(c.folder));
    ::chmod(qPrintable(writeFile(QLatin1String(c.folder) + QStringLiteral("/Orl.vqk"), "old")), 0444);
    if (c.nothingCopied) makeDir(QLatin1String(c.folder) + QStringLiteral("/Orl.exe"));
    afterCopyRuns = 0;
    TCopyFileDLg* page = makeShownPage();
    page->StartCopy(0);
    EXPECT_EQ(page->CopyRun().NothingCopied, c.nothingCopied);
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    EXPECT_EQ(listHost->failureLists, 1);
    EXPECT_EQ(listHost->successLists, 0);
    EXPECT_EQ(listHost->afterCopySkipped, c.nothingCopied);
    EXPECT_EQ(afterCopyRuns, c.nothingCopied ? 0 : 1);
  }
}

TEST_F(CopyPage, AnAbortIsRecordedAndEndsTheRunOnTheFailureList) {
  for (int n = 0; n < 5; ++n) writeFile(QStringLiteral("medium/f%1.txt").arg(n), "x");
  TCopyFileDLg* page = makeShownPage();
  // The Abort button is pressed while the second file is being copied.
  QObject::connect(page->Bar2, &QProgressBar::valueChanged, page, [page](int value) {
    if (value == 2) page->SetAbort(true);
  });
  page->StartCopy(0);
  EXPECT_EQ(logList("Files"), QStringList({inst("f0.txt"), inst("f1.txt")}));
  // The blank entry (the store keeps it without its blank) keeps "Error" parallel to "Errortext".
  ASSERT_EQ(logList("Error").size(), 1);
  EXPECT_TRUE(logList("Error").first().trimmed().isEmpty());
  EXPECT_EQ(logList("Errortext"), QStringList(QStringLiteral("!!Abbruch durch Benutzer!")));
  EXPECT_FALSE(QFile::exists(inst("f2.txt")));
  EXPECT_EQ(listHost->failureLists, 1);  // built once, by the abort
  EXPECT_EQ(listHost->successLists, 0);
  EXPECT_EQ(afterCopyRuns, 0);  // no follow-up steps after an abort
}

}  // namespace
