/*
 * Prunes the configuration's stored column lists against the database description, once for the
 * base configuration and once for each variant. PruneFieldLists selects a pass's variant for both
 * reading and writing and loads that pass's description. It then prunes the edit items' lists, the
 * fixed keys, the export modules' lists and the parts-list levels. The table export's lists are
 * pruned once afterwards, against the base description. One TStuecklistenFelder buffer is passed
 * to every read, and PruneFieldList alone decides, column by column, what stays.
 */
#include "installer/steps/ConfigHelper.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/_4Arrays.h"
#include "foundation/ui/_4forms.h"

#include <iterator>

namespace {

// The field lists pruned in every pass, base and variants.
constexpr const char16_t* kFieldListKeys[] = {
    u"DATABASE\\Stueckliste",
    u"DATABASE\\Suchfelder",
    u"DATABASE\\Suchnachfelder",
    u"DATABASE\\SuchfelderDoku",
    u"DATABASE\\SuchnachfelderDoku",
    u"DATABASE\\SuchfelderSubst",
    u"DATABASE\\SuchnachfelderSubst",
    u"DATABASE\\Suche\\CombinedSearch\\Catalog\\ResultFields",
    u"DATABASE\\Suche\\CombinedSearch\\Catalog\\SearchFields",
    u"DATABASE\\Suche\\CombinedSearch\\Documentation\\ResultFields",
    u"DATABASE\\Suche\\CombinedSearch\\Documentation\\SearchFields",
    u"DATABASE\\Suche\\CombinedSearch\\Substitution\\ResultFields",
    u"DATABASE\\Suche\\CombinedSearch\\Substitution\\SearchFields",
    u"DATABASE\\RelatedInfo\\Stueckliste\\Subst\\Options\\Felder",
    u"DATABASE\\Bestellfelder",
    u"DATABASE\\BestellfelderAllgemein",
    u"QUOTATION\\Quote\\BasketItemFields",
    u"QUOTATION\\Order\\BasketItemFields",
    u"DATABASE\\Edit\\Baugruppe",
    u"DATABASE\\Edit\\Stueckliste",
    u"DATABASE\\Edit\\Material",
    u"DATABASE\\Edit\\Zeichnungspool",
    u"DATABASE\\Edit\\Dokumentenpool",
    u"DATABASE\\Edit\\Kapitel",
    u"DATABASE\\Edit\\Dokulink",
    u"DATABASE\\Edit\\Images",
    u"DATABASE\\Edit\\Structure",
};
// Ties the table to 27 entries, so adding or dropping a key without updating this count stops the
// build.
static_assert(std::size(kFieldListKeys) == 27);

// One kind of export list: the children of baseKey plus "\Configurations" each may hold a list
// named listName; inVariantPass false limits it to the base pass, where the variant is empty.
struct ExportModuleList {
  const char16_t* baseKey;
  const char16_t* listName;
  bool inVariantPass;
};
constexpr ExportModuleList kExportModuleLists[] = {
    {u"VELDRA\\Export\\Module", u"ExportFieldsCatalog", false},
    {u"VELDRA\\Export\\Module", u"ExportFieldsMaterial", false},
    {u"VELDRA\\Export\\ShopBasket", u"ExportFieldsOrder", true},
};

constexpr char16_t kEditItems[] = u"DATABASE\\Edit\\Stueckliste\\Items";
constexpr char16_t kTableExportConfigurations[] = u"VELDRA\\Export\\Table\\Configurations";

QString Key(const char16_t* text) { return QString::fromUtf16(text); }

QStringList ChildNames(TOrlConfig& config, const QString& key) {
  QStringList names;
  config.GetChildNames(key, names);
  return names;
}

// Reads the list at the key, prunes it and writes it back when it changed.
void PruneStoredList(TOrlConfig& config, const QString& key, const TOrlDataBaseDescription& description,
                     TStuecklistenFelder& list, const T2DStringArray& renames) {
  // The shared buffer receives the stored list; it is written back only when PruneFieldList
  // reports a change, so unchanged lists are never rewritten.
  config.ReadStuecklistenFelder(key, list);
  if (PruneFieldList(description, list, renames)) config.WriteStuecklistenFelder(key, list);
}

// Clears the variant selection however the run ends.
class TVariantSelection {
 public:
  explicit TVariantSelection(TOrlConfig& config) : config_(config) {}
  // An empty variant selects the base configuration for reading and writing, so an exception
  // leaving the block in PruneFieldLists still restores it.
  ~TVariantSelection() { Select(QString()); }
  // Copies are deleted so that exactly one destructor resets the selection.
  TVariantSelection(const TVariantSelection&) = delete;
  TVariantSelection& operator=(const TVariantSelection&) = delete;
  void Select(const QString& variant) {
    config_.SetReadVariant(variant);
    config_.SetWriteVariant(variant);
  }

