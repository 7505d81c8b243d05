/*
 * Runs one parameterized gtest suite against whichever database driver an instance names. SetUp
 * starts that driver's server and builds a configuration whose DATABASE holds the driver type, its
 * settings and the CPARTS description. It then activates the TOrlDbsExe facade and creates the
 * table. Each test talks either to the facade (dbs_) or straight to the driver it holds: it fills
 * rows through insert and reads queries back through rowsOf, which flattens each row to
 * "key1|key2|key3|text" and frees the query. TearDown closes the facade before the base fixture
 * ends.
 */
#include "tests/database/drivers/contract/DbsDriverContract.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlSqlSelect.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/core/DbsTestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <algorithm>

namespace testsupport {

namespace {

// CPARTS as the configuration describes tables. CreatesTheTableWithItsColumnsAndIndexes reads
// these entries back as P_KEY1 a string of 10, P_TEXT a string of 20, P_FLAG a Boolean, P_MEMO a
// memo and P_PIC a BLOB. The unique Key index over the three key fields is what makes a duplicate
// insert fail in ErrorsNameTheDriverAndTheServersCode.
const QByteArray kContractTables =
    "<TABLES><CPARTS><Felder>"
    "<P_KEY1><Size>i10</Size></P_KEY1><P_KEY2><Size>i10</Size></P_KEY2><P_KEY3><Size>i10</Size></P_KEY3>"
    "<P_TEXT><Size>i20</Size></P_TEXT><P_FLAG><Typ>i3</Typ></P_FLAG><P_MEMO><Typ>i1</Typ></P_MEMO>"
    "<P_PIC><Typ>i2</Typ></P_PIC>"
    "</Felder><UserIndexe>"
    "<Key><Fields>lsP_KEY1|sP_KEY2|sP_KEY3</Fields><Unique>bTrue</Unique></Key>"
    "<ByText><Fields>lsP_TEXT</Fields></ByText>"
    "</UserIndexe></CPARTS></TABLES>";

const QString kTable = QStringLiteral("CPARTS");
// The order matters in three places: it is the column order rowsOf prints, the three values insert
// sets, and the sort order the tests pass to CreateAbfrageAll.
const QStringList kKeys{QStringLiteral("P_KEY1"), QStringLiteral("P_KEY2"), QStringLiteral("P_KEY3")};

// Takes a copy and sorts it, so results of pattern queries, whose row order the tests do not fix,
// can be compared as sets.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

}  // namespace

void DbsDriverContract::SetUp() {
  ConfigObjectTest::SetUp();
  const DbsDriverUnderTest& under = GetParam();
  // The server starts before the settings are taken, because settingsAfterStart may need a port
  // known only once the server runs; server_ keeps it alive for the whole test.
  server_ = under.startServer();
  const QByteArray type = under.typeName.toUtf8();
  const QByteArray settings = under.settingsAfterStart ? under.settingsAfterStart() : under.settings;
  // The type name serves twice: as the TYP value and as the element that wraps the driver's own
  // settings.
  open("<DATABASE><TYP>s" + type + "</TYP><" + type + ">" + settings + "</" + type + ">" + kContractTables +
       "</DATABASE>");
  // The configuration must be set before SetActive, which opens the connection.
  dbs_.SetConfig(&config_);
  dbs_.SetActive(true);
  ASSERT_TRUE(dbs_.GetActive());
  // Created with an empty prefix, so the table is CPARTS itself; the prefixed-copy tests pass
  // "TMP_" here instead.
  dbs_.CreateTableEx(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr, QString(), 0);
}

void DbsDriverContract::TearDown() {
  // The facade is closed before the base fixture's TearDown, since dbs_ was given a pointer to
  // config_.
  dbs_.SetActive(false);
  ConfigObjectTest::TearDown();
}

// Only the three keys and P_TEXT are set; P_FLAG, P_MEMO and P_PIC stay unset. The row goes
// straight to the driver with no table prefix, and a repeated key set throws VQDBException.
void DbsDriverContract::insert(const QString& key1, const QString& key2, const QString& key3, const QString& text) {
  TOrlRecord record;
  record.SetValue(kKeys.at(0), key1);
  record.SetValue(kKeys.at(1), key2);
  record.SetValue(kKeys.at(2), key3);
  record.SetValue(QStringLiteral("P_TEXT"), text);
  driver().InsertRecord(kTable, record, QString());
}

QStringList DbsDriverContract::rowsOf(DbQuery* query) {
  QStringList rows;
  // Reads the current row first and then advances, so an empty query yields an empty list.
  while (!driver().QueryEof(query)) {
    TOrlRecord record;
    driver().QueryReadRecord(query, record);
    QStringList values;
    for (const QString& name : kKeys + QStringList{QStringLiteral("P_TEXT")}) {
      const TOrlField* field = record.FieldByName(name);
      values << (field != nullptr ? field->Value() : QStringLiteral("<none>"));
    }
    rows << values.join(u'|');
    driver().QueryNext(query);
  }
  // The query is freed here, so a caller must pass a fresh query and must not use it afterwards.
  driver().FreeQuery(query);
  return rows;
}

TEST_P(DbsDriverContract, ConnectsAndDisconnectsThroughTheFacade) {
  EXPECT_TRUE(driver().IsConnected());
  // Asking for the state the driver is in changes nothing.
  QString user;
  QString password;
  // Asks for the state the driver already has (true while connected), which must leave it
  // connected.
  driver().SetConnected(true, user, password, false, true, false);
  EXPECT_TRUE(driver().IsConnected());

  dbs_.SetActive(false);
  EXPECT_FALSE(dbs_.GetActive());
  dbs_.SetActive(true);
  EXPECT_TRUE(dbs_.GetActive());

  // A second facade over the same configuration connects on its own and must still count as the
  // same database.
  TOrlDbsExe second;
  second.SetConfig(&config_);
  second.SetActive(true);
  EXPECT_TRUE(dbs_.IsSameDatabase(&second));
  second.SetActive(false);
}

TEST_P(DbsDriverContract, CreatesTheTableWithItsColumnsAndIndexes) {
  EXPECT_TRUE(driver().TableExists(kTable));
  EXPECT_FALSE(driver().TableExists(QStringLiteral("MISSING")));

  QStringList indexes;
  ASSERT_TRUE(driver().GetIndexFields(kTable, indexes));
  // Uppercased because a driver may report column names in either case; each index is expected as
  // its fields joined by commas.
  for (QString& index : indexes) index = index.toUpper();
  EXPECT_TRUE(indexes.contains(QStringLiteral("P_KEY1,P_KEY2,P_KEY3"))) << indexes.join(u';').toStdString();
  EXPECT_TRUE(indexes.contains(QStringLiteral("P_TEXT"))) << indexes.join(u';').toStdString();

  struct Row {
    const char* field;
    quint8 dataType;
    qint32 length;  // -1: any
  };
  const Row rows[] = {
      {"P_KEY1", dtString, 10}, {"P_TEXT", dtString, 20}, {"P_FLAG", dtBoolean, 1},
      {"P_MEMO", dtMemo, -1},   {"P_PIC", dtBlob, -1},
  };
  for (const Row& row : rows) {
    // The sentinels 99 and -2 make sure a check cannot pass on values the call never wrote.
    quint8 dataType = 99;
    qint32 length = -2;
    quint8 caseFlag = 0;
    ASSERT_TRUE(driver().GetFieldInfo(kTable, S(row.field), dataType, length, caseFlag, true)) << row.field;
    EXPECT_EQ(dataType, row.dataType) << row.field;
    // Memo and BLOB lengths differ between drivers, so -1 skips their length check.
    if (row.length >= 0) {
      EXPECT_EQ(length, row.length) << row.field;
    }
  }
  quint8 dataType = 99;
  qint32 length = -2;
  // Starting at 7 shows that a failed lookup leaves caseFlag untouched.
  quint8 caseFlag = 7;
  EXPECT_FALSE(driver().GetFieldInfo(kTable, QStringLiteral("P_NONE"), dataType, length, caseFlag, true));
  EXPECT_EQ(caseFlag, 7);
}

TEST_P(DbsDriverContract, StoresTextInItsPersistStringType) {
  struct Row {
    TVQPersistStringType type;
    QString readBack;
  };
  // With pstString, the expected read-back keeps the first two characters and turns the last into
  // "?". The UTF-8 and wide types must return the text unchanged.
  const QString written = QStringLiteral("Ä€ \u04C4");
  const Row rows[] = {{pstString, QStringLiteral("Ä€ ?")},
                      {pstUTF8String, written},
                      {pstWideString, written}};
  insert(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), written);
  insert(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2"), QString());
  const QStringList read = rowsOf(driver().CreateAbfrageAll(kTable, kKeys, 0));
  for (const Row& row : rows) {
    // Only the expectation for the driver's own persist type is compared.
    if (row.type != driver().PersistStringType()) continue;
    EXPECT_EQ(read, QStringList({QStringLiteral("1|1|1|") + row.readBack, QStringLiteral("2|2|2|")}));
  }
}

TEST_P(DbsDriverContract, FindsRowsByKeyByPatternAndInOrder) {
  insert(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("zwei"));
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("eins"));
  insert(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("drei"));
  insert(QStringLiteral("AB"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("vier"));

  // An exact lookup ordered by P_KEY2 returns A|1 before A|2, although A|2 was inserted first. AB
  // is not matched, so the key is compared whole.
  EXPECT_EQ(rowsOf(driver().CreateAbfrage(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("A")},
                                          {QStringLiteral("P_KEY2")})),
            QStringList({QStringLiteral("A|1|x|eins"), QStringLiteral("A|2|x|zwei")}));
  // "*" matches any tail, so AB joins the two A rows.
  EXPECT_EQ(sorted(rowsOf(driver().CreateAbfrageLike(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("A*")}, 0))),
            sorted({QStringLiteral("A|1|x|eins"), QStringLiteral("A|2|x|zwei"), QStringLiteral("AB|1|x|vier")}));
  // "?" matches exactly one character, which gives A and B but not AB. Together with P_KEY2 = "1",
  // the result is A|1 and B|1.
  EXPECT_EQ(sorted(rowsOf(driver().CreateAbfrageLike(kTable, {QStringLiteral("P_KEY1"), QStringLiteral("P_KEY2")},
                                                     {QStringLiteral("?"), QStringLiteral("1")}, 0))),
            sorted({QStringLiteral("A|1|x|eins"), QStringLiteral("B|1|x|drei")}));
  // A limit of 2 in key order returns the first two rows, A|1|x and A|2|x, ahead of AB and B.
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, kKeys, 2)),
            QStringList({QStringLiteral("A|1|x|eins"), QStringLiteral("A|2|x|zwei")}));

  EXPECT_EQ(driver().CountByKey(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("A")}), 2);
  EXPECT_TRUE(driver().ExistsByKey(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("B")}));
  EXPECT_FALSE(driver().ExistsByKey(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("C")}));
  EXPECT_EQ(driver().CountTableRecords(kTable), 4);

  // An empty order list is accepted, and QueryRecordCount must give all 4 rows before any row is
  // read.
  DbQuery* all = driver().CreateAbfrageAll(kTable, {}, 0);
  EXPECT_EQ(driver().QueryRecordCount(all), 4);
  EXPECT_TRUE(driver().QueryIsActive(all));
  EXPECT_TRUE(driver().QueryFieldExists(all, QStringLiteral("P_TEXT")));
  EXPECT_FALSE(driver().QueryFieldExists(all, QStringLiteral("P_NONE")));
  // Compared uppercased, since a driver may report the table name in lower case.
  EXPECT_EQ(driver().QueryTableName(all).toUpper(), kTable);
  driver().FreeQuery(all);
}

