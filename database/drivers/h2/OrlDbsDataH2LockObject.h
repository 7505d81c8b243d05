#pragma once
// The lock-file protocol through which several programs, on one computer or on several that share
// a network folder, take turns on one local H2 database (the catalogue "QXData", the user tables
// "QXLocal"): the engine lets one process open a database file at a time.
//
// Any number of readers may hold a database at once, a writer holds it alone, and a waiting
// writer's announcement stops new readers and writers. A user who waits long is shown who holds
// the database and may give up, which ends the program. A writer of the user tables that has
// waited a while stops waiting: it copies the database into a temporary copy beside it and works
// there; the copy goes back into the main folder when nobody uses either any more.
//
// Files of database D in its main folder F (the "active folder" is F or the copy in use):
//   D.h2lck                      lock file of the active folder: readers share it, a writer holds
//                                it alone. It is never deleted: a deleted lock file would let the
//                                next process lock a new file while others still hold the old one.
//   D.<owner id>.read.h2lck      marker of a reader / writer of this process, in the active folder;
//   D.<owner id>.write.h2lck     held while it tries and while it holds the database
//   D.waitforwrite.h2lck         a writer's announcement, always in F
//   D.<owner id>.wait.h2lck      held by a reader or writer of this process while it waits, always
//                                in F: a writer in a long transaction gives the database up at its
//                                next commit on the way when it finds one of another process
//   D.tempdbs                    the temporary copies: section "Database", "ActTemp" (the copy in
//                                use, relative to F; empty for F) and "TempList" (all copies,
//                                joined by "|")
//   D.<n>.tmp/                   a temporary copy (a folder in F)
// Markers and announcements vanish with the process that holds them; files left by a process that
// was killed are stale and are deleted by the next process that finds them unlocked.
//
// The protocol copies the engine's files: the caller closes its own connections to the database
// before it acquires, unlocks or cleans up.
//
// Everything runs on the user-interface thread. The waits block it; only the wait dialog is kept
// alive, and its event processing may run timers: the lock object refuses to be called again while
// it is busy (IsBusy tells the poll timer to keep off).

#include "platform/RecordLockFile.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The pauses and limits of the protocol, in milliseconds.
struct TH2LockTimings {
  qint64 PollMs = 300;              // one pass of every wait loop
  qint64 TempCopyAfterMs = 5000;    // a blocked writer of a copyable database copies after this
  qint64 DialogDelayMs = 20000;     // the wait dialog comes after this
  int DialogTimeoutMs = 120000;     // and ends the program after this
  qint64 EmptyTempRecheckMs = 2000; // "ActTemp" naming a folder without a database: looked at again
  int CreateLockTries = 6;
  qint64 CreateLockPauseMs = 200;
  int FileTries = 6;                // copies and the list file
  qint64 FilePauseMs = 100;
  qint64 FastUnlockPauseMs = 300;
  int LockGoneTests = 51;           // the engine's own lock file after a writer closed
  qint64 LockGonePauseMs = 100;
};

// This process's lock owner id: a new GUID, " (", the user's name with "." made "_", ")".
QString LockOwnerId();
// The id for a user name, made anew.
QString MakeLockOwnerId(const QString& userName);

class TH2LockObject {
 public:
  TH2LockObject() = default;
  // Releases the lock file, the marker and the announcement; the lock file itself stays.
  ~TH2LockObject();
  TH2LockObject(const TH2LockObject&) = delete;
  TH2LockObject& operator=(const TH2LockObject&) = delete;

  void SetDatabase(const QString& folder, const QString& name);
  const QString& Folder() const { return folder_; }
  const QString& DatabaseName() const { return databaseName_; }
  // The copy in use (full path); empty while the main folder is in use.
  const QString& ActiveTemp() const { return activeTemp_; }
  const QString& WaitForWriteFile() const { return waitForWriteFile_; }
  // An exclusive lock of a lock file is held.
  bool Writing() const { return writing_; }
  bool AllowTempCopy() const { return allowTempCopy_; }
  void SetAllowTempCopy(bool allow) { allowTempCopy_ = allow; }
  TH2LockTimings& Timings() { return timings_; }
  // Runs after every pause of a wait.
  void SetOnWaitStep(std::function<void()> handler) { onWaitStep_ = std::move(handler); }
  // A wait or a clean-up is running; the object must not be called again until it ends.
  bool IsBusy() const { return busy_; }
  bool HoldsLock() const { return lockHandle_.isOpen() || heldWithoutFile_; }
  bool HoldsAnnouncement() const { return waitForWriteHandle_.isOpen(); }

