#pragma once
// Services: what the Windows service manager does, done by systemd.
//
// A Windows service is a systemd unit "<name>.service". Service names compare without regard to
// case, as on Windows; the implementation finds the unit whose name matches. States are given in
// the Windows numbering (stopped 1, start pending 2, stop pending 3, running 4, ...), so the
// system's waiting rules keep working: systemd's "activating" is start pending, "deactivating"
// stop pending, "active" running, and "inactive" and "failed" are stopped. A start job that waits
// in systemd's queue (for network-online.target, say) leaves the unit inactive until it runs: a
// stopped unit with a queued start job is start pending, a running one with a queued stop job
// stop pending, so that a wait for the service goes on while systemd holds its job.
//
// SystemdServiceControl runs systemctl with an argument vector; the program always uses it.
// FakeServiceControl keeps services in memory with scripted behaviour, for tests, which choose it
// themselves so that no test starts or stops the machine's real services.
//
// A failure is an Error whose text is the service manager's own message: NotFound for a service
// that is not installed, WrongState for a start of a running (a stop of a stopped) service,
// Unreachable when the manager cannot be asked, Refused when it refuses a request.

#include "platform/Error.h"
#include "platform/ProcessLauncher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace platform {

enum ServiceState : quint32 {
  kServiceStopped = 1,
  kServiceStartPending = 2,
  kServiceStopPending = 3,
  kServiceRunning = 4,
  kServiceContinuePending = 5,
  kServicePausePending = 6,
  kServicePaused = 7,
};

// Whether a state is one of the passing "pending" states.
bool isPendingServiceState(quint32 state);

struct ServiceStatus {
  quint32 state = 0;
  // Rises while a pending operation makes progress.
  quint32 checkPoint = 0;
  // How long the next step of a pending operation may take, in milliseconds.
  quint32 waitHintMs = 0;
};

struct ServiceEntry {
  QString name;
  QString displayName;
};

// What CreateService is told: the service's names and the program it runs.
struct ServiceDefinition {
  QString name;
  QString displayName;
  // An absolute path; run with the arguments as given, never through a shell.
  QString program;
  QStringList arguments;
  // The folder the program starts in; none when empty.
  QString workingDirectory;
  // Started with the machine (AUTO_START), else only when asked (DEMAND_START).
  bool autoStart = true;
  // The system user the service runs as, with the group of its name (ServiceUser.h); install
  // makes it when missing and refuses a service without one: no service runs as root.
  QString user;
  // The only folders the service may write, made when missing; install gives them, with all
  // they hold, to the user. Everything else of the system it may at most read.
  QStringList writablePaths;
};

// The unit file of a service installed by this system: "<name>.service" in the administrator's
// unit folder /etc/systemd/system below the system root.
QString serviceUnitFile(const QString& name);
// The unit file's text for the definition. Every word of the command line is quoted and escaped,
// so blanks, quotes, "%" and "$" in paths reach the program as they are. It runs as the
// definition's user, in the service's sandbox (serviceSandbox).
QByteArray serviceUnitText(const ServiceDefinition& service);

// Where the settings of a sandbox go: into a unit file, where "%" starts a specifier, or onto a
// transient unit, whose properties know none.
enum class UnitSettingsFor { UnitFile, TransientUnit };
// The settings, each "Name=value", that a service's program runs with: a UTF-8 locale, so that it
// reads every path whatever locale the service manager passes, and the service's sandbox: no
// capabilities, no new privileges, the system (/run too) read-only but for the
// writable paths, no home folders (read-only where the service's own files lie in one), a private
// /tmp and /dev, no other process in sight, Internet and local sockets only, and the system calls
// of a service. The service's unit file and every transient unit that does other work as the
// service's user (runAsTransientService) take them from here, so that whatever runs as that user
// can do no more than the service itself.
QStringList serviceSandbox(const ServiceDefinition& service, UnitSettingsFor form);

// Whether a service manager runs the machine below the system root (systemd's runtime folder is
// there). Without one no service runs, and no transient unit can.
bool serviceManagerRuns();

