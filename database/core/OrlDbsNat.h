#pragma once
// The database facade: IOrlDbsNat over one driver. It chooses and makes the driver of the
// configured database type, keeps the login, nests transactions (only the outermost reaches the
// driver), stamps T_STAMP, cuts values to their columns with a message, fires table-change events
// around every write, lets a row filter leave rows out while reading, and checks BLOB sizes.
//
// Every connect works on a fresh driver of the configured type, which inherits the driver flag;
// a disconnect commits what is open and keeps the driver.

#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsIntf.h"

#include <functional>
#include <memory>

class TSqlSelect;

// Shortens the text by whole characters, at its end (keepStart) or at its start, until its UTF-8
// form has at most `bytes` bytes; a surrogate pair is never split.
QString ShortenToUtf8Length(const QString& text, qint32 bytes, bool keepStart);

class TOrlDbsNat : public IOrlDbsNat {
 public:
  TOrlDbsNat();
  ~TOrlDbsNat() override;
  TOrlDbsNat(const TOrlDbsNat&) = delete;
  TOrlDbsNat& operator=(const TOrlDbsNat&) = delete;

  bool GetActive() override;
  void SetActive(bool active) override;
  void NotifyDriver(qint32 value) override;
  void NotifyDriver2(qint32 value) override;
  // Disconnects and frees the driver, then makes one of the type; without a driver for the type
  // the facade has none.
  void SetDatabaseType(const QString& typeName) override;
  QString GetDatabaseType() override;
  // Raises Exception "!!TOrlDbs wurde kein Konfigurationsobjekt zugewiesen" without one.
  TOrlConfig* GetConfig() override;
  void SetConfig(TOrlConfig* config) override;
  void GetCachedQueryTexts(QStringList& list) override;
  quint8 GetCapabilities() override;
  qint32 GetSizeLimit(quint8 kind) override;
  qint32 GetMaxBlobSize() override;
  bool GetDriverFlag() override;
  void SetDriverFlag(bool value) override;
  bool GetNotifyEnabled() override { return notifyEnabled_; }
  void SetNotifyEnabled(bool value) override { notifyEnabled_ = value; }
  bool GetConnectEventEnabled() override { return connectEventEnabled_; }
  void SetConnectEventEnabled(bool value) override { connectEventEnabled_ = value; }
  QString GetLoginUser() override { return loginUser_; }
  void SetLoginUser(const QString& user) override { loginUser_ = user; }
  QString GetLoginPassword() override { return loginPassword_; }
  void SetLoginPassword(const QString& password) override { loginPassword_ = password; }
  void SetKeepTimeStamps(bool value) override { keepTimeStamps_ = value; }
  bool GetKeepTimeStamps() override { return keepTimeStamps_; }
  void SetOnTableChange(TDbsTableChangeEvent handler) override { onTableChange_ = std::move(handler); }
  TDbsTableChangeEvent GetOnTableChange() override { return onTableChange_; }
  void SetOnFilterRecord(TDbsFilterRecordEvent handler) override { onFilterRecord_ = std::move(handler); }
  TDbsFilterRecordEvent GetOnFilterRecord() override { return onFilterRecord_; }
  void SetOnConnect(TDbsConnectEvent handler) override { onConnect_ = std::move(handler); }
  TDbsConnectEvent GetOnConnect() override { return onConnect_; }

