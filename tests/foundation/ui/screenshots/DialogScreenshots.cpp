/*
 * Draws a set of dialogs and a tool bar in each requested language and saves each as a PNG named
 * after the scene and the language. RunScreenshots moves the home, configuration, data, system and
 * runtime folders into a temporary directory, falls back to the offscreen platform, sets up fonts,
 * language libraries, widget translation and a dialog service, then runs every scene once per
 * language. Modal scenes schedule their capture with WhenShown before opening, and the callback
 * saves the shown dialog and closes it; the others are filled in, given a round of events and
 * saved directly. Save counts failed writes, which decide the exit code.
 */
#include "tests/foundation/ui/screenshots/DialogScreenshots.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "foundation/ui/VQTimeoutDlg.h"
#include "foundation/ui/VQTaskDialog.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/VQToolBar.h"
#include "foundation/ui/WidgetTranslation.h"
#include "foundation/ui/_4forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <functional>

namespace screenshots {

namespace {

// Set by RunScreenshots from its first argument; Save writes every picture into it.
QDir output;
// Counts pictures that could not be written; any failure makes RunScreenshots return 1.
int failures = 0;

void taskDialog() {
  TVQTaskDialog dialog;
  dialog.SetTitle(QStringLiteral("Installation"));
  dialog.SetMainInstruction(QStringLiteral("How do you want to install the catalogue?"));
  dialog.SetContent(QStringLiteral("The catalogue needs <b>2.4 GB</b> on the destination drive. "
                                   "<a href=\"help:modes\">About the installation modes</a>"));
  dialog.SetMainIcon(tdiQuestion);
  dialog.SetCommonButtons({tdcbCancel});
  // Adds the command-link flag to whatever flags the dialog already has.
  dialog.SetFlags(dialog.Flags() + TLMDTaskDialogFlags{tdfUseCommandLinks});
  TVQTaskDlgButton* full = dialog.Buttons().Add();
  full->Caption = QStringLiteral("Full installation\nCopies the program and all catalogue data to this computer.");
  full->SetIsDefault(true);
  TVQTaskDlgButton* network = dialog.Buttons().Add();
  network->Caption = QStringLiteral("Network installation\nThe catalogue data stay on the server.");
  dialog.SetVerificationText(QStringLiteral("Start the catalogue when the installation has ended"));
  dialog.SetFooterIcon(tdiInformation);
  dialog.SetFooterText(QStringLiteral("Administrator rights are needed for a network installation."));
  // The capture is scheduled before Execute, which blocks in the dialog's modal loop until done
  // ends it.
  WhenShown<TVQCustomTaskDialog>([](TVQCustomTaskDialog* shown) {
    Save(shown, QStringLiteral("TaskDialog"));
    shown->done(2);
  });
  dialog.Execute();
}

void messageDialogWithDetails() {
  WhenShown<TVQCustomTaskDialog>([](TVQCustomTaskDialog* shown) {
    shown->Expander()->click();
    // The expander is clicked first and the picture taken 50 ms later so the details can be laid
    // out; the timer is tied to the dialog, so Qt drops it if the dialog is gone first.
    QTimer::singleShot(50, shown, [shown] {
      Save(shown, QStringLiteral("MessageDialogWithDetails"));
      shown->done(1);
    });
  });
  // Passed by reference to ShowMessageDialog; its value is not read afterwards.
  bool checked = false;
  ShowMessageDialog(nullptr, QStringLiteral("Installation"), 0,
                    QStringLiteral("The file \"Install.cfg\" could not be read.\nThe installation cannot go on."),
                    QStringLiteral("Line 12: unknown element <Pfad>\nLine 40: attribute \"Count\" is missing"),
                    mtError, {mbOK, mbRetry}, mbRetry, nullptr, QString(), QString(), QString(), checked);
}

// Reports four progress texts, then keeps running until terminated, so the dialog is still open
// when the capture comes.
class ExampleWorker : public TProgressWorkThread {
 protected:
  void Execute() override {
    for (const char* table : {"Parts", "Assemblies", "Documents", "Drawings"}) {
      ReportProgressText(this, QStringLiteral("Table %1 converted").arg(QString::fromLatin1(table)));
      QThread::msleep(20);
    }
    while (!Terminated()) QThread::msleep(5);
    Result = true;
  }
};

void progressDialog() {
  ExampleWorker worker;
  WhenShown<TVQProgressDialog>(
      [&worker](TVQProgressDialog* shown) {
        Save(shown, QStringLiteral("ProgressDialog"));
        worker.Terminate();
      },
      400);
  RunProgressDialog(QStringLiteral("Convert database"), QStringLiteral("The encryption of the database is changed"),
                    &worker, nullptr);
}

void fortDialog() {
  TVQFortDLG dialog;
  dialog.Start(QStringLiteral("Copying files"), true, true, false);
  dialog.SetText(QStringLiteral("Copying \"Catalogue\\Drawings\\A-1000.svg\"\nFile 412 of 1,250"));
  dialog.SetMax(1250);
  dialog.SetPosition(412);
  // Pending events are processed so the text, maximum and position set above reach the widgets
  // before the grab.
  QApplication::processEvents();
  Save(&dialog, QStringLiteral("FortDialog"));
}

void timeoutDialog() {
  TVQTimeoutDLG dialog;
  dialog.Start(QStringLiteral("The file is locked by another user"), 120000);
  dialog.SetMessage(QStringLiteral("The file /home/user/Documents/Kata ...... r/Orl.vqk cannot be opened for writing!\r\n"
                                   "Waiting until the lock is released."));
  QApplication::processEvents();
  Save(&dialog, QStringLiteral("TimeoutDialog"));
}

// Two bars in the marker look, the pictures above and beside the captions: one button held down,
// one disabled.
void toolBar() {
  QWidget window;
  window.resize(520, 150);
  window.move(200, 200);  // away from the pointer, which would make a button hot
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const TButtonLayout glyphLayout : {blGlyphTop, blGlyphLeft}) {
    auto* bar = new TVQToolBar(&window);
    bar->SetGlyphLayout(glyphLayout);
    const struct {
      const char* caption;
      const char* picture;
    } buttons[] = {{"!!Sprache", "imgCDROM_32"},
                   {"!!Einstellungen", "imgLocalDrive_32"},
                   {"!!Speichern unter", "imgNetworkDrive_32"},
                   {"!!Schließen", "imgAcrobat_32"}};
    for (const auto& button : buttons) {
      QImage picture;
      GetPicturePng(QString::fromLatin1(button.picture), picture);
      // Captions are German keys translated for the current language before the buttons are built,
      // so each language's run shows its own captions.
      bar->AddButton(TranslateWide(QString::fromUtf8(button.caption)), picture);
    }
    // The second button is held down and the fourth disabled, giving both special looks in each
    // bar.
    bar->Buttons().at(1)->setCheckable(true);
    bar->Buttons().at(1)->setChecked(true);
    bar->Buttons().at(3)->setEnabled(false);
    layout->addWidget(bar);
  }
  // The stretch keeps both bars at their own heights at the top of the window.
  layout->addStretch(1);
  window.show();
  QApplication::processEvents();
  Save(&window, QStringLiteral("ToolBar"));
}

}  // namespace

