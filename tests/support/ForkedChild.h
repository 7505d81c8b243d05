#pragma once
// Runs a piece of a test in a forked child process, for what the test process itself must not
// do: give up root rights, limit its address space. The child hands its answer back as bytes.

#include <QByteArray>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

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

}  // namespace testsupport
