#include "tests/support/SystemdContainer.h"

#include "tests/support/WaitLimits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kSystemd = QStringLiteral("/lib/systemd/systemd");

// Runs in the new namespaces as their first process: the root folder put together, then systemd
// in its place. Arguments: the layers' folder, the container's name, the target, the folders to
// bind at their own paths.
constexpr char kBootScript[] = R"(set -eu
layers=$1; name=$2; target=$3; shift 3
root=$layers/merged
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$root"
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 "$root/sys/fs/cgroup"
mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
mount -t tmpfs -o mode=755,nosuid,size=4m tmpfs "$root/dev"
for device in null zero full random urandom tty; do
  : >"$root/dev/$device"
  mount --bind "/dev/$device" "$root/dev/$device"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
for folder in "$@"; do
  mkdir -p "$root$folder"
  mount --bind "$folder" "$root$folder"
done
ip link set lo up
cd "$root"
mkdir -p .korvane-old-root
pivot_root . .korvane-old-root
umount -l /.korvane-old-root
rmdir /.korvane-old-root
exec env -i container="$name" /lib/systemd/systemd --unit="$target"
)";

// A target that starts the journal and nothing else: the units a test needs it starts itself.
constexpr char kTestTarget[] =
    "[Unit]\n"
    "Description=Test target\n"
    "Wants=systemd-journald.socket systemd-journald.service\n"
    "AllowIsolate=yes\n";

const QStringList kUnshare{QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount"),
                           QStringLiteral("--uts"), QStringLiteral("--ipc"), QStringLiteral("--net"),
                           QStringLiteral("--cgroup"), QStringLiteral("--propagation"), QStringLiteral("private")};

// Where the cgroup2 hierarchy is mounted (/sys/fs/cgroup, or /sys/fs/cgroup/unified beside the
// version 1 hierarchies); empty when it is not.
QString unifiedCgroupMount() {
  QFile mounts(QStringLiteral("/proc/self/mountinfo"));
  if (!mounts.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : mounts.readAll().split('\n')) {
    // id parent major:minor root mount-point options [optional fields] - type source options
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf("-");
    if (separator > 4 && separator + 1 < fields.size() && fields.at(separator + 1) == "cgroup2")
      return QString::fromUtf8(fields.at(4));
  }
  return {};
}

// This process's cgroup in the cgroup2 hierarchy ("0::<path>").
QString ownCgroup() {
  QFile groups(QStringLiteral("/proc/self/cgroup"));
  if (!groups.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : groups.readAll().split('\n'))
    if (line.startsWith("0::")) return QString::fromUtf8(line.mid(3)).trimmed();
  return {};
}

