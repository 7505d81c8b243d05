#pragma once
// Runs a piece of a test in a forked child process, for what the test process itself must not
// do: give up root rights, limit its address space. The child hands its answer back as bytes.
// ForkedProcess runs a child alongside the test instead, for a second process that holds a lock,
// writes a file in a loop or is killed in the middle of its work.

#include <QByteArray>

#include <cerrno>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace testsupport {

// For a forked child: from now on the process dies by SIGKILL the moment it writes any file past
// `bytes`, as a writer killed half-way through its write at a point the test chooses. False when
// the limit cannot be set.
inline bool dieWhenWritingPast(rlim_t bytes) {
  ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
  const rlimit limit{bytes, bytes};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The bytes `body` returned in the child; empty when the child failed to answer.
inline QByteArray runInForkedChild(const std::function<QByteArray()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    const QByteArray answer = body();
    qsizetype done = 0;
    while (done < answer.size()) {
      const ssize_t written = write(fds[1], answer.constData() + done, static_cast<size_t>(answer.size() - done));
      if (written <= 0) _exit(1);
      done += written;
    }
    _exit(0);
  }
  close(fds[1]);
  QByteArray answer;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, got);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : QByteArray();
}

// A forked child running next to the test. The child's body gets a reporter that sends lines to
// the test, and returns the child's exit code; the child ends with _exit, so nothing of the test
// program runs on in it. A child still running when the object goes is killed and reaped.
class ForkedProcess {
 public:
  using Report = std::function<void(const QByteArray& line)>;

  explicit ForkedProcess(const std::function<int(const Report&)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (pid_ == 0) {
      close(fds[0]);
      const int out = fds[1];
      const Report report = [out](const QByteArray& line) {
        const QByteArray bytes = line + '\n';
        qsizetype done = 0;
        while (done < bytes.size()) {
          const ssize_t written = write(out, bytes.constData() + done, size_t(bytes.size() - done));
          if (written <= 0) _exit(111);
          done += written;
        }
      };
      _exit(body(report));
    }
    close(fds[1]);
    in_ = fds[0];
  }
  ~ForkedProcess() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (in_ >= 0) close(in_);
  }
  ForkedProcess(const ForkedProcess&) = delete;
  ForkedProcess& operator=(const ForkedProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !status_; }

  // The next line the child reported, without its line break; nullopt when the child closed its
  // end or nothing came within the time.
  std::optional<QByteArray> readLine(int timeoutMs = 60000) {
    for (;;) {
      const qsizetype end = buffer_.indexOf('\n');
      if (end >= 0) {
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        return line;
      }
      if (in_ < 0) return std::nullopt;
      pollfd item{in_, POLLIN, 0};
      if (poll(&item, 1, timeoutMs) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = read(in_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, got);
    }
  }

  void kill(int signal = SIGKILL) {
    if (running()) ::kill(pid_, signal);
  }

  // Waits for the child's end; its wait status (see WIFEXITED), -1 without a child.
  int wait() {
    if (pid_ <= 0) return -1;
    if (!status_) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
    }
    return *status_;
  }
  // The exit code of a child that ended normally, else -1.
  int exitCode() {
    const int status = wait();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  QByteArray buffer_;
  std::optional<int> status_;
};

}  // namespace testsupport
