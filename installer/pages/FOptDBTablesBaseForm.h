#pragma once
// The base of the database option pages: after a save that changed tables or renamed columns,
// the field lists of the configuration lose the columns the database no longer has.

#include "config/forms/OrlForms.h"
#include "foundation/base/_4Arrays.h"

class TFormOptDBTablesBaseForm : public TVeldraOptForm {
  Q_OBJECT
 public:
  explicit TFormOptDBTablesBaseForm(QObject* owner);

  // The settings, then AfterSave once they are written; a save refused by CanSave or failed in
  // SaveData leaves the field lists alone.
  bool Save() override;
  void AfterSave() override;

  bool TablesChanged = false;
  // Column 0 the old column name (table, a dot, field), column 1 the new one.
  T2DStringArray ColumnRenames;
};
