/*
 * Tests the TOrlDbsNat facade against the in-memory server. The fixture's openDatabase loads a
 * configuration with the ITEMS table, activates the facade and creates the table. The helpers
 * insert, rows and blob then go through the facade alone, so every check sees only what the facade
 * passed on or read back. The tests cover nested transactions, cutting values to column sizes,
 * time stamps, change events, the error texts of failed inserts, blobs, the read filter, argument
 * checks, the type factory, and login and events on connect.
 */
#include "database/core/OrlDbsNat.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/VQTypes.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/memory/MemoryDatabaseTest.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

using testsupport::MemoryDatabaseConfig;

// I_KEY and I_TEXT hold ten each, and I_KEY carries a unique index, which the duplicate-key tests
// rely on. The tests use I_MEMO as a column that is never cut and I_PIC as the blob column.
const QByteArray kTables =
    "<TABLES><ITEMS><Felder>"
    "<I_KEY><Size>i10</Size></I_KEY><I_TEXT><Size>i10</Size></I_TEXT><I_MEMO><Typ>i1</Typ></I_MEMO>"
    "<I_PIC><Typ>i2</Typ></I_PIC>"
    "</Felder><UserIndexe><Key><Fields>lsI_KEY</Fields><Unique>bTrue</Unique></Key></UserIndexe></ITEMS></TABLES>";
const QString kItems = QStringLiteral("ITEMS");
const QString kKey = QStringLiteral("I_KEY");
const QString kText = QStringLiteral("I_TEXT");

// Answers the login dialog with a scripted login and counts how often it was shown.
class ScriptedLogin final : public ILoginDialogService {
 public:
  // Always answers anna with pw, the login that the login tests make the server require.
  bool ServerLogin(const QString&, const QString&, const QString&, QString& user, QString& password) override {
    ++shown;
    user = QStringLiteral("anna");
    password = QStringLiteral("pw");
    return true;
  }
  bool AliasLogin(const QString&, const QString&, QString&, QString&) override { return false; }
  int shown = 0;
};

class TOrlDbsNatTest : public testsupport::ConfigObjectTest {
 protected:
  // The in-memory database with the settings, connected, with the table ITEMS.
  void openDatabase(const QByteArray& settings = {}) {
    // Reopens the configuration on each call, so a test can call it again with the settings of
    // each row.
    open(MemoryDatabaseConfig(settings, kTables));
    nat_.SetConfig(&config_);
    nat_.SetActive(true);
    ASSERT_TRUE(nat_.GetActive());
    nat_.CreateTable(*config_.GetDatabaseDescription()->FindTable(kItems), nullptr, false, nullptr);
  }

  // Returned on the heap because TOrlRecords::Add takes such a pointer.
  static std::unique_ptr<TOrlRecord> item(const QString& key, const QString& text) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(kKey, key);
    record->SetValue(kText, text);
    return record;
  }
  void insert(const QString& key, const QString& text, QStringList* messages = nullptr) {
    nat_.InsertRecord(kItems, *item(key, text), messages, QString());
  }
  // The stored rows as "key=text", ordered by key.
  QStringList rows() {
    QStringList result;
    DbQuery* query = nat_.CreateAbfrageAll(kItems, {kKey}, 0);
    while (!nat_.QueryEof(query)) {
      TOrlRecord record;
      nat_.QueryReadRecord(query, record);
      result << record.FieldByName(kKey)->Value() + u'=' + record.FieldByName(kText)->Value();
      nat_.QueryNext(query);
    }
    nat_.FreeQuery(query);
    return result;
  }
  QByteArray blob(const QString& key) {
    QByteArray content;
    QBuffer stream(&content);
    stream.open(QIODevice::WriteOnly);
    // Streams the I_PIC column of the keyed row into the buffer; a column left empty gives an
    // empty array.
    nat_.ReadBlobToStream(kItems, {kKey}, {key}, QStringLiteral("I_PIC"), stream, 0);
    return content;
  }

  // Declared before nat_, so it is destroyed after the facade.
  TMemoryDatabaseServer server_;
  TOrlDbsNat nat_;
};

