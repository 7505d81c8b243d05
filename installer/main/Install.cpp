// The installer program.

#include "foundation/ui/VQForms.h"
#include "installer/main/UnitInitialization.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  UseOffscreenPlatformWithoutDisplay();
  QApplication application(argc, argv);
  const QStringList steps = RunUnitInitialization();
  // KORVANE_TRACE_STARTUP lists the start-up steps that ran, for diagnosing a start that fails.
  if (!qEnvironmentVariableIsEmpty("KORVANE_TRACE_STARTUP")) {
    for (const QString& step : steps) std::fprintf(stderr, "start-up: %s\n", qPrintable(step));
  }
  return EXIT_SUCCESS;
}
