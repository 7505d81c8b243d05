/*
 * Embeddable list of the configuration variants that hold the setting named by VQKKey. After
 * Refill, row 0 is the translated standard entry, followed by listed variants and then
 * PendingVariants, names chosen through SelectVariantDialog that have no key for this setting yet.
 * Refill rebuilds the list and restores the selection by name. Delete removes only this setting's
 * key from a variant. VQKKey must be set before Refill, New or Delete, else CheckKey throws.
 */
#include "config/forms/FFormSelectKonfig.h"

#include "config/forms/FDlgSelectKonfig.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/_4forms.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Relative path of a variant below the configuration's Variants section, with backslash
// separators.
QString VariantKey(const QString& name) { return QStringLiteral("Variants\\") + name; }

}  // namespace

TFormSelectKonfig::TFormSelectKonfig(QObject* owner) : TOrlForm(owner) {
  setObjectName(QStringLiteral("FormSelectKonfig"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const TVariantListPanel panel = MakeVariantListPanel(this);
  panelMain_ = panel.PanelMain;
  listBox_ = panel.ListBox;
  buttonNew_ = panel.ButtonNew;
  buttonDelete_ = panel.ButtonDelete;
  outer->addWidget(panelMain_);
  resize(360, 260);

  connect(listBox_, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
  connect(listBox_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(buttonNew_, &QPushButton::clicked, this, [this] { ButtonNewClick(); });
  connect(buttonDelete_, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
  InitForm();
  UpdateButtons();
}

// Moves the list panel into a host widget, appending it to the host's layout if it has one;
// nullptr puts it back into the form's own layout.
void TFormSelectKonfig::ShowInHost(QWidget* host) {
  if (host != nullptr) {
    panelMain_->setParent(host);
    if (host->layout() != nullptr) host->layout()->addWidget(panelMain_);
  } else {
    panelMain_->setParent(this);
    layout()->addWidget(panelMain_);
  }
  panelMain_->show();
}

void TFormSelectKonfig::CheckKey() const {
  if (VQKKey.isEmpty()) throw Exception(QStringLiteral("Error: TFormSelectKonfig variable VQKKey must not be empty"));
}

void TFormSelectKonfig::Refill() {
  CheckKey();
  // The name is kept, not the row; the standard entry gives an empty name and so maps back to row
  // 0.
  const QString selected = GetSelected();
  listBox_->clear();
  listBox_->addItem(TranslateWide(QStringLiteral("!![ Standardkonfiguration ]")));
  TOrlConfig& config = *GetConfig();
  for (const QString& name : config.GetVariants()) {
    // Only variants that already hold a key for VQKKey are listed; such a name leaves
    // PendingVariants so it is not added twice.
    if (!config.KeyExists(VariantKey(name) + u'\\' + VQKKey)) continue;
    PendingVariants.removeAll(name);
    listBox_->addItem(name);
  }
  listBox_->addItems(PendingVariants);
  listBox_->setCurrentRow(0);
  SelectByName(selected);
  UpdateButtons();
}

QString TFormSelectKonfig::GetSelected() const {
  const int row = listBox_->currentRow();
  // The standard entry and no selection both give an empty name, so Delete treats them alike.
  return row > 0 ? listBox_->item(row)->text() : QString();
}

void TFormSelectKonfig::SelectByName(const QString& name) {
  // Row 0 first, so a name that is not found leaves the standard entry selected.
  if (listBox_->count() > 0) listBox_->setCurrentRow(0);
  for (int row = 1; row < listBox_->count(); ++row) {
    if (listBox_->item(row)->text() == name) {
      listBox_->setCurrentRow(row);
      UpdateButtons();
      return;
    }
  }
}

// The standard entry in row 0 can never be deleted.
void TFormSelectKonfig::UpdateButtons() { buttonDelete_->setEnabled(listBox_->currentRow() > 0); }

void TFormSelectKonfig::ButtonNewClick() {
  CheckKey();
  const QString name = SelectVariantDialog(this);
  // The list is rebuilt even on cancel, since the dialog may have added or deleted variants in the
  // configuration.
  if (name.isEmpty()) {
    Refill();
    return;
  }
  const auto hourglass = WaitCursor();
  // The name stays pending until the configuration holds a key for this setting under it.
  if (!PendingVariants.contains(name)) PendingVariants.append(name);
  Refill();
  SelectByName(name);
  UpdateButtons();
}

void TFormSelectKonfig::ButtonDeleteClick() {
  CheckKey();
  const QString name = GetSelected();
  if (name.isEmpty()) return;
  if (MessageDialogEx(TranslateWide(QStringLiteral("!!Möchten Sie die Variante wirklich löschen?")), mtConfirmation,
                      mbYesNo, mbNo, this) != MsgDlgButtonResult(mbYes))
    return;
  const auto hourglass = WaitCursor();
  TOrlConfig& config = *GetConfig();
  // The variant itself is not deleted here; only this setting's key goes, and the variant path is
  // then passed to PruneVariantKeys.
  config.DeleteKey(VariantKey(name) + u'\\' + VQKKey);
  config.PruneVariantKeys(VariantKey(name));
  PendingVariants.removeAll(name);
  Refill();
}
