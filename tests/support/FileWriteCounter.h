#pragma once
// Counts the writes of one file in a folder whose owner rewrites it whole: each write renames a
// finished file onto the name.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class FileWriteCounter {
 public:
  FileWriteCounter(const QString& folder, const QString& name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(QFile::encodeName(name)) {
    inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO);
  }
  ~FileWriteCounter() { close(fd_); }
  FileWriteCounter(const FileWriteCounter&) = delete;
  FileWriteCounter& operator=(const FileWriteCounter&) = delete;

  // The writes since the counter was made.
  int writes() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return count_;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name_ == event->name) ++count_;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  QByteArray name_;
  int count_ = 0;
};

}  // namespace testsupport