  void CreateTable(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly,
                   QStringList* script) override;
  void CreateTableEx(const TOrlDataBaseTable& table, QStringList* messages, bool scriptOnly, QStringList* script,
                     const QString& prefix, double version) override;
  bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length, quint8& caseFlag,
                    bool unicode) override;
  bool GetIndexFields(const QString& table, QStringList& list) override;

  // "H2Database" when the configuration is in authoring mode or localOnly is false; the server
  // types too unless localOnly.
  void GetDatabaseTypes(QStringList& names, QStringList& captions, bool localOnly) override;
  bool IsDatabaseTypeAvailable(const QString& typeName) override;
  bool IsConfiguredTypeAvailable() override;
  // The type's translated error text; "!!Unbekannter Datenbanktyp:" and the name for a type the
  // factory does not know.
  QString GetDatabaseTypeError(const QString& typeName) override;
  QString GetConfiguredTypeError() override;
  // Disconnects, takes the login and connects silently with it.
  void Login(const QString& user, const QString& password) override;
  bool CanCreateTables() override;
  void ShowConfigDialog() override;
  std::unique_ptr<IConfigureDialog> CreateConfigDialog() override;
  // The next interactive connect shows the driver's login dialog.
  void RequestLogin() override { loginRequired_ = true; }

  // Only the outermost level reaches the driver; a commit or rollback goes down one level even
  // when the driver fails, and does nothing at level 0.
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  qint32 GetTransactionLevel() override { return transactionLevel_; }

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

  bool ReadBlobToFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                      const QString& fieldName, const QString& fileName, qint32 unused) override;
  bool ReadBlobToStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                        const QString& fieldName, QIODevice& stream, qint32 unused) override;
  // A file that is missing, empty or larger than the driver's limit stores an empty BLOB and,
  // with a message list, tells why.
  void WriteBlobFromFile(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QString& fieldName, const QString& fileName, QStringList* messages) override;
  void WriteBlobFromStream(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                           const QString& fieldName, QIODevice& stream, QStringList* messages,
                           const QString& prefix) override;
  void WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                  const std::vector<TBlobWrite>& blobs, const QString& prefix) override;

  // Name and value counts that differ raise before anything reaches the driver; the values are
  // cut to their columns.
  DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             qint32 rowLimit) override;
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override;
  DbQuery* CreateAbfrageRange(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                              const QStringList& upperValues, const QStringList& orderNames,
                              qint32 rowLimit) override;
  DbQuery* CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames, const QStringList& lowerValues,
                                    const QStringList& upperValues, const QStringList& orderNames,
                                    qint32 rowLimit) override;
  DbQuery* CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                         std::vector<DbKeyOrder>& keyOrder) override;
  DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QStringList& orderNames) override;
  DbQuery* CreateAbfrageSql(const TSqlSelect& select, const TRowFilter& rowFilter) override;
  DbQuery* CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                  const QStringList& paramValues) override;
  // Both ask the row filter for the row they arrive at and step over a row it leaves out.
  void QueryNext(DbQuery* query) override;
  bool QueryEof(DbQuery* query) override;
  void FreeQuery(DbQuery* query) override;
  void QueryReadRecord(DbQuery* query, TOrlRecord& record) override;

  void SetActiveEx(bool active, bool silent, bool useStoredLogin) override;
  bool FieldExists(const QString& table, const QString& field) override;
  bool TableExists(const QString& table) override;
  TVQPersistStringType GetPersistStringType() override;
  bool IsSameDatabase(IOrlDbsNat* other) override;
  void FireOnConnect() override;
  // The driver, made from the configured type when there is none; raises Exception
  // "!!TOrlDbs hat noch keine gültige Datenbank" when the type has no driver.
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

  // ---- Cutting values to their columns ----
  // Cuts the value to the column's width, keeping its start or its end; the columns of text
  // types (String, Memo, Boolean) with a length are cut, for an 8-bit table of a UTF-8 driver
  // to the column's bytes. True when nothing was cut.
  bool FitValue(QString& value, const QString& table, const QString& field, bool keepStart);
  // FitValue keeping the start; a cut adds a message to the list, when one is given.
  bool FitFieldValue(const QString& table, const QString& field, QString& value, QStringList* messages);
  void FitRecord(const QString& table, TOrlRecord& record, QStringList* messages);
  // The rows announced, stamped and fitted as InsertRecords does, then handed to insert; each
  // column's kind and width is looked up once per block, and a value no longer than its column
  // is left without a look-up. The caller's rows come back unstamped and uncut.
  void InsertRecordsAs(const QString& table, TOrlRecords& records, QStringList* messages, const QString& prefix,
                       const std::function<void(const TOrlRecords&)>& insert);
  // The values of the names given; a value without a name is left as it is.
  void FitKeyValues(const QString& table, const QStringList& keyNames, QStringList& keyValues,
                    QStringList* messages);

 private:
  void EndTransaction(void (TOrlDbsDataBase::*end)());
  bool FitValueTo(QString& value, const QString& table, const QString& field, bool keepStart, qint32& length);
  void DoTableChange(quint8 kind, const QString& table, const TOrlRecord* record, const QStringList* keyNames,
                     const QStringList* keyValues);
  void CreateDriverFromConfig();
  // T_STAMP of the record, where the description's table has one and time stamps are not kept.
  void StampRecord(const QString& table, TOrlRecord& record);
  // The width up to which a value of the field needs no cutting: -1 any width, 0 none (every
  // value takes FitFieldValue's way).
  qint32 FitWidth(const QString& table, const QString& field);
  void WriteUpdate(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                   TOrlRecord& record, QStringList* messages, quint8 mode);
  void CheckKeyCounts(const QStringList& keyNames, const QStringList& keyValues, const QString& prefix);
  void ReadWithCondition(TOrlRecords& records, const QString& table, const QStringList& keyNames,
                         const QStringList& keyValues, bool upper, const QString& op);
  void BuildKeyCondition(TSqlSelect& select, const QString& table, const QStringList& keyNames,
                         const QStringList& keyValues, bool upper, const QString& op);
  // The reading loop: every row the filter keeps, at most rowLimit (0: all); frees the query.
  void ReadQueryRecords(TOrlRecords& records, const QString& table, DbQuery* query, qint32 rowLimit);

  std::unique_ptr<TOrlDbsDataBase> driver_;
  QString databaseType_;
  TOrlConfig* config_ = nullptr;
  TDbsConnectEvent onConnect_;
  TDbsTableChangeEvent onTableChange_;
  bool notifyEnabled_ = true;
  bool connectEventEnabled_ = true;
  bool loginRequired_ = true;
  TDbsFilterRecordEvent onFilterRecord_;
  bool keepTimeStamps_ = false;
  qint32 transactionLevel_ = 0;
  QString loginUser_;
  QString loginPassword_;
};
