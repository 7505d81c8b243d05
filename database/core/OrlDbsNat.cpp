/*
 * Implements the database operations over one driver, which it creates lazily from the configured
 * database type (`GetDriver`) and replaces on every connect. Reads of key values and every write
 * first cut the values to their column lengths (`FitValueTo` and its callers), counting UTF-16
 * units and, for 8-bit tables of UTF-8 drivers, bytes. Writes are bracketed by the table-change
 * events and stamp the T_STAMP column unless time stamps are kept. The facade itself counts nested
 * transactions and opens or ends the driver's transaction only at the outermost level. Reads pass
 * each row through the optional record filter.
 */
#include "database/core/OrlDbsNat.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlSqlSelect.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"

#include <QBuffer>
#include <QHash>
#include <QFile>

#include <algorithm>
#include <optional>

namespace {

// Column that writes stamp with `NowHexStamp`, but only where the table's description in the
// configuration has it.
const QString kTStamp = QStringLiteral("T_STAMP");
// Separator between an error message and the texts of the rows that failed.
const QString kCrLf = QStringLiteral("\r\n");

// The first `length` UTF-16 units, one less where the cut would fall inside a surrogate pair.
QString leftWholeCharacters(const QString& text, qint32 length) {
  // Example: for "ab" followed by one surrogate pair (4 units) and length 3, unit 2 is a high
  // surrogate and unit 3 a low one, so the cut moves to 2 and gives "ab".
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate()) --length;
  return text.left(length);
}

// The last `length` UTF-16 units, one less where the cut would fall inside a surrogate pair.
QString rightWholeCharacters(const QString& text, qint32 length) {
  if (text.size() <= length) return text;
  const qsizetype start = text.size() - length;
  // Mirror of the left cut: for a surrogate pair followed by "cd" and length 3, the start unit is
  // the low half of the pair, so only "cd" is kept.
  if (length > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --length;
  return text.right(length);
}

// Runs the body and frees the query afterwards, also when the body fails.
template <class Body>
auto withQuery(TOrlDbsDataBase& driver, DbQuery* query, const Body& body) {
  // The result type follows the body: void bodies return nothing, others return what the body
  // returned. The query is freed before the result leaves or the error goes on.
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      driver.FreeQuery(query);
    } else {
      auto result = body();
      driver.FreeQuery(query);
      return result;
    }
  } catch (...) {
    driver.FreeQuery(query);
    throw;
  }
}

// The text of the record that failed goes with the error, so that the user sees which row it was.
[[noreturn]] void raiseWithRecordTexts(const QStringList& recordTexts) {
  // Must be called inside a catch handler, because it rethrows the exception being handled.
  // `Exception` gets the texts appended in place. Any other `std::exception` becomes an
  // `Exception` with its message plus the texts. Errors of other types pass through unchanged.
  const QString appended = kCrLf + recordTexts.join(kCrLf);
  try {
    throw;
  } catch (Exception& e) {
    e.SetMessage(e.Message() + appended);
    throw;
  } catch (const std::exception& e) {
    throw Exception(ExceptionMessageW(e) + appended);
  }
}

}  // namespace

// Example: 10 characters of 3 UTF-8 bytes each (30 bytes) with a limit of 12 gives an excess of
// (30-12)/3 = 6 units. Six units are cut, which leaves 4 characters, that is 12 bytes, and the
// loop stops. A limit of 0 or less empties the text.
QString ShortenToUtf8Length(const QString& text, qint32 bytes, bool keepStart) {
  QString result = text;
  for (qsizetype size = WideToUtf8(result).size(); size > bytes; size = WideToUtf8(result).size()) {
    // One UTF-8 character holds at most three bytes per UTF-16 unit: cutting a third of the
    // excess never cuts more than needed, and the loop measures again.
    const qsizetype excess = std::max<qsizetype>(1, (size - bytes) / 3);
    if (keepStart) {
      result.chop(excess);
      // A cut that left a lone high surrogate at the end drops it as well, so the result never
      // ends in half a character.
      if (!result.isEmpty() && result.back().isHighSurrogate()) result.chop(1);
    } else {
      result.remove(0, excess);
      if (!result.isEmpty() && result.front().isLowSurrogate()) result.remove(0, 1);
    }
  }
  return result;
}

TOrlDbsNat::TOrlDbsNat() = default;

TOrlDbsNat::~TOrlDbsNat() = default;

// ---- Connection, login and driver choice -------------------------------------------------------

bool TOrlDbsNat::GetActive() {
  // Never creates a driver: without a configuration, a configuration file or a driver, the answer
  // is false.
  if (config_ == nullptr || !config_->HasConfigFile() || !driver_) return false;
  return driver_->IsConnected();
}

// A plain connect or disconnect: with the dialog where a login is still required, and without the
// stored login.
void TOrlDbsNat::SetActive(bool active) { SetActiveEx(active, false, false); }

void TOrlDbsNat::NotifyDriver(qint32 value) { GetDriver()->NotifyDriver(value); }

void TOrlDbsNat::NotifyDriver2(qint32 value) { GetDriver()->NotifyDriver2(value); }

// The old driver is disconnected before it goes, so its transaction and connection end properly.
// An unknown type leaves the facade without a driver and with an empty type name.
void TOrlDbsNat::SetDatabaseType(const QString& typeName) {
  if (driver_) {
    SetActive(false);
    driver_.reset();
  }
  // Gets the driver for the type name; null here means the type is unknown.
  driver_ = CreateDatabaseDriver(typeName);
  if (!driver_) {
    databaseType_.clear();
    return;
  }
  // The new driver gets the type name and the current configuration before anything else uses it.
  driver_->SetTypeName(typeName);
  driver_->SetConfig(config_);
  databaseType_ = typeName;
}

// Reads the type from the driver itself, so without a driver the answer is empty even after a type
// was set.
QString TOrlDbsNat::GetDatabaseType() { return driver_ ? driver_->TypeName() : QString(); }

