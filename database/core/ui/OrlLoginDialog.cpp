/*
 * Builds the two login forms of the database layer. TOrlLoginDialog asks for a user and password
 * for a server or an alias. TDialogLoginInfos edits the viewer's automatic login, which is kept in
 * a configuration section. CreateLoginDialog prefills the login dialog, the service switches it to
 * its server or alias variant, and ExecuteLoginDialog writes the edited values back only on OK.
 * TDialogLoginInfos needs SetLoginSection and SetShowNTSecurity before LoadData, because loading
 * reads that section and sets the authentication box only while it is shown.
 */
#include "database/core/ui/OrlLoginDialog.h"

#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The margin of the login-information panel on each side. SetShowNTSecurity also counts it twice
// in its computed height.
constexpr int kBorderWidth = 8;
// The height of both forms' OK/cancel bar, also added to the height that SetShowNTSecurity
// computes.
constexpr int kButtonBarHeight = 40;

QLabel* addLabel(QWidget* parent, QLayout* layout, const char* name, const QString& text, bool blue) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Blue labels are the ones that show values filled in later; the colour is set through the
  // palette's WindowText role.
  if (blue) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
  }
  layout->addWidget(label);
  return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, bool password) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // Password edits mask what is typed.
  if (password) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// The frame both login forms share: a fixed dialog with its caption and a column without margins.
QVBoxLayout* setUpLoginForm(TOrlForm& form, const char* name, const QString& caption) {
  form.setObjectName(QString::fromLatin1(name));
  form.SetCaption(caption);
  form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(&form);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  return outer;
}

TVQButtonPanel* addOkCancelBar(QWidget* form, QVBoxLayout* outer, TNotifyEvent onOk, TNotifyEvent onCancel) {
  auto* bar = new TVQButtonPanel(form);
  bar->setObjectName(QStringLiteral("ButtonPanel"));
  bar->setFixedHeight(kButtonBarHeight);
  bar->SetButtonsVisible({btOK, btAbbrechen});
  // The handlers are moved into the bar. The bar is appended last, so it sits below everything
  // added to the column before it.
  bar->SetOnClickOk(std::move(onOk));
  bar->SetOnClickAbbrechen(std::move(onCancel));
  outer->addWidget(bar);
  return bar;
}

}  // namespace

// ---- TOrlLoginDialog ---------------------------------------------------------------------------------

