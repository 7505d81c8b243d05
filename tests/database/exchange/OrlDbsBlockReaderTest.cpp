/*
 * Tests that a block reader walks a table in blocks ordered by its unique key, opening one query
 * per block. The cases cover a restart row deleted meanwhile, tiny block sizes, block sizes taken
 * from the table's fields, tables with no usable unique index, missing tables, and a server that
 * lacks the described index. Before each test the fixture creates the four tables of kShapes, and
 * readAll gathers the A_NR of each row ReadNext delivers until it returns false. A second group
 * checks that CompareKeyTexts orders text keys as the database does, or answers kKeyOrderUnknown.
 */
#include "database/exchange/OrlDbsBlockReader.h"

#include "config/model/ORLDataBaseDescription.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ExchangeTest;

// Two long text fields, a table without unique index and one with a BLOB.
const QByteArray kShapes =
    "<TABLES>"
    "<ART><Felder><A_NR><Size>i12</Size></A_NR><A_MENGE><Typ>i4</Typ></A_MENGE><A_TEXT><Size>i200</Size></A_TEXT>"
    "</Felder><UserIndexe><Key><Fields>lsA_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></ART>"
    "<MEMO><Felder><M_ID><Size>i10</Size></M_ID><M_A><Typ>i1</Typ></M_A><M_B><Typ>i1</Typ></M_B></Felder>"
    "<UserIndexe><Key><Fields>lsM_ID</Fields><Unique>bTrue</Unique></Key></UserIndexe></MEMO>"
    "<LOOSE><Felder><L_A><Size>i10</Size></L_A></Felder>"
    "<UserIndexe><ByA><Fields>lsL_A</Fields></ByA></UserIndexe></LOOSE>"
    "<PIC><Felder><P_ID><Typ>i4</Typ></P_ID><P_DATA><Typ>i2</Typ></P_DATA></Felder>"
    "<UserIndexe><Key><Fields>lsP_ID</Fields><Unique>bTrue</Unique></Key></UserIndexe></PIC>"
    "</TABLES>";

class TOrlDbsBlockReaderTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dbs_.SetActive(false);
    createDatabase(kShapes);
  }
  // Used only on ART, whose rows carry A_NR; the list keeps the order in which ReadNext delivered
  // the rows.
  QStringList readAll(TOrlDbsBlockReader& reader) {
    QStringList keys;
    TOrlRecord row;
    while (reader.ReadNext(row)) keys << row.FieldByName(QStringLiteral("A_NR"))->Value();
    return keys;
  }
};

