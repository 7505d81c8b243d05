/*
 * Base database driver: shared defaults that concrete drivers override, while operations it cannot
 * carry out throw an exception naming the operation and typeName_. It converts text between
 * Unicode and the stored form chosen by persistStringType_. It caches column information and table
 * existence per table, merging the server's column types with the configured database description.
 * The Do… wrappers clear those caches before and after each schema-changing call, so later lookups
 * ask the server again. Queries are handed out as raw pointers while openQueries_ owns them until
 * TakeQuery hands ownership back.
 */
#include "database/core/OrlDbsData.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsLogin.h"
#include "foundation/base/CodePages.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/translation/OrlTrans.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <array>

namespace {

// Where the server keeps a column in a type the description cannot show as such, the
// description's type and length count: a Boolean stored as a string of one character, the
// picture and enumeration lists stored as long texts.
struct TFieldTypeConversion {
  // The column type as the configured database description declares it.
  quint8 descriptionType;
  // The column type the server reports for the stored column.
  quint8 serverType;
  qint32 storedLength;  // -1: any
};
// Read by ApplyDescriptionTypes. A row applies only when both types match and, unless storedLength
// is -1, the server's length equals storedLength.
constexpr std::array<TFieldTypeConversion, 3> FieldTypeConversions = {{
    {dtBoolean, dtString, 1},
    {dtZusatzgrafik, dtMemo, -1},
    {dtAufzaehlungsliste, dtMemo, -1},
}};

// Columns of these types are left out of row-length sums and make HasLargeFields return true.
bool isLargeType(quint8 dataType) { return dataType == dtMemo || dataType == dtBlob; }

}  // namespace

TOrlDbsDataBase::TOrlDbsDataBase() = default;

TOrlDbsDataBase::~TOrlDbsDataBase() = default;

// Every method the base cannot carry out ends here, so methods with a return value that call it
// never return normally.
void TOrlDbsDataBase::RaiseAbstract(const char* operation) const {
  throw VQException(QStringLiteral("Abstract Error: TOrlDbsDataBase.%1 in %2")
                        .arg(QString::fromLatin1(operation), typeName_));
}

// Wraps a server failure together with the driver's type name and the server's own error code.
void TOrlDbsDataBase::RaiseDbError(const QString& message, qint64 nativeError) const {
  throw VQDBException(message, typeName_, nativeError);
}

// ---- The contract ------------------------------------------------------------------------------

bool TOrlDbsDataBase::GetDriverFlag() { return driverFlag_; }

void TOrlDbsDataBase::SetDriverFlag(bool value) { driverFlag_ = value; }

// Reached only through LoadFieldInfos for a table that exists. A driver fills fieldInfos_ here
// under keys of the form table.field, the same form GetFieldInfo and ApplyDescriptionTypes look
// up.
void TOrlDbsDataBase::ReadFieldInfos(const QString&) { RaiseAbstract("ReadFieldInfos"); }

// Hook that SetConfig calls right after config_ is set. It is empty here.
void TOrlDbsDataBase::ConfigAssigned() {}

void TOrlDbsDataBase::SetPersistStringType(TVQPersistStringType value) { persistStringType_ = value; }

quint8 TOrlDbsDataBase::GetCapabilities() { return dcUnicodeTables | dcCheckDefaultKeyIndexes; }

void TOrlDbsDataBase::SetMaxTransactionRows(qint32 value) { maxTransactionRows_ = value; }

void TOrlDbsDataBase::DeleteDatabase() {}

void TOrlDbsDataBase::BeginTransaction() {}

void TOrlDbsDataBase::Commit() {}

void TOrlDbsDataBase::Rollback() {}

bool TOrlDbsDataBase::InTransaction() { return false; }

void TOrlDbsDataBase::CommitWorkSoFar() {}

void TOrlDbsDataBase::SetWritesBehind(bool) {}

bool TOrlDbsDataBase::WritesBehindPending() { return false; }

void TOrlDbsDataBase::FinishWritesBehind() {}

bool TOrlDbsDataBase::CanCreateTables() { return true; }

bool TOrlDbsDataBase::IsUnicodeTable(const QString&) { return true; }

// The largest value a qint32 can hold.
qint32 TOrlDbsDataBase::GetMaxBlobSize() { return 2147483647; }

