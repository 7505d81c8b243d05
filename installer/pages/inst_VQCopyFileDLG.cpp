/*
 * The installer's copy page: it builds a title, two captioned progress bars and a panel naming the
 * current source and target file, then runs the copy once the page is laid out. LayoutPage posts
 * WM_INST_STARTWORK, and event() turns that message into StartCopy with the mode from its LParam.
 * StartCopy fills the run through BeginCopyRun, runs it, and picks the aborted, failed or success
 * ending for the wizard's page list. The shared Started flag is cleared by EnterPage and set
 * before any run, so one entry of the page starts at most one run.
 */
#include "installer/pages/inst_VQCopyFileDLG.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ProgressBarControl.h"
#include "foundation/ui/VQProgress.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/InstPagePanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel* makeLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// The public constructor makes its own TCopyRun; the protected one takes a run handed in, which
// CopyRun() then exposes.
TCopyFileDLg::TCopyFileDLg(QObject* owner) : TCopyFileDLg(owner, std::make_unique<TCopyRun>()) {}

TCopyFileDLg::TCopyFileDLg(QObject* owner, std::unique_ptr<TCopyRun> run) : TInstBaseForm(owner), run_(std::move(run)) {
  setObjectName(QStringLiteral("CopyFileDLg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  lblText1 = makeLabel(QStringLiteral("lblText1"), frame.Body);
  lblText2 = makeLabel(QStringLiteral("lblText2"), frame.Body);
  Bar1 = new TVQProgressBar(frame.Body);
  Bar1->setObjectName(QStringLiteral("Bar1"));
  lbltext3 = makeLabel(QStringLiteral("lbltext3"), frame.Body);
  Bar2 = new TVQProgressBar(frame.Body);
  Bar2->setObjectName(QStringLiteral("Bar2"));
  pnlInfo = new QWidget(frame.Body);
  pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
  auto* info = new QVBoxLayout(pnlInfo);
  auto* sourceCaption = makeLabel(QStringLiteral("lblSource"), pnlInfo);
  sourceCaption->setText(QStringLiteral("!!Quelldatei:"));
  lblsrcFile = makeLabel(QStringLiteral("lblsrcFile"), pnlInfo);
  auto* targetCaption = makeLabel(QStringLiteral("lblTarget"), pnlInfo);
  targetCaption->setText(QStringLiteral("!!Zieldatei:"));
  lblDestFile = makeLabel(QStringLiteral("lblDestFile"), pnlInfo);
  for (QWidget* widget : {static_cast<QWidget*>(sourceCaption), static_cast<QWidget*>(lblsrcFile),
                          static_cast<QWidget*>(targetCaption), static_cast<QWidget*>(lblDestFile)})
    info->addWidget(widget);
  for (QWidget* widget : {static_cast<QWidget*>(lblText1), static_cast<QWidget*>(lblText2), static_cast<QWidget*>(Bar1),
                          static_cast<QWidget*>(lbltext3), static_cast<QWidget*>(Bar2), pnlInfo})
    frame.BodyLayout->addWidget(widget);
  frame.BodyLayout->addStretch(1);
  SetMainPanel(frame.Panel);
  Bar1->hide();
  Bar2->hide();
  // The controls drive the two bars for the run: Bar1 under "current progress" becomes FileBar and
  // Bar2 under "total progress" becomes TotalBar in RunProgress.
  fileBar_ = std::make_unique<TProgressBarControl>(Bar1);
  totalBar_ = std::make_unique<TProgressBarControl>(Bar2);
  // Called from the constructor, this clears Started and translates the texts; when Host() is
  // still null, the button setup is skipped.
  EnterPage();
}

TCopyFileDLg::~TCopyFileDLg() = default;

void TCopyFileDLg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Kopieren")));
  const QString product = IsTablet() ? GetInstTabletName() : GetInstName();
  // The "%s" in the translated text is replaced literally with the product name, or with the
  // tablet name when IsTablet() holds.
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!%s wird auf Ihrem System installiert.")).replace(QStringLiteral("%s"), product));
  lblText1->setText(TranslateWide(QStringLiteral("!!Dateien werden jetzt kopiert!")));
  lblText2->setText(TranslateWide(QStringLiteral("!!Fortschritt aktuell")));
  lbltext3->setText(TranslateWide(QStringLiteral("!!Fortschritt gesamt ")));
  TInstBaseForm::TranslateTexts();
}

void TCopyFileDLg::EnterPage() {
  Started = false;
  TranslateTexts();
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(14, true, false);
    host->SetNavButtonState(33, true, true);
  }
}

