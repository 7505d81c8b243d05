#include "installer/pages/FOptDBTablesBaseForm.h"

#include "installer/steps/ConfigHelper.h"

TFormOptDBTablesBaseForm::TFormOptDBTablesBaseForm(QObject* owner) : TVeldraOptForm(owner) { ColumnRenames.SetColCount(2); }

void TFormOptDBTablesBaseForm::AfterSave() {
  if (!TablesChanged && ColumnRenames.RowCount() == 0) return;
  PruneFieldLists(*GetConfig(), ColumnRenames);
  ColumnRenames.SetRowCount(0);
}
