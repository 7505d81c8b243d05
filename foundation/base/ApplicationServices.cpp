#include "foundation/base/ApplicationServices.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

class DefaultServices final : public IApplicationServices {
 public:
  QString Title() const override { return QCoreApplication::applicationName(); }
  void SetTitle(const QString& title) override { QCoreApplication::setApplicationName(title); }
  void SetTitleIfMinimized(const QString&) override {}  // nothing is minimised without windows
  QString Translate(const QString& text) const override {
    return text.startsWith(QLatin1String("!!")) ? text.mid(2) : text;
  }
};

DefaultServices& defaultServices() {
  static DefaultServices services;
  return services;
}

std::atomic<IApplicationServices*> installedServices{nullptr};

// Only the application's thread pumps, so one flag for the process is enough.
bool pumping = false;

}  // namespace

IApplicationServices& ApplicationServices() {
  IApplicationServices* services = installedServices.load();
  return services != nullptr ? *services : defaultServices();
}

IApplicationServices* SetApplicationServices(IApplicationServices* services) {
  return installedServices.exchange(services);
}

void ProcessMessages() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() != application->thread() || pumping) return;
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
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}
