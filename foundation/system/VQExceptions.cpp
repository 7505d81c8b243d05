#include "foundation/system/VQExceptions.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "platform/FolderWrites.h"
#include "platform/PathConvention.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace {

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
    // The log is appended to by name: in a home another user may change (a run of root in the home
    // of the user who started it) a link of theirs could lead the entry anywhere.
    const QString file = FailLogFileName();
    if (!platform::othersMayRedirect(WideExtractFileDir(platform::toFileSystemPath(file))))
      AppendToLogFile(file, failLogEntry(e, message), true, kFailLogSizeCap, true);
  } catch (...) {
    // A log that cannot be written (no documents folder, held by another process) loses this
    // entry; the user still sees the exception.
  }
  ApplicationShowException(e);
}

void ApplicationHandleException(const std::exception& e) {
  try {
    if (IFailLog* log = Context().FailLog())
      log->HandleException(e);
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

void InitializeVQExceptions(ApplicationContext& context) {
  context.Provide({.failLog = &context.Own(std::make_unique<TExceptionHandler>())});
}
