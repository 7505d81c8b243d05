/*
 * Keeps one process-wide list of function entries, each with a path, caption, flag, module names
 * and three values, which callers register into and read back. Each path first goes through a
 * fixed table of old-to-new paths, so registering an old path and its new one touches the same
 * entry. A path registered again keeps its first entry and takes only the new caption.
 * InitializeOrlFunctions registers a fixed set of top-level entries; FinalizeOrlFunctions empties
 * the list.
 */
#include "database/exchange/OrlFunctions.h"

#include <iterator>

namespace {

// A path equal to oldPath, compared as UTF-8 text, is replaced by newPath.
struct PathPair {
  const char* oldPath;
  const char* newPath;
};

// Searched in order; the first match wins, so the later repeats of an old path never apply.
// They are kept so that the table reads as it always did.
constexpr PathPair kPathPairs[] = {
    {"Extras", "Configuration"},
    {"Extras\\Einstellungen", "Configuration\\Settings"},
    {"Drucken\\Einstellungen", "Configuration\\PrintCatalog"},
    {"Drucken\\ViewerStueckliste", "Configuration\\PrintModule"},
    {"Drucken\\ViewerBestellung", "Configuration\\PrintOrder"},
    {"Drucken\\Einstellungen", "Configuration\\PrintCatalog"},
    {"Extras\\Aktualisierung", "Publish\\Update"},
    {"Extras\\Benutzerverwaltung", "Configuration\\UserManagement"},
    {"Import\\Komplett", "Import\\Complete"},
    {"Import\\Stücklisten", "Import\\PartsList"},
    {"Import\\Bilder/Icons", "Import\\DataTypes\\Pictures"},
    {"Import\\Katalogstruktur", "Import\\CatalogStruct"},
    {"Import\\Dokumentation", "Import\\Documentation"},
    {"Import\\DokuLinks", "Import\\DocuLinks"},
    {"Import\\VolltextIndex", "Import\\FulltextIndex"},
    {"Import\\VolltextHistory", "Import\\History"},
    {"Import\\PreisInfo", "Import\\Price"},
    {"Import\\Zeichnungen", "Import\\Drawings"},
    {"Import\\Bilderpool", "Import\\PicturePool"},
    {"Tools\\EditIcons", "EditMenu\\DataTypes\\Pictures"},
    {"Tools\\EditEnums", "EditMenu\\DataTypes\\Enums"},
    {"Tools\\Baugruppe", "EditMenu\\Modules"},
    {"Tools\\KapitelDelHierarchisch", "EditMenu\\DeleteChapters"},
    {"Tools\\EditDokuLink", "EditMenu\\DocuLinks"},
    {"Export", "Publish"},
    {"Export\\CD", "Publish\\CD"},
    {"Export\\CDSatz", "Publish\\CDSet"},
    {"Export\\IntranetViewer", "Publish\\Intranet"},
    {"Export\\Copy", "Publish\\CopyCatalog"},
    {"Export\\HTML", "Publish\\HTML"},
    {"Drucken\\Drucken", "Publish\\PrintCatalog"},
    {"Test", "Preview"},
    {"Test\\Viewer", "Preview\\CDViewer"},
    {"Test\\TabletViewer", "Preview\\TabletViewer"},
    {"Extras\\AnzeigePreise", "Preview\\Prices"},
    {"Edit\\Struktur", "Edit\\Structur"},
    {"Edit\\Zeichnung", "Edit\\Drawings"},
    {"Edit\\Baugruppe", "Edit\\Modul"},
    {"Edit\\Dokumente", "Edit\\Documents"},
    {"Edit\\Kapitel", "Edit\\Chapter"},
    {"Edit\\Dokulink", "Edit\\Doculink"},
    {"Export\\AnyTable", "Tools\\ExportTable"},
    {"Tools\\FehlendeZeichnungen", "Tools\\MissingDrawings"},
    {"Tools\\Konsistenz", "Tools\\CheckConsistency"},
    {"Tools\\Baugruppe", "Tools\\Modul"},
    {"Tools\\BGDelHierarchisch", "Tools\\ModDelHierarchically"},
    {"Tools\\KapitelDelHierarchisch", "Tools\\ChapterDelHierarchicall"},
    {"Tools\\EditDokuLink", "Tools\\EditDocuLink"},
};
// Holds the table at exactly 48 pairs, so adding or removing a pair stops the build until this
// count is changed as well.
static_assert(std::size(kPathPairs) == 48);

// The table is process-wide by design: every module of the tool registers into the one list
// the rights dialog shows. Only the user-interface thread touches it.
QList<TOrlFunction>& Table() {
  // A function-local static is built on the first call and lives until the process ends;
  // FinalizeOrlFunctions only empties it.
  static QList<TOrlFunction> table;
  return table;
}

}  // namespace

// Compares whole strings, case-sensitive, and maps one step only: "Export\\CD" gives
// "Publish\\CD", and the result is not looked up again. A new path such as "Publish\\CD", or any
// path not listed, comes back unchanged.
QString MapOldFunctionPath(const QString& path) {
  for (const PathPair& pair : kPathPairs) {
    if (path == QString::fromUtf8(pair.oldPath)) return QString::fromUtf8(pair.newPath);
  }
  return path;
}

void RegisterOrlFunction(const QString& path, const QString& caption, const QList<QByteArray>& moduleNames,
                         qint32 value1, qint32 value2, qint32 value3, std::uint8_t flag) {
  // Mapping happens before the lookup, so an entry found under its new path is also found when the
  // old path is registered.
  const QString mapped = MapOldFunctionPath(path);
  for (TOrlFunction& entry : Table()) {
    // The first registration's flag, module names and values stay; only the caption is
    // overwritten.
    if (entry.Path == mapped) {
      entry.Caption = caption;
      return;
    }
  }
  // Appended at the end, so the list keeps the order of first registration.
  Table().append(TOrlFunction{mapped, caption, flag, moduleNames, value1, value2, value3});
}

const QList<TOrlFunction>& OrlFunctions() { return Table(); }

void InitializeOrlFunctions() {
  // Entries marked tool get this one module name; the others get an empty list.
  const QList<QByteArray> tool{QByteArrayLiteral("Quillsmith")};
  const struct {
    const char* path;
    const char* caption;
    bool tool;
  } entries[] = {
      {"Datei", "!!Datei", true},
      {"Datei\\Neues Projekt", "!!Neues Projekt", true},
      {"Configuration", "!!Konfiguration", false},
      {"Edit", "!!Ansichten", false},
      {"Import", "!!Import", true},
      {"EditMenu", "!!Bearbeiten", false},
      {"Publish", "!!Publizieren", false},
      {"Preview", "!!Vorschau", false},
      {"Tools", "!!Werkzeuge", false},
      {"nin", "Nin", false},
  };
  // All are registered with values 0, 0, 0 and flag 1; a path already in the list only gets this
  // caption.
  for (const auto& entry : entries)
    RegisterOrlFunction(QString::fromLatin1(entry.path), QString::fromLatin1(entry.caption),
                        entry.tool ? tool : QList<QByteArray>{}, 0, 0, 0, 1);
}

// Afterwards the next registration starts a new list, in a fresh order.
void FinalizeOrlFunctions() { Table().clear(); }
