/*
 * Tests for the success page: which start boxes it shows and ticks for each export kind, the
 * STARTAFTERINST flag and the draftdesk flag, and that it passes the ticks on to the host's
 * StartCatalogue and StartTablet. A CD export shows only the catalogue box, a tablet export only
 * the tablet box, and the two together show both and tick neither, even when a start was asked
 * for. A draftdesk install hides the whole group. lblText3 is shown whenever either box is.
 */
#include "installer/pages/inst_GoodDLG.h"

#include "installer/base/MakeCDExportTypes.h"

#include "tests/installer/pages/PageFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testsupport::PageTest;

struct StartBoxRow {
  const char* name;
  int kind;
  bool draftdesk;
  const char* startAfterInstall;
  bool catalogueShown;
  bool catalogueTicked;
  bool tabletShown;
  bool tabletTicked;
};

class SuccessPageStartBoxes : public PageTest, public ::testing::WithParamInterface<StartBoxRow> {};

TEST_P(SuccessPageStartBoxes, OfferTheStartsOfTheKindAndTellTheMainWindow) {
  const StartBoxRow& row = GetParam();
  // Only the flag is set; the value stays empty.
  setParam("STARTAFTERINST", QString(), QLatin1String(row.startAfterInstall));
  if (row.draftdesk) setParam("ISDRAFTDESKINSTALL", QString(), QStringLiteral("1"));
  auto* page = makePage<TInstGoodDlg>(row.kind);
  page->EnterPage();
  // The group box is hidden only for a draftdesk install.
  EXPECT_EQ(!page->gb_startcd->isHidden(), !row.draftdesk);
  EXPECT_EQ(!page->cb_cdStart->isHidden(), row.catalogueShown);
  EXPECT_EQ(!page->cb_TabletStart->isHidden(), row.tabletShown);
  EXPECT_EQ(!page->lblText3->isHidden(), row.catalogueShown || row.tabletShown);
  EXPECT_EQ(page->cb_cdStart->isChecked(), row.catalogueTicked);
  EXPECT_EQ(page->cb_TabletStart->isChecked(), row.tabletTicked);
  // The host's answers follow the ticks the page set on entry.
  EXPECT_EQ(host->StartCatalogue(), row.catalogueTicked);
  EXPECT_EQ(host->StartTablet(), row.tabletTicked);
  // Back and Proceed hidden, Cancel the default.
  EXPECT_TRUE(host->navStates.contains(std::make_pair(10, false)));
  EXPECT_TRUE(host->navStates.contains(std::make_pair(32, true)));
}

INSTANTIATE_TEST_SUITE_P(
    inst_GoodDLG, SuccessPageStartBoxes,
    ::testing::Values(StartBoxRow{"CdStartAsked", kExportCd, false, "1", true, true, false, false},
                      StartBoxRow{"CdNotAsked", kExportCd, false, "0", true, false, false, false},
                      StartBoxRow{"TabletStartAsked", kExportTablet, false, "1", false, false, true, true},
                      StartBoxRow{"TabletNotAsked", kExportTablet, false, "0", false, false, true, false},
                      StartBoxRow{"CdAndTabletLeavesTheChoice", kExportCdAndTablet, false, "1", true, false, true, false},
                      StartBoxRow{"DraftdeskOffersNothing", kExportCd, true, "1", false, false, false, false}),
    [](const ::testing::TestParamInfo<StartBoxRow>& row) { return std::string(row.param.name); });

class SuccessPage : public PageTest {};

TEST_F(SuccessPage, TheTabletBoxTakesTheCatalogueBoxsPlaceAndTicksThrough) {
  setParam("STARTAFTERINST", QString(), QStringLiteral("0"));
  auto* page = makePage<TInstGoodDlg>(kExportTablet);
  page->EnterPage();
  auto* layout = static_cast<QVBoxLayout*>(page->gb_startcd->layout());
  // In the layout, the tablet box comes before the catalogue box.
  EXPECT_LT(layout->indexOf(page->cb_TabletStart), layout->indexOf(page->cb_cdStart));
  // Each click flips the tick, and the host's StartTablet follows it both ways.
  page->cb_TabletStart->click();
  EXPECT_TRUE(host->StartTablet());
  page->cb_TabletStart->click();
  EXPECT_FALSE(host->StartTablet());
}

}  // namespace
