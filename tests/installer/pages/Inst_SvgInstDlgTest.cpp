/*
 * Checks the page that makes sure an SVG control can be created and repairs it when it cannot. The
 * page asks its TSvgViewerSystem for the control. If that fails and a library path is known, it
 * registers the library by folder and file name. Otherwise it runs an installer found under
 * INSTDIR/ACROBAT, the one for INSTSPRACHE first and the English one after it, skipping files
 * another user owns or may change. Labels report the outcome, and failures go as paired rows into
 * the Error and Errortext lists of the uninstall log, behind the rows already there.
 */
#include "installer/pages/Inst_SvgInstDlg.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/system/_4Files.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/pages/PageFixture.h"
#include "tests/support/CapturedWarnings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for a machine where the control is missing or only unregistered (no such machine
// exists here: Qt draws SVG itself). The control works once its library is registered or once the
// installer ran, as the test chooses.
class FakeSvgSystem : public TSvgViewerSystem {
 public:
  // Each call is counted. The result is whatever works holds, and RegisterLibrary or RunInstaller
  // set it to true when the matching repair flag is on.
  bool CreateControl() override {
    ++creates;
    return works;
  }
  QString ControlLibraryPath() override { return libraryPath; }
  void RegisterLibrary(const QString& folder, const QString& fileName) override {
    registrations << folder + u'|' + fileName;
    if (registeringRepairs) works = true;
  }
  void RunInstaller(const QString& path) override {
    installers << path;
    if (installerRepairs) works = true;
    // Runs after the repair flag was applied, so a test can act while the installer is still
    // running from the page's point of view.
    if (whileRunning) whileRunning();
  }

  bool works = false;
  bool registeringRepairs = false;
  bool installerRepairs = false;
  std::function<void()> whileRunning;
  QString libraryPath;
  int creates = 0;
  QStringList registrations;
  QStringList installers;
};

class SvgPage : public testsupport::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Initialize_4Files();
    instDir = makeDir(QStringLiteral("inst"));
    setParam("INSTDIR", instDir, QStringLiteral("0"));
    setParam("INSTSPRACHE", QStringLiteral("DE"));
    setParam("INSTERROR", QString(), QStringLiteral("0"));
    // A CD set's installer folder lies below INSTDIR, where the test can put it.
    setParam("CDSATZ", QString(), QStringLiteral("1"));
    page = makePage<TInstSVGDlg>();
  }
  // Hands a new system to the page, which owns it from then on. The returned reference lets the
  // test set flags and read the recorded calls, and must be taken again after makePage builds a
  // new page.
  FakeSvgSystem& fake() {
    auto owned = std::make_unique<FakeSvgSystem>();
    FakeSvgSystem& system = *owned;
    page->SetSystem(std::move(owned));
    return system;
  }
  // Reads one named list from the uninstall log in instDir.
  QStringList logList(const char* name) { return testsupport::UninstallLogList(instDir, QLatin1String(name)); }
  bool shown(const QLabel* label) const { return !label->isHidden(); }

  QString instDir;
  TInstSVGDlg* page = nullptr;
};

TEST_F(SvgPage, HereTheViewerIsPresentAndNothingIsStarted) {
  TSvgViewerSystem real;
  // Here the real system creates the control and knows no library path.
  EXPECT_TRUE(real.CreateControl());
  EXPECT_EQ(real.ControlLibraryPath(), QString());

  page->EnterPage();
  page->LayoutPage();
  // The check runs from a posted event, so the events are delivered before its results are read.
  QCoreApplication::sendPostedEvents(page);
  EXPECT_TRUE(page->Started());
  EXPECT_FALSE(page->InstallerRan());
  EXPECT_TRUE(page->LastInstaller().isEmpty());
  EXPECT_TRUE(shown(page->lblnoinst));
  EXPECT_FALSE(shown(page->lblerr));
  EXPECT_FALSE(shown(page->Lblok));
  EXPECT_FALSE(shown(page->lblWait));
  EXPECT_TRUE(shown(page->lblText3));
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  EXPECT_TRUE(logList("Errortext").isEmpty());
  // Proceed and Cancel are on at the end.
  ASSERT_GE(host->navStates.size(), 2);
  EXPECT_EQ(host->navStates.at(host->navStates.size() - 2).first, 1);
  EXPECT_EQ(host->navStates.last().first, 2);

  // The check runs once per program run.
  page->LayoutPage();
  QCoreApplication::sendPostedEvents(page);
  EXPECT_TRUE(page->Started());
}

