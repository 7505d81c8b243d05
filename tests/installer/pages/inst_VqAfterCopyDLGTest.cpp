/*
 * Exercises the page that runs the after-copy step through its window messages. The fixture
 * installs a small program folder with a project file and sets the install parameters the step
 * reads. makeAfterCopyPage builds each page under a ConfigHost that records navigation button
 * states. The tests check that the start-work message runs the step once per page, that preparing
 * a run from the medium writes a per-user file under the home folder, and that a missing project
 * file is reported rather than recreated.
 */
#include "installer/pages/inst_VqAfterCopyDLG.h"

#include "foundation/base/WindowMessage.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/steps/inst_VqAfterCopy.h"

#include "tests/installer/pages/PageFixture.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::PageTest;
using testsupport::ConfigHost;

class AfterCopyPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    openConfig("<INSTALL/>");
    // Install folder under the test root, holding the program and a minimal project file for the
    // step to find.
    instDir = makeDir(QStringLiteral("opt/Katalog"));
    writeFile(QStringLiteral("opt/Katalog/Orl.exe"), "program");
    writeFile(QStringLiteral("opt/Katalog/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"/>");
    setParam("INSTDIR", instDir);
    setParam("SELECTMODE", QStringLiteral("VOLL"), QStringLiteral("0"));
    setParam("INSTSPRACHE", QStringLiteral("DE"));
    setParam("INSTVIEWERSPRACHE", QStringLiteral("DE"));
    setParam("PRGLINKNAME", QStringLiteral("Teilekatalog"));
    setParam("ALLUSERS", QString(), QStringLiteral("0"));
  }
  // Each call makes a new host and releases the previous one, so a test builds a single page. The
  // page gets the host both as its parent and through SetHost.
  TInstAfterCopyDlg* makeAfterCopyPage() {
    host = std::make_unique<ConfigHost>(&config);
    auto* page = new TInstAfterCopyDlg(host.get());
    page->SetHost(host.get());
    return page;
  }
  QString instDir;
};

TEST_F(AfterCopyPage, ItsWorkMessageRunsTheStepOnceAndOffersProceed) {
  auto* page = makeAfterCopyPage();
  EXPECT_FALSE(page->Started());
  SendWindowMessage(page, WM_INST_STARTWORK);
  EXPECT_TRUE(page->Started());
  const QString link = home() + QStringLiteral("/.local/share/applications/QUORVEX/Teilekatalog.desktop");
  EXPECT_TRUE(QFileInfo::exists(link));
  // The step also records button 11 as disabled.
  EXPECT_TRUE(host->navStates.contains(std::make_pair(11, false)));
  // Laid out again (Back, then Next), the page does not run the step again.
  QFile::remove(link);
  // LayoutPage is what Back then Next triggers; the started state must survive it.
  page->LayoutPage();
  SendWindowMessage(page, WM_INST_STARTWORK);
  // The link removed above is not recreated, which shows the step did not run a second time.
  EXPECT_FALSE(QFileInfo::exists(link));
}

TEST_F(AfterCopyPage, PreparingTheStartFromTheMediumMakesThePerUserFile) {
  writeFile(QStringLiteral("medium/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"/>");
  auto* page = makeAfterCopyPage();
  SendWindowMessage(page, WM_INST_PREPARE_RUN_FROM_MEDIUM);
  // Preparing the start from the medium does not count as running the step.
  EXPECT_FALSE(page->Started());
  // The per-user file may sit in any folder below home, so the search is recursive.
  QDirIterator files(home(), {QStringLiteral("UlxUser.cfg")}, QDir::Files, QDirIterator::Subdirectories);
  EXPECT_TRUE(files.hasNext());
}

}  // namespace

namespace {

TEST_F(AfterCopyPage, AProjectFileThatCannotBeOpenedIsToldAndStaysInThePage) {
  QFile::remove(instDir + QStringLiteral("/Orl.vqk"));
  auto* page = makeAfterCopyPage();
  SendWindowMessage(page, WM_INST_STARTWORK);
  // The page still counts as started when the step cannot open the project file.
  EXPECT_TRUE(page->Started());
  // No project file is made in its place.
  EXPECT_FALSE(QFileInfo::exists(instDir + QStringLiteral("/Orl.vqk")));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messageTexts().first().contains(QStringLiteral("Orl.vqk"))) << qPrintable(dialogs.messageTexts().first());
}

}  // namespace
