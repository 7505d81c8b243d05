/*
 * Builds the ADO driver's settings form on the control panel that TConfigureForm provides. The
 * form has a grouped line edit for the connection string and a spin box for the row limit per
 * transaction. LoadSettings copies the driver's values into the widgets, and ApplySettings writes
 * them back, saves the driver's configuration and reconnects it. InitializeDialogADOConfig
 * registers a factory that builds the form for a given driver and fills it before handing it out.
 */
#include "database/drivers/ado/ui/DialogADOConfig.h"

#include "database/drivers/ado/OrlDbsDataADO.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/_4forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives each label an object name, as the form's other widgets get one.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* shown = new QLabel(text, parent);
  shown->setObjectName(QString::fromLatin1(name));
  return shown;
}

}  // namespace

TDialogADOConfig::TDialogADOConfig(QObject* owner, TOrlDbsDataBaseADO* driver) : TConfigureForm(owner), driver_(driver) {
  setObjectName(QStringLiteral("DialogADOConfig"));
  SetCaption(QStringLiteral("!!ADO-Datenbank konfigurieren"));
  auto* panelLayout = new QVBoxLayout(PanelControls());
  panelLayout->setContentsMargins(8, 8, 8, 8);
  auto* group = new QGroupBox(QStringLiteral("!!Connection String"), PanelControls());
  group->setObjectName(QStringLiteral("GroupBox1"));
  auto* groupLayout = new QVBoxLayout(group);
  edtConnectionString_ = new QLineEdit(group);
  edtConnectionString_->setObjectName(QStringLiteral("edtConnectionString"));
  groupLayout->addWidget(edtConnectionString_);
  panelLayout->addWidget(group);

  auto* grid = new QGridLayout();
  auto* perTransaction =
      label(PanelControls(), "lblDatasPerTransactions", QStringLiteral("!!Anzahl der maximalen Datensätze pro Transaktion"));
  perTransaction->setWordWrap(true);
  editMaxTransaktion_ = new QSpinBox(PanelControls());
  editMaxTransaktion_->setObjectName(QStringLiteral("EditMaxTransaktion"));
  // The lower end 0 stands for no limit, as the label beside it says.
  editMaxTransaktion_->setRange(0, 10000000);
  grid->addWidget(perTransaction, 0, 0, 1, 2);
  grid->addWidget(editMaxTransaktion_, 1, 0);
  grid->addWidget(label(PanelControls(), "lblUnlimited", QStringLiteral("!!0 = unbegrenzt")), 1, 1);
  grid->setColumnStretch(1, 1);
  panelLayout->addLayout(grid);
  panelLayout->addStretch(1);

  setFixedSize(420, 190);
  // Tab order and translation come after every widget exists, so both cover the whole form.
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

void TDialogADOConfig::LoadSettings() {
  // Without a driver the widgets keep their defaults: empty text and 0.
  if (driver_ == nullptr) return;
  edtConnectionString_->setText(driver_->GetConnectionString());
  // A long string shows its start, where the driver is named.
  edtConnectionString_->setCursorPosition(0);
  editMaxTransaktion_->setValue(driver_->MaxTransactionRows());
}

void TDialogADOConfig::ApplySettings() {
  // The base class's apply runs first, even when there is no driver to write to.
  TConfigureForm::ApplySettings();
  if (driver_ == nullptr) return;
  driver_->SetConnectionString(edtConnectionString_->text());
  driver_->SetMaxTransactionRows(editMaxTransaktion_->value());
  // Both values are set before the save, so the saved configuration and the reconnect use the new
  // ones.
  driver_->SaveConfig();
  ReconnectWithNewSettings(*driver_);
}

void InitializeDialogADOConfig() {
  RegisterADOConfigDialog([](TOrlDbsDataBaseADO& driver) -> std::unique_ptr<IConfigureDialog> {
    // The dialog has no owner and keeps a pointer to the driver, so the driver must outlive the
    // returned dialog.
    auto dialog = std::make_unique<TDialogADOConfig>(nullptr, &driver);
    dialog->LoadSettings();
    return dialog;
  });
}
