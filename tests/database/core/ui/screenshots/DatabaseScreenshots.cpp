// The database layer's scenes of the screenshot program: the login dialog for a server and for an
// alias, the automatic-login form, and the base of the drivers' settings dialogs.

#include "tests/database/core/ui/screenshots/DatabaseScreenshots.h"

#include "config/store/OrlConfigExe.h"
#include "database/core/ui/OrlConfigureForm.h"
#include "database/core/ui/OrlLoginDialog.h"
#include "foundation/translation/OrlTrans.h"

#include "tests/config/forms/screenshots/FormScreenshots.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Shared path of the two login scenes: builds a dialog with a user and password filled in and lets
// form set it up as a server or alias login. It then runs the dialog; the WhenShown callback saves
// it under scene and cancels it, which ends ExecuteLoginDialog, so user and password are not used
// afterwards.
void login(const QString& scene, const std::function<void(TOrlLoginDialog&)>& form) {
  const auto dialog = CreateLoginDialog(TranslateWide(QStringLiteral("!!MySQL Direkt")), QStringLiteral("anna"),
                                        QStringLiteral("secret"));
  form(*dialog);
  screenshots::WhenShown<TOrlLoginDialog>([scene](TOrlLoginDialog* shown) {
    screenshots::Save(shown, scene);
    shown->done(mrCancel);
  });
  QString user;
  QString password;
  ExecuteLoginDialog(*dialog, user, password);
}

void serverLogin() {
  login(QStringLiteral("DatabaseLogin"),
        [](TOrlLoginDialog& dialog) { dialog.ShowAsServerLogin(QStringLiteral("db1.example.org"), QStringLiteral("parts")); });
}

void aliasLogin() {
  login(QStringLiteral("DatabaseAliasLogin"), [](TOrlLoginDialog& dialog) {
    // LabelDatenbank holds the driver name passed to CreateLoginDialog, so it is replaced here
    // before the alias form is shown.
    dialog.LabelDatenbank()->setText(TranslateWide(QStringLiteral("!!Oracle SQL Direkt")));
    dialog.ShowAsAliasLogin(QStringLiteral("PARTS_ORCL"));
  });
}

void loginInfos() {
  // The config file lives in a temporary folder that is removed when the function returns, after
  // the dialog has closed.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Orl.vqk"));
  QFile file(path);
  // If the file cannot be written, the scene is skipped and no screenshot is saved.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><ADOMSSQL><LoginInfo>"
             "<Auto>bTrue</Auto><User>sanna</User></LoginInfo></ADOMSSQL></DATABASE></KORVANE>");
  file.close();
  TOrlConfigExe config;
  config.OpenFile(path, true);
  screenshots::WhenShown<TDialogLoginInfos>([](TDialogLoginInfos* shown) {
    screenshots::Save(shown, QStringLiteral("LoginInfos"));
    shown->CancelClick();
  });
  // Shows the automatic-login form for the ADOMSSQL section of this config; the callback cancels
  // it, so the file stays unchanged.
  ShowLoginInfosDialog(QStringLiteral("ADOMSSQL"), true, &config);
}

// The base with the controls a driver's dialog would put on its panel.
class ExampleSettings final : public TConfigureForm {
 public:
  ExampleSettings() : TConfigureForm(nullptr) {
    SetCaption(QStringLiteral("!!MySQL Direkt"));
    auto* rows = new QFormLayout(PanelControls());
    rows->setContentsMargins(16, 16, 16, 16);
    rows->addRow(new QLabel(QStringLiteral("!!Server:"), PanelControls()),
                 new QLineEdit(QStringLiteral("db1.example.org"), PanelControls()));
    rows->addRow(new QLabel(QStringLiteral("!!Datenbank"), PanelControls()),
                 new QLineEdit(QStringLiteral("parts"), PanelControls()));
    resize(360, 180);
    TranslateForm(this);
  }
  // Nothing to load: the constructor already filled the controls.
  void LoadSettings() override {}
};

void configureForm() {
  ExampleSettings form;
  screenshots::WhenShown<TConfigureForm>([](TConfigureForm* shown) {
    screenshots::Save(shown, QStringLiteral("ConfigureForm"));
    shown->CancelClick();
  });
  form.ShowModal();
}

}  // namespace

namespace screenshots {

QList<Scene> DatabaseScenes() {
  // Each scene's name is the name its function saves the screenshot under.
  return {{QStringLiteral("DatabaseLogin"), serverLogin},
          {QStringLiteral("DatabaseAliasLogin"), aliasLogin},
          {QStringLiteral("LoginInfos"), loginInfos},
          {QStringLiteral("ConfigureForm"), configureForm}};
}

}  // namespace screenshots