// Names are folded to lower case, so "Orders" and "ORDERS" reach the same physical table. The
// ToSql variants forward here, so overriding the physical-name method also changes the SQL text.
QString TOrlDbsDataBase::GetPhysicalTableName(const QString& name) { return name.toLower(); }

QString TOrlDbsDataBase::GetPhysicalAliasName(const QString& name) { return name.toLower(); }

QString TOrlDbsDataBase::TableNameToSql(const QString& name) { return GetPhysicalTableName(name); }

QString TOrlDbsDataBase::AliasNameToSql(const QString& name) { return GetPhysicalAliasName(name); }

QString TOrlDbsDataBase::GetPhysicalFieldName(const QString& name) { return name.toLower(); }

QString TOrlDbsDataBase::FieldNameToSql(const QString& name) { return GetPhysicalFieldName(name); }

// The stored form of text. pstString keeps what Windows-1252 can hold ("?" for the rest);
// pstUTF8String carries the UTF-8 bytes, each byte widened through Windows-1252 to one character,
// so that the bytes reach an 8-bit server unchanged; pstWideString is UTF-16 as it is.
QString TOrlDbsDataBase::EncodeValue(const QString& value) {
  QString result;
  switch (persistStringType_) {
    case pstString:
      // Round-tripping through Windows-1252 leaves the value still in UTF-16 but limited to that
      // code page.
      result = Cp1252ToWide(WideToCp1252(value));
      break;
    case pstUTF8String:
      // One character may become several. "ä" is two UTF-8 bytes, so a one-character input yields
      // a two-character result.
      result = Cp1252ToWide(WideToUtf8(value));
      break;
    case pstWideString:
      result = value;
      break;
  }
  // DecodeValue turns a single space back into empty. With BlankForEmpty set, a stored value of
  // exactly one space therefore reads as empty.
  if (BlankForEmpty && result.isEmpty()) result = QStringLiteral(" ");
  return result;
}

QString TOrlDbsDataBase::DecodeValue(const QString& value) {
  // Reverses the UTF-8 widening: each character is narrowed back to its Windows-1252 byte and the
  // bytes are read as UTF-8. The other forms pass through unchanged.
  QString result = persistStringType_ == pstUTF8String ? Utf8ToWide(WideToCp1252(value)) : value;
  if (BlankForEmpty && result == QStringLiteral(" ")) result.clear();
  return result;
}

QString TOrlDbsDataBase::EscapeLikePattern(const QString& value) {
  QString result = EncodeValue(value);
  // Encoding runs before the wildcard mapping, so the replacement works on the stored form. For
  // example, "AB*?" becomes "AB%_".
  result.replace(u'*', u'%').replace(u'?', u'_');
  return result;
}

QString TOrlDbsDataBase::GetLikeEscapeClause(const QString&) { return {}; }

// A UTF-16 driver reads the typed value: text is decoded, any other value (NULL, numbers,
// dates) reads as empty. The drivers that store numbers and dates in typed columns read them
// themselves.
QString TOrlDbsDataBase::GetFieldValue(const DbQuery& query, int index) {
  // The 8-bit forms read the field's raw bytes and decode them through DecodeValueAnsi. Only
  // pstWideString reads a typed QVariant.
  if (persistStringType_ != pstWideString) return DecodeValueAnsi(query.fieldBytes(index));
  const QVariant value = query.fieldValue(index);
  if (value.typeId() != QMetaType::QString) return {};
  return DecodeValue(value.toString());
}

// Leaves text unchanged when the query is null or the name is not found, so the caller's earlier
// value acts as a default.
void TOrlDbsDataBase::GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) {
  if (query == nullptr) return;
  const int index = query->fieldIndex(fieldName);
  if (index >= 0) text = GetFieldValue(*query, index);
}

void TOrlDbsDataBase::GetFieldValueByIndex(DbQuery* query, int index, QString& text) {
  // An index outside 0 to fieldCount()-1 also leaves text unchanged.
  if (query == nullptr || index < 0 || index >= query->fieldCount()) return;
  text = GetFieldValue(*query, index);
}

std::unique_ptr<IConfigureDialog> TOrlDbsDataBase::CreateConfigDialog() {
  // Returns null when typeName_ is not registered or its registered type has no dialog factory;
  // ShowConfigDialog then shows nothing.
  const TDatabaseDriverType* type = FindDatabaseDriverType(typeName_);
  if (type == nullptr || !type->CreateDialog) return nullptr;
  return type->CreateDialog(*this);
}

