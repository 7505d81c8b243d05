// A worker runs in a world of its own: no terminal of the caller's, no handle of the caller's but
// its pipes, and nothing it starts outlives it or its quiet limit.

#include "platform/ProcessLauncher.h"

#include "tests/support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using namespace std::chrono_literals;

struct Ran {
  platform::Result<platform::WorkerEnd> end = platform::WorkerEnd{};
  QList<QByteArray> output;
  QList<QByteArray> errors;
};

// How a script runs as a worker.
struct ScriptRun {
  std::chrono::milliseconds quietLimit{0};
  std::chrono::milliseconds runLimit{0};
  int errorLinesKept = 200;
  bool progressOnEveryLine = true;
  QString folder = QStringLiteral("/");
  QString argument{};
};

Ran runScript(const QString& script, const ScriptRun& how = {}) {
  platform::ProcessStart start;
  start.program = QStringLiteral("/bin/sh");
  start.arguments = {QStringLiteral("-c"), script, QStringLiteral("sh"), how.argument};
  start.workingDirectory = how.folder;
  Ran ran;
  platform::WorkerRun run;
  run.onOutputLine = [&](const QByteArray& line) {
    ran.output << line;
    return how.progressOnEveryLine;
  };
  run.onErrorLine = [&](const QByteArray& line) { ran.errors << line; };
  run.longestLine = 64;
  run.errorLinesKept = how.errorLinesKept;
  run.quietLimit = how.quietLimit;
  run.runLimit = how.runLimit;
  ran.end = platform::runWorker(start, run);
  return ran;
}

// The process ids a worker wrote as lines "pid <n>".
QList<pid_t> reportedPids(const Ran& ran) {
  QList<pid_t> pids;
  for (const QByteArray& line : ran.output)
    if (line.startsWith("pid ")) pids << pid_t(line.mid(4).toInt());
  return pids;
}

