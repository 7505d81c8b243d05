/*
 * Holds the current application context and hands out its services. Each accessor loads an atomic
 * slot and, when the slot is empty, falls back to a process-wide non-interactive default. Exchange
 * swaps any subset of the slots and returns what it displaced, which ContextOverride later puts
 * back. Making an ApplicationContext makes it current and remembers the one before. Its destructor
 * runs the shut-down steps newest first, empties every slot, frees the owned objects and restores
 * the previous context.
 */
#include "foundation/base/ApplicationContext.h"

#include "platform/ProcessLauncher.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// ---- The non-interactive services ----

class DefaultApplicationServices final : public IApplicationServices {
 public:
  QString Title() const override { return QCoreApplication::applicationName(); }
  void SetTitle(const QString& title) override { QCoreApplication::setApplicationName(title); }
  void SetTitleIfMinimized(const QString&) override {}  // nothing is minimised without windows
  QString Translate(const QString& text) const override {
    // Only the two-character marker is removed: "!!Abbrechen" gives "Abbrechen", and any other
    // text comes back as it is.
    return text.startsWith(QLatin1String("!!")) ? text.mid(2) : text;
  }
};

// Nobody could answer a wait dialog: the open gives up after its delay.
class WaitWithoutDialog final : public ILockedFileWait {
 public:
  std::unique_ptr<IVQTimeoutDialog> CreateDialog() override { return nullptr; }
};

// The desktop's own opener, where the system has one.
class XdgDocumentOpener final : public IDocumentOpener {
 public:
  bool Open(const QString& target) override {
    // Without the program on the search path there is nothing to start, so the open reports
    // failure; a true result only means the detached process was started, not that it opened
    // anything.
    const QString program = platform::resolveProgram(QStringLiteral("xdg-open"));
    if (program.isEmpty()) return false;
    platform::ProcessStart start;
    start.program = program;
    start.arguments = {target};
    return platform::startDetached(start).ok();
  }
};

// The defaults serve every context and hold no state a test could see, so one of each serves
// the process.
template <class Service, class Default>
Service& orDefault(Service* service) {
  // There is one static per pair of Service and Default, built on first use and shared by every
  // context whose slot is empty.
  static Default fallback;
  return service != nullptr ? *service : fallback;
}

std::atomic<ApplicationContext*> currentContext{nullptr};

template <class T>
void exchangeSlot(std::atomic<T*>& slot, const std::optional<T*>& replacement, std::optional<T*>& replaced) {
  // An empty optional leaves both the slot and the matching member of replaced untouched, so a
  // later Exchange of replaced restores only the slots that were actually changed.
  if (replacement) replaced = slot.exchange(*replacement);
}

}  // namespace

// ---- ILockedFileWait ----

void ILockedFileWait::EndProgram(int exitCode) { std::_Exit(exitCode); }

// ---- ApplicationContext ----

ApplicationContext::ApplicationContext() : previous_(currentContext.exchange(this)), registered_(true) {}

// Leaves previous_ and registered_ at their defaults, so this context never makes itself current
// and never hands back on its end.
ApplicationContext::ApplicationContext(ProcessDefault) {}

ApplicationContext::~ApplicationContext() {
  while (!shutdownSteps_.empty()) {
    // Steps are taken from the back, the last added first, and each is removed before it runs, so
    // a step that throws is not run again.
    const auto [name, step] = std::move(shutdownSteps_.back());
    shutdownSteps_.pop_back();
    try {
      step();
    } catch (const std::exception& e) {
      // Without a fail log in the context, the step's name and the message go to standard error.
      if (IFailLog* log = FailLog())
        log->HandleException(e);
      else
        std::fprintf(stderr, "Shut-down step %s: %s\n", qPrintable(name), e.what());
    } catch (...) {
      std::fprintf(stderr, "Shut-down step %s failed\n", qPrintable(name));
    }
  }
  // Nothing may reach an object after it is freed: the defaults come back first.
  Exchange({.dialogs = nullptr,
            .application = nullptr,
            .clock = nullptr,
            .serviceManager = nullptr,
            .lockedFileWait = nullptr,
            .failLog = nullptr,
            .documentOpener = nullptr,
            .screen = nullptr,
            .programArguments = nullptr,
            .loginDialogs = nullptr});
  while (!owned_.empty()) owned_.pop_back();
  // Only a context that made itself current hands back; the compare-exchange changes nothing when
  // another context is current at this point.
  if (registered_) {
    ApplicationContext* self = this;
    currentContext.compare_exchange_strong(self, previous_);
  }
}