TEST_F(TOrlDbsNatTest, OnlyTheOutermostTransactionReachesTheDriver) {
  struct Row {
    const char* name;
    const char* steps;  // B begin, C commit, R rollback, D disconnect, A connect
    int begun;
    int committed;
    int rolledBack;
    qint32 level;
  };
  // Traces: in BBRC the inner rollback only lowers the level to 1, and the outer commit then
  // commits once. In BBCR the inner commit only lowers the level, and the outer rollback reaches
  // the server. In BBD, disconnecting at level 2 commits once. In DBBA the server counts two
  // begins, and the level is still 2 after the connect.
  const Row rows[] = {
      {"two levels", "BBCC", 1, 1, 0, 0},
      {"commit at level 0", "C", 0, 0, 0, 0},
      {"inner rollback only counts", "BBRC", 1, 1, 0, 0},
      {"outer rollback", "BBCR", 1, 0, 1, 0},
      {"disconnect at level 2 commits once", "BBD", 1, 1, 0, 0},
      {"a connect restores the level", "DBBA", 2, 0, 0, 2},
  };
  openDatabase();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts connected, since BBD leaves the facade disconnected.
    nat_.SetActive(true);
    // The server's counters run on across rows, so each row checks differences.
    const TMemoryDatabaseServer::Counters before = server_.counters();
    for (const char step : std::string(row.steps)) {
      switch (step) {
        case 'B': nat_.BeginTransaction(); break;
        case 'C': nat_.Commit(); break;
        case 'R': nat_.Rollback(); break;
        case 'D': nat_.SetActive(false); break;
        default: nat_.SetActive(true); break;
      }
    }
    EXPECT_EQ(server_.counters().transactionsBegun - before.transactionsBegun, row.begun);
    EXPECT_EQ(server_.counters().commits - before.commits, row.committed);
    EXPECT_EQ(server_.counters().rollbacks - before.rollbacks, row.rolledBack);
    // The level is checked before the commits that bring it back to 0 for the next row.
    EXPECT_EQ(nat_.GetTransactionLevel(), row.level);
    while (nat_.GetTransactionLevel() > 0) nat_.Commit();
  }
}

TEST_F(TOrlDbsNatTest, ACommitTheDriverRefusesStillEndsTheLevel) {
  openDatabase();
  nat_.BeginTransaction();
  // Armed after the begin, so only the commit fails.
  server_.FailNext(QStringLiteral("Commit"), QStringLiteral("deadlock"));
  EXPECT_THROW(nat_.Commit(), VQDBException);
  // The level drops even though the commit threw, so the caller is not left inside a transaction
  // it cannot end.
  EXPECT_EQ(nat_.GetTransactionLevel(), 0);
}

