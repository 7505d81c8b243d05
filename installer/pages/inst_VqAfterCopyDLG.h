#pragma once
// The after-copy page: a page without questions that the main window runs rather than shows. Its
// work message runs the after-copy step (inst_VqAfterCopy.h) once per installation (entering the
// page begins the next one); the message of the start from the medium prepares that start.

#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"

#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class TAfterCopyStep;
class TVQTitle;

class TInstAfterCopyDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstAfterCopyDlg(QObject* owner);
  ~TInstAfterCopyDlg() override;

  void EnterPage() override;
  // Runs the step when it has not run yet, then lets pending events through.
  void LayoutPage() override;
  void TranslateTexts() override;

  // Message 1125.
  void RunAfterCopy();
  // Message 1226.
  void PrepareRunFromMedium();

  // The step, made on first use over the installation configuration.
  TAfterCopyStep& Step();
  bool Started() const;

  // The run's install log, handed to the step.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  TVQTitle* VQTitle;
  QGroupBox* GroupBox1;
  QLabel* LbText;
  QLabel* lbMeld;
  QProgressBar* Bar;

 protected:
  bool event(QEvent* event) override;

 private:
  std::unique_ptr<TAfterCopyStep> step_;
};
