/*
 * Lends a page's main panel to a host widget and takes it back again. Questions that only the main
 * window can answer climb the owner chain. Each lookup calls the owner's virtual method, so an
 * owner without an override passes the question further up, and the first override found answers.
 * When the chain runs out, the lookup throws. The run's message texts sit in one shared object
 * that stays empty until TranslateInstallerMessageTexts fills it.
 */
#include "installer/base/inst_BaseForm.h"

#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

// The answer of the first TInstBaseForm owner; none raises the message.
template <class T>
T* askOwner(TInstBaseForm* owner, T* (TInstBaseForm::*ask)(), const char16_t* message) {
  // A missing owner and an owner that answers nullptr end in the same Exception, so callers never
  // get nullptr back.
  T* found = owner != nullptr ? (owner->*ask)() : nullptr;
  if (found == nullptr) throw Exception(QString::fromUtf16(message));
  return found;
}

// The texts of the run; see the header.
TInstallerMessageTexts messageTexts;

}  // namespace

// Every field is an empty QString until TranslateInstallerMessageTexts has run, and a later
// translation changes what an earlier caller's reference shows.
const TInstallerMessageTexts& InstallerMessageTexts() { return messageTexts; }

void TranslateInstallerMessageTexts() {
  messageTexts.FileNotFound = TranslateWide(QStringLiteral("!!Datei %s nicht gefunden!"));
  messageTexts.FileCannotBeLoaded = TranslateWide(QStringLiteral("!!Datei %s kann nicht geladen werden!"));
  messageTexts.NoRegistrationRoutine = TranslateWide(QStringLiteral("!!Keine Registrierungsroutine in Datei %s vorhanden!"));
  messageTexts.RegistrationFailed = TranslateWide(QStringLiteral("!!Registrierung der Datei %s nicht erfolgreich!"));
  // Two translated texts joined by a blank line, so %s comes before %d for the caller's
  // formatting.
  messageTexts.ProgramStartError = TranslateWide(QStringLiteral("!!Programm %s kann nicht gestartet werden.")) +
                                   QStringLiteral("\r\n\r\n") + TranslateWide(QStringLiteral("!!Fehlercode %d"));
}

TInstBaseForm::TInstBaseForm(QObject* owner) : TOrlForm(owner) {
  // A page is active only while the host shows it; the unattended run never shows one.
  SetWizardActive(false);
}

TInstBaseForm::~TInstBaseForm() = default;

TInstBaseForm* TInstBaseForm::OwningInstForm() const {
  // The walk starts at Owner() rather than at this form, so a form never finds itself.
  for (QObject* owner = Owner(); owner != nullptr; owner = owner->parent())
    if (auto* form = qobject_cast<TInstBaseForm*>(owner)) return form;
  return nullptr;
}

void TInstBaseForm::ShowInHost(QWidget* host) {
  QWidget* panel = mainPanel_.data();
  if (panel == nullptr) return;
  if (host == nullptr) {
    // Reparenting only when the panel sits elsewhere makes repeated calls with nullptr harmless.
    if (panel->parentWidget() != this) {
      panel->hide();
      panel->setParent(this);
    }
    SetWizardActive(false);
    return;
  }
  if (panel->parentWidget() != host) {
    panel->setParent(host);
    // A host without a layout gets a zero-margin vertical one so the panel fills it; a host's own
    // layout is kept.
    if (host->layout() == nullptr) {
      auto* layout = new QVBoxLayout(host);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(panel);
  }
  // EnterPage runs after the panel is visible and before the page turns active.
  panel->show();
  EnterPage();
  SetWizardActive(true);
}

void TInstBaseForm::TranslateTexts() { TranslateForm(this); }

void TInstBaseForm::SetNavButtonState(int /*code*/, bool /*value*/, bool /*value2*/) {}

void TInstBaseForm::SetNavButtonCaption(int /*button*/, const QString& /*caption*/) {}

void TInstBaseForm::BuildFailurePageList(bool /*skipAfterCopy*/) {}

void TInstBaseForm::ShowErrorText(const QString& text) { ShowError(text); }

void TInstBaseForm::PageNotify(int /*value*/) {}

TOrlExtInstList* TInstBaseForm::GetExtInstallers() {
  return askOwner(OwningInstForm(), &TInstBaseForm::GetExtInstallers, u"Kann kein gültiges ExternalInst-Object ermitteln");
}

QStringList* TInstBaseForm::GetDeleteFileList() {
  return askOwner(OwningInstForm(), &TInstBaseForm::GetDeleteFileList,
                  u"Kann kein gültiges DeleteFileList-Object ermitteln");
}

QWidget* TInstBaseForm::GetNavigationPanel() {
  return askOwner(OwningInstForm(), &TInstBaseForm::GetNavigationPanel, u"Kann kein Navigationspanel ermitteln");
}

int TInstBaseForm::GetExportKind() {
  TInstBaseForm* owner = OwningInstForm();
  // With no TInstBaseForm owner the kind is 0, which IsCd reads as a CD.
  return owner != nullptr ? owner->GetExportKind() : 0;
}

void TInstBaseForm::BeginBusy() {
  // The host set by SetHost wins over the owner chain; with neither, the mark is dropped.
  if (TInstBaseForm* target = host_ != nullptr ? host_ : OwningInstForm()) target->BeginBusy();
}

void TInstBaseForm::EndBusy() {
  if (TInstBaseForm* target = host_ != nullptr ? host_ : OwningInstForm()) target->EndBusy();
}

QString TInstBaseForm::GetSelectModeNumber() { return ::GetSelectModeNumber(); }

QString TInstBaseForm::GetInstallFolder() { return GetInstDir(); }

bool TInstBaseForm::IsJavaViewerCd() {
  // The program name is written by GetNoViewerSprachDlgFlag, so until that has run it is empty and
  // this answers false.
  return IsCd() && GetAppProgramNameFromExe() == QLatin1String("javaviewer");
}
