#pragma once
// Application services for tests: a title the test can read, every title shown while
// "minimised", translations the test gives, and the requests to end the application counted
// instead of carried out. The application context's services for the lifetime of the object.

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/ApplicationServices.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

class ScriptedApplicationServices final : public IApplicationServices {
 public:
  ScriptedApplicationServices() = default;
  ScriptedApplicationServices(const ScriptedApplicationServices&) = delete;
  ScriptedApplicationServices& operator=(const ScriptedApplicationServices&) = delete;

  QString Title() const override { return title; }
  void SetTitle(const QString& text) override { title = text; }
  // The application counts as minimised: every title is recorded, then onTitle runs.
  void SetTitleIfMinimized(const QString& text) override {
    shownTitles << text;
    if (onTitle) onTitle();
  }
  QString Translate(const QString& text) const override { return translations.value(text, text); }
  void Terminate() override { ++terminations; }

  QString title = QStringLiteral("Installer");
  QStringList shownTitles;
  std::function<void()> onTitle;
  QHash<QString, QString> translations;
  int terminations = 0;

 private:
  ContextOverride scope_{{.application = this}};
};

}  // namespace testsupport
