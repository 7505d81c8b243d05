#pragma once
// One name for every file operation of the system, over the platform's file layer. Names may
// use "\" or "/". Nothing here raises except WideForceDirectories with an empty name; failures
// leave their reason in the platform's last error.

#include "foundation/base/SysUtils.h"

#include "platform/FileLayer.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>

// File attributes as the searches and attribute queries report them.
inline constexpr int faReadOnly = platform::kAttributeReadOnly;
inline constexpr int faHidden = platform::kAttributeHidden;
inline constexpr int faSysFile = platform::kAttributeSystem;
inline constexpr int faVolumeID = 0x08;
inline constexpr int faDirectory = platform::kAttributeDirectory;
inline constexpr int faArchive = platform::kAttributeArchive;
inline constexpr int faAnyFile = 0x3F;
// Reported with the attributes of what a symbolic link points to; never a search filter.
inline constexpr int faSymLink = platform::kAttributeReparsePoint;

// The folder-creation error of the wide file routines.
ORL_DECLARE_EXCEPTION(ETntGeneralError, Exception)

// Creates the folder and every missing parent, parents first. True when the folder exists
// afterwards; an empty name raises ETntGeneralError "Verzeichnis kann nicht erstellt werden".
bool WideForceDirectories(const QString& folder);
bool WideDeleteFile(const QString& fileName);
// Removes an empty folder.
bool WideRemoveDir(const QString& folder);
// Renames or moves a file or folder; never replaces an existing target.
bool WideRenameFile(const QString& oldName, const QString& newName);
bool WideCopyFile(const QString& source, const QString& target, bool failIfExists);
// The attributes (fa... bits), -1 when the name does not exist.
int WideFileGetAttr(const QString& fileName);
bool WideDirectoryExists(const QString& name);
// Creates the file anew (emptying an existing one) for reading and writing, shared with nobody.
platform::File WideFileCreate(const QString& fileName);

// The full path of a name relative to the current folder.
QString WideExpandFileName(const QString& fileName);
// The text before the last delimiter ("\", "/", or the ":" of a leading drive); a delimiter that
// follows another delimiter or the drive's ":" stays, so a root keeps its delimiter.
QString WideExtractFileDir(const QString& path);
// The text after the last delimiter.
QString WideExtractFileName(const QString& path);
// From the last "." to the end, dot included, when that "." comes after the last delimiter.
QString WideExtractFileExt(const QString& path);
// The drive of a path written the Windows way: "X:" for "X:...", "\\server\share" for a network
// path "\\server\share\..." (the whole text when it ends before a further "\"); empty otherwise,
// also for every Linux path.
QString ExtractFileDrive(const QString& path);
// The current folder; empty on failure.
QString WideGetCurrentDir();

// One entry of a search, and the search itself.
struct TSearchRecW {
  QString Name;
  qint64 Size = 0;
  int Attr = 0;
  QDateTime TimeStamp;  // last write, local time
  int ExcludeAttr = 0;
  std::shared_ptr<platform::DirectorySearch> FindHandle;
};

// Searches the folder of pattern for names matching its last part (a Windows mask, without
// regard to case). Entries with the hidden, system or directory attribute are skipped unless
// attributes holds it. 0 and the first entry, or an error code when nothing matches.
int WideFindFirst(const QString& pattern, int attributes, TSearchRecW& searchRec);
// 0 and the next entry, or an error code when no entry is left.
int WideFindNext(TSearchRecW& searchRec);
void WideFindClose(TSearchRecW& searchRec);
