/*
 * Drives the page that runs a catalogue's external installers, using a recording host and real
 * shell scripts in a medium folder, then checks what the page left behind: the marker file each
 * script writes, the sections of Uninstall.log, the INSTERROR flag and the host calls. Each test
 * opens a configuration with enter(), which builds a new ExternalHost and page and calls
 * EnterPage. An interactive run then needs PrepareInteractive before FinishRun or a Btn_weiter
 * click; an unattended run is started by sending WM_INST_RUN_EXTERNAL_INSTALLERS with 1. The
 * parameterised suites let another user prepare the shared temporary folder or the installation
 * folder first, then compare tree states so the page must leave those files untouched. Parameters
 * are set with a value and a flag, and conditions read the flag.
 */
#include "installer/pages/Inst_ExternalDlg.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/system/_4Files.h"
#include "installer/base/InstallTempFolder.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/pages/PageFixture.h"
#include "tests/support/CapturedWarnings.h"
#include "tests/support/FileTree.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// The main window as the page sees it: the configuration, the installer list, the delete list and
// the navigation panel, and what the page asks it to do at the end.
class ExternalHost : public testsupport::RecordingHost {
 public:
  // The host owns the navigation widget as its Qt child and holds the configuration by reference,
  // so the fixture's config must outlive the host; TearDown resets the host before the base
  // teardown for that reason.
  ExternalHost(TOrlConfig& config) : config_(config), navigation(new QWidget(this)) {}
  TOrlConfig* GetConfig() override { return &config_; }
  TOrlExtInstList* GetExtInstallers() override { return &installers; }
  QStringList* GetDeleteFileList() override { return &deleteList; }
  QWidget* GetNavigationPanel() override { return navigation; }
  // Navigation requests are only recorded by name, so a test compares the whole list to see which
  // way the page left: NextPage after a normal run, RunFromSource after a start from the medium,
  // BuildFailurePageList after a failure.
  void NextPage() override { calls << QStringLiteral("NextPage"); }
  // Only the last state asked for is kept, so a test reads whether closing from the frame is
  // locked at that moment.
  void SetCloseLocked(bool locked) override { closeLocked = locked; }
  void RunFromSource() override { calls << QStringLiteral("RunFromSource"); }
  // The flag is written into the recorded name as 1 or 0, e.g. "BuildFailurePageList(1)" after a
  // failed start from the medium and "BuildFailurePageList(0)" after a failure within a normal
  // run.
  void BuildFailurePageList(bool skipAfterCopy) override {
    calls << QStringLiteral("BuildFailurePageList(%1)").arg(skipAfterCopy ? 1 : 0);
  }

  // The lists handed out by the overrides above; deleteList collects the folders the page wants
  // removed at the end of the installation.
  TOrlExtInstList installers;
  QStringList deleteList;
  QStringList calls;
  bool closeLocked = false;

 private:
  TOrlConfig& config_;

 public:
  QWidget* navigation;
};

class ExternalPage : public testsupport::PageTest {
 protected:
  // Every test starts as a full installation, not a CD set, into a fresh inst folder with no error
  // flagged; tests then change single parameters.
  void SetUp() override {
    PageTest::SetUp();
    Initialize_4Files();
    instDir = makeDir(QStringLiteral("inst"));
    setParam("INSTDIR", instDir, QStringLiteral("0"));
    setParam("INSTSPRACHE", QStringLiteral("EN"));
    // Conditions are tested against the flag, so this "0" is what makes SELECTMODE=VOLL hold.
    setParam("SELECTMODE", QStringLiteral("VOLL"), QStringLiteral("0"));
    setParam("INSTERROR", QString(), QStringLiteral("0"));
    setParam("CDSATZ", QString(), QStringLiteral("0"));
  }
  void TearDown() override {
    // The page was made with the host as its parent and is not deleted by the fixture itself, so
    // the raw pointer is cleared before the host goes.
    page = nullptr;
    externalHost.reset();
    PageTest::TearDown();
  }

