#include "platform/ServiceControl.h"

#include "platform/ProcessLauncher.h"
#include "platform/RootRunEnvironment.h"
#include "platform/ServiceUser.h"
#include "platform/SystemRoot.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <utility>


namespace platform {

namespace {

const QString kUnitSuffix = QStringLiteral(".service");

QString serviceNameOf(const QString& unit) {
  return unit.endsWith(kUnitSuffix) ? unit.chopped(kUnitSuffix.size()) : unit;
}

quint32 stateOfActiveState(const QString& activeState) {
  if (activeState == QLatin1String("activating")) return kServiceStartPending;
  if (activeState == QLatin1String("deactivating")) return kServiceStopPending;
  if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading") ||
      activeState == QLatin1String("refreshing"))
    return kServiceRunning;
  return kServiceStopped;  // inactive, failed, maintenance
}

// The state a unit is on its way to while a job of the given type waits in systemd's queue: the
// unit's own state does not change until the job runs, and a start job can wait long for what the
// unit comes after (network-online.target in the first minutes after a boot). A stopped unit
// (inactive and dead, or failed) with a queued start is starting; a running one with a queued stop is stopping. Other jobs
// (a reload, a restart of a running unit) leave the state as it is.
quint32 stateWithQueuedJob(quint32 state, const QString& jobType) {
  const bool starts = jobType == QLatin1String("start") || jobType == QLatin1String("restart") ||
                      jobType == QLatin1String("reload-or-start");
  if (state == kServiceStopped && starts) return kServiceStartPending;
  if (state == kServiceRunning && jobType == QLatin1String("stop")) return kServiceStopPending;
  return state;
}

Error serviceError(ErrorKind kind, const char* text) { return {kind, kErrorSuccess, QString::fromLatin1(text)}; }

Error notInstalled() { return serviceError(ErrorKind::NotFound, kServiceDoesNotExistText); }

// The refusal of a service already in the state a start (stop) would bring it to.
Error alreadyThere(bool starting) {
  return serviceError(ErrorKind::WrongState, starting ? kServiceAlreadyRunningText : kServiceNotActiveText);
}

// A value of a unit file's setting: systemd would expand "%" specifiers, and a line break would
// end the setting.
QString unitValue(const QString& text) {
  QString value = text;
  value.replace(QLatin1Char('%'), QStringLiteral("%%"));
  value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return value.trimmed();
}

// One word of ExecStart, quoted: quotes and backslashes escaped, "%" and "$" doubled so that
// neither a specifier nor a variable is expanded. A path of a setting that expands no variables
// (ReadWritePaths) keeps its "$", and a property of a transient unit its "%": only unit files
// know specifiers.
QString commandWord(const QString& word, bool expandsVariables = true, bool expandsSpecifiers = true) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : word) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\') + QString(c);
    else if ((expandsSpecifiers && c == QLatin1Char('%')) || (expandsVariables && c == QLatin1Char('$')))
      quoted += QString(2, c);
    else if (c == QLatin1Char('\n'))
      quoted += QStringLiteral("\\n");
    else
      quoted += c;
  }
  return quoted + QLatin1Char('"');
}

Error alreadyInstalled() { return serviceError(ErrorKind::AlreadyExists, kServiceExistsText); }

// Whether one of the paths lies in a folder or below it.
bool anyBelow(const QStringList& paths, const QStringList& folders) {
  for (const QString& path : paths)
    for (const QString& folder : folders)
      if (path == folder || path.startsWith(folder + u'/')) return true;
  return false;
}

// What a service needs before its unit is written: its user, owning the folders it may write.
Error prepareServiceUser(const ServiceDefinition& service) {
  if (service.user.isEmpty() || service.user == QLatin1String("root"))
    return Error{ErrorKind::Refused, kErrorSuccess, QStringLiteral("The service %1 names no user of its own to run as.").arg(service.name)};
  const auto ids = makeSystemUser(service.user, service.displayName);
  if (!ids) return ids.error();
  for (const QString& path : service.writablePaths) {
    if (!QDir().mkpath(path))
      return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot make the folder %1.").arg(path)};
    if (const Error given = giveFolderTo(path, *ids); !given.ok()) return given;
  }
  return {};
}

