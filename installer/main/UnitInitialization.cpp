#include "installer/main/UnitInitialization.h"

#include "config/store/OrlConfigFastDomXml.h"
#include "database/drivers/ado/ui/DialogADOConfig.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/exchange/OrlFunctions.h"
#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"
#include "database/drivers/mssql/ui/DialogADOMSSQLConfig.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/drivers/mysql/ui/DialogMySQLDACConfig.h"
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"
#include "database/drivers/oracle/ui/DialogOracleConfigNative.h"
#include "database/drivers/h2/ui/FDialogH2Config.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTimeoutDlg.h"
#include "foundation/ui/UiApplicationServices.h"
#include "foundation/ui/WidgetTranslation.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <functional>
#include <utility>
#include <vector>

QStringList RunUnitInitialization(ApplicationContext& context, TRunMode mode) {
  struct Step {
    const char* name;
    std::function<void()> startUp;
    std::function<void()> shutDown;  // empty for a unit that has none
    bool interactiveOnly = false;
  };
  const std::vector<Step> steps = {
      {"VQTypes", InitializeVQTypes, {}},
      {"_4string", Initialize_4string, {}},
      {"_4Files", Initialize_4Files, {}},
      {"_4forms", InitializeForms, {}},
      {"_LanguageDLL", InitializeLanguageDLL, {}},
      {"OrlTrans", InitializeOrlTrans, {}},
      {"WidgetTranslation", InitializeWidgetTranslation, {}},
      {"VQExceptions", [&] { InitializeVQExceptions(context); }, {}},
      {"VQForms", InitializeVQForms, FinalizeVQForms},
      {"VQDialogs", [&] { InitializeVQDialogs(context); }, {}, true},
      {"VQTimeoutDlg", [&] { InitializeVQTimeoutDlg(context); }, {}, true},
      {"UiApplicationServices", [&] { InitializeUiApplicationServices(context); }, {}},
      {"_4System", CheckSystemRequirements, {}},
      {"OrlConfigFastDomXml", InitializeOrlConfigFastDomXml, {}},
      // The H2 driver, for the user tables an update carries over: the Java runtime is looked
      // for here, started only when a database is opened.
      {"VQJavaHelper", [] { InitializeVQJavaHelper(); }, {}},
      {"VQH2DatabaseHelper", InitializeVQH2DatabaseHelper, {}},
      {"VQJNI_JDBC", InitializeVQJNI_JDBC, FinalizeVQJNI_JDBC},
      {"OrlDbsDataH2LockObject", [] { InitializeOrlDbsDataH2LockObject(); }, {}},
      {"OrlDbsDataH2viaJNI", InitializeOrlDbsDataH2viaJNI, {}},
      {"OrlFunctions", InitializeOrlFunctions, FinalizeOrlFunctions},
      // The MySQL driver, for a network installation's catalogue on a MySQL server.
      {"OrlDbsDataMySQLDAC", InitializeOrlDbsDataMySQLDAC, {}},
      {"DialogMySQLDACConfig", InitializeDialogMySQLDACConfig, {}},
      // The Oracle driver; without an Oracle client on the machine it says so when chosen.
      {"OrlDbsDataSQLOracleNative", InitializeOrlDbsDataSQLOracleNative, {}},
      {"DialogOracleConfigNative", InitializeDialogOracleConfigNative, {}},
      // The SQL Server driver over ODBC (Microsoft's ODBC driver, else FreeTDS).
      {"OrlDbsDataADOMSSQL", InitializeOrlDbsDataADOMSSQL, {}},
      {"DialogADOMSSQLConfig", InitializeDialogADOMSSQLConfig, {}},
      {"FDialogH2Config", InitializeFDialogH2Config, {}},
      // The settings dialog of the ADO driver base, for the drivers built on it.
      {"DialogADOConfig", InitializeDialogADOConfig, {}},
      {"_4Theming", InitializeTheming, {}},
  };
  QStringList ran;
  for (const Step& step : steps) {
    if (step.interactiveOnly && mode != TRunMode::Interactive) continue;
    const QString name = QString::fromLatin1(step.name);
    step.startUp();
    ran << name;
    if (step.shutDown) context.AtShutdown(name, step.shutDown);
  }
  return ran;
}
