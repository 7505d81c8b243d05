#include "database/drivers/h2/OrlDbsDataH2LockObject.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/ApplicationServices.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/system/VQBigIni.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "platform/MonotonicClock.h"
#include "platform/PathConvention.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

const QString kSection = QStringLiteral("Database");
const QString kActTemp = QStringLiteral("ActTemp");
const QString kTempList = QStringLiteral("TempList");

QString& ownerId() {
  // One id for the process: its markers say which of them are its own.
  static QString id;
  return id;
}

QString translate(const char16_t* text) { return ApplicationServices().Translate(QString::fromUtf16(text)); }

QString crLf() { return QStringLiteral("\r\n"); }

// A copy's name as the list may hold it: a folder directly in the main folder. Anything else
// (a path, "..") would let a damaged or planted list make the clean-up delete elsewhere.
bool isCopyName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

QString MakeLockOwnerId(const QString& userName) {
  QString user = userName;
  user.replace(QLatin1Char('.'), QLatin1Char('_'));
  return SanitizeFileName(NewGuidText() + QStringLiteral(" (") + user + QLatin1Char(')'));
}

QString LockOwnerId() {
  if (ownerId().isEmpty()) InitializeOrlDbsDataH2LockObject();
  return ownerId();
}

void InitializeOrlDbsDataH2LockObject() { InitializeOrlDbsDataH2LockObject(GetCurrentUserName(false, false)); }

void InitializeOrlDbsDataH2LockObject(const QString& userName) { ownerId() = MakeLockOwnerId(userName); }

