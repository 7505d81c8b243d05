#pragma once
// Configuration variants: named alternatives of the settings kept below "Variants" of the
// configuration. TFormDlgSelectKonfig lists every variant, creates new ones under the name rules
// and deletes whole variants after a warning; SelectVariantDialog runs it and gives the chosen
// name. TFormSelectKonfig (FFormSelectKonfig.h) is the embeddable list of the variants that hold
// one setting.

#include "config/forms/OrlForms.h"

#include <QString>

class QListWidget;
class QPushButton;
class TVQButtonPanel;
class TVQTitle;

// The part both variant forms share: the title band over the list of variants, with New and
// Delete beside it, in a panel of the parent.
struct TVariantListPanel {
  QWidget* PanelMain = nullptr;
  TVQTitle* PanelTitel = nullptr;
  QListWidget* ListBox = nullptr;
  QPushButton* ButtonNew = nullptr;
  QPushButton* ButtonDelete = nullptr;
};
TVariantListPanel MakeVariantListPanel(QWidget* parent);

// The name rules of a new variant: an ASCII letter first, then ASCII letters, digits, ".", "_"
// and "-". 0 for a valid name, else the number of the error text (1 a character that is not
// allowed, 2 a first character that is no letter).
int CheckVariantName(const QString& name);
// The "!!" error text of that number.
QString VariantNameErrorText(int error);

class TFormDlgSelectKonfig : public TOrlForm {
  Q_OBJECT
 public:
  explicit TFormDlgSelectKonfig(QObject* owner);

  // Fills the list with the configuration's variants, keeping the selected row where it can.
  void Refill();
  void UpdateButtons();
  // The selected variant's name; empty without a selection.
  QString GetSelected() const;

  // Asks for a name until it is valid or the user gives up; a valid name becomes a variant.
  void ButtonNewClick();
  // Deletes the selected variant as a whole, after the confirmation.
  void ButtonDeleteClick();
  void ListBoxClick() { UpdateButtons(); }
  void ListBoxDblClick();
  void ButtonPanelClickOk();
  void ButtonPanelClickAbbrechen();

  QListWidget* ListBox() const { return listBox_; }
  QPushButton* ButtonNew() const { return buttonNew_; }
  QPushButton* ButtonDelete() const { return buttonDelete_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

 private:
  QListWidget* listBox_ = nullptr;
  QPushButton* buttonNew_ = nullptr;
  QPushButton* buttonDelete_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
};

// Runs the dialog modally; the chosen variant on OK, empty when cancelled.
QString SelectVariantDialog(QObject* owner);
