#include "installer/main/UnitInitialization.h"

#include "foundation/translation/OrlTrans.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitInitialization, RunsTheStartUpStepsInDependencyOrder) {
  const QStringList steps = RunUnitInitialization();
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.first(), QStringLiteral("VQTypes"));
  // The start-up check of the system's requirements runs after the text units it uses.
  EXPECT_GT(steps.indexOf(QStringLiteral("_4System")), steps.indexOf(QStringLiteral("_4string")));
  // The user-interface font, then the translation hooks with the current language, the form
  // state, and the theme files last.
  const QStringList ui{QStringLiteral("_4forms"), QStringLiteral("_LanguageDLL"), QStringLiteral("OrlTrans"),
                       QStringLiteral("VQForms"), QStringLiteral("_4Theming")};
  for (qsizetype i = 1; i < ui.size(); ++i)
    EXPECT_LT(steps.indexOf(ui[i - 1]), steps.indexOf(ui[i])) << ui[i].toStdString();
  // The configuration files' lock is ready after the system check, before the theme.
  EXPECT_GT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_LT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4Theming")));
  EXPECT_EQ(steps.last(), QStringLiteral("_4Theming"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
}

}  // namespace
