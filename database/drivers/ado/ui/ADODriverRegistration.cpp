/*
 * Registers the ADO folder's start-up step, which installs the settings dialog, with a start-up
 * bound to the context, and returns the names of the steps that ran.
 */
#include "database/drivers/ado/ui/ADODriverRegistration.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/ado/ui/DialogADOConfig.h"

QStringList RegisterADODriver(ApplicationContext& context) {
  TDriverStartup startup(&context);
  startup.Step("DialogADOConfig", InitializeDialogADOConfig);
  return startup.Ran();
}
