#pragma once
// The input box: a prompt, one line to type and OK and Cancel. A validation handler may change
// the text as it is typed and decides whether OK is enabled.

#include "foundation/base/Classes.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

using TElValidateInputEvent = std::function<void(QObject* sender, QString& text, bool& accept)>;
using TKeyPressEvent = std::function<void(QObject* sender, QChar& key)>;
using TElLinkClickEvent = std::function<void(QObject* sender, const QString& link)>;

class TElInputDialog : public QObject {
  Q_OBJECT
 public:
  explicit TElInputDialog(QObject* owner = nullptr);

  QString Prompt;
  QString Caption;
  bool IsHTML = false;
  TPosition Position = poScreenCenter;
  QString Value;
  bool UseXPThemes = true;
  // Not empty: the text is hidden as it is typed.
  QString PasswordChar;
  TElValidateInputEvent OnValidateInput;
  TKeyPressEvent OnEditorKeyPress;
  TElLinkClickEvent OnLinkClick;
  // The captions of the two buttons; the dialog service gives translated ones.
  QString OkCaption = QStringLiteral("OK");
  QString CancelCaption = QStringLiteral("Cancel");

  // The font of the box; the font of the application while ParentFont is true.
  QFont Font() const { return font_.value_or(QFont()); }
  void SetFont(const QFont& font) {
    font_ = font;
    ParentFont = false;
  }
  bool ParentFont = true;

  // Shows the box modally; true, with Value set to the text typed, when OK closed it.
  bool Execute();

 protected:
  // Runs OnValidateInput over the edit's text: OK is enabled exactly when it accepts; a text the
  // handler changed replaces the edit's, the caret staying where it was.
  virtual void ValidateInput(QLineEdit* edit, QPushButton* ok);
  virtual void DoEditorKeyPress(QChar& key);

 private:
  std::optional<QFont> font_;
};
