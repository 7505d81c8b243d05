/*
 * Checks TVQStartExtPrg, which starts an external program and reports through callbacks: started,
 * progress, error with a code and text, and finished with a code. The fixture wires every callback
 * into record, which collapses runs of progress events, so each test can compare the whole event
 * list. pumpUntil keeps the event loop running, because the callbacks arrive through it. Scripts
 * run as /bin/sh -c, and the wait options decide whether the exit is watched and how the finish is
 * reported. Other cases cover missing and unstartable programs, Stop, destroying the component
 * mid-run, paths and arguments with blanks and non-ASCII characters, and the properties' defaults.
 */
#include "foundation/system/VQStartExtPrg.h"

#include "tests/support/ScriptedApplicationServices.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <signal.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// Lets the application's events flow until the condition holds or ten seconds have passed.
bool pumpUntil(const std::function<bool()>& done) {
  // The last call to done() after the loop decides the result, so a condition met exactly at the
  // deadline still counts.
  const QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) {
    // Processes events for at most 5 ms a round, then sleeps briefly so the loop does not spin.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return done();
}

void pumpFor(int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  // Pumps for the whole time whatever happens, so late callbacks can arrive before a test checks
  // that none came.
  pumpUntil([&] { return deadline.hasExpired(); });
}

class StartExtPrgTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    starter = std::make_unique<TVQStartExtPrg>();
    // Each callback turns its call into one text in events, which the tests compare as a whole.
    starter->SetOnAppStarted([this](QObject* sender) {
      // The sender must be the component itself.
      EXPECT_EQ(sender, starter.get());
      record(QStringLiteral("started"));
    });
    starter->SetOnProgress([this](QObject*) { record(QStringLiteral("progress")); });
    starter->SetOnError([this](QObject*, quint32 code, const QString& text) {
      record(QStringLiteral("error %1 '%2'").arg(code).arg(text));
    });
    starter->SetOnAppFinished([this](QObject*, quint32 code) { record(QStringLiteral("finished %1").arg(code)); });
  }

  // Runs a shell script as the program.
  void startScript(const QString& script, TProcessOptions options) {
    starter->SetAppPathAndName(QStringLiteral("/bin/sh"));
    // The script goes inside double quotes, so the scripts here quote with single quotes.
    starter->SetCmdLine(QStringLiteral("-c \"%1\"").arg(script));
    starter->SetWaitOptions(options);
    starter->Start();
  }
  // Returns false after ten seconds if the event never came.
  bool waitForEvent(const QString& event) { return pumpUntil([&] { return events.contains(event); }); }

  // Progress events come about every 10 ms; one entry stands for a run of them.
  void record(const QString& event) {
    // Only a progress directly after another progress is dropped, so separate runs each leave one
    // entry.
    if (event != QLatin1String("progress") || events.isEmpty() || events.last() != event) events << event;
  }

  // Held by pointer so a test can destroy the component mid-run with reset().
  std::unique_ptr<TVQStartExtPrg> starter;
  QStringList events;
};

TEST_F(StartExtPrgTest, AWatchedProgramReportsItsExitCodeInOrder) {
  // The script sleeps, so the program is still active right after Start returns.
  startScript(QStringLiteral("sleep 0.1; exit 7"), {poNoteExit});
  EXPECT_TRUE(starter->Active());
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 7")));
  // An error event carrying the exit code and empty text comes before finished, even for a clean
  // exit, as the second run shows.
  EXPECT_EQ(events, QStringList({"started", "progress", "error 7 ''", "finished 7"}));
  // Once finished, AppReady holds and Active no longer does.
  EXPECT_TRUE(starter->AppReady());
  EXPECT_FALSE(starter->Active());

  // The next program runs on a new worker.
  events.clear();
  startScript(QStringLiteral("exit 0"), {poNoteExit});
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 0")));
  EXPECT_EQ(events.mid(events.size() - 2), QStringList({"error 0 ''", "finished 0"}));
}

TEST_F(StartExtPrgTest, AMissingProgramReportsCodeTwoAndItsPath) {
  testsupport::ScriptedApplicationServices english;
  // The scripted services translate the message key, so the expected text is the English one
  // followed by the path.
  english.translations.insert(QStringLiteral("!!Datei nicht gefunden:"), QStringLiteral("File not found: "));
  const QString missing = root() + QStringLiteral("/no such folder/setup.exe");
  starter->SetAppPathAndName(missing);
  starter->SetWaitOptions({poNoteExit});
  starter->Start();
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 2")));
  // A missing program gives no started event, only the error with code 2 and the finish.
  EXPECT_EQ(events, QStringList({QStringLiteral("error 2 'File not found: %1'").arg(missing), "finished 2"}));
}

