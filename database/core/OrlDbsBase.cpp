/*
 * Wraps a driver object held in nat_ and passes most calls straight on to it, doing work of its
 * own around a few of them. From database version 4 on, records are brought into the stored form
 * of their columns' data types before inserts and updates. Blob reads get a fresh file or a
 * rewound stream. Creating a database changes the configuration first and puts it back when
 * creation fails. Table creation saves, switches off and afterwards restores the driver's
 * notification, connect events, connection and transaction level. A key/value table holds the
 * identification rows written after creation and serves the character-set round-trip tests.
 */
#include "database/core/OrlDbsBase.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlConfigConst.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsValues.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"

#include <QIODevice>

#include <exception>
#include <utility>

namespace {

// Name of the key/value table; each row is a key in KV_KEY with its text in KV_VALUE.
const QString kKeyValue = QString::fromUtf16(KeyValueTable);
const QString kKeyColumn = QStringLiteral("KV_KEY");
const QString kValueColumn = QStringLiteral("KV_VALUE");

// The lengths a database of an old version took, at its first creation, from the field a column
// repeats.
struct TFixForCorrectLengthFirstCreate {
  // A fix applies when a database moves from a version below fromVersion + 0.01 to one of at least
  // toVersion; see ApplyFirstCreateLengthFixes.
  double fromVersion;
  double toVersion;
  // The source field gives the length type and length that the target field takes over.
  const char16_t* sourceTable;
  const char16_t* sourceField;
  const char16_t* targetTable;
  const char16_t* targetField;
};
// Both fixes cover the step from 3.5 to 3.6 and copy POOL's lengths into the matching POOLENTRY
// fields.
constexpr TFixForCorrectLengthFirstCreate FixesForCorrectLengthFirstCreate[] = {
    {3.5, 3.6, u"POOL", u"P_IMAGES", u"POOLENTRY", u"PE_IMAGES"},
    {3.5, 3.6, u"POOL", u"P_VER", u"POOLENTRY", u"PE_VER"},
};

}  // namespace

// The filter's callback drops the filter pointer and passes the change to FilterChanged, which
// raises OnFilterChange with this object as the sender.
TOrlDbsBase::TOrlDbsBase(std::unique_ptr<IOrlDbsNat> nat)
    : nat_(std::move(nat)), filter_([this](TOrlFilter*, qint32 change) { FilterChanged(change); }) {}

TOrlDbsBase::~TOrlDbsBase() = default;

// Begins a driver transaction, runs body and commits. Any exception rolls back and is thrown
// again, so Commit runs only when body completes.
template <class Body>
void TOrlDbsBase::InTransaction(const Body& body) {
  nat_->BeginTransaction();
  try {
    body();
  } catch (...) {
    nat_->Rollback();
    throw;
  }
  nat_->Commit();
}

// ---- The facade's operations with additions ------------------------------------------------------

bool TOrlDbsBase::GetActive() { return nat_->GetActive(); }

// Closing goes through CloseDatabase so that OnBeforeClose can refuse. Opening first checks that
// the configured driver is available and throws VQDBException with the driver's error and the
// database type if it is not.
void TOrlDbsBase::SetActive(bool active) {
  if (!active) {
    CloseDatabase(false);
    return;
  }
  if (!nat_->IsConfiguredTypeAvailable())
    throw VQDBException(QStringLiteral("ERROR!: The database can not be opened, because of an problem with the "
                                       "database driver:\r\n\r\n") +
                            nat_->GetConfiguredTypeError(),
                        nat_->GetConfig()->GetDatabaseType(), 0);
  nat_->SetActive(true);
}

// Returns true at once when the database is already closed. Otherwise a handler that clears allow
// keeps the connection open, and the result is false.
bool TOrlDbsBase::CloseDatabase(bool value) {
  if (!GetActive()) return true;
  bool allow = true;
  if (OnBeforeClose) OnBeforeClose(value, allow);
  if (allow) nat_->SetActive(false);
  return allow;
}

// Closes through SetActive(false), and so through OnBeforeClose, before reopening with
// useStoredLogin set.
void TOrlDbsBase::Reconnect() {
  SetActive(false);
  nat_->SetActiveEx(true, false, true);
}

void TOrlDbsBase::FilterChanged(qint32 change) {
  if (OnFilterChange) OnFilterChange(this, change);
}

// Below version 4 the record goes to the driver unchanged; remove is false, so multilingual and
// array fields stay in the record.
void TOrlDbsBase::NormalizeWhenVersioned(const QString& table, TOrlRecord& record, QStringList* messages) {
  if (nat_->GetConfig()->GetDatabaseVersion() >= 4) NormalizeRecordValues(table, record, false, messages);
}

