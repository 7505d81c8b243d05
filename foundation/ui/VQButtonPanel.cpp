/*
 * Builds a dialog's bottom button bar: a one-pixel line above an inner panel that holds the
 * buttons. The dialog style decides which standard buttons exist, and they are rebuilt whenever
 * the style changes, while custom buttons survive. Showing or hiding a button posts a message to
 * the inner panel, which posts a relayout request to the bar, so the layout runs later from the
 * event loop; resizes lay the bar out too. Escape on the window clicks the visible cancel button.
 */
#include "foundation/ui/VQButtonPanel.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/ui/_4forms.h"

#include <QKeyEvent>

#include <exception>

namespace {

struct ButtonTypeInfo {
  const char16_t* caption;
  int width;
  const char* name;
};

// Caption, width and component name of each type, in the order of TVQButtonType.
const ButtonTypeInfo& infoOf(TVQButtonType type) {
  // The table is indexed by the enum value, so its rows must stay in the enum's order.
  static const ButtonTypeInfo table[] = {
      {u"!!OK", 75, "btnOk"},
      {u"!!Abbruch", 75, "btnAbbrechen"},
      {u"!!Übernehmen", 81, "btnUebernehmen"},
      {u"!!Abbruch", 75, "btnEnde"},
      {u"!!Schließen", 75, "btnSchliessen"},
      {u"!!< Zurück", 75, "btnZurueck"},
      {u"!!Weiter >", 75, "btnWeiter"},
      {u"!!Starten", 89, "btnStarten"},
      {u"::", 75, "btnCustom"},
  };
  return table[type];
}

// The height of the bar's buttons before any scaling.
constexpr int kButtonHeight = 25;
constexpr int kButtonTop = 7;
constexpr int kEdge = 8;
constexpr int kGap = 4;

// Converts a size in pixels at 96 dpi to the screen's density; for example, 75 becomes 150 at 192
// dpi.
int scaled(int value) { return MulDiv(value, ScreenPixelsPerInch(), 96); }

}  // namespace

TVQButtonTypes AllowedButtonTypes(TVQDialogStyle style) {
  switch (style) {
    case dsDialog: return {btOK, btAbbrechen, btUebernehmen, btCustom};
    case dsWizard: return {btUebernehmen, btEnde, btSchliessen, btZurueck, btWeiter, btStarten, btCustom};
    case dsInfo: return {btOK, btCustom};
    case dsCustom: break;
  }
  // dsCustom, and any value the switch does not return for, allows every type.
  return {btOK, btAbbrechen, btUebernehmen, btEnde, btSchliessen, btZurueck, btWeiter, btStarten, btCustom};
}

// --- TVQControlButton ---

TVQControlButton::TVQControlButton(QWidget* parent) : QPushButton(parent) {
  setGeometry(0, kButtonTop, 75, kButtonHeight);
  // Outside a dialog Qt would make every button a default candidate for Enter.
  setAutoDefault(false);
  // OnClick is read at click time, so replacing it later takes effect without reconnecting the
  // signal.
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

void TVQControlButton::SetButtonType(TVQButtonType type) {
  ButtonType = type;
  const ButtonTypeInfo& info = infoOf(type);
  setText(QString::fromUtf16(info.caption));
  // The table width is used unscaled; only custom buttons are scaled.
  resize(info.width, height());
  // Only btAbbrechen marks itself as cancel here; a later type change does not clear the mark.
  if (type == btAbbrechen) cancel_ = true;
}

bool TVQControlButton::event(QEvent* event) {
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
    PostWindowMessage(parentWidget(), WM_BUTTONVISIBILITYCHANGED);
  return QPushButton::event(event);
}

// --- TVQCustomPanel ---

bool TVQCustomPanel::event(QEvent* event) {
  if (const WindowMessageEvent* message = AsWindowMessage(event);
      message != nullptr && message->Message() == WM_BUTTONVISIBILITYCHANGED) {
    // The inner panel passes the notice on to the bar, which owns the layout.
    PostWindowMessage(parentWidget(), WM_BUTTONPANELRELAYOUT);
    return true;
  }
  return QWidget::event(event);
}

void TVQCustomPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PostWindowMessage(parentWidget(), WM_BUTTONPANELRELAYOUT);
}

