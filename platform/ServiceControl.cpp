#include "platform/ServiceControl.h"

#include "platform/SystemRoot.h"

#include <QFile>
#include <QProcess>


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

}  // namespace

bool isPendingServiceState(quint32 state) {
  return state == kServiceStartPending || state == kServiceStopPending || state == kServiceContinuePending ||
         state == kServicePausePending;
}

// ---- systemd ----

SystemdServiceControl::SystemdServiceControl(QString systemctl)
    : systemctl_(systemctl.isEmpty() ? QStringLiteral("systemctl") : std::move(systemctl)) {}

SystemdServiceControl::Result SystemdServiceControl::run(const QStringList& arguments) const {
  Result result;
  QProcess process;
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

std::optional<QList<ServiceEntry>> SystemdServiceControl::services(QString& error) {
  // The unit files work without a running manager; the descriptions need one and are optional.
  const Result files = run({QStringLiteral("list-unit-files"), QStringLiteral("--type=service"),
                            QStringLiteral("--no-legend"), QStringLiteral("--plain")});
  if (!files.ran || files.exitCode != 0) {
    error = files.errorText;
    return std::nullopt;
  }
  QList<ServiceEntry> list;
  for (const QString& line : files.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString unit = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!unit.endsWith(kUnitSuffix) || unit.endsWith(QLatin1String("@.service"))) continue;  // templates
    list.append({serviceNameOf(unit), serviceNameOf(unit)});
  }
  const Result loaded = run({QStringLiteral("list-units"), QStringLiteral("--type=service"), QStringLiteral("--all"),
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
  error.clear();
  return list;
}

QString SystemdServiceControl::unitOf(const QString& name, QString& error) {
  const auto list = services(error);
  if (!list) return {};
  const QString wanted = serviceNameOf(name);
  QString match;
  for (const ServiceEntry& entry : *list) {
    if (entry.name == wanted) return entry.name + kUnitSuffix;
    if (match.isEmpty() && entry.name.compare(wanted, Qt::CaseInsensitive) == 0) match = entry.name;
  }
  if (match.isEmpty()) {
    error = QString::fromLatin1(kServiceDoesNotExistText);
    return {};
  }
  return match + kUnitSuffix;
}

bool SystemdServiceControl::openService(const QString& name, QString& error) {
  if (unitOf(name, error).isEmpty()) return false;
  error.clear();
  return true;
}

std::optional<ServiceStatus> SystemdServiceControl::queryStatus(const QString& name, QString& error) {
  const QString unit = unitOf(name, error);
  if (unit.isEmpty()) return std::nullopt;
  const Result shown = run({QStringLiteral("show"), QStringLiteral("--property=ActiveState"), unit});
  if (!shown.ran || shown.exitCode != 0) {
    error = shown.errorText;
    return std::nullopt;
  }
  QString activeState;
  for (const QString& line : shown.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (line.startsWith(QLatin1String("ActiveState="))) activeState = line.mid(12).trimmed();
  ServiceStatus status;
  status.state = stateOfActiveState(activeState);
  // systemd reports no progress of a job of its own; its job time-outs end a stuck one. Each
  // look at a pending unit counts as progress, so only those time-outs and the caller's overall
  // limit end the wait.
  if (isPendingServiceState(status.state)) {
    status.checkPoint = ++pendingQueries_;
    status.waitHintMs = 1000;
  }
  error.clear();
  return status;
}

bool SystemdServiceControl::request(const QString& name, QString& error, bool starting) {
  const auto status = queryStatus(name, error);
  if (!status) return false;
  if (starting ? status->state != kServiceStopped : status->state == kServiceStopped) {
    error = QString::fromLatin1(starting ? kServiceAlreadyRunningText : kServiceNotActiveText);
    return false;
  }
  const QString verb = starting ? QStringLiteral("start") : QStringLiteral("stop");
  const Result result = run({verb, QStringLiteral("--no-block"), unitOf(name, error)});
  error = result.exitCode == 0 && result.ran ? QString() : result.errorText;
  return error.isEmpty();
}

bool SystemdServiceControl::start(const QString& name, QString& error) { return request(name, error, true); }

bool SystemdServiceControl::stop(const QString& name, QString& error) { return request(name, error, false); }

bool SystemdServiceControl::remove(const QString& name, QString& error) {
  const QString unit = unitOf(name, error);
  if (unit.isEmpty()) return false;
  // Only a unit the administrator (or an installer) put in place is removed; the units of the
  // distribution's packages belong to the package manager.
  const QString file = systemPath(QStringLiteral("/etc/systemd/system/") + unit);
  if (!QFile::exists(file)) {
    error = QStringLiteral("The unit file of %1 is not in /etc/systemd/system; it is not removed.").arg(unit);
    return false;
  }
  run({QStringLiteral("disable"), unit});  // a unit that was never enabled is no failure
  if (!QFile::remove(file)) {
    error = QStringLiteral("Cannot remove %1.").arg(file);
    return false;
  }
  run({QStringLiteral("daemon-reload")});
  error.clear();
  return true;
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

bool FakeServiceControl::reachableOrFail(QString& error) const {
  if (!reachable_) error = QString::fromLatin1(kServiceManagerUnreachableText);
  return reachable_;
}

std::optional<QList<ServiceEntry>> FakeServiceControl::services(QString& error) {
  if (!reachableOrFail(error)) return std::nullopt;
  QList<ServiceEntry> list;
  for (const Entry& entry : entries_) list.append({entry.service.name, entry.service.displayName});
  error.clear();
  return list;
}

bool FakeServiceControl::openService(const QString& name, QString& error) {
  if (!reachableOrFail(error)) return false;
  if (!find(name)) {
    error = QString::fromLatin1(kServiceDoesNotExistText);
    return false;
  }
  error.clear();
  return true;
}

std::optional<ServiceStatus> FakeServiceControl::queryStatus(const QString& name, QString& error) {
  if (!openService(name, error)) return std::nullopt;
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

bool FakeServiceControl::begin(const QString& name, QString& error, bool starting) {
  if (!openService(name, error)) return false;
  Entry& entry = *find(name);
  const Behaviour& behaviour = starting ? entry.service.onStart : entry.service.onStop;
  if (starting ? entry.status.state != kServiceStopped : entry.status.state == kServiceStopped) {
    error = QString::fromLatin1(starting ? kServiceAlreadyRunningText : kServiceNotActiveText);
    return false;
  }
  if (!behaviour.failure.isEmpty()) {
    error = behaviour.failure;
    return false;
  }
  entry.target = starting ? kServiceRunning : kServiceStopped;
  entry.remaining = behaviour.pendingQueries;
  entry.moves = behaviour.checkPointMoves;
  entry.status = ServiceStatus{starting ? kServiceStartPending : kServiceStopPending, 0, behaviour.waitHintMs};
  error.clear();
  return true;
}

bool FakeServiceControl::start(const QString& name, QString& error) { return begin(name, error, true); }

bool FakeServiceControl::stop(const QString& name, QString& error) { return begin(name, error, false); }

bool FakeServiceControl::remove(const QString& name, QString& error) {
  if (!openService(name, error)) return false;
  entries_.removeIf([&](const Entry& entry) { return entry.service.name.compare(name, Qt::CaseInsensitive) == 0; });
  error.clear();
  return true;
}

}  // namespace platform
