/*
 * Drives the start screen that makeStartScreen builds from a small config and the AVAILLANG,
 * INSTSPRACHE and CDSATZ parameters, with InstallerLanguagesScope active for each test.
 * Parameterised suites cover which languages are offered and selected, and which buttons appear
 * for a plain medium, a CD set, a Draftdesk config or custom close settings. They also cover the
 * result each button leaves and which links OpenLink hands to its opener. Plain tests place
 * controls from Custom keys and switch languages, both through ReloadLanguages after a parameter
 * change and through the combo box. TStartLanguages::Choose is checked against the same language
 * cases as the screen.
 */
#include "installer/pages/inst_VqIntroSpDLG.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/ui/HtmlLabel.h"

#include "tests/installer/pages/PageFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class StartScreenTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The scope is created for each test and released in TearDown.
    languages = std::make_unique<InstallerLanguagesScope>();
  }
  void TearDown() override {
    // The host, under which each screen is made, goes first, then the language scope, then the
    // base fixture.
    host.reset();
    languages.reset();
    PageTest::TearDown();
  }
  // Each call opens a fresh config and replaces the host, so a test builds one screen.
  TFormStartDlg* makeStartScreen(const QByteArray& configContent, const char* availLang = "DE|EN", const char* language = "DE") {
    openConfig(configContent);
    setParam("AVAILLANG", QLatin1String(availLang));
    setParam("INSTSPRACHE", QLatin1String(language), QStringLiteral("0"));
    // CDSATZ gets "0" only when it is missing, so a value a test set before calling here survives.
    if (!parameters->FindInstallParam(QStringLiteral("CDSATZ"))) setParam("CDSATZ", QString(), QStringLiteral("0"));
    host = std::make_unique<ConfigHost>(&config);
    auto* screen = new TFormStartDlg(host.get());
    screen->SetHost(host.get());
    return screen;
  }

  std::unique_ptr<InstallerLanguagesScope> languages;
};

// items is the expected number of combo entries, selected the expected index, and stored the
// INSTSPRACHE value left afterwards.
struct LanguageCase {
  const char* name;
  const char* availLang;
  const char* language;
  int items;
  int selected;
  const char* stored;
};

class StartLanguageTest : public StartScreenTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(StartLanguageTest, OffersTheLanguagesWithALibrary) {
  const LanguageCase& c = GetParam();
  TFormStartDlg* screen = makeStartScreen("<INSTALL/>", c.availLang, c.language);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->cb_language->count(), c.items);
  EXPECT_EQ(screen->cb_language->currentIndex(), c.selected);
  EXPECT_EQ(value("INSTSPRACHE"), QLatin1String(c.stored));
}

TEST_P(StartLanguageTest, ARunWithoutTheScreenChoosesTheSame) {
  const LanguageCase& c = GetParam();
  openConfig("<INSTALL/>");
  setParam("AVAILLANG", QLatin1String(c.availLang));
  setParam("INSTSPRACHE", QLatin1String(c.language), QStringLiteral("0"));
  setParam("CDSATZ", QString(), QStringLiteral("0"));
  // Same cases without a screen: Names and Selected must match the combo box, and INSTSPRACHE must
  // end the same way.
  const TStartLanguages chosen = TStartLanguages::Choose();
  EXPECT_EQ(chosen.Names.size(), c.items);
  EXPECT_EQ(chosen.Selected, c.selected);
  EXPECT_EQ(value("INSTSPRACHE"), QLatin1String(c.stored));
}

