/*
 * Sets up the installation's H2 database service. It writes "wrapper.conf" from a fixed line
 * table, reads an existing one back to recover the port, and turns the written file into a service
 * definition for the service manager. Every public routine first builds a TWrapperConfig through
 * LoadFromJavaEnv(H2ServiceJavaEnv(folder)), so it acts on the port and names found in the file on
 * disk, or on the defaults when there is none. UpdateH2Service picks a port that is free and not
 * held by another installation's service, then rewrites the file and reinstalls. The *Step
 * wrappers turn any raised failure into an install-log entry.
 */
#include "installer/steps/inst_H2Service.h"

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/steps/inst_CopySteps.h"
#include "platform/PathConvention.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceUser.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTcpSocket>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcH2Service, "korvane.install.h2service")

const QString kRule = QStringLiteral("#********************************************************************");

// The lines of "wrapper.conf"; the four values are appended where the markers stand.
enum class Value { None, JavaCommand, Port, Name, DisplayName };
// A null text stands for the rule line kRule; value names the field WriteConfFile appends after
// the text, so "wrapper.app.parameter.8=" becomes "wrapper.app.parameter.8=9093" for port 9093.
struct ConfLine {
  const char* text;
  Value value = Value::None;
};
constexpr ConfLine kRuleLine{nullptr};

