#pragma once
// Watching a started child process through a process descriptor (pidfd).
//
// A process id is only a number: once a child is reaped, the system may give its id to another
// process, and a signal sent by that id would reach a stranger. A ChildProcess holds the child's
// process descriptor instead, and an ended child stays unreaped (its id reserved) until reap():
// the end can be awaited, the exit code read, and signals reach exactly this process or nobody.
// Windows keeps a process object alive for as long as a handle to it is open, which is what the
// design relies on when it closes a program it started.

#include <QtGlobal>

#include <sys/types.h>

#include <optional>

namespace platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Watches the process with this id; invalid when it cannot be opened (it has been reaped,
  // or never existed).
  explicit ChildProcess(pid_t pid);
  // Closes the descriptor; the process itself is left as it is.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool isValid() const { return fd_ >= 0; }
  pid_t pid() const { return pid_; }
  // The process descriptor, for an event loop to watch: it becomes readable when the process
  // ends. It stays owned by this object.
  int descriptor() const { return fd_; }

  // Waits up to the given milliseconds (0: only looks) for the process to end; true when it has
  // ended. An ended child stays unreaped.
  bool waitForEnd(int milliseconds);
  // The exit code of the ended child: its exit status, or 128 + the signal that ended it;
  // nullopt while it runs (or when it is no child of this process).
  std::optional<int> exitCode() const;
  // Asks the process to end (SIGTERM), or ends it at once (SIGKILL); true when the signal was
  // delivered. Never reaches another process.
  bool requestEnd();
  bool kill();
  // Collects the ended child, or leaves a running one to a background waiter that collects it
  // when it ends, so that it never stays behind as a zombie; then closes the descriptor.
  void reap();

 private:
  bool signal(int number);
  void close();

  int fd_ = -1;
  pid_t pid_ = -1;
};

// The id of this process.
pid_t currentProcessId();

}  // namespace platform