TOrlConfig* TOrlDbsNat::GetConfig() {
  // Without a configuration no driver can be created, so every use of `GetDriver` fails here.
  if (config_ == nullptr)
    throw Exception(TranslateWide(QStringLiteral("!!TOrlDbs wurde kein Konfigurationsobjekt zugewiesen")));
  return config_;
}

void TOrlDbsNat::SetConfig(TOrlConfig* config) {
  config_ = config;
  // A driver that already exists follows the new configuration at once; a later driver gets it in
  // `SetDatabaseType`.
  if (driver_) driver_->SetConfig(config);
}

void TOrlDbsNat::GetCachedQueryTexts(QStringList& list) { GetDriver()->GetCachedQueryTexts(list); }

quint8 TOrlDbsNat::GetCapabilities() { return GetDriver()->GetCapabilities(); }

qint32 TOrlDbsNat::GetSizeLimit(quint8 kind) { return GetDriver()->GetSizeLimit(kind); }

qint32 TOrlDbsNat::GetMaxBlobSize() { return GetDriver()->GetMaxBlobSize(); }

bool TOrlDbsNat::GetDriverFlag() { return GetDriver()->GetDriverFlag(); }

void TOrlDbsNat::SetDriverFlag(bool value) { GetDriver()->SetDriverFlag(value); }

void TOrlDbsNat::CreateDriverFromConfig() {
  // Runs only while there is no driver; an unknown configured type leaves it empty, and
  // `GetDriver` then throws.
  if (!driver_) SetDatabaseType(GetConfig()->GetDatabaseType());
}

// Used by nearly every method: it creates the driver on first use and throws when no valid type is
// configured. Callers therefore never see null.
TOrlDbsDataBase* TOrlDbsNat::GetDriver() {
  CreateDriverFromConfig();
  if (!driver_) throw Exception(TranslateWide(QStringLiteral("!!TOrlDbs hat noch keine gültige Datenbank")));
  return driver_.get();
}

// A connect always works on a fresh driver of the configured type; it inherits the driver flag
// and gets the transaction level back that the facade had. A disconnect commits every level.
void TOrlDbsNat::SetActiveEx(bool active, bool silent, bool useStoredLogin) {
  // Does nothing without a configuration file name, or when the connection is already in the state
  // asked for.
  if (config_ == nullptr || config_->GetFileName().isEmpty() || GetActive() == active) return;
  // Read before the reset below, because the fresh driver must carry the same flag.
  const bool driverFlag = GetDriver()->GetDriverFlag();
  const qint32 level = transactionLevel_;
  if (active) {
    // Dropping the driver makes `GetDriver` build a new one from the configured type, so a type
    // changed in the configuration takes effect on connect.
    driver_.reset();
  } else {
    // The loop ends because `EndTransaction` lowers the level even when the driver's commit
    // throws.
    while (transactionLevel_ > 0) {
      try {
        Commit();
      } catch (const std::exception&) {
        // The connection goes anyway; what the server refuses to commit is lost with it.
      }
    }
  }
  TOrlDbsDataBase* driver = GetDriver();
  driver->SetDriverFlag(driverFlag);
  // A silent connect never shows the dialog, even while a login is still required.
  const bool showDialog = loginRequired_ && !silent;
  try {
    driver->SetConnected(active, loginUser_, loginPassword_, showDialog, silent, useStoredLogin);
  } catch (...) {
    // Listeners hear about a failed attempt too, before the error goes on to the caller.
    FireOnConnect();
    throw;
  }
  if (driver->IsConnected()) {
    if (active) {
      // Example: a facade at level 2 before the connect begins two transactions again. Only the
      // first of them reaches the new driver.
      transactionLevel_ = 0;
      while (transactionLevel_ < level) BeginTransaction();
    }
    // Cleared only after a connection that worked, so a failed login asks again next time.
    loginRequired_ = false;
  }
  FireOnConnect();
}

// Clears both lists, then fills them in step, one entry each. A type with no known caption shows
// its type name instead.
void TOrlDbsNat::GetDatabaseTypes(QStringList& names, QStringList& captions, bool localOnly) {
  names.clear();
  captions.clear();
  const auto add = [&](const QString& typeName) {
    const TDatabaseDriverType* type = FindDatabaseDriverType(typeName);
    names << typeName;
    captions << (type != nullptr ? TranslateWide(type->Caption) : typeName);
  };
  // The local type is always offered in the full list. With `localOnly` it is offered only in
  // `IsVeldraMode`, and the list ends there without the server types.
  if ((config_ != nullptr && config_->IsVeldraMode()) || !localOnly) add(QStringLiteral("H2Database"));
  if (localOnly) return;
  add(QStringLiteral("ADOMSSQL"));
  add(QStringLiteral("OracleNative"));
  add(QStringLiteral("MySQLNative"));
}

bool TOrlDbsNat::IsDatabaseTypeAvailable(const QString& typeName) { return IsDatabaseDriverAvailable(typeName); }

bool TOrlDbsNat::IsConfiguredTypeAvailable() { return IsDatabaseTypeAvailable(GetConfig()->GetDatabaseType()); }

// Prefers the error text of the known type; an unknown type, or one without such text, gets the
// generic message with the type name after it.
QString TOrlDbsNat::GetDatabaseTypeError(const QString& typeName) {
  const TDatabaseDriverType* type = FindDatabaseDriverType(typeName);
  if (type != nullptr && !type->ErrorText.isEmpty()) return TranslateWide(type->ErrorText);
  return TranslateWide(QStringLiteral("!!Unbekannter Datenbanktyp:")) + u' ' + typeName;
}

QString TOrlDbsNat::GetConfiguredTypeError() { return GetDatabaseTypeError(GetConfig()->GetDatabaseType()); }

