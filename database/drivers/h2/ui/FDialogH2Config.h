#pragma once
// The settings dialog of the H2 driver: local or server mode, the two database folders, server,
// port and database path of the server, the rows per transaction and the file password of the
// catalogue database "QXData". A changed file password of an existing local catalogue re-encrypts
// its files before anything is saved (OrlDbsDataH2viaJNIHelper.h).
//
// The installer's network pages embed the controls (SetControlsParent) with presets: the server
// and port to show instead of the configured ones, the server path, server mode only.

#include "database/core/ui/OrlConfigureForm.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TOrlDbsDataBaseH2;

// An edit for a folder with a button that opens the folder dialog.
class TDirectoryEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDirectoryEdit(QWidget* parent = nullptr);
  // The folder dialog's title ("!!" texts are translated when it opens).
  QString DialogTitle;
  // Opens the folder dialog at the edit's folder; a folder chosen replaces the text.
  void ExecuteDialog();
};

class TDialogH2Config : public TConfigureForm {
  Q_OBJECT
 public:
  explicit TDialogH2Config(QObject* owner);

  void LoadSettings() override;
  void ApplySettings() override;

  // Enables or disables the controls inside the group box.
  void EnableGroup(QGroupBox* group, bool enabled);
  // True unless server mode is chosen and the server path holds characters a database name may
  // not have; those are then listed in an error box and the path gets the focus.
  bool ValidateServerPath();
  // The characters of the text a database name may not have, each once, found from the end of
  // the text; true when there is one.
  static bool CollectInvalidChars(const QString& text, QStringList& list);

  void cbxLocalModeClick();
  void cbxServerModeClick();
  // Runs when the dialog is to close with OK: a changed file password the engine cannot take (one
  // with a blank) is refused; a changed file password of an existing local catalogue is converted
  // first (after the user agreed), the server path checked, and only then the settings saved.
  // canClose false keeps the dialog open with nothing written.
  void FormCloseQuery(bool& canClose);

  // The file password as loaded.
  QString StoredPassword;
  // The driver whose settings the dialog edits; not owned.
  TOrlDbsDataBaseH2* Driver = nullptr;

  QWidget* PanelLocal;
  QRadioButton* cbxLocalMode;
  QGroupBox* gbxLocalMode;
  QLabel* Label1;
  TDirectoryEdit* DirectoryEditData;
  QLabel* LabelLocalDB;
  TDirectoryEdit* DirectoryEditLocal;
  QWidget* PanelServer;
  QRadioButton* cbxServerMode;
  QGroupBox* gbxServerMode;
  QLabel* ElLabel1;
  QLineEdit* edtServer;
  QLabel* ElLabel4;
  QSpinBox* edtPort;
  QLabel* Lb_Port;
  QLabel* lb_Standard;
  QLabel* lb_Database;
  QLineEdit* edtServerPath;
  QWidget* PanelCoding;
  QLabel* ElLabel2;
  QSpinBox* EditMaxTransaktion;
  QLabel* Label2;
  QWidget* PanelPassword;
  QGroupBox* gbxPassword;
  QLineEdit* edtPassword;

 public slots:
  void done(int result) override;

 private:
  // The database of the catalogue exists in the data folder (also as files of H2 1.x, whose
  // conversion then fails with the engine's reason instead of leaving them unopenable).
  bool LocalDatabaseExists() const;
  // Converts the catalogue's files to the new password with the driver's own connections closed
  // and its poll paused, when it works on that folder.
  bool ConvertDatabase();
  void showServerOnlyControls(bool show);

  QButtonGroup* modes_;
  QString serverModeCaption_;
};

// Start-up step of the dialog library: the H2 driver's row gets its settings dialog.
void InitializeFDialogH2Config();
