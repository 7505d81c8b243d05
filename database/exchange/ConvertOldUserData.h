#pragma once
// Carrying the user's own tables (notes, order lists, prices, shopping-basket tables) of an
// earlier installation into a new one: before the new data replaces the old, the tables are
// written as XML files beside the old project file; after the copy they are read into the new
// installation's database and the files written for them are deleted, and only those.

#include "database/exchange/OrlDbsXMLFiles.h"

#include <QString>
#include <QStringList>

// The user tables in the order they are exported.
QStringList OldUserTables();
// The configuration value that carries the prices over as well (default false).
inline constexpr char16_t CopyPreiseKey[] = u"VELDRA\\Export\\CD\\CopyPreise";

// Exports the user tables of the installation whose project file this is into the project
// file's folder, then reads every written file back and checks it against the table. True, with
// that folder in outFolder, only when every table is exported completely and read back: only
// then may the old tables be removed. Otherwise outFolder is empty and the files written are
// gone again. Raises nothing.
bool ExportOldUserTables(const QString& projectFile, QString& outFolder, const TXmlProgressEvent& progress);

// Reads the exported user tables into the database of the (new) project file and deletes the
// exchange files they came from: the files each import read, and, when the prices are not
// carried over, PREISE.XML, PREISE<n>.XML and the BLOB files these name. Other files of the
// folder are never touched. Does nothing for an empty folder; raises nothing, and a failed
// import leaves its files in place.
void ImportOldUserTables(const QString& projectFile, const QString& folder, const TXmlProgressEvent& progress);