// Written in this order. TakeNamesFromFile finds "-tcpPort" at parameter 7 and reads the port from
// parameter 8; "#wrapper.app.parameter.6=-web" is a comment and is never read back.
constexpr ConfLine kConfLines[] = {
    kRuleLine,
    {"# Wrapper Properties"},
    kRuleLine,
    {"# Java Application"},
    {"#wrapper.java.command=c:/Program Files/Korvane/VQJava/bin/java"},
    {"wrapper.java.command=", Value::JavaCommand},
    {""},
    {"# Java Main class.  This class must implement the WrapperListener interface"},
    {"#  or guarantee that the WrapperManager class is initialized.  Helper"},
    {"#  classes are provided to do this for you.  See the Integration section"},
    {"#  of the documentation for details."},
    {"wrapper.java.mainclass=org.tanukisoftware.wrapper.WrapperSimpleApp"},
    {""},
    {"# Java Classpath (include wrapper.jar)  Add class path elements as"},
    {"#  needed starting from 1"},
    {"wrapper.java.classpath.1=wrapper.jar"},
    {"wrapper.java.classpath.2=../bin/h2.jar"},
    {"wrapper.java.classpath.3=%H2DRIVERS%"},
    {"wrapper.java.classpath.4=%CLASSPATH%"},
    {""},
    {"# Java Library Path (location of Wrapper.DLL or libwrapper.so)"},
    {"wrapper.java.library.path.1="},
    {""},
    {"# Java Additional Parameters"},
    {"wrapper.java.additional.1=-Dh2.cacheSizeDefault=65536"},
    {"wrapper.java.additional.2=-Dh2.clientTraceDirectory=../logs"},
    {""},
    {"# Initial Java Heap Size (in MB)"},
    {"wrapper.java.initmemory=32"},
    {""},
    {"# Maximum Java Heap Size (in MB)"},
    {"wrapper.java.maxmemory=512"},
    {""},
    {"# Application parameters.  Add parameters as needed starting from 1"},
    {"wrapper.app.parameter.1=org.h2.tools.Server"},
    {"wrapper.app.parameter.2=-tcp"},
    {"wrapper.app.parameter.3=-tcpSSL"},
    {"wrapper.app.parameter.4=-tcpAllowOthers"},
    {"wrapper.app.parameter.5=-baseDir"},
    {"wrapper.app.parameter.6=../../../data"},
    {"wrapper.app.parameter.7=-tcpPort"},
    {"wrapper.app.parameter.8=", Value::Port},
    {"#wrapper.app.parameter.6=-web"},
    {""},
    kRuleLine,
    {"# Wrapper Logging Properties"},
    kRuleLine,
    {"# Format of output for the console.  (See docs for formats)"},
    {"wrapper.console.format=PM"},
    {""},
    {"# Log Level for console output.  (See docs for log levels)"},
    {"wrapper.console.loglevel=INFO"},
    {""},
    {"# Log file to use for wrapper output logging."},
    {"wrapper.logfile=wrapper.log"},
    {""},
    {"# Format of output for the log file.  (See docs for formats)"},
    {"wrapper.logfile.format=LPTM"},
    {""},
    {"# Log Level for log file output.  (See docs for log levels)"},
    {"wrapper.logfile.loglevel=INFO"},
    {""},
    {"# Maximum size that the log file will be allowed to grow to before"},
    {"#  the log is rolled. Size is specified in bytes.  The default value"},
    {"#  of 0, disables log rolling.  May abbreviate with the k (kb) or"},
    {"#  m (mb) suffix.  For example: 10m = 10 megabytes."},
    {"wrapper.logfile.maxsize=0"},
    {""},
    {"# Maximum number of rolled log files which will be allowed before old"},
    {"#  files are deleted.  The default value of 0 implies no limit."},
    {"wrapper.logfile.maxfiles=0"},
    {""},
    {"# Log Level for sys/event log output.  (See docs for log levels)"},
    {"wrapper.syslog.loglevel=NONE"},
    {""},
    kRuleLine,
    {"# Wrapper Windows Properties"},
    kRuleLine,
    {"# Title to use when running as a console"},
    {"wrapper.console.title=Korvane H2 CD Console"},
    {""},
    kRuleLine,
    {"# Wrapper Windows NT/2000/XP Service Properties"},
    kRuleLine,
    {"# WARNING - Do not modify any of these properties when an application"},
    {"#  using this configuration file has been installed as a service."},
    {"#  Please uninstall the service before modifying this section.  The"},
    {"#  service can then be reinstalled."},
    {""},
    {"# Name of the service"},
    {"wrapper.ntservice.name=", Value::Name},
    {""},
    {"# Display name of the service"},
    {"wrapper.ntservice.displayname=", Value::DisplayName},
    {""},
    {"# Description of the service"},
    {"wrapper.ntservice.description=Korvane H2 CD Database Engine Service (TCP Server and H2 Console Web-Application)"},
    {""},
    {"# Service dependencies.  Add dependencies as needed starting from 1"},
    {"wrapper.ntservice.dependency.1="},
    {""},
    {"# Mode in which the service is installed.  AUTO_START or DEMAND_START"},
    {"wrapper.ntservice.starttype=AUTO_START"},
    {""},
    {"# Allow the service to interact with the desktop."},
    {"wrapper.ntservice.interactive=false"},
    {""},
    {"# wrapper.ntservice.account="},
    {"# wrapper.ntservice.password="},
};
// Adding or dropping a line without updating this count stops the build.
static_assert(std::size(kConfLines) == 109);

QString serviceName(const QString& port) { return QString::fromUtf16(kH2ServiceNamePrefix) + port; }
QString displayName(const QString& port) { return QString::fromUtf16(kH2ServiceDisplayNamePrefix) + port; }

// The folder a service's unit runs in, as the folders of this installation are compared.
QString comparableFolder(const QString& folder) { return QDir::cleanPath(platform::toFileSystemPath(folder)); }

// A service of that name is installed and its unit names another service folder than ours.
bool belongsElsewhere(const QString& name, const QString& serviceFolder) {
  // A service that is not installed never counts as another installation's, so callers may take
  // its name.
  if (!IsWinServiceInstalled(name)) return false;
  // Both folders are cleaned, so a trailing slash or "./" makes no difference; the comparison
  // after that is exact, so another letter case counts as another folder.
  return comparableFolder(platform::serviceWorkingDirectory(name)) != comparableFolder(serviceFolder);
}

