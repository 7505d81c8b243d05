/*
 * Checks PruneFieldList, which drops column names from a field list unless their table and field
 * exist in a database description. It also checks PruneFieldLists, which does this for the lists
 * stored under known keys of a configuration. NamesOf, FillList and Renames convert between string
 * lists and the field-list and rename-table types. The single-list tests run against the system
 * tables from AddSystemTables, including old-to-new renames. The configuration tests write lists
 * under keys, run the prune and read the lists back in the base and in a variant, counting writes
 * to show that unchanged lists are left alone.
 */
#include "installer/steps/ConfigHelper.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlSystemTables.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/_4Arrays.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList NamesOf(const TStuecklistenFelder& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << list.GetItem(i)->Name();
  return names;
}

// Clears first, so the list holds exactly the given names, in order.
void FillList(TStuecklistenFelder& list, const QStringList& names) {
  list.Clear();
  for (const QString& name : names) {
    auto column = std::make_unique<TStuecklistenFeld>();
    column->SetName(name);
    list.Add(std::move(column));
  }
}

// Two columns per row: the old column name, then the new one.
T2DStringArray Renames(const QList<QStringList>& rows) {
  T2DStringArray renames;
  renames.SetColCount(2);
  for (const QStringList& row : rows) renames.AddRow(row);
  return renames;
}

// The catalogue's own description: KATALOG has K_POS and K_ART, MAT has M_MATNR.
class PruneFieldListTest : public ::testing::Test {
 protected:
  void SetUp() override { AddSystemTables(description_, 6.1L, {}); }
  // Runs one prune on a fresh list and returns the surviving names in order; PruneFieldList's
  // result goes to changed when a pointer is given.
  QStringList prune(const QStringList& names, const T2DStringArray& renames, bool* changed = nullptr) {
    TStuecklistenFelder list;
    FillList(list, names);
    const bool result = PruneFieldList(description_, list, renames);
    if (changed != nullptr) *changed = result;
    return NamesOf(list);
  }
  TOrlDataBaseDescription description_;
};

TEST_F(PruneFieldListTest, KeepsBracketedAndExistingColumnsAndRemovesTheRest) {
  bool changed = true;
  const QStringList kept{QStringLiteral("KATALOG.K_POS"), QStringLiteral("KATALOG.[Summe]"),
                         QStringLiteral("[Extra].NICHTDA"), QStringLiteral("[Ganz]"), QStringLiteral("MAT.M_MATNR")};
  // An entry with a bracketed part is kept even where its names are not in the description.
  // Nothing is removed, so the result is false.
  EXPECT_EQ(prune(kept, T2DStringArray(), &changed), kept);
  EXPECT_FALSE(changed);
  // Removed in turn: a field KATALOG lacks, a table not in the description, a lower-case table
  // name, a name without a dot and an unclosed bracket.
  EXPECT_EQ(prune({QStringLiteral("KATALOG.K_POS"), QStringLiteral("KATALOG.K_WEG"), QStringLiteral("WEG.K_POS"),
                   QStringLiteral("katalog.K_POS"), QStringLiteral("OHNEPUNKT"), QStringLiteral("[X.Y")},
                  T2DStringArray(), &changed),
            QStringList{QStringLiteral("KATALOG.K_POS")});
  EXPECT_TRUE(changed);
}

