#pragma once
// The settings dialog of the ADO driver base: the connection string and the maximum rows per
// transaction. OK saves them and reconnects a connected driver with its login.

#include "database/core/ui/OrlConfigureForm.h"

class QLineEdit;
class QLabel;
class QSpinBox;
class TOrlDbsDataBaseADO;

class TDialogADOConfig final : public TConfigureForm {
  Q_OBJECT
 public:
  TDialogADOConfig(QObject* owner, TOrlDbsDataBaseADO* driver);

  void LoadSettings() override;
  void ApplySettings() override;

  QLineEdit* edtConnectionString() const { return edtConnectionString_; }
  QSpinBox* EditMaxTransaktion() const { return editMaxTransaktion_; }

 private:
  TOrlDbsDataBaseADO* driver_;
  QLineEdit* edtConnectionString_ = nullptr;
  QSpinBox* editMaxTransaktion_ = nullptr;
};

// Start-up step of the dialog library: the driver base makes this dialog from now on.
void InitializeDialogADOConfig();
