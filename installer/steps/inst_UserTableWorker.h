#pragma once
// The work an update does on the users' H2 database -- the export of the user tables, the earlier
// catalogue database deleted or set aside, the import -- done by whoever owns the folder the
// database lies in.
//
// What lies in a folder another user may change can steer what is done there: a link swapped in
// for a database file, a FIFO where the engine waits for ever, a trigger of the database that the
// engine compiles and runs as Java code. An update run as root therefore never opens such a
// database in its own process and never walks such a folder by its path. It starts a worker, the
// installer itself with kUserTableWorkerArgument as its first argument and the work after it, as
// the folder's owner: that user's uid and gid, no supplementary group, no capability and no new
// privileges (platform::ProcessStart::confined). Whatever the folder's contents make the worker
// do, that user could do anyway. Nor does anything of root's session reach it (platform::runWorker):
// no terminal, no handle of root's but its pipes, and whatever it starts ends with it. The worker
// reports the transfer's progress as lines on its standard output ("progress <position> <maximum>
// <text>") and its result by its exit code; what it writes to standard error goes into the log.
//
// Root itself only makes, in the installation folder, the folders the worker writes into (the
// export's, the kept database's), gives them to the worker's user through their open handles,
// and removes them again when the worker left them empty. Before an import it also gives that
// user what the copy put into the database folders that are the user's already.

#include "installer/steps/inst_CopySteps.h"
#include "platform/SystemInfo.h"  // uid_t, gid_t

#include <QString>
#include <QStringList>


inline constexpr char kUserTableWorkerArgument[] = "--user-table-worker";

// Who works on a database's folders.
struct TDatabaseFolderWorker {
  // This process: it is not root, or nobody but root may change the folders.
  bool ownProcess = true;
  // Otherwise the owner's ids the worker runs with.
  uid_t uid = 0;
  gid_t gid = 0;
  // Why nobody works there: a folder another user may change that belongs to root, or folders of
  // two different users. Empty otherwise.
  QString refusal;
};
// The worker for the folders (missing ones left out): this process where root (the running
// user) alone may change them all (platform::isTrustedPath); else the owner of the nearest folder
// on a path that is not root's, with that user's group (the folder's when the user database does
// not know the user).
TDatabaseFolderWorker DatabaseFolderWorker(const QStringList& folders);

// The program started as the worker: the installer sets itself ("/proc/self/exe"), a test the
// installer it built. Without one (the default) work that needs a worker is not done.
void SetUserTableWorkerProgram(const QString& program);

// A worker that goes ten minutes without reporting progress, or still runs after two hours, is
// ended with everything it started, and the work is not done. This environment variable, in
// milliseconds, can only shorten the ten minutes.
inline constexpr char kWorkerQuietLimitVariable[] = "KORVANE_WORKER_QUIET_LIMIT_MS";

// The carry-over's work, each done by the worker of the database's folders. Where that is
// refused or the worker cannot be started, the work is not done and the log says why.
//
// ExportOldUserTables of the project: the export folder, empty when the export is not complete.
QString ExportUserTablesAsOwner(const QString& projectFile, const TUserTableProgress& progress);
// ImportOldUserTables of the project from the folder; an export folder the import emptied goes.
bool ImportUserTablesAsOwner(const QString& projectFile, const QString& folder, const TUserTableProgress& progress);
// DeleteH2DataFiles of the installation's earlier catalogue database.
void DeleteOldH2DatabaseAsOwner(const QString& installFolder);
// Moves the earlier catalogue database (DATA/QXData.*) into the kept folder, a new folder of the
// installation; true when something was moved (the folder is then there).
bool MoveOldH2DatabaseAsOwner(const QString& installFolder, const QString& kept);

// The worker's side: does the work the arguments (those after kUserTableWorkerArgument) name;
// the exit code: 0 done, 1 not done, 2 arguments not understood, 3 nothing to do.
int RunUserTableWorker(const QStringList& arguments);
