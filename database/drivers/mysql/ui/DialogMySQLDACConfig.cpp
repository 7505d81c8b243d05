/*
 * Edits the MySQL driver's host, port, database name and transaction settings. The constructor
 * builds the widgets in a grid inside PanelControls and wires their signals to the handler
 * methods. LoadSettings copies the driver's settings and login into the widgets, and ApplySettings
 * writes them back, saves and reconnects. GetValueById and SetValueById read and write the same
 * fields as texts. The remembered login user and password are shared by the server-change,
 * database drop-down and login-button handlers, and the database list is filled only once a login
 * is known.
 */
#include "database/drivers/mysql/ui/DialogMySQLDACConfig.h"

#include "database/core/OrlDbsLogin.h"
#include "database/core/ui/OrlLoginDialog.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/_4forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// The driver is not owned and may be null; loading, applying, a server change, the login button
// and the database drop-down then leave it untouched.
TDialogMySQLDACConfig::TDialogMySQLDACConfig(QObject* owner, TOrlDbsDataBaseMySQLDAC* driver)
    : TConfigureForm(owner), driver_(driver) {
  setObjectName(QStringLiteral("DialogMySQLDACConfig"));
  SetCaption(QStringLiteral("!!MySQL-Datenbank konfigurieren"));
  setProperty("HelpContext", kHelpContext);
  auto* panelLayout = new QVBoxLayout(PanelControls());
  panelLayout->setContentsMargins(8, 8, 8, 8);
  auto* group = new QGroupBox(QStringLiteral("!!Konfigurationsdaten"), PanelControls());
  group->setObjectName(QStringLiteral("GroupBox1"));
  panelLayout->addWidget(group);
  auto* grid = new QGridLayout(group);

  edtServer_ = NewDropDownComboBox(group, "edtServer");
  edtPort_ = new QSpinBox(group);
  edtPort_->setObjectName(QStringLiteral("edtPort"));
  edtPort_->setRange(0, 100000);
  edtPort_->setValue(kMySQLDefaultPort);
  edtDatabase_ = NewDropDownComboBox(group, "edtDatabase");
  cbxSupportTransaction_ = new QCheckBox(QStringLiteral("!!Transaktionsunterstützung"), group);
  cbxSupportTransaction_->setObjectName(QStringLiteral("cbxSupportTransaction"));
  lblDatasPerTransactions_ =
      NewNamedLabel(group, "lblDatasPerTransactions", QStringLiteral("!!Anzahl der maximalen Datensätze pro Transaktion"));
  lblDatasPerTransactions_->setWordWrap(true);
  editMaxTransaktion_ = new QSpinBox(group);
  editMaxTransaktion_->setObjectName(QStringLiteral("EditMaxTransaktion"));
  editMaxTransaktion_->setRange(0, 10000000);
  lblUnlimited_ = NewNamedLabel(group, "lblUnlimited", QStringLiteral("!!0 = unbegrenzt"));
  buttonLoginInfos_ = new QPushButton(QStringLiteral("!!Anmeldeinformationen"), group);
  buttonLoginInfos_->setObjectName(QStringLiteral("ButtonLoginInfos"));

  grid->addWidget(NewNamedLabel(group, "Label3", QStringLiteral("!!Server:")), 0, 0);
  grid->addWidget(edtServer_, 0, 1, 1, 2);
  grid->addWidget(NewNamedLabel(group, "ElLabel1", QStringLiteral("!!Port:")), 1, 0);
  grid->addWidget(edtPort_, 1, 1);
  grid->addWidget(NewNamedLabel(group, "Label4", QStringLiteral("!!Datenbank:")), 2, 0);
  grid->addWidget(edtDatabase_, 2, 1, 1, 2);
  grid->addWidget(cbxSupportTransaction_, 3, 0, 1, 3);
  grid->addWidget(lblDatasPerTransactions_, 4, 0, 1, 3);
  grid->addWidget(editMaxTransaktion_, 5, 1);
  grid->addWidget(lblUnlimited_, 5, 2);
  grid->addWidget(buttonLoginInfos_, 6, 0, 1, 3, Qt::AlignRight);
  // Column 2 takes all spare width and the empty row 7 all spare height, so the fields stay at the
  // top left.
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(7, 1);

  tmrDropDown_ = new QTimer(this);
  tmrDropDown_->setObjectName(QStringLiteral("tmrDropDown"));
  tmrDropDown_->setInterval(50);
  // The timer repeats, but tmrDropDownTimer stops it on its first timeout, so each start opens the
  // database list once, 50 ms later.
  tmrDropDown_->setSingleShot(false);

  connect(cbxSupportTransaction_, &QCheckBox::clicked, this, [this] { cbxSupportTransactionClick(); });
  connect(buttonLoginInfos_, &QPushButton::clicked, this, [this] { ButtonLoginInfosClick(); });
  connect(edtServer_, &QComboBox::editTextChanged, this, [this] { edtServerChange(); });
  connect(tmrDropDown_, &QTimer::timeout, this, [this] { tmrDropDownTimer(); });
  edtServer_->OnDropDown = [this] { edtServerDropDown(); };
  edtDatabase_->OnDropDown = [this] { edtDatabaseDropDown(); };

  setFixedSize(337, 261 + 40);
  SetTabOrderByPosition(this);
  TranslateForm(this);
  // Syncs the row-limit widgets with the checkbox, which starts unchecked, so they open disabled.
  cbxSupportTransactionClick();
}

