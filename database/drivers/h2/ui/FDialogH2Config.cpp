/*
 * Builds and runs the configuration dialog of the H2 driver, which chooses between local mode
 * (data folders) and server mode (host, port, database name) and sets a per-transaction row limit
 * and an optional file password. InitializeFDialogH2Config registers a factory that sets Driver
 * and then calls LoadSettings, which fills the controls from the stored TH2Settings and the
 * presets. When OK is pressed, done runs FormCloseQuery. That method checks the password, converts
 * an existing local database when the password changed, validates the server database name and
 * only then calls ApplySettings. StoredPassword, set in LoadSettings, is the baseline for every
 * password comparison.
 */
#include "database/drivers/h2/ui/FDialogH2Config.h"

#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/ui/OrlDbsDataH2viaJNIHelper.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/_4forms.h"
#include "platform/PathConvention.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The characters a database name on the server may not hold.
constexpr std::array<char16_t, 24> kInvalidNameChars = {u'!', u'#', u'$', u'%', u'&', u'(', u')', u'+',
                                                        u',', u'-', u'.', u'/', u':', u';', u'=', u'@',
                                                        u'[', u'\\', u']', u'^', u'`', u'{', u'}', u'~'};

constexpr int kHelpContext = 8006;

// Creates a child panel with a fixed height, so the vertical panel layout never stretches it; the
// trailing stretch added after the last panel takes any spare height.
QWidget* fixedPanel(QWidget* parent, const char* name, int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFixedHeight(height);
  return panel;
}

// Creates a label with a given object name, shortening the many label lines in the constructor.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* control = new QLabel(text, parent);
  control->setObjectName(QLatin1String(name));
  return control;
}

// Sets the object name on any freshly created control and returns it, so creation, naming and
// assignment fit in one expression.
template <class Control>
Control* named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

}  // namespace

// ---- TDirectoryEdit ---------------------------------------------------------------------------

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
  // The trailing folder icon inside the edit is the only way to open the folder picker; typing
  // into the edit stays possible.
  QAction* browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(browse, &QAction::triggered, this, &TDirectoryEdit::ExecuteDialog);
}

void TDirectoryEdit::ExecuteDialog() {
  // The picker starts in the folder the edit currently holds, converted to a file-system path, and
  // uses Qt's own dialog limited to directories.
  QFileDialog dialog(this, TranslateWide(DialogTitle), platform::toFileSystemPath(text()));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  // Cancelling or accepting without a selection leaves the text unchanged; otherwise the first
  // selected folder replaces it.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) setText(dialog.selectedFiles().first());
}

// ---- TDialogH2Config --------------------------------------------------------------------------