// Stops a service that runs and removes it; raises with the manager's reason when it stays.
void stopAndRemove(const QString& name) {
  // Each half runs only when needed: a stopped service is only removed, and a name that is not
  // installed is left with nothing done.
  QString error;
  if (IsWinServiceRunning(QString(), name) && !StopWinServiceEx(QString(), name, error))
    throw VQException(QStringLiteral("The service %1 cannot be stopped: %2").arg(name, error));
  if (IsWinServiceInstalled(name) && !DeleteWinServiceEx(name, error))
    throw VQException(QStringLiteral("The service %1 cannot be removed: %2").arg(name, error));
}

// Records a failed service step in the installation's log and sets INSTERROR.
void recordServiceFailure(TInstallLog& log, const QString& item, const QString& reason) {
  qCWarning(lcH2Service).noquote() << "H2 database service:" << item << reason;
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
  // One row per failure, holding the service name and the reason text.
  log.AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), {{item, reason}});
}

// The entry's name starts as the default port's service name and becomes the configured port's
// name once the lookup succeeds. Only exceptions derived from std::exception are caught; anything
// else propagates to the caller.
template <class Step>
void recordingFailures(const QString& installFolder, TInstallLog& log, Step step) {
  QString item = serviceName(QString::fromUtf16(kH2ServiceDefaultPort));
  try {
    GetH2ServicePort(installFolder, item);
    item = serviceName(item);
    step(installFolder);
  } catch (const std::exception& e) {
    recordServiceFailure(log, item, ExceptionMessageW(e));
  }
}

}  // namespace

// Returns first when first > last at entry, e.g. (9103, 9102) gives 9103. Callers read any result
// above last as "none free". Example: 9092 in use and 9093 binding gives 9093.
int FindFreeTcpPort(int first, int last) {
  int result = first;
  while (first <= last) {
    // A port is busy when a server listens on it. The test binds the port with the address
    // reusable and never listens, as the server will bind it: so another installer testing the
    // same port at the same moment does not make it look busy to this one.
    QTcpSocket probe;
    if (probe.bind(QHostAddress::AnyIPv4, quint16(first), QAbstractSocket::ReuseAddressHint)) break;
    // In use (10048) or not allowed (10013): the next port. Anything else is no answer about ports.
    if (probe.error() != QAbstractSocket::AddressInUseError && probe.error() != QAbstractSocket::SocketAccessError)
      throw VQException(QStringLiteral("Port %1 cannot be tested: %2").arg(first).arg(probe.errorString()));
    // result follows first, so when every port is busy the loop ends with last + 1.
    result = ++first;
  }
  return result;
}

// A config with no file keeps port "9092" and the names formed from it.
TWrapperConfig::TWrapperConfig() { SetPort(QString::fromUtf16(kH2ServiceDefaultPort)); }

// ServiceRoot must be set before reading, since the file name is derived from it;
// TakeNamesFromFile scans the Settings that reading fills.
void TWrapperConfig::LoadFromJavaEnv(const TJavaEnvProps& props) {
  JavaCommand = props.JavaExe;
  ServiceRoot = props.JavaDir;
  ReadConfFile();
  TakeNamesFromFile();
}

void TWrapperConfig::ReadConfFile() {
  const QString file = GetConfFileName();
  // Without a service root or a file, Settings stay as they were and the constructor's port
  // remains.
  if (file.isEmpty() || !WideFileExists(file)) return;
  TUnicodeFileReader reader(file);
  while (!reader.Eof()) {
    QString line;
    reader.ReadLine(line);
    const QString trimmed = line.trimmed();
    // Settings are never cleared, so a second read keeps the values of the first.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
    // The split is at the first '=' only: "wrapper.java.additional.1=-Dh2.cacheSizeDefault=65536"
    // gives the key "wrapper.java.additional.1" and the value "-Dh2.cacheSizeDefault=65536". A
    // line with no '=' gives an empty value.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = (equals < 0 ? line : line.left(equals)).trimmed();
    const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
    if (Settings.IndexOf(key) < 0) Settings.SetValue(key, value);
  }
}

