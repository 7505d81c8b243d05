#include "platform/ProcessLauncher.h"

#include "platform/PathConvention.h"
#include "platform/RootRunEnvironment.h"
#include "platform/SystemInfo.h"
#include "platform/TrustedPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls
// are allowed, so nothing there may allocate.
// argv and envp point into the byte arrays beside them: a plan is moved, never copied.
struct ChildPlan {
  ChildPlan() = default;
  ChildPlan(ChildPlan&&) = default;
  ChildPlan& operator=(ChildPlan&&) = default;
  ChildPlan(const ChildPlan&) = delete;
  ChildPlan& operator=(const ChildPlan&) = delete;

  QByteArray program;
  std::vector<QByteArray> argumentBytes;
  std::vector<char*> argv;
  std::vector<QByteArray> environmentBytes;
  std::vector<char*> envp;
  QByteArray workingDirectory;
  bool changeUser = false;
  bool confined = false;
  // The program opened by the caller (confined starts), -1 otherwise.
  int programFd = -1;
  int standardOutput = -1;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// A message from a child to the parent through the start pipe; small enough to be written
// atomically.
struct ChildReport {
  char kind;  // 'p': pid of the program (detached start), 'e': errno of a failed step
  int value;
};

QByteArray encode(const QString& text) { return QFile::encodeName(text); }

ChildPlan makePlan(const ProcessStart& start, const QString& program) {
  ChildPlan plan;
  plan.program = encode(program);
  plan.argumentBytes.push_back(encode(start.program));
  for (const QString& argument : start.arguments) plan.argumentBytes.push_back(argument.toUtf8());
  for (QByteArray& bytes : plan.argumentBytes) plan.argv.push_back(bytes.data());
  plan.argv.push_back(nullptr);

  QList<std::pair<QString, QString>> changes = start.environment;
  if (start.runAs) {
    const UserAccount& user = *start.runAs;
    plan.changeUser = true;
    plan.uid = user.uid;
    plan.gid = user.gid;
    plan.confined = start.confined;
    if (!plan.confined) plan.groups.assign(user.groups.cbegin(), user.groups.cend());
    const QString runtime = QStringLiteral("/run/user/%1").arg(user.uid);
    QList<std::pair<QString, QString>> identity = {
        {QStringLiteral("HOME"), user.home},
        {QStringLiteral("USER"), user.name},
        {QStringLiteral("LOGNAME"), user.name},
        // The caller's runtime folder belongs to the caller; the user's own, when it has one.
        {QStringLiteral("XDG_RUNTIME_DIR"), QFileInfo(runtime).isDir() ? runtime : QString()},
        // The caller's folders for settings and data: the user's follow from HOME.
        {QStringLiteral("XDG_CONFIG_HOME"), QString()},
        {QStringLiteral("XDG_DATA_HOME"), QString()},
        {QStringLiteral("XDG_CACHE_HOME"), QString()},
        {QStringLiteral("XDG_STATE_HOME"), QString()},
    };
    changes = identity + changes;
  }
  const bool asAnotherUser = start.runAs && start.runAs->uid != ::geteuid();
  const StartedProgram startedProgram = start.thisProgram ? StartedProgram::ThisProgram
                                        : !asAnotherUser  ? StartedProgram::Other
                                        : start.confined  ? StartedProgram::HandedOver
                                                          : StartedProgram::UsersOwn;
  QList<QByteArray> variables = programEnvironment(startedProgram);
  for (const auto& [name, value] : changes) {
    const QByteArray prefix = name.toUtf8() + '=';
    variables.removeIf([&](const QByteArray& v) { return v.startsWith(prefix); });
    if (!value.isNull()) variables.append(prefix + value.toUtf8());
  }
  plan.environmentBytes.assign(variables.cbegin(), variables.cend());
  for (QByteArray& bytes : plan.environmentBytes) plan.envp.push_back(bytes.data());
  plan.envp.push_back(nullptr);
  if (!start.workingDirectory.isEmpty()) plan.workingDirectory = encode(start.workingDirectory);
  plan.standardOutput = start.standardOutput;
  return plan;
}

void report(int fd, char kind, int value) {
  const ChildReport message{kind, value};
  ssize_t written;
  do {
    written = write(fd, &message, sizeof message);
  } while (written < 0 && errno == EINTR);
}

// After fork: no signal blocked and every disposition the default. Dispositions the caller
// ignores (SIGPIPE, SIGCHLD ...) would otherwise be inherited by what the child runs.
void resetSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &defaults, nullptr);
}