TDialogH2Config::TDialogH2Config(QObject* owner) : TConfigureForm(owner) {
  setObjectName(QStringLiteral("DialogH2Config"));
  SetCaption(QStringLiteral("!!H2-Datenbank konfigurieren"));
  setProperty("HelpContext", kHelpContext);
  // OK applies only once the close query agreed.
  ApplyOnOk = false;

  // The four panels stack vertically with no margins or spacing, so the window height can be
  // computed in LoadSettings as the sum of the visible panels' heights.
  auto* panels = new QVBoxLayout(PanelControls());
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);
  // The two mode radios sit in different parent panels, where Qt's automatic exclusivity would not
  // link them; this exclusive button group does.
  modes_ = new QButtonGroup(this);

  PanelLocal = fixedPanel(PanelControls(), "PanelLocal", 124);
  {
    auto* layout = new QVBoxLayout(PanelLocal);
    layout->setContentsMargins(8, 6, 8, 2);
    cbxLocalMode = named(new QRadioButton(QStringLiteral("!!Lokaler Modus"), PanelLocal), "cbxLocalMode");
    // Local mode is checked at construction; LoadSettings later sets the real mode from the
    // settings.
    cbxLocalMode->setChecked(true);
    layout->addWidget(cbxLocalMode);
    gbxLocalMode = named(new QGroupBox(PanelLocal), "gbxLocalMode");
    auto* grid = new QGridLayout(gbxLocalMode);
    Label1 = label(gbxLocalMode, "Label1", QStringLiteral("!!Allgemein:"));
    DirectoryEditData = named(new TDirectoryEdit(gbxLocalMode), "DirectoryEditData");
    DirectoryEditData->DialogTitle = QStringLiteral("!!Datenbankverzeichnis auswählen");
    LabelLocalDB = label(gbxLocalMode, "LabelLocalDB", QStringLiteral("!!Lokal:"));
    DirectoryEditLocal = named(new TDirectoryEdit(gbxLocalMode), "DirectoryEditLocal");
    DirectoryEditLocal->DialogTitle = QStringLiteral("!!Datenbankverzeichnis auswählen");
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DirectoryEditData, 0, 1);
    grid->addWidget(LabelLocalDB, 1, 0);
    grid->addWidget(DirectoryEditLocal, 1, 1);
    layout->addWidget(gbxLocalMode, 1);
  }
  panels->addWidget(PanelLocal);

  PanelServer = fixedPanel(PanelControls(), "PanelServer", 162);
  {
    auto* layout = new QVBoxLayout(PanelServer);
    layout->setContentsMargins(8, 6, 8, 2);
    cbxServerMode = named(new QRadioButton(QStringLiteral("!!Server-Modus"), PanelServer), "cbxServerMode");
    layout->addWidget(cbxServerMode);
    gbxServerMode = named(new QGroupBox(PanelServer), "gbxServerMode");
    auto* grid = new QGridLayout(gbxServerMode);
    ElLabel1 = label(gbxServerMode, "ElLabel1", QStringLiteral("!!Server:"));
    edtServer = named(new QLineEdit(gbxServerMode), "edtServer");
    ElLabel4 = label(gbxServerMode, "ElLabel4", QStringLiteral("!!Port:"));
    edtPort = named(new QSpinBox(gbxServerMode), "edtPort");
    edtPort->setRange(0, 100000);
    edtPort->setValue(kH2DefaultPort);
    Lb_Port = label(gbxServerMode, "Lb_Port", QStringLiteral("(9299) = "));
    lb_Standard = label(gbxServerMode, "lb_Standard", QStringLiteral("!!Standard"));
    // The hint reads as one text: the blank that ends "(9299) = " is all that parts it from the
    // default's word, so the two labels stand without a gap.
    auto* hint = new QHBoxLayout;
    hint->setSpacing(0);
    hint->addWidget(Lb_Port);
    hint->addWidget(lb_Standard);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(edtPort);
    portRow->addLayout(hint);
    portRow->addStretch(1);
    lb_Database = label(gbxServerMode, "lb_Database", QStringLiteral("!!Datenbank:"));
    edtServerPath = named(new QLineEdit(gbxServerMode), "edtServerPath");
    grid->addWidget(ElLabel1, 0, 0);
    grid->addWidget(edtServer, 0, 1);
    grid->addWidget(ElLabel4, 1, 0);
    grid->addLayout(portRow, 1, 1);
    grid->addWidget(lb_Database, 2, 0);
    grid->addWidget(edtServerPath, 2, 1);
    layout->addWidget(gbxServerMode, 1);
  }
  panels->addWidget(PanelServer);
  modes_->addButton(cbxLocalMode);
  modes_->addButton(cbxServerMode);
  // The clicked handlers also enable and disable the mode groups, which the button group alone
  // would not do.
  connect(cbxLocalMode, &QRadioButton::clicked, this, &TDialogH2Config::cbxLocalModeClick);
  connect(cbxServerMode, &QRadioButton::clicked, this, &TDialogH2Config::cbxServerModeClick);

  PanelCoding = fixedPanel(PanelControls(), "PanelCoding", 46);
  {
    auto* layout = new QGridLayout(PanelCoding);
    layout->setContentsMargins(8, 2, 8, 2);
    ElLabel2 = label(PanelCoding, "ElLabel2", QStringLiteral("!!Anzahl der maximalen Datensätze pro Transaktion"));
    EditMaxTransaktion = named(new QSpinBox(PanelCoding), "EditMaxTransaktion");
    EditMaxTransaktion->setRange(0, 10000000);
    Label2 = label(PanelCoding, "Label2", QStringLiteral("!!0 = unbegrenzt"));
    layout->addWidget(ElLabel2, 0, 0, 1, 2);
    layout->addWidget(EditMaxTransaktion, 1, 0);
    layout->addWidget(Label2, 1, 1);
  }
  panels->addWidget(PanelCoding);

  PanelPassword = fixedPanel(PanelControls(), "PanelPassword", 55);
  {
    auto* layout = new QVBoxLayout(PanelPassword);
    layout->setContentsMargins(8, 0, 8, 0);
    gbxPassword = named(new QGroupBox(QStringLiteral("!!Passwort"), PanelPassword), "gbxPassword");
    auto* inner = new QVBoxLayout(gbxPassword);
    inner->setContentsMargins(6, 2, 6, 2);
    edtPassword = named(new QLineEdit(gbxPassword), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    inner->addWidget(edtPassword);
    layout->addWidget(gbxPassword);
  }
  panels->addWidget(PanelPassword);
  panels->addStretch(1);

  // This size is only the initial one; LoadSettings recomputes the height from the panels that
  // stay visible.
  resize(332, 427);
  SetTabOrderByPosition(this);
  TranslateForm(this);
  // Taken after TranslateForm, so it holds the translated radio caption; LoadSettings shows it as
  // the server group's title when ServerOnly hides the radio itself.
  serverModeCaption_ = cbxServerMode->text();
}

