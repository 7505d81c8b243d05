/*
 * Builds the Oracle driver's settings panel out of three group boxes and moves values between its
 * widgets and the driver. LoadSettings fills the widgets from the driver, and ApplySettings writes
 * them back, saves the config and reconnects. GetValueById and SetValueById exchange single
 * settings as text by id. InitializeDialogOracleConfigNative registers a factory that loads the
 * driver's config, builds the dialog and fills it, so a dialog made that way starts from the
 * stored settings. The login button goes to a handler set in OnLoginInfos when there is one, and
 * otherwise to the shared login dialog.
 */
#include "database/drivers/oracle/ui/DialogOracleConfigNative.h"

#include "database/core/ui/OrlLoginDialog.h"
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/_4forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and hands back the same pointer with its type kept, so a widget can be
// made, named and stored in one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& caption) {
  return named(new QGroupBox(caption, parent), name);
}

}  // namespace

// driver_ may be null. LoadSettings, the driver part of ApplySettings and the login button then
// leave the driver alone.
TDialogOracleConfigNative::TDialogOracleConfigNative(QObject* owner, TOrlDbsDatabaseSQLOracleNative* driver)
    : TConfigureForm(owner), driver_(driver) {
  setObjectName(QStringLiteral("DialogOracleConfigNative"));
  SetCaption(QStringLiteral("!!Oracle-Datenbank konfigurieren"));
  setProperty("HelpContext", kHelpContext);
  QWidget* panel = PanelControls();
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(8, 8, 8, 8);

  QGroupBox* aliasGroup = group(panel, "GroupBox1", QStringLiteral("!!Alias (aus tnsnames.ora)"));
  editAlias_ = named(new QComboBox(aliasGroup), "EditAlias");
  editAlias_->setEditable(true);
  // Editable so that a name missing from tnsnames.ora can still be typed. NoInsert keeps a typed
  // name out of the list, while currentText still returns it.
  editAlias_->setInsertPolicy(QComboBox::NoInsert);
  (new QVBoxLayout(aliasGroup))->addWidget(editAlias_);
  panelLayout->addWidget(aliasGroup);

  QGroupBox* ownerGroup = group(panel, "GroupBox2", QStringLiteral("!!Owner der Tabellen"));
  editTableSpace_ = named(new QLineEdit(ownerGroup), "EditTableSpace");
  auto* ownerGrid = new QGridLayout(ownerGroup);
  ownerGrid->addWidget(editTableSpace_, 0, 0, 1, 3);
  auto* rowsLabel = named(new QLabel(QStringLiteral("!!Anzahl der maximalen Datensätze pro Transaktion"), ownerGroup),
                          "Label1");
  rowsLabel->setWordWrap(true);
  ownerGrid->addWidget(rowsLabel, 1, 0, 1, 3);
  editMaxTransaktion_ = named(new QSpinBox(ownerGroup), "EditMaxTransaktion");
  // 0 means no limit on rows per transaction, as the label beside the box says.
  editMaxTransaktion_->setRange(0, 10000000);
  ownerGrid->addWidget(editMaxTransaktion_, 2, 0);
  ownerGrid->addWidget(named(new QLabel(QStringLiteral("!!0 = unbegrenzt"), ownerGroup), "Label2"), 2, 1);
  ownerGrid->setColumnStretch(2, 1);
  checkBoxDeleteInsert_ =
      named(new QCheckBox(QStringLiteral("!!Delete/Insert anstatt Update verwenden"), ownerGroup), "CheckBoxDeleteInsert");
  ownerGrid->addWidget(checkBoxDeleteInsert_, 3, 0, 1, 3);
  checkBoxUseClobs_ = named(new QCheckBox(QStringLiteral("!!Oracle CLOBS verwenden"), ownerGroup), "CheckBoxUseClobs");
  ownerGrid->addWidget(checkBoxUseClobs_, 4, 0, 1, 2);
  buttonLoginInfos_ = named(new QPushButton(QStringLiteral("!!Anmeldeinformationen"), ownerGroup), "ButtonLoginInfos");
  ownerGrid->addWidget(buttonLoginInfos_, 4, 2, Qt::AlignRight);
  panelLayout->addWidget(ownerGroup);

  QGroupBox* initGroup = group(panel, "ElGroupBox1", QStringLiteral("!!Session Initialisierung"));
  editSessionInit_ = named(new QPlainTextEdit(initGroup), "EditSessionInit");
  editSessionInit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editSessionInit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editSessionInit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  (new QVBoxLayout(initGroup))->addWidget(editSessionInit_);
  // Stretch factor 1 gives the session statements all the extra height when the panel grows.
  panelLayout->addWidget(initGroup, 1);

  connect(buttonLoginInfos_, &QPushButton::clicked, this, [this] { ButtonLoginInfosClick(); });

  // The net service names the client knows, from its tnsnames.ora.
  editAlias_->clear();
  editAlias_->addItems(ReadTnsAliases());
  // Clears the edit text so that the first listed alias does not look configured; LoadSettings or
  // SetValueById puts the real one in.
  editAlias_->setEditText(QString());

  resize(400, 460);
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

void TDialogOracleConfigNative::GetValueById(quint8 id, QString& value) {
  switch (id) {
    case csTableSpace:
      value = editTableSpace_->text();
      return;
    case csAlias:
      value = editAlias_->currentText();
      return;
    case csMaxTransactionRows:
      value = QString::number(editMaxTransaktion_->value());
      return;
    case csOracleClobs:
      value = BoolToWideStr(checkBoxUseClobs_->isChecked());
      return;
    case csDeleteInsertUpdates:
      value = BoolToWideStr(checkBoxDeleteInsert_->isChecked());
      return;
    default:
      // An unknown id yields an empty string rather than leaving whatever the caller passed in.
      value.clear();
  }
}

void TDialogOracleConfigNative::SetValueById(quint8 id, const QString& value) {
  switch (id) {
    case csTableSpace:
      editTableSpace_->setText(value);
      return;
    case csAlias:
      editAlias_->setEditText(value);
      return;
    case csMaxTransactionRows:
      // Text that is no number sets 0.
      SetNumberFromText(*editMaxTransaktion_, value, 0);
      return;
    case csOracleClobs:
      checkBoxUseClobs_->setChecked(IsTrueText(value));
      return;
    case csDeleteInsertUpdates:
      checkBoxDeleteInsert_->setChecked(IsTrueText(value));
      return;
    default:
      return;
  }
}

void TDialogOracleConfigNative::LoadSettings() {
  if (driver_ == nullptr) return;
  editAlias_->setEditText(driver_->GetAlias());
  editTableSpace_->setText(driver_->TableSpace());
  editMaxTransaktion_->setValue(driver_->MaxTransactionRows());
  checkBoxDeleteInsert_->setChecked(driver_->Settings.SpecialUpdateMode);
  checkBoxUseClobs_->setChecked(driver_->Settings.UseCLob);
  // One statement per line; ApplySettings splits the text on the same newline.
  editSessionInit_->setPlainText(driver_->Settings.SessionInitStatements.join(u'\n'));
}

void TDialogOracleConfigNative::ApplySettings() {
  // The base part runs even when there is no driver.
  TConfigureForm::ApplySettings();
  if (driver_ == nullptr) return;
  // A blank typed around a name would only make the next logon or statement fail.
  driver_->SetAlias(editAlias_->currentText().trimmed());
  driver_->SetTableSpace(editTableSpace_->text().trimmed());
  // One statement per line; the newline that ends the last line starts no statement.
  QStringList statements = editSessionInit_->toPlainText().split(u'\n');
  // Splitting never yields an empty list, so last() has an element to read. For example, "a\nb\n"
  // splits into "a", "b", "", and the trailing empty entry is dropped; an empty box gives one
  // empty entry, which leaves no statements.
  if (statements.last().isEmpty()) statements.removeLast();
  driver_->Settings.SessionInitStatements = statements;
  driver_->SetMaxTransactionRows(editMaxTransaktion_->value());
  driver_->Settings.SpecialUpdateMode = checkBoxDeleteInsert_->isChecked();
  driver_->Settings.UseCLob = checkBoxUseClobs_->isChecked();
  // Every field is set before SaveConfig, and saving comes before the reconnect, so the stored
  // values and the ones the new session uses are the same.
  driver_->SaveConfig();
  ReconnectWithNewSettings(*driver_);
}

void TDialogOracleConfigNative::ButtonLoginInfosClick() {
  // A handler in OnLoginInfos takes over the button completely; the user, password and flag it
  // fills are not used here.
  if (OnLoginInfos) {
    QString user;
    QString password;
    bool flag = false;
    OnLoginInfos(this, 0, user, password, flag);
    return;
  }
  // Without a handler, the shared login dialog gets the driver's type name and config; with no
  // driver, the click does nothing.
  if (driver_ != nullptr) ShowLoginInfosDialog(driver_->TypeName(), false, driver_->GetConfig());
}

void InitializeDialogOracleConfigNative() {
  RegisterConfigDialog(QString::fromUtf16(OracleNativeTypeName),
                       [](TOrlDbsDataBase& driver) -> std::unique_ptr<IConfigureDialog> {
                         // A driver of another class gets no dialog.
                         auto* oracle = dynamic_cast<TOrlDbsDatabaseSQLOracleNative*>(&driver);
                         if (oracle == nullptr) return nullptr;
                         // The config is loaded before LoadSettings so that the widgets show the
                         // stored values, not whatever the driver held in memory.
                         oracle->LoadConfig();
                         // The dialog gets no Qt owner; the returned unique_ptr is what owns it.
                         auto dialog = std::make_unique<TDialogOracleConfigNative>(nullptr, oracle);
                         dialog->LoadSettings();
                         return dialog;
                       });
}
