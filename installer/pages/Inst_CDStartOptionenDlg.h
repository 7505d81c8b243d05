#pragma once
// The options summary after the mode page: the chosen start language, mode, CD-set state and SVG
// choice, and in CD mode two further options -- what the CD installation copies (COPYMODE) and
// whether the catalogue program starts with its project selection (SELECTPROJECT).

#include "installer/base/inst_BaseForm.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class TVQTitle;

class TViewerOptionenDLG : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TViewerOptionenDLG(QObject* owner);

  void EnterPage() override;
  void ShowInHost(QWidget* host) override;
  void TranslateTexts() override;
  void FillSummary();
  // A click in the copy-mode group: copying only the data forces the project selection on.
  void ApplyCopyMode();
  // Stores the CD options; nothing outside CD mode.
  void SaveOptions();

  // The selected item of RG_Copymode, -1 for none.
  int CopyModeIndex() const;
  void SetCopyModeIndex(int index);
  bool Entered() const { return entered_; }

  TVQTitle* VQTitle;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* lb_ViewerLangT;
  QLabel* lb_ViewerLang;
  QLabel* lb_InstallArtT;
  QLabel* lb_InstallArt;
  QLabel* lb_cdsatzT;
  QLabel* Lb_CDSatz;
  QLabel* lb_SvgT;
  QLabel* Lb_Svg;
  QWidget* Pan_CDINST;
  QGroupBox* RG_Copymode;
  QButtonGroup* copyModeItems;
  QCheckBox* cb_SelectProject;

 private:
  bool entered_ = false;
};