// Disabling a group box also disables every control inside it in Qt.
void TDialogH2Config::EnableGroup(QGroupBox* group, bool enabled) { group->setEnabled(enabled); }

// Shows or hides the database name field, its label and the two port hint labels together.
void TDialogH2Config::showServerOnlyControls(bool show) {
  for (QWidget* control : {static_cast<QWidget*>(edtServerPath), static_cast<QWidget*>(lb_Database),
                           static_cast<QWidget*>(Lb_Port), static_cast<QWidget*>(lb_Standard)})
    control->setVisible(show);
}

// Driver must be set before the call; every value comes from the driver's configuration under its
// key.
void TDialogH2Config::LoadSettings() {
  TOrlConfig* config = Driver->GetConfig();
  const QString key = Driver->GetConfigKey();
  // ServerOnly hides the whole local panel and forces server mode below, whatever the stored mode
  // was.
  PanelLocal->setHidden(ServerOnly);
  PanelServer->setHidden(false);
  const TH2Settings settings = TH2Settings::Read(*config, key, TH2LocalFolderDefault::DataFolder);
  const bool serverMode = ServerOnly || settings.ServerMode;
  if (serverMode) lb_Database->setText(TranslateWide(QStringLiteral("!!Datenbank:")));
  cbxServerMode->setChecked(serverMode);
  cbxLocalMode->setChecked(!serverMode);
  cbxServerMode->setHidden(ServerOnly);
  // Without the visible radio, the group's title carries the mode caption; otherwise the title
  // stays empty to avoid a duplicate caption.
  gbxServerMode->setTitle(ServerOnly ? serverModeCaption_ : QString());
  EnableGroup(gbxServerMode, cbxServerMode->isChecked());
  EnableGroup(gbxLocalMode, cbxLocalMode->isChecked());

  DirectoryEditData->setText(settings.DataFolder);
  DirectoryEditLocal->setText(settings.LocalFolder);

  edtServer->setText(settings.Server);
  edtPort->setValue(settings.Port);
  edtServerPath->setText(settings.ServerPath);
  // A stored database name wins; PresetServerPath fills the field only when none was stored.
  if (edtServerPath->text().isEmpty()) edtServerPath->setText(PresetServerPath);
  // Unless UseConfiguredServer is set, the presets replace the stored host and port. For example,
  // PresetPort "9300" gives 9300, while an empty or non-numeric PresetPort gives kH2DefaultPort.
  if (!UseConfiguredServer) {
    edtServer->setText(PresetServer);
    bool number = false;
    const int port = PresetPort.toInt(&number);
    edtPort->setValue(number ? port : kH2DefaultPort);
  }
  // Nothing configured: the folder is stored as the configuration resolves it, and shown so.
  if (!settings.DataFolderSet || DirectoryEditData->text() == QLatin1String("Data")) {
    // Writes only the data part with the value "Data", then shows the folder as reading it back
    // resolves it, so the edit holds the effective path rather than the bare word.
    TH2Settings stored;
    stored.DataFolder = QStringLiteral("Data");
    stored.Write(*config, key, TH2Settings::Data);
    DirectoryEditData->setText(TH2Settings::Read(*config, key).DataFolder);
  }
  // Comes from the driver, not from TH2Settings, and is written back through SetMaxTransactionRows
  // in ApplySettings.
  EditMaxTransaktion->setValue(Driver->MaxTransactionRows());

  PanelPassword->setHidden(!ShowPasswordPanel);
  // The form ends below its last panel.
  QWidget* last = ShowPasswordPanel ? PanelPassword : (PanelCoding->isHidden() ? nullptr : PanelCoding);
  // With no last panel (password hidden and PanelCoding hidden) the size stays as it is. For
  // example, with ServerOnly and no password panel, top is 162 from PanelServer alone, so the
  // height is ScaleValue(8) + 162 + 46 + the button panel's height.
  if (last != nullptr) {
    int top = 0;
    for (QWidget* panel : {PanelLocal, PanelServer, PanelCoding, PanelPassword}) {
      if (panel == last) break;
      if (!panel->isHidden()) top += panel->height();
    }
    resize(width(), ScaleValue(8) + top + last->height() + ButtonPanel()->height());
  }

  // The password as loaded; FormCloseQuery treats any difference in the edit as a change, and
  // ConvertDatabase passes this value as the old password.
  StoredPassword = settings.Password;
  edtPassword->setText(StoredPassword);
}

