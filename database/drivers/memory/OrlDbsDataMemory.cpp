/*
 * Keeps databases in memory behind the driver interface: a TMemoryDatabaseServer owns a State of
 * named databases, each a map of tables with columns, indexes and QVariant rows, and registers a
 * driver type whose connections all share that State. A connection loads its settings and checks
 * the server's optional login on connect; its table, row and query calls then work on the rows of
 * its configured database. A transaction copies that database and a rollback puts the copy back.
 * Keyed queries are cached under a statement text, and FailNext queues one failure per operation
 * for its next call.
 */
#include "database/drivers/memory/OrlDbsDataMemory.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlSqlSelect.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/translation/OrlTrans.h"

#include <QIODevice>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <optional>

namespace {

// Suffixes joined to the driver's configuration key by DriverSettingKey, one entry per setting,
// shared by Read and Write so both address the same entries.
constexpr char16_t kDatabaseKey[] = u"\\Database";
constexpr char16_t kPersistStringTypeKey[] = u"\\PersistStringType";
constexpr char16_t kMaxTransactionRowsKey[] = u"\\MaxTransactionRows";
constexpr char16_t kCapabilitiesKey[] = u"\\Capabilities";
constexpr char16_t kMaxBlobSizeKey[] = u"\\MaxBlobSize";

}  // namespace

TMemorySettings TMemorySettings::Read(TOrlConfig& config, const QString& key) {
  // A default-constructed instance supplies the fallback for each entry the configuration does not
  // hold yet.
  const TMemorySettings defaults;
  TMemorySettings settings;
  settings.Database = config.ReadString(DriverSettingKey(key, kDatabaseKey), defaults.Database);
  settings.PersistStringType = StringToVQPersistStringType(
      config.ReadString(DriverSettingKey(key, kPersistStringTypeKey),
                        VQPersistStringTypeToString(defaults.PersistStringType)));
  settings.MaxTransactionRows =
      config.ReadInteger(DriverSettingKey(key, kMaxTransactionRowsKey), defaults.MaxTransactionRows);
  // The stored integer is narrowed to quint8, the width the capability flags are kept in.
  settings.Capabilities = quint8(config.ReadInteger(DriverSettingKey(key, kCapabilitiesKey), defaults.Capabilities));
  settings.MaxBlobSize = config.ReadInteger(DriverSettingKey(key, kMaxBlobSizeKey), defaults.MaxBlobSize);
  return settings;
}

