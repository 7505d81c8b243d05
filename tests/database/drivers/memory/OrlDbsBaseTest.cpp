/*
 * Exercises the database object over the in-memory driver. The tests cover creation with its
 * identification rows and charset tests, the length fixes of a first creation, and restoring state
 * when creation fails. They also cover normalising values on insert, the key-value store, index
 * checks, emptying tables together with their texts and arrays, close handlers and blob transfer.
 * The fixture holds a TMemoryDatabaseServer, whose table list, counters and scripted failures the
 * tests inspect, and a TOrlDbsExe that openConfig binds to the configuration. createDatabase adds
 * creation and activation on top of openConfig.
 */
#include "database/core/OrlDbsBase.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsExe.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/system/_4process.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/memory/MemoryDatabaseTest.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QMap>

namespace {

using testsupport::MemoryDatabaseConfig;

// A table with a value of every data type the database object normalises, and one with a
// multilingual and an array field whose texts live in SPRACHE and VQARRAY.
const QByteArray kTables =
    "<TABLES>"
    "<NORM><Felder><N_KEY><Size>i10</Size></N_KEY><N_INT><Typ>i4</Typ></N_INT><N_BOOL><Typ>i3</Typ></N_BOOL>"
    "<N_PRICE><Typ>i6</Typ></N_PRICE><N_LIST><Typ>i11</Typ></N_LIST><N_ML><MehrSprachig>bTrue</MehrSprachig></N_ML>"
    "</Felder><UserIndexe><Key><Fields>lsN_KEY</Fields><Unique>bTrue</Unique></Key></UserIndexe></NORM>"
    "<ET><Felder><ET_KEY><Size>i10</Size></ET_KEY><ET_TEXT><MehrSprachig>bTrue</MehrSprachig></ET_TEXT>"
    "<ET_ARR><Typ>i11</Typ><Array>bTrue</Array></ET_ARR></Felder></ET>"
    "<IDX><Felder><I_A><Size>i10</Size></I_A><I_B><Size>i10</Size></I_B><I_C><Size>i10</Size></I_C></Felder>"
    "<UserIndexe><Key><Fields>lsI_A|sI_B</Fields><Unique>bTrue</Unique></Key><ByC><Fields>lsI_C</Fields></ByC>"
    "</UserIndexe></IDX>"
    "</TABLES>";

class TOrlDbsBaseTest : public testsupport::ConfigObjectTest {
 protected:
  // Opens a configuration whose type is the in-memory driver and binds the database object to it;
  // the tables default to kTables.
  void openConfig(const QByteArray& settings = {}, const QByteArray& database = kTables) {
    open(MemoryDatabaseConfig(settings, database));
    dbs_.SetConfig(&config_);
  }
  // The configuration's database, created and open.
  void createDatabase(const QByteArray& settings = {}, const QByteArray& database = kTables) {
    // Creation must succeed before the database is activated; a failed ASSERT inside this helper
    // stops only the helper, not the calling test.
    openConfig(settings, database);
    ASSERT_TRUE(dbs_.CreateDatabase(true, nullptr, 0, nullptr, QString()));
    dbs_.SetActive(true);
  }
  // Reads KEYVALUE into a map from KV_KEY to KV_VALUE; a key that repeats keeps the last row read.
  QMap<QString, QString> keyValues() {
    TOrlRecords records;
    dbs_.ReadAllRecords(records, QStringLiteral("KEYVALUE"));
    QMap<QString, QString> values;
    for (int i = 0; i < records.Count(); ++i)
      values.insert(records.GetRecord(i)->FieldByName(QStringLiteral("KV_KEY"))->Value(),
                    records.GetRecord(i)->FieldByName(QStringLiteral("KV_VALUE"))->Value());
    return values;
  }
  // Pairs names with values by position, so values needs at least as many entries as names; the
  // insert passes no message list and no prefix.
  void insert(const QString& table, const QStringList& names, const QStringList& values) {
    TOrlRecord record;
    for (int i = 0; i < names.size(); ++i) record.SetValue(names.at(i), values.at(i));
    dbs_.InsertRecord(table, record, nullptr, QString());
  }
  // Sorted, so comparisons do not depend on the order in which the server returns rows.
  QStringList column(const QString& table, const QString& field) {
    TOrlRecords records;
    dbs_.ReadAllRecords(records, table);
    QStringList values;
    for (int i = 0; i < records.Count(); ++i) values << records.GetRecord(i)->FieldByName(field)->Value();
    values.sort();
    return values;
  }
  // Dereferences the lookup result, so the table and field must exist in the description.
  const TOrlDataBaseField& describedField(const char* table, const char* field) {
    return *config_.GetDatabaseDescription()->FindField(S(table), S(field));
  }

