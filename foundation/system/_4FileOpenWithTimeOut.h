#pragma once
// Opening a file that another process may hold at the moment, for reading, for writing or to
// create it anew: while the file is locked the open is tried again every 100 ms. After 20 seconds
// the caller gets the locked-file exception, or, when it asks for it, the wait dialog, in which
// the user may go on waiting or end the program; after 120 seconds with the dialog the program
// ends.
//
// The wait dialog belongs to the user interface, which installs it (TVQTimeoutDLG). Without a
// user interface nobody could answer it, so a caller that asks for the dialog gets the exception
// like one that does not. The pauses run on the process's monotonic clock
// (platform/MonotonicClock.h), so a test passes the 20 seconds in no time.

#include "platform/FileLayer.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The open modes.
inline constexpr int fomRead = 0;       // read, others may read too
inline constexpr int fomReadWrite = 1;  // read and write, alone; created when missing
inline constexpr int fomCreate = 2;     // create anew (emptied once it is ours alone)

// The exit code of a program that ended because the user gave up waiting for a file.
inline constexpr int kFileWaitAbandonedExitCode = 3;

// The wait dialog as the open routine drives it.
class IVQTimeoutDialog {
 public:
  virtual ~IVQTimeoutDialog() = default;
  // Shows the dialog with the title; after timeoutMs milliseconds (0: never) Poll asks to end.
  virtual void Start(const QString& title, int timeoutMs) = 0;
  virtual void SetMessage(const QString& message) = 0;
  // Keeps the dialog alive; true when the user chose to end the program or the time is up.
  virtual bool Poll() = 0;
  // Whether the user chose to go on waiting.
  virtual bool ContinueRequested() const = 0;
};

// What the open routine needs of the program around it. One set serves the process, as there is
// one user interface to install the dialog.
struct TFileOpenWaitHooks {
  qint64 RetryIntervalMs = 100;
  qint64 DialogDelayMs = 20000;
  int DialogTimeoutMs = 120000;
  // Makes the wait dialog; empty while no user interface has installed one.
  std::function<std::unique_ptr<IVQTimeoutDialog>()> CreateDialog;
  // Runs after every pause, so that the main window repaints meanwhile.
  std::function<void()> KeepAlive;
  // Ends the program at once with the exit code; std::_Exit unless replaced. When it returns
  // (a test's replacement), the open raises EAbort.
  std::function<void(int exitCode)> EndProcess;
};
TFileOpenWaitHooks& FileOpenWaitHooks();

// One look at a wait dialog that shows: true, with the dialog closed, when the user chose to go on
// waiting (the caller's wait starts anew); when the user gave up or the time is up, the program
// ends with kFileWaitAbandonedExitCode (EAbort when EndProcess returns); false otherwise.
bool WaitDialogContinues(std::unique_ptr<IVQTimeoutDialog>& dialog);

// Opens the file in the mode (fomRead, fomReadWrite, fomCreate), waiting while another process
// holds it. A file whose folder does not exist raises VQException with the file name at once.
// Any reason for a failed open counts as locked (a missing file in fomRead too): after the delay
// the locked-file Exception is raised, or with showDialog the wait dialog is shown (see above).
// "Go on waiting" closes it; it comes again after another delay.
platform::File OpenFileWithTimeOut(const QString& fileName, int mode, bool showDialog);

// One try of the open of a mode, without waiting; the last error tells why it failed
// (platform::kErrorSharingViolation when another open holds the file).
platform::File TryOpenFileInMode(const QString& fileName, int mode);
