/*
 * Tests for the CD-set copy page. Each test spreads a spanned archive over disc folders with
 * writeSet, builds the page through makePage on a host that counts the success and failure page
 * lists it is asked for, and calls StartCdSetCopy. It then checks the install folder's tree, the
 * uninstall log's lists, the install error flag and the scripted dialogs' questions. SetUp
 * registers the forms before the page's file dialog is used, and TearDown releases the host before
 * FinalizeVQForms and the base fixture's teardown. The shown flag chooses between the wizard's
 * page and the unattended one, which has nobody to ask for a missing disc.
 */
#include "installer/pages/inst_CdSatzCopyFileDlg.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQProgress.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/steps/CopyRunFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::CdSetTest;
using testsupport::TestZipEntry;

// A main window that lends a page host and the configuration, and records the page lists asked for.
class CdSetHost : public TInstBaseForm {
 public:
  // The configuration is the fixture's own; the host only points at it, so it outlives the host,
  // which TearDown releases first.
  explicit CdSetHost(TOrlConfig* configuration) : TInstBaseForm(nullptr), pageHost(new QWidget(this)), config(configuration) {}
  TOrlConfig* GetConfig() override { return config; }
  // Each request is counted, so a test can check that the page asked for exactly one of the two
  // lists.
  void BuildSuccessPageList() override { ++successLists; }
  void BuildFailurePageList(bool /*skipAfterCopy*/) override { ++failureLists; }
  QWidget* pageHost;
  TOrlConfig* config;
  int successLists = 0;
  int failureLists = 0;
};

using testsupport::PatternBytes;

class CdSetPage : public CdSetTest {
 protected:
  void SetUp() override {
    CdSetTest::SetUp();
    // The file dialog needs the application recorded, as the program's start-up does.
    InitializeVQForms();
  }
  void TearDown() override {
    host.reset();
    FinalizeVQForms();
    CdSetTest::TearDown();
  }

  // The page as the wizard shows it, or (shown false) as the unattended run drives it.
  TCDCopyFileDLg* makePage(bool shown, QStringList mountRoots = {}) {
    // A fresh host on each call; resetting the pointer releases an earlier host.
    host = std::make_unique<CdSetHost>(&config);
    auto* page = new TCDCopyFileDLg(host.get());
    page->SetHost(host.get());
    // Left unshown, the page gets a run with nobody to ask, as the unattended test needs.
    if (shown) page->ShowInHost(host->pageHost);
    // The later discs are searched only under the roots the test gives, and under none by default.
    page->MountRoots = [mountRoots] { return mountRoots; };
    return page;
  }

  std::unique_ptr<CdSetHost> host;
};

