#pragma once
// The work of a network installation's database, without a window: the files involved, the
// target an unattended run takes from the installation configuration, the exchange files an export
// wrote, and the clean-up after a complete copy.
//
// In a network installation the catalogue's database lives on a server. The delivered settings of
// the installed project file are kept in "Orl_Net.vqk" before the target is configured; when the
// target is no H2 database, the delivered database is exported into XML exchange files and
// imported into the target: its catalogue tables are replaced, its users' tables stay on the
// server as they are, and one copy goes into a database at a time. A target on an H2 server needs
// no copy: the H2 database service serves the delivered files.

#include <QString>
#include <QStringList>

class TOrlConfig;
class TOrlDataBaseDescription;

inline constexpr char16_t kNetProjectFileName[] = u"Orl.vqk";
inline constexpr char16_t kNetDeliveredProjectFileName[] = u"Orl_Net.vqk";
inline constexpr char16_t kNetExportFolderName[] = u"DBExport";
inline constexpr char16_t kNetH2DatabaseType[] = u"H2Database";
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

// The users' tables of the target, which every workstation on the server writes into: the copy
// keeps them on the server as they are (TImportDataBaseFromXML::KeptTables). Every table the
// project's description counts as a user table at the project's database version, in the
// description's order; PREISE only where the project carries the prices over, as an update of a
// local installation does (CarriedUserTables).
QStringList NetKeptUserTables(TOrlConfig& project);

// The name of the server lock that a copy into the target holds (TOrlDbsDataBase::TakeServerLock):
// one copy into a database at a time.
inline constexpr char16_t kNetCopyLockName[] = u"korvane.netcopy";
// How long a copy waits for another installation's copy into the same database to end.
inline constexpr int kNetCopyLockWaitMs = 60 * 60 * 1000;
