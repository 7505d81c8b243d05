// The interactive wizard with the program's own pages, walked with the navigation buttons.

#include "installer/pages/Inst_CDStartOptionenDlg.h"
#include "installer/pages/Inst_SprachDlg.h"
#include "installer/pages/Inst_WelcomeDlg.h"
#include "installer/pages/inst_ModeDLG.h"
#include "installer/pages/inst_SelectDestDLG.h"
#include "installer/pages/inst_VqIntroSpDLG.h"

#include "tests/installer/main/MainWindowFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class WizardWalk : public MainWindowTest {
 protected:
  // Writes a configuration offering DE and EN, three install modes and a local path, puts the
  // language libraries and a versioned Orl.exe on the medium, and starts the window with English.
  // Unless the start screen is wanted, -NOSTARTSCR skips it. The target and data folders are then
  // moved under the test's root.
  TOrlInstallForm& createWizard(bool withStartScreen = false) {
    writeConfig("<INSTALL><AVAILLANG>lsDE|sEN</AVAILLANG>"
                "<INSTALLMODI>lsVOLL|sCD|sSVG</INSTALLMODI><USELOCALPATH>bTrue</USELOCALPATH>"
                "<INSTNAME><DE>sKatalog</DE><EN>sCatalogue</EN></INSTNAME></INSTALL>"
                "<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES></VIEWER>");
    // Each library is copied twice: once under its plain name and once with the install_ prefix.
    for (const char* code : {"de", "en"}) {
      const QString name = QStringLiteral("lang_%1.dll").arg(QLatin1String(code));
      // The catalogue program's libraries, and the installer's own beside the installer.
      QFile::copy(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR "/install_") + name, medium + QLatin1Char('/') + name);
      QFile::copy(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR "/install_") + name, medium + QStringLiteral("/install_") + name);
    }
    writeFile(QStringLiteral("medium/Orl.exe"), VersionedFile("6.1.2.0"));
    pages = DefaultWizardPageFactories();
    QStringList switches{QStringLiteral("-LANGUAGE:EN")};
    // The start-screen test passes true so that the modal start screen comes first.
    if (!withStartScreen) switches << QStringLiteral("-NOSTARTSCR");
    TOrlInstallForm& form = create(switches);
    // The folders of this run lie in the test's folder.
    SetInstallParam(QStringLiteral("INSTDIR"), root() + QStringLiteral("/target"), QStringLiteral("0"));
    SetInstallParam(QStringLiteral("PEROSONALDIR"), root() + QStringLiteral("/data"), QStringLiteral("0"));
    return form;
  }
  // The first page is shown once the window has laid itself out.
  bool welcomeShown() const {
    const TWelcomeDlg* welcome = shown<TWelcomeDlg>();
    return welcome != nullptr && welcome->WizardActive() && window->ProceedBtn->isVisible();
  }
  template <class Page>
  Page* shown() const {
    // Yields null while there is no page list yet, or when the current page is of another type, so
    // callers can wait on it or assert it.
    return window->DlgList() != nullptr ? qobject_cast<Page*>(window->DlgList()->Current()) : nullptr;
  }
};

// The walk begins where a user begins: the start screen, shown modally, and its install button.
TEST_F(WizardWalk, TheStartScreensInstallButtonLeadsToTheWelcomePage) {
  TOrlInstallForm& form = createWizard(true);
  // The flag makes sure the install button is clicked only once, although the timer fires every 10
  // ms until the welcome page shows.
  bool clicked = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* start = qobject_cast<TFormStartDlg*>(form.Page(TWizardPage::StartScreen));
    // The timer waits until the start screen is visible and its button enabled, because an earlier
    // click could be lost.
    if (clicked || start == nullptr || !start->isVisible() || !start->Btn_Install->isEnabled()) return;
    clicked = true;
    start->Btn_Install->click();
  });
  poll.start();
  form.show();
  ASSERT_TRUE(waitFor([&] { return welcomeShown(); }));
  EXPECT_TRUE(clicked);
  const TInstBaseForm* start = form.Page(TWizardPage::StartScreen);
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->isVisible());
}