void TWrapperConfig::TakeNamesFromFile() {
  // The port is the server's own parameter, the one after "-tcpPort"; the names follow from it.
  // Nothing else of the file (a display name of another service) is taken for it.
  const QString prefix = QStringLiteral("wrapper.app.parameter.");
  // The first numbered parameter equal to "-tcpPort" decides; the loop returns after it whether or
  // not a usable port follows.
  for (int i = 0; i < Settings.Count(); ++i) {
    QString key;
    QString value;
    Settings.GetPair(i, key, value);
    bool numbered = false;
    const int number = key.startsWith(prefix) ? key.mid(prefix.size()).toInt(&numbered) : 0;
    if (!numbered || value != QLatin1String("-tcpPort")) continue;
    bool isNumber = false;
    // Example: parameter.7 is "-tcpPort" and parameter.8 is "09093", giving SetPort("9093"). A
    // missing, non-numeric or out-of-range value keeps the earlier port.
    const int port = Settings.GetValueDef(prefix + QString::number(number + 1), QString()).toInt(&isNumber);
    if (isNumber && port > 0 && port < 65536) SetPort(QString::number(port));
    return;
  }
}

void TWrapperConfig::SetPort(const QString& port) {
  // Port, name and display name change only together, so the three always agree.
  if (port.isEmpty()) return;
  ServicePort = port;
  ServiceName = serviceName(port);
  ServiceDisplayName = displayName(port);
}

void TWrapperConfig::WriteConfFile() {
  const QString file = GetConfFileName();
  // Raises before any file is opened, so nothing is written without a Java folder.
  if (file.isEmpty()) throw VQException(QStringLiteral("The H2 database service has no folder: no Java runtime was found"));
  TUnicodeFileWriter writer(file, kEncoding8Bit);
  for (const ConfLine& line : kConfLines) {
    // Table texts are Latin-1; each one becomes a line unchanged except for the value appended
    // after a marker.
    QString text = line.text == nullptr ? kRule : QString::fromLatin1(line.text);
    switch (line.value) {
      case Value::JavaCommand: text += JavaCommand; break;
      case Value::Port: text += ServicePort; break;
      case Value::Name: text += ServiceName; break;
      case Value::DisplayName: text += ServiceDisplayName; break;
      case Value::None: break;
    }
    writer.WriteLine(text);
  }
}

QString TWrapperConfig::GetServiceFolder() const {
  // Same root as the log folder; both are empty together.
  return ServiceRoot.isEmpty() ? QString() : JoinInstallPath(ServiceRoot, QStringLiteral("h2/service"));
}

QString TWrapperConfig::GetLogFolder() const {
  return ServiceRoot.isEmpty() ? QString() : JoinInstallPath(ServiceRoot, QStringLiteral("h2/logs"));
}

QString TWrapperConfig::GetConfFileName() const {
  const QString folder = GetServiceFolder();
  return folder.isEmpty() ? QString() : JoinInstallPath(folder, QString::fromUtf16(kWrapperConfName));
}

