#pragma once
// The embeddable list of the configuration variants that hold one setting (VQKKey), headed by the
// base configuration. New picks or creates a variant through SelectVariantDialog; it is listed
// (pending) until its key is written. Delete removes the key from the variant and then the empty
// leftovers of the variant.

#include "config/forms/OrlForms.h"

#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

class TFormSelectKonfig : public TOrlForm {
  Q_OBJECT
 public:
  explicit TFormSelectKonfig(QObject* owner);

  // The key path, relative to a variant, whose presence lists the variant.
  QString VQKKey;
  // Names chosen through New whose key does not exist yet.
  QStringList PendingVariants;

  // Moves PanelMain into the host, or back into the form for nullptr.
  void ShowInHost(QWidget* host) override;
  void Refill();
  // The selected variant; empty for the base configuration or no selection.
  QString GetSelected() const;
  void SelectByName(const QString& name);
  void UpdateButtons();
  // Raises Exception when VQKKey is empty: every action of the list needs it.
  void CheckKey() const;

  void ButtonNewClick();
  void ButtonDeleteClick();
  void ListBoxClick() { UpdateButtons(); }

  QWidget* PanelMain() const { return panelMain_; }
  QListWidget* ListBox() const { return listBox_; }
  QPushButton* ButtonNew() const { return buttonNew_; }
  QPushButton* ButtonDelete() const { return buttonDelete_; }

 private:
  QWidget* panelMain_ = nullptr;
  QListWidget* listBox_ = nullptr;
  QPushButton* buttonNew_ = nullptr;
  QPushButton* buttonDelete_ = nullptr;
};