  // The in-memory server whose tables, counters and scripted failures the tests inspect directly.
  TMemoryDatabaseServer server_;
  TOrlDbsExe dbs_;
};

TEST_F(TOrlDbsBaseTest, CreatingTheDatabaseWritesItsIdentificationRows) {
  openConfig();
  QStringList messages;
  // A default creation reports no messages.
  ASSERT_TRUE(dbs_.CreateDatabase(true, &messages, 0, nullptr, QString()));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // CreateDatabase leaves the database as inactive as it found it.
  EXPECT_FALSE(dbs_.GetActive());  // closed before, closed after
  // One server table for each described table, including KEYVALUE, whose rows are checked below.
  EXPECT_EQ(server_.TableNames().size(), config_.GetDatabaseDescription()->TableCount());
  // Creation writes the current database version into the configuration.
  EXPECT_EQ(config_.ReadString(QStringLiteral("DATABASE\\Version"), QString()), QStringLiteral("6.1"));

  dbs_.SetActive(true);
  // The identification rows: the stored string form, the version once more under its configuration
  // key, the program version, the user and the text of the Unicode test.
  const QMap<QString, QString> expected{
      {QStringLiteral("PersistStringType"), QStringLiteral("pstWideString")},
      {QStringLiteral("DATABASE\\Version"), QStringLiteral("6.1")},
      {QStringLiteral("Version"), GetFileVersionText()},
      {QStringLiteral("USER"), GetCurrentUserName(true, true)},
      {QStringLiteral("UnicodeTest"), QString::fromUtf16(UnicodeTestText)},
  };
  EXPECT_EQ(keyValues(), expected);
  // No transaction remains open after creation.
  EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
}

TEST_F(TOrlDbsBaseTest, TheCharsetTestsShowWhatTheStoredFormLoses) {
  struct Row {
    const char* name;
    const char* persistStringType;
    bool latin1;
    bool unicode;
    QStringList messages;
  };
  const Row rows[] = {
      {"UTF-16", "pstWideString", true, true, {}},
      {"UTF-8", "pstUTF8String", true, true, {}},
      {"Windows-1252", "pstString", true, false, {QStringLiteral("Unicode-Test fehlgeschlagen")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the stored form changes between rows; the one-byte form keeps Latin-1 but fails the
    // Unicode test and reports it.
    openConfig(QByteArray("<PersistStringType>s") + row.persistStringType + "</PersistStringType>");
    QStringList messages;
    ASSERT_TRUE(dbs_.CreateDatabase(true, &messages, 0, nullptr, QString()));
    EXPECT_EQ(messages, row.messages);
    dbs_.SetActive(true);
    // Each flag starts at the opposite of its expected value, so the check proves that
    // RunCharsetTests sets both.
    bool latin1 = !row.latin1;
    bool unicode = !row.unicode;
    dbs_.RunCharsetTests(latin1, unicode);
    EXPECT_EQ(latin1, row.latin1);
    EXPECT_EQ(unicode, row.unicode);
    // The key-value store records the chosen stored form under PersistStringType.
    EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("PersistStringType")), S(row.persistStringType));
    dbs_.SetActive(false);
  }
}

// An import makes every table as a copy under its prefix. On a server that has no KEYVALUE yet,
// the copy is the only one there is: the charset tests run in it, and fail only for what the
// stored form loses.
TEST_F(TOrlDbsBaseTest, ACreationUnderAPrefixRunsTheCharsetTestsInItsCopyOfKeyValue) {
  struct Row {
    const char* name;
    const char* persistStringType;
    QStringList messages;
    const char16_t* storedText;
  };
  const Row rows[] = {
      {"UTF-16", "pstWideString", {}, UnicodeTestText},
      {"Windows-1252", "pstString", {QStringLiteral("Unicode-Test fehlgeschlagen")}, u"16-Bit-Test: ??"},
  };
  const QString prefix = QStringLiteral("IMP_");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops every table, so the server has no KEYVALUE when each row starts.
    for (const QString& table : server_.TableNames()) server_.DropTable(table);
    openConfig(QByteArray("<PersistStringType>s") + row.persistStringType + "</PersistStringType>");
    QStringList messages;
    // The last argument is the prefix under which every table is created.
    ASSERT_TRUE(dbs_.CreateDatabase(true, &messages, 0, nullptr, prefix));
    EXPECT_EQ(messages, row.messages);
    dbs_.SetActive(true);
    // Only the prefixed copy exists; an unprefixed KEYVALUE is never made.
    EXPECT_FALSE(dbs_.TableExists(QStringLiteral("KEYVALUE")));
    TOrlRecord stored;
    // Reads the charset test row from the prefixed copy, which is where the tests ran.
    ASSERT_TRUE(dbs_.ReadRecord(stored, prefix + QStringLiteral("KEYVALUE"), {QStringLiteral("KV_KEY")},
                                {QString::fromUtf16(CharsetTestKey)}));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("KV_VALUE"))->Value(), QString::fromUtf16(row.storedText));
    dbs_.SetActive(false);
  }
}

