#pragma once
// The base of every driver's settings dialog. A dialog puts its controls on PanelControls; the
// base gives it the OK and cancel bar (OK applies the settings first while ApplyOnOk is set) and
// lends the panel to a host -- the installer's database option pages show the settings inside
// their own page.
//
// The database layer makes the dialogs through the driver table (RegisterConfigDialog), so the
// drivers link no widgets.

#include "config/forms/OrlForms.h"
#include "database/core/OrlDbsDrivers.h"

#include <QComboBox>
#include <QString>

#include <functional>

class QLabel;
class QSpinBox;
class QTimer;
class TVQButtonPanel;

// A combo box that tells before its list drops down (the settings dialogs fill their server and
// database lists then).
class TDropDownComboBox final : public QComboBox {
  Q_OBJECT
 public:
  explicit TDropDownComboBox(QWidget* parent) : QComboBox(parent) {}
  std::function<void()> OnDropDown;
  void showPopup() override;
  // The list drops down for real (showPopup without the hook).
  void ShowList() { QComboBox::showPopup(); }
};

// The settings dialogs' server and database boxes: editable, completing inline, adding nothing
// to their lists.
TDropDownComboBox* NewDropDownComboBox(QWidget* parent, const char* name);
QLabel* NewNamedLabel(QWidget* parent, const char* name, const QString& text);

// The database box of a server's settings dialog as its list drops down, keeping the typed text:
// without a server the list is emptied; otherwise listDatabases asks for a login where it needs
// one, fills the list and answers whether a login dialog came up, after which the list drops down
// again by the timer (the dialog took the first drop-down away). A failure leaves the translated
// "!!<Datenbanken nicht bestimmbar>" as the only item. One listing runs at a time over every
// settings dialog: the login dialog processes messages, which could start another.
void RunDatabaseDropDown(TDropDownComboBox& box, const QString& server, QTimer& dropDownAgain,
                         const std::function<bool()>& listDatabases);

// Called by a dialog's login-information button instead of the login-information form; kind 1
// from the SQL Server dialog, 0 from the others.
using TConfigureLoginInfosEvent =
    std::function<void(QObject* sender, quint8 kind, QString& user, QString& password, bool& flag)>;

class TConfigureForm : public TOrlForm, public IConfigureDialog {
  Q_OBJECT
 public:
  explicit TConfigureForm(QObject* owner);

  int ShowModal() override;
  // Nothing in the base: an id a dialog does not know leaves the text as it is.
  void GetValueById(quint8 id, QString& value) override;
  void SetValueById(quint8 id, const QString& value) override;
  // Moves PanelControls into the host's layout (or onto the host), or back into the form for
  // nullptr.
  virtual void SetControlsParent(QWidget* host);
  void ApplySettings() override;
  void LoadSettings() override = 0;
  void HostNotify(qint32 first, qint32 second) override;

  // After a dialog saved new settings: the driver disconnects and, when it was connected,
  // connects again with them and its login, without a login dialog.
  static void ReconnectWithNewSettings(TOrlDbsDataBase& driver);
  // A number setting as a host passes it: text that is no number sets the fallback.
  static void SetNumberFromText(QSpinBox& box, const QString& text, int fallback);

  QWidget* PanelControls() const { return panelControls_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }
  // ApplySettings while ApplyOnOk, then the modal result OK.
  void OkClick();
  void CancelClick();

  // The dialog shows the server and port of the configuration; when false, the H2 dialog shows
  // PresetServer and PresetPort.
  bool UseConfiguredServer = true;
  // The H2 dialog shows its file-password panel.
  bool ShowPasswordPanel = true;
  QString PresetServerPath;
  QString PresetPort;
  QString PresetServer;
  bool ApplyOnOk = true;
  TConfigureLoginInfosEvent OnLoginInfos;
  // The form runs inside the installer's network options page.
  bool ServerOnly = false;

 private:
  QWidget* panelControls_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
};
