#include "tests/support/ScriptedDialogService.h"

namespace testsupport {

ScriptedDialogService::ScriptedDialogService() : previous_(SetDialogService(this)) {}

ScriptedDialogService::~ScriptedDialogService() { SetDialogService(previous_); }

QStringList ScriptedDialogService::messageTexts() const {
  QStringList texts;
  for (const DialogRequest& request : messages_) texts << request.text;
  return texts;
}

int ScriptedDialogService::ShowMessage(const DialogRequest& request) {
  messages_.append(request);
  return messageAnswers_.isEmpty() ? DefaultAnswer(request) : messageAnswers_.takeFirst();
}

bool ScriptedDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value, bool) {
  inputPrompts_.append(caption.isEmpty() ? prompt : caption + QStringLiteral(": ") + prompt);
  if (inputAnswers_.isEmpty()) return false;
  const std::optional<QString> answer = inputAnswers_.takeFirst();
  if (!answer) return false;
  value = *answer;
  return true;
}

}  // namespace testsupport