// Disconnects first, so the new credentials take effect. The connect that follows is silent and
// ignores the stored login, so it uses exactly these credentials.
void TOrlDbsNat::Login(const QString& user, const QString& password) {
  SetActive(false);
  loginUser_ = user;
  loginPassword_ = password;
  loginRequired_ = false;
  SetActiveEx(true, true, false);
}

bool TOrlDbsNat::CanCreateTables() { return GetDriver()->CanCreateTables(); }

void TOrlDbsNat::ShowConfigDialog() {
  TOrlDbsDataBase* driver = GetDriver();
  // The driver gets the facade's current login before its dialog opens.
  driver->SetLogin(loginUser_, loginPassword_);
  driver->ShowConfigDialog();
}

std::unique_ptr<IConfigureDialog> TOrlDbsNat::CreateConfigDialog() { return GetDriver()->CreateConfigDialog(); }

// ---- Transactions ------------------------------------------------------------------------------

void TOrlDbsNat::BeginTransaction() {
  // A driver that cannot begin leaves the level as it was, so that no commit is owed for it.
  if (transactionLevel_ == 0) GetDriver()->BeginTransaction();
  // Example: three nested begins make level 3, and only the first of them reached the driver.
  ++transactionLevel_;
}

// The outermost level ends the driver's transaction; the level goes down also when the driver
// fails, so that the caller's bookkeeping stays right.
void TOrlDbsNat::EndTransaction(void (TOrlDbsDataBase::*end)()) {
  // Example: at level 2 the level drops to 1 and the driver is not called. At level 1 it drops to
  // 0 and the driver ends its transaction. At level 0 it stays 0 and nothing happens.
  const qint32 level = transactionLevel_;
  transactionLevel_ = std::max(0, level - 1);
  if (level == 1) (GetDriver()->*end)();
}

void TOrlDbsNat::Commit() { EndTransaction(&TOrlDbsDataBase::Commit); }

void TOrlDbsNat::Rollback() { EndTransaction(&TOrlDbsDataBase::Rollback); }

// ---- Tables and columns ------------------------------------------------------------------------

void TOrlDbsNat::CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                             QStringList* script) {
  GetDriver()->DoCreateTable(table, messages, scriptOnly, script);
}

void TOrlDbsNat::CreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                               QStringList* script, const QString& prefix, double version) {
  GetDriver()->DoCreateTableEx(table, messages, scriptOnly, script, prefix, version);
}

bool TOrlDbsNat::GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                              quint8& caseFlag, bool unicode) {
  return GetDriver()->GetFieldInfo(table, field, dataType, length, caseFlag, unicode);
}

bool TOrlDbsNat::GetIndexFields(const QString& table, QStringList& list) {
  return GetDriver()->GetIndexFields(table, list);
}

// A field exists when the driver knows its column info; the Unicode flag is false here, and the
// data type and length are thrown away.
bool TOrlDbsNat::FieldExists(const QString& table, const QString& field) {
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  return GetDriver()->GetFieldInfo(table, field, dataType, length, caseFlag, false);
}

bool TOrlDbsNat::TableExists(const QString& table) { return GetDriver()->TableExists(table); }

TVQPersistStringType TOrlDbsNat::GetPersistStringType() { return GetDriver()->PersistStringType(); }

bool TOrlDbsNat::IsSameDatabase(IOrlDbsNat* other) {
  // A null partner is never the same database; otherwise the two drivers decide.
  return other != nullptr && GetDriver()->IsSameDatabase(other->GetDriver());
}

bool TOrlDbsNat::ReplaceTable(const QString& table, const QString& prefix) {
  return GetDriver()->DoReplaceTable(table, prefix);
}

void TOrlDbsNat::DropTable(const QString& table, const QString& prefix) { GetDriver()->DoDropTable(table, prefix); }

// ---- Events --------------------------------------------------------------------------------------

void TOrlDbsNat::FireOnConnect() {
  // Silent when the event is switched off or no handler is set.
  if (connectEventEnabled_ && onConnect_) onConnect_(this);
}

void TOrlDbsNat::DoTableChange(quint8 kind, const QString& table, const TOrlRecord* record,
                               const QStringList* keyNames, const QStringList* keyValues) {
  // The same switch-and-handler rule as `FireOnConnect`, using `notifyEnabled_`.
  if (notifyEnabled_ && onTableChange_) onTableChange_(kind, table, record, keyNames, keyValues);
}

void TOrlDbsNat::FireTableChange(quint8 kind, const QString& table, const TOrlRecord* record,
                                 const QStringList* keyNames, const QStringList* keyValues) {
  DoTableChange(kind, table, record, keyNames, keyValues);
}

// ---- Cutting values ------------------------------------------------------------------------------

bool TOrlDbsNat::FitValueTo(QString& value, const QString& table, const QString& field, bool keepStart,
                            qint32& length) {
  // An empty value always fits. True means unchanged; false means `value` was cut and `length`
  // holds the column length used.
  if (value.isEmpty()) return true;
  TOrlDbsDataBase* driver = GetDriver();
  const bool unicode = driver->IsUnicodeTable(table);
  quint8 dataType = 0;
  quint8 caseFlag = 0;
  length = 0;
  // An unknown column, or one without a positive length, takes any value unchanged.
  if (!driver->GetFieldInfo(table, field, dataType, length, caseFlag, unicode) || length <= 0) return true;
  // Only string, memo and Boolean columns are cut; all other types pass through untouched.
  if (dataType != dtString && dataType != dtMemo && dataType != dtBoolean) return true;
  // Example: column length 5, value "abcdefg" gives "abcde" when the start is kept and "cdefg"
  // when the end is kept, and the answer is false.
  QString result = keepStart ? leftWholeCharacters(value, length) : rightWholeCharacters(value, length);
  // In an 8-bit table of a UTF-8 driver the length counts bytes, so the unit cut is shortened
  // further to fit the byte count.
  if (driver->PersistStringType() == pstUTF8String && !unicode) result = ShortenToUtf8Length(result, length, keepStart);
  // Compares unit counts: any cut, by units or by bytes, makes the answer false.
  const bool fits = result.size() == value.size();
  value = result;
  return fits;
}

