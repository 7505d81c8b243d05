/*
 * Registers the SQL Server driver at start-up: its data layer first, then its settings dialog, and
 * returns the names of the steps that ran.
 */
#include "database/drivers/mssql/ui/MSSQLDriverRegistration.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"
#include "database/drivers/mssql/ui/DialogADOMSSQLConfig.h"

QStringList RegisterMSSQLDriver(ApplicationContext& context) {
  TDriverStartup startup(&context);
  startup.Step("OrlDbsDataADOMSSQL", InitializeOrlDbsDataADOMSSQL);
  startup.Step("DialogADOMSSQLConfig", InitializeDialogADOMSSQLConfig);
  return startup.Ran();
}