void TDialogMySQLDACConfig::GetValueById(quint8 id, QString& value) {
  switch (id) {
    case csServer:
      value = edtServer_->currentText();
      return;
    case csPort:
      value = QString::number(edtPort_->value());
      return;
    case csDatabase:
      value = edtDatabase_->currentText();
      return;
    case csTransactionSupport:
      value = BoolToWideStr(cbxSupportTransaction_->isChecked());
      return;
    case csMaxTransactionRows:
      value = QString::number(editMaxTransaktion_->value());
      return;
    default:
      value.clear();
  }
}

void TDialogMySQLDACConfig::SetValueById(quint8 id, const QString& value) {
  switch (id) {
    case csServer:
      edtServer_->setEditText(value);
      return;
    case csPort:
      SetNumberFromText(*edtPort_, value, kMySQLDefaultPort);
      return;
    case csDatabase:
      edtDatabase_->setEditText(value);
      return;
    case csTransactionSupport:
      cbxSupportTransaction_->setChecked(IsTrueText(value));
      // setChecked does not emit clicked, so the enabled state of the row-limit widgets is updated
      // by hand here; LoadSettings does the same.
      cbxSupportTransactionClick();
      return;
    case csMaxTransactionRows:
      SetNumberFromText(*editMaxTransaktion_, value, 0);
      return;
    default:
      return;
  }
}

void TDialogMySQLDACConfig::LoadSettings() {
  if (driver_ == nullptr) return;
  // Setting the server text emits editTextChanged when the text differs, so edtServerChange runs
  // here and empties the database list before the database text is set on the next line.
  edtServer_->setEditText(driver_->Settings.Host);
  edtDatabase_->setEditText(driver_->Settings.Database);
  editMaxTransaktion_->setValue(driver_->MaxTransactionRows());
  cbxSupportTransaction_->setChecked(driver_->Settings.SupportTransactions);
  cbxSupportTransactionClick();
  edtPort_->setValue(driver_->Settings.Port);
  // Copied again because the change handler does not run when the server text was already equal.
  loginUser_ = driver_->LoginUser();
  loginPassword_ = driver_->LoginPassword();
}

void TDialogMySQLDACConfig::ApplySettings() {
  if (driver_ == nullptr) return;
  driver_->Settings.Host = edtServer_->currentText();
  driver_->Settings.Database = edtDatabase_->currentText();
  driver_->Settings.SupportTransactions = cbxSupportTransaction_->isChecked();
  driver_->Settings.Port = edtPort_->value();
  // Every peer of a MySQL catalogue reads its texts as UTF-8.
  driver_->SetPersistStringType(pstUTF8String);
  driver_->SetMaxTransactionRows(editMaxTransaktion_->value());
  // Saved only after every field is written, and the reconnect comes last so it uses the saved
  // values.
  driver_->SaveConfig();
  ReconnectWithNewSettings(*driver_);
}

