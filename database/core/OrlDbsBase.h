#pragma once
// The database object of the application: the installer and the table transfer make one and call
// it. It holds the facade (OrlDbsNat.h) and offers every facade operation by forwarding it,
// adding what the application needs: values normalised by their column's data type before they
// are written, whole-database operations (create the database, create or empty sets of tables,
// check the indexes), the key/value store in the table KEYVALUE with the database's
// identification rows and two character-set tests, a close that a handler may veto, and
// look-ups by primary key.
//
// TOrlDbsBase and TOrlDbs cannot be made themselves; TOrlDbsExe (OrlDbsExe.h) is the database
// object of the program.

#include "database/core/OrlDbsFieldInfo.h"
#include "database/core/OrlDbsIntf.h"
#include "database/core/OrlFilter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TOrlDataBaseDescription;
class TOrlDataBaseField;
class TOrlField;
class TOrlDbsBase;

// The rows of KEYVALUE a database is identified by, and the key of the character-set tests.
inline constexpr char16_t KeyValueTable[] = u"KEYVALUE";
inline constexpr char16_t CharsetTestKey[] = u"UnicodeTest";
inline constexpr char16_t Latin1TestText[] = u"8-Bit-Test: Ä";
inline constexpr char16_t UnicodeTestText[] = u"16-Bit-Test: \u04C4\u67C4";

// Fired when the object's filter changes.
using TDbsFilterChangeEvent = std::function<void(TOrlDbsBase* sender, qint32 change)>;
// Asked before the database is closed; clearing allow keeps it open.
using TDbsBeforeCloseEvent = std::function<void(bool value, bool& allow)>;
// The progress of a check: its position.
using TDbsProgressEvent = std::function<void(qint32 position)>;

class TOrlDbsBase : public IOrlDbsNat, public IOrlDbsFieldInfo {
 public:
  ~TOrlDbsBase() override;
  TOrlDbsBase(const TOrlDbsBase&) = delete;
  TOrlDbsBase& operator=(const TOrlDbsBase&) = delete;

