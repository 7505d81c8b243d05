#pragma once
// Opening a file that another process may hold at the moment, for reading, for writing or to
// create it anew: while the file is locked the open is tried again every 100 ms. After 20 seconds
// the caller gets the locked-file exception, or, when it asks for it, the wait dialog, in which
// the user may go on waiting or end the program; after 120 seconds with the dialog the program
// ends.
//
// The wait dialog belongs to the user interface, which puts it into the application context
// (ILockedFileWait in foundation/base/ApplicationContext.h, TVQTimeoutDLG). Without a user
// interface nobody could answer it, so a caller that asks for the dialog gets the exception like
// one that does not. The pauses run on the context's clock, so a test passes the 20 seconds in no
// time.

#include "foundation/base/ApplicationContext.h"
#include "platform/FileLayer.h"

#include <QString>

#include <memory>

// The open modes.
inline constexpr int fomRead = 0;       // read, others may read too
inline constexpr int fomReadWrite = 1;  // read and write, alone; created when missing
inline constexpr int fomCreate = 2;     // create anew (emptied once it is ours alone)

// The exit code of a program that ended because the user gave up waiting for a file.
inline constexpr int kFileWaitAbandonedExitCode = 3;

// One look at a wait dialog that shows: true, with the dialog closed, when the user chose to go on
// waiting (the caller's wait starts anew); when the user gave up or the time is up, the program
// ends with kFileWaitAbandonedExitCode through the context's locked-file wait (EAbort when that
// returns); false otherwise.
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
