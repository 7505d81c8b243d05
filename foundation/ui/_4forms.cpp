/*
 * Shared helpers for Qt forms and controls: a process-wide main-form pointer and interface font
 * name, integer scaling through MulDiv and the screen's pixels per inch, and placement, title,
 * focus and cursor helpers. Tab order by position runs from SetTabOrderByPosition through
 * collectTabChain, which walks each level in the order positionOrder derives from
 * ComesAfterInTabOrder and TabOrderIndex, to placeAfterInTabOrder linking neighbouring pairs.
 * ProcessMessagesOfWindow pairs one event pump with InputOnlyFor, an application-wide filter that
 * lives only for that pump. The wait cursor pushes Qt's override cursor when built and pops it
 * when destroyed.
 */
#include "foundation/ui/_4forms.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/_LanguageDLL.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Chosen once at start-up, read by every form afterwards.
QString uiFontName = QStringLiteral("DejaVu Sans");

// The one user interface's main window, recorded at start-up; touched on its thread only.
QPointer<QWidget>& mainForm() {
  // QPointer turns null once the recorded form is destroyed, so ApplicationMainForm then gives
  // nullptr.
  static QPointer<QWidget> form;
  return form;
}

const QString kDebugPrefix = QStringLiteral("DEBUG - ");

// False before any application exists and under a plain QCoreApplication; a QApplication counts,
// being a QGuiApplication.
bool hasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Close is in the list, so a close request to another window is dropped along with mouse, key,
// wheel, shortcut and touch input.
bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

// Drops the user's input to every window but one while it is installed.
class InputOnlyFor : public QObject {
 public:
  // The filter on qApp sees events for every object before their receivers do; the destructor
  // removes it, so its reach is exactly this object's lifetime.
  explicit InputOnlyFor(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~InputOnlyFor() override { qApp->removeEventFilter(this); }
  InputOnlyFor(const InputOnlyFor&) = delete;
  InputOnlyFor& operator=(const InputOnlyFor&) = delete;

 protected:
  // Returning true discards the event: input to a widget in another top-level window is dropped,
  // while input to the kept window or to non-widget receivers passes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isUserInput(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && widget->window() != window_;
  }

 private:
  QWidget* window_;
};


// Windows parented to the control are left out, since they are not part of this level's tab order.
QList<QWidget*> childWidgets(const QWidget* control) {
  QList<QWidget*> children;
  for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) children << child;
  return children;
}

