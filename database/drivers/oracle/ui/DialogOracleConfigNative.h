#pragma once
// The settings dialog of the Oracle driver: the net service name (its list read from the client's
// tnsnames.ora), the owner of the tables, the rows per transaction, the update mode, CLOBs and the
// statements run after logon. Applying saves the settings and reconnects a connected driver; a
// disconnected one stays disconnected. The installer's network options pages embed PanelControls.
//
// Setting ids: 6 owner, 7 alias, 9 maximum rows per transaction (no number sets 0), 13 CLOBs and
// 14 delete/insert updates ("1"/"0"); any other id reads empty and sets nothing.

#include "database/core/ui/OrlConfigureForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TOrlDbsDatabaseSQLOracleNative;

class TDialogOracleConfigNative final : public TConfigureForm {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 8006;

  TDialogOracleConfigNative(QObject* owner, TOrlDbsDatabaseSQLOracleNative* driver);

  void GetValueById(quint8 id, QString& value) override;
  void SetValueById(quint8 id, const QString& value) override;
  void LoadSettings() override;
  void ApplySettings() override;

  void ButtonLoginInfosClick();

  QComboBox* EditAlias() const { return editAlias_; }
  QLineEdit* EditTableSpace() const { return editTableSpace_; }
  QSpinBox* EditMaxTransaktion() const { return editMaxTransaktion_; }
  QCheckBox* CheckBoxDeleteInsert() const { return checkBoxDeleteInsert_; }
  QCheckBox* CheckBoxUseClobs() const { return checkBoxUseClobs_; }
  QPushButton* ButtonLoginInfos() const { return buttonLoginInfos_; }
  QPlainTextEdit* EditSessionInit() const { return editSessionInit_; }

 private:
  TOrlDbsDatabaseSQLOracleNative* driver_;
  QComboBox* editAlias_ = nullptr;
  QLineEdit* editTableSpace_ = nullptr;
  QSpinBox* editMaxTransaktion_ = nullptr;
  QCheckBox* checkBoxDeleteInsert_ = nullptr;
  QCheckBox* checkBoxUseClobs_ = nullptr;
  QPushButton* buttonLoginInfos_ = nullptr;
  QPlainTextEdit* editSessionInit_ = nullptr;
};

// Start-up step of the dialog library: the Oracle driver's row gets its settings dialog.
void InitializeDialogOracleConfigNative();
