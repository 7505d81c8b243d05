// The installer program.

#include "foundation/system/VQExceptions.h"
#include "foundation/ui/VQForms.h"
#include "installer/main/UnitInitialization.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  UseOffscreenPlatformWithoutDisplay();
  TExceptionHandlingApplication<QApplication> application(argc, argv);
  // What escapes the program's own code ends in the fail log, not in a crash without a word.
  const bool ok = DeliverHandlingExceptions([] {
    const QStringList steps = RunUnitInitialization();
    // KORVANE_TRACE_STARTUP lists the start-up steps that ran, for diagnosing a start that fails.
    if (!qEnvironmentVariableIsEmpty("KORVANE_TRACE_STARTUP")) {
      for (const QString& step : steps) std::fprintf(stderr, "start-up: %s\n", qPrintable(step));
    }
    return true;
  });
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