Error writeUnitFile(const ServiceDefinition& service) {
  const QString file = serviceUnitFile(service.name);
  if (!QDir().mkpath(QFileInfo(file).path()))
    return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot make the folder of %1.").arg(file)};
  QSaveFile unit(file);
  if (!unit.open(QIODevice::WriteOnly) || unit.write(serviceUnitText(service)) < 0 || !unit.commit())
    return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot write %1: %2").arg(file, unit.errorString())};
  return {};
}

}  // namespace

QString serviceUnitFile(const QString& name) {
  return systemPath(QStringLiteral("/etc/systemd/system/") + serviceNameOf(name) + kUnitSuffix);
}

QStringList serviceSandbox(const ServiceDefinition& service, UnitSettingsFor form) {
  const bool unitFile = form == UnitSettingsFor::UnitFile;
  QStringList writable;
  for (const QString& path : service.writablePaths) writable << commandWord(path, false, unitFile);
  // A home folder holding the service's own files stays readable to it.
  const QStringList homes{QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/run/user")};
  const bool inAHome = anyBelow(QStringList{service.program, service.workingDirectory} + service.writablePaths, homes);
  return {
      // A Windows service sees file names in Unicode, whatever the machine's language. Here a
      // program decodes them by its locale, and the service manager passes none on many servers
      // (a Java program then takes every name for ASCII and cannot open one with an umlaut), or
      // the machine's, which need not be UTF-8: LC_ALL outranks whatever LANG or LC_* it passes.
      QStringLiteral("Environment=\"LC_ALL=C.UTF-8\""),
      // The sandbox: whoever makes the service run code of theirs gets the service's user and
      // its writable folders, and nothing of the machine beyond. What the service makes
      // (databases, traces) is for its own user and group alone.
      QStringLiteral("UMask=0027"),
      QStringLiteral("NoNewPrivileges=yes"),
      QStringLiteral("CapabilityBoundingSet="),
      QStringLiteral("AmbientCapabilities="),
      QStringLiteral("ProtectSystem=strict"),
      // ProtectKernelTunables=, ProtectControlGroups= and ProtectProc= each put /run back
      // writable under ProtectSystem=strict (systemd 252): the machine's locks and the runtime
      // folders of other services lie there.
      QStringLiteral("ReadOnlyPaths=/run"),
      QStringLiteral("ReadWritePaths=") + writable.join(u' '),
      QStringLiteral("ProtectHome=") + (inAHome ? QStringLiteral("read-only") : QStringLiteral("yes")),
      QStringLiteral("PrivateTmp=yes"),
      QStringLiteral("PrivateDevices=yes"),
      QStringLiteral("PrivateUsers=yes"),
      QStringLiteral("PrivateMounts=yes"),
      QStringLiteral("ProtectHostname=yes"),
      QStringLiteral("ProtectClock=yes"),
      QStringLiteral("ProtectKernelTunables=yes"),
      QStringLiteral("ProtectKernelModules=yes"),
      QStringLiteral("ProtectKernelLogs=yes"),
      QStringLiteral("ProtectControlGroups=yes"),
      QStringLiteral("ProtectProc=invisible"),
      QStringLiteral("RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"),
      QStringLiteral("RestrictNamespaces=yes"),
      QStringLiteral("RestrictRealtime=yes"),
      QStringLiteral("RestrictSUIDSGID=yes"),
      QStringLiteral("LockPersonality=yes"),
      QStringLiteral("RemoveIPC=yes"),
      // A Java runtime's JIT compiler writes the code it then runs: MemoryDenyWriteExecute
      // would end it at its first compiled method, so it stays off.
      QStringLiteral("SystemCallArchitectures=native"),
      QStringLiteral("SystemCallFilter=@system-service"),
      QStringLiteral("SystemCallFilter=~@privileged @resources"),
      // A call the filter denies fails with EPERM rather than killing the service: a runtime
      // that tries to raise its limits (setrlimit) carries on without.
      QStringLiteral("SystemCallErrorNumber=EPERM"),
  };
}

QByteArray serviceUnitText(const ServiceDefinition& service) {
  QStringList command{commandWord(service.program)};
  for (const QString& argument : service.arguments) command << commandWord(argument);
  QString text = QStringLiteral(
                     "[Unit]\n"
                     "Description=%1\n"
                     "Wants=network-online.target\n"
                     "After=network-online.target\n"
                     "\n"
                     "[Service]\n"
                     "Type=simple\n"
                     "User=%2\n"
                     "Group=%2\n")
                     .arg(unitValue(service.displayName), unitValue(service.user));
  if (!service.workingDirectory.isEmpty()) text += QStringLiteral("WorkingDirectory=") + unitValue(service.workingDirectory) + u'\n';
  text += QStringLiteral("ExecStart=") + command.join(QLatin1Char(' ')) + u'\n';
  // A Java program stopped by SIGTERM ends with 143: that is its normal stop.
  text += QStringLiteral(
      "SuccessExitStatus=143\n"
      "Restart=on-failure\n");
  for (const QString& setting : serviceSandbox(service, UnitSettingsFor::UnitFile)) text += setting + u'\n';
  text += QStringLiteral(
      "\n"
      "[Install]\n"
      "WantedBy=multi-user.target\n");
  return text.toUtf8();
}

bool serviceManagerRuns() { return QFileInfo(systemPath(QStringLiteral("/run/systemd/system"))).isDir(); }

Result<WorkerEnd> runAsTransientService(const ServiceDefinition& service, const QString& unitName, const WorkerRun& run) {
  // Root starts them: only programs nobody else may change.
  const auto trustedTool = [](const char* name) -> Result<QString> {
    const QString program = resolveProgram(QString::fromLatin1(name));
    if (program.isEmpty() || !isTrustedPath(program))
      return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("%1 cannot be found where root alone may change it.").arg(QLatin1String(name))};
    return program;
  };
  const Result<QString> systemdRun = trustedTool("systemd-run");
  if (!systemdRun) return systemdRun.error();
  const Result<QString> systemctl = trustedTool("systemctl");
  if (!systemctl) return systemctl.error();
  // systemd-run waits for a unit through the system bus alone.
  if (!QFileInfo::exists(systemPath(QStringLiteral("/run/dbus/system_bus_socket"))))
    return Error{ErrorKind::Unreachable, kErrorSuccess, QStringLiteral("The system bus (D-Bus), through which systemd-run waits for a unit, does not run.")};
  ProcessStart start;
  start.program = *systemdRun;
  start.workingDirectory = QStringLiteral("/");
  // --pipe: the unit gets systemd-run's standard handles; --service-type=exec: a program that
  // cannot be started fails the unit rather than counting as started; --collect: a failed unit
  // is forgotten as well.
  start.arguments = {QStringLiteral("--wait"), QStringLiteral("--pipe"), QStringLiteral("--collect"), QStringLiteral("--quiet"),
                     QStringLiteral("--service-type=exec"), QStringLiteral("--unit=") + unitName,
                     QStringLiteral("--working-directory=") + (service.workingDirectory.isEmpty() ? QStringLiteral("/") : service.workingDirectory),
                     QStringLiteral("--property=User=") + service.user, QStringLiteral("--property=Group=") + service.user};
  // The manager ends the unit at the run limit too, even when nobody waits for it any more.
  if (run.runLimit.count() > 0)
    start.arguments << QStringLiteral("--property=RuntimeMaxSec=%1ms").arg(run.runLimit.count());
  for (const QString& setting : serviceSandbox(service, UnitSettingsFor::TransientUnit)) start.arguments << QStringLiteral("--property=") + setting;
  // The manager expands variables in a transient unit's command line, "$$" being one "$".
  start.arguments << QStringLiteral("--") << QString(service.program).replace(u'$', QStringLiteral("$$"));
  for (const QString& argument : service.arguments) start.arguments << QString(argument).replace(u'$', QStringLiteral("$$"));
  const Result<WorkerEnd> end = runWorker(start, run);
  // A systemd-run that was ended at a limit, or lost the manager, leaves the unit running:
  // stopped here, it takes every process in it along. A unit that has ended is gone already, and the refusal to
  // stop it says nothing.
  QProcess stop;
  stop.start(*systemctl, {QStringLiteral("--quiet"), QStringLiteral("--no-ask-password"), QStringLiteral("stop"), unitName});
  if (stop.waitForStarted(-1)) {
    stop.closeWriteChannel();
    stop.waitForFinished(-1);
  }
  return end;
}