TEST_P(DbsDriverContract, RangesFollowTheLexicographicOrderOfTheKey) {
  const QStringList values{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  QList<QStringList> keys;
  for (const QString& a : values)
    for (const QString& b : values)
      for (const QString& c : values) {
        keys << QStringList{a, b, c};
        // The loops insert all 27 keys from AAA to CCC in lexicographic order, so keys is already
        // sorted.
        insert(a, b, c, a + b + c);
      }
  // A fixed seed gives the same 150 trials on every run, so a failure can be repeated.
  QRandomGenerator random(7177);
  for (int trial = 0; trial < 150; ++trial) {
    // Each trial uses either the first two or all three key columns.
    const int n = 2 + int(random.bounded(2));
    const QStringList keyNames = kKeys.mid(0, n);
    const auto bound = [&]() -> QStringList {
      // One bound in five is empty on average, which leaves that side of the range open.
      if (random.bounded(5) == 0) return {};
      return keys.at(random.bounded(int(keys.size()))).mid(0, n);
    };
    const QStringList lower = bound();
    const QStringList upper = bound();
    QStringList expected;
    for (const QStringList& key : keys) {
      const QStringList part = key.mid(0, n);
      // Keeps the prefixes that lie inclusively between the bounds, in key order. For n=2, lower
      // {A,C} and upper {B,A}, A|C and B|A are kept three times each (once per P_KEY3 value),
      // while A|B falls below the range and B|B above it.
      if ((lower.isEmpty() || !std::lexicographical_compare(part.begin(), part.end(), lower.begin(), lower.end())) &&
          (upper.isEmpty() || !std::lexicographical_compare(upper.begin(), upper.end(), part.begin(), part.end())))
        expected << part.join(u'|');
    }
    QStringList selected;
    for (const QString& row : rowsOf(driver().CreateAbfrageRange(kTable, keyNames, lower, upper, keyNames, 0)))
      selected << row.section(u'|', 0, n - 1);
    ASSERT_EQ(selected, expected) << "from " << lower.join(u',').toStdString() << " to "
                                  << upper.join(u',').toStdString();
  }
  // From B,C,C upward with no upper bound and a limit of 2: BCC is the last B row, so CAA follows
  // it.
  EXPECT_EQ(rowsOf(driver().CreateAbfrageRange(kTable, kKeys, {QStringLiteral("B"), QStringLiteral("C"),
                                                               QStringLiteral("C")},
                                               {}, kKeys, 2)),
            QStringList({QStringLiteral("B|C|C|BCC"), QStringLiteral("C|A|A|CAA")}));
}

TEST_P(DbsDriverContract, UpdatesAndDeletesTheRowsOfAKey) {
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("eins"));
  insert(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("zwei"));
  insert(QStringLiteral("BC"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("drei"));
  TOrlRecord changed;
  changed.SetValue(QStringLiteral("P_TEXT"), QStringLiteral("neu"));
  driver().UpdateRecords(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("A")}, changed, 0);
  changed.SetValue(QStringLiteral("P_TEXT"), QStringLiteral("muster"));
  // With last argument 1 and "B*", the update must reach BC; the exact "A" update above left BC
  // untouched.
  driver().UpdateRecords(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("B*")}, changed, 1);
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, kKeys, 0)),
            QStringList({QStringLiteral("A|1|x|neu"), QStringLiteral("A|2|x|neu"), QStringLiteral("BC|1|x|muster")}));

  // Two key parts remove only A|1.
  driver().DeleteByKey(kTable, {QStringLiteral("P_KEY1"), QStringLiteral("P_KEY2")},
                       {QStringLiteral("A"), QStringLiteral("1")});
  // "?C" matches the two-character key BC, which leaves only A|2.
  driver().DeleteByKeyLike(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("?C")});
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, kKeys, 0)), QStringList{QStringLiteral("A|2|x|neu")});
  driver().DeleteAll(kTable);
  EXPECT_EQ(driver().CountTableRecords(kTable), 0);
}