bool TOrlDbsNat::FitValue(QString& value, const QString& table, const QString& field, bool keepStart) {
  qint32 length = 0;
  return FitValueTo(value, table, field, keepStart, length);
}

// Always keeps the start. The message quotes the original value, since `value` already holds the
// cut one.
bool TOrlDbsNat::FitFieldValue(const QString& table, const QString& field, QString& value, QStringList* messages) {
  const QString original = value;
  qint32 length = 0;
  const bool fits = FitValueTo(value, table, field, true, length);
  if (!fits && messages != nullptr)
    messages->append(WideFormat(
        TranslateWide(QStringLiteral("!!Das Feld %s.%s kann nur Werte mit maximal %d Zeichen aufnehmen, der "
                                     "einzufügende Wert (\"%s\") wird abgeschnitten")),
        {table, field, length, original}));
  return fits;
}

void TOrlDbsNat::FitRecord(const QString& table, TOrlRecord& record, QStringList* messages) {
  for (int i = 0; i < record.FieldCount(); ++i) {
    TOrlField& field = *record.GetField(i);
    QString value = field.Value();
    // Only cut values are written back, so fields that fit keep their values as they were.
    if (!FitFieldValue(table, field.Name(), value, messages)) field.SetValue(value);
  }
}

qint32 TOrlDbsNat::FitWidth(const QString& table, const QString& field) {
  TOrlDbsDataBase* driver = GetDriver();
  const bool unicode = driver->IsUnicodeTable(table);
  quint8 dataType = 0;
  quint8 caseFlag = 0;
  qint32 length = 0;
  const bool cut = driver->GetFieldInfo(table, field, dataType, length, caseFlag, unicode) && length > 0 &&
                   (dataType == dtString || dataType == dtMemo || dataType == dtBoolean);
  // A UTF-8 driver's 8-bit table counts bytes: there every value takes the full way.
  const bool bytes = driver->PersistStringType() == pstUTF8String && !unicode;
  // Answers -1 when the column is never cut. It answers the length in units when a value longer
  // than it needs cutting, and 0 when every value must go through the byte check. Example: a
  // 10-unit string column gives 10; the same column in a UTF-8 driver's 8-bit table gives 0.
  return cut && !bytes ? length : cut ? 0 : -1;
}

void TOrlDbsNat::FitKeyValues(const QString& table, const QStringList& keyNames, QStringList& keyValues,
                              QStringList* messages) {
  // Only as many pairs as the shorter list has are fitted; extra names or values are left alone.
  const qsizetype count = std::min(keyNames.size(), keyValues.size());
  for (qsizetype i = 0; i < count; ++i) FitFieldValue(table, keyNames.at(i), keyValues[i], messages);
}

bool TOrlDbsNat::ValueFitsField(const QString& value, const QString& table, const QString& field) {
  // Fits a copy, so the caller's value stays as it was; only the answer counts.
  QString copy = value;
  return FitValue(copy, table, field, true);
}

bool TOrlDbsNat::FitValueToField(const QString& value, const QString& table, const QString& field, bool keepStart,
                                 QString& result) {
  result = value;
  return FitValue(result, table, field, keepStart);
}

// ---- Writing rows --------------------------------------------------------------------------------

void TOrlDbsNat::StampRecord(const QString& table, TOrlRecord& record) {
  // Kept stamps are written as the caller set them; otherwise each write gets a new stamp.
  if (keepTimeStamps_) return;
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (described != nullptr && described->HasField(kTStamp)) record.SetValue(kTStamp, NowHexStamp());
}

void TOrlDbsNat::InsertRecord(const QString& table, TOrlRecord& record, QStringList* messages,
                              const QString& prefix) {
  // The table name without its prefix is the one the configuration describes. The stamp and the
  // column lengths are looked up by it, while the driver gets the full name.
  const QString described = table.mid(prefix.size());
  // The events see the caller's record, not the stamped and cut copy.
  DoTableChange(tcBeforeInsert, table, &record, nullptr, nullptr);
  TOrlRecord copy;
  copy.Assign(record);
  StampRecord(described, copy);
  FitRecord(described, copy, messages);
  try {
    GetDriver()->InsertRecord(table, copy, prefix);
  } catch (...) {
    // Names the row as it was sent: with the stamp and the cut values.
    raiseWithRecordTexts({copy.ToText()});
  }
  DoTableChange(tcAfterInsert, table, &record, nullptr, nullptr);
}

void TOrlDbsNat::InsertRecords(const QString& table, TOrlRecords& records, QStringList* messages,
                               const QString& prefix) {
  // Shares the stamping, fitting, events and error texts with `InsertRecordsWithBlobs`; only the
  // driver call differs.
  InsertRecordsAs(table, records, messages, prefix,
                  [&](const TOrlRecords& copies) { GetDriver()->InsertRecords(table, copies, prefix); });
}

void TOrlDbsNat::InsertRecordsWithBlobs(const QString& table, TOrlRecords& records, const QStringList& keyNames,
                                        const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                                        QStringList* messages, const QString& prefix) {
  TOrlDbsDataBase& driver = *GetDriver();
  // Too large a value leaves the field empty, as WriteBlobs does.
  const qint32 limit = driver.GetMaxBlobSize();
  std::vector<QByteArray> fitted;
  fitted.reserve(blobs.size());
  // Values over the driver's limit are replaced by empty arrays, so the positions of all other
  // values stay the same.
  for (const QByteArray& blob : blobs) fitted.push_back(blob.size() <= limit ? blob : QByteArray());
  InsertRecordsAs(table, records, messages, prefix, [&](const TOrlRecords& copies) {
    driver.InsertRecordsWithBlobs(table, copies, keyNames, blobFields, fitted, prefix);
  });
}

