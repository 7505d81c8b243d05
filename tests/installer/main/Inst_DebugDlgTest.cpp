/*
 * Checks the debug dialog that shows the install parameters in a grid and saves them to a file
 * chosen through the fixture's file dialog stub. Each test is bracketed by InitializeVQForms after
 * the base SetUp and FinalizeVQForms before the base TearDown.
 */
#include "installer/main/Inst_DebugDlg.h"

#include "foundation/ui/VQForms.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

namespace {

using testsupport::InstallerTest;

// The file dialog belongs to the application recorded at start-up.
class Form_InstDebug : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    InitializeVQForms();
  }
  void TearDown() override {
    FinalizeVQForms();
    InstallerTest::TearDown();
  }
};

// Each row is the name, value and third stored field joined by tabs, in the order the parameters
// were set; an empty value leaves two adjacent tabs.
TEST_F(Form_InstDebug, TheGridShowsEveryParameterInTheStoresOrderAndSavesItAsUtf16) {
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2"));
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/opt/Käse"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("ALLUSERS"), QString(), QStringLiteral("1"));
  TForm_InstDebug form(nullptr);
  form.ShowParameters(*parameters);
  const QStringList expected{QStringLiteral("SELECTMODE\tNETZWERK\t2"), QStringLiteral("INSTDIR\t/opt/Käse\t0"),
                             QStringLiteral("ALLUSERS\t\t1")};
  EXPECT_EQ(form.RowLines(), expected);

  const QString file = root() + QStringLiteral("/Cfg.log");
  // The stub answers the next file request with this path; the test then requires exactly one
  // request, and that it be a save.
  dialogs.answerNextFile(file);
  form.Btn_SavetoFileClick();
  ASSERT_EQ(dialogs.fileRequests().size(), 1);
  EXPECT_TRUE(dialogs.fileRequests().first().save);
  const QByteArray bytes = contentOf(file);
  // The file starts with the UTF-16 little-endian byte order mark, followed by the rows joined by
  // CRLF with no line break after the last.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
            expected.join(QStringLiteral("\r\n")));

  // A click on a header sorts; the store keeps its order.
  form.CFG->sortByColumn(0, Qt::AscendingOrder);
  // Sorting by name puts ALLUSERS first in the grid, while the store's first name is still
  // SELECTMODE.
  EXPECT_EQ(form.RowLines().first(), expected.last());
  EXPECT_EQ(parameters->Name(0), QStringLiteral("SELECTMODE"));
}

TEST_F(Form_InstDebug, NothingIsSavedWhenTheUserCancels) {
  TForm_InstDebug form(nullptr);
  form.ShowParameters(*parameters);
  // A nullopt answer stands for cancelling the dialog, so no file is written.
  dialogs.answerNextFile(std::nullopt);
  form.Btn_SavetoFileClick();
  EXPECT_FALSE(QFile::exists(QStringLiteral("Cfg.log")));
  form.Btn_CloseClick();
  // Close ends the dialog with result 1.
  EXPECT_EQ(form.result(), 1);
}

}  // namespace
