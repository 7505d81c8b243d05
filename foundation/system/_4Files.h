#pragma once
// Paths, file tests, error texts, the environment and temporary files.
//
// Paths may use "\" or "/" as delimiters. A routine that joins a name onto a folder uses the
// folder's own form: "\" for a path written the Windows way, "/" otherwise. Folder results carry
// no trailing delimiter. Nothing here raises but GetTempDir.

#include "foundation/base/Classes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// ---- Paths ----------------------------------------------------------------------------------

// Every trailing "\" and "/" removed ("C:\" gives "C:", "/" gives "").
QString StripTrailingPathDelimiters(const QString& path);
// The path with a delimiter appended unless it is empty or ends with one.
QString IncludeTrailingBackslashW(const QString& path);
// The running program's full file name, and its folder.
QString GetExeName();
QString GetExeDir();
// The text up to and including the last of the given delimiters (either of "\" and "/" stands
// for both) or the ":" of a leading drive; empty when there is none.
QString WideExtractFilePath(const QString& path, const QString& delimiters);
// The path, or with nameOnly only its file name, without the extension WideExtractFileExt finds.
QString WideFileNameWithoutExt(const QString& path, bool nameOnly);
// The path without its extension, followed by newExtension (which brings its own dot).
QString WideChangeFileExt(const QString& path, const QString& newExtension);
// A path from the root: "/..." here, and as written on Windows media "\\..." or "X:...".
bool IsAbsolutePath(const QString& path);
// Each of LF, CR, " * / : < > ? [ \ ] | replaced by "_".
QString SanitizeFileName(const QString& text);
// The text holds none of < > : " / \ | ? * (an empty text is valid).
bool IsValidFileName(const QString& text);

// ---- File tests -----------------------------------------------------------------------------

// True for an existing file that is no folder; age is its last write in local time.
bool WideFileAge(const QString& path, QDateTime& age);
bool WideFileExists(const QString& path);
// The size of a file; -1 when it is missing or a folder.
qint64 WideFileSize(const QString& path);
// The size of the first entry matching a name (wildcards allowed); -1 when none or a folder.
qint64 GetFileSizeByName(const QString& path);
// With both files present: the second was written later than the first. Otherwise: the second
// exists.
bool IsSourceNewer(const QString& first, const QString& second);
// Whether the file can be opened for writing, or created (the folder is created when missing;
// a file created by the test is deleted again).
bool CanWriteFile(const QString& path);
// Whether the file cannot be opened for writing. A missing file is protected when its folder is
// missing or nothing can be created in it. With ignoreLocks a file held by another process
// counts as writable.
bool IsWriteProtected(const QString& path, bool ignoreLocks);
// Whether a folder and a file can be created in the folder (created with its parents first).
bool CanCreateInFolder(const QString& folder);
// Deletes the file when it exists; never fails.
void DeleteFileIfExists(const QString& path);
// "<?xml" within the first 40 bytes, before any zero byte; the position goes back to 0.
bool IsXmlStream(TStream& stream);

// ---- Error texts ----------------------------------------------------------------------------

// "<system text> ErrorCode: <8 hex digits>" ("ErrorCode: ..." without a text) for the thread's
// last error; empty when there is none.
QString LastErrorTextShort();
// CR LF, "Message: <system text>, " when there is a text, "ErrorCode = 0x<8 hex digits>"; empty
// when there is no error. The flag has no effect.
QString LastErrorText(bool unused = false);

// ---- Environment and temporary files --------------------------------------------------------

// Replaces the list's content with the NAME=value entries of the environment, in their order.
void GetEnvironmentList(QStringList* list);
// The user's temporary folder, checked by creating a file in it once per process. Raises
// Exception "Cannot write to temp-directory: <folder>" when that fails.
QString GetTempDir();
// The installer's folder for its own temporary files: TMP, TEMP or the temporary folder (the
// Windows folder when that is the program's folder), where a test file can be created; else the
// Windows folder.
QString GetInstallTempDir();
// folder + delimiter + twelve random digits + "." + extension, naming no existing file.
QString GetUniqueFileName(const QString& folder, const QString& extension);
QString GetUniqueTempFileName(const QString& extension);
// As GetUniqueTempFileName, in the sub-folder of the temporary folder (created) when given.
QString GetUniqueTempFileNameIn(const QString& extension, const QString& subFolder);

// Start-up step of this unit: forgets the temporary folder found before.
void Initialize_4Files();
