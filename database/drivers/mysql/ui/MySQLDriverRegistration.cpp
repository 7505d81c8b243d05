/*
 * Runs the MySQL driver's start-up step and then its settings dialog's, each under its name,
 * through a startup object bound to the context, and returns startup.Ran().
 */
#include "database/drivers/mysql/ui/MySQLDriverRegistration.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/drivers/mysql/ui/DialogMySQLDACConfig.h"

QStringList RegisterMySQLDriver(ApplicationContext& context) {
  TDriverStartup startup(&context);
  startup.Step("OrlDbsDataMySQLDAC", InitializeOrlDbsDataMySQLDAC);
  startup.Step("DialogMySQLDACConfig", InitializeDialogMySQLDACConfig);
  return startup.Ran();
}