// Same work as NormalizeWhenVersioned for a set of rows, with the version and the described table
// looked up once for all of them; no rows or an unknown table leave the records unchanged.
void TOrlDbsBase::NormalizeRowsWhenVersioned(const QString& table, TOrlRecords& records, QStringList* messages) {
  TOrlConfig& config = *GetConfig();
  const double version = config.GetDatabaseVersion();
  if (version < 4 || records.Count() == 0) return;
  const TSharedDataBaseDescription description = config.GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described == nullptr) return;
  TFieldFacts<const TOrlDataBaseField*> columns;
  const auto columnOf = [described](const QString& name) -> const TOrlDataBaseField* {
    return described->FindField(name);
  };
  for (int r = 0; r < records.Count(); ++r) {
    TOrlRecord& record = *records.GetRecord(r);
    // byField maps each field position of the record to its described column, or to nullptr for a
    // field the table does not describe.
    const std::vector<const TOrlDataBaseField*>& byField = columns.Of(record, columnOf);
    // Walks the fields from the last to the first, in the same order as NormalizeRecordValues.
    for (int i = record.FieldCount() - 1; i >= 0; --i)
      if (const TOrlDataBaseField* column = byField[size_t(i)])
        NormalizeFieldValue(*column, *record.GetField(i), version, messages);
  }
}

void TOrlDbsBase::InsertRecord(const QString& table, TOrlRecord& record, QStringList* messages,
                               const QString& prefix) {
  // The description knows tables without the prefix, so the prefix is cut off for normalization
  // while the driver gets the full name; with prefix "TMP_" the table "TMP_INFO" is normalized as
  // "INFO".
  NormalizeWhenVersioned(table.mid(prefix.size()), record, messages);
  nat_->InsertRecord(table, record, messages, prefix);
}

void TOrlDbsBase::InsertRecords(const QString& table, TOrlRecords& records, QStringList* messages,
                                const QString& prefix) {
  NormalizeRowsWhenVersioned(table.mid(prefix.size()), records, messages);
  nat_->InsertRecords(table, records, messages, prefix);
}

void TOrlDbsBase::InsertRecordsWithBlobs(const QString& table, TOrlRecords& records, const QStringList& keyNames,
                                         const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                                         QStringList* messages, const QString& prefix) {
  NormalizeRowsWhenVersioned(table.mid(prefix.size()), records, messages);
  nat_->InsertRecordsWithBlobs(table, records, keyNames, blobFields, blobs, messages, prefix);
}

void TOrlDbsBase::UpdateRecord(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                               TOrlRecord& record, QStringList* messages) {
  // Updates take no prefix, so the table name goes to normalization as it is.
  NormalizeWhenVersioned(table, record, messages);
  nat_->UpdateRecord(table, keyNames, keyValues, record, messages);
}

void TOrlDbsBase::UpdateRecordLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   TOrlRecord& record, QStringList* messages) {
  NormalizeWhenVersioned(table, record, messages);
  nat_->UpdateRecordLike(table, keyNames, keyValues, record, messages);
}

// A record with captions gets each plain field replaced by a captioned copy of it; the loop stops
// at the first field that already has a caption.
void TOrlDbsBase::QueryReadRecord(DbQuery* query, TOrlRecord& record) {
  nat_->QueryReadRecord(query, record);
  if (dynamic_cast<TOrlRecordWithCaption*>(&record) == nullptr) return;
  for (int i = 0; i < record.FieldCount(); ++i) {
    if (dynamic_cast<TOrlFieldWithCaption*>(record.GetField(i)) != nullptr) break;
    auto captioned = std::make_unique<TOrlFieldWithCaption>();
    captioned->Assign(*record.GetField(i));
    record.SetField(i, std::move(captioned));
  }
}

bool TOrlDbsBase::ReadBlobToFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                 const QString& fieldName, const QString& fileName, qint32 unused) {
  // The file is deleted before the driver writes it, whatever the read then returns.
  WideDeleteFile(fileName);
  return nat_->ReadBlobToFile(table, keyNames, keyValues, fieldName, fileName, unused);
}

bool TOrlDbsBase::ReadBlobToStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   const QString& fieldName, QIODevice& stream, qint32 unused) {
  // The stream is rewound after the read, even when it fails, so the caller reads from its start.
  const bool read = nat_->ReadBlobToStream(table, keyNames, keyValues, fieldName, stream, unused);
  stream.seek(0);
  return read;
}

// ---- Plain forwarding ------------------------------------------------------------------------------

