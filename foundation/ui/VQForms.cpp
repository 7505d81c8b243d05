/*
 * Keeps the one process-wide form state behind state() and builds the form base on it.
 * InitializeVQForms records the application and installs TAppEventsHandler as the application's
 * event filter; FinalizeVQForms clears it all again. ShowModal holds each form in the modal list
 * while its loop runs. If the form is minimised meanwhile, changeEvent minimises the application
 * and ShowModal restores it afterwards.
 */
#include "foundation/ui/VQForms.h"

#include "foundation/base/SysUtils.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QPointer>
#include <QToolTip>

namespace {

// Process-wide form state of the one user interface; touched on the user-interface thread only.
struct FormState {
  QPointer<QObject> application;
  QString savedTitle;
  QList<TVQForm*> modalForms;
  QPointer<TAppEventsHandler> eventsHandler;
  bool hintFontSet = false;
};

// A function-local static is created on first use, so a form built before InitializeVQForms still
// finds the state.
FormState& state() {
  static FormState s;
  return s;
}


}  // namespace

TVQForm::TVQForm(QWidget* owner) : QDialog(owner) {
  // While the application is minimised the title may show something else, so it is not taken as
  // the title to restore.
  if (!IsApplicationMinimized()) state().savedTitle = GetApplicationTitle();
  QFont uiFont = font();
  uiFont.setFamily(GetUIFontName());
  setFont(uiFont);
  if (!state().hintFontSet) {
    // One hint window serves the whole process; it shows the user-interface font.
    QFont hintFont = QToolTip::font();
    hintFont.setFamily(GetUIFontName());
    QToolTip::setFont(hintFont);
    state().hintFontSet = true;
  }
}

// A form destroyed while still listed would otherwise leave a dangling pointer in the modal list.
TVQForm::~TVQForm() { state().modalForms.removeAll(this); }

QString TVQForm::GetCaption() const {
  return CaptionWithoutDebugPrefix(windowTitle());
}

void TVQForm::SetCaption(const QString& caption) { setWindowTitle(caption); }

// At 144 pixels per inch, 100 gives MulDiv(100, 144, 96) = 150.
int TVQForm::ScaleValue(int value) const { return MulDiv(value, ScreenPixelsPerInch(), 96); }

void TVQForm::ScaleRect(const QRect& rect, QRect& scaled) const {
  // The edges one past the right and bottom are scaled, then one pixel is taken off, so touching
  // rectangles still touch. At 144 ppi a right edge of 99 gives 100 * 1.5 - 1 = 149.
  scaled = QRect(QPoint(ScaleValue(rect.left()), ScaleValue(rect.top())),
                 QPoint(ScaleValue(rect.right() + 1) - 1, ScaleValue(rect.bottom() + 1) - 1));
}

void TVQForm::ScaleSizeOnce() {
  if (sizeScaled_) return;
  sizeScaled_ = true;
  // A fixed-size form has equal minimum and maximum sizes and keeps its size.
  const bool sizeable = minimumSize() != maximumSize();
  if (sizeable) resize(ScaleValue(width()), ScaleValue(height()));
}

int TVQForm::ShowModal() {
  // Leaves the modal-form list however the modal loop ends.
  struct ModalScope {
    TVQForm* form;
    explicit ModalScope(TVQForm* f) : form(f) {
      state().modalForms.append(form);
      form->modal_ = true;
    }
    ~ModalScope() {
      form->modal_ = false;
      state().modalForms.removeAll(form);
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
  };
  int result = 0;
  {
    ModalScope scope(this);
    result = exec();
  }
  // changeEvent sets this when the modal form was minimised. Restoring here brings the application
  // back once the dialog has closed.
  if (minimizedApplication_) {
    minimizedApplication_ = false;
    RestoreApplication();
  }
  return result;
}

void TVQForm::DoCreate() {
  // Only a Scaled form scales its minimum. A minimum of 0 by 0 is left as it is.
  if (!scaled_) return;
  const QSize minimum = minimumSize();
  if (!minimum.isNull()) setMinimumSize(ScaleValue(minimum.width()), ScaleValue(minimum.height()));
}

bool TVQForm::event(QEvent* event) {
  // Polish arrives before the first show; created_ keeps DoCreate to a single run.
  if (event->type() == QEvent::Polish && !created_) {
    created_ = true;
    DoCreate();
  }
  return QDialog::event(event);
}

void TVQForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !modal_) return;
  if (!windowFlags().testFlag(Qt::WindowMinimizeButtonHint)) return;
  // A modal form cannot be minimised alone: the whole application goes.
  if (isMinimized()) {
    minimizedApplication_ = true;
    MinimizeApplication();
  } else if (isMaximized()) {
    minimizedApplication_ = false;
  }
}

TAppEventsHandler::TAppEventsHandler(QObject* parent) : QObject(parent) {}

bool TAppEventsHandler::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application object and so sees events of many objects; only state
  // changes of the main form count.
  if (event->type() == QEvent::WindowStateChange && watched == ApplicationMainForm()) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState().testFlag(Qt::WindowMinimized);
    const bool is = ApplicationMainForm()->isMinimized();
    if (!was && is) DoMinimize();
    if (was && !is) DoRestore();
  }
  // Returning false lets every event still reach its receiver.
  return false;
}

void TAppEventsHandler::DoMinimize() { state().savedTitle = GetApplicationTitle(); }

void TAppEventsHandler::DoRestore() { SetApplicationTitle(state().savedTitle); }

QObject* MainApplicationHandle() {
  if (state().application.isNull()) throw Exception(QStringLiteral("MainApplicationHandle not set"));
  return state().application.data();
}

bool IsApplicationMinimized() {
  const QWidget* form = ApplicationMainForm();
  return form != nullptr && form->isMinimized();
}

void MinimizeApplication() {
  if (QWidget* form = ApplicationMainForm()) form->setWindowState(form->windowState() | Qt::WindowMinimized);
}

void RestoreApplication() {
  if (QWidget* form = ApplicationMainForm()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
}

void SetApplicationTitle(const QString& title) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    QGuiApplication::setApplicationDisplayName(title);
}

QString GetApplicationTitle() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  return QGuiApplication::applicationDisplayName();
}

void SetApplicationTitleIfMinimized(const QString& title) {
  if (IsApplicationMinimized()) SetApplicationTitle(title);
}

QString SavedApplicationTitle() { return state().savedTitle; }

const QList<TVQForm*>& ModalForms() { return state().modalForms; }

bool UseOffscreenPlatformWithoutDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // An explicitly chosen platform wins; windows are visible unless it is offscreen or minimal.
  if (!platform.isEmpty()) return platform != "offscreen" && platform != "minimal";
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
  // The platform is read when the application object is created, so this has to happen first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return false;
}

void InitializeVQForms() {
  FormState& s = state();
  s.application = QCoreApplication::instance();
  s.savedTitle.clear();
  s.modalForms.clear();
  // Repeated calls keep the existing handler. Its parent is the application, so it is deleted with
  // the application.
  if (s.eventsHandler.isNull() && QCoreApplication::instance() != nullptr) {
    s.eventsHandler = new TAppEventsHandler(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s.eventsHandler);
  }
}

void FinalizeVQForms() {
  FormState& s = state();
  delete s.eventsHandler.data();  // a child of the application object; deleting it removes the filter
  s.modalForms.clear();
  s.savedTitle.clear();
  s.application = nullptr;
}
