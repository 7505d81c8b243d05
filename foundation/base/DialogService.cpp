/*
 * Logs each dialog to a sink instead of showing it and answers with what the request chose in
 * advance, so callers go on without waiting for anyone.
 */
#include "foundation/base/DialogService.h"

#include <cstdio>

namespace {

// UTF-8 with a trailing newline, one line per call.
void writeToStandardError(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
}

}  // namespace

// An explicit default button wins; otherwise the first listed button, and mrOk when the list is
// empty.
int DefaultAnswer(const DialogRequest& request) {
  if (request.defaultButton != mrNone) return request.defaultButton;
  return request.buttons.isEmpty() ? int(mrOk) : request.buttons.first();
}

TNonInteractiveDialogService::TNonInteractiveDialogService(LogSink sink)
    : sink_(sink ? std::move(sink) : LogSink(writeToStandardError)) {}

int TNonInteractiveDialogService::ShowMessage(const DialogRequest& request) {
  // Written as "caption: text", or the text alone without a caption; details follow on the next
  // line.
  QString line = request.caption.isEmpty() ? request.text : request.caption + QStringLiteral(": ") + request.text;
  if (!request.details.isEmpty()) line += QStringLiteral("\n") + request.details;
  sink_(line);
  return DefaultAnswer(request);
}

// value is left as the caller passed it.
bool TNonInteractiveDialogService::InputQuery(const QString& caption, const QString& prompt, QString&, bool) {
  sink_(caption.isEmpty() ? prompt : caption + QStringLiteral(": ") + prompt);
  return false;  // nobody can type an answer
}

bool TNonInteractiveDialogService::FileQuery(const FileDialogRequest& request, QString&) {
  sink_(request.title.isEmpty() ? request.filter : request.title);
  return false;  // nobody can choose a file
}
