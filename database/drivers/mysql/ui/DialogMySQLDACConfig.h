#pragma once
// The settings dialog of the MySQL driver: server, port, database and the transaction settings.
// It lists the databases of the server (asking for a login first when none is known) and is
// embedded in the installer's network options pages through PanelControls.
//
// Setting ids: 3 server, 4 port (a text that is no number sets 3306), 5 database, 8 transaction
// support ("1"/"0"), 9 maximum rows per transaction (no number sets 0); any other id reads empty
// and sets nothing.

#include "database/core/ui/OrlConfigureForm.h"

#include <QComboBox>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class TOrlDbsDataBaseMySQLDAC;

class TDialogMySQLDACConfig final : public TConfigureForm {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 8006;

  TDialogMySQLDACConfig(QObject* owner, TOrlDbsDataBaseMySQLDAC* driver);

  void GetValueById(quint8 id, QString& value) override;
  void SetValueById(quint8 id, const QString& value) override;
  void LoadSettings() override;
  void ApplySettings() override;

  // The event handlers.
  void cbxSupportTransactionClick();
  void ButtonLoginInfosClick();
  void edtServerDropDown();
  void edtServerChange();
  void edtDatabaseDropDown();
  void tmrDropDownTimer();

  TDropDownComboBox* edtServer() const { return edtServer_; }
  QSpinBox* edtPort() const { return edtPort_; }
  TDropDownComboBox* edtDatabase() const { return edtDatabase_; }
  QCheckBox* cbxSupportTransaction() const { return cbxSupportTransaction_; }
  QSpinBox* EditMaxTransaktion() const { return editMaxTransaktion_; }
  QLabel* lblDatasPerTransactions() const { return lblDatasPerTransactions_; }
  QLabel* lblUnlimited() const { return lblUnlimited_; }
  QTimer* tmrDropDown() const { return tmrDropDown_; }
  const QString& RememberedUser() const { return loginUser_; }
  const QString& RememberedPassword() const { return loginPassword_; }

 private:
  TOrlDbsDataBaseMySQLDAC* driver_;
  QString loginUser_;
  QString loginPassword_;
  bool serversListed_ = false;
  TDropDownComboBox* edtServer_ = nullptr;
  QSpinBox* edtPort_ = nullptr;
  TDropDownComboBox* edtDatabase_ = nullptr;
  QCheckBox* cbxSupportTransaction_ = nullptr;
  QLabel* lblDatasPerTransactions_ = nullptr;
  QSpinBox* editMaxTransaktion_ = nullptr;
  QLabel* lblUnlimited_ = nullptr;
  QPushButton* buttonLoginInfos_ = nullptr;
  QTimer* tmrDropDown_ = nullptr;
};

// Start-up step of the dialog library: the MySQL driver's row gets its settings dialog.
void InitializeDialogMySQLDACConfig();