  // A shell script on the medium that writes its program path and its arguments, one a line,
  // into a marker file beside the test's folder, and ends with the exit code.
  QString script(const QString& relative, int exitCode = 0, bool executable = true) {
    // The marker is named after the file name alone and lies in root(), outside the medium and the
    // installation folder, so a script reports through it wherever it ran from, copied or not; two
    // scripts with the same file name would share one marker.
    const QString marker = markerOf(relative);
    const QString path = writeFile(QStringLiteral("medium/") + relative,
                                   "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                                       marker.toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
    // Without the executable option every run bit is removed, as on a medium whose files lost it;
    // with it, only the owner bit is added.
    QFile::setPermissions(path, executable ? QFile::permissions(path) | QFile::ExeOwner
                                           : QFile::permissions(path) & ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    return path;
  }
  QString markerOf(const QString& relative) const {
    return root() + QStringLiteral("/marker-") + QFileInfo(relative).fileName() + QStringLiteral(".txt");
  }
  // The marker's lines; empty when the script did not run.
  QStringList markerLines(const QString& relative) const {
    if (!QFileInfo::exists(markerOf(relative))) return {};
    // The script ends each line with a newline, so splitting leaves an empty last entry, which is
    // dropped: "/m/setup.sh\n--voll\n" gives two lines.
    QStringList lines = QString::fromUtf8(contentOf(markerOf(relative))).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // One installer's element: its program and further content.
  static QByteArray installer(int n, const QByteArray& exe, const QByteArray& content = {}) {
    // Elements are named Install0, Install1 and so on after n. Values start with a type letter, as
    // in bFalse; the page shows "sComponent 0" as Component 0.
    const QByteArray name = "Install" + QByteArray::number(n);
    return "<" + name + "><InstName><EN>sComponent " + QByteArray::number(n) + "</EN></InstName><InstallExe>s" + exe +
           "</InstallExe>" + content + "</" + name + ">";
  }
  // Opens the configuration with the installers and enters the page as the wizard does.
  void enter(const QList<QByteArray>& installers) {
    // Count comes from the list's size, so an empty list yields an ExtInstaller element with Count
    // 0.
    openConfig("<INSTALL><ExtInstaller Count=\"" + QByteArray::number(installers.size()) + "\">" + installers.join() +
               "</ExtInstaller></INSTALL>");
    // Assigning the unique_ptr destroys the previous host, so the recorded calls, delete list and
    // close lock belong to the latest entry only.
    externalHost = std::make_unique<ExternalHost>(config);
    page = new TInstExternDlg(externalHost.get());
    page->SetMainWindow(externalHost.get());
    page->EnterPage();
  }
  void enterAndPrepare(const QList<QByteArray>& installers) {
    enter(installers);
    // Tests that send the unattended message skip this step and use enter() alone.
    page->PrepareInteractive();
  }
  // A list section of the install log in INSTDIR.
  QStringList logList(const char* name) {
    // Reads the section as Uninstall.log holds it at the time of the call; tests remove that file
    // between runs so each run's entries are compared alone.
    return testsupport::UninstallLogList(instDir, QLatin1String(name));
  }

  QString instDir;
  std::unique_ptr<ExternalHost> externalHost;
  TInstExternDlg* page = nullptr;
};

TEST_F(ExternalPage, AnInstallerThatMayNotBeSkippedStaysTickedAndLocksSkip) {
  enter({installer(0, "a.sh"), installer(1, "b.sh", "<NoSkip>bFalse</NoSkip>")});
  ASSERT_EQ(page->InstallerItems.size(), 2);
  EXPECT_EQ(page->InstallerItems[0]->text(), QStringLiteral("Component 0"));
  for (QCheckBox* item : page->InstallerItems) EXPECT_TRUE(item->isChecked());
  // Installer 0 has no NoSkip element and cannot be unticked; NoSkip bFalse leaves installer 1
  // free.
  EXPECT_FALSE(page->InstallerItems[0]->isEnabled());
  EXPECT_TRUE(page->InstallerItems[1]->isEnabled());
  // Cancel stays off as long as one ticked installer may not be skipped.
  EXPECT_FALSE(page->Btn_cancel->isEnabled());
  // Nor can the main window be closed from its frame.
  EXPECT_TRUE(externalHost->closeLocked);
  // Unticking the skippable one still leaves installer 0 to run, so Btn_weiter stays on and cancel
  // stays off.
  page->InstallerItems[1]->setChecked(false);
  EXPECT_FALSE(page->Btn_cancel->isEnabled());
  EXPECT_TRUE(page->Btn_weiter->isEnabled());
  EXPECT_TRUE(externalHost->closeLocked);
  // The buttons sit in the main window's navigation panel while the page is entered.
  EXPECT_EQ(page->PanBtn->parentWidget(), externalHost->navigation);

  // With only a skippable installer, cancel is available and closing is not locked; unticking it
  // leaves nothing to run, so Btn_weiter goes off.
  enter({installer(0, "a.sh", "<NoSkip>bFalse</NoSkip>")});
  EXPECT_TRUE(page->Btn_cancel->isEnabled());
  EXPECT_FALSE(externalHost->closeLocked);
  page->InstallerItems[0]->setChecked(false);
  EXPECT_FALSE(page->Btn_weiter->isEnabled());
  EXPECT_TRUE(page->Btn_cancel->isEnabled());
  // A name missing in the installation language becomes the installer's number.
  setParam("INSTSPRACHE", QStringLiteral("FR"));
  enter({installer(0, "a.sh")});
  // The fallback name counts from one, so installer 0 is shown as Installer 1.
  EXPECT_EQ(page->InstallerItems[0]->text(), QStringLiteral("Installer 1"));
}

TEST_F(ExternalPage, VariablesAndConditionsOfTheParameterRows) {
  // This parameter, under its name as it stands, is what [ProgramFilesFolder] resolves to: /opt
  // here.
  setParam("WINDOWSPRPOGPATH", QStringLiteral("/opt"));
  enter({});
  struct Row {
    const char* name;
    QString instDir;
    const char* text;
    QString resolved;
  };
  // Each row sets INSTDIR before resolving. The whole result is quoted when it holds a blank:
  // x[InstallFolder]/bin with /opt/My Catalogue gives "x/opt/My Catalogue/bin" in quotes. A text
  // with no known variable, or with one in other letter case, resolves to an empty string. With
  // two variables each replacement starts from the original text, so only the later one of the
  // page's table survives and [INSTLANGUAGE] is left as written.
  const Row rows[] = {
      {"folder with a blank is quoted", QStringLiteral("/opt/My Catalogue"), "[InstallFolder]",
       QStringLiteral("\"/opt/My Catalogue\"")},
      {"folder without one is not", QStringLiteral("/opt/cat"), "[InstallFolder]", QStringLiteral("/opt/cat")},
      {"the whole text is quoted", QStringLiteral("/opt/My Catalogue"), "x[InstallFolder]/bin",
       QStringLiteral("\"x/opt/My Catalogue/bin\"")},
      {"installation language", QStringLiteral("/opt/cat"), "[INSTLANGUAGE]", QStringLiteral("EN")},
      {"programs folder", QStringLiteral("/opt/cat"), "[ProgramFilesFolder]", QStringLiteral("/opt")},
      {"no variable", QStringLiteral("/opt/cat"), "plain", QString()},
      {"letter case matters", QStringLiteral("/opt/cat"), "[installfolder]", QString()},
      {"two variables: the later one of the table, from the original text", QStringLiteral("/opt/cat"),
       "[INSTLANGUAGE]:[InstallFolder]", QStringLiteral("[INSTLANGUAGE]:/opt/cat")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setParam("INSTDIR", row.instDir, QStringLiteral("0"));
    EXPECT_EQ(page->ResolveVariable(QLatin1String(row.text)), row.resolved);
  }
  // Only checks that [WLANGUAGE] does not resolve to a negative number; its exact value is not
  // fixed here.
  EXPECT_FALSE(page->ResolveVariable(QStringLiteral("[WLANGUAGE]")).toInt() < 0);

  struct Condition {
    const char* text;
    const char* modeFlag;
    bool met;
  };
  // Every row leaves the value empty, so only the flag decides: 0 meets SELECTMODE=VOLL, 1 meets
  // SELECTMODE=CD, 2 meets neither CD nor NETZWERK, and an empty condition is not met.
  const Condition conditions[] = {{"SELECTMODE=VOLL", "0", true}, {"SELECTMODE=VOLL", "1", false},
                                  {"SELECTMODE=CD", "1", true},   {"SELECTMODE=CD", "2", false},
                                  {"SELECTMODE=NETZWERK", "2", false}, {"", "0", false}};
  for (const Condition& condition : conditions) {
    setParam("SELECTMODE", QString(), QLatin1String(condition.modeFlag));
    EXPECT_EQ(page->CheckCondition(QLatin1String(condition.text)), condition.met) << condition.text << ' ' << condition.modeFlag;
  }
}

TEST_F(ExternalPage, StartRunsTheTickedInstallersWithTheirArgumentsAndGoesOn) {
  struct Row {
    const char* name;
    bool executable;
  };
  // A script that lost its run bit on a medium made elsewhere still runs, through /bin/sh.
  for (const Row row : {Row{"executable", true}, Row{"without run bit", false}}) {
    SCOPED_TRACE(row.name);
    const QString setup = script(QStringLiteral("ExtInstaller/setup.sh"), 0, row.executable);
    ASSERT_EQ(QFileInfo(setup).isExecutable(), row.executable);
    // Without this, a script that did not run in the second row would still show the first row's
    // output.
    QFile::remove(markerOf(QStringLiteral("setup.sh")));
    setParam("INSTDIR", instDir + QStringLiteral("/My Catalogue"), QStringLiteral("0"));
    // Param0 appends the resolved installation folder to --target=; Param1's condition holds under
    // flag 0; Param2 and Param3 fail theirs and are left out.
    enterAndPrepare({installer(0, "ExtInstaller\\setup.sh",
                               "<Params Count=\"4\"><Param0 Value=\"--target=\" Variable=\"[InstallFolder]\"/>"
                               "<Param1 Value=\"--voll\" Condition=\"SELECTMODE=VOLL\"/>"
                               "<Param2 Value=\"--cd\" Condition=\"SELECTMODE=CD\"/>"
                               "<Param3 Value=\"--odd\" Condition=\"UNKNOWN\"/></Params>")});
    EXPECT_TRUE(page->Ready());
    EXPECT_TRUE(externalHost->closeLocked);
    // The click runs the installers before it returns: the checks right after it already see the
    // script's marker.
    page->Btn_weiter->click();
    // Once the page has given its buttons back, the main window closes again.
    EXPECT_FALSE(externalHost->closeLocked);
    // The script gets each parameter as one argument without quotes, although the folder holds a
    // blank; its first line, $0, is the program path on the medium.
    EXPECT_EQ(markerLines(QStringLiteral("setup.sh")),
              QStringList({setup, QStringLiteral("--target=") + instDir + QStringLiteral("/My Catalogue"), QStringLiteral("--voll")}));
    // The shown command line puts a blank before each parameter and quotes a resolved value
    // holding a blank, unlike the arguments actually passed.
    EXPECT_EQ(page->LastCommandLine(), QStringLiteral(" --target=\"") + instDir + QStringLiteral("/My Catalogue\" --voll"));
    EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
    EXPECT_FALSE(page->Running());
    EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("NextPage")});
    // The buttons are back on the page.
    EXPECT_NE(page->PanBtn->parentWidget(), externalHost->navigation);
  }
}

// A CD set unpacks its catalogue into the installation folder and keeps its external installers
// on its first disc, beside the installer: they are looked for in the installation folder first
// (a set may carry them in its archive), then there.
TEST_F(ExternalPage, ACdSetsInstallerIsFoundInTheInstallationFolderOrOnTheDisc) {
  // Flag 1 makes the installation a CD set.
  setParam("CDSATZ", QString(), QStringLiteral("1"));
  const QString onDisc = script(QStringLiteral("ExtInstaller/setup.sh"));
  const QString installed = instDir + QStringLiteral("/ExtInstaller/setup.sh");
  const struct {
    const char* name;
    bool onDisc;
    bool installed;
  } rows[] = {{"on the disc", true, false}, {"in the installation folder as well", true, true}, {"nowhere", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    setParam("INSTERROR", QString(), QStringLiteral("0"));
    QFile::remove(instDir + QStringLiteral("/Uninstall.log"));
    QFile::remove(markerOf(QStringLiteral("setup.sh")));
    // A copy left by an earlier row is removed so only the row's own setup counts.
    QFile::remove(installed);
    if (row.installed) {
      ASSERT_TRUE(QDir().mkpath(instDir + QStringLiteral("/ExtInstaller")));
      ASSERT_TRUE(QFile::copy(onDisc, installed));
    }
    if (!row.onDisc) {
      // The disc script is hidden under another name for the nowhere row and restored after the
      // run, so the one script written above serves every row.
      ASSERT_TRUE(QFile::rename(onDisc, onDisc + QStringLiteral(".away")));
    }
    enterAndPrepare({installer(0, "ExtInstaller\\setup.sh")});
    page->FinishRun();
    if (!row.onDisc) {
      ASSERT_TRUE(QFile::rename(onDisc + QStringLiteral(".away"), onDisc));
    }
    if (row.onDisc) {
      // The marker's first line is $0 and shows which copy ran: the installation folder's whenever
      // both exist.
      EXPECT_EQ(markerLines(QStringLiteral("setup.sh")).value(0), row.installed ? installed : onDisc);
      EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
      EXPECT_TRUE(logList("Errortext").isEmpty()) << logList("Errortext").join(u'|').toStdString();
    } else {
      EXPECT_TRUE(markerLines(QStringLiteral("setup.sh")).isEmpty());
      // When found nowhere, the not-found error names the installation-folder path, not the
      // disc's.
      EXPECT_EQ(logList("Errortext"), QStringList{QStringLiteral("!!Installer nicht im Verzeichnis gefunden")});
      EXPECT_EQ(logList("Error"), QStringList{installed});
    }
  }
}

TEST_F(ExternalPage, AnInstallerThatCannotBeStartedIsRecordedAndNothingAfterItRuns) {
  // A script outside the medium that would leave evil-ran in root() if started; every row checks
  // that it was not.
  const QString outside = writeFile(QStringLiteral("outside/evil.sh"), "#!/bin/sh\ntouch '" + root().toUtf8() + "/evil-ran'\n");
  QFile::setPermissions(outside, QFile::permissions(outside) | QFile::ExeOwner);
  makeDir(QStringLiteral("medium/ExtInstaller"));
  // A link inside the medium whose target lies outside it; the row expects the out-of-directory
  // error, so where the link leads decides, not where it lies.
  ASSERT_TRUE(QFile::link(outside, medium + QStringLiteral("/ExtInstaller/link.sh")));
  // later.sh is the second installer of each row and must not run once the first fails.
  script(QStringLiteral("ExtInstaller/later.sh"));
  struct Row {
    const char* name;
    QByteArray installer;
    QString errorText;
    QString errorPath;
  };
  const QString absoluteText = QStringLiteral("!!Absoluter Pfad in Konfiguration gefunden");
  const QString outsideText = QStringLiteral("!!Pfad in Konfiguration führt aus seinem Verzeichnis heraus");
  const QString notFoundText = QStringLiteral("!!Installer nicht im Verzeichnis gefunden");
  // The Error entry is the missing file's medium path, the medium folder itself when no program is
  // named, and the component's shown name for the two requirement rows.
  const Row rows[] = {
      {"missing program", installer(0, "ExtInstaller\\missing.sh"), notFoundText, medium + QStringLiteral("/ExtInstaller/missing.sh")},
      {"no program named", installer(0, ""), notFoundText, medium},
      {"absolute path", installer(0, outside.toUtf8()), absoluteText, outside},
      {"climbs out of the medium", installer(0, "..\\outside\\evil.sh"), outsideText,
       QDir::cleanPath(medium + QStringLiteral("/../outside/evil.sh"))},
      {"link out of the medium", installer(0, "ExtInstaller\\link.sh"), outsideText,
       medium + QStringLiteral("/ExtInstaller/link.sh")},
      {".NET Framework needed", installer(0, "ExtInstaller\\later.sh", "<NeedDotNetVer>s4.0</NeedDotNetVer>"),
       QStringLiteral("!!Installation benötigt mindestens .NET-Framework in Version 4.0"), QStringLiteral("Component 0")},
      {"newer browser engine needed", installer(0, "ExtInstaller\\later.sh", "<NeedIEVer>s99.0</NeedIEVer>"),
       QStringLiteral("!!Installation benötigt mindestens Internet Explorer in Version 99.0"), QStringLiteral("Component 0")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setParam("INSTERROR", QString(), QStringLiteral("0"));
    QFile::remove(instDir + QStringLiteral("/Uninstall.log"));
    QFile::remove(markerOf(QStringLiteral("later.sh")));
    // The row's installer comes first and later.sh second; the first one's failure stops the run,
    // flags INSTERROR 1 and sends the host to the failure page list with 0.
    enterAndPrepare({row.installer, installer(1, "ExtInstaller\\later.sh")});
    page->FinishRun();
    EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
    EXPECT_FALSE(page->Ready());
    EXPECT_EQ(logList("Errortext"), QStringList{row.errorText});
    // For these rows only the ending of the logged path is checked, not its full form.
    if (row.errorText == absoluteText || row.errorText == outsideText)
      EXPECT_TRUE(logList("Error").value(0).endsWith(QStringLiteral("evil.sh")) ||
                  logList("Error").value(0).endsWith(QStringLiteral("link.sh")));
    else
      EXPECT_EQ(logList("Error"), QStringList{row.errorPath});
    EXPECT_TRUE(markerLines(QStringLiteral("later.sh")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/evil-ran")));
    EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("BuildFailurePageList(0)")});
  }
}

TEST_F(ExternalPage, ANonZeroExitCodeIsLoggedAndFailsOnlyTheUnattendedRun) {
  const QString failing = script(QStringLiteral("ExtInstaller/fails.sh"), 3);
  script(QStringLiteral("ExtInstaller/later.sh"));
  // Compared exactly as the page writes it, the two blanks before the code included.
  const QStringList expectedErrors{QStringLiteral("!!Installation beeendet mit ExitCode  3")};

  enterAndPrepare({installer(0, "ExtInstaller\\fails.sh"), installer(1, "ExtInstaller\\later.sh")});
  // Interactively a non-zero code is logged with the program's path but does not flag INSTERROR,
  // and the next installer still runs.
  page->FinishRun();
  EXPECT_EQ(logList("Errortext"), expectedErrors);
  EXPECT_EQ(logList("Error"), QStringList{failing});
  EXPECT_TRUE(page->ExitCodeFailed());
  // The wizard goes on, and so do the installers after it.
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  EXPECT_FALSE(markerLines(QStringLiteral("later.sh")).isEmpty());
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("NextPage")});

  // The log is removed so the unattended run's entries are compared alone.
  QFile::remove(instDir + QStringLiteral("/Uninstall.log"));
  enter({installer(0, "ExtInstaller\\fails.sh")});
  // With 1 the message starts the run without PrepareInteractive and marks it unattended; there
  // the same exit code flags INSTERROR and the page is not Ready.
  SendWindowMessage(page, WM_INST_RUN_EXTERNAL_INSTALLERS, 1, 0);
  EXPECT_TRUE(page->Unattended());
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
  EXPECT_FALSE(page->Ready());
  EXPECT_EQ(logList("Errortext"), expectedErrors);
  // Nothing of the unattended run asks anybody.
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ExternalPage, AnErrorAnotherWriterLogsAfterThePageReadTheLogStaysBesideThePagesOwn) {
  const QString failing = script(QStringLiteral("ExtInstaller/fails.sh"), 3);
  // PrepareInteractive has read the log; the rows appended next go through page->InstallLog after
  // that read, as another step of the run would.
  enterAndPrepare({installer(0, "ExtInstaller\\fails.sh")});
  // The page has read the log; another step of the run logs an error through the run's log.
  page->InstallLog->AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"),
                               {{QStringLiteral("/medium/DATA/b.dat"),
                                 QStringLiteral("!!Datei konnte nicht kopiert werden")}});
  // FinishRun keeps rows already there: the other writer's row comes first and the page's
  // exit-code row after it, in both sections.
  page->FinishRun();
  EXPECT_EQ(logList("Error"), QStringList({QStringLiteral("/medium/DATA/b.dat"), failing}));
  EXPECT_EQ(logList("Errortext"), QStringList({QStringLiteral("!!Datei konnte nicht kopiert werden"),
                                               QStringLiteral("!!Installation beeendet mit ExitCode  3")}));
}

TEST_F(ExternalPage, AnUnattendedRunWhoseLogCannotBeWrittenFailsTheInstallationWithoutAsking) {
  script(QStringLiteral("ExtInstaller/setup.sh"));
  // The installation folder is a file: no install log can be made in it.
  setParam("INSTDIR", writeFile(QStringLiteral("not-a-folder"), "x"), QStringLiteral("0"));
  enter({installer(0, "ExtInstaller\\setup.sh")});
  // Unattended and with no log to write, the failure goes into the flag and ErrorPaths, which
  // names the file standing in for the folder, and the script is not started.
  SendWindowMessage(page, WM_INST_RUN_EXTERNAL_INSTALLERS, 1, 0);
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
  EXPECT_EQ(page->ErrorPaths(), QStringList{root() + QStringLiteral("/not-a-folder")});
  EXPECT_TRUE(markerLines(QStringLiteral("setup.sh")).isEmpty());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ExternalPage, AWindowsProgramIsNotStartedButTheInstallationGoesOn) {
  // A file named .exe and an extensionless one with a run bit start with the same bytes; both are
  // judged by content, so neither the name nor the run bit decides.
  const QString windows = writeFile(QStringLiteral("medium/ExtInstaller/driver.exe"), QByteArray("MZ\x90\0\3", 5));
  const QString disguised = writeFile(QStringLiteral("medium/ExtInstaller/tool"), QByteArray("MZ\x90\0\3", 5));
  QFile::setPermissions(disguised, QFile::permissions(disguised) | QFile::ExeOwner);
  script(QStringLiteral("ExtInstaller/later.sh"));
  enterAndPrepare({installer(0, "ExtInstaller\\driver.exe"), installer(1, "ExtInstaller\\tool"),
                   installer(2, "ExtInstaller\\later.sh")});
  page->FinishRun();
  // Each gets a warning with its path, in installer order, and no error; later.sh still runs and
  // the host goes on with NextPage.
  EXPECT_EQ(logList("Warning"), QStringList({windows, disguised}));
  EXPECT_EQ(logList("Warningtext").size(), 2);
  // Only the first warning text's beginning is checked.
  EXPECT_TRUE(logList("Warningtext").value(0).startsWith(QStringLiteral("!!Windows-Programm")));
  EXPECT_TRUE(logList("Errortext").isEmpty());
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  EXPECT_FALSE(markerLines(QStringLiteral("later.sh")).isEmpty());
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("NextPage")});
}