void TOrlDbsDataBase::SetConnected(bool, QString&, QString&, bool, bool, bool) { RaiseAbstract("SetConnected"); }

bool TOrlDbsDataBase::IsConnected() { RaiseAbstract("IsConnected"); }

QString TOrlDbsDataBase::ServerAddress() { return {}; }

void TOrlDbsDataBase::NotifyDriver2(qint32) {}

void TOrlDbsDataBase::NotifyDriver(qint32) {}

bool TOrlDbsDataBase::TableExists(const QString&) { RaiseAbstract("TableExists"); }

qint32 TOrlDbsDataBase::GetSizeLimit(quint8 kind) {
  // An unregistered typeName_ throws. Otherwise the limit for kind is read from the registry under
  // the same name.
  if (FindDatabaseDriverType(typeName_) == nullptr) RaiseAbstract("GetSizeLimit");
  return DatabaseDriverSizeLimit(typeName_, kind);
}

bool TOrlDbsDataBase::IsSameDatabase(TOrlDbsDataBase*) { RaiseAbstract("IsSameDatabase"); }

// The column information of the server, read once per table; where the description keeps a
// column in a type the server cannot show, the description's type counts.
bool TOrlDbsDataBase::GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                                   quint8& caseFlag, bool) {
  // The cache fills lazily, one table at a time. A miss on a table not yet loaded triggers one
  // load and one retry. A miss after that returns false without asking the server again until
  // ForgetTables clears loadedTables_.
  const QString key = table + u'.' + field;
  const TFieldInfo* info = fieldInfos_.Find(key);
  if (info == nullptr && !loadedTables_.contains(table)) {
    LoadFieldInfos(table);
    info = fieldInfos_.Find(key);
  }
  // On false, the output parameters keep whatever they held before.
  if (info == nullptr) return false;
  dataType = info->DataType;
  length = info->Length;
  caseFlag = info->CaseFlag;
  return true;
}

void TOrlDbsDataBase::LoadFieldInfos(const QString& table) {
  if (loadedTables_.contains(table)) return;
  // The table is marked before reading, so a table that is missing, or whose ReadFieldInfos
  // throws, is not read again on the next lookup.
  loadedTables_.insert(table);
  // A missing table skips reading, and ApplyDescriptionTypes then finds no entries for it.
  if (TableExistsCached(table)) ReadFieldInfos(table);
  ApplyDescriptionTypes(table);
}

void TOrlDbsDataBase::ApplyDescriptionTypes(const QString& table) {
  // Without a config there is no description, and the server's types stay as read.
  if (config_ == nullptr) return;
  const TSharedDataBaseDescription description = config_->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described == nullptr) return;
  for (int i = 0; i < described->FieldCount(); ++i) {
    const TOrlDataBaseField& column = *described->GetField(i);
    TFieldInfo* info = fieldInfos_.Find(table + u'.' + column.Name());
    // Only columns known to both the server info and the description, and with differing types,
    // are candidates.
    if (info == nullptr || info->DataType == column.DataType()) continue;
    for (const TFieldTypeConversion& row : FieldTypeConversions) {
      // Example: the description says dtBoolean and the server reports dtString of length 1, so
      // the info becomes dtBoolean with the description's length. A dtString of length 10 stays a
      // string.
      if (row.descriptionType != column.DataType() || row.serverType != info->DataType) continue;
      if (row.storedLength != -1 && row.storedLength != info->Length) continue;
      info->DataType = column.DataType();
      info->Length = column.Length();
      break;
    }
  }
}

bool TOrlDbsDataBase::GetIndexFields(const QString&, QStringList&) { return false; }

bool TOrlDbsDataBase::GetIndexNames(const QString&, QStringList&) { return false; }

void TOrlDbsDataBase::CreateTable(const TOrlDataBaseTable&, QStringList*, bool, QStringList*, const QString&,
                                  double) {
  RaiseAbstract("CreateTable");
}

void TOrlDbsDataBase::InsertRecord(const QString&, const TOrlRecord&, const QString&) { RaiseAbstract("InsertRecord"); }

