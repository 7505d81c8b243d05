/*
 * Builds the two progress dialogs from shared top and foot helpers. The caller drives TVQFortDLG:
 * Start prepares it, SetText and SetPosition report progress, and the caller's loop polls
 * Cancelled, which pumps events and shows a delayed dialog after a second. TVQProgressDialog
 * starts a worker thread or a job once it is first shown. It collects the worker's messages
 * through queued calls and ends its modal loop with done(1) when the work is over.
 * RunProgressDialog wires these together and turns an Exception into a shown message and false.
 */
#include "foundation/ui/VQProgressDialogs.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/Graphics.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QVBoxLayout>

#include <memory>

namespace {


// The top of both progress dialogs: button-face colour, a column without margins and a flat title
// band of 50 pixels.
TVQTitle* buildProgressFormTop(QWidget* form, QVBoxLayout*& outer) {
  // Children inherit the form's palette, so they share the button-face background.
  QPalette face = form->palette();
  face.setColor(QPalette::Window, ColorFromBgr(ColorToRGB(clBtnFace)));
  form->setPalette(face);
  outer = new QVBoxLayout(form);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* title = new TVQTitle(form);
  title->setObjectName(QStringLiteral("VQTitle"));
  title->SetTitleStyle(tsFlat);
  title->SetAlign(alTop);
  title->setFixedHeight(50);
  outer->addWidget(title);
  return title;
}

// The foot of both progress dialogs: a button bar with Abbruch only.
TVQButtonPanel* addCancelBar(QWidget* form, QVBoxLayout* outer, TNotifyEvent onCancel) {
  auto* bar = new TVQButtonPanel(form);
  bar->setObjectName(QStringLiteral("ButtonPanel"));
  bar->SetButtonsVisible({btAbbrechen});
  bar->SetOnClickAbbrechen(std::move(onCancel));
  outer->addWidget(bar);
  return bar;
}

QWidget* fixedPanel(QWidget* parent, int height) {
  auto* panel = new QWidget(parent);
  panel->setFixedHeight(height);
  return panel;
}

}  // namespace

// --- TVQFortDLG ---

TVQFortDLG::TVQFortDLG(QWidget* owner) : TVQForm(owner) {
  // A tool window with a title bar but no system buttons; Escape reaches reject().
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(387, 230);
  QVBoxLayout* outer = nullptr;
  title_ = buildProgressFormTop(this, outer);

  auto* mainPanel = new QWidget(this);
  auto* mainLayout = new QVBoxLayout(mainPanel);
  mainLayout->setContentsMargins(8, 8, 8, 8);
  groupBox_ = new QGroupBox(mainPanel);
  auto* groupLayout = new QVBoxLayout(groupBox_);
  auto* row = new QHBoxLayout();
  row->setSpacing(13);
  image_ = new QLabel(groupBox_);
  image_->setObjectName(QStringLiteral("Image1"));
  image_->setAlignment(Qt::AlignTop);
  labelText_ = new QLabel(groupBox_);
  labelText_->setObjectName(QStringLiteral("LabelText"));
  labelText_->setWordWrap(true);
  labelText_->setTextFormat(Qt::PlainText);
  labelText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(image_, 0, Qt::AlignTop);
  row->addWidget(labelText_, 1);
  groupLayout->addLayout(row, 1);
  progressPanel_ = fixedPanel(groupBox_, 27);
  auto* progressLayout = new QVBoxLayout(progressPanel_);
  progressLayout->setContentsMargins(0, 4, 0, 4);
  progressBar_ = new TVQProgressBar(progressPanel_);
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  progressLayout->addWidget(progressBar_);
  groupLayout->addWidget(progressPanel_);
  mainLayout->addWidget(groupBox_);
  outer->addWidget(mainPanel, 1);

  // The Abbruch button only sets the flag; the caller sees it at its next Cancelled().
  buttonPanel_ = addCancelBar(this, outer, [this](QObject*) { cancelled_ = true; });

  QPixmap info;
  GetPicture(QStringLiteral("ImgInfo_64"), info);
  image_->setPixmap(info);
  TranslateForm(this);
}