void TDialogH2Config::cbxLocalModeClick() {
  cbxServerMode->setChecked(false);
  cbxLocalMode->setChecked(true);
  EnableGroup(gbxLocalMode, true);
  EnableGroup(gbxServerMode, false);
  // With ServerOnly, the path field and port hints come back after cbxServerModeClick hid them.
  if (ServerOnly) showServerOnlyControls(true);
}

void TDialogH2Config::cbxServerModeClick() {
  cbxLocalMode->setChecked(false);
  cbxServerMode->setChecked(true);
  EnableGroup(gbxLocalMode, false);
  EnableGroup(gbxServerMode, true);
  if (ServerOnly) {
    // With ServerOnly, choosing server mode empties the database name and hides its controls, so
    // ValidateServerPath then finds nothing to reject.
    edtServerPath->clear();
    showServerOnlyControls(false);
  }
}

// Fills list with each forbidden character of text once, in order from the end of the text back to
// its start. For example, "a.b-c." gives [".", "-"] and true; text without any of them gives an
// empty list and false.
bool TDialogH2Config::CollectInvalidChars(const QString& text, QStringList& list) {
  list.clear();
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    // The whole code unit counts: a letter beyond Latin-1 is no punctuation mark.
    const char16_t c = text.at(i).unicode();
    if (std::find(kInvalidNameChars.begin(), kInvalidNameChars.end(), c) == kInvalidNameChars.end()) continue;
    // A character already collected is skipped, so repeated characters appear once in the message.
    if (!list.contains(QString(QChar(c)))) list << QString(QChar(c));
  }
  return !list.isEmpty();
}

// Only server mode is checked; the local mode never rejects, whatever the name field holds.
bool TDialogH2Config::ValidateServerPath() {
  if (!cbxServerMode->isChecked()) return true;
  QStringList found;
  if (!CollectInvalidChars(edtServerPath->text(), found)) return true;
  ShowErrorMessage(TranslateWide(QStringLiteral("!!Es sind folgende Zeichen für den Datenbanknamen nicht erlaubt")) +
                   QStringLiteral("\r\n") + JoinStrings(found, QStringLiteral(" "), false));
  // Focus moves to the field only when it can take it, which is not the case when it is hidden or
  // disabled after a ServerOnly mode switch.
  if (edtServerPath->isEnabled() && edtServerPath->isVisibleTo(this) && edtServerPath->focusPolicy() != Qt::NoFocus)
    edtServerPath->setFocus();
  return false;
}

// Looks at the folder currently in the edit, not the stored one, and counts either form of the
// database file.
bool TDialogH2Config::LocalDatabaseExists() const {
  const QString folder = DirectoryEditData->text();
  const QString name = QString::fromUtf16(kH2DataDatabase);
  return H2DatabaseExists(folder, name) || !H2LegacyDatabaseFile(folder, name).isEmpty();
}

bool TDialogH2Config::ConvertDatabase() {
  // The engine refuses to convert files this process has open, and the driver's poll would open
  // them again meanwhile.
  QTimer* poll = nullptr;
  // Only a connected driver in local mode has the files open; a server-mode driver is left
  // connected.
  if (Driver != nullptr && Driver->IsConnected() && !Driver->ServerMode()) {
    Driver->CloseAll(false);
    if (Driver->PollObject() != nullptr) {
      poll = &Driver->PollObject()->Timer();
      poll->stop();
    }
  }
  // The destructor restarts the stopped poll timer on every way out, including an exception from
  // ChangeH2Encryption.
  struct Resume {
    QTimer* poll;
    ~Resume() {
      if (poll != nullptr) poll->start();
    }
  } resume{poll};
  // Converts the database from StoredPassword to the new password; the result decides whether the
  // dialog may close.
  return ChangeH2Encryption(DirectoryEditData->text(), QString::fromUtf16(kH2DataDatabase), StoredPassword,
                            edtPassword->text());
}

