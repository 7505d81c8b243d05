/*
 * Exercises the H2 lock object, which coordinates readers, writers and temporary copies of a
 * database through marker files beside the database. Each test builds a folder holding two
 * database files and drives a lock object in this process on a manual clock. Helper processes take
 * locks on the real clock and reply line by line to commands sent over their pipes. A scripted
 * wait dialog stands in for the user interface: the lock object gets it from the overridden
 * locked-file wait, and each poll takes one scripted answer. Assertions check the helpers'
 * replies, the marker files left in the folder and the time that passed on the manual clock.
 */
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::HelperProcess;

// The wait dialog as the test scripts it: each Poll takes the next answer.
struct DialogScript {
  // Poll takes whatever answer comes next and reports giving up only on End. ContinueRequested
  // takes the front answer only when it is Continue, so a Continue reaches the lock object only if
  // it asks before the next Poll.
  enum Answer { Wait, Continue, End };
  QList<Answer> answers;
  QStringList messages;  // every message shown, as set
  // Raised by each ScriptedWaitDialog constructor, so it counts how many dialogs the wait created.
  int shown = 0;
  // Runs at the start of every Poll, before an answer is taken, so a test can act while the lock
  // object sits inside its wait.
  std::function<void()> onPoll;
};

class ScriptedWaitDialog final : public IVQTimeoutDialog {
 public:
  explicit ScriptedWaitDialog(DialogScript& script) : script_(script) { ++script_.shown; }
  void Start(const QString&, int) override {}
  void SetMessage(const QString& message) override { script_.messages << message; }
  // Returns true, ending the wait, only when the next answer is End. An exhausted script yields
  // Wait, so the dialog keeps polling until the wait ends another way.
  bool Poll() override {
    if (script_.onPoll) script_.onPoll();
    return next() == DialogScript::End;
  }
  // Leaves a Wait or End at the front in place for the next Poll. The method is const, yet it
  // changes the shared script because the script is held by reference.
  bool ContinueRequested() const override {
    if (!script_.answers.isEmpty() && script_.answers.first() == DialogScript::Continue) {
      script_.answers.removeFirst();
      return true;
    }
    return false;
  }

 private:
  // An empty answer list counts as Wait and is never an error.
  DialogScript::Answer next() { return script_.answers.isEmpty() ? DialogScript::Wait : script_.answers.takeFirst(); }
  DialogScript& script_;
};

// The locked-file wait of a program with a user interface, as the test scripts it: its dialogs
// are scripted, and giving up records the exit code instead of ending the test.
class ScriptedLockedFileWait final : public ILockedFileWait {
 public:
  // Both references must outlive this object; the fixture declares them before it for that reason.
  ScriptedLockedFileWait(DialogScript& script, int& endedWith) : script_(script), endedWith_(endedWith) {}
  // With withUserInterface false, no dialog exists, and the lock object must end a long wait some
  // other way; the no-interface test expects an exception carrying the message.
  std::unique_ptr<IVQTimeoutDialog> CreateDialog() override {
    return withUserInterface ? std::make_unique<ScriptedWaitDialog>(script_) : nullptr;
  }
  // Records the code instead of ending the process, so the test goes on. The fixture starts
  // endedWith at -1, and it stays -1 when this is never called.
  void EndProgram(int exitCode) override { endedWith_ = exitCode; }
  bool withUserInterface = true;

 private:
  DialogScript& script_;
  int& endedWith_;
};

