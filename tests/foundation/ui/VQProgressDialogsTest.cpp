/*
 * Tests two progress interfaces. TVQFortDLG is started and fed by code on the interface thread.
 * RunProgressDialog shows a TVQProgressDialog while either a TProgressWorkThread runs or a
 * TProgressJob runs on the interface thread. The TVQFortDLG fixture installs a ManualClockScope,
 * so the delayed show depends only on clock.advance. ReportingThread and releaseAfterLines work
 * together: the worker reports its lines and then waits until a polling timer on the interface
 * thread has seen them in the dialog and sets release. ScriptedDialogService collects message
 * boxes so that error reports can be checked without a user.
 */
#include "foundation/ui/VQProgressDialogs.h"

#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQTitle.h"
#include "platform/MonotonicClock.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

class TVQFortDLGTest : public ::testing::Test {
 protected:
  testsupport::ManualClockScope manualClock_;
  // This reference binds to the clock of manualClock_, which must therefore be declared first so
  // that it exists when the reference is bound.
  platform::ManualClock& clock = manualClock_.clock();
};

TEST_F(TVQFortDLGTest, StartShowsTheDialogWithItsTitleAndAnEmptyBar) {
  TVQFortDLG dialog;
  EXPECT_TRUE(dialog.IsProgressForm());
  EXPECT_FALSE(dialog.Image1()->pixmap().isNull());
  // The second argument adds the Abbruch button and a true fourth argument delays the show, as the
  // later tests show.
  dialog.Start(QStringLiteral("Kopieren"), true, true, false);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.VQTitle()->Caption(), QStringLiteral("Kopieren"));
  EXPECT_EQ(dialog.GetMax(), 0);
  // With the Abbruch button the dialog is 387x230; the restart without it below gives a height of
  // 190.
  EXPECT_EQ(dialog.size(), QSize(387, 230));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame is centred on the available screen area within a tolerance of 4 pixels, measured as
  // a Manhattan distance.
  EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 4);
  dialog.SetText(QStringLiteral("Datei 1 von 10"));
  dialog.SetMax(10);
  dialog.SetPosition(4);
  EXPECT_EQ(dialog.LabelText()->text(), QStringLiteral("Datei 1 von 10"));
  // Position 4 of a maximum of 10 shows as 40 %.
  EXPECT_EQ(dialog.ProgressBar()->text(), QStringLiteral("40 %"));
  // Without the Abbruch button the dialog is that much lower.
  dialog.Start(QStringLiteral("Sichern"), false, false, false);
  EXPECT_EQ(dialog.height(), 190);
  EXPECT_TRUE(dialog.ButtonPanel()->isHidden());
}

TEST_F(TVQFortDLGTest, ADelayedDialogShowsOnlyAfterASecond) {
  TVQFortDLG dialog;
  dialog.Start(QStringLiteral("Kurz"), true, true, true);
  EXPECT_FALSE(dialog.isVisible());
  clock.advance(800);
  // Cancelled at 800 ms does not show the dialog early.
  EXPECT_FALSE(dialog.Cancelled());
  EXPECT_FALSE(dialog.isVisible());
  // At 1000 ms PumpMessages still does not show the dialog; at 1001 ms it does, so the show needs
  // strictly more than a second.
  clock.advance(200);  // exactly a second is not more than a second
  dialog.PumpMessages();
  EXPECT_FALSE(dialog.isVisible());
  clock.advance(1);
  dialog.PumpMessages();
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TVQFortDLGTest, AbbruchIsReportedUntilTheNextStart) {
  TVQFortDLG dialog;
  dialog.Start(QStringLiteral("Lang"), true, false, false);
  EXPECT_FALSE(dialog.Cancelled());
  // A click on Abbrechen sets the flag. Repeated Cancelled calls keep reporting it, and only the
  // next Start clears it.
  dialog.ButtonPanel()->GetButton(btAbbrechen)->click();
  EXPECT_TRUE(dialog.Cancelled());
  EXPECT_TRUE(dialog.Cancelled());
  dialog.Start(QStringLiteral("Noch einmal"), true, false, false);
  EXPECT_FALSE(dialog.Cancelled());
}

// Escape closes dialogs, but not this one: the loop that feeds it would go on unseen. With the
// Abbruch button it asks for the cancel as the button does; without one it does nothing.
TEST_F(TVQFortDLGTest, EscapeNeverClosesTheDialog) {
  for (const bool withCancel : {false, true}) {
    SCOPED_TRACE(withCancel ? "with Abbruch" : "without Abbruch");
    TVQFortDLG dialog;
    dialog.Start(QStringLiteral("Lang"), withCancel, true, false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once; processEvents then handles anything the handler queued
    // before visibility is checked.
    QCoreApplication::sendEvent(&dialog, &escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Cancelled(), withCancel);
    dialog.SetPosition(1);  // later progress still has a dialog to show on
    EXPECT_TRUE(dialog.isVisible());
  }
}

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++presses; }
};

TEST_F(TVQFortDLGTest, WhilePollingOtherWindowsGetNoInput) {
  KeyCounter other;
  other.show();
  TVQFortDLG dialog;
  dialog.Start(QStringLiteral("Lang"), true, false, false);
  QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  // Cancelled pumps events but holds back input for other windows. The later processEvents
  // delivers it, which shows that the key was held and not discarded.
  dialog.Cancelled();
  EXPECT_EQ(other.presses, 0);
  QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  QCoreApplication::processEvents();
  EXPECT_EQ(other.presses, 1);
}

// Reports its lines, waits until the test has seen them, and ends with the given result.
class ReportingThread : public TProgressWorkThread {
 public:
  QStringList lines;
  bool result = true;
  bool fail = false;
  // This flag is atomic because the poll timer sets it on the interface thread while the worker
  // reads it.
  std::atomic<bool> release{false};