namespace {

// The values an insert changed in the caller's rows (stamps, values cut to length), put back as
// they were when it is done, whichever way it ends.
class TRowChanges {
 public:
  // Changes are undone in the destructor, so the caller's rows come back whether the insert works
  // or throws.
  explicit TRowChanges(int rows) { changes_.reserve(size_t(rows)); }
  TRowChanges(const TRowChanges&) = delete;
  TRowChanges& operator=(const TRowChanges&) = delete;
  ~TRowChanges() {
    // Undone newest first, so a field changed twice ends with the value it had before the first
    // change.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) it->field->SetValue(it->value);
    // Appended stamps are removed after the values are restored, which leaves each row with the
    // fields it came with.
    for (TOrlRecord* record : stampAdded_) record->RemoveField(kTStamp);
  }

  void Set(TOrlField& field, const QString& value) {
    // Saves the old value before it is overwritten.
    changes_.push_back({&field, field.Value()});
    field.SetValue(value);
  }
  // Appends T_STAMP, which the row lacked.
  void AddStamp(TOrlRecord& record, const QString& stamp) {
    // The stamp is appended as a new last field; `InsertRecordsAs` relies on that when it fits it
    // at index `given`.
    record.SetValue(kTStamp, stamp);
    stampAdded_.push_back(&record);
  }

 private:
  struct Change {
    TOrlField* field;
    QString value;
  };
  std::vector<Change> changes_;
  std::vector<TOrlRecord*> stampAdded_;
};

}  // namespace

void TOrlDbsNat::InsertRecordsAs(const QString& table, TOrlRecords& records, QStringList* messages,
                                 const QString& prefix, const std::function<void(const TOrlRecords&)>& insert) {
  // The before events see the rows as the caller passed them, before any stamp or cut.
  for (int i = 0; i < records.Count(); ++i) DoTableChange(tcBeforeInsert, table, records.GetRecord(i), nullptr, nullptr);
  {
    // The rows are stamped and fitted where they stand instead of in a copy, and given back as
    // they came once the driver has them: copying every row cost more than the rest of the way.
    TRowChanges changes(records.Count());
    // A null stamp means no stamping: time stamps are kept, or the described table has no T_STAMP
    // column. One stamp serves every row of the call.
    QString stamp;
    if (!keepTimeStamps_) {
      const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
      const TOrlDataBaseTable* described = description->FindTable(table.mid(prefix.size()));
      if (described != nullptr && described->HasField(kTStamp)) stamp = NowHexStamp();
    }
    // The rows go into the table as it is named with the prefix: its columns are the ones that
    // count.
    struct Fact {
      qint32 width;  // FitWidth
      bool stamp;    // T_STAMP
    };
    const auto fit = [&](TOrlField& field, qint32 width) {
      // Skips the lookup for columns that are never cut and for values no longer than the width. A
      // width of 0 sends every non-empty value through the byte check.
      if (width < 0 || field.Value().size() <= width) return;
      QString value = field.Value();
      // Example: width 10 and a 12-unit value; `FitFieldValue` cuts it to 10 and answers false, so
      // the field is changed and its old value saved.
      if (!FitFieldValue(table, field.Name(), value, messages)) changes.Set(field, value);
    };
    TFieldFacts<Fact> facts;
    const auto factOf = [&](const QString& name) { return Fact{FitWidth(table, name), name == kTStamp}; };
    std::optional<qint32> addedStampWidth;
    for (int r = 0; r < records.Count(); ++r) {
      TOrlRecord& record = *records.GetRecord(r);
      // One fact per field of the record, indexed like its fields and built by `factOf`.
      const std::vector<Fact>& byField = facts.Of(record, factOf);
      const int given = record.FieldCount();
      // Rows start out as already stamped when there is no stamp, so no T_STAMP is set or added.
      bool stamped = stamp.isNull();
      for (int i = 0; i < given; ++i) {
        TOrlField& field = *record.GetField(i);
        // Only the first T_STAMP field of a row is overwritten.
        if (!stamped && byField[size_t(i)].stamp) {
          changes.Set(field, stamp);
          stamped = true;
        }
        fit(field, byField[size_t(i)].width);
      }
      // A row without a T_STAMP field gets one appended, fitted like the others.
      if (!stamped) {
        changes.AddStamp(record, stamp);
        // Its width is looked up once and used for every row that needed an added stamp.
        if (!addedStampWidth) addedStampWidth = FitWidth(table, kTStamp);
        fit(*record.GetField(given), *addedStampWidth);
      }
    }
    try {
      // Runs while the changes are still in place; the rows are restored when the block ends.
      insert(records);
    } catch (const EOrlDbsWriteBehindFailed&) {
      // A batch before these rows failed: these rows are not the ones to name.
      throw;
    } catch (...) {
      QStringList texts;
      for (int i = 0; i < records.Count(); ++i) texts << records.GetRecord(i)->ToText();
      // Names every row of the call, since the failing one is not known.
      raiseWithRecordTexts(texts);
    }
  }
  // Runs after the block, so the after events see the restored rows.
  for (int i = 0; i < records.Count(); ++i) DoTableChange(tcAfterInsert, table, records.GetRecord(i), nullptr, nullptr);
}