// A database folder with the engine's file, a manual clock for this process's waits, a scripted
// wait dialog, and helper processes that take their turns on the real clock.
class TH2LockObjectTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    // Only QXLocal's content is compared later: a temporary copy must hold "database v1" as it was
    // when the copy was made.
    folder = makeDir(QStringLiteral("data"));
    writeFile(QStringLiteral("data/QXLocal.mv.db"), "database v1");
    writeFile(QStringLiteral("data/QXData.mv.db"), "catalogue");
    // Sets the user name this process's markers carry, which the tests later match as "(tester)".
    InitializeOrlDbsDataH2LockObject(QStringLiteral("tester"));
  }

  std::unique_ptr<TH2LockObject> lockOf(const QString& database) {
    auto lock = std::make_unique<TH2LockObject>();
    lock->SetDatabase(folder, database);
    // Only QXLocal may be copied aside when a writer is blocked; a writer on QXData keeps waiting
    // instead.
    lock->SetAllowTempCopy(database == QLatin1String("QXLocal"));
    return lock;
  }

  std::unique_ptr<HelperProcess> helper(const QString& database, const QString& user, const QStringList& options = {}) {
    // The helper gets the folder, the database and the user as arguments, followed by any extra
    // options such as the dialog delay.
    return std::make_unique<HelperProcess>(QStringLiteral(ORL_H2_LOCK_HELPER),
                                           QStringList{folder, database, QStringLiteral("--user"), user} + options);
  }
  // Sends a command and returns the helper's next line.
  static QString ask(HelperProcess& process, const QString& command) {
    process.send(command);
    // Blocks until the helper answers, so each ask is one request and one reply in step.
    return process.readLine();
  }

  // Only direct entries are listed, without "." and "..", so a filter over the list sees file and
  // folder names alone.
  QStringList filesIn(const QString& path) const { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
  // The list file's text (written as UTF-16 with its mark).
  QString tempListOf(const QString& database) const {
    const QByteArray bytes = contentOf(folder + QLatin1Char('/') + database + QStringLiteral(".tempdbs"));
    // A file without the FF FE byte-order mark is read as UTF-8. Otherwise the two mark bytes are
    // skipped and the rest is read as UTF-16 code units; an odd trailing byte is dropped by the
    // integer division.
    if (!bytes.startsWith("\xFF\xFE")) return QString::fromUtf8(bytes);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }

  // Each test's pauses move only this manual clock, so elapsed time can be compared exactly with
  // the lock object's timings.
  testsupport::ManualClockScope clock;
  DialogScript dialog;
  // Holds -1 until EndProgram records an exit code.
  int endedWith = -1;
  ScriptedLockedFileWait lockedFileWait{dialog, endedWith};
  // Built from lockedFileWait's address, so it must be declared after it.
  ContextOverride waitScope{{.lockedFileWait = &lockedFileWait}};
  QString folder;
};

TEST_F(TH2LockObjectTest, TwoReadersShareAndAWaitingWritersAnnouncementStopsNewReaders) {
  auto first = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  auto second = helper(QStringLiteral("QXData"), QStringLiteral("bert"));
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("carl"));
  auto late = helper(QStringLiteral("QXData"), QStringLiteral("dora"));
  ASSERT_EQ(ask(*first, QStringLiteral("read")), QStringLiteral("reading ."));
  ASSERT_EQ(ask(*second, QStringLiteral("read")), QStringLiteral("reading ."));

  // The writer announces itself at once and then waits for the readers.
  writer->send(QStringLiteral("write"));
  // The helper reports "waiting" before "announced", so the announcement is only certain after the
  // second line.
  ASSERT_EQ(writer->readLine(), QStringLiteral("waiting"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("announced"));
  // A fresh lock object that holds nothing can still read the announcement from the folder.
  auto observer = lockOf(QStringLiteral("QXData"));
  EXPECT_TRUE(observer->IsWriterWaiting());
  // Called with true, it reports only the announced writer's user, although two readers hold the
  // database.
  EXPECT_EQ(observer->GetLockHolders(true), QStringList{QStringLiteral("carl")});

  // A reader that comes now waits, although only readers hold the database.
  late->send(QStringLiteral("read"));
  // The late reader waits because of the writer's announcement, not because of any current holder.
  ASSERT_EQ(late->readLine(), QStringLiteral("waiting"));

  // The writer gets the database when the readers are gone: the late reader did not slip in.
  EXPECT_EQ(ask(*first, QStringLiteral("unlock")), QStringLiteral("unlocked"));
  EXPECT_EQ(ask(*second, QStringLiteral("unlock")), QStringLiteral("unlocked"));
  // The writer's line arrives only after the second unlock, so it waited for both readers.
  EXPECT_EQ(writer->readLine(), QStringLiteral("writing ."));

  EXPECT_EQ(ask(*writer, QStringLiteral("unlock")), QStringLiteral("unlocked"));
  // The late reader gets in only after the writer has unlocked.
  EXPECT_EQ(late->readLine(), QStringLiteral("reading ."));
  EXPECT_FALSE(observer->IsWriterWaiting());
  // What stays is the lock file and the late reader's marker.
  QStringList left = filesIn(folder).filter(QStringLiteral("QXData"));
  // The filter also matches the database file QXData.mv.db, so three names means the data file,
  // the lock file and one marker.
  EXPECT_EQ(left.size(), 3) << qPrintable(left.join(QLatin1Char(',')));
  EXPECT_TRUE(left.contains(QStringLiteral("QXData.h2lck")));
  // A marker's name is the database, 32 uppercase hex digits, a space, the user in parentheses and
  // ".read.h2lck".
  EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^QXData\\.[0-9A-F]{32} \\(dora\\)\\.read\\.h2lck$"))).size(), 1);
}