// A language that is not offered falls back to the first entry. A listed code without a library is
// dropped, so DE|XY|EN still yields two entries, with EN at index 1.
INSTANTIATE_TEST_SUITE_P(Cases, StartLanguageTest,
                         ::testing::Values(LanguageCase{"NotOfferedTakesTheFirst", "DE|EN", "FR", 2, 0, "DE"},
                                           LanguageCase{"Offered", "DE|EN", "EN", 2, 1, "EN"},
                                           LanguageCase{"WithoutLibraryDropped", "DE|XY|EN", "EN", 2, 1, "EN"},
                                           LanguageCase{"ThreeLanguages", "DE|EN|FR", "FR", 3, 2, "FR"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct ButtonCase {
  const char* name;
  const char* config;
  const char* cdSatz;
  bool startVisible;
  bool closeButton;  // Btn_Exit1 instead of the close picture
  const char* installCaption;
};

class StartButtonsTest : public StartScreenTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(StartButtonsTest, ShowsTheStartButtonsOfTheMedium) {
  const ButtonCase& c = GetParam();
  // Set before makeStartScreen, which keeps an existing CDSATZ.
  setParam("CDSATZ", QString(), QLatin1String(c.cdSatz));
  TFormStartDlg* screen = makeStartScreen(c.config);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(!screen->btn_startCD->isHidden(), c.startVisible);
  EXPECT_EQ(!screen->Btn_Exit1->isHidden(), c.closeButton);
  EXPECT_EQ(!screen->Btn_Exit->isHidden(), !c.closeButton);
  // The expected caption is the translation of the !! key through TranslateWide, not the raw key
  // text.
  EXPECT_EQ(screen->Btn_Install->text(), TranslateWide(QLatin1String(c.installCaption)));
}

// A CD set or a Draftdesk config hides the start-from-medium button, and Draftdesk also changes
// the install caption. Btn_Exit1 replaces the close picture only when Custom enables both install
// and close, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartButtonsTest,
    ::testing::Values(ButtonCase{"Plain", "<INSTALL/>", "0", true, false, "!!Katalog installieren"},
                      ButtonCase{"CdSet", "<INSTALL/>", "1", false, false, "!!Katalog installieren"},
                      ButtonCase{"Draftdesk", "<INSTALL Draftdesk=\"1\"/>", "0", false, false, "!!Installation starten"},
                      ButtonCase{"CloseButton", "<INSTALL/><Custom><InstallEnabled>bTrue</InstallEnabled><CloseBtnEnabled>bTrue</CloseBtnEnabled></Custom>",
                                 "0", true, true, "!!Katalog installieren"},
                      ButtonCase{"CloseButtonNeedsTheCustomLayout", "<INSTALL/><Custom><CloseBtnEnabled>bTrue</CloseBtnEnabled></Custom>", "0", true,
                                 false, "!!Katalog installieren"}),
    [](const ::testing::TestParamInfo<ButtonCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct ResultCase {
  const char* name;
  int button;  // 0 install, 1 start from the medium, 2 close picture, 3 close button, 4 message 1131
  int result;
};

class StartResultTest : public StartScreenTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(StartResultTest, EndsWithTheResultOfTheButton) {
  const ResultCase& c = GetParam();
  // Custom enables install and close, so every control in the switch below is visible and
  // clickable.
  TFormStartDlg* screen =
      makeStartScreen("<INSTALL/><Custom><InstallEnabled>bTrue</InstallEnabled><CloseBtnEnabled>bTrue</CloseBtnEnabled></Custom>");
  ASSERT_NE(screen, nullptr);
  switch (c.button) {
    case 0: screen->Btn_Install->click(); break;
    case 1: screen->btn_startCD->click(); break;
    case 2: screen->Btn_Exit->click(); break;
    case 3: screen->Btn_Exit1->click(); break;
    default: SendWindowMessage(screen, WM_INST_QUIT_START_SCREEN, 0, 0); break;
  }
  EXPECT_EQ(screen->result(), c.result);
}

// Install ends with 2 and starting from the medium with 1; both close controls and the quit
// message end with 3.
INSTANTIATE_TEST_SUITE_P(Cases, StartResultTest,
                         ::testing::Values(ResultCase{"Install", 0, 2}, ResultCase{"RunFromMedium", 1, 1}, ResultCase{"ClosePicture", 2, 3},
                                           ResultCase{"CloseButton", 3, 3}, ResultCase{"QuitMessage", 4, 3}),
                         [](const ::testing::TestParamInfo<ResultCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(StartScreenTest, CustomKeysPlaceTheControls) {
  TFormStartDlg* screen = makeStartScreen(
      "<INSTALL/><Custom><InstallEnabled>bTrue</InstallEnabled><BtnStartInst Left=\"10\"/>"
      "<SelLanguage Left=\"100\" Top=\"200\" Width=\"150\" Height=\"25\"/></Custom>");
  ASSERT_NE(screen, nullptr);
  // Only Left is given, so the other three values come out as 0.
  EXPECT_EQ(screen->Btn_Install->geometry(), QRect(10, 0, 0, 0));
  EXPECT_EQ(screen->cb_language->geometry(), QRect(100, 200, 150, 25));
  // A key that does not exist leaves its control where the form put it.
  EXPECT_EQ(screen->btn_startCD->geometry(), QRect(256, 534, 150, 29));
}

TEST_F(StartScreenTest, ABadLanguageSwitchIsToldOnceAndFallsBack) {
  TFormStartDlg* screen = makeStartScreen("<INSTALL/>", "DE|EN", "EN");
  ASSERT_NE(screen, nullptr);
  // The command line chose a code no library offers.
  setParam("INSTSPRACHE", QStringLiteral("XY"), QStringLiteral("0"));
  // The language and parameter are changed first, as the command line would, and ReloadLanguages
  // then has to notice and undo the bad code.
  SetLanguage(QStringLiteral("XY"));
  screen->ReloadLanguages(QStringLiteral("XY"));
  // One message for the unknown code. The language falls back to EN, the one in use before, rather
  // than DE, the first entry, and the combo box follows to index 1.
  EXPECT_EQ(dialogs.messageTexts().size(), 1);
  EXPECT_EQ(value("INSTSPRACHE"), QStringLiteral("EN"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
  EXPECT_EQ(screen->cb_language->currentIndex(), 1);
}

TEST_F(StartScreenTest, AGoodLanguageSwitchTranslatesTheButtons) {
  TFormStartDlg* screen = makeStartScreen("<INSTALL/>", "DE|EN", "DE");
  ASSERT_NE(screen, nullptr);
  setParam("INSTSPRACHE", QStringLiteral("EN"), QStringLiteral("0"));
  SetLanguage(QStringLiteral("EN"));
  screen->ReloadLanguages(QStringLiteral("EN"));
  EXPECT_TRUE(dialogs.messageTexts().isEmpty());
  EXPECT_EQ(screen->cb_language->currentIndex(), 1);
  EXPECT_EQ(screen->Btn_Install->text(), TranslateWide(QStringLiteral("!!Katalog installieren")));
  // Differs from the German words, so the caption was really translated and did not just lose its
  // !! prefix.
  EXPECT_NE(screen->Btn_Install->text(), QStringLiteral("Katalog installieren"));
}

TEST_F(StartScreenTest, ChangingTheLanguageStoresItAndTellsTheMainWindow) {
  TFormStartDlg* screen = makeStartScreen("<INSTALL/>", "DE|EN", "DE");
  ASSERT_NE(screen, nullptr);
  int told = 0;
  // Counts calls of the callback the main window would set.
  screen->OnLanguageChanged = [&](TFormStartDlg*) { ++told; };
  // Setting the index goes through the same change path as a user's pick.
  screen->cb_language->setCurrentIndex(1);
  EXPECT_EQ(value("INSTSPRACHE"), QStringLiteral("EN"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
  EXPECT_EQ(told, 1);
  // The flag picture is visible after the change.
  EXPECT_FALSE(screen->Flags->isHidden());
}

struct LinkCase {
  const char* name;
  const char* href;
  bool opened;
};

class StartLinkTest : public StartScreenTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(StartLinkTest, OpensOnlyWebAndMailAddresses) {
  const LinkCase& c = GetParam();
  TFormStartDlg* screen = makeStartScreen("<INSTALL/>");
  ASSERT_NE(screen, nullptr);
  QList<QUrl> opened;
  // Replaces the real opener so nothing is launched; each accepted link is recorded instead.
  screen->UrlOpener = [&](const QUrl& url) { opened << url; };
  EXPECT_EQ(screen->OpenLink(QLatin1String(c.href)), c.opened);
  // OpenLink's answer and the opener calls must agree: one call for an accepted link, none for a
  // refused one.
  EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
}

// Only http, https and mailto are accepted, with the scheme in any case. A web address needs a
// host, and files, bare paths, other schemes and the empty string are refused.
INSTANTIATE_TEST_SUITE_P(Cases, StartLinkTest,
                         ::testing::Values(LinkCase{"Web", "https://www.example.com/parts", true},
                                           LinkCase{"PlainWeb", "http://example.com", true},
                                           LinkCase{"UpperCaseScheme", "HTTPS://example.com", true},
                                           LinkCase{"Mail", "mailto:service@example.com", true},
                                           LinkCase{"LocalFile", "file:///etc/passwd", false},
                                           LinkCase{"ProgramOnTheMedium", "setup.sh", false},
                                           LinkCase{"AbsoluteProgram", "/usr/bin/xterm", false},
                                           LinkCase{"Script", "javascript:alert(1)", false}, LinkCase{"Ftp", "ftp://example.com", false},
                                           LinkCase{"WebWithoutHost", "http://", false}, LinkCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<LinkCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace testsupport