void TOrlDbsNat::WriteUpdate(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             TOrlRecord& record, QStringList* messages, quint8 mode) {
  // Mode 0 updates rows whose key equals the values and mode 1 rows that match them as patterns,
  // as the driver reads it. The events get the caller's record and key lists.
  DoTableChange(tcBeforeUpdate, table, &record, &keyNames, &keyValues);
  TOrlRecord copy;
  copy.Assign(record);
  // BLOBs are written on their own road (WriteBlobFromStream); an update never touches them.
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  if (const TOrlDataBaseTable* described = description->FindTable(table)) {
    // Walks backwards so that removing a field does not shift the ones still to be checked.
    for (int i = copy.FieldCount() - 1; i >= 0; --i) {
      const TOrlDataBaseField* column = described->FindField(copy.GetField(i)->Name());
      if (column != nullptr && column->DataType() == dtBlob) copy.RemoveField(copy.GetField(i)->Name());
    }
  }
  // BLOB columns are dropped first; only then is the copy stamped and cut.
  StampRecord(table, copy);
  FitRecord(table, copy, messages);
  GetDriver()->UpdateRecords(table, keyNames, keyValues, copy, mode);
  DoTableChange(tcAfterUpdate, table, &record, &keyNames, &keyValues);
}

void TOrlDbsNat::UpdateRecord(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                              TOrlRecord& record, QStringList* messages) {
  WriteUpdate(table, keyNames, keyValues, record, messages, 0);
}

void TOrlDbsNat::UpdateRecordLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                  TOrlRecord& record, QStringList* messages) {
  WriteUpdate(table, keyNames, keyValues, record, messages, 1);
}

void TOrlDbsNat::DeleteRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  // The driver gets the cut key values. Both events get the caller's original values, and
  // `messages` is null, so no cut is reported.
  QStringList values = keyValues;
  DoTableChange(tcBeforeDelete, table, nullptr, &keyNames, &keyValues);
  FitKeyValues(table, keyNames, values, nullptr);
  GetDriver()->DeleteByKey(table, keyNames, values);
  DoTableChange(tcAfterDelete, table, nullptr, &keyNames, &keyValues);
}

// A pattern keeps its end when it is cut: "*" + the end of a long value still finds the rows
// that end alike.
void TOrlDbsNat::DeleteRecordsLike(const QString& table, const QStringList& keyNames, QStringList& keyValues) {
  const qsizetype count = std::min(keyNames.size(), keyValues.size());
  // Cuts keep the end of each value and are written into the caller's list; here the events see
  // the cut values.
  for (qsizetype i = 0; i < count; ++i) FitValue(keyValues[i], table, keyNames.at(i), false);
  DoTableChange(tcBeforeDelete, table, nullptr, &keyNames, &keyValues);
  GetDriver()->DeleteByKeyLike(table, keyNames, keyValues);
  DoTableChange(tcAfterDelete, table, nullptr, &keyNames, &keyValues);
}

void TOrlDbsNat::DeleteAllRecords(const QString& table) {
  // Both events carry neither record nor key, since every row goes.
  DoTableChange(tcBeforeDelete, table, nullptr, nullptr, nullptr);
  GetDriver()->DeleteAll(table);
  DoTableChange(tcAfterDelete, table, nullptr, nullptr, nullptr);
}

// ---- Reading rows --------------------------------------------------------------------------------

bool TOrlDbsNat::RecordExists(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  // Key values are cut like the stored ones, so a value longer than its column still finds the row
  // stored under its cut form.
  QStringList values = keyValues;
  FitKeyValues(table, keyNames, values, nullptr);
  return GetDriver()->ExistsByKey(table, keyNames, values);
}

qint32 TOrlDbsNat::QueryRecordCount(DbQuery* query) { return GetDriver()->QueryRecordCount(query); }

qint32 TOrlDbsNat::CountTableRecords(const QString& table) { return GetDriver()->CountTableRecords(table); }

bool TOrlDbsNat::ReadRecord(TOrlRecord& record, const QString& table, const QStringList& keyNames,
                            const QStringList& keyValues) {
  // The record is emptied first, so a missing row leaves it empty, not holding old values.
  record.Clear();
  DbQuery* query = CreateAbfrage(table, keyNames, keyValues, {});
  return withQuery(*GetDriver(), query, [&] {
    // `QueryEof` runs the row filter, so a row the filter skips counts as not found.
    if (QueryEof(query)) return false;
    // A row read from the database starts as unmodified.
    GetDriver()->QueryReadRecord(query, record);
    record.SetModified(false);
    return true;
  });
}

void TOrlDbsNat::ReadQueryRecords(TOrlRecords& records, const QString& table, DbQuery* query, qint32 rowLimit) {
  records.Clear();
  // A null query simply gives an empty list.
  if (query == nullptr) return;
  TOrlDbsDataBase& driver = *GetDriver();
  withQuery(driver, query, [&] {
    // A limit of 0 or less means no limit; otherwise reading stops once that many rows were kept.
    while (!QueryEof(query) && (rowLimit <= 0 || records.Count() < rowLimit)) {
      auto record = std::make_unique<TOrlRecord>();
      driver.QueryReadRecord(query, *record);
      record->SetModified(false);
      // Rows marked deleted start out skipped, and the filter may change that either way.
      bool skip = record->IsDeleted();
      if (onFilterRecord_) onFilterRecord_(this, table, query, skip);
      if (!skip) records.Add(std::move(record));
      // The facade's `QueryNext` may skip one more row if the filter rejects it.
      QueryNext(query);
    }
  });
}

void TOrlDbsNat::ReadRecords(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                             const QStringList& keyValues) {
  ReadQueryRecords(records, table, CreateAbfrage(table, keyNames, keyValues, {}), 0);
}

void TOrlDbsNat::ReadAllRecords(TOrlRecords& records, const QString& table) {
  ReadQueryRecords(records, table, CreateAbfrageAll(table, {}, 0), 0);
}

void TOrlDbsNat::ReadRecordsLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                 const QStringList& keyValues, qint32 rowLimit) {
  // The limit counts the rows returned: a limit on the query itself would count the rows marked
  // deleted and those the row filter skips as well, and return fewer rows than there are.
  ReadQueryRecords(records, table, CreateAbfrageLike(table, keyNames, keyValues, 0), rowLimit);
}

