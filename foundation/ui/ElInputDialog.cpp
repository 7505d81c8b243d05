/*
 * Builds the input box anew on a form of its own each time Execute runs, and lays it out by hand
 * from the font's average character width and line height. Each printable character typed goes
 * through KeyPressFilter to OnEditorKeyPress. Each change of the text goes through ValidateInput
 * to OnValidateInput, which can rewrite the text and disable OK. Value is written back only when
 * OK closes the form.
 */
#include "foundation/ui/ElInputDialog.h"

#include "foundation/ui/HtmlLabel.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Hands each typed character to the dialog's key handler, which may change or swallow it.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QObject* parent, std::function<void(QChar&)> handler) : QObject(parent), handler_(std::move(handler)) {}

 protected:
  // Only single printable characters reach the handler; keys such as arrows or Backspace pass
  // untouched. A handler that sets the character to null swallows the key, one that leaves it
  // passes the original event on, and one that changes it has the changed character sent in its
  // place.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().size() != 1 || !key->text().at(0).isPrint()) return QObject::eventFilter(watched, event);
    QChar typed = key->text().at(0);
    handler_(typed);
    if (typed.isNull()) return true;
    if (typed == key->text().at(0)) return false;
    QKeyEvent changed(QEvent::KeyPress, 0, key->modifiers(), QString(typed));
    QCoreApplication::sendEvent(watched, &changed);
    return true;
  }

 private:
  std::function<void(QChar&)> handler_;
};

}  // namespace

TElInputDialog::TElInputDialog(QObject* owner) : QObject(owner) {}

void TElInputDialog::ValidateInput(QLineEdit* edit, QPushButton* ok) {
  bool accept = true;
  QString text = edit->text();
  if (OnValidateInput) OnValidateInput(this, text, accept);
  ok->setEnabled(accept);
  // setText emits textChanged and so runs this check again with the new text; that round ends once
  // the handler leaves the text as it is. The caret is kept but clamped: at 10 in a text cut to 6,
  // it goes to 6.
  if (text != edit->text()) {
    const int caret = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(std::min(caret, int(text.size())));
  }
}

void TElInputDialog::DoEditorKeyPress(QChar& key) {
  if (OnEditorKeyPress) OnEditorKeyPress(this, key);
}

bool TElInputDialog::Execute() {
  TVQForm form(nullptr);
  form.setObjectName(QStringLiteral("ElInputDialogForm"));
  if (!ParentFont && font_) form.setFont(*font_);
  form.SetCaption(Caption);
  form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const QFontMetrics metrics(form.font());
  const int cx = metrics.averageCharWidth();
  const int cy = metrics.height();

  auto* prompt = new HtmlLabel(&form);
  prompt->setObjectName(QStringLiteral("lblPrompt"));
  prompt->setFont(form.font());
  prompt->SetWordWrap(false);
  prompt->SetHtml(IsHTML ? Prompt : Prompt.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
  connect(prompt, &HtmlLabel::linkActivated, this, [this](const QString& link) {
    if (OnLinkClick) OnLinkClick(this, link);
  });
  const QSize promptSize = prompt->sizeHint();
  prompt->setGeometry(MulDiv(8, cx, 4), MulDiv(4, cy, 8), promptSize.width(), promptSize.height());

  auto* edit = new QLineEdit(&form);
  edit->setObjectName(QStringLiteral("edtValue"));
  edit->setMaxLength(255);
  if (!PasswordChar.isEmpty()) edit->setEchoMode(QLineEdit::Password);
  edit->setText(Value);
  edit->setCursorPosition(int(Value.size()));
  const int editWidth = std::max(MulDiv(164, cx, 4), promptSize.width());
  edit->setGeometry(prompt->x(), MulDiv(8, cy, 8) + promptSize.height(), editWidth, edit->sizeHint().height());
  edit->installEventFilter(new KeyPressFilter(edit, [this](QChar& key) { DoEditorKeyPress(key); }));

  const int clientWidth = std::max(MulDiv(180, cx, 4), MulDiv(16, cx, 4) + promptSize.width());
  const int buttonWidth = MulDiv(50, cx, 4);
  const int buttonHeight = std::max(MulDiv(16, cy, 8), QPushButton().sizeHint().height());
  const int gap = MulDiv(4, cx, 4);
  const int buttonTop = MulDiv(12, cy, 8) + promptSize.height() + edit->height();
  auto* ok = new QPushButton(OkCaption, &form);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // The two buttons sit centred as a pair with gap between them: with clientWidth 300, buttonWidth
  // 80 and gap 8, OK spans 66 to 146 and Cancel 154 to 234.
  ok->setGeometry((clientWidth - gap - 2 * buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
  auto* cancel = new QPushButton(CancelCaption, &form);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setAutoDefault(false);
  cancel->setGeometry((clientWidth + gap + 2 * buttonWidth) / 2 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  connect(ok, &QPushButton::clicked, &form, [&form] { form.done(1); });
  connect(cancel, &QPushButton::clicked, &form, [&form] { form.done(2); });
  connect(edit, &QLineEdit::textChanged, this, [this, edit, ok] { ValidateInput(edit, ok); });

  form.setFixedSize(clientWidth, std::max(MulDiv(44, cy, 8) + promptSize.height(), buttonTop + buttonHeight + MulDiv(4, cy, 8)));
  // Other positions leave placement to the toolkit.
  if (Position == poScreenCenter || Position == poDesktopCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    }
  }
  edit->setFocus();
  // The edit's text was set before any button existed, so this first call sets OK for the initial
  // Value.
  ValidateInput(edit, ok);
  // Only result 1, which OK gives, writes Value back; Cancel ends the form with 2.
  if (form.ShowModal() != 1) return false;
  Value = edit->text();
  return true;
}