void TVQFortDLG::Start(const QString& title, bool showCancelButton, bool showProgressBar, bool delayed) {
  // PumpMessages measures from this time when deciding to show a delayed dialog.
  startTime_ = Context().Clock().nowMs();
  delayed_ = delayed;
  cancelled_ = false;
  title_->SetCaption(title);
  buttonPanel_->setVisible(showCancelButton);
  if (showCancelButton) buttonPanel_->Relayout();
  progressPanel_->setVisible(showProgressBar);
  // Without the cancel bar the form shrinks by the bar's height; a 40-pixel bar gives 190.
  setFixedHeight(showCancelButton ? 230 : 230 - buttonPanel_->height());
  // A range of 0..0 makes Percent() give 0 until the caller sets a maximum.
  progressBar_->SetMax(0);
  progressBar_->SetPosition(0);
  if (!delayed) showNow();
}

// Escape or closing the window never closes the dialog. It counts as cancelling only while the
// cancel bar is shown.
void TVQFortDLG::reject() {
  if (buttonPanel_->isVisibleTo(this)) cancelled_ = true;
}

void TVQFortDLG::showNow() {
  ResetScreenCursor();
  // A tool window is not placed by the toolkit: the middle of the screen, unless moved before.
  if (!testAttribute(Qt::WA_Moved)) CenterFormOnWorkArea(this);
  show();
  // repaint paints at once, because the caller may not return to the event loop for a while.
  repaint();
}

void TVQFortDLG::SetText(const QString& text) {
  labelText_->setText(text);
  labelText_->show();
  labelText_->repaint();
}

void TVQFortDLG::SetMax(int max) { progressBar_->SetMax(max); }

int TVQFortDLG::GetMax() const { return progressBar_->Max(); }

void TVQFortDLG::SetPosition(int position) { progressBar_->SetPosition(position); }

void TVQFortDLG::ShowProgressBar(bool show) {
  progressPanel_->setVisible(show);
  repaint();
}

// Polling this also keeps the dialog painted and responsive during the caller's loop.
bool TVQFortDLG::Cancelled() {
  PumpMessages();
  return cancelled_;
}

void TVQFortDLG::PumpMessages() {
  if (isVisible()) {
    ProcessMessagesOfWindow(this);
  } else if (delayed_ && Context().Clock().nowMs() - startTime_ > 1000) {
    showNow();
  }
}

// --- TProgressWorkThread ---

QString TProgressWorkThread::LastText() const {
  // The worker writes the text and other threads read it; the mutex guards the QString between
  // them.
  const QMutexLocker lock(&mutex_);
  return lastText_;
}

void TProgressWorkThread::SetLastText(const QString& text) {
  const QMutexLocker lock(&mutex_);
  lastText_ = text;
}

void ReportProgressText(TProgressWorkThread* thread, const QString& text) {
  if (thread == nullptr) return;
  thread->SetLastText(text);
  // showEvent sets Dialog before starting the thread, so earlier reports only keep the text.
  TVQProgressDialog* dialog = thread->Dialog;
  if (dialog == nullptr) return;
  // Queued to the dialog's thread, in the order reported; dropped when the dialog is gone.
  QMetaObject::invokeMethod(dialog, [dialog, text] { dialog->AddMessage(text); }, Qt::QueuedConnection);
}

// --- TVQProgressDialog ---

TVQProgressDialog::TVQProgressDialog(QWidget* owner) : TVQForm(owner) {
  // The minimise button lets changeEvent minimise the whole application while the dialog runs
  // through ShowModal.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  SetCaption(QStringLiteral("..."));
  resize(489, 254);
  QVBoxLayout* outer = nullptr;
  title_ = buildProgressFormTop(this, outer);

  auto* listPanel = new QWidget(this);
  auto* listLayout = new QVBoxLayout(listPanel);
  listLayout->setContentsMargins(8, 8, 8, 8);
  messages_ = new QListWidget(listPanel);
  messages_->setObjectName(QStringLiteral("lbxMain"));
  listLayout->addWidget(messages_);
  outer->addWidget(listPanel, 1);

  marqueePanel_ = fixedPanel(this, 34);
  marqueePanel_->setObjectName(QStringLiteral("panelMarquee"));
  auto* marqueeLayout = new QVBoxLayout(marqueePanel_);
  marqueeLayout->setContentsMargins(8, 6, 8, 8);
  marquee_ = new TVQBiAutoProgress(marqueePanel_);
  marquee_->setObjectName(QStringLiteral("Marquee"));
  marquee_->SetStepTime(50);
  marquee_->SetProgressColor(ColorFromBgr(clMaroon));
  marquee_->SetBorderStyle(false);
  marqueeLayout->addWidget(marquee_);
  outer->addWidget(marqueePanel_);

  progressPanel_ = fixedPanel(this, 34);
  progressPanel_->setObjectName(QStringLiteral("pnlProgress"));
  auto* progressLayout = new QVBoxLayout(progressPanel_);
  progressLayout->setContentsMargins(8, 6, 8, 8);
  progressBar_ = new TVQProgressBar(progressPanel_);
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  progressLayout->addWidget(progressBar_);
  outer->addWidget(progressPanel_);

  buttonPanel_ = addCancelBar(this, outer, [this](QObject*) {
    if (cancelHandler_) cancelHandler_(this);
  });

  // The single-shot timer starts the job after showEvent returns, so the dialog shows before the
  // job runs on this thread.
  timer_.setInterval(10);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TVQProgressDialog::runJob);

  // The progress bar and the cancel bar start hidden; SetCancelHandler shows the cancel bar.
  progressPanel_->hide();
  buttonPanel_->hide();
  TranslateForm(this);
}

