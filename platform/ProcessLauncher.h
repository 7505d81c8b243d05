#pragma once
// Starting programs on Linux: always with an argument vector, never through a shell.
//
// A program is started with fork and exec. The child gets the caller's environment (with the
// changes asked for; a run as root gives the programs it runs as root a short one, see
// platform/RootRunEnvironment.h) and standard handles, and no other open file. When it is to run as another
// user (a root installer starting the catalogue for the desktop user), the child drops to that
// user's groups, group and user id before anything else, and gets that user's HOME, USER,
// LOGNAME and runtime folder (the caller's XDG folders are not passed on). Every failure of the child before the program runs (a missing
// program, a folder it may not enter, refused rights) is reported to the caller with its errno,
// so a failed start never looks like a started program.
//
// A detached program belongs to no one: it runs in a session of its own and is never waited
// for. An attached program is a child of this process and must be waited for (waitForExit or
// tryReap), or it stays a zombie.

#include "platform/Error.h"
#include "platform/SystemInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

struct ProcessStart {
  // A path (with "/") or a name searched in PATH.
  QString program;
  // The arguments after the program's name (argv[1] on).
  QStringList arguments;
  // The child's current folder; empty keeps the caller's.
  QString workingDirectory;
  // The user to run as; empty keeps the caller's identity.
  std::optional<UserAccount> runAs;
  // With runAs: the child keeps none of the account's supplementary groups, holds no capability
  // (its bounding set emptied too) and gains no privilege by what it starts (no new privileges:
  // no set-user-id, no file capabilities), whatever it runs. For work handed to a user whose
  // files may steer it: the child is that user and nothing more. The program is opened before the
  // child gives up root and started from that handle, so the user needs no way to its folders.
  bool confined = false;
  // A handle of the caller the child gets as its standard output (-1: the caller's own).
  int standardOutput = -1;
  // This program started again (a copy of itself): it gets the caller's environment as it is,
  // which it checks itself, not the short one of a program a run as root starts.
  bool thisProgram = false;
  // Variables to set (a null value removes the variable).
  QList<std::pair<QString, QString>> environment;
};

struct StartedProcess {
  pid_t pid = -1;
  Error error;  // why the program does not run (the failed step's errno); ok() when it runs
  bool ok() const { return error.ok() && pid > 0; }
};

// Starts the program as a child of this process.
StartedProcess startAttached(const ProcessStart& start);
// Starts the program detached; pid is the program's process id.
StartedProcess startDetached(const ProcessStart& start);

// A worker: a program that does work for this process in a world of its own. Nothing of the
// caller's session reaches it: it runs in a session of its own without a controlling terminal
// (opening /dev/tty fails in it), its standard input is /dev/null, its standard output a pipe the
// caller reads line by line, its standard error another (or /dev/null), and it gets no other
// handle of the caller's. Between the caller and the worker stands a small process of the
// caller's that stays the caller's user and collects whatever the worker leaves behind (a child
// subreaper): once the worker has ended, or is ended, every process it started -- also one that
// made a session of its own or whose parent has gone -- is killed, until none is left. A worker
// that reports no progress for quietLimit, or still runs after runLimit however it reports, is
// ended that way too.
struct WorkerRun {
  // Each line of standard output, without its end; true when it was progress (the quiet limit
  // starts again). A line longer than longestLine is left out.
  std::function<bool(const QByteArray&)> onOutputLine;
  // Each line of standard error, at most errorLinesKept of them; null: standard error is
  // /dev/null.
  std::function<void(const QByteArray&)> onErrorLine;
  qsizetype longestLine = 4096;
  int errorLinesKept = 200;
  // The longest time without progress; zero: no limit.
  std::chrono::milliseconds quietLimit{0};
  // The longest the worker may run at all; zero: no limit.
  std::chrono::milliseconds runLimit{0};
};
struct WorkerEnd {
  // The worker's exit code (as waitForExit); when it was ended at a limit, 128 + SIGKILL.
  int exitCode = -1;
  bool endedForQuiet = false;
  bool endedForRunTime = false;
  // Lines of standard error beyond errorLinesKept.
  int errorLinesLeftOut = 0;
};
// Runs the program (ProcessStart::standardOutput is not used) as a worker and waits until it and
// everything it started have ended; how it ended, or why it could not be started.
Result<WorkerEnd> runWorker(const ProcessStart& start, const WorkerRun& run);

// The exit code of an ended child: its exit status, or 128 + the signal that ended it.
int exitCodeOfStatus(int waitStatus);
// Waits until the attached child ends; its exit code, or -1 when it cannot be waited for.
int waitForExit(pid_t pid);
// The exit code when the attached child has ended (it is then reaped), else nullopt.
std::optional<int> tryReap(pid_t pid);

// The program a name means: the name as written when it names an executable file, else, for a
// name ending in ".exe", the same name without it (programs named as on Windows); letter case
// is ignored when the exact name is missing. A name without "/" is searched in the absolute
// folders of PATH the same way; a run as root passes over a program another user may change
// (isTrustedOrSkipped). Empty when none exists.
QString resolveProgram(const QString& program);
// Whether the file is a Windows program (it starts with the "MZ" mark), which never runs here.
bool isWindowsProgram(const QString& fileName);

// The file names (without folders) of the programs running now, one entry per process.
QStringList runningProcessNames();

}  // namespace platform
