#pragma once
// The application as the code below it sees it: one object that holds what a lower layer needs
// of the program around it -- the dialogs, the application's title and translation, the clock,
// the service manager, how a file another process holds is waited for, the fail log, the
// desktop's opener of documents, the screen and the command line.
//
// One object, because each of these used to have a setter of its own, and every test saved and
// restored each by hand. The program's main() makes one context; its start-up steps put the user
// interface's services in, and its end runs the shut-down steps, the last started first. A test
// replaces what it needs through one ContextOverride, which puts everything back when it goes.
//
// A current context rather than a parameter, because the callers are the system's routines (a
// message box from a file routine, a pause in the configuration file), whose signatures are
// fixed and which run deep below code that knows nothing of an application. Classes of the upper
// layers that the program makes (the database object, the installer's steps) take the context
// where they are made.
//
// Non-interactive defaults, because a program or a test without a user interface must never
// block on a question nobody can answer: until the user interface puts its services in, a
// question is answered with its default and logged, a locked file is waited for without a
// dialog, and an exception nobody handled is only shown. The unattended installation runs the
// same code with these defaults.
//
// The service manager is systemd's in every context the program makes; the fake one is only
// ever chosen by a test (the test programs' main gives every test one), so no test reaches the
// machine's services and no run of the program reaches a fake.
//
// The interfaces are declared here, low enough for every layer, and implemented above, by the
// user interface and the fail log's unit; the dialog service and the application services have
// headers of their own. There is no progress among the services: a progress bar belongs to the
// operation that drives it and is handed to it (IProgressControl), and the one progress shown
// for the whole application, in its title while it is minimised, goes through the application
// services.
//
// Threads: services are read from any thread. They are put in and replaced while no other
// thread uses them: at start-up, at shut-down, and by a test around the code it tests.

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/LoginDialogService.h"
#include "platform/MonotonicClock.h"
#include "platform/ServiceControl.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The wait dialog of a file another process holds, as the open routine drives it.
class IVQTimeoutDialog {
 public:
  virtual ~IVQTimeoutDialog() = default;
  // Shows the dialog with the title; after timeoutMs milliseconds (0: never) Poll asks to end.
  virtual void Start(const QString& title, int timeoutMs) = 0;
  virtual void SetMessage(const QString& message) = 0;
  // Keeps the dialog alive; true when the user chose to end the program or the time is up.
  virtual bool Poll() = 0;
  // Whether the user chose to go on waiting.
  virtual bool ContinueRequested() const = 0;
};

// What the application does while a file it opens is held by another process
// (foundation/system/_4FileOpenWithTimeOut.h).
class ILockedFileWait {
 public:
  virtual ~ILockedFileWait() = default;
  // The wait dialog; nullptr where nobody could answer it (the open then raises its exception).
  virtual std::unique_ptr<IVQTimeoutDialog> CreateDialog() = 0;
  // Runs after every pause of the wait, so that the application's windows repaint meanwhile.
  virtual void KeepAlive() {}
  // Ends the program at once with the exit code, when the user gave up waiting; std::_Exit.
  // When it returns (a test's), the open raises EAbort.
  virtual void EndProgram(int exitCode);
};

// Where an exception goes that no code of the system handled: the program's fail log.
class IFailLog {
 public:
  virtual ~IFailLog() = default;
  // Records the exception and shows it; never raises.
  virtual void HandleException(const std::exception& e) = 0;
};

// Opens a document, folder or link with the program the desktop associates with it.
class IDocumentOpener {
 public:
  virtual ~IDocumentOpener() = default;
  // True when the target was handed on.
  virtual bool Open(const QString& target) = 0;
};

// The facts of the screen that forms are laid out for.
class IScreenMetrics {
 public:
  virtual ~IScreenMetrics() = default;
  // Logical pixels per inch, as forms scale by them.
  virtual int PixelsPerInch() const = 0;
  // Bits per pixel.
  virtual int ColorDepth() const = 0;
};

