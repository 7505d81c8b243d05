#pragma once
// The success page: closes the success page list and offers to start the installed catalogue or
// its tablet variant when the installer ends. The boxes only set the main window's flags; the
// programs start when the installer closes.

#include "installer/base/inst_BaseForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class TVQTitle;

class TInstGoodDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstGoodDlg(QObject* owner);

  // Navigation without Back and Proceed, Cancel the default; then the starts the installation's
  // kind offers.
  void EnterPage() override;
  void TranslateTexts() override;
  // Which boxes show and whether they start ticked (STARTAFTERINST).
  void UpdateStartBoxes();
  void cb_cdStartClick();
  void cb_TabletStartClick();

  bool OfferCatalogueStart = true;
  bool OfferTabletStart = false;

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lblText2;
  QLabel* lblText3;
  QGroupBox* gb_startcd;
  QLabel* lbltext4;
  QCheckBox* cb_cdStart;
  QCheckBox* cb_TabletStart;

 private:
  QVBoxLayout* boxLayout_;
};
