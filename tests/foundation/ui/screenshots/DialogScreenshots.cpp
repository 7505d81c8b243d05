// Renders the dialogs headless into PNG files, in English, so that their look can be checked
// without a display:
//
//   orl_dialog_screenshots <output folder>
//
// writes TaskDialog.png, MessageDialogWithDetails.png, ProgressDialog.png and FortDialog.png.

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "foundation/ui/VQTimeoutDlg.h"
#include "foundation/ui/VQTaskDialog.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/WidgetTranslation.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {

QDir output;
int failures = 0;

void save(QWidget* widget, const QString& name) {
  const QString path = output.filePath(name);
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Runs the action on the modal dialog once it is shown and laid out.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> action, int delay = 50) {
  QTimer::singleShot(delay, [action] {
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) action(dialog);
  });
}

void taskDialog() {
  TVQTaskDialog dialog;
  dialog.SetTitle(QStringLiteral("Installation"));
  dialog.SetMainInstruction(QStringLiteral("How do you want to install the catalogue?"));
  dialog.SetContent(QStringLiteral("The catalogue needs <b>2.4 GB</b> on the destination drive. "
                                   "<a href=\"help:modes\">About the installation modes</a>"));
  dialog.SetMainIcon(tdiQuestion);
  dialog.SetCommonButtons({tdcbCancel});
  dialog.SetFlags(dialog.Flags() + TLMDTaskDialogFlags{tdfUseCommandLinks});
  TVQTaskDlgButton* full = dialog.Buttons().Add();
  full->Caption = QStringLiteral("Full installation\nCopies the program and all catalogue data to this computer.");
  full->SetIsDefault(true);
  TVQTaskDlgButton* network = dialog.Buttons().Add();
  network->Caption = QStringLiteral("Network installation\nThe catalogue data stay on the server.");
  dialog.SetVerificationText(QStringLiteral("Start the catalogue when the installation has ended"));
  dialog.SetFooterIcon(tdiInformation);
  dialog.SetFooterText(QStringLiteral("Administrator rights are needed for a network installation."));
  whenShown<TVQCustomTaskDialog>([](TVQCustomTaskDialog* shown) {
    save(shown, QStringLiteral("TaskDialog.png"));
    shown->done(2);
  });
  dialog.Execute();
}

void messageDialogWithDetails() {
  whenShown<TVQCustomTaskDialog>([](TVQCustomTaskDialog* shown) {
    shown->Expander()->click();
    QTimer::singleShot(50, shown, [shown] {
      save(shown, QStringLiteral("MessageDialogWithDetails.png"));
      shown->done(1);
    });
  });
  bool checked = false;
  ShowMessageDialog(nullptr, QStringLiteral("Installation"), 0,
                    QStringLiteral("The file \"Install.cfg\" could not be read.\nThe installation cannot go on."),
                    QStringLiteral("Line 12: unknown element <Pfad>\nLine 40: attribute \"Count\" is missing"),
                    mtError, {mbOK, mbRetry}, mbRetry, nullptr, QString(), QString(), QString(), checked);
}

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
  whenShown<TVQProgressDialog>(
      [&worker](TVQProgressDialog* shown) {
        save(shown, QStringLiteral("ProgressDialog.png"));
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
  QApplication::processEvents();
  save(&dialog, QStringLiteral("FortDialog.png"));
}

void timeoutDialog() {
  TVQTimeoutDLG dialog;
  dialog.Start(QStringLiteral("The file is locked by another user"), 120000);
  dialog.SetMessage(QStringLiteral("The file /home/user/Documents/Kata ...... r/Orl.vqk cannot be opened for writing!\r\n"
                                   "Waiting until the lock is released."));
  QApplication::processEvents();
  save(&dialog, QStringLiteral("TimeoutDialog.png"));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orl_dialog_screenshots <output folder>\n");
    return 2;
  }
  output = QDir(QString::fromLocal8Bit(argv[1]));
  output.mkpath(QStringLiteral("."));

  ChooseUIFont();
  InitializeLanguageDLL();
  InitializeWidgetTranslation();
  TVQLPluginManager languages;
  languages.SetFileName(QStringLiteral("install_"));
  languages.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
  SetPluginManager(&languages);
  SetLanguage(QStringLiteral("EN"));
  TVQDialogService dialogs;
  ContextOverride interactive({.dialogs = &dialogs});

  taskDialog();
  messageDialogWithDetails();
  progressDialog();
  fortDialog();
  timeoutDialog();

  SetPluginManager(nullptr);
  return failures == 0 ? 0 : 1;
}