// Runs the definition's program with its arguments, as the definition's user and its group in
// the service's sandbox (serviceSandbox) with the definition's writable paths, as the transient
// service unitName ("<name>.service") of the service manager; the manager ends it at the run's
// run limit as well. Started as a worker (runWorker) through systemd-run, which waits for its end
// and hands the unit its standard handles: /dev/null and the worker's pipes, whose lines go to the
// run's functions, and the run's limits end the wait. Whatever ends the wait, nothing of the unit
// outlives the call: it is stopped, with every process in it, and forgotten. How it ended (the
// exit code 1 when the unit failed otherwise: not started, ended by the manager), or why it
// cannot be started (systemd-run is missing, or the system bus, through which systemd-run waits,
// does not run). The manager starts the program by its path: it must be one nobody but root may
// change.
Result<WorkerEnd> runAsTransientService(const ServiceDefinition& service, const QString& unitName, const WorkerRun& run);
// The WorkingDirectory of the service's unit file as serviceUnitText wrote it; empty when the
// file or the setting is missing. It tells which installation a service belongs to.
QString serviceWorkingDirectory(const QString& name);

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // The installed services.
  virtual Result<QList<ServiceEntry>> services() = 0;
  // Succeeds when a service of that name (any letter case) is installed.
  virtual Error openService(const QString& name) = 0;
  // The service's status.
  virtual Result<ServiceStatus> queryStatus(const QString& name) = 0;
  // Asks the service to start (stop); refused also when it already runs (is already stopped),
  // as the Windows service manager does.
  virtual Error start(const QString& name) = 0;
  virtual Error stop(const QString& name) = 0;
  // Removes the service's registration; its user stays (ServiceUser.h).
  virtual Error remove(const QString& name) = 0;
  // Installs a new service: makes its user (makeSystemUser) and gives it the writable paths,
  // writes its unit file (serviceUnitFile) and registers it, enabled when it starts with the
  // machine; refused when a service of that name is installed already or has no user.
  virtual Error install(const ServiceDefinition& service) = 0;
};

class SystemdServiceControl final : public ServiceControl {
 public:
  // systemctl as found in PATH unless a program is given (tests pass a script).
  explicit SystemdServiceControl(QString systemctl = QString());
  Result<QList<ServiceEntry>> services() override;
  Error openService(const QString& name) override;
  Result<ServiceStatus> queryStatus(const QString& name) override;
  Error start(const QString& name) override;
  Error stop(const QString& name) override;
  Error remove(const QString& name) override;
  Error install(const ServiceDefinition& service) override;

 private:
  struct Run {
    bool ran = false;
    int exitCode = -1;
    QString output;
    QString errorText;
  };
  Run run(const QStringList& arguments) const;
  // The unit of the installed service the name means.
  Result<QString> unitOf(const QString& name);
  // Asks a stopped service to start, or a running one to stop.
  Error request(const QString& name, bool starting);
  QString systemctl_;
  quint32 pendingQueries_ = 0;
};

class FakeServiceControl final : public ServiceControl {
 public:
  // How a service answers a start or a stop.
  struct Behaviour {
    // Status queries for which the pending state lasts; -1: it never ends.
    int pendingQueries = 0;
    // Whether the check point rises with each query while pending.
    bool checkPointMoves = true;
    quint32 waitHintMs = 1000;
    // When not empty, the request is refused with this text.
    QString failure;
  };
  struct Service {
    QString name;
    QString displayName;
    quint32 state = kServiceStopped;
    Behaviour onStart;
    Behaviour onStop;
  };

  void addService(const Service& service);
  // The service as it stands now; nullopt when none of that name is installed.
  std::optional<Service> service(const QString& name) const;
  // Makes the service manager unreachable (every call fails).
  void setReachable(bool reachable) { reachable_ = reachable; }

  Result<QList<ServiceEntry>> services() override;
  Error openService(const QString& name) override;
  Result<ServiceStatus> queryStatus(const QString& name) override;
  Error start(const QString& name) override;
  Error stop(const QString& name) override;
  // Removes the entry and, as the real manager does, the unit file an install wrote.
  Error remove(const QString& name) override;
  // Makes the user, gives it its folders and writes the unit file as the real manager does, and
  // adds the service, stopped.
  Error install(const ServiceDefinition& service) override;

 private:
  struct Entry {
    Service service;
    ServiceStatus status;
    quint32 target = 0;  // the state a pending operation ends in
    int remaining = 0;   // queries left in the pending state; -1: never ends
    bool moves = true;
  };
  Entry* find(const QString& name);
  const Entry* find(const QString& name) const;
  // Unreachable once setReachable(false) was called.
  Error reachability() const;
  Error begin(const QString& name, bool starting);

  QList<Entry> entries_;
  bool reachable_ = true;
};

// The texts the service manager gives for refused requests.
inline constexpr const char* kServiceDoesNotExistText = "The specified service does not exist as an installed service.";
inline constexpr const char* kServiceAlreadyRunningText = "An instance of the service is already running.";
inline constexpr const char* kServiceNotActiveText = "The service has not been started.";
inline constexpr const char* kServiceManagerUnreachableText = "The service manager cannot be reached.";
inline constexpr const char* kServiceExistsText = "The specified service already exists.";

}  // namespace platform