TEST_F(ExternalPage, AnInstallerCopiedToTheTemporaryFolderRunsFromThereAndIsDeletedAtTheEnd) {
  // The medium's script has no run bit; the check below shows its copy in the temporary folder
  // gets one.
  script(QStringLiteral("ExtInstaller/setup.sh"), 0, false);
  writeFile(QStringLiteral("medium/ExtInstaller/data/payload.bin"), "payload");
  enterAndPrepare({installer(0, "ExtInstaller\\setup.sh", "<CopyInstToTemp>bTrue</CopyInstToTemp>")});
  page->FinishRun();
  // tempDir()/ExtInst is the copy's folder when nothing stands at that name beforehand.
  const QString folder = tempDir() + QStringLiteral("/ExtInst");
  const QString copy = folder + QStringLiteral("/setup.sh");
  EXPECT_EQ(markerLines(QStringLiteral("setup.sh")), QStringList{copy});
  EXPECT_TRUE(QFileInfo(copy).isExecutable());
  // The program's whole folder is copied, not the program alone: data/payload.bin arrives too.
  EXPECT_EQ(contentOf(folder + QStringLiteral("/data/payload.bin")), QByteArray("payload"));
  // The folder, of this user alone, goes at the end with everything in it.
  struct stat made {};
  // lstat does not follow a link, so a link at the name would report its own mode and fail the
  // 0700 check.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_TRUE(IsInstallTempFolder(folder, kExternalInstallerCopyName));
  EXPECT_EQ(externalHost->deleteList, QStringList{folder});
}