// The children of the control in position order. Overlapping controls can make the position
// order circular, so that several children count the same number of others before them; those
// keep their previous tab order among themselves instead of taking each other's place.
QList<QWidget*> positionOrder(const QWidget* control) {
  const QList<QWidget*> children = childWidgets(control);
  struct Placed {
    QWidget* widget;
    int place;
    int tabIndex;
  };
  QList<Placed> placed;
  // place counts the siblings a comes after: with A above B above C, A gets 0, B 1, C 2; in a
  // cycle A after B, B after C, C after A, each gets 1 and the tab index decides.
  for (QWidget* a : children) {
    int place = 0;
    for (const QWidget* b : children)
      if (a != b && ComesAfterInTabOrder(a, b)) ++place;
    placed.append({a, place, TabOrderIndex(a)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) {
    return x.place != y.place ? x.place < y.place : x.tabIndex < y.tabIndex;
  });
  QList<QWidget*> ordered;
  for (const Placed& p : placed) ordered << p.widget;
  return ordered;
}

// Controls whose children form a tab level of their own: containers that take no focus
// themselves, and page controls.
bool ordersItsChildren(const QWidget* widget) {
  // Containers without focus and page controls are walked into; any other control is one stop with
  // its inner widgets left alone.
  return widget->focusPolicy() == Qt::NoFocus || widget->inherits("QTabWidget");
}

// Tab lands on the end of the focus-proxy chain, not on the widget that names it.
QWidget* focusTarget(QWidget* widget) {
  while (widget->focusProxy() != nullptr) widget = widget->focusProxy();
  return widget;
}

void collectTabChain(const QWidget* control, QList<QWidget*>& chain) {
  for (QWidget* child : positionOrder(control)) {
    QWidget* target = focusTarget(child);
    // StrongFocus and WheelFocus contain the TabFocus bit and pass; ClickFocus and NoFocus do not.
    // A target reached twice through a shared proxy is added once.
    if ((target->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !chain.contains(target)) chain << target;
    // Each child's own stop comes before the stops inside it.
    if (ordersItsChildren(child)) collectTabChain(child, chain);
  }
}

// Puts second right after first in the tab order. Qt 6.4 leaves the order alone when only the
// window and controls without focus stand between the end of the chain and second, as if they
// were already in order; a focusable helper at the end of the chain makes it move second.
void placeAfterInTabOrder(QWidget* first, QWidget* second) {
  QWidget::setTabOrder(first, second);
  if (first->nextInFocusChain() == second) return;
  // Created at the end of the window's focus chain and destroyed on return, so only the second
  // setTabOrder runs with it present.
  QWidget helper(first->window());
  helper.setFocusPolicy(Qt::TabFocus);
  QWidget::setTabOrder(first, second);
}

}  // namespace

QWidget* ApplicationMainForm() { return mainForm().data(); }

void SetApplicationMainForm(QWidget* form) { mainForm() = form; }

QString CaptionWithoutDebugPrefix(const QString& windowTitle) {
  // "DEBUG - Parts" gives "Parts"; the prefix anywhere but the start is kept.
  return windowTitle.startsWith(kDebugPrefix) ? windowTitle.mid(kDebugPrefix.size()) : windowTitle;
}

QString GetUIFontName() { return uiFontName; }

void ChooseUIFont() { uiFontName = QStringLiteral("DejaVu Sans"); }

// Rounds half away from zero: 5*1/2 is 2 remainder 1, twice the remainder reaches 2, so 3; -5*1/2
// is -2 remainder -1 with differing signs, so -3. A result outside int also gives -1.
int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  long long quotient = product / denominator;
  const long long remainder = product % denominator;
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(denominator)))
    quotient += ((product < 0) == (denominator < 0)) ? 1 : -1;
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}

int ScreenPixelsPerInch() {
  // A screen from the application context wins; 96 is used without a GUI application or primary
  // screen.
  if (const IScreenMetrics* screen = Context().Screen()) return screen->PixelsPerInch();
  if (!hasGuiApplication() || QGuiApplication::primaryScreen() == nullptr) return 96;
  return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}


// Widgets in separate vertical bands go top to bottom. Within a shared band the one further right
// comes after, then the lower top, then the later tab index: a at (10,0,50,20) and b at
// (100,5,50,20) overlap, b is further right, so false.
bool ComesAfterInTabOrder(const QWidget* a, const QWidget* b) {
  const QRect ra = a->geometry();
  const QRect rb = b->geometry();
  if (ra.top() >= rb.top() + rb.height()) return true;
  if (rb.top() >= ra.top() + ra.height()) return false;
  if (ra.left() != rb.left()) return rb.left() < ra.left();
  if (ra.top() != rb.top()) return rb.top() < ra.top();
  return TabOrderIndex(b) < TabOrderIndex(a);
}

// Counts from the widget after the window, which gets 0; -1 for nullptr, for the window itself and
// for any widget not met before the chain returns to the window.
int TabOrderIndex(const QWidget* widget) {
  if (widget == nullptr) return -1;
  const QWidget* start = widget->window();
  int index = 0;
  for (const QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain(), ++index)
    if (w == widget) return index;
  return -1;
}

void SetTabOrderByPosition(QWidget* control) {
  if (control == nullptr) return;
  QList<QWidget*> chain;
  collectTabChain(control, chain);
  // Fewer than two stops leave the order untouched.
  for (qsizetype i = 1; i < chain.size(); ++i) placeAfterInTabOrder(chain[i - 1], chain[i]);
}

bool IsShowingChain(const QWidget* control) {
  if (control == nullptr) return false;
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget())
    if (w->isHidden()) return false;
  return true;
}

// Walks every QObject child, so widgets below non-widget objects are reached; update() only
// schedules a repaint.
void UpdateControlsRecursive(QObject* component) {
  if (component == nullptr) return;
  if (auto* widget = qobject_cast<QWidget*>(component)) widget->update();
  for (QObject* child : component->children()) UpdateControlsRecursive(child);
}