void TDialogH2Config::FormCloseQuery(bool& canClose) {
  // The password's characters are checked only when the password changed, so a stored password is
  // never rejected again.
  if (const TH2FilePasswordFault fault = edtPassword->text() != StoredPassword ? H2FilePasswordFault(edtPassword->text())
                                                                                : TH2FilePasswordFault::None;
      fault != TH2FilePasswordFault::None) {
    // Neither converted nor stored: the engine would take the password only up to its blank, or
    // with "?" for the characters its code page lacks.
    ShowErrorMessage(TranslateWide(fault == TH2FilePasswordFault::Blank
                                       ? QStringLiteral("!!Das Passwort darf keine Leerzeichen enthalten.")
                                       : QStringLiteral("!!Das Passwort darf nur westeuropäische Zeichen enthalten.")));
    if (edtPassword->isEnabled() && edtPassword->isVisibleTo(this)) edtPassword->setFocus();
    canClose = false;
    return;
  }
  // Conversion is asked for only in local mode with an existing database; in server mode or
  // without files, a new password is simply stored.
  if (LocalDatabaseExists() && cbxLocalMode->isChecked() && edtPassword->text() != StoredPassword) {
    const int answer = MessageDialog(TranslateWide(QStringLiteral("!!Passwort wurde geändert. Datenbank muß konvertiert werden!")) +
                                         QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Möchten Sie fortfahren?")),
                                     mtConfirmation, mbYesNo);
    // Closing needs both Yes and a successful conversion; No keeps the dialog open without
    // converting.
    canClose = answer == mrYes && ConvertDatabase();
  }
  // The name check runs even when closing was already refused above, and settings are applied only
  // while canClose is still true.
  if (!ValidateServerPath())
    canClose = false;
  else if (canClose)
    ApplySettings();
}

// Only OK goes through the close query; any other result closes the dialog without applying
// anything.
void TDialogH2Config::done(int result) {
  if (result == mrOk) {
    bool canClose = true;
    try {
      FormCloseQuery(canClose);
    } catch (const std::exception& e) {
      // No exception leaves the event loop: the user learns why, and the dialog stays.
      ShowExceptionMessage(e);
      canClose = false;
    }
    // A refused or failed query keeps the dialog open by skipping the base class's done.
    if (!canClose) return;
  }
  TConfigureForm::done(result);
}

void TDialogH2Config::ApplySettings() {
  TOrlConfig* config = Driver->GetConfig();
  const QString key = Driver->GetConfigKey();
  // Every write between BeginCache and EndCache is batched; the catch ends the cache before
  // rethrowing, so a failure never leaves it open.
  config->BeginCache();
  try {
    TH2Settings settings;
    settings.ServerMode = cbxServerMode->isChecked();
    settings.Server = edtServer->text();
    settings.Port = edtPort->value();
    settings.ServerPath = edtServerPath->text();
    settings.DataFolder = DirectoryEditData->text();
    // An empty local folder takes the data folder, both in the stored settings and in the edit.
    if (DirectoryEditLocal->text().isEmpty()) DirectoryEditLocal->setText(DirectoryEditData->text());
    settings.LocalFolder = DirectoryEditLocal->text();
    settings.Password = edtPassword->text();
    // The file password is written only when its group is shown and editable; otherwise the
    // FilePassword bit is left out of the parts passed to Write.
    const bool passwordShown = gbxPassword->isVisibleTo(this) && edtPassword->isEnabled();
    settings.Write(*config, key,
                   TH2Settings::Connection | TH2Settings::Data | TH2Settings::Local |
                       (passwordShown ? unsigned(TH2Settings::FilePassword) : 0u));
    Driver->SetMaxTransactionRows(EditMaxTransaktion->value());
    Driver->SaveConfig();
  } catch (...) {
    config->EndCache();
    throw;
  }
  config->EndCache();
  // A connected driver reconnects with the new settings.
  ReconnectWithNewSettings(*Driver);
}

void InitializeFDialogH2Config() {
  RegisterConfigDialog(QString::fromUtf16(H2DatabaseTypeName), [](TOrlDbsDataBase& driver) -> std::unique_ptr<IConfigureDialog> {
    // Any driver that is not an H2 driver gets no dialog; the factory returns null.
    auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(&driver);
    if (h2 == nullptr) return nullptr;
    // The driver's configuration is loaded before LoadSettings reads it, and Driver is set before
    // LoadSettings dereferences it.
    h2->LoadConfig();
    auto dialog = std::make_unique<TDialogH2Config>(nullptr);
    dialog->Driver = h2;
    dialog->LoadSettings();
    // Translated again because LoadSettings changed some texts after the constructor's
    // translation.
    TranslateForm(dialog.get());
    return dialog;
  });
}
