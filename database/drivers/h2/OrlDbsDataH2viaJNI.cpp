#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlStatement.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/Classes.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/MonotonicClock.h"
#include "platform/RecordLockFile.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QFileInfo>
#include <QMap>
#include <QIODevice>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

const QString kDataName = QString::fromUtf16(kH2DataDatabase);
const QString kLocalName = QString::fromUtf16(kH2LocalDatabase);
const QString kUser = QString::fromUtf16(kH2User);
const QString kFixedPassword = QString::fromUtf16(kH2FixedPassword);
// H2's code for a database file that another process holds.
constexpr int kDatabaseInUse = 90020;

quint32 nowTick() { return quint32(Context().Clock().nowMs()); }

QString joinPath(const QString& folder, const QString& name) {
  QString path = QDir::fromNativeSeparators(folder);
  if (!path.endsWith(u'/')) path += u'/';
  return path + name;
}

}  // namespace

// ---- URL and linking --------------------------------------------------------------------------

QString BuildH2Url(const QString& prefix, const QString& options, const QString& filePassword,
                   const QString& databasePath, int port, const QString& server) {
  QString url = server.isEmpty() ? prefix : prefix.arg(server).arg(port);
  url += QDir::fromNativeSeparators(databasePath);
  if (!filePassword.isEmpty()) url += QStringLiteral(";CIPHER=AES");
  // H2 2.x refuses the 1.x settings LOG, PAGE_STORE and MULTI_THREADED; these it still knows.
  return url + options + QStringLiteral(";MAX_LENGTH_INPLACE_LOB=131072") + QStringLiteral(";PAGE_SIZE=8192");
}

QString BuildH2Password(const QString& filePassword) {
  return filePassword.isEmpty() ? kFixedPassword : H2EngineFilePassword(filePassword) + u' ' + kFixedPassword;
}

void ConnectH2(std::unique_ptr<TJDBCConnection>& connection, const QString& prefix, const QString& options,
               const QString& filePassword, const QString& user, const QString& databasePath, int port,
               const QString& server) {
  connection = std::make_unique<TJDBCConnection>();
  connection->SetUrl(BuildH2Url(prefix, options, filePassword, databasePath, port, server));
  connection->SetUser(user);
  connection->SetPassword(BuildH2Password(filePassword));
  connection->Connect(true);
}

QString BuildLinkedTableSql(const QString& prefix, const QString& options, const QString& localName,
                            const QString& remoteName, const QString& user, const QString& password,
                            const QString& databasePath, int port, const QString& server) {
  QString path = QDir::fromNativeSeparators(databasePath);
  path.replace(u'\'', QStringLiteral("''"));
  const QString url = (server.isEmpty() ? prefix : prefix.arg(server).arg(port)) + path + options;
  return QStringLiteral("CREATE LOCAL TEMPORARY LINKED TABLE %1('org.h2.Driver', '%2', '%3', '%4', '%5') --hide--")
      .arg(localName, url, user, password, remoteName);
}

void CreateLinkedTable(TJDBCConnection& connection, const QString& prefix, const QString& options,
                       const QString& localName, const QString& remoteName, const QString& user,
                       const QString& password, const QString& databasePath, int port, const QString& server) {
  connection.ExecuteSQL(
      BuildLinkedTableSql(prefix, options, localName, remoteName, user, password, databasePath, port, server));
}

bool H2DatabaseExists(const QString& folder, const QString& database) {
  return WideFileExists(joinPath(folder, database + QStringLiteral(".mv.db")));
}

QString H2MakingMarkFile(const QString& folder, const QString& database) {
  return joinPath(folder, database + QStringLiteral(".mv.db.making"));
}

QString H2LegacyDatabaseFile(const QString& folder, const QString& database) {
  for (const char* ending : {".h2.db", ".data.db"}) {
    const QString file = joinPath(folder, database + QString::fromLatin1(ending));
    if (WideFileExists(file)) return file;
  }
  return {};
}

// ---- The query object -------------------------------------------------------------------------

// A prepared statement and its result, or -- once the connection had to close -- the rows that
// were left, copied into memory.
class TJDBCSimpleAbfrageObj final : public DbQuery {
 public:
  explicit TJDBCSimpleAbfrageObj(TOrlDbsDataBaseH2& owner) : owner_(owner) {}
  ~TJDBCSimpleAbfrageObj() override { owner_.UnregisterQuery(this); }

  bool IsOffline() const { return Statement == nullptr; }
  void ExecuteQuery() {
    ResultSet.reset();
    ResultSet = Streamed ? Statement->ExecuteLazyQuery(owner_.GetConnection()) : Statement->ExecuteQuery();
    if (RowBlocksEnabled()) ResultSet->UseRowBlocks();
    // A streamed result cannot go back to a row for a BLOB left out of its block.
    if (Streamed) ResultSet->ReadBlobsInBlocks();
  }
  void CloseResult() {
    ResultSet.reset();
    Records.reset();
  }
  void MakeOffline() {
    if (IsOffline()) return;
    RecordIndex = 0;
    Records = std::make_unique<TOrlRecords>();
    if (ResultSet && WholeTable) {
      // The rest of a whole table would be held in memory: the reader reads it again in ranges.
      CutShort = true;
      RecordCountCopy = 0;
      FieldNames = ResultSet->GetFieldNames();
    } else if (ResultSet) {
      while (!ResultSet->IsEof()) {
        auto record = std::make_unique<TOrlRecord>();
        ReadRow(*record);
        Records->Add(std::move(record));
        ResultSet->Next();
      }
      // A streamed result cannot count backwards; what is left is what it holds now.
      RecordCountCopy = Streamed ? int(Records->Count()) : ResultSet->GetRecordCount();
      FieldNames.clear();
      const int count = ResultSet->GetFieldCount();
      for (int i = 0; i < count; ++i) FieldNames << ResultSet->GetFieldName(i);
    }
    ResultSet.reset();
    Statement.reset();
  }
  void ReadRow(TOrlRecord& record) {
    const QStringList& names = ResultSet->GetFieldNames();
    const bool refill = record.HoldsReadFields(
        int(names.size()), [&](const QString& name, int i) { return name == NormalizeFieldName(names.at(i)); });
    if (!refill) record.Clear();
    for (int i = 0; i < names.size(); ++i) {
      const QString value = ResultSet->GetFieldType(i) == ftBlob ? QStringLiteral("(BLOB)")
                                                                 : owner_.DecodeValue(ResultSet->GetString(i));
      if (refill)
        record.GetField(i)->SetValue(value);
      else
        record.SetValue(names.at(i), value);
    }
    record.SetModified(false);
  }
  void ReadRecord(TOrlRecord& record) {
    if (!IsOffline()) return ReadRow(record);
    if (RecordIndex < Records->Count()) record.Assign(*Records->GetRecord(RecordIndex));
  }
  QString GetValue(int index) {
    if (!IsOffline()) return ResultSet->GetString(index);
    if (RecordIndex >= Records->Count() || index < 0 || index >= Records->GetRecord(RecordIndex)->FieldCount()) return {};
    return Records->GetRecord(RecordIndex)->GetField(index)->Value();
  }
  QString GetValueByName(const QString& name) {
    if (!IsOffline()) return ResultSet->GetStringByName(name);
    if (RecordIndex >= Records->Count()) return {};
    return Records->GetRecord(RecordIndex)->FieldByName(name, true)->Value();
  }

