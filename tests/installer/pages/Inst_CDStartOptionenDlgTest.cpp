/*
 * Tests the viewer options page. Each test sets install parameters with setParam, builds the page
 * with makePage and shows it in the host's page host. SummaryTest checks the summary labels, which
 * rows are hidden, the title and the host's last navigation state. The copy-mode tests check that
 * choosing item 1, data only, ticks and locks the project selection. The remaining tests check
 * that leaving the page with ShowInHost(nullptr) writes COPYMODE and SELECTPROJECT only in CD mode
 * and only once the page was entered; flag reads an unset parameter as "<missing>".
 */
#include "installer/pages/Inst_CDStartOptionenDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQTitle.h"

#include "tests/installer/pages/PageFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// mode and modeNumber are the two values of SELECTMODE; installSvg, cdSatz and draftdesk go into
// the third argument of setParam. The expected texts are German keys passed through TranslateWide,
// and the bools say whether a row or the CD options panel is shown.
struct SummaryCase {
  const char* name;
  const char* mode;
  const char* modeNumber;
  const char* installModi;
  const char* installSvg;
  const char* cdSatz;
  const char* draftdesk;
  const char* expectedMode;  // German key text of the mode's caption
  bool cdSetRow;
  const char* expectedCdSet;
  bool svgRow;
  const char* expectedSvg;
  bool cdOptions;
};

class SummaryTest : public PageTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryTest, ListsTheChosenOptions) {
  const SummaryCase& c = GetParam();
  setParam("INSTVIEWERSPRACHE", QStringLiteral("FR"));
  setParam("SELECTMODE", QLatin1String(c.mode), QLatin1String(c.modeNumber));
  setParam("INSTALLMODI", QLatin1String(c.installModi));
  setParam("INSTALLSVG", QString(), QLatin1String(c.installSvg));
  setParam("CDSATZ", QString(), QLatin1String(c.cdSatz));
  setParam("ISDRAFTDESKINSTALL", QString(), QLatin1String(c.draftdesk));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  EXPECT_EQ(page->lb_ViewerLang->text(), QStringLiteral("FR"));
  // The label holds the translated mode caption with every & removed.
  EXPECT_EQ(page->lb_InstallArt->text(), TranslateWide(QString::fromUtf8(c.expectedMode)).remove(QLatin1Char('&')));
  // isHidden is used rather than isVisible because isHidden reads the widget's own flag, whatever
  // the state of its parents.
  EXPECT_EQ(!page->lb_cdsatzT->isHidden(), c.cdSetRow);
  EXPECT_EQ(!page->Lb_CDSatz->isHidden(), c.cdSetRow);
  EXPECT_EQ(page->Lb_CDSatz->text(), TranslateWide(QString::fromUtf8(c.expectedCdSet)));
  EXPECT_EQ(!page->lb_SvgT->isHidden(), c.svgRow);
  EXPECT_EQ(!page->Lb_Svg->isHidden(), c.svgRow);
  // Hidden SVG rows carry an empty expected text, so the text is checked only when the row is
  // shown.
  if (c.svgRow) {
    EXPECT_EQ(page->Lb_Svg->text(), TranslateWide(QString::fromUtf8(c.expectedSvg)));
  }
  // The CD options panel and the longer title go together; in these cases they appear only for
  // SELECTMODE CD.
  EXPECT_EQ(!page->Pan_CDINST->isHidden(), c.cdOptions);
  EXPECT_EQ(page->VQTitle->Caption(),
            TranslateWide(c.cdOptions ? QStringLiteral("!!gewählte und zusätzliche Optionen") : QStringLiteral("!!gewählte Optionen")));
  ASSERT_FALSE(host->navStates.isEmpty());
  // The host records each navigation state the page sets; the last one must have 13 as its first
  // value.
  EXPECT_EQ(host->navStates.last().first, 13);
}

// The CD-set row shows only for NETZWERK with CDSATZ 1, yet its text follows CDSATZ in the
// draftdesk case as well. The SVG row shows whenever INSTALLMODI lists svg, even in lower case,
// and its text follows INSTALLSVG.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(SummaryCase{"Full", "VOLL", "0", "VOLL|CD", "0", "0", "0", "!!Voll", false, "!!Nein", false, "", false},
                      SummaryCase{"CdMode", "CD", "1", "VOLL|CD", "0", "0", "0", "!!Benutzer", false, "!!Nein", false, "", true},
                      SummaryCase{"NetworkOnACdSet", "NETZWERK", "2", "VOLL|NETZWERK", "0", "1", "0", "!!Netzwerk", true, "!!Ja", false, "",
                                  false},
                      SummaryCase{"CdSetOfADraftdeskMedium", "VOLL", "0", "VOLL", "0", "1", "1", "!!Voll", false, "!!Ja", false, "", false},
                      SummaryCase{"SvgChosen", "VOLL", "0", "VOLL|SVG", "1", "0", "0", "!!Voll", false, "!!Nein", true, "!!Ja", false},
                      SummaryCase{"LowerCaseSvgShowsTheRow", "VOLL", "0", "VOLL|svg", "0", "0", "0", "!!Voll", false, "!!Nein", true, "!!Nein",
                                  false}),
    [](const ::testing::TestParamInfo<SummaryCase>& caseInfo) { return std::string(caseInfo.param.name); });

