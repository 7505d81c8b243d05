#include "foundation/system/VQExceptions.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <memory>

namespace {

// The handler in force; exceptions reach it on the application's thread only.
std::atomic<TExceptionHandler*> currentHandler{nullptr};

// The program's handler, from its start-up to its end.
std::unique_ptr<TExceptionHandler>& programHandler() {
  static std::unique_ptr<TExceptionHandler> handler;
  return handler;
}

QString failLogEntry(const std::exception& e, const QString& message) {
  QStringList lines{FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), QDateTime::currentDateTime()), QString(),
                    message, QString()};
  if (const auto* own = dynamic_cast<const Exception*>(&e)) lines << own->StackTrace();
  lines << QString() << QStringLiteral("---");
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

QString FailLogFileName() {
  const QString folder = GetPersonalDataDir(GetPersonalFolder(), false);
  return IncludeTrailingBackslashW(folder) + QString::fromUtf16(kFailLogName);
}

void WriteFailLog(const std::exception& e) {
  const QString message = ExceptionMessageW(e);
  if (message.isEmpty()) return;
  try {
    AppendToLogFile(FailLogFileName(), failLogEntry(e, message), true, kFailLogSizeCap, true);
  } catch (...) {
    // A log that cannot be written (no documents folder, held by another process) loses this
    // entry; the user still sees the exception.
  }
  ApplicationShowException(e);
}

TExceptionHandler::TExceptionHandler() : previous_(currentHandler.exchange(this)) {}

TExceptionHandler::~TExceptionHandler() {
  TExceptionHandler* self = this;
  currentHandler.compare_exchange_strong(self, previous_);
}

void ApplicationHandleException(const std::exception& e) {
  try {
    if (TExceptionHandler* handler = currentHandler.load())
      handler->HandleException(e);
    else
      ApplicationShowException(e);
  } catch (...) {
    // The handling of an exception must not raise another one into the event loop.
  }
}

void ApplicationShowException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e) != nullptr) return;
  const QString message = ExceptionMessageW(e);
  if (message.isEmpty()) return;
  DialogRequest request;
  request.type = mtError;
  request.caption = ApplicationServices().Title();
  request.text = message;
  request.buttons = {mrOk};
  DialogService().ShowMessage(request);
}

void ApplicationHandleForeignException() {
  ApplicationHandleException(Exception(QStringLiteral("Unknown exception")));
}

void InitializeVQExceptions() {
  if (!programHandler()) programHandler() = std::make_unique<TExceptionHandler>();
}

void FinalizeVQExceptions() { programHandler().reset(); }