void TDialogMySQLDACConfig::cbxSupportTransactionClick() {
  const bool enabled = cbxSupportTransaction_->isChecked();
  lblDatasPerTransactions_->setEnabled(enabled);
  editMaxTransaktion_->setEnabled(enabled);
  lblUnlimited_->setEnabled(enabled);
}

void TDialogMySQLDACConfig::ButtonLoginInfosClick() {
  // An installed OnLoginInfos handler replaces the standard login dialog and is passed the
  // remembered user and password.
  if (OnLoginInfos) {
    bool flag = false;
    OnLoginInfos(this, 0, loginUser_, loginPassword_, flag);
    return;
  }
  if (driver_ != nullptr) ShowLoginInfosDialog(driver_->TypeName(), false, driver_->GetConfig());
}

void TDialogMySQLDACConfig::edtServerDropDown() {
  // The network is scanned for servers at most once per dialog; later openings reuse the listed
  // items.
  if (serversListed_) return;
  serversListed_ = true;
  const QString text = edtServer_->currentText();
  QStringList servers;
  ListNetworkServers(servers);
  // clear() also empties the edit text of the editable box, hence the text saved above and
  // restored after the items.
  edtServer_->clear();
  edtServer_->addItems(servers);
  edtServer_->setEditText(text);
}

void TDialogMySQLDACConfig::edtServerChange() {
  if (driver_ == nullptr) return;
  // Runs on every edit: only the driver's own host gets its stored login back, and any other text
  // forgets the login so the next database drop-down asks again.
  if (edtServer_->currentText() == driver_->Settings.Host) {
    loginUser_ = driver_->LoginUser();
    loginPassword_ = driver_->LoginPassword();
  } else {
    loginUser_.clear();
    loginPassword_.clear();
  }
  const QString database = edtDatabase_->currentText();
  // The listed databases belong to the old server; clearing them makes the next drop-down list
  // again, while the typed name is kept.
  edtDatabase_->clear();
  edtDatabase_->setEditText(database);
}

void TDialogMySQLDACConfig::edtDatabaseDropDown() {
  const QString server = edtServer_->currentText();
  // The callback asks for a login when none is known and lists databases only if a user exists and
  // the box is still empty. If the box then has items, the login goes to the driver; otherwise it
  // is forgotten. It returns whether the login dialog was shown. Example: no login, the user
  // enters root, the server reports 3 databases: 3 items, driver login set, returns true.
  RunDatabaseDropDown(*edtDatabase_, server, *tmrDropDown_, [&] {
    bool loginShown = false;
    if (loginUser_.isEmpty()) {
      loginShown = true;
      ShowAliasLoginDialog(server, QStringLiteral("mysql"), loginUser_, loginPassword_);
    }
    if (!loginUser_.isEmpty() && edtDatabase_->count() == 0) {
      QStringList databases;
      ListMySQLDatabases(server, loginUser_, loginPassword_, databases, edtPort_->value());
      edtDatabase_->addItems(databases);
    }
    if (edtDatabase_->count() > 0) {
      if (driver_ != nullptr) driver_->SetLogin(loginUser_, loginPassword_);
    } else {
      loginUser_.clear();
      loginPassword_.clear();
    }
    return loginShown;
  });
}

void TDialogMySQLDACConfig::tmrDropDownTimer() {
  tmrDropDown_->stop();
  edtDatabase_->ShowList();
}

void InitializeDialogMySQLDACConfig() {
  RegisterConfigDialog(QString::fromUtf16(MySQLDatabaseTypeName), [](TOrlDbsDataBase& driver) -> std::unique_ptr<IConfigureDialog> {
    // A driver of another class gets no dialog; for a MySQL driver the saved configuration is read
    // before LoadSettings copies it into the new, ownerless dialog.
    auto* mysql = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(&driver);
    if (mysql == nullptr) return nullptr;
    mysql->LoadConfig();
    auto dialog = std::make_unique<TDialogMySQLDACConfig>(nullptr, mysql);
    dialog->LoadSettings();
    return dialog;
  });
}