// What another user put at the copies' name in the shared temporary folder before the run.
struct TakenCopyNameRow {
  const char* name;
  // Run as that user in the temporary folder, where "mine" is their folder, open to all.
  const char* commands;
};

// Runs the test below once for each row, named after the row's name.
class ExternalPageTakenCopyName : public ExternalPage, public ::testing::WithParamInterface<TakenCopyNameRow> {};

TEST_P(ExternalPageTakenCopyName, IsNeitherWrittenIntoNorStartedFromTheInstallerRunsFromAPrivateCopy) {
  // The machine's /tmp: open to all users, sticky.
  openToUnprivilegedUsers();
  const QString temp = systemRoot() + QStringLiteral("/tmp");
  // All three variables point at the machine's /tmp, so whichever the page reads leads there.
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  // Another user first makes mine and then runs the row's commands; the test stops here if that
  // preparation failed.
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(temp, "mkdir mine; " + QByteArray(GetParam().commands)));
  const QStringList theirs{temp + QStringLiteral("/ExtInst"), temp + QStringLiteral("/mine")};
  // The state of the name and of mine is recorded now and must be the same after the run.
  const QStringList before = testsupport::TreeState(theirs);
  script(QStringLiteral("ExtInstaller/setup.sh"), 0, false);
  writeFile(QStringLiteral("medium/ExtInstaller/data/payload.bin"), "payload");

  enterAndPrepare({installer(0, "ExtInstaller\\setup.sh", "<CopyInstToTemp>bTrue</CopyInstToTemp>")});
  page->FinishRun();
  EXPECT_TRUE(logList("Errortext").isEmpty()) << logList("Errortext").join(u'|').toStdString();
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  // Nothing was written where the name leads, nor at the name itself.
  EXPECT_EQ(testsupport::TreeState(theirs), before);
  // The installer ran from a new folder of this user alone beside the name.
  const QStringList ran = markerLines(QStringLiteral("setup.sh"));
  ASSERT_EQ(ran.size(), 1);
  // The program's folder is read from $0 in the marker: it must lie directly in temp with a name
  // beginning ExtInst. rather than the taken name.
  const QString folder = QFileInfo(ran.first()).path();
  EXPECT_EQ(QFileInfo(folder).path(), temp);
  EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("ExtInst."))) << folder.toStdString();
  EXPECT_TRUE(IsInstallTempFolder(folder, kExternalInstallerCopyName));
  // The program that ran has the medium script's content, not a program another user left at the
  // name.
  EXPECT_EQ(contentOf(ran.first()), contentOf(medium + QStringLiteral("/ExtInstaller/setup.sh")));
  EXPECT_EQ(contentOf(folder + QStringLiteral("/data/payload.bin")), QByteArray("payload"));
  EXPECT_EQ(externalHost->deleteList, QStringList{folder});
}

