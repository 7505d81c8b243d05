#pragma once
// A dialog service for tests: records every request, answers what the test scripted, and never
// blocks. Unscripted questions get the request's default answer. The application context's
// dialog service for the lifetime of the object.

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/DialogService.h"

#include <QList>
#include <QString>

#include <optional>

namespace testsupport {

class ScriptedDialogService final : public IDialogService {
 public:
  ScriptedDialogService() = default;
  ScriptedDialogService(const ScriptedDialogService&) = delete;
  ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

  // Queues the modal result the next message box returns.
  void answerNextMessage(int modalResult) { messageAnswers_.append(modalResult); }
  // Queues the text the next input box returns; nullopt makes it a cancel.
  void answerNextInput(std::optional<QString> value) { inputAnswers_.append(std::move(value)); }
  // Queues the state the check box of the next message with one is left in.
  void answerNextVerification(bool checked) { verificationAnswers_.append(checked); }
  // Queues the file name the next file dialog returns; nullopt makes it a cancel.
  void answerNextFile(std::optional<QString> fileName) { fileAnswers_.append(std::move(fileName)); }

  const QList<DialogRequest>& messages() const { return messages_; }
  QStringList messageTexts() const;
  const QStringList& inputPrompts() const { return inputPrompts_; }
  const QList<FileDialogRequest>& fileRequests() const { return fileRequests_; }
  // Scripted answers no dialog has taken yet.
  int unusedAnswers() const {
    return int(messageAnswers_.size() + inputAnswers_.size() + verificationAnswers_.size() + fileAnswers_.size());
  }

  int ShowMessage(const DialogRequest& request) override;
  int ShowMessageVerify(const DialogRequest& request, bool& verificationChecked) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override;
  bool FileQuery(const FileDialogRequest& request, QString& fileName) override;

 private:
  QList<int> messageAnswers_;
  QList<std::optional<QString>> inputAnswers_;
  QList<bool> verificationAnswers_;
  QList<std::optional<QString>> fileAnswers_;
  QList<DialogRequest> messages_;
  QStringList inputPrompts_;
  QList<FileDialogRequest> fileRequests_;
  ContextOverride scope_{{.dialogs = this}};
};

}  // namespace testsupport