void TOrlDbsDataBase::InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) {
  // Records are inserted one at a time, in order. An exception stops at the failing record, and
  // earlier inserts are not undone here.
  for (int i = 0; i < records.Count(); ++i) InsertRecord(table, *records.GetRecord(i), prefix);
}

void TOrlDbsDataBase::UpdateRecords(const QString&, const QStringList&, const QStringList&, const TOrlRecord&,
                                    quint8) {
  RaiseAbstract("UpdateRecords");
}

void TOrlDbsDataBase::DeleteByKey(const QString&, const QStringList&, const QStringList&) {
  RaiseAbstract("DeleteByKey");
}

void TOrlDbsDataBase::DeleteByKeyLike(const QString&, const QStringList&, const QStringList&) {
  RaiseAbstract("DeleteByKeyLike");
}

// Passes empty key lists, so this relies on the driver's DeleteByKey treating "no keys" as every
// row.
void TOrlDbsDataBase::DeleteAll(const QString& table) { DeleteByKey(table, {}, {}); }

void TOrlDbsDataBase::IsReplicated(bool& published, bool& subscribed) {
  published = false;
  subscribed = false;
}

bool TOrlDbsDataBase::GetDatabasePassword(QString& password) {
  password.clear();
  return false;
}

void TOrlDbsDataBase::GetDatabaseInfo(QStringList&) {}

DbQuery* TOrlDbsDataBase::CreateAbfrageSql(const QString&, const TSqlSelect&, const TRowFilter&) {
  throw VQException(QStringLiteral("CreateAbfrageSql in ") + typeName_ + QStringLiteral(" nicht implememtiert"));
}

DbQuery* TOrlDbsDataBase::CreateAbfrageSqlString(const QString&, const QStringList&, const QStringList&) {
  throw VQException(QStringLiteral("CreateAbfrageSqlString in ") + typeName_ + QStringLiteral(" nicht implememtiert"));
}

DbQuery* TOrlDbsDataBase::CreateAbfrageAll(const QString&, const QStringList&, qint32) {
  RaiseAbstract("CreateAbfrageAll");
}

DbQuery* TOrlDbsDataBase::CreateAbfrage(const QString&, const QStringList&, const QStringList&, const QStringList&) {
  RaiseAbstract("CreateAbfrage");
}

DbQuery* TOrlDbsDataBase::CreateAbfrageLike(const QString&, const QStringList&, const QStringList&, qint32) {
  RaiseAbstract("CreateAbfrageLike");
}

DbQuery* TOrlDbsDataBase::CreateAbfrageRange(const QString&, const QStringList&, const QStringList&,
                                             const QStringList&, const QStringList&, qint32) {
  RaiseAbstract("CreateAbfrageRange");
}

namespace {

// Turns a null handle into an Exception before any DbQuery member is touched.
DbQuery& checkedHandle(DbQuery* query) {
  if (query == nullptr) throw Exception(QStringLiteral("Invalid class typecast"));
  return *query;
}

}  // namespace

bool TOrlDbsDataBase::QueryFieldExists(DbQuery* query, const QString& fieldName) {
  return checkedHandle(query).fieldIndex(fieldName) >= 0;
}

qint32 TOrlDbsDataBase::QueryFieldCount(DbQuery* query) { return checkedHandle(query).fieldCount(); }

qint32 TOrlDbsDataBase::QueryRecordCount(DbQuery*) { RaiseAbstract("QueryRecordCount"); }

qint32 TOrlDbsDataBase::CountTableRecords(const QString&) { RaiseAbstract("CountTableRecords"); }

qint32 TOrlDbsDataBase::CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  // The query is freed on both the normal and the exception path. The empty fourth list is passed
  // as-is to CreateAbfrage.
  DbQuery* query = CreateAbfrage(table, keyNames, keyValues, {});
  qint32 count = 0;
  try {
    count = QueryRecordCount(query);
  } catch (...) {
    FreeQuery(query);
    throw;
  }
  FreeQuery(query);
  return count;
}

bool TOrlDbsDataBase::ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  DbQuery* query = CreateAbfrage(table, keyNames, keyValues, {});
  bool exists = false;
  try {
    // The key exists when the result is not already at its end; no row is read.
    exists = !QueryEof(query);
  } catch (...) {
    FreeQuery(query);
    throw;
  }
  FreeQuery(query);
  return exists;
}

bool TOrlDbsDataBase::QueryIsActive(DbQuery* query) { return checkedHandle(query).isActive(); }