void TVQProgressDialog::SetCancelHandler(TNotifyEvent handler) {
  cancelHandler_ = std::move(handler);
  buttonPanel_->show();
}

void TVQProgressDialog::ShowMarquee(bool show) {
  marquee_->SetEnableAnimation(show);
  marqueePanel_->setVisible(show);
}

void TVQProgressDialog::AddMessage(const QString& text) {
  messages_->addItem(text);
  // Selecting and scrolling to the last row keeps the newest message in view.
  messages_->setCurrentRow(messages_->count() - 1);
  messages_->scrollToBottom();
  UpdateMainFormControls();
}

void TVQProgressDialog::showEvent(QShowEvent* event) {
  TVQForm::showEvent(event);
  // showEvent can come again, for example after a restore; started_ makes sure the work starts
  // only once.
  if (started_) return;
  started_ = true;
  if (thread_ != nullptr) {
    // finished is emitted on the worker thread; the queued connection runs ThreadTerminated on the
    // dialog's thread.
    connect(thread_, &QThread::finished, this, &TVQProgressDialog::ThreadTerminated, Qt::QueuedConnection);
    thread_->Dialog = this;
    thread_->Start();
  } else if (job_ != nullptr) {
    timer_.start();
  }
}

void TVQProgressDialog::ThreadTerminated() {
  // A worker that ended by an exception has failed, whatever it set before.
  result_ = thread_ != nullptr && thread_->Result.load() && !thread_->FatalException();
  // done(1) only ends the modal loop; the outcome travels in result_.
  done(1);
}

void TVQProgressDialog::runJob() {
  job_->Dialog = this;
  try {
    // The job runs on the dialog's thread inside the modal loop, and its return value becomes the
    // dialog's result.
    result_ = job_->Run();
  } catch (...) {
    // Raised again once the modal loop has returned; no exception crosses the event loop.
    jobException_ = std::current_exception();
    result_ = false;
  }
  done(1);
}

void TVQProgressDialog::closeEvent(QCloseEvent* event) {
  // Running work ends the dialog itself; only a dialog without any can be closed.
  if (thread_ != nullptr || job_ != nullptr) {
    event->ignore();
    return;
  }
  TVQForm::closeEvent(event);
}

bool RunProgressDialog(const QString& caption, const QString& title, TProgressWorkThread* thread, TProgressJob* job,
                       TNotifyEvent cancelHandler) {
  try {
    // Freed after the pending events, such as late reports of the worker.
    const std::unique_ptr<TVQProgressDialog, void (*)(TVQProgressDialog*)> dialog(
        new TVQProgressDialog(nullptr), [](TVQProgressDialog* d) { d->deleteLater(); });
    dialog->SetCaption(caption);
    dialog->VQTitle()->SetCaption(title);
    dialog->SetThread(thread);
    dialog->SetJob(job);
    if (cancelHandler) dialog->SetCancelHandler(std::move(cancelHandler));
    // The marquee is shown only when a worker thread is given.
    dialog->ShowMarquee(thread != nullptr);
    dialog->ShowModal();
    // A job's exception is raised again here, outside the modal loop. An Exception is shown below
    // and gives false; any other exception passes to the caller.
    if (dialog->JobException()) std::rethrow_exception(dialog->JobException());
    return dialog->Result();
  } catch (const Exception& e) {
    ShowExceptionMessage(e);
    return false;
  }
}
