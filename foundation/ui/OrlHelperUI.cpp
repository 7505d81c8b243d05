/*
 * Small user-interface helpers: they set edits through their published properties, translate
 * filter texts, prepare save dialogs and forward the wait cursor.
 */
#include "foundation/ui/OrlHelperUI.h"

#include "foundation/base/Graphics.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/PublishedProperties.h"

#include <exception>

void EnableFileNameEdit(QWidget* edit, bool enabled, const QString& text) {
  if (edit == nullptr) return;
  edit->setEnabled(enabled);
  // Going through the property setters lets any widget class work; a widget without a Text
  // property simply keeps its text.
  SetOrdPropByName(edit, QStringLiteral("Color"), enabled ? clWindow : clInactiveBorder);
  SetStrPropByName(edit, QStringLiteral("Text"), enabled ? text : QString());
}

void EnableFileNameEditDef(QWidget* edit, bool enabled, const QString& text, const QString& defaultText) {
  EnableFileNameEdit(edit, enabled, text.isEmpty() ? defaultText : text);
}

QString JoinTranslated(const QStringList& items) {
  QStringList translated;
  for (const QString& item : items) translated << TranslateWide(item);
  return translated.join(QLatin1Char('|'));
}

// Gives the same result as JoinTranslated.
QString TranslateAndJoin(const QStringList& items) { return JoinTranslated(items); }

void PrepareSaveDialog(FileDialogRequest& dialog, const QString& fileName) {
  // The folder is taken with "\\" as the delimiter and without a trailing one; an empty folder is
  // neither created nor treated as a problem.
  const QString folder = StripTrailingPathDelimiters(WideExtractFilePath(fileName, QStringLiteral("\\")));
  if (!folder.isEmpty() && !WideDirectoryExists(folder)) {
    try {
      WideForceDirectories(folder);
    } catch (const std::exception&) {
      // The dialog opens elsewhere then.
    }
  }
  dialog.title = TranslateWide(QStringLiteral("!!Speichern unter"));
  dialog.initialFolder = folder;
}

std::unique_ptr<TWaitCursorHelperObject> SetWaitCursor(Qt::CursorShape cursor) { return WaitCursor(cursor); }