  // DbQuery
  bool isActive() const override { return true; }
  int fieldCount() const override { return IsOffline() ? int(FieldNames.size()) : ResultSet->GetFieldCount(); }
  int fieldIndex(const QString& name) const override {
    const QStringList names = IsOffline() ? FieldNames : ResultSet->GetFieldNames();
    for (int i = 0; i < names.size(); ++i)
      if (QString::compare(names.at(i), name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QString fieldName(int index) const override {
    return IsOffline() ? FieldNames.value(index) : ResultSet->GetFieldName(index);
  }
  bool isNull(int) const override { return false; }
  QByteArray fieldBytes(int index) const override { return const_cast<TJDBCSimpleAbfrageObj*>(this)->GetValue(index).toUtf8(); }
  QVariant fieldValue(int index) const override { return const_cast<TJDBCSimpleAbfrageObj*>(this)->GetValue(index); }
  bool eof() const override { return IsOffline() ? RecordIndex >= Records->Count() : ResultSet->IsEof(); }
  void next() override {
    if (IsOffline())
      ++RecordIndex;
    else
      ResultSet->Next();
  }
  int recordCount() const override { return IsOffline() ? RecordCountCopy : ResultSet->GetRecordCount(); }
  QString tableName() const override { return TableName; }
  bool valueView(int index, DbValueView& value) const override {
    // The values of a row block in place; the rows before the first block go as records.
    if (IsOffline() || owner_.PersistStringType() == pstUTF8String) return false;
    TRowBlockTag tag = rbSkipped;
    const char* data = nullptr;
    qint32 count = 0;
    if (!ResultSet->BlockValue(index, tag, data, count)) return false;
    value = DbValueView{};
    switch (tag) {
      case rbNull: value.kind = DbValueView::Null; break;
      case rbInt:
        value.kind = DbValueView::Int;
        value.number = count;
        break;
      case rbText:
      case rbLatin1:
        // What ReadRow makes of it: a BLOB column reads as a marker, a lone blank as empty where
        // the driver stores empty texts so.
        if (ResultSet->GetFieldType(index) == ftBlob) break;
        value.kind = tag == rbLatin1 ? DbValueView::Latin1 : DbValueView::Utf16;
        value.data = data;
        value.count = count;
        if (owner_.BlankForEmpty && count == 1) {
          char16_t unit = 0;
          if (tag == rbLatin1)
            unit = char16_t(quint8(*data));
          else
            std::memcpy(&unit, data, sizeof unit);
          if (unit == u' ') value.count = 0;
        }
        break;
      case rbBytes:
        value.kind = DbValueView::Bytes;
        value.data = data;
        value.count = count;
        break;
      default: break;
    }
    return true;
  }
  bool cutShort() const override { return CutShort; }
  void readBlobsWithRows() override {
    if (!IsOffline()) ResultSet->ReadBlobsInBlocks();
  }

  std::unique_ptr<TJDBCPreparedStatement> Statement;
  QString TableName;
  // From CreateAbfrageRangeStream: forward only, never cached.
  bool Streamed = false;
  // From CreateAbfrageTableOrderStream: the whole table streamed; cut short when the connection
  // closes.
  bool WholeTable = false;
  bool CutShort = false;
  std::unique_ptr<TJDBCResultSet> ResultSet;
  std::unique_ptr<TOrlRecords> Records;
  int RecordIndex = 0;
  QStringList FieldNames;
  int RecordCountCopy = 0;

 private:
  TOrlDbsDataBaseH2& owner_;
};

// ---- Poll object ------------------------------------------------------------------------------

TH2SerializedPollObject::TH2SerializedPollObject(TOrlDbsDataBaseH2& owner) : timer_(std::make_unique<QTimer>()) {
  lastActivity_ = nowTick();
  timer_->setInterval(kH2PollIntervalMs);
  QObject::connect(timer_.get(), &QTimer::timeout, [&owner] {
    // A poll never lets an error out of the event loop: the next statement reopens anyway.
    try {
      owner.PollTimer();
    } catch (...) {
    }
  });
  timer_->start();
}

TH2SerializedPollObject::~TH2SerializedPollObject() = default;

// ---- Settings -----------------------------------------------------------------------------------

namespace {

// Below the driver's section.
constexpr char16_t kServerModeKey[] = u"\\ServerMode";
constexpr char16_t kServerKey[] = u"\\Server";
constexpr char16_t kPortKey[] = u"\\Port";
constexpr char16_t kServerPathKey[] = u"\\ServerPath";
constexpr char16_t kDataFolderKey[] = u"\\Verzeichnis\\Data";
constexpr char16_t kLocalFolderKey[] = u"\\Verzeichnis\\Local";
constexpr char16_t kPasswordKey[] = u"\\Password";
constexpr char16_t kMaxTransactionRowsKey[] = u"\\MaxTransactionRows";
constexpr char16_t kTrustStoreKey[] = u"\\TrustStore";
constexpr char16_t kTrustStorePasswordKey[] = u"\\TrustStorePassword";

QString settingKey(const QString& key, const char16_t* name) { return key + QString::fromUtf16(name); }

}  // namespace

TH2Settings TH2Settings::Read(TOrlConfig& config, const QString& key, TH2LocalFolderDefault localDefault) {
  const QString defaultFolder = QStringLiteral("Data");
  TH2Settings settings;
  settings.ServerMode = config.ReadBool(settingKey(key, kServerModeKey), false);
  settings.Server = config.ReadString(settingKey(key, kServerKey), QString());
  settings.Port = config.ReadInteger(settingKey(key, kPortKey), kH2DefaultPort);
  settings.ServerPath = config.ReadString(settingKey(key, kServerPathKey), QString());
  settings.ServerPathAsFolder = config.ReadPath(settingKey(key, kServerPathKey), defaultFolder);
  settings.DataFolderSet = !config.ReadPath(settingKey(key, kDataFolderKey), QString()).isEmpty();
  settings.DataFolder = config.ReadPath(settingKey(key, kDataFolderKey), defaultFolder);
  settings.LocalFolder = config.ReadPath(settingKey(key, kLocalFolderKey),
                                         localDefault == TH2LocalFolderDefault::DataFolder ? settings.DataFolder
                                                                                           : defaultFolder);
  settings.Password = config.ReadDatabasePassword(settingKey(key, kPasswordKey));
  settings.MaxTransactionRows = config.ReadInteger(settingKey(key, kMaxTransactionRowsKey), kH2DefaultMaxTransactionRows);
  settings.TrustStore = config.ReadPath(settingKey(key, kTrustStoreKey), QString());
  settings.TrustStorePassword = config.ReadString(settingKey(key, kTrustStorePasswordKey), QString());
  return settings;
}

void TH2Settings::Write(TOrlConfig& config, const QString& key, unsigned parts) const {
  if (parts & Connection) {
    config.WriteBool(settingKey(key, kServerModeKey), ServerMode);
    config.WriteString(settingKey(key, kServerKey), Server);
    config.WriteInteger(settingKey(key, kPortKey), Port);
    config.WriteString(settingKey(key, kServerPathKey), ServerPath);
  }
  if (parts & Local) config.WritePath(settingKey(key, kLocalFolderKey), LocalFolder);
  if (parts & Data) config.WritePath(settingKey(key, kDataFolderKey), DataFolder);
  if (parts & FilePassword) {
    if (Password.isEmpty())
      config.DeleteKey(settingKey(key, kPasswordKey));
    else
      config.WriteDatabasePassword(settingKey(key, kPasswordKey), Password, 1);
  }
  if (parts & TransactionRows) config.WriteInteger(settingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
}

// ---- The driver: settings, connecting, opening ------------------------------------------------

TOrlDbsDataBaseH2::TOrlDbsDataBaseH2() { SetPersistStringType(pstWideString); }

TOrlDbsDataBaseH2::~TOrlDbsDataBaseH2() {
  QueryCache().Clear();
  for (TJDBCSimpleAbfrageObj* query : std::vector<TJDBCSimpleAbfrageObj*>(openQueries_)) query->MakeOffline();
  pollObject_.reset();
  try {
    CloseConnection();
  } catch (...) {
  }
}

void TOrlDbsDataBaseH2::ReloadConfig() { LoadConfig(); }

void TOrlDbsDataBaseH2::LoadConfig() { SetMaxTransactionRows(TH2Settings::Read(*GetConfig(), GetConfigKey()).MaxTransactionRows); }

void TOrlDbsDataBaseH2::BeforeConnect() {}

void TOrlDbsDataBaseH2::SaveConfig() {
  TH2Settings settings;
  settings.MaxTransactionRows = MaxTransactionRows();
  settings.Write(*GetConfig(), GetConfigKey(), TH2Settings::TransactionRows);
}

QString TOrlDbsDataBaseH2::GetUrlPrefix() const {
  return serverMode_ ? QStringLiteral("jdbc:h2:ssl://%1:%2/split:") : QStringLiteral("jdbc:h2:split:");
}

QString TOrlDbsDataBaseH2::GetUrlOptions(bool write) const {
  if (serverMode_) return {};
  // The files are closed at the end of every writing transaction, so that other programs get
  // them: the engine's compaction at closing would then cost a second and more after a large
  // write, every time. Nor would it keep a file from growing: each closing leaves pages behind
  // that the engine keeps for its retention time, whatever the compaction time (some 25 KB per
  // edit of a note, bench/H2CompactionBench.cpp). The user tables' file, written in many small
  // transactions, is compacted at disconnecting when that pays.
  if (write) return closeCompactMs_ < 0 ? QString() : QStringLiteral(";MAX_COMPACT_TIME=%1").arg(closeCompactMs_);
  return QStringLiteral(";ACCESS_MODE_DATA=r");
}

QString TOrlDbsDataBaseH2::GetLocalFolder() const {
  if (!serverMode_ && localLock_) return localLock_->GetActiveFolder();
  return localFolder_;
}

bool TOrlDbsDataBaseH2::IsConnected() { return connected_; }

void TOrlDbsDataBaseH2::CheckNoLegacyFiles(const QString& folder, const QString& database) const {
  if (H2DatabaseExists(folder, database)) return;
  // The message names the file the user finds in the folder, not the database behind it.
  const QString file = H2LegacyDatabaseFile(folder, database);
  if (!file.isEmpty())
    throw VQException(TranslateWide(QStringLiteral(
                          "!!Die Datenbank wurde mit einer älteren H2-Version erstellt und kann nicht geöffnet werden:")) +
                      u' ' + file);
}

void TOrlDbsDataBaseH2::SetConnected(bool active, QString&, QString&, bool, bool, bool) {
  if (connected_ == active) return;
  QueryCache().Clear();
  transactionLevel_ = 0;
  wantWriteData_ = wantWriteLocal_ = dataOpenForWrite_ = localOpenForWrite_ = false;
  if (active) {
    TOrlConfig* config = GetConfig();
    const TH2Settings settings = TH2Settings::Read(*config, GetConfigKey());
    serverMode_ = settings.ServerMode;
    server_ = settings.Server;
    port_ = settings.Port;
    serverPath_ = settings.ServerPath;
    filePassword_ = settings.Password;
    ReloadConfig();
    if (serverMode_) {
      dataReadOnly_ = localReadOnly_ = false;
      UseTrustStore(settings);
      Open(true, true);
      RecoverInterruptedReplacements();
    } else {
      dataFolder_ = settings.DataFolder;
      WideForceDirectories(dataFolder_);
      dataReadOnly_ = !IsDatabaseWritable(dataFolder_, kDataName);
      localFolder_ = config->GetH2LocalDir(settings.LocalFolder);
      WideForceDirectories(localFolder_);
      localReadOnly_ = !IsDatabaseWritable(localFolder_, kLocalName);
      CheckNoLegacyFiles(dataFolder_, kDataName);
      CheckNoLegacyFiles(localFolder_, kLocalName);
      pollObject_ = std::make_unique<TH2SerializedPollObject>(*this);
      dataLock_ = std::make_unique<TH2LockObject>();
      dataLock_->SetDatabase(dataFolder_, kDataName);
      localLock_ = std::make_unique<TH2LockObject>();
      localLock_->SetAllowTempCopy(true);
      localLock_->SetDatabase(localFolder_, kLocalName);
      try {
        CreateDatabaseIfNotExists();
        EnsureOpenWithRetry();
        RecoverInterruptedReplacements();
      } catch (...) {
        pollObject_.reset();
        dataLock_.reset();
        localLock_.reset();
        throw;
      }
    }
    connected_ = true;
  } else {
    try {
      if (localLock_ && !localReadOnly_) localLock_->Cleanup();
    } catch (...) {
    }
    MakeQueriesOffline();
    CompactLocalWhenItPays();
    pollObject_.reset();
    dataLock_.reset();
    localLock_.reset();
    try {
      CloseConnection();
    } catch (...) {
    }
    connected_ = false;
  }
}

void TOrlDbsDataBaseH2::UseTrustStore(const TH2Settings& settings) {
  // The server's certificate is checked against the trust store the settings name; without one
  // the runtime's own trust store holds (a server certificate signed by a known authority).
  if (settings.TrustStore.isEmpty()) return;
  EnsureJavaVM();
  // The runtime reads these once, at its first SSL connection.
  SetJavaSystemProperty(QStringLiteral("javax.net.ssl.trustStore"), settings.TrustStore);
  SetJavaSystemProperty(QStringLiteral("javax.net.ssl.trustStorePassword"), settings.TrustStorePassword);
}

bool TOrlDbsDataBaseH2::IsDatabaseWritable(const QString& folder, const QString& database) {
  if (!CanCreateInFolder(folder)) return false;
  for (const char* ending : {".mv.db", ".h2.db", ".data.db", ".index.db"}) {
    const QString path = joinPath(folder, database + QLatin1String(ending));
    if (WideFileExists(path) && IsWriteProtected(path, true)) return false;
  }
  return true;
}

void TOrlDbsDataBaseH2::CreateDatabaseIfNotExists() {
  if (serverMode_)
    throw VQException(QStringLiteral(
        "Function TOrlDbsDataBaseH2.CreateDatabaseIfNotExists are only in mode h2Serialized allowed"));
  // A database with its making mark beside it is one whose maker ended before it was whole. In a
  // folder that cannot be written nobody was making it: the mark came along with a copy.
  const auto missing = [](const QString& folder, const QString& database, bool readOnly) {
    return !H2DatabaseExists(folder, database) || (!readOnly && WideFileExists(H2MakingMarkFile(folder, database)));
  };
  const bool dataMissing = missing(dataFolder_, kDataName, dataReadOnly_);
  const bool localMissing = missing(GetLocalFolder(), kLocalName, localReadOnly_);
  if (!dataMissing && !localMissing) return;
  AcquireLocks(dataMissing, localMissing);
  QStringList marks;
  if (dataMissing) marks << MarkMaking(dataFolder_, kDataName);
  if (localMissing) marks << MarkMaking(GetLocalFolder(), kLocalName);
  ConnectWithLocksHeld(dataMissing, localMissing);
  // A missing QXLocal is made by a connection of its own: linking does not create a database.
  if (localMissing) {
    std::unique_ptr<TJDBCConnection> local = ConnectLocal(true);
    local->Disconnect();
  }
  // The engine writes a database whole when its last connection closes. The marks go after that
  // and before the write locks: a program that finds a mark while it holds the lock knows that
  // the maker is gone.
  CloseConnection();
  for (const QString& mark : marks) {
    if (mark.isEmpty()) continue;
    DeleteFileIfExists(mark);
    if (WideFileExists(mark)) throw Exception(QStringLiteral("H2 serialized: Cannot delete file: ") + mark);
  }
  CloseAll(false);
}

QString TOrlDbsDataBaseH2::MarkMaking(const QString& folder, const QString& database) {
  const QString mark = H2MakingMarkFile(folder, database);
  if (WideFileExists(mark)) {
    // Its maker ended before the database was whole: what the engine had written of it is
    // nobody's data, and it could not be opened.
    for (const char* ending : {".mv.db", ".trace.db"}) {
      const QString file = joinPath(folder, database + QLatin1String(ending));
      DeleteFileIfExists(file);
      if (WideFileExists(file)) throw Exception(QStringLiteral("H2 serialized: Cannot delete file: ") + file);
    }
    return mark;
  }
  // Another program made the database whole while this one waited for the lock.
  if (H2DatabaseExists(folder, database)) return {};
  if (!platform::RecordLockFile::createEmpty(mark))
    throw Exception(QStringLiteral("H2 serialized: Cannot create file: ") + mark);
  return mark;
}

void TOrlDbsDataBaseH2::Open(bool writeData, bool writeLocal) {
  AcquireLocks(writeData, writeLocal);
  ConnectWithLocksHeld(writeData, writeLocal);
}

void TOrlDbsDataBaseH2::AcquireLocks(bool writeData, bool writeLocal) {
  if (!serverMode_) {
    if (writeData)
      dataLock_->AcquireWrite(dataReadOnly_);
    else
      dataLock_->AcquireRead(dataReadOnly_);
    if (writeLocal)
      localLock_->AcquireWrite(localReadOnly_);
    else
      localLock_->AcquireRead(localReadOnly_);
  }
}

void TOrlDbsDataBaseH2::ConnectWithLocksHeld(bool writeData, bool writeLocal) {
  bool linking = false;
  try {
    ++openCount_;
    if (serverMode_) {
      ConnectH2(connection_, GetUrlPrefix(), GetUrlOptions(true), filePassword_, kUser,
                joinPath(serverPath_, kDataName), port_, server_);
      AttachLocalTables(serverPath_, true);
    } else {
      ConnectH2(connection_, GetUrlPrefix(), GetUrlOptions(writeData), filePassword_, kUser,
                joinPath(dataFolder_, kDataName), 0, QString());
      linking = true;
      AttachLocalTables(GetLocalFolder(), writeLocal);
      linking = false;
    }
    // A connection opened inside a transaction joins it.
    if (InTransaction()) connection_->SetAutoCommit(false);
  } catch (const EVQJNIException& e) {
    try {
      CloseConnection();
    } catch (...) {
    }
    throw VQException(TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) +
                      QStringLiteral("\r\n\r\n") + GetConnectErrorText(e, linking));
  } catch (const std::exception& e) {
    try {
      CloseConnection();
    } catch (...) {
    }
    throw VQException(TranslateWide(QStringLiteral("!!Datenbankanmeldung fehlgeschlagen")) +
                      QStringLiteral("\r\n\r\n(") + QString::fromUtf8(e.what()) + u')');
  }
  dataOpenForWrite_ = writeData;
  localOpenForWrite_ = writeLocal;
  if (writeLocal && !serverMode_) localWritten_ = true;
}

QString TOrlDbsDataBaseH2::GetConnectErrorText(const std::exception& error, bool linkingLocalTables) const {
  const auto* java = dynamic_cast<const EVQJNIException*>(&error);
  if (java == nullptr || java->ErrorCode() != kDatabaseInUse) return u'(' + QString::fromUtf8(error.what()) + u')';
  QString text = linkingLocalTables
                     ? TranslateWide(QStringLiteral(
                           "!!Lokaltabellen werden schon exclusiv von einer anderer Instanz des CD-Viewers verwendet."))
                     : TranslateWide(QStringLiteral("!!Datenbank wird wahrscheinlich bereits exklusiv benutzt."));
  if (HasConfig() && GetConfig()->IsVeldraMode())
    text += QStringLiteral("\r\n") +
            TranslateWide(QStringLiteral("!!Bitte beenden Sie alle CD-Viewer und starten Sie diese über den "
                                         "Menüpunkt \"Vorschau\" aus der Draftdesk"));
  return text;
}

void TOrlDbsDataBaseH2::CloseConnection() {
  localTablesAttached_ = false;
  // Closing drops what the connection has not committed.
  uncommittedWork_ = false;
  if (connection_) {
    std::unique_ptr<TJDBCConnection> connection = std::move(connection_);
    connection->Connect(false);
  }
}

// ---- Write-access protocol --------------------------------------------------------------------

bool TOrlDbsDataBaseH2::IsUserTable(const QString& table, double version) {
  return HasConfig() && GetConfig()->IsUserTable(table, version);
}

QString TOrlDbsDataBaseH2::BaseName(const QString& table, const QString& prefix) const {
  return prefix.isEmpty() ? table : table.mid(prefix.size());
}

void TOrlDbsDataBaseH2::RequestWriteForTable(const QString& table, const QString& prefix) {
  const QString name = BaseName(table, prefix);
  if (name.isEmpty()) {
    RequestWriteData();
    RequestWriteLocal();
  } else if (IsUserTable(name)) {
    RequestWriteLocal();
  } else {
    RequestWriteData();
  }
}

void TOrlDbsDataBaseH2::EnsureOpen() {
  if (wantWriteData_ && !dataOpenForWrite_) {
    // Relinking the user tables later in the transaction would commit the catalogue's pending
    // writes early (the engine commits around every link and drop): link them for writing now.
    if (InTransaction() && !localReadOnly_) wantWriteLocal_ = true;
    CloseAll(false);
  }
  if (wantWriteLocal_ && !localOpenForWrite_) DetachLocalTables();
  if (connection_ && localTablesAttached_) return;
  if (connection_) return ReattachLocalTables(wantWriteLocal_);
  Open(wantWriteData_, wantWriteLocal_);
}

void TOrlDbsDataBaseH2::EnsureOpenWithRetry() {
  if (serverMode_) return;
  const bool wantData = wantWriteData_;
  const bool wantLocal = wantWriteLocal_;
  try {
    return EnsureOpen();
  } catch (...) {
  }
  // A database that does not open read-only may need a writer to recover it: try with write
  // access on the user tables, then on both, before the requested access once more.
  try {
    CloseAll(true);
    RequestWriteLocal();
    EnsureOpen();
  } catch (...) {
    try {
      CloseAll(true);
      RequestWriteData();
      EnsureOpen();
    } catch (...) {
      CloseAll(true);
    }
  }
  try {
    ReleaseWriteAccess();
  } catch (...) {
  }
  wantWriteData_ = wantData;
  wantWriteLocal_ = wantLocal;
  try {
    EnsureOpen();
  } catch (...) {
    CloseAll(true);
    throw;
  }
}

TJDBCConnection& TOrlDbsDataBaseH2::GetConnection() {
  if (!connected_ && !(serverMode_ && connection_) && !(!serverMode_ && dataLock_))
    throw VQException(QStringLiteral("H2-Database is not connected"));
  EnsureOpenWithRetry();
  if (!connection_) throw VQException(QStringLiteral("H2-Database is not connected"));
  return *connection_;
}

void TOrlDbsDataBaseH2::ReleaseWriteAccess() {
  if (serverMode_) return;
  if (dataOpenForWrite_) CloseAll(false);
  if (localOpenForWrite_) DetachLocalTables();
  wantWriteData_ = wantWriteLocal_ = false;
}

void TOrlDbsDataBaseH2::CloseAll(bool quick) {
  QueryCache().Clear();
  MakeQueriesOffline();
  try {
    CloseConnection();
    if (dataLock_) dataLock_->Unlock(quick);
    if (localLock_) localLock_->Unlock(quick);
  } catch (...) {
  }
  dataOpenForWrite_ = localOpenForWrite_ = false;
}

// ---- Transactions -----------------------------------------------------------------------------

// The outermost level is a transaction of the connection: its statements run without
// auto-commit, and the outermost Commit or Rollback ends it before the write access goes back. A
// connection opened during the transaction joins it (Open).
void TOrlDbsDataBaseH2::BeginTransaction() {
  if (transactionLevel_ == 0) {
    ResetTransactionRows();
    if (connection_) connection_->SetAutoCommit(false);
  }
  ++transactionLevel_;
}

void TOrlDbsDataBaseH2::EndConnectionTransaction(bool commit) {
  uncommittedWork_ = false;
  if (!connection_) return;
  try {
    if (commit)
      connection_->Commit();
    else
      connection_->Rollback();
  } catch (...) {
    try {
      connection_->Rollback();
      connection_->SetAutoCommit(true);
    } catch (...) {
    }
    throw;
  }
  connection_->SetAutoCommit(true);
}

void TOrlDbsDataBaseH2::EndTransaction(bool commit) {
  // A batch written behind that failed fails the commit while the transaction is still open; a
  // rollback first waits for such a batch and forgets it.
  if (commit)
    FinishWritesBehind();
  else
    DropBlockWrites();
  transactionLevel_ = 0;
  try {
    EndConnectionTransaction(commit);
  } catch (...) {
    try {
      ReleaseWriteAccess();
    } catch (...) {
    }
    throw;
  }
  ReleaseWriteAccess();
}

void TOrlDbsDataBaseH2::Commit() {
  if (transactionLevel_ == 1) ResetTransactionRows();
  if (transactionLevel_ <= 0) return;
  if (transactionLevel_ == 1)
    EndTransaction(true);
  else
    --transactionLevel_;
}

void TOrlDbsDataBaseH2::Rollback() {
  ResetTransactionRows();
  if (transactionLevel_ <= 0) return;
  if (transactionLevel_ == 1)
    EndTransaction(false);
  else
    --transactionLevel_;
}

bool TOrlDbsDataBaseH2::InTransaction() { return transactionLevel_ > 0; }

void TOrlDbsDataBaseH2::RestartTransaction() {
  if (transactionLevel_ != 1 || !connection_) return TOrlDbsDataBase::RestartTransaction();
  ResetTransactionRows();
  bool letOthersIn = false;
  try {
    EndConnectionTransaction(true);
    // The commit on the way is the engine's, not the caller's: the caller's transaction is still
    // open, so the engine may write it into its files a moment later as it does any commit; the
    // outermost commit gives the write access back, which closes and writes everything.
    letOthersIn = OtherProgramWaits();
  } catch (...) {
    // As a failed outermost commit: the transaction is over and the write access goes back.
    transactionLevel_ = 0;
    try {
      ReleaseWriteAccess();
    } catch (...) {
    }
    throw;
  }
  if (letOthersIn) return LetWaitingProgramsIn();
  connection_->SetAutoCommit(false);
}

bool TOrlDbsDataBaseH2::OtherProgramWaits() const {
  if (serverMode_) return false;
  return (dataOpenForWrite_ && dataLock_ && dataLock_->IsOtherWaiting()) ||
         (localOpenForWrite_ && localLock_ && localLock_->IsOtherWaiting());
}

void TOrlDbsDataBaseH2::LetWaitingProgramsIn() {
  // The transaction goes on; its next write takes the write access again in turn (a connection
  // opened inside a transaction joins it).
  ReleaseWriteAccess();
  // The others look for a free database every poll interval: it stays free until they are in,
  // or two intervals at most.
  platform::MonotonicClock& clock = Context().Clock();
  const qint64 pollMs = dataLock_->Timings().PollMs;
  const qint64 until = clock.nowMs() + 2 * pollMs;
  const qint64 step = std::max<qint64>(1, pollMs / 10);
  while (clock.nowMs() < until && (dataLock_->IsOtherWaiting() || localLock_->IsOtherWaiting())) clock.sleepMs(step);
}

void TOrlDbsDataBaseH2::CommitWorkSoFar() {
  if (transactionLevel_ <= 0 || !connection_) return;
  if (writesBehind_ && CommitAfterBlockWrites(connection_->Connection())) return;
  connection_->Commit();
}

void TOrlDbsDataBaseH2::SetWritesBehind(bool on) {
  writesBehind_ = on;
  if (!on) DropBlockWrites();
}

bool TOrlDbsDataBaseH2::WritesBehindPending() { return BlockWritesPending(); }

void TOrlDbsDataBaseH2::FinishWritesBehind() {
  try {
    FinishBlockWrites();
  } catch (EOrlDbsWriteBehindFailed& e) {
    e.SetDriverName(TypeName());
    throw;
  }
}

// ---- Linked user tables and polling -----------------------------------------------------------

std::unique_ptr<TJDBCConnection> TOrlDbsDataBaseH2::ConnectLocal(bool write) {
  std::unique_ptr<TJDBCConnection> local;
  if (serverMode_)
    ConnectH2(local, GetUrlPrefix(), GetUrlOptions(true), QString(), kUser, joinPath(serverPath_, kLocalName), port_,
              server_);
  else
    ConnectH2(local, GetUrlPrefix(), GetUrlOptions(write), QString(), kUser, joinPath(GetLocalFolder(), kLocalName),
              0, QString());
  if (write && !serverMode_) localWritten_ = true;
  return local;
}

int LiveFilePercent(TJDBCConnection& connection) {
  std::unique_ptr<TJDBCPreparedStatement> statement = connection.PrepareStatement(QStringLiteral(
      "SELECT SETTING_NAME, SETTING_VALUE FROM INFORMATION_SCHEMA.SETTINGS "
      "WHERE SETTING_NAME IN ('info.FILL_RATE', 'info.CHUNKS_FILL_RATE')"));
  std::unique_ptr<TJDBCResultSet> settings = statement->ExecuteQuery();
  int fileFill = 100;
  int chunksFill = 100;
  for (; !settings->IsEof(); settings->Next()) {
    bool number = false;
    const int value = settings->GetStringByName(QStringLiteral("SETTING_VALUE")).toInt(&number);
    if (!number) continue;
    if (settings->GetStringByName(QStringLiteral("SETTING_NAME")) == QLatin1String("info.FILL_RATE"))
      fileFill = value;
    else
      chunksFill = value;
  }
  return fileFill * chunksFill / 100;
}

void TOrlDbsDataBaseH2::CompactLocalWhenItPays() {
  if (serverMode_ || !localLock_ || localReadOnly_ || !localWritten_) return;
  localWritten_ = false;
  try {
    if (WideFileSize(joinPath(GetLocalFolder(), kLocalName + QStringLiteral(".mv.db"))) < kH2CompactMinBytes) return;
    // The catalogue connection's links hold the file open.
    CloseAll(false);
    // A gain, never worth a wait: only a file nobody else uses or waits for.
    if (!localLock_->TryAcquireWrite()) return;
    try {
      std::unique_ptr<TJDBCConnection> local = ConnectLocal(true);
      // The engine writes the live pages into a new file, which then takes the old one's place.
      if (LiveFilePercent(*local) < kH2CompactLivePercent)
        local->ExecuteSQL(QStringLiteral("SHUTDOWN COMPACT"));
      else
        local->Disconnect();
    } catch (...) {
    }
    localWritten_ = false;
    localLock_->Unlock(false);
  } catch (...) {
  }
}

void TOrlDbsDataBaseH2::GetLocalTableNames(QStringList& list, bool write) {
  if (localTableNamesListed_) {
    list = localTableNamesCache_;
    const auto description = GetConfig()->GetDatabaseDescription();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
      if (description->FindTable(list.at(i)) == nullptr) list.removeAt(i);
    return;
  }
  std::unique_ptr<TJDBCConnection> local = ConnectLocal(write);
  list.clear();
  {
    std::unique_ptr<TJDBCResultSet> tables = local->GetTables();
    while (!tables->IsEof()) {
      list << tables->GetStringByName(QStringLiteral("TABLE_NAME"));
      tables->Next();
    }
  }
  local->Disconnect();
  localTableNamesCache_ = list;
  // Also an empty list is kept: listing connects to QXLocal, at every opening otherwise.
  localTableNamesListed_ = true;
}

void TOrlDbsDataBaseH2::RememberLocalTable(const QString& table) {
  // Before the first listing there is nothing to add to.
  if (localTableNamesListed_ && !localTableNamesCache_.contains(table, Qt::CaseInsensitive))
    localTableNamesCache_ << table.toUpper();
}

void TOrlDbsDataBaseH2::LinkLocalTable(const QString& folder, bool write, const QString& table) {
  if (serverMode_)
    CreateLinkedTable(*connection_, GetUrlPrefix(), GetUrlOptions(write), table, table, kUser, kFixedPassword,
                      joinPath(serverPath_, kLocalName), port_, server_);
  else
    CreateLinkedTable(*connection_, GetUrlPrefix(), GetUrlOptions(write), table, table, kUser, kFixedPassword,
                      joinPath(folder, kLocalName), 0, QString());
}

void TOrlDbsDataBaseH2::AttachLocalTables(const QString& folder, bool write) {
  QStringList names;
  GetLocalTableNames(names, write);
  const auto description = GetConfig()->GetDatabaseDescription();
  for (int i = 0; i < description->TableCount(); ++i) {
    const QString name = description->GetTable(i)->Name;
    // The engine keeps unquoted names in upper case.
    if (!IsUserTable(name) || !names.contains(name, Qt::CaseInsensitive)) continue;
    try {
      LinkLocalTable(folder, write, name);
    } catch (const EVQJNIException&) {
      throw;
    } catch (const Exception& e) {
      DialogRequest request;
      request.type = mtError;
      request.text = e.Message();
      DialogService().ShowMessage(request);
    }
  }
  for (qsizetype i = extraLinkedTables_.size() - 1; i >= 0; --i) {
    try {
      LinkLocalTable(folder, write, extraLinkedTables_.at(i));
    } catch (...) {
      extraLinkedTables_.removeAt(i);
    }
  }
  localTablesAttached_ = true;
}

void TOrlDbsDataBaseH2::DetachLocalTables() {
  if (!localTablesAttached_) return;
  QueryCache().Clear();
  MakeQueriesOffline();
  // Only what was linked is dropped: a catalogue table of the same name as a QXLocal table is
  // real data of the main connection.
  QStringList names;
  GetLocalTableNames(names, localOpenForWrite_);
  QStringList linked;
  const auto description = GetConfig()->GetDatabaseDescription();
  for (int i = 0; i < description->TableCount(); ++i) {
    const QString name = description->GetTable(i)->Name;
    if (IsUserTable(name) && names.contains(name, Qt::CaseInsensitive)) linked << name;
  }
  for (qsizetype i = extraLinkedTables_.size() - 1; i >= 0; --i) linked << extraLinkedTables_.at(i);
  for (const QString& name : linked) {
    try {
      if (connection_) connection_->ExecuteSQL(QStringLiteral("drop table if exists ") + name);
    } catch (...) {
    }
  }
  localTablesAttached_ = false;
  localOpenForWrite_ = false;
  if (localLock_) localLock_->Unlock(false);
}

void TOrlDbsDataBaseH2::ReattachLocalTables(bool write) {
  if (!serverMode_) {
    if (write)
      localLock_->AcquireWrite(localReadOnly_);
    else
      localLock_->AcquireRead(localReadOnly_);
  }
  AttachLocalTables(GetLocalFolder(), write);
  localOpenForWrite_ = write;
  if (write && !serverMode_) localWritten_ = true;
}

void TOrlDbsDataBaseH2::PollTimer() {
  if (!pollObject_) return;
  const quint32 now = nowTick();
  if (!IsOpen()) {
    pollObject_->Touch(now);
    return;
  }
  if (dataLock_ && (dataLock_->IsBusy() || (localLock_ && localLock_->IsBusy()))) return;
  // Closing would drop a transaction's uncommitted writes: its connection stays until it ends.
  if (!HasOpenQueries() && !uncommittedWork_ && quint32(now - pollObject_->LastActivity()) > kH2IdleCloseMs) {
    CloseAll(false);
    if (localLock_ && !localReadOnly_) localLock_->Cleanup();
  }
  if (InTransaction()) return;
  if (dataLock_ && dataLock_->IsWriterWaiting()) CloseAll(false);
  if (localLock_ && localLock_->IsWriterWaiting()) DetachLocalTables();
  if (localLock_ && localLock_->FollowActiveTemp(false)) DetachLocalTables();
}

// ---- Query objects ----------------------------------------------------------------------------

TJDBCSimpleAbfrageObj* TOrlDbsDataBaseH2::PrepareQuery(const QString& table, const QString& sql, bool& created) {
  TJDBCSimpleAbfrageObj* query = nullptr;
  if (DbQuery* cached = QueryCache().Find(sql)) {
    query = static_cast<TJDBCSimpleAbfrageObj*>(QueryCache().Remove(cached).release());
    created = false;
    // The connection may have been reopened since: a statement of an earlier one is dead.
    if (query->IsOffline()) {
      delete query;
      query = nullptr;
    }
  }
  if (query == nullptr) {
    auto fresh = std::make_unique<TJDBCSimpleAbfrageObj>(*this);
    fresh->Statement = GetConnection().PrepareStatement(sql);
    fresh->TableName = table;
    query = fresh.release();
    created = true;
  } else {
    // A reused statement still needs the connection opened with the access requested.
    GetConnection();
  }
  openQueries_.push_back(query);
  if (pollObject_) pollObject_->Touch(nowTick());
  return query;
}

TJDBCSimpleAbfrageObj* TOrlDbsDataBaseH2::PrepareStreamQuery(const QString& table, const QString& sql) {
  auto query = std::make_unique<TJDBCSimpleAbfrageObj>(*this);
  query->Statement = GetConnection().PrepareForwardStatement(sql);
  query->TableName = table;
  query->Streamed = true;
  openQueries_.push_back(query.get());
  if (pollObject_) pollObject_->Touch(nowTick());
  return query.release();
}

void TOrlDbsDataBaseH2::ReleaseQuery(TJDBCSimpleAbfrageObj* query) {
  if (query == nullptr) return;
  query->CloseResult();
  UnregisterQuery(query);
  std::unique_ptr<TJDBCSimpleAbfrageObj> owned(query);
  if (query->IsOffline() || query->Streamed || query->TableName.isEmpty() || IsUserTable(query->TableName)) return;
  const QString sql = query->Statement->SqlText();
  QueryCache().Add(std::move(owned), sql);
}

void TOrlDbsDataBaseH2::UnregisterQuery(TJDBCSimpleAbfrageObj* query) {
  openQueries_.erase(std::remove(openQueries_.begin(), openQueries_.end(), query), openQueries_.end());
}

void TOrlDbsDataBaseH2::MakeQueriesOffline() {
  for (TJDBCSimpleAbfrageObj* query : openQueries_) {
    try {
      query->MakeOffline();
    } catch (...) {
      query->ResultSet.reset();
      query->Statement.reset();
      if (!query->Records) query->Records = std::make_unique<TOrlRecords>();
    }
  }
}

TJDBCSimpleAbfrageObj& TOrlDbsDataBaseH2::checked(DbQuery* query) const {
  auto* h2 = dynamic_cast<TJDBCSimpleAbfrageObj*>(query);
  if (h2 == nullptr) throw VQException(QStringLiteral("H2: not a query of this driver"));
  return *h2;
}

DbQuery* TOrlDbsDataBaseH2::Execute(TJDBCSimpleAbfrageObj* query) {
  try {
    query->ExecuteQuery();
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  return query;
}

void TOrlDbsDataBaseH2::BindKeyValues(const QString& table, TJDBCSimpleAbfrageObj& query, const QString& prefix,
                                      int firstIndex, bool like, const QStringList& values,
                                      const QStringList& keyNames) {
  const auto description = GetConfig()->GetDatabaseDescription();
  const QString base = prefix.isEmpty() ? copies_.value(table.toUpper(), table) : BaseName(table, prefix);
  for (int i = 0; i < values.size(); ++i)
    query.Statement->SetString(firstIndex + i, KeyBindText(*description, base, keyNames.value(i), values.at(i), like));
}

QString TOrlDbsDataBaseH2::KeyBindText(const TOrlDataBaseDescription& description, const QString& base,
                                       const QString& keyName, const QString& value, bool like) {
  const TOrlDataBaseField* field = description.FindField(base, keyName);
  if (field == nullptr) throw VQException(QStringLiteral("Feld für AddFeldWerteToDataSet nicht definiert"));
  QString text = like ? EscapeLikePattern(value) : EncodeValue(value);
  if (!field->IsInteger()) {
    if (field->DataType() == dtMemo) throw VQException(QStringLiteral("Memo für AddFeldWerteToDataSet nicht erlaubt"));
    if (field->Length() > 0 && text.size() > field->Length()) text.truncate(field->Length());
  }
  return text;
}

std::vector<bool> TOrlDbsDataBaseH2::IntegerFields(const TOrlDataBaseDescription& description, const QString& table,
                                                    const TOrlRecord& record) const {
  // The table is looked up once, not once per field.
  const TOrlDataBaseTable* described = description.FindTable(table);
  std::vector<bool> integer(size_t(record.FieldCount()), false);
  for (int i = 0; described != nullptr && i < record.FieldCount(); ++i) {
    const TOrlDataBaseField* column = described->FindField(NormalizeFieldName(record.GetField(i)->Name()));
    integer[size_t(i)] = column != nullptr && column->IsInteger();
  }
  return integer;
}

void TOrlDbsDataBaseH2::BindRecordValues(const QString& table, TJDBCSimpleAbfrageObj& query,
                                         const TOrlRecord& record) {
  BindRecordValues(query, record, IntegerFields(*GetConfig()->GetDatabaseDescription(), table, record));
}

void TOrlDbsDataBaseH2::BindRecordValues(TJDBCSimpleAbfrageObj& query, const TOrlRecord& record,
                                         const std::vector<bool>& integer) {
  for (int i = 0; i < record.FieldCount(); ++i) {
    const QString value = EncodeValue(record.GetField(i)->Value());
    if (integer[size_t(i)])
      query.Statement->SetInt(i, StrToInt(value));
    else
      query.Statement->SetString(i, value);
  }
}

QString TOrlDbsDataBaseH2::GetParamPlaceholder(const QString& name, int number) {
  return namedMarkers_ ? TOrlDbsDataBaseSQL::GetParamPlaceholder(name, number) : QStringLiteral("?");
}

QString TOrlDbsDataBaseH2::BuildKeyWhereClause(const QStringList& keyFields, const QString& op) {
  if (keyFields.isEmpty()) return QStringLiteral(" ");
  QStringList terms;
  for (const QString& key : keyFields)
    terms << u'(' + GetPhysicalFieldName(key) + u' ' + op + QStringLiteral(" ?") + GetLikeEscapeClause(op) + u')';
  return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

// Backslash is H2's default escape character of like; it is escaped first so that it matches
// itself.
QString TOrlDbsDataBaseH2::EscapeLikePattern(const QString& value) {
  QString result = EncodeValue(value);
  result.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  result.replace(u'*', u'%').replace(u'?', u'_');
  return result;
}

QString TOrlDbsDataBaseH2::GetLikeEscapeClause(const QString&) { return {}; }

static QString selectHead(qint32 rowLimit) {
  return rowLimit == 0 ? QStringLiteral("select * from ") : QStringLiteral("select top %1 * from ").arg(rowLimit);
}

DbQuery* TOrlDbsDataBaseH2::SelectRecords(const QString& table, const QStringList& keyFields,
                                          const QStringList& values, const QStringList& orderFields, qint32 rowLimit,
                                          bool likeMode) {
  const QString sql = selectHead(rowLimit) + GetPhysicalTableName(table) +
                      BuildKeyWhereClause(keyFields, likeMode ? QStringLiteral("like") : QStringLiteral("=")) +
                      OrderByToSql(orderFields);
  bool created = false;
  TJDBCSimpleAbfrageObj* query = PrepareQuery(table, sql, created);
  try {
    BindKeyValues(table, *query, QString(), 0, likeMode, values, keyFields);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  bool created = false;
  return Execute(PrepareQuery(table, selectHead(rowLimit) + GetPhysicalTableName(table) + OrderByToSql(orderNames),
                              created));
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                               const QStringList& lowerValues, const QStringList& upperValues,
                                               const QStringList& orderNames, qint32 rowLimit) {
  return RangeQuery(table, keyNames, lowerValues, upperValues, orderNames, rowLimit, false);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                                     const QStringList& lowerValues, const QStringList& upperValues,
                                                     const QStringList& orderNames, qint32 rowLimit) {
  return RangeQuery(table, keyNames, lowerValues, upperValues, orderNames, rowLimit, true);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                                          std::vector<DbKeyOrder>& keyOrder) {
  keyOrder.clear();
  // A blank read back as empty, or texts stored in another form, no longer show the stored order.
  if (BlankForEmpty || PersistStringType() != pstWideString || keyNames.isEmpty()) return nullptr;
  QMap<QString, QString> types;
  bool collation = false;
  // A collation orders texts by language rules that a reader cannot follow.
  const QString schema = QStringLiteral("INFORMATION_SCHEMA");
  ForEachRow(schema,
             QStringLiteral("select SETTING_VALUE from INFORMATION_SCHEMA.SETTINGS where SETTING_NAME = 'COLLATION'"),
             [&](TJDBCSimpleAbfrageObj& query) {
               collation = collation || query.GetValue(0).compare(QStringLiteral("OFF"), Qt::CaseInsensitive) != 0;
             });
  if (collation) return nullptr;
  ForEachRow(schema,
             QStringLiteral("select COLUMN_NAME, DATA_TYPE from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = "
                            "'PUBLIC' and TABLE_NAME = '") +
                 GetPhysicalTableName(table).toUpper().replace(u'\'', QStringLiteral("''")) + u'\'',
             [&](TJDBCSimpleAbfrageObj& query) { types.insert(query.GetValue(0).toUpper(), query.GetValue(1)); });
  for (const QString& key : keyNames) {
    const QString type = types.value(GetPhysicalFieldName(key).toUpper());
    if (type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT") || type == QLatin1String("SMALLINT") ||
        type == QLatin1String("TINYINT"))
      keyOrder.push_back(DbKeyOrder::Integer);
    else if (type == QLatin1String("CHARACTER VARYING"))
      keyOrder.push_back(DbKeyOrder::Text);
    else if (type == QLatin1String("VARCHAR_IGNORECASE"))
      keyOrder.push_back(DbKeyOrder::TextIgnoreCase);
    else {
      keyOrder.clear();
      return nullptr;
    }
  }
  TJDBCSimpleAbfrageObj* query = PrepareStreamQuery(table, QStringLiteral("select * from ") + GetPhysicalTableName(table));
  query->WholeTable = true;
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::RangeQuery(const QString& table, const QStringList& keyNames,
                                       const QStringList& lowerValues, const QStringList& upperValues,
                                       const QStringList& orderNames, qint32 rowLimit, bool streamed) {
  // The range select is rendered once with named markers to learn which value each "?" takes,
  // and once with "?" to run.
  const QString from = QStringLiteral("FROMWERTE");
  const QString to = QStringLiteral("TOWERTE");
  namedMarkers_ = true;
  QString named;
  try {
    named = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, from, to);
  } catch (...) {
    namedMarkers_ = false;
    throw;
  }
  namedMarkers_ = false;
  QString sql = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, from, to);
  if (rowLimit > 0) sql.replace(u'*', QStringLiteral("top %1 *").arg(rowLimit));
  bool created = false;
  TJDBCSimpleAbfrageObj* query = streamed ? PrepareStreamQuery(table, sql) : PrepareQuery(table, sql, created);
  try {
    const auto description = GetConfig()->GetDatabaseDescription();
    static const QRegularExpression marker(QStringLiteral(":(FROMWERTE|TOWERTE)(\\d+) "));
    int index = 0;
    for (auto it = marker.globalMatch(named); it.hasNext(); ++index) {
      const auto match = it.next();
      const int j = match.captured(2).toInt();
      const QString value = match.captured(1) == from ? lowerValues.value(j) : upperValues.value(j);
      if (description->IsIntegerField(table, keyNames.value(j)))
        query->Statement->SetInt(index, StrToInt(value));
      else
        query->Statement->SetString(index, value);
    }
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter&) {
  TOrlH2DatabaseSqlStatement statement;
  statement.OnFieldName = [this](const QString& name) { return FieldNameToSql(name); };
  statement.OnTableName = [this](const QString& name) { return TableNameToSql(name); };
  statement.OnEncodeValue = [this](const QString& value) { return EncodeValue(value); };
  statement.OnEscapeLike = [this](const QString& value) { return EscapeLikePattern(value); };
  statement.SetLineBreaks(true);
  const QString history = statement.GetSqlEx(this, typeName, select, false, false);
  QElapsedTimer elapsed;
  elapsed.start();
  statement.SetLineBreaks(false);
  const QString sql = statement.GetSqlEx(this, typeName, select, true, false);
  QStringList values;
  for (int n = 0; n < statement.ParameterCount(); ++n) values << statement.ParameterValue(n);
  return RunRecorded(sql, history, values, elapsed);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                                   const QStringList& paramValues) {
  QElapsedTimer elapsed;
  elapsed.start();
  QStringList values;
  for (int i = 0; i < paramNames.size(); ++i) values << paramValues.value(i);
  return RunRecorded(sql, sql, values, elapsed);
}

// Runs a free statement with its values bound in order and records it in the SQL history, with
// or without a result.
DbQuery* TOrlDbsDataBaseH2::RunRecorded(const QString& sql, const QString& history, const QStringList& values,
                                        const QElapsedTimer& elapsed) {
  bool created = false;
  TJDBCSimpleAbfrageObj* query = PrepareQuery(QString(), sql, created);
  try {
    for (int i = 0; i < values.size(); ++i) query->Statement->SetString(i, values.at(i));
    query->ExecuteQuery();
  } catch (...) {
    AddSqlHistory(history, qint32(elapsed.elapsed()), QString());
    ReleaseQuery(query);
    throw;
  }
  AddSqlHistoryResult(history, qint32(elapsed.elapsed()), !query->eof());
  return query;
}

bool TOrlDbsDataBaseH2::QueryFieldExists(DbQuery* query, const QString& fieldName) {
  TJDBCSimpleAbfrageObj& q = checked(query);
  return q.IsOffline() ? q.FieldNames.contains(fieldName) : q.ResultSet->HasField(fieldName);
}
qint32 TOrlDbsDataBaseH2::QueryFieldCount(DbQuery* query) { return checked(query).fieldCount(); }
qint32 TOrlDbsDataBaseH2::QueryRecordCount(DbQuery* query) { return checked(query).recordCount(); }
bool TOrlDbsDataBaseH2::QueryIsActive(DbQuery*) { return true; }
bool TOrlDbsDataBaseH2::QueryEof(DbQuery* query) { return checked(query).eof(); }
QString TOrlDbsDataBaseH2::QueryTableName(DbQuery* query) { return checked(query).TableName; }
void TOrlDbsDataBaseH2::QueryNext(DbQuery* query) { checked(query).next(); }
void TOrlDbsDataBaseH2::FreeQuery(DbQuery* query) {
  if (query != nullptr) ReleaseQuery(&checked(query));
}
void TOrlDbsDataBaseH2::QueryReadRecord(DbQuery* query, TOrlRecord& record) { checked(query).ReadRecord(record); }
void TOrlDbsDataBaseH2::GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) {
  if (query != nullptr) text = checked(query).GetValueByName(fieldName);
}
void TOrlDbsDataBaseH2::GetFieldValueByIndex(DbQuery* query, int index, QString& text) {
  if (query != nullptr) text = checked(query).GetValue(index);
}

qint32 TOrlDbsDataBaseH2::CountTableRecords(const QString& table) {
  std::unique_ptr<TJDBCPreparedStatement> statement =
      GetConnection().PrepareStatement(QStringLiteral("select count(*) from ") + GetPhysicalTableName(table));
  std::unique_ptr<TJDBCResultSet> result = statement->ExecuteQuery();
  return result->GetInt(0);
}

qint32 TOrlDbsDataBaseH2::CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  bool created = false;
  TJDBCSimpleAbfrageObj* query = PrepareQuery(
      table, QStringLiteral("select count(*) from ") + GetPhysicalTableName(table) + BuildKeyWhereClause(keyNames, "="),
      created);
  qint32 count = 0;
  try {
    BindKeyValues(table, *query, QString(), 0, false, keyValues, keyNames);
    count = query->Statement->ExecuteQuery()->GetInt(0);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
  return count;
}

bool TOrlDbsDataBaseH2::ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  const QString first = keyNames.isEmpty() ? QStringLiteral("*") : GetPhysicalFieldName(keyNames.first());
  bool created = false;
  TJDBCSimpleAbfrageObj* query =
      PrepareQuery(table,
                   QStringLiteral("select Top 1 ") + first + QStringLiteral(" from ") + GetPhysicalTableName(table) +
                       BuildKeyWhereClause(keyNames, "="),
                   created);
  try {
    BindKeyValues(table, *query, QString(), 0, false, keyValues, keyNames);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  Execute(query);
  const bool exists = !query->eof();
  FreeQuery(query);
  return exists;
}

void TOrlDbsDataBaseH2::RollbackAfterError() {
  // The error that made the rollback is the one to report.
  try {
    Rollback();
  } catch (...) {
  }
}

template <class Body>
void TOrlDbsDataBaseH2::Writing(const QString& baseName, Body body, qint32 rows) {
  AddTransactionRows(rows);
  BeginTransaction();
  try {
    RequestWriteForTable(baseName, QString());
    body();
    // Writes to the user tables go through their links, which commit on their own.
    if (baseName.isEmpty() || !IsUserTable(baseName)) uncommittedWork_ = true;
  } catch (EOrlDbsWriteBehindFailed& e) {
    RollbackAfterError();
    e.SetDriverName(TypeName());
    throw;
  } catch (const EVQJNIException& e) {
    RollbackAfterError();
    // The engine's error, named after the driver that ran it.
    EVQJNIException named(e.Message(), TypeName(), e.NativeError());
    named.SetJavaClassName(e.JavaClassName());
    throw named;
  } catch (...) {
    RollbackAfterError();
    throw;
  }
  Commit();
}

void TOrlDbsDataBaseH2::LinkPrefixedUserTable(const QString& table, const QString& prefix, bool userTable) {
  if (prefix.isEmpty() || !userTable || extraLinkedTables_.contains(table)) return;
  extraLinkedTables_ << table;
  // Without an open connection the next linking takes the name from the list.
  if (connection_) LinkLocalTable(GetLocalFolder(), true, table);
}

void TOrlDbsDataBaseH2::AddMissingUserFields(const QString& base, TOrlRecord& record) const {
  const TOrlDataBaseTable* described = GetConfig()->GetDatabaseDescription()->FindTable(base);
  if (described == nullptr) return;
  for (int i = 0; i < described->FieldCount(); ++i) {
    const TOrlDataBaseField* field = described->GetField(i);
    if (field->DataType() == dtBlob || record.HasField(field->Name())) continue;
    record.SetValue(field->Name(), field->IsInteger() ? QStringLiteral("0") : QString());
  }
}

void TOrlDbsDataBaseH2::InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) {
  FinishWritesBehind();
  const QString base = BaseName(table, prefix);
  const bool userTable = IsUserTable(base);
  LinkPrefixedUserTable(table, prefix, userTable);
  Writing(base, [&] {
    // A user table's row gets every missing field; a catalogue row is written as it is given.
    TOrlRecord filled;
    const TOrlRecord& values = userTable ? filled : record;
    if (userTable) {
      filled.Assign(record);
      AddMissingUserFields(base, filled);
    }
    bool created = false;
    const InsertStatement& insert = PrepareInsert(table, base, values);
    TJDBCSimpleAbfrageObj* query = PrepareQuery(table, insert.sql, created);
    try {
      BindRecordValues(*query, values, insert.integer);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) {
  InsertRecordsWithBlobs(table, records, {}, {}, {}, prefix);
}

void TOrlDbsDataBaseH2::InsertRecordsWithBlobs(const QString& table, const TOrlRecords& records,
                                               const QStringList& keyNames, const QStringList& blobFields,
                                               const std::vector<QByteArray>& blobs, const QString& prefix) {
  if (records.Count() < 2 || !RowBlocksAvailable()) {
    FinishWritesBehind();
    if (blobFields.isEmpty()) return TOrlDbsDataBaseSQL::InsertRecords(table, records, prefix);
    return TOrlDbsDataBaseSQL::InsertRecordsWithBlobs(table, records, keyNames, blobFields, blobs, prefix);
  }
  const QString base = BaseName(table, prefix);
  const bool userTable = IsUserTable(base);
  LinkPrefixedUserTable(table, prefix, userTable);
  Writing(
      base,
      [&] {
        for (int first = 0; first < records.Count();)
          first = InsertBlock(table, base, userTable, records, first, blobFields, &blobs);
      },
      records.Count());
}

bool TOrlDbsDataBaseH2::InsertsBlobsWithRows() { return RowBlocksAvailable(); }

int TOrlDbsDataBaseH2::InsertBlock(const QString& table, const QString& base, bool userTable,
                                   const TOrlRecords& records, int first, const QStringList& blobFields,
                                   const std::vector<QByteArray>* blobs) {
  // The fields of the first row make the statement; the rows after it that have the same fields
  // go into its batch. What the statement needs is worked out once, not per row: the columns, which
  // of them are integers, and for a user table the values of the fields the rows lack.
  const TOrlRecord& model = *records.GetRecord(first);
  TOrlRecord layout;
  layout.Assign(model);
  if (userTable) AddMissingUserFields(base, layout);
  const int given = model.FieldCount();
  const int filled = layout.FieldCount();
  std::vector<QString> added;
  for (int i = given; i < filled; ++i) added.push_back(EncodeValue(layout.GetField(i)->Value()));
  // The BLOB fields follow every other (missing user fields never include them).
  for (const QString& field : blobFields) {
    if (layout.HasField(field)) throw Exception(QStringLiteral("InsertBlock: the BLOB field %1 is a field of the row").arg(field));
    layout.SetValue(field, QString());
  }
  const int columns = layout.FieldCount();
  const InsertStatement& insert = PrepareInsert(table, base, layout);
  const std::vector<bool> integer = insert.integer;
  const auto sameFields = [&model, given](const TOrlRecord& record) {
    if (record.FieldCount() != given) return false;
    for (int i = 0; i < given; ++i)
      if (record.GetField(i)->Name() != model.GetField(i)->Name()) return false;
    return true;
  };
  const auto add = [&integer](TRowBlockWriter& block, int column, const QString& value) {
    if (integer[size_t(column)])
      block.AddInt(StrToInt(value));
    else
      block.AddText(value);
  };

  // The rows go in groupRows to a statement, as many to one as there are where the rows are fewer
  // (a caller's batch of 50 rows makes one statement); the rows of a block after its last whole
  // group go one to a statement, prepared only when there are such rows.
  int rows = 1;
  while (first + rows < records.Count() && sameFields(*records.GetRecord(first + rows))) ++rows;
  const int groupRows = std::min(RowBlockGroupRows(columns), rows);
  bool created = false;
  TJDBCSimpleAbfrageObj* groupQuery = nullptr;
  TJDBCSimpleAbfrageObj* query = nullptr;
  int row = first;
  try {
    if (groupRows > 1) groupQuery = PrepareQuery(table, insert.GroupSql(groupRows), created);
    // A batch without BLOBs may run behind: its statements stay in the query cache, and any
    // other use of them waits for it.
    const bool behind = writesBehind_ && blobFields.isEmpty();
    const auto execute = [&](TRowBlockWriter& block) {
      if (block.Rows() == 0) return;
      const bool rest = !groupQuery || block.Rows() % groupRows != 0;
      if (rest && !query) query = PrepareQuery(table, insert.sql, created);
      const jobject single = rest ? query->Statement->Statement() : nullptr;
      const jobject group = groupQuery ? groupQuery->Statement->Statement() : nullptr;
      if (behind)
        block.ExecuteBehind(single, group, groupRows, columns);
      else
        block.Execute(single, group, groupRows, columns);
    };
    // Wide text that leaves empty values empty is stored as it is given: no copy per value.
    const bool asGiven = PersistStringType() == pstWideString && !BlankForEmpty;
    TRowBlockWriter block;
    // Room for the rows as large as the first, so that the block seldom grows on its way.
    size_t rowBytes = 0;
    for (int i = 0; i < columns; ++i) rowBytes += 9 + size_t(i < given ? model.GetField(i)->Value().size() : 0);
    block.Reserve(std::min(size_t(rows) * rowBytes, size_t(kH2InsertBlockBytes) + rowBytes));
    for (; row < first + rows; ++row) {
      const TOrlRecord& record = *records.GetRecord(row);
      for (int i = 0; i < given; ++i) {
        const QString& value = record.GetField(i)->Value();
        if (asGiven)
          add(block, i, value);
        else
          add(block, i, EncodeValue(value));
      }
      for (int i = given; i < filled; ++i) add(block, i, added[size_t(i - given)]);
      for (qsizetype f = 0; f < blobFields.size(); ++f) {
        block.AddBlob(blobs->at(size_t(row * blobFields.size() + f)));
      }
      block.EndRow();
      if (block.Size() >= kH2InsertBlockBytes) execute(block);
    }
    execute(block);
  } catch (...) {
    ReleaseQuery(groupQuery);
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(groupQuery);
  ReleaseQuery(query);
  return row;
}

const QString& TOrlDbsDataBaseH2::InsertStatement::GroupSql(int rows) const {
  if (rows == groupRows) return groupSql;
  QString group = sql;
  group.reserve(sql.size() + (rowMarkers.size() + 1) * (rows - 1));
  for (int i = 1; i < rows; ++i) group += u',' + rowMarkers;
  groupSql = std::move(group);
  groupRows = rows;
  return groupSql;
}

const TOrlDbsDataBaseH2::InsertStatement& TOrlDbsDataBaseH2::PrepareInsert(const QString& table, const QString& base,
                                                                            const TOrlRecord& values) {
  InsertStatement& last = lastInsert_;
  TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  bool same = last.description == description && last.table == table && last.base == base &&
              last.fields.size() == values.FieldCount();
  for (int i = 0; same && i < values.FieldCount(); ++i) same = last.fields.at(i) == values.GetField(i)->Name();
  if (same) return last;
  // Emptied first: should a step below fail, no half-made statement is taken for a later row.
  last = InsertStatement();
  last.integer = IntegerFields(*description, base, values);
  last.table = table;
  last.base = base;
  QStringList names;
  QStringList markers;
  for (int i = 0; i < values.FieldCount(); ++i) {
    last.fields << values.GetField(i)->Name();
    names << GetPhysicalFieldName(values.GetField(i)->Name());
    markers << QStringLiteral("?");
  }
  last.rowMarkers = u'(' + markers.join(u',') + u')';
  last.sql = BuildInsertSql(table, names, markers);
  last.description = std::move(description);
  return last;
}

void TOrlDbsDataBaseH2::UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                      const TOrlRecord& record, quint8 mode) {
  Writing(table, [&] {
    QStringList columns;
    for (int i = 0; i < record.FieldCount(); ++i) columns << GetPhysicalFieldName(record.GetField(i)->Name());
    bool created = false;
    TJDBCSimpleAbfrageObj* query = PrepareQuery(
        table,
        BuildUpdateSql(table, columns, QStringList(columns.size(), QStringLiteral("?")),
                       BuildKeyWhereClause(keyNames, mode == 1 ? QStringLiteral("like") : QStringLiteral("="))),
        created);
    try {
      BindRecordValues(table, *query, record);
      BindKeyValues(table, *query, QString(), record.FieldCount(), mode == 1, keyValues, keyNames);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                                      const QStringList& values) {
  Writing(table, [&] {
    bool created = false;
    TJDBCSimpleAbfrageObj* query =
        PrepareQuery(table,
                     BuildDeleteSql(table, BuildKeyWhereClause(keyFields, mode == 1 ? QStringLiteral("like")
                                                                                     : QStringLiteral("="))),
                     created);
    try {
      BindKeyValues(table, *query, QString(), 0, mode == 1, values, keyFields);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

bool TOrlDbsDataBaseH2::ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) {
  TJDBCSimpleAbfrageObj& q = checked(query);
  if (q.IsOffline()) throw VQException(QStringLiteral("H2 GetBlob is not allowed on a offline resultset"));
  if (q.eof() || !q.ResultSet->HasField(GetPhysicalFieldName(fieldName).toUpper())) return false;
  TMemoryStream bytes;
  q.ResultSet->ReadBlob(GetPhysicalFieldName(fieldName).toUpper(), bytes);
  // A NULL column reads as no bytes: only content makes a BLOB.
  if (bytes.Size() == 0) return false;
  stream.write(bytes.Memory(), bytes.Size());
  return true;
}

void TOrlDbsDataBaseH2::WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                  const QString& fieldName, QIODevice& stream, const QString& prefix) {
  const QByteArray content = stream.readAll();
  // The table is named without the prefix here.
  Writing(table, [&] {
    const QString full = prefix + table;
    bool created = false;
    TJDBCSimpleAbfrageObj* query = PrepareQuery(
        full,
        BuildUpdateSql(full, {GetPhysicalFieldName(fieldName)},
                       {content.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?")},
                       BuildKeyWhereClause(keyNames, QStringLiteral("="))),
        created);
    try {
      int first = 0;
      if (!content.isEmpty()) {
        TMemoryStream bytes;
        bytes.WriteBuffer(content.constData(), content.size());
        bytes.SetPosition(0);
        query->Statement->SetBlob(0, bytes);
        first = 1;
      }
      BindKeyValues(table, *query, QString(), first, false, keyValues, keyNames);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                                   const std::vector<TBlobWrite>& blobs, const QString& prefix) {
  if (blobs.size() < 2 || !RowBlocksAvailable())
    return TOrlDbsDataBaseSQL::WriteBlobs(table, keyNames, fieldName, blobs, prefix);
  // The table is named without the prefix here, as for WriteBlob.
  Writing(
      table,
      [&] {
        const QString full = prefix + table;
        const auto description = GetConfig()->GetDatabaseDescription();
        bool created = false;
        TJDBCSimpleAbfrageObj* query =
            PrepareQuery(full,
                         BuildUpdateSql(full, {GetPhysicalFieldName(fieldName)}, {QStringLiteral("?")},
                                        BuildKeyWhereClause(keyNames, QStringLiteral("="))),
                         created);
        const int columns = 1 + int(keyNames.size());
        try {
          TRowBlockWriter block;
          for (const TBlobWrite& blob : blobs) {
            // No bytes: the column is emptied, as WriteBlob does.
            block.AddBlob(blob.content);
            for (int i = 0; i < keyNames.size(); ++i)
              block.AddText(KeyBindText(*description, table, keyNames.at(i), blob.keyValues.value(i), false));
            block.EndRow();
            if (block.Size() >= kH2InsertBlockBytes) block.Execute(query->Statement->Statement(), columns);
          }
          block.Execute(query->Statement->Statement(), columns);
        } catch (...) {
          ReleaseQuery(query);
          throw;
        }
        ReleaseQuery(query);
      },
      qint32(blobs.size()));
}

// ---- Tables, columns, indexes -----------------------------------------------------------------

namespace {

QString columnType(const TOrlDataBaseField& field) {
  switch (field.DataType()) {
    case dtInteger:
      return QStringLiteral("int not null DEFAULT 0 ");
    case dtMemo:
    case dtZusatzgrafik:
    case dtAufzaehlungsliste:
      return QStringLiteral("ntext");
    case dtBoolean:
      return QStringLiteral("nvarchar(1) not null DEFAULT ('0') ");
    case dtBlob:
      return QStringLiteral("image");
    default:
      return ((field.Flags & ffCaseInsensitive) != 0 ? QStringLiteral("varchar_ignorecase(%1) not null DEFAULT ('') ")
                                                     : QStringLiteral("nvarchar(%1) not null DEFAULT ('') "))
          .arg(field.Length());
  }
}

}  // namespace

TJDBCConnection& TOrlDbsDataBaseH2::SchemaConnection(bool userTable, std::unique_ptr<TJDBCConnection>& local) {
  if (!userTable) return GetConnection();
  EnsureOpenWithRetry();
  if (!local) local = ConnectLocal(serverMode_ || localOpenForWrite_);
  return *local;
}

void TOrlDbsDataBaseH2::RunSchemaStatement(const QString& sql, bool userTable,
                                           std::unique_ptr<TJDBCConnection>& local) {
  SchemaConnection(userTable, local).ExecuteSQL(sql);
}

void TOrlDbsDataBaseH2::CreateTable(const TOrlDataBaseTable& table, QStringList*, bool scriptOnly,
                                    QStringList* script, const QString& prefix, double version) {
  CreateTableIndexed(table, scriptOnly, script, prefix, version, true);
}

bool TOrlDbsDataBaseH2::CreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix,
                                                  double version) {
  CreateTableIndexed(table, false, nullptr, prefix, version, false);
  return true;
}

void TOrlDbsDataBaseH2::CreateTableIndexed(const TOrlDataBaseTable& table, bool scriptOnly, QStringList* script,
                                           const QString& prefix, double version, bool indexes) {
  const QString name = (prefix + table.Name).toLower();
  const bool userTable = IsUserTable(table.Name, version);
  std::unique_ptr<TJDBCConnection> local;
  const auto run = [&](const QString& sql) {
    if (scriptOnly) {
      if (script != nullptr) *script << QString() << sql + u';' << QString();
      return;
    }
    RunSchemaStatement(sql, userTable, local);
  };
  const auto closeLocal = [&] {
    if (!local) return;
    try {
      local->Disconnect();
    } catch (...) {
    }
    local.reset();
  };
  BeginTransaction();
  try {
    RequestWriteForTable(prefix + table.Name, prefix);
    const QString drop = QStringLiteral("drop table if exists ") + name;
    try {
      run(drop);
    } catch (...) {
    }
    if (userTable) {
      try {
        GetConnection().ExecuteSQL(drop);
      } catch (...) {
      }
    }
    QStringList columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TOrlDataBaseField& field = *table.GetField(i);
      columns << field.Name().toLower() + u' ' + columnType(field);
    }
    QString primary;
    PrimaryKeyClause(table, primary);
    run(QStringLiteral("create table ") + name + QStringLiteral(" (") + columns.join(u',') + primary + u')');
    if (indexes)
      for (const QString& index : SecondaryIndexStatements(table, prefix)) run(index);
    // QXLocal's tables were listed before this one existed: the next linking must know it.
    if (userTable && !scriptOnly) {
      RememberLocalTable(name);
      // A server connection keeps its links: the new table is linked at once (a prefixed copy
      // is linked by its first write).
      if (serverMode_ && localTablesAttached_ && prefix.isEmpty()) LinkLocalTable(serverPath_, true, table.Name);
    }
  } catch (...) {
    closeLocal();
    RollbackAfterError();
    throw;
  }
  closeLocal();
  Commit();
  if (!prefix.isEmpty() && !scriptOnly) copies_.insert((prefix + table.Name).toUpper(), table.Name);
}

void TOrlDbsDataBaseH2::AddIndexes(const TOrlDataBaseTable& table, const QString& prefix) {
  const bool userTable = IsUserTable(table.Name);
  ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
    for (const QString& index : SecondaryIndexStatements(table, prefix)) RunSchemaStatement(index, userTable, local);
  });
}

QStringList TOrlDbsDataBaseH2::SecondaryIndexStatements(const TOrlDataBaseTable& table, const QString& prefix) {
  QStringList statements;
  for (int i = 0; i < table.AllIndexCount(); ++i)
    if (!TOrlDataBaseIndex::IsPrimaryIndex(table.GetAnyIndex(i), table))
      statements << BuildCreateIndexSql(table, i, prefix);
  return statements;
}

template <class Body>
void TOrlDbsDataBaseH2::ChangingSchema(Body body) {
  std::unique_ptr<TJDBCConnection> local;
  BeginTransaction();
  try {
    RequestWriteForTable(QString(), QString());
    body(local);
  } catch (...) {
    if (local) local->Disconnect();
    RollbackAfterError();
    throw;
  }
  if (local) local->Disconnect();
  Commit();
}

namespace {

void readIndexInfo(TJDBCConnection& connection, const QString& table, const TOrlDbsDataBaseH2::TIndexRow& row) {
  std::unique_ptr<TJDBCResultSet> result = connection.GetIndexInfo(table);
  while (!result->IsEof()) {
    row(result->GetStringByName(QStringLiteral("INDEX_NAME")), result->GetStringByName(QStringLiteral("COLUMN_NAME")));
    result->Next();
  }
}

// The names a table goes through while a copy replaces it (FinishReplacement).
constexpr char16_t kReplacingPrefix[] = u"replacing_";
constexpr char16_t kReplacedPrefix[] = u"replaced_";

QString ReplacementName(const char16_t* start, const QString& table) {
  return QString::fromUtf16(start) + table.toLower();
}

std::function<void(int)>& replaceStepHook() {
  static std::function<void(int)> hook;
  return hook;
}

void ReplaceStep(int step) {
  if (replaceStepHook()) replaceStepHook()(step);
}

// Of the names (any case), those the connection's database has as tables, or with names empty,
// the tables whose names are like the pattern; in lower case.
QStringList PresentTables(TJDBCConnection& connection, const QStringList& names, const QString& like = QString()) {
  QStringList markers;
  for (qsizetype i = 0; i < names.size(); ++i) markers << QStringLiteral("?");
  const std::unique_ptr<TJDBCPreparedStatement> statement = connection.PrepareStatement(
      QStringLiteral("select table_name from information_schema.tables where table_schema = 'PUBLIC' and ") +
      (names.isEmpty() ? QStringLiteral("table_name like ?")
                       : QStringLiteral("table_name in (") + markers.join(u',') + u')'));
  if (names.isEmpty()) statement->SetString(0, like);
  for (qsizetype i = 0; i < names.size(); ++i) statement->SetString(int(i), names.at(i).toUpper());
  QStringList present;
  const std::unique_ptr<TJDBCResultSet> result = statement->ExecuteQuery();
  while (!result->IsEof()) {
    present << result->GetString(0).toLower();
    result->Next();
  }
  statement->Close();
  return present;
}

}  // namespace

void SetH2ReplaceStepHook(std::function<void(int step)> hook) { replaceStepHook() = std::move(hook); }

bool TOrlDbsDataBaseH2::ReplaceTable(const QString& table, const QString& prefix) {
  const QString target = table.toLower();
  const QString source = (prefix + table).toLower();
  const bool userTable = IsUserTable(table);
  copies_.remove((prefix + table).toUpper());
  // Once renamed, the copy is no table to link any more: kept in the list, every later linking
  // would try it and fail.
  extraLinkedTables_.removeIf([&source](const QString& linked) { return linked.toLower() == source; });
  ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
    if (userTable) {
      try {
        // Only the links on the main connection: the tables they name are renamed below.
        GetConnection().ExecuteSQL(QStringLiteral("drop table if exists ") + target);
        GetConnection().ExecuteSQL(QStringLiteral("drop table if exists ") + source);
      } catch (...) {
      }
    }
    // A replacement of the table that stopped half-way goes first, so that its names are free.
    FinishReplacement(table, userTable, local, QString());
    // Without a copy this fails with nothing changed.
    ReplaceStep(1);
    RunSchemaStatement(QStringLiteral("alter table ") + source + QStringLiteral(" rename to ") +
                           ReplacementName(kReplacingPrefix, table),
                       userTable, local);
    FinishReplacement(table, userTable, local, prefix);
  });
  return true;
}

// The engine commits every schema statement on its own, so a replacement is a row of steps, each
// committed, that a stop (a killed process, a failed statement) may cut anywhere. Every state
// between the first and the last step has a table named "replacing_<t>" (the complete copy), and
// this routine takes any of them to the end: the copy under the table's name with the table's
// index names, nothing left aside. The steps:
//   1. the copy is renamed to replacing_<t> (ReplaceTable)
//   2. the table is renamed to replaced_<t>
//   3. replaced_<t> is dropped, and its index names with it
//   4. the copy's indexes take the table's index names
//   5. replacing_<t> is renamed to <t>
// A replaced_<t> without replacing_<t> is what the earlier two-rename replacement left: the old
// table comes back under its name, or goes when the new one holds it.
void TOrlDbsDataBaseH2::FinishReplacement(const QString& table, bool userTable,
                                          std::unique_ptr<TJDBCConnection>& local, const QString& prefix) {
  const QString target = table.toLower();
  const QString replacing = ReplacementName(kReplacingPrefix, table);
  const QString replaced = ReplacementName(kReplacedPrefix, table);
  const QStringList present = PresentTables(SchemaConnection(userTable, local), {target, replacing, replaced});
  const auto run = [&](int step, const QString& sql) {
    ReplaceStep(step);
    RunSchemaStatement(sql, userTable, local);
  };
  if (!present.contains(replacing)) {
    if (!present.contains(replaced)) return;
    if (present.contains(target))
      run(3, QStringLiteral("drop table ") + replaced);
    else
      run(5, QStringLiteral("alter table ") + replaced + QStringLiteral(" rename to ") + target);
    if (userTable) RememberLocalTable(target);
    return;
  }
  if (present.contains(target)) {
    if (present.contains(replaced)) run(2, QStringLiteral("drop table ") + replaced);
    run(2, QStringLiteral("alter table ") + target + QStringLiteral(" rename to ") + replaced);
  }
  run(3, QStringLiteral("drop table if exists ") + replaced);
  // The copy's indexes were made under the copy's name: the prefix in front of the table's index
  // name goes. Without the prefix (a replacement finished later) the described indexes tell
  // which names end in one of the table's index names.
  QStringList wanted;
  if (HasConfig()) {
    if (const TOrlDataBaseTable* described = GetConfig()->GetDatabaseDescription()->FindTable(table)) {
      for (int i = 0; i < described->AllIndexCount(); ++i)
        if (!TOrlDataBaseIndex::IsPrimaryIndex(described->GetAnyIndex(i), *described))
          wanted << GetPhysicalTableName(table).toUpper() + QString::number(i);
    }
  }
  const QString prefixed = (prefix + table).toUpper();
  QStringList indexes;
  readIndexInfo(SchemaConnection(userTable, local), replacing.toUpper(), [&indexes](const QString& index, const QString&) {
    if (!indexes.contains(index)) indexes << index;
  });
  for (const QString& index : indexes) {
    QString name;
    const QString upper = index.toUpper();
    if (!prefix.isEmpty() && upper.size() > prefix.size() && upper.startsWith(prefixed))
      name = upper.mid(prefix.size());
    for (const QString& candidate : wanted)
      if (name.isEmpty() && upper.size() > candidate.size() && upper.endsWith(candidate)) name = candidate;
    if (!name.isEmpty())
      run(4, QStringLiteral("alter index ") + index.toLower() + QStringLiteral(" rename to ") + name.toLower());
  }
  run(5, QStringLiteral("alter table ") + replacing + QStringLiteral(" rename to ") + target);
  // QXLocal's tables were listed before the table had its name again: the next linking must know it.
  if (userTable) RememberLocalTable(target);
}

void TOrlDbsDataBaseH2::RecoverInterruptedReplacements() {
  if (!HasConfig() || !connection_) return;
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  // QXLocal's names were listed when its tables were linked; QXData's are asked for.
  QStringList names = localTableNamesCache_;
  names += PresentTables(*connection_, {}, QStringLiteral("REPLAC%"));
  QStringList pending;
  for (const QString& name : names) {
    const QString upper = name.toUpper();
    for (const char16_t* start : {kReplacingPrefix, kReplacedPrefix}) {
      const QString head = QString::fromUtf16(start).toUpper();
      if (!upper.startsWith(head)) continue;
      const TOrlDataBaseTable* described = description->FindTable(upper.mid(head.size()));
      if (described == nullptr || pending.contains(described->Name)) continue;
      const bool userTable = IsUserTable(described->Name);
      if (!serverMode_ && (userTable ? localReadOnly_ : dataReadOnly_)) continue;
      pending << described->Name;
    }
  }
  if (pending.isEmpty()) return;
  try {
    ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
      for (const QString& table : pending) FinishReplacement(table, IsUserTable(table), local, QString());
    });
  } catch (const std::exception&) {
    // Whatever is left is finished by the next replacement of the table or the next start.
  }
}

void TOrlDbsDataBaseH2::DropTable(const QString& table, const QString& prefix) {
  const QString name = (prefix + table).toLower();
  const bool userTable = IsUserTable(table);
  copies_.remove(name.toUpper());
  ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
    const QString drop = QStringLiteral("drop table if exists ") + name;
    RunSchemaStatement(drop, userTable, local);
    if (!userTable) return;
    try {
      GetConnection().ExecuteSQL(drop);
    } catch (...) {
    }
    extraLinkedTables_.removeIf([&name](const QString& linked) { return linked.toLower() == name; });
  });
}

void TOrlDbsDataBaseH2::GetIgnoreCaseColumns(const QString& table, QStringList& list) {
  list.clear();
  // H2 2.x keeps the column's type in DATA_TYPE; VARCHAR_IGNORECASE is its own type name there.
  ForEachRow(QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
             QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = '") +
                 table.toUpper().replace(u'\'', QStringLiteral("''")) +
                 QStringLiteral("' and TABLE_SCHEMA = 'PUBLIC' and DATA_TYPE = 'VARCHAR_IGNORECASE'"),
             [&list](TJDBCSimpleAbfrageObj& query) { list << query.GetValue(0); });
}

void TOrlDbsDataBaseH2::ForEachRow(const QString& table, const QString& sql,
                                   const std::function<void(TJDBCSimpleAbfrageObj&)>& row) {
  bool created = false;
  TJDBCSimpleAbfrageObj* query = PrepareQuery(table, sql, created);
  Execute(query);
  try {
    for (; !query->eof(); query->next()) row(*query);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
}

void TOrlDbsDataBaseH2::ReadFieldInfos(const QString& table) {
  QStringList ignoreCase;
  GetIgnoreCaseColumns(table, ignoreCase);
  bool created = false;
  TJDBCSimpleAbfrageObj* query =
      PrepareQuery(table, QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" WHERE 1=2"),
                   created);
  Execute(query);
  try {
    TJDBCResultSet& result = *query->ResultSet;
    const int count = result.GetFieldCount();
    for (int i = 0; i < count; ++i) {
      const QString column = result.GetFieldName(i);
      quint8 kind = dtString;
      qint32 length = result.GetColumnDisplaySize(i);
      switch (result.GetFieldType(i)) {
        case ftInteger:
          kind = dtInteger;
          length = 0;
          break;
        case ftBlob:
          kind = dtBlob;
          length = 0;
          break;
        case ftMemo:
          kind = dtMemo;
          break;
        default:
          // "ntext" is a VARCHAR of 1e9 characters in H2 2.x: that is a memo, not a text field.
          if (length >= 1000000000) kind = dtMemo;
          break;
      }
      FieldInfos().SetInfo(table + u'.' + column.toUpper(), kind, length, ignoreCase.contains(column) ? 1 : 0);
    }
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
}

bool TOrlDbsDataBaseH2::TableExists(const QString& table) {
  try {
    std::unique_ptr<TJDBCPreparedStatement> statement = GetConnection().PrepareStatement(
        QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" WHERE 1=2"));
    statement->ExecuteQuery();
    return true;
  } catch (...) {
    return false;
  }
}


void TOrlDbsDataBaseH2::readTableIndexInfo(const QString& table, const TIndexRow& row) {
  if (IsUserTable(table)) {
    std::unique_ptr<TJDBCConnection> local = ConnectLocal(localOpenForWrite_);
    readIndexInfo(*local, table, row);
    local->Disconnect();
  } else {
    readIndexInfo(GetConnection(), table, row);
  }
}

bool TOrlDbsDataBaseH2::GetIndexNames(const QString& table, QStringList& list) {
  QString previous;
  bool first = true;
  const auto row = [&](const QString& index, const QString&) {
    if (first || index != previous) list << index;
    first = false;
    previous = index;
  };
  readTableIndexInfo(table, row);
  return true;
}

bool TOrlDbsDataBaseH2::GetIndexFields(const QString& table, QStringList& list) {
  QString previous;
  QString fields;
  const auto row = [&](const QString& index, const QString& column) {
    if (index != previous) {
      if (!fields.isEmpty()) list << fields;
      fields.clear();
      previous = index;
    }
    fields += (fields.isEmpty() ? QString() : QStringLiteral(",")) + column;
  };
  readTableIndexInfo(table, row);
  if (!fields.isEmpty()) list << fields;
  return true;
}

// ---- Small operations -------------------------------------------------------------------------

quint8 TOrlDbsDataBaseH2::GetCapabilities() { return TOrlDbsDataBaseSQL::GetCapabilities() | 0x04 | 0x10 | 0x20; }

bool TOrlDbsDataBaseH2::CanCreateTables() { return serverMode_ || !dataReadOnly_; }

qint32 TOrlDbsDataBaseH2::GetMaxBlobSize() { return 33554432; }

qint32 TOrlDbsDataBaseH2::GetSizeLimit(quint8 kind) {
  if (kind == 0) return 600;
  if (kind == 1) return 2000;
  return -1;
}

bool TOrlDbsDataBaseH2::GetDatabasePassword(QString& password) {
  password = filePassword_;
  return !password.isEmpty();
}

void TOrlDbsDataBaseH2::GetDatabaseInfo(QStringList& list) {
  TOrlDbsDataBaseSQL::GetDatabaseInfo(list);
  list << QStringLiteral("VERSION=") + GetConnection().GetProductVersion();
  list << QStringLiteral("Max Java-Memory= %1 MB").arg(GetJavaHeapMB());
}

bool TOrlDbsDataBaseH2::IsSameDatabase(TOrlDbsDataBase* other) {
  auto* h2 = dynamic_cast<TOrlDbsDataBaseH2*>(other);
  if (h2 == nullptr) return false;
  struct Side {
    bool server;
    QString serverName;
    QString serverPath;
    QString dataFolder;
  };
  const auto read = [](TOrlDbsDataBaseH2& driver) {
    const TH2Settings settings = TH2Settings::Read(*driver.GetConfig());
    return Side{settings.ServerMode, settings.Server.toUpper(),
                QDir::fromNativeSeparators(settings.ServerPathAsFolder).toUpper(),
                QDir::fromNativeSeparators(settings.DataFolder).toUpper()};
  };
  const Side mine = read(*this);
  const Side theirs = read(*h2);
  const QString computer = QSysInfo::machineHostName().toUpper();
  if (!mine.server && !theirs.server) return mine.dataFolder == theirs.dataFolder;
  if (mine.server && !theirs.server) return mine.serverName == computer && mine.serverPath == theirs.dataFolder;
  if (!mine.server && theirs.server) return theirs.serverName == computer && mine.dataFolder == theirs.serverPath;
  // Two servers: the same server and the same folder on it.
  return mine.serverName == theirs.serverName && mine.serverPath == theirs.serverPath;
}

void TOrlDbsDataBaseH2::DeleteDatabaseFiles(const QString& folder, const QString& database) {
  // Other users' processes may hold the files; on Linux an unlink would succeed under them, so
  // the files go only while this process holds the write lock.
  TH2LockObject lock;
  lock.SetDatabase(folder, database);
  lock.AcquireWrite(false);
  const QDir dir(QDir::fromNativeSeparators(folder));
  const QString lockFile = database + QStringLiteral(".h2lck");
  for (const QFileInfo& file : dir.entryInfoList({database + QStringLiteral(".*")}, QDir::Files)) {
    // The lock file stays: deleting it would split the lock between processes.
    if (file.fileName().compare(lockFile, Qt::CaseInsensitive) == 0 || file.fileName().endsWith(QStringLiteral(".h2lck")))
      continue;
    WideDeleteFile(file.absoluteFilePath());
  }
  QDir(dir.filePath(database + QStringLiteral(".lobs.db"))).removeRecursively();
  lock.Unlock(false);
}

void TOrlDbsDataBaseH2::DeleteDatabase() {
  TOrlConfig* config = GetConfig();
  const TH2Settings settings = TH2Settings::Read(*config, GetConfigKey());
  if (!settings.ServerMode) {
    DeleteDatabaseFiles(settings.DataFolder, kDataName);
    DeleteDatabaseFiles(config->GetH2LocalDir(settings.LocalFolder), kLocalName);
  }
  localTableNamesCache_.clear();
  localTableNamesListed_ = false;
}

// ---- Availability and registration ------------------------------------------------------------

namespace {

// CRC-32 of the engine's jar the driver was made with.
constexpr quint32 kH2JarCrc = 0xC79CF679;

enum class Availability { Unchecked, Available, Unavailable };
// Asked only on the user-interface thread; unchecked until the jar was found once.
Availability availability = Availability::Unchecked;

QString h2JarPath() {
  const QString own = joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("VQJava/h2.jar"));
  return WideFileExists(own) ? own : QStringLiteral("/usr/share/java/h2.jar");
}

bool javaAtLeast11() {
  const QString exe = GetJavaExePath();
  if (exe.isEmpty()) return false;
  QFile release(QFileInfo(QFileInfo(exe).absolutePath()).absolutePath() + QStringLiteral("/release"));
  if (!release.open(QIODevice::ReadOnly)) return false;
  static const QRegularExpression version(QStringLiteral("JAVA_VERSION=\"(\\d+)"));
  const auto match = version.match(QString::fromUtf8(release.readAll()));
  return match.hasMatch() && match.captured(1).toInt() >= 11;
}

}  // namespace

bool IsH2DriverAvailable() {
  if (availability == Availability::Unchecked) {
    const QString jar = h2JarPath();
    if (!WideFileExists(jar)) return false;
    // The engine's 2.1 line only (Debian's 2.1.214): 1.x and 2.2 files differ from its own.
    const bool version21 = FileCrcInList(jar, {kH2JarCrc});
    availability = (javaAtLeast11() && version21) ? Availability::Available : Availability::Unavailable;
  }
  return availability == Availability::Available;
}

void InitializeOrlDbsDataH2viaJNI() {
  RegisterDatabaseDriver(
      QString::fromUtf16(H2DatabaseTypeName), [] { return std::make_unique<TOrlDbsDataBaseH2>(); },
      [] { return IsH2DriverAvailable(); });
}

void RunH2DriverStartup(TDriverStartup& startup) {
  startup.Step("VQJavaHelper", [] { InitializeVQJavaHelper(); });
  startup.Step("VQH2DatabaseHelper", InitializeVQH2DatabaseHelper);
  startup.Step("VQJNI_JDBC", InitializeVQJNI_JDBC, FinalizeVQJNI_JDBC);
  startup.Step("OrlDbsDataH2LockObject", [] { InitializeOrlDbsDataH2LockObject(); });
  startup.Step("OrlDbsDataH2viaJNI", InitializeOrlDbsDataH2viaJNI);
}

QString H2ServerEngineJar() { return QString::fromUtf16(kSystemH2JarPath); }

void StartH2DriverStack() {
  static bool started = false;
  if (started) return;
  started = true;
  TDriverStartup startup(nullptr);
  RunH2DriverStartup(startup);
}