bool TOrlDbsDataBase::QueryEof(DbQuery*) { RaiseAbstract("QueryEof"); }

QString TOrlDbsDataBase::QueryTableName(DbQuery*) { RaiseAbstract("QueryTableName"); }

void TOrlDbsDataBase::QueryNext(DbQuery*) { RaiseAbstract("QueryNext"); }

void TOrlDbsDataBase::FreeQuery(DbQuery*) { RaiseAbstract("FreeQuery"); }

void TOrlDbsDataBase::QueryReadRecord(DbQuery*, TOrlRecord&) { RaiseAbstract("QueryReadRecord"); }

bool TOrlDbsDataBase::ReadBlob(DbQuery*, const QString&, QIODevice&) { RaiseAbstract("ReadBlob"); }

void TOrlDbsDataBase::WriteBlob(const QString&, const QStringList&, const QStringList&, const QString&, QIODevice&,
                                const QString&) {
  RaiseAbstract("WriteBlob");
}

void TOrlDbsDataBase::WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                                 const std::vector<TBlobWrite>& blobs, const QString& prefix) {
  for (const TBlobWrite& blob : blobs) {
    // Each blob gets a read-only QBuffer over its bytes, so WriteBlob reads it from the start like
    // a file stream.
    QBuffer content;
    content.setData(blob.content);
    content.open(QIODevice::ReadOnly);
    WriteBlob(table, keyNames, blob.keyValues, fieldName, content, prefix);
  }
}

void TOrlDbsDataBase::InsertRecordsWithBlobs(const QString& table, const TOrlRecords& records,
                                             const QStringList& keyNames, const QStringList& blobFields,
                                             const std::vector<QByteArray>& blobs, const QString& prefix) {
  // Rows are inserted before any blob, so WriteBlob can address each row by the key values read
  // from its record.
  InsertRecords(table, records, prefix);
  const qsizetype fields = blobFields.size();
  // Makes one WriteBlobs call per blob field. The table name passed to it drops as many leading
  // characters as prefix has, so "tmp_orders" with "tmp_" becomes "orders".
  for (qsizetype f = 0; f < fields; ++f) {
    std::vector<TBlobWrite> writes;
    for (int row = 0; row < records.Count(); ++row) {
      // blobs is laid out row by row. With 3 records and 2 blob fields, record 2's field 1 is at
      // 2*2+1 = 5, and blobs needs 6 entries; at() throws std::out_of_range when it is shorter.
      const QByteArray& content = blobs.at(size_t(row * fields + f));
      // An empty blob produces no write, and that row's field is left as the insert stored it.
      if (content.isEmpty()) continue;
      TBlobWrite& write = writes.emplace_back();
      records.GetRecord(row)->GetValues(keyNames, write.keyValues);
      write.content = content;
    }
    // WriteBlobs names the table without the prefix.
    if (!writes.empty()) WriteBlobs(table.mid(prefix.size()), keyNames, blobFields.at(f), writes, prefix);
  }
}

bool TOrlDbsDataBase::InsertsBlobsWithRows() { return false; }

bool TOrlDbsDataBase::CreateTableWithoutIndexes(const TOrlDataBaseTable&, const QString&, double) { return false; }

void TOrlDbsDataBase::AddIndexes(const TOrlDataBaseTable&, const QString&) { RaiseAbstract("AddIndexes"); }

bool TOrlDbsDataBase::ReplaceTable(const QString&, const QString&) { RaiseAbstract("ReplaceTable"); }

void TOrlDbsDataBase::DropTable(const QString&, const QString&) { RaiseAbstract("DropTable"); }

// The default cannot change columns. It only checks that every described field exists on the
// server, and it throws EOrlDbsLayoutRefused listing all the missing ones at once. changes stays
// empty.
bool TOrlDbsDataBase::AdaptTableLayout(const TOrlDataBaseTable& table, int, QStringList& changes) {
  changes.clear();
  QStringList missing;
  for (int i = 0; i < table.FieldCount(); ++i) {
    quint8 dataType = 0;
    qint32 length = 0;
    quint8 caseFlag = 0;
    const QString field = table.GetField(i)->Name();
    // Only presence is checked; types and lengths are not compared.
    if (!GetFieldInfo(table.Name, field, dataType, length, caseFlag, false)) missing << field;
  }
  if (!missing.isEmpty())
    throw EOrlDbsLayoutRefused(QStringLiteral("%1: the table on the server lacks the columns %2, which this database system cannot add "
                                       "while keeping its rows")
                            .arg(table.Name, missing.join(QStringLiteral(", "))),
                        TypeName(), 0);
  return true;
}

