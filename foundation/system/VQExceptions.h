#pragma once
// The fail log and the application's handling of exceptions that no code of the system handles.
//
// An exception that reaches the event loop (or leaves main) is appended, with the call stack
// recorded when it was raised, to the fail log "ZMBFail.log" in the user's documents folder, and
// then shown -- unless it is an EAbort, which is logged but never shown. An exception without a
// message is neither logged nor shown.
//
// The fail log is UTF-16 little endian with the mark FF FE, lines ending with CR LF. One entry:
//   yyyy-mm-dd hh:nn:ss
//   ---------------------------------------- (40 dashes)
//   dd.mm.yyyy hh:nn
//   (empty)
//   the message, in full (line breaks inside it stay)
//   (empty)
//   the call stack, one frame a line (none for exceptions that do not record one)
//   (empty)
//   ---
//   (empty)
// A log above 1,048,576 bytes moves to "ZMBFail_2.log" (replacing an older one) before the next
// entry, so at most two files exist.

#include "foundation/base/ApplicationContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

#include <exception>

inline constexpr const char16_t* kFailLogName = u"ZMBFail.log";
inline constexpr qint32 kFailLogSizeCap = 1024 * 1024;

// The fail log's full name in the user's documents folder.
QString FailLogFileName();
// Appends the exception to the fail log and shows it (see above). Failures to write the log are
// swallowed: the exception is still shown.
void WriteFailLog(const std::exception& e);

// The handler of the application's unhandled exceptions: while it is the fail log of the
// application context, every exception that reaches the application's exception handling goes
// to WriteFailLog. The program's context holds one for its whole run (InitializeVQExceptions).
class TExceptionHandler final : public IFailLog {
 public:
  void HandleException(const std::exception& e) override { WriteFailLog(e); }
};

// The application's handling of an exception nothing else handled: the context's fail log, or,
// without one, the standard display (ApplicationShowException). Never raises.
void ApplicationHandleException(const std::exception& e);
// The standard display of an exception: its message in an error box of the dialog service.
// EAbort and an empty message show nothing.
void ApplicationShowException(const std::exception& e);

// ApplicationHandleException for something thrown that is no std::exception.
void ApplicationHandleForeignException();

// Runs deliver() and hands whatever it throws to the application's exception handling; the
// result of deliver(), or false when it threw.
template <class Deliver>
bool DeliverHandlingExceptions(Deliver&& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    ApplicationHandleException(e);
  } catch (...) {
    ApplicationHandleForeignException();
  }
  return false;
}

// An application object (QCoreApplication, QApplication ...) whose event delivery hands every
// exception an event handler lets escape to the application's exception handling, so that none
// unwinds through the event loop.
template <class Base>
class TExceptionHandlingApplication : public Base {
 public:
  using Base::Base;
  bool notify(QObject* receiver, QEvent* event) override {
    return DeliverHandlingExceptions([&] { return Base::notify(receiver, event); });
  }
};

// Start-up step of this unit: gives the context the program's exception handler, which the
// context frees when it ends.
void InitializeVQExceptions(ApplicationContext& context);