// Four rows: a link to their folder, a link to a path that does not exist yet, a folder of theirs
// whose data and setup.sh are links into mine, and a folder closed to others holding their own
// setup.sh.
INSTANTIATE_TEST_SUITE_P(
    ExternalPage, ExternalPageTakenCopyName,
    ::testing::Values(TakenCopyNameRow{"ALinkToAFolderOfTheirs", "ln -s mine ExtInst"},
                      TakenCopyNameRow{"ALinkLeadingNowhereYet", "ln -s mine/later ExtInst"},
                      TakenCopyNameRow{"AFolderOfTheirsWithLinksInside",
                                       "mkdir ExtInst; ln -s ../mine ExtInst/data; ln -s ../mine/setup.sh ExtInst/setup.sh; "
                                       "printf '#!/bin/sh\\nexit 0\\n' > mine/setup.sh; chmod 777 mine/setup.sh"},
                      TakenCopyNameRow{"AFolderOfTheirsClosedToOthers",
                                       "mkdir -m 700 ExtInst; printf '#!/bin/sh\\nexit 0\\n' > ExtInst/setup.sh"}),
    [](const ::testing::TestParamInfo<TakenCopyNameRow>& row) { return std::string(row.param.name); });

TEST_F(ExternalPage, WithoutAFolderOfItsOwnForTheCopyTheInstallerIsNotStartedAndTheLogSaysWhy) {
  // A temporary folder everybody may write to and that is not sticky: others could move the
  // copy's folder away and put their own in its place.
  const QString temp = makeDir(QStringLiteral("open-tmp"));
  // Open to all and without the sticky bit.
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  const QString setup = script(QStringLiteral("ExtInstaller/setup.sh"));
  script(QStringLiteral("ExtInstaller/later.sh"));
  // Both entries are kept so the unattended half below enters the same configuration.
  const QByteArray copied = installer(0, "ExtInstaller\\setup.sh", "<CopyInstToTemp>bTrue</CopyInstToTemp>");
  const QByteArray later = installer(1, "ExtInstaller\\later.sh");

  enterAndPrepare({copied, later});
  // No own folder can be made for the copy, so the first installer fails before starting: the
  // error names the medium path, later.sh does not run and the host gets BuildFailurePageList(0).
  page->FinishRun();
  EXPECT_EQ(logList("Errortext"),
            QStringList{QStringLiteral("!!Für den Installer kann kein eigener Ordner im temporären Verzeichnis angelegt werden")});
  EXPECT_EQ(logList("Error"), QStringList{setup});
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
  EXPECT_TRUE(markerLines(QStringLiteral("setup.sh")).isEmpty());
  EXPECT_TRUE(markerLines(QStringLiteral("later.sh")).isEmpty());
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("BuildFailurePageList(0)")});
  // Nothing is left in the open folder, not even a half-made copy folder, and nothing is queued
  // for deletion.
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
  EXPECT_TRUE(externalHost->deleteList.isEmpty());

  // The unattended run fails the installation the same way, without asking anybody.
  QFile::remove(instDir + QStringLiteral("/Uninstall.log"));
  // Log and flag are reset so the unattended half's checks see only its own result.
  setParam("INSTERROR", QString(), QStringLiteral("0"));
  enter({copied, later});
  SendWindowMessage(page, WM_INST_RUN_EXTERNAL_INSTALLERS, 1, 0);
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
  EXPECT_EQ(logList("Error"), QStringList{setup});
  EXPECT_TRUE(markerLines(QStringLiteral("setup.sh")).isEmpty());
  EXPECT_TRUE(markerLines(QStringLiteral("later.sh")).isEmpty());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ExternalPage, ARestartIsNeverDoneAndNeverAskedUnattended) {
  script(QStringLiteral("ExtInstaller/setup.sh"));
  // NeedReboot bTrue marks this installer as needing a restart afterwards.
  const QByteArray rebooting = installer(0, "ExtInstaller\\setup.sh", "<NeedReboot>bTrue</NeedReboot>");

  enterAndPrepare({rebooting});
  page->FinishRun();
  // Interactively the page shows one information message and goes on with NextPage instead of
  // restarting.
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages().first().type, mtInformation);
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("NextPage")});

  enter({rebooting});
  SendWindowMessage(page, WM_INST_RUN_EXTERNAL_INSTALLERS, 1, 0);
  // dialogs still holds the first half's message, so a count of one means the unattended run
  // showed none; it logs a "restart needed" warning instead and flags no error.
  EXPECT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(logList("Warningtext"), QStringList{QStringLiteral("restart needed")});
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
}