// Reads the file on disk into a separate config rather than using this object's Settings, which
// may predate WriteConfFile; the definition therefore describes what was just written.
platform::ServiceDefinition TWrapperConfig::GetServiceDefinition() const {
  TWrapperConfig written;
  written.ServiceRoot = ServiceRoot;
  written.ReadConfFile();
  const QString folder = platform::toFileSystemPath(GetServiceFolder());
  auto value = [&](const QString& key) { return written.Settings.GetValueDef(key, QString()); };
  // A relative path counts from the service folder; a folder named in another letter case is found.
  auto absolute = [&](const QString& path) {
    // Only "./" and "../" paths are resolved. Example: with service folder
    // /opt/app/VQJava/h2/service, "../../../data" becomes /opt/app/data; "wrapper.jar" stays as it
    // is.
    if (!path.startsWith(QLatin1String("./")) && !path.startsWith(QLatin1String("../"))) return path;
    return platform::resolvePathCase(QDir::cleanPath(folder + QLatin1Char('/') + path));
  };
  // Collects key 1, 2, … and stops at the first missing number, so a gap cuts off every later
  // entry.
  auto numbered = [&](const QString& prefix) {
    QStringList values;
    for (int i = 1; written.Settings.IndexOf(prefix + QString::number(i)) >= 0; ++i)
      values << value(prefix + QString::number(i));
    return values;
  };
  platform::ServiceDefinition service;
  service.name = value(QStringLiteral("wrapper.ntservice.name"));
  service.displayName = value(QStringLiteral("wrapper.ntservice.displayname"));
  service.program = value(QStringLiteral("wrapper.java.command"));
  service.workingDirectory = folder;
  // A missing start type, or any value except exactly "DEMAND_START", installs the service to
  // start automatically.
  service.autoStart = value(QStringLiteral("wrapper.ntservice.starttype")) != QLatin1String("DEMAND_START");
  for (const QString& option : numbered(QStringLiteral("wrapper.java.additional."))) {
    const qsizetype equals = option.indexOf(QLatin1Char('='));
    // Only the part after the first '=' is resolved: "-Dh2.clientTraceDirectory=../logs" becomes
    // "-Dh2.clientTraceDirectory=<Java folder>/h2/logs". An option with no '=' is passed whole.
    service.arguments << (equals < 0 ? option : option.left(equals + 1) + absolute(option.mid(equals + 1)));
  }
  // The engine makes its SSL key pair in the home folder at its first start: the service keeps it
  // in its log folder, the one place beside the databases it may write, and trusts it, since the
  // server links the user tables over SSL to itself.
  const QString logs = platform::toFileSystemPath(GetLogFolder());
  service.arguments << QStringLiteral("-Duser.home=") + logs
                    << QStringLiteral("-Djavax.net.ssl.trustStore=") + logs + u'/' + QString::fromUtf16(kH2ServiceKeyStoreName)
                    << QStringLiteral("-Djavax.net.ssl.trustStorePassword=") + QString::fromUtf16(kH2ServiceKeyStorePassword);
  // "32" becomes "-Xms32m"; a missing setting adds no option, and the JVM default applies.
  if (const QString heap = value(QStringLiteral("wrapper.java.initmemory")); !heap.isEmpty())
    service.arguments << QStringLiteral("-Xms") + heap + u'm';
  if (const QString heap = value(QStringLiteral("wrapper.java.maxmemory")); !heap.isEmpty())
    service.arguments << QStringLiteral("-Xmx") + heap + u'm';
  // The wrapper's own classes are not needed: the server runs as the main class.
  service.arguments << QStringLiteral("-cp") << H2ServerEngineJar();
  const QStringList parameters = numbered(QStringLiteral("wrapper.app.parameter."));
  for (const QString& parameter : parameters) service.arguments << absolute(parameter);
  service.user = QString::fromUtf16(kH2ServiceUser);
  service.writablePaths << logs;
  // The served folder is writable only when "-baseDir" has a value after it; without one, the log
  // folder alone is writable.
  if (const qsizetype served = parameters.indexOf(QStringLiteral("-baseDir")); served >= 0 && served + 1 < parameters.size())
    service.writablePaths << absolute(parameters.at(served + 1));
  return service;
}

void TWrapperConfig::RunInstallBatch() {
  // Without a Java folder nothing is installed and nothing is raised.
  if (GetServiceFolder().isEmpty()) return;
  const platform::ServiceDefinition service = GetServiceDefinition();
  // The program comes from the file on disk, so WriteConfFile must have run first.
  if (service.program.isEmpty() || !WideFileExists(service.program))
    throw VQException(QStringLiteral("The H2 database service cannot be installed: no Java runtime was found"));
  // The server writes its client traces there, and the service starts in its folder.
  WideForceDirectories(GetLogFolder());
  QString error;
  if (!InstallWinServiceEx(service, error))
    throw VQException(QStringLiteral("The service %1 cannot be installed: %2").arg(service.name, error));
}

