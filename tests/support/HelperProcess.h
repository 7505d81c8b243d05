#pragma once
// A second process for tests that need one: another holder of a file lock, another writer of
// the registry. It runs the helper program of the test harness with a command, and talks to it
// by lines, so a test waits for what the helper reports instead of sleeping.
//
// Helper commands (see TestHelperMain.cpp):
//   hold <path> <read|write> <none|denywrite|exclusive>
//       opens the file, prints "held" or "failed <error>", then keeps it open until it reads a
//       line (or end of input).
//   registry-write <root index> <key> <value prefix> <count>
//       prints "ready", waits for a line, then sets <count> DWORD values <prefix>0... under the
//       key (creating it), and prints "done" or "failed <i>".

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class HelperProcess {
 public:
  explicit HelperProcess(const QStringList& arguments);
  // Another helper program that talks by lines the same way.
  HelperProcess(const QString& program, const QStringList& arguments);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The next line the helper prints (without its line break); empty when it ended or printed
  // nothing within 60 seconds.
  QString readLine();
  // Sends one line to the helper.
  void send(const QString& line);
  // Closes the helper's input and waits for it to end; its exit code, -1 when it did not end.
  int finish();
  // Ends the helper at once with SIGKILL, as a crash would, and waits for its end.
  void kill();

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace testsupport
