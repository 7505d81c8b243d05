/*
 * Provides the application services to the lower layers through a private class that forwards
 * title calls to the form unit and translation to TranslateWide; the context owns the instance.
 */
#include "foundation/ui/UiApplicationServices.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQForms.h"

#include <memory>

namespace {

class TUiApplicationServices final : public IApplicationServices {
 public:
  QString Title() const override { return GetApplicationTitle(); }
  void SetTitle(const QString& title) override { SetApplicationTitle(title); }
  void SetTitleIfMinimized(const QString& title) override { SetApplicationTitleIfMinimized(title); }
  QString Translate(const QString& text) const override { return TranslateWide(text); }
};

}  // namespace

void InitializeUiApplicationServices(ApplicationContext& context) {
  context.Provide({.application = &context.Own(std::make_unique<TUiApplicationServices>())});
}