void TWrapperConfig::RunUninstallBatch() {
  if (GetServiceFolder().isEmpty()) return;
  QString error;
  // Removes the registration without stopping it; RemoveH2Service stops the service first. It acts
  // on this object's ServiceName, not the name in the file.
  if (IsWinServiceInstalled(ServiceName) && !DeleteWinServiceEx(ServiceName, error))
    throw VQException(QStringLiteral("The service %1 cannot be removed: %2").arg(ServiceName, error));
}

TJavaEnvProps H2ServiceJavaEnv(const QString& installFolder) {
  TJavaEnvProps props;
  GetJavaEnvProps(installFolder, props);
  // Only the last component of the runtime's folder is compared, and case matters. JavaExe is
  // kept, so a system runtime still runs the service while its files go under the installation.
  if (QFileInfo(props.JavaDir).fileName() != QString::fromUtf16(kPrivateJavaFolder))
    props.JavaDir = JoinInstallPath(platform::toFileSystemPath(installFolder), QString::fromUtf16(kPrivateJavaFolder));
  return props;
}

bool UpdateH2Service(const QString& installFolder, bool start) {
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  const QString folder = config.GetServiceFolder();
  const QString previous = config.ServiceName;
  // Returns false when the service is running and belongs to this installation; a running service
  // of another installation lets the update go on to another port.
  if (IsWinServiceRunning(QString(), previous) && !belongsElsewhere(previous, folder)) return false;

  bool number = false;
  int port = config.ServicePort.toInt(&number);
  // A non-numeric configured port starts the search at 9092.
  if (!number) port = kH2ServiceFirstPort;
  // A port configured beyond the range is still tested, never taken as it is.
  const int last = std::max(port, kH2ServiceLastPort);
  port = FindFreeTcpPort(port, last);
  // A service of another installation keeps its name: ours takes the next free port.
  while (port <= last && belongsElsewhere(serviceName(QString::number(port)), folder)) port = FindFreeTcpPort(port + 1, last);
  if (port > last)
    throw VQException(QStringLiteral("No free TCP port from %1 to %2 for the H2 database service").arg(config.ServicePort).arg(last));
  config.SetPort(QString::number(port));

  // The loop above ensures that a service already installed under the new name is this
  // installation's own, so it can be replaced.
  stopAndRemove(config.ServiceName);
  // Our service of an earlier port would start beside the new one with the machine.
  if (previous != config.ServiceName && IsWinServiceInstalled(previous) && !belongsElsewhere(previous, folder))
    stopAndRemove(previous);
  // The file must be on disk before installing, because RunInstallBatch builds the definition by
  // reading it back.
  config.WriteConfFile();
  config.RunInstallBatch();
  if (start) StartH2Service(installFolder);
  return false;
}

void StartH2Service(const QString& installFolder) {
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  // A service that is missing or belongs elsewhere is skipped without raising.
  if (!IsWinServiceInstalled(config.ServiceName) || belongsElsewhere(config.ServiceName, config.GetServiceFolder())) return;
  if (IsWinServiceRunning(QString(), config.ServiceName)) return;
  QString error;
  if (!StartWinServiceEx(QString(), config.ServiceName, error))
    throw VQException(QStringLiteral("The service %1 cannot be started: %2")
                          .arg(config.ServiceName, error.isEmpty() ? QStringLiteral("it does not run") : error));
  qCInfo(lcH2Service).noquote() << "H2 database service" << config.ServiceName << "started: it runs on port" << config.ServicePort;
}

