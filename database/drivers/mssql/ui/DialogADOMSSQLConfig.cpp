/*
 * Builds and runs the configuration dialog of the SQL Server driver: server and database combos,
 * rows per transaction, the string encoding, and advanced options (network library, Windows
 * authentication, snapshot isolation, native client, nvarchar(max)). LoadSettings copies the
 * driver's state into the controls; ApplySettings writes it back, saves the configuration and
 * reconnects. The server list is filled once, on the first drop-down, from the discovery sources,
 * including the browser of the host typed in. The database drop-down asks for a login and lists
 * the server's databases. It shares browseUser_ and browsePassword_ with the server-change
 * handler, which resets or restores them. InitializeDialogADOMSSQLConfig registers a factory that
 * loads the configuration before the dialog reads it.
 */
#include "database/drivers/mssql/ui/DialogADOMSSQLConfig.h"

#include "database/core/OrlDbsLogin.h"
#include "database/core/ui/OrlLoginDialog.h"
#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/_4forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The box is parented to the given widget, which owns it and deletes it with itself.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Only the width is fixed; the height follows the layout, which adjustSize recomputes when the
// encoding group is shown or hidden.
constexpr int kDialogWidth = 420;

}  // namespace

// driver may be null. Every method that touches driver_ checks it first, and without a driver the
// dialog only edits its controls.
TDialogADOMSSQLConfig::TDialogADOMSSQLConfig(QObject* owner, TOrlDbsDatabaseADOMSSQL* driver)
    : TConfigureForm(owner), driver_(driver) {
  setObjectName(QStringLiteral("DialogADOMSSQLConfig"));
  SetCaption(QStringLiteral("!!MS-SQL-Datenbank konfigurieren"));
  setProperty("HelpContext", kHelpContext);
  // Besides the network's sources, the browser of the host typed in is asked for its instances.
  ServerLister = [this](QStringList* list) {
    // The host is read from the server text each time the list is loaded. "DBSRV\INST,1433" asks
    // DBSRV's browser; empty text adds no browser source.
    LoadSqlServerList(list, DefaultSqlServerSources(SqlServerHostOf(cbxDataSource_->currentText())));
  };
  // Kept as a member, so the drop-down calls go through it. The listing uses the default
  // connection factory, so it connects over ODBC.
  DatabaseLister = [](const QString& server, const QString& networkLibrary, const QString& user,
                      const QString& password, bool useNativeClient, QStringList* list) {
    LoadAvailableDatabases(server, networkLibrary, user, password, useNativeClient, list);
  };

  auto* panelLayout = new QVBoxLayout(PanelControls());
  panelLayout->setContentsMargins(8, 8, 8, 8);

  auto* group = new QGroupBox(QStringLiteral("!!Konfigurationsdaten"), PanelControls());
  group->setObjectName(QStringLiteral("GroupBox1"));
  panelLayout->addWidget(group);
  auto* grid = new QGridLayout(group);
  cbxDataSource_ = NewDropDownComboBox(group, "cbxDataSource");
  cbxDataSource_->setToolTip(QStringLiteral("<SERVER>\\<INSTANZNAME>,<PORT>"));
  cbxInitialCatalog_ = NewDropDownComboBox(group, "cbxInitialCatalog");
  editMaxTransaktion_ = new QSpinBox(group);
  editMaxTransaktion_->setObjectName(QStringLiteral("EditMaxTransaktion"));
  editMaxTransaktion_->setRange(0, 10000000);
  auto* rowsLabel = NewNamedLabel(group, "lblDatasPerTransactions", QStringLiteral("!!Anzahl der maximalen Datensätze pro Transaktion"));
  rowsLabel->setWordWrap(true);
  buttonLoginInfos_ = new QPushButton(QStringLiteral("!!Anmeldeinformationen"), group);
  buttonLoginInfos_->setObjectName(QStringLiteral("ButtonLoginInfos"));
  grid->addWidget(NewNamedLabel(group, "Label1", QStringLiteral("!!Server:")), 0, 0);
  grid->addWidget(cbxDataSource_, 0, 1, 1, 2);
  grid->addWidget(NewNamedLabel(group, "Label2", QStringLiteral("!!Datenbank:")), 1, 0);
  grid->addWidget(cbxInitialCatalog_, 1, 1, 1, 2);
  grid->addWidget(rowsLabel, 2, 0, 1, 3);
  grid->addWidget(editMaxTransaktion_, 3, 1);
  grid->addWidget(NewNamedLabel(group, "lblUnlimited", QStringLiteral("!!0 = unbegrenzt")), 3, 2);
  grid->addWidget(buttonLoginInfos_, 4, 0, 1, 3, Qt::AlignRight);
  grid->setColumnStretch(2, 1);

  // FormShow hides this group when Unicode is already chosen, and LoadSettings shows it again
  // before reading the driver.
  rgrVQPersistStringType_ = new QGroupBox(QStringLiteral("!!Codierung für internationalen Einsatz"), PanelControls());
  rgrVQPersistStringType_->setObjectName(QStringLiteral("rgrVQPersistStringType"));
  panelLayout->addWidget(rgrVQPersistStringType_);
  auto* encodingLayout = new QVBoxLayout(rgrVQPersistStringType_);
  // The caption order is the stored index: 0 ANSI, 1 UTF-8, 2 Unicode. PersistStringTypeIndex and
  // ApplySettings convert between this index and TVQPersistStringType, and FormShow tests for 2.
  const char16_t* encodingCaptions[3] = {u"!!ANSI-String", u"!!UTF-8 Codierung", u"!!Unicode-String"};
  for (int i = 0; i < 3; ++i) {
    encodings_[i] = new QRadioButton(QString::fromUtf16(encodingCaptions[i]), rgrVQPersistStringType_);
    encodings_[i]->setObjectName(QStringLiteral("rgrVQPersistStringType%1").arg(i));
    encodingLayout->addWidget(encodings_[i]);
  }

  gbxDBLib_ = new QGroupBox(QStringLiteral("!!Erweitert"), PanelControls());
  gbxDBLib_->setObjectName(QStringLiteral("gbxDBLib"));
  panelLayout->addWidget(gbxDBLib_);
  auto* advanced = new QGridLayout(gbxDBLib_);
  cbxNetworkLibrary_ = new QComboBox(gbxDBLib_);
  cbxNetworkLibrary_->setObjectName(QStringLiteral("cbxNetworkLibrary"));
  cbxUseNTSecurity_ = checkBox(gbxDBLib_, "cbxUseNTSecurity", QStringLiteral("!!Windows-Authentifizierung verwenden"));
  cbxUseSnapShot_ = checkBox(gbxDBLib_, "cbxUseSnapShot", QStringLiteral("!!Snapshot Isolation verwenden (falls möglich)"));
  cbxUseNativeClient_ = checkBox(gbxDBLib_, "cbxUseNativeClient", QStringLiteral("!!Native Client verwenden"));
  cbxUseNVarcharMax_ =
      checkBox(gbxDBLib_, "cbxUseNVarcharMax", QStringLiteral("!!nvarchar/varbinary(max) statt ntext/image verwenden"));
  advanced->addWidget(NewNamedLabel(gbxDBLib_, "lblNetworkLibrary", QStringLiteral("!!Netzbibliothek:")), 0, 0);
  advanced->addWidget(cbxNetworkLibrary_, 0, 1);
  advanced->addWidget(cbxUseNTSecurity_, 1, 0, 1, 2);
  advanced->addWidget(cbxUseSnapShot_, 2, 0, 1, 2);
  advanced->addWidget(cbxUseNativeClient_, 3, 0, 1, 2);
  advanced->addWidget(cbxUseNVarcharMax_, 4, 0, 1, 2);
  advanced->setColumnStretch(1, 1);
  panelLayout->addStretch(1);

  // tmrDropDownTimer stops the timer on its first timeout and then opens the database list, so
  // each start opens the list once, 50 ms later.
  tmrDropDown_ = new QTimer(this);
  tmrDropDown_->setObjectName(QStringLiteral("tmrDropDown"));
  tmrDropDown_->setInterval(50);

  // FormCreate: the network libraries, the first chosen.
  for (const TSqlServerNetworkLibrary& library : SqlServerNetworkLibraries)
    cbxNetworkLibrary_->addItem(TranslateWide(QString::fromUtf16(library.caption)));
  // The combo is filled in the array's order, so its index equals the array position, which
  // selectedNetworkLibrary relies on. The selection is made before the signals are connected, so
  // it triggers no handler.
  cbxNetworkLibrary_->setCurrentIndex(0);

  connect(buttonLoginInfos_, &QPushButton::clicked, this, [this] { ButtonLoginInfosClick(); });
  connect(cbxDataSource_, &QComboBox::editTextChanged, this, [this] { cbxDataSourceChange(); });
  // Changing the network library runs the same handler as editing the server text: the database
  // list is emptied and listed again on the next drop-down.
  connect(cbxNetworkLibrary_, &QComboBox::currentIndexChanged, this, [this] { cbxDataSourceChange(); });
  connect(tmrDropDown_, &QTimer::timeout, this, [this] { tmrDropDownTimer(); });
  cbxDataSource_->OnDropDown = [this] { cbxDataSourceDropDown(); };
  cbxInitialCatalog_->OnDropDown = [this] { cbxInitialCatalogDropDown(); };

  setFixedWidth(kDialogWidth);
  // Runs after every control is laid out, so the tab order follows the final positions.
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

// Returns -1 when no button is checked. ApplySettings then leaves the driver's encoding unchanged.
int TDialogADOMSSQLConfig::PersistStringTypeIndex() const {
  for (int i = 0; i < 3; ++i)
    if (encodings_[i]->isChecked()) return i;
  return -1;
}

// An index outside 0..2 is ignored, and the previous choice stays checked.
void TDialogADOMSSQLConfig::SetPersistStringTypeIndex(int index) {
  if (index >= 0 && index < 3) encodings_[index]->setChecked(true);
}

// An index outside the array, including -1 for an empty combo, gives an empty id, which is the
// automatic choice.
QString TDialogADOMSSQLConfig::selectedNetworkLibrary() const {
  const int position = cbxNetworkLibrary_->currentIndex();
  if (position < 0 || position >= int(SqlServerNetworkLibraries.size())) return {};
  return QString::fromUtf16(SqlServerNetworkLibraries[size_t(position)].id);
}

// An id that is not in the list leaves the current selection as it is.
void TDialogADOMSSQLConfig::selectNetworkLibrary(const QString& id) {
  const int position = SqlServerNetworkLibraryPosition(id);
  if (position >= 0) cbxNetworkLibrary_->setCurrentIndex(position);
}

// Booleans pass through BoolToWideStr. Unknown ids clear the value.
void TDialogADOMSSQLConfig::GetValueById(quint8 id, QString& value) {
  switch (id) {
    case csServer:
      value = cbxDataSource_->currentText();
      return;
    case csDatabase:
      value = cbxInitialCatalog_->currentText();
      return;
    case csMaxTransactionRows:
      value = QString::number(editMaxTransaktion_->value());
      return;
    case csNetworkLibrary:
      value = selectedNetworkLibrary();
      return;
    case csWindowsAuthentication:
      value = BoolToWideStr(cbxUseNTSecurity_->isChecked());
      return;
    case csSnapshotIsolation:
      value = BoolToWideStr(cbxUseSnapShot_->isChecked());
      return;
    case csNativeClient:
      value = BoolToWideStr(cbxUseNativeClient_->isChecked());
      return;
    case csVarCharMax:
      value = BoolToWideStr(cbxUseNVarcharMax_->isChecked());
      return;
    default:
      value.clear();
  }
}

// Booleans are read with IsTrueText. Unknown ids change nothing.
void TDialogADOMSSQLConfig::SetValueById(quint8 id, const QString& value) {
  switch (id) {
    case csServer:
      cbxDataSource_->setEditText(value);
      return;
    case csDatabase:
      cbxInitialCatalog_->setEditText(value);
      return;
    case csMaxTransactionRows:
      SetNumberFromText(*editMaxTransaktion_, value, 0);
      return;
    case csNetworkLibrary:
      selectNetworkLibrary(value);
      return;
    case csWindowsAuthentication:
      cbxUseNTSecurity_->setChecked(IsTrueText(value));
      return;
    case csSnapshotIsolation:
      cbxUseSnapShot_->setChecked(IsTrueText(value));
      return;
    case csNativeClient:
      cbxUseNativeClient_->setChecked(IsTrueText(value));
      return;
    case csVarCharMax:
      cbxUseNVarcharMax_->setChecked(IsTrueText(value));
      return;
    default:
      return;
  }
}

// The encoding group is shown again first, because FormShow may have hidden it on an earlier show.
// The size is readjusted only when the form is visible.
void TDialogADOMSSQLConfig::LoadSettings() {
  if (rgrVQPersistStringType_->isHidden()) {
    rgrVQPersistStringType_->show();
    if (isVisible()) adjustSize();
  }
  if (driver_ == nullptr) return;
  SetPersistStringTypeIndex(int(driver_->PersistStringType()));
  selectNetworkLibrary(driver_->Settings.NetworkLibrary);
  // Windows authentication is read from the driver's ADO base member, not from Settings, because
  // that member is what the connections use.
  cbxUseNTSecurity_->setChecked(driver_->UseNTSecurity);
  cbxUseSnapShot_->setChecked(driver_->Settings.UseSnapShotIsolation);
  cbxUseNativeClient_->setChecked(driver_->Settings.UseNativeClient);
  cbxUseNVarcharMax_->setChecked(driver_->Settings.UseNVarcharMax);
  cbxDataSource_->setEditText(driver_->Settings.DataSource);
  // The driver's stored login is copied so that the first database listing can run without the
  // login dialog.
  browseUser_ = driver_->LoginUser();
  browsePassword_ = driver_->LoginPassword();
  cbxInitialCatalog_->setEditText(driver_->Settings.InitialCatalog);
  editMaxTransaktion_->setValue(driver_->MaxTransactionRows());
}

// The values are stored and saved before ReconnectWithNewSettings runs. The encoding is written
// only when one of its buttons is checked.
void TDialogADOMSSQLConfig::ApplySettings() {
  TConfigureForm::ApplySettings();
  if (driver_ == nullptr) return;
  const int encoding = PersistStringTypeIndex();
  if (encoding >= 0) driver_->SetPersistStringType(TVQPersistStringType(encoding));
  driver_->Settings.DataSource = cbxDataSource_->currentText();
  driver_->Settings.InitialCatalog = cbxInitialCatalog_->currentText();
  driver_->Settings.NetworkLibrary = selectedNetworkLibrary();
  // Written to the base member, from which SaveConfig takes it.
  driver_->UseNTSecurity = cbxUseNTSecurity_->isChecked();
  driver_->Settings.UseSnapShotIsolation = cbxUseSnapShot_->isChecked();
  driver_->Settings.UseNativeClient = cbxUseNativeClient_->isChecked();
  driver_->Settings.UseNVarcharMax = cbxUseNVarcharMax_->isChecked();
  driver_->SetMaxTransactionRows(editMaxTransaktion_->value());
  driver_->SaveConfig();
  ReconnectWithNewSettings(*driver_);
}

// Spontaneous show events come from the window system, for example after a restore. FormShow runs
// only for shows the application triggers.
void TDialogADOMSSQLConfig::showEvent(QShowEvent* event) {
  TConfigureForm::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TDialogADOMSSQLConfig::FormShow() {
  // A driver that stores Unicode already keeps it: the choice is not offered.
  if (PersistStringTypeIndex() == 2 && !rgrVQPersistStringType_->isHidden()) {
    rgrVQPersistStringType_->hide();
    adjustSize();
  }
}

// The list is filled once: a non-empty combo returns at once. The typed text is restored
// afterwards, and signals are blocked while items are added, so cbxDataSourceChange does not drop
// the login or the database list.
void TDialogADOMSSQLConfig::cbxDataSourceDropDown() {
  if (cbxDataSource_->count() > 0) return;
  const QString text = cbxDataSource_->currentText();
  QStringList servers;
  ServerLister(&servers);
  const QSignalBlocker quiet(cbxDataSource_);
  cbxDataSource_->addItems(servers);
  cbxDataSource_->setEditText(text);
}

// Text that differs from the stored server drops the browse login, since it belongs to that
// server. Returning to the stored server restores the driver's login. The database items are
// cleared but the typed name is kept, so the next drop-down lists them again.
void TDialogADOMSSQLConfig::cbxDataSourceChange() {
  if (driver_ == nullptr) return;
  if (cbxDataSource_->currentText() != driver_->Settings.DataSource) {
    browseUser_.clear();
    browsePassword_.clear();
  } else {
    browseUser_ = driver_->LoginUser();
    browsePassword_ = driver_->LoginPassword();
  }
  const QString database = cbxInitialCatalog_->currentText();
  cbxInitialCatalog_->clear();
  cbxInitialCatalog_->setEditText(database);
}

// With Windows authentication checked, the credentials are cleared and the listing goes ahead
// without a dialog. Without it and with no user, the login dialog for the server's "master" asks.
// If that leaves the user empty, false is returned before anything is listed or handed to the
// driver. Databases are read only into an empty combo. When at least one is found, the login goes
// to the driver; otherwise it is cleared. The return value reports whether the dialog was shown.
void TDialogADOMSSQLConfig::cbxInitialCatalogDropDown() {
  const QString server = cbxDataSource_->currentText();
  RunDatabaseDropDown(*cbxInitialCatalog_, server, *tmrDropDown_, [&] {
    // A known login is used for one listing; the drop-down after it asks again.
    bool asked = false;
    if (cbxUseNTSecurity_->isChecked() || !browseUser_.isEmpty()) {
      browseUser_.clear();
      browsePassword_.clear();
    } else {
      asked = true;
      ShowAliasLoginDialog(server, QStringLiteral("master"), browseUser_, browsePassword_);
    }
    if (!cbxUseNTSecurity_->isChecked() && browseUser_.isEmpty()) return false;
    if (cbxInitialCatalog_->count() == 0) {
      QStringList databases;
      DatabaseLister(server, selectedNetworkLibrary(), browseUser_, browsePassword_, cbxUseNativeClient_->isChecked(),
                     &databases);
      cbxInitialCatalog_->addItems(databases);
    }
    if (cbxInitialCatalog_->count() > 0) {
      if (driver_ != nullptr) driver_->SetLogin(browseUser_, browsePassword_);
    } else {
      browseUser_.clear();
      browsePassword_.clear();
    }
    if (driver_ != nullptr) driver_->UseNTSecurity = cbxUseNTSecurity_->isChecked();
    return asked;
  });
}

// The timer is stopped before the list opens, so the list opens once per start.
void TDialogADOMSSQLConfig::tmrDropDownTimer() {
  tmrDropDown_->stop();
  cbxInitialCatalog_->ShowList();
}

// An OnLoginInfos handler takes precedence. Changes it makes to useNTSecurity are not written back
// to the check box. Without a handler, the login information dialog is shown only when a driver is
// set.
void TDialogADOMSSQLConfig::ButtonLoginInfosClick() {
  if (OnLoginInfos) {
    bool useNTSecurity = cbxUseNTSecurity_->isChecked();
    OnLoginInfos(this, 1, browseUser_, browsePassword_, useNTSecurity);
    return;
  }
  if (driver_ != nullptr) ShowLoginInfosDialog(driver_->TypeName(), true, driver_->GetConfig());
}

// Registered under "ADOMSSQL". A driver of another class gets no dialog. LoadConfig runs before
// LoadSettings, so the dialog shows the stored values. The dialog has no owner, so the returned
// unique_ptr owns it.
void InitializeDialogADOMSSQLConfig() {
  RegisterConfigDialog(QString::fromUtf16(ADOMSSQLTypeName), [](TOrlDbsDataBase& driver) -> std::unique_ptr<IConfigureDialog> {
    auto* sqlServer = dynamic_cast<TOrlDbsDatabaseADOMSSQL*>(&driver);
    if (sqlServer == nullptr) return nullptr;
    sqlServer->LoadConfig();
    auto dialog = std::make_unique<TDialogADOMSSQLConfig>(nullptr, sqlServer);
    dialog->LoadSettings();
    return dialog;
  });
}