// A BLOB is there only with content: a NULL one (never written, or written empty) reads as absent,
// so that an export writes neither a file nor an attribute for it.
TEST_P(DbsDriverContract, KeepsBlobsAsTheyWereWrittenAndANullOneIsAbsent) {
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QString());
  const QStringList key{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x")};
  const auto readBlob = [&] {
    QByteArray content;
    QBuffer stream(&content);
    stream.open(QIODevice::WriteOnly);
    DbQuery* query = driver().CreateAbfrage(kTable, kKeys, key, {});
    // QueryEof is checked first because ReadBlob needs a current row. ReadBlob's result tells
    // whether the BLOB exists, and the "<absent>" marker keeps that apart from an empty read.
    const bool present = !driver().QueryEof(query) && driver().ReadBlob(query, QStringLiteral("P_PIC"), stream);
    driver().FreeQuery(query);
    return present ? content : QByteArray("<absent>");
  };
  // The content is taken by value, so the buffer wraps an array the lambda owns.
  const auto writeBlob = [&](QByteArray content) {
    QBuffer stream(&content);
    stream.open(QIODevice::ReadOnly);
    driver().WriteBlob(kTable, kKeys, key, QStringLiteral("P_PIC"), stream, QString());
  };
  EXPECT_EQ(readBlob(), QByteArray("<absent>"));
  // The explicit size keeps the bytes after the embedded zero.
  const QByteArray picture("\x89PNG\0\x01\xFF data", 13);
  writeBlob(picture);
  EXPECT_EQ(readBlob(), picture);
  // Writing no bytes must make the BLOB absent again, not leave an empty one.
  writeBlob(QByteArray());
  EXPECT_EQ(readBlob(), QByteArray("<absent>"));
}

