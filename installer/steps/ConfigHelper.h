#pragma once
// Field-list pruning: after database tables or fields were removed or renamed, the column lists
// of the configuration (parts lists, search, order, edit and export fields) must not keep
// columns the database no longer has. PruneFieldLists walks every such list of the base
// configuration and of every variant, applies the column renames and removes what the database
// description lacks; only lists that changed are written back.

#include <QString>

class T2DStringArray;
class TOrlConfig;
class TOrlDataBaseDescription;
class TStuecklistenFelder;

// Prunes one list, columns from the last to the first: a bracketed name, field part or table
// part stays; a column whose table exists and whose full name is in column 0 of the renames
// gets the name of column 1; it stays when the table its (new) name names has that field,
// otherwise it is removed. True when the list changed.
bool PruneFieldList(const TOrlDataBaseDescription& description, TStuecklistenFelder& list,
                    const T2DStringArray& renames);

// The whole run: the base configuration and every variant. Exceptions of the store pass out
// after the variant selection has been cleared; lists already written stay written.
void PruneFieldLists(TOrlConfig& config, const T2DStringArray& renames);

// The field lists of the export modules' configurations (in a variant pass only the shop
// basket's), and those of the table export's configurations (base configuration only).
void PruneExportModuleFieldLists(TOrlConfig& config, const QString& variant,
                                 const TOrlDataBaseDescription& description, TStuecklistenFelder& list,
                                 const T2DStringArray& renames);
void PruneTableExportFieldLists(TOrlConfig& config, const TOrlDataBaseDescription& description,
                                TStuecklistenFelder& list, const T2DStringArray& renames);