// --- TVQControlButtonList ---

TVQControlButton* TVQControlButtonList::FindByType(TVQButtonType type) const {
  for (TVQControlButton* button : buttons_)
    if (button->ButtonType == type) return button;
  return nullptr;
}

TVQControlButton* TVQControlButtonList::FindCustomByName(const QString& name) const {
  for (TVQControlButton* button : buttons_)
    if (button->ButtonType == btCustom && button->objectName() == name) return button;
  return nullptr;
}

void TVQControlButtonList::DeleteStandardButtons() {
  for (auto it = buttons_.begin(); it != buttons_.end();) {
    if ((*it)->ButtonType == btCustom) {
      ++it;
      continue;
    }
    // The list deletes its standard buttons here; custom buttons keep their place and order.
    delete *it;
    it = buttons_.erase(it);
  }
}

// --- TVQButtonPanel ---

TVQButtonPanel::TVQButtonPanel(QWidget* parent) : QWidget(parent) {
  setFixedHeight(40);
  topLine_ = new QWidget(this);
  topLine_->setAutoFillBackground(true);
  QPalette line = topLine_->palette();
  line.setColor(QPalette::Window, QColor(0x9F, 0x9F, 0x9F));
  topLine_->setPalette(line);
  inner_ = new TVQCustomPanel(this);
  SetDialogStyle(dsDialog);
}

void TVQButtonPanel::SetDialogStyle(TVQDialogStyle style) {
  style_ = style;
  allowed_ = AllowedButtonTypes(style);
  rebuildStandardButtons();
}

void TVQButtonPanel::SetCustomButtonsLeft(bool value) {
  if (value == customButtonsLeft_) return;
  customButtonsLeft_ = value;
  Relayout();
}

void TVQButtonPanel::SetButtonsVisible(TVQButtonTypes types) {
  if (types == buttonsVisible_) return;
  buttonsVisible_ = types;
  for (TVQControlButton* button : buttons_.Items()) button->setVisible(types.Contains(button->ButtonType));
  Relayout();
}

TNotifyEvent& TVQButtonPanel::handlerOf(TVQButtonType type) {
  switch (type) {
    case btOK: return onClickOk_;
    case btAbbrechen: return onClickAbbrechen_;
    case btUebernehmen: return onClickUebernehmen_;
    case btEnde: return onClickEnde_;
    case btSchliessen: return onClickSchliessen_;
    case btZurueck: return onClickZurueck_;
    case btWeiter: return onClickWeiter_;
    case btStarten: return onClickStarten_;
    case btCustom: break;
  }
  return noHandler_;  // custom buttons carry their own
}

void TVQButtonPanel::setOnClick(TVQButtonType type, TNotifyEvent& slot, TNotifyEvent handler) {
  slot = std::move(handler);
  // The handler is kept even for a type the style does not allow, so a later style that allows the
  // type hands it to the new button through handlerOf.
  if (!allowed_.Contains(type)) return;
  if (TVQControlButton* button = GetButton(type)) button->OnClick = slot;
}

TVQControlButton* TVQButtonPanel::ensureButton(TVQButtonType type) {
  // A standard type gets at most one button, while btCustom always gets a new one. A type the
  // style does not allow returns whatever GetButton finds, and no button is made.
  if (!allowed_.Contains(type) || (type != btCustom && GetButton(type) != nullptr)) return GetButton(type);
  auto* button = new TVQControlButton(inner_);
  button->SetButtonType(type);
  button->setObjectName(QString::fromLatin1(infoOf(type).name));
  button->setFocusPolicy(Qt::StrongFocus);
  // OK and Weiter become default buttons for Enter; Ende and Schliessen act as cancel buttons for
  // Escape.
  if (type == btOK || type == btWeiter) button->setDefault(true);
  if (type == btEnde || type == btSchliessen) button->SetCancel(true);
  button->OnClick = handlerOf(type);
  // Making a button also puts its type back into the visible set.
  buttonsVisible_.Include(type);
  buttons_.Append(button);
  // A new button's type is in ButtonsVisible, so it shows. Qt shows a child by itself only when
  // its window is shown after it was made; a bar that changes while shown must say so.
  button->show();
  return button;
}