bool TOrlDbsDataBase::ListTables(QStringList&) { return false; }

// Always reports the lock as taken, so callers go ahead without waiting.
bool TOrlDbsDataBase::TakeServerLock(const QString&, int) { return true; }

bool TOrlDbsDataBase::HoldsServerLock(const QString&) { return true; }

bool TOrlDbsDataBase::ReplaceTables(const QStringList& tables, const QString& prefix, int) {
  // Tables are replaced in list order. An exception stops the loop with the earlier tables already
  // replaced.
  for (const QString& table : tables) ReplaceTable(table, prefix);
  return true;
}

QStringList TOrlDbsDataBase::TablesInUse(const QStringList&) { return {}; }

TReplaceSettled TOrlDbsDataBase::SettleReplaceTables(const QStringList&, const QString&, int) { return TReplaceSettled::Nothing; }

QString TOrlDbsDataBase::SettleWaitsFor() { return {}; }

QStringList TOrlDbsDataBase::TakeReplaceNotes() { return {}; }

bool TOrlDbsDataBase::MadeAsCopy(const QString&, const QString&) { return true; }

QString TOrlDbsDataBase::DatabaseName() { return {}; }

// ---- Shared behaviour --------------------------------------------------------------------------

void TOrlDbsDataBase::SetConfig(TOrlConfig* config) {
  // config_ is set before the hook runs, so ConfigAssigned can already call GetConfig.
  config_ = config;
  ConfigAssigned();
}

TOrlConfig* TOrlDbsDataBase::GetConfig() const {
  // Throws rather than returning null, so callers such as GetStoredLogin and CheckFieldLengths
  // dereference the result directly.
  if (config_ == nullptr)
    throw Exception(TranslateWide(QStringLiteral("!!TOrlDbsDataBase wurde kein Konfigurationsobjekt zugewiesen")));
  return config_;
}

// The root and typeName_ joined by one backslash.
QString TOrlDbsDataBase::GetConfigKey() const { return ConfigRoot + u'\\' + typeName_; }

bool TOrlDbsDataBase::GetStoredLogin(QString& user, QString& password, bool& useNTSecurity) {
  return ReadAutoLoginInfo(*GetConfig(), typeName_, user, password, useNTSecurity);
}

void TOrlDbsDataBase::ShowConfigDialog() {
  if (const std::unique_ptr<IConfigureDialog> dialog = CreateConfigDialog()) dialog->ShowModal();
}

// Both answers are cached, so each table reaches TableExists at most once until ForgetTables. An
// exception from TableExists caches nothing.
bool TOrlDbsDataBase::TableExistsCached(const QString& table) {
  if (existingTables_.contains(table)) return true;
  if (missingTables_.contains(table)) return false;
  const bool exists = TableExists(table);
  (exists ? existingTables_ : missingTables_).insert(table);
  return exists;
}

void TOrlDbsDataBase::DoCreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                                    QStringList* script) {
  // The short form means no prefix and version 0.0.
  DoCreateTableEx(table, messages, scriptOnly, script, QString(), 0.0);
}

void TOrlDbsDataBase::DoCreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                                      QStringList* script, const QString& prefix, double version) {
  // The first clear makes CreateTable's own checks ask the server. The second makes the next
  // GetFieldInfo read the new columns instead of a cached miss. If CreateTable throws, the second
  // clear does not run.
  ForgetTables();
  CreateTable(table, messages, scriptOnly, script, prefix, version);
  ForgetTables();
}

bool TOrlDbsDataBase::DoCreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix,
                                                  double version) {
  ForgetTables();
  const bool created = CreateTableWithoutIndexes(table, prefix, version);
  ForgetTables();
  return created;
}

void TOrlDbsDataBase::DoAddIndexes(const TOrlDataBaseTable& table, const QString& prefix) {
  ForgetTables();
  AddIndexes(table, prefix);
  ForgetTables();
}

bool TOrlDbsDataBase::DoReplaceTable(const QString& table, const QString& prefix) {
  ForgetTables();
  const bool replaced = ReplaceTable(table, prefix);
  ForgetTables();
  return replaced;
}

