/*
 * Replays a test's script for the dialog service: each call records its request first, then takes
 * the front of its own answer queue, or falls back to a default answer or a cancel when that queue
 * is empty. ShowMessageVerify ends in ShowMessage, so it uses a message answer as well.
 */
#include "tests/support/ScriptedDialogService.h"

namespace testsupport {

QStringList ScriptedDialogService::messageTexts() const {
  QStringList texts;
  for (const DialogRequest& request : messages_) texts << request.text;
  return texts;
}

int ScriptedDialogService::ShowMessage(const DialogRequest& request) {
  messages_.append(request);
  return messageAnswers_.isEmpty() ? DefaultAnswer(request) : messageAnswers_.takeFirst();
}

int ScriptedDialogService::ShowMessageVerify(const DialogRequest& request, bool& verificationChecked) {
  verificationChecked = request.verificationChecked;
  // Without check-box text the queued state is left for a later message that has one.
  if (!request.verificationText.isEmpty() && !verificationAnswers_.isEmpty())
    verificationChecked = verificationAnswers_.takeFirst();
  return ShowMessage(request);
}

bool ScriptedDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value, bool) {
  inputPrompts_.append(caption.isEmpty() ? prompt : caption + QStringLiteral(": ") + prompt);
  if (inputAnswers_.isEmpty()) return false;
  const std::optional<QString> answer = inputAnswers_.takeFirst();
  // A queued nullopt cancels like an empty queue, leaving value unchanged.
  if (!answer) return false;
  value = *answer;
  return true;
}

bool ScriptedDialogService::FileQuery(const FileDialogRequest& request, QString& fileName) {
  fileRequests_.append(request);
  if (fileAnswers_.isEmpty()) return false;
  const std::optional<QString> answer = fileAnswers_.takeFirst();
  if (!answer) return false;
  fileName = *answer;
  return true;
}

}  // namespace testsupport