// Marks the object busy while a wait or a clean-up runs; a second entry is a caller's fault that
// would tear the handles out from under the running one.
class TH2LockObject::BusyScope {
 public:
  explicit BusyScope(TH2LockObject& owner) : owner_(owner) {
    if (owner_.busy_) throw Exception(QStringLiteral("H2 serialized: Lock object called again while it waits: ") + owner_.databaseName_);
    owner_.busy_ = true;
  }
  ~BusyScope() { owner_.busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TH2LockObject& owner_;
};

TH2LockObject::~TH2LockObject() {
  lockHandle_.close();
  markerHandle_.closeAndDelete();
  waitMarkerHandle_.closeAndDelete();
  waitForWriteHandle_.closeAndDelete();
}

void TH2LockObject::SetDatabase(const QString& folder, const QString& name) {
  folder_ = StripTrailingPathDelimiters(platform::toFileSystemPath(folder));
  databaseName_ = name;
  waitForWriteFile_ = PathIn(folder_, QStringLiteral(".waitforwrite.h2lck"));
}

// ---- Files ------------------------------------------------------------------------------------------

QString TH2LockObject::PathIn(const QString& folder, const QString& suffix) const {
  return folder + QLatin1Char('/') + databaseName_ + suffix;
}

QString TH2LockObject::LockFilePath(const QString& folder) const { return PathIn(folder, QStringLiteral(".h2lck")); }

bool TH2LockObject::HoldsDatabase(const QString& folder) const {
  // The engine's file, and those of its older versions, which the driver then reports as such.
  for (const char* suffix : {".mv.db", ".h2.db", ".data.db"})
    if (WideFileExists(PathIn(folder, QString::fromLatin1(suffix)))) return true;
  return false;
}

QStringList TH2LockObject::DatabaseFiles(const QString& folder) const {
  QStringList files;
  FindFilesW(files, folder, databaseName_ + QStringLiteral(".*.*"));
  files.removeIf([](const QString& file) {
    const QString extension = WideExtractFileExt(file).toLower();
    return extension == QLatin1String(".h2lck") || extension == QLatin1String(".tempdbs");
  });
  return files;
}

template <class Step>
auto TH2LockObject::Retrying(int tries, qint64 pauseMs, Step step) {
  for (int attempt = 1;; ++attempt) {
    try {
      return step();
    } catch (const std::exception&) {
      if (attempt >= tries) throw;
    }
    Context().Clock().sleepMs(pauseMs);
  }
}

// ---- Locks ------------------------------------------------------------------------------------------

bool TH2LockObject::OpenSharedLock(const QString& folder, platform::RecordLockFile& handle, bool onlyIfExists) {
  handle.close();
  const QString path = LockFilePath(folder);
  if (onlyIfExists && !WideFileExists(path)) return true;
  for (int attempt = 1; !WideFileExists(path); ++attempt) {
    if (platform::RecordLockFile::createEmpty(path)) break;
    if (attempt >= timings_.CreateLockTries) throw Exception(QStringLiteral("H2 serialized: Cannot Create Lockfile: ") + path);
    Context().Clock().sleepMs(timings_.CreateLockPauseMs);
  }
  handle = platform::RecordLockFile::openShared(path);
  return handle.isOpen();
}

bool TH2LockObject::OpenExclusiveLock(const QString& folder, platform::RecordLockFile& handle) {
  handle = platform::RecordLockFile::openExclusive(LockFilePath(folder));
  return handle.isOpen();
}

QStringList TH2LockObject::MarkersIn(const QString& folder, bool writers) const {
  QStringList markers;
  FindFilesW(markers, folder,
             databaseName_ + QStringLiteral(".*.") + (writers ? QStringLiteral("write") : QStringLiteral("read")) +
                 QStringLiteral(".h2lck"));
  return markers;
}

QString TH2LockObject::MarkerOwner(const QString& marker) {
  const QStringList parts = WideExtractFileName(marker).split(QLatin1Char('.'));
  return parts.size() < 4 ? QString() : parts[parts.size() - 3];
}

QStringList TH2LockObject::WaitMarkers() const {
  QStringList markers;
  FindFilesW(markers, folder_, databaseName_ + QStringLiteral(".*.wait.h2lck"));
  return markers;
}

void TH2LockObject::DeleteStaleMarkers(const QString& folder) const {
  const QString own = LockOwnerId().toUpper();
  for (const QString& marker : MarkersIn(folder, false) + MarkersIn(folder, true) + WaitMarkers())
    // Asking deletes a marker nobody holds any more: its process has ended, killed perhaps.
    if (MarkerOwner(marker).toUpper() != own) platform::RecordLockFile::isHeldByOther(marker);
}

void TH2LockObject::WriteOwnMarker(bool writer) {
  const QString suffix = writer ? QStringLiteral(".write.h2lck") : QStringLiteral(".read.h2lck");
  const QString path = PathIn(GetActiveFolder(), QLatin1Char('.') + LockOwnerId() + suffix);
  // The marker of a try before stays as it is: made anew on every try, it would be missing now
  // and then from the wait message that others show meanwhile.
  if (markerHandle_.isOpen() && markerHandle_.path() == path) return;
  markerHandle_.closeAndDelete();
  // Once per marker of this process: the markers that processes left when they were killed go.
  DeleteStaleMarkers(GetActiveFolder());
  // A marker that cannot be made only leaves this process out of the wait message of others.
  markerHandle_ = platform::RecordLockFile::openExclusive(path);
}

bool TH2LockObject::TryReadLock(bool readOnly) {
  if (!readOnly) WriteOwnMarker(false);
  const bool locked = OpenSharedLock(GetActiveFolder(), lockHandle_, readOnly);
  heldWithoutFile_ = locked && !lockHandle_.isOpen();
  return locked;
}

bool TH2LockObject::TryWriteLock() {
  WriteOwnMarker(true);
  writing_ = OpenExclusiveLock(GetActiveFolder(), lockHandle_);
  return writing_;
}

bool TH2LockObject::IsWriterWaiting() { return platform::RecordLockFile::isHeldByOther(waitForWriteFile_); }

void TH2LockObject::MarkWaiting() {
  // Without it this process is only not let in early; it still gets the database in turn.
  if (!waitMarkerHandle_.isOpen())
    waitMarkerHandle_ =
        platform::RecordLockFile::openExclusive(PathIn(folder_, QLatin1Char('.') + LockOwnerId() + QStringLiteral(".wait.h2lck")));
}

bool TH2LockObject::IsOtherWaiting() const {
  const QString own = LockOwnerId().toUpper();
  for (const QString& marker : WaitMarkers())
    // A marker nobody holds any more is deleted on the way.
    if (MarkerOwner(marker).toUpper() != own && platform::RecordLockFile::isHeldByOther(marker)) return true;
  return false;
}

void TH2LockObject::AcquireRead(bool readOnly) {
  const BusyScope busy(*this);
  waitStart_ = Context().Clock().nowMs();
  try {
    for (;;) {
      FollowActiveTemp(true);
      if (!IsWriterWaiting() && TryReadLock(readOnly)) break;
      // A read-only folder takes no files of this process.
      if (!readOnly) MarkWaiting();
      WaitStep();
    }
  } catch (...) {
    // An acquire that fails holds nothing afterwards.
    CloseWaitDialog();
    markerHandle_.closeAndDelete();
    waitMarkerHandle_.closeAndDelete();
    throw;
  }
  CloseWaitDialog();
  waitMarkerHandle_.closeAndDelete();
}

void TH2LockObject::AcquireWrite(bool readOnly) {
  if (readOnly)
    throw VQException(translate(u"!!Die Datenbank ist schreibgeschützt. Daten können nicht gespeichert werden. Verzeichnis:") +
                      QLatin1Char(' ') + folder_);
  const BusyScope busy(*this);
  platform::MonotonicClock& clock = Context().Clock();
  try {
    waitStart_ = clock.nowMs();
    while (!waitForWriteHandle_.isOpen()) {
      if (!IsWriterWaiting()) waitForWriteHandle_ = platform::RecordLockFile::openExclusive(waitForWriteFile_);
      if (waitForWriteHandle_.isOpen()) break;
      MarkWaiting();
      WaitStep();
    }
    // From here on new readers and writers of other processes wait.
    waitStart_ = clock.nowMs();
    for (;;) {
      FollowActiveTemp(true);
      if (TryWriteLock()) break;
      if (allowTempCopy_ && clock.nowMs() - waitStart_ > timings_.TempCopyAfterMs) MakeTempCopy();
      MarkWaiting();
      WaitStep();
    }
  } catch (...) {
    // An acquire that fails holds nothing afterwards: its announcement would stop everybody else.
    CloseWaitDialog();
    markerHandle_.closeAndDelete();
    waitMarkerHandle_.closeAndDelete();
    waitForWriteHandle_.closeAndDelete();
    throw;
  }
  CloseWaitDialog();
  waitMarkerHandle_.closeAndDelete();
}

bool TH2LockObject::TryAcquireWrite() {
  const BusyScope busy(*this);
  FollowActiveTemp(true);
  if (IsWriterWaiting() || IsOtherWaiting()) return false;
  waitForWriteHandle_ = platform::RecordLockFile::openExclusive(waitForWriteFile_);
  if (waitForWriteHandle_.isOpen() && TryWriteLock()) return true;
  markerHandle_.closeAndDelete();
  waitForWriteHandle_.closeAndDelete();
  return false;
}

void TH2LockObject::Unlock(bool fast) {
  const BusyScope busy(*this);
  platform::MonotonicClock& clock = Context().Clock();
  const QString activeFolder = GetActiveFolder();
  const auto releaseAll = [this] {
    waitForWriteHandle_.closeAndDelete();
    lockHandle_.close();
    heldWithoutFile_ = false;
    markerHandle_.closeAndDelete();
    writing_ = false;
  };
  if (lockHandle_.isOpen()) {
    if (fast) {
      clock.sleepMs(timings_.FastUnlockPauseMs);
    } else if (writing_) {
      // The engine's own lock file of a database it used a lock-file method for.
      const QString engineLock = PathIn(activeFolder, QStringLiteral(".lock.db"));
      for (int test = 1; WideFileExists(engineLock); ++test) {
        clock.sleepMs(timings_.LockGonePauseMs);
        if (test >= timings_.LockGoneTests) {
          releaseAll();
          throw Exception(QStringLiteral("H2 serialized: Lockfile exists after close:") + engineLock);
        }
      }
    }
  }
  releaseAll();
}

// ---- Temporary copies -------------------------------------------------------------------------------

TH2LockObject::TempList TH2LockObject::ReadTempList() {
  const QString path = PathIn(folder_, QStringLiteral(".tempdbs"));
  return Retrying(timings_.FileTries, timings_.FilePauseMs, [&] {
    TBigIniFile ini(path, true);
    TempList list;
    list.active = ini.ReadString(kSection, kActTemp, QString());
    if (!isCopyName(list.active)) list.active.clear();
    for (const QString& name : ini.ReadString(kSection, kTempList, QString()).split(QLatin1Char('|')))
      if (isCopyName(name)) list.copies << name;
    return list;
  });
}

void TH2LockObject::WriteTempList(const TempList& list) {
  const QString path = PathIn(folder_, QStringLiteral(".tempdbs"));
  Retrying(timings_.FileTries, timings_.FilePauseMs, [&] {
    if (list.active.isEmpty() && list.copies.isEmpty()) {
      DeleteFileIfExists(path);
      if (WideFileExists(path)) throw Exception(QStringLiteral("H2 serialized: Cannot delete file: ") + path);
      return;
    }
    // Written beside it and renamed over it, so that another process never reads half a list.
    const QString pending = PathIn(folder_, QStringLiteral(".%1.tempdbs").arg(QCoreApplication::applicationPid()));
    DeleteFileIfExists(pending);
    {
      TBigIniFile ini(pending, true);
      ini.WriteString(kSection, kActTemp, list.active);
      ini.WriteString(kSection, kTempList, list.copies.join(QLatin1Char('|')));
      ini.UpdateFile();
    }
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(path).constData()) != 0) {
      DeleteFileIfExists(pending);
      throw Exception(QStringLiteral("H2 serialized: Cannot write file: ") + path);
    }
  });
}