TOrlLoginDialog::TOrlLoginDialog(QObject* owner) : TOrlForm(owner) {
  QVBoxLayout* outer = setUpLoginForm(*this, "OrlLoginDialog", QStringLiteral("!!Datenbankanmeldung"));
  panelTitel_ = new TVQTitle(this);
  panelTitel_->setObjectName(QStringLiteral("PanelTitel"));
  panelTitel_->SetTitleStyle(tsFlat);
  panelTitel_->SetAlign(alTop);
  panelTitel_->SetCaption(QStringLiteral("!!Datenbankanmeldung"));
  panelTitel_->setFixedHeight(50);
  outer->addWidget(panelTitel_);

  auto* body = new QWidget(this);
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(16, 8, 16, 8);
  addLabel(body, rows, "ElLabel2", QStringLiteral("!!Datenbanktyp"), false);
  // Empty at first; CreateLoginDialog fills it with the caption it is given.
  labelDatenbank_ = addLabel(body, rows, "LabelDatenbank", QString(), true);
  lblAlias_ = addLabel(body, rows, "lblAlias", QStringLiteral("!!Alias"), false);
  labelAlias_ = addLabel(body, rows, "LabelAlias", QString(), true);
  outer->addWidget(body);

  pnlDatabase_ = new QWidget(this);
  pnlDatabase_->setObjectName(QStringLiteral("pnlDatabase"));
  auto* databaseRows = new QVBoxLayout(pnlDatabase_);
  databaseRows->setContentsMargins(16, 0, 16, 8);
  addLabel(pnlDatabase_, databaseRows, "lblDatabase", QStringLiteral("!!Datenbank"), false);
  labelDatabase_ = addLabel(pnlDatabase_, databaseRows, "LabelDatabase", QString(), true);
  // The panel is fixed to its hinted height so that ShowAsAliasLogin can subtract exactly that
  // height when it hides the panel.
  pnlDatabase_->setFixedHeight(pnlDatabase_->sizeHint().height());
  outer->addWidget(pnlDatabase_);

  auto* loginPanel = new QWidget(this);
  loginPanel->setObjectName(QStringLiteral("ElPanel1"));
  auto* grid = new QGridLayout(loginPanel);
  grid->setContentsMargins(16, 8, 16, 16);
  auto* userLabel = new QLabel(QStringLiteral("!!Benutzer"), loginPanel);
  userLabel->setObjectName(QStringLiteral("ElLabel4"));
  editBenutzer_ = addEdit(loginPanel, "EditBenutzer", false);
  auto* passwordLabel = new QLabel(QStringLiteral("!!Passwort"), loginPanel);
  passwordLabel->setObjectName(QStringLiteral("ElLabel5"));
  editPassword_ = addEdit(loginPanel, "EditPassword", true);
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(editBenutzer_, 0, 1);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(editPassword_, 1, 1);
  outer->addWidget(loginPanel);
  // The stretch takes the spare height, which keeps the button bar at the bottom of the fixed-size
  // form.
  outer->addStretch(1);

  buttonPanel_ = addOkCancelBar(this, outer, [this](QObject*) { done(mrOk); }, [this](QObject*) { done(mrCancel); });

  setFixedSize(329, 304);
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

void TOrlLoginDialog::ShowAsAliasLogin(const QString& alias) {
  labelAlias_->setText(alias);
  // In the alias variant the database row is hidden, and the form loses that panel's fixed height.
  pnlDatabase_->hide();
  setFixedHeight(height() - pnlDatabase_->height());
}

void TOrlLoginDialog::ShowAsServerLogin(const QString& server, const QString& database) {
  // The alias label is reused for the server name. Its caption is the translated "Server:" cut
  // before the first colon, so "Server:" becomes "Server".
  lblAlias_->setText(TranslateWide(QStringLiteral("!!Server:")).section(u':', 0, 0));
  labelAlias_->setText(server);
  labelDatabase_->setText(database);
}

// The user types where the dialog is still missing something: the password when the user is
// known.
void TOrlLoginDialog::showEvent(QShowEvent* event) {
  TOrlForm::showEvent(event);
  (editBenutzer_->text().isEmpty() ? editBenutzer_ : editPassword_)->setFocus();
}

std::unique_ptr<TOrlLoginDialog> CreateLoginDialog(const QString& caption, const QString& user,
                                                   const QString& password) {
  // The returned pointer owns the dialog, and the main form is passed to it as owner.
  auto dialog = std::make_unique<TOrlLoginDialog>(ApplicationMainForm());
  dialog->EditBenutzer()->setText(user);
  dialog->EditPassword()->setText(password);
  dialog->LabelDatenbank()->setText(caption);
  CenterFormOnWorkArea(dialog.get());
  return dialog;
}

bool ExecuteLoginDialog(TOrlLoginDialog& dialog, QString& user, QString& password) {
  // On cancel, user and password stay as the caller passed them.
  if (dialog.ShowModal() != mrOk) return false;
  user = dialog.EditBenutzer()->text();
  password = dialog.EditPassword()->text();
  return true;
}

bool TLoginDialogService::ServerLogin(const QString& caption, const QString& server, const QString& database,
                                      QString& user, QString& password) {
  // The caller's user and password prefill the dialog and receive the edited values on OK. The
  // dialog is destroyed when the function returns.
  const std::unique_ptr<TOrlLoginDialog> dialog = CreateLoginDialog(caption, user, password);
  dialog->ShowAsServerLogin(server, database);
  return ExecuteLoginDialog(*dialog, user, password);
}

bool TLoginDialogService::AliasLogin(const QString& caption, const QString& alias, QString& user,
                                     QString& password) {
  const std::unique_ptr<TOrlLoginDialog> dialog = CreateLoginDialog(caption, user, password);
  dialog->ShowAsAliasLogin(alias);
  return ExecuteLoginDialog(*dialog, user, password);
}

// ---- TDialogLoginInfos ------------------------------------------------------------------------------

TDialogLoginInfos::TDialogLoginInfos(QObject* owner) : TOrlForm(owner) {
  QVBoxLayout* outer =
      setUpLoginForm(*this, "DialogLoginInfos", QStringLiteral("!!Anmeldeinformationen für den Viewer"));
  panelControls_ = new QWidget(this);
  panelControls_->setObjectName(QStringLiteral("PanelControls"));
  auto* panelLayout = new QVBoxLayout(panelControls_);
  panelLayout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  gbxAuto_ = new QGroupBox(QStringLiteral("!!Beim Start des Viewers automatisch an der Datenbank anmelden"),
                           panelControls_);
  gbxAuto_->setObjectName(QStringLiteral("gbxAuto"));
  // A checkable group box: when unchecked, it turns off automatic login, and Qt disables all its
  // child widgets.
  gbxAuto_->setCheckable(true);
  auto* grid = new QGridLayout(gbxAuto_);
  auto* userLabel = new QLabel(QStringLiteral("!!Benutzer:"), gbxAuto_);
  userLabel->setObjectName(QStringLiteral("LabelUser"));
  editUser_ = addEdit(gbxAuto_, "EditUser", false);
  auto* passwordLabel = new QLabel(QStringLiteral("!!Passwort:"), gbxAuto_);
  passwordLabel->setObjectName(QStringLiteral("LabelPassword"));
  editPassword_ = addEdit(gbxAuto_, "EditPassword", true);
  cbxUseNTSecurity_ = new QCheckBox(QStringLiteral("!!Windows-Authentifizierung verwenden"), gbxAuto_);
  cbxUseNTSecurity_->setObjectName(QStringLiteral("cbxUseNTSecurity"));
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(editUser_, 0, 1);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(editPassword_, 1, 1);
  grid->addWidget(cbxUseNTSecurity_, 2, 0, 1, 2);
  // The spare height goes to an empty row below the check box, so the fields stay at the top.
  grid->setRowStretch(3, 1);
  panelLayout->addWidget(gbxAuto_);
  outer->addWidget(panelControls_, 1);
  buttonPanel_ = addOkCancelBar(this, outer, [this](QObject*) { OkClick(); }, [this](QObject*) { CancelClick(); });

  // Both toggles re-run UpdateEnabling, so the edits follow the group box and the authentication
  // choice.
  connect(gbxAuto_, &QGroupBox::toggled, this, [this] { UpdateEnabling(); });
  connect(cbxUseNTSecurity_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  setFixedSize(448, 225);
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

void TDialogLoginInfos::SetLoginSection(TOrlConfig* config, const QString& section) {
  config_ = config;
  section_ = section;
}

void TDialogLoginInfos::SetShowNTSecurity(bool show) {
  showNTSecurity_ = show;
  cbxUseNTSecurity_->setVisible(show);
  if (show) {
    setFixedHeight(225);
    return;
  }
  // Without the authentication choice the form ends below the password.
  const int passwordBottom = editPassword_->mapTo(panelControls_, QPoint(0, editPassword_->height())).y();
  // If ScaleValue(16) gives 16, a bottom edge of 61 makes the height 16 + 61 + 16 + 40 = 133.
  setFixedHeight(ScaleValue(16) + passwordBottom + 2 * kBorderWidth + kButtonBarHeight);
}

void TDialogLoginInfos::LoadData() {
  QString user;
  QString password;
  bool useNTSecurity = false;
  // Without a configuration nothing is read: user and password stay empty and automatic login is
  // unchecked.
  const bool autoLogin = config_ != nullptr && ReadAutoLoginInfo(*config_, section_, user, password, useNTSecurity);
  gbxAuto_->setChecked(autoLogin);
  editUser_->setText(user);
  editPassword_->setText(password);
  // A hidden authentication box keeps its state, so the stored choice is loaded only while the box
  // is shown.
  if (showNTSecurity_) cbxUseNTSecurity_->setChecked(useNTSecurity);
  UpdateEnabling();
}

void TDialogLoginInfos::UpdateEnabling() {
  // While the group is unchecked, Qt already disables its children, so the edits are left alone.
  // When it is checked, a shown and checked Windows-authentication box disables user and password.
  if (!gbxAuto_->isChecked()) return;
  const bool byUser = !(showNTSecurity_ && cbxUseNTSecurity_->isChecked());
  editUser_->setEnabled(byUser);
  editPassword_->setEnabled(byUser);
}

void TDialogLoginInfos::OkClick() {
  // The section is written even when automatic login is unchecked, together with the current
  // texts. The Windows-authentication flag is false whenever the box is hidden.
  if (config_ != nullptr)
    WriteAutoLoginInfo(*config_, section_, gbxAuto_->isChecked(), editUser_->text(), editPassword_->text(),
                       showNTSecurity_ && cbxUseNTSecurity_->isChecked());
  done(mrOk);
}

void TDialogLoginInfos::CancelClick() { done(mrCancel); }

void ShowLoginInfosDialog(const QString& section, bool showNTSecurity, TOrlConfig* config) {
  // A modal dialog on the stack whose result is ignored; only its OK handler writes the section.
  TDialogLoginInfos dialog(ApplicationMainForm());
  dialog.SetLoginSection(config, section);
  dialog.SetShowNTSecurity(showNTSecurity);
  dialog.LoadData();
  CenterFormOnWorkArea(&dialog);
  dialog.ShowModal();
}