TEST_F(TOrlDbsNatTest, ValuesAreCutToTheirColumnsWithoutSplittingACharacter) {
  struct Row {
    const char* name;
    const char* persistStringType;
    const char* field;
    QString value;
    bool keepStart;
    QString result;
  };
  // One character outside the Basic Multilingual Plane: two UTF-16 units or four UTF-8 bytes, so a
  // cut must keep all of it or none.
  const QString clef = QString::fromUcs4(U"\U0001D11E");
  // Traces: 123456789 plus the clef is 11 units, and a cut at 10 would split the pair, so 9
  // remain. Six ä are 12 UTF-8 bytes, and five fit in 10. Keeping the end of aääääää (13 bytes)
  // leaves five ä, because the a would make 11. 12345678 plus the clef is 12 bytes, so the clef
  // goes.
  const Row rows[] = {
      {"twelve into ten", "pstWideString", "I_TEXT", QStringLiteral("ABCDEFGHIJKL"), true, QStringLiteral("ABCDEFGHIJ")},
      {"twelve into ten from the end", "pstWideString", "I_TEXT", QStringLiteral("ABCDEFGHIJKL"), false,
       QStringLiteral("CDEFGHIJKL")},
      {"fits", "pstWideString", "I_TEXT", QStringLiteral("short"), true, QStringLiteral("short")},
      {"a pair across the cut", "pstWideString", "I_TEXT", QStringLiteral("123456789") + clef, true,
       QStringLiteral("123456789")},
      {"a pair across the cut from the end", "pstWideString", "I_TEXT", clef + QStringLiteral("123456789"), false,
       QStringLiteral("123456789")},
      {"UTF-8 bytes of an 8-bit table", "pstUTF8String", "I_TEXT", QStringLiteral("ääääää"), true,
       QStringLiteral("äääää")},
      {"UTF-8 bytes from the end", "pstUTF8String", "I_TEXT", QStringLiteral("aääääää"), false,
       QStringLiteral("äääää")},
      {"UTF-8 bytes of a pair", "pstUTF8String", "I_TEXT", QStringLiteral("12345678") + clef, true,
       QStringLiteral("12345678")},
      {"a memo is not cut", "pstWideString", "I_MEMO", QString(200, u'm'), true, QString(200, u'm')},
      {"an unknown column is not cut", "pstWideString", "I_NONE", QString(20, u'x'), true, QString(20, u'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row reopens with its own string storage, which decides whether the size counts UTF-16
    // units or UTF-8 bytes.
    openDatabase(QByteArray("<PersistStringType>s") + row.persistStringType + "</PersistStringType>");
    QString result;
    const bool fits = nat_.FitValueToField(row.value, kItems, S(row.field), row.keepStart, result);
    EXPECT_EQ(result, row.result);
    // Both checks report a fit exactly when the result equals the input, that is, when nothing was
    // cut.
    EXPECT_EQ(fits, row.value == row.result);
    EXPECT_EQ(nat_.ValueFitsField(row.value, kItems, S(row.field)), row.value == row.result);
    // Disconnects so that the next row's openDatabase starts from an inactive facade.
    nat_.SetActive(false);
  }
}

TEST_F(TOrlDbsNatTest, ACutValueIsStoredWithAMessageAndPatternsKeepTheirEnd) {
  openDatabase();
  QStringList messages;
  const auto held = item(QStringLiteral("1"), QStringLiteral("ABCDEFGHIJKL"));
  TOrlRecord& record = *held;
  // With a message list passed, the cut is reported; the row is stored with the first ten
  // characters.
  nat_.InsertRecord(kItems, record, &messages, QString());
  EXPECT_EQ(messages, QStringList{QStringLiteral("Das Feld ITEMS.I_TEXT kann nur Werte mit maximal 10 Zeichen aufnehmen, "
                                                 "der einzufügende Wert (\"ABCDEFGHIJKL\") wird abgeschnitten")});
  EXPECT_EQ(record.FieldByName(kText)->Value(), QStringLiteral("ABCDEFGHIJKL"));  // the caller's record stays
  // Already ten characters long, so this row is stored as given.
  insert(QStringLiteral("2"), QStringLiteral("CDEFGHIJKL"));
  EXPECT_EQ(rows(), QStringList({QStringLiteral("1=ABCDEFGHIJ"), QStringLiteral("2=CDEFGHIJKL")}));

  QStringList pattern{QStringLiteral("ABCDEFGHIJKL")};
  // The pattern list is read and written: its value is cut keeping the end and written back. It
  // then matches row 2 and not row 1, whose stored text is ABCDEFGHIJ.
  nat_.DeleteRecordsLike(kItems, {kText}, pattern);
  EXPECT_EQ(pattern, QStringList{QStringLiteral("CDEFGHIJKL")});
  EXPECT_EQ(rows(), QStringList{QStringLiteral("1=ABCDEFGHIJ")});
}

TEST_F(TOrlDbsNatTest, WritesStampTheRowUnlessTimeStampsAreKept) {
  openDatabase();
  // Reads back T_STAMP, a column that the table description does not list.
  const auto stamp = [&](const QString& key) {
    TOrlRecord record;
    nat_.ReadRecord(record, kItems, {kKey}, {key});
    return record.FieldByName(QStringLiteral("T_STAMP"))->Value();
  };
  insert(QStringLiteral("1"), QStringLiteral("a"));
  // Without kept stamps, an insert writes eight upper-case hex digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(stamp(QStringLiteral("1"))).hasMatch());
  // With stamps kept, the caller's T_STAMP value reaches the row unchanged.
  nat_.SetKeepTimeStamps(true);
  const auto held = item(QStringLiteral("2"), QStringLiteral("b"));
  TOrlRecord& record = *held;
  record.SetValue(QStringLiteral("T_STAMP"), QStringLiteral("UPD"));
  nat_.InsertRecord(kItems, record, nullptr, QString());
  EXPECT_EQ(stamp(QStringLiteral("2")), QStringLiteral("UPD"));
  nat_.SetKeepTimeStamps(false);
  // Stamping again: the update replaces UPD in the row but leaves the caller's record as it was.
  nat_.UpdateRecord(kItems, {kKey}, {QStringLiteral("2")}, record, nullptr);
  EXPECT_NE(stamp(QStringLiteral("2")), QStringLiteral("UPD"));
  EXPECT_EQ(record.FieldByName(QStringLiteral("T_STAMP"))->Value(), QStringLiteral("UPD"));
}

TEST_F(TOrlDbsNatTest, EventsSurroundEveryWrite) {
  openDatabase();
  QStringList events;
  // Records the kind, the table, the record's key or "-", and the name and value lists or "-".
  nat_.SetOnTableChange([&](quint8 kind, const QString& table, const TOrlRecord* record, const QStringList* names,
                            const QStringList* values) {
    events << QStringLiteral("%1 %2 %3 %4")
                  .arg(kind)
                  .arg(table, record != nullptr ? record->FieldByName(kKey)->Value() : QStringLiteral("-"),
                       names != nullptr ? names->join(u',') + u'=' + values->join(u',') : QStringLiteral("-"));
  });
  insert(QStringLiteral("1"), QStringLiteral("a"));
  const auto held = item(QStringLiteral("1"), QStringLiteral("b"));
  TOrlRecord& record = *held;
  nat_.UpdateRecord(kItems, {kKey}, {QStringLiteral("1")}, record, nullptr);
  nat_.DeleteRecords(kItems, {kKey}, {QStringLiteral("1")});
  nat_.DeleteAllRecords(kItems);
  nat_.SetNotifyEnabled(false);
  insert(QStringLiteral("2"), QStringLiteral("a"));
  // An insert raises 0 and 1 with the record. An update raises 2 and 3 with the record and the key
  // lists. A delete by key raises 4 and 5 with only the keys, and DeleteAllRecords raises 4 and 5
  // with neither. The insert after SetNotifyEnabled(false) raises nothing.
  EXPECT_EQ(events, QStringList({"0 ITEMS 1 -", "1 ITEMS 1 -", "2 ITEMS 1 I_KEY=1", "3 ITEMS 1 I_KEY=1",
                                 "4 ITEMS - I_KEY=1", "5 ITEMS - I_KEY=1", "4 ITEMS - -", "5 ITEMS - -"}));
}

TEST_F(TOrlDbsNatTest, AFailingInsertNamesTheRecordsItCouldNotWrite) {
  openDatabase();
  // Stamps are kept so that the error texts below list only the given fields.
  nat_.SetKeepTimeStamps(true);
  insert(QStringLiteral("1"), QStringLiteral("a"));
  int afterInsert = 0;
  nat_.SetOnTableChange([&](quint8 kind, const QString&, const TOrlRecord*, const QStringList*, const QStringList*) {
    if (kind == tcAfterInsert) ++afterInsert;
  });
  try {
    insert(QStringLiteral("1"), QStringLiteral("b"));
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const VQDBException& e) {
    // The server's text is followed by CRLF and the failing record as name = value pairs.
    EXPECT_EQ(e.Message(), QStringLiteral("Duplicate entry '1' for key 'I_KEY'\r\nI_KEY = 1; I_TEXT = b"));
    EXPECT_EQ(e.DriverName(), server_.TypeName());
  }
  TOrlRecords records;
  // Both rows have key 2, so the block fails on its second row.
  records.Add(item(QStringLiteral("2"), QStringLiteral("c")));
  records.Add(item(QStringLiteral("2"), QStringLiteral("d")));
  try {
    nat_.InsertRecords(kItems, records, nullptr, QString());
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const VQDBException& e) {
    // The message lists every record of the block, one per line.
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nI_KEY = 2; I_TEXT = c\r\nI_KEY = 2; I_TEXT = d")))
        << e.Message().toStdString();
  }
  // No after-insert event fires for a failed write.
  EXPECT_EQ(afterInsert, 0);
  // The row with text c is missing too, so the failed block leaves no rows behind.
  EXPECT_EQ(rows(), QStringList{QStringLiteral("1=a")});
}

// A block is stamped and cut row by row, whatever fields each row has; the listener and the
// caller see the rows as they were given, also after a failing insert.
TEST_F(TOrlDbsNatTest, ABlockIsStampedAndCutRowByRowAndTheCallersRowsStay) {
  openDatabase();
  const QString stamp = QStringLiteral("T_STAMP");
  const auto row = [](const QStringList& names, const QStringList& values) {
    auto record = std::make_unique<TOrlRecord>();
    for (int i = 0; i < names.size(); ++i) record->SetValue(names.at(i), values.at(i));
    return record;
  };
  TOrlRecords records;
  records.Add(row({"I_KEY", "I_TEXT"}, {"1", "short"}));
  records.Add(row({"I_KEY", "I_TEXT"}, {"2", "ABCDEFGHIJKL"}));
  // The third row lists its fields in another order and brings its own stamp, which is replaced
  // because stamps are not kept.
  records.Add(row({"I_TEXT", "T_STAMP", "I_KEY"}, {"0123456789XY", "UPD", "3"}));
  records.Add(row({"I_KEY", "I_TEXT"}, {"4", "fits"}));
  QStringList given;
  // A snapshot of the rows as given, to compare with what the listener and the caller see
  // afterwards.
  for (int r = 0; r < records.Count(); ++r) given << records.GetRecord(r)->ToText();
  QStringList seen;
  nat_.SetOnTableChange([&](quint8 kind, const QString&, const TOrlRecord* record, const QStringList*,
                            const QStringList*) { seen << QString::number(kind) + u' ' + record->ToText(); });
  QStringList messages;
  nat_.InsertRecords(kItems, records, &messages, QString());

  const auto callersRows = [&] {
    QStringList texts;
    for (int r = 0; r < records.Count(); ++r) texts << records.GetRecord(r)->ToText();
    return texts;
  };
  EXPECT_EQ(callersRows(), given);
  QStringList expectedSeen;
  // All before-events come first, then all after-events, each showing the row as given, neither
  // cut nor stamped.
  for (const QString& text : given) expectedSeen << "0 " + text;
  for (const QString& text : given) expectedSeen << "1 " + text;
  EXPECT_EQ(seen, expectedSeen);
  const QString cut = QStringLiteral("Das Feld ITEMS.I_TEXT kann nur Werte mit maximal 10 Zeichen aufnehmen, der "
                                     "einzufügende Wert (\"%1\") wird abgeschnitten");
  // Rows 2 and 3 exceed ten characters and yield one message each; rows 1 and 4 fit.
  EXPECT_EQ(messages, QStringList({cut.arg(u"ABCDEFGHIJKL"), cut.arg(u"0123456789XY")}));
  EXPECT_EQ(rows(), QStringList({"1=short", "2=ABCDEFGHIJ", "3=0123456789", "4=fits"}));
  const QRegularExpression hex(QStringLiteral("^[0-9A-F]{8}$"));
  for (const char* key : {"1", "2", "3", "4"}) {
    TOrlRecord stored;
    nat_.ReadRecord(stored, kItems, {kKey}, {S(key)});
    // Every stored row carries a fresh stamp, row 3 included, whose UPD was replaced.
    EXPECT_TRUE(hex.match(stored.FieldByName(stamp)->Value()).hasMatch()) << key;
  }

  // A duplicate key: the message names the rows as they went to the driver, stamped and cut.
  seen.clear();
  TOrlRecords failing;
  failing.Add(row({"I_KEY", "I_TEXT"}, {"5", "ABCDEFGHIJKL"}));
  failing.Add(row({"I_KEY", "T_STAMP", "I_TEXT"}, {"1", "DEL", "x"}));
  try {
    nat_.InsertRecords(kItems, failing, nullptr, QString());
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const VQDBException& e) {
    // Row 5 is cut and gets T_STAMP appended. Row 1 keeps its field order, and its DEL is replaced
    // by a stamp in place.
    const QRegularExpression texts(QStringLiteral(
        "\\r\\nI_KEY = 5; I_TEXT = ABCDEFGHIJ; T_STAMP = [0-9A-F]{8}\\r\\nI_KEY = 1; T_STAMP = [0-9A-F]{8}; I_TEXT = x$"));
    EXPECT_TRUE(texts.match(e.Message()).hasMatch()) << e.Message().toStdString();
  }
  // The caller's records keep their original text and stamp after the failure.
  EXPECT_EQ(failing.GetRecord(0)->ToText(), QStringLiteral("I_KEY = 5; I_TEXT = ABCDEFGHIJKL"));
  EXPECT_EQ(failing.GetRecord(1)->ToText(), QStringLiteral("I_KEY = 1; T_STAMP = DEL; I_TEXT = x"));
  // A failing block fires only before-events.
  EXPECT_EQ(seen, QStringList({"0 I_KEY = 5; I_TEXT = ABCDEFGHIJKL", "0 I_KEY = 1; T_STAMP = DEL; I_TEXT = x"}));
}

TEST_F(TOrlDbsNatTest, AnUpdateLeavesTheBlobAlone) {
  openDatabase();
  insert(QStringLiteral("1"), QStringLiteral("a"));
  QByteArray picture("picture");
  QBuffer stream(&picture);
  stream.open(QIODevice::ReadOnly);
  nat_.WriteBlobFromStream(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), stream, nullptr, QString());
  const auto held = item(QStringLiteral("1"), QStringLiteral("b"));
  TOrlRecord& record = *held;
  // A text set for the blob column in the update record does not replace the stored bytes.
  record.SetValue(QStringLiteral("I_PIC"), QStringLiteral("not a picture"));
  nat_.UpdateRecord(kItems, {kKey}, {QStringLiteral("1")}, record, nullptr);
  EXPECT_EQ(blob(QStringLiteral("1")), QByteArray("picture"));
  EXPECT_EQ(rows(), QStringList{QStringLiteral("1=b")});
}

TEST_F(TOrlDbsNatTest, TheReadingLoopLeavesOutDeletedRowsAndWhatTheFilterSkips) {
  openDatabase();
  // Stamps are kept, so row 4 is stored with the DEL stamp that the reading loop treats as
  // deleted.
  nat_.SetKeepTimeStamps(true);
  for (const char* key : {"1", "2", "3"}) insert(S(key), QStringLiteral("x"));
  const auto deleted = item(QStringLiteral("4"), QStringLiteral("x"));
  deleted->SetValue(QStringLiteral("T_STAMP"), QStringLiteral("DEL"));
  nat_.InsertRecord(kItems, *deleted, nullptr, QString());

  struct Row {
    const char* name;
    std::function<void(DbQuery*, bool&)> filter;
    QStringList keys;
  };
  const auto keyOf = [&](DbQuery* query) {
    QString key;
    nat_.GetFieldValueByName(query, kKey, key);
    return key;
  };
  // Without a filter the DEL row is dropped. A filter that sets skip to false brings it back, so
  // the filter receives skip already true for that row and has the last word. The third filter
  // keeps that value and adds key 2.
  const Row rows[] = {
      {"no filter", {}, {"1", "2", "3"}},
      {"a filter that keeps everything", [](DbQuery*, bool& skip) { skip = false; }, {"1", "2", "3", "4"}},
      {"a filter that skips 2", [&](DbQuery* query, bool& skip) { skip = skip || keyOf(query) == QStringLiteral("2"); },
       {"1", "3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An empty function removes the filter.
    if (row.filter)
      nat_.SetOnFilterRecord([&](IOrlDbsNat*, const QString&, DbQuery* query, bool& skip) { row.filter(query, skip); });
    else
      nat_.SetOnFilterRecord({});
    TOrlRecords records;
    nat_.ReadRecordsLike(records, kItems, {kText}, {QStringLiteral("x")}, 0);
    QStringList keys;
    for (int i = 0; i < records.Count(); ++i) keys << records.GetRecord(i)->FieldByName(kKey)->Value();
    keys.sort();
    EXPECT_EQ(keys, row.keys);
  }
  nat_.SetOnFilterRecord({});
  TOrlRecords limited;
  // A limit of 2 stops after two of the three live rows.
  nat_.ReadRecordsLike(limited, kItems, {kText}, {QStringLiteral("x")}, 2);
  EXPECT_EQ(limited.Count(), 2);
  TOrlRecords upper;
  // With true, the upper-case X finds the three live lower-case rows; with false it finds none.
  nat_.ReadRecordsUpper(upper, kItems, {kText}, {QStringLiteral("X")}, true);
  EXPECT_EQ(upper.Count(), 3);
  nat_.ReadRecordsUpper(upper, kItems, {kText}, {QStringLiteral("X")}, false);
  EXPECT_EQ(upper.Count(), 0);
}

TEST_F(TOrlDbsNatTest, ABlobThatCannotBeStoredLeavesTheColumnEmptyAndSaysWhy) {
  // The blob limit of 10 makes the 11-byte file too large and lets the 10-byte file fit.
  openDatabase("<MaxBlobSize>i10</MaxBlobSize>");
  insert(QStringLiteral("1"), QStringLiteral("a"));
  const QString missing = root() + QStringLiteral("/missing.png");
  const QString empty = writeFile(QStringLiteral("empty.png"), QByteArray());
  const QString large = writeFile(QStringLiteral("large.png"), QByteArray(11, 'x'));
  const QString fits = writeFile(QStringLiteral("fits.png"), QByteArray(10, 'y'));
  struct Row {
    const char* name;
    QString file;
    bool withMessages;
    QByteArray stored;
    QStringList messages;
  };
  const Row rows[] = {
      {"fits", fits, true, QByteArray(10, 'y'), {}},
      {"missing", missing, true, {}, {QStringLiteral("Datei wurde nicht gefunden: ") + missing}},
      {"empty", empty, true, {}, {QStringLiteral("Datei hat die Länge 0: ") + empty}},
      {"too large", large, true, {}, {QStringLiteral("Datei ist zu groß: ") + large + QStringLiteral("(11 > 10)")}},
      {"too large without messages", large, false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QStringList messages;
    // Writes the fitting file first, so every row starts from a filled column and the check shows
    // whether the row's write emptied it.
    nat_.WriteBlobFromFile(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), fits, nullptr);
    nat_.WriteBlobFromFile(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), row.file,
                           row.withMessages ? &messages : nullptr);
    // Without a message list, a failed write still empties the column but reports nothing.
    EXPECT_EQ(blob(QStringLiteral("1")), row.stored);
    EXPECT_EQ(messages, row.messages);
  }
  QStringList messages;
  // Streams follow the same rules: the empty one and the 11-byte one each add a message.
  for (const QByteArray& content : {QByteArray(), QByteArray(11, 'z')}) {
    QByteArray bytes = content;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    nat_.WriteBlobFromStream(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), stream, &messages,
                             QString());
  }
  EXPECT_EQ(messages, QStringList({QStringLiteral("Stream hat die Länge 0"), QStringLiteral("Stream ist zu lang")}));

  const QString target = root() + QStringLiteral("/out.png");
  nat_.WriteBlobFromFile(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), fits, nullptr);
  // Reads the blob back into a file, which then holds the ten bytes.
  EXPECT_TRUE(nat_.ReadBlobToFile(kItems, {kKey}, {QStringLiteral("1")}, QStringLiteral("I_PIC"), target, 0));
  EXPECT_EQ(contentOf(target), QByteArray(10, 'y'));
}