// All five entries are written each time, so a Read under the same key afterwards finds every one
// of them instead of a default.
void TMemorySettings::Write(TOrlConfig& config, const QString& key) const {
  config.WriteString(DriverSettingKey(key, kDatabaseKey), Database);
  config.WriteString(DriverSettingKey(key, kPersistStringTypeKey), VQPersistStringTypeToString(PersistStringType));
  config.WriteInteger(DriverSettingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
  config.WriteInteger(DriverSettingKey(key, kCapabilitiesKey), Capabilities);
  config.WriteInteger(DriverSettingKey(key, kMaxBlobSizeKey), MaxBlobSize);
}

namespace {

// Error codes handed to RaiseDbError so callers can tell failures apart by number;
// kRequestedFailure marks the failures queued through FailNext.
constexpr qint64 kUnknownColumn = 1054;
constexpr qint64 kDuplicateKey = 1062;
constexpr qint64 kUnknownTable = 1146;
constexpr qint64 kValueTooLong = 1406;
constexpr qint64 kLoginRefused = 1045;
constexpr qint64 kRequestedFailure = 9999;

struct MemoryColumn {
  QString name;  // physical, lower case
  quint8 dataType = dtString;
  qint32 length = 0;
  quint8 caseFlag = 0;
};

// The field names stay in the description's spelling; checkUnique maps them to physical columns
// each time it runs, and GetIndexFields reports them unchanged.
struct MemoryIndex {
  QStringList fields;  // as the description names them
  bool unique = false;
};

using MemoryRow = QVector<QVariant>;  // a null QVariant is NULL, a QByteArray a BLOB, else QString

struct MemoryTable {
  QString name;
  QList<MemoryColumn> columns;
  QList<MemoryIndex> indexes;
  QList<MemoryRow> rows;

  // Exact, case-sensitive comparison against the stored physical names; -1 tells the caller the
  // column is absent.
  int columnIndex(const QString& physicalName) const {
    for (int i = 0; i < columns.size(); ++i)
      if (columns.at(i).name == physicalName) return i;
    return -1;
  }
};

using MemoryDatabase = QMap<QString, MemoryTable>;  // by physical name

// The server's type of a column: what a SQL server keeps for the description's type.
MemoryColumn columnOf(const TOrlDataBaseField& field, const QString& physicalName) {
  // Example: a boolean field becomes a text column of length 1, so setValues refuses any stored
  // value longer than one character; memo-like types and BLOBs get length 0, which setValues never
  // limits.
  MemoryColumn column;
  column.name = physicalName;
  column.caseFlag = (field.Flags & ffCaseInsensitive) != 0 ? 1 : 0;
  switch (field.DataType()) {
    case dtBoolean:
      column.dataType = dtString;
      column.length = 1;
      break;
    case dtMemo:
    case dtZusatzgrafik:
    case dtAufzaehlungsliste:
      column.dataType = dtMemo;
      break;
    case dtBlob:
      column.dataType = dtBlob;
      break;
    case dtInteger:
    case dtFloat:
      column.dataType = field.DataType();
      column.length = field.Length();
      break;
    default:
      column.dataType = dtString;
      column.length = field.Length();
      break;
  }
  return column;
}

// SQL's like on the stored text: "%" any run, "_" one character.
bool likeMatch(QStringView text, QStringView pattern) {
  // Recursive: an empty pattern matches only empty text, and a leading "%" tries every remaining
  // suffix including the empty one. Example "abc" against "a%c": "a" matches, then "%c" tries "bc"
  // (fails on "b") and "c" (matches). Every other character, escapes included, must be equal,
  // case-sensitively.
  if (pattern.isEmpty()) return text.isEmpty();
  if (pattern.front() == u'%') {
    for (qsizetype i = 0; i <= text.size(); ++i)
      if (likeMatch(text.mid(i), pattern.mid(1))) return true;
    return false;
  }
  // Past the "%" case a pattern character needs one text character to match, so text that runs out
  // first fails.
  if (text.isEmpty()) return false;
  if (pattern.front() != u'_' && pattern.front() != text.front()) return false;
  return likeMatch(text.mid(1), pattern.mid(1));
}

// The rows of one query, read by position.
class MemoryQuery final : public DbQuery {
 public:
  // Holds its own list of rows and a read position starting at 0; each accessor reads the cell of
  // the row at that position, and next moves it on until eof.
  MemoryQuery(QString tableName, QStringList columns, QList<MemoryRow> rows)
      : tableName_(std::move(tableName)), columns_(std::move(columns)), rows_(std::move(rows)) {}

  bool isActive() const override { return true; }
  int fieldCount() const override { return int(columns_.size()); }
  // Unlike MemoryTable::columnIndex this lookup ignores case, so callers may pass field names in
  // any case.
  int fieldIndex(const QString& name) const override {
    for (int i = 0; i < columns_.size(); ++i)
      if (QString::compare(columns_.at(i), name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QString fieldName(int index) const override { return columns_.value(index); }
  bool isNull(int index) const override { return cell(index).isNull(); }
  // A BLOB cell comes back unchanged; any other cell is text, converted with WideToCp1252 into
  // bytes.
  QByteArray fieldBytes(int index) const override {
    const QVariant value = cell(index);
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    return WideToCp1252(value.toString());
  }
  QVariant fieldValue(int index) const override { return cell(index); }
  // eof is reached once the position passes the last row, at once for an empty result.
  bool eof() const override { return position_ >= rows_.size(); }
  void next() override {
    if (!eof()) ++position_;
  }
  // The count of all rows held, whatever the current position.
  int recordCount() const override { return int(rows_.size()); }
  QString tableName() const override { return tableName_; }

  // Lets CreateAbfrageSql show the row filter one row after another; there is no bounds check, but
  // cell answers null past the end.
  void setPosition(qsizetype position) { position_ = position; }
  const QList<MemoryRow>& rows() const { return rows_; }
  // The query again with other rows, as a prepared statement is run with other values.
  void reset(QList<MemoryRow> rows) {
    // The position goes back to the first row, so a query taken from the cache reads its new rows
    // from the start.
    rows_ = std::move(rows);
    position_ = 0;
  }
  // The text the query is cached under.
  QString statement;

 private:
  QVariant cell(int index) const {
    // A position past the last row or a column outside the list yields a null QVariant, which
    // callers see as NULL.
    if (eof() || index < 0 || index >= columns_.size()) return {};
    return rows_.at(position_).value(index);
  }

  QString tableName_;
  QStringList columns_;
  QList<MemoryRow> rows_;
  qsizetype position_ = 0;
};

}  // namespace

// ---- The server ------------------------------------------------------------------------------------

struct TMemoryDatabaseServer::State {
  // One instance is shared by the server object and every connection its driver type creates, so
  // all of them see the same databases, counters, login and queued failures.
  QString typeName;
  QMap<QString, MemoryDatabase> databases;
  Counters counters;
  QString requiredUser;
  QString requiredPassword;
  QMap<QString, QString> failures;  // operation -> message of its next call
};

namespace {

class TOrlDbsDataBaseMemory final : public TOrlDbsDataBase {
 public:
  // The persist type set here holds only until SetConnected loads the configured settings.
  explicit TOrlDbsDataBaseMemory(std::shared_ptr<TMemoryDatabaseServer::State> server)
      : server_(std::move(server)) {
    SetPersistStringType(pstWideString);
  }

  quint8 GetCapabilities() override { return capabilities_; }
  qint32 GetMaxBlobSize() override { return maxBlobSize_; }
  // All tables share one answer, taken from the persist string type.
  bool IsUnicodeTable(const QString&) override { return PersistStringType() == pstWideString; }

  // ---- Connection ----
  void SetConnected(bool active, QString& user, QString& password, bool showDialog, bool silent,
                    bool useStoredLogin) override {
    // Asking for the current state does nothing; any real change first empties the query cache, so
    // no cached query outlives the connection it was opened on.
    if (active == connected_) return;
    QueryCache().Clear();
    if (!active) {
      connected_ = false;
      ++server_->counters.disconnects;
      return;
    }
    // Settings are read before the login so the database name shown in the dialog and used
    // afterwards is the configured one.
    LoadSettings();
    QString enteredUser = user;
    QString enteredPassword = password;
    bool useNTSecurity = false;
    // A stored login, when asked for and found, replaces what the caller passed and skips the
    // dialog.
    const bool stored = useStoredLogin && GetStoredLogin(enteredUser, enteredPassword, useNTSecurity);
    // Only a server that asks for a login has a dialog to show.
    const bool loginNeeded = !server_->requiredUser.isEmpty();
    // A cancelled dialog leaves the connection closed without an error.
    if (!stored && showDialog && loginNeeded &&
        !ShowServerLoginDialog(TypeName(), QStringLiteral("memory"), database_, enteredUser, enteredPassword))
      return;
    // A queued failure for the connect raises only after the dialog, so the dialog still appears
    // before it.
    CheckFailure("SetConnected");
    // With no required user every login is taken; otherwise user and password must both equal the
    // server's. A refusal never raises: silent returns quietly, else an error box is shown, and
    // the connection stays closed either way.
    if (loginNeeded && (enteredUser != server_->requiredUser || enteredPassword != server_->requiredPassword)) {
      if (silent) return;
      DialogRequest request;
      request.type = mtError;
      request.text = TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) + QStringLiteral("\r\n") +
                     QStringLiteral("Access denied for user '%1'").arg(enteredUser);
      DialogService().ShowMessage(request);
      return;
    }
    // Only an accepted login is recorded and passed back through the reference parameters.
    SetLogin(enteredUser, enteredPassword);
    user = enteredUser;
    password = enteredPassword;
    connected_ = true;
    ++server_->counters.connects;
  }

  bool IsConnected() override { return connected_; }

  // Two connections are the same database only when they share one server State and name the same
  // database; any other driver type answers false.
  bool IsSameDatabase(TOrlDbsDataBase* other) override {
    const auto* memory = dynamic_cast<TOrlDbsDataBaseMemory*>(other);
    return memory != nullptr && memory->server_ == server_ && memory->database_ == database_;
  }

  void GetDatabaseInfo(QStringList& list) override { list << QStringLiteral("Database=") + database_; }

  // Removes the whole database from the server; the next call through database() finds an empty
  // one in its place.
  void DeleteDatabase() override { server_->databases.remove(database_); }

  // ---- Transactions ----
  void BeginTransaction() override {
    CheckFailure("BeginTransaction");
    // The whole current database is copied; a second BeginTransaction replaces the earlier copy,
    // so only the latest begin can be rolled back to.
    snapshot_ = database();
    ResetTransactionRows();
    ++server_->counters.transactionsBegun;
  }

  // Committing only forgets the copy: the rows were changed in place all along.
  void Commit() override {
    CheckFailure("Commit");
    snapshot_.reset();
    ResetTransactionRows();
    ++server_->counters.commits;
  }

  void Rollback() override {
    // Without a transaction there is nothing to restore and only the counter moves. A rollback
    // puts back every table of this database, so changes made meanwhile through other connections
    // to it are undone too.
    if (snapshot_) database() = *snapshot_;
    snapshot_.reset();
    ResetTransactionRows();
    ++server_->counters.rollbacks;
  }

  bool InTransaction() override { return snapshot_.has_value(); }

  // ---- Tables ----
  bool TableExists(const QString& table) override {
    // Raises when not connected instead of answering false.
    CheckConnected();
    return database().contains(GetPhysicalTableName(table));
  }

  void ReadFieldInfos(const QString& table) override {
    // Each column is recorded under the table name and the upper-cased physical column name, for
    // example "Orders.ID" for a column "id".
    const MemoryTable& found = tableNamed(GetPhysicalTableName(table));
    for (const MemoryColumn& column : found.columns)
      FieldInfos().SetInfo(table + u'.' + column.name.toUpper(), column.dataType, column.length, column.caseFlag);
  }

  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                   const QString& prefix, double) override {
    // Connection is checked before a queued failure, so a closed connection reports "Not
    // connected" first.
    CheckConnected();
    CheckFailure("CreateTable");
    const QString name = GetPhysicalTableName(prefix + table.Name);
    // A script run only appends one line to the script, when one is given, and creates nothing.
    if (scriptOnly) {
      if (script != nullptr) *script << QStringLiteral("create table ") + name;
      return;
    }
    MemoryTable created;
    created.name = name;
    // Every description field becomes a column through columnOf, in the description's order, which
    // is also the order of the cells in each row.
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TOrlDataBaseField& field = *table.GetField(i);
      created.columns << columnOf(field, GetPhysicalFieldName(field.Name()));
    }
    for (int i = 0; i < table.AllIndexCount(); ++i) {
      const TOrlDataBaseIndex& index = *table.GetAnyIndex(i);
      for (const QString& field : index.FieldNames) {
        // An index naming a missing column is still kept; the gap is only reported through
        // messages when a list is passed.
        if (created.columnIndex(GetPhysicalFieldName(field)) >= 0) continue;
        if (messages != nullptr) messages->append(name + QStringLiteral(": no column ") + field);
      }
      created.indexes << MemoryIndex{index.FieldNames, index.Unique};
    }
    // A table of the same physical name is replaced with the new empty one.
    database().insert(name, created);
    ++server_->counters.tablesCreated;
  }

  // Renames the prefixed table to the unprefixed name; for prefix "tmp_" and table "Orders", the
  // physical name of "tmp_Orders" becomes that of "Orders". A missing source answers false, and an
  // existing target is overwritten.
  bool ReplaceTable(const QString& table, const QString& prefix) override {
    CheckConnected();
    MemoryDatabase& tables = database();
    const QString source = GetPhysicalTableName(prefix + table);
    if (!tables.contains(source)) return false;
    MemoryTable moved = tables.take(source);
    moved.name = GetPhysicalTableName(table);
    tables.insert(moved.name, moved);
    return true;
  }

  void DropTable(const QString& table, const QString& prefix) override {
    CheckConnected();
    CheckFailure("DropTable");
    // A table that does not exist is passed over without an error.
    database().remove(GetPhysicalTableName(prefix + table));
  }

  // Each index gives one entry, its field names joined by commas. The list is cleared even when
  // the table is missing and the answer is false.
  bool GetIndexFields(const QString& table, QStringList& list) override {
    CheckFailure("GetIndexFields");
    list.clear();
    const QString name = GetPhysicalTableName(table);
    if (!database().contains(name)) return false;
    const QList<MemoryIndex> indexes = database().value(name).indexes;
    for (const MemoryIndex& index : indexes) list << index.fields.join(u',');
    return true;
  }

  bool GetIndexNames(const QString& table, QStringList& list) override {
    QStringList fields;
    if (!GetIndexFields(table, fields)) return false;
    list.clear();
    // The names are made up from the physical table name and the index's position: a table
    // "orders" with two indexes gives "orders0" and "orders1".
    for (int i = 0; i < fields.size(); ++i) list << GetPhysicalTableName(table) + QString::number(i);
    return true;
  }

  qint32 CountTableRecords(const QString& table) override {
    // Raises for an unknown table or a closed connection rather than answering zero.
    return qint32(tableNamed(GetPhysicalTableName(table)).rows.size());
  }

  // ---- Writing rows ----
  void InsertRecord(const QString& table, const TOrlRecord& record, const QString&) override {
    CheckFailure("InsertRecord");
    // The row is counted before it is checked, so a refused row has been counted too.
    AddTransactionRows(1);
    insertRow(table, record);
  }

  // One statement for all rows, as the SQL drivers write them: when a row is refused, none is
  // written.
  void InsertRecords(const QString& table, const TOrlRecords& records, const QString&) override {
    CheckFailure("InsertRecords");
    AddTransactionRows(records.Count());
    MemoryTable& target = tableNamed(GetPhysicalTableName(table));
    // A copy of the rows taken before the first insert; any exception puts it back and is raised
    // again, so a refused row leaves none of the batch behind.
    const QList<MemoryRow> before = target.rows;
    try {
      for (int i = 0; i < records.Count(); ++i) insertRow(table, *records.GetRecord(i));
    } catch (...) {
      target.rows = before;
      throw;
    }
  }

  void UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                     const TOrlRecord& record, quint8 mode) override {
    CheckFailure("UpdateRecords");
    MemoryTable& target = tableNamed(GetPhysicalTableName(table));
    // Mode 1 matches the keys with like, any other mode by equality.
    const QList<int> matching = matchingRows(target, keyNames, keyValues, mode == 1);
    AddTransactionRows(qint32(matching.size()));
    // The changes are made on a copy and assigned only after checkUnique, so an overlong value or
    // a duplicate key leaves the table as it was.
    QList<MemoryRow> rows = target.rows;
    for (int row : matching) setValues(target, rows[row], record);
    checkUnique(target, rows);
    target.rows = rows;
  }

  void DeleteByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override {
    deleteRows(table, keyNames, keyValues, false);
  }

  void DeleteByKeyLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override {
    deleteRows(table, keyNames, keyValues, true);
  }

  void WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                 const QString& fieldName, QIODevice& stream, const QString& prefix) override {
    CheckFailure("WriteBlob");
    MemoryTable& target = tableNamed(GetPhysicalTableName(prefix + table));
    // The column is resolved before the stream is read, so an unknown column leaves the stream
    // unread.
    const int column = columnNamed(target, fieldName);
    const QByteArray content = stream.readAll();
    // The whole stream is kept as a QByteArray in every matching row; no length limit applies and
    // no rows are counted for the transaction.
    for (int row : matchingRows(target, keyNames, keyValues, false)) target.rows[row][column] = content;
  }

  // ---- Queries ----
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override {
    // Every row of the table, sorted by the order fields and cut to rowLimit when it is above
    // zero.
    return select(table, {}, {}, orderNames, rowLimit, false);
  }

  DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QStringList& orderNames) override {
    // Rows equal in each key field, sorted, with no row limit.
    return select(table, keyNames, keyValues, orderNames, 0, false);
  }

  DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             qint32 rowLimit) override {
    // Rows matching each key as a like pattern, in table order, cut to rowLimit.
    return select(table, keyNames, keyValues, {}, rowLimit, true);
  }

  // The key columns compared as one text after the other, both bounds included.
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override {
    // An empty bound leaves that side open; a bound with values must have one per key field, else
    // it is refused before any row is read.
    for (const QStringList* bound : {&lowerValues, &upperValues})
      if (!bound->isEmpty()) checkCounts(keyNames, *bound);
    const MemoryTable& source = tableNamed(GetPhysicalTableName(table));
    const QList<int> columns = columnsNamed(source, keyNames);
    const QStringList lower = encoded(lowerValues);
    const QStringList upper = encoded(upperValues);
    // Compares the stored text column by column against the encoded bound, case-sensitively, until
    // one differs. Example: keys (A, B), lower ("1", "b"), row ("1", "c"): A is equal, then "c"
    // follows "b", so the row is at or above the bound.
    const auto compare = [&](const MemoryRow& row, const QStringList& bound) {
      for (int i = 0; i < columns.size(); ++i) {
        const int order = row.at(columns.at(i)).toString().compare(bound.at(i));
        if (order != 0) return order;
      }
      return 0;
    };
    QList<MemoryRow> rows;
    for (const MemoryRow& row : source.rows)
      if ((lower.isEmpty() || compare(row, lower) >= 0) && (upper.isEmpty() || compare(row, upper) <= 0)) rows << row;
    // The statement holds only the key names, so every range over the same keys reuses one cached
    // query whatever the bounds are.
    return openQuery(source, QStringLiteral("range ") + keyNames.join(u','), ordered(source, rows, orderNames),
                     rowLimit);
  }

  DbQuery* CreateAbfrageSql(const QString&, const TSqlSelect& select, const TRowFilter& rowFilter) override {
    CheckFailure("CreateAbfrageSql");
    // Only a single table can be read here; a select with joins raises.
    if (select.Joins.Count() > 0) RaiseDbError(QStringLiteral("Joins are not supported in memory"), 0);
    const MemoryTable& source = tableNamed(GetPhysicalTableName(select.GetTableName()));
    QList<MemoryRow> rows;
    // The WHERE condition is evaluated on each row through meets before ordering.
    for (const MemoryRow& row : source.rows)
      if (meets(source, row, select.Where)) rows << row;
    rows = orderedBySelect(source, rows, select.OrderBy);
    // The row limit is applied before the row filter, so a filter can leave fewer rows than the
    // limit.
    if (select.RowLimit > 0 && rows.size() > select.RowLimit) rows = rows.mid(0, select.RowLimit);

    QStringList names;
    for (const MemoryColumn& column : source.columns) names << column.name;
    auto query = std::make_unique<MemoryQuery>(source.name, names, rows);
    // The filter sees the query positioned on each row in turn with every column present; the
    // query is then reset to the rows it kept.
    if (rowFilter) {
      QList<MemoryRow> kept;
      for (qsizetype i = 0; i < rows.size(); ++i) {
        query->setPosition(i);
        if (rowFilter(*query)) kept << rows.at(i);
      }
      query->reset(kept);
    }
    // A count returns one row with one column "count" holding the number of rows kept, as text;
    // otherwise a field list narrows the columns by projected.
    if (select.CountOnly)
      query = std::make_unique<MemoryQuery>(source.name, QStringList{QStringLiteral("count")},
                                            QList<MemoryRow>{MemoryRow{QString::number(query->recordCount())}});
    else if (select.Fields.Count() > 0)
      query = projected(source, *query, select.Fields);
    return AdoptQuery(std::move(query));
  }

  // These pass straight to the query and raise "No query" for a null pointer.
  qint32 QueryRecordCount(DbQuery* query) override { return handle(query).recordCount(); }
  bool QueryEof(DbQuery* query) override { return handle(query).eof(); }
  QString QueryTableName(DbQuery* query) override { return handle(query).tableName(); }
  void QueryNext(DbQuery* query) override { handle(query).next(); }

  // A keyed query goes back into the cache under its statement, to be run again with other
  // values, as the SQL drivers do with their prepared statements.
  void FreeQuery(DbQuery* query) override {
    // TakeQuery gives back ownership of a query opened by this connection; when there is none,
    // nothing happens.
    std::unique_ptr<DbQuery> taken = TakeQuery(query);
    if (!taken) return;
    // Every query this connection opens is a MemoryQuery, so the cast holds; a query with no
    // statement is cached under an empty text.
    const QString statement = static_cast<MemoryQuery&>(*taken).statement;
    QueryCache().Add(std::move(taken), statement);
  }

  void QueryReadRecord(DbQuery* query, TOrlRecord& record) override {
    DbQuery& open = handle(query);
    // Each column is set under its stored name; the value is taken through GetFieldValue.
    for (int i = 0; i < open.fieldCount(); ++i) {
      // BLOBs are read with ReadBlob; a record carries text.
      if (open.fieldValue(i).typeId() == QMetaType::QByteArray) continue;
      record.SetValue(open.fieldName(i), GetFieldValue(open, i), -1);
    }
  }

  bool ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) override {
    DbQuery& open = handle(query);
    const int index = open.fieldIndex(GetPhysicalFieldName(fieldName));
    if (index < 0 || open.isNull(index)) return false;
    // As the SQL drivers store it: an empty BLOB is no BLOB.
    const QByteArray content = open.fieldValue(index).toByteArray();
    if (content.isEmpty()) return false;
    stream.write(content);
    return true;
  }

 private:
  // A queued failure fires once: take removes it from the server before it is raised, so the next
  // call of the same operation succeeds.
  void CheckFailure(const char* operation) {
    const QString name = QString::fromLatin1(operation);
    if (!server_->failures.contains(name)) return;
    RaiseDbError(server_->failures.take(name), kRequestedFailure);
  }

  void CheckConnected() {
    // Called first by most operations, so a closed connection fails before any table is looked up.
    if (!connected_) RaiseDbError(QStringLiteral("Not connected"), 0);
  }

  void LoadSettings() {
    // Read from the configuration under this connection's key; the database name read here picks
    // the database that all later calls work on.
    const TMemorySettings settings = TMemorySettings::Read(*GetConfig(), GetConfigKey());
    database_ = settings.Database;
    SetPersistStringType(settings.PersistStringType);
    SetMaxTransactionRows(settings.MaxTransactionRows);
    capabilities_ = settings.Capabilities;
    maxBlobSize_ = settings.MaxBlobSize;
  }

  // operator[] creates an empty database for a name not seen yet, so a connection always has a
  // database to work on.
  MemoryDatabase& database() { return server_->databases[database_]; }

  // Raises "Not connected" before an unknown table, whose error carries kUnknownTable.
  MemoryTable& tableNamed(const QString& physicalName) {
    CheckConnected();
    MemoryDatabase& tables = database();
    const auto found = tables.find(physicalName);
    if (found == tables.end())
      RaiseDbError(QStringLiteral("Table '%1' doesn't exist").arg(physicalName), kUnknownTable);
    return *found;
  }

  int columnNamed(const MemoryTable& table, const QString& field) {
    const int index = table.columnIndex(GetPhysicalFieldName(field));
    // The field is mapped to its physical name first; an unknown one raises with kUnknownColumn.
    if (index < 0) RaiseDbError(QStringLiteral("Unknown column '%1' in '%2'").arg(field, table.name), kUnknownColumn);
    return index;
  }

  QList<int> columnsNamed(const MemoryTable& table, const QStringList& fields) {
    QList<int> columns;
    for (const QString& field : fields) columns << columnNamed(table, field);
    return columns;
  }

  // Names and values run parallel: a list of another length is refused before it is read.
  void checkCounts(const QStringList& keyNames, const QStringList& keyValues) {
    // Raises without a code when the two lists differ in length, as in three values for two
    // fields.
    if (keyNames.size() != keyValues.size())
      RaiseDbError(QStringLiteral("%1 key values for %2 key fields").arg(keyValues.size()).arg(keyNames.size()), 0);
  }

  // Each value is put into the same form as stored cells so the comparison is text against text.
  QStringList encoded(const QStringList& values) {
    QStringList result;
    for (const QString& value : values) result << EncodeValue(value);
    return result;
  }

  QList<int> matchingRows(const MemoryTable& table, const QStringList& keyNames, const QStringList& keyValues,
                          bool like) {
    // Counts and column names are checked before any row is read.
    checkCounts(keyNames, keyValues);
    const QList<int> columns = columnsNamed(table, keyNames);
    QStringList wanted;
    // A like value goes through EscapeLikePattern, an exact one through EncodeValue, matching how
    // each is compared below.
    for (const QString& value : keyValues) wanted << (like ? EscapeLikePattern(value) : EncodeValue(value));
    QList<int> rows;
    // With no key fields every row matches, which is how CreateAbfrageAll reads the whole table.
    for (int row = 0; row < table.rows.size(); ++row) {
      bool matches = true;
      for (int i = 0; i < columns.size() && matches; ++i) {
        const QVariant& cell = table.rows.at(row).at(columns.at(i));
        // A NULL cell never matches, not even an empty key value.
        matches = !cell.isNull() &&
                  (like ? likeMatch(cell.toString(), wanted.at(i)) : cell.toString() == wanted.at(i));
      }
      if (matches) rows << row;
    }
    return rows;
  }

  void setValues(const MemoryTable& table, MemoryRow& row, const TOrlRecord& record) {
    // Only the record's fields are written; other cells keep their value, and in a new row they
    // stay null, meaning NULL.
    for (int i = 0; i < record.FieldCount(); ++i) {
      const TOrlField& field = *record.GetField(i);
      const int index = columnNamed(table, field.Name());
      const MemoryColumn& column = table.columns.at(index);
      const QString stored = EncodeValue(field.Value());
      // Only text columns with a length are limited, on the encoded value: in a column of length
      // 5, "abcdef" (6) raises with kValueTooLong.
      if (column.dataType == dtString && column.length > 0 && stored.size() > column.length)
        RaiseDbError(QStringLiteral("Data too long for column '%1'").arg(column.name), kValueTooLong);
      row[index] = stored;
    }
  }

  // Each unique index is checked over the whole candidate list; a repeated key raises with
  // kDuplicateKey.
  void checkUnique(const MemoryTable& table, const QList<MemoryRow>& rows) {
    for (const MemoryIndex& index : table.indexes) {
      if (!index.unique) continue;
      const QList<int> columns = columnsNamed(table, index.fields);
      QSet<QStringList> seen;
      for (const MemoryRow& row : rows) {
        QStringList key;
        // Cells compare as text, and a null cell reads as empty text, so NULL and an empty value
        // count as the same key.
        for (int column : columns) key << row.at(column).toString();
        if (seen.contains(key))
          RaiseDbError(QStringLiteral("Duplicate entry '%1' for key '%2'").arg(key.join(u'-'), index.fields.join(u',')),
                       kDuplicateKey);
        seen.insert(key);
      }
    }
  }

  void insertRow(const QString& table, const TOrlRecord& record) {
    MemoryTable& target = tableNamed(GetPhysicalTableName(table));
    // A new row has one null cell per column before the record's values are set.
    MemoryRow row(target.columns.size());
    setValues(target, row, record);
    // The row is added to a copy, so a duplicate key leaves the table unchanged.
    QList<MemoryRow> rows = target.rows;
    rows << row;
    checkUnique(target, rows);
    target.rows = rows;
  }

  void deleteRows(const QString& table, const QStringList& keyNames, const QStringList& keyValues, bool like) {
    CheckFailure(like ? "DeleteByKeyLike" : "DeleteByKey");
    MemoryTable& target = tableNamed(GetPhysicalTableName(table));
    QList<int> matching = matchingRows(target, keyNames, keyValues, like);
    AddTransactionRows(qint32(matching.size()));
    // Removed from the highest index down so earlier removals do not shift the rest: matches {1,
    // 3} remove row 3, then row 1.
    std::sort(matching.begin(), matching.end(), std::greater<>());
    for (int row : matching) target.rows.removeAt(row);
  }

  // A stable ascending sort on the stored text of the order columns, so rows that tie keep table
  // order; with no order fields the order is unchanged.
  QList<MemoryRow> ordered(const MemoryTable& table, QList<MemoryRow> rows, const QStringList& orderNames) {
    const QList<int> columns = columnsNamed(table, orderNames);
    std::stable_sort(rows.begin(), rows.end(), [&](const MemoryRow& a, const MemoryRow& b) {
      for (int column : columns) {
        const int order = a.at(column).toString().compare(b.at(column).toString());
        if (order != 0) return order < 0;
      }
      return false;
    });
    return rows;
  }

  DbQuery* openQuery(const MemoryTable& table, const QString& statement, QList<MemoryRow> rows, qint32 rowLimit) {
    // rowLimit 0 or below means no limit.
    if (rowLimit > 0 && rows.size() > rowLimit) rows = rows.mid(0, rowLimit);
    std::unique_ptr<DbQuery> query;
    // A cached query with the same statement is taken out of the cache, so one query object is
    // never handed out twice, and is reset with the new rows.
    if (DbQuery* cached = QueryCache().Find(statement)) query = QueryCache().Remove(cached);
    if (query) {
      static_cast<MemoryQuery&>(*query).reset(rows);
    } else {
      QStringList names;
      for (const MemoryColumn& column : table.columns) names << column.name;
      auto created = std::make_unique<MemoryQuery>(table.name, names, rows);
      created->statement = statement;
      query = std::move(created);
    }
    return AdoptQuery(std::move(query));
  }

  DbQuery* select(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                  const QStringList& orderNames, qint32 rowLimit, bool like) {
    CheckFailure("CreateAbfrage");
    const MemoryTable& source = tableNamed(GetPhysicalTableName(table));
    QList<MemoryRow> rows;
    for (int row : matchingRows(source, keyNames, keyValues, like)) rows << source.rows.at(row);
    // The statement carries placeholders instead of values, so calls that differ only in values
    // share one cache entry. Example: keys (Id, Name) without like and with limit 10 give "select
    // * from <table> where <id> = :Param0 and <name> = :Param1 limit 10".
    QString statement = QStringLiteral("select * from ") + source.name;
    for (int i = 0; i < keyNames.size(); ++i)
      statement += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) +
                   GetPhysicalFieldName(keyNames.at(i)) + (like ? QStringLiteral(" like ") : QStringLiteral(" = ")) +
                   QStringLiteral(":Param") + QString::number(i);
    // Order names enter the statement lower-cased and as given, not mapped to physical names.
    if (!orderNames.isEmpty()) statement += QStringLiteral(" order by ") + orderNames.join(QStringLiteral(", ")).toLower();
    if (rowLimit > 0) statement += QStringLiteral(" limit ") + QString::number(rowLimit);
    return openQuery(source, statement, ordered(source, rows, orderNames), rowLimit);
  }

  // ---- The query model, interpreted on the decoded values ----

  QString operandValue(const MemoryTable& table, const MemoryRow& row, const TSqlOperand& operand, bool& isNull) {
    // Both sides are compared as decoded text: a literal value is encoded and decoded so it takes
    // the same form as a stored cell read back.
    isNull = false;
    QString value;
    switch (operand.SqlKind()) {
      case TSqlOperand::Kind::Null:
        isNull = true;
        return {};
      case TSqlOperand::Kind::Value:
        value = DecodeValue(EncodeValue(operand.Value));
        break;
      case TSqlOperand::Kind::Field: {
        const QVariant& cell = row.at(columnNamed(table, operand.Field.FieldName));
        isNull = cell.isNull();
        // A null cell is flagged; its text is then empty.
        value = DecodeValue(cell.toString());
        break;
      }
      default:
        RaiseDbError(QStringLiteral("Operand not supported in memory"), 0);
    }
    // "upper" is the only function applied; other function names leave the value unchanged.
    if (operand.FunctionName.compare(QStringLiteral("upper"), Qt::CaseInsensitive) == 0) value = WideUpperCase(value);
    return value;
  }

  bool meets(const MemoryTable& table, const MemoryRow& row, const TSqlSimpleCondition& condition) {
    bool leftNull = false;
    bool rightNull = false;
    const QString left = operandValue(table, row, condition.Left, leftNull);
    const QString right = operandValue(table, row, condition.Right, rightNull);
    const QString op = condition.Operator.toLower();
    bool result = false;
    // "is" compares nullness only, so "field is null" is true exactly when the cell is NULL. Any
    // other operator with a NULL operand gives false.
    if (op == QStringLiteral("is"))
      result = leftNull == rightNull;
    else if (leftNull || rightNull)
      result = false;
    else if (op == QStringLiteral("like")) {
      // The select's "*" and "?" wildcards are turned into "%" and "_" before matching.
      QString pattern = right;
      pattern.replace(u'*', u'%').replace(u'?', u'_');
      result = likeMatch(left, pattern);
    } else {
      // All comparisons are case-sensitive text order, even for numbers: "10" < "9" is true
      // because "1" comes before "9".
      const int order = left.compare(right);
      if (op == QStringLiteral("="))
        result = order == 0;
      else if (op == QStringLiteral("<>"))
        result = order != 0;
      else if (op == QStringLiteral("<"))
        result = order < 0;
      else if (op == QStringLiteral(">"))
        result = order > 0;
      else if (op == QStringLiteral("<="))
        result = order <= 0;
      else if (op == QStringLiteral(">="))
        result = order >= 0;
      else
        RaiseDbError(QStringLiteral("Operator '%1' not supported in memory").arg(condition.Operator), 0);
    }
    // "not" inverts the result afterwards, the false from a NULL operand included.
    return condition.NotText.compare(QStringLiteral("not"), Qt::CaseInsensitive) == 0 ? !result : result;
  }

  bool meets(const MemoryTable& table, const MemoryRow& row, const TSqlCondition& condition) {
    // Each item is joined to the result so far by its own connector, "or" or else and, left to
    // right without precedence: A or B and C gives (A or B) and C. Starting from true, an "or" on
    // the first item would give true at that step.
    bool result = true;
    for (int i = 0; i < condition.Count(); ++i) {
      // An item holds either a simple or a nested condition; it is dereferenced and evaluated by
      // the matching overload, so nested groups recurse.
      const bool item = std::visit([&](const auto& entry) { return meets(table, row, *entry); }, condition.Items(i));
      result = condition.Connectors(i).compare(QStringLiteral("or"), Qt::CaseInsensitive) == 0 ? item || result
                                                                                               : item && result;
    }
    return condition.NotText.compare(QStringLiteral("not"), Qt::CaseInsensitive) == 0 ? !result : result;
  }

  QList<MemoryRow> orderedBySelect(const MemoryTable& table, QList<MemoryRow> rows, const TSqlOrderByFieldList& order) {
    // A stable sort on decoded values, ties keeping their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [&](const MemoryRow& a, const MemoryRow& b) {
      for (int i = 0; i < order.Count(); ++i) {
        const int column = columnNamed(table, order.Items(i).FieldName);
        QString left = DecodeValue(a.at(column).toString());
        QString right = DecodeValue(b.at(column).toString());
        // Without the case flag both sides are upper-cased, so "abc" and "ABC" tie.
        if (!order.GetCaseFlag(i)) {
          left = WideUpperCase(left);
          right = WideUpperCase(right);
        }
        const int compared = left.compare(right);
        // Descending fields reverse that field's comparison only; the next field still breaks
        // ties.
        if (compared != 0) return order.GetOrderMode(i) == omDescending ? compared > 0 : compared < 0;
      }
      return false;
    });
    return rows;
  }

  std::unique_ptr<MemoryQuery> projected(const MemoryTable& table, const MemoryQuery& query,
                                         const TSqlFieldList& fields) {
    // Columns come out in the select's order under their physical names, and an unknown field
    // raises before any row is copied.
    QStringList names;
    QList<int> columns;
    for (int i = 0; i < fields.Count(); ++i) {
      names << GetPhysicalFieldName(fields.Items(i).FieldName);
      columns << columnNamed(table, fields.Items(i).FieldName);
    }
    QList<MemoryRow> rows;
    // Uses the query's rows, which are already filtered and limited.
    for (const MemoryRow& row : query.rows()) {
      MemoryRow picked;
      for (int column : columns) picked << row.at(column);
      rows << picked;
    }
    return std::make_unique<MemoryQuery>(table.name, names, rows);
  }

  DbQuery& handle(DbQuery* query) {
    // Every query call goes through here, so a null query raises instead of crashing.
    if (query == nullptr) RaiseDbError(QStringLiteral("No query"), 0);
    return *query;
  }

  // Shared with the server and every other connection of its driver type.
  std::shared_ptr<TMemoryDatabaseServer::State> server_;
  // The database used until LoadSettings reads the configured name.
  QString database_ = QStringLiteral("Default");
  bool connected_ = false;
  quint8 capabilities_ = dcUnicodeTables | dcCheckDefaultKeyIndexes;
  // The largest qint32 value, so BLOB size is not limited unless the settings set it.
  qint32 maxBlobSize_ = 2147483647;
  // The tables as they were when the transaction began.
  std::optional<MemoryDatabase> snapshot_;
};

}  // namespace