void Save(QWidget* widget, const QString& name) {
  // The name joins scene and language code, e.g. ToolBar-EN.png in the output folder.
  const QString path = output.filePath(QStringLiteral("%1-%2.png").arg(name, GetLanguage()));
  // A failed write is reported and counted but does not stop the remaining scenes.
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Scenes are drawn in this order for each language.
QList<Scene> FoundationScenes() {
  return {{QStringLiteral("TaskDialog"), taskDialog},
          {QStringLiteral("MessageDialogWithDetails"), messageDialogWithDetails},
          {QStringLiteral("ProgressDialog"), progressDialog},
          {QStringLiteral("FortDialog"), fortDialog},
          {QStringLiteral("TimeoutDialog"), timeoutDialog},
          {QStringLiteral("ToolBar"), toolBar}};
}

int RunScreenshots(int argc, char** argv, const QList<Scene>& scenes) {
  // Exit code 2 means a usage error or no temporary folder, 1 that some picture failed, 0 that all
  // were written.
  if (argc < 2) {
    std::fprintf(stderr, "usage: orl_dialog_screenshots <output folder> [language code ...]\n");
    return 2;
  }
  // Scenes open configuration files, which take the machine-wide lock and read the user's
  // registry: both go to a folder of the program's own.
  QTemporaryDir root;
  if (!root.isValid()) return 2;
  // Creates each folder inside the temporary root and points the variable at it; all are set
  // before the QApplication below is created.
  const auto place = [&root](const char* variable, const QString& folder) {
    QDir().mkpath(root.filePath(folder));
    qputenv(variable, QFile::encodeName(root.filePath(folder)));
  };
  place("HOME", QStringLiteral("home"));
  place("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
  place("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
  place("KORVANE_SYSTEM_ROOT", QStringLiteral("system"));
  place("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
  // The runtime folder is limited to its owner, as Qt expects of a runtime directory.
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The offscreen platform is used unless the caller chose one, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  output = QDir(QString::fromLocal8Bit(argv[1]));
  output.mkpath(QStringLiteral("."));
  QStringList languages;
  for (int i = 2; i < argc; ++i) languages << QString::fromLocal8Bit(argv[i]);
  // With no language codes given, English is drawn first, then German.
  if (languages.isEmpty()) languages = {QStringLiteral("EN"), QStringLiteral("DE")};

  ChooseUIFont();
  InitializeLanguageDLL();
  InitializeWidgetTranslation();
  TVQLPluginManager libraries;
  libraries.SetFileName(QStringLiteral("install_"));
  libraries.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
  SetPluginManager(&libraries);
  TVQDialogService dialogs;
  // Scoped to this function, so the dialog service covers every scene run below.
  ContextOverride interactive({.dialogs = &dialogs});

  // Every scene is drawn in one language before the next language is set.
  for (const QString& language : languages) {
    SetLanguage(language);
    for (const Scene& scene : scenes) scene.draw();
  }

  // The plugin manager is unset before libraries goes out of scope, so no pointer to it is left
  // behind.
  SetPluginManager(nullptr);
  return failures == 0 ? 0 : 1;
}

}  // namespace screenshots