TEST_F(TOrlDbsNatTest, NameAndValueCountsThatDifferStopBeforeTheDriver) {
  openDatabase();
  // Armed so that any call reaching the driver would fail with another message; the expected texts
  // show that the count check came first.
  server_.FailNext(QStringLiteral("CreateAbfrage"), QStringLiteral("the driver was asked"));
  ExpectExceptionMessage([&] { nat_.CreateAbfrage(kItems, {kKey, kText}, {QStringLiteral("1")}, {}); },
                         QStringLiteral("TOrlDbsNat.CreateAbfrage: Anzahl der Feldwerte entspricht nicht der Anzahl "
                                        "Feldnamen"));
  // This message carries no method-name prefix.
  ExpectExceptionMessage([&] { nat_.CreateAbfrageLike(kItems, {kKey}, {QStringLiteral("1"), QStringLiteral("2")}, 0); },
                         QStringLiteral("Anzahl der Feldwerte entspricht nicht der Anzahl Feldnamen"));
  // Writes with a short value list reach the driver, which refuses the key; nothing reads past
  // the end of the list on the way.
  EXPECT_THROW(nat_.DeleteRecords(kItems, {kKey, kText}, {QStringLiteral("1")}), VQDBException);
  // RecordExists with a short value list throws, and the test checks it only as some
  // std::exception.
  EXPECT_THROW(nat_.RecordExists(kItems, {kKey, kText}, {QStringLiteral("1")}), std::exception);
}

