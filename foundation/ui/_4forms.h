#pragma once
// Helpers for forms and controls: the user-interface font, scaling by pixels per inch, tab order
// by position, centring on the work area, searches in the parent chain and the wait cursor.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

// The application's main form: the window the application is minimised and restored with.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);

// A form's caption as the form gives it: without a leading "DEBUG - ".
QString CaptionWithoutDebugPrefix(const QString& windowTitle);

// The user-interface font family; chosen by ChooseUIFont at start-up.
QString GetUIFontName();
// Chooses the user-interface font family: "DejaVu Sans".
void ChooseUIFont();

// value * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0.
int MulDiv(int value, int numerator, int denominator);

// The screen's logical pixels per inch, as forms scale by it: the application context's screen
// when it has one (a test's), else the primary screen's. Device pixel ratios are applied by Qt
// itself, so a high-density screen with its standard scale factor still gives 96.
int ScreenPixelsPerInch();

// Orders the tab stops of the control's children by their position, deepest levels first: top to
// bottom, and left to right within a row.
void SetTabOrderByPosition(QWidget* control);
// Whether a comes after b in the position order.
bool ComesAfterInTabOrder(const QWidget* a, const QWidget* b);
// The place of a widget in its window's tab order; -1 when it takes no focus by Tab.
int TabOrderIndex(const QWidget* widget);

// True when the control and every parent up the chain are not hidden; false for nullptr.
bool IsShowingChain(const QWidget* control);
// Repaints the component when it is a widget, then everything it owns.
void UpdateControlsRecursive(QObject* component);
// UpdateControlsRecursive on the application's main form, when there is one.
void UpdateMainFormControls();

// Where a form of the size sits centred on the work area: the top-left corner, each coordinate
// raised to 0 when negative.
QPoint CenteredOnWorkArea(const QRect& workArea, const QSize& formSize);
// Moves the form to the centre of its screen's work area.
void CenterFormOnWorkArea(QWidget* form);

// The nearest parent (not the control itself) of the class T; nullptr when none.
template <class T>
T* FindParentOfClass(const QWidget* control) {
  for (QWidget* parent = control != nullptr ? control->parentWidget() : nullptr; parent != nullptr;
       parent = parent->parentWidget())
    if (auto* found = qobject_cast<T*>(parent)) return found;
  return nullptr;
}

// The title of a form without the file it shows ("Title - <existing file>" gives "Title"); the
// text of any other control; empty for nullptr.
void GetFormTitle(const QWidget* control, QString& title);
// Whether the focus lies in the control or one of its descendants.
bool HasFocusWithin(const QWidget* control);
// The first visible window that stays on top; nullptr when none.
QWidget* FindStayOnTopForm();
// Restores every visible window, the last created first.
void RestoreAllForms();

// The screen cursor goes back to the arrow, as when a dialog appears; the level of the cursor
// stack stays as it is, so whoever set the cursor can still restore it.
void ResetScreenCursor();
// Brings the window to the front and handles the events waiting for the application; the user's
// input to every other window is dropped, so that a loop that polls a dialog is not re-entered
// from another window.
void ProcessMessagesOfWindow(QWidget* window);

// Shows a cursor over the whole application while it lives, then the one shown before.
class TWaitCursorHelperObject {
 public:
  explicit TWaitCursorHelperObject(Qt::CursorShape cursor);
  ~TWaitCursorHelperObject();
  TWaitCursorHelperObject(const TWaitCursorHelperObject&) = delete;
  TWaitCursorHelperObject& operator=(const TWaitCursorHelperObject&) = delete;

 private:
  bool set_ = false;
};
[[nodiscard]] std::unique_ptr<TWaitCursorHelperObject> WaitCursor(Qt::CursorShape cursor = Qt::WaitCursor);

// The height of one text row in the font: one and a half times the height of "Wg".
int TextRowHeight(const QFont& font);

// Start-up step of this unit: chooses the user-interface font.
void InitializeForms();
