#pragma once
// The dialog shown while the program waits for a file another process holds: the user may go on
// waiting or end the program, and after its time-out the program ends by itself. The locked-file
// open (foundation/system/_4FileOpenWithTimeOut.h) drives it; the user interface installs it there
// at start-up.

#include "foundation/system/_4FileOpenWithTimeOut.h"
#include "foundation/ui/VQForms.h"

#include <QString>

class QLabel;
class QPushButton;
class TVQTitle;

class TVQTimeoutDLG : public TVQForm, public IVQTimeoutDialog {
  Q_OBJECT
 public:
  explicit TVQTimeoutDLG(QWidget* owner = nullptr);

  bool IsProgressForm() const override { return true; }

  // Remembers the time-out (milliseconds, 0 for none) and the start, clears the end request,
  // shows the title and the dialog (not modal; on top when another window on top is showing).
  void Start(const QString& title, int timeoutMs) override;
  // Shows the message under the title.
  void SetMessage(const QString& message) override;
  // Keeps the dialog alive; true when "Programm beenden" was clicked or the time-out has passed.
  bool Poll() override;
  bool ContinueRequested() const override { return continueRequested_; }
  bool EndRequested() const { return endRequested_; }

  TVQTitle* VQTitle() const { return title_; }
  QLabel* ImgInfo() const { return image_; }
  QLabel* LabelMeldung() const { return labelMeldung_; }
  QPushButton* ButtonContinue() const { return buttonContinue_; }
  QPushButton* ButtonExit() const { return buttonExit_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ButtonExitClick() { endRequested_ = true; }
  void ButtonContinueClick() { continueRequested_ = true; }

  TVQTitle* title_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* labelMeldung_ = nullptr;
  QPushButton* buttonContinue_ = nullptr;
  QPushButton* buttonExit_ = nullptr;
  bool endRequested_ = false;
  bool continueRequested_ = false;
  qint64 startTick_ = 0;
  int timeout_ = 0;
};

// Start-up step of this unit: the locked-file open shows this dialog, and repaints the main form
// while it waits.
void InitializeVQTimeoutDlg();
