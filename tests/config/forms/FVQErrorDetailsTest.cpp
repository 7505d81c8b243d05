/*
 * Tests the error-details dialog: its layout and buttons, the file request of its save button, and
 * the saved file's bytes in both encodings chosen by the UnicodeLogFile registry value. It also
 * covers a failed save, thrown directly or shown when it comes through the button, and
 * ShowErrorListDetails, which splits lines with embedded line breaks and saves to the folder it is
 * given. File answers are queued on the scripted dialog service before each save.
 */
#include "config/forms/FVQErrorDetails.h"

#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/base/_4string.h"
#include "foundation/ui/VQButtonPanel.h"

#include "tests/config/forms/FormsTestSupport.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

using testsupport::ConfiguredFormTest;

class TFormVQErrorDetailsTest : public ConfiguredFormTest {
 protected:
  // Builds UTF-16 little-endian bytes, low byte first for each code unit, so "€" (U+20AC) gives AC
  // 20. The byte order mark is added by the caller.
  QByteArray utf16(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
  }
};

TEST_F(TFormVQErrorDetailsTest, IsLaidOutWithCloseAndSaveButtonsAndOffersLogFiles) {
  TFormVQErrorDetails dialog(mainWindow.get());
  EXPECT_EQ(dialog.GetCaption(), QStringLiteral("Fehlerdetails"));
  EXPECT_EQ(dialog.size(), QSize(473, 331));
  // The minimum size is only checked after polishing, which applies it.
  dialog.ensurePolished();
  EXPECT_EQ(dialog.minimumSize(), QSize(360, 300));
  EXPECT_FALSE(dialog.Memo()->isReadOnly());
  EXPECT_EQ(dialog.Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  TVQButtonPanel* bar = dialog.ButtonPanel();
  EXPECT_EQ(bar->height(), 40);
  EXPECT_EQ(bar->DialogStyle(), dsWizard);
  EXPECT_TRUE(bar->CustomButtonsLeft());
  // Only the Close button and the custom buttons are visible. The message names each button that
  // breaks this.
  for (const TVQControlButton* button : bar->Buttons().Items())
    EXPECT_EQ(!button->isHidden(), button->ButtonType == btSchliessen || button->ButtonType == btCustom)
        << button->objectName().toStdString();
  TVQControlButton* save = bar->FindButtonByName(QStringLiteral("btnSave"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("Speichern..."));
  EXPECT_EQ(save->width(), 105);

  dialog.SaveInitialDir = tempDir();
  dialog.SaveFileName = QStringLiteral("errors.log");
  // nullopt answers the file dialog with Cancel, so no file is written.
  dialogs.answerNextFile(std::nullopt);
  save->click();
  ASSERT_EQ(dialogs.fileRequests().size(), 1);
  const FileDialogRequest& request = dialogs.fileRequests().first();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.defaultExtension, QStringLiteral("log"));
  EXPECT_EQ(request.filter, QStringLiteral("Log Datei (*.log);;Alle Dateien (*.*)"));
  EXPECT_EQ(request.initialFolder, tempDir());
  EXPECT_FALSE(QFile::exists(tempDir() + QStringLiteral("/errors.log")));
}

TEST_F(TFormVQErrorDetailsTest, SavesEveryLineWithCrLfInTheLogFileEncoding) {
  struct Row {
    const char* name;
    bool unicodeLogFile;
    QByteArray expected;
  };
  // The expected text ends every line with CRLF, including the last one, although AddLines gets
  // the lines without separators.
  const QString text = QStringLiteral("Größe 5 €\r\nline 2\r\n");
  const Row rows[] = {
      {"Unicode log files", true, QByteArray("\xFF\xFE", 2) + utf16(text)},
      {"Windows-1252", false, WideToCp1252(text)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The registry value is set anew for each row before its dialog is created.
    WriteRegDWord(HKEY_CURRENT_USER, config.RegistryRoot(), QStringLiteral("UnicodeLogFile"), row.unicodeLogFile ? 1 : 0);
    TFormVQErrorDetails dialog(mainWindow.get());
    dialog.AddLines({QStringLiteral("Größe 5 €"), QStringLiteral("line 2")});
    const QString target = tempDir() + QStringLiteral("/saved.log");
    dialogs.answerNextFile(target);
    dialog.btnSaveClick();
    EXPECT_EQ(contentOf(target), row.expected);
  }
}

// A folder that does not exist makes the write fail.
TEST_F(TFormVQErrorDetailsTest, AFileThatCannotBeWrittenGoesToTheApplicationsErrorHandling) {
  TFormVQErrorDetails dialog(mainWindow.get());
  dialog.AddLines({QStringLiteral("one line")});
  const QString target = tempDir() + QStringLiteral("/missing folder/saved.log");
  dialogs.answerNextFile(target);
  // Called directly, the save raises an Exception to the caller.
  EXPECT_THROW(dialog.btnSaveClick(), Exception);

  // Through its button the error is shown, not thrown through the click.
  dialogs.answerNextFile(target);
  // Through a click, the same failure ends in an error message that names the file, and nothing is
  // thrown.
  dialog.ButtonPanel()->FindButtonByName(QStringLiteral("btnSave"))->click();
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages().first().text.contains(QStringLiteral("saved.log")));
  EXPECT_EQ(dialogs.messages().first().type, mtError);
}

TEST_F(TFormVQErrorDetailsTest, ShowErrorListDetailsShowsTheLinesAsTheyAreAndSavesThemWhereAsked) {
  const QStringList lines{QStringLiteral("Line 12: unknown element <Pfad>"), QString(),
                          QStringLiteral("Line 40: two\r\nparts")};
  QStringList shown;
  QString caption;
  bool ownedByTheMainForm = false;
  testsupport::whenShown<TFormVQErrorDetails>([&](TFormVQErrorDetails* dialog) {
    shown = dialog->Lines();
    caption = dialog->GetCaption();
    // ShowErrorListDetails is given no owner, yet its dialog belongs to the application's main
    // form.
    ownedByTheMainForm = dialog->Owner() == mainWindow.get();
    dialogs.answerNextFile(std::nullopt);
    dialog->ButtonPanel()->FindButtonByName(QStringLiteral("btnSave"))->click();
    // Escape closes the modal dialog, so ShowErrorListDetails returns and the checks below run.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
  });
  ShowErrorListDetails(lines, tempDir(), QStringLiteral("Install.log"), QString());
  EXPECT_EQ(shown, (QStringList{lines.at(0), QString(), QStringLiteral("Line 40: two"), QStringLiteral("parts")}));
  EXPECT_EQ(caption, QStringLiteral("Fehlerdetails"));
  EXPECT_TRUE(ownedByTheMainForm);
  ASSERT_EQ(dialogs.fileRequests().size(), 1);
  EXPECT_EQ(dialogs.fileRequests().first().initialFolder, tempDir());
}

}  // namespace
