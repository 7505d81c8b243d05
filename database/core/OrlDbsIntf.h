#pragma once
// The operations through which the rest of the system uses a database: connect, create tables,
// insert, update, delete, read records, open and walk queries, move BLOBs, transactions, events.
// The facade TOrlDbsNat (OrlDbsNat.h) implements them over one driver; the database object
// TOrlDbsBase (OrlDbsBase.h) holds a facade through them and offers them itself.
//
// Lists of names and of values run parallel. A value list the operation changes on purpose (cut
// values written back) is taken by reference; message lists are pointers, because without a list
// the checks that produce messages do not run at all.

#include "database/core/OrlDbsDataTypes.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/core/OrlDbsQuery.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class IOrlDbsNat;
class TOrlConfig;
class TOrlDataBaseTable;
class TOrlDbsDataBase;
class TOrlRecord;
class TOrlRecords;
class TSqlSelect;

// Kinds of a table change.
inline constexpr quint8 tcBeforeInsert = 0;
inline constexpr quint8 tcAfterInsert = 1;
inline constexpr quint8 tcBeforeUpdate = 2;
inline constexpr quint8 tcAfterUpdate = 3;
inline constexpr quint8 tcBeforeDelete = 4;
inline constexpr quint8 tcAfterDelete = 5;

// After every connect or disconnect attempt.
using TDbsConnectEvent = std::function<void(IOrlDbsNat* sender)>;
// Around every write: the record written (none for deletes) or the key of the rows changed.
using TDbsTableChangeEvent = std::function<void(quint8 kind, const QString& table, const TOrlRecord* record,
                                                const QStringList* keyNames, const QStringList* keyValues)>;
// For every row read: setting skip leaves the row out.
using TDbsFilterRecordEvent =
    std::function<void(IOrlDbsNat* sender, const QString& table, DbQuery* query, bool& skip)>;

class IOrlDbsNat {
 public:
  virtual ~IOrlDbsNat() = default;

  // ---- Connection, login and driver choice ----
  virtual bool GetActive() = 0;
  virtual void SetActive(bool active) = 0;
  virtual void NotifyDriver(qint32 value) = 0;
  virtual void NotifyDriver2(qint32 value) = 0;
  virtual void SetDatabaseType(const QString& typeName) = 0;
  virtual QString GetDatabaseType() = 0;
  virtual TOrlConfig* GetConfig() = 0;
  virtual void SetConfig(TOrlConfig* config) = 0;
  virtual void GetCachedQueryTexts(QStringList& list) = 0;
  virtual quint8 GetCapabilities() = 0;
  virtual qint32 GetSizeLimit(quint8 kind) = 0;
  virtual qint32 GetMaxBlobSize() = 0;
  virtual bool GetDriverFlag() = 0;
  virtual void SetDriverFlag(bool value) = 0;
  virtual bool GetNotifyEnabled() = 0;
  virtual void SetNotifyEnabled(bool value) = 0;
  virtual bool GetConnectEventEnabled() = 0;
  virtual void SetConnectEventEnabled(bool value) = 0;
  virtual QString GetLoginUser() = 0;
  virtual void SetLoginUser(const QString& user) = 0;
  virtual QString GetLoginPassword() = 0;
  virtual void SetLoginPassword(const QString& password) = 0;
  virtual void SetKeepTimeStamps(bool value) = 0;
  virtual bool GetKeepTimeStamps() = 0;
  virtual void SetOnTableChange(TDbsTableChangeEvent handler) = 0;
  virtual TDbsTableChangeEvent GetOnTableChange() = 0;
  virtual void SetOnFilterRecord(TDbsFilterRecordEvent handler) = 0;
  virtual TDbsFilterRecordEvent GetOnFilterRecord() = 0;
  virtual void SetOnConnect(TDbsConnectEvent handler) = 0;
  virtual TDbsConnectEvent GetOnConnect() = 0;

