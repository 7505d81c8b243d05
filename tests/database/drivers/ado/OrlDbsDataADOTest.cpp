// The ADO driver base against the scripted fake of its layer: what only the statements and
// their parameters show -- the connect loop, the batch sizes, commands reused from the cache,
// the two statements of an update, key binding, BLOB statements, the column kinds -- and the
// ODBC pieces that need no server (the type map, braced connection-string values).

#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlSelect.h"
#include "database/drivers/ado/OrlDbsDataADO.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/ScriptedLoginDialogs.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <optional>

namespace testsupport {
namespace {

// The driver type name that the config's TYP names and that registration_ registers.
const QString kType = QStringLiteral("ADOFAKE");
const QString kItems = QStringLiteral("ITEMS");
const QStringList kKey{QStringLiteral("I_KEY")};

// ITEMS: a key of 10, a text, an integer, a memo and a BLOB.
const QByteArray kTables =
    "<TABLES><ITEMS><Felder>"
    "<I_KEY><Size>i10</Size></I_KEY><I_TEXT><Size>i30</Size></I_TEXT><I_COUNT><Typ>i4</Typ></I_COUNT>"
    "<I_MEMO><Typ>i1</Typ></I_MEMO><I_PIC><Typ>i2</Typ></I_PIC>"
    "</Felder></ITEMS>"
    "<WIDE><Felder>%1</Felder></WIDE>"
    "</TABLES>";

// A table of 1,001 fields: more than one command may carry.
QByteArray wideFields() {
  QByteArray fields;
  // Fields W0 to W1000, each of size 5, put in place of %1 in kTables.
  for (int i = 0; i < 1001; ++i) fields += "<W" + QByteArray::number(i) + "><Size>i5</Size></W" + QByteArray::number(i) + ">";
  return fields;
}

// Limits {450, 1000}: the batch tests' numbers follow from 1000 parameters per command divided by
// a record's field count.
TDatabaseDriverType fakeType() {
  TDatabaseDriverType type;
  type.TypeName = kType;
  type.SizeLimits = {450, 1000};
  return type;
}

class AdoFakeTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The config names ADOFAKE as the database type and holds the table descriptions, with the
    // WIDE fields put in place of %1.
    open("<DATABASE><TYP>sADOFAKE</TYP>" + QString::fromLatin1(kTables).arg(QString::fromLatin1(wideFields())).toLatin1() +
         "</DATABASE>");
    driver_ = makeDriver();
  }
  void TearDown() override {
    // The driver points at config_, so it is destroyed before the base's TearDown runs.
    driver_.reset();
    ConfigObjectTest::TearDown();
  }

  std::unique_ptr<TOrlDbsDataBaseADO> makeDriver() {
    // Built on server_'s factory, so a test that replaces server_ must call makeDriver again for
    // the new fake to see the driver's work.
    auto driver = std::make_unique<TOrlDbsDataBaseADO>(server_->Factory());
    driver->SetTypeName(kType);
    driver->SetConfig(&config_);
    driver->SetConnectionString(QStringLiteral("Driver=fake;Server=here"));
    return driver;
  }
  void connect() {
    QString user = QStringLiteral("sa");
    QString password = QStringLiteral("pw");
    // Connects without a dialog and in silent mode; the assert stops the test if the fake refused.
    driver_->SetConnected(true, user, password, false, true, false);
    ASSERT_TRUE(driver_->IsConnected());
  }
  // Sets each name-value pair on target and returns it, so a filled record can be passed straight
  // into a call.
  TOrlRecord& record(TOrlRecord& target, const QList<std::pair<const char*, QString>>& values) {
    for (const auto& [name, value] : values) target.SetValue(QString::fromLatin1(name), value);
    return target;
  }
  // Parameter values as text, with null shown as <null> so it cannot be mistaken for an empty
  // value.
  QStringList values(const TAdoFakeServer::Execution& execution) {
    QStringList list;
    for (const TAdoParameter& parameter : execution.Parameters)
      list << (parameter.Value.isNull() ? QStringLiteral("<null>") : parameter.Value.toString());
    return list;
  }

  std::shared_ptr<TAdoFakeServer> server_ = std::make_shared<TAdoFakeServer>();
  // Registers fakeType under ADOFAKE for the fixture, so the driver finds its size limits.
  TDatabaseDriverRegistration registration_{fakeType()};
  std::unique_ptr<TOrlDbsDataBaseADO> driver_;
};

