#pragma once
// A real systemd, booted as PID 1 of a private container, for the tests of what the program does
// with a real service manager: its own process, mount, host name, IPC, network and cgroup
// namespaces, an overlay over the machine's root folder whose upper layer lies in the test's
// folder (so that nothing the container does reaches the machine's /etc, services or users),
// /proc, a read-only /sys, cgroup2 in a cgroup of its own, tmpfs /run, /tmp and a small /dev,
// loopback only. Folders of the test can be bound into it at their own paths, so that the test
// and the container see the same files there.
//
// Only root can boot it, on a kernel with those namespaces and overlayfs; cannotBoot tells why a
// machine cannot. Whatever happens in the test, the destructor stops the container's systemd
// (SIGRTMIN+4, as a container manager does; SIGKILL to it when it does not end), which ends every
// process inside; the mounts go with the mount namespace, and the cgroup is removed.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <utility>

namespace testsupport {

class SystemdContainer {
 public:
  struct Options {
    // The test's own folder on a file system that takes overlay upper layers; the container's
    // layers and its boot script go into "<folder>/container".
    QString folder;
    // Folders of the test bound into the container at the same path.
    QStringList sharedFolders;
    // Files put into the container's root before it boots: the path inside and the content.
    QList<std::pair<QString, QByteArray>> files;
    // The target systemd starts instead of the default one; "korvane-test.target" is written
    // (the journal and nothing else) unless the files name one.
    QString target = QStringLiteral("korvane-test.target");
  };

  struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
  };

  SystemdContainer() = default;
  SystemdContainer(const SystemdContainer&) = delete;
  SystemdContainer& operator=(const SystemdContainer&) = delete;
  ~SystemdContainer();

  // Why this machine cannot boot a container (not root, no systemd, no namespaces, no overlay on
  // the folder's file system); empty when it can.
  static QString cannotBoot(const QString& folder);

  // Boots the container and waits until systemd has finished its start-up; false with the reason
  // in error() when it does not come up.
  bool boot(const Options& options);
  QString error() const { return error_; }

  // systemd's process id, as the machine sees it.
  pid_t pid() const { return pid_; }
  // A path inside the container as the test reaches it from outside.
  QString outside(const QString& path) const;

  // Runs a command in the container as root, in its namespaces and root folder, with a clean
  // environment (PATH, HOME=/root, LANG=C.UTF-8 and the extra variables), its standard input fed
  // with the bytes; waits for it.
  Run run(const QStringList& command, const QByteArray& input = {}, const QProcessEnvironment& extra = {}) const;
  // Starts the command so in the process, not waiting.
  void start(QProcess& process, const QStringList& command, const QProcessEnvironment& extra = {}) const;

  // Stops the container (what the destructor does); true when systemd ended by itself.
  bool stop();

 private:
  QStringList enter(const QStringList& command, const QProcessEnvironment& extra) const;

  QString layers_;
  QString cgroup_;
  std::unique_ptr<QProcess> unshare_;
  pid_t pid_ = 0;
  QString error_;
};

}  // namespace testsupport
