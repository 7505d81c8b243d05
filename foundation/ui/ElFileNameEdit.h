#pragma once
// An edit for a file name with a button that opens the file dialog. Before the dialog opens, a
// handler may preset it (PrepareSaveDialog); a name chosen there replaces the edit's text.

#include "foundation/base/DialogService.h"

#include <QAction>
#include <QLineEdit>
#include <QObject>

#include <functional>

class TElFileNameEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TElFileNameEdit(QWidget* parent = nullptr);

  // The dialog the button opens (save or open, title, folder, filter in the toolkit's form, ...).
  FileDialogRequest& Dialog() { return dialog_; }
  std::function<void(QObject* sender, FileDialogRequest& dialog)> OnBeforeDialogExecute;

  // Opens the dialog through the dialog service; true when a name was chosen.
  bool ExecuteDialog();
  QAction* BrowseAction() const { return browse_; }

 private:
  FileDialogRequest dialog_;
  QAction* browse_ = nullptr;
};