void UpdateMainFormControls() { UpdateControlsRecursive(ApplicationMainForm()); }

// A 1920x1040 area at the origin and an 800x600 form give (560, 220); a form wider than the area
// gets left 0, an absolute coordinate rather than the area's edge.
QPoint CenteredOnWorkArea(const QRect& workArea, const QSize& formSize) {
  const int left = workArea.left() + (workArea.width() - formSize.width()) / 2;
  const int top = workArea.top() + (workArea.height() - formSize.height()) / 2;
  return {std::max(left, 0), std::max(top, 0)};
}

void CenterFormOnWorkArea(QWidget* form) {
  if (form == nullptr) return;
  QScreen* screen = form->screen();
  if (screen == nullptr) return;
  form->move(CenteredOnWorkArea(screen->availableGeometry(), form->frameGeometry().size()));
}

void GetFormTitle(const QWidget* control, QString& title) {
  title.clear();
  if (control == nullptr) return;
  // A form of the system's own (TVQForm, which stands on these helpers) shows its file name
  // after " - "; other controls give their text.
  if (const QWidget* form = control; form->inherits("TVQForm")) {
    title = CaptionWithoutDebugPrefix(form->windowTitle());
    // The first " - " decides: "Parts - /data/a.txt" becomes "Parts" only when WideFileExists
    // accepts "/data/a.txt".
    const qsizetype dash = title.indexOf(QStringLiteral(" - "));
    if (dash >= 0 && WideFileExists(title.mid(dash + 3))) title.truncate(dash);
    return;
  }
  const QMetaProperty text = FindPublishedProperty(control, QStringLiteral("Text"));
  // Any other property type leaves the title empty.
  if (text.isValid() && text.metaType().id() == QMetaType::QString) title = text.read(control).toString();
}

bool HasFocusWithin(const QWidget* control) {
  if (control == nullptr) return false;
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

QWidget* FindStayOnTopForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return widget;
  return nullptr;
}

void RestoreAllForms() {
  QList<QWidget*> visible;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) visible.prepend(widget);
  for (QWidget* widget : visible) {
    const Qt::WindowStates state = widget->windowState();
    // One flag is cleared per window: minimised and maximised comes back maximised; maximised
    // becomes normal.
    if (state.testFlag(Qt::WindowMinimized)) widget->setWindowState(state & ~Qt::WindowMinimized);
    else if (state.testFlag(Qt::WindowMaximized)) widget->setWindowState(state & ~Qt::WindowMaximized);
  }
}

TWaitCursorHelperObject::TWaitCursorHelperObject(Qt::CursorShape cursor) {
  if (!hasGuiApplication()) return;  // nothing to show a cursor on
  QGuiApplication::setOverrideCursor(QCursor(cursor));
  // Records the push, so the destructor pops only what this object pushed.
  set_ = true;
}

TWaitCursorHelperObject::~TWaitCursorHelperObject() {
  if (set_ && hasGuiApplication()) QGuiApplication::restoreOverrideCursor();
}

std::unique_ptr<TWaitCursorHelperObject> WaitCursor(Qt::CursorShape cursor) {
  // Discarding the result would destroy the object, and pop the cursor, at once.
  return std::make_unique<TWaitCursorHelperObject>(cursor);
}

// A font 13 pixels high gives 19.5, rounded by MulDiv to 20.
int TextRowHeight(const QFont& font) { return MulDiv(QFontMetrics(font).height(), 3, 2); }

void InitializeForms() { ChooseUIFont(); }

void ResetScreenCursor() {
  // Replaces the top of the cursor stack instead of pushing, so the later restore still pairs with
  // its set; without an override nothing changes.
  if (QApplication::overrideCursor() != nullptr) QApplication::changeOverrideCursor(Qt::ArrowCursor);
}

void ProcessMessagesOfWindow(QWidget* window) {
  if (window == nullptr) return;
  window->raise();
  // Input to other windows is dropped only during the single processEvents call, which handles
  // what is waiting and does not wait for more.
  const InputOnlyFor onlyHere(window);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}
