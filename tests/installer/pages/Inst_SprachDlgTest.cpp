/*
 * Checks the page that picks the catalogue viewer's language. Codes from AVAILLANGVIEWER are
 * offered only where a matching language library was copied onto the medium, and the chosen code
 * is written to INSTVIEWERSPRACHE with flag 0. Each test copies the libraries and sets the
 * parameters before it builds the page over a ConfigHost, because the page already reads them at
 * construction. A stored code is matched without regard to case, a code that is not offered falls
 * back to EN, and the language flag follows the ShowLangFlags setting.
 */
#include "installer/pages/Inst_SprachDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQTitle.h"

#include "tests/installer/pages/PageFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

using testsupport::ConfigHost;

class ViewerLanguageTest : public PageTest {
 protected:
  // The catalogue program's libraries of the codes on the medium.
  void putLibraries(std::initializer_list<const char*> codes) {
    for (const char* code : codes) {
      // "DE" becomes lang_de.dll on the medium, copied from install_lang_de.dll in the library
      // folder; a failed copy stops the test and names the code.
      const QString name = QStringLiteral("lang_%1.dll").arg(QString::fromLatin1(code).toLower());
      ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR "/install_") + name, medium + QLatin1Char('/') + name)) << code;
    }
  }
  TViewerSpracheDLG* makeViewerPage(const QByteArray& configContent = "<INSTALL/>") {
    openConfig(configContent);
    host = std::make_unique<ConfigHost>(&config);
    auto* page = new TViewerSpracheDLG(host.get());
    page->SetHost(host.get());
    return page;
  }
};

TEST_F(ViewerLanguageTest, ACodeWithoutLibraryIsDropped) {
  putLibraries({"DE", "EN"});
  setParam("AVAILLANGVIEWER", QStringLiteral("DE|FR|EN"));
  setParam("INSTVIEWERSPRACHE", QStringLiteral("EN"));
  TViewerSpracheDLG* page = makeViewerPage();
  ASSERT_NE(page, nullptr);
  // FR is dropped because there is no lang_fr.dll, so EN, the stored code, sits at index 1 of the
  // two that remain.
  EXPECT_EQ(page->Codes(), QStringList({QStringLiteral("DE"), QStringLiteral("EN")}));
  EXPECT_EQ(page->cb_language->count(), 2);
  EXPECT_EQ(page->cb_language->currentIndex(), 1);
}

struct ChoiceCase {
  const char* name;
  const char* stored;    // INSTVIEWERSPRACHE before the page is entered
  int chosenIndex;       // -2: nothing chosen on the page
  const char* expected;  // INSTVIEWERSPRACHE afterwards
};

class ViewerLanguageChoiceTest : public ViewerLanguageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ViewerLanguageChoiceTest, WritesTheChosenLanguage) {
  const ChoiceCase& c = GetParam();
  putLibraries({"DE", "EN", "FR"});
  setParam("AVAILLANGVIEWER", QStringLiteral("DE|EN|FR"));
  setParam("INSTVIEWERSPRACHE", QLatin1String(c.stored));
  TViewerSpracheDLG* page = makeViewerPage();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  // Choosing writes the parameter at once. With -2 the value comes only from entering the page:
  // stored "de" ends up as "DE", and stored "IT" as "EN".
  if (c.chosenIndex != -2) page->cb_language->setCurrentIndex(c.chosenIndex);
  EXPECT_EQ(value("INSTVIEWERSPRACHE"), QLatin1String(c.expected));
  EXPECT_EQ(flag("INSTVIEWERSPRACHE"), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerLanguageChoiceTest,
                         ::testing::Values(ChoiceCase{"StoredIsKept", "FR", -2, "FR"}, ChoiceCase{"LowerCaseStoredIsFound", "de", -2, "DE"},
                                           ChoiceCase{"NotOfferedWritesEnglish", "IT", -2, "EN"},
                                           ChoiceCase{"ChoosingGerman", "EN", 0, "DE"}, ChoiceCase{"ChoosingFrench", "DE", 2, "FR"}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct FlagCase {
  const char* name;
  const char* config;
  const char* language;
  bool shown;
};

class ViewerLanguageFlagTest : public ViewerLanguageTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ViewerLanguageFlagTest, ShowsTheFlagOfTheChosenLanguage) {
  const FlagCase& c = GetParam();
  putLibraries({"DE", "EN"});
  setParam("AVAILLANGVIEWER", QStringLiteral("DE|EN"));
  setParam("INSTVIEWERSPRACHE", QLatin1String(c.language));
  TViewerSpracheDLG* page = makeViewerPage(c.config);
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  // Only ShowLangFlags set to bFalse hides the flag; a stored code that is not offered still shows
  // one.
  EXPECT_EQ(!page->Flags->isHidden(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLanguageFlagTest,
    ::testing::Values(FlagCase{"FlagsOn", "<INSTALL/>", "DE", true},
                      FlagCase{"FlagsOff", "<INSTALL/><Global><ShowLangFlags>bFalse</ShowLangFlags></Global>", "DE", false},
                      FlagCase{"NotOfferedShowsTheEnglishFlag", "<INSTALL/>", "IT", true}),
    [](const ::testing::TestParamInfo<FlagCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ViewerLanguageTest, NoLibraryLeavesTheBoxEmptyAndTheParameterAlone) {
  setParam("AVAILLANGVIEWER", QStringLiteral("DE|EN"));
  setParam("INSTVIEWERSPRACHE", QStringLiteral("DE"));
  TViewerSpracheDLG* page = makeViewerPage();
  ASSERT_NE(page, nullptr);
  page->ShowInHost(host->pageHost);
  EXPECT_EQ(page->cb_language->count(), 0);
  // Without any library nothing is offered, and entering the page leaves the stored DE untouched
  // instead of writing a fallback.
  EXPECT_EQ(value("INSTVIEWERSPRACHE"), QStringLiteral("DE"));
  EXPECT_TRUE(page->Flags->isHidden());
  ASSERT_FALSE(host->navStates.isEmpty());
  EXPECT_EQ(host->navStates.last().first, 13);
}

TEST_F(ViewerLanguageTest, TheInstallersTextsComeBackAfterThePage) {
  putLibraries({"DE", "EN"});
  setParam("AVAILLANGVIEWER", QStringLiteral("DE|EN"));
  TVQLPluginManager* before = GetPluginManager();
  TViewerSpracheDLG* page = makeViewerPage();
  ASSERT_NE(page, nullptr);
  page->cb_language->setCurrentIndex(0);
  // Choosing a language must leave the installer with the same plugin manager it had before the
  // page was built.
  EXPECT_EQ(GetPluginManager(), before);
}

}  // namespace
}  // namespace testsupport