TEST_F(StartExtPrgTest, AProgramThatCannotStartReportsWhy) {
  struct Row {
    const char* name;
    QByteArray content;
    const char* reason;
  };
  // Two ways a start fails after the file is found: no execute permission, and an executable the
  // system cannot run; both give code 50003 with the system's reason and the name as given.
  const Row rows[] = {
      {"not-executable.sh", "#!/bin/sh\n", "Permission denied"},
      {"setup", "MZ\x90\x00", "Exec format error"},
  };
  for (const Row& row : rows) {
    const QString program = writeFile(QString::fromLatin1(row.name), row.content);
    // Only the second file is made executable, so its failure is about the format, not
    // permissions.
    if (row.content.startsWith("MZ")) QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    events.clear();
    // A Windows program is named as on its medium.
    const QString name = row.content.startsWith("MZ") ? program + QStringLiteral(".exe") : program;
    starter->SetAppPathAndName(name);
    starter->SetWaitOptions({poNoteExit});
    starter->Start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("finished 50003"))) << row.name;
    EXPECT_EQ(events, QStringList({QStringLiteral("error 50003 '%1: %2'").arg(QLatin1String(row.reason), name),
                                   "finished 50003"}));
  }
}

TEST_F(StartExtPrgTest, WithoutWaitOptionsTheProgramStillRunsWhenReported) {
  const QString marker = root() + QStringLiteral("/ran");
  startScript(QStringLiteral("sleep 0.2; echo ran > '%1'").arg(marker), {});
  // Without poNoteExit the component is not active once Start returns.
  EXPECT_FALSE(starter->Active());
  // The only report is code 259 with empty text, right after started.
  ASSERT_TRUE(waitForEvent(QStringLiteral("error 259 ''")));
  EXPECT_EQ(events, QStringList({"started", "error 259 ''"}));
  EXPECT_TRUE(pumpUntil([&] { return QFile::exists(marker); }));
  // The program kept running after that report, and no finish event follows its end.
  pumpFor(50);
  EXPECT_EQ(events.size(), 2);
}

TEST_F(StartExtPrgTest, ForceExitReportsTheClosingNotTheProgramsCode) {
  // With poForceExit the finish code is 50001, although the error event still carries the
  // program's 7.
  startScript(QStringLiteral("exit 7"), TProcessOptions{poNoteExit, poForceExit});
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 50001")));
  EXPECT_EQ(events.mid(events.size() - 2), QStringList({"error 7 ''", "finished 50001"}));
}

TEST_F(StartExtPrgTest, StopEndsTheProgramWithoutEvents) {
  struct Row {
    const char* label;
    const char* script;  // writes its process id to the file given as %1
  };
  const Row rows[] = {
      {"ends when asked", "echo $$ > '%1'; exec sleep 30"},
      {"must be killed", "trap '' TERM; echo $$ > '%1'; while :; do sleep 0.01; done"},
  };
  for (const Row& row : rows) {
    events.clear();
    // The row's index keeps each row's pid file apart.
    const QString pidFile = root() + QStringLiteral("/pid-") + QString::number(&row - rows);
    startScript(QString::fromLatin1(row.script).arg(pidFile), TProcessOptions{poNoteExit, poForceExit});
    ASSERT_TRUE(waitForEvent(QStringLiteral("started"))) << row.label;
    // Waits for the full line so a half-written pid is not read.
    ASSERT_TRUE(pumpUntil([&] { return contentOf(pidFile).endsWith('\n'); })) << row.label;
    const pid_t pid = contentOf(pidFile).trimmed().toInt();
    starter->Stop();
    EXPECT_FALSE(starter->Active());
    // kill with signal 0 only tests whether the process still exists.
    EXPECT_TRUE(pumpUntil([&] { return ::kill(pid, 0) != 0; })) << row.label << ": still running";
    pumpFor(50);
    // After Stop no error or finished event may arrive, only those from before it.
    for (const QString& event : events)
      EXPECT_TRUE(event == QLatin1String("started") || event == QLatin1String("progress")) << qPrintable(event);
  }
}