// A version 3.5 configuration whose drawing number is longer than the one its pool entries repeat.
const QByteArray kVersion35 =
    "<Version>s3.5</Version><TABLES><POOL><Felder><P_IMAGES><Size>i30</Size><LaengenTyp>i0</LaengenTyp></P_IMAGES>"
    "</Felder></POOL></TABLES>";

TEST_F(TOrlDbsBaseTest, AFirstCreationAtVersion36TakesThePoolLengths) {
  struct Row {
    const char* name;
    double version;
    qint32 entryLength;
    TOrlLengthType entryLengthType;
  };
  // Creating at 3.6 or later gives the pool entry the pool's length of 30 with a user-defined
  // length type. Staying at 3.5 keeps 24 and the length type ltMatNr.
  const Row rows[] = {
      {"3.5 to 3.6", 3.6, 30, ltUserDefined},
      {"3.5 to 6.1", 6.1, 30, ltUserDefined},
      {"3.5 to 3.5", 3.5, 24, ltMatNr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    openConfig({}, kVersion35);
    // The third argument is the version the creation moves the configuration to.
    ASSERT_TRUE(dbs_.CreateDatabase(true, nullptr, row.version, nullptr, QString()));
    EXPECT_EQ(describedField("POOLENTRY", "PE_IMAGES").Length(), row.entryLength);
    EXPECT_EQ(describedField("POOLENTRY", "PE_IMAGES").LengthType, row.entryLengthType);
    // The configuration takes the version that creation was given.
    EXPECT_EQ(config_.GetDatabaseVersion(), row.version);
  }

  TOrlDataBaseDescription description;
  config_.AssignDatabaseDescriptionTo(description);
  description.FindField(QStringLiteral("POOLENTRY"), QStringLiteral("PE_VER"))->SetLength(9);
  // Returns whether it changed the description: moving from 3.6 changes nothing, while from 3.4
  // PE_VER becomes as long as P_VER.
  EXPECT_FALSE(dbs_.ApplyFirstCreateLengthFixes(description, 3.6, 6.1));
  EXPECT_TRUE(dbs_.ApplyFirstCreateLengthFixes(description, 3.4, 6.1));
  EXPECT_EQ(description.FindField(QStringLiteral("POOLENTRY"), QStringLiteral("PE_VER"))->Length(),
            description.FindField(QStringLiteral("POOL"), QStringLiteral("P_VER"))->Length());
}

TEST_F(TOrlDbsBaseTest, ADatabaseThatCannotBeCreatedLeavesTheConfigurationAsItWas) {
  struct Row {
    const char* name;
    bool refuseLogin;       // the database cannot be opened
    bool failTableCreation;
  };
  const Row rows[] = {{"not opened", true, false}, {"a table refused", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    openConfig({}, kVersion35);
    // Login is required only in the refusing row; the other row fails at its first table instead.
    server_.RequireLogin(row.refuseLogin ? QStringLiteral("anna") : QString(), QStringLiteral("pw"));
    if (row.failTableCreation) server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("disk full"));
    // A database that cannot be opened makes CreateDatabase return false, while a refused table
    // throws.
    if (row.failTableCreation)
      EXPECT_THROW(dbs_.CreateDatabase(true, nullptr, 3.6, nullptr, QString()), VQDBException);
    else
      EXPECT_FALSE(dbs_.CreateDatabase(true, nullptr, 3.6, nullptr, QString()));
    // In both cases version and lengths stay as the 3.5 configuration had them: 24 for the pool
    // entry and 30 for the pool.
    EXPECT_EQ(config_.ReadString(QStringLiteral("DATABASE\\Version"), QString()), QStringLiteral("3.5"));
    EXPECT_EQ(config_.GetDatabaseVersion(), 3.5);
    EXPECT_EQ(describedField("POOLENTRY", "PE_IMAGES").Length(), 24);
    EXPECT_EQ(describedField("POOL", "P_IMAGES").Length(), 30);
  }
}

TEST_F(TOrlDbsBaseTest, CreatingTablesRestoresEverythingItChangedWhenATableIsRefused) {
  struct Row {
    const char* name;
    bool active;
    qint32 level;
    bool notify;
    const char* capabilities;
  };
  // The rows vary whether the database is open, the transaction level and notification. The last
  // row differs from the one before it only in Capabilities.
  const Row rows[] = {
      {"closed", false, 0, true, "3"},
      {"open", true, 0, false, "3"},
      {"open in a transaction", true, 1, true, "3"},
      {"all tables in one transaction", true, 1, true, "19"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    createDatabase(QByteArray("<Capabilities>i") + row.capabilities + "</Capabilities>");
    // Sets up the state that CreateTables must restore after the refusal.
    if (!row.active) dbs_.SetActive(false);
    if (row.level > 0) dbs_.BeginTransaction();
    dbs_.SetNotifyEnabled(row.notify);
    server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("disk full"));
    TOrlDataBaseDescription description;
    config_.AssignDatabaseDescriptionTo(description);
    EXPECT_THROW(dbs_.CreateTables(description, {QStringLiteral("NORM")}, false, nullptr, QString(), nullptr, 0),
                 VQDBException);
    // Activity, transaction level and notification come back as they were, the connect event is
    // enabled and the driver flag is cleared.
    EXPECT_EQ(dbs_.GetActive(), row.active);
    EXPECT_EQ(dbs_.GetTransactionLevel(), row.level);
    EXPECT_EQ(dbs_.GetNotifyEnabled(), row.notify);
    EXPECT_TRUE(dbs_.GetConnectEventEnabled());
    EXPECT_FALSE(dbs_.GetDriverFlag());
    while (dbs_.GetTransactionLevel() > 0) dbs_.Commit();
    dbs_.SetActive(false);
  }
}

TEST_F(TOrlDbsBaseTest, ValuesAreWrittenAsTheirColumnsWantThem) {
  struct Row {
    const char* field;
    const char* value;
    const char* atVersion6;
    const char* atVersion3;
  };
  // A non-integer becomes 0 with a message, and yes or no words become 1 or 0. A comma price and a
  // semicolon list are rewritten only at version 6, as a point and as SOE elements, and stay as
  // given at version 3.
  const Row rows[] = {
      {"N_INT", "1a", "0", "0"},
      {"N_INT", "-12", "-12", "-12"},
      {"N_BOOL", "ja", "1", "1"},
      {"N_BOOL", "nein", "0", "0"},
      {"N_PRICE", "12,50", "12.50", "12,50"},
      {"N_LIST", "A;B", "<SOE>A</SOE><SOE>B</SOE>", "A;B"},
      {"N_ML", "12", "12", "12"},
  };
  // Each version reopens the configuration with its own Version entry ahead of the tables.
  for (const char* version : {"6.1", "3.0"}) {
    openConfig({}, QByteArray("<Version>s") + version + "</Version>" + kTables);
    for (const Row& row : rows) {
      TOrlRecord record;
      record.SetValue(S(row.field), S(row.value));
      QStringList messages;
      dbs_.NormalizeRecordValues(QStringLiteral("NORM"), record, false, &messages);
      EXPECT_EQ(record.FieldByName(S(row.field))->Value(),
                S(QByteArray(version) == "6.1" ? row.atVersion6 : row.atVersion3))
          << row.field << " " << row.value << " at " << version;
      // Only the non-integer yields a message; every other value is converted silently.
      if (QByteArray(row.value) == "1a")
        EXPECT_EQ(messages, QStringList{QStringLiteral("\"1a\" ist kein Integerwert, es wird \"0\" gespeichert.")});
      else
        EXPECT_TRUE(messages.isEmpty()) << row.field;
    }
  }
  TOrlRecord record;
  record.SetValue(QStringLiteral("N_ML"), QStringLiteral("12"));
  record.SetValue(QStringLiteral("N_KEY"), QStringLiteral("k"));
  // With the flag set, the multilingual field is taken out of the record while the key field
  // stays; this runs under the version 3.0 configuration left by the loop.
  dbs_.NormalizeRecordValues(QStringLiteral("NORM"), record, true, nullptr);
  EXPECT_FALSE(record.HasField(QStringLiteral("N_ML")));
  EXPECT_TRUE(record.HasField(QStringLiteral("N_KEY")));
}

TEST_F(TOrlDbsBaseTest, InsertingNormalisesTheCallersRecordFromVersion4) {
  createDatabase();
  TOrlRecord record;
  record.SetValue(QStringLiteral("N_KEY"), QStringLiteral("1"));
  record.SetValue(QStringLiteral("N_BOOL"), QStringLiteral("yes"));
  QStringList messages;
  dbs_.InsertRecord(QStringLiteral("NORM"), record, &messages, QString());
  // The caller's record itself is changed, not only what reaches the server.
  EXPECT_EQ(record.FieldByName(QStringLiteral("N_BOOL"))->Value(), QStringLiteral("1"));
  EXPECT_EQ(column(QStringLiteral("NORM"), QStringLiteral("N_BOOL")), QStringList{QStringLiteral("1")});
  EXPECT_TRUE(dbs_.RecordExistsByPrimaryKey(QStringLiteral("NORM"), record));
  // An unknown table yields false rather than an error.
  EXPECT_FALSE(dbs_.RecordExistsByPrimaryKey(QStringLiteral("UNKNOWN"), record));
}

// The rows of a block need not share their fields: each row is normalised by its own, in order.
TEST_F(TOrlDbsBaseTest, InsertingABlockNormalisesEveryRowByItsOwnFields) {
  createDatabase();
  // The third row has the fields in a different order and no N_BOOL, and its N_INT is not a number
  // either.
  const QStringList rows[][2] = {
      {{"N_KEY", "N_BOOL", "N_INT"}, {"1", "ja", "1a"}},
      {{"N_KEY", "N_BOOL", "N_INT"}, {"2", "nein", "7"}},
      {{"N_INT", "N_KEY"}, {"x", "3"}},
      {{"N_KEY", "N_BOOL", "N_INT"}, {"4", "yes", "2b"}},
  };
  TOrlRecords records;
  for (const auto& row : rows) {
    auto record = std::make_unique<TOrlRecord>();
    for (int i = 0; i < row[0].size(); ++i) record->SetValue(row[0].at(i), row[1].at(i));
    records.Add(std::move(record));
  }
  QStringList messages;
  dbs_.InsertRecords(QStringLiteral("NORM"), records, &messages, QString());
  QStringList normalised;
  for (int r = 0; r < records.Count(); ++r) normalised << records.GetRecord(r)->ToText();
  // ToText keeps each row's own field order, so the third row starts with N_INT.
  EXPECT_EQ(normalised, QStringList({"N_KEY = 1; N_BOOL = 1; N_INT = 0", "N_KEY = 2; N_BOOL = 0; N_INT = 7",
                                     "N_INT = 0; N_KEY = 3", "N_KEY = 4; N_BOOL = 1; N_INT = 0"}));
  const QString notInteger = QStringLiteral("\" ist kein Integerwert, es wird \"0\" gespeichert.");
  // One message for each non-integer, in row order.
  EXPECT_EQ(messages, QStringList({"\"1a" + notInteger, "\"x" + notInteger, "\"2b" + notInteger}));
  // All three non-integers were stored as 0, and 7 stayed as it was.
  EXPECT_EQ(column(QStringLiteral("NORM"), QStringLiteral("N_INT")), QStringList({"0", "0", "0", "7"}));
}

TEST_F(TOrlDbsBaseTest, TheKeyValueStoreIsQuietWhereThereIsNoTable) {
  // Opened without creating, so the server has no tables at all.
  openConfig();
  dbs_.SetActive(true);
  // Without a KEYVALUE table a write is dropped and a read returns empty, and no table is created.
  dbs_.SetKeyValue(QStringLiteral("Key"), QStringLiteral("value"));
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("Key")), QString());
  EXPECT_TRUE(server_.TableNames().isEmpty());

  dbs_.CreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("KEYVALUE")), nullptr, false, nullptr);
  dbs_.SetKeyValue(QStringLiteral("Key"), QStringLiteral("value"));
  // A second write to the same key replaces its value.
  dbs_.SetKeyValue(QStringLiteral("Key"), QStringLiteral("newer"));
  dbs_.SetKeyValueFloat(QStringLiteral("Number"), 2.5);
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("Key")), QStringLiteral("newer"));
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("Number")), QStringLiteral("2.5"));
  // Writing key values leaves no transaction open.
  EXPECT_EQ(dbs_.GetTransactionLevel(), 0);
  // Dropping by the lower-case name removes KEYVALUE, since the read after it comes back empty.
  server_.DropTable(QStringLiteral("keyvalue"));
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("Key")), QString());
}