TEST_F(CdSetPage, UnpacksTheSetRedirectsPricesSkipsListedFilesAndLockFilesAndJoinsParts) {
  // The listed name differs from the entry DATA/skipped.txt in case and separator, yet the file is
  // still left out of the tree below.
  SetInstallParam(QStringLiteral("NOCOPYLIST"), QStringLiteral("DATA\\SKIPPED.TXT"), QString());
  const QByteArray partOne = PatternBytes(30000, 1);
  const QByteArray partTwo = PatternBytes(20000, 2);
  // The two big000 parts are joined into DATA\big.db as the Files2GB list names it; the lock file
  // is never written.
  writeSet({{"Orl.vqk", "<KORVANE/>"},
            {"DATA/catalogue.dat", PatternBytes(60000, 3)},
            {"DATA/PREISE/prices.txt", "prices"},
            {"DATA/preise.txt", "not redirected"},
            {"DATA/skipped.txt", "skipped"},
            {"DATA/QXData.h2lck", "lock"},
            {"DATA/big000.001", partOne, false},
            {"DATA/big000.002", partTwo, false}},
           {disc(1), disc(2), disc(3)}, "<Files2GB Count=\"1\"><File0>s\\DATA\\big.db</File0></Files2GB>");
  TCDCopyFileDLg* page = makePage(true);
  // The steps around the copy run as on the plain page: before and after the unpacking.
  QStringList steps;
  page->Steps.BeforeCopy = [&](TCopyRun&) { steps << QStringLiteral("before") << QString::number(QFileInfo::exists(inst("Orl.vqk"))); };
  page->Steps.AfterCopy = [&](TCopyRun&) { steps << QStringLiteral("after") << QString::number(QFileInfo::exists(inst("Orl.vqk"))); };
  page->StartCdSetCopy(0);
  // Orl.vqk is absent when BeforeCopy runs and present when AfterCopy runs, so the two steps
  // bracket the unpacking.
  EXPECT_EQ(steps, QStringList({"before", "0", "after", "1"}));
  // Files under DATA/PREISE land in LOCAL, while DATA/preise.txt stays where it is; the parts, the
  // lock file and the skipped file are all absent.
  EXPECT_EQ(tree(instDir), QStringList({"DATA/big.db", "DATA/catalogue.dat", "DATA/preise.txt", "LOCAL/prices.txt",
                                        "Orl.vqk", "Uninstall.log"}));
  // The joined file is part one followed by part two: 30000 plus 20000 bytes.
  EXPECT_EQ(contentOf(inst("DATA/big.db")), partOne + partTwo);
  EXPECT_EQ(contentOf(inst("DATA/catalogue.dat")), PatternBytes(60000, 3));
  EXPECT_EQ(contentOf(inst("LOCAL/prices.txt")), "prices");
  // The log names the joined file, never its parts nor the skipped files.
  QStringList files = logList("Files");
  // Sorted first, so the check does not rest on the order in which the files were logged.
  files.sort();
  EXPECT_EQ(files, QStringList({inst("DATA/big.db"), inst("DATA/catalogue.dat"), inst("DATA/preise.txt"), inst("LOCAL/prices.txt"),
                                inst("Orl.vqk")}));
  EXPECT_TRUE(logList("Error").isEmpty()) << logList("Errortext").join(u'|').toStdString();
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
  EXPECT_EQ(host->successLists, 1);
  EXPECT_EQ(host->failureLists, 0);
  // Discs beside the first were found without a question.
  EXPECT_TRUE(dialogs.fileRequests().isEmpty());
}

