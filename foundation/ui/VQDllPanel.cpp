/*
 * Finds the next control in a window's focus chain without wrapping past the window, and finds the
 * tool tip that applies to a control by walking up through its parents.
 */
#include "foundation/ui/VQDllPanel.h"

namespace {

// A control must be enabled and visible within its window. With checkTabStop, its policy must
// include Tab focus (TabFocus, StrongFocus or WheelFocus); otherwise any policy except NoFocus
// passes.
bool canTakeFocus(const QWidget* widget, bool checkTabStop) {
  if (!widget->isEnabled() || !widget->isVisibleTo(widget->window())) return false;
  const Qt::FocusPolicy policy = widget->focusPolicy();
  return checkTabStop ? (policy & Qt::TabFocus) == Qt::TabFocus : policy != Qt::NoFocus;
}

}  // namespace

QWidget* FindNextControlNoWrap(QWidget* current, bool forward, bool checkTabStop, bool checkParent, QWidget* form) {
  QWidget* window = current != nullptr ? current->window() : form;
  if (window == nullptr) return nullptr;
  const auto step = [forward](QWidget* w) { return forward ? w->nextInFocusChain() : w->previousInFocusChain(); };
  // The chain is circular and begins at the window: reaching the window again is the wrap.
  for (QWidget* w = step(current != nullptr ? current : window); w != window && w != current; w = step(w)) {
    if (!canTakeFocus(w, checkTabStop)) continue;
    if (checkParent && current != nullptr && !current->parentWidget()->isAncestorOf(w)) continue;
    return w;
  }
  return nullptr;
}

QString GetControlHint(const QWidget* control) {
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget())
    if (!w->toolTip().isEmpty()) return w->toolTip();
  return {};
}