TEST_F(TOrlDbsBaseTest, TheIndexCheckFindsWhatTheServerLacks) {
  struct Row {
    const char* name;
    bool tableOnServer;
    bool withoutIndexOfC;
    bool failIndexList;
    bool checkAll;
    bool complete;
    QStringList messages;
    int progress;
  };
  // The recommendation names I_B, which only appears second in the unique Key, and not I_C, which
  // has ByC.
  const QString searchField = QStringLiteral(
      "Das Feld IDX.I_B ist als Suchfeld konfiguriert. Es wird empfohlen einen Index auf dieses Feld anzulegen.");
  // A missing table yields false with no message and no progress. A missing ByC is reported only
  // when all indexes are checked. A failed index list yields its own message and false.
  const Row rows[] = {
      {"table missing", false, false, false, true, false, {}, 0},
      {"complete", true, false, false, true, true, {searchField}, 1},
      {"an index missing", true, true, false, true, false, {QStringLiteral("IDX: Index I_C nicht gefunden"), searchField}, 1},
      {"only unique indexes", true, true, false, false, true, {searchField}, 1},
      {"indexes unknown", true, false, true, true, false, {QStringLiteral("IDX: Indexe nicht bestimmbar")}, 1},
  };
  openConfig();
  dbs_.SetActive(true);
  const QStringList extraSearchFields{QStringLiteral("IDX.I_B"), QStringLiteral("IDX.I_C")};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The lower-case drop clears the previous row's table; the first row starts without one.
    server_.DropTable(QStringLiteral("idx"));
    if (row.tableOnServer) {
      TOrlDataBaseTable table;
      table.Assign(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("IDX")));
      // Rebuilds the table with only its first user index, the unique Key, so ByC is missing on
      // the server.
      if (row.withoutIndexOfC) table.ClearUserIndexes();
      if (row.withoutIndexOfC) {
        auto key = std::make_unique<TOrlDataBaseIndex>();
        key->Assign(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("IDX"))->GetUserIndex(0));
        table.AddUserIndex(std::move(key));
      }
      dbs_.CreateTable(table, nullptr, false, nullptr);
    }
    if (row.failIndexList) server_.FailNext(QStringLiteral("GetIndexFields"), QStringLiteral("no rights"));
    QStringList messages;
    int progress = 0;
    // progress sums every position reported; each case with the table on the server reports a
    // total of 1.
    EXPECT_EQ(dbs_.CheckTableIndexes(QStringLiteral("IDX"), &messages, [&](qint32 position) { progress += position; },
                                     row.checkAll, &extraSearchFields),
              row.complete);
    EXPECT_EQ(messages, row.messages);
    EXPECT_EQ(progress, row.progress);
  }
}

