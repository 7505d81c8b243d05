#pragma once
// The failure page: closes the failure page list, tells that the installation failed and opens
// the error details.

#include "installer/base/inst_BaseForm.h"

class QLabel;
class QPushButton;
class TVQTitle;

class TInstBadDLg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstBadDLg(QObject* owner);

  void EnterPage() override;
  void TranslateTexts() override;
  // Shows the error details modally.
  void ElPopupButton1Click();

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lblText2;
  QLabel* lblText3;
  QLabel* TranslateLabel1;
  QLabel* ElLabel1;
  QPushButton* ElPopupButton1;
};