bool TOrlDbsDataBase::DoReplaceTables(const QStringList& tables, const QString& prefix, int waitMs) {
  ForgetTables();
  const bool replaced = ReplaceTables(tables, prefix, waitMs);
  ForgetTables();
  return replaced;
}

TReplaceSettled TOrlDbsDataBase::DoSettleReplaceTables(const QStringList& tables, const QString& copyPrefix, int tryMs) {
  ForgetTables();
  const TReplaceSettled settled = SettleReplaceTables(tables, copyPrefix, tryMs);
  ForgetTables();
  return settled;
}

void TOrlDbsDataBase::DoDropTable(const QString& table, const QString& prefix) {
  ForgetTables();
  DropTable(table, prefix);
  ForgetTables();
}

bool TOrlDbsDataBase::DoAdaptTableLayout(const TOrlDataBaseTable& table, int waitMs, QStringList& changes) {
  ForgetTables();
  const bool adapted = AdaptTableLayout(table, waitMs, changes);
  ForgetTables();
  return adapted;
}

QStringList TOrlDbsDataBase::DoAdaptTableLayout(const TOrlDataBaseTable& table) {
  QStringList changes;
  // Passes -1 as waitMs, which the base AdaptTableLayout ignores. Only the list of changes is
  // returned; the boolean result is dropped.
  DoAdaptTableLayout(table, -1, changes);
  return changes;
}

void TOrlDbsDataBase::ForgetTables() {
  // The four collections are cleared together, so loadedTables_ never marks a table whose entries
  // are gone.
  fieldInfos_.Clear();
  loadedTables_.clear();
  existingTables_.clear();
  missingTables_.clear();
}

void TOrlDbsDataBase::AddTransactionRows(qint32 count) {
  // Rows written outside a transaction are not counted. A maxTransactionRows_ of 0 or less never
  // restarts.
  if (!InTransaction()) return;
  transactionRows_ += count;
  // Example: with a limit of 1000, a count of 990 and a write of 20, the total of 1010 exceeds the
  // limit. The transaction restarts and, once the driver's restart has reset the count, it ends at
  // 20.
  if (maxTransactionRows_ > 0 && transactionRows_ > maxTransactionRows_) {
    // The driver's restart starts the count anew; the rows of this write are the first of the
    // new transaction.
    RestartTransaction();
    transactionRows_ += count;
  }
}

void TOrlDbsDataBase::RestartTransaction() {
  // The rows written so far are committed before the new transaction opens. Both calls are empty
  // in the base.
  Commit();
  BeginTransaction();
}

bool TOrlDbsDataBase::HasLargeFields(const QString& table) const {
  // Scans only cached entries, comparing the part of each key before the first '.' after
  // upper-casing both sides. A table never loaded reports false, and no server call is made.
  const QString wanted = table.toUpper();
  auto& infos = const_cast<TMapStrToFieldInfo&>(fieldInfos_);
  for (int i = 0; i < infos.Count(); ++i) {
    QString key;
    const TFieldInfo& info = infos.GetEntry(i, key);
    if (key.section(u'.', 0, 0).toUpper() == wanted && isLargeType(info.DataType)) return true;
  }
  return false;
}

void TOrlDbsDataBase::CheckVariableLengthSum(const TOrlDataBaseTable& table, qint32 limit, QStringList* messages) {
  // Nothing is summed when there is nowhere to report.
  if (messages == nullptr) return;
  qint64 sum = 0;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    if (!isLargeType(field.DataType())) sum += field.Length();
  }
  // UTF-16 takes two bytes per character. Example: lengths 100 and 50 plus a memo sum to 150,
  // doubled to 300, which exceeds a limit of 256 and adds a message.
  if (persistStringType_ == pstWideString) sum *= 2;
  if (sum > limit)
    messages->append(table.Name + QStringLiteral(": ") +
                     WideFormat(TranslateWide(QStringLiteral("!!Summe variable Feldlängen, übersteigt %d Bytes (%d)")),
                                {limit, sum}));
}

