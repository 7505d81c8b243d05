#pragma once
// The process-wide table of the authoring tool's functions to which user rights can be granted,
// each under a backslash path ("Datei\Neues Projekt"). Older German paths are mapped to the
// current ones on every registration, so rights stored under an old path keep their function.
// The table is filled at start-up (InitializeOrlFunctions) and emptied at the end; it is touched
// on the user-interface thread only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

struct TOrlFunction {
  QString Path;     // unique within the table, after mapping
  QString Caption;  // a "!!" text
  std::uint8_t Flag = 0;
  QList<QByteArray> ModuleNames;  // the modules that offer the function; may be empty
  qint32 Value1 = 0;
  qint32 Value2 = 0;
  qint32 Value3 = 0;
};

// The current path of an old one: the first pair whose old path equals it exactly, else the path.
QString MapOldFunctionPath(const QString& path);

// Registers under the mapped path; an entry that exists only gets the new caption.
void RegisterOrlFunction(const QString& path, const QString& caption, const QList<QByteArray>& moduleNames,
                         qint32 value1, qint32 value2, qint32 value3, std::uint8_t flag);

// The table as it stands, in registration order.
const QList<TOrlFunction>& OrlFunctions();

// Start-up: the ten entries of the tool's top menus. Finalization empties the table.
void InitializeOrlFunctions();
void FinalizeOrlFunctions();
