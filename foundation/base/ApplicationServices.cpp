/*
 * Provides the default Terminate and the event pump that long loops call on the application's
 * thread; a file-wide flag keeps the pump from re-entering itself.
 */
#include "foundation/base/ApplicationServices.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Only the application's thread pumps, so one flag for the process is enough.
bool pumping = false;

}  // namespace

void IApplicationServices::Terminate() {
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

void ProcessMessages() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() != application->thread() || pumping) return;
  // The guard clears the flag on every exit, including an exception thrown by an event handler.
  struct Guard {
    Guard() { pumping = true; }
    ~Guard() { pumping = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  } guard;
  QCoreApplication::processEvents();
}

void ProcessMessagesAndWait(int milliseconds) {
  ProcessMessages();
  // The sleep happens even when the pump did nothing.
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}