// ---- Connecting ----------------------------------------------------------------------------------

TEST_F(AdoFakeTest, TheConnectLoopAsksRetriesAndGivesUpAsTheLoginFails) {
  using Login = std::optional<std::pair<QString, QString>>;
  // Each row fixes the stored login, the authentication, the fake's open failures and the dialog
  // answers, and expects the counts of dialogs, messages and open attempts.
  struct Row {
    const char* name;
    bool storedLogin;
    bool windowsAuthentication;
    QString connectionString;
    QStringList openFailures;
    QList<Login> dialogAnswers;  // then cancel
    bool showDialog;
    bool silent;
    bool connected;
    int dialogs;
    int messages;
    int attempts;
    QString firstDialogUser;  // the user the first dialog shows
    QString lastAttemptEnd;   // how the last connection string opened ends
  };
  const QString cs = QStringLiteral("Driver=fake");
  // First row: the stored login fails, the dialog shows the stored user without a message, and the
  // typed login opens on the second attempt. Second row: without a stored login the dialog comes
  // first; its login fails, the failure text becomes a message, the dialog is shown again and the
  // empty queue cancels it. With Windows authentication a failure is reported once and no dialog
  // follows. Without a connection string nothing is opened at all.
  const Row rows[] = {
      {"a failed stored login is followed by the dialog without a message", true, false, cs,
       {QStringLiteral("Login failed")}, {Login({QStringLiteral("typed"), QStringLiteral("pw2")})}, false, false, true,
       1, 0, 2, QStringLiteral("stored"), QStringLiteral(";UID=typed;PWD=pw2")},
      {"a failure after the dialog shows the message and the dialog again until cancelled", false, false, cs,
       {QStringLiteral("Login failed")}, {Login({QStringLiteral("u"), QStringLiteral("p")})}, true, false, false, 2, 1,
       1, QString(), QStringLiteral(";UID=u;PWD=p")},
      {"silent mode gives up without a message or dialog", false, false, cs, {QStringLiteral("Login failed")}, {},
       false, true, false, 0, 0, 1, QString(), QString()},
      {"a failed Windows authentication shows the message once", false, true, cs, {QStringLiteral("Login failed")},
       {}, true, false, false, 0, 1, 1, QString(), QString()},
      {"Windows authentication without a connection string stops", false, true, QString(), {}, {}, true, false, false,
       0, 1, 0, QString(), QString()},
      {"an empty connection string asks once, then stops", false, false, QString(), {},
       {Login({QString(), QString()})}, false, false, false, 1, 1, 0, QString(), QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fake for each row, created before makeDriver so that the row's driver uses it.
    server_ = std::make_shared<TAdoFakeServer>();
    server_->OpenFailures = row.openFailures;
    ScriptedDialogService dialogs;
    ScriptedLoginDialogs logins;
    logins.queued = row.dialogAnswers;
    ContextOverride scope({.loginDialogs = &logins});
    // Cleared so that the first dialog's user can only come from the stored login.
    WriteLastLoginName(QString());
    // With storedLogin false the automatic login is off, so the loop starts with the dialog or
    // gives up.
    WriteAutoLoginInfo(config_, kType, row.storedLogin, QStringLiteral("stored"), QStringLiteral("pw1"), false);
    auto driver = makeDriver();
    driver->SetConnectionString(row.connectionString);
    driver->UseNTSecurity = row.windowsAuthentication;
    QString user;
    QString password;
    driver->SetConnected(true, user, password, row.showDialog, row.silent, true);
    EXPECT_EQ(driver->IsConnected(), row.connected);
    EXPECT_EQ(logins.shown, row.dialogs);
    EXPECT_EQ(dialogs.messages().size(), row.messages) << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(server_->OpenAttempts.size(), row.attempts);
    if (row.dialogs > 0) {
      EXPECT_EQ(logins.usersShown.value(0), row.firstDialogUser);
    }
    for (const QString& failure : row.openFailures)
      if (row.messages > 0) {
        EXPECT_TRUE(dialogs.messageTexts().join(u'|').contains(failure));
      }
    // How the last opened connection string ends shows which login it carried.
    if (!row.lastAttemptEnd.isEmpty()) {
      EXPECT_TRUE(server_->OpenAttempts.value(row.attempts - 1).endsWith(row.lastAttemptEnd))
          << server_->OpenAttempts.join(u'|').toStdString();
    }
    // Windows authentication sends no login.
    if (row.windowsAuthentication) {
      EXPECT_FALSE(server_->OpenAttempts.join(u'|').contains(QStringLiteral("UID=")));
    }
  }
}

// The second connect finds the connection open: ConnectionsCreated stays 1 and the cached insert
// command survives; only disconnecting empties the cache.
TEST_F(AdoFakeTest, ConnectingTwiceKeepsTheCacheAndDisconnectingEmptiesIt) {
  connect();
  TOrlRecord row;
  driver_->InsertRecord(kItems, record(row, {{"I_KEY", QStringLiteral("A")}}), QString());
  EXPECT_EQ(driver_->QueryCache().Count(), 1);
  QString user;
  QString password;
  driver_->SetConnected(true, user, password, true, false, false);
  EXPECT_EQ(driver_->QueryCache().Count(), 1);
  EXPECT_EQ(server_->ConnectionsCreated, 1);
  driver_->SetConnected(false, user, password, false, false, false);
  EXPECT_FALSE(driver_->IsConnected());
  EXPECT_EQ(driver_->QueryCache().Count(), 0);
}

// The password holds ;, } and =, so it is wrapped in braces with its } doubled, while the user sa
// is written bare.
TEST_F(AdoFakeTest, LoginValuesAreBracedInTheConnectionString) {
  QString user = QStringLiteral("sa");
  QString password = QStringLiteral("a;b}c=d");
  driver_->SetConnected(true, user, password, false, true, false);
  ASSERT_EQ(server_->OpenAttempts.size(), 1);
  EXPECT_EQ(server_->OpenAttempts.first(), QStringLiteral("Driver=fake;Server=here;UID=sa;PWD={a;b}}c=d}"));
}

TEST(AdoOdbcValues, ConnectionStringValuesAreBracedWhereTheyWouldBreakTheString) {
  struct Row {
    QString value;
    QString written;
  };
  // A value is braced when it holds ;, braces, or leading or trailing spaces; inside, only } is
  // doubled, so {x} becomes {{x}}}. An empty value stays empty.
  const Row rows[] = {
      {QStringLiteral("plain"), QStringLiteral("plain")},
      {QString(), QString()},
      {QStringLiteral("a;b"), QStringLiteral("{a;b}")},
      {QStringLiteral("a;b}c=d"), QStringLiteral("{a;b}}c=d}")},
      {QStringLiteral("{x}"), QStringLiteral("{{x}}}")},
      {QStringLiteral(" padded "), QStringLiteral("{ padded }")},
  };
  for (const Row& row : rows) EXPECT_EQ(OdbcConnectionValue(row.value), row.written) << row.value.toStdString();
}

TEST(AdoOdbcValues, MapsOdbcSqlTypesToAdoTypes) {
  // A type the map does not know, such as 999, gives 0.
  const std::pair<int, int> rows[] = {{-9, 202}, {12, 200}, {-10, 203}, {-1, 201}, {-8, 130}, {1, 129}, {-4, 205},
                                      {-3, 204}, {-2, 128}, {4, 3},     {5, 2},     {-6, 16},  {-5, 20},
                                      {93, 135}, {8, 5},    {3, 14},    {999, 0}};
  for (const auto& [sqlType, adoType] : rows) EXPECT_EQ(AdoTypeFromOdbcSqlType(sqlType), adoType) << sqlType;
}

TEST_F(AdoFakeTest, NoDriverManagerMeansTheDriverIsNotAvailable) {
  EXPECT_TRUE(driver_->IsDriverAvailable());
  // With Available off, the fake reports no ODBC driver manager, and IsDriverAvailable follows it.
  server_->Available = false;
  EXPECT_FALSE(driver_->IsDriverAvailable());
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(AdoFakeTest, ManyRecordsGoInBatchesOfTheSizeLimitDividedByTheFieldCount) {
  connect();
  TOrlRecords records;
  for (int i = 0; i < 2500; ++i) {
    auto row = std::make_unique<TOrlRecord>();
    record(*row, {{"I_KEY", QString::number(i)}, {"I_TEXT", QStringLiteral("t")}, {"I_COUNT", QString::number(i)}});
    records.Add(std::move(row));
  }
  // Three fields per record and a limit of 1000 give 1000 / 3 = 333 records per command; 2500 = 7
  // × 333 + 169, so eight batches, the last holding 169.
  driver_->InsertRecords(kItems, records, QString());
  const QList<TAdoFakeServer::Execution> batches = server_->ExecutionsOf(QStringLiteral("insert into"));
  ASSERT_EQ(batches.size(), 8);
  QList<int> sizes;
  QList<bool> created;
  for (const auto& batch : batches) {
    // Records in a batch are counted by how often the single-record insert text appears; the
    // records are joined by CRLF.
    sizes << int(batch.Sql.count(QStringLiteral("insert into items (i_key,i_text,i_count) values (?,?,?)")));
    created << batch.NewCommand;
    EXPECT_EQ(batch.Parameters.size(), sizes.last() * 3);
  }
  EXPECT_EQ(sizes, QList<int>({333, 333, 333, 333, 333, 333, 333, 169}));
  // The seven full batches share one command text, so only the first creates a command; the
  // shorter last batch has other text and needs a new one, two in all.
  EXPECT_EQ(created, QList<bool>({true, false, false, false, false, false, false, true}));
  EXPECT_EQ(server_->CommandsCreated, 2);
  // The second batch starts at record 333, whose key is 333.
  EXPECT_EQ(batches.at(1).Parameters.at(0).Value.toString(), QStringLiteral("333"));
  // Record 168 of the last batch is record 7 × 333 + 168 = 2499, the final one; its key is that
  // batch's parameter 3 × 168.
  EXPECT_EQ(batches.at(7).Parameters.at(3 * 168).Value.toString(), QStringLiteral("2499"));
  EXPECT_TRUE(batches.first().Sql.contains(QStringLiteral("?)\r\ninsert into items")));
}

// A record of more fields than one command may carry still makes progress: one record per
// command (a batch size of 0 would never end).
TEST_F(AdoFakeTest, RecordsWiderThanTheLimitGoOnePerCommand) {
  connect();
  TOrlRecords records;
  for (int r = 0; r < 3; ++r) {
    auto row = std::make_unique<TOrlRecord>();
    for (int i = 0; i < 1001; ++i) row->SetValue(QStringLiteral("W%1").arg(i), QString::number(r));
    records.Add(std::move(row));
  }
  driver_->InsertRecords(QStringLiteral("WIDE"), records, QString());
  const auto inserts = server_->ExecutionsOf(QStringLiteral("insert into"));
  // Three records, three inserts, each carrying all 1001 parameters of its record.
  ASSERT_EQ(inserts.size(), 3);
  EXPECT_EQ(inserts.at(2).Parameters.size(), 1001);
}

TEST_F(AdoFakeTest, ARepeatedStatementRebindsWithoutCreatingParameters) {
  connect();
  for (const char* key : {"A", "B"}) {
    TOrlRecord row;
    // UNDEFINED is not in the ITEMS description and is left out of the statement, as the first
    // insert's text shows.
    driver_->InsertRecord(kItems, record(row, {{"I_KEY", QString::fromLatin1(key)}, {"I_COUNT", QStringLiteral("7")},
                                               {"UNDEFINED", QStringLiteral("dropped")}}),
                          QString());
  }
  for (const char* key : {"A", "B"}) driver_->FreeQuery(driver_->CreateAbfrage(kItems, kKey, {QString::fromLatin1(key)}, {}));
  const auto inserts = server_->ExecutionsOf(QStringLiteral("insert into"));
  ASSERT_EQ(inserts.size(), 2);
  EXPECT_EQ(inserts.at(0).Sql, QStringLiteral("insert into items (i_key,i_count) values (?,?)"));
  // The text is the same as the first insert's, so the cached command is reused and only its
  // values are bound again.
  EXPECT_FALSE(inserts.at(1).NewCommand);
  EXPECT_EQ(values(inserts.at(1)), QStringList({QStringLiteral("B"), QStringLiteral("7")}));
  // I_COUNT is an integer field, so its parameter is typed adInteger, though the record holds
  // text.
  EXPECT_EQ(inserts.at(1).Parameters.at(1).Type, adInteger);
  const auto selects = server_->ExecutionsOf(QStringLiteral("select * from items"));
  ASSERT_EQ(selects.size(), 2);
  EXPECT_EQ(selects.at(1).Sql, QStringLiteral("select * from items where (i_key = ?) "));
  EXPECT_FALSE(selects.at(1).NewCommand);
  EXPECT_EQ(values(selects.at(1)), QStringList{QStringLiteral("B")});
  // One command for the insert text and one for the select text, though four statements ran.
  EXPECT_EQ(server_->CommandsCreated, 2);
}

TEST_F(AdoFakeTest, AnUpdateRunsItsMemoStatementFirstAndNeverAnEmptyOne) {
  connect();
  TOrlRecord both;
  // The key ABCDEFGHIJKL has 12 characters, while I_KEY has size 10.
  driver_->UpdateRecords(kItems, kKey, {QStringLiteral("ABCDEFGHIJKL")},
                         record(both, {{"I_TEXT", QStringLiteral("t")}, {"I_MEMO", QStringLiteral("m")},
                                       {"I_COUNT", QStringLiteral("5")}}),
                         0);
  TOrlRecord memoOnly;
  // Only a memo changes here, so just the memo statement runs; with the last argument 1 the key is
  // compared with like and * becomes %.
  driver_->UpdateRecords(kItems, kKey, {QStringLiteral("K*")}, record(memoOnly, {{"I_MEMO", QStringLiteral("m2")}}), 1);
  QStringList statements;
  for (const auto& execution : server_->Executions) statements << execution.Sql;
  // Each update's memo statement comes before the statement for its other fields, and the
  // memo-only update sends no second, empty statement.
  EXPECT_EQ(statements, QStringList({QStringLiteral("update items set i_memo = ? where (i_key = ?)"),
                                     QStringLiteral("update items set i_text = ?,i_count = ? where (i_key = ?)"),
                                     QStringLiteral("update items set i_memo = ? where (i_key like ?)")}));
  // The key is cut to its column, named by its position in the key list.
  EXPECT_EQ(server_->Executions.at(1).Parameters.last().Name, QStringLiteral("Param0"));
  // Values follow the placeholders: I_TEXT, I_COUNT, then the key cut to its 10 characters.
  EXPECT_EQ(values(server_->Executions.at(1)),
            QStringList({QStringLiteral("t"), QStringLiteral("5"), QStringLiteral("ABCDEFGHIJ")}));
  EXPECT_EQ(values(server_->Executions.at(2)), QStringList({QStringLiteral("m2"), QStringLiteral("K%")}));
}

// A Memo key is left out of an update's condition; with nothing else to compare, the update
// would change every row and is refused before anything is sent.
TEST_F(AdoFakeTest, AnUpdateWhoseKeyConditionWouldBeEmptyIsRefused) {
  connect();
  TOrlRecord row;
  record(row, {{"I_TEXT", QStringLiteral("t")}});
  // Keyed only by the memo, the condition would be empty: an Exception is thrown and nothing
  // reaches the fake.
  EXPECT_THROW(driver_->UpdateRecords(kItems, {QStringLiteral("I_MEMO")}, {QStringLiteral("m")}, row, 0), Exception);
  // With I_KEY added, the memo key is still dropped; the remaining key keeps its position 1 in the
  // list, hence Param1.
  driver_->UpdateRecords(kItems, {QStringLiteral("I_MEMO"), QStringLiteral("I_KEY")},
                         {QStringLiteral("m"), QStringLiteral("k")}, row, 0);
  ASSERT_EQ(server_->Executions.size(), 1);
  EXPECT_EQ(server_->Executions.at(0).Sql, QStringLiteral("update items set i_text = ? where (i_key = ?)"));
  EXPECT_EQ(server_->Executions.at(0).Parameters.last().Name, QStringLiteral("Param1"));
}

TEST_F(AdoFakeTest, KeyBindingChecksTheDescriptionAndCutsTexts) {
  connect();
  EXPECT_THROW(
      {
        try {
          // A memo field cannot be an equality key; the Exception's text is checked, then rethrown
          // for EXPECT_THROW.
          driver_->CreateAbfrage(kItems, {QStringLiteral("I_MEMO")}, {QStringLiteral("m")}, {});
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Memo für AddFeldWerteToDataSet nicht erlaubt");
          throw;
        }
      },
      Exception);
  // A field that the ITEMS description lacks throws as well.
  EXPECT_THROW(driver_->CreateAbfrage(kItems, {QStringLiteral("NOPE")}, {QStringLiteral("m")}, {}), Exception);
  // The like query accepts a memo key and turns * into %.
  driver_->FreeQuery(driver_->CreateAbfrageLike(kItems, {QStringLiteral("I_MEMO")}, {QStringLiteral("m*")}, 0));
  // I_KEY is cut to its size of 10, while I_COUNT's twelve digits are bound whole.
  driver_->FreeQuery(driver_->CreateAbfrage(kItems, {QStringLiteral("I_KEY"), QStringLiteral("I_COUNT")},
                                            {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("123456789012")}, {}));
  const auto selects = server_->ExecutionsOf(QStringLiteral("select"));
  // The two refused calls sent no select, so only the like query and the two-key query appear.
  ASSERT_EQ(selects.size(), 2);
  EXPECT_EQ(values(selects.at(0)), QStringList{QStringLiteral("m%")});
  EXPECT_EQ(values(selects.at(1)), QStringList({QStringLiteral("ABCDEFGHIJ"), QStringLiteral("123456789012")}));
  // The key's parameter size is its field's size.
  EXPECT_EQ(selects.at(1).Parameters.at(0).Size, 10);
}

TEST_F(AdoFakeTest, KeyedCountsAndLookupsAndDeletes) {
  connect();
  // The fake answers a statement containing this text with the given columns and rows.
  server_->AnswerRows(QStringLiteral("select count(*)"), {{QStringLiteral("n"), adInteger, 4}}, {{qint64(3)}});
  server_->AnswerRows(QStringLiteral("select top 1"), {{QStringLiteral("I_KEY"), adVarWChar, 10}},
                      {{QStringLiteral("A")}});
  EXPECT_EQ(driver_->CountByKey(kItems, kKey, {QStringLiteral("A")}), 3);
  // ExistsByKey fetches at most one key row instead of counting.
  EXPECT_TRUE(driver_->ExistsByKey(kItems, kKey, {QStringLiteral("A")}));
  EXPECT_EQ(server_->Executions.last().Sql, QStringLiteral("select top 1 i_key from items where (i_key = ?)"));
  // Without keys there is nothing to look for: a clear error, nothing sent.
  const qsizetype sent = server_->Executions.size();
  EXPECT_THROW(driver_->ExistsByKey(kItems, {}, {}), Exception);
  EXPECT_EQ(server_->Executions.size(), sent);
  driver_->DeleteAll(kItems);
  // DeleteAll sends no condition; the statement text ends in a space.
  EXPECT_EQ(server_->Executions.last().Sql, QStringLiteral("delete from items "));
}

// ---- Reading -------------------------------------------------------------------------------------

TEST_F(AdoFakeTest, BlobsAreReadOnlyFromLongBinaryColumnsWithContent) {
  connect();
  const QByteArray bytes("\x01\x00\x02", 3);
  // The same bytes in three column kinds, and a null: only a long binary column holding a value
  // counts as a BLOB.
  server_->AnswerRows(QStringLiteral("select * from items"),
                      {{QStringLiteral("I_PIC"), adLongVarBinary, 0},
                       {QStringLiteral("I_BIN"), adVarBinary, 8},
                       {QStringLiteral("I_NULL"), adLongVarBinary, 0}},
                      {{bytes, bytes, TAdoValue()}});
  DbQuery* query = driver_->CreateAbfrageAll(kItems, {}, 0);
  struct Row {
    const char* field;
    bool read;
  };
  for (const Row& row : {Row{"I_PIC", true}, Row{"I_BIN", false}, Row{"I_NULL", false}}) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // ReadBlob reports whether it wrote anything and leaves the stream at position 0, ready to be
    // read.
    EXPECT_EQ(driver_->ReadBlob(query, QString::fromLatin1(row.field), stream), row.read) << row.field;
    EXPECT_EQ(stream.data(), row.read ? bytes : QByteArray()) << row.field;
    EXPECT_EQ(stream.pos(), 0);
  }
  driver_->FreeQuery(query);

  QByteArray empty;
  QBuffer none(&empty);
  none.open(QIODevice::ReadOnly);
  // An empty stream sets the column to NULL in the text itself, so only the key is bound.
  driver_->WriteBlob(kItems, kKey, {QStringLiteral("A")}, QStringLiteral("I_PIC"), none, QString());
  EXPECT_EQ(server_->Executions.last().Sql, QStringLiteral("update items set i_pic = NULL where (i_key = ?)"));
  EXPECT_EQ(values(server_->Executions.last()), QStringList{QStringLiteral("A")});
  QByteArray content("png");
  QBuffer some(&content);
  some.open(QIODevice::ReadOnly);
  driver_->WriteBlob(kItems, kKey, {QStringLiteral("A")}, QStringLiteral("I_PIC"), some, QString());
  // The content is bound first, as adLongVarBinary, ahead of the key.
  EXPECT_EQ(server_->Executions.last().Parameters.at(0).Type, adLongVarBinary);
  EXPECT_EQ(server_->Executions.last().Parameters.at(0).Value.toByteArray(), content);
}

TEST_F(AdoFakeTest, ColumnKindsFollowTheAdoTypes) {
  connect();
  // The case query returns only c_wide, so only that column gets CaseFlag 1.
  server_->AnswerRows(QStringLiteral("INFORMATION_SCHEMA.COLUMNS"), {{QStringLiteral("COLUMN_NAME"), adVarWChar, 128}},
                      {{QStringLiteral("c_wide")}});
  struct Row {
    const char* column;
    int adoType;
    int kind;  // -1: not stored
    qint32 length;
  };
  const Row rows[] = {
      {"c_small", adSmallInt, dtInteger, 0},   {"c_int", adInteger, dtInteger, 0},
      {"c_tiny", adTinyInt, dtInteger, 0},     {"c_ubig", adUnsignedBigInt, dtInteger, 0},
      {"c_binary", adBinary, dtBlob, 0},       {"c_varbin", adVarBinary, dtBlob, 0},
      {"c_image", adLongVarBinary, dtBlob, 0}, {"c_char", adChar, dtString, 3},
      {"c_wchar", adWChar, dtString, 4},       {"c_var", adVarChar, dtString, 20},
      {"c_wide", adVarWChar, dtString, 40},    {"c_text", adLongVarChar, dtMemo, 1000000000},
      {"c_ntext", adLongVarWChar, dtMemo, 1000000000},
      {"c_date", adDBTimeStamp, -1, 0},        {"c_double", adDouble, -1, 0},
      {"c_decimal", adNumeric, -1, 0},
  };
  std::vector<TAdoField> fields;
  for (const Row& row : rows) fields.push_back({QString::fromLatin1(row.column), row.adoType, row.length});
  // The fake answers the probe select with one column for each row of the table, and no rows.
  server_->AnswerRows(QStringLiteral("WHERE 1=2"), fields, {});
  driver_->ReadFieldInfos(QStringLiteral("KINDS"));
  // The first statement asks for columns with a case-insensitive collation and puts the table name
  // in lower case.
  EXPECT_EQ(server_->Executions.at(0).Sql,
            QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE (TABLE_NAME = 'kinds')  and "
                           "(UPPER(COLLATION_NAME) LIKE '%_CI_%')"));
  for (const Row& row : rows) {
    // Infos are keyed by table and column, both in upper case.
    const TFieldInfo* info = driver_->FieldInfos().Find(QStringLiteral("KINDS.") + QString::fromLatin1(row.column).toUpper());
    // Timestamp, double and numeric columns get no info.
    if (row.kind < 0) {
      EXPECT_EQ(info, nullptr) << row.column;
      continue;
    }
    ASSERT_NE(info, nullptr) << row.column;
    EXPECT_EQ(info->DataType, row.kind) << row.column;
    EXPECT_EQ(info->Length, row.length) << row.column;
    EXPECT_EQ(info->CaseFlag, QByteArray(row.column) == "c_wide" ? 1 : 0) << row.column;
  }
}

