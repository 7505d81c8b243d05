#pragma once
// The copy page: installs the catalogue from a plain medium (a CD, a stick, a network share).
// Once shown it starts by itself: it hands the run (inst_CopyRun.h) the installation folder and
// the export kind, runs it with its bars, labels and Abort button as the run's progress and stop,
// and switches the wizard to the success or the failure page list. The unattended installation
// runs the copy without the page.

#include "installer/base/inst_BaseForm.h"
#include "installer/steps/inst_CopyRun.h"
#include "installer/steps/inst_CopySteps.h"

#include <QString>

#include <memory>

class QLabel;
class TProgressBarControl;
class TVQProgressBar;
class TVQTitle;

class TCopyFileDLg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TCopyFileDLg(QObject* owner);
  ~TCopyFileDLg() override;

  void EnterPage() override;
  void LayoutPage() override;
  void TranslateTexts() override;

  // The whole run, once per entry of the page. mode: the unattended mode number, 0 in the wizard.
  void StartCopy(int mode);
  // The run of the page: its state is the last run's.
  TCopyRun& CopyRun() { return *run_; }
  // The run's progress shown on the page: the names in the labels, the bars, the page's window
  // kept alive.
  TCopyRunProgress RunProgress();
  // Shows the page as a window of its own, as the unattended modes that show their copy do; the
  // page counts as started then.
  void ShowAsOwnWindow();
  // Where the steps around the copy place their progress dialog: the page's window while the
  // wizard shows the page, else none.
  TTransferDialogParent TransferDialogParent();

  bool Started = false;
  // Handed to each run: the steps around the copy and the copy pool's threads.
  TCopySurroundingSteps Steps;
  int CopyThreads = FileCopyPool::DefaultThreads();

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lblText2;
  TVQProgressBar* Bar1;
  QLabel* lbltext3;
  TVQProgressBar* Bar2;
  QWidget* pnlInfo;
  QLabel* lblsrcFile;
  QLabel* lblDestFile;

 protected:
  TCopyFileDLg(QObject* owner, std::unique_ptr<TCopyRun> run);
  bool event(QEvent* event) override;
  // The start every copy run shares: marked started, shown as a window of its own when asked, the
  // run handed the installation folder, the export kind, the steps, the progress and the stop.
  void BeginCopyRun(bool ownWindow);
  // The end of a run that installed nothing: the failure page list without the after-copy step.
  void EndFailedCopyRun();
  // The end of a stopped run: the failure page list.
  void EndAbortedCopyRun();

 private:
  void showCopyNames(const QString& source, const QString& target);
  void switchPageList();
  std::unique_ptr<TCopyRun> run_;
  std::unique_ptr<TProgressBarControl> fileBar_;
  std::unique_ptr<TProgressBarControl> totalBar_;
};
