/*
 * Checks the installation mode page in three ways. It tests which of the full, CD and network tabs
 * and the SVG group show for an INSTALLMODI list, export kind and program name. It tests which tab
 * a stored SELECTMODE selects, and what the page writes to SELECTMODE and INSTALLSVG when it is
 * left. Parameters are set through the PageTest fixture before makePage builds the page, which
 * reads them while it is built. Leaving is modelled by ShowInHost(nullptr) after a ShowInHost into
 * the fixture's host.
 */
#include "installer/pages/inst_ModeDLG.h"

#include "foundation/ui/VQTitle.h"

#include "tests/installer/pages/PageFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class ModePageTest : public PageTest {};

// One row per offered-mode situation: the mode list, the export kind handed to makePage, the
// program name, and the expected visibility of the three tabs and of the SVG group.
struct ModeTabsCase {
  const char* name;
  const char* installModi;
  int exportKind;
  const char* programName;  // APPPROGRAMNAMEFROMEEXE
  bool full, cd, net, svg;
};

class ModeTabsTest : public PageTest, public ::testing::WithParamInterface<ModeTabsCase> {};

TEST_P(ModeTabsTest, ShowsTheTabsOfTheOfferedModes) {
  const ModeTabsCase& c = GetParam();
  setParam("INSTALLMODI", QLatin1String(c.installModi));
  setParam("APPPROGRAMNAMEFROMEEXE", QLatin1String(c.programName));
  TModeDLg* page = makePage<TModeDLg>(c.exportKind);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TabVisible(TModeDLg::FullTab), c.full);
  EXPECT_EQ(page->TabVisible(TModeDLg::CDTab), c.cd);
  EXPECT_EQ(page->TabVisible(TModeDLg::NetTab), c.net);
  // isHidden is used rather than isVisible because the page is never shown here, and isVisible is
  // false for every child of an unshown widget.
  EXPECT_EQ(!page->Gb_Svg->isHidden(), c.svg);
}

// The rows pin the page's rules. Modes are matched case-sensitively, so "voll|cd" shows no tab.
// The network tab disappears for export kind 3 and for "javaviewer" with kind 0, but stays for
// "javaviewer" with kind 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeTabsTest,
    ::testing::Values(ModeTabsCase{"FullAndCd", "VOLL|CD", 0, "", true, true, false, false},
                      ModeTabsCase{"AllOnCd", "VOLL|CD|NETZWERK|SVG", 0, "Korvane Catalogue", true, true, true, true},
                      ModeTabsCase{"NetworkNotForTablet", "VOLL|NETZWERK", 3, "", true, false, false, false},
                      ModeTabsCase{"NetworkNotForJavaViewerCd", "VOLL|NETZWERK", 0, "javaviewer", true, false, false, false},
                      ModeTabsCase{"NetworkOnStick", "NETZWERK", 1, "javaviewer", false, false, true, false},
                      ModeTabsCase{"LowerCaseSvgIsNoSvgGroup", "VOLL|svg", 0, "", true, false, false, false},
                      ModeTabsCase{"LowerCaseModesShowNothing", "voll|cd", 0, "", false, false, false, false}),
    [](const ::testing::TestParamInfo<ModeTabsCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct StoredModeCase {
  const char* name;
  const char* installModi;
  const char* selectMode;
  int expectedTab;
};

class StoredModeTest : public PageTest, public ::testing::WithParamInterface<StoredModeCase> {};

TEST_P(StoredModeTest, SelectsTheTabOfTheStoredMode) {
  const StoredModeCase& c = GetParam();
  setParam("INSTALLMODI", QLatin1String(c.installModi));
  // The stored mode arrives as the value, with "0" as its flag.
  setParam("SELECTMODE", QLatin1String(c.selectMode), QStringLiteral("0"));
  TModeDLg* page = makePage<TModeDLg>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->PageControl->currentIndex(), c.expectedTab);
}