ApplicationContext& ApplicationContext::Current() {
  // The fallback context is built on first use and is never registered, so its construction and
  // its end leave currentContext alone.
  static ApplicationContext processDefault{ProcessDefault{}};
  ApplicationContext* current = currentContext.load();
  return current != nullptr ? *current : processDefault;
}

const ApplicationContext& Context() { return ApplicationContext::Current(); }

IDialogService& ApplicationContext::Dialogs() const {
  return orDefault<IDialogService, TNonInteractiveDialogService>(dialogs_.load());
}

IApplicationServices& ApplicationContext::Application() const {
  return orDefault<IApplicationServices, DefaultApplicationServices>(application_.load());
}

platform::MonotonicClock& ApplicationContext::Clock() const {
  return orDefault<platform::MonotonicClock, platform::SteadyClock>(clock_.load());
}

platform::ServiceControl& ApplicationContext::ServiceManager() const {
  return orDefault<platform::ServiceControl, platform::SystemdServiceControl>(serviceManager_.load());
}

ILoginDialogService& ApplicationContext::LoginDialogs() const {
  return orDefault<ILoginDialogService, TNonInteractiveLoginDialogService>(loginDialogs_.load());
}

ILockedFileWait& ApplicationContext::LockedFileWait() const {
  return orDefault<ILockedFileWait, WaitWithoutDialog>(lockedFileWait_.load());
}

IDocumentOpener& ApplicationContext::DocumentOpener() const {
  return orDefault<IDocumentOpener, XdgDocumentOpener>(documentOpener_.load());
}

IFailLog* ApplicationContext::FailLog() const { return failLog_.load(); }

const IScreenMetrics* ApplicationContext::Screen() const { return screen_.load(); }

QStringList ApplicationContext::ProgramArguments() const {
  if (const QStringList* arguments = programArguments_.load()) return *arguments;
  if (QCoreApplication::instance() == nullptr) return {};
  // Element 0 of the application's arguments is the program itself, so it is dropped.
  return QCoreApplication::arguments().mid(1);
}

void ApplicationContext::Provide(const ContextServices& services) { Exchange(services); }

ContextServices ApplicationContext::Exchange(const ContextServices& services) {
  ContextServices replaced;
  exchangeSlot(dialogs_, services.dialogs, replaced.dialogs);
  exchangeSlot(application_, services.application, replaced.application);
  exchangeSlot(clock_, services.clock, replaced.clock);
  exchangeSlot(serviceManager_, services.serviceManager, replaced.serviceManager);
  exchangeSlot(lockedFileWait_, services.lockedFileWait, replaced.lockedFileWait);
  exchangeSlot(failLog_, services.failLog, replaced.failLog);
  exchangeSlot(documentOpener_, services.documentOpener, replaced.documentOpener);
  exchangeSlot(screen_, services.screen, replaced.screen);
  exchangeSlot(programArguments_, services.programArguments, replaced.programArguments);
  exchangeSlot(loginDialogs_, services.loginDialogs, replaced.loginDialogs);
  return replaced;
}

void ApplicationContext::AtShutdown(const QString& name, std::function<void()> step) {
  shutdownSteps_.emplace_back(name, std::move(step));
}

QStringList ApplicationContext::ShutdownSteps() const {
  QStringList names;
  // The list is reversed because the destructor takes the steps from the back.
  for (auto it = shutdownSteps_.rbegin(); it != shutdownSteps_.rend(); ++it) names << it->first;
  return names;
}

// ---- The shorthands of the two services nearly every layer uses ----

IDialogService& DialogService() { return Context().Dialogs(); }

IApplicationServices& ApplicationServices() { return Context().Application(); }

// ---- ContextOverride ----

ContextOverride::ContextOverride(const ContextServices& replacements)
    : context_(ApplicationContext::Current()), replaced_(context_.Exchange(replacements)) {}

// Gives back exactly what the constructor displaced, so nested overrides restore the earlier state
// only when the inner one ends first.
ContextOverride::~ContextOverride() { context_.Exchange(replaced_); }