  // ---- The facade's operations, with the database object's additions ----
  bool GetActive() override;
  // Opening a database whose configured type has no usable driver raises VQDBException "ERROR!:
  // The database can not be opened, ..." with the type's error text, before any connect is
  // tried. Closing goes through CloseDatabase, which a handler may veto.
  void SetActive(bool active) override;
  void NotifyDriver(qint32 value) override;
  void NotifyDriver2(qint32 value) override;
  void SetDatabaseType(const QString& typeName) override;
  QString GetDatabaseType() override;
  TOrlConfig* GetConfig() override;
  void SetConfig(TOrlConfig* config) override;
  void GetCachedQueryTexts(QStringList& list) override;
  quint8 GetCapabilities() override;
  qint32 GetSizeLimit(quint8 kind) override;
  qint32 GetMaxBlobSize() override;
  bool GetDriverFlag() override;
  void SetDriverFlag(bool value) override;
  bool GetNotifyEnabled() override;
  void SetNotifyEnabled(bool value) override;
  bool GetConnectEventEnabled() override;
  void SetConnectEventEnabled(bool value) override;
  QString GetLoginUser() override;
  void SetLoginUser(const QString& user) override;
  QString GetLoginPassword() override;
  void SetLoginPassword(const QString& password) override;
  void SetKeepTimeStamps(bool value) override;
  bool GetKeepTimeStamps() override;
  void SetOnTableChange(TDbsTableChangeEvent handler) override;
  TDbsTableChangeEvent GetOnTableChange() override;
  void SetOnFilterRecord(TDbsFilterRecordEvent handler) override;
  TDbsFilterRecordEvent GetOnFilterRecord() override;
  void SetOnConnect(TDbsConnectEvent handler) override;
  TDbsConnectEvent GetOnConnect() override;
  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                   QStringList* script) override;
  void CreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                     const QString& prefix, double version) override;
  bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length, quint8& caseFlag,
                    bool unicode) override;
  bool GetIndexFields(const QString& table, QStringList& list) override;
  void GetDatabaseTypes(QStringList& names, QStringList& captions, bool localOnly) override;
  bool IsDatabaseTypeAvailable(const QString& typeName) override;
  bool IsConfiguredTypeAvailable() override;
  QString GetDatabaseTypeError(const QString& typeName) override;
  QString GetConfiguredTypeError() override;
  void Login(const QString& user, const QString& password) override;
  bool CanCreateTables() override;
  void ShowConfigDialog() override;
  std::unique_ptr<IConfigureDialog> CreateConfigDialog() override;
  void RequestLogin() override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  qint32 GetTransactionLevel() override;
  // From database version 4 on, the record's values are normalised first (NormalizeRecordValues,
  // under the table's name without the prefix); the caller's record changes.
  void InsertRecord(const QString& table, TOrlRecord& record, QStringList* messages, const QString& prefix) override;
  void InsertRecords(const QString& table, TOrlRecords& records, QStringList* messages,
                     const QString& prefix) override;
  void InsertRecordsWithBlobs(const QString& table, TOrlRecords& records, const QStringList& keyNames,
                              const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                              QStringList* messages, const QString& prefix) override;
  void UpdateRecord(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                    TOrlRecord& record, QStringList* messages) override;
  void UpdateRecordLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                        TOrlRecord& record, QStringList* messages) override;
  void DeleteRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  void DeleteRecordsLike(const QString& table, const QStringList& keyNames, QStringList& keyValues) override;
  void DeleteAllRecords(const QString& table) override;
  bool RecordExists(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  qint32 QueryRecordCount(DbQuery* query) override;
  qint32 CountTableRecords(const QString& table) override;
  bool ReadRecord(TOrlRecord& record, const QString& table, const QStringList& keyNames,
                  const QStringList& keyValues) override;
  void ReadRecords(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                   const QStringList& keyValues) override;
  void ReadAllRecords(TOrlRecords& records, const QString& table) override;
  void ReadRecordsLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                       const QStringList& keyValues, qint32 rowLimit) override;
  void ReadRecordsUpper(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                        const QStringList& keyValues, bool upper) override;
  void ReadRecordsUpperLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                            const QStringList& keyValues, bool upper) override;
  // An existing target file is deleted first.
  bool ReadBlobToFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                      const QString& fieldName, const QString& fileName, qint32 unused) override;
  // The device is put back to position 0 afterwards.
  bool ReadBlobToStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                        const QString& fieldName, QIODevice& stream, qint32 unused) override;
  void WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QString& fieldName, const QString& fileName, QStringList* messages) override;
  void WriteBlobFromStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                           const QString& fieldName, QIODevice& stream, QStringList* messages,
                           const QString& prefix) override;
  void WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                  const std::vector<TBlobWrite>& blobs, const QString& prefix) override;
  DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             qint32 rowLimit) override;
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override;
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override;
  DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QStringList& orderNames) override;
  DbQuery* CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                                    const QStringList& upperValues, const QStringList& orderNames,
                                    qint32 rowLimit) override;
  DbQuery* CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                         std::vector<DbKeyOrder>& keyOrder) override;
  DbQuery* CreateAbfrageSql(const TSqlSelect& select, const TRowFilter& rowFilter) override;
  DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                  const QStringList& paramValues) override;
  void QueryNext(DbQuery* query) override;
  bool QueryEof(DbQuery* query) override;
  void FreeQuery(DbQuery* query) override;
  // A record with captions gets fields with captions: its plain fields from the first on are
  // replaced by captioned copies, up to the first that already is one.
  void QueryReadRecord(DbQuery* query, TOrlRecord& record) override;
  void SetActiveEx(bool active, bool silent, bool useStoredLogin) override;
  bool FieldExists(const QString& table, const QString& field) override;
  bool TableExists(const QString& table) override;
  TVQPersistStringType GetPersistStringType() override;
  bool IsSameDatabase(IOrlDbsNat* other) override;
  void FireOnConnect() override;
  TOrlDbsDataBase* GetDriver() override;
  bool ValueFitsField(const QString& value, const QString& table, const QString& field) override;
  bool FitValueToField(const QString& value, const QString& table, const QString& field, bool keepStart,
                       QString& result) override;
  QString GetSqlFieldName(const QString& name) override;
  QString GetSqlTableName(const QString& name) override;
  QString GetSqlAliasName(const QString& name) override;
  QString EscapeLikePattern(const QString& value) override;
  QString EncodeValue(const QString& value) override;
  QString GetLikeEscapeClause(const QString& op) override;
  void GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) override;
  void GetFieldValueByIndex(DbQuery* query, int index, QString& text) override;
  void FireTableChange(quint8 kind, const QString& table, const TOrlRecord* record, const QStringList* keyNames,
                       const QStringList* keyValues) override;
  bool ReplaceTable(const QString& table, const QString& prefix) override;
  void DropTable(const QString& table, const QString& prefix) override;

  // ---- The database object's own operations ----
  // True when the database is closed; otherwise OnBeforeClose may veto, and the database is
  // closed only while allowed. The answer is whether it was allowed.
  bool CloseDatabase(bool value);
  // Closes, then connects again, with the stored automatic login where there is one.
  void Reconnect();
  // Fires OnFilterChange.
  void FilterChanged(qint32 change);
  // The record's values of the key names as the key of RecordExists.
  bool RecordExistsRec(const QString& table, const QStringList& keyNames, const TOrlRecord& record);
  // RecordExistsRec with the table's primary key, looked up in the table prefix + table; false
  // for a table the description lacks.
  bool RecordExistsByPrimaryKey(const QString& table, const TOrlRecord& record, const QString& prefix = QString());
  // The record's values as their columns want them: Booleans "1" or "0", integers that are no
  // integer "0" (with a message), prices in one form and enumeration lists wrapped (from
  // database version 4). With remove, multilingual and array fields leave the record.
  void NormalizeRecordValues(const QString& table, TOrlRecord& record, bool remove, QStringList* messages);
  // Creates every table of the configuration's description (only those of the filter, when one
  // is given), with the prefix for the tables the description had before. With setVersion the
  // configuration's database version becomes version (0: the program's). When anything fails,
  // or the database cannot be opened, the configuration's version and description are what they
  // were before.
  bool CreateDatabase(bool setVersion, QStringList* messages, double version, const QStringList* tableFilter,
                      const QString& prefix);
  // Creates the named tables of the description (every table with allTables) and writes the
  // identification rows; the tables the old description lacks are created without the prefix.
  // Events, driver flag, the open state and the transaction level are restored afterwards,
  // whether it worked or not. False, and nothing created, when the database cannot be opened.
  bool CreateTables(const TOrlDataBaseDescription& description, const QStringList& tableNames, bool allTables,
                    QStringList* messages, const QString& prefix, const TOrlDataBaseDescription* oldDescription,
                    double version);
  // The lengths that the first creation of a database of an old version took from another
  // table's field; true when the description changed.
  bool ApplyFirstCreateLengthFixes(TOrlDataBaseDescription& description, double oldVersion, double newVersion);
  // Recreates the named tables (or, when "DATABASE\CreateOnDelete" is false or recreating fails,
  // deletes their rows), then deletes their language texts and array values.
  void EmptyTables(const QStringList& tableNames);
  // Whether the server has every index of the table that the description asks for (unique ones,
  // or all with checkAll); the missing ones, and search fields without an index, as messages.
  // False for a table the description or the server lacks.
  bool CheckTableIndexes(const QString& table, QStringList* messages, const TDbsProgressEvent& progress,
                         bool checkAll, const QStringList* extraSearchFields);
  // The value stored in KEYVALUE under the key; empty when there is none or it cannot be read.
  QString GetKeyValue(const QString& key);
  // Replaces the key's row in KEYVALUE, in a transaction; nothing when the server has no such
  // table.
  void SetKeyValue(const QString& key, const QString& value);
  // The number with "." as its decimal separator.
  void SetKeyValueFloat(const QString& key, double value);
  // Stores the 8-bit and then the 16-bit test text under "UnicodeTest" and reads each back; with
  // a prefix in the copy of KEYVALUE under that prefix, which a table creation made.
  void RunCharsetTests(bool& latin1Ok, bool& unicodeOk, const QString& prefix = QString());

  TDbsFilterChangeEvent OnFilterChange;
  TDbsBeforeCloseEvent OnBeforeClose;
  TOrlFilter& Filter() { return filter_; }
  IOrlDbsNat& Nat() { return *nat_; }

 protected:
  // The facade is made by the concrete class.
  explicit TOrlDbsBase(std::unique_ptr<IOrlDbsNat> nat);

 private:
  // The key's row of a key-value table (KEYVALUE, or its copy under the prefix): written anew, and
  // its value read (empty when there is none).
  void WriteKeyValueRow(const QString& table, const QString& prefix, const QString& key, const QString& value);
  QString ReadKeyValueRow(const QString& table, const QString& key);
  // Opens the database as table creation does: directly in authoring mode, else with the stored
  // automatic login.
  void OpenForTableCreation();
  // The identification rows into KEYVALUE, and the charset tests in the KEYVALUE the creation
  // made (under keyValuePrefix when it made a copy).
  void WriteIdentificationRows(QStringList* messages, const QString& keyValuePrefix);
  void NormalizeWhenVersioned(const QString& table, TOrlRecord& record, QStringList* messages);
  // NormalizeWhenVersioned of every row, with the table and its columns looked up once per block.
  void NormalizeRowsWhenVersioned(const QString& table, TOrlRecords& records, QStringList* messages);
  // One field of NormalizeRecordValues, the column that describes it given.
  void NormalizeFieldValue(const TOrlDataBaseField& column, TOrlField& field, double version, QStringList* messages);
  // Runs the body in a transaction of the facade: committed, or rolled back when it fails.
  template <class Body>
  void InTransaction(const Body& body);

  std::unique_ptr<IOrlDbsNat> nat_;
  TOrlFilter filter_;
};