void TVQButtonPanel::rebuildStandardButtons() {
  buttons_.DeleteStandardButtons();
  // The loop runs over the enum from btOK to btStarten, so btCustom, which comes after them, is
  // never made here.
  for (int type = btOK; type <= btStarten; ++type)
    if (allowed_.Contains(TVQButtonType(type))) ensureButton(TVQButtonType(type));
  Relayout();
}

TVQControlButton* TVQButtonPanel::createCustomButton(const QString& name, const QString& caption, int width) {
  if (TVQControlButton* existing = FindButtonByName(name)) return existing;
  try {
    TVQControlButton* button = ensureButton(btCustom);
    if (button == nullptr) return nullptr;
    button->setObjectName(name);
    button->setText(caption);
    // Custom sizes are scaled; for example, width 75 at 192 dpi gives 150 x 50.
    button->resize(scaled(width), scaled(kButtonHeight));
    return button;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TVQControlButton* TVQButtonPanel::AddCustomButton(const QString& name, const QString& caption, int width) {
  // A name that is already taken returns nullptr, and the bar is laid out anyway.
  TVQControlButton* button = FindButtonByName(name) != nullptr ? nullptr : createCustomButton(name, caption, width);
  Relayout();
  return button;
}

TVQControlButton* TVQButtonPanel::AddCustomButtonWithClick(const QString& name, const QString& caption,
                                                           TNotifyEvent onClick, int width) {
  TVQControlButton* button = AddCustomButton(name, caption, width);
  if (button != nullptr) button->OnClick = std::move(onClick);
  return button;
}

TVQControlButton* TVQButtonPanel::VisibleCancelButton() const {
  for (TVQControlButton* button : buttons_.Items())
    if (button->Cancel() && !button->isHidden() && button->isEnabled()) return button;
  return nullptr;
}

void TVQButtonPanel::placeButton(TVQControlButton* button, int& x) {
  if (button == nullptr || button->isHidden()) return;
  // x is the right edge for the next button; it moves left by the button's width and the 4-pixel
  // gap.
  button->move(x - button->width(), kButtonTop);
  x = button->x() - kGap;
}

void TVQButtonPanel::Relayout() {
  if (parentWidget() == nullptr) return;
  // A hidden bar gets its resize events only when shown; the layout must not wait for them.
  topLine_->setGeometry(0, 0, width(), 1);
  inner_->setGeometry(0, 1, width(), height() - 1);
  int x = inner_->width() - kEdge;
  // Going from btStarten down to btOK puts btOK leftmost. In a 400-pixel bar with OK and Abbruch,
  // x starts at 392: Abbruch goes to 317 and OK to 238, which leaves x at 234 for right-aligned
  // custom buttons.
  for (int type = btStarten; type >= btOK; --type)
    if (buttonsVisible_.Contains(TVQButtonType(type))) placeButton(GetButton(TVQButtonType(type)), x);
  // Left-aligned custom buttons run rightwards from 8 pixels, in the order they were made.
  if (customButtonsLeft_) x = kEdge;
  for (TVQControlButton* button : buttons_.Items()) {
    if (button->ButtonType != btCustom || button->isHidden()) continue;
    if (customButtonsLeft_) {
      button->move(x, kButtonTop);
      x = button->x() + button->width() + kGap;
    } else {
      placeButton(button, x);
    }
  }
}

bool TVQButtonPanel::event(QEvent* event) {
  if (const WindowMessageEvent* message = AsWindowMessage(event);
      message != nullptr && message->Message() == WM_BUTTONPANELRELAYOUT) {
    Relayout();
    return true;
  }
  return QWidget::event(event);
}

bool TVQButtonPanel::eventFilter(QObject* watched, QEvent* event) {
  // Escape reaches the window when no control took it; it clicks the bar's cancel button there,
  // instead of closing the dialog.
  if (watched == window() && event->type() == QEvent::KeyPress && isVisible()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape with any modifier, or with no usable cancel button, is passed on.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      if (TVQControlButton* cancel = VisibleCancelButton()) {
        cancel->click();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TVQButtonPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void TVQButtonPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A bar that is its own window filters nothing; otherwise its window's key events reach
  // eventFilter from the bar's first show on.
  if (window() != this) window()->installEventFilter(this);
}