void TOrlDbsBase::NotifyDriver(qint32 value) { nat_->NotifyDriver(value); }
void TOrlDbsBase::NotifyDriver2(qint32 value) { nat_->NotifyDriver2(value); }
void TOrlDbsBase::SetDatabaseType(const QString& typeName) { nat_->SetDatabaseType(typeName); }
QString TOrlDbsBase::GetDatabaseType() { return nat_->GetDatabaseType(); }
// The driver's configuration; normalization, look-ups by key and table creation here all read the
// version and the description from it.
TOrlConfig* TOrlDbsBase::GetConfig() { return nat_->GetConfig(); }
void TOrlDbsBase::SetConfig(TOrlConfig* config) { nat_->SetConfig(config); }
void TOrlDbsBase::GetCachedQueryTexts(QStringList& list) { nat_->GetCachedQueryTexts(list); }
quint8 TOrlDbsBase::GetCapabilities() { return nat_->GetCapabilities(); }
qint32 TOrlDbsBase::GetSizeLimit(quint8 kind) { return nat_->GetSizeLimit(kind); }
qint32 TOrlDbsBase::GetMaxBlobSize() { return nat_->GetMaxBlobSize(); }
bool TOrlDbsBase::GetDriverFlag() { return nat_->GetDriverFlag(); }
void TOrlDbsBase::SetDriverFlag(bool value) { nat_->SetDriverFlag(value); }
bool TOrlDbsBase::GetNotifyEnabled() { return nat_->GetNotifyEnabled(); }
void TOrlDbsBase::SetNotifyEnabled(bool value) { nat_->SetNotifyEnabled(value); }
bool TOrlDbsBase::GetConnectEventEnabled() { return nat_->GetConnectEventEnabled(); }
void TOrlDbsBase::SetConnectEventEnabled(bool value) { nat_->SetConnectEventEnabled(value); }
QString TOrlDbsBase::GetLoginUser() { return nat_->GetLoginUser(); }
void TOrlDbsBase::SetLoginUser(const QString& user) { nat_->SetLoginUser(user); }
QString TOrlDbsBase::GetLoginPassword() { return nat_->GetLoginPassword(); }
void TOrlDbsBase::SetLoginPassword(const QString& password) { nat_->SetLoginPassword(password); }
void TOrlDbsBase::SetKeepTimeStamps(bool value) { nat_->SetKeepTimeStamps(value); }
bool TOrlDbsBase::GetKeepTimeStamps() { return nat_->GetKeepTimeStamps(); }
void TOrlDbsBase::SetOnTableChange(TDbsTableChangeEvent handler) { nat_->SetOnTableChange(std::move(handler)); }
TDbsTableChangeEvent TOrlDbsBase::GetOnTableChange() { return nat_->GetOnTableChange(); }
void TOrlDbsBase::SetOnFilterRecord(TDbsFilterRecordEvent handler) { nat_->SetOnFilterRecord(std::move(handler)); }
TDbsFilterRecordEvent TOrlDbsBase::GetOnFilterRecord() { return nat_->GetOnFilterRecord(); }
void TOrlDbsBase::SetOnConnect(TDbsConnectEvent handler) { nat_->SetOnConnect(std::move(handler)); }
TDbsConnectEvent TOrlDbsBase::GetOnConnect() { return nat_->GetOnConnect(); }
void TOrlDbsBase::CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                              QStringList* script) {
  nat_->CreateTable(table, messages, scriptOnly, script);
}
void TOrlDbsBase::CreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                                QStringList* script, const QString& prefix, double version) {
  nat_->CreateTableEx(table, messages, scriptOnly, script, prefix, version);
}
bool TOrlDbsBase::GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                               quint8& caseFlag, bool unicode) {
  return nat_->GetFieldInfo(table, field, dataType, length, caseFlag, unicode);
}
bool TOrlDbsBase::GetIndexFields(const QString& table, QStringList& list) { return nat_->GetIndexFields(table, list); }
void TOrlDbsBase::GetDatabaseTypes(QStringList& names, QStringList& captions, bool localOnly) {
  nat_->GetDatabaseTypes(names, captions, localOnly);
}
bool TOrlDbsBase::IsDatabaseTypeAvailable(const QString& typeName) { return nat_->IsDatabaseTypeAvailable(typeName); }
bool TOrlDbsBase::IsConfiguredTypeAvailable() { return nat_->IsConfiguredTypeAvailable(); }
QString TOrlDbsBase::GetDatabaseTypeError(const QString& typeName) { return nat_->GetDatabaseTypeError(typeName); }
QString TOrlDbsBase::GetConfiguredTypeError() { return nat_->GetConfiguredTypeError(); }
void TOrlDbsBase::Login(const QString& user, const QString& password) { nat_->Login(user, password); }
bool TOrlDbsBase::CanCreateTables() { return nat_->CanCreateTables(); }
void TOrlDbsBase::ShowConfigDialog() { nat_->ShowConfigDialog(); }
std::unique_ptr<IConfigureDialog> TOrlDbsBase::CreateConfigDialog() { return nat_->CreateConfigDialog(); }
void TOrlDbsBase::RequestLogin() { nat_->RequestLogin(); }
// These go straight to the driver; InTransaction pairs them and rolls back on an exception.
void TOrlDbsBase::BeginTransaction() { nat_->BeginTransaction(); }
void TOrlDbsBase::Commit() { nat_->Commit(); }
void TOrlDbsBase::Rollback() { nat_->Rollback(); }
qint32 TOrlDbsBase::GetTransactionLevel() { return nat_->GetTransactionLevel(); }
void TOrlDbsBase::DeleteRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  nat_->DeleteRecords(table, keyNames, keyValues);
}
void TOrlDbsBase::DeleteRecordsLike(const QString& table, const QStringList& keyNames, QStringList& keyValues) {
  nat_->DeleteRecordsLike(table, keyNames, keyValues);
}
void TOrlDbsBase::DeleteAllRecords(const QString& table) { nat_->DeleteAllRecords(table); }
bool TOrlDbsBase::RecordExists(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  return nat_->RecordExists(table, keyNames, keyValues);
}
qint32 TOrlDbsBase::QueryRecordCount(DbQuery* query) { return nat_->QueryRecordCount(query); }
qint32 TOrlDbsBase::CountTableRecords(const QString& table) { return nat_->CountTableRecords(table); }
bool TOrlDbsBase::ReadRecord(TOrlRecord& record, const QString& table, const QStringList& keyNames,
                             const QStringList& keyValues) {
  return nat_->ReadRecord(record, table, keyNames, keyValues);
}
void TOrlDbsBase::ReadRecords(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                              const QStringList& keyValues) {
  nat_->ReadRecords(records, table, keyNames, keyValues);
}
void TOrlDbsBase::ReadAllRecords(TOrlRecords& records, const QString& table) { nat_->ReadAllRecords(records, table); }
void TOrlDbsBase::ReadRecordsLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                  const QStringList& keyValues, qint32 rowLimit) {
  nat_->ReadRecordsLike(records, table, keyNames, keyValues, rowLimit);
}
void TOrlDbsBase::ReadRecordsUpper(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                   const QStringList& keyValues, bool upper) {
  nat_->ReadRecordsUpper(records, table, keyNames, keyValues, upper);
}
void TOrlDbsBase::ReadRecordsUpperLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                       const QStringList& keyValues, bool upper) {
  nat_->ReadRecordsUpperLike(records, table, keyNames, keyValues, upper);
}
void TOrlDbsBase::WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                    const QString& fieldName, const QString& fileName, QStringList* messages) {
  nat_->WriteBlobFromFile(table, keyNames, keyValues, fieldName, fileName, messages);
}
void TOrlDbsBase::WriteBlobFromStream(const QString& table, const QStringList& keyNames,
                                      const QStringList& keyValues, const QString& fieldName, QIODevice& stream,
                                      QStringList* messages, const QString& prefix) {
  nat_->WriteBlobFromStream(table, keyNames, keyValues, fieldName, stream, messages, prefix);
}
void TOrlDbsBase::WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                             const std::vector<TBlobWrite>& blobs, const QString& prefix) {
  nat_->WriteBlobs(table, keyNames, fieldName, blobs, prefix);
}
DbQuery* TOrlDbsBase::CreateAbfrageLike(const QString& table, const QStringList& keyNames,
                                        const QStringList& keyValues, qint32 rowLimit) {
  return nat_->CreateAbfrageLike(table, keyNames, keyValues, rowLimit);
}
DbQuery* TOrlDbsBase::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  return nat_->CreateAbfrageAll(table, orderNames, rowLimit);
}
DbQuery* TOrlDbsBase::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                         const QStringList& lowerValues, const QStringList& upperValues,
                                         const QStringList& orderNames, qint32 rowLimit) {
  return nat_->CreateAbfrageRange(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
}
DbQuery* TOrlDbsBase::CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                    const QStringList& orderNames) {
  return nat_->CreateAbfrage(table, keyNames, keyValues, orderNames);
}
DbQuery* TOrlDbsBase::CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                               const QStringList& lowerValues, const QStringList& upperValues,
                                               const QStringList& orderNames, qint32 rowLimit) {
  return nat_->CreateAbfrageRangeStream(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
}
DbQuery* TOrlDbsBase::CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                                  std::vector<DbKeyOrder>& keyOrder) {
  return nat_->CreateAbfrageTableOrderStream(table, keyNames, keyOrder);
}
DbQuery* TOrlDbsBase::CreateAbfrageSql(const TSqlSelect& select, const TRowFilter& rowFilter) {
  return nat_->CreateAbfrageSql(select, rowFilter);
}
DbQuery* TOrlDbsBase::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                             const QStringList& paramValues) {
  return nat_->CreateAbfrageSqlString(sql, paramNames, paramValues);
}
void TOrlDbsBase::QueryNext(DbQuery* query) { nat_->QueryNext(query); }
bool TOrlDbsBase::QueryEof(DbQuery* query) { return nat_->QueryEof(query); }
void TOrlDbsBase::FreeQuery(DbQuery* query) { nat_->FreeQuery(query); }
void TOrlDbsBase::SetActiveEx(bool active, bool silent, bool useStoredLogin) {
  nat_->SetActiveEx(active, silent, useStoredLogin);
}
bool TOrlDbsBase::FieldExists(const QString& table, const QString& field) { return nat_->FieldExists(table, field); }
bool TOrlDbsBase::TableExists(const QString& table) { return nat_->TableExists(table); }
TVQPersistStringType TOrlDbsBase::GetPersistStringType() { return nat_->GetPersistStringType(); }
bool TOrlDbsBase::IsSameDatabase(IOrlDbsNat* other) { return nat_->IsSameDatabase(other); }
void TOrlDbsBase::FireOnConnect() { nat_->FireOnConnect(); }
TOrlDbsDataBase* TOrlDbsBase::GetDriver() { return nat_->GetDriver(); }
bool TOrlDbsBase::ValueFitsField(const QString& value, const QString& table, const QString& field) {
  return nat_->ValueFitsField(value, table, field);
}
bool TOrlDbsBase::FitValueToField(const QString& value, const QString& table, const QString& field, bool keepStart,
                                  QString& result) {
  return nat_->FitValueToField(value, table, field, keepStart, result);
}
QString TOrlDbsBase::GetSqlFieldName(const QString& name) { return nat_->GetSqlFieldName(name); }
QString TOrlDbsBase::GetSqlTableName(const QString& name) { return nat_->GetSqlTableName(name); }
QString TOrlDbsBase::GetSqlAliasName(const QString& name) { return nat_->GetSqlAliasName(name); }
QString TOrlDbsBase::EscapeLikePattern(const QString& value) { return nat_->EscapeLikePattern(value); }
QString TOrlDbsBase::EncodeValue(const QString& value) { return nat_->EncodeValue(value); }
QString TOrlDbsBase::GetLikeEscapeClause(const QString& op) { return nat_->GetLikeEscapeClause(op); }
void TOrlDbsBase::GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) {
  nat_->GetFieldValueByName(query, fieldName, text);
}
void TOrlDbsBase::GetFieldValueByIndex(DbQuery* query, int index, QString& text) {
  nat_->GetFieldValueByIndex(query, index, text);
}
void TOrlDbsBase::FireTableChange(quint8 kind, const QString& table, const TOrlRecord* record,
                                  const QStringList* keyNames, const QStringList* keyValues) {
  nat_->FireTableChange(kind, table, record, keyNames, keyValues);
}
bool TOrlDbsBase::ReplaceTable(const QString& table, const QString& prefix) { return nat_->ReplaceTable(table, prefix); }