 protected:
  void Execute() override {
    for (const QString& line : lines) ReportProgressText(this, line);
    while (!release.load() && !Terminated()) QThread::msleep(1);
    // A worker that throws ends without setting Result; the test below expects false and no
    // message box.
    if (fail) throw std::runtime_error("worker failed");
    Result = result;
  }
};

// Polls the shown progress dialog until it lists `count` lines, records them and releases the worker.
void releaseAfterLines(ReportingThread& thread, int count, QStringList& seen) {
  // The timer has no parent. It deletes itself with deleteLater once it has released the worker,
  // which also stops the polling.
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &thread, count, &seen] {
    auto* dialog = qobject_cast<TVQProgressDialog*>(QApplication::activeModalWidget());
    // The timer keeps polling until the progress dialog is the active modal widget and lists at
    // least count lines; it then copies every line in list order.
    if (dialog == nullptr || dialog->Messages()->count() < count) return;
    for (int i = 0; i < dialog->Messages()->count(); ++i) seen << dialog->Messages()->item(i)->text();
    // While a worker runs, the marquee is shown and animated.
    EXPECT_TRUE(dialog->Marquee()->isVisible());
    EXPECT_TRUE(dialog->Marquee()->EnableAnimation());
    thread.release = true;
    poll->deleteLater();
  });
  poll->start(5);
}

TEST(RunProgressDialog, AWorkerReportsItsLinesInOrderAndItsResultEndsTheDialog) {
  ReportingThread thread;
  thread.lines = {QStringLiteral("Tabelle 1"), QStringLiteral("Tabelle 2"), QStringLiteral("Tabelle 3")};
  QStringList seen;
  releaseAfterLines(thread, 3, seen);
  EXPECT_TRUE(RunProgressDialog(QStringLiteral("Datenbank"), QStringLiteral("Umschlüsseln"), &thread, nullptr));
  EXPECT_EQ(seen, thread.lines);
  // LastText keeps the most recently reported line.
  EXPECT_EQ(thread.LastText(), QStringLiteral("Tabelle 3"));

  ReportingThread refused;
  refused.result = false;
  // Released beforehand, this worker ends at once, and its false result becomes the return value.
  refused.release = true;
  EXPECT_FALSE(RunProgressDialog(QStringLiteral("Datenbank"), QStringLiteral("Umschlüsseln"), &refused, nullptr));
}

TEST(RunProgressDialog, AWorkerThatThrowsGivesFalse) {
  testsupport::ScriptedDialogService scripted;
  ReportingThread thread;
  thread.fail = true;
  thread.release = true;
  EXPECT_FALSE(RunProgressDialog(QStringLiteral("Datenbank"), QStringLiteral("Umschlüsseln"), &thread, nullptr));
  EXPECT_TRUE(scripted.messages().isEmpty());  // a worker reports failure only through its result
}

class FunctionJob : public TProgressJob {
 public:
  explicit FunctionJob(std::function<bool(TProgressJob&)> run) : run_(std::move(run)) {}
  bool Run() override { return run_(*this); }

 private:
  std::function<bool(TProgressJob&)> run_;
};

TEST(RunProgressDialog, AJobRunsOnTheUserInterfaceThreadOnceTheDialogShows) {
  bool sawDialog = false;
  FunctionJob job([&](TProgressJob& self) {
    // A job starts only once its Dialog is visible, the marquee is hidden and the code runs on the
    // application thread.
    sawDialog = self.Dialog != nullptr && self.Dialog->isVisible() && !self.Dialog->Marquee()->isVisible();
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    return true;
  });
  EXPECT_TRUE(RunProgressDialog(QStringLiteral("Job"), QStringLiteral("Titel"), nullptr, &job));
  EXPECT_TRUE(sawDialog);
}

TEST(RunProgressDialog, AJobThatThrowsIsShownAndGivesFalse) {
  testsupport::ScriptedDialogService scripted;
  FunctionJob job([](TProgressJob&) -> bool { throw VQException(QStringLiteral("Datenbank gesperrt")); });
  EXPECT_FALSE(RunProgressDialog(QStringLiteral("Job"), QStringLiteral("Titel"), nullptr, &job));
  // A VQException is shown through the dialog service with its message and the call gives false.
  EXPECT_EQ(scripted.messageTexts(), (QStringList{QStringLiteral("Datenbank gesperrt")}));
  // Other exceptions pass on.
  FunctionJob other([](TProgressJob&) -> bool { throw std::runtime_error("kaputt"); });
  EXPECT_THROW(RunProgressDialog(QStringLiteral("Job"), QStringLiteral("Titel"), nullptr, &other), std::runtime_error);
}

TEST(RunProgressDialog, TheCancelHandlerGetsTheAbbruchButton) {
  ReportingThread thread;
  thread.result = false;  // a worker told to stop has not done its work
  QObject* cancelledBy = nullptr;
  // This timer has no context object. It fires inside the modal loop after 20 ms and clicks
  // Abbrechen, which calls the handler passed below.
  QTimer::singleShot(20, [] {
    auto* dialog = qobject_cast<TVQProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->ButtonPanel()->isHidden());
    dialog->ButtonPanel()->GetButton(btAbbrechen)->click();
  });
  EXPECT_FALSE(RunProgressDialog(QStringLiteral("Datenbank"), QStringLiteral("Titel"), &thread, nullptr,
                                 [&](QObject* sender) {
                                   cancelledBy = sender;
                                   // Terminate ends the worker's wait loop, so the dialog closes
                                   // with the false result; the handler receives a non-null
                                   // sender.
                                   thread.Terminate();
                                 }));
  EXPECT_NE(cancelledBy, nullptr);
}

}  // namespace
