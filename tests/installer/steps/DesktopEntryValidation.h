#pragma once
// Runs Debian's desktop-file-validate on written desktop entries.

#include "tests/support/WaitLimits.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// Empty when the validator accepts the file; its complaints (or why it did not run) otherwise.
inline QString DesktopFileComplaints(const QString& file) {
  QProcess validator;
  validator.start(QStringLiteral("desktop-file-validate"), {file});
  if (!validator.waitForFinished(testsupport::kGenerousWaitMs)) return QStringLiteral("desktop-file-validate did not run (scripts/install-deps.sh installs it)");
  const QString output = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError()).trimmed();
  if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0 || !output.isEmpty())
    return output.isEmpty() ? QStringLiteral("exit code %1").arg(validator.exitCode()) : output;
  return {};
}

}  // namespace testsupport