// A driver that has not read the table's columns yet (a fresh one, asked directly) must still
// leave a row's BLOB alone when it changes the row's text.
TEST_P(DbsDriverContract, AFreshDriverUpdatingTheTextKeepsTheBlobOfTheRow) {
  const QStringList key{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x")};
  const QByteArray picture("\x89PNG\0\x01\xFF bild", 13);
  insert(key.at(0), key.at(1), key.at(2), QStringLiteral("alt"));
  // The bytes are copied into a modifiable array because QBuffer takes a non-const pointer.
  QByteArray content = picture;
  QBuffer written(&content);
  written.open(QIODevice::ReadOnly);
  driver().WriteBlob(kTable, kKeys, key, QStringLiteral("P_PIC"), written, QString());
  // The facade makes a new driver for every connect.
  dbs_.SetActive(false);
  dbs_.SetActive(true);
  ASSERT_TRUE(dbs_.GetActive());

  TOrlRecord changed;
  changed.SetValue(QStringLiteral("P_TEXT"), QStringLiteral("neu"));
  // Only P_TEXT is in the record, and the BLOB written before the reconnect must survive the
  // update.
  driver().UpdateRecords(kTable, kKeys, key, changed, 0);

  // A QBuffer without an array of its own collects the bytes internally, and data() returns them.
  QBuffer read;
  read.open(QIODevice::ReadWrite);
  DbQuery* query = driver().CreateAbfrage(kTable, kKeys, key, {});
  ASSERT_FALSE(driver().QueryEof(query));
  EXPECT_TRUE(driver().ReadBlob(query, QStringLiteral("P_PIC"), read));
  driver().FreeQuery(query);
  EXPECT_EQ(read.data(), picture);
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, kKeys, 0)), QStringList{QStringLiteral("A|1|x|neu")});
}