  // Waits until this process holds a read lock. readOnly: the folder cannot be written (a CD):
  // no marker, and without a lock file the lock counts as held.
  void AcquireRead(bool readOnly);
  // Waits until this process holds the write lock (in F, or in a temporary copy). readOnly raises
  // at once.
  void AcquireWrite(bool readOnly);
  // Takes the write lock at once when no other process holds the database or waits for it, and
  // answers whether it did; it never waits and never makes a temporary copy.
  bool TryAcquireWrite();
  // Releases the lock file, the marker and the announcement.
  void Unlock(bool fast);
  // Another process announced a write (a stale announcement is deleted on the way).
  bool IsWriterWaiting();
  // Another process waits to read or to write (stale markers of waits are deleted on the way).
  bool IsOtherWaiting() const;
  // Whether the folder that should be in use ("ActTemp") differs from the one in use; with
  // setActive the object switches to it.
  bool FollowActiveTemp(bool setActive);
  // The folder the database is opened in.
  QString GetActiveFolder() const { return activeTemp_.isEmpty() ? folder_ : activeTemp_; }
  // Copies a copy no longer used back into F and deletes copies nobody uses.
  void Cleanup();

  // The users holding markers in the active folder, other than this process.
  QStringList GetLockHolders(bool writers) const;
  QString BuildWaitMessage() const;

 private:
  class BusyScope;
  struct TempList {
    QString active;
    QStringList copies;
  };

  QString LockFilePath(const QString& folder) const;
  QString PathIn(const QString& folder, const QString& name) const;
  bool HoldsDatabase(const QString& folder) const;
  bool OpenSharedLock(const QString& folder, platform::RecordLockFile& handle, bool onlyIfExists);
  bool OpenExclusiveLock(const QString& folder, platform::RecordLockFile& handle);
  // The reader's or writer's markers of the database in the folder (full names).
  QStringList MarkersIn(const QString& folder, bool writers) const;
  // The markers of the waits for the database (full names).
  QStringList WaitMarkers() const;
  // The owner id a marker's name holds; empty for a name of another form.
  static QString MarkerOwner(const QString& marker);
  // Deletes the markers in the folder, and those of waits, that no process holds any more.
  void DeleteStaleMarkers(const QString& folder) const;
  void WriteOwnMarker(bool writer);
  // The marker of this process's wait, held from the start of an acquire to its end.
  void MarkWaiting();
  bool TryReadLock(bool readOnly);
  bool TryWriteLock();
  void MakeTempCopy();
  void CopyTempDatabase(const QString& source, const QString& target);
  void CopyDatabaseFiles(const QString& source, const QString& target);
  QStringList DatabaseFiles(const QString& folder) const;
  void RegisterTempCopy(const QString& target);
  TempList ReadTempList();
  void WriteTempList(const TempList& list);
  void MergeBackTemp();
  void DeleteStaleTempFolders();
  void WaitStep();
  void CloseWaitDialog();
  template <class Step>
  auto Retrying(int tries, qint64 pauseMs, Step step);

  QString folder_;
  QString databaseName_;
  QString activeTemp_;
  QString waitForWriteFile_;
  platform::RecordLockFile waitForWriteHandle_;
  platform::RecordLockFile markerHandle_;
  platform::RecordLockFile waitMarkerHandle_;
  platform::RecordLockFile lockHandle_;
  bool heldWithoutFile_ = false;  // a read lock of a read-only folder without a lock file
  bool writing_ = false;
  qint64 waitStart_ = 0;
  std::unique_ptr<IVQTimeoutDialog> waitDialog_;
  bool allowTempCopy_ = false;
  bool busy_ = false;
  TH2LockTimings timings_;
  std::function<void()> onWaitStep_;
};

// Start-up step of this unit: makes the lock owner id from the logged-on user's name, or from the
// name given (a program that stands in for another user).
void InitializeOrlDbsDataH2LockObject();
void InitializeOrlDbsDataH2LockObject(const QString& userName);