// Runs in the child: becomes the program or reports why it could not, then ends.
[[noreturn]] void execChild(const ChildPlan& plan, int reportFd) {
  resetSignals();
  // No handle of the caller goes to the program but the standard three.
  close_range(3U, ~0U, CLOSE_RANGE_CLOEXEC);

  if (plan.standardOutput >= 0 && dup2(plan.standardOutput, STDOUT_FILENO) < 0) {
    report(reportFd, 'e', errno);
    _exit(127);
  }
  if (plan.confined) {
    // Every capability leaves the bounding set while the child may still drop them; the ids
    // below clear the rest (no keep-capabilities bit is set), and nothing the child starts gains
    // any again.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
      if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
        report(reportFd, 'e', errno);
        _exit(127);
      }
    }
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        setgroups(0, nullptr) != 0 || setresgid(plan.gid, plan.gid, plan.gid) != 0 ||
        setresuid(plan.uid, plan.uid, plan.uid) != 0) {
      report(reportFd, 'e', errno);
      _exit(127);
    }
  } else if (plan.changeUser) {
    if (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 || setuid(plan.uid) != 0) {
      report(reportFd, 'e', errno);
      _exit(127);
    }
  }
  if (!plan.workingDirectory.isEmpty() && chdir(plan.workingDirectory.constData()) != 0) {
    report(reportFd, 'e', errno);
    _exit(127);
  }
  if (plan.programFd >= 0)
    syscall(SYS_execveat, plan.programFd, "", plan.argv.data(), plan.envp.data(), AT_EMPTY_PATH);
  else
    execve(plan.program.constData(), plan.argv.data(), plan.envp.data());
  report(reportFd, 'e', errno);
  _exit(127);
}

// Reads the children's reports until every writer has closed the pipe.
void readReports(int fd, StartedProcess& result) {
  ChildReport message;
  for (;;) {
    const ssize_t got = read(fd, &message, sizeof message);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof message)) break;
    if (message.kind == 'p') result.pid = message.value;
    if (message.kind == 'e') result.error = Error::fromCode(message.value);
  }
}

// Starts an attached program as its own user without copying this process: forking a large
// process copies its page tables, which costs more than the start of a small program. The program
// gets what execChild gives it: no signal blocked, every disposition the default, no handle but
// the standard three. False, with nothing started, when the start cannot be made this way.
bool spawnAttached(const ChildPlan& plan, StartedProcess& result) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return false;
  }
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  bool prepared = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
                  posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                  posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                  posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  if (prepared && !plan.workingDirectory.isEmpty())
    prepared = posix_spawn_file_actions_addchdir_np(&actions, plan.workingDirectory.constData()) == 0;
  if (prepared) {
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, plan.program.constData(), &actions, &attributes, plan.argv.data(), plan.envp.data());
    if (failed != 0) {
      result.error = Error::fromCode(failed);
      result.pid = -1;
    } else {
      result.pid = pid;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return prepared;
}

// A descriptor closed when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int handle) : fd(handle) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// How the program is to be started, or why it cannot be. A confined start runs the program it
// opens here, through the handle, which must stay open until the program runs.
Result<ChildPlan> planStart(const ProcessStart& start, Descriptor& programHandle) {
  const QString program = resolveProgram(start.program);
  if (program.isEmpty()) return Error::fromCode(ENOENT);
  if (isWindowsProgram(program)) return Error::fromCode(ENOEXEC);
  ChildPlan plan = makePlan(start, program);
  if (plan.confined) {
    programHandle.fd = open(plan.program.constData(), O_PATH | O_CLOEXEC);
    if (programHandle.fd < 0) return Error::fromErrno();
    plan.programFd = programHandle.fd;
  }
  return plan;
}

