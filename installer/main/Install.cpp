// The installer program.

#include "foundation/base/ApplicationContext.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/ui/VQForms.h"
#include "installer/main/UnitInitialization.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  // Without a display nobody could answer a question, so the run is an unattended one.
  const TRunMode mode = UseOffscreenPlatformWithoutDisplay() ? TRunMode::Interactive : TRunMode::Unattended;
  TExceptionHandlingApplication<QApplication> application(argc, argv);
  // The services of this run. It ends before the application object, running the units'
  // shut-down steps while the application still exists.
  ApplicationContext context;
  // What escapes the program's own code ends in the fail log, not in a crash without a word.
  const bool ok = DeliverHandlingExceptions([&] {
    const QStringList steps = RunUnitInitialization(context, mode);
    // KORVANE_TRACE_STARTUP lists the start-up steps that ran and the shut-down steps to come,
    // for diagnosing a start or an end that fails.
    if (!qEnvironmentVariableIsEmpty("KORVANE_TRACE_STARTUP")) {
      for (const QString& step : steps) std::fprintf(stderr, "start-up: %s\n", qPrintable(step));
      for (const QString& step : context.ShutdownSteps()) std::fprintf(stderr, "shut-down: %s\n", qPrintable(step));
    }
    return true;
  });
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