void TH2LockObject::RegisterTempCopy(const QString& target) {
  const QString name = target == folder_ ? QString() : target.mid(folder_.size() + 1);
  TempList list = ReadTempList();
  if (!name.isEmpty() && !list.copies.contains(name)) list.copies << name;
  list.active = name;
  WriteTempList(list);
}

void TH2LockObject::CopyDatabaseFiles(const QString& source, const QString& target) {
  const bool existed = WideDirectoryExists(target);
  try {
    if (!WideForceDirectories(target)) throw Exception(QStringLiteral("Cannot create folder ") + target);
    // Each file is replaced whole, so the target holds its old database until the new one is in.
    QStringList copied;
    for (const QString& file : DatabaseFiles(source)) {
      const QString name = WideExtractFileName(file);
      CopyFileWithProgress(file, target + QLatin1Char('/') + name);
      copied << name;
    }
    // Files of the old database that the new one does not have (a trace, split parts).
    for (const QString& file : DatabaseFiles(target))
      if (!copied.contains(WideExtractFileName(file))) WideDeleteFile(file);
  } catch (...) {
    if (!existed) DeleteFolderTree(target, true, false, nullptr);
    throw;
  }
}

void TH2LockObject::CopyTempDatabase(const QString& source, const QString& target) {
  try {
    Retrying(timings_.FileTries, timings_.FilePauseMs, [&] {
      CopyDatabaseFiles(source, target);
      RegisterTempCopy(target);
    });
  } catch (const std::exception& e) {
    throw VQException(QStringLiteral("H2 serialized: Cannot copy temp-database, cause:") + ExceptionMessageW(e));
  }
  activeTemp_ = target == folder_ ? QString() : target;
}

