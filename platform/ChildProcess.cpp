/*
 * Implements ChildProcess on a Linux process descriptor: waiting polls it, the exit code is peeked
 * with waitid and WNOWAIT so the child stays unreaped, and signals go through pidfd_send_signal.
 * reap() either collects an ended child at once or hands the descriptor to a detached thread that
 * blocks until the child ends; either way the object is invalid afterwards.
 */
#include "platform/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace platform {

namespace {

// waitid's selector for a process descriptor (the kernel's P_PIDFD, Linux 5.4), which the C
// library's headers of this system do not name yet.
constexpr idtype_t kByProcessDescriptor = static_cast<idtype_t>(3);

int exitCodeOf(const siginfo_t& info) {
  // A child that called exit(3) gives 3; one killed by SIGKILL (9) gives 137.
  if (info.si_code == CLD_EXITED) return info.si_status;
  return 128 + info.si_status;  // CLD_KILLED, CLD_DUMPED
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid) : pid_(pid) {
  // A failed open yields -1, so the object stays invalid; a pid of 0 or below is never opened.
  if (pid > 0) fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ChildProcess::~ChildProcess() { close(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

void ChildProcess::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool ChildProcess::waitForEnd(int milliseconds) {
  if (fd_ < 0) return true;
  struct pollfd watch = {fd_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&watch, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  // Zero means the time ran out with the process still running; a poll failure other than EINTR
  // also gives false.
  return ready > 0;
}

std::optional<int> ChildProcess::exitCode() const {
  if (fd_ < 0) return std::nullopt;
  siginfo_t info = {};
  int result;
  do {
    // WNOWAIT leaves the child waitable for reap(); with WNOHANG a running child returns 0 and
    // leaves si_pid zero, which is why info starts cleared.
    result = ::waitid(kByProcessDescriptor, static_cast<id_t>(fd_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result != 0 || info.si_pid == 0) return std::nullopt;
  return exitCodeOf(info);
}

bool ChildProcess::signal(int number) {
  return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0;
}

bool ChildProcess::requestEnd() { return signal(SIGTERM); }

bool ChildProcess::kill() { return signal(SIGKILL); }

void ChildProcess::reap() {
  if (fd_ < 0) return;
  // Only a child known to have ended can be collected here without blocking the caller.
  if (exitCode()) {
    siginfo_t info = {};
    while (::waitid(kByProcessDescriptor, static_cast<id_t>(fd_), &info, WEXITED) < 0 && errno == EINTR) {
    }
  } else {
    // The waiter owns the descriptor from here; it is the only one to collect the child.
    std::thread([fd = std::exchange(fd_, -1)] {
      siginfo_t info = {};
      while (::waitid(kByProcessDescriptor, static_cast<id_t>(fd), &info, WEXITED) < 0 && errno == EINTR) {
      }
      ::close(fd);
    }).detach();
  }
  // After the hand-off fd_ is already -1, so this closes only in the collected case.
  close();
}

pid_t currentProcessId() { return ::getpid(); }

}  // namespace platform