void TOrlDbsBase::DropTable(const QString& table, const QString& prefix) { nat_->DropTable(table, prefix); }

// ---- Look-ups by key ---------------------------------------------------------------------------------

bool TOrlDbsBase::RecordExistsRec(const QString& table, const QStringList& keyNames, const TOrlRecord& record) {
  // The key values are taken from the record in the order of keyNames.
  QStringList values;
  record.GetValues(keyNames, values);
  return nat_->RecordExists(table, keyNames, values);
}

// The primary key fields come from the unprefixed table's description, and the look-up goes to
// prefix + table; an undescribed table gives false.
bool TOrlDbsBase::RecordExistsByPrimaryKey(const QString& table, const TOrlRecord& record, const QString& prefix) {
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described == nullptr) return false;
  QStringList keyNames;
  described->GetPrimaryKeyFields(keyNames);
  return RecordExistsRec(prefix + table, keyNames, record);
}

// ---- Values by data type -------------------------------------------------------------------------------

void TOrlDbsBase::NormalizeRecordValues(const QString& table, TOrlRecord& record, bool remove,
                                        QStringList* messages) {
  // Walks the fields backwards, because RemoveField can take the current field out and the lower
  // positions must stay valid. Fields the table does not describe are left alone. With remove set,
  // multilingual and array fields are dropped after normalizing.
  TOrlConfig& config = *GetConfig();
  const TSharedDataBaseDescription description = config.GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described == nullptr) return;
  const double version = config.GetDatabaseVersion();
  for (int i = record.FieldCount() - 1; i >= 0; --i) {
    TOrlField& field = *record.GetField(i);
    const TOrlDataBaseField* column = described->FindField(field.Name());
    if (column == nullptr) continue;
    NormalizeFieldValue(*column, field, version, messages);
    if (remove && (column->MultiLingual || (column->Flags & ffArray) != 0)) record.RemoveField(field.Name());
  }
}