TEST_F(PruneFieldListTest, RenamesApplyWhereTheTableExistsAndTheNewNameDecides) {
  // A rename applies only when the old table exists; the new name must then exist itself, and an
  // empty new name removes the entry.
  const struct {
    const char* name;
    QStringList column;
    QList<QStringList> renames;
    QStringList expected;
  } rows[] = {
      {"renamed to an existing field stays",
       {QStringLiteral("KATALOG.K_ALT")},
       {{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_POS")}},
       {QStringLiteral("KATALOG.K_POS")}},
      {"renamed to a missing field goes",
       {QStringLiteral("KATALOG.K_ALT")},
       {{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_NEU")}},
       {}},
      {"a missing table goes despite its rename",
       {QStringLiteral("WEG.X")},
       {{QStringLiteral("WEG.X"), QStringLiteral("KATALOG.K_POS")}},
       {}},
      {"renamed into another table that has the field stays",
       {QStringLiteral("KATALOG.K_ALT")},
       {{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("MAT.M_MATNR")}},
       {QStringLiteral("MAT.M_MATNR")}},
      {"renamed into another table without the field goes",
       {QStringLiteral("KATALOG.K_ALT")},
       {{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("MAT.K_ALT")}},
       {}},
      {"renamed to an empty name goes",
       {QStringLiteral("KATALOG.K_POS")},
       {{QStringLiteral("KATALOG.K_POS"), QString()}},
       {}},
  };
  // Each row prunes a one-entry list with its own renames.
  for (const auto& row : rows) EXPECT_EQ(prune(row.column, Renames(row.renames)), row.expected) << row.name;
}

// Lists are written and read through config_, so the prune is seen as the configuration stores it.
class PruneFieldListsTest : public testsupport::ConfigObjectTest {
 protected:
  void writeList(const QString& key, const QStringList& names) {
    TStuecklistenFelder list;
    FillList(list, names);
    config_.WriteStuecklistenFelder(key, list);
  }
  QStringList readList(const QString& key) {
    TStuecklistenFelder list;
    config_.ReadStuecklistenFelder(key, list);
    return NamesOf(list);
  }
  const QStringList mixed_{QStringLiteral("KATALOG.K_POS"), QStringLiteral("KATALOG.K_WEG")};
  const QStringList pruned_{QStringLiteral("KATALOG.K_POS")};
};

TEST_F(PruneFieldListsTest, WithoutVariantsOnePassPrunesTheListsAndWritesOnlyWhatChanged) {
  open("");
  writeList(QStringLiteral("DATABASE\\Suchfelder"), mixed_);
  writeList(QStringLiteral("DATABASE\\Edit\\Structure"), mixed_);
  writeList(QStringLiteral("DATABASE\\Edit\\Stueckliste\\Items\\Eins"), mixed_);
  writeList(QStringLiteral("VELDRA\\Export\\Module\\Configurations\\A\\ExportFieldsCatalog"), mixed_);
  writeList(QStringLiteral("VELDRA\\Export\\Table\\Configurations\\T\\ExportFieldsTable\\KATALOG"), mixed_);
  writeList(QStringLiteral("DATABASE\\Bestellfelder"), pruned_);
  // This key is not among those the prune visits, so it must keep both names.
  writeList(QStringLiteral("NICHT\\Gelistet"), mixed_);
  // Counts only the writes after this point, which leaves out the setup writes above.
  auto writes = writeCounter();
  PruneFieldLists(config_, T2DStringArray());
  for (const char* key :
       {"DATABASE\\Suchfelder", "DATABASE\\Edit\\Structure", "DATABASE\\Edit\\Stueckliste\\Items\\Eins",
        "VELDRA\\Export\\Module\\Configurations\\A\\ExportFieldsCatalog",
        "VELDRA\\Export\\Table\\Configurations\\T\\ExportFieldsTable\\KATALOG", "DATABASE\\Bestellfelder"})
    EXPECT_EQ(readList(QString::fromUtf8(key)), pruned_) << key;
  EXPECT_EQ(readList(QStringLiteral("NICHT\\Gelistet")), mixed_);
  // Pruning creates no variant when none exists.
  EXPECT_TRUE(config_.GetVariants().isEmpty());
  EXPECT_GT(writes.writes(), 0);

  // A second run finds nothing to change and writes nothing.
  auto again = writeCounter();
  PruneFieldLists(config_, T2DStringArray());
  EXPECT_EQ(again.writes(), 0);
}

TEST_F(PruneFieldListsTest, TheVariantPassPrunesOnlyTheShopBasketOfTheExportModules) {
  open("");
  config_.AddVariant(QStringLiteral("V"));
  const QStringList keys{QStringLiteral("VELDRA\\Export\\Module\\Configurations\\A\\ExportFieldsCatalog"),
                         QStringLiteral("VELDRA\\Export\\Module\\Configurations\\A\\ExportFieldsMaterial"),
                         QStringLiteral("VELDRA\\Export\\ShopBasket\\Configurations\\B\\ExportFieldsOrder"),
                         QStringLiteral("DATABASE\\Stueckliste")};
  // The export configurations exist in the base; the variant has lists of its own for them.
  for (const QString& variant : {QString(), QStringLiteral("V")}) {
    config_.SetWriteVariant(variant);
    for (const QString& key : keys) writeList(key, mixed_);
  }
  // Reset so the prune starts from the base.
  config_.SetWriteVariant(QString());
  PruneFieldLists(config_, T2DStringArray());
  // The prune leaves the read and write variants as it found them, on the base.
  EXPECT_EQ(config_.ReadVariant(), QString());
  EXPECT_EQ(config_.WriteVariant(), QString());
  for (const QString& key : keys) EXPECT_EQ(readList(key), pruned_) << "base " << key.toStdString();
  config_.SetReadVariant(QStringLiteral("V"));
  // In V the Module export lists keep the missing field, while the ShopBasket list and
  // DATABASE\\Stueckliste are pruned.
  EXPECT_EQ(readList(keys.at(0)), mixed_);
  EXPECT_EQ(readList(keys.at(1)), mixed_);
  EXPECT_EQ(readList(keys.at(2)), pruned_);
  EXPECT_EQ(readList(keys.at(3)), pruned_);
}

TEST_F(PruneFieldListsTest, RenamesReachEveryVariantsLists) {
  open("");
  config_.AddVariant(QStringLiteral("V"));
  writeList(QStringLiteral("DATABASE\\Suchfelder"), {QStringLiteral("KATALOG.K_ALT")});
  config_.SetWriteVariant(QStringLiteral("V"));
  // The variant's own list holds the old name plus an existing field.
  writeList(QStringLiteral("DATABASE\\Suchfelder"), {QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_POS")});
  config_.SetWriteVariant(QString());
  // K_ALT becomes K_ART, which KATALOG has, in the base and in V; in V, K_POS stays after it.
  PruneFieldLists(config_, Renames({{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_ART")}}));
  EXPECT_EQ(readList(QStringLiteral("DATABASE\\Suchfelder")), QStringList{QStringLiteral("KATALOG.K_ART")});
  config_.SetReadVariant(QStringLiteral("V"));
  EXPECT_EQ(readList(QStringLiteral("DATABASE\\Suchfelder")),
            QStringList({QStringLiteral("KATALOG.K_ART"), QStringLiteral("KATALOG.K_POS")}));
}

}  // namespace
