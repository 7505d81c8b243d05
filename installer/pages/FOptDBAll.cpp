/*
 * Shows the database types as one exclusive radio group, together with the create-on-delete check
 * box; each button's id is its index in TypeNames. LoadData rebuilds the buttons from the database
 * object, disables types whose driver is missing and selects the stored type. SaveData writes the
 * chosen type and the check box to the configuration. StoredType holds the type last loaded or
 * marked saved. CheckSaved compares the choice with it, and the settings button uses that to ask
 * for a save before opening the driver's configuration dialog.
 */
#include "installer/pages/FOptDBAll.h"

#include "config/store/OrlConfig.h"
#include "database/core/OrlDbs.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include "installer/base/InstPagePanel.h"

#include <QVBoxLayout>

namespace {

const QString kTypeKey = QStringLiteral("DATABASE\\TYP");
const QString kCreateOnDeleteKey = QStringLiteral("DATABASE\\CreateOnDelete");

}  // namespace

TFormOptDBAll::TFormOptDBAll(QObject* owner) : TFormOptDBTablesBaseForm(owner) {
  setObjectName(QStringLiteral("FormOptDBAll"));
  setWindowTitle(QStringLiteral("!!Datenbanktyp"));
  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("tshDBAllgemein"));
  auto* column = new QVBoxLayout(PanelMain);
  column->setContentsMargins(0, 0, 0, 0);
  RadioGroupTyp = new QGroupBox(QStringLiteral("!!Typ"), PanelMain);
  RadioGroupTyp->setObjectName(QStringLiteral("RadioGroupTyp"));
  itemsLayout_ = new QVBoxLayout(RadioGroupTyp);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  // idClicked comes only from a user's click, not from setChecked, so LoadData calls
  // RadioGroupTypClick itself after selecting a type.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { RadioGroupTypClick(); });
  column->addWidget(RadioGroupTyp);
  CheckBoxCreateTableOnDelete =
      new QCheckBox(QStringLiteral("!!Tabellen neu erzeugen, anstatt alle Datensätze zu löschen"), PanelMain);
  CheckBoxCreateTableOnDelete->setObjectName(QStringLiteral("CheckBoxCreateTableOnDelete"));
  column->addWidget(CheckBoxCreateTableOnDelete);
  auto* buttons = new QHBoxLayout;
  ButtonEinstellung = new QPushButton(QStringLiteral("!!Einstellungen"), PanelMain);
  ButtonEinstellung->setObjectName(QStringLiteral("ButtonEinstellung"));
  ButtonDBDriverError = new QPushButton(QStringLiteral("!!Info"), PanelMain);
  ButtonDBDriverError->setObjectName(QStringLiteral("ButtonDBDriverError"));
  ButtonDBDriverError->hide();
  buttons->addWidget(ButtonEinstellung);
  buttons->addStretch(1);
  buttons->addWidget(ButtonDBDriverError);
  column->addLayout(buttons);
  column->addStretch(1);
  auto* own = new QVBoxLayout(this);
  own->addWidget(PanelMain);
  connect(ButtonEinstellung, &QPushButton::clicked, this, [this] { ButtonEinstellungClick(); });
  connect(ButtonDBDriverError, &QPushButton::clicked, this, [this] { ButtonDBDriverErrorClick(); });
}

