#include "installer/main/UnitInitialization.h"

#include "config/store/OrlConfigFastDomXml.h"
#include "database/drivers/ado/ui/ADODriverRegistration.h"
#include "database/drivers/h2/ui/H2DriverRegistration.h"
#include "database/drivers/mssql/ui/MSSQLDriverRegistration.h"
#include "database/drivers/mysql/ui/MySQLDriverRegistration.h"
#include "database/drivers/oracle/ui/OracleDriverRegistration.h"
#include "database/exchange/OrlFunctions.h"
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
    // A driver folder registers itself instead: it runs its own steps in their order, gives the
    // context their shut-down steps and names them.
    QStringList (*registerFolder)(ApplicationContext&) = nullptr;
  };
  const auto driverFolder = [](QStringList (*registerFolder)(ApplicationContext&)) {
    return Step{"", {}, {}, false, registerFolder};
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
      driverFolder(RegisterH2Driver),
      {"OrlFunctions", InitializeOrlFunctions, FinalizeOrlFunctions},
      // The MySQL driver, for a network installation's catalogue on a MySQL server.
      driverFolder(RegisterMySQLDriver),
      // The Oracle driver; without an Oracle client on the machine it says so when chosen.
      driverFolder(RegisterOracleDriver),
      // The SQL Server driver over ODBC (Microsoft's ODBC driver, else FreeTDS).
      driverFolder(RegisterMSSQLDriver),
      // The settings dialog of the ADO driver base, for the drivers built on it.
      driverFolder(RegisterADODriver),
      {"_4Theming", InitializeTheming, {}},
  };
  QStringList ran;
  for (const Step& step : steps) {
    if (step.interactiveOnly && mode != TRunMode::Interactive) continue;
    if (step.registerFolder != nullptr) {
      ran << step.registerFolder(context);
      continue;
    }
    const QString name = QString::fromLatin1(step.name);
    step.startUp();
    ran << name;
    if (step.shutDown) context.AtShutdown(name, step.shutDown);
  }
  return ran;
}