// Removes a cgroup and those systemd made below it, deepest first; a cgroup whose last process is
// still being reaped refuses for a moment.
bool removeCgroup(const QString& cgroup, int waitMs = kGenerousWaitMs) {
  for (const QString& child : QDir(cgroup).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    removeCgroup(cgroup + u'/' + child, waitMs);
  const QDeadlineTimer deadline(waitMs);
  while (::rmdir(QFile::encodeName(cgroup).constData()) != 0) {
    if (errno == ENOENT) return true;
    if (errno != EBUSY || deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

bool writeInto(const QString& upper, const QString& inside, const QByteArray& bytes) {
  const QString path = upper + inside;
  // Folders made in the upper layer stand for the machine's: root's, 0755 as theirs are.
  QString folder = QFileInfo(path).path();
  QStringList missing;
  while (!QFileInfo::exists(folder)) {
    missing.prepend(folder);
    folder = QFileInfo(folder).path();
  }
  for (const QString& made : missing)
    if (::mkdir(QFile::encodeName(made).constData(), 0755) != 0 || ::chmod(QFile::encodeName(made).constData(), 0755) != 0)
      return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
         file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// A child that ends with the test process: the container never outlives a test that dies.
void endWithTheParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace

SystemdContainer::~SystemdContainer() { stop(); }

QString SystemdContainer::cannotBoot(const QString& folder) {
  if (::geteuid() != 0) return QStringLiteral("booting systemd in a container needs root");
  if (!QFileInfo(kSystemd).isExecutable()) return QStringLiteral("there is no %1").arg(kSystemd);
  for (const char* program : {"unshare", "nsenter", "pivot_root", "ip", "mount", "umount"})
    if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
      return QStringLiteral("there is no %1 program").arg(QLatin1String(program));
  if (unifiedCgroupMount().isEmpty() || ownCgroup().isEmpty()) return QStringLiteral("there is no cgroup2 hierarchy");
  // The namespaces and an overlay over the root folder with its upper layer in the folder.
  const QString probe = folder + QStringLiteral("/container-probe");
  for (const char* sub : {"/upper", "/work", "/merged"}) QDir().mkpath(probe + QLatin1String(sub));
  QProcess unshare;
  unshare.setProcessChannelMode(QProcess::MergedChannels);
  unshare.start(QStringLiteral("unshare"),
                kUnshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                       QStringLiteral("mount -t overlay overlay -o \"lowerdir=/,upperdir=$0/upper,workdir=$0/work\" "
                                                      "\"$0/merged\" && ls \"$0/merged/proc\" >/dev/null"),
                                       probe});
  const bool finished = unshare.waitForFinished(kGenerousWaitMs);
  const QString said = QString::fromLocal8Bit(unshare.readAll()).trimmed();
  QDir(probe).removeRecursively();
  if (!finished || unshare.exitStatus() != QProcess::NormalExit || unshare.exitCode() != 0)
    return QStringLiteral("the kernel gives no private namespaces with an overlay root here: ") + said;
  return {};
}

bool SystemdContainer::boot(const Options& options) {
  layers_ = options.folder + QStringLiteral("/container");
  for (const char* sub : {"/upper", "/work", "/merged"}) QDir().mkpath(layers_ + QLatin1String(sub));
  // The upper layer's root is the container's: root's, 0755.
  ::chmod(QFile::encodeName(layers_ + QStringLiteral("/upper")).constData(), 0755);
  QList<std::pair<QString, QByteArray>> files = options.files;
  const QString targetFile = QStringLiteral("/etc/systemd/system/") + options.target;
  if (std::none_of(files.cbegin(), files.cend(), [&](const auto& file) { return file.first == targetFile; }))
    files.append({targetFile, kTestTarget});
  for (const auto& [inside, bytes] : files)
    if (!writeInto(layers_ + QStringLiteral("/upper"), inside, bytes)) {
      error_ = QStringLiteral("cannot put %1 into the container").arg(inside);
      return false;
    }
  const QString script = layers_ + QStringLiteral("/boot.sh");
  {
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kBootScript) < 0) {
      error_ = QStringLiteral("cannot write %1").arg(script);
      return false;
    }
  }
  // The container's systemd gets a cgroup of its own, the root of its cgroup namespace. Those of
  // test processes that were killed are left empty: they go first.
  const QString parent = unifiedCgroupMount() + ownCgroup();
  const QRegularExpression ours(QStringLiteral("^korvane-test-(\\d+)-\\d+$"));
  for (const QString& entry : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch match = ours.match(entry);
    if (match.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + match.captured(1))) removeCgroup(parent + u'/' + entry, 0);
  }
  static int containers = 0;
  cgroup_ = parent + QStringLiteral("/korvane-test-%1-%2").arg(::getpid()).arg(++containers);
  if (::mkdir(QFile::encodeName(cgroup_).constData(), 0755) != 0) {
    error_ = QStringLiteral("cannot make the cgroup %1: %2").arg(cgroup_, QString::fromLocal8Bit(::strerror(errno)));
    cgroup_.clear();
    return false;
  }
  const QString name = QStringLiteral("korvane-test-%1").arg(containers);
  unshare_ = std::make_unique<QProcess>();
  unshare_->setChildProcessModifier(endWithTheParent);
  unshare_->setProcessChannelMode(QProcess::MergedChannels);
  unshare_->start(QStringLiteral("sh"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("echo $$ >\"$1/cgroup.procs\" && shift && exec unshare --kill-child %1 sh \"$@\"")
                                  .arg(kUnshare.join(u' ')),
                              QStringLiteral("sh"), cgroup_, script, layers_, name, options.target} +
                      options.sharedFolders);
  if (!unshare_->waitForStarted(kGenerousWaitMs)) {
    error_ = QStringLiteral("cannot start unshare: ") + unshare_->errorString();
    return false;
  }
  // The namespaces' first process turns into systemd once the root folder is in place.
  const QDeadlineTimer deadline(kGenerousWaitMs);
  const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(unshare_->processId());
  while (pid_ == 0) {
    if (unshare_->waitForFinished(20)) {
      error_ = QStringLiteral("the container ended at its start: ") + QString::fromLocal8Bit(unshare_->readAll());
      return false;
    }
    QFile list(children);
    const QByteArray first = list.open(QIODevice::ReadOnly) ? list.readAll().trimmed().split(' ').value(0) : QByteArray();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(first)));
    if (!first.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "systemd") pid_ = first.toInt();
    if (deadline.hasExpired()) {
      error_ = QStringLiteral("systemd did not start in the container");
      return false;
    }
  }
  // Its socket comes a moment after its start; then it tells when its start-up is over.
  for (;;) {
    const Run state = run({QStringLiteral("systemctl"), QStringLiteral("is-system-running"), QStringLiteral("--wait")});
    const QByteArray said = state.output.trimmed();
    if (said == "running" || said == "degraded") return true;
    if (deadline.hasExpired() || unshare_->state() == QProcess::NotRunning) {
      error_ = QStringLiteral("systemd did not finish its start-up: ") + QString::fromLocal8Bit(said + ' ' + state.error) +
               QString::fromLocal8Bit(unshare_->readAll());
      return false;
    }
    QThread::msleep(50);
  }
}