void TOrlDbsBase::NormalizeFieldValue(const TOrlDataBaseField& column, TOrlField& field, double version,
                                      QStringList* messages) {
  QString value;
  switch (column.DataType()) {
    case dtBoolean:
      // Reading and writing back as a boolean turns any accepted text into the boolean's stored
      // form.
      field.SetAsBoolean(field.GetAsBoolean());
      break;
    case dtInteger:
      // Example: "12a" adds the message "\"12a\" ist kein Integerwert, es wird \"0\" gespeichert."
      // (translated) when messages is given, and "0" is stored either way.
      if (!IsIntegerText(field.Value())) {
        if (messages != nullptr)
          messages->append(u'"' + field.Value() + QStringLiteral("\" ") +
                           TranslateWide(QStringLiteral("!!ist kein Integerwert, es wird \"0\" gespeichert.")));
        field.SetValue(QStringLiteral("0"));
      }
      break;
    case dtPreis:
      if (version >= 4) {
        FormatPriceValue(field.Value(), GetConfig(), value);
        field.SetValue(value);
      }
      break;
    case dtAufzaehlungsliste:
      // Values already wrapped are left as they are, so normalizing twice changes nothing.
      if (version >= 4 && !IsSoeWrapped(field.Value())) {
        WrapSoeList(field.Value(), value);
        field.SetValue(value);
      }
      break;
    default:
      break;
  }
}

// ---- Creating and emptying tables ------------------------------------------------------------------------