TEST_F(TOrlDbsNatTest, TheFactoryKnowsTheTypesAndTheirTexts) {
  struct Row {
    const char* type;
    bool available;
    const char* error;
  };
  // Type names are matched case-sensitively, so the lower-case spelling is unknown.
  const Row rows[] = {
      {"MemoryDatabase", true, "The in-memory database is switched off"},
      {"MySQLNative", false, "Unbekannter Fehler"},
      {"OracleNative", false, "Net8 Client nicht installiert"},
      {"mysqlnative", false, "Unbekannter Datenbanktyp: mysqlnative"},
  };
  open(MemoryDatabaseConfig({}));
  nat_.SetConfig(&config_);
  for (const Row& row : rows) {
    EXPECT_EQ(nat_.IsDatabaseTypeAvailable(S(row.type)), row.available) << row.type;
    EXPECT_EQ(nat_.GetDatabaseTypeError(S(row.type)), S(row.error)) << row.type;
  }
  // With an unknown configured type, the facade has no driver to hand out and reports an empty
  // type.
  config_.WriteString(QStringLiteral("DATABASE\\TYP"), QStringLiteral("Foo"));
  EXPECT_FALSE(nat_.IsConfiguredTypeAvailable());
  EXPECT_EQ(nat_.GetConfiguredTypeError(), QStringLiteral("Unbekannter Datenbanktyp: Foo"));
  ExpectExceptionMessage([&] { nat_.GetDriver(); }, QStringLiteral("TOrlDbs hat noch keine gültige Datenbank"));
  EXPECT_EQ(nat_.GetDatabaseType(), QString());

  // A facade without a configuration stays inactive and says so when asked for its driver.
  TOrlDbsNat unbound;
  EXPECT_FALSE(unbound.GetActive());
  unbound.SetActive(true);  // nothing to open without a configuration
  ExpectExceptionMessage([&] { unbound.GetDriver(); },
                         QStringLiteral("TOrlDbs wurde kein Konfigurationsobjekt zugewiesen"));
}

