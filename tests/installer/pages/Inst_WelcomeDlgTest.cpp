/*
 * Checks the welcome page. Its title names the product of the export kind, taken from INSTNAME for
 * kinds 0 and 4 and from INSTTABLETNAME for kind 3, under a flat title band with a 55 by 55
 * picture, and the page sends its navigation requests to the host when shown. Built without a
 * host, entering the page still fills its text.
 */
#include "installer/pages/Inst_WelcomeDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQTitle.h"

#include "tests/installer/pages/PageFixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

struct WelcomeCase {
  const char* name;
  int exportKind;
  const char* product;
};

class WelcomePageTest : public PageTest, public ::testing::WithParamInterface<WelcomeCase> {};

TEST_P(WelcomePageTest, NamesTheProductOfTheExportKind) {
  const WelcomeCase& c = GetParam();
  setParam("INSTNAME", QStringLiteral("Parts catalogue"));
  setParam("INSTTABLETNAME", QStringLiteral("Tablet catalogue"));
  // The export kind goes to the page's constructor; the parameters are set before it, so the page
  // can read them.
  TWelcomeDlg* page = makePage<TWelcomeDlg>(c.exportKind);
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  EXPECT_EQ(page->VQTitle->SubCaption(),
            TranslateWide(QStringLiteral("!!Installation der Software %s")).replace(QStringLiteral("%s"), QLatin1String(c.product)));
  EXPECT_EQ(page->VQTitle->Caption(), TranslateWide(QStringLiteral("!!Willkommen")));
  // A flat band, which shows the installer's picture at its right end (a shaded band shows none).
  EXPECT_EQ(page->VQTitle->TitleStyle(), tsFlat);
  EXPECT_EQ(page->VQTitle->Glyph().size(), QSize(55, 55));
  // Three paragraphs, each of the first two followed by a blank and an empty line.
  EXPECT_EQ(page->Label1->text().count(QStringLiteral(" \n\n")), 2);
  // Proceed is the default button.
  ASSERT_GE(host->navStates.size(), 2);
  EXPECT_EQ(host->navStates[host->navStates.size() - 2].first, 13);
  EXPECT_EQ(host->navStates.last(), std::make_pair(31, true));
}

INSTANTIATE_TEST_SUITE_P(Cases, WelcomePageTest,
                         ::testing::Values(WelcomeCase{"Cd", 0, "Parts catalogue"}, WelcomeCase{"Tablet", 3, "Tablet catalogue"},
                                           WelcomeCase{"CdAndTablet", 4, "Parts catalogue"}),
                         [](const ::testing::TestParamInfo<WelcomeCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(WelcomePageWithoutHost, AsksForNoButtons) {
  TInstCfgList parameters(QStringLiteral("/medium"));
  TInstCfgListScope scope(parameters);
  // With a null host, EnterPage must still run and set Label3.
  TWelcomeDlg page(nullptr);
  page.EnterPage();
  EXPECT_FALSE(page.Label3->text().isEmpty());
}

}  // namespace
}  // namespace testsupport