// ---- TMemoryDatabaseServer ---------------------------------------------------------------------------

struct TMemoryDatabaseServer::Registration {
  // Holds the driver type's registration for as long as the server object lives.
  explicit Registration(TDatabaseDriverType type) : registration(std::move(type)) {}
  TDatabaseDriverRegistration registration;
};

TMemoryDatabaseServer::TMemoryDatabaseServer(const QString& typeName, bool available)
    : state_(std::make_shared<State>()) {
  state_->typeName = typeName;
  TDatabaseDriverType type;
  type.TypeName = typeName;
  // The type is never offered to users; its texts are not translated.
  type.Caption = QStringLiteral("In-memory database");
  type.ErrorText = QStringLiteral("The in-memory database is switched off");
  type.SizeLimits = {1000, 1000};
  // The factory keeps only a weak reference, so the driver type does not keep the State alive; a
  // connection created after the server is gone gets an empty pointer, while connections made
  // earlier hold the State themselves.
  std::weak_ptr<State> state = state_;
  type.Create = [state]() -> std::unique_ptr<TOrlDbsDataBase> {
    return std::make_unique<TOrlDbsDataBaseMemory>(state.lock());
  };
  // Availability is fixed by the constructor argument.
  type.IsAvailable = [available] { return available; };
  registration_ = std::make_unique<Registration>(std::move(type));
}

TMemoryDatabaseServer::~TMemoryDatabaseServer() = default;

const QString& TMemoryDatabaseServer::TypeName() const { return state_->typeName; }

const TMemoryDatabaseServer::Counters& TMemoryDatabaseServer::counters() const { return state_->counters; }

void TMemoryDatabaseServer::RequireLogin(const QString& user, const QString& password) {
  // An empty user turns the login check off again, since SetConnected asks for a login only when a
  // user is set.
  state_->requiredUser = user;
  state_->requiredPassword = password;
}

void TMemoryDatabaseServer::FailNext(const QString& operation, const QString& message) {
  // Only one failure is queued per operation; a second call replaces the message of the first.
  state_->failures.insert(operation, message);
}

QStringList TMemoryDatabaseServer::TableNames(const QString& database) const {
  // value() leaves a missing database uncreated and answers an empty list; names come in the map's
  // sorted order.
  return state_->databases.value(database).keys();
}

void TMemoryDatabaseServer::DropTable(const QString& physicalName, const QString& database) {
  // Works without any connection, and creates the database entry when it is missing.
  state_->databases[database].remove(physicalName);
}
