/*
 * Shows the settings panel of the database object's driver inside the page. PanelMain starts as an
 * empty column; LoadData drops any earlier settings form, asks the database object for a fresh
 * configure dialog and, when it is a TConfigureForm, parents its controls into PanelMain.
 * Activating the wizard page loads a form, and deactivating it saves through that form and then
 * releases it. SetServerDefaults has an effect only while a form is loaded.
 */
#include "installer/pages/FOptDBSpezial.h"

#include "database/core/OrlDbs.h"
#include "database/core/ui/OrlConfigureForm.h"

#include "installer/base/InstPagePanel.h"

#include <QVBoxLayout>

TFormOptDBSpezial::TFormOptDBSpezial(QObject* owner) : TVeldraOptForm(owner) {
  setObjectName(QStringLiteral("FormOptDBSpezial"));
  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* column = new QVBoxLayout(PanelMain);
  column->setContentsMargins(0, 0, 0, 0);
  auto* own = new QVBoxLayout(this);
  own->addWidget(PanelMain);
}

TFormOptDBSpezial::~TFormOptDBSpezial() { ReleaseSettingsForm(); }

void TFormOptDBSpezial::ReleaseSettingsForm() {
  // The controls are detached from PanelMain before the dialog holding them is destroyed by the
  // reset below.
  if (SettingsForm != nullptr) SettingsForm->SetControlsParent(nullptr);
  SettingsForm = nullptr;
  settings_.reset();
}

void TFormOptDBSpezial::SaveData() {
  if (SettingsForm != nullptr) SettingsForm->ApplySettings();
}

void TFormOptDBSpezial::LoadData() {
  ReleaseSettingsForm();
  settings_ = GetDbs()->CreateConfigDialog();
  // A dialog that is not a TConfigureForm leaves SettingsForm null, so SaveData, Validate and
  // SetServerDefaults do nothing, while settings_ still keeps the dialog.
  SettingsForm = dynamic_cast<TConfigureForm*>(settings_.get());
  if (SettingsForm == nullptr) return;
  // ServerOnly is copied once, before the controls are shown, so a later change of the field
  // reaches only forms made afterwards.
  SettingsForm->ServerOnly = ServerOnly;
  SettingsForm->SetControlsParent(PanelMain);
}

void TFormOptDBSpezial::Validate(bool& /*valid*/, QStringList& /*messages*/) {
  // Leaves valid and messages untouched; the form is only notified.
  if (SettingsForm != nullptr) SettingsForm->HostNotify(0, 0);
}

void TFormOptDBSpezial::SetWizardActive(bool active) {
  TVeldraOptForm::SetWizardActive(active);
  if (active) {
    LoadData();
  } else if (SettingsForm != nullptr) {
    // Saves before releasing, so the edits are applied while the form still exists; without a
    // form, deactivation does nothing.
    Save();
    ReleaseSettingsForm();
  }
}

void TFormOptDBSpezial::ShowInHost(QWidget* host) {
  LendPanel(PanelMain, host, this);
}

void TFormOptDBSpezial::SetServerDefaults(const QString& dataPath, const QString& port, const QString& host,
                                          bool useConfiguredServer, bool showPasswordPanel) {
  if (SettingsForm == nullptr) return;
  SettingsForm->PresetServer = host;
  SettingsForm->PresetPort = port;
  if (!SettingsForm->ServerOnly) SettingsForm->PresetServerPath = dataPath;
  SettingsForm->UseConfiguredServer = useConfiguredServer;
  SettingsForm->ShowPasswordPanel = showPasswordPanel;
  // Runs after the presets are set, so the form reads them when it loads.
  SettingsForm->LoadSettings();
}
