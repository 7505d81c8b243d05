// The H2 driver's bulk insert and full read, with rows crossing the Java bridge in blocks (their
// rows going to the engine several to a statement or one to a statement) and value by value:
// every path must store and give back the same rows.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/h2/StartH2Driver.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

namespace testsupport {
namespace {

const QByteArray kTables =
    "<TABLES><RB><Felder>"
    "<R_NR><Size>i12</Size></R_NR><R_N><Typ>i4</Typ></R_N><R_TEXT><Size>i8</Size></R_TEXT>"
    "<R_LONG><Size>i400</Size></R_LONG><R_MEMO><Typ>i1</Typ></R_MEMO><R_DATA><Typ>i2</Typ></R_DATA>"
    "</Felder><UserIndexe><Key><Fields>lsR_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></RB></TABLES>";
const QString kTable = QStringLiteral("RB");
const QStringList kFields{"R_NR", "R_N", "R_TEXT", "R_LONG", "R_MEMO"};

// How rows cross the bridge: in blocks, their rows bound to multi-row statements of the default
// size, of four rows or one to a statement; or value by value.
struct BridgePath {
  const char* name;
  bool blocks;
  int groupRows;  // 0: the default
  // With blocks: the next one read ahead while one is used, or each read when needed.
  bool readAhead = true;
};

class H2RowBlocksTest : public ConfigObjectTest, public ::testing::WithParamInterface<BridgePath> {
 protected:
  void SetUp() override { start(GetParam()); }
  void start(const BridgePath& path) {
    ConfigObjectTest::SetUp();
    StartH2Driver();
    SetRowBlocksEnabled(path.blocks);
    SetRowBlockGroupRows(path.groupRows);
    SetReadAheadEnabled(path.readAhead);
    open("<DATABASE><TYP>sH2Database</TYP><H2Database></H2Database>" + kTables + "</DATABASE>");
    dbs_.SetConfig(&config_);
    dbs_.SetActive(true);
    ASSERT_TRUE(dbs_.GetActive());
    dbs_.CreateTableEx(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr, QString(), 0);
    // The block case must run on blocks: the class is beside the test program.
    ASSERT_EQ(RowBlocksAvailable(), path.blocks);
  }
  void TearDown() override {
    dbs_.SetActive(false);
    SetRowBlocksEnabled(true);
    SetRowBlockGroupRows(0);
    SetReadAheadEnabled(true);
    ConfigObjectTest::TearDown();
  }
  static std::unique_ptr<TOrlRecord> row(const QStringList& names, const QStringList& values) {
    auto record = std::make_unique<TOrlRecord>();
    for (int i = 0; i < names.size(); ++i) record->SetValue(names.at(i), values.value(i));
    return record;
  }
  // Every row of RB in key order, "R_NR|R_N|R_TEXT|R_LONG|R_MEMO|R_DATA", through the full read.
  QStringList rows() {
    QStringList result;
    DbQuery* query = dbs_.CreateAbfrageAll(kTable, {QStringLiteral("R_NR")}, 0);
    TOrlRecord record;
    while (!dbs_.QueryEof(query)) {
      dbs_.QueryReadRecord(query, record);
      QStringList values;
      for (const QString& name : kFields + QStringList{QStringLiteral("R_DATA")}) {
        const TOrlField* field = record.FieldByName(name);
        values << (field != nullptr ? field->Value() : QStringLiteral("<none>"));
      }
      result << values.join(u'|');
      dbs_.QueryNext(query);
    }
    dbs_.FreeQuery(query);
    return result;
  }
  void writeBlob(const QString& key, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    dbs_.WriteBlobFromStream(kTable, {QStringLiteral("R_NR")}, {key}, QStringLiteral("R_DATA"), buffer, nullptr,
                             QString());
  }
  static std::string text(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
  static QByteArray blobOf(int n) { return n % 3 == 0 ? QByteArray() : QByteArray(100 + n % 50, char('a' + n % 26)); }

  TOrlDbsExe dbs_;
};

struct RowCase {
  const char* name;
  QStringList values;    // R_NR, R_N, R_TEXT, R_LONG, R_MEMO as given
  QString stored;        // the row as the full read gives it back
};

TEST_P(H2RowBlocksTest, ABulkInsertStoresEveryKindOfValueAndTheFullReadGivesItBack) {
  const QString outside = QString::fromUtf16(u"\u03A9\u0436\u65E5 \U0001F600 \U0001D11E");
  const QString smiley = QString::fromUtf16(u"\U0001F600");
  const std::vector<RowCase> cases = {
      {"Plain", {"A1", "12", "abc", "long text", "memo"}, "A1|12|abc|long text|memo|(BLOB)"},
      {"EmptyTexts", {"A2", "0", "", "", ""}, "A2|0||||(BLOB)"},
      {"OutsideLatin1", {"A3", "-7", outside.left(3), outside, outside}, "A3|-7|" + outside.left(3) + u'|' + outside +
                                                                             u'|' + outside + QStringLiteral("|(BLOB)")},
      {"CutToTheFieldLength", {"A4", "1", "123456789012", "x", "y"}, "A4|1|12345678|x|y|(BLOB)"},
      // A character outside the basic plane is never cut in half.
      {"CutBeforeASurrogatePair", {"A5", "2", "1234567" + smiley + "x", "", ""}, "A5|2|1234567|||(BLOB)"},
      // Latin-1 characters first, then one outside it: the whole text goes as it is.
      {"Latin1BeforeOutside", {"A5X", "3", QString::fromUtf16(u"\u00E9a") + outside.left(1), "ab" + outside, "x" + smiley},
       QString::fromUtf16(u"A5X|3|\u00E9a") + outside.left(1) + "|ab" + outside + "|x" + smiley + "|(BLOB)"},
  };
  TOrlRecords records;
  QStringList expected;
  for (const RowCase& c : cases) {
    records.Add(row(kFields, c.values));
    expected << c.stored;
  }
  // A row of other fields ends the block of those before it; the fields it lacks take the
  // columns' defaults.
  records.Add(row({"R_NR"}, {"A6"}));
  expected << QStringLiteral("A6|0||||(BLOB)");
  QStringList messages;
  dbs_.InsertRecords(kTable, records, &messages, QString());
  EXPECT_EQ(text(rows()), text(expected));
  EXPECT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
}

// Many rows make several insert and read blocks, each larger than the one before. Reading a BLOB
// in between moves the result away from where its block left it; the rows after it still come
// in order, each once. So do they after counting the rows and reading a value by name.
TEST_P(H2RowBlocksTest, ALargeTableGoesInAndComesBackWholeWithBlobsReadOnTheWay) {
  constexpr int kRows = 30000;
  const QString padding(300, u'p');
  TOrlRecords records;
  for (int n = 0; n < kRows; ++n)
    records.Add(row(kFields, {QStringLiteral("K%1").arg(n, 6, 10, QChar(u'0')), QString::number(n),
                              QString::number(n % 1000), padding + QString::number(n), QString()}));
  dbs_.BeginTransaction();
  dbs_.InsertRecords(kTable, records, nullptr, QString());
  dbs_.Commit();
  constexpr int kBlobEvery = 997;
  for (int n = 0; n < kRows; n += kBlobEvery) writeBlob(QStringLiteral("K%1").arg(n, 6, 10, QChar(u'0')), blobOf(n));

  DbQuery* query = dbs_.CreateAbfrageAll(kTable, {QStringLiteral("R_NR")}, 0);
  TOrlRecord record;
  int n = 0;
  for (; !dbs_.QueryEof(query); ++n, dbs_.QueryNext(query)) {
    dbs_.QueryReadRecord(query, record);
    ASSERT_EQ(record.FieldByName(QStringLiteral("R_NR"))->Value(), QStringLiteral("K%1").arg(n, 6, 10, QChar(u'0')));
    ASSERT_EQ(record.FieldByName(QStringLiteral("R_LONG"))->Value(), padding + QString::number(n));
    if (n == 5000) {
      // Counting the rows and a value by name in the middle of a block leave the read where it is.
      EXPECT_EQ(dbs_.QueryRecordCount(query), kRows);
      QString value;
      dbs_.GetDriver()->GetFieldValueByName(query, QStringLiteral("r_n"), value);
      EXPECT_EQ(value, QString::number(n));
    }
    if (n % kBlobEvery != 0) continue;
    QBuffer blob;
    blob.open(QIODevice::WriteOnly);
    EXPECT_EQ(dbs_.GetDriver()->ReadBlob(query, QStringLiteral("R_DATA"), blob), !blobOf(n).isEmpty()) << n;
    EXPECT_EQ(blob.data(), blobOf(n)) << n;
  }
  dbs_.FreeQuery(query);
  EXPECT_EQ(n, kRows);
}

// A batch with a row the engine refuses fails as a whole; rolled back, the table is as before.
TEST_P(H2RowBlocksTest, AFailedBulkInsertRollsBackToTheTableAsItWas) {
  TOrlRecords first;
  first.Add(row(kFields, {"A1", "1", "one", "", ""}));
  first.Add(row(kFields, {"A2", "2", "two", "", ""}));
  dbs_.InsertRecords(kTable, first, nullptr, QString());
  const QStringList before = rows();

  TOrlRecords batch;
  for (int n = 0; n < 40; ++n) batch.Add(row(kFields, {QStringLiteral("B%1").arg(n), QString::number(n), "", "", ""}));
  batch.Add(row(kFields, {"A1", "9", "again", "", ""}));
  for (int n = 40; n < 60; ++n) batch.Add(row(kFields, {QStringLiteral("B%1").arg(n), QString::number(n), "", "", ""}));
  dbs_.BeginTransaction();
  // The engine's duplicate key error on every path, whether the rows went as one statement, in
  // a batch of statements or one by one.
  int code = 0;
  QString message;
  try {
    dbs_.InsertRecords(kTable, batch, nullptr, QString());
  } catch (const EVQJNIException& e) {
    code = e.ErrorCode();
    message = e.Message();
  }
  dbs_.Rollback();
  EXPECT_EQ(code, 23505) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("'A1'"))) << message.toStdString();
  EXPECT_EQ(text(rows()), text(before));
}

// The driver's own tables have no NULL but in BLOBs; a table made otherwise may: NULL numbers and
// texts read as empty.
TEST_P(H2RowBlocksTest, NullsReadAsEmpty) {
  auto& h2 = dynamic_cast<TOrlDbsDataBaseH2&>(*dbs_.GetDriver());
  dbs_.BeginTransaction();
  TOrlRecords open;
  open.Add(row(kFields, {"OPEN", "0", "", "", ""}));
  dbs_.InsertRecords(kTable, open, nullptr, QString());
  h2.GetConnection().ExecuteSQL(QStringLiteral("create table NT (ID int, N int, NAME varchar(10), PIC blob)"));
  h2.GetConnection().ExecuteSQL(
      QStringLiteral("insert into NT values (1, null, null, null), (2, 5, '', null), (3, null, 'x', X'01')"));
  dbs_.Commit();
  DbQuery* query = dbs_.CreateAbfrageSqlString(QStringLiteral("select ID, N, NAME from NT order by ID"), {}, {});
  QStringList read;
  for (TOrlRecord record; !dbs_.QueryEof(query); dbs_.QueryNext(query)) {
    dbs_.QueryReadRecord(query, record);
    QStringList values;
    for (int i = 0; i < record.FieldCount(); ++i) values << record.GetField(i)->Value();
    read << values.join(u'|');
  }
  dbs_.FreeQuery(query);
  EXPECT_EQ(text(read), text({"1||", "2|5|", "3||x"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, H2RowBlocksTest,
                         ::testing::Values(BridgePath{"Blocks", true, 0},
                                           BridgePath{"BlocksOfFourRowStatements", true, 4},
                                           BridgePath{"BlocksOfOneRowStatements", true, 1},
                                           BridgePath{"PerValue", false, 0}),
                         [](const ::testing::TestParamInfo<BridgePath>& path) { return path.param.name; });

// Blocks read ahead on the class's thread while the one before is used, and blocks read when
// needed: the same rows, the same errors at the same row, and nothing left running or open.
class H2ReadAheadTest : public H2RowBlocksTest {
 protected:
  void SetUp() override {
    start(GetParam());
    if (HasFatalFailure()) return;
    ASSERT_EQ(ReadAheadAvailable(), GetParam().readAhead);
  }
  static QString key(int n) { return QStringLiteral("K%1").arg(n, 6, 10, QChar(u'0')); }
  void fill(int count) {
    TOrlRecords records;
    for (int n = 0; n < count; ++n)
      records.Add(row(kFields, {key(n), QString::number(n), QString::number(n % 1000), padding_ + QString::number(n), {}}));
    dbs_.BeginTransaction();
    dbs_.InsertRecords(kTable, records, nullptr, QString());
    dbs_.Commit();
  }
  TOrlDbsDataBaseH2& h2() { return dynamic_cast<TOrlDbsDataBaseH2&>(*dbs_.GetDriver()); }

  const QString padding_ = QString(300, u'p');
};

// A streamed read (as the export's) goes on across many blocks while other statements run on the
// same connection between its rows: BLOBs read by key and counts. Each row comes once, in order,
// with its BLOB read in the block.
TEST_P(H2ReadAheadTest, AStreamedReadCrossesBlocksWhileBlobsAreReadByKeyAndRowsCounted) {
  constexpr int kRows = 30000;
  fill(kRows);
  constexpr int kBlobEvery = 1009;
  for (int n = 0; n < kRows; n += kBlobEvery) writeBlob(key(n), blobOf(n));

  DbQuery* query = dbs_.CreateAbfrageRangeStream(kTable, {QStringLiteral("R_NR")}, {QString()}, {},
                                                 {QStringLiteral("R_NR")}, 0);
  TOrlRecord record;
  int n = 0;
  int lookUps = 0;
  bool readAhead = false;
  for (; !dbs_.QueryEof(query); ++n, dbs_.QueryNext(query)) {
    dbs_.QueryReadRecord(query, record);
    ASSERT_EQ(record.FieldByName(QStringLiteral("R_NR"))->Value(), key(n));
    ASSERT_EQ(record.FieldByName(QStringLiteral("R_LONG"))->Value(), padding_ + QString::number(n));
    readAhead = readAhead || OpenReadAheads() != 0;
    if (n % 2500 != 1234) continue;
    // In the middle of a block, with the next one on its way.
    const int other = (n / kBlobEvery) * kBlobEvery;
    QBuffer blob;
    blob.open(QIODevice::ReadWrite);
    EXPECT_EQ(dbs_.ReadBlobToStream(kTable, {QStringLiteral("R_NR")}, {key(other)}, QStringLiteral("R_DATA"), blob, 0),
              !blobOf(other).isEmpty())
        << n;
    EXPECT_EQ(blob.data(), blobOf(other)) << n;
    EXPECT_EQ(dbs_.CountTableRecords(kTable), kRows);
    ++lookUps;
  }
  dbs_.FreeQuery(query);
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(lookUps, 12);
  EXPECT_EQ(readAhead, GetParam().readAhead);
  EXPECT_EQ(OpenReadAheads(), 0);
}

// An error of the engine in the middle of a result (here a division by zero in its 3,000th row,
// computed as the row is read) reaches the reader as the engine's SQLException, with its message
// and code, when it comes to the block that holds the row: read ahead or not, the same rows before
// it are read, and nothing is left running or open.
class H2ReadAheadErrorTest : public H2ReadAheadTest {};

TEST_P(H2ReadAheadErrorTest, AnErrorInABlockReachesTheReaderWithTheEnginesMessageAtThatBlock) {
  dbs_.BeginTransaction();
  // A write through the driver takes its write access.
  TOrlRecords open;
  open.Add(row(kFields, {"OPEN", "0", "", "", ""}));
  dbs_.InsertRecords(kTable, open, nullptr, QString());
  h2().GetConnection().ExecuteSQL(QStringLiteral("create table DIV (ID int primary key, D int)"));
  h2().GetConnection().ExecuteSQL(QStringLiteral("insert into DIV select x, x - 3000 from system_range(1, 20000)"));
  dbs_.Commit();
  struct Outcome {
    int read = 0;
    QString message;
    int code = 0;
    bool readAhead = false;
  };
  const auto readUntilError = [&](bool ahead) {
    SetReadAheadEnabled(ahead);
    // The connection after the write, which reopened it.
    TJDBCConnection& connection = h2().GetConnection();
    const int resultsBefore = OpenJdbcResultSets();
    Outcome outcome;
    {
      auto statement = connection.PrepareForwardStatement(QStringLiteral("select ID, 100 / D from DIV order by ID"));
      auto result = statement->ExecuteLazyQuery(connection);
      result->UseRowBlocks();
      EXPECT_TRUE(result->ReadsRowBlocks());
      try {
        for (; !result->IsEof(); result->Next()) {
          if (result->GetInt(0) != outcome.read + 1) break;
          ++outcome.read;
          outcome.readAhead = outcome.readAhead || OpenReadAheads() != 0;
        }
      } catch (const EVQJNIException& e) {
        outcome.message = e.Message();
        outcome.code = e.ErrorCode();
      }
      EXPECT_EQ(OpenReadAheads(), 0) << ahead;
    }
    EXPECT_EQ(OpenJdbcResultSets(), resultsBefore) << ahead;
    return outcome;
  };
  const Outcome whenNeeded = readUntilError(false);
  const Outcome ahead = readUntilError(true);
  EXPECT_FALSE(whenNeeded.readAhead);
  EXPECT_TRUE(ahead.readAhead);
  EXPECT_TRUE(ahead.message.contains(QStringLiteral("Division by zero"))) << ahead.message.toStdString();
  EXPECT_EQ(ahead.code, 22012);
  EXPECT_EQ(ahead.message, whenNeeded.message);
  EXPECT_EQ(ahead.read, whenNeeded.read);
  // Up to the block before the row; the blocks grow to thousands of rows by then.
  EXPECT_GT(ahead.read, 1000);
  EXPECT_LT(ahead.read, 3000);
  // The connection serves on.
  EXPECT_EQ(dbs_.CountTableRecords(kTable), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, H2ReadAheadErrorTest, ::testing::Values(BridgePath{"BothWays", true, 0}),
                         [](const ::testing::TestParamInfo<BridgePath>& path) { return path.param.name; });

// A query freed while its next block is being read ahead stops that read and waits for it before
// the block's memory and the result go: nothing stays running or open, and the connection serves
// on. So for the streamed results and for those that scroll.
TEST_P(H2ReadAheadTest, AQueryFreedWhileItsNextBlockIsReadLeavesNothingRunningOrOpen) {
  constexpr int kRows = 20000;
  fill(kRows);
  const std::pair<const char*, std::function<DbQuery*()>> cases[] = {
      {"streamed", [&] { return dbs_.CreateAbfrageRangeStream(kTable, {"R_NR"}, {QString()}, {}, {"R_NR"}, 0); }},
      {"scrolling", [&] { return dbs_.CreateAbfrageAll(kTable, {QStringLiteral("R_NR")}, 0); }},
  };
  for (const auto& [what, open] : cases) {
    const int resultsBefore = OpenJdbcResultSets();
    DbQuery* query = open();
    TOrlRecord record;
    // Into the third block (512 rows), while the fourth (2,048) is read ahead.
    for (int n = 0; n < 200; ++n, dbs_.QueryNext(query)) dbs_.QueryReadRecord(query, record);
    EXPECT_EQ(record.FieldByName(QStringLiteral("R_NR"))->Value(), key(199)) << what;
    EXPECT_EQ(OpenReadAheads(), GetParam().readAhead ? 1 : 0) << what;
    dbs_.FreeQuery(query);
    EXPECT_EQ(OpenReadAheads(), 0) << what;
    EXPECT_EQ(OpenJdbcResultSets(), resultsBefore) << what;
    EXPECT_EQ(dbs_.CountTableRecords(kTable), kRows) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, H2ReadAheadTest,
                         ::testing::Values(BridgePath{"ReadAhead", true, 0, true},
                                           BridgePath{"WhenNeeded", true, 0, false}),
                         [](const ::testing::TestParamInfo<BridgePath>& path) { return path.param.name; });

// Batches written behind: each runs on the class's thread after its call has returned, and a
// commit asked for meanwhile runs after it there. A batch that fails reports it, as a failure of
// its own kind, when the writes are collected; nothing queued after it runs, neither the commit
// nor the batches behind it.
class H2WriteBehindTest : public H2ReadAheadTest {
 protected:
  TOrlRecords& batch(const QString& prefix, int count, const QString& duplicate = {}) {
    auto& records = *batches_.emplace_back(std::make_unique<TOrlRecords>());
    for (int n = 0; n < count; ++n)
      records.Add(row(kFields, {prefix + QString::number(n).rightJustified(2, u'0'), QString::number(n), {}, {}, {}}));
    if (!duplicate.isEmpty()) records.Add(row(kFields, {duplicate, "-1", "twice", {}, {}}));
    return records;
  }
  // The keys of RB in order.
  QStringList keys() {
    QStringList result;
    for (const QString& line : rows()) result << line.section(u'|', 0, 0);
    return result;
  }
  static QStringList keyRange(const QString& prefix, int count) {
    QStringList result;
    for (int n = 0; n < count; ++n) result << prefix + QString::number(n).rightJustified(2, u'0');
    return result;
  }

  std::vector<std::unique_ptr<TOrlRecords>> batches_;
};

TEST_P(H2WriteBehindTest, AFailedBatchIsReportedWhenTheWritesAreCollectedAndNothingAfterItRuns) {
  ASSERT_TRUE(WriteBehindAvailable());
  TOrlDbsDataBase& driver = *dbs_.GetDriver();
  driver.SetWritesBehind(true);
  dbs_.BeginTransaction();
  dbs_.InsertRecords(kTable, batch("B", 50), nullptr, QString());
  EXPECT_TRUE(driver.WritesBehindPending());
  // Runs after the batch, which succeeds.
  driver.CommitWorkSoFar();
  // A single row waits for the batch and is written at once.
  dbs_.InsertRecord(kTable, *row(kFields, {"S1", "1", {}, {}, {}}), nullptr, QString());
  EXPECT_FALSE(driver.WritesBehindPending());

  // B07 once more: the batch fails on its way, after its call has returned.
  EXPECT_NO_THROW(dbs_.InsertRecords(kTable, batch("C", 30, "B07"), nullptr, QString()));
  EXPECT_TRUE(driver.WritesBehindPending());
  // Would make S1 lasting; it must not run after the failed batch.
  driver.CommitWorkSoFar();
  // Queued behind the failed batch; the failure comes when the writes are collected.
  EXPECT_NO_THROW(dbs_.InsertRecords(kTable, batch("D", 20), nullptr, QString()));
  EXPECT_TRUE(driver.WritesBehindPending());
  QString message;
  bool commitFailed = true;
  try {
    driver.FinishWritesBehind();
    ADD_FAILURE() << "the failed batch was not reported";
  } catch (const EOrlDbsWriteBehindFailed& e) {
    message = e.Message();
    commitFailed = e.CommitFailed();
    EXPECT_EQ(e.DriverName(), QStringLiteral("H2Database"));
  }
  EXPECT_FALSE(commitFailed);
  EXPECT_TRUE(message.contains(QStringLiteral("B07"))) << message.toStdString();
  // Neither the rows of the failed batch nor those of the one queued behind it are written.
  EXPECT_FALSE(driver.WritesBehindPending());
  EXPECT_EQ(dbs_.CountTableRecords(kTable), 51);
  dbs_.Rollback();
  driver.SetWritesBehind(false);
  // What the first commit made lasting stays; S1 goes with the rollback.
  EXPECT_EQ(keys(), keyRange("B", 50));
}

// A batch written behind that fails fails the commit after it, which ends the transaction as a
// failed commit does: nothing of it is in, and the next transaction's writes last.
TEST_P(H2WriteBehindTest, AFailedBatchFailsTheCommitAndTheNextTransactionLasts) {
  TOrlDbsDataBase& driver = *dbs_.GetDriver();
  driver.SetWritesBehind(true);
  dbs_.BeginTransaction();
  dbs_.InsertRecords(kTable, batch("A", 10), nullptr, QString());
  dbs_.Commit();
  dbs_.BeginTransaction();
  dbs_.InsertRecords(kTable, batch("C", 30, "A03"), nullptr, QString());
  EXPECT_TRUE(driver.WritesBehindPending());
  try {
    dbs_.Commit();
    ADD_FAILURE() << "the commit after the failed batch succeeded";
  } catch (const EOrlDbsWriteBehindFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("A03"))) << e.Message().toStdString();
  }
  // What a caller does after a failed commit.
  dbs_.Rollback();
  EXPECT_FALSE(driver.InTransaction());
  driver.SetWritesBehind(false);

  dbs_.BeginTransaction();
  dbs_.InsertRecord(kTable, *row(kFields, {"S1", "1", {}, {}, {}}), nullptr, QString());
  dbs_.Commit();
  dbs_.SetActive(false);
  dbs_.SetActive(true);
  EXPECT_EQ(keys(), keyRange("A", 10) + QStringList{QStringLiteral("S1")});
}

// Other calls into the VM wait for the write behind: a count sees every row of a large insert at
// once, and the engine is never used by two threads.
TEST_P(H2WriteBehindTest, AnotherCallWaitsForTheWriteBehind) {
  constexpr int kRows = 20000;
  TOrlDbsDataBase& driver = *dbs_.GetDriver();
  driver.SetWritesBehind(true);
  TOrlRecords records;
  for (int n = 0; n < kRows; ++n)
    records.Add(row(kFields, {key(n), QString::number(n), {}, padding_ + QString::number(n), {}}));
  dbs_.BeginTransaction();
  dbs_.InsertRecords(kTable, records, nullptr, QString());
  EXPECT_TRUE(driver.WritesBehindPending());
  EXPECT_EQ(dbs_.CountTableRecords(kTable), kRows);
  EXPECT_NO_THROW(driver.FinishWritesBehind());
  dbs_.Commit();
  driver.SetWritesBehind(false);
  EXPECT_EQ(rows().size(), kRows);
}

// Where the blocks are off, a batch is written by its call, switched on or not: its failure comes
// at once, as the engine's.
TEST_P(H2WriteBehindTest, WithoutTheBlockClassABatchFailsAtOnce) {
  SetRowBlocksEnabled(false);
  TOrlDbsDataBase& driver = *dbs_.GetDriver();
  driver.SetWritesBehind(true);
  dbs_.InsertRecords(kTable, batch("B", 5), nullptr, QString());
  dbs_.BeginTransaction();
  EXPECT_THROW(dbs_.InsertRecords(kTable, batch("C", 5, "B01"), nullptr, QString()), EVQJNIException);
  EXPECT_FALSE(driver.WritesBehindPending());
  dbs_.Rollback();
  driver.SetWritesBehind(false);
  EXPECT_EQ(keys(), keyRange("B", 5));
}

INSTANTIATE_TEST_SUITE_P(Paths, H2WriteBehindTest, ::testing::Values(BridgePath{"Blocks", true, 0}),
                         [](const ::testing::TestParamInfo<BridgePath>& path) { return path.param.name; });

}  // namespace
}  // namespace testsupport