// copyMode is the item clicked last; ticked and enabled are the expected states of the project
// checkbox.
struct CopyModeCase {
  const char* name;
  const char* selectProject;
  int copyMode;
  bool ticked;
  bool enabled;
};

class CopyModeTest : public PageTest, public ::testing::WithParamInterface<CopyModeCase> {};

// Item 1 ticks and disables the checkbox regardless of SELECTPROJECT. Going back to item 0
// re-enables it and restores the tick it had before: ProgramWithoutSelection ends unticked after
// passing through the forced tick.
TEST_P(CopyModeTest, CopyingOnlyTheDataLocksTheProjectSelection) {
  const CopyModeCase& c = GetParam();
  setParam("SELECTMODE", QStringLiteral("CD"), QStringLiteral("1"));
  setParam("SELECTPROJECT", QString(), QLatin1String(c.selectProject));
  setParam("COPYMODE", QString(), QStringLiteral("0"));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  // A click on the other item and back again, as the user does.
  page->copyModeItems->button(1 - c.copyMode)->click();
  page->copyModeItems->button(c.copyMode)->click();
  EXPECT_EQ(page->cb_SelectProject->isChecked(), c.ticked);
  EXPECT_EQ(page->cb_SelectProject->isEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyModeTest,
                         ::testing::Values(CopyModeCase{"ProgramWithoutSelection", "0", 0, false, true},
                                           CopyModeCase{"ProgramWithSelection", "1", 0, true, true},
                                           CopyModeCase{"DataOnlyForcesSelection", "0", 1, true, false},
                                           CopyModeCase{"DataOnlyKeepsSelection", "1", 1, true, false}),
                         [](const ::testing::TestParamInfo<CopyModeCase>& caseInfo) { return std::string(caseInfo.param.name); });

class OptionsPageTest : public PageTest {};

// Leaving in CD mode stores the data-only choice as COPYMODE 1, together with the SELECTPROJECT 1
// that it forced.
TEST_F(OptionsPageTest, LeavingInCdModeStoresTheOptions) {
  setParam("SELECTMODE", QStringLiteral("CD"), QStringLiteral("1"));
  setParam("SELECTPROJECT", QString(), QStringLiteral("0"));
  setParam("COPYMODE", QString(), QStringLiteral("0"));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  page->copyModeItems->button(1)->click();
  page->ShowInHost(nullptr);
  EXPECT_EQ(flag("COPYMODE"), QStringLiteral("1"));
  EXPECT_EQ(flag("SELECTPROJECT"), QStringLiteral("1"));
}

// With SELECTMODE VOLL, leaving the page writes neither parameter.
TEST_F(OptionsPageTest, OutsideCdModeNothingIsWritten) {
  setParam("SELECTMODE", QStringLiteral("VOLL"), QStringLiteral("0"));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  page->ShowInHost(nullptr);
  EXPECT_EQ(flag("COPYMODE"), QStringLiteral("<missing>"));
  EXPECT_EQ(flag("SELECTPROJECT"), QStringLiteral("<missing>"));
}

// The page is never shown, so Entered stays false and leaving it stores nothing.
TEST_F(OptionsPageTest, APageNeverEnteredWritesNothing) {
  setParam("SELECTMODE", QStringLiteral("CD"), QStringLiteral("1"));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(nullptr);
  EXPECT_FALSE(page->Entered());
  EXPECT_EQ(flag("COPYMODE"), QStringLiteral("<missing>"));
}

// A stored COPYMODE 1 selects item 1 on entry, which ticks and locks the checkbox even though
// SELECTPROJECT is 0.
TEST_F(OptionsPageTest, AStoredDataOnlyCopyShowsTheLockedSelection) {
  setParam("SELECTMODE", QStringLiteral("CD"), QStringLiteral("1"));
  setParam("SELECTPROJECT", QString(), QStringLiteral("0"));
  setParam("COPYMODE", QString(), QStringLiteral("1"));
  auto* page = makePage<TViewerOptionenDLG>();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  EXPECT_EQ(page->CopyModeIndex(), 1);
  EXPECT_TRUE(page->cb_SelectProject->isChecked());
  EXPECT_FALSE(page->cb_SelectProject->isEnabled());
}

}  // namespace
}  // namespace testsupport
