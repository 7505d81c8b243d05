#pragma once
// The names of the files opened in a folder (by anyone, for reading or writing) while the object
// lives: whether a run read something it was to leave alone.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class OpenedFiles {
 public:
  explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watching_ = fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
  }
  ~OpenedFiles() {
    if (fd_ >= 0) close(fd_);
  }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  // Whether the folder is watched at all; a test asserts it before it trusts an empty list.
  bool watching() const { return watching_; }

  // The files of the folder opened since the watch began, each name once, in order; the folder's
  // own listing is left out.
  QStringList names() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return names_;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
        if (!name.isEmpty() && (event->mask & IN_ISDIR) == 0 && !names_.contains(name)) names_ << name;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  bool watching_ = false;
  QStringList names_;
};

}  // namespace testsupport