void TOrlDbsNat::BuildKeyCondition(TSqlSelect& select, const QString& table, const QStringList& keyNames,
                                   const QStringList& keyValues, bool upper, const QString& op) {
  // With `upper`, "upper" wraps both the column and the value, so the match ignores case.
  const QString function = upper ? QStringLiteral("upper") : QString();
  const qsizetype count = std::min(keyNames.size(), keyValues.size());
  // Conditions are joined with "and", the first without one; only as many pairs as the shorter
  // list has are used.
  for (qsizetype i = 0; i < count; ++i)
    select.Where.AddSimpleCondition(i == 0 ? QString() : QStringLiteral("and"), function, table, keyNames.at(i), op,
                                    function, keyValues.at(i));
}

void TOrlDbsNat::ReadWithCondition(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                   const QStringList& keyValues, bool upper, const QString& op) {
  // Values are cut like the stored ones, then matched with `op` on the table named.
  QStringList values = keyValues;
  FitKeyValues(table, keyNames, values, nullptr);
  TSqlSelect select;
  select.Joins.SetTableName(table);
  BuildKeyCondition(select, table, keyNames, values, upper, op);
  ReadQueryRecords(records, table, CreateAbfrageSql(select, {}), 0);
}

void TOrlDbsNat::ReadRecordsUpper(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                  const QStringList& keyValues, bool upper) {
  ReadWithCondition(records, table, keyNames, keyValues, upper, QStringLiteral("="));
}

void TOrlDbsNat::ReadRecordsUpperLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                      const QStringList& keyValues, bool upper) {
  ReadWithCondition(records, table, keyNames, keyValues, upper, QStringLiteral("like"));
}

// ---- BLOBs -----------------------------------------------------------------------------------------

bool TOrlDbsNat::ReadBlobToFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                const QString& fieldName, const QString& fileName, qint32 unused) {
  QByteArray content;
  QBuffer stream(&content);
  stream.open(QIODevice::WriteOnly);
  // Reads into memory first, so no file is written when the row or its BLOB cannot be read.
  if (!ReadBlobToStream(table, keyNames, keyValues, fieldName, stream, unused)) return false;
  QFile file(fileName);
  // Any file that cannot be opened or fully written throws `EFCreateError`; the content is already
  // read by then.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
  return true;
}

bool TOrlDbsNat::ReadBlobToStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                  const QString& fieldName, QIODevice& stream, qint32) {
  DbQuery* query = CreateAbfrage(table, keyNames, keyValues, {});
  TOrlDbsDataBase& driver = *GetDriver();
  // No row, or a driver that reads no BLOB, answers false; the query is freed either way.
  return withQuery(driver, query, [&] { return !driver.QueryEof(query) && driver.ReadBlob(query, fieldName, stream); });
}

void TOrlDbsNat::WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   const QString& fieldName, const QString& fileName, QStringList* messages) {
  QStringList values = keyValues;
  // Fitted against the table name without a prefix, unlike the stream and batch writes.
  FitKeyValues(table, keyNames, values, nullptr);
  TOrlDbsDataBase& driver = *GetDriver();
  // An empty file name gives size -1 and leads to an empty column without any message.
  const qint64 size = fileName.isEmpty() ? -1 : WideFileSize(fileName);
  const qint32 limit = driver.GetMaxBlobSize();
  // Only a non-empty file within the driver's limit is written as it is.
  if (size > 0 && size <= limit) {
    driver.WriteBlobFromFile(table, keyNames, values, fieldName, fileName);
    return;
  }
  // Messages are only collected when a list is given and a file name was named.
  if (messages != nullptr && !fileName.isEmpty()) {
    if (size < 0)
      messages->append(TranslateWide(QStringLiteral("!!Datei wurde nicht gefunden:")) + u' ' + fileName);
    else if (size > limit)
      messages->append(TranslateWide(QStringLiteral("!!Datei ist zu groß:")) + u' ' + fileName +
                       WideFormat(QStringLiteral("(%d > %d)"), {size, limit}));
    else
      messages->append(TranslateWide(QStringLiteral("!!Datei hat die Länge 0:")) + u' ' + fileName);
  }
  // A value that cannot be stored leaves the column empty rather than with an older picture.
  driver.WriteBlobFromFile(table, keyNames, values, fieldName, QString());
}

void TOrlDbsNat::WriteBlobFromStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                     const QString& fieldName, QIODevice& stream, QStringList* messages,
                                     const QString& prefix) {
  // The key values as the rows were fitted: to the columns of the table the rows are in.
  QStringList values = keyValues;
  // Fitted against the prefixed name, the table the rows really stand in.
  FitKeyValues(prefix + table, keyNames, values, nullptr);
  TOrlDbsDataBase& driver = *GetDriver();
  // A size of 0, or more than the limit, gives an empty column; for a stream with no known size
  // the check goes by what `size()` answers.
  const qint64 size = stream.size();
  const qint32 limit = driver.GetMaxBlobSize();
  if (size > 0 && size <= limit) {
    driver.WriteBlob(table, keyNames, values, fieldName, stream, prefix);
    return;
  }
  if (messages != nullptr)
    messages->append(TranslateWide(size > limit ? QStringLiteral("!!Stream ist zu lang")
                                                : QStringLiteral("!!Stream hat die Länge 0")));
  // An empty open buffer makes the driver clear the column.
  QByteArray nothing;
  QBuffer empty(&nothing);
  empty.open(QIODevice::ReadOnly);
  driver.WriteBlob(table, keyNames, values, fieldName, empty, prefix);
}

void TOrlDbsNat::WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                            const std::vector<TBlobWrite>& blobs, const QString& prefix) {
  TOrlDbsDataBase& driver = *GetDriver();
  const qint32 limit = driver.GetMaxBlobSize();
  std::vector<TBlobWrite> fitted;
  fitted.reserve(blobs.size());
  // One result per input, in the same order. Each key is cut against the prefixed table, and
  // content over the limit is left empty.
  for (const TBlobWrite& blob : blobs) {
    TBlobWrite& value = fitted.emplace_back();
    value.keyValues = blob.keyValues;
    FitKeyValues(prefix + table, keyNames, value.keyValues, nullptr);
    // Too large a value leaves the column empty, as WriteBlobFromStream does.
    if (blob.content.size() <= limit) value.content = blob.content;
  }
  driver.WriteBlobs(table, keyNames, fieldName, fitted, prefix);
}