// Whether the process is still there; one the reaper collected is gone entirely, not a zombie.
bool exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The caller stands on a terminal of its own (a pseudo-terminal as its controlling terminal, its
// standard handles, as a root shell on a console) and holds a handle without close-on-exec. The
// worker can open no terminal, its standard input reads nothing, it holds only its three handles,
// typing into them with TIOCSTI reaches nobody, and what it writes to standard error comes back
// as lines (so many of them, an overlong one left out) -- none of it on the terminal.
TEST(ProcessLauncher, AWorkerGetsNoTerminalNoHandleOfTheCallersAndItsErrorsAsLines) {
  const testsupport::PseudoTerminal terminalPair;
  ASSERT_TRUE(terminalPair.ok());
  const int master = terminalPair.master();
  const QByteArray slave = terminalPair.name();
  int results[2];
  ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
  // TIOCSTI through a handle: a small program, as the shell has no way to call it.
  const QString typing = QStringLiteral(
      "import fcntl,termios,sys\n"
      "for fd in (0,1,2):\n"
      "  try:\n"
      "    fcntl.ioctl(fd, termios.TIOCSTI, b'X'); print('typed through', fd)\n"
      "  except OSError: pass\n");
  const QString script = QStringLiteral(
      "if (exec 3</dev/tty) 2>/dev/null; then echo 'tty opened'; fi\n"
      "echo \"stdin $(readlink /proc/self/fd/0) $(wc -c </dev/stdin)\"\n"
      "/usr/bin/python3 -c 'import os; print(\"handles\", *sorted(map(int, os.listdir(\"/proc/%d/fd\" % os.getppid()))))'\n"
      "/usr/bin/python3 -c \"$1\"\n"
      "printf '%0100d\\n' 0 >&2\n"
      "for i in 1 2 3 4; do echo \"complaint $i\" >&2; done\n"
      "printf 'last without end' >&2\n");
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    // The caller: a session whose controlling terminal is the pseudo-terminal.
    ::setsid();
    const int terminal = ::open(slave.constData(), O_RDWR);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(90);
    ::dup2(terminal, 0);
    ::dup2(terminal, 1);
    ::dup2(terminal, 2);
    const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
    (void)leaked;
    const Ran ran = runScript(script, {.errorLinesKept = 4, .argument = typing});
    QByteArray said;
    if (!ran.end) _exit(91);
    said += "exit " + QByteArray::number(ran.end->exitCode) + '\n';
    said += "left out " + QByteArray::number(ran.end->errorLinesLeftOut) + '\n';
    for (const QByteArray& line : ran.output) said += "out " + line + '\n';
    for (const QByteArray& line : ran.errors) said += "err " + line + '\n';
    (void)!::write(results[1], said.constData(), size_t(said.size()));
    _exit(0);
  }
  ::close(results[1]);
  QByteArray said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(results[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(results[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(caller, &status, 0), caller);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said.split('\n'), QByteArray("exit 0\n"
                                         "left out 1\n"
                                         "out stdin /dev/null 0\n"
                                         "out handles 0 1 2\n"
                                         "err complaint 1\n"
                                         "err complaint 2\n"
                                         "err complaint 3\n"
                                         "err complaint 4\n")
                                  .split('\n'));
  // Nothing reached the terminal: neither typed input nor output.
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(::read(master, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(terminalPair.typed().toStdString(), "");
}

// What the worker starts ends with it: a child in a session of its own, a grandchild whose parent
// has gone, and one that keeps starting new ones while the reaper kills; the run waits until none
// is left, so none of them exists afterwards.
TEST(ProcessLauncher, EveryProcessAWorkerStartedEndsWithIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The worker ends once each of them has written its id.
  const Ran ran = runScript(QStringLiteral("setsid sh -c 'echo $$ > a; exec sleep 1000' &\n"
                                           "sh -c 'sleep 1000 & echo $! > b' &\n"
                                           "sh -c 'trap \"\" TERM HUP; echo $$ > c; while :; do (sleep 1000 &); done' &\n"
                                           "until [ -s a ] && [ -s b ] && [ -s c ]; do sleep 0.01; done\n"
                                           "for f in a b c; do echo pid $(cat $f); done\n"),
                            {.folder = folder.path()});
  ASSERT_TRUE(ran.end) << ran.end.error().description().toStdString();
  const QList<pid_t> pids = reportedPids(ran);
  EXPECT_EQ(pids.size(), 3) << ran.output.join('|').toStdString();
  for (const pid_t pid : pids) EXPECT_FALSE(exists(pid)) << pid;
}

// A worker that reports no progress within the quiet limit is ended with all it started; one that
// keeps reporting runs for longer than that limit and ends by itself; output that is no progress
// does not count; and one that keeps reporting beyond its run limit is ended there all the same.
TEST(ProcessLauncher, AWorkerIsEndedAtItsLimitsWithItsProcesses) {
  enum class Ended { ByItself, ForQuiet, ForRunTime };
  struct Row {
    const char* name;
    const char* script;
    bool linesAreProgress;
    std::chrono::milliseconds quietLimit;
    std::chrono::milliseconds runLimit;
    Ended ended;
  };
  const Row rows[] = {
      {"silent after its first report", "sleep 1000 & echo pid $!; sleep 1000", true, 2s, 10min, Ended::ForQuiet},
      {"reporting through three limits", "i=0; while [ $i -lt 60 ]; do echo step; sleep 0.1; i=$((i+1)); done; exit 7", true, 2s, 10min,
       Ended::ByItself},
      {"talking without progress", "sleep 1000 & echo pid $!; while :; do echo chatter; sleep 0.05; done", false, 2s, 0ms, Ended::ForQuiet},
      {"reporting for ever", "sleep 1000 & echo pid $!; while :; do echo step; sleep 0.05; done", true, 10min, 3s, Ended::ForRunTime},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Ran ran = runScript(QString::fromLatin1(row.script),
                              {.quietLimit = row.quietLimit, .runLimit = row.runLimit, .progressOnEveryLine = row.linesAreProgress});
    ASSERT_TRUE(ran.end) << ran.end.error().description().toStdString();
    EXPECT_EQ(ran.end->endedForQuiet, row.ended == Ended::ForQuiet);
    EXPECT_EQ(ran.end->endedForRunTime, row.ended == Ended::ForRunTime);
    EXPECT_EQ(ran.end->exitCode, row.ended == Ended::ByItself ? 7 : 128 + SIGKILL);
    for (const pid_t pid : reportedPids(ran)) EXPECT_FALSE(exists(pid)) << pid;
  }
}

// A worker that cannot start says why, and nothing is left running.
TEST(ProcessLauncher, AWorkerThatCannotStartSaysWhy) {
  platform::ProcessStart start;
  start.program = QStringLiteral("/bin/sh");
  start.workingDirectory = QStringLiteral("/no/such/folder");
  const platform::Result<platform::WorkerEnd> end = platform::runWorker(start, {});
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().code, ENOENT);
  start.program = QStringLiteral("/no/such/program");
  start.workingDirectory.clear();
  EXPECT_FALSE(platform::runWorker(start, {}));
  // The reaper of the failed start was collected too.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
