#pragma once
// The option page of the database's properties: it shows the settings panel of the chosen type's
// driver (its settings dialog, lent to the page) and saves through it.

#include "config/forms/OrlForms.h"

#include <QString>

#include <memory>

class IConfigureDialog;
class TConfigureForm;

class TFormOptDBSpezial : public TVeldraOptForm {
  Q_OBJECT
 public:
  explicit TFormOptDBSpezial(QObject* owner);
  ~TFormOptDBSpezial() override;

  bool CanSave() override { return true; }
  // The settings form's ApplySettings, when there is one.
  void SaveData() override;
  // A new settings form for the database object's type, its panel in PanelMain.
  void LoadData() override;
  void Validate(bool& valid, QStringList& messages) override;
  void SetWizardActive(bool active) override;
  void ShowInHost(QWidget* host) override;
  // Presets of a server database: the host and port always, the data path unless the form
  // offers the server only.
  void SetServerDefaults(const QString& dataPath, const QString& port, const QString& host, bool useConfiguredServer,
                         bool showPasswordPanel);
  // Drops the settings form.
  void ReleaseSettingsForm();

  QWidget* PanelMain = nullptr;
  TConfigureForm* SettingsForm = nullptr;
  // The settings forms made from now on offer the server only.
  bool ServerOnly = false;

 private:
  std::unique_ptr<IConfigureDialog> settings_;
};
