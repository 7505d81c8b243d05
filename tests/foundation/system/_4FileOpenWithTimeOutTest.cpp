/*
 * Tests OpenFileWithTimeOut against a file that a second process holds, with a manual clock so
 * that waits cost no real time. The fixture installs a scripted ILockedFileWait through
 * ContextOverride for every test. It hands out ScriptedTimeoutDialog objects from a DialogLog, or
 * none when no log is installed. Its KeepAlive runs the test's onPause step after each pause, so a
 * test can release the lock at a chosen clock time. Its EndProgram records exit codes instead of
 * ending anything. Each test then checks the file opened, the time slept, the dialogs shown and
 * the exception raised.
 */
#include "foundation/system/_4FileOpenWithTimeOut.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <memory>

namespace {

// What the wait dialogs of one open went through.
struct DialogLog {
  int created = 0;
  QStringList titles;
  QList<int> timeouts;
  QStringList messages;
  // Answer of each dialog, by the order of creation: true = "go on waiting", false = "end".
  QList<bool> continueAnswers;
};

// Poll and ContinueRequested both come from the one answer fixed at construction, so a dialog
// gives the same answer however often it is polled.
class ScriptedTimeoutDialog final : public IVQTimeoutDialog {
 public:
  ScriptedTimeoutDialog(DialogLog& log, bool continueWaiting) : log_(log), continue_(continueWaiting) {}
  void Start(const QString& title, int timeoutMs) override {
    log_.titles << title;
    log_.timeouts << timeoutMs;
  }
  void SetMessage(const QString& message) override { log_.messages << message; }
  bool Poll() override { return !continue_; }
  bool ContinueRequested() const override { return continue_; }

 private:
  // Held by reference: the log must outlive every dialog made from it, which the tests ensure by
  // keeping it local to the test body for the whole open.
  DialogLog& log_;
  bool continue_;
};

// The wait as the test scripts it: the dialogs of a log (none without one), a step after every
// pause, and the exit codes of the ends of the program, which it records instead.
class ScriptedWait final : public ILockedFileWait {
 public:
  std::unique_ptr<IVQTimeoutDialog> CreateDialog() override {
    if (log == nullptr) return nullptr;
    // Answers past the end of continueAnswers count as false, so a log with no answers ends at the
    // first dialog; with {true, false} dialog 0 goes on, dialog 1 ends, and any further one would
    // end too.
    const bool continueWaiting = log->created < log->continueAnswers.size() && log->continueAnswers[log->created];
    ++log->created;
    return std::make_unique<ScriptedTimeoutDialog>(*log, continueWaiting);
  }
  void KeepAlive() override {
    if (onPause) onPause();
  }
  void EndProgram(int exitCode) override { exitCodes << exitCode; }

  // Null means no dialog is created at all; installDialogs sets it to a test's log.
  DialogLog* log = nullptr;
  std::function<void()> onPause;
  QList<int> exitCodes;
};

class FileOpenWithTimeOutTest : public testsupport::TempEnvironmentTest {
 protected:
  void installDialogs(DialogLog& log) { wait_.log = &log; }
  // A second process that holds the file with the share mode until it is told to let go.
  static std::unique_ptr<testsupport::HelperProcess> holdFile(const QString& path, const char* share) {
    auto holder = std::make_unique<testsupport::HelperProcess>(
        QStringList{QStringLiteral("hold"), path, QStringLiteral("write"), QString::fromLatin1(share)});
    EXPECT_EQ(holder->readLine(), QStringLiteral("held"));
    return holder;
  }

  // Declaration order matters: clock_ binds to the scope's clock and exitCodes_ to wait_'s list,
  // so manualClock_ and wait_ must be constructed first.
  testsupport::ManualClockScope manualClock_;
  platform::ManualClock& clock_ = manualClock_.clock();
  ScriptedWait wait_;
  QList<int>& exitCodes_ = wait_.exitCodes;

 private:
  // Declared last, so it is built after wait_ and destroyed before it; the override never points
  // at a destroyed wait.
  ContextOverride waitScope_{{.lockedFileWait = &wait_}};
};

TEST_F(FileOpenWithTimeOutTest, AFreeFileOpensAtOnce) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "content");
  for (const int mode : {fomRead, fomReadWrite}) {
    platform::File file = OpenFileWithTimeOut(path, mode, true);
    EXPECT_TRUE(file.isOpen()) << mode;
  }
  // A free file must open in both modes without a single pause.
  EXPECT_EQ(clock_.slept(), 0);
  EXPECT_EQ(contentOf(path), QByteArray("content"));
}

TEST_F(FileOpenWithTimeOutTest, AFileReleasedLaterOpensThenWithoutDialog) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "content");
  auto holder = holdFile(path, "exclusive");
  DialogLog log;
  installDialogs(log);
  // When the manual clock reaches 5000 ms the helper is told to let go and awaited, so the next
  // try finds the file free; it opens after 5000 ms of sleep and before any dialog is due, so none
  // is created.
  wait_.onPause = [&] {
    if (clock_.nowMs() == 5000) {
      holder->send(QString());
      EXPECT_EQ(holder->finish(), 0);
    }
  };
  platform::File file = OpenFileWithTimeOut(path, fomReadWrite, true);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(clock_.slept(), 5000);
  EXPECT_EQ(log.created, 0);
}

