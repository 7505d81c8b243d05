#pragma once
// The dialog shown while the program waits for a file another process holds: the user may go on
// waiting or end the program, and after its time-out the program ends by itself. The locked-file
// open (foundation/system/_4FileOpenWithTimeOut.h) drives it; the interactive program puts
// TVQLockedFileWait into its application context at start-up.

#include "foundation/base/ApplicationContext.h"
#include "foundation/ui/VQForms.h"

#include <QString>

#include <memory>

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

// How the interactive program waits for a locked file: with this dialog, the main form repainted
// meanwhile; a user who gives up ends the program at once.
class TVQLockedFileWait : public ILockedFileWait {
 public:
  std::unique_ptr<IVQTimeoutDialog> CreateDialog() override;
  void KeepAlive() override;
};

// Start-up step of this unit in the interactive program: the context's locked-file wait becomes
// TVQLockedFileWait.
void InitializeVQTimeoutDlg(ApplicationContext& context);