TEST_F(TH2LockObjectTest, ABlockedWriterOfTheUserTablesWorksInACopyThatGoesBackWhenNobodyUsesIt) {
  auto reader = helper(QStringLiteral("QXLocal"), QStringLiteral("anna"));
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  // A file of the first copy's name is in the way.
  writeFile(QStringLiteral("data/QXLocal.1.tmp"), "not a copy");

  // The reader helper holds a read lock, so this writer cannot get the database in place.
  auto writer = lockOf(QStringLiteral("QXLocal"));
  // Blocked past TempCopyAfterMs on the manual clock, the writer works in a copy. The first copy
  // name QXLocal.1.tmp is taken by a plain file, so the copy becomes QXLocal.2.tmp.
  writer->AcquireWrite(false);

  const QString copy = folder + QStringLiteral("/QXLocal.2.tmp");
  EXPECT_EQ(writer->ActiveTemp(), copy);
  EXPECT_EQ(writer->GetActiveFolder(), copy);
  EXPECT_TRUE(writer->Writing());
  EXPECT_GT(clock.clock().nowMs(), writer->Timings().TempCopyAfterMs);
  EXPECT_EQ(contentOf(copy + QStringLiteral("/QXLocal.mv.db")), QByteArray("database v1"));
  // The list file records the active copy and every copy made, as key=value lines.
  const QString list = tempListOf(QStringLiteral("QXLocal"));
  EXPECT_TRUE(list.contains(QStringLiteral("ActTemp=QXLocal.2.tmp")));
  EXPECT_TRUE(list.contains(QStringLiteral("TempList=QXLocal.2.tmp")));
  // The write marker lies inside the copy, not in the main folder.
  EXPECT_EQ(filesIn(copy).filter(QStringLiteral(".write.h2lck")).size(), 1);

  // The engine writes into the copy; a reader that starts now follows it there.
  writeFile(QStringLiteral("data/QXLocal.2.tmp/QXLocal.mv.db"), "database v2");
  writer->Unlock(false);
  auto late = helper(QStringLiteral("QXLocal"), QStringLiteral("bert"));
  // A reader's reply names the folder it reads in, "." for the main one, so this shows the late
  // reader followed the copy.
  EXPECT_EQ(ask(*late, QStringLiteral("read")), QStringLiteral("reading QXLocal.2.tmp"));

  // While anybody uses either database, the copy stays.
  writer->Cleanup();
  EXPECT_TRUE(QFileInfo::exists(copy));
  EXPECT_EQ(ask(*late, QStringLiteral("unlock")), QStringLiteral("unlocked"));
  EXPECT_EQ(ask(*reader, QStringLiteral("unlock")), QStringLiteral("unlocked"));

  // With nobody left, Cleanup moves the copy's database back, removes the copy and the list file,
  // and turns the active folder back to the main one.
  writer->Cleanup();
  EXPECT_EQ(contentOf(folder + QStringLiteral("/QXLocal.mv.db")), QByteArray("database v2"));
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/QXLocal.tempdbs")));
  EXPECT_EQ(writer->GetActiveFolder(), folder);
  // The plain file that took the first copy name is left as it was.
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/QXLocal.1.tmp")).isFile());
}