TEST_F(TOrlDbsBaseTest, EmptyingTablesAlsoRemovesTheirTextsAndArrayValues) {
  struct Row {
    const char* name;
    const char* createOnDelete;
    bool failRecreation;
    int tablesCreated;
  };
  // Recreating the emptied table counts one created table. Plain deletion creates none, and so
  // does a recreation that is refused, which still ends with an empty table.
  const Row rows[] = {
      {"recreated", "bTrue", false, 1},
      {"rows deleted", "bFalse", false, 0},
      {"recreation refused", "bTrue", true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    createDatabase({}, QByteArray("<CreateOnDelete>") + row.createOnDelete + "</CreateOnDelete>" + kTables);
    insert(QStringLiteral("ET"), {QStringLiteral("ET_KEY")}, {QStringLiteral("1")});
    const QStringList spracheNames{QStringLiteral("S_FELD"), QStringLiteral("S_TEXTNR"), QStringLiteral("S_SPRACH"),
                                   QStringLiteral("S_TEXTID")};
    // Two texts of ET, one without an id and one named, and one of NORM, so the check shows which
    // of them go.
    insert(QStringLiteral("SPRACHE"), spracheNames, {"ET.ET_TEXT", "1", "DE", ""});
    insert(QStringLiteral("SPRACHE"), spracheNames, {"ET.ET_TEXT", "2", "DE", "named"});
    insert(QStringLiteral("SPRACHE"), spracheNames, {"NORM.N_ML", "3", "DE", ""});
    const QStringList arrayNames{QStringLiteral("VQA_FELD"), QStringLiteral("VQA_ARRAYID"), QStringLiteral("VQA_LFDNR")};
    insert(QStringLiteral("VQARRAY"), arrayNames, {"ET.ET_ARR", "1", "1"});
    insert(QStringLiteral("VQARRAY"), arrayNames, {"NORM.N_LIST", "1", "1"});
    // The number of tables created so far, so the check below counts only what EmptyTables adds.
    const int createdBefore = server_.counters().tablesCreated;
    if (row.failRecreation) server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("no rights"));

    dbs_.EmptyTables({QStringLiteral("ET")});
    EXPECT_EQ(server_.counters().tablesCreated - createdBefore, row.tablesCreated);
    EXPECT_EQ(dbs_.CountTableRecords(QStringLiteral("ET")), 0);
    // Only ET's text without an id is removed; the named text and NORM's text stay.
    EXPECT_EQ(column(QStringLiteral("SPRACHE"), QStringLiteral("S_TEXTNR")),
              QStringList({QStringLiteral("2"), QStringLiteral("3")}));
    // ET's array value is removed and NORM's stays.
    EXPECT_EQ(column(QStringLiteral("VQARRAY"), QStringLiteral("VQA_FELD")), QStringList{QStringLiteral("NORM.N_LIST")});
    dbs_.SetActive(false);
  }
}