// The same walk over 45,000 rows in blocks of 20,000 runs on H2 (tests/database/exchange/h2).
TEST_F(TOrlDbsBlockReaderTest, ReadsEveryRowOnceInKeyOrderInThreeBlocks) {
  // The keys K00000 to K00449 are zero-padded, so their text order is their numeric order.
  fillArt(450);
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(200);
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  EXPECT_EQ(reader.BlockSize(), 200);
  EXPECT_FALSE(reader.WholeTable());
  const QStringList keys = readAll(reader);
  ASSERT_EQ(keys.size(), 450);
  for (int i = 0; i < keys.size(); ++i)
    ASSERT_EQ(keys.at(i), QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0'))) << "row " << i;
  // 450 rows in blocks of 200 come as 200, 200 and 50, which makes three queries; WholeTable is
  // false because the server has the unique index.
  EXPECT_EQ(reader.QueriesOpened(), 3);
}

// A driver that cannot read a table in the order it keeps it leaves the key ranges as they are.
TEST_F(TOrlDbsBlockReaderTest, TableOrderWhereTheDriverHasNoneReadsKeyRanges) {
  fillArt(450);
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(200);
  // Asking for table order is only a request: this driver cannot give it, so InTableOrder stays
  // false and the three key-range queries stay as they are.
  reader.TableOrder = true;
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  EXPECT_FALSE(reader.InTableOrder());
  EXPECT_EQ(readAll(reader).size(), 450);
  EXPECT_FALSE(reader.OrderBroken());
  EXPECT_EQ(reader.QueriesOpened(), 3);
}

// The row at which a block stops is deleted by another writer before it is delivered, while
// the block's query still holds it; the rows after it still come, each once.
TEST_F(TOrlDbsBlockReaderTest, RestartRowGoneMeanwhileLosesNoOtherRow) {
  fillArt(450);
  bool deleted = false;
  // K00199 is the 200th row, the last of the first block and so the row the second block restarts
  // from; it is deleted once, the first time a query fetches it.
  dbs_.SetOnFilterRecord([&](IOrlDbsNat* sender, const QString&, DbQuery* query, bool&) {
    QString key;
    sender->GetFieldValueByName(query, QStringLiteral("A_NR"), key);
    if (key != u"K00199" || deleted) return;
    deleted = true;
    sender->DeleteRecords(QStringLiteral("ART"), {QStringLiteral("A_NR")}, {key});
  });
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(200);
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  QStringList expected;
  for (int i = 0; i < 450; ++i)
    if (i != 199) expected << QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0'));
  EXPECT_EQ(readAll(reader), expected);
  EXPECT_TRUE(deleted);
}

TEST_F(TOrlDbsBlockReaderTest, SmallBlocksAcrossTheRestartRowKeepEveryRowOnce) {
  fillArt(11);
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(1);
  // A block size of 1 is raised to a base of 2, so 11 rows come in blocks of 2, 2, 2, 2, 2 and 1,
  // which makes six queries.
  EXPECT_EQ(reader.BaseBlockSize(), 2);
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  const QStringList keys = readAll(reader);
  QStringList expected;
  for (int i = 0; i < 11; ++i) expected << QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0'));
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(reader.QueriesOpened(), 6);
}

TEST_F(TOrlDbsBlockReaderTest, BlockSizeFollowsTheTablesFields) {
  TOrlDbsBlockReader reader;
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("MEMO")));
  // The block size depends on the table's fields: MEMO, with its two long text fields, gets 6666,
  // and PIC, with its BLOB field P_DATA, gets 100.
  EXPECT_EQ(reader.BlockSize(), 6666);
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("PIC")));
  EXPECT_EQ(reader.BlockSize(), 100);
  EXPECT_EQ(reader.KeyFields(), QStringList{QStringLiteral("P_ID")});
  reader.SizePerTable = false;
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("PIC")));
  // With SizePerTable off, PIC gets the plain 20000 whatever its fields.
  EXPECT_EQ(reader.BlockSize(), 20000);
}

TEST_F(TOrlDbsBlockReaderTest, TableWithoutUniqueIndexOrMatchingFieldsIsRefused) {
  TOrlDbsBlockReader reader;
  try {
    // LOOSE has only a non-unique index, so Open throws instead of returning false.
    reader.Open(dbs_, QStringLiteral("LOOSE"));
    FAIL() << "no error";
  } catch (const VQException& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Kein passender Index gefunden!"));
  }
  // A_TEXT is not the unique key, so OpenEx refuses it; a_nr in lower case still matches A_NR, so
  // the field names are compared without regard to case.
  EXPECT_THROW(reader.OpenEx(dbs_, QStringLiteral("ART"), {QStringLiteral("A_TEXT")}), VQException);
  EXPECT_TRUE(reader.OpenEx(dbs_, QStringLiteral("ART"), {QStringLiteral("a_nr")}));
}

TEST_F(TOrlDbsBlockReaderTest, MissingTableOpensNothing) {
  TOrlDbsBlockReader reader;
  // A missing table is reported by a false return, not an exception, and the reader left unopened
  // delivers no row.
  EXPECT_FALSE(reader.Open(dbs_, QStringLiteral("NOSUCH")));
  TOrlRecord row;
  EXPECT_FALSE(reader.ReadNext(row));
}