TEST_F(WizardWalk, FromTheWelcomePageToTheSummaryAndBack) {
  TOrlInstallForm& form = createWizard();
  form.show();
  ASSERT_TRUE(waitFor([&] { return welcomeShown(); }));

  // Proceed on the welcome page leads to the viewer-language page, which lists the config's two
  // viewer languages.
  form.ProceedBtn->click();
  TViewerSpracheDLG* language = shown<TViewerSpracheDLG>();
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->cb_language->count(), 2);
  // Index 0 is DE, the first viewer language in the config.
  language->cb_language->setCurrentIndex(0);
  EXPECT_EQ(GetInstViewerSprache(), QStringLiteral("DE"));

  form.ProceedBtn->click();
  TSelectDestDLg* destination = shown<TSelectDestDLg>();
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->edDestDir->text(), root() + QStringLiteral("/target"));
  EXPECT_FALSE(destination->gb_local->isHidden());

  form.ProceedBtn->click();
  TModeDLg* mode = shown<TModeDLg>();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(GetInstDir(), root() + QStringLiteral("/target"));
  // The backup path is the target folder joined with a backslash and "backup", even though the
  // target itself uses a forward slash.
  EXPECT_EQ(GetInstallParamValue(QStringLiteral("BACKUPPATH"), QString()), root() + QStringLiteral("/target\\backup"));
  // Nothing is made before the copy.
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/target")));
  // The CD tab together with the SVG box gives the summary the select mode "CD" and an SVG flag of
  // "1".
  mode->PageControl->setCurrentIndex(TModeDLg::CDTab);
  mode->cb_Svg->setChecked(true);

  form.ProceedBtn->click();
  TViewerOptionenDLG* summary = shown<TViewerOptionenDLG>();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(GetSelectMode(), QStringLiteral("CD"));
  EXPECT_EQ(GetInstallSvgFlag(), QStringLiteral("1"));
  EXPECT_EQ(summary->lb_ViewerLang->text(), QStringLiteral("DE"));
  EXPECT_FALSE(summary->Pan_CDINST->isHidden());
  // Choosing button 1 of the copy-mode group is what makes the copy-mode flag read "1" after Back.
  summary->copyModeItems->button(1)->click();

  // Back stores the summary's options, and the mode page's choice again when it is left by Back.
  form.BackBtn->click();
  ASSERT_EQ(shown<TModeDLg>(), mode);
  EXPECT_EQ(GetCopyModeFlag(), QStringLiteral("1"));
  EXPECT_EQ(GetSelectProjectFlag(), QStringLiteral("1"));
  // The full-install tab is chosen before leaving by Back, so the stored mode becomes VOLL with
  // number 0.
  mode->PageControl->setCurrentIndex(TModeDLg::FullTab);
  form.BackBtn->click();
  ASSERT_EQ(shown<TSelectDestDLg>(), destination);
  EXPECT_EQ(GetSelectMode(), QStringLiteral("VOLL"));
  EXPECT_EQ(GetSelectModeNumber(), QStringLiteral("0"));
}

TEST_F(WizardWalk, AFolderThatCannotBeMadeKeepsTheDestinationPage) {
  TOrlInstallForm& form = createWizard();
  // A folder under a plain file cannot be created. This makes Proceed on the destination page
  // fail.
  const QString file = writeFile(QStringLiteral("plain-file"), "x");
  SetInstallParam(QStringLiteral("INSTDIR"), file + QStringLiteral("/Korvane"), QStringLiteral("0"));
  form.show();
  ASSERT_TRUE(waitFor([&] { return welcomeShown(); }));
  // Two clicks pass the welcome page and the language page, which lands on the destination page.
  form.ProceedBtn->click();
  form.ProceedBtn->click();
  TSelectDestDLg* destination = shown<TSelectDestDLg>();
  ASSERT_NE(destination, nullptr);
  form.ProceedBtn->click();
  EXPECT_EQ(shown<TSelectDestDLg>(), destination);
  // Exactly one message is expected: the failure to create the folder.
  EXPECT_EQ(dialogs.messageTexts().size(), 1) << dialogs.messageTexts().join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace testsupport