TEST_F(TOrlDbsBaseTest, AHandlerMayKeepTheDatabaseOpen) {
  openConfig();
  dbs_.SetActive(true);
  QList<bool> asked;
  bool allow = false;
  // The handler records the flag it is given and allows the close only when allow is set.
  dbs_.OnBeforeClose = [&](bool value, bool& allowed) {
    asked << value;
    allowed = allow;
  };
  // The handler refuses, so the database stays active.
  dbs_.SetActive(false);
  EXPECT_TRUE(dbs_.GetActive());
  EXPECT_FALSE(dbs_.CloseDatabase(true));
  allow = true;
  // Each attempt passes its own flag to the handler; SetActive(false) passes false.
  EXPECT_TRUE(dbs_.CloseDatabase(false));
  EXPECT_FALSE(dbs_.GetActive());
  EXPECT_TRUE(dbs_.CloseDatabase(true));  // closed already: nobody is asked
  // Three questions: the refused SetActive, the refused close and the allowed close; the close of
  // a closed database asks nobody.
  EXPECT_EQ(asked, QList<bool>({false, true, false}));
}

TEST_F(TOrlDbsBaseTest, ADriverThatCannotRunStopsTheOpenBeforeAnyConnect) {
  // A second server, registered under OffDatabase and switched off, which the configuration below
  // selects.
  TMemoryDatabaseServer switchedOff(QStringLiteral("OffDatabase"), false);
  open("<DATABASE><TYP>sOffDatabase</TYP></DATABASE>");
  dbs_.SetConfig(&config_);
  try {
    dbs_.SetActive(true);
    ADD_FAILURE() << "opened";
  } catch (const VQDBException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ERROR!: The database can not be opened, because of an problem with the "
                                          "database driver:\r\n\r\nThe in-memory database is switched off"));
    EXPECT_EQ(e.DriverName(), QStringLiteral("OffDatabase"));
  }
  // The failure comes before any connect reaches that server.
  EXPECT_EQ(switchedOff.counters().connects, 0);
  EXPECT_FALSE(dbs_.GetActive());
}

