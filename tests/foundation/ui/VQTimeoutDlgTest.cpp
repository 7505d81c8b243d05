#include "foundation/ui/VQTimeoutDlg.h"

#include "foundation/base/SysUtils.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"
#include "foundation/ui/VQTitle.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>


namespace {

class TVQTimeoutDLGTest : public testsupport::TempEnvironmentTest {
 protected:
  testsupport::ManualClockScope manualClock_;
  platform::ManualClock& clock = manualClock_.clock();
};

TEST_F(TVQTimeoutDLGTest, ShowsTitleAndMessageAndAsksToEndOnlyWhenTold) {
  TVQTimeoutDLG dialog;
  EXPECT_TRUE(dialog.IsProgressForm());
  EXPECT_EQ(dialog.size(), QSize(436, 211));
  EXPECT_FALSE(dialog.ImgInfo()->pixmap().isNull());
  EXPECT_EQ(dialog.ButtonContinue()->text(), QStringLiteral("Programm fortsetzen"));
  EXPECT_EQ(dialog.ButtonExit()->text(), QStringLiteral("Programm beenden"));
  EXPECT_TRUE(dialog.ButtonContinue()->isDefault());

  dialog.Start(QStringLiteral("Gesperrt"), 0);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.VQTitle()->Caption(), QStringLiteral("Gesperrt"));
  EXPECT_TRUE(dialog.LabelMeldung()->isHidden());
  dialog.SetMessage(QStringLiteral("Es wird gewartet"));
  EXPECT_FALSE(dialog.LabelMeldung()->isHidden());
  EXPECT_EQ(dialog.LabelMeldung()->text(), QStringLiteral("Es wird gewartet"));

  clock.advance(24 * 3600 * 1000LL);
  EXPECT_FALSE(dialog.Poll());  // no time-out: waits as long as the user likes
  EXPECT_FALSE(dialog.ContinueRequested());

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &escape);
  EXPECT_TRUE(dialog.ContinueRequested());
  EXPECT_FALSE(dialog.Poll());
  dialog.ButtonExit()->click();
  EXPECT_TRUE(dialog.Poll());
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());  // closing the window is no answer
}

TEST_F(TVQTimeoutDLGTest, EndsWhenTheTimeOutHasPassed) {
  TVQTimeoutDLG dialog;
  dialog.Start(QStringLiteral("Gesperrt"), 120000);
  clock.advance(120000);
  EXPECT_FALSE(dialog.Poll());
  clock.advance(1);
  EXPECT_TRUE(dialog.Poll());
  EXPECT_TRUE(dialog.EndRequested());
}

// The dialog as the locked-file open shows it: going on waiting brings it back 20 seconds later,
// ending it ends the program with a code that is not 0.
TEST_F(TVQTimeoutDLGTest, DrivesTheLockedFileOpen) {
  const QString path = writeFile(QStringLiteral("held.cfg"), "content");
  testsupport::HelperProcess holder({QStringLiteral("hold"), path, QStringLiteral("write"), QStringLiteral("exclusive")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));

  // The program's own wait, whose pauses answer the dialogs like a user, and whose end of the
  // program is recorded.
  struct AnsweringWait final : TVQLockedFileWait {
    void KeepAlive() override {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<TVQTimeoutDLG*>(window);
        if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
        dialog->setProperty("answered", true);
        messages << dialog->LabelMeldung()->text();
        (++seen == 1 ? dialog->ButtonContinue() : dialog->ButtonExit())->click();
      }
    }
    void EndProgram(int exitCode) override { exitCodes << exitCode; }
    int seen = 0;
    QStringList messages;
    QList<int> exitCodes;
  } wait;
  {
    ContextOverride scope({.lockedFileWait = &wait});
    EXPECT_THROW(OpenFileWithTimeOut(path, fomReadWrite, true), EAbort);
  }
  const QStringList& messages = wait.messages;

  EXPECT_EQ(wait.seen, 2);
  EXPECT_EQ(wait.exitCodes, QList<int>({kFileWaitAbandonedExitCode}));
  EXPECT_GT(clock.slept(), 2 * 20000);  // the second dialog came after another wait
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Die Datei"))) << messages[0].toStdString();
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TVQTimeoutDLG*>(window), nullptr);  // every dialog freed
}

}  // namespace