void TH2LockObject::MakeTempCopy() {
  platform::RecordLockFile readers;
  // A writer works in the folder in use: nothing to copy from.
  if (!OpenSharedLock(GetActiveFolder(), readers, false)) return;
  platform::RecordLockFile main;
  QString target;
  if (!activeTemp_.isEmpty() && OpenExclusiveLock(folder_, main)) {
    target = folder_;  // nobody uses the main database: the copy goes back there
  } else {
    for (int n = 1; target.isEmpty(); ++n) {
      const QString candidate = PathIn(folder_, QStringLiteral(".%1.tmp").arg(n));
      if (WideFileGetAttr(candidate) == -1) target = candidate;
    }
  }
  CopyTempDatabase(GetActiveFolder(), target);
}

bool TH2LockObject::FollowActiveTemp(bool setActive) {
  QString candidate = folder_;
  const QString active = ReadTempList().active;
  if (!active.isEmpty()) candidate = folder_ + QLatin1Char('/') + active;
  if (candidate != folder_ && !HoldsDatabase(candidate)) {
    Context().Clock().sleepMs(timings_.EmptyTempRecheckMs);
    if (!HoldsDatabase(candidate)) {
      try {
        RegisterTempCopy(folder_);
      } catch (const std::exception&) {
        // Whoever looks next tries again.
      }
      candidate = folder_;
    }
  }
  if (candidate == GetActiveFolder()) return false;
  if (setActive) activeTemp_ = candidate == folder_ ? QString() : candidate;
  return true;
}

