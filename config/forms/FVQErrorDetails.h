#pragma once
// The details dialog of a collected-error list: every entry, or every line of a list, on a line
// of its own in an editable text, which the user can save as a log file.

#include "config/forms/OrlForms.h"

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class TVQButtonPanel;
class TVQErrorCascade;

class TFormVQErrorDetails : public TOrlForm {
  Q_OBJECT
 public:
  explicit TFormVQErrorDetails(QObject* owner);

  QWidget* PanelMain() const { return panelMain_; }
  QPlainTextEdit* Memo() const { return memo_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

  // What the save dialog offers: the folder it opens in, the file name it proposes, its default
  // extension and its file types (the design's "description|pattern|..." form).
  QString SaveInitialDir;
  QString SaveFileName;
  QString SaveDefaultExt;
  QString SaveFilter;

  // One line per entry, in the viewer language of the configuration found through the owner
  // chain.
  void FillFromCascade(const TVQErrorCascade& cascade);
  // Appends the lines as they are.
  void AddLines(const QStringList& lines);
  // The text's lines.
  QStringList Lines() const;

  // Asks for a file and writes the lines to it, each followed by CR LF: UTF-16 little endian with
  // the mark FF FE when the configuration asks for Unicode log files, else Windows-1252. A file
  // that cannot be written raises EFCreateError.
  void btnSaveClick();
  void btnCloseClick();

 private:
  QWidget* panelMain_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
};

// The details dialog, owned by the application's main form, showing the cascade (or the lines),
// offering to save them under the file name in the folder; a non-empty caption replaces the
// dialog's. Modal; the dialog is gone when the call returns.
void ShowErrorCascadeDetails(const TVQErrorCascade& cascade, const QString& defaultFolder, const QString& fileName,
                             const QString& caption);
void ShowErrorListDetails(const QStringList& lines, const QString& defaultFolder, const QString& fileName,
                          const QString& caption);
