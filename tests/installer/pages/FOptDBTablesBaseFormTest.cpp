/*
 * Tests that saving a table-options page applies its pending column renames to the
 * DATABASE\Suchfelder field list once per save, in AfterSave, and then empties the renames. It
 * also tests that a refused or throwing save leaves both the list and the renames.
 * CountingTablesPage can refuse or throw through its save hooks and counts AfterSave passes.
 * Before each test, the fixture opens a config and writes the two-column list K_ALT, K_POS into
 * it.
 */
#include "installer/pages/FOptDBTablesBaseForm.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A table-options page whose save can be refused or fail, counting the field-list passes.
class CountingTablesPage : public TFormOptDBTablesBaseForm {
 public:
  // Through ConfigRef the base class's save steps reach the fixture's config.
  explicit CountingTablesPage(TOrlConfig* config) : TFormOptDBTablesBaseForm(nullptr) { ConfigRef = config; }
  bool CanSave() override { return canSave; }
  void SaveData() override {
    // A failing write is modelled by throwing, and Save is expected to let the exception through.
    if (failSave) throw std::runtime_error("the settings cannot be written");
  }
  // The base AfterSave still runs, so the real rename step happens and afterSaves counts how often
  // it ran.
  void AfterSave() override {
    ++afterSaves;
    TFormOptDBTablesBaseForm::AfterSave();
  }

  bool canSave = true;
  bool failSave = false;
  int afterSaves = 0;
};

class TablesPageSave : public testsupport::ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The config must be open before writeList stores the field list in it.
    open("");
    page = std::make_unique<CountingTablesPage>(&config_);
    writeList({QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_POS")});
  }
  void writeList(const QStringList& names) {
    TStuecklistenFelder list;
    for (const QString& name : names) {
      auto column = std::make_unique<TStuecklistenFeld>();
      column->SetName(name);
      list.Add(std::move(column));
    }
    config_.WriteStuecklistenFelder(QStringLiteral("DATABASE\\Suchfelder"), list);
  }
  QStringList readList() {
    TStuecklistenFelder list;
    config_.ReadStuecklistenFelder(QStringLiteral("DATABASE\\Suchfelder"), list);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.GetItem(i)->Name();
    return names;
  }
  // One pending rename from K_ALT to K_ART; with the list K_ALT, K_POS, a completed save gives
  // renamed_.
  void renameColumn() { page->ColumnRenames.AddRow({QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_ART")}); }

  std::unique_ptr<CountingTablesPage> page;
  const QStringList renamed_{QStringLiteral("KATALOG.K_ART"), QStringLiteral("KATALOG.K_POS")};
  const QStringList unchanged_{QStringLiteral("KATALOG.K_ALT"), QStringLiteral("KATALOG.K_POS")};
};

// The second save proves the rename row was dropped: the list written back with K_ALT keeps K_ALT,
// and AfterSave still runs, making a count of 2.
TEST_F(TablesPageSave, EverySaveRenamesTheFieldListsColumnsOnceAndForgetsTheRenames) {
  renameColumn();
  EXPECT_TRUE(page->Save());
  EXPECT_EQ(page->afterSaves, 1);
  EXPECT_EQ(readList(), renamed_);
  EXPECT_EQ(page->ColumnRenames.RowCount(), 0);

  // The next save has nothing to rename: the list the user wrote meanwhile stays.
  writeList(unchanged_);
  EXPECT_TRUE(page->Save());
  EXPECT_EQ(page->afterSaves, 2);
  EXPECT_EQ(readList(), unchanged_);
}

// Neither a refusal through CanSave, which makes Save return false, nor a throw from SaveData
// reaches AfterSave. The list therefore keeps K_ALT, and the rename row stays pending for a later
// save.
TEST_F(TablesPageSave, ASaveThatIsRefusedOrFailsLeavesTheFieldListsAndTheRenames) {
  renameColumn();
  page->canSave = false;
  EXPECT_FALSE(page->Save());
  page->canSave = true;
  page->failSave = true;
  EXPECT_THROW(page->Save(), std::runtime_error);
  EXPECT_EQ(page->afterSaves, 0);
  EXPECT_EQ(readList(), unchanged_);
  EXPECT_EQ(page->ColumnRenames.RowCount(), 1);
}

}  // namespace
