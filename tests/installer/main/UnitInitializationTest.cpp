#include "installer/main/UnitInitialization.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQForms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

TEST(UnitInitialization, RunsTheStartUpStepsInDependencyOrder) {
  const QStringList steps = RunUnitInitialization();
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.first(), QStringLiteral("VQTypes"));
  // The start-up check of the system's requirements runs after the text units it uses.
  EXPECT_GT(steps.indexOf(QStringLiteral("_4System")), steps.indexOf(QStringLiteral("_4string")));
  // The user-interface font, then the translation hooks with the current language, the fail
  // log's handler, the form state, and the theme files last.
  const QStringList ui{QStringLiteral("_4forms"), QStringLiteral("_LanguageDLL"), QStringLiteral("OrlTrans"),
                       QStringLiteral("VQExceptions"), QStringLiteral("VQForms"), QStringLiteral("_4Theming")};
  for (qsizetype i = 1; i < ui.size(); ++i)
    EXPECT_LT(steps.indexOf(ui[i - 1]), steps.indexOf(ui[i])) << ui[i].toStdString();
  // The configuration files' lock is ready after the system check, before the theme.
  EXPECT_GT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_LT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4Theming")));
  // The fail log takes the exceptions of the start-up check.
  EXPECT_LT(steps.indexOf(QStringLiteral("VQExceptions")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_EQ(steps.last(), QStringLiteral("_4Theming"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
  // The layers below the user interface reach the forms' application title now.
  EXPECT_LT(steps.indexOf(QStringLiteral("VQForms")), steps.indexOf(QStringLiteral("UiApplicationServices")));
  // (Without them the title would be the program's name; this suite has no windows, so the
  // forms' title is empty.)
  ASSERT_FALSE(QCoreApplication::applicationName().isEmpty());
  EXPECT_EQ(ApplicationServices().Title(), GetApplicationTitle());
}

}  // namespace
