#pragma once
// The first page of the interactive installation: greets the user, asks to close other programs
// and names the product.

#include "installer/base/inst_BaseForm.h"

class QLabel;
class TVQTitle;

class TWelcomeDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TWelcomeDlg(QObject* owner);

  // Shows the navigation buttons with Proceed the default and sets the texts of the current
  // language and product.
  void EnterPage() override;
  void TranslateTexts() override;

  TVQTitle* VQTitle;
  QLabel* Label1;
  QLabel* Label3;
};