// Many rows' BLOBs in one call: each row gets its own bytes, no bytes empty a BLOB that was there.
TEST_P(DbsDriverContract, WritesTheBlobsOfManyRowsInOneCall) {
  const QByteArray picture("\x89PNG\0\x01\xFF data", 13);
  std::vector<TBlobWrite> blobs;
  for (const char* key1 : {"A", "B", "C"}) {
    insert(QString::fromLatin1(key1), QStringLiteral("1"), QStringLiteral("x"), QString());
    blobs.push_back({{QString::fromLatin1(key1), QStringLiteral("1"), QStringLiteral("x")}, QByteArray()});
  }
  blobs[0].content = picture;
  blobs[1].content = "before";
  // B first gets "before" in a call of its own, so the later call, with B's content cleared,
  // checks that empty bytes remove an existing BLOB.
  dbs_.WriteBlobs(kTable, kKeys, QStringLiteral("P_PIC"), {blobs[1]}, QString());
  blobs[1].content.clear();
  // C's large content is written in the same call as A's small one.
  blobs[2].content = QByteArray(70000, 'z');
  dbs_.WriteBlobs(kTable, kKeys, QStringLiteral("P_PIC"), blobs, QString());
  for (const TBlobWrite& blob : blobs) {
    SCOPED_TRACE(blob.keyValues.first().toStdString());
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    const bool present = dbs_.ReadBlobToStream(kTable, kKeys, blob.keyValues, QStringLiteral("P_PIC"), stream, 0);
    // Presence must follow content: A and C are read back, B is absent.
    EXPECT_EQ(present, !blob.content.isEmpty());
    if (present) {
      EXPECT_EQ(stream.data(), blob.content);
    }
  }
}