bool RemoveH2Service(const QString& installFolder) {
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  // A stopped service is neither stopped nor removed and stays registered.
  if (!IsWinServiceRunning(QString(), config.ServiceName) || belongsElsewhere(config.ServiceName, config.GetServiceFolder()))
    return false;
  QString error;
  qCInfo(lcH2Service).noquote() << "H2 database service" << config.ServiceName << "stops: its workstations are disconnected";
  if (!StopWinServiceEx(QString(), config.ServiceName, error))
    throw VQException(QStringLiteral("The service %1 cannot be stopped: %2").arg(config.ServiceName, error));
  qCInfo(lcH2Service).noquote() << "H2 database service" << config.ServiceName << "stopped";
  // Removal happens only after a successful stop.
  config.RunUninstallBatch();
  return false;
}

void HandOverH2ServiceFolders(const QString& installFolder) {
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  if (!IsWinServiceInstalled(config.ServiceName) || belongsElsewhere(config.ServiceName, config.GetServiceFolder())) return;
  const platform::ServiceDefinition service = config.GetServiceDefinition();
  const auto ids = platform::systemUserIds(service.user);
  // ids holds either the user's ids or an error; the error's description becomes the reason.
  if (!ids) throw VQException(QStringLiteral("The service %1 has no user: %2").arg(service.name, ids.error().description()));
  // Folders are handed over in order; the first one that fails raises, and any later ones are left
  // as they were.
  for (const QString& folder : service.writablePaths)
    if (const platform::Error given = platform::giveFolderTo(folder, *ids); !given.ok())
      throw VQException(QStringLiteral("The service %1 cannot be given its folders: %2").arg(service.name, given.description()));
}

void GetH2ServicePort(const QString& installFolder, QString& port) {
  // The default is stored first, so the caller's variable holds a port text even when loading
  // raises.
  port = QString::fromUtf16(kH2ServiceDefaultPort);
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  port = config.ServicePort;
}

void RemoveH2ServiceStep(const QString& installFolder, TInstallLog& log) {
  recordingFailures(installFolder, log, [](const QString& folder) { RemoveH2Service(folder); });
}

QStringList H2ServiceFiles(const QString& installFolder) {
  TWrapperConfig config;
  config.LoadFromJavaEnv(H2ServiceJavaEnv(installFolder));
  const QString conf = config.GetConfFileName();
  // The configured path is returned, not its file-system form; a missing or non-regular file gives
  // an empty list.
  if (conf.isEmpty() || !QFileInfo(platform::toFileSystemPath(conf)).isFile()) return {};
  return {conf};
}

void UpdateH2ServiceStep(const QString& installFolder, TInstallLog& log) {
  // UpdateH2Service starts the service here, because start defaults to true; the files are
  // recorded only when the update did not raise.
  recordingFailures(installFolder, log, [&log](const QString& folder) {
    UpdateH2Service(folder);
    // The service's files belong to the installation like the copied ones.
    RecordInUninstallLog(log, H2ServiceFiles(folder));
  });
}

void SetUpH2ServiceStep(const QString& installFolder, TInstallLog& log) {
  recordingFailures(installFolder, log, [&log](const QString& folder) {
    // Installs without starting; StartH2ServiceStep starts the service later as a separate step.
    UpdateH2Service(folder, false);
    RecordInUninstallLog(log, H2ServiceFiles(folder));
  });
}

void StartH2ServiceStep(const QString& installFolder, TInstallLog& log) {
  // Starting a service that is missing or already running records nothing, since StartH2Service
  // returns quietly.
  recordingFailures(installFolder, log, [](const QString& folder) { StartH2Service(folder); });
}

void HandOverH2ServiceFoldersStep(const QString& installFolder, TInstallLog& log) {
  // Needs the service installed; otherwise nothing is handed over and nothing is recorded.
  recordingFailures(installFolder, log, [](const QString& folder) { HandOverH2ServiceFolders(folder); });
}
