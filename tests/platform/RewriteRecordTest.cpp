#include "platform/RewriteRecord.h"

#include "platform/LastError.h"

#include "tests/support/FileTree.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the bytes of a file mean while a record of its rewrite exists. A rewrite writes the new
// bytes from the start of the old ones, then cuts the file to their size.
struct StateCase {
  const char* name;
  const char* from;
  const char* to;
  const char* current;
  bool readAsBefore;  // else the file reads as it is
};
void PrintTo(const StateCase& row, std::ostream* out) { *out << row.name; }

class RewriteRecordStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(RewriteRecordStateTest, TheFileReadsAsBeforeOnlyInAStateOnTheWay) {
  const StateCase& row = GetParam();
  platform::rewriterecord::Record record;
  record.readAs = "what it held before";
  record.from = row.from;
  record.to = row.to;
  const std::optional<QByteArray> readAs = record.contentFor(row.current);
  EXPECT_EQ(readAs.has_value(), row.readAsBefore);
  if (readAs) {
    EXPECT_EQ(*readAs, record.readAs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, RewriteRecordStateTest,
    ::testing::Values(StateCase{"NothingWrittenYet", "0123456789", "abcdef", "0123456789", true},
                      StateCase{"PartOfAShorterContent", "0123456789", "abcdef", "abc3456789", true},
                      StateCase{"AShorterContentBeforeTheCut", "0123456789", "abcdef", "abcdef6789", true},
                      StateCase{"AShorterContentCut", "0123456789", "abcdef", "abcdef", false},
                      StateCase{"PartOfALongerContent", "0123456789", "abcdefghijklmn", "abcdefg789", true},
                      StateCase{"ALongerContentPastTheOldEnd", "0123456789", "abcdefghijklmn", "abcdefghijkl", true},
                      StateCase{"ALongerContentComplete", "0123456789", "abcdefghijklmn", "abcdefghijklmn", false},
                      StateCase{"AContentThatStartsLikeTheOld", "0123456789", "0123abcdef", "0123abc789", true},
                      StateCase{"WrittenBySomebodyElse", "0123456789", "abcdef", "abXdef6789", false},
                      StateCase{"LongerBySomebodyElse", "0123456789", "abcdef", "0123456789xyz", false},
                      StateCase{"ShorterBySomebodyElse", "0123456789", "abcdefghijklmn", "01234", false},
                      StateCase{"EmptiedBySomebodyElse", "0123456789", "abcdef", "", false}),
    [](const ::testing::TestParamInfo<StateCase>& row) { return std::string(row.param.name); });

// The records' folder is found by its fixed name in the machine's shared temporary folder, where
// another user may have made it first. Such a folder is not used: no record goes into it and
// nothing in it is removed.
class RewriteRecordFolderTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    file = writeFile(QStringLiteral("shared.cfg"), "old");
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    record.readAs = record.from = "old";
    record.to = "new";
    records = systemRoot() + QStringLiteral("/var/tmp/korvane-rewrites");
  }

  QString records;  // the records' folder
  QString file;  // a file about to be rewritten in place
  struct stat st {};
  platform::rewriterecord::Record record;
};

TEST_F(RewriteRecordFolderTest, AFolderOfAnotherUserAtItsNameIsRefusedAndLeftAsItIs) {
  openToUnprivilegedUsers();
  // Their folder, open to everyone as the records' folder is, with a record of theirs and what
  // looks like a record left half-made by a killed writer, which a folder of the system's own
  // would have removed.
  runAsAnotherUser(systemRoot() + QStringLiteral("/var/tmp"),
                   "mkdir korvane-rewrites; chmod 777 korvane-rewrites; "
                   "echo half >korvane-rewrites/1-2.AbCd12; echo stale >korvane-rewrites/1-3");
  const QStringList theirs = testsupport::FilesBelow(records);
  ASSERT_EQ(theirs, QStringList({QStringLiteral("1-2.AbCd12"), QStringLiteral("1-3")}));

  EXPECT_FALSE(platform::rewriterecord::save(st, QFile::encodeName(file), record));
  const QString reason = platform::lastError().description();
  EXPECT_TRUE(reason.contains(records) && reason.contains(QLatin1String("65534"))) << reason.toStdString();
  EXPECT_FALSE(platform::rewriterecord::find(st).has_value());
  platform::rewriterecord::remove(st);

  EXPECT_EQ(testsupport::FilesBelow(records), theirs);
  EXPECT_EQ(contentOf(records + QStringLiteral("/1-2.AbCd12")), QByteArray("half\n"));
}