bool TOrlDbsBase::ApplyFirstCreateLengthFixes(TOrlDataBaseDescription& description, double oldVersion,
                                              double newVersion) {
  // Example: moving from 3.4 or 3.5 to 3.6 applies both fixes, because 3.5 < 3.51 and 3.6 >= 3.6;
  // from 3.55, or to 3.55, nothing changes.
  bool changed = false;
  for (const TFixForCorrectLengthFirstCreate& fix : FixesForCorrectLengthFirstCreate) {
    if (newVersion < fix.toVersion || oldVersion >= fix.fromVersion + 0.01) continue;
    const TOrlDataBaseField* source =
        description.FindField(QString::fromUtf16(fix.sourceTable), QString::fromUtf16(fix.sourceField));
    TOrlDataBaseField* target =
        description.FindField(QString::fromUtf16(fix.targetTable), QString::fromUtf16(fix.targetField));
    if (source == nullptr || target == nullptr) continue;
    // A target that already matches is skipped, so the result is true only when the description
    // really changed and has to be written.
    if (target->LengthType == source->LengthType && target->Length() == source->Length()) continue;
    target->LengthType = source->LengthType;
    target->SetLength(source->Length());
    changed = true;
  }
  return changed;
}

// Works on the closed database and keeps a copy of the description and the version from before.
// That copy is the old description for CreateTables and what the configuration goes back to when
// creation fails or throws.
bool TOrlDbsBase::CreateDatabase(bool setVersion, QStringList* messages, double version,
                                 const QStringList* tableFilter, const QString& prefix) {
  SetActive(false);
  TOrlConfig& config = *GetConfig();
  TOrlDataBaseDescription before;
  config.AssignDatabaseDescriptionTo(before);
  const double versionBefore = config.GetDatabaseVersion();
  bool descriptionWritten = false;
  // A database that could not be created must not leave the configuration describing it.
  const auto restoreConfiguration = [&] {
    config.SetDatabaseVersion(versionBefore);
    if (descriptionWritten) config.WriteDatabaseDescription(before);
  };
  try {
    // A version of 0 means ProgramDatabaseVersion. Without setVersion the configuration keeps its
    // version, yet version still goes on to CreateTables.
    if (setVersion) config.SetDatabaseVersion(version != 0 ? version : double(ProgramDatabaseVersion));
    TOrlDataBaseDescription description;
    config.AssignDatabaseDescriptionTo(description);
    // The fixes compare the version from before with the one just set.
    if (ApplyFirstCreateLengthFixes(description, versionBefore, config.GetDatabaseVersion())) {
      config.WriteDatabaseDescription(description);
      descriptionWritten = true;
    }
    if (tableFilter != nullptr) {
      // Tables are deleted from the end, so the indexes still to be visited stay valid.
      for (int i = description.TableCount() - 1; i >= 0; --i)
        if (!tableFilter->contains(description.GetTable(i)->Name)) description.DeleteTable(i);
    }
    // With the old description given, tables that did not exist before are created without the
    // prefix.
    const bool created = CreateTables(description, {}, true, messages, prefix, &before, version);
    if (!created) restoreConfiguration();
    return created;
  } catch (...) {
    restoreConfiguration();
    throw;
  }
}

// In Veldra mode the database is simply opened; otherwise Reconnect closes and reopens it with the
// stored login.
void TOrlDbsBase::OpenForTableCreation() {
  if (GetConfig()->IsVeldraMode())
    SetActive(true);
  else
    Reconnect();
}

// Returns false when the database cannot be opened for creation and true once the tables have been
// created; driver errors are thrown, and the driver's state is restored in either case.
bool TOrlDbsBase::CreateTables(const TOrlDataBaseDescription& description, const QStringList& tableNames,
                               bool allTables, QStringList* messages, const QString& prefix,
                               const TOrlDataBaseDescription* oldDescription, double version) {
  // The transaction level, connection, notification and connect events are saved before they are
  // switched off for the creation.
  const qint32 levelBefore = nat_->GetTransactionLevel();
  const bool activeBefore = GetActive();
  SetActive(false);
  const bool notifyBefore = nat_->GetNotifyEnabled();
  nat_->SetNotifyEnabled(false);
  const bool connectEventBefore = nat_->GetConnectEventEnabled();
  nat_->SetConnectEventEnabled(false);
  nat_->SetDriverFlag(true);

  // Closes, then restores the connect events, reopens only if the database was open before, and
  // restores notification. Example for the loop: with a level of 2 before and 0 after closing, it
  // opens and begins two transactions.
  const auto restore = [&] {
    SetActive(false);
    nat_->SetConnectEventEnabled(connectEventBefore);
    if (activeBefore) OpenForTableCreation();
    nat_->SetDriverFlag(false);
    nat_->SetNotifyEnabled(notifyBefore);
    while (nat_->GetTransactionLevel() < levelBefore) {
      SetActive(true);
      nat_->BeginTransaction();
    }
  };

  bool created = false;
  try {
    OpenForTableCreation();
    // Opening can fail without throwing; then nothing is created, false is returned, and restore
    // still runs.
    if (GetActive()) {
      created = true;
      const auto createAll = [&] {
        QString keyValuePrefix;
        for (int i = 0; i < description.TableCount(); ++i) {
          const TOrlDataBaseTable& table = *description.GetTable(i);
          if (!allTables && !tableNames.contains(table.Name)) continue;
          // Only with an old description can a table count as new; without one every table takes
          // the prefix.
          const bool isNew = oldDescription != nullptr && !oldDescription->TableExists(table.Name);
          const QString tablePrefix = isNew ? QString() : prefix;
          nat_->CreateTableEx(table, messages, false, nullptr, tablePrefix, version);
          // Remembers the prefix KEYVALUE was created under; it stays empty when that table is not
          // among those created.
          if (table.Name == kKeyValue) keyValuePrefix = tablePrefix;
        }
        WriteIdentificationRows(messages, keyValuePrefix);
      };
      // Drivers that can create tables inside a transaction get every table and the identification
      // rows as one unit.
      if ((nat_->GetCapabilities() & dcCreateTablesInTransaction) != 0)
        InTransaction(createAll);
      else
        createAll();
    }
  } catch (...) {
    // A std::exception from restore is swallowed so that the first error is the one rethrown.
    try {
      restore();
    } catch (const std::exception&) {
      // The error that stopped the creation is the one the caller needs to hear of.
    }
    throw;
  }
  restore();
  return created;
}

