#pragma once
// The mode page: how the catalogue is installed -- everything onto the disk ("VOLL"), the user's
// files only with the data left on the medium ("CD"), or from a network server ("NETZWERK") --
// and whether the SVG viewer comes with it. The choice goes into SELECTMODE and INSTALLSVG when the
// page is left, by Next as by Back.

#include "installer/base/inst_BaseForm.h"

#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;
class TVQTitle;

class TModeDLg : public TInstBaseForm {
  Q_OBJECT
 public:
  // Tabs of the page control, in this order.
  enum Tab : int { FullTab = 0, CDTab = 1, NetTab = 2 };

  explicit TModeDLg(QObject* owner);

  void EnterPage() override;
  void ShowInHost(QWidget* host) override;
  void TranslateTexts() override;
  // Stores the chosen tab in SELECTMODE and the SVG box in INSTALLSVG.
  void SaveMode();

  // The modes the medium offers (INSTALLMODI).
  const QStringList& OfferedModes() const { return modes_; }
  bool TabVisible(int tab) const;

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QTabWidget* PageControl;
  QLabel* FullDesc;
  QLabel* FullDesc1;
  QLabel* CDdesc1;
  QLabel* NetDesc;
  QGroupBox* Gb_Svg;
  QCheckBox* cb_Svg;

 private:
  void buildOfferedModes();

  QStringList modes_;
};
