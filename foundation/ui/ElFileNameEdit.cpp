/*
 * A line edit whose trailing folder button runs ExecuteDialog, which lets OnBeforeDialogExecute
 * adjust a copy of the stored request and replaces the text only when a name is chosen.
 */
#include "foundation/ui/ElFileNameEdit.h"

#include <QStyle>

TElFileNameEdit::TElFileNameEdit(QWidget* parent) : QLineEdit(parent) {
  browse_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(browse_, &QAction::triggered, this, [this] { ExecuteDialog(); });
}

bool TElFileNameEdit::ExecuteDialog() {
  FileDialogRequest request = dialog_;
  request.owner = this;
  if (OnBeforeDialogExecute) OnBeforeDialogExecute(this, request);
  QString fileName = text();
  if (!DialogService().FileQuery(request, fileName)) return false;
  setText(fileName);
  return true;
}