// The four rows go in through SetKeyValue, which writes only to the unprefixed KEYVALUE and only
// when that table exists on the server.
void TOrlDbsBase::WriteIdentificationRows(QStringList* messages, const QString& keyValuePrefix) {
  InTransaction([this] {
    SetKeyValue(QStringLiteral("PersistStringType"), VQPersistStringTypeToString(nat_->GetPersistStringType()));
    SetKeyValueFloat(QStringLiteral("DATABASE\\Version"), GetConfig()->GetDatabaseVersion());
    SetKeyValue(QStringLiteral("Version"), GetFileVersionText());
    SetKeyValue(QStringLiteral("USER"), GetCurrentUserName(true, true));
  });
  bool latin1Ok = false;
  bool unicodeOk = false;
  // The test belongs where the creation put the table: a KEYVALUE made as a copy under the
  // prefix is the one whose columns the server has just made, and the only one there may be.
  RunCharsetTests(latin1Ok, unicodeOk, keyValuePrefix);
  // The tests run even without messages; only reporting the failures needs them.
  if (messages == nullptr) return;
  if (!latin1Ok) messages->append(TranslateWide(QStringLiteral("!!Latin1-Test fehlgeschlagen")));
  if (!unicodeOk) messages->append(TranslateWide(QStringLiteral("!!Unicode-Test fehlgeschlagen")));
}

// Empties the named tables, by creating them again when the configuration allows it and otherwise
// row by row, and then removes their multilingual texts and array values.
void TOrlDbsBase::EmptyTables(const QStringList& tableNames) {
  TOrlConfig& config = *GetConfig();
  const TSharedDataBaseDescription description = config.GetDatabaseDescription();
  bool recreated = false;
  // DATABASE\CreateOnDelete defaults to true.
  if (config.ReadBool(QStringLiteral("DATABASE\\CreateOnDelete"), true)) {
    try {
      // Only the named tables are created, with no prefix, no old description and version 0.
      CreateTables(*description, tableNames, false, nullptr, QString(), nullptr, 0);
      recreated = true;
    } catch (const std::exception&) {
      // Emptying the tables row by row reaches the same end on a server that refuses to drop.
    }
  }
  if (!recreated)
    for (const QString& table : tableNames) nat_->DeleteAllRecords(table);

  const double version = config.GetDatabaseVersion();
  for (const QString& table : tableNames) {
    const TOrlDataBaseTable* described = description->FindTable(table);
    if (described == nullptr) continue;
    // Example: a table INFO with a multilingual field loses the SPRACHE rows whose S_FELD matches
    // "INFO.*"; from 5.4 the match also includes S_TEXTID with an empty value.
    if (described->HasMultiLingualField()) {
      QStringList names{QStringLiteral("S_FELD")};
      QStringList values{table + QStringLiteral(".*")};
      if (version >= 5.4) {
        names << QStringLiteral("S_TEXTID");
        values << QString();
      }
      nat_->DeleteRecordsLike(QStringLiteral("SPRACHE"), names, values);
    }
    // Array values are kept in VQARRAY from version 6.1 on, matched by VQA_FELD in the same way.
    if (version >= 6.1 && described->HasArrayField()) {
      QStringList values{table + QStringLiteral(".*")};
      nat_->DeleteRecordsLike(QStringLiteral("VQARRAY"), {QStringLiteral("VQA_FELD")}, values);
    }
  }
}