TEST_F(TOrlDbsBlockReaderTest, MissingServerIndexReadsTheWholeTableInOneQuery) {
  fillArt(250);
  // The table recreated without its index: the server no longer has what the description asks.
  TOrlDataBaseTable bare;
  bare.Assign(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")));
  bare.ClearUserIndexes();
  bare.ClearIndexes();
  // ART is recreated with neither user nor server indexes while the description still names its
  // unique key.
  dbs_.CreateTableEx(bare, nullptr, false, nullptr, QString(), 0);
  fillArt(250);
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(20);
  ASSERT_TRUE(reader.Open(dbs_, QStringLiteral("ART")));
  EXPECT_TRUE(reader.WholeTable());
  EXPECT_EQ(readAll(reader).size(), 250);
  // Without the index, the block size of 20 is ignored: all 250 rows come from one query, where
  // blocks of 20 would have taken 13.
  EXPECT_EQ(reader.QueriesOpened(), 1);
}

}  // namespace

namespace {

// The comparison that lets a reader trust rows read in table order: it may only say "above" where
// the database's own order says so.
TEST(KeyTextOrderTest, ComparesAsTheDatabaseOrdersItsTextKeys) {
  struct Case {
    const char* name;
    DbKeyOrder order;
    std::u16string_view a;
    std::u16string_view b;
    int expected;
  };
  // Text order compares UTF-16 units: "10" is below "9" because '1' is below '9', and 'B' (0x42)
  // is below 'a' (0x61). U+1F600 is stored as the surrogate pair D83D DE00, and D83D is below
  // FF01. Ignoring case folds to lower case: '_' (0x5F) is below 'b' (0x62), so "A_" comes before
  // "AB". Units outside ASCII that differ, or the Kelvin sign against 'k', give kKeyOrderUnknown.
  const Case cases[] = {
      {"equal", DbKeyOrder::Text, u"K1", u"K1", 0},
      {"prefix first", DbKeyOrder::Text, u"K", u"K1", -1},
      {"digits as texts", DbKeyOrder::Text, u"10", u"9", -1},
      {"upper case before lower case", DbKeyOrder::Text, u"B", u"a", -1},
      {"by UTF-16 unit: a surrogate before U+FF01", DbKeyOrder::Text, u"K\U0001F600", u"K\uFF01", -1},
      {"Latin-1 above ASCII", DbKeyOrder::Text, u"\u00E4", u"z", 1},
      {"ignoring case: equal", DbKeyOrder::TextIgnoreCase, u"Abc", u"aBC", 0},
      {"ignoring case: a before B", DbKeyOrder::TextIgnoreCase, u"a", u"B", -1},
      {"ignoring case: underscore before letters", DbKeyOrder::TextIgnoreCase, u"A_", u"AB", -1},
      {"ignoring case: prefix first", DbKeyOrder::TextIgnoreCase, u"ab", u"ABC", -1},
      {"ignoring case: the same non-ASCII unit", DbKeyOrder::TextIgnoreCase, u"\u00E4x", u"\u00E4Y", -1},
      {"ignoring case: differing outside ASCII", DbKeyOrder::TextIgnoreCase, u"\u00E4a", u"\u00C4b", kKeyOrderUnknown},
      {"ignoring case: Kelvin sign against k", DbKeyOrder::TextIgnoreCase, u"\u212A", u"k", kKeyOrderUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareKeyTexts(c.order, c.a, c.b), c.expected) << c.name;
    // Swapping the arguments must negate a known result, while unknown stays unknown in both
    // directions.
    const int mirrored = c.expected == kKeyOrderUnknown ? kKeyOrderUnknown : -c.expected;
    EXPECT_EQ(CompareKeyTexts(c.order, c.b, c.a), mirrored) << c.name << " (mirrored)";
  }
}

}  // namespace
