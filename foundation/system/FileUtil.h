#pragma once
// Copying one file with a progress control.
//
// The copy is written under a temporary name beside the target and renamed over it once it is
// complete, with the source's modification time (to the nanosecond) and mode 0644, or 0755 for
// an executable source, less what group and others may not do with the source (a copy is never
// open to more users than its source). A copy that fails or is interrupted -- also by killing the
// process -- leaves an earlier target whole, so an update that fails halfway leaves the
// installation that was there runnable; the temporary file a killed copy leaves goes with the
// next copy into that folder. A link in the target's place is replaced, never written through.

#include "foundation/base/ProgressControl.h"

#include "platform/FileLayer.h"

#include <QString>

#include <functional>

// German resource texts of the run-time library's file-stream errors, as the copy raises them.
inline constexpr const char16_t* SFOpenError = u"Datei %s kann nicht geöffnet werden";
inline constexpr const char16_t* SFCreateError = u"Datei %s kann nicht erstellt werden";

// The buffer a copy with a progress control moves at a time: the smaller one for files below
// kLargeFileSize bytes (and of unknown size), the larger one else. The control counts in units of
// kProgressUnit bytes. Without a control nobody sees the steps, and the kernel copies the file in
// as few of them as it can.
inline constexpr int kSmallCopyBuffer = 64000;
inline constexpr int kLargeCopyBuffer = 256000;
inline constexpr qint64 kLargeFileSize = 1000000;
inline constexpr int kProgressUnit = 1000;

// Copies source to target; a target that names an existing folder receives the file under the
// source's name. The control, when given, gets the maximum size / 1000 and, after each buffer,
// the position bytes copied / 1000; at the end, also after a failure, its position goes back to
// 0 unless its Tag is not 0. The target's folder is created with its parents. With
// overwriteReadOnly a read-only target loses its read-only attribute first.
// Raises EFOpenError (the source cannot be opened, also after a second try 1 ms later),
// ETntGeneralError (the target names no folder, "Verzeichnis kann nicht erstellt werden"),
// EFCreateError (the target cannot be created: read-only, held by another process, a folder),
// EReadError "Stream-Lesefehler" and EWriteError "Stream-Schreibfehler".
void CopyFileWithProgressEx(const QString& source, const QString& target, bool overwriteReadOnly,
                            IProgressControl* control);
// CopyFileWithProgressEx without making a read-only target writable: such a target makes the
// copy raise EFCreateError.
void CopyFileWithProgress(const QString& source, const QString& target, IProgressControl* control = nullptr);
// CopyFileWithProgress into the entry name of a folder held open: the file lands in that folder
// whatever became of the path it was reached by. targetName names the target in messages.
void CopyFileIntoFolder(const QString& source, const platform::OpenFolder& folder, const QString& name,
                        const QString& targetName, IProgressControl* control = nullptr);

// ---- Steps of a copy, shared with the tree copy ----

// The source opened by open, or by a second try after pause (another program may just be closing
// the file: a virus scanner, an indexer); the default pause waits 1 ms taking the window's
// messages. Raises EFOpenError naming the source when both fail.
platform::File openCopySource(const std::function<platform::File()>& open, const QString& source,
                              const std::function<void()>& pause = {});
// Copies the source from its position into the pending file and commits it. The control, when
// given, gets a position after each buffer. Raises EReadError and EWriteError.
void copyIntoPendingFile(platform::File& from, platform::PendingFile& to, IProgressControl* control);
// copyIntoPendingFile up to the commit: the pending file is settled (PendingFile::settle) and
// waits to be put in place.
void fillPendingFile(platform::File& from, platform::PendingFile& to, IProgressControl* control);
