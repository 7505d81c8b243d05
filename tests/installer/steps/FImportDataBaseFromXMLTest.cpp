/*
 * Tests the XML import dialog against a configuration opened from a small document: the log
 * checkbox and its file edit, the version field's rounding, the refusal of a missing folder, and
 * how log lines reach the list box and the log file. ConfigOnlyHost is the dialog's owner and only
 * hands it the fixture's configuration. Message boxes go to the scripted dialog service, whose
 * texts the tests read back.
 */
#include "installer/steps/FImportDataBaseFromXML.h"

#include "config/store/OrlConfig.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/VQSpinEdit.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>

namespace {

// A form without a parent that passes the fixture's configuration through GetConfig; it does not
// own the configuration, which must outlive it.
class ConfigOnlyHost : public TOrlForm {
 public:
  explicit ConfigOnlyHost(TOrlConfig* config) : TOrlForm(nullptr), config_(config) {}
  TOrlConfig* GetConfig() override { return config_; }

 private:
  TOrlConfig* config_;
};

class ImportDialogTest : public testsupport::ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The log is switched on with an empty file name, the case the first test needs.
    open("<VELDRA><ImportXML><WriteLog>bTrue</WriteLog><LogDateiName>s</LogDateiName></ImportXML></VELDRA>");
    host_ = std::make_unique<ConfigOnlyHost>(&config_);
  }
  testsupport::ScriptedDialogService dialogs_;
  std::unique_ptr<ConfigOnlyHost> host_;
};

TEST_F(ImportDialogTest, AnEmptyLogNameBecomesTheAbsoluteDefaultLog) {
  TImportDataBaseFromXML dialog(host_.get());
  EXPECT_TRUE(dialog.CheckBoxLogdatei->isChecked());
  const QString name = dialog.FilenameEditLogdatei->text();
  // The empty name is replaced by the default relative name made absolute by the configuration, so
  // it lies below the folder of the opened file.
  EXPECT_EQ(name, config_.MakeAbsolutePath(QStringLiteral("Log\\ImportXML.log")));
  EXPECT_TRUE(name.startsWith(QFileInfo(path_).path())) << name.toStdString();
  EXPECT_TRUE(name.endsWith(QStringLiteral("ImportXML.log")));
  // Off, the edit is empty; on again, the default comes back.
  dialog.CheckBoxLogdatei->setChecked(false);
  EXPECT_TRUE(dialog.FilenameEditLogdatei->text().isEmpty());
  // While unchecked, the edit is cleared and disabled; checking it again brings the default back.
  EXPECT_FALSE(dialog.FilenameEditLogdatei->isEnabled());
  dialog.CheckBoxLogdatei->setChecked(true);
  EXPECT_EQ(dialog.FilenameEditLogdatei->text(), name);
}

TEST_F(ImportDialogTest, TheVersionFieldShowsOneDecimalAndAMissingFolderIsRefused) {
  TImportDataBaseFromXML dialog(host_.get());
  // 5.43 is shown as 5.4 and reads back as 5.4: the field keeps one decimal.
  dialog.edtNewVersion->SetValue(5.43);
  EXPECT_EQ(dialog.edtNewVersion->text(), QStringLiteral("5.4"));
  EXPECT_DOUBLE_EQ(dialog.edtNewVersion->Value(), 5.4);
  EXPECT_FALSE(dialog.ImportFromFolder(root() + QStringLiteral("/nowhere"), 5.43));
  EXPECT_EQ(dialogs_.messageTexts(), QStringList{QStringLiteral("Verzeichnis nicht gefunden")});
  // The refusal comes before anything is logged.
  EXPECT_EQ(dialog.ListBoxLog->count(), 0);
}

TEST_F(ImportDialogTest, TheLogListAndItsFileTakeEveryLineWithWarningsAndErrorsCounted) {
  TImportDataBaseFromXML dialog(host_.get());
  // A folder the test never makes, so the log writer has to create it.
  dialog.LogFileName = root() + QStringLiteral("/logs/import.log");
  dialog.Log(QStringLiteral("plain"), 0);
  dialog.Log(QStringLiteral("careful"), 1);
  dialog.Log(QStringLiteral("broken"), 2);
  dialog.LogWarning(QStringLiteral("indented"), 1);
  dialog.LogBanner(QStringLiteral("done"));
  // Two warnings, from level 1 and from LogWarning, and one error, from level 2.
  EXPECT_EQ(dialog.GetWarningCount(), 2);
  EXPECT_EQ(dialog.GetErrorCount(), 1);
  QStringList lines;
  for (int i = 0; i < dialog.ListBoxLog->count(); ++i) lines << dialog.ListBoxLog->item(i)->text();
  // The banner puts 54 stars above and below its text.
  const QString stars(54, u'*');
  EXPECT_EQ(lines, QStringList({QStringLiteral("plain"), QStringLiteral("careful"), QStringLiteral("broken"),
                                QStringLiteral("          indented"), stars, QStringLiteral("done"), stars}));
  const QByteArray file = contentOf(dialog.LogFileName);
  // The file ends its lines with CR LF; only the first four lines are checked.
  EXPECT_TRUE(file.contains("plain\r\ncareful\r\nbroken\r\n          indented\r\n")) << file.toStdString();
}

}  // namespace
