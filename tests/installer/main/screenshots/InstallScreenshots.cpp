// The installer's main window drawn headless into PNG files, in English and German:
//
//   orl_install_screenshots <output folder> [language code ...]   (default: EN DE)
//
// writes InstallMainWindow-<code>.png, the window as the installer shows it over a sample medium
// (no wizard pages are built into it yet, so its page host stays empty), and
// InstallMainWindowWithPage-<code>.png, the same window with a sample first page in its host and
// the navigation strip as the first page has it.

#include "foundation/translation/OrlTrans.h"
#include "installer/main/ORLInstall.h"

#include "tests/foundation/ui/screenshots/DialogScreenshots.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// A first page for the picture: a title and a text, as the welcome page will show them.
class SamplePage : public TInstBaseForm {
 public:
  explicit SamplePage(QObject* owner) : TInstBaseForm(owner) {
    auto* panel = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("Sample page"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral("The wizard's pages are shown here, one after the other. "
                                           "Back, Next and Quit below lead through them."),
                            panel);
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
    SetMainPanel(panel);
  }
};

bool writeMedium(const QString& folder) {
  QFile config(folder + QStringLiteral("/Install.cfg"));
  if (!config.open(QIODevice::WriteOnly)) return false;
  config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><INSTALL>"
               "<AVAILLANG>lsDE|sEN</AVAILLANG><INSTDIR>sKorvane\\Catalogue</INSTDIR><APPEXENAME>sOrl.exe</APPEXENAME>"
               "<INSTNAME><DE>sErsatzteilkatalog Korvane</DE><EN>sKorvane parts catalogue</EN></INSTNAME>"
               "<COPYRIGHT><DE>s(c) Korvane GmbH</DE><EN>s(c) Korvane GmbH</EN></COPYRIGHT>"
               "</INSTALL></KORVANE>");
  QFile program(folder + QStringLiteral("/Orl.exe"));
  if (!program.open(QIODevice::WriteOnly)) return false;
  program.write("ORL-VERSIONINFO\nFileVersion=6.1.2.0\nProductName=Korvane Catalogue\nEND-ORL-VERSIONINFO\n");
  return true;
}

void drawMainWindow(const QString& name, bool withPage) {
  QTemporaryDir medium;
  if (!medium.isValid() || !writeMedium(medium.path())) return;
  TWizardPageFactories pages = DefaultWizardPageFactories();
  if (withPage)
    pages[std::size_t(TWizardPage::Welcome)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
      return new SamplePage(&owner);
    };
  TOrlInstallForm window(TInstallerStart{medium.path(), QStringLiteral("install"), QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR),
                                         {QStringLiteral("-LANGUAGE:") + GetLanguage(), QStringLiteral("-NOSTARTSCR")},
                                         pages});
  window.FormCreate();
  // Shown, the window lays out its page host and goes to its first page.
  window.show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  screenshots::Save(&window, name);
}

}  // namespace

int main(int argc, char** argv) {
  return screenshots::RunScreenshots(argc, argv,
                                     {{QStringLiteral("InstallMainWindow"), [] { drawMainWindow(QStringLiteral("InstallMainWindow"), false); }},
                                      {QStringLiteral("InstallMainWindowWithPage"),
                                       [] { drawMainWindow(QStringLiteral("InstallMainWindowWithPage"), true); }}});
}