// Rows marked deleted are left out of a read and do not count against its row limit.
TEST_P(DbsDriverContract, ARowLimitOfAPatternReadCountsOnlyTheRowsReturned) {
  insert(QStringLiteral("R1"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("eins"));
  insert(QStringLiteral("R2"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("zwei"));
  insert(QStringLiteral("R3"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("drei"));
  insert(QStringLiteral("R4"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("vier"));
  TOrlRecord deleted;
  // Setting T_STAMP to "DEL" is what marks R2 deleted, as the expectations below show.
  deleted.SetValue(QStringLiteral("T_STAMP"), QStringLiteral("DEL"));
  driver().UpdateRecords(kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("R2")}, deleted, 0);
  const auto keysRead = [&](qint32 limit) {
    TOrlRecords records;
    dbs_.ReadRecordsLike(records, kTable, {QStringLiteral("P_KEY1")}, {QStringLiteral("R*")}, limit);
    QStringList keys;
    for (int i = 0; i < records.Count(); ++i) keys << records.GetRecord(i)->FieldByName(kKeys.at(0))->Value();
    return sorted(keys);
  };
  EXPECT_EQ(keysRead(0), QStringList({QStringLiteral("R1"), QStringLiteral("R3"), QStringLiteral("R4")}));
  // Any two rows may come back, but R2 never does.
  const QStringList two = keysRead(2);
  EXPECT_EQ(two.size(), 2) << two.join(u',').toStdString();
  EXPECT_FALSE(two.contains(QStringLiteral("R2")));
  // A limit of 3 must still return all three live rows; this fails if R2 had taken one of the
  // three places.
  EXPECT_EQ(keysRead(3), QStringList({QStringLiteral("R1"), QStringLiteral("R3"), QStringLiteral("R4")}));
}

TEST_P(DbsDriverContract, RollbackUndoesTheTransaction) {
  driver().BeginTransaction();
  EXPECT_TRUE(driver().InTransaction());
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("undone"));
  driver().Rollback();
  EXPECT_FALSE(driver().InTransaction());
  // The inserted row is gone after Rollback; the second transaction shows that Commit keeps it.
  EXPECT_EQ(driver().CountTableRecords(kTable), 0);
  driver().BeginTransaction();
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("kept"));
  driver().Commit();
  EXPECT_EQ(driver().CountTableRecords(kTable), 1);
}

TEST_P(DbsDriverContract, ErrorsNameTheDriverAndTheServersCode) {
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("eins"));
  try {
    // The same three keys break the unique Key index, so this insert must throw.
    insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("twice"));
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const VQDBException& e) {
    EXPECT_EQ(e.DriverName(), GetParam().typeName);
    // The exception names the driver by its type name and carries a nonzero error code from the
    // server.
    EXPECT_NE(e.NativeError(), 0);
  }
  // Counting a missing table throws instead of returning 0.
  EXPECT_THROW(driver().CountTableRecords(QStringLiteral("MISSING")), VQDBException);
}

TEST_P(DbsDriverContract, ReplacesATableByItsPrefixedCopy) {
  insert(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("old"));
  dbs_.CreateTableEx(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr,
                     QStringLiteral("TMP_"), 0);
  TOrlRecord record;
  record.SetValue(QStringLiteral("P_KEY1"), QStringLiteral("B"));
  record.SetValue(QStringLiteral("P_TEXT"), QStringLiteral("new"));
  // Only P_KEY1 and P_TEXT are set, so P_KEY2 and P_KEY3 read back empty.
  driver().InsertRecord(QStringLiteral("TMP_CPARTS"), record, QStringLiteral("TMP_"));
  // The copy's rows take CPARTS's place and the copy's own name disappears, so the old row A|1|x
  // is gone.
  EXPECT_TRUE(driver().ReplaceTable(kTable, QStringLiteral("TMP_")));
  EXPECT_FALSE(driver().TableExists(QStringLiteral("TMP_CPARTS")));
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, {}, 0)), QStringList{QStringLiteral("B|||new")});
}

