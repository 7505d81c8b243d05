#pragma once
// Carrying the user's own tables (notes, order lists, prices, shopping-basket tables) of an
// earlier installation into a new one: before the new data replaces the old, the tables are
// written as XML files into a folder of the installation's own; after the copy they are read into
// the new installation's database, and only once that has succeeded does the folder go.
//
// The carry-over survives a run killed at any moment. The export is marked complete last, by a
// marker file renamed into place once every table is written, read back and on the disk. A run
// that finds a complete export imports that one and never exports over it: the database it came
// from may already be replaced or half-imported. A run that finds an incomplete one discards it
// and exports again, from a database that nothing has touched yet (the old files go and the import
// starts only after a complete export). After the import the marker goes first, then the files:
// a run killed in between finds an incomplete export of a database that is whole.

#include "database/exchange/OrlDbsXMLFiles.h"

#include <QString>
#include <QStringList>

class TOrlConfig;

// The user tables in the order they are exported.
QStringList OldUserTables();
// The configuration value that carries the prices over as well (default false).
inline constexpr char16_t CopyPreiseKey[] = u"VELDRA\\Export\\CD\\CopyPreise";
// The folder of the export, inside the installation (the project file's folder), and the marker
// that says it is complete.
inline constexpr char16_t UserTableExportFolderName[] = u"UserTableExport";
inline constexpr char16_t UserTableExportCompleteName[] = u"EXPORT.COMPLETE";

// The user tables an import of the project's carry-over puts back, in their order: PREISE only
// when the project carries the prices over.
QStringList CarriedUserTables(TOrlConfig& project);

// The export folder of the installation whose project file this is.
QString UserTableExportFolder(const QString& projectFile);
// The folder holds an export that was finished: its marker is there.
bool IsCompleteUserTableExport(const QString& folder);

// The folders of the project's own H2 databases, the catalogue's and the user tables' (the same
// folder may come twice); none for another database, an H2 server or a project that cannot be
// read.
QStringList H2DatabaseFolders(const QString& projectFile);
// The first entry of the folders under a database's name (QXData.*, QXLocal.*) that is, or links
// to, neither a folder nor a regular file (a FIFO, a device, a socket), its path; empty when there
// is none. The engine would open such a file as a database file and wait for ever, so the
// carry-over opens no database beside one.
QString SpecialDatabaseFile(const QStringList& folders);

// Exports the user tables of the installation whose project file this is into its export folder,
// then reads every written file back and checks it against the table; the marker is written when
// all is there. A complete export found in the folder is taken as it is, without exporting; an
// incomplete one is removed first. True, with the folder in outFolder, when a complete export is
// there: only then may the old tables be removed. Otherwise outFolder is empty and nothing of an
// export is left. An earlier local H2 installation's databases are opened only where both are
// whole, so the export never makes one: without the catalogue's there is no export, without the
// user tables' (the catalogue never ran) the export is complete and empty; beside a special file
// (SpecialDatabaseFile) there is none either. Raises nothing.
bool ExportOldUserTables(const QString& projectFile, QString& outFolder, const TXmlProgressEvent& progress);

// Reads a complete export into the database of the (new) project file: every user table is made
// anew and filled (PREISE only when the prices are carried over). Once every table is in, the
// export folder goes, its marker first. True when the tables were carried over. An empty folder or
// one that is not complete is never read; a failed or cancelled import leaves the folder as it is,
// for the next run; so does one beside a special file (SpecialDatabaseFile). An H2 installation's local database as it was before the first try is kept in
// the folder, and a later try starts from it again (the engine may leave a file unreadable that a
// killed run was writing). Raises nothing.
bool ImportOldUserTables(const QString& projectFile, const QString& folder, const TXmlProgressEvent& progress);