TEST_F(FileOpenWithTimeOutTest, AFileStillLockedRaisesTheTextOfItsMode) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "content");
  auto holder = holdFile(path, "exclusive");
  struct Case {
    int mode;
    const char* text;
  };
  // fomCreate shares the text of fomReadWrite; each case waits its own full 20100 ms.
  const Case cases[] = {
      {fomRead, "Datei %1 wird von anderer Anwendung gesperrt und kann nicht gelesen werden"},
      {fomReadWrite, "Datei %1 wird von anderer Anwendung gesperrt und kann nicht geschrieben werden"},
      {fomCreate, "Datei %1 wird von anderer Anwendung gesperrt und kann nicht geschrieben werden"},
  };
  for (const Case& c : cases) {
    const qint64 before = clock_.nowMs();
    try {
      OpenFileWithTimeOut(path, c.mode, true);  // no user interface: no dialog either
      ADD_FAILURE() << "opened in mode " << c.mode;
    } catch (const VQException&) {
      ADD_FAILURE() << "the wrong exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.text).arg(path)) << c.mode;
    }
    EXPECT_EQ(clock_.nowMs() - before, 20100) << c.mode;  // the first try after 20 s
  }
  // Creating anew did not empty the file the other process holds.
  EXPECT_EQ(contentOf(path), QByteArray("content"));
}

TEST_F(FileOpenWithTimeOutTest, AMissingFolderFailsAtOnce) {
  const QString path = root() + QStringLiteral("/missing/a.cfg");
  try {
    OpenFileWithTimeOut(path, fomReadWrite, true);
    ADD_FAILURE() << "opened";
  } catch (const VQException& e) {
    // A missing folder is not a lock: the VQException carries only the path and no pause is taken.
    EXPECT_EQ(e.Message(), path);
  }
  EXPECT_EQ(clock_.slept(), 0);
}

TEST_F(FileOpenWithTimeOutTest, CreateAnewEmptiesAFreeFile) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "old content");
  {
    platform::File file = OpenFileWithTimeOut(path, fomCreate, false);
    ASSERT_TRUE(file.isOpen());
  }
  // With the file free, fomCreate truncates the old content to nothing.
  EXPECT_EQ(contentOf(path), QByteArray());
}

TEST_F(FileOpenWithTimeOutTest, GoingOnWaitingShowsTheDialogAgainAndEndingEndsTheProgram) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "content");
  auto holder = holdFile(path, "denywrite");
  DialogLog log;
  // Dialog 0 asks to go on, dialog 1 to end; the end records kFileWaitAbandonedExitCode through
  // EndProgram, and since the scripted EndProgram returns, EAbort is raised.
  log.continueAnswers = {true, false};
  installDialogs(log);
  EXPECT_THROW(OpenFileWithTimeOut(path, fomReadWrite, true), EAbort);
  EXPECT_EQ(log.created, 2);
  EXPECT_EQ(exitCodes_, QList<int>({kFileWaitAbandonedExitCode}));
  EXPECT_EQ(clock_.slept(), 2 * 20100);  // the second dialog comes 20 s after the first closed
  EXPECT_EQ(log.titles.value(0), QStringLiteral("Die Datei ist von einem anderen Benutzer gesperrt"));
  // Each dialog is started with a timeout of 120000 ms.
  EXPECT_EQ(log.timeouts, QList<int>({120000, 120000}));
  EXPECT_EQ(log.messages.value(1), QStringLiteral("Die Datei %1 kann nicht zum schreiben geöffnet weden!\r\n"
                                                  "Es wird gewartet, bis die Sperre wieder aufgehoben wird.")
                                       .arg(path));
}

TEST_F(FileOpenWithTimeOutTest, TheDialogShortensALongFileName) {
  const QString path = writeFile(QStringLiteral("a-folder-with-a-rather-long-name/and-another-long-one/a.cfg"), "x");
  auto holder = holdFile(path, "exclusive");
  DialogLog log;
  installDialogs(log);
  EXPECT_THROW(OpenFileWithTimeOut(path, fomRead, true), EAbort);
  ASSERT_EQ(log.messages.size(), 1);
  // The path is cut to its first 25 characters, trimmed, then " ......" follows; with an empty log
  // the only dialog ends the wait and EAbort follows.
  EXPECT_TRUE(log.messages[0].startsWith(QStringLiteral("Die Datei ") + path.left(25).trimmed() + QStringLiteral(" ......")))
      << log.messages[0].toStdString();
  EXPECT_TRUE(log.messages[0].contains(QStringLiteral("kann nicht zum lesen geöffnet weden!")));
}

}  // namespace