TEST_F(AdoFakeTest, ARecordOfAJoinNamesRepeatedColumnsApart) {
  connect();
  // I_KEY appears twice and I_TEXT is null.
  server_->AnswerRows(QStringLiteral("select"),
                      {{QStringLiteral("I_KEY"), adVarWChar, 10},
                       {QStringLiteral("I_TEXT"), adVarWChar, 30},
                       {QStringLiteral("I_KEY"), adVarWChar, 10},
                       {QStringLiteral("I_COUNT"), adInteger, 4}},
                      {{QStringLiteral("a"), TAdoValue(), QStringLiteral("b"), qint64(42)}});
  DbQuery* query = driver_->CreateAbfrageSqlString(QStringLiteral("select * from items, other"), {}, {});
  TOrlRecord row;
  driver_->QueryReadRecord(query, row);
  QStringList read;
  for (int i = 0; i < row.FieldCount(); ++i) read << row.GetField(i)->Name() + u'=' + row.GetField(i)->Value();
  // The second I_KEY is renamed I_KEY_1, and the null reads as an empty value.
  EXPECT_EQ(read, QStringList({QStringLiteral("I_KEY=a"), QStringLiteral("I_TEXT="), QStringLiteral("I_KEY_1=b"),
                               QStringLiteral("I_COUNT=42")}));
  EXPECT_EQ(driver_->QueryRecordCount(query), 1);
  // A query built from SQL text names no table.
  EXPECT_TRUE(driver_->QueryTableName(query).isEmpty());
  driver_->FreeQuery(query);
}

