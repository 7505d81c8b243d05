#pragma once
// The option page of the database type: one choice per type the system knows, the types whose
// driver cannot run here disabled (the "Info" button tells why), and whether tables are created
// anew instead of emptied.

#include "installer/pages/FOptDBTablesBaseForm.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TFormOptDBAll : public TFormOptDBTablesBaseForm {
  Q_OBJECT
 public:
  explicit TFormOptDBAll(QObject* owner);

  bool CanSave() override { return true; }
  // The chosen type into the database object and "DATABASE\TYP"; "DATABASE\CreateOnDelete" always.
  void SaveData() override;
  void SetWizardMode(bool wizardMode) override;
  // The chosen type is available.
  bool IsValid() override;
  void Validate(bool& valid, QStringList& messages) override;
  void LoadData() override;
  void CheckSaved(bool& saved) override;
  void MarkSaved() override;
  void ShowInHost(QWidget* host) override;

  void ButtonEinstellungClick();
  void ButtonDBDriverErrorClick();
  void RadioGroupTypClick();
  // The first enabled type becomes the choice; with none enabled the choice stays.
  void SelectFirstEnabled();

  // The chosen type's position; -1 for none.
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  QRadioButton* Item(int index) const;
  int ItemCount() const;
  // The chosen type's name; empty for none.
  QString SelectedType() const;

  QStringList TypeNames;
  QStringList TypeCaptions;
  QString StoredType;
  bool InstallerMode = false;

  QWidget* PanelMain = nullptr;
  QGroupBox* RadioGroupTyp = nullptr;
  QCheckBox* CheckBoxCreateTableOnDelete = nullptr;
  QPushButton* ButtonEinstellung = nullptr;
  QPushButton* ButtonDBDriverError = nullptr;

 private:
  QButtonGroup* group_ = nullptr;
  QVBoxLayout* itemsLayout_ = nullptr;
};