// Returns false for a table that is not described or not on the server. Otherwise the result is
// true only when the server's indexes could be read and every checked index was found. Missing
// indexes and search fields that lead no index are reported through messages.
bool TOrlDbsBase::CheckTableIndexes(const QString& table, QStringList* messages, const TDbsProgressEvent& progress,
                                    bool checkAll, const QStringList* extraSearchFields) {
  TOrlConfig& config = *GetConfig();
  const TSharedDataBaseDescription description = config.GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described == nullptr || !nat_->TableExists(table)) return false;

  const auto addMessage = [messages](const QString& text) {
    if (messages != nullptr) messages->append(text);
  };
  // The configured search fields and the extra ones are joined without duplicates.
  QStringList searchFields = config.GetSearchFieldNames();
  if (extraSearchFields != nullptr)
    for (const QString& name : *extraSearchFields)
      if (!searchFields.contains(name)) searchFields << name;

  bool complete = false;
  QStringList serverIndexes;
  bool known = false;
  try {
    // An exception from the driver counts the same as indexes it cannot tell.
    known = nat_->GetIndexFields(table, serverIndexes);
  } catch (const std::exception&) {
    known = false;
  }
  if (!known) {
    addMessage(WideFormat(TranslateWide(QStringLiteral("!!%s: Indexe nicht bestimmbar")),
                          {config.GetTableCaption(table)}));
  } else {
    complete = true;
    // Both lists are upper-cased so that the comparisons ignore case.
    for (QString& entry : serverIndexes) entry = entry.toUpper();
    for (QString& entry : searchFields) entry = entry.toUpper();
    const bool checkDefaultKeys = (nat_->GetCapabilities() & dcCheckDefaultKeyIndexes) != 0;
    for (int i = 0; i < described->AllIndexCount(); ++i) {
      const TOrlDataBaseIndex& index = *described->GetAnyIndex(i);
      // A search field that leads any index counts as covered, whether or not that index is
      // checked below.
      if (!index.FieldNames.isEmpty()) searchFields.removeOne((table + u'.' + index.FieldNames.first()).toUpper());
      // Only unique indexes are checked unless checkAll is set. Default-key indexes are checked
      // only when the driver has dcCheckDefaultKeyIndexes.
      if (!(checkAll || index.Unique) || (index.DefaultKey && !checkDefaultKeys)) continue;
      const QString fields = index.FieldNames.join(u',');
      // Server entries are compared as comma-joined field lists, such as "K_NR,K_POS".
      if (serverIndexes.contains(fields)) continue;
      addMessage(WideFormat(TranslateWide(QStringLiteral("!!%s: Index %s nicht gefunden")),
                            {config.GetTableCaption(table), fields}));
      complete = false;
    }
    // Search fields of other tables are left out; those of this table still listed, such as
    // "INFO.X", lead no index.
    const QString tablePrefix = table.toUpper() + u'.';
    for (const QString& name : std::as_const(searchFields))
      if (name.startsWith(tablePrefix))
        addMessage(WideFormat(TranslateWide(QStringLiteral("!!Das Feld %s ist als Suchfeld konfiguriert. Es wird "
                                                           "empfohlen einen Index auf dieses Feld anzulegen.")),
                              {config.GetQualifiedFieldCaption(name, QString(), true)}));
  }
  // progress is called once with 1, and only when the table is described and exists.
  if (progress) progress(1);
  return complete;
}

// ---- The key/value store -------------------------------------------------------------------------------

QString TOrlDbsBase::GetKeyValue(const QString& key) {
  // Existence is checked in the description and not on the server. A missing table, a missing key
  // or any std::exception gives the empty text.
  try {
    if (!GetConfig()->GetDatabaseDescription()->TableExists(kKeyValue)) return {};
    return ReadKeyValueRow(kKeyValue, key);
  } catch (const std::exception&) {
    // The store is a convenience: a database without it reads as one without the key.
    return {};
  }
}

void TOrlDbsBase::SetKeyValue(const QString& key, const QString& value) {
  // Existence is checked on the server here; without the table nothing is written and no error is
  // raised.
  if (!nat_->TableExists(kKeyValue)) return;
  InTransaction([&] { WriteKeyValueRow(kKeyValue, QString(), key, value); });
}

// Deleting before inserting keeps one row per key. InsertRecord cuts the prefix off again, so a
// prefixed copy is normalized as KEYVALUE.
void TOrlDbsBase::WriteKeyValueRow(const QString& table, const QString& prefix, const QString& key, const QString& value) {
  nat_->DeleteRecords(table, {kKeyColumn}, {key});
  TOrlRecord record;
  record.SetValue(kKeyColumn, key);
  record.SetValue(kValueColumn, value);
  InsertRecord(table, record, nullptr, prefix);
}

// The empty text stands for both a missing row and a row without a value column.
QString TOrlDbsBase::ReadKeyValueRow(const QString& table, const QString& key) {
  TOrlRecord record;
  if (!nat_->ReadRecord(record, table, {kKeyColumn}, {key})) return {};
  const TOrlField* value = record.FieldByName(kValueColumn);
  return value != nullptr ? value->Value() : QString();
}

void TOrlDbsBase::SetKeyValueFloat(const QString& key, double value) { SetKeyValue(key, FloatToWideStrDot(value)); }

// Writes each test text, reads it back and compares, all inside one transaction; both texts use
// the same key, so the second overwrites the first.
void TOrlDbsBase::RunCharsetTests(bool& latin1Ok, bool& unicodeOk, const QString& prefix) {
  const QString key = QString::fromUtf16(CharsetTestKey);
  const QString copy = prefix + kKeyValue;
  InTransaction([&] {
    const auto storesUnchanged = [&](const QString& text) {
      if (prefix.isEmpty()) {
        SetKeyValue(key, text);
        return GetKeyValue(key) == text;
      }
      // Written and read back in the copy itself, the table the description does not know.
      WriteKeyValueRow(copy, prefix, key, text);
      return ReadKeyValueRow(copy, key) == text;
    };
    // latin1Ok comes from the Latin-1 text and unicodeOk from the Unicode text.
    latin1Ok = storesUnchanged(QString::fromUtf16(Latin1TestText));
    unicodeOk = storesUnchanged(QString::fromUtf16(UnicodeTestText));
  });
}