TEST_F(ExternalPage, AStartFromTheMediumInstallsIntoAFreshTemporaryFolderAndRunsTheCatalogueAfterwards) {
  const QString setup = script(QStringLiteral("ExtInstaller/setup.sh"));
  enter({installer(0, "ExtInstaller\\setup.sh")});
  // Before the run the page moves INSTDIR to a folder named CD directly in the temporary folder,
  // creates Uninstall.log there and queues the folder for deletion.
  page->PrepareRunFromMedium();
  EXPECT_TRUE(page->RunsFromMedium());
  const QString folder = value("INSTDIR");
  EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir::cleanPath(tempDir()));
  EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("CD"));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Uninstall.log")));
  // A folder of this user alone, which goes at the end with everything in it.
  struct stat made {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_TRUE(IsInstallTempFolder(folder, kRunFromMediumFolderName));
  EXPECT_EQ(externalHost->deleteList, QStringList{folder});
  // The same two steps as an interactive run follow the preparation.
  page->PrepareInteractive();
  page->FinishRun();
  // Without a copy to the temporary folder the program runs where it lies on the medium.
  EXPECT_EQ(markerLines(QStringLiteral("setup.sh")), QStringList{setup});
  // After a start from the medium the host is told RunFromSource instead of NextPage, and the page
  // leaves that mode.
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("RunFromSource")});
  EXPECT_FALSE(page->RunsFromMedium());
}