QString serviceWorkingDirectory(const QString& name) {
  QFile unit(serviceUnitFile(name));
  if (!unit.open(QIODevice::ReadOnly)) return {};
  const QString prefix = QStringLiteral("WorkingDirectory=");
  for (const QString& line : QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n')))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).replace(QStringLiteral("%%"), QStringLiteral("%"));
  return {};
}

bool isPendingServiceState(quint32 state) {
  return state == kServiceStartPending || state == kServiceStopPending || state == kServiceContinuePending ||
         state == kServicePausePending;
}

// ---- systemd ----

SystemdServiceControl::SystemdServiceControl(QString systemctl)
    : systemctl_(systemctl.isEmpty() ? QStringLiteral("systemctl") : std::move(systemctl)) {}

SystemdServiceControl::Run SystemdServiceControl::run(const QStringList& arguments) const {
  Run result;
  QProcess process;
  process.setEnvironment(programEnvironmentText(StartedProgram::Other));
  process.start(systemctl_, QStringList{QStringLiteral("--no-pager"), QStringLiteral("--no-ask-password")} + arguments);
  if (!process.waitForStarted(-1)) {
    result.errorText = process.errorString();
    return result;
  }
  process.closeWriteChannel();
  process.waitForFinished(-1);
  result.ran = process.exitStatus() == QProcess::NormalExit;
  result.exitCode = process.exitCode();
  result.output = QString::fromUtf8(process.readAllStandardOutput());
  result.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
  if (result.errorText.isEmpty() && (!result.ran || result.exitCode != 0))
    result.errorText = QStringLiteral("systemctl %1 failed with exit code %2").arg(arguments.value(0)).arg(result.exitCode);
  return result;
}

Result<QList<ServiceEntry>> SystemdServiceControl::services() {
  // The unit files work without a running manager; the descriptions need one and are optional.
  const Run files = run({QStringLiteral("list-unit-files"), QStringLiteral("--type=service"),
                            QStringLiteral("--no-legend"), QStringLiteral("--plain")});
  if (!files.ran || files.exitCode != 0) return Error{ErrorKind::Unreachable, kErrorSuccess, files.errorText};
  QList<ServiceEntry> list;
  for (const QString& line : files.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString unit = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!unit.endsWith(kUnitSuffix) || unit.endsWith(QLatin1String("@.service"))) continue;  // templates
    list.append({serviceNameOf(unit), serviceNameOf(unit)});
  }
  const Run loaded = run({QStringLiteral("list-units"), QStringLiteral("--type=service"), QStringLiteral("--all"),
                             QStringLiteral("--no-legend"), QStringLiteral("--plain")});
  if (loaded.ran && loaded.exitCode == 0) {
    for (const QString& line : loaded.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList columns = line.simplified().split(QLatin1Char(' '));
      if (columns.size() < 5) continue;  // unit, load, active, sub, description
      const QString name = serviceNameOf(columns.at(0));
      const QString description = columns.mid(4).join(QLatin1Char(' '));
      for (ServiceEntry& entry : list)
        if (entry.name == name) entry.displayName = description;
    }
  }
  return list;
}