TEST_F(SvgPage, AnUnregisteredControlIsRegisteredAgainWithoutRunningAnInstaller) {
  FakeSvgSystem& system = fake();
  // The library path is split at its last slash, so the expected registration is the folder, a
  // bar, then NPSVG3.dll. Registering alone repairs the control, so the installer lying ready is
  // never started.
  system.libraryPath = instDir + QStringLiteral("/Adobe/SVG Viewer 3.0/NPSVG3.dll");
  system.registeringRepairs = true;
  writeFile(QStringLiteral("inst/ACROBAT/de_SVGView.exe"), "MZ");
  page->CheckAndInstall();
  EXPECT_EQ(system.registrations, QStringList{instDir + QStringLiteral("/Adobe/SVG Viewer 3.0|NPSVG3.dll")});
  EXPECT_TRUE(system.installers.isEmpty());
  EXPECT_FALSE(page->InstallerRan());
  EXPECT_TRUE(shown(page->lblnoinst));
}

TEST_F(SvgPage, AMissingControlRunsTheInstallerOfTheLanguageMatchedWithoutRegardToCase) {
  const struct {
    const char* name;
    QList<const char*> files;
    const char* expected;
  } rows[] = {
      {"the language's installer", {"ACROBAT/de_SVGView.exe", "ACROBAT/en_svgview.exe"}, "ACROBAT/de_SVGView.exe"},
      {"the English one without it", {"ACROBAT/fr_svgview.exe", "ACROBAT/EN_SVGVIEW.EXE"}, "ACROBAT/EN_SVGVIEW.EXE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts with an empty ACROBAT folder and a new page with a new system, so no file or
    // result of the previous row carries over.
    QDir(instDir + QStringLiteral("/ACROBAT")).removeRecursively();
    for (const char* file : row.files) writeFile(QStringLiteral("inst/") + QLatin1String(file), "MZ");
    page = makePage<TInstSVGDlg>();
    FakeSvgSystem& system = fake();
    system.installerRepairs = true;
    page->CheckAndInstall();
    // With INSTSPRACHE set to DE, de_SVGView.exe wins over en_svgview.exe. Without a DE file,
    // EN_SVGVIEW.EXE is taken and fr_svgview.exe is ignored, with names compared without regard to
    // case.
    EXPECT_EQ(system.installers, QStringList{instDir + u'/' + QLatin1String(row.expected)});
    EXPECT_TRUE(page->InstallerRan());
    EXPECT_TRUE(shown(page->Lblok));
    EXPECT_FALSE(shown(page->lblerr));
    EXPECT_TRUE(logList("Errortext").isEmpty());
  }
}

// The installer runs with the installer's rights: one another user owns, or may change, counts as
// missing, and the English one is taken only where it may be trusted.
TEST_F(SvgPage, AnInstallerAnotherUserMayChangeIsNotRun) {
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
  const QString theirs = writeFile(QStringLiteral("inst/ACROBAT/de_SVGView.exe"), "MZ");
  // The German installer now belongs to uid 65534, so the page reports it once at info level and
  // falls back to the English one.
  ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  const QString english = writeFile(QStringLiteral("inst/ACROBAT/en_svgview.exe"), "MZ");
  FakeSvgSystem& system = fake();
  system.installerRepairs = true;
  {
    testsupport::CapturedWarnings info(QtInfoMsg);
    page->CheckAndInstall();
    ASSERT_EQ(info.messages.size(), 1);
    EXPECT_EQ(info.messages.first(), QStringLiteral("SVG viewer installer ") + theirs + QStringLiteral(" skipped, not to be trusted: ") + theirs +
                                         QStringLiteral(" belongs to user 65534"));
  }
  EXPECT_EQ(system.installers, QStringList(english));

  // Once the English installer is world-writable it is refused too, and the other user's file
  // still is, so no installer runs and the not-found error is logged.
  ASSERT_EQ(::chmod(QFile::encodeName(english).constData(), 0666), 0);
  page = makePage<TInstSVGDlg>();
  FakeSvgSystem& refused = fake();
  page->CheckAndInstall();
  EXPECT_TRUE(refused.installers.isEmpty());
  EXPECT_TRUE(shown(page->lblerr));
  EXPECT_TRUE(logList("Errortext").join(u'|').contains(QStringLiteral("nicht gefunden"))) << logList("Errortext").join(u'|').toStdString();
}

TEST_F(SvgPage, AMissingInstallerIsLoggedAfterTheErrorsOfEarlierPages) {
  // The copy page recorded an error already; this page adds its own behind it.
  {
    TInstallLog log;
    log.Open(instDir + QStringLiteral("/Uninstall.log"));
    log.WriteLists({{QStringLiteral("Error"), {QStringLiteral("/medium/DATA/a.dat")}},
                    {QStringLiteral("Errortext"), {QStringLiteral("!!Datei konnte nicht kopiert werden")}}});
  }
  FakeSvgSystem& system = fake();
  page->CheckAndInstall();
  EXPECT_TRUE(system.installers.isEmpty());
  EXPECT_TRUE(shown(page->lblerr));
  const QStringList texts = logList("Errortext");
  // Each list has three rows: the earlier page's row kept first, then the not-found row naming the
  // English installer's path, then the timeout row.
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts.at(0), QStringLiteral("!!Datei konnte nicht kopiert werden"));
  EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("Datei ")) && texts.at(1).endsWith(QStringLiteral("nicht gefunden!")))
      << texts.at(1).toStdString();
  EXPECT_TRUE(texts.at(2).startsWith(QStringLiteral("!!Timeout: Active X")));
  const QStringList paths = logList("Error");
  ASSERT_EQ(paths.size(), 3);
  EXPECT_EQ(paths.at(0), QStringLiteral("/medium/DATA/a.dat"));
  EXPECT_TRUE(paths.at(1).endsWith(QStringLiteral("en_svgview.exe")));
  // The page records a blank path, which the log gives back empty.
  EXPECT_TRUE(paths.at(2).trimmed().isEmpty());
  // Errors of this page do not fail the installation.
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
}

TEST_F(SvgPage, AnErrorAnotherWriterLogsWhileThePageRunsStaysBesideThePagesOwn) {
  writeFile(QStringLiteral("inst/ACROBAT/en_svgview.exe"), "MZ");
  FakeSvgSystem& system = fake();
  // The installer does not repair the control, and while it runs another step of the run logs an
  // error through the run's log.
  system.whileRunning = [this] {
    page->InstallLog->AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"),
                                 {{QStringLiteral("/medium/DATA/b.dat"),
                                   QStringLiteral("!!Datei konnte nicht kopiert werden")}});
  };
  page->CheckAndInstall();
  ASSERT_EQ(system.installers.size(), 1);
  const QStringList paths = logList("Error");
  const QStringList texts = logList("Errortext");
  // The page's later rows must not overwrite that row. The other writer's entry comes first and
  // the page's timeout row second, and no not-found row appears because an installer was found.
  ASSERT_EQ(paths.size(), 2);
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(paths.at(0), QStringLiteral("/medium/DATA/b.dat"));
  EXPECT_EQ(texts.at(0), QStringLiteral("!!Datei konnte nicht kopiert werden"));
  EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("!!Timeout: Active X"))) << texts.at(1).toStdString();
}

}  // namespace