void TH2LockObject::MergeBackTemp() {
  if (activeTemp_.isEmpty() || IsWriterWaiting()) return;
  platform::RecordLockFile main;
  if (!OpenExclusiveLock(folder_, main)) return;
  waitForWriteHandle_ = platform::RecordLockFile::openExclusive(waitForWriteFile_);
  if (!waitForWriteHandle_.isOpen()) return;
  platform::RecordLockFile copy;
  try {
    if (OpenExclusiveLock(activeTemp_, copy)) {
      CopyTempDatabase(activeTemp_, folder_);
      activeTemp_.clear();
    }
  } catch (...) {
    waitForWriteHandle_.closeAndDelete();
    throw;
  }
  waitForWriteHandle_.closeAndDelete();
}

void TH2LockObject::DeleteStaleTempFolders() {
  TempList list = ReadTempList();
  const QStringList names = list.copies;
  for (const QString& name : names) {
    if (name == list.active) continue;
    const QString folder = folder_ + QLatin1Char('/') + name;
    if (!HoldsDatabase(folder)) {
      list.copies.removeAll(name);
      WriteTempList(list);
      continue;
    }
    platform::RecordLockFile unused;
    if (!OpenExclusiveLock(folder, unused)) continue;
    list.copies.removeAll(name);
    WriteTempList(list);
    unused.close();
    DeleteFolderTree(folder, true, false, nullptr);
    if (WideDirectoryExists(folder)) {
      list.copies << name;
      WriteTempList(list);
    }
  }
}

void TH2LockObject::Cleanup() {
  const BusyScope busy(*this);
  MergeBackTemp();
  DeleteStaleTempFolders();
  DeleteStaleMarkers(folder_);
}

// ---- Waiting ----------------------------------------------------------------------------------------

QStringList TH2LockObject::GetLockHolders(bool writers) const {
  QStringList users;
  const QString own = LockOwnerId().toUpper();
  for (const QString& marker : MarkersIn(GetActiveFolder(), writers)) {
    const QString id = MarkerOwner(marker);
    if (id.isEmpty() || id.toUpper() == own) continue;
    // A marker nobody holds was left by a process that ended: it is gone after this.
    if (!platform::RecordLockFile::isHeldByOther(marker)) continue;
    const qsizetype open = id.indexOf(QStringLiteral(" ("));
    if (open < 0 || !id.endsWith(QLatin1Char(')'))) continue;
    users << id.mid(open + 2, id.size() - open - 3);
  }
  return users;
}

QString TH2LockObject::BuildWaitMessage() const {
  QString message = translate(u"!!Die Datenbank wird von einem anderen Benutzer exklusiv gesperrt!") + crLf() +
                    translate(u"!!Es wird gewartet, bis die Sperre wieder aufgehoben wird.");
  const QStringList writers = GetLockHolders(true);
  const QStringList readers = GetLockHolders(false);
  if (writers.isEmpty() && readers.isEmpty()) return message;
  message += crLf() + crLf() + translate(u"!!Von folgenden Benutzern wird die Datenbank gesperrt:");
  for (const QString& user : writers) message += crLf() + user + QStringLiteral(" (") + translate(u"!!schreibend") + QLatin1Char(')');
  for (const QString& user : readers) message += crLf() + user + QStringLiteral(" (") + translate(u"!!lesend") + QLatin1Char(')');
  return message;
}

void TH2LockObject::WaitStep() {
  platform::MonotonicClock& clock = Context().Clock();
  if (waitDialog_) {
    waitDialog_->SetMessage(BuildWaitMessage());
    // "Continue" hides the dialog until the delay has passed again; giving up ends the program.
    if (WaitDialogContinues(waitDialog_)) waitStart_ = clock.nowMs();
  } else if (clock.nowMs() - waitStart_ > timings_.DialogDelayMs) {
    const QString title = translate(u"!!Datenbank ist belegt");
    // Without a user interface nobody could answer the dialog: the wait ends with the message.
    waitDialog_ = Context().LockedFileWait().CreateDialog();
    if (!waitDialog_) throw Exception(title + crLf() + BuildWaitMessage());
    waitDialog_->Start(title, timings_.DialogTimeoutMs);
    waitDialog_->SetMessage(BuildWaitMessage());
  }
  clock.sleepMs(timings_.PollMs);
  if (onWaitStep_) onWaitStep_();
}

void TH2LockObject::CloseWaitDialog() { waitDialog_.reset(); }