 private:
  TOrlConfig& config_;
};

}  // namespace

bool PruneFieldList(const TOrlDataBaseDescription& description, TStuecklistenFelder& list,
                    const T2DStringArray& renames) {
  bool changed = false;
  // Runs from the last column to the first, so Delete(i) never shifts a column that is still to be
  // visited.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TStuecklistenFeld& column = *list.GetItem(i);
    if (IsBracketedName(column.GetFieldPart()) || IsBracketedName(column.Name())) continue;
    if (IsBracketedName(column.GetTablePart())) continue;
    // Null when the table part names no table of the description; such a column is neither renamed
    // nor kept and ends in the Delete below.
    const TOrlDataBaseTable* table = description.FindTable(column.GetTablePart());
    if (renames.RowCount() > 0 && table != nullptr) {
      // Example: the row {"Katalog.Alt", "Katalog.Neu"} turns the column Katalog.Alt into
      // Katalog.Neu; it then stays only if table Katalog has the field Neu.
      const int row = renames.FindRow({column.Name()});
      if (row >= 0) {
        column.SetName(renames.GetCell(1, row));
        // A rename counts as a change even when the renamed column is deleted afterwards.
        changed = true;
        // A rename may lead into another table: the field is looked for where the column now
        // points, or a column that exists there would be deleted.
        table = description.FindTable(column.GetTablePart());
      }
    }
    if (table != nullptr && table->HasField(column.GetFieldPart())) continue;
    list.Delete(i);
    changed = true;
  }
  return changed;
}

void PruneExportModuleFieldLists(TOrlConfig& config, const QString& variant,
                                 const TOrlDataBaseDescription& description, TStuecklistenFelder& list,
                                 const T2DStringArray& renames) {
  for (const ExportModuleList& entry : kExportModuleLists) {
    // In a variant pass only entries marked inVariantPass run, so the module lists are pruned with
    // the base description alone.
    if (!variant.isEmpty() && !entry.inVariantPass) continue;
    const QString configurations = Key(entry.baseKey) + QStringLiteral("\\Configurations");
    for (const QString& name : ChildNames(config, configurations)) {
      const QString key = configurations + u'\\' + name + u'\\' + Key(entry.listName);
      // Configurations that lack this list are skipped.
      if (config.KeyExists(key)) PruneStoredList(config, key, description, list, renames);
    }
  }
}

void PruneTableExportFieldLists(TOrlConfig& config, const TOrlDataBaseDescription& description,
                                TStuecklistenFelder& list, const T2DStringArray& renames) {
  const QString configurations = Key(kTableExportConfigurations);
  for (const QString& name : ChildNames(config, configurations)) {
    const QString fieldsKey = configurations + u'\\' + name + QStringLiteral("\\ExportFieldsTable");
    // Each configuration's ExportFieldsTable key has one child per table, and each child is a list
    // of its own.
    for (const QString& table : ChildNames(config, fieldsKey)) {
      const QString key = fieldsKey + u'\\' + table;
      if (config.KeyExists(key)) PruneStoredList(config, key, description, list, renames);
    }
  }
}

void PruneFieldLists(TOrlConfig& config, const T2DStringArray& renames) {
  // Kept in a local so the wait cursor lasts until the function returns, table export included.
  const auto hourglass = WaitCursor();
  TStuecklistenFelder list;
  TOrlDataBaseDescription description;
  TStuecklistenDescription partsList;
  QStringList variants = config.GetVariants();
  // The empty entry comes first, so the base pass runs before any variant.
  variants.prepend(QString());  // the base configuration
  {
    // Scoped so the selection is reset before the base description is loaded for the table export.
    TVariantSelection selection(config);
    for (const QString& variant : variants) {
      selection.Select(variant);
      // Reloaded every pass because each selected variant may give its own description.
      config.AssignDatabaseDescriptionTo(description);
      const QString items = Key(kEditItems);
      for (const QString& child : ChildNames(config, items))
        PruneStoredList(config, items + u'\\' + child, description, list, renames);
      for (const char16_t* key : kFieldListKeys) PruneStoredList(config, Key(key), description, list, renames);
      PruneExportModuleFieldLists(config, variant, description, list, renames);
      config.AssignStuecklistenDescriptionTo(partsList);
      bool levelsChanged = false;
      for (int i = 0; i < partsList.LevelCount(); ++i)
        levelsChanged = PruneFieldList(description, *partsList.GetLevel(i), renames) || levelsChanged;
      // All levels are written together, and only when at least one changed.
      if (levelsChanged) config.WriteStuecklistenDescription(partsList);
    }
  }
  // The table export's lists belong to the base configuration: its description decides.
  config.AssignDatabaseDescriptionTo(description);
  PruneTableExportFieldLists(config, description, list, renames);
}