StartedProcess launch(const ProcessStart& start, bool detached) {
  StartedProcess result;
  Descriptor programHandle;
  Result<ChildPlan> planned = planStart(start, programHandle);
  if (!planned) {
    result.error = planned.error();
    return result;
  }
  const ChildPlan& plan = *planned;
  if (!detached && !plan.changeUser && spawnAttached(plan, result)) return result;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = Error::fromErrno();
    return result;
  }
  const pid_t child = fork();
  if (child < 0) {
    result.error = Error::fromErrno();
    close(pipeFds[0]);
    close(pipeFds[1]);
    return result;
  }
  if (child == 0) {
    close(pipeFds[0]);
    if (!detached) execChild(plan, pipeFds[1]);
    // The intermediate child starts a session of its own and leaves the program to init.
    setsid();
    const pid_t program_pid = fork();
    if (program_pid == 0) execChild(plan, pipeFds[1]);
    if (program_pid < 0)
      report(pipeFds[1], 'e', errno);
    else
      report(pipeFds[1], 'p', program_pid);
    _exit(0);
  }
  close(pipeFds[1]);
  readReports(pipeFds[0], result);
  close(pipeFds[0]);
  if (detached) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    result.pid = child;
    if (!result.error.ok()) waitForExit(child);  // reap the child that could not exec
  }
  if (!result.error.ok()) result.pid = -1;
  return result;
}

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

QString withoutExe(const QString& name) {
  return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : QString();
}

// The first executable file of that name in a folder of PATH. A run as root passes over a
// program another user may change (a folder of theirs early in a PATH that came with their
// environment): started, it would be their code running as root.
QString searchPathFor(const QString& name) {
  const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& folder : folders) {
    if (!folder.startsWith(QLatin1Char('/'))) continue;  // a relative entry means the current folder, whatever it is
    const QString candidate = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!isExecutableFile(candidate)) continue;
    if (isSuperUser() && !isTrustedOrSkipped(candidate, QStringLiteral("Program"))) continue;
    return candidate;
  }
  return {};
}

QString searchPath(const QString& name) {
  const QString found = searchPathFor(name);
  if (!found.isEmpty()) return found;
  const QString stripped = withoutExe(name);
  return stripped.isEmpty() ? QString() : searchPathFor(stripped);
}

struct PipePair {
  Descriptor read;
  Descriptor write;
  bool make() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read.fd = fds[0];
    write.fd = fds[1];
    return true;
  }
};

// Cuts what a pipe brings into lines; a line longer than the longest is left out.
struct LineSplitter {
  LineSplitter(qsizetype longestLine, std::function<bool(const QByteArray&)> taker)
      : longest(longestLine), take(std::move(taker)) {}
  qsizetype longest;
  // Takes a line; true when it counts as progress.
  std::function<bool(const QByteArray&)> take;
  QByteArray pending;
  bool dropping = false;

  // Reads what the pipe holds (all of it when draining, else one read); closes the pipe at its
  // end. True when a line taken was progress.
  bool readFrom(Descriptor& pipe, bool draining) {
    if (pipe.fd < 0) return false;
    if (draining) fcntl(pipe.fd, F_SETFL, O_NONBLOCK);
    bool progress = false;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(pipe.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) pipe.close();
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
          if (!dropping && take(pending)) progress = true;
          pending.clear();
          dropping = false;
        } else if (!dropping) {
          pending.append(buffer[i]);
          if (pending.size() > longest) dropping = true;
        }
      }
      if (!draining) break;
    }
    return progress;
  }
  // Takes a last line that has no end.
  void finish() {
    if (!dropping && !pending.isEmpty()) take(pending);
    pending.clear();
  }
};

// The reaper's handles, all made before the fork.
struct ReaperHandles {
  int control;   // read end: readable (closed) when the worker is to end
  int reports;   // write end of the start reports
  int output;    // the worker's standard output
  int errors;    // the worker's standard error, -1: /dev/null
};

