/*
 * Opens a file and retries while it cannot be opened; after a delay it either raises the
 * locked-file exception or shows the wait dialog from the context's locked-file wait.
 * OpenFileWithTimeOut runs the loop, TryOpenFileInMode makes one attempt for the mode, and
 * WaitDialogContinues checks the dialog once per round and closes it when the user goes on
 * waiting.
 */
#include "foundation/system/_4FileOpenWithTimeOut.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"

namespace {

// These are read on the context clock: one retry every 100 ms, the dialog or exception once more
// than 20 s pass without an open, and 120 s as the dialog's own timeout given to Start.
constexpr qint64 kRetryIntervalMs = 100;
constexpr qint64 kDialogDelayMs = 20000;
constexpr int kDialogTimeoutMs = 120000;

}  // namespace

bool WaitDialogContinues(std::unique_ptr<IVQTimeoutDialog>& dialog) {
  // The continue answer is checked before Poll, so a user who chose to go on waiting in the same
  // round the time ran out keeps waiting.
  if (dialog->ContinueRequested()) {
    dialog.reset();
    return true;
  }
  if (dialog->Poll()) {
    // An unattended caller must not take the end for success: the code is not 0.
    dialog.reset();
    Context().LockedFileWait().EndProgram(kFileWaitAbandonedExitCode);
    Abort();
  }
  return false;
}

platform::File TryOpenFileInMode(const QString& fileName, int mode) {
  using platform::FileAccess;
  using platform::FileCreation;
  using platform::FileShare;
  switch (mode) {
    case fomRead: return platform::File::open(fileName, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
    case fomReadWrite:
      return platform::File::open(fileName, FileAccess::ReadWrite, FileShare::Exclusive, FileCreation::OpenAlways);
    default:
      // Emptied only once the lock is ours: a file someone else holds is never truncated.
      return platform::File::open(fileName, FileAccess::ReadWrite, FileShare::Exclusive, FileCreation::CreateAlways);
  }
}

platform::File OpenFileWithTimeOut(const QString& fileName, int mode, bool showDialog) {
  if (!WideDirectoryExists(WideExtractFileDir(fileName))) throw VQException(fileName);
  ILockedFileWait& wait = Context().LockedFileWait();
  platform::MonotonicClock& clock = Context().Clock();
  const auto translate = [](const char16_t* text) { return ApplicationServices().Translate(QString::fromUtf16(text)); };
  qint64 start = clock.nowMs();
  std::unique_ptr<IVQTimeoutDialog> dialog;
  for (;;) {
    platform::File file = TryOpenFileInMode(fileName, mode);
    if (file.isOpen()) return file;
    // The dialog is made at most once per wait. It comes only while none is shown and more than 20
    // s after start, and start is reset when the user goes on waiting, so a new dialog needs
    // another full delay.
    if (!dialog && clock.nowMs() - start > kDialogDelayMs) {
      if (showDialog) dialog = wait.CreateDialog();
      if (!dialog) {
        const QString text = mode == fomRead
                                 ? translate(u"!!Datei %s wird von anderer Anwendung gesperrt und kann nicht gelesen werden")
                                 : translate(u"!!Datei %s wird von anderer Anwendung gesperrt und kann nicht geschrieben werden");
        throw Exception(WideFormat(text, {fileName}));
      }
      dialog->Start(translate(u"!!Die Datei ist von einem anderen Benutzer gesperrt"), kDialogTimeoutMs);
      const QString text = mode == fomRead ? translate(u"!!Die Datei %s kann nicht zum lesen geöffnet weden!")
                                           : translate(u"!!Die Datei %s kann nicht zum schreiben geöffnet weden!");
      dialog->SetMessage(WideFormat(text, {ShortenMiddle(fileName, 50)}) + QStringLiteral("\r\n") +
                         translate(u"!!Es wird gewartet, bis die Sperre wieder aufgehoben wird."));
    }
    if (dialog && WaitDialogContinues(dialog)) start = clock.nowMs();
    clock.sleepMs(kRetryIntervalMs);
    // KeepAlive runs in every round, after the pause, whether or not a dialog is shown.
    wait.KeepAlive();
  }
}