QString SystemdContainer::outside(const QString& path) const { return QStringLiteral("/proc/%1/root").arg(pid_) + path; }

QStringList SystemdContainer::enter(const QStringList& command, const QProcessEnvironment& extra) const {
  QStringList arguments{QStringLiteral("-t"), QString::number(pid_), QStringLiteral("-m"), QStringLiteral("-u"),
                        QStringLiteral("-i"), QStringLiteral("-n"), QStringLiteral("-p"), QStringLiteral("-C"),
                        QStringLiteral("-r"), QStringLiteral("-w"), QStringLiteral("--"), QStringLiteral("env"),
                        QStringLiteral("-i"), QStringLiteral("PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"),
                        QStringLiteral("HOME=/root"), QStringLiteral("LANG=C.UTF-8")};
  for (const QString& key : extra.keys()) arguments << key + u'=' + extra.value(key);
  return arguments + command;
}

void SystemdContainer::start(QProcess& process, const QStringList& command, const QProcessEnvironment& extra) const {
  process.setChildProcessModifier(endWithTheParent);
  process.start(QStringLiteral("nsenter"), enter(command, extra));
}

SystemdContainer::Run SystemdContainer::run(const QStringList& command, const QByteArray& input,
                                            const QProcessEnvironment& extra) const {
  QProcess process;
  start(process, command, extra);
  Run result;
  if (!process.waitForStarted(kGenerousWaitMs)) {
    result.error = process.errorString().toLocal8Bit();
    return result;
  }
  process.write(input);
  process.closeWriteChannel();
  result.finished = process.waitForFinished(kGenerousWaitMs);
  if (!result.finished) {
    process.kill();
    process.waitForFinished(kGenerousWaitMs);
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = process.readAllStandardOutput();
  result.error = process.readAllStandardError();
  return result;
}

bool SystemdContainer::stop() {
  bool ended = true;
  if (unshare_ && unshare_->state() != QProcess::NotRunning) {
    // systemd's exit request, as a container manager sends it; SIGKILL to the first process of a
    // process namespace ends every process in it.
    if (pid_ > 0) ::kill(pid_, SIGRTMIN + 4);
    if (pid_ == 0 || !unshare_->waitForFinished(kGenerousWaitMs / 5)) {
      ended = false;
      if (pid_ > 0) ::kill(pid_, SIGKILL);
      unshare_->kill();
      unshare_->waitForFinished(kGenerousWaitMs);
    }
  }
  unshare_.reset();
  pid_ = 0;
  if (!cgroup_.isEmpty() && !removeCgroup(cgroup_)) ended = false;
  cgroup_.clear();
  return ended;
}

}  // namespace testsupport