void TCopyFileDLg::LayoutPage() {
  // The start is posted rather than called, so StartCopy runs from the event loop after layout
  // returns; when no mode comes in, the LParam is 0, the wizard's mode.
  QCoreApplication::processEvents();
  if (!Started) PostWindowMessage(this, WM_INST_STARTWORK, 0, 0);
}

bool TCopyFileDLg::event(QEvent* event) {
  if (WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && message->Message() == WM_INST_STARTWORK) {
    StartCopy(message->LParam().toInt());
    return true;
  }
  return TInstBaseForm::event(event);
}

void TCopyFileDLg::showCopyNames(const QString& source, const QString& target) {
  lblsrcFile->setText(source);
  lblDestFile->setText(target);
}

TCopyRunProgress TCopyFileDLg::RunProgress() {
  TCopyRunProgress progress;
  // These callbacks capture this, so the run may only call them while the page exists.
  progress.ShowNames = [this](const QString& source, const QString& target) { showCopyNames(source, target); };
  progress.FileBar = fileBar_.get();
  progress.TotalBar = totalBar_.get();
  // Pumping events during the run repaints the labels and bars and lets an Abort press reach
  // Aborted().
  progress.KeepResponsive = [] { QCoreApplication::processEvents(); };
  return progress;
}

void TCopyFileDLg::ShowAsOwnWindow() {
  // The page shows a run that is under way: laid out, it must not start one of its own.
  Started = true;
  // Because Started is already true, LayoutPage only pumps events here and posts no start of its
  // own.
  LayoutPage();
  setWindowTitle(VQTitle->Caption());
  show();
  raise();
}

TTransferDialogParent TCopyFileDLg::TransferDialogParent() {
  // The QPointer becomes null once the page is destroyed, so a parent asked for later is null
  // rather than a dangling widget.
  return [page = QPointer<TCopyFileDLg>(this)]() -> QWidget* {
    TCopyFileDLg* shown = page.data();
    if (shown == nullptr || !shown->WizardActive()) return nullptr;
    return shown->parentWidget();
  };
}

void TCopyFileDLg::BeginCopyRun(bool ownWindow) {
  Started = true;
  if (ownWindow) ShowAsOwnWindow();
  QCoreApplication::processEvents();
  TCopyRun& run = *run_;
  run.InstallFolder = GetInstallFolder();
  run.ExportKind = GetExportKind();
  run.Steps = Steps;
  run.CopyThreads = CopyThreads;
  run.Progress = RunProgress();
  // The run polls this to stop; it reads the page's Abort state.
  run.StopRequested = [this] { return Aborted(); };
}

void TCopyFileDLg::EndFailedCopyRun() {
  TInstBaseForm* host = Host();
  // Outside the wizard, or without a host, there is no page list to switch.
  if (!WizardActive() || host == nullptr) return;
  host->SetNavButtonState(13, true, false);
  host->BuildFailurePageList(true);
}

void TCopyFileDLg::EndAbortedCopyRun() {
  // A run that stopped itself (a disc that was not given) is aborted like one the user stopped.
  if (!Aborted()) SetAbort(true);
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(13, true, false);
    host->BuildFailurePageList(false);
  }
}

void TCopyFileDLg::StartCopy(int mode) {
  if (Started) return;
  TInstBusyScope busy(*this);
  // Modes 9, 10 and 15 show the page as its own window; only mode 9 hides it again when the run
  // ends.
  BeginCopyRun(mode == 9 || mode == 10 || mode == 15);
  run_->Run();
  // The stop is checked first, so a stopped run that copied nothing ends as aborted, not as
  // failed.
  if (run_->EndedByStop) {
    EndAbortedCopyRun();
    return;
  }
  if (run_->NothingCopied) {
    if (mode == 9) hide();
    EndFailedCopyRun();
    return;
  }
  if (mode == 9) hide();
  switchPageList();
}

void TCopyFileDLg::switchPageList() {
  TInstBaseForm* host = Host();
  if (!WizardActive() || host == nullptr) return;
  // Any error flag other than the literal "0", including an empty one, leads to the failure list,
  // built here with false where EndFailedCopyRun passes true.
  if (GetInstErrorFlag() != QLatin1String("0")) {
    host->SetNavButtonState(13, true, false);
    host->BuildFailurePageList(false);
  } else {
    host->BuildSuccessPageList();
  }
}
