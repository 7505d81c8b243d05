#pragma once
// What an installation leaves behind for its removal, and the rule that decides whether a file of
// the medium replaces the installed one.
//
// The uninstall log is a configuration file in the installation folder (LOGFILE) that lists what
// was copied and created and what failed; the failure and details pages read it back. The
// uninstall entry is the installation's row in the list of installed programs, kept in the
// registry store below HKEY_LOCAL_MACHINE.

#include "config/store/OrlConfigDomXml.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// The key of the list of installed programs below HKEY_LOCAL_MACHINE.
inline constexpr const char16_t* kUninstallRootKey = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// ---- The uninstall log (every routine does nothing for a null log) -------------------------------
// Its lists are written by the run's install log (inst_InstallLog.h) alone.

// Clears the list and fills it: from the list value of a version-2 log, from the numbered values
// F0... of an older one; empty when the list has no count. Outside a batch the file is loaded
// afresh and left as it is.
void ReadUninstallLogList(TOrlConfigXML* log, const QString& name, QStringList& list);
// One recorded item; a non-empty user text becomes the key's "User" attribute.
void WriteUninstallLogValue(TOrlConfigXML* log, const QString& key, const QString& value, const QString& user);

// ---- The uninstall entry ----------------------------------------------------------------------

// The entry's size in kilobytes from the installation's bytes, capped at what the 32-bit value
// holds, so that an installation of 4 GiB and more is not told as a few kilobytes.
quint32 EstimatedSizeKb(qint64 bytes);
// Writes the entry with the install parameters' publisher and links; the size is that of the
// files below INSTDIR. Failures to write raise.
void WriteUninstallEntry(const QString& entryName, const QString& displayName, const QString& uninstallCommand,
                         const QString& sourceFolder, const QString& displayVersion, const QString& comment,
                         const QString& iconPath, const QString& versionText, const QString& productId);
// Deletes an entry's values and key; never the list's own key ("Uninstall"), errors ignored.
void RemoveUninstallEntry(const QString& entryName);
// The entry exists and its InstallLocation is the folder, letter case ignored.
bool UninstallEntryMatches(const QString& entryName, const QString& folder);

// ---- The catalogue program's language, per user -----------------------------------------------

void WriteLanguageSetting(const QString& key, const QString& languageCode);
QString ReadLanguageSetting(const QString& key);

// The authoring product's key below HKEY_LOCAL_MACHINE for the configured PRODUCTID; empty when
// the product is not one the maker publishes.
QString GetProductRegistryKey();

// ---- Comparing a file of the medium with the installed one --------------------------------------

enum : quint8 {
  kCompareSame = 0,          // no copy; the target is still recorded
  kCompareDiffers = 1,       // copy
  kCompareSourceNewer = 2,   // copy; a failure here means the file is in use
  kCompareTargetMissing = 3  // copy
};
// Programs (".EXE", ".OCX", and ".DLL" with byVersion) are judged by their file version,
// compared as digit texts, and by size and date when the versions are equal; every other file is
// copied again unless it lies below a folder named "Doku" and has the target's size and date.
// Never raises: what cannot be read is told as "differs".
quint8 CompareFileForCopy(const QString& source, const QString& target, bool byVersion);
bool FileSizesEqual(const QString& first, const QString& second);
bool FileDatesEqual(const QString& first, const QString& second);

// ---- ActiveX self-registration ------------------------------------------------------------------

// The registry store's key where registered servers are recorded.
inline constexpr const char16_t* kComServerRecordKey = u"\\Software\\Korvane\\ComServers";
// A self-registration has no meaning here and nothing of a Windows file is loaded: an existing
// file is recorded in the registry store (value: its path) and counts as registered. A missing
// one raises EFOpenError with the translated "file not found" text, which error receives too.
void RegisterComServer(const QString& folder, const QString& fileName, QString& error);