QRadioButton* TFormOptDBAll::Item(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

int TFormOptDBAll::ItemCount() const { return int(group_->buttons().size()); }

// checkedId is -1 when no button is checked; Item, SelectedType and IsValid then give null, an
// empty type and false.
int TFormOptDBAll::SelectedIndex() const { return group_->checkedId(); }

void TFormOptDBAll::SetSelectedIndex(int index) {
  if (index < 0) {
    // An exclusive group keeps one button checked: it lets go only while not exclusive.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  if (QRadioButton* item = Item(index)) item->setChecked(true);
}

QString TFormOptDBAll::SelectedType() const { return TypeNames.value(SelectedIndex()); }

void TFormOptDBAll::SetWizardMode(bool wizardMode) {
  TFormOptDBTablesBaseForm::SetWizardMode(wizardMode);
  ButtonEinstellung->setVisible(!wizardMode);
}

bool TFormOptDBAll::IsValid() {
  const QRadioButton* item = Item(SelectedIndex());
  return item != nullptr && item->isEnabled();
}

// Only ever clears valid, never sets it, so the flag can gather the results of several pages.
void TFormOptDBAll::Validate(bool& valid, QStringList& messages) {
  if (IsValid()) return;
  valid = false;
  messages << TranslateWide(QStringLiteral("!!Bitte wählen Sie einen verfügbaren Datenbanktyp"));
}

void TFormOptDBAll::LoadData() {
  TOrlConfig& config = *GetConfig();
  TOrlDbs& database = *GetDbs();
  StoredType = config.GetDatabaseType();
  // An empty stored type counts as "H2Database", so that type is preselected when it is listed.
  if (StoredType.isEmpty()) StoredType = QStringLiteral("H2Database");
  TypeNames.clear();
  TypeCaptions.clear();
  database.GetDatabaseTypes(TypeNames, TypeCaptions, false);
  // Old buttons leave the group before they are deleted, so the ids 0 to n-1 can be given out
  // again on each load.
  for (QAbstractButton* button : group_->buttons()) {
    group_->removeButton(button);
    delete button;
  }
  ButtonDBDriverError->hide();
  for (int i = 0; i < TypeNames.size(); ++i) {
    auto* item = new QRadioButton(TypeNames.at(i) + QStringLiteral(" (") + TranslateWide(TypeCaptions.value(i)) + u')', RadioGroupTyp);
    item->setObjectName(QStringLiteral("Typ_") + TypeNames.at(i));
    group_->addButton(item, i);
    itemsLayout_->addWidget(item);
    if (!database.IsDatabaseTypeAvailable(TypeNames.at(i))) {
      item->setEnabled(false);
      ButtonDBDriverError->show();
    }
  }
  const int stored = int(TypeNames.indexOf(StoredType));
  // Example: types {H2Database, MySQL} with stored MySQL select 1; an unknown stored type selects
  // 0; an empty list leaves nothing selected.
  SetSelectedIndex(stored >= 0 ? stored : (TypeNames.isEmpty() ? -1 : 0));
  RadioGroupTypClick();
  CheckBoxCreateTableOnDelete->setChecked(config.ReadBool(kCreateOnDeleteKey, true));
  // In installer mode the types in localNames are disabled; a name not in TypeNames gives -1 and
  // no item. The selection is then cleared, so the user must pick an enabled type before Validate
  // passes.
  if (InstallerMode) {
    QStringList localNames;
    QStringList localCaptions;
    database.GetDatabaseTypes(localNames, localCaptions, true);
    for (const QString& name : std::as_const(localNames))
      if (QRadioButton* item = Item(int(TypeNames.indexOf(name)))) item->setEnabled(false);
    SetSelectedIndex(-1);
  }
}

void TFormOptDBAll::SaveData() {
  TOrlConfig& config = *GetConfig();
  const QString type = SelectedType();
  // With no selection the stored type stays as it was; the check box is written in any case.
  if (!type.isEmpty()) {
    GetDbs()->SetDatabaseType(type);
    config.WriteString(kTypeKey, type);
  }
  config.WriteBool(kCreateOnDeleteKey, CheckBoxCreateTableOnDelete->isChecked());
}

void TFormOptDBAll::CheckSaved(bool& saved) {
  // Only the type is compared; a changed check box does not mark the page unsaved.
  if (SelectedType() != StoredType) saved = false;
}

void TFormOptDBAll::MarkSaved() { StoredType = SelectedType(); }

void TFormOptDBAll::ShowInHost(QWidget* host) {
  LendPanel(PanelMain, host, this);
}

void TFormOptDBAll::RadioGroupTypClick() {
  // In wizard mode the walk up the parents notifies the nearest TVeldraWizardOptForm and stops;
  // without one, nothing happens.
  if (!WizardMode()) return;
  for (QObject* up = parent(); up != nullptr; up = up->parent())
    if (auto* wizard = qobject_cast<TVeldraWizardOptForm*>(up)) {
      wizard->SelectionChanged();
      return;
    }
}

void TFormOptDBAll::ButtonEinstellungClick() {
  bool saved = true;
  CheckSaved(saved);
  // Declining leaves the page as it is; the dialog opens only when Save reports success.
  if (!saved && MessageDialog(TranslateWide(QStringLiteral("!!Bevor Sie Einstellungen vornehmen können, muss die Konfiguration gespeichert werden.")) +
                                  QStringLiteral("\r\n") +
                                  TranslateWide(QStringLiteral("!!Soll die Konfiguration jetzt gespeichert werden?")),
                              mtConfirmation, mbYesNo) != mrYes)
    return;
  if (Save()) GetDbs()->ShowConfigDialog();
}

void TFormOptDBAll::ButtonDBDriverErrorClick() {
  QStringList lines;
  // Lists every disabled item with its type's driver error, including the types disabled in
  // installer mode.
  for (int i = 0; i < ItemCount(); ++i)
    if (QRadioButton* item = Item(i); item != nullptr && !item->isEnabled())
      lines << QStringLiteral("%1:   %2").arg(item->text(), GetDbs()->GetDatabaseTypeError(TypeNames.value(i)));
  ShowInformation(TranslateWide(QStringLiteral("!!Die folgenden Datenbanken sind aufgrund von fehlenden Treibern nicht verfügbar:")) +
                  QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n")));
}

void TFormOptDBAll::SelectFirstEnabled() {
  // Item(i) exists for each i here, since LoadData gives the buttons the ids 0 to count-1; if no
  // item is enabled, the selection stays as it was.
  for (int i = 0; i < ItemCount(); ++i)
    if (Item(i)->isEnabled()) {
      SetSelectedIndex(i);
      return;
    }
}