TEST_F(TOrlDbsBaseTest, RecordsWithCaptionsGetFieldsWithCaptions) {
  createDatabase();
  insert(QStringLiteral("ET"), {QStringLiteral("ET_KEY")}, {QStringLiteral("1")});
  // Queries ET with no field list and reads the first row into a record that has captions.
  DbQuery* query = dbs_.CreateAbfrageAll(QStringLiteral("ET"), {}, 0);
  TOrlRecordWithCaption record;
  dbs_.QueryReadRecord(query, record);
  dbs_.FreeQuery(query);
  ASSERT_GT(record.FieldCount(), 1);
  for (int i = 0; i < record.FieldCount(); ++i)
    EXPECT_NE(dynamic_cast<TOrlFieldWithCaption*>(record.GetField(i)), nullptr) << i;
  EXPECT_EQ(record.FieldByName(QStringLiteral("ET_KEY"))->Value(), QStringLiteral("1"));
}

TEST_F(TOrlDbsBaseTest, BlobsReadIntoFilesReplaceThemAndStreamsStartAtTheirBeginning) {
  createDatabase();
  insert(QStringLiteral("ET"), {QStringLiteral("ET_KEY")}, {QStringLiteral("1")});
  // A file already at the target, so the test can see what happens to it.
  const QString target = writeFile(QStringLiteral("old.png"), "an older picture");
  // ET has no BLOB: nothing is read, and the old file is gone.
  EXPECT_FALSE(dbs_.ReadBlobToFile(QStringLiteral("ET"), {QStringLiteral("ET_KEY")}, {QStringLiteral("1")},
                                   QStringLiteral("ET_TEXT"), target, 0));
  EXPECT_FALSE(QFile::exists(target));

  // A POOL row keyed by P_IMAGES = 1 to carry the blob.
  insert(QStringLiteral("POOL"), {QStringLiteral("P_IMAGES")}, {QStringLiteral("1")});
  QByteArray picture("picture");
  QBuffer source(&picture);
  source.open(QIODevice::ReadOnly);
  // Writes the bytes of the buffer into P_DATA of that row.
  dbs_.WriteBlobFromStream(QStringLiteral("POOL"), {QStringLiteral("P_IMAGES")}, {QStringLiteral("1")},
                           QStringLiteral("P_DATA"), source, nullptr, QString());
  QByteArray read;
  QBuffer stream(&read);
  stream.open(QIODevice::ReadWrite);
  ASSERT_TRUE(dbs_.ReadBlobToStream(QStringLiteral("POOL"), {QStringLiteral("P_IMAGES")}, {QStringLiteral("1")},
                                    QStringLiteral("P_DATA"), stream, 0));
  // The stream is rewound after the read, so readAll returns the whole blob from its first byte.
  EXPECT_EQ(stream.pos(), 0);
  EXPECT_EQ(stream.readAll(), QByteArray("picture"));
}

}  // namespace