TEST_F(StartExtPrgTest, DestroyingTheComponentWhileItWatchesNeitherBlocksNorLeavesTheProgram) {
  const QString pidFile = root() + QStringLiteral("/pid");
  startScript(QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile), TProcessOptions{poNoteExit, poForceExit});
  ASSERT_TRUE(pumpUntil([&] { return contentOf(pidFile).endsWith('\n'); }));
  const pid_t pid = contentOf(pidFile).trimmed().toInt();
  // The worker is now handing progress over to this thread, which does not pump while the
  // component goes.
  QThread::msleep(50);
  // Destroying must take well under five seconds, although the program would sleep for 30.
  const QDeadlineTimer deadline(5000);
  starter.reset();
  EXPECT_FALSE(deadline.hasExpired());
  // The program must end too, not outlive the component.
  EXPECT_TRUE(pumpUntil([&] { return ::kill(pid, 0) != 0; }));
  // No finish event is delivered once the component is gone.
  EXPECT_FALSE(events.contains(QStringLiteral("finished 50001")));
}

TEST_F(StartExtPrgTest, PathsAndArgumentsKeepBlanksAndEveryCharacter) {
  const QString folder = makeDir(QStringLiteral("Mein Ordner/Програма ü"));
  const QString program = folder + QStringLiteral("/probe");
  // The probe's report is expected to hold a cwd= line and one arg= line per argument.
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_PROCESS_PROBE), program));
  const QString report = root() + QStringLiteral("/report ä.txt");
  // The trailing slash of the path is dropped when it is joined with the filename.
  starter->SetAppPath(folder + QStringLiteral("/"));
  starter->SetAppFilename(QStringLiteral("probe"));
  EXPECT_EQ(starter->AppPathAndName(), program);
  // The surrounding blanks must not become arguments, and the quoted argument keeps its inner
  // blank.
  starter->SetCmdLine(QStringLiteral("  \"%1\" 3 \"zwei Wörter\" 日本  ").arg(report));
  starter->SetWaitOptions({poNoteExit});
  starter->Start();
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 3")));
  const QStringList lines = QString::fromUtf8(contentOf(report)).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains(QStringLiteral("cwd=") + folder)) << qPrintable(lines.join(u'|'));
  // The last two arguments arrive unchanged, the quoted one as a single argument.
  EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"arg=zwei Wörter", "arg=日本"}));
}

TEST_F(StartExtPrgTest, NeedAdminLetsAnAdministratorStart) {
  starter->SetNeedAdmin(true);
  startScript(QStringLiteral("exit 0"), {poNoteExit});
  ASSERT_TRUE(waitForEvent(QStringLiteral("finished 0"))) << qPrintable(events.join(u'|'));
  // The tests run as root, which counts as an administrator, so the 500050 error must not appear.
  EXPECT_FALSE(events.contains(QStringLiteral("error 500050 ''")));
}

TEST(TVQStartExtPrg, PropertiesAndTheirDefaults) {
  TVQStartExtPrg starter;
  EXPECT_EQ(starter.ShowWindow(), swShow);
  EXPECT_TRUE(starter.TrimCmdLine());
  EXPECT_FALSE(starter.NeedAdmin());
  EXPECT_FALSE(starter.Active());
  EXPECT_TRUE(starter.WaitOptions().IsEmpty());

  // The doubled backslash before the name is removed when the path is split off.
  starter.SetAppPathAndName(QStringLiteral("C:\\Setup\\Tools\\\\setup.exe"));
  EXPECT_EQ(starter.AppPath(), QStringLiteral("C:\\Setup\\Tools"));
  EXPECT_EQ(starter.AppFilename(), QStringLiteral("setup.exe"));
  starter.SetAppFilename(QStringLiteral("other.exe"));
  EXPECT_EQ(starter.AppPathAndName(), QStringLiteral("C:\\Setup\\Tools\\other.exe"));

  // Three trailing backslashes leave one, a single trailing slash is removed, and a name without
  // one is unchanged.
  EXPECT_EQ(TVQStartExtPrg::StripBackslash(QStringLiteral("a\\\\\\")), QStringLiteral("a\\"));
  EXPECT_EQ(TVQStartExtPrg::StripBackslash(QStringLiteral("/opt/x/")), QStringLiteral("/opt/x"));
  EXPECT_EQ(TVQStartExtPrg::StripBackslash(QStringLiteral("a")), QStringLiteral("a"));

  // Expected command for each option, indexed by the option's numeric value from swHide to
  // swShowNormal.
  const int expected[] = {0, 9, 5, 10, 1};
  for (int option = swHide; option <= swShowNormal; ++option)
    EXPECT_EQ(ShowWindowCommand(TShowWindowOptions(option)), expected[option]);
}

}  // namespace