TEST_F(RewriteRecordFolderTest, TheFolderOfTheRunningUserTakesTheRecordUntilItIsRemoved) {
  ASSERT_TRUE(platform::rewriterecord::save(st, QFile::encodeName(file), record)) << platform::lastError().description().toStdString();
  EXPECT_EQ(testsupport::FilesBelow(records).size(), 1);
  const std::optional<platform::rewriterecord::Record> found = platform::rewriterecord::find(st);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->to, QByteArray("new"));
  platform::rewriterecord::remove(st);
  EXPECT_TRUE(testsupport::FilesBelow(records).isEmpty());
}

// The folder root makes is open to every user's writer and sticky: another user may add records
// of theirs, but neither remove nor rename nor replace one of root's. A folder of root that an
// earlier version left without the sticky bit gets it from root's next use.
struct MadeFolderCase {
  const char* name;
  bool madeBefore;  // a folder of root, mode 0777, is there already
};
void PrintTo(const MadeFolderCase& row, std::ostream* out) { *out << row.name; }

class RewriteRecordMadeFolderTest : public RewriteRecordFolderTest, public ::testing::WithParamInterface<MadeFolderCase> {};

TEST_P(RewriteRecordMadeFolderTest, IsStickySoAnotherUserCanAddRecordsButNotMoveRoots) {
  ASSERT_EQ(::geteuid(), 0u) << "only root may act as another user";
  openToUnprivilegedUsers();
  if (GetParam().madeBefore) {
    ASSERT_TRUE(QDir().mkpath(records));
    ASSERT_EQ(::chmod(QFile::encodeName(records).constData(), 0777), 0);
  }
  ASSERT_TRUE(platform::rewriterecord::save(st, QFile::encodeName(file), record)) << platform::lastError().description().toStdString();
  struct stat folder {};
  ASSERT_EQ(::lstat(QFile::encodeName(records).constData(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, 0u);
  EXPECT_EQ(folder.st_mode & 07777, 01777u);

  const QStringList roots = testsupport::FilesBelow(records);
  ASSERT_EQ(roots.size(), 1);
  const QByteArray name = QFile::encodeName(roots.first());
  runAsAnotherUser(records, "echo theirs >9-9; echo theirs >replacement; "
                            "if rm -f " + name + " 2>/dev/null; then exit 1; fi; "
                            "if mv " + name + " moved 2>/dev/null; then exit 1; fi; "
                            "if mv -f replacement " + name + " 2>/dev/null; then exit 1; fi; exit 0");
  EXPECT_EQ(testsupport::FilesBelow(records), QStringList({roots.first(), QStringLiteral("9-9"), QStringLiteral("replacement")}));
  const std::optional<platform::rewriterecord::Record> found = platform::rewriterecord::find(st);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->to, QByteArray("new"));
}

INSTANTIATE_TEST_SUITE_P(Folders, RewriteRecordMadeFolderTest,
                         ::testing::Values(MadeFolderCase{"MadeByTheSave", false},
                                           MadeFolderCase{"LeftOpenByAnEarlierVersion", true}),
                         [](const ::testing::TestParamInfo<MadeFolderCase>& row) { return std::string(row.param.name); });

}  // namespace
