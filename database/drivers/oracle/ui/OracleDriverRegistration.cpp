/*
 * Runs the Oracle folder's two start-up steps through TDriverStartup, the driver before its
 * settings dialog, and returns the names of the steps that ran.
 */
#include "database/drivers/oracle/ui/OracleDriverRegistration.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"
#include "database/drivers/oracle/ui/DialogOracleConfigNative.h"

QStringList RegisterOracleDriver(ApplicationContext& context) {
  TDriverStartup startup(&context);
  startup.Step("OrlDbsDataSQLOracleNative", InitializeOrlDbsDataSQLOracleNative);
  startup.Step("DialogOracleConfigNative", InitializeDialogOracleConfigNative);
  return startup.Ran();
}
