#pragma once
// A limit on the size of the files the process writes from now on, for tests of a write that
// fails half-way (a full disk); it holds for root as well, where file modes do not.

#include <QtGlobal>

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

// Files written from now on end at `bytes`: a write beyond fails (EFBIG). The signal such a write
// raises is ignored (the Java VM handles it itself; without a handler it would end the process).
// Both come back at the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(qint64 bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0 || ::sigaction(SIGXFSZ, nullptr, &savedAction_) != 0) return;
    if ((savedAction_.sa_flags & SA_SIGINFO) == 0 && savedAction_.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0) return;
      signalSet_ = true;
    }
    rlimit limit = saved_;
    limit.rlim_cur = rlim_t(bytes);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    if (signalSet_) ::sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool isSet() const { return set_; }

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
  bool signalSet_ = false;
  bool set_ = false;
};

}  // namespace testsupport
