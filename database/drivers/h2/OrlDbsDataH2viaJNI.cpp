#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI_Query.h"

#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/MonotonicClock.h"
#include "platform/RecordLockFile.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QCoreApplication>
#include <QSysInfo>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

using h2driver::nowTick;

namespace {

const QString kDataName = QString::fromUtf16(kH2DataDatabase);
const QString kLocalName = QString::fromUtf16(kH2LocalDatabase);
const QString kUser = QString::fromUtf16(kH2User);
const QString kFixedPassword = QString::fromUtf16(kH2FixedPassword);
// H2's code for a database file that another process holds.
constexpr int kDatabaseInUse = 90020;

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

QString BuildH2Password(const QString& filePassword, TH2PasswordForm form) {
  return filePassword.isEmpty() ? kFixedPassword : H2FilePasswordIn(form, filePassword) + u' ' + kFixedPassword;
}

TH2PasswordForm ConnectH2(std::unique_ptr<TJDBCConnection>& connection, const QString& prefix, const QString& options,
                          const QString& filePassword, const QString& user, const QString& databasePath, int port,
                          const QString& server) {
  const auto connect = [&](TH2PasswordForm form) {
    connection = std::make_unique<TJDBCConnection>();
    connection->SetUrl(BuildH2Url(prefix, options, filePassword, databasePath, port, server));
    connection->SetUser(user);
    connection->SetPassword(BuildH2Password(filePassword, form));
    connection->Connect(true);
  };
  try {
    connect(TH2PasswordForm::Engine);
    return TH2PasswordForm::Engine;
  } catch (const std::exception& e) {
    if (!H2EarlierFormMayOpen(e, filePassword)) throw;
  }
  // Files a user encrypted before the engine form keep their key.
  connect(TH2PasswordForm::Earlier);
  return TH2PasswordForm::Earlier;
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

bool H2DatabaseToBeMade(const QString& folder, const QString& database, bool readOnly) {
  // In a folder that cannot be written nobody was making it: the mark came along with a copy.
  return !H2DatabaseExists(folder, database) || (!readOnly && WideFileExists(H2MakingMarkFile(folder, database)));
}

QString H2LegacyDatabaseFile(const QString& folder, const QString& database) {
  for (const char* ending : {".h2.db", ".data.db"}) {
    const QString file = joinPath(folder, database + QString::fromLatin1(ending));
    if (WideFileExists(file)) return file;
  }
  return {};
}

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

}  // namespace

TH2Settings TH2Settings::Read(TOrlConfig& config, const QString& key, TH2LocalFolderDefault localDefault) {
  const QString defaultFolder = QStringLiteral("Data");
  TH2Settings settings;
  settings.ServerMode = config.ReadBool(DriverSettingKey(key, kServerModeKey), false);
  settings.Server = config.ReadString(DriverSettingKey(key, kServerKey), QString());
  settings.Port = config.ReadInteger(DriverSettingKey(key, kPortKey), kH2DefaultPort);
  settings.ServerPath = config.ReadString(DriverSettingKey(key, kServerPathKey), QString());
  settings.ServerPathAsFolder = config.ReadPath(DriverSettingKey(key, kServerPathKey), defaultFolder);
  settings.DataFolderSet = !config.ReadPath(DriverSettingKey(key, kDataFolderKey), QString()).isEmpty();
  settings.DataFolder = config.ReadPath(DriverSettingKey(key, kDataFolderKey), defaultFolder);
  settings.LocalFolder = config.ReadPath(DriverSettingKey(key, kLocalFolderKey),
                                         localDefault == TH2LocalFolderDefault::DataFolder ? settings.DataFolder
                                                                                           : defaultFolder);
  settings.Password = config.ReadDatabasePassword(DriverSettingKey(key, kPasswordKey));
  settings.MaxTransactionRows =
      config.ReadInteger(DriverSettingKey(key, kMaxTransactionRowsKey), kH2DefaultMaxTransactionRows);
  settings.TrustStore = config.ReadPath(DriverSettingKey(key, kTrustStoreKey), QString());
  settings.TrustStorePassword = config.ReadString(DriverSettingKey(key, kTrustStorePasswordKey), QString());
  return settings;
}

void TH2Settings::Write(TOrlConfig& config, const QString& key, unsigned parts) const {
  if (parts & Connection) {
    config.WriteBool(DriverSettingKey(key, kServerModeKey), ServerMode);
    config.WriteString(DriverSettingKey(key, kServerKey), Server);
    config.WriteInteger(DriverSettingKey(key, kPortKey), Port);
    config.WriteString(DriverSettingKey(key, kServerPathKey), ServerPath);
  }
  if (parts & Local) config.WritePath(DriverSettingKey(key, kLocalFolderKey), LocalFolder);
  if (parts & Data) config.WritePath(DriverSettingKey(key, kDataFolderKey), DataFolder);
  if (parts & FilePassword) {
    if (Password.isEmpty())
      config.DeleteKey(DriverSettingKey(key, kPasswordKey));
    else
      config.WriteDatabasePassword(DriverSettingKey(key, kPasswordKey), Password, 1);
  }
  if (parts & TransactionRows) config.WriteInteger(DriverSettingKey(key, kMaxTransactionRowsKey), MaxTransactionRows);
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
  const bool dataMissing = H2DatabaseToBeMade(dataFolder_, kDataName, dataReadOnly_);
  const bool localMissing = H2DatabaseToBeMade(GetLocalFolder(), kLocalName, localReadOnly_);
  if (!dataMissing && !localMissing) return;
  AcquireLocks(dataMissing, localMissing);
  // The databases this connect marked as in the making: folder and name.
  std::vector<std::pair<QString, QString>> making;
  try {
    if (dataMissing && !MarkMaking(dataFolder_, kDataName).isEmpty()) making.emplace_back(dataFolder_, kDataName);
    if (localMissing && !MarkMaking(GetLocalFolder(), kLocalName).isEmpty()) making.emplace_back(GetLocalFolder(), kLocalName);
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
  } catch (...) {
    // A mark must stay only where its maker died: one left by a connect that failed (on a damaged
    // catalogue, say) would make the next connect delete a database put there later, the user's.
    // What the engine wrote of a database before the failure is nobody's data and goes first.
    try {
      CloseConnection();
    } catch (...) {
    }
    for (const auto& [folder, database] : making) AbandonMaking(folder, database);
    throw;
  }
  for (const auto& [folder, database] : making) {
    const QString mark = H2MakingMarkFile(folder, database);
    DeleteFileIfExists(mark);
    if (WideFileExists(mark)) throw Exception(QStringLiteral("H2 serialized: Cannot delete file: ") + mark);
  }
  CloseAll(false);
}

void TOrlDbsDataBaseH2::DeleteHalfMade(const QString& folder, const QString& database) {
  for (const char* ending : {".mv.db", ".trace.db"}) {
    const QString file = joinPath(folder, database + QLatin1String(ending));
    DeleteFileIfExists(file);
    if (WideFileExists(file)) throw Exception(QStringLiteral("H2 serialized: Cannot delete file: ") + file);
  }
}

void TOrlDbsDataBaseH2::AbandonMaking(const QString& folder, const QString& database) noexcept {
  try {
    DeleteHalfMade(folder, database);
    DeleteFileIfExists(H2MakingMarkFile(folder, database));
  } catch (...) {
    // The mark stays with what could not be deleted: the next connect deletes it.
  }
}

QString TOrlDbsDataBaseH2::MarkMaking(const QString& folder, const QString& database) {
  const QString mark = H2MakingMarkFile(folder, database);
  if (WideFileExists(mark)) {
    // Its maker ended before the database was whole: what the engine had written of it is
    // nobody's data, and it could not be opened.
    DeleteHalfMade(folder, database);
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
  // A batch written behind that failed fails the commit, and the transaction ends rolled back as
  // after any failed commit: the caller's level is gone by then, and a transaction left open
  // would take every later write of the program without ever committing it. A rollback first
  // waits for such a batch and forgets it.
  std::exception_ptr failure;
  if (commit) {
    try {
      FinishWritesBehind();
    } catch (...) {
      failure = std::current_exception();
      commit = false;
    }
  } else {
    DropBlockWrites();
  }
  transactionLevel_ = 0;
  try {
    EndConnectionTransaction(commit);
  } catch (...) {
    // After a failed batch the rollback's own failure is not the one that counts.
    if (!failure) failure = std::current_exception();
  }
  if (failure) {
    try {
      ReleaseWriteAccess();
    } catch (...) {
    }
    std::rethrow_exception(failure);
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
  // As the class path takes it: the program's own only where nobody else may change it.
  const QString own = joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("VQJava/h2.jar"));
  return WideFileExists(own) && platform::isTrustedOrSkipped(own, QStringLiteral("Java class-path file"))
             ? own
             : QStringLiteral("/usr/share/java/h2.jar");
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
