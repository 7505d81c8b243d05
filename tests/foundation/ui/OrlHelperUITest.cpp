/*
 * Checks the helpers that tie a file-name edit to a default name and to a save dialog.
 * EnableFileNameEditDef sets the edit's enabled state, text and Color property together.
 * JoinTranslated builds a filter string from translated items, and PrepareSaveDialog fills a
 * FileDialogRequest and creates its folder. The last test wires these into a real edit: its
 * OnBeforeDialogExecute handler runs PrepareSaveDialog on the request before the scripted dialog
 * service answers it.
 */
#include "foundation/ui/OrlHelperUI.h"

#include "foundation/base/Graphics.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/PublishedProperties.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using OrlHelperUITest = testsupport::TempEnvironmentTest;

TEST_F(OrlHelperUITest, ADisabledFileNameEditIsEmptyInTheInactiveColour) {
  TElFileNameEdit edit;
  // Disabling clears the text even though a name is given. Enabling with an empty name falls back
  // to the default, and a given name wins over the default.
  EnableFileNameEditDef(&edit, false, QStringLiteral("/var/log/a.log"), QStringLiteral("/var/log/default.log"));
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_EQ(edit.text(), QString());
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Color")), clInactiveBorder);
  EnableFileNameEditDef(&edit, true, QString(), QStringLiteral("/var/log/default.log"));
  EXPECT_TRUE(edit.isEnabled());
  EXPECT_EQ(edit.text(), QStringLiteral("/var/log/default.log"));
  EXPECT_EQ(GetOrdPropByName(&edit, QStringLiteral("Color")), clWindow);
  EnableFileNameEditDef(&edit, true, QStringLiteral("/var/log/a.log"), QStringLiteral("/var/log/default.log"));
  EXPECT_EQ(edit.text(), QStringLiteral("/var/log/a.log"));
}

TEST_F(OrlHelperUITest, JoinTranslatedMakesAFilterOfTranslatedItems) {
  // The test expects the leading !! of the first item to be dropped and the items to be joined
  // with a bar.
  EXPECT_EQ(JoinTranslated({QStringLiteral("!!Log Datei (*.log)"), QStringLiteral("*.log")}),
            QStringLiteral("Log Datei (*.log)|*.log"));
  EXPECT_EQ(TranslateAndJoin({QStringLiteral("a")}), QStringLiteral("a"));
  EXPECT_EQ(JoinTranslated({}), QString());
}

TEST_F(OrlHelperUITest, PrepareSaveDialogOpensInTheFilesFolderAndCreatesIt) {
  const QString folder = root() + QStringLiteral("/neu/logs");
  FileDialogRequest dialog;
  // The folder comes from the file's path, and both missing levels, neu and logs, are made at
  // once.
  PrepareSaveDialog(dialog, folder + QStringLiteral("/import.log"));
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(dialog.initialFolder, folder);
  EXPECT_EQ(dialog.title, QStringLiteral("Speichern unter"));
  FileDialogRequest bare;
  // A bare name has no folder part, so initialFolder stays empty.
  PrepareSaveDialog(bare, QStringLiteral("import.log"));
  EXPECT_EQ(bare.initialFolder, QString());
}

TEST_F(OrlHelperUITest, TheFileNameEditTakesTheNameChosenInItsDialog) {
  testsupport::ScriptedDialogService scripted;
  scripted.answerNextFile(root() + QStringLiteral("/logs/neu.log"));
  TElFileNameEdit edit;
  edit.setText(root() + QStringLiteral("/logs/alt.log"));
  edit.Dialog().save = true;
  // The handler runs before the dialog opens, so the request the service records already holds the
  // folder of the edit's current text.
  edit.OnBeforeDialogExecute = [&](QObject* sender, FileDialogRequest& dialog) {
    EXPECT_EQ(sender, &edit);
    PrepareSaveDialog(dialog, edit.text());
  };
  edit.BrowseAction()->trigger();
  EXPECT_EQ(edit.text(), root() + QStringLiteral("/logs/neu.log"));
  ASSERT_EQ(scripted.fileRequests().size(), 1);
  EXPECT_TRUE(scripted.fileRequests().first().save);
  EXPECT_EQ(scripted.fileRequests().first().initialFolder, root() + QStringLiteral("/logs"));
  // Cancelled: the text stays.
  EXPECT_FALSE(edit.ExecuteDialog());
  EXPECT_EQ(edit.text(), root() + QStringLiteral("/logs/neu.log"));
}

}  // namespace