// Kills every child of this process and collects it, and then those that became its children
// when their parent died, until it has none left. Only children are signalled: a child that has
// not been collected keeps its id, so no signal can reach another process.
void killEveryChild(pid_t worker, int& workerStatus) {
  for (;;) {
    const int list = open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (list >= 0) {
      char buffer[512];
      pid_t pid = 0;
      for (ssize_t got; (got = read(list, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
        for (ssize_t i = 0; i < got; ++i) {
          if (buffer[i] >= '0' && buffer[i] <= '9') {
            pid = pid * 10 + (buffer[i] - '0');
          } else {
            if (pid > 0) kill(pid, SIGKILL);
            pid = 0;
          }
        }
      }
      if (pid > 0) kill(pid, SIGKILL);
      close(list);
    }
    // One child at least has ended, or is about to: whatever it started is ours next round.
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended < 0 && errno == ECHILD) return;
    if (ended == worker && workerStatus < 0) workerStatus = status;
  }
}

// The process between the caller and the worker (after fork: async-signal-safe calls only). It
// keeps the caller's user, so that nothing the worker starts can signal or trace it, and it is
// the subreaper of all the worker starts: whatever loses its parent becomes its child, so nothing
// escapes its last round.
[[noreturn]] void runReaper(const ChildPlan& plan, const ReaperHandles& handles) {
  resetSignals();
  // A session of its own has no controlling terminal; the worker, no session leader, can never
  // get one by opening a terminal.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (setsid() < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0 || null < 0 || dup2(null, STDIN_FILENO) < 0 ||
      dup2(handles.output, STDOUT_FILENO) < 0 || dup2(handles.errors >= 0 ? handles.errors : null, STDERR_FILENO) < 0) {
    report(handles.reports, 'e', errno);
    _exit(127);
  }
  const pid_t worker = fork();
  if (worker == 0) execChild(plan, handles.reports);
  if (worker < 0) {
    report(handles.reports, 'e', errno);
    _exit(127);
  }
  // The reaper keeps nothing of the caller's but its control pipe, and none of the worker's
  // pipes: the caller sees their end when the worker's processes have all gone.
  dup2(STDIN_FILENO, STDOUT_FILENO);
  dup2(STDIN_FILENO, STDERR_FILENO);
  if (handles.control > 3) close_range(3U, unsigned(handles.control) - 1U, 0);
  close_range(unsigned(handles.control) + 1U, ~0U, 0);
  const int workerEnd = int(syscall(SYS_pidfd_open, worker, 0));
  for (;;) {
    pollfd watched[2] = {{handles.control, POLLIN, 0}, {workerEnd, POLLIN, 0}};
    const int ready = poll(watched, workerEnd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watched[0].revents != 0) || (workerEnd >= 0 && watched[1].revents != 0)) break;
  }
  kill(worker, SIGKILL);  // not collected yet: the id is still the worker's
  int workerStatus = -1;
  killEveryChild(worker, workerStatus);
  _exit(workerStatus < 0 ? 127 : exitCodeOfStatus(workerStatus) & 0xFF);
}

}  // namespace

StartedProcess startAttached(const ProcessStart& start) { return launch(start, false); }

StartedProcess startDetached(const ProcessStart& start) { return launch(start, true); }

int exitCodeOfStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

int waitForExit(pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, 0);
    if (got == pid) return exitCodeOfStatus(status);
    if (got < 0 && errno != EINTR) return -1;
  }
}