// ---- Queries ---------------------------------------------------------------------------------------

void TOrlDbsNat::CheckKeyCounts(const QStringList& keyNames, const QStringList& keyValues, const QString& prefix) {
  // Throws with `prefix` put in front of the message, so the caller can say where the error came
  // from.
  if (keyNames.size() != keyValues.size())
    throw Exception(prefix + TranslateWide(QStringLiteral("!!Anzahl der Feldwerte entspricht nicht der Anzahl Feldnamen")));
}

DbQuery* TOrlDbsNat::CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   const QStringList& orderNames) {
  // Counts must match before any fitting, because `FitKeyValues` would otherwise ignore the extra
  // names or values.
  CheckKeyCounts(keyNames, keyValues, QStringLiteral("TOrlDbsNat.CreateAbfrage: "));
  QStringList values = keyValues;
  FitKeyValues(table, keyNames, values, nullptr);
  return GetDriver()->CreateAbfrage(table, keyNames, values, orderNames);
}

DbQuery* TOrlDbsNat::CreateAbfrageLike(const QString& table, const QStringList& keyNames,
                                       const QStringList& keyValues, qint32 rowLimit) {
  CheckKeyCounts(keyNames, keyValues, QString());
  QStringList values = keyValues;
  // The cut keeps the start of each value, unlike `DeleteRecordsLike`, which keeps the end.
  FitKeyValues(table, keyNames, values, nullptr);
  return GetDriver()->CreateAbfrageLike(table, keyNames, values, rowLimit);
}

DbQuery* TOrlDbsNat::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  // Passes the order names and limit on without fitting anything.
  return GetDriver()->CreateAbfrageAll(table, orderNames, rowLimit);
}

DbQuery* TOrlDbsNat::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                        const QStringList& lowerValues, const QStringList& upperValues,
                                        const QStringList& orderNames, qint32 rowLimit) {
  // Passes the bounds on without cutting them to their columns.
  return GetDriver()->CreateAbfrageRange(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
}

DbQuery* TOrlDbsNat::CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                              const QStringList& lowerValues, const QStringList& upperValues,
                                              const QStringList& orderNames, qint32 rowLimit) {
  return GetDriver()->CreateAbfrageRangeStream(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
}
DbQuery* TOrlDbsNat::CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                                  std::vector<DbKeyOrder>& keyOrder) {
  return GetDriver()->CreateAbfrageTableOrderStream(table, keyNames, keyOrder);
}


DbQuery* TOrlDbsNat::CreateAbfrageSql(const TSqlSelect& select, const TRowFilter& rowFilter) {
  TOrlDbsDataBase* driver = GetDriver();
  // The driver gets its own type name with the select, so the statement is rendered in that
  // dialect.
  return driver->CreateAbfrageSql(driver->TypeName(), select, rowFilter);
}

DbQuery* TOrlDbsNat::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                            const QStringList& paramValues) {
  return GetDriver()->CreateAbfrageSqlString(sql, paramNames, paramValues);
}

void TOrlDbsNat::QueryNext(DbQuery* query) {
  TOrlDbsDataBase& driver = *GetDriver();
  driver.QueryNext(query);
  // The filter is only asked about a row that exists, after the driver moved to it.
  if (!onFilterRecord_ || driver.QueryEof(query)) return;
  bool skip = false;
  onFilterRecord_(this, driver.QueryTableName(query), query, skip);
  // A skipped row moves the query on by one more row, and the filter is not asked about that next
  // row here.
  if (skip) driver.QueryNext(query);
}

bool TOrlDbsNat::QueryEof(DbQuery* query) {
  TOrlDbsDataBase& driver = *GetDriver();
  // Asks the filter about the current row; a skip moves on through the facade's `QueryNext`, which
  // asks again about the next row.
  if (!driver.QueryEof(query) && onFilterRecord_) {
    bool skip = false;
    onFilterRecord_(this, driver.QueryTableName(query), query, skip);
    if (skip && !driver.QueryEof(query)) QueryNext(query);
  }
  return driver.QueryEof(query);
}

// Every query from the create methods must come back here once; `withQuery` does that for the
// readers in this file.
void TOrlDbsNat::FreeQuery(DbQuery* query) { GetDriver()->FreeQuery(query); }

void TOrlDbsNat::QueryReadRecord(DbQuery* query, TOrlRecord& record) { GetDriver()->QueryReadRecord(query, record); }

// ---- Names and values in SQL -----------------------------------------------------------------------

QString TOrlDbsNat::GetSqlFieldName(const QString& name) { return GetDriver()->GetPhysicalFieldName(name); }

QString TOrlDbsNat::GetSqlTableName(const QString& name) { return GetDriver()->TableNameToSql(name); }

QString TOrlDbsNat::GetSqlAliasName(const QString& name) { return GetDriver()->AliasNameToSql(name); }

QString TOrlDbsNat::EscapeLikePattern(const QString& value) { return GetDriver()->EscapeLikePattern(value); }

QString TOrlDbsNat::EncodeValue(const QString& value) { return GetDriver()->EncodeValue(value); }

QString TOrlDbsNat::GetLikeEscapeClause(const QString& op) { return GetDriver()->GetLikeEscapeClause(op); }

void TOrlDbsNat::GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) {
  GetDriver()->GetFieldValueByName(query, fieldName, text);
}

void TOrlDbsNat::GetFieldValueByIndex(DbQuery* query, int index, QString& text) {
  GetDriver()->GetFieldValueByIndex(query, index, text);
}
