#pragma once
// The database login forms: TOrlLoginDialog asks for user and password when a driver connects to
// a server database and shows what is being connected; TDialogLoginInfos edits the automatic
// login a driver section of the configuration keeps for the catalogue program.
//
// The drivers reach the login dialog through the application context (database/core/
// OrlDbsLogin.h); TLoginDialogService is what the program puts there at start-up.

#include "config/forms/OrlForms.h"
#include "foundation/base/LoginDialogService.h"

#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TOrlConfig;
class TVQButtonPanel;
class TVQTitle;

class TOrlLoginDialog : public TOrlForm {
  Q_OBJECT
 public:
  explicit TOrlLoginDialog(QObject* owner);

  QLabel* LabelDatenbank() const { return labelDatenbank_; }
  QLabel* LblAlias() const { return lblAlias_; }
  QLabel* LabelAlias() const { return labelAlias_; }
  QWidget* PnlDatabase() const { return pnlDatabase_; }
  QLabel* LabelDatabase() const { return labelDatabase_; }
  QLineEdit* EditBenutzer() const { return editBenutzer_; }
  QLineEdit* EditPassword() const { return editPassword_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

  // The alias form: the database row hidden and the form shorter by its height.
  void ShowAsAliasLogin(const QString& alias);
  // The server form: the alias row names the server, the database row the database.
  void ShowAsServerLogin(const QString& server, const QString& database);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TVQTitle* panelTitel_ = nullptr;
  QLabel* labelDatenbank_ = nullptr;
  QLabel* lblAlias_ = nullptr;
  QLabel* labelAlias_ = nullptr;
  QWidget* pnlDatabase_ = nullptr;
  QLabel* labelDatabase_ = nullptr;
  QLineEdit* editBenutzer_ = nullptr;
  QLineEdit* editPassword_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
};

// A login dialog owned by the application's main form, showing the caption (the database type)
// and starting with user and password.
std::unique_ptr<TOrlLoginDialog> CreateLoginDialog(const QString& caption, const QString& user,
                                                   const QString& password);
// Shows the dialog modally; on OK user and password take the edits' texts and the answer is true.
bool ExecuteLoginDialog(TOrlLoginDialog& dialog, QString& user, QString& password);

// The login dialog of the program's drivers.
class TLoginDialogService final : public ILoginDialogService {
 public:
  bool ServerLogin(const QString& caption, const QString& server, const QString& database, QString& user,
                   QString& password) override;
  bool AliasLogin(const QString& caption, const QString& alias, QString& user, QString& password) override;
};

class TDialogLoginInfos : public TOrlForm {
  Q_OBJECT
 public:
  explicit TDialogLoginInfos(QObject* owner);

  // The configuration (not owned) and the driver section whose login the form edits.
  void SetLoginSection(TOrlConfig* config, const QString& section);
  // Whether the form offers the system's authentication instead of user and password; hidden,
  // the form is shorter and the choice is stored as false.
  void SetShowNTSecurity(bool show);
  // Fills the controls from the section's automatic login.
  void LoadData();
  // Stores the controls' login in the section, in one write, and closes with OK.
  void OkClick();
  void CancelClick();

  QGroupBox* GbxAuto() const { return gbxAuto_; }
  QLineEdit* EditUser() const { return editUser_; }
  QLineEdit* EditPassword() const { return editPassword_; }
  QCheckBox* CbxUseNTSecurity() const { return cbxUseNTSecurity_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

 private:
  void UpdateEnabling();

  TOrlConfig* config_ = nullptr;
  QString section_;
  bool showNTSecurity_ = true;
  QWidget* panelControls_ = nullptr;
  QGroupBox* gbxAuto_ = nullptr;
  QLineEdit* editUser_ = nullptr;
  QLineEdit* editPassword_ = nullptr;
  QCheckBox* cbxUseNTSecurity_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
};

// Shows the automatic-login form of the section, owned by the application's main form, with or
// without the choice of the system's authentication.
void ShowLoginInfosDialog(const QString& section, bool showNTSecurity, TOrlConfig* config);