TEST_F(TH2LockObjectTest, AWriterOfTheCatalogueNeverCopiesAndItsDialogNamesTheHolders) {
  auto reader = helper(QStringLiteral("QXData"), QStringLiteral("anna.b"));
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  auto writer = lockOf(QStringLiteral("QXData"));
  // The dialog's event processing may run the driver's timer, which must not get in.
  QString reentry;
  // Calls Unlock from inside the wait. The lock object must refuse with an exception, which is
  // caught here so that the wait goes on.
  dialog.onPoll = [&] {
    try {
      writer->Unlock(false);
    } catch (const Exception& e) {
      reentry = e.Message();
    }
  };
  // The Continue must be taken by ContinueRequested for a second dialog to appear, and the final
  // End makes Poll give up.
  dialog.answers = {DialogScript::Wait, DialogScript::Continue, DialogScript::Wait, DialogScript::End};

  // Giving up records an exit code through the scripted EndProgram, which returns, and
  // AcquireWrite is then left by EAbort.
  EXPECT_THROW(writer->AcquireWrite(false), EAbort);

  EXPECT_EQ(endedWith, kFileWaitAbandonedExitCode);
  EXPECT_NE(endedWith, 0);
  // The dialog came after the delay, went on "continue", and came back after the delay again.
  EXPECT_EQ(dialog.shown, 2);
  // More than two dialog delays passed on the manual clock, one before each dialog.
  EXPECT_GT(clock.clock().nowMs(), 2 * writer->Timings().DialogDelayMs);
  ASSERT_FALSE(dialog.messages.isEmpty());
  // The message names the reader with the dot in its user turned into an underscore, followed by
  // its reading mode.
  EXPECT_EQ(dialog.messages.last(),
            QStringLiteral("Die Datenbank wird von einem anderen Benutzer exklusiv gesperrt!\r\n"
                           "Es wird gewartet, bis die Sperre wieder aufgehoben wird.\r\n\r\n"
                           "Von folgenden Benutzern wird die Datenbank gesperrt:\r\nanna_b (lesend)"));
  EXPECT_EQ(reentry, QStringLiteral("H2 serialized: Lock object called again while it waits: QXData"));
  // The catalogue is never copied, so no .tmp entry and no list file appear.
  EXPECT_EQ(filesIn(folder).filter(QStringLiteral(".tmp")), QStringList{});
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/QXData.tempdbs")));
  // A writer that gave up no longer holds the announcement, so new readers are not stopped by it.
  EXPECT_FALSE(writer->HoldsAnnouncement());
}

TEST_F(TH2LockObjectTest, WithoutAUserInterfaceALongWaitEndsWithTheMessageInsteadOfADialog) {
  // Without a dialog, the wait passes DialogDelayMs and then throws an Exception: a heading line
  // followed by the dialog's message.
  lockedFileWait.withUserInterface = false;
  auto reader = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  auto writer = lockOf(QStringLiteral("QXData"));
  try {
    writer->AcquireWrite(false);
    FAIL() << "the wait did not end";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Datenbank ist belegt\r\n"
                                          "Die Datenbank wird von einem anderen Benutzer exklusiv gesperrt!\r\n"
                                          "Es wird gewartet, bis die Sperre wieder aufgehoben wird.\r\n\r\n"
                                          "Von folgenden Benutzern wird die Datenbank gesperrt:\r\nanna (lesend)"));
  }
  EXPECT_GT(clock.clock().nowMs(), writer->Timings().DialogDelayMs);
  // EndProgram is not called on this path; the exception alone ends the wait.
  EXPECT_EQ(endedWith, -1);
  // The writer gave up: its announcement and marker are gone with it.
  EXPECT_FALSE(writer->HoldsAnnouncement());
  // The reader helper no longer sees a waiting writer once this one gave up.
  EXPECT_EQ(ask(*reader, QStringLiteral("writer-waiting")), QStringLiteral("no"));
  EXPECT_EQ(filesIn(folder).filter(QStringLiteral("(tester)")), QStringList{});
}