// The three scripted answers are used in order: disc 3's volume offered for disc 2, then a copy of
// disc 2's volume with no CdInfo.txt beside it, then disc 2's own marker.
TEST_F(CdSetPage, AWrongDiscOrOneWithoutMarkerIsNeverTakenTheRightOneIs) {
  const QList<TestZipEntry> entries = {{"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}};
  // Disc 2 lies nowhere the page looks by itself; disc 3 is mounted on a mount root.
  const QString disc2 = root() + QStringLiteral("/elsewhere/second");
  const QString disc3 = root() + QStringLiteral("/mounts/third");
  writeSet(entries, {disc(1), disc2, disc3});
  // A copy of disc 2's volume without a marker, and disc 3 offered for disc 2.
  writeFile(QStringLiteral("nomarker/ZMB.002"), contentOf(disc2 + QStringLiteral("/ZMB.002")));
  dialogs.answerNextFile(disc3 + QStringLiteral("/ZMB.003"));
  dialogs.answerNextFile(root() + QStringLiteral("/nomarker/ZMB.002"));
  dialogs.answerNextFile(disc2 + QStringLiteral("/CdInfo.txt"));
  TCDCopyFileDLg* page = makePage(true, {root() + QStringLiteral("/mounts")});
  page->StartCdSetCopy(0);
  // Three questions and no answer left over: the first two answers are refused, the third is
  // taken, and disc 3 is found under the mount root without a question.
  ASSERT_EQ(dialogs.fileRequests().size(), 3);
  EXPECT_TRUE(dialogs.fileRequests().first().title.contains(QLatin1String("2"))) << dialogs.fileRequests().first().title.toStdString();
  // The question opens in the first disc's folder.
  EXPECT_EQ(dialogs.fileRequests().first().initialFolder, disc(1));
  EXPECT_EQ(dialogs.unusedAnswers(), 0);
  EXPECT_TRUE(dialogs.messageTexts().join(u'|').contains(QLatin1String("CD 2"))) << dialogs.messageTexts().join(u'|').toStdString();
  EXPECT_EQ(contentOf(inst("DATA/b.bin")), PatternBytes(30000, 5));
  EXPECT_EQ(host->successLists, 1);
}

TEST_F(CdSetPage, CancellingTheDiscQuestionGivesOneErrorAndTheFailureList) {
  writeSet({{"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}},
           {disc(1), root() + QStringLiteral("/elsewhere/2"), root() + QStringLiteral("/elsewhere/3")});
  // An empty answer is the user cancelling the question.
  dialogs.answerNextFile(std::nullopt);
  TCDCopyFileDLg* page = makePage(true);
  page->StartCdSetCopy(0);
  EXPECT_TRUE(page->Aborted());
  EXPECT_EQ(logList("Error").size(), 1) << logList("Error").join(u'|').toStdString();
  // The log keeps the untranslated "!!" key of the text.
  EXPECT_EQ(logList("Errortext"), QStringList(QStringLiteral("!!Abbruch durch Benutzer!")));
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->successLists, 0);
  // Nothing half-written stays behind.
  for (const QString& file : tree(instDir)) EXPECT_FALSE(file.contains(QLatin1String(".copy."))) << file.toStdString();
}

// A page the wizard does not show hands its run nobody to ask: a missing disc fails the run.
TEST_F(CdSetPage, UnattendedAMissingDiscFailsTheRunWithoutAQuestion) {
  writeSet({{"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}},
           {disc(1), root() + QStringLiteral("/elsewhere/2"), root() + QStringLiteral("/elsewhere/3")});
  // Unshown page: with nobody to ask, the missing disc 2 ends the run.
  TCDCopyFileDLg* page = makePage(false);
  page->StartCdSetCopy(0);
  EXPECT_TRUE(dialogs.fileRequests().isEmpty());
  EXPECT_TRUE(page->Aborted());
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  ASSERT_EQ(logList("Errortext").size(), 1);
  // The single error text names the missing disc.
  EXPECT_TRUE(logList("Errortext").first().contains(QLatin1String("2"))) << logList("Errortext").first().toStdString();
}

TEST_F(CdSetPage, HostileNamesAndAMissingPartAreErrorsAndNothingLandsOutside) {
  TestZipEntry damagedPart{"DATA/big000.002", PatternBytes(20000, 2), false};
  // A wrong checksum spoils the second part, so the join of big.db fails as well.
  damagedPart.crc = 1;
  writeSet({{"../escaped.txt", "out"},
            {"/tmp/absolute.txt", "out"},
            {"DATA/ok.txt", "ok"},
            {"DATA/big000.001", PatternBytes(30000, 1), false},
            damagedPart},
           {disc(1), disc(2), disc(3)},
           "<Files2GB Count=\"2\"><File0>s\\DATA\\big.db</File0><File1>s\\..\\..\\outside.db</File1></Files2GB>");
  TCDCopyFileDLg* page = makePage(true);
  page->StartCdSetCopy(0);
  EXPECT_EQ(tree(instDir), QStringList({"DATA/ok.txt", "Uninstall.log"}));
  // Under opt only the install folder's own two files exist; the joined file aimed outside was
  // never written.
  EXPECT_EQ(tree(root() + QStringLiteral("/opt")), QStringList({"PREISEKATALOG/DATA/ok.txt", "PREISEKATALOG/Uninstall.log"}));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/escaped.txt")));
  const QString errors = logList("Error").join(u'|');
  // Each refused entry, the damaged part, and both join targets are named in the Error list.
  for (const char* refused : {"../escaped.txt", "/tmp/absolute.txt", "big000.002", "big.db", "outside.db"})
    EXPECT_TRUE(errors.contains(QLatin1String(refused))) << refused << " in " << errors.toStdString();
  // Every error has its text, one for one.
  EXPECT_EQ(logList("Error").size(), logList("Errortext").size());
  EXPECT_EQ(logList("Files"), QStringList(inst("DATA/ok.txt")));
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(host->failureLists, 1);
}

}  // namespace
