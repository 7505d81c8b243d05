// The carry-over of an earlier installation's user tables through the database's exchange files,
// over a real H2 database: the exchange's progress as the copy steps see it, and a transfer
// without one.

#include "installer/steps/inst_CopySteps.h"

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/exchange/ConvertOldUserData.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

using testsupport::InstallConfigDocument;

class UserTableTransfer : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    testsupport::StartH2Driver();
  }
  // A project with its H2 database made, and notes 1..noteCount in it.
  QString project(const QString& folder, int noteCount) {
    const QString file = writeFile(folder + QStringLiteral("/Orl.vqk"),
                                   InstallConfigDocument("<DATABASE><TYP>sH2Database</TYP><H2Database><Verzeichnis>"
                                                         "<Local>sDATA</Local><Data>sDATA</Data></Verzeichnis>"
                                                         "</H2Database></DATABASE>"));
    withDatabase(file, [&](TOrlDbsExe& database) {
      EXPECT_TRUE(database.CreateDatabase(true, nullptr, 0, nullptr, QString()));
      database.SetActive(true);
      for (int i = 1; i <= noteCount; ++i) {
        TOrlRecord note;
        note.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("DE"));
        note.SetValue(QStringLiteral("N_LFDNR"), QString::number(i));
        note.SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Note %1").arg(i));
        database.InsertRecord(QStringLiteral("NOTIZ"), note, nullptr, QString());
      }
    });
    return file;
  }
  static void withDatabase(const QString& projectFile, const std::function<void(TOrlDbsExe&)>& body) {
    TOrlConfigExe config;
    ASSERT_TRUE(config.OpenFile(projectFile, true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    body(database);
    database.SetActive(false);
  }
  struct Report {
    int position;
    QString text;
    int maximum;
  };
};

TEST_F(UserTableTransfer, TheExchangesProgressArrivesAsPositionTextAndMaximum) {
  const QString old = project(QStringLiteral("old"), 3);
  const QString fresh = project(QStringLiteral("new"), 0);
  const TUserTableTransfer transfer = OldUserTableTransfer();
  QList<Report> reports;
  const TUserTableProgress progress = [&](int position, const QString& text, int maximum) { reports << Report{position, text, maximum}; };

  const QString folder = transfer.ExportTables(old, progress);
  EXPECT_EQ(folder, UserTableExportFolder(old));
  // The rows of the notes counted against their total, and the saving of a file without one.
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(), [](const Report& r) { return r.position == 3 && r.maximum == 3; }));
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(),
                          [](const Report& r) { return r.maximum == -1 && r.text.contains(QLatin1String("NOTIZ")); }));
  ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/NOTIZ.XML")));

  reports.clear();
  EXPECT_TRUE(transfer.ImportTables(fresh, folder, progress));
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(), [](const Report& r) { return r.maximum > 0 && r.position <= r.maximum; }));
  withDatabase(fresh, [](TOrlDbsExe& database) {
    database.SetActive(true);
    EXPECT_EQ(database.CountTableRecords(QStringLiteral("NOTIZ")), 3);
  });
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(UserTableTransfer, WithoutAProgressFunctionTheTablesAreCarriedOverAllTheSame) {
  const QString old = project(QStringLiteral("old"), 2);
  const QString fresh = project(QStringLiteral("new"), 0);
  const TUserTableTransfer transfer = OldUserTableTransfer();
  const QString folder = transfer.ExportTables(old, {});
  ASSERT_EQ(folder, UserTableExportFolder(old));
  EXPECT_TRUE(transfer.ImportTables(fresh, folder, {}));
  withDatabase(fresh, [](TOrlDbsExe& database) {
    database.SetActive(true);
    EXPECT_EQ(database.CountTableRecords(QStringLiteral("NOTIZ")), 2);
  });
  // A project that is not there gives no folder.
  EXPECT_TRUE(transfer.ExportTables(root() + QStringLiteral("/missing/Orl.vqk"), {}).isEmpty());
}

}  // namespace
