#pragma once
// The user-interface half of the catalogue framework's small helpers: file-name edits, save
// dialogs, translated filters and the wait cursor.

#include "foundation/base/DialogService.h"
#include "foundation/ui/_4forms.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

// Enables or disables a file-name edit (any edit): enabled it shows the text on the window
// colour, disabled it is empty on the inactive-border colour.
void EnableFileNameEdit(QWidget* edit, bool enabled, const QString& text);
// The same, with the default text when the text is empty.
void EnableFileNameEditDef(QWidget* edit, bool enabled, const QString& text, const QString& defaultText);

// Each item translated and joined with "|": a file-dialog filter of descriptions and masks.
QString JoinTranslated(const QStringList& items);
QString TranslateAndJoin(const QStringList& items);

// Presets a save dialog for the file: the title "Speichern unter" and the file's folder, which is
// created when it is missing (errors ignored).
void PrepareSaveDialog(FileDialogRequest& dialog, const QString& fileName);

// Shows the cursor until the returned object goes; then the one before.
[[nodiscard]] std::unique_ptr<TWaitCursorHelperObject> SetWaitCursor(Qt::CursorShape cursor);
