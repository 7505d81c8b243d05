#pragma once
// A pseudo-terminal for the tests of what a program started from a root shell on a terminal can
// reach: the master side the test reads what is shown from, and a handle of the test's own on the
// terminal side, held open so that whatever anyone types into the terminal stays in its input.

#include <QByteArray>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    name_ = ::ptsname(master_);
    held_ = ::open(name_.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (held_ >= 0) ::close(held_);
    if (master_ >= 0) ::close(master_);
  }

  bool ok() const { return master_ >= 0 && held_ >= 0; }
  int master() const { return master_; }
  // The terminal side's name, for a child to open as its controlling terminal.
  const QByteArray& name() const { return name_; }

  // What was typed into the terminal's input and is still there, whole lines or not.
  QByteArray typed() const {
    termios settings {};
    if (::tcgetattr(held_, &settings) != 0) return "<the terminal cannot be read>";
    settings.c_lflag &= ~tcflag_t(ICANON);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(held_, TCSANOW, &settings) != 0) return "<the terminal cannot be read>";
    QByteArray typed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(held_, buffer, sizeof buffer)) > 0;) typed.append(buffer, got);
    return typed;
  }

 private:
  int master_ = -1;
  int held_ = -1;
  QByteArray name_;
};

}  // namespace testsupport
