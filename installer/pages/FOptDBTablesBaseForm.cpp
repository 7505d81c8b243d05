/*
 * Save runs the base save and calls AfterSave only when that save succeeds. AfterSave prunes the
 * configuration's field lists by ColumnRenames and then empties the rename rows.
 */
#include "installer/pages/FOptDBTablesBaseForm.h"

#include "installer/steps/ConfigHelper.h"

TFormOptDBTablesBaseForm::TFormOptDBTablesBaseForm(QObject* owner) : TVeldraOptForm(owner) { ColumnRenames.SetColCount(2); }

bool TFormOptDBTablesBaseForm::Save() {
  if (!TVeldraOptForm::Save()) return false;
  AfterSave();
  return true;
}

void TFormOptDBTablesBaseForm::AfterSave() {
  // When no table changed and no rename is waiting, there is nothing to prune.
  if (!TablesChanged && ColumnRenames.RowCount() == 0) return;
  PruneFieldLists(*GetConfig(), ColumnRenames);
  ColumnRenames.SetRowCount(0);
}
