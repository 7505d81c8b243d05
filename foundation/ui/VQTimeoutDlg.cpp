/*
 * Builds the dialog shown while waiting for a locked file and answers its polling. Start records
 * the time-out and a start tick from the context clock and shows the form, SetMessage fills the
 * message label, and Poll, called again and again by the waiting code, processes this window's
 * messages and turns a passed time-out into an end request. The two buttons only set the flags
 * that Poll and ContinueRequested report. Closing the window is refused, so a button, Escape or
 * the time-out has to give the answer.
 */
#include "foundation/ui/VQTimeoutDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4forms.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVQTimeoutDLG::TVQTimeoutDLG(QWidget* owner) : TVQForm(owner) {
  setObjectName(QStringLiteral("VQTimeoutDLG"));
  // A fixed dialog without border icons: the buttons are the only way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The size never changes, so the word-wrapped message has to fit between the 50-pixel title and
  // the button bar.
  setFixedSize(436, 211);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  title_ = new TVQTitle(this);
  title_->setObjectName(QStringLiteral("VQTitle"));
  title_->SetAlign(alTop);
  title_->setFixedHeight(50);
  outer->addWidget(title_);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(12, 12, 12, 8);
  body->setSpacing(12);
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("ImgInfo"));
  image_->setAlignment(Qt::AlignTop);
  labelMeldung_ = new QLabel(this);
  labelMeldung_->setObjectName(QStringLiteral("LabelMeldung"));
  labelMeldung_->setWordWrap(true);
  labelMeldung_->setTextFormat(Qt::PlainText);
  labelMeldung_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Hidden until SetMessage gives it text; until then only the picture shows under the title.
  labelMeldung_->hide();
  body->addWidget(image_, 0, Qt::AlignTop);
  body->addWidget(labelMeldung_, 1);
  outer->addLayout(body, 1);

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(12, 0, 12, 10);
  bar->addStretch(1);
  buttonContinue_ = new QPushButton(QStringLiteral("!!Programm fortsetzen"), this);
  buttonContinue_->setObjectName(QStringLiteral("ButtonContinue"));
  buttonContinue_->setDefault(true);
  buttonExit_ = new QPushButton(QStringLiteral("!!Programm beenden"), this);
  buttonExit_->setObjectName(QStringLiteral("ButtonExit"));
  bar->addWidget(buttonContinue_);
  bar->addWidget(buttonExit_);
  outer->addLayout(bar);
  connect(buttonContinue_, &QPushButton::clicked, this, [this] { ButtonContinueClick(); });
  connect(buttonExit_, &QPushButton::clicked, this, [this] { ButtonExitClick(); });

  QPixmap info;
  GetPicture(QStringLiteral("ImgInfo_64"), info);
  image_->setPixmap(info);
  TranslateForm(this);
  SetTabOrderByPosition(this);
}

void TVQTimeoutDLG::Start(const QString& title, int timeoutMs) {
  timeout_ = timeoutMs;
  startTick_ = Context().Clock().nowMs();
  endRequested_ = false;
  title_->SetCaption(title);
  // Stays on top only when another on-top form is showing, so that form cannot cover the dialog.
  if (FindStayOnTopForm() != nullptr) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  ResetScreenCursor();
  // In the middle of the main form, else of the screen.
  QWidget* mainForm = ApplicationMainForm();
  // Centred on the main form's frame: the 436 by 211 form over a frame centred at (800, 450) moves
  // to (582, 345).
  if (mainForm != nullptr && mainForm->isVisible())
    move(mainForm->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  else
    CenterFormOnWorkArea(this);
  show();
  // repaint draws at once, so the dialog is visible before control goes back to the waiting code.
  repaint();
}

void TVQTimeoutDLG::SetMessage(const QString& message) {
  labelMeldung_->setText(message);
  labelMeldung_->show();
  labelMeldung_->repaint();
}

bool TVQTimeoutDLG::Poll() {
  // Button clicks are delivered while the messages are processed here, setting the flags read
  // below and by the caller.
  if (isVisible()) ProcessMessagesOfWindow(this);
  // A time-out of 0 or less never ends the wait. Otherwise, started at tick 10000 with 5000, any
  // tick past 15000 requests the end. Only Start clears the request again.
  if (timeout_ > 0 && Context().Clock().nowMs() - startTick_ > timeout_) endRequested_ = true;
  return endRequested_;
}

void TVQTimeoutDLG::keyPressEvent(QKeyEvent* event) {
  // Escape goes on waiting, as the cancel button of the dialog does.
  if (event->key() == Qt::Key_Escape) {
    ButtonContinueClick();
    event->accept();
    return;
  }
  TVQForm::keyPressEvent(event);
}

void TVQTimeoutDLG::closeEvent(QCloseEvent* event) {
  // Closing the window is no answer; the waiting loop frees the dialog.
  event->ignore();
}

std::unique_ptr<IVQTimeoutDialog> TVQLockedFileWait::CreateDialog() { return std::make_unique<TVQTimeoutDLG>(); }

void TVQLockedFileWait::KeepAlive() { UpdateMainFormControls(); }

void InitializeVQTimeoutDlg(ApplicationContext& context) {
  context.Provide({.lockedFileWait = &context.Own(std::make_unique<TVQLockedFileWait>())});
}
