#pragma once
// The work of a network installation's database, without a window: the files involved, the
// target an unattended run takes from the installation configuration, the exchange files an export
// wrote, and the clean-up after a complete copy.
//
// In a network installation the catalogue's database lives on a server. The delivered settings of
// the installed project file are kept in "Orl_Net.vqk" before the target is configured; when the
// target is no H2 database, the delivered database is exported into XML exchange files and
// imported into the target. A target on an H2 server needs no copy: the H2 database service serves
// the delivered files.

#include "database/exchange/OrlDbsXMLFiles.h"

#include <QString>
#include <QStringList>

class TOrlConfig;
class TOrlDataBaseDescription;

inline constexpr char16_t kNetProjectFileName[] = u"Orl.vqk";
inline constexpr char16_t kNetDeliveredProjectFileName[] = u"Orl_Net.vqk";
inline constexpr char16_t kNetExportFolderName[] = u"DBExport";
inline constexpr char16_t kNetH2DatabaseType[] = u"H2Database";
// The folder of the installation where the target's user tables wait while the copy replaces the
// target's tables; apart from the local carry-over's, whose run must never take or remove it.
inline constexpr char16_t kNetUserTableExportFolderName[] = u"NetUserTableExport";
// The installation configuration's target of an unattended network installation: the key holds
// "TYP" and the driver's section under the type's name, as the project's "DATABASE" key would.
inline constexpr char16_t kNetDatabaseKey[] = u"INSTALL\\NETDATABASE";

// The file of the name in the installation folder.
QString NetInstallFile(const QString& installFolder, const QString& name);
// Whether the catalogue must be copied into a target of the type: every type but H2, whatever the
// delivered database is.
bool NetTargetNeedsCopy(const QString& targetType);

// Copies the configured target (kNetDatabaseKey of the installation configuration) into the
// project's "DATABASE" key: the type and the driver's section, replacing the section the project
// had. False, and the project untouched, when no target is configured.
bool ApplyConfiguredNetDatabase(TOrlConfig& installConfig, TOrlConfig& project);

// The exchange files of every table of the description that lie in the folder: what an export
// of the description into it wrote.
QStringList NetExchangeFiles(const TOrlDataBaseDescription& description, const QString& folder);

// After a complete copy: removes the listed files (the export's own, never anything else of the
// folder), the delivered database files of an earlier system ("*.adt", "*.adi", "*.adm" directly in
// <installation folder>\DATA) and "Orl_Net.vqk". A file that cannot be removed is passed over; the
// folders stay.
void CleanUpNetCopy(const QString& installFolder, const QStringList& exportedFiles);

// The user tables of the target (the database of the installation's project file) are the users'
// of every workstation on the server: the copy replaces every table of the description, so they
// are saved before and put back after it, as the local carry-over does (ConvertOldUserData.h),
// and a run killed on its way leaves the saved export for the next run to put back.
//
// Saves them into kNetUserTableExportFolderName of the installation: the folder of a complete
// export (an earlier run's complete one is taken as it is), or empty when they could not be saved
// and nothing of the target may be replaced.
// fromEarlierRun tells whether the export is one an earlier run left. An earlier run's export is
// taken only where that run had begun to replace the target's tables (MarkNetTablesReplacing):
// before that the target's user tables were as they are, rows written since included, and they
// are saved afresh.
QString SaveNetUserTables(const QString& installFolder, const TXmlProgressEvent& progress, bool& fromEarlierRun);
// Marks the saved export as the one to put back whatever happens next: called just before the copy
// begins to replace the target's tables. Raises when the mark cannot be written, so that no table
// is replaced whose users' rows a killed run could not get back.
void MarkNetTablesReplacing(const QString& folder);
// Puts the saved user tables back into the target after the copy (PREISE by the carry-over's rule);
// the export goes once they are in. False, and the export kept for the next run, otherwise.
bool RestoreNetUserTables(const QString& installFolder, const QString& folder, const TXmlProgressEvent& progress);