  // ---- Tables and columns ----
  virtual void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                           QStringList* script) = 0;
  virtual void CreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                             QStringList* script, const QString& prefix, double version) = 0;
  virtual bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                            quint8& caseFlag, bool unicode) = 0;
  virtual bool GetIndexFields(const QString& table, QStringList& list) = 0;

  // ---- Database types ----
  virtual void GetDatabaseTypes(QStringList& names, QStringList& captions, bool localOnly) = 0;
  virtual bool IsDatabaseTypeAvailable(const QString& typeName) = 0;
  virtual bool IsConfiguredTypeAvailable() = 0;
  virtual QString GetDatabaseTypeError(const QString& typeName) = 0;
  virtual QString GetConfiguredTypeError() = 0;
  virtual void Login(const QString& user, const QString& password) = 0;
  virtual bool CanCreateTables() = 0;
  virtual void ShowConfigDialog() = 0;
  virtual std::unique_ptr<IConfigureDialog> CreateConfigDialog() = 0;
  virtual void RequestLogin() = 0;

  // ---- Transactions ----
  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual qint32 GetTransactionLevel() = 0;

  // ---- Writing rows ----
  virtual void InsertRecord(const QString& table, TOrlRecord& record, QStringList* messages,
                            const QString& prefix) = 0;
  virtual void InsertRecords(const QString& table, TOrlRecords& records, QStringList* messages,
                             const QString& prefix) = 0;
  virtual void UpdateRecord(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                            TOrlRecord& record, QStringList* messages) = 0;
  virtual void UpdateRecordLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                TOrlRecord& record, QStringList* messages) = 0;
  virtual void DeleteRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues) = 0;
  // The values are cut to their columns keeping their ends, and the cut values stay in the list.
  virtual void DeleteRecordsLike(const QString& table, const QStringList& keyNames, QStringList& keyValues) = 0;
  virtual void DeleteAllRecords(const QString& table) = 0;

  // ---- Reading rows ----
  virtual bool RecordExists(const QString& table, const QStringList& keyNames, const QStringList& keyValues) = 0;
  virtual qint32 QueryRecordCount(DbQuery* query) = 0;
  virtual qint32 CountTableRecords(const QString& table) = 0;
  virtual bool ReadRecord(TOrlRecord& record, const QString& table, const QStringList& keyNames,
                          const QStringList& keyValues) = 0;
  virtual void ReadRecords(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                           const QStringList& keyValues) = 0;
  virtual void ReadAllRecords(TOrlRecords& records, const QString& table) = 0;
  virtual void ReadRecordsLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                               const QStringList& keyValues, qint32 rowLimit) = 0;
  virtual void ReadRecordsUpper(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                const QStringList& keyValues, bool upper) = 0;
  virtual void ReadRecordsUpperLike(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                                    const QStringList& keyValues, bool upper) = 0;

  // ---- BLOBs ----
  virtual bool ReadBlobToFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                              const QString& fieldName, const QString& fileName, qint32 unused) = 0;
  virtual bool ReadBlobToStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                const QString& fieldName, QIODevice& stream, qint32 unused) = 0;
  virtual void WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                 const QString& fieldName, const QString& fileName, QStringList* messages) = 0;
  virtual void WriteBlobFromStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                   const QString& fieldName, QIODevice& stream, QStringList* messages,
                                   const QString& prefix) = 0;
  // The BLOB field of many rows, each as WriteBlobFromStream without messages would write it, in
  // one go where the driver can.
  virtual void WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                          const std::vector<TBlobWrite>& blobs, const QString& prefix) = 0;
  // InsertRecords of rows that come with the bytes of their BLOB fields: blobs holds, row after
  // row, one value per field of blobFields (none: the field stays empty). The values are written
  // as WriteBlobs would write them by the rows' keys (keyNames), with the rows where the driver can.
  virtual void InsertRecordsWithBlobs(const QString& table, TOrlRecords& records, const QStringList& keyNames,
                                      const QStringList& blobFields, const std::vector<QByteArray>& blobs,
                                      QStringList* messages, const QString& prefix) = 0;

  // ---- Queries ----
  virtual DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                     qint32 rowLimit) = 0;
  virtual DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) = 0;
  virtual DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                      const QStringList& lowerValues, const QStringList& upperValues,
                                      const QStringList& orderNames, qint32 rowLimit) = 0;
  virtual DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                 const QStringList& orderNames) = 0;
  // The rows of CreateAbfrageRange, streamed where the driver can: the server hands them out as
  // they are read instead of building the whole result before the first. Such a query only moves
  // forward and reads every column with its row (BLOBs too); it suits a reader that reads each
  // row once, in order, and changes nothing meanwhile. Drivers that cannot stream run the range
  // query as it is.
  virtual DbQuery* CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                            const QStringList& lowerValues, const QStringList& upperValues,
                                            const QStringList& orderNames, qint32 rowLimit) {
    return CreateAbfrageRange(table, keyNames, lowerValues, upperValues, orderNames, rowLimit);
  }
  // Every row of the table in the order the database keeps them (mostly the order they were
  // inserted in), streamed as CreateAbfrageRangeStream. keyOrder gets how the database orders each
  // key field, so that the reader can see whether the rows came in key order. nullptr where the
  // driver cannot, or cannot say for sure how it orders a key field.
  virtual DbQuery* CreateAbfrageTableOrderStream(const QString& /*table*/, const QStringList& /*keyNames*/,
                                                 std::vector<DbKeyOrder>& /*keyOrder*/) {
    return nullptr;
  }
  virtual DbQuery* CreateAbfrageSql(const TSqlSelect& select, const TRowFilter& rowFilter) = 0;
  virtual DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                          const QStringList& paramValues) = 0;
  virtual void QueryNext(DbQuery* query) = 0;
  virtual bool QueryEof(DbQuery* query) = 0;
  virtual void FreeQuery(DbQuery* query) = 0;
  virtual void QueryReadRecord(DbQuery* query, TOrlRecord& record) = 0;

  // ---- Connection (continued), tables, properties ----
  virtual void SetActiveEx(bool active, bool silent, bool useStoredLogin) = 0;
  virtual bool FieldExists(const QString& table, const QString& field) = 0;
  virtual bool TableExists(const QString& table) = 0;
  virtual TVQPersistStringType GetPersistStringType() = 0;
  virtual bool IsSameDatabase(IOrlDbsNat* other) = 0;
  virtual void FireOnConnect() = 0;
  virtual TOrlDbsDataBase* GetDriver() = 0;
  virtual bool ValueFitsField(const QString& value, const QString& table, const QString& field) = 0;
  virtual bool FitValueToField(const QString& value, const QString& table, const QString& field, bool keepStart,
                               QString& result) = 0;

  // ---- Names and values in SQL ----
  virtual QString GetSqlFieldName(const QString& name) = 0;
  virtual QString GetSqlTableName(const QString& name) = 0;
  virtual QString GetSqlAliasName(const QString& name) = 0;
  virtual QString EscapeLikePattern(const QString& value) = 0;
  virtual QString EncodeValue(const QString& value) = 0;
  virtual QString GetLikeEscapeClause(const QString& op) = 0;
  virtual void GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) = 0;
  virtual void GetFieldValueByIndex(DbQuery* query, int index, QString& text) = 0;

  virtual void FireTableChange(quint8 kind, const QString& table, const TOrlRecord* record,
                               const QStringList* keyNames, const QStringList* keyValues) = 0;
  virtual bool ReplaceTable(const QString& table, const QString& prefix) = 0;
  virtual void DropTable(const QString& table, const QString& prefix) = 0;
};