// What another user put at the name of the start from the medium's folder in the shared
// temporary folder before the run; SECRET stands for a folder of root's that only root may enter.
struct TakenRunFolderRow {
  const char* name;
  const char* commands;
  // Whether the row runs as a CD set, which looks for the program in the installation folder
  // first.
  bool cdSet;
};

class ExternalPageTakenRunFolder : public ExternalPage, public ::testing::WithParamInterface<TakenRunFolderRow> {};

TEST_P(ExternalPageTakenRunFolder, IsNeitherWrittenThroughNorStartedFromTheRunInstallsIntoAFolderOfItsOwn) {
  openToUnprivilegedUsers();
  const QString temp = systemRoot() + QStringLiteral("/tmp");
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  // Called again once TMP, TEMP and TMPDIR point at temp, before PrepareRunFromMedium picks its
  // folder.
  Initialize_4Files();
  setParam("CDSATZ", QString(), GetParam().cdSet ? QStringLiteral("1") : QStringLiteral("0"));
  // secret lies in the test root and holds precious and an Uninstall.log, each closed to others
  // with 0600; the folder itself gets 0700 below.
  const QString secret = makeDir(QStringLiteral("secret"));
  for (const char* file : {"precious", "Uninstall.log"}) {
    const QString path = writeFile(QStringLiteral("secret/") + QLatin1String(file), "root's own");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
  // SECRET in the row's commands becomes secret's real path before another user runs them in temp.
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(temp, QByteArray(GetParam().commands).replace("SECRET", QFile::encodeName(secret))));
  // Both the name CD in temp and secret must look the same after the run as before.
  const QStringList places{temp + QStringLiteral("/CD"), secret};
  const QStringList before = testsupport::TreeState(places);
  // The medium's installer writes into the folder it is given.
  const QString setup = writeFile(QStringLiteral("medium/ExtInstaller/setup.sh"),
                                  "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + markerOf(QStringLiteral("setup.sh")).toUtf8() +
                                      "'\nfor a; do case \"$a\" in --target=*) echo installed > \"${a#--target=}/out.txt\";; esac; done\n");
  ASSERT_TRUE(QFile::setPermissions(setup, QFile::permissions(setup) | QFile::ExeOwner));

  // The only parameter passes the installation folder, which PrepareRunFromMedium will have moved
  // by the time the run starts.
  enter({installer(0, "ExtInstaller\\setup.sh", "<Params Count=\"1\"><Param0 Value=\"--target=\" Variable=\"[InstallFolder]\"/></Params>")});
  page->PrepareRunFromMedium();
  page->PrepareInteractive();
  page->Btn_weiter->click();
  // Nothing was written where the name leads, nor at the name itself, and nothing of theirs ran.
  EXPECT_EQ(testsupport::TreeState(places), before);
  // The run installed into a new folder of this user alone beside the name, and went on.
  const QString folder = value("INSTDIR");
  EXPECT_EQ(QFileInfo(folder).path(), temp);
  EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("CD."))) << folder.toStdString();
  EXPECT_TRUE(IsInstallTempFolder(folder, kRunFromMediumFolderName));
  // For the CD-set row this also shows that their program in CD/ExtInstaller was passed over for
  // the medium's.
  EXPECT_EQ(markerLines(QStringLiteral("setup.sh")), QStringList({setup, QStringLiteral("--target=") + folder}));
  EXPECT_EQ(contentOf(folder + QStringLiteral("/out.txt")), QByteArray("installed\n"));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Uninstall.log")));
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("RunFromSource")});
  EXPECT_EQ(externalHost->deleteList, QStringList{folder});
}

