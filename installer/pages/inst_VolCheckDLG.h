#pragma once
// The volume check page: comes right before copying, measures the free space on the
// destination's file system, what will be installed and what an earlier installation there
// occupies (TVolumeCheck), shows the three figures and lets the copy start only when the space
// suffices. The unattended installation makes the page without showing it and asks
// RunVolumeCheck for the verdict.

#include "installer/base/inst_BaseForm.h"
#include "installer/steps/inst_VolumeCheck.h"

#include <memory>

class QLabel;
class QStackedWidget;
class TVQTitle;

class TVolCheckDLG : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TVolCheckDLG(QObject* owner);
  ~TVolCheckDLG() override;

  void EnterPage() override;
  void LayoutPage() override;
  void TranslateTexts() override;

  // The analysis, once per entry of the page (a second call answers false at once). mode: -1 in
  // the wizard, the unattended mode number otherwise; mode 10 shows the size report. True when
  // the space suffices.
  bool RunVolumeCheck(int mode);
  // The size of a CD set, into the figures of the check.
  void ComputeCdSetSize();

  // Where the free space comes from; tests put their own figure in. Not owned.
  void SetFreeSpaceProvider(const TFreeSpaceProvider* provider) { freeSpace_ = provider; }

  bool Analysed = false;
  // The figures of the last analysis.
  const TVolumeCheck& Check() const { return *check_; }

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lbl_Laufwerk;
  // The result sheets kVolSheetNoUpdate, kVolSheetUpdate, kVolSheetNoMemory, kVolSheetBlank.
  QStackedWidget* pctStatus;
  QLabel* lblText2;
  QLabel* lblText3;
  QLabel* lblText4;
  QLabel* lblText5;
  QLabel* LB_Update;
  QLabel* lblText7;

 protected:
  bool event(QEvent* event) override;

 private:
  TDiskFreeSpace disk_;
  const TFreeSpaceProvider* freeSpace_ = &disk_;
  std::unique_ptr<TVolumeCheck> check_;
};