Result<WorkerEnd> runWorker(const ProcessStart& start, const WorkerRun& run) {
  Descriptor programHandle;
  Result<ChildPlan> planned = planStart(start, programHandle);
  if (!planned) return planned.error();
  ChildPlan& plan = *planned;
  plan.standardOutput = -1;  // the reaper hands the worker its standard handles
  PipePair reports, control, output, errors;
  if (!reports.make() || !control.make() || !output.make() || (run.onErrorLine && !errors.make())) return Error::fromErrno();

  const pid_t reaper = fork();
  if (reaper < 0) return Error::fromErrno();
  if (reaper == 0) runReaper(plan, ReaperHandles{control.read.fd, reports.write.fd, output.write.fd, errors.write.fd});
  reports.write.close();
  control.read.close();
  output.write.close();
  errors.write.close();
  const Descriptor reaperEnd{int(syscall(SYS_pidfd_open, reaper, 0))};
  StartedProcess started;
  readReports(reports.read.fd, started);
  if (!started.error.ok()) {
    control.write.close();  // the reaper ends at once: it has no worker
    waitForExit(reaper);
    return started.error;
  }

  using Clock = std::chrono::steady_clock;
  WorkerEnd end;
  LineSplitter outputLines{run.longestLine, [&](const QByteArray& line) { return run.onOutputLine && run.onOutputLine(line); }};
  int errorLines = 0;
  LineSplitter errorLineSplitter{run.longestLine, [&](const QByteArray& line) {
                                   if (errorLines++ < run.errorLinesKept)
                                     run.onErrorLine(line);
                                   else
                                     ++end.errorLinesLeftOut;
                                   return false;
                                 }};
  // A limit of zero is none: its deadline never comes.
  const auto deadlineAfter = [](std::chrono::milliseconds limit) {
    return limit.count() > 0 ? Clock::now() + limit : Clock::time_point::max();
  };
  Clock::time_point quietDeadline = deadlineAfter(run.quietLimit);
  const Clock::time_point runDeadline = deadlineAfter(run.runLimit);
  // Read until the reaper has ended: only then has every process that may hold a pipe ended.
  for (bool reaperRuns = true; reaperRuns;) {
    int timeout = -1;
    if (const Clock::time_point next = std::min(quietDeadline, runDeadline); next != Clock::time_point::max() && control.write.fd >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      timeout = int(std::clamp<long long>(left, 0, 60'000));
    }
    pollfd watched[3] = {{reaperEnd.fd, POLLIN, 0}, {output.read.fd, POLLIN, 0}, {errors.read.fd, POLLIN, 0}};
    const int ready = poll(watched, 3, timeout);
    if (ready < 0 && errno != EINTR) {
      // Nothing can be read any more: the worker is ended rather than left writing into a full pipe.
      control.write.close();
      output.read.close();
      errors.read.close();
      break;
    }
    reaperRuns = reaperEnd.fd >= 0 && (watched[0].revents & POLLIN) == 0;
    // Once the reaper has ended every writer has: the pipes are read to their end.
    if (!reaperRuns || (watched[1].revents & (POLLIN | POLLHUP)) != 0)
      if (outputLines.readFrom(output.read, !reaperRuns)) quietDeadline = deadlineAfter(run.quietLimit);
    if (!reaperRuns || (watched[2].revents & (POLLIN | POLLHUP)) != 0) errorLineSplitter.readFrom(errors.read, !reaperRuns);
    if (control.write.fd >= 0) {
      const Clock::time_point now = Clock::now();
      end.endedForQuiet = now >= quietDeadline;
      end.endedForRunTime = !end.endedForQuiet && now >= runDeadline;
      // Closing the reaper's control pipe makes it end the worker and all it started.
      if (end.endedForQuiet || end.endedForRunTime) control.write.close();
    }
  }
  errorLineSplitter.finish();
  control.write.close();
  end.exitCode = waitForExit(reaper);
  if (end.endedForQuiet || end.endedForRunTime) end.exitCode = 128 + SIGKILL;
  return end;
}

std::optional<int> tryReap(pid_t pid) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == pid) return exitCodeOfStatus(status);
  if (got < 0) return -1;  // not our child (any more): nothing left to wait for
  return std::nullopt;
}

QString resolveProgram(const QString& program) {
  if (program.isEmpty()) return {};
  if (!program.contains(QLatin1Char('/'))) return searchPath(program);
  const QString asWritten = resolvePathCase(program);
  if (isExecutableFile(asWritten)) return asWritten;
  const QString stripped = withoutExe(program);
  if (!stripped.isEmpty()) {
    const QString found = resolvePathCase(stripped);
    if (isExecutableFile(found)) return found;
  }
  // A Windows program as written is found, so that it is refused by name rather than missed.
  return QFileInfo(asWritten).isFile() ? asWritten : QString();
}

bool isWindowsProgram(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(2) == "MZ";
}

QStringList runningProcessNames() {
  QStringList names;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool isPid = false;
    entry.toInt(&isPid);
    if (!isPid) continue;
    const QString folder = QStringLiteral("/proc/") + entry;
    // The executable's own name; the short "comm" name is cut at 15 characters.
    QString path = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
    if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
    if (path.isEmpty()) {
      QFile commandLine(folder + QStringLiteral("/cmdline"));
      if (commandLine.open(QIODevice::ReadOnly)) {
        const QByteArray all = commandLine.readAll();
        path = QFile::decodeName(all.left(all.indexOf('\0')));
      }
    }
    if (path.isEmpty()) continue;  // kernel threads have neither
    names.append(QFileInfo(path).fileName());
  }
  return names;
}

}  // namespace platform