TEST_F(AdoFakeTest, RangeParametersFollowTheirPlaceholders) {
  connect();
  driver_->FreeQuery(driver_->CreateAbfrageRange(kItems, {QStringLiteral("I_KEY"), QStringLiteral("I_COUNT")},
                                                 {QStringLiteral("A"), QStringLiteral("1")},
                                                 {QStringLiteral("C"), QStringLiteral("9")}, {}, 5));
  const TAdoFakeServer::Execution& range = server_->Executions.last();
  // The limit of 5 becomes top 5.
  EXPECT_TRUE(range.Sql.startsWith(QStringLiteral("select top 5 * from items"))) << range.Sql.toStdString();
  // One parameter per placeholder, even where values repeat.
  EXPECT_EQ(range.Sql.count(u'?'), range.Parameters.size());
  QStringList bound;
  for (const TAdoParameter& parameter : range.Parameters)
    bound << parameter.Name + u'=' + parameter.Value.toString() + (parameter.Type == adInteger ? "i" : "");
  // A value whose placeholder stands twice is bound twice; each side numbers its own.
  EXPECT_EQ(bound, QStringList({QStringLiteral("FROMWERTE0=A"), QStringLiteral("FROMWERTE1=A"),
                                QStringLiteral("FROMWERTE2=1i"), QStringLiteral("TOWERTE0=C"),
                                QStringLiteral("TOWERTE1=C"), QStringLiteral("TOWERTE2=9i")}));
}

