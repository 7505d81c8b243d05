/*
 * Runs the H2 driver's start-up steps and then its settings dialog's, on one TDriverStartup bound
 * to the context, and returns the names of the steps that ran.
 */
#include "database/drivers/h2/ui/H2DriverRegistration.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/ui/FDialogH2Config.h"

QStringList RegisterH2Driver(ApplicationContext& context) {
  TDriverStartup startup(&context);
  RunH2DriverStartup(startup);
  startup.Step("FDialogH2Config", InitializeFDialogH2Config);
  return startup.Ran();
}
