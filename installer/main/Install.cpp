// The installer program.
//
//   install [configuration file] [-LANGUAGE:<code>] [-LOCALPATH:<folder>] [-INSTALLPATH:<folder>]
//           [-NOSTARTSCR] [-NOSINGLESTART] [<mode number> ...]
//
// Without a mode number the wizard runs; each mode number runs an unattended installation, and
// the exit code tells how it went (installer/main/InstallExitCode.h).
//
//   install --user-table-worker <work> ...
//
// is the worker an update run as root starts as the owner of a users' database folder
// (installer/steps/inst_UserTableWorker.h); nobody else starts it.

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4System.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/_4forms.h"
#include "installer/main/InstallExitCode.h"
#include "installer/main/ORLInstall.h"
#include "installer/main/SingleInstance.h"
#include "installer/main/UnitInitialization.h"
#include "installer/steps/inst_UserTableWorker.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "platform/ProcessEnvironment.h"
#include "platform/RootRunEnvironment.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCouldNotStart = ExitCodeValue(TInstallExitCode::CouldNotRun);

bool singleStartTestOff(const QStringList& arguments) {
  return std::any_of(arguments.cbegin(), arguments.cend(),
                     [](const QString& argument) { return WideUpperCase(argument) == QLatin1String("-NOSINGLESTART"); });
}

// windowsShown: the wizard's window reaches somebody (a display, or a platform chosen on purpose).
int runInstaller(bool unattended, bool windowsShown) {
  if (!IsIEVersionAtLeast(QStringLiteral("4.71"))) {
    MessageDialogCaptions(nullptr, QStringLiteral("Zembrik"), 0,
                          QStringLiteral("You need at least Internet Explorer 4 installed\n\r"
                                         "to this operating system to install Zembrik"),
                          mtCustom, {mbOK}, mbOK, {});
    return ExitCodeValue(TInstallExitCode::Installed);
  }
  const QString title = QString::fromUtf16(kInstallerTitle);
  TSingleInstance instance(TSingleInstance::NameFor(title));
  if (!singleStartTestOff(Context().ProgramArguments()) && !instance.Acquire()) {
    if (!unattended) return ExitCodeValue(TInstallExitCode::Installed);
    std::fprintf(stderr, "install: another installer is running; nothing was installed.\n");
    return kCouldNotStart;
  }
  SetApplicationTitle(title);
  TOrlInstallForm form;
  SetApplicationMainForm(&form);
  instance.OnRaiseRequested = [&form] { form.RaiseWindow(); };
  form.FormCreate();
  int exitCode = form.ExitCode();
  if (!form.Terminating() && !windowsShown) {
    // A wizard nobody can see would wait for ever.
    std::fprintf(stderr, "install: there is no display to show the installation on; a mode number installs without one.\n");
    exitCode = kCouldNotStart;
  } else if (!form.Terminating()) {
    form.show();
    QApplication::exec();
  }
  instance.OnRaiseRequested = nullptr;
  exitCode = std::max(exitCode, form.ExitCode());
  if (form.RunCopyAtExit()) {
    // The copy takes over as the one installer of the user. Unattended, whoever started this run
    // waits for the installation's outcome: the copy's exit code is this run's.
    instance.Release();
    if (unattended) {
      const int copyExitCode = form.RunTempCopy();
      exitCode = std::max(exitCode, copyExitCode < 0 ? kCouldNotStart : copyExitCode);
    } else if (!form.StartTempCopy()) {
      exitCode = std::max(exitCode, kCouldNotStart);
    }
  }
  SetApplicationMainForm(nullptr);
  return exitCode;
}

// The carry-over's worker: no window, no single start, no units but the H2 driver's.
int runUserTableWorker(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  ApplicationContext context;
  try {
    StartH2DriverStack();
    return RunUserTableWorker(QCoreApplication::arguments().mid(2));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install: the user tables' work failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], kUserTableWorkerArgument) == 0) {
    platform::useInstallationFileModes();
    return runUserTableWorker(argc, argv);
  }
  // Before the application object, which starts threads and may make files.
  platform::useInstallationFileModes();
  // Before Qt, the Java VM or any other library reads the environment it was started with.
  if (const QString refusal = platform::keepOnlyWhatARootRunNeeds(argv); !refusal.isEmpty()) {
    std::fprintf(stderr, "install: %s; nothing was installed.\n", qPrintable(refusal));
    return kCouldNotStart;
  }
  // Before Qt or fontconfig read HOME and the XDG folders: in a desktop user's session, root's.
  platform::keepUserFoldersAndUseRootsHome();
  // A platform chosen on purpose (the off-screen one of a test) shows the wizard where it was asked to.
  const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  const bool windowsVisible = UseOffscreenPlatformWithoutDisplay();
  TExceptionHandlingApplication<QApplication> application(argc, argv);
  // The services of this run. It ends before the application object, running the units'
  // shut-down steps while the application still exists.
  ApplicationContext context;
  // A mode number asks for an installation without questions; without a display nobody could
  // answer them either.
  const bool unattended = !UnattendedModes(context.ProgramArguments()).isEmpty();
  const TRunMode mode = windowsVisible && !unattended ? TRunMode::Interactive : TRunMode::Unattended;
  int exitCode = ExitCodeValue(TInstallExitCode::Installed);
  // What escapes the program's own code ends in the fail log, not in a crash without a word.
  // The work an update hands to the owner of a users' database folder is done by this program.
  SetUserTableWorkerProgram(QStringLiteral("/proc/self/exe"));
  const bool ok = DeliverHandlingExceptions([&] {
    const QStringList steps = RunUnitInitialization(context, mode);
    // KORVANE_TRACE_STARTUP lists the start-up steps that ran and the shut-down steps to come,
    // for diagnosing a start or an end that fails.
    if (!qEnvironmentVariableIsEmpty("KORVANE_TRACE_STARTUP")) {
      for (const QString& step : steps) std::fprintf(stderr, "start-up: %s\n", qPrintable(step));
      for (const QString& step : context.ShutdownSteps()) std::fprintf(stderr, "shut-down: %s\n", qPrintable(step));
    }
    exitCode = runInstaller(unattended, windowsVisible || platformChosen);
    return true;
  });
  return ok ? exitCode : kCouldNotStart;
}