TEST_F(TOrlDbsNatTest, TheOfferedTypesDependOnTheModeAndTheLocalChoice) {
  struct Row {
    const char* name;
    bool authoring;
    bool localOnly;
    QStringList names;
  };
  // With local only, no type is offered outside authoring mode and one type is offered in it;
  // otherwise all four types are offered.
  const Row rows[] = {
      {"local only", false, true, {}},
      {"local only in authoring mode", true, true, {"H2Database"}},
      {"all", false, false, {"H2Database", "ADOMSSQL", "OracleNative", "MySQLNative"}},
  };
  open(MemoryDatabaseConfig({}));
  nat_.SetConfig(&config_);
  for (const Row& row : rows) {
    config_.SetVeldraMode(row.authoring);
    // Seeded with an entry to show that the lists are replaced, not appended to.
    QStringList names{QStringLiteral("old")};
    QStringList captions{QStringLiteral("old")};
    nat_.GetDatabaseTypes(names, captions, row.localOnly);
    EXPECT_EQ(names, row.names) << row.name;
    EXPECT_EQ(captions.size(), names.size()) << row.name;
  }
  QStringList names;
  QStringList captions;
  nat_.GetDatabaseTypes(names, captions, false);
  // The captions follow the order of the names.
  EXPECT_EQ(captions, QStringList({"H2 Datenbank", "Microsoft SQL-Server über ADO", "Oracle SQL Direkt", "MySQL Direkt"}));
}

