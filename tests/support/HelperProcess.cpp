/*
 * Runs a helper program as a QProcess whose error output goes straight to the test's own, and
 * talks to it by lines on its input and output. Every wait is bounded, so a helper that hangs
 * fails the test instead of stalling it. The destructor kills a helper that is still running.
 */
#include "tests/support/HelperProcess.h"

#include "tests/support/WaitLimits.h"

namespace testsupport {

// ORL_TEST_HELPER is a macro that gives the path of the harness's helper program.
HelperProcess::HelperProcess(const QStringList& arguments) : HelperProcess(QStringLiteral(ORL_TEST_HELPER), arguments) {}

HelperProcess::HelperProcess(const QString& program, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_->start(program, arguments);
  process_->waitForStarted(testsupport::kGenerousWaitMs);
}

HelperProcess::~HelperProcess() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(60000);
  }
}

QString HelperProcess::readLine() {
  // A single readyRead may bring only part of a line, so the loop waits until a whole line is
  // there, the helper has ended, or a wait times out.
  while (!process_->canReadLine()) {
    if (process_->state() == QProcess::NotRunning) break;
    if (!process_->waitForReadyRead(testsupport::kGenerousWaitMs)) break;
  }
  // After a timeout or the helper's end with no complete line, the caller gets an empty string.
  if (!process_->canReadLine()) return {};
  return QString::fromUtf8(process_->readLine()).trimmed();
}

void HelperProcess::send(const QString& line) {
  process_->write((line + QLatin1Char('\n')).toUtf8());
  process_->waitForBytesWritten(testsupport::kGenerousWaitMs);
}

void HelperProcess::kill() {
  process_->kill();
  process_->waitForFinished(60000);
}

int HelperProcess::finish() {
  // Closing the input gives the helper end of input, which also ends a "hold" that waits for a
  // line.
  process_->closeWriteChannel();
  if (!process_->waitForFinished(testsupport::kGenerousWaitMs)) return -1;
  // A helper that crashed or was killed yields -1 instead of its exit code.
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

}  // namespace testsupport