Result<QString> SystemdServiceControl::unitOf(const QString& name) {
  const auto list = services();
  if (!list) return list.error();
  const QString wanted = serviceNameOf(name);
  QString match;
  for (const ServiceEntry& entry : *list) {
    if (entry.name == wanted) return entry.name + kUnitSuffix;
    if (match.isEmpty() && entry.name.compare(wanted, Qt::CaseInsensitive) == 0) match = entry.name;
  }
  if (match.isEmpty()) return notInstalled();
  return match + kUnitSuffix;
}

Error SystemdServiceControl::openService(const QString& name) { return unitOf(name).error(); }

Result<ServiceStatus> SystemdServiceControl::queryStatus(const QString& name) {
  const auto unit = unitOf(name);
  if (!unit) return unit.error();
  // The unit's active state and its job's number ("" without one).
  const auto show = [&]() -> Result<std::pair<QString, QString>> {
    const Run shown = run({QStringLiteral("show"), QStringLiteral("--property=Job,ActiveState"), *unit});
    if (!shown.ran || shown.exitCode != 0) return Error{ErrorKind::Unreachable, kErrorSuccess, shown.errorText};
    std::pair<QString, QString> found;
    for (const QString& line : shown.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QString key = line.section(QLatin1Char('='), 0, 0);
      const QString value = line.section(QLatin1Char('='), 1).trimmed();
      if (key == QLatin1String("ActiveState")) found.first = value;
      if (key == QLatin1String("Job") && value != QLatin1String("0")) found.second = value;
    }
    return found;
  };
  auto shown = show();
  if (!shown) return shown.error();
  ServiceStatus status;
  status.state = stateOfActiveState(shown->first);
  // The job is a number alone; its type is in the job list. The job may run and end between the
  // two questions (the unit then is active, or failed): the unit is asked again after the list,
  // and the type counts only for the job it still has.
  if (!shown->second.isEmpty()) {
    const Run jobs = run({QStringLiteral("list-jobs"), QStringLiteral("--no-legend"), QStringLiteral("--plain"), *unit});
    shown = show();
    if (!shown) return shown.error();
    status.state = stateOfActiveState(shown->first);
    if (jobs.ran && jobs.exitCode == 0 && !shown->second.isEmpty())
      for (const QString& line : jobs.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));  // id, unit, type, state
        if (columns.size() >= 3 && columns.at(0) == shown->second && columns.at(1) == *unit)
          status.state = stateWithQueuedJob(status.state, columns.at(2));
      }
  }
  // systemd reports no progress of a job of its own; its job time-outs end a stuck one. Each
  // look at a pending unit counts as progress, so only those time-outs and the caller's overall
  // limit end the wait.
  if (isPendingServiceState(status.state)) {
    status.checkPoint = ++pendingQueries_;
    status.waitHintMs = 1000;
  }
  return status;
}

