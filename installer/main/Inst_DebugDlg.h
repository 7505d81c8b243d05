#pragma once
// The window support staff open with the hidden "Details" button: every install parameter with
// its value and flag, in the store's order (a click on a header sorts), and a copy of the grid
// saved as a UTF-16 text file. Its texts are English and technical.

#include "foundation/ui/VQForms.h"

#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;
class TInstCfgList;

class TForm_InstDebug : public TVQForm {
  Q_OBJECT
 public:
  explicit TForm_InstDebug(QWidget* owner);

  // One row per entry of the store: name, value, flag.
  void ShowParameters(const TInstCfgList& parameters);
  // The grid's rows as text lines, the cells separated by TAB, in the order shown.
  QStringList RowLines() const;

  void Btn_SavetoFileClick();
  void Btn_CloseClick();

  QWidget* Panel_Main;
  QTableWidget* CFG;
  QPushButton* Btn_Close;
  QPushButton* Btn_SavetoFile;
};