// Five rows: their CD folder with Uninstall.log linked to a root file or to a missing one, with
// out.txt linked, CD as a link to secret, and their program where a CD set looks first.
INSTANTIATE_TEST_SUITE_P(
    ExternalPage, ExternalPageTakenRunFolder,
    ::testing::Values(TakenRunFolderRow{"TheirFolderWithTheLogLinkedToARootFile", "mkdir CD; ln -s SECRET/precious CD/Uninstall.log", false},
                      TakenRunFolderRow{"TheirFolderWithTheLogLinkedToAMissingFile", "mkdir CD; ln -s SECRET/made CD/Uninstall.log", false},
                      TakenRunFolderRow{"TheirFolderWithTheInstallersOutputLinked", "mkdir CD; ln -s SECRET/precious CD/out.txt", false},
                      TakenRunFolderRow{"ALinkToARootFolder", "ln -s SECRET CD", false},
                      TakenRunFolderRow{"TheirProgramWhereACdSetLooksFirst",
                                        "mkdir -p CD/ExtInstaller; printf '#!/bin/sh\\ntouch \"$0.ran\"\\n' > CD/ExtInstaller/setup.sh; "
                                        "chmod 755 CD/ExtInstaller/setup.sh",
                                        true}),
    [](const ::testing::TestParamInfo<TakenRunFolderRow>& row) { return std::string(row.param.name); });

TEST_F(ExternalPage, WithoutAFolderOfItsOwnAStartFromTheMediumWritesNothingAndStartsNothing) {
  const QString temp = makeDir(QStringLiteral("open-tmp"));
  // The same open, non-sticky temporary folder as for the copy above.
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  Initialize_4Files();
  script(QStringLiteral("ExtInstaller/setup.sh"));
  enter({installer(0, "ExtInstaller\\setup.sh")});
  page->PrepareRunFromMedium();
  // Preparation fails and records why, leaving INSTDIR at the old folder.
  ASSERT_TRUE(page->RunFolderFailure().has_value());
  EXPECT_EQ(value("INSTDIR"), instDir);
  page->PrepareInteractive();
  // The recorded failure takes effect at FinishRun: nothing starts, the copy-folder error text is
  // kept on the page, and the host gets the failure list with 1, unlike the 0 of a failure within
  // a normal run.
  page->FinishRun();
  EXPECT_TRUE(markerLines(QStringLiteral("setup.sh")).isEmpty());
  EXPECT_EQ(page->ErrorTexts(),
            QStringList{QStringLiteral("!!Für den Installer kann kein eigener Ordner im temporären Verzeichnis angelegt werden")});
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("1"));
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("BuildFailurePageList(1)")});
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
  // Nothing is written into the old installation folder either: no Uninstall.log appears there.
  EXPECT_FALSE(QFileInfo::exists(instDir + QStringLiteral("/Uninstall.log")));
  EXPECT_TRUE(externalHost->deleteList.isEmpty());
}

// A CD set's installation folder where another user may change what lies there: their program in
// it is passed over, the one on the disc runs.
struct UntrustedInstallFolderRow {
  const char* name;
  mode_t mode;
  uid_t owner;
  // Words of the reason the info line gives.
  const char* reason;
};

class ExternalPageUntrustedInstallFolder : public ExternalPage, public ::testing::WithParamInterface<UntrustedInstallFolderRow> {};

TEST_P(ExternalPageUntrustedInstallFolder, HoldsNoProgramThatIsStartedTheDiscsRuns) {
  openToUnprivilegedUsers();
  setParam("CDSATZ", QString(), QStringLiteral("1"));
  const QByteArray folder = QFile::encodeName(instDir);
  // The installation folder gets the row's mode and owner before another user fills ExtInstaller
  // in it.
  ASSERT_EQ(::chmod(folder.constData(), GetParam().mode), 0);
  ASSERT_EQ(::chown(folder.constData(), GetParam().owner, GetParam().owner), 0);
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(instDir, "mkdir ExtInstaller; printf '#!/bin/sh\\ntouch \"$0.ran\"\\n' > "
                                                    "ExtInstaller/setup.sh; chmod 755 ExtInstaller/setup.sh"));
  const QString theirs = instDir + QStringLiteral("/ExtInstaller/setup.sh");
  const QString onDisc = script(QStringLiteral("ExtInstaller/setup.sh"));

  // From here on info-level Qt messages are collected, which is where the page reports a program
  // it passed over.
  testsupport::CapturedWarnings infos(QtInfoMsg);
  enterAndPrepare({installer(0, "ExtInstaller\\setup.sh")});
  page->FinishRun();
  // Their program would leave setup.sh.ran if started; instead the disc's runs and the run goes on
  // without an error.
  EXPECT_FALSE(QFileInfo::exists(theirs + QStringLiteral(".ran")));
  EXPECT_EQ(markerLines(QStringLiteral("setup.sh")), QStringList{onDisc});
  EXPECT_EQ(flag("INSTERROR"), QStringLiteral("0"));
  EXPECT_TRUE(logList("Errortext").isEmpty()) << logList("Errortext").join(u'|').toStdString();
  EXPECT_EQ(externalHost->calls, QStringList{QStringLiteral("NextPage")});
  // An info line names the program passed over and why.
  const QStringList told = infos.messages.filter(theirs);
  // Exactly one message names their program's path, and it must contain the row's reason words.
  ASSERT_EQ(told.size(), 1) << infos.messages.join(u'\n').toStdString();
  EXPECT_TRUE(told.first().contains(QLatin1String(GetParam().reason))) << told.first().toStdString();
}

// Two rows: a folder owned by root and open to all with 0777, and a 0755 folder owned by user
// 65534.
INSTANTIATE_TEST_SUITE_P(ExternalPage, ExternalPageUntrustedInstallFolder,
                         ::testing::Values(UntrustedInstallFolderRow{"OpenToAll", 0777, 0, "may be written by others"},
                                           UntrustedInstallFolderRow{"OfAnotherUser", 0755, 65534, "belongs to user 65534"}),
                         [](const ::testing::TestParamInfo<UntrustedInstallFolderRow>& row) { return std::string(row.param.name); });

}  // namespace