Error SystemdServiceControl::request(const QString& name, bool starting) {
  const auto status = queryStatus(name);
  if (!status) return status.error();
  if (starting ? status->state != kServiceStopped : status->state == kServiceStopped) return alreadyThere(starting);
  const auto unit = unitOf(name);
  if (!unit) return unit.error();
  const QString verb = starting ? QStringLiteral("start") : QStringLiteral("stop");
  const Run result = run({verb, QStringLiteral("--no-block"), *unit});
  if (result.exitCode == 0 && result.ran) return {};
  return Error{ErrorKind::Refused, kErrorSuccess, result.errorText};
}

Error SystemdServiceControl::start(const QString& name) { return request(name, true); }

Error SystemdServiceControl::stop(const QString& name) { return request(name, false); }

Error SystemdServiceControl::remove(const QString& name) {
  const auto unit = unitOf(name);
  if (!unit) return unit.error();
  // Only a unit the administrator (or an installer) put in place is removed; the units of the
  // distribution's packages belong to the package manager.
  const QString file = systemPath(QStringLiteral("/etc/systemd/system/") + *unit);
  if (!QFile::exists(file))
    return Error{ErrorKind::Refused, kErrorSuccess,
                 QStringLiteral("The unit file of %1 is not in /etc/systemd/system; it is not removed.").arg(*unit)};
  run({QStringLiteral("disable"), *unit});  // a unit that was never enabled is no failure
  if (!QFile::remove(file))
    return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot remove %1.").arg(file)};
  run({QStringLiteral("daemon-reload")});
  return {};
}

Error SystemdServiceControl::install(const ServiceDefinition& service) {
  const auto list = services();
  if (!list) return list.error();
  for (const ServiceEntry& entry : *list)
    if (entry.name.compare(serviceNameOf(service.name), Qt::CaseInsensitive) == 0) return alreadyInstalled();
  if (const Error prepared = prepareServiceUser(service); !prepared.ok()) return prepared;
  if (const Error written = writeUnitFile(service); !written.ok()) return written;
  run({QStringLiteral("daemon-reload")});  // a manager that does not run reads the unit when it starts
  if (!service.autoStart) return {};
  const Run enabled = run({QStringLiteral("enable"), serviceNameOf(service.name) + kUnitSuffix});
  if (enabled.ran && enabled.exitCode == 0) return {};
  return Error{ErrorKind::Refused, kErrorSuccess, enabled.errorText};
}

