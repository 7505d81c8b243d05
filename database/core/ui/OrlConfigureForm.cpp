/*
 * Provides the parts every settings dialog shares: a combo box with a hook before its list opens,
 * a factory for such boxes, a guarded database listing, and a base form whose controls panel sits
 * above an OK/cancel bar and can be lent to a host widget. OK runs ApplySettings only while
 * ApplyOnOk is set, then closes with mrOk. In the base, ApplySettings, the value-by-id hooks and
 * HostNotify do nothing.
 */
#include "database/core/ui/OrlConfigureForm.h"

#include "database/core/OrlDbsData.h"

#include "foundation/base/DialogService.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQButtonPanel.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

void TDropDownComboBox::showPopup() {
  // The hook runs before Qt opens the popup, so items it adds to the list appear in this same
  // drop-down.
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

TDropDownComboBox* NewDropDownComboBox(QWidget* parent, const char* name) {
  auto* box = new TDropDownComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->completer()->setCompletionMode(QCompleter::InlineCompletion);
  return box;
}

void RunDatabaseDropDown(TDropDownComboBox& box, const QString& server, QTimer& dropDownAgain,
                         const std::function<bool()>& listDatabases) {
  // Static, so one flag guards every box in every dialog. It is cleared only at the end of the
  // function, which both the normal path and the caught std::exception path reach.
  static bool running = false;  // the one listing of the process, see the header
  if (running) return;
  running = true;
  // The typed text is saved now and written back at the end, because clear() and refilling the
  // list replace the edit text.
  const QString database = box.currentText();
  try {
    if (server.isEmpty()) {
      box.clear();
    } else if (listDatabases()) {
      // After a login dialog, the box takes the focus back and pending events are handled before
      // the timer restarts the drop-down.
      box.setFocus();
      QCoreApplication::processEvents();
      dropDownAgain.start();
    }
  } catch (const std::exception&) {
    box.clear();
    box.addItem(TranslateWide(QStringLiteral("!!<Datenbanken nicht bestimmbar>")));
  }
  box.setEditText(database);
  running = false;
}

QLabel* NewNamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* shown = new QLabel(text, parent);
  shown->setObjectName(QString::fromLatin1(name));
  return shown;
}

TConfigureForm::TConfigureForm(QObject* owner) : TOrlForm(owner) {
  setObjectName(QStringLiteral("ConfigureForm"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  panelControls_ = new QWidget(this);
  panelControls_->setObjectName(QStringLiteral("PanelControls"));
  outer->addWidget(panelControls_, 1);
  buttonPanel_ = new TVQButtonPanel(this);
  buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
  buttonPanel_->setFixedHeight(40);
  buttonPanel_->SetButtonsVisible({btOK, btAbbrechen});
  buttonPanel_->SetOnClickOk([this](QObject*) { OkClick(); });
  buttonPanel_->SetOnClickAbbrechen([this](QObject*) { CancelClick(); });
  outer->addWidget(buttonPanel_);
}

int TConfigureForm::ShowModal() { return TOrlForm::ShowModal(); }

void TConfigureForm::GetValueById(quint8, QString&) {}

void TConfigureForm::SetValueById(quint8, const QString&) {}

void TConfigureForm::SetControlsParent(QWidget* host) {
  // With no host, the panel goes back into the form's own column at index 0, above the button bar,
  // with the constructor's stretch of 1. A host with a layout takes it as one more widget. A host
  // without a layout gets it as a child filling the host's current rect, which does not follow
  // later resizes.
  if (host == nullptr) {
    panelControls_->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, panelControls_, 1);
  } else if (host->layout() != nullptr) {
    host->layout()->addWidget(panelControls_);
  } else {
    panelControls_->setParent(host);
    panelControls_->setGeometry(host->rect());
  }
  panelControls_->show();
}

void TConfigureForm::ApplySettings() {}

void TConfigureForm::SetNumberFromText(QSpinBox& box, const QString& text, int fallback) {
  bool ok = false;
  // The text is trimmed first, so " 5 " sets 5. Text such as "5a", or empty text, fails toInt and
  // sets the fallback.
  const int number = text.trimmed().toInt(&ok);
  box.setValue(ok ? number : fallback);
}

void TConfigureForm::ReconnectWithNewSettings(TOrlDbsDataBase& driver) {
  const bool wasConnected = driver.IsConnected();
  QString user = driver.LoginUser();
  QString password = driver.LoginPassword();
  // User and password are read before the disconnect so the reconnect can pass them back. The same
  // flags are given on both calls.
  driver.SetConnected(false, user, password, false, false, false);
  if (wasConnected) driver.SetConnected(true, user, password, false, false, false);
}

void TConfigureForm::HostNotify(qint32, qint32) {}

void TConfigureForm::OkClick() {
  if (ApplyOnOk) ApplySettings();
  done(mrOk);
}

void TConfigureForm::CancelClick() { done(mrCancel); }
