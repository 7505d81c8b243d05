/*
 * Builds the after-copy page and runs the after-copy step from it. Step() makes the step on first
 * use over the configuration, export kind and install folder. The step's status callback writes
 * into LbText, and its links-done callback switches on a navigation button of the host. EnterPage
 * throws away a step that has started, so the next work message makes and runs a new one.
 * LayoutPage sends the work message only while no step has started. The event handler runs either
 * the step or the medium preparation, and it hands any std::exception to the application's
 * handling.
 */
#include "installer/pages/inst_VqAfterCopyDLG.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/pages/InstPagePanel.h"
#include "installer/steps/inst_VqAfterCopy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Shows the wait cursor while the step works.
class WaitCursor {
 public:
  WaitCursor() {
    // Only a widget application has a cursor to override; under a plain core application nothing
    // is set, and shown_ stays false so the destructor restores nothing, keeping the override
    // calls balanced.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      shown_ = true;
    }
  }
  ~WaitCursor() {
    if (shown_) QApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_ = false;
};

}  // namespace

TInstAfterCopyDlg::TInstAfterCopyDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("InstAfterCopyDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  GroupBox1 = new QGroupBox(frame.Body);
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  LbText = new QLabel(QStringLiteral("!!lokale Datenbanktabellen werden konvertiert"), GroupBox1);
  LbText->setObjectName(QStringLiteral("LbText"));
  LbText->setWordWrap(true);
  lbMeld = new QLabel(GroupBox1);
  lbMeld->setObjectName(QStringLiteral("lbMeld"));
  Bar = new QProgressBar(GroupBox1);
  Bar->setObjectName(QStringLiteral("Bar"));
  groupLayout->addWidget(LbText);
  groupLayout->addWidget(lbMeld);
  groupLayout->addWidget(Bar);
  frame.BodyLayout->addWidget(GroupBox1);
  frame.BodyLayout->addStretch(1);
  SetMainPanel(frame.Panel);
  EnterPage();
}

TInstAfterCopyDlg::~TInstAfterCopyDlg() = default;

TAfterCopyStep& TInstAfterCopyDlg::Step() {
  if (step_ == nullptr) {
    step_ = std::make_unique<TAfterCopyStep>(*GetConfig(), GetExportKind(), GetInstallFolder());
    step_->InstallLog = InstallLog;
    // The events are processed so that the new text paints while the step keeps working on this
    // thread.
    step_->OnStatus = [this](const QString& text) {
      LbText->setText(text);
      QCoreApplication::processEvents();
    };
    step_->OnLinksDone = [this] {
      // Only pages with a host change a navigation button; without one the callback does nothing.
      if (TInstBaseForm* host = Host()) host->SetNavButtonState(11, true, false);
    };
  }
  return *step_;
}

// False both before the first use of Step() and after EnterPage reset the step, so either case
// lets the work run again.
bool TInstAfterCopyDlg::Started() const { return step_ != nullptr && step_->Started(); }

void TInstAfterCopyDlg::EnterPage() {
  // Entering the page starts an installation of its own (each mode number of an unattended start
  // is one): the step that ran for the one before must run again.
  if (Started()) step_.reset();
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(13, true, false);
    host->SetNavButtonState(12, false, false);
    host->SetNavButtonState(1, false, false);
  }
}

void TInstAfterCopyDlg::LayoutPage() {
  if (!Started()) SendWindowMessage(this, WM_INST_STARTWORK);
  QCoreApplication::processEvents();
}

void TInstAfterCopyDlg::TranslateTexts() {
  TInstBaseForm::TranslateTexts();
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Installation abschließen")));
}

void TInstAfterCopyDlg::RunAfterCopy() {
  // A second work message for the same installation returns here without touching the step.
  if (Started()) return;
  TInstBusyScope busy(*this);
  WaitCursor wait;
  // This is usually where Step() makes the step, after the busy scope and the wait cursor are
  // already in place.
  Step().RunAfterCopy();
}

void TInstAfterCopyDlg::PrepareRunFromMedium() {
  WaitCursor wait;
  // Has no Started guard, so each message of the start from the medium runs the preparation again
  // on the same step.
  Step().PrepareRunFromMedium();
}

bool TInstAfterCopyDlg::event(QEvent* event) {
  WindowMessageEvent* message = AsWindowMessage(event);
  if (message != nullptr &&
      (message->Message() == WM_INST_STARTWORK || message->Message() == WM_INST_PREPARE_RUN_FROM_MEDIUM)) {
    // A failure (a project file that cannot be opened) goes to the application's handling; it
    // must not leave the event loop.
    try {
      if (message->Message() == WM_INST_STARTWORK)
        RunAfterCopy();
      else
        PrepareRunFromMedium();
    } catch (const std::exception& e) {
      ApplicationHandleException(e);
    }
    return true;
  }
  return TInstBaseForm::event(event);
}
