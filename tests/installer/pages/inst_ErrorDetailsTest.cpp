#include "installer/pages/inst_ErrorDetails.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/pages/PageFixture.h"
#include "tests/support/ScriptedDialogService.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

using testsupport::PageTest;

struct DetailsRow {
  const char* name;
  const char* language;
  QStringList errors;
  QStringList texts;
  // The lines after the date line; empty: the memo stays empty.
  QStringList lines;
};

class ErrorDetails : public PageTest, public ::testing::WithParamInterface<DetailsRow> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    languages = std::make_unique<testsupport::InstallerLanguagesScope>();
  }
  void TearDown() override {
    languages.reset();
    PageTest::TearDown();
  }
  std::unique_ptr<testsupport::InstallerLanguagesScope> languages;
};

TEST_P(ErrorDetails, ListEveryFailureInTheInstallersLanguageAndInEnglish) {
  const DetailsRow& row = GetParam();
  const QString instDir = makeDir(QStringLiteral("opt/Katalog"));
  setParam("INSTDIR", instDir);
  setParam("INSTSPRACHE", QLatin1String(row.language));
  SetLanguage(QLatin1String(row.language));
  {
    TOrlConfigXML log;
    log.OpenFile(instDir + QStringLiteral("/Uninstall.log"));
    WriteUninstallLogList(&log, QStringLiteral("Error"), row.errors);
    WriteUninstallLogList(&log, QStringLiteral("Errortext"), row.texts);
  }
  auto* page = makePage<TInstBaseForm>();
  TFinst_ErrorDetails details(page);
  QStringList lines = details.Memo->toPlainText().split(QLatin1Char('\n'));
  if (row.lines.isEmpty()) {
    EXPECT_EQ(details.Memo->toPlainText(), QString());
    return;
  }
  ASSERT_FALSE(lines.isEmpty());
  const QString dateLine = lines.takeFirst();
  EXPECT_TRUE(dateLine.startsWith(QStringLiteral("------ ")) && dateLine.endsWith(QStringLiteral(" ------"))) << qPrintable(dateLine);
  const QStringList closing{QStringLiteral(" "), QString(39, QLatin1Char('-'))};
  EXPECT_EQ(lines, row.lines + closing);
}

INSTANTIATE_TEST_SUITE_P(
    inst_ErrorDetails, ErrorDetails,
    ::testing::Values(
        DetailsRow{"FrenchWithEnglish", "FR", {"/opt/Katalog/DATA/teile.mv.db"}, {"!!Installation fehlerhaft"},
                   {" ", "(FR) Installation incorrecte", "(EN) Installation failed", "/opt/Katalog/DATA/teile.mv.db"}},
        DetailsRow{"EnglishAlone", "EN", {"a.dat", "b.dat"}, {"!!Installation fehlerhaft", "!!Speichern"},
                   {" ", "(EN) Installation failed", "a.dat", " ", "(EN) Save", "b.dat"}},
        DetailsRow{"ListsOfUnequalLength", "DE", {"a.dat", "b.dat"}, {"!!Installation fehlerhaft"}, {}}),
    [](const ::testing::TestParamInfo<DetailsRow>& row) { return std::string(row.param.name); });

class ErrorDetailsDialog : public PageTest {};

TEST_F(ErrorDetailsDialog, WithoutAnUninstallLogTheDetailsAreEmpty) {
  setParam("INSTDIR", makeDir(QStringLiteral("opt/Leer")));
  setParam("INSTSPRACHE", QStringLiteral("DE"));
  auto* page = makePage<TInstBaseForm>();
  TFinst_ErrorDetails details(page);
  EXPECT_EQ(details.Memo->toPlainText(), QString());
}

TEST_F(ErrorDetailsDialog, SavedDetailsAreUtf16Text) {
  setParam("INSTDIR", makeDir(QStringLiteral("opt/Leer")));
  setParam("INSTSPRACHE", QStringLiteral("DE"));
  auto* page = makePage<TInstBaseForm>();
  TFinst_ErrorDetails details(page);
  details.Memo->setPlainText(QStringLiteral("Größe\nzwei"));
  const QString target = root() + QStringLiteral("/Errorinst.log");
  dialogs.answerNextFile(target);
  details.ElPopupButton2Click();
  ASSERT_EQ(dialogs.fileRequests().size(), 1);
  EXPECT_EQ(dialogs.fileRequests()[0].defaultExtension, QStringLiteral("log"));
  const QByteArray bytes = contentOf(target);
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                  .startsWith(QStringLiteral("Größe\r\nzwei")));
}

}  // namespace