TEST_F(TOrlDbsNatTest, EveryConnectWorksOnAFreshDriverThatKeepsTheDriverFlag) {
  openDatabase();
  int connectEvents = 0;
  // The handler checks that it is called with the facade itself.
  nat_.SetOnConnect([&](IOrlDbsNat* sender) {
    EXPECT_EQ(sender, &nat_);
    ++connectEvents;
  });
  nat_.SetDriverFlag(true);
  nat_.SetActive(false);
  // The disconnect and the connect each fire once, giving 2; the connect in openDatabase came
  // before the handler was set.
  nat_.SetActive(true);
  // The flag set before the reconnect is still set after it.
  EXPECT_TRUE(nat_.GetDriverFlag());
  EXPECT_EQ(connectEvents, 2);
  // With the event disabled, a disconnect fires nothing.
  nat_.SetConnectEventEnabled(false);
  nat_.SetActive(false);
  EXPECT_EQ(connectEvents, 2);
}

TEST_F(TOrlDbsNatTest, TheLoginDialogComesOnTheFirstConnectAndWhenAskedFor) {
  open(MemoryDatabaseConfig({}, kTables));
  nat_.SetConfig(&config_);
  // Connecting needs anna's login, so the first connect shows the dialog.
  server_.RequireLogin(QStringLiteral("anna"), QStringLiteral("pw"));
  ScriptedLogin login;
  ContextOverride scope({.loginDialogs = &login});
  nat_.SetActive(true);
  EXPECT_TRUE(nat_.GetActive());
  EXPECT_EQ(nat_.GetLoginUser(), QStringLiteral("anna"));
  nat_.SetActive(false);
  // A reconnect reuses the login and shows no dialog.
  nat_.SetActive(true);
  EXPECT_TRUE(nat_.GetActive());
  EXPECT_EQ(login.shown, 1);
  // RequestLogin makes the next connect show the dialog again.
  nat_.RequestLogin();
  nat_.SetActive(false);
  nat_.SetActive(true);
  EXPECT_EQ(login.shown, 2);

  testsupport::ScriptedDialogService dialogs;
  // A wrong explicit login leaves the facade inactive.
  nat_.Login(QStringLiteral("bob"), QStringLiteral("wrong"));
  EXPECT_FALSE(nat_.GetActive());
  EXPECT_TRUE(dialogs.messages().isEmpty());  // a silent login tells nobody
  // The right login connects without a dialog.
  nat_.Login(QStringLiteral("anna"), QStringLiteral("pw"));
  EXPECT_TRUE(nat_.GetActive());
  EXPECT_EQ(login.shown, 2);
}

TEST_F(TOrlDbsNatTest, AFailingConnectFiresTheConnectEventAndPassesTheError) {
  open(MemoryDatabaseConfig({}, kTables));
  nat_.SetConfig(&config_);
  int connectEvents = 0;
  nat_.SetOnConnect([&](IOrlDbsNat*) { ++connectEvents; });
  // The server refuses the next connect.
  server_.FailNext(QStringLiteral("SetConnected"), QStringLiteral("server gone"));
  EXPECT_THROW(nat_.SetActive(true), VQDBException);
  // The connect event fires even for the failed connect, and the exception still reaches the
  // caller.
  EXPECT_EQ(connectEvents, 1);
  EXPECT_FALSE(nat_.GetActive());
}

}  // namespace
