#pragma once
// The settings dialog of the SQL Server driver: server and database (each with a list to choose
// from), the encoding of text, the network library, Windows authentication, snapshot isolation,
// the native client and the long column types. It is embedded in the installer's network options
// pages through PanelControls.
//
// The server list is read once per dialog. The database list is read with a login of its own
// (none with Windows authentication); every change of server or network library empties it so
// that the next drop-down reads it again. The encoding can be chosen only while the driver does
// not store Unicode yet: a dialog shown for a Unicode driver hides the choice.
//
// Setting ids: 3 server, 5 database, 9 maximum rows per transaction (no number sets 0), 10 network
// library id, 11 Windows authentication, 12 snapshot isolation, 15 native client, 16 nvarchar(max)
// ("1"/"0"; setting takes any text IsTrueText accepts); any other id reads empty and sets nothing.

#include "database/core/ui/OrlConfigureForm.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSpinBox;
class QTimer;
class TOrlDbsDatabaseADOMSSQL;

class TDialogADOMSSQLConfig final : public TConfigureForm {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 8006;

  TDialogADOMSSQLConfig(QObject* owner, TOrlDbsDatabaseADOMSSQL* driver);

  void GetValueById(quint8 id, QString& value) override;
  void SetValueById(quint8 id, const QString& value) override;
  void LoadSettings() override;
  void ApplySettings() override;

  // The event handlers.
  void FormShow();
  void cbxDataSourceDropDown();
  void cbxDataSourceChange();
  void cbxInitialCatalogDropDown();
  void tmrDropDownTimer();
  void ButtonLoginInfosClick();

  // Where the lists come from (tests give their own).
  std::function<void(QStringList*)> ServerLister;
  std::function<void(const QString& server, const QString& networkLibrary, const QString& user,
                     const QString& password, bool useNativeClient, QStringList* list)>
      DatabaseLister;

  TDropDownComboBox* cbxDataSource() const { return cbxDataSource_; }
  TDropDownComboBox* cbxInitialCatalog() const { return cbxInitialCatalog_; }
  QSpinBox* EditMaxTransaktion() const { return editMaxTransaktion_; }
  QGroupBox* rgrVQPersistStringType() const { return rgrVQPersistStringType_; }
  QGroupBox* gbxDBLib() const { return gbxDBLib_; }
  QComboBox* cbxNetworkLibrary() const { return cbxNetworkLibrary_; }
  QCheckBox* cbxUseNTSecurity() const { return cbxUseNTSecurity_; }
  QCheckBox* cbxUseSnapShot() const { return cbxUseSnapShot_; }
  QCheckBox* cbxUseNativeClient() const { return cbxUseNativeClient_; }
  QCheckBox* cbxUseNVarcharMax() const { return cbxUseNVarcharMax_; }
  QTimer* tmrDropDown() const { return tmrDropDown_; }
  // The position of the chosen encoding (0 ANSI, 1 UTF-8, 2 Unicode).
  int PersistStringTypeIndex() const;
  void SetPersistStringTypeIndex(int index);
  const QString& BrowseUser() const { return browseUser_; }
  const QString& BrowsePassword() const { return browsePassword_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString selectedNetworkLibrary() const;
  void selectNetworkLibrary(const QString& id);

  TOrlDbsDatabaseADOMSSQL* driver_;
  QString browseUser_;
  QString browsePassword_;
  TDropDownComboBox* cbxDataSource_ = nullptr;
  TDropDownComboBox* cbxInitialCatalog_ = nullptr;
  QSpinBox* editMaxTransaktion_ = nullptr;
  QPushButton* buttonLoginInfos_ = nullptr;
  QGroupBox* rgrVQPersistStringType_ = nullptr;
  QRadioButton* encodings_[3] = {};
  QGroupBox* gbxDBLib_ = nullptr;
  QComboBox* cbxNetworkLibrary_ = nullptr;
  QCheckBox* cbxUseNTSecurity_ = nullptr;
  QCheckBox* cbxUseSnapShot_ = nullptr;
  QCheckBox* cbxUseNativeClient_ = nullptr;
  QCheckBox* cbxUseNVarcharMax_ = nullptr;
  QTimer* tmrDropDown_ = nullptr;
};

// Start-up step of the dialog library: the SQL Server driver's row gets its settings dialog.
void InitializeDialogADOMSSQLConfig();