// Tab indices stay fixed when a tab is hidden. With "CD|NETZWERK" offered, a stored "VOLL" yields
// index 1, the CD tab. An unknown or lower-case mode yields 0.
INSTANTIATE_TEST_SUITE_P(Cases, StoredModeTest,
                         ::testing::Values(StoredModeCase{"Full", "VOLL|CD|NETZWERK", "VOLL", 0},
                                           StoredModeCase{"Cd", "VOLL|CD|NETZWERK", "CD", 1},
                                           StoredModeCase{"Network", "VOLL|CD|NETZWERK", "NETZWERK", 2},
                                           StoredModeCase{"LowerCaseIsFull", "VOLL|CD|NETZWERK", "cd", 0},
                                           StoredModeCase{"UnknownIsFull", "VOLL|CD", "FREI", 0},
                                           StoredModeCase{"NotOfferedTakesFirstOffered", "CD|NETZWERK", "VOLL", 1}),
                         [](const ::testing::TestParamInfo<StoredModeCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct SaveCase {
  const char* name;
  int tab;
  bool svgTicked;
  const char* mode;
  const char* modeNumber;
  const char* svgFlag;
};

class SaveModeTest : public PageTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveModeTest, LeavingThePageStoresModeAndSvg) {
  const SaveCase& c = GetParam();
  setParam("INSTALLMODI", QStringLiteral("VOLL|CD|NETZWERK|SVG"));
  TModeDLg* page = makePage<TModeDLg>();
  ASSERT_NE(page, nullptr);
  // The page is shown first because only a page that was shown writes its choice when left, as
  // APageNeverShownStoresNothing checks.
  page->ShowInHost(host->pageHost);
  page->PageControl->setCurrentIndex(c.tab);
  page->cb_Svg->setChecked(c.svgTicked);
  page->ShowInHost(nullptr);
  EXPECT_EQ(value("SELECTMODE"), QLatin1String(c.mode));
  EXPECT_EQ(flag("SELECTMODE"), QLatin1String(c.modeNumber));
  // INSTALLSVG carries its answer in the flag only; its value stays empty.
  EXPECT_EQ(value("INSTALLSVG"), QString());
  EXPECT_EQ(flag("INSTALLSVG"), QLatin1String(c.svgFlag));
}

// The SELECTMODE flag is the tab index as text, from "0" for VOLL to "2" for NETZWERK.
INSTANTIATE_TEST_SUITE_P(Cases, SaveModeTest,
                         ::testing::Values(SaveCase{"Full", 0, false, "VOLL", "0", "0"}, SaveCase{"CdWithSvg", 1, true, "CD", "1", "1"},
                                           SaveCase{"Network", 2, false, "NETZWERK", "2", "0"}),
                         [](const ::testing::TestParamInfo<SaveCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ModePageTest, SvgBoxIsTickedOnlyWhenOfferedAndChosen) {
  setParam("INSTALLMODI", QStringLiteral("VOLL"));
  // The SVG choice is stored as ticked, with flag "1", but SVG is not among the offered modes.
  setParam("INSTALLSVG", QString(), QStringLiteral("1"));
  TModeDLg* page = makePage<TModeDLg>();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->cb_Svg->isChecked());
  page->ShowInHost(host->pageHost);
  page->ShowInHost(nullptr);
  // Without the SVG group the page always stores "0".
  EXPECT_EQ(flag("INSTALLSVG"), QStringLiteral("0"));
}

TEST_F(ModePageTest, APageNeverShownStoresNothing) {
  setParam("INSTALLMODI", QStringLiteral("VOLL|CD"));
  TModeDLg* page = makePage<TModeDLg>();
  ASSERT_NE(page, nullptr);
  // The command line chooses the CD mode after the pages were made.
  setParam("SELECTMODE", QStringLiteral("CD"), QStringLiteral("1"));
  page->ShowInHost(nullptr);
  EXPECT_EQ(value("SELECTMODE"), QStringLiteral("CD"));
  // INSTALLSVG was never written, which flag reports as "<missing>".
  EXPECT_EQ(flag("INSTALLSVG"), QStringLiteral("<missing>"));
}

TEST_F(ModePageTest, EnteringAsksForTheButtonsAndNamesTheProduct) {
  setParam("INSTALLMODI", QStringLiteral("VOLL"));
  setParam("INSTNAME", QStringLiteral("Parts catalogue"));
  setParam("INSTTABLETNAME", QStringLiteral("Tablet catalogue"));
  TModeDLg* page = makePage<TModeDLg>(3);
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  ASSERT_FALSE(host->navStates.isEmpty());
  EXPECT_EQ(host->navStates.last().first, 13);
  // With export kind 3 the subtitle names the INSTTABLETNAME product, and no %s placeholder may be
  // left unfilled.
  EXPECT_TRUE(page->VQTitle->SubCaption().contains(QStringLiteral("Tablet catalogue")));
  EXPECT_FALSE(page->VQTitle->SubCaption().contains(QStringLiteral("%s")));
}

TEST_F(ModePageTest, MissingInstallModesAreToldAndLeaveFull) {
  // The queued answer 1 serves the one message the page raises when it is built without
  // INSTALLMODI.
  dialogs.answerNextMessage(1);
  TModeDLg* page = makePage<TModeDLg>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(dialogs.messageTexts().size(), 1);
  for (int tab = 0; tab < 3; ++tab) EXPECT_FALSE(page->TabVisible(tab));
  page->ShowInHost(host->pageHost);
  page->ShowInHost(nullptr);
  // Even with no tab visible, leaving falls back to VOLL with flag "0".
  EXPECT_EQ(value("SELECTMODE"), QStringLiteral("VOLL"));
  EXPECT_EQ(flag("SELECTMODE"), QStringLiteral("0"));
}

}  // namespace
}  // namespace testsupport