TEST_F(TH2LockObjectTest, AWaitWhoseDialogTimesOutEndsTheProgramWithANonZeroCode) {
  auto reader = helper(QStringLiteral("QXData"), QStringLiteral("anna.b"));
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("bert"));
  // With a delay of -1 and a scripted answer, the helper's own dialog comes at once instead of
  // after the default delay.
  auto waiting = helper(QStringLiteral("QXData"), QStringLiteral("carl"),
                        // The dialog comes at the first pause.
                        {QStringLiteral("--dialog-delay-ms"), QStringLiteral("-1"), QStringLiteral("--dialog-answer"),
                         QStringLiteral("timeout")});
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  writer->send(QStringLiteral("write"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("waiting"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("announced"));

  waiting->send(QStringLiteral("read"));
  // The helper prints the message with each line break shown as "|". The announced writer is
  // listed, as writing, before the reader.
  EXPECT_EQ(waiting->readLine(), QStringLiteral("dialog: Die Datenbank wird von einem anderen Benutzer exklusiv gesperrt!|"
                                                "Es wird gewartet, bis die Sperre wieder aufgehoben wird.||"
                                                "Von folgenden Benutzern wird die Datenbank gesperrt:|bert (schreibend)|anna_b (lesend)"));
  // finish returns the helper's exit code, which must be the abandoned-wait code and so not zero.
  EXPECT_EQ(waiting->finish(), kFileWaitAbandonedExitCode);
}

// A writer sees that others wait for the database, readers and writers alike, until they are in;
// the mark of a killed one does not count and goes.
TEST_F(TH2LockObjectTest, AWriterSeesWhoWaitsUntilItIsIn) {
  auto holder = lockOf(QStringLiteral("QXData"));
  holder->AcquireWrite(false);
  // Nobody waits yet right after the acquire.
  EXPECT_FALSE(holder->IsOtherWaiting());
  auto reader = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("bert"));
  reader->send(QStringLiteral("read"));
  // The reader replies "waiting" only once its wait mark is in the folder, so the next check can
  // see it.
  ASSERT_EQ(reader->readLine(), QStringLiteral("waiting"));
  EXPECT_TRUE(holder->IsOtherWaiting());
  reader->kill();
  // The killed reader's wait mark stays in the folder, but it no longer counts as waiting.
  EXPECT_FALSE(holder->IsOtherWaiting());
  writer->send(QStringLiteral("write"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("waiting"));
  EXPECT_TRUE(holder->IsOtherWaiting());
  // The waits are no holders: the wait message names nobody.
  EXPECT_TRUE(holder->GetLockHolders(true).isEmpty());
  EXPECT_TRUE(holder->GetLockHolders(false).isEmpty());
  holder->Unlock(false);
  EXPECT_EQ(writer->readLine(), QStringLiteral("writing ."));
  EXPECT_FALSE(holder->IsOtherWaiting());
  // Once the writer is in, its wait mark is removed.
  EXPECT_TRUE(filesIn(folder).filter(QStringLiteral(".wait.")).isEmpty());
  EXPECT_EQ(ask(*writer, QStringLiteral("unlock")), QStringLiteral("unlocked"));
}

TEST_F(TH2LockObjectTest, MarkersAndAnnouncementsOfAKilledProcessNeverBlock) {
  auto reader = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("bert"));
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  writer->send(QStringLiteral("write"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("waiting"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("announced"));
  // The writer first: with the reader gone it could get the database and end its wait.
  writer->kill();
  reader->kill();
  // The announcement file outlives the writer that made it.
  ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/QXData.waitforwrite.h2lck")));
  // The lock file, both markers, the announcement and the mark of the writer's wait.
  ASSERT_EQ(filesIn(folder).filter(QStringLiteral("h2lck")).size(), 5) << qPrintable(filesIn(folder).join(u','));

  // A new lock object must treat every leftover file here as stale.
  auto lock = lockOf(QStringLiteral("QXData"));
  EXPECT_TRUE(lock->GetLockHolders(true).isEmpty());
  EXPECT_TRUE(lock->GetLockHolders(false).isEmpty());
  EXPECT_FALSE(lock->IsWriterWaiting());
  lock->AcquireWrite(false);
  EXPECT_EQ(clock.clock().nowMs(), 0);  // no pause at all
  EXPECT_TRUE(lock->Writing());
  // The stale files are gone; the lock file stays.
  const QStringList left = filesIn(folder).filter(QStringLiteral("h2lck"));
  // After Unlock only the lock file stays, so both files besides it belong to this process while
  // it writes.
  EXPECT_EQ(left.size(), 3) << qPrintable(left.join(QLatin1Char(',')));
  EXPECT_TRUE(left.contains(QStringLiteral("QXData.h2lck")));
  EXPECT_EQ(left.filter(QStringLiteral("(tester).write.h2lck")).size(), 1);
  lock->Unlock(false);
  EXPECT_EQ(filesIn(folder).filter(QStringLiteral("h2lck")), QStringList{QStringLiteral("QXData.h2lck")});
}

// Nobody waits here, so no wait message looks at the markers: the next acquire removes those of
// killed processes by itself and leaves a living holder's marker alone.
TEST_F(TH2LockObjectTest, TheNextAcquireRemovesTheMarkersOfKilledProcesses) {
  std::vector<std::unique_ptr<HelperProcess>> readers;
  for (const char* user : {"anna", "bert", "carl"}) {
    readers.push_back(helper(QStringLiteral("QXData"), QString::fromLatin1(user)));
    ASSERT_EQ(ask(*readers.back(), QStringLiteral("read")), QStringLiteral("reading ."));
  }
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("dora"));
  writer->send(QStringLiteral("write"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("waiting"));
  ASSERT_EQ(writer->readLine(), QStringLiteral("announced"));
  readers[0]->kill();
  readers[1]->kill();
  writer->kill();
  HelperProcess& living = *readers[2];
  // Three read markers remain: the two killed readers' and the living reader's.
  ASSERT_EQ(filesIn(folder).filter(QStringLiteral(".read.h2lck")).size(), 3);
  // The killed writer's marker; its wait announcement does not match this filter.
  ASSERT_EQ(filesIn(folder).filter(QStringLiteral(".write.h2lck")).size(), 1);

  auto lock = lockOf(QStringLiteral("QXData"));
  // A plain read acquire and release, with no wait involved, is enough to clear the killed
  // processes' markers.
  lock->AcquireRead(false);
  lock->Unlock(false);
  const QStringList left = filesIn(folder).filter(QStringLiteral("h2lck"));
  // Two names remain: the lock file and the living reader's marker.
  EXPECT_EQ(left.size(), 2) << qPrintable(left.join(QLatin1Char(',')));
  EXPECT_TRUE(left.contains(QStringLiteral("QXData.h2lck")));
  EXPECT_EQ(left.filter(QStringLiteral(" (carl).read.h2lck")).size(), 1);
  EXPECT_EQ(ask(living, QStringLiteral("unlock")), QStringLiteral("unlocked"));
}

TEST_F(TH2LockObjectTest, AReadOnlyFolderIsReadWithoutMakingAFileAndRefusesWriters) {
  // Owner and others may list and enter the folder, but nobody may write in it.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  const QStringList before = filesIn(folder);
  auto lock = lockOf(QStringLiteral("QXData"));

  // Acquired with true, the read lock is held although no lock file can be created, and the folder
  // stays unchanged.
  lock->AcquireRead(true);
  EXPECT_TRUE(lock->HoldsLock());
  EXPECT_EQ(filesIn(folder), before);
  lock->Unlock(false);
  EXPECT_FALSE(lock->HoldsLock());

  try {
    // A writer fails at once with the read-only message followed by the folder's path, and again
    // leaves no file behind.
    lock->AcquireWrite(true);
    FAIL() << "a writer got a read-only folder";
  } catch (const VQException& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Die Datenbank ist schreibgeschützt. Daten können nicht gespeichert werden. Verzeichnis: ") + folder);
  }
  EXPECT_EQ(filesIn(folder), before);
  // Gives the owner write permission again once the checks are done.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(TH2LockObjectTest, AReadOnlyFolderWithALockFileIsReadUnderItsLock) {
  // An empty lock file already exists, so a reader can lock it without creating anything.
  writeFile(QStringLiteral("data/QXData.h2lck"), QByteArray());
  auto lock = lockOf(QStringLiteral("QXData"));
  lock->AcquireRead(true);
  auto writer = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  writer->send(QStringLiteral("write"));
  // The helper writer waits on the read lock this process holds.
  EXPECT_EQ(writer->readLine(), QStringLiteral("waiting"));
  lock->Unlock(false);
  // Only after the unlock does the writer announce itself and get in.
  EXPECT_EQ(writer->readLine(), QStringLiteral("announced"));
  EXPECT_EQ(writer->readLine(), QStringLiteral("writing ."));
}

TEST_F(TH2LockObjectTest, ACopyNamedWithoutADatabaseIsForgottenAfterALookAgain) {
  // The list names QXLocal.1.tmp as the active copy, but that folder holds no database file.
  writeFile(QStringLiteral("data/QXLocal.tempdbs"), "[Database]\r\nActTemp=QXLocal.1.tmp\r\nTempList=QXLocal.1.tmp\r\n");
  makeDir(QStringLiteral("data/QXLocal.1.tmp"));
  auto lock = lockOf(QStringLiteral("QXLocal"));

  // Finding no database in the named copy, the lock object waits EmptyTempRecheckMs on the manual
  // clock, looks once more, then stays in the main folder.
  EXPECT_FALSE(lock->FollowActiveTemp(true));
  EXPECT_EQ(lock->GetActiveFolder(), folder);
  EXPECT_EQ(clock.clock().nowMs(), lock->Timings().EmptyTempRecheckMs);
  // The copy stays listed in TempList, while ActTemp no longer names it.
  EXPECT_TRUE(tempListOf(QStringLiteral("QXLocal")).contains(QStringLiteral("TempList=QXLocal.1.tmp")));
  EXPECT_FALSE(tempListOf(QStringLiteral("QXLocal")).contains(QStringLiteral("ActTemp=QXLocal")));

  // With no active copy and nobody using the database, Cleanup removes the list file.
  lock->Cleanup();
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/QXLocal.tempdbs")));
}

TEST_F(TH2LockObjectTest, AListNamingAFolderOutsideIsNeitherFollowedNorCleanedUp) {
  const QString outside = makeDir(QStringLiteral("outside"));
  writeFile(QStringLiteral("outside/QXLocal.mv.db"), "not ours");
  // Both entries point outside the database folder, once with a slash and once with a backslash.
  writeFile(QStringLiteral("data/QXLocal.tempdbs"), "[Database]\r\nActTemp=../outside\r\nTempList=../outside|..\\outside\r\n");
  auto lock = lockOf(QStringLiteral("QXLocal"));

  EXPECT_FALSE(lock->FollowActiveTemp(true));
  EXPECT_EQ(lock->GetActiveFolder(), folder);
  // Cleanup leaves the outside folder's database as it was.
  lock->Cleanup();
  EXPECT_EQ(contentOf(outside + QStringLiteral("/QXLocal.mv.db")), QByteArray("not ours"));
}

TEST_F(TH2LockObjectTest, TheEnginesLockFileLeftAfterAWriterClosedFailsTheUnlockButFreesTheLocks) {
  auto lock = lockOf(QStringLiteral("QXData"));
  lock->AcquireWrite(false);
  // A file named like the engine's lock file appears while this writer holds the lock.
  const QString engineLock = writeFile(QStringLiteral("data/QXData.lock.db"), "engine");
  try {
    lock->Unlock(false);
    FAIL() << "the unlock ignored the engine's lock file";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("H2 serialized: Lockfile exists after close:") + engineLock);
  }
  // The unlock checked LockGoneTests times for the file to vanish, pausing LockGonePauseMs each
  // time, before it threw.
  EXPECT_EQ(clock.clock().nowMs(), lock->Timings().LockGoneTests * lock->Timings().LockGonePauseMs);
  // The failed unlock still released the write lock, so the helper below can write at once.
  EXPECT_FALSE(lock->Writing());
  auto other = helper(QStringLiteral("QXData"), QStringLiteral("anna"));
  EXPECT_EQ(ask(*other, QStringLiteral("write")), QStringLiteral("writing ."));
}

TEST(LockOwnerId, IsAGuidAndTheUserWithoutDots) {
  // The id is 32 uppercase hex digits, a space, and the user in parentheses with each dot turned
  // into an underscore.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32} \\(a_b_c\\)$")).match(MakeLockOwnerId(QStringLiteral("a.b.c"))).hasMatch());
  // Two calls for the same user still give different ids.
  EXPECT_NE(MakeLockOwnerId(QStringLiteral("x")), MakeLockOwnerId(QStringLiteral("x")));
}

}  // namespace