void TOrlDbsDataBase::CheckFieldLengths(const TOrlDataBaseTable& table, qint32 largestLength, qint32 rowLimit,
                                        qint32 rowLimitShown, QStringList* messages) {
  // Fields are named by their configured captions. A rowLimit of 0 or less turns the row check
  // off, while rowLimitShown is the figure printed in that message.
  if (messages == nullptr) return;
  TOrlConfig& config = *GetConfig();
  qint64 sum = 0;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    // Large fields are left out of both the per-field check and the row sum. Example: lengths 300
    // and 200 with largestLength 255 flag the first field and sum to 500.
    if (isLargeType(field.DataType())) continue;
    sum += field.Length();
    if (field.Length() > largestLength)
      messages->append(
          config.GetTableCaption(table.Name) + u'.' + config.GetFieldCaption(table.Name, field.Name()) +
          QStringLiteral(": ") +
          WideFormat(TranslateWide(QStringLiteral("!!Definierte Feldlänge %d übersteigt maximal zulässige Länge %d")),
                     {field.Length(), largestLength}));
  }
  // This text was never marked for translation; it stays as it is in every language.
  if (rowLimit > 0 && sum > rowLimit)
    messages->append(
        WideFormat(QStringLiteral("Die maximale Länge einer Datenbankzeile von %d wird für die Tabelle %s überschritten"),
                   {rowLimitShown, table.GetCaption()}));
}

void TOrlDbsDataBase::WriteBlobFromFile(const QString& table, const QStringList& keyNames,
                                        const QStringList& keyValues, const QString& fieldName,
                                        const QString& fileName) {
  QByteArray content;
  QFile file(fileName);
  // A file that is missing or cannot be opened writes an empty blob instead of failing.
  if (file.exists() && file.open(QIODevice::ReadOnly)) content = file.readAll();
  QBuffer stream(&content);
  stream.open(QIODevice::ReadOnly);
  WriteBlob(table, keyNames, keyValues, fieldName, stream, QString());
}

void TOrlDbsDataBase::GetCachedQueryTexts(QStringList& list) const {
  list.clear();
  // Line breaks are removed so each cached query text fits on one line of the list.
  for (int i = 0; i <= queryCache_.Capacity; ++i) list << queryCache_.GetText(i).remove(QStringLiteral("\r\n"));
}

// The 8-bit name variants narrow the SQL form of the name to Windows-1252 bytes.
QByteArray TOrlDbsDataBase::FieldNameToSqlAnsi(const QString& name) { return WideToCp1252(FieldNameToSql(name)); }

QByteArray TOrlDbsDataBase::TableNameToSqlAnsi(const QString& name) { return WideToCp1252(TableNameToSql(name)); }

QByteArray TOrlDbsDataBase::AliasNameToSqlAnsi(const QString& name) { return WideToCp1252(AliasNameToSql(name)); }

// Both 8-bit forms are Windows-1252 bytes: for pstUTF8String they are the UTF-8 bytes themselves.
QByteArray TOrlDbsDataBase::EncodeValueAnsi(const QString& value) { return WideToCp1252(EncodeValue(value)); }

QByteArray TOrlDbsDataBase::EscapeLikePatternAnsi(const QString& value) {
  return WideToCp1252(EscapeLikePattern(value));
}

// Reverses EncodeValueAnsi. For pstUTF8String, the two bytes of "ä" widen to two characters,
// narrow back, and decode as one "ä".
QString TOrlDbsDataBase::DecodeValueAnsi(const QByteArray& value) { return DecodeValue(Cp1252ToWide(value)); }

// ---- Open handles ------------------------------------------------------------------------------

DbQuery* TOrlDbsDataBase::AdoptQuery(std::unique_ptr<DbQuery> query) {
  // The pointer is taken before the move because query is empty afterwards. openQueries_ keeps the
  // query alive until TakeQuery.
  DbQuery* handle = query.get();
  openQueries_.push_back(std::move(query));
  return handle;
}

std::unique_ptr<DbQuery> TOrlDbsDataBase::TakeQuery(DbQuery* query) {
  // Returns null for a handle that is not owned here, so a second TakeQuery on the same handle
  // yields null. The caller owns whatever is returned.
  const auto it = std::find_if(openQueries_.begin(), openQueries_.end(),
                               [query](const std::unique_ptr<DbQuery>& open) { return open.get() == query; });
  if (it == openQueries_.end()) return nullptr;
  std::unique_ptr<DbQuery> taken = std::move(*it);
  openQueries_.erase(it);
  return taken;
}