// The copy under a prefix takes its own BLOBs (an empty one too) and is dropped alone.
TEST_P(DbsDriverContract, APrefixedCopyTakesItsBlobsAndIsDroppedAlone) {
  const QString copy = QStringLiteral("TMP_CPARTS");
  const QStringList key{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("x")};
  // Every write names CPARTS, and the prefix picks the table that is actually written.
  const auto write = [&](const QString& prefix, QByteArray bytes) {
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    dbs_.WriteBlobFromStream(kTable, kKeys, key, QStringLiteral("P_PIC"), stream, nullptr, prefix);
  };
  // Reads by full table name with no prefix, so the copy is read as TMP_CPARTS.
  const auto blobOf = [&](const QString& table) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    dbs_.ReadBlobToStream(table, kKeys, key, QStringLiteral("P_PIC"), stream, 0);
    return stream.readAll();
  };
  insert(key.at(0), key.at(1), key.at(2), QStringLiteral("table"));
  write(QString(), "kept");
  dbs_.CreateTableEx(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr,
                     QStringLiteral("TMP_"), 0);
  TOrlRecord record;
  for (int i = 0; i < kKeys.size(); ++i) record.SetValue(kKeys.at(i), key.at(i));
  record.SetValue(QStringLiteral("P_TEXT"), QStringLiteral("copy"));
  dbs_.InsertRecord(copy, record, nullptr, QStringLiteral("TMP_"));
  write(QStringLiteral("TMP_"), "copied");
  EXPECT_EQ(blobOf(copy), QByteArray("copied"));
  // Empty bytes on the copy leave its BLOB empty, while CPARTS keeps "kept".
  write(QStringLiteral("TMP_"), QByteArray());
  EXPECT_EQ(blobOf(copy), QByteArray());
  EXPECT_EQ(blobOf(kTable), QByteArray("kept"));

  // Dropping with the prefix removes TMP_CPARTS only; CPARTS keeps its row and its BLOB.
  dbs_.DropTable(kTable, QStringLiteral("TMP_"));
  EXPECT_FALSE(dbs_.TableExists(copy));
  // Dropping a copy that is already gone must not throw.
  EXPECT_NO_THROW(dbs_.DropTable(kTable, QStringLiteral("TMP_")));
  EXPECT_EQ(rowsOf(driver().CreateAbfrageAll(kTable, {}, 0)), QStringList{QStringLiteral("A|1|x|table")});
  EXPECT_EQ(blobOf(kTable), QByteArray("kept"));
}

TEST_P(DbsDriverContract, SelectsTheRowsOfTheQueryModel) {
  insert(QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("klein"));
  insert(QStringLiteral("ABC"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("groß"));
  insert(QStringLiteral("xyz"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("andere"));
  const auto selected = [&](const QString& function, const QString& op, const QString& value) {
    TSqlSelect select;
    select.Joins.SetTableName(kTable);
    // The same function is applied to the column and to the value, so "upper" compares both sides
    // uppercased.
    select.Where.AddSimpleCondition(QString(), function, kTable, QStringLiteral("P_KEY1"), op, function, value);
    return sorted(rowsOf(driver().CreateAbfrageSql(driver().TypeName(), select, {})));
  };
  // Under upper, "abc" matches both abc and ABC but not xyz.
  EXPECT_EQ(selected(QStringLiteral("upper"), QStringLiteral("="), QStringLiteral("abc")),
            sorted({QStringLiteral("ABC|1|x|groß"), QStringLiteral("abc|1|x|klein")}));
  // With no function, like "x*" matches xyz alone.
  EXPECT_EQ(selected(QString(), QStringLiteral("like"), QStringLiteral("x*")),
            QStringList{QStringLiteral("xyz|1|x|andere")});
}

}  // namespace testsupport
