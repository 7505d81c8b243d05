// The scenes of the configured forms for the screenshot program
// (tests/foundation/ui/screenshots/DialogScreenshots.h): the details dialog of a collected-error
// list, as the installer's main window shows it.

#include "tests/config/forms/screenshots/FormScreenshots.h"

#include "config/forms/FDlgSelectKonfig.h"
#include "config/forms/FFormSelectKonfig.h"
#include "config/forms/FVQErrorDetails.h"
#include "config/forms/OrlForms.h"
#include "config/forms/VQErrorCascade.h"
#include "config/store/OrlConfigExe.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/_4forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// The main window: it holds the configuration whose viewer language the dialog shows.
class MainWindow : public TOrlForm {
 public:
  // The window does not own the configuration; the pointer must stay valid for as long as
  // GetConfig can be called.
  explicit MainWindow(TOrlConfig* config) : TOrlForm(nullptr), config_(config) {}
  TOrlConfig* GetConfig() override { return config_; }

 private:
  TOrlConfig* config_;
};

// Writes a small project file, opens it as the configuration and makes a MainWindow the
// application's main form. It then opens the details of four entries, one for each level and one
// with no level, and saves the form as a screenshot.
void errorDetails() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Orl.vqk"));
  QFile file(path);
  // Without a writable temporary file the scene draws nothing and returns.
  if (!file.open(QIODevice::WriteOnly)) return;
  // The viewer language written into the file is the current language, so the entries appear in
  // whatever language the program runs in.
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><VIEWER><LANGUAGES>lsDE|sEN"
             "</LANGUAGES></VIEWER><USER><ViewerSprache>s" +
             GetLanguage().toLatin1() + "</ViewerSprache></USER></KORVANE>");
  file.close();
  TOrlConfigExe config;
  config.OpenFile(path, true);
  MainWindow mainWindow(&config);
  SetApplicationMainForm(&mainWindow);

  TVQErrorCascade cascade;
  const QStringList details{QStringLiteral("/home/user/Documents/Katalog/Orl.vqk")};
  // The details list holds one path line. The warning and information entries carry no details,
  // and the last entry has no level, so it gets no label.
  cascade.AddError(QStringLiteral("!!Katalogprojekt nicht lesbar! Anwendung wird beendet"), &details, kErrorLevelError);
  cascade.AddError(QStringLiteral("!!Die Datei ist von einem anderen Benutzer gesperrt"), nullptr, kErrorLevelWarning);
  cascade.AddError(QStringLiteral("!!Es wird gewartet, bis die Sperre wieder aufgehoben wird."), nullptr,
                   kErrorLevelInfo);
  cascade.AddError(QStringLiteral("Error at SQL"), nullptr, kErrorLevelNone);
  // The handler saves the form once it is shown and then closes it, so that
  // ShowErrorCascadeDetails returns.
  screenshots::WhenShown<TFormVQErrorDetails>([](TFormVQErrorDetails* shown) {
    screenshots::Save(shown, QStringLiteral("ErrorDetails"));
    shown->btnCloseClick();
  });
  ShowErrorCascadeDetails(cascade, QDir::tempPath(), QStringLiteral("Errors.log"), QString());
  // The main form is reset because mainWindow is a local that is destroyed when this function
  // returns.
  SetApplicationMainForm(nullptr);
}

// Draws over a project with two variants, Kunde_A holding the parts-list setting.
void withVariantProject(const std::function<void(TOrlForm& mainWindow)>& draw) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Orl.vqk"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  // Only Kunde_A holds the DATABASE\Stueckliste key, which variantList uses below to select its
  // entry.
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><Variants><Kunde_A><DATABASE>"
             "<Stueckliste Valid=\"true\">s1</Stueckliste></DATABASE></Kunde_A><Messe-2026><USER><X Valid=\"true\">s1"
             "</X></USER></Messe-2026></Variants></KORVANE>");
  file.close();
  TOrlConfigExe config;
  config.OpenFile(path, true);
  MainWindow mainWindow(&config);
  // config and mainWindow live only during draw; draw must not keep references to them after it
  // returns.
  draw(mainWindow);
}

void variantDialog() {
  withVariantProject([](TOrlForm& mainWindow) {
    screenshots::WhenShown<TFormDlgSelectKonfig>([](TFormDlgSelectKonfig* shown) {
      screenshots::Save(shown, QStringLiteral("VariantDialog"));
      // Cancelling the dialog after the screenshot lets SelectVariantDialog return.
      shown->ButtonPanelClickAbbrechen();
    });
    SelectVariantDialog(&mainWindow);
  });
}

void variantList() {
  withVariantProject([](TOrlForm& mainWindow) {
    TFormSelectKonfig list(&mainWindow);
    // VQKKey is set before Refill, which fills the list from it; SelectByName then marks Kunde_A.
    list.VQKKey = QStringLiteral("DATABASE\\Stueckliste");
    list.Refill();
    list.SelectByName(QStringLiteral("Kunde_A"));
    list.show();
    // processEvents lets the shown list lay itself out and paint before it is saved.
    QCoreApplication::processEvents();
    screenshots::Save(&list, QStringLiteral("VariantList"));
  });
}

}  // namespace

namespace screenshots {

// Each scene pairs a screenshot name with the function that draws it, and each function saves
// under the same name.
QList<Scene> ConfiguredFormScenes() {
  return {{QStringLiteral("ErrorDetails"), errorDetails},
          {QStringLiteral("VariantDialog"), variantDialog},
          {QStringLiteral("VariantList"), variantList}};
}

}  // namespace screenshots
