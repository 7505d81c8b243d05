#pragma once
// The H2 database service of a network installation: an H2 TCP server that the service manager
// runs, serving the installation's DATA folder to the other workstations.
//
// Its settings live in "wrapper.conf" in the service folder <Java folder>/h2/service, in the
// service wrapper's format that catalogue tools read the port from. The service itself is a
// service of the service manager (platform/ServiceControl.h) that runs the H2 server of the
// distribution's jar with the port and data folder of that file. Names carry the port:
// "KorvaneH2CDDatabaseService9092", "Korvane H2 CD Database Engine Service9092".
//
// A service is left alone while it runs, and never touched when it belongs to another
// installation (its unit names another service folder).

#include "foundation/base/_4Arrays.h"

#include <QString>
#include <QStringList>

class TInstallLog;
namespace platform {
struct ServiceDefinition;
}
struct TJavaEnvProps;

inline constexpr char16_t kH2ServiceNamePrefix[] = u"KorvaneH2CDDatabaseService";
inline constexpr char16_t kH2ServiceDisplayNamePrefix[] = u"Korvane H2 CD Database Engine Service";
inline constexpr char16_t kH2ServiceDefaultPort[] = u"9092";
inline constexpr int kH2ServiceFirstPort = 9092;
inline constexpr int kH2ServiceLastPort = 9102;
inline constexpr char16_t kWrapperConfName[] = u"wrapper.conf";
// The server's SSL key pair, H2's own, which the engine writes into the service's home, its log
// folder, at its first start; clients of the service trust it through the driver's TrustStore
// settings.
inline constexpr char16_t kH2ServiceKeyStoreName[] = u".h2.keystore";
// The system user every H2 service of the machine runs as. One user serves them all: each one's
// databases are open to every network client with the login all installations share, so the
// services have nothing to keep from one another; what the user keeps from them is the machine.
inline constexpr char16_t kH2ServiceUser[] = u"korvane-h2";
inline constexpr char16_t kH2ServiceKeyStorePassword[] = u"h2pass";

// The first port from first to last on which a TCP socket can listen on every local address
// (0.0.0.0); last + 1 when none can. A port in use or not allowed to this process is passed over;
// any other failure raises.
int FindFreeTcpPort(int first, int last);

class TWrapperConfig {
 public:
  TWrapperConfig();

  // The Java runtime's command, the Java folder; then the existing file's settings and names.
  void LoadFromJavaEnv(const TJavaEnvProps& props);
  // The key/value lines of an existing "wrapper.conf" into Settings: comments ("#") and empty
  // lines skipped, key and value trimmed, a repeated key keeps its first value.
  void ReadConfFile();
  // The port of the file's server parameters ("-tcpPort"), and the names that carry it.
  void TakeNamesFromFile();
  // An empty text is ignored.
  void SetPort(const QString& port);
  // Writes "wrapper.conf" anew (Windows-1252, CR LF), making its folder; raises when it cannot.
  void WriteConfFile();
  // Installs the service the written file describes (the wrapper's install batch did this);
  // raises with the service manager's reason when it is refused.
  void RunInstallBatch();
  // Removes the service's registration (the wrapper's uninstall batch did this).
  void RunUninstallBatch();

  // <ServiceRoot>/h2/service; empty without a service root.
  QString GetServiceFolder() const;
  QString GetConfFileName() const;
  // What the written file tells the service manager: the server of the distribution's H2 jar,
  // run by the file's Java command with its Java options and application parameters, paths
  // relative to the service folder made absolute (letter case of existing folders ignored), as
  // the service's user (kH2ServiceUser), which may write the served folder ("-baseDir") and the
  // log folder <ServiceRoot>/h2/logs alone; the log folder is the server's home, where its SSL
  // key pair lives.
  platform::ServiceDefinition GetServiceDefinition() const;
  // <ServiceRoot>/h2/logs; empty without a service root.
  QString GetLogFolder() const;

  // The Java folder; empty means there is no service folder and every file name is empty.
  QString ServiceRoot;
  QString JavaCommand;
  QString ServicePort;
  QString ServiceName;
  QString ServiceDisplayName;
  TMapStrToStr Settings;
};

// The Java environment of the installation's service: the runtime found for the folder, with the
// installation's own "VQJava" as the Java folder when the runtime is the system's (the service's
// files belong to the installation, never to the system's runtime).
TJavaEnvProps H2ServiceJavaEnv(const QString& installFolder);

// Chooses a free port (from the configured one), rewrites "wrapper.conf", reinstalls and, with
// start, starts the service (StartH2Service); nothing when the installation's service runs.
// Raises when no port is free, the file cannot be written, or the service cannot be installed or
// started. Always false.
bool UpdateH2Service(const QString& installFolder, bool start = true);
// Starts the installation's installed service and waits until it runs; nothing when it runs or
// is not installed. Raises when it cannot be started.
void StartH2Service(const QString& installFolder);
// Stops the installation's running service, waiting until it has stopped (the workstations
// connected to it are disconnected), and removes it; a stopped one is left alone. Raises when the
// running service cannot be stopped. Always false.
bool RemoveH2Service(const QString& installFolder);
// Gives the folders the installation's service may write (the served folder and its log folder),
// with all they hold, to the service's user again: what the copy put there as root (the new
// catalogue's database) would else be root's, which the service, and the import of the users'
// tables done as its user, may read but not write. The folders are opened and walked through
// handles, following no link the service's user could have made (platform::giveFolderTo).
// Nothing when the installation's service is not installed. Raises when they cannot be given.
void HandOverH2ServiceFolders(const QString& installFolder);
// The port of the existing configuration, "9092" by default.
void GetH2ServicePort(const QString& installFolder, QString& port);

// The files the set-up writes for the installation's service ("wrapper.conf"), where they exist.
QStringList H2ServiceFiles(const QString& installFolder);

// The copy page's steps around an update in network mode and the network database page's set-up:
// the routines above, a failure recorded as an "Error" entry of the install log (the service's
// name and the reason) with INSTERROR set. The update records the service's files in the uninstall
// log.
void RemoveH2ServiceStep(const QString& installFolder, TInstallLog& log);
void UpdateH2ServiceStep(const QString& installFolder, TInstallLog& log);
// The update without the start, and the start: the copy page's update starts the service only
// after the users' tables are in.
void SetUpH2ServiceStep(const QString& installFolder, TInstallLog& log);
void StartH2ServiceStep(const QString& installFolder, TInstallLog& log);
void HandOverH2ServiceFoldersStep(const QString& installFolder, TInstallLog& log);
