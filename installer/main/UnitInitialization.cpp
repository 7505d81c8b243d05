#include "installer/main/UnitInitialization.h"

#include "config/store/OrlConfigFastDomXml.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTimeoutDlg.h"
#include "foundation/ui/UiApplicationServices.h"
#include "foundation/ui/WidgetTranslation.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <functional>
#include <utility>
#include <vector>

QStringList RunUnitInitialization() {
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"VQTypes", InitializeVQTypes},
      {"_4string", Initialize_4string},
      {"_4Files", Initialize_4Files},
      {"_4forms", InitializeForms},
      {"_LanguageDLL", InitializeLanguageDLL},
      {"OrlTrans", InitializeOrlTrans},
      {"WidgetTranslation", InitializeWidgetTranslation},
      {"VQExceptions", InitializeVQExceptions},
      {"VQForms", InitializeVQForms},
      {"VQTimeoutDlg", InitializeVQTimeoutDlg},
      {"UiApplicationServices", InitializeUiApplicationServices},
      {"_4System", CheckSystemRequirements},
      {"OrlConfigFastDomXml", InitializeOrlConfigFastDomXml},
      {"_4Theming", InitializeTheming},
  };
  QStringList ran;
  for (const auto& [name, step] : steps) {
    step();
    ran << QString::fromLatin1(name);
  }
  return ran;
}
