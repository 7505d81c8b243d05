#include "foundation/ui/UiApplicationServices.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQForms.h"

namespace {

class TUiApplicationServices final : public IApplicationServices {
 public:
  QString Title() const override { return GetApplicationTitle(); }
  void SetTitle(const QString& title) override { SetApplicationTitle(title); }
  void SetTitleIfMinimized(const QString& title) override { SetApplicationTitleIfMinimized(title); }
  QString Translate(const QString& text) const override { return TranslateWide(text); }
};

}  // namespace

void InitializeUiApplicationServices() {
  // One for the whole run; it holds no state of its own.
  static TUiApplicationServices services;
  SetApplicationServices(&services);
}
