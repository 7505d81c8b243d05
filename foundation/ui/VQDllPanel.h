#pragma once
// The form base between TVQForm and the configured form base. It was the host of windows from
// plug-in libraries; no such window exists in this system, so it handles Tab, Enter, Escape and
// activation as every form does. The message numbers of the host protocol stay reserved.

#include "foundation/ui/VQForms.h"

#include <QString>
#include <QWidget>

// The host protocol's messages (WM_USER + 234 ... 238).
inline constexpr int WM_DLLHOST_NOTIFY = 1258;
inline constexpr int WM_DLLHOST_NEXTCONTROL = 1259;
inline constexpr int WM_DLLHOST_IDLE = 1260;
inline constexpr int WM_DLLHOST_SIZE = 1261;
inline constexpr int WM_DLLHOST_ENTER = 1262;

class TVQFormWithDLLSupport : public TVQForm {
  Q_OBJECT
 public:
  using TVQForm::TVQForm;
};

// The control that takes the focus after (forward) or before the current one in its window's tab
// order, without wrapping around: nullptr at the end (or the start) of the order. Without a current
// control, the first (or last) one. checkTabStop: only controls that take focus by Tab;
// checkParent: only controls within the current control's parent.
QWidget* FindNextControlNoWrap(QWidget* current, bool forward, bool checkTabStop, bool checkParent,
                               QWidget* form = nullptr);

// The first non-empty hint (tool tip) of the control or its parents; empty when none.
QString GetControlHint(const QWidget* control);