// Services to put into a context. A member left empty keeps the service in force; a member set
// to nullptr gives the default back (for the screen, the fail log and the command line: none).
struct ContextServices {
  std::optional<IDialogService*> dialogs = std::nullopt;
  std::optional<IApplicationServices*> application = std::nullopt;
  std::optional<platform::MonotonicClock*> clock = std::nullopt;
  std::optional<platform::ServiceControl*> serviceManager = std::nullopt;
  std::optional<ILockedFileWait*> lockedFileWait = std::nullopt;
  std::optional<IFailLog*> failLog = std::nullopt;
  std::optional<IDocumentOpener*> documentOpener = std::nullopt;
  std::optional<const IScreenMetrics*> screen = std::nullopt;
  std::optional<const QStringList*> programArguments = std::nullopt;
  std::optional<ILoginDialogService*> loginDialogs = std::nullopt;
};

class ApplicationContext {
 public:
  // A context with the non-interactive services; it is the current one until it ends (or
  // another is made), and the one before is current again after it.
  ApplicationContext();
  // Runs the shut-down steps, the last added first, then gives back the services and frees what
  // the context owns, the last taken first. An exception of a step goes to the fail log (or, without
  // one, to standard error) and the other steps still run.
  ~ApplicationContext();
  ApplicationContext(const ApplicationContext&) = delete;
  ApplicationContext& operator=(const ApplicationContext&) = delete;

  // ---- The services in force ----
  IDialogService& Dialogs() const;
  // The database drivers' login dialog.
  ILoginDialogService& LoginDialogs() const;
  IApplicationServices& Application() const;
  platform::MonotonicClock& Clock() const;
  platform::ServiceControl& ServiceManager() const;
  ILockedFileWait& LockedFileWait() const;
  IDocumentOpener& DocumentOpener() const;
  // nullptr: an exception nobody handled is only shown.
  IFailLog* FailLog() const;
  // nullptr: the real screen's facts, which only the user interface can ask.
  const IScreenMetrics* Screen() const;
  // The program's arguments, the program itself not included: the running application's, unless
  // a list was put in.
  QStringList ProgramArguments() const;

  // ---- Start-up and shut-down ----
  // Puts services in, until the context ends or they are replaced.
  void Provide(const ContextServices& services);
  // Takes the object over; it lives until the context ends, after every shut-down step.
  template <class T>
  T& Own(std::unique_ptr<T> object) {
    T& owned = *object;
    owned_.push_back(std::shared_ptr<T>(std::move(object)));
    return owned;
  }
  // Adds a step to run when the context ends.
  void AtShutdown(const QString& name, std::function<void()> step);
  // The names of the shut-down steps, in the order they will run.
  QStringList ShutdownSteps() const;

 private:
  friend class ContextOverride;
  friend const ApplicationContext& Context();
  struct ProcessDefault {};
  explicit ApplicationContext(ProcessDefault);
  // The current context (the process's default when no other was made).
  static ApplicationContext& Current();
  // Puts the services in; the ones they replaced, in the same members.
  ContextServices Exchange(const ContextServices& services);

  std::atomic<IDialogService*> dialogs_{nullptr};
  std::atomic<IApplicationServices*> application_{nullptr};
  std::atomic<platform::MonotonicClock*> clock_{nullptr};
  std::atomic<platform::ServiceControl*> serviceManager_{nullptr};
  std::atomic<ILockedFileWait*> lockedFileWait_{nullptr};
  std::atomic<IFailLog*> failLog_{nullptr};
  std::atomic<IDocumentOpener*> documentOpener_{nullptr};
  std::atomic<const IScreenMetrics*> screen_{nullptr};
  std::atomic<const QStringList*> programArguments_{nullptr};
  std::atomic<ILoginDialogService*> loginDialogs_{nullptr};

  std::vector<std::pair<QString, std::function<void()>>> shutdownSteps_;
  std::vector<std::shared_ptr<void>> owned_;
  ApplicationContext* previous_ = nullptr;
  bool registered_ = false;
};

// The current context: the one the program (or a test) made last, else the process's default,
// which has the non-interactive services.
const ApplicationContext& Context();

// Replaces services of the current context while it lives, and puts the replaced ones back when
// it goes; scopes nest, the inner one ending first. The objects given must outlive the scope:
//   platform::ManualClock clock;
//   ContextOverride scope({.clock = &clock});
class ContextOverride {
 public:
  explicit ContextOverride(const ContextServices& replacements);
  ~ContextOverride();
  ContextOverride(const ContextOverride&) = delete;
  ContextOverride& operator=(const ContextOverride&) = delete;

 private:
  ApplicationContext& context_;
  ContextServices replaced_;
};
