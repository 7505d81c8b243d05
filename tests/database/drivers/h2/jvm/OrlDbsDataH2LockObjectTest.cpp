#include "database/drivers/h2/OrlDbsDataH2LockObject.h"

#include "database/drivers/h2/VQJDBC.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/ManualClockScope.h"

#include "JavaBridgeTest.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using testsupport::HelperProcess;

// The protocol with the engine itself: processes that have the user tables open through their own
// VM while this one writes into a temporary copy, which then goes back into the main folder.
class TH2LockObjectOnH2Test : public testsupport::JavaBridgeTest {
 protected:
  void SetUp() override {
    JavaBridgeTest::SetUp();
    InitializeOrlDbsDataH2LockObject(QStringLiteral("tester"));
    folder = makeDir(QStringLiteral("data"));
  }

  // Runs statements on the database in a folder through a connection of this process's VM.
  QString run(const QString& inFolder, const QStringList& statements, const QString& query = QString()) {
    TJDBCConnection connection;
    connection.SetUrl(QStringLiteral("jdbc:h2:") + inFolder + QStringLiteral("/QXLocal"));
    connection.Connect(true);
    for (const QString& sql : statements) connection.ExecuteSQL(sql);
    if (query.isEmpty()) return {};
    const auto statement = connection.PrepareStatement(query);
    return statement->ExecuteQuery()->GetString(0);
  }

  std::unique_ptr<HelperProcess> helper(const QString& user) {
    return std::make_unique<HelperProcess>(QStringLiteral(ORL_H2_LOCK_HELPER),
                                           QStringList{folder, QStringLiteral("QXLocal"), QStringLiteral("--user"), user});
  }
  static QString ask(HelperProcess& process, const QString& command) {
    process.send(command);
    return process.readLine();
  }

  testsupport::ManualClockScope clock;
  QString folder;
};

TEST_F(TH2LockObjectOnH2Test, AWriterBlockedByReadersWritesIntoACopyThatGoesBackWhenTheyLeave) {
  run(folder, {QStringLiteral("create table T (NAME varchar(20))"), QStringLiteral("insert into T values ('Kupplung')")});
  auto reader = helper(QStringLiteral("anna"));
  ASSERT_EQ(ask(*reader, QStringLiteral("read")), QStringLiteral("reading ."));
  ASSERT_EQ(ask(*reader, QStringLiteral("h2-open ;ACCESS_MODE_DATA=r")), QStringLiteral("open"));

  TH2LockObject writer;
  writer.SetDatabase(folder, QStringLiteral("QXLocal"));
  writer.SetAllowTempCopy(true);
  writer.AcquireWrite(false);
  const QString copy = folder + QStringLiteral("/QXLocal.1.tmp");
  ASSERT_EQ(writer.GetActiveFolder(), copy);
  EXPECT_EQ(run(copy, {QStringLiteral("insert into T values ('Bremse')")}, QStringLiteral("select count(*) from T")),
            QStringLiteral("2"));
  writer.Unlock(false);

  // The reader that was there still sees the main database; one that comes now reads the copy.
  EXPECT_EQ(ask(*reader, QStringLiteral("h2-count T")), QStringLiteral("count 1"));
  auto late = helper(QStringLiteral("bert"));
  EXPECT_EQ(ask(*late, QStringLiteral("read")), QStringLiteral("reading QXLocal.1.tmp"));
  EXPECT_EQ(ask(*late, QStringLiteral("h2-open ;ACCESS_MODE_DATA=r")), QStringLiteral("open"));
  EXPECT_EQ(ask(*late, QStringLiteral("h2-count T")), QStringLiteral("count 2"));
  for (HelperProcess* process : {late.get(), reader.get()}) {
    EXPECT_EQ(ask(*process, QStringLiteral("h2-close")), QStringLiteral("closed"));
    EXPECT_EQ(ask(*process, QStringLiteral("unlock")), QStringLiteral("unlocked"));
  }

  writer.Cleanup();
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_EQ(writer.GetActiveFolder(), folder);
  EXPECT_EQ(run(folder, {}, QStringLiteral("select group_concat(NAME order by NAME) from T")), QStringLiteral("Bremse,Kupplung"));
}

}  // namespace