// ---- fake ----

void FakeServiceControl::addService(const Service& service) {
  Entry entry;
  entry.service = service;
  entry.status.state = service.state;
  if (Entry* existing = find(service.name))
    *existing = entry;
  else
    entries_.append(entry);
}

FakeServiceControl::Entry* FakeServiceControl::find(const QString& name) {
  for (Entry& entry : entries_)
    if (entry.service.name.compare(name, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

const FakeServiceControl::Entry* FakeServiceControl::find(const QString& name) const {
  return const_cast<FakeServiceControl*>(this)->find(name);
}

std::optional<FakeServiceControl::Service> FakeServiceControl::service(const QString& name) const {
  const Entry* entry = find(name);
  if (!entry) return std::nullopt;
  Service copy = entry->service;
  copy.state = entry->status.state;
  return copy;
}

Error FakeServiceControl::reachability() const {
  return reachable_ ? Error() : serviceError(ErrorKind::Unreachable, kServiceManagerUnreachableText);
}

Result<QList<ServiceEntry>> FakeServiceControl::services() {
  if (const Error error = reachability(); !error.ok()) return error;
  QList<ServiceEntry> list;
  for (const Entry& entry : entries_) list.append({entry.service.name, entry.service.displayName});
  return list;
}

Error FakeServiceControl::openService(const QString& name) {
  if (const Error error = reachability(); !error.ok()) return error;
  return find(name) ? Error() : notInstalled();
}

Result<ServiceStatus> FakeServiceControl::queryStatus(const QString& name) {
  if (const Error error = openService(name); !error.ok()) return error;
  Entry& entry = *find(name);
  if (isPendingServiceState(entry.status.state)) {
    if (entry.remaining == 0) {
      entry.status = ServiceStatus{entry.target, 0, 0};
    } else {
      if (entry.remaining > 0) --entry.remaining;
      if (entry.moves) ++entry.status.checkPoint;
    }
  }
  return entry.status;
}

Error FakeServiceControl::begin(const QString& name, bool starting) {
  if (const Error error = openService(name); !error.ok()) return error;
  Entry& entry = *find(name);
  const Behaviour& behaviour = starting ? entry.service.onStart : entry.service.onStop;
  if (starting ? entry.status.state != kServiceStopped : entry.status.state == kServiceStopped) return alreadyThere(starting);
  if (!behaviour.failure.isEmpty()) return Error{ErrorKind::Refused, kErrorSuccess, behaviour.failure};
  entry.target = starting ? kServiceRunning : kServiceStopped;
  entry.remaining = behaviour.pendingQueries;
  entry.moves = behaviour.checkPointMoves;
  entry.status = ServiceStatus{starting ? kServiceStartPending : kServiceStopPending, 0, behaviour.waitHintMs};
  return {};
}

Error FakeServiceControl::start(const QString& name) { return begin(name, true); }

Error FakeServiceControl::stop(const QString& name) { return begin(name, false); }

Error FakeServiceControl::install(const ServiceDefinition& service) {
  if (const Error error = reachability(); !error.ok()) return error;
  if (find(service.name)) return alreadyInstalled();
  if (const Error prepared = prepareServiceUser(service); !prepared.ok()) return prepared;
  if (const Error written = writeUnitFile(service); !written.ok()) return written;
  addService({service.name, service.displayName, kServiceStopped, {}, {}});
  return {};
}

Error FakeServiceControl::remove(const QString& name) {
  if (const Error error = openService(name); !error.ok()) return error;
  QFile::remove(serviceUnitFile(find(name)->service.name));
  entries_.removeIf([&](const Entry& entry) { return entry.service.name.compare(name, Qt::CaseInsensitive) == 0; });
  return {};
}

}  // namespace platform