TEST_F(AdoFakeTest, QueryModelSelectsAreRecordedInTheHistoryAlsoWhenTheyFail) {
  connect();
  TSqlSelect select;
  select.Joins.SetTableName(kItems);
  select.Where.AddSimpleCondition(QString(), QString(), kItems, QStringLiteral("I_KEY"), QStringLiteral("="), QString(),
                                  QStringLiteral("x'y"));
  driver_->FreeQuery(driver_->CreateAbfrageSql(kType, select, {}));
  const TAdoFakeServer::Execution& ran = server_->Executions.last();
  EXPECT_FALSE(ran.Sql.contains(QStringLiteral("x'y")));
  EXPECT_EQ(values(ran), QStringList{QStringLiteral("x'y")});
  QString last;
  GetLastSqlText(last);
  // The history keeps a readable text with the value put in as a literal.
  EXPECT_TRUE(last.contains(QStringLiteral("items.i_key = 'x'y'"))) << last.toStdString();

  // From here on, the fake fails selects with this message and native error 208.
  server_->AnswerError(QStringLiteral("select"), QStringLiteral("Invalid object name"), 208);
  try {
    driver_->CreateAbfrageSqlString(QStringLiteral("select broken"), {}, {});
    ADD_FAILURE() << "the failure was not raised";
  } catch (const VQDBException& e) {
    // The exception carries the native error and the driver's type name.
    EXPECT_EQ(e.NativeError(), 208);
    EXPECT_EQ(e.DriverName(), kType);
  }
  GetLastSqlText(last);
  // The failed text is still the last one in the history.
  EXPECT_EQ(last, QStringLiteral("select broken"));
}

TEST_F(AdoFakeTest, TransactionsFollowTheConnectionsLevel) {
  connect();
  driver_->BeginTransaction();
  EXPECT_TRUE(driver_->InTransaction());
  // Level 1 after one begin; Commit brings InTransaction back to false.
  EXPECT_EQ(driver_->TransactionLevel(), 1);
  driver_->Commit();
  EXPECT_FALSE(driver_->InTransaction());
  driver_->BeginTransaction();
  driver_->Rollback();
  // Each call reached the fake in the order it was made.
  EXPECT_EQ(server_->TransactionLog,
            QStringList({QStringLiteral("begin"), QStringLiteral("commit"), QStringLiteral("begin"),
                         QStringLiteral("rollback")}));
}

}  // namespace
}  // namespace testsupport
