#pragma once
// The copy of a set of CDs or DVDs, without a window: the whole catalogue lies in one ZIP archive
// spanned over the discs ("ZMB.001" on the first, "ZMB.002" on the second, ...; each disc marked
// by a "CdInfo.txt" whose first line is "CD<n>"). The run unpacks the archive into the
// installation folder, looking for each next disc and taking only the right one, joins the files
// the configuration lists as delivered in parts, and runs the same steps around the copy as the
// copy of a plain medium. A run nobody watches never asks for a disc: a disc that is not found on
// the mounted discs fails the installation with a clear message. The CD-set page drives it and
// shows its progress; the unattended installation runs it by itself.
//
// Discs mount at their own folders on this system (/media/<user>/<label>), so the next volume is
// looked for beside the volume before it, then in the folders beside the first disc's (the other
// discs of the set, mounted side by side), then on the mount roots; the user is asked only when
// none of them holds it.
//
// Nothing of an archive lands outside the installation folder: entry names are confined
// (ConfinedEntryPath), folders on the way are never followed when they are links, and every file
// is written under a temporary name and renamed over the earlier one only once it is complete and
// its CRC-32 is right.

#include "installer/steps/inst_CopyRun.h"
#include "installer/steps/inst_CopySteps.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class TOrlConfig;

class TCdSetCopyRun : public TCopyRun {
 public:
  TCdSetCopyRun();
  ~TCdSetCopyRun() override;

  // The whole run: the steps before the copy, the unpacking (with the listed backups over an
  // earlier installation once the archive's directory is read), the steps after it, the COM
  // servers, the files delivered in parts, the log. A stop ends the unpacking, not the run: what
  // was unpacked is recorded (EndedByStop stays false).
  void Run() override;
  // Unpacks the set's archive from "INSTALL\StartRootPath" (default: the program's folder); over
  // an earlier installation the listed files are backed up before the first entry is unpacked.
  // A later entry onto a file an earlier one unpacked replaces it, with a Warning, where the set
  // puts both there (one name written twice, or price files of two folders sent to one name in
  // LOCAL); different names that only meet on one path here are refused with an Error.
  void UnpackArchive();
  // Whether the file of the installation is the version the set's archive unpacks there (its
  // size and modification time are the entry's): a run that ended on its way put it in place.
  // Known once the archive's directory is read.
  bool IsUnpackedVersion(const QString& file) const;
  // Whether the volume lies on disc number: its folder's "CdInfo.txt" reads "CD<disk>" on its
  // first line and the volume of that number is that folder's own file. Both must be regular
  // files; anything else is never opened as one. A volume in a place another user may write
  // (platform::isTrustedPath) is no disc of the set: skipped unread, with an info line.
  bool IsExpectedDisk(const QString& volume, int disk) const;
  // An Error entry "(<language>) <name>" with its text, once per name; INSTERROR set in any case.
  void RecordCdSetError(const QString& text, const QString& name);
  // A Warning entry for the file (name) with its text, kept as its key, once per file, and the
  // text translated with the name onto standard error; the run goes on and has not failed.
  void RecordCdSetWarning(const QString& text, const QString& name);
  // Joins each part list into its target: written new under a temporary name, renamed into place
  // once every part is in, the parts removed. A part missing from the row gives an Error entry
  // and the target is not installed.
  void JoinLargeFiles(const QStringList& parts, const QStringList& targets);
  // Writes the lists into the uninstall log: Files and Error replaced, Warning added to.
  void WriteUninstallLog();

  // The archive's events.
  // Before an entry: whether it is skipped (on the exclusion list, or a file of the earlier
  // installation's user database that no import refills); fileName, the target below the
  // installation folder, may be redirected (PREISE files go to LOCAL).
  bool VCLUNZipStartUnZip(const QString& relativeName, QString& fileName);
  // The path of volume disk: the guess, a mounted disc that carries it, or the user's choice;
  // empty when the user cancels or, when nobody watches the run, when no disc carries it.
  QString VCLUNZipGetNextDisk(int disk, const QString& guess);
  void VCLUNZipFilePercentDone(int percent);
  void VCLUNZipTotalPercentDone(int percent);

  // ---- Given before the run ----
  // The installation configuration (StartRootPath, Files2GB); nullptr reads neither.
  TOrlConfig* Config = nullptr;
  // Whether someone watches the run and may be asked for a disc.
  bool Interactive = false;
  // Asks for a file of the disc: title, the folder to begin in; false when the user cancels.
  // Empty: the file dialog of the dialog service without an owner window.
  std::function<bool(const QString& title, const QString& folder, QString& chosen)> ChooseDiscFile;
  // The folders in which discs mount, each searched one level deep for a disc's folder. Default:
  // /media/<user>, /run/media/<user> and /mnt below the system root.
  std::function<QStringList()> MountRoots;

  // ---- The run's state ----
  QStringList Files;
  QStringList Error;
  QStringList Errortext;
  // Added to the log's Warning lists, after what they hold.
  QStringList Warning;
  QStringList Warningtext;
  QStringList NoUpdateList;
  QStringList ExclusionList;
  QString CurrentVolume;

 private:
  // A disc's folder that carries volume disk, beside the first disc or on a mount root.
  QString findMountedDisc(int disk) const;
  QString startRoot() const;
  // The relative names (upper case, "/" between parts) of the entries the archive holds and of
  // those unpacked: a part of a file delivered in parts is missing when the archive holds it and
  // it was not unpacked.
  QSet<QString> archived_;
  // The size and modification time of each file the archive unpacks, by its relative name below
  // the installation folder (upper case, "/" between parts) after the price files' redirection;
  // every entry onto one file, in the archive's order.
  QHash<QString, QList<std::pair<qint64, QDateTime>>> unpackedVersions_;
  // A disc's marker or volume met by the last search that is no regular file (a pipe, a device):
  // never read, and named when the disc is not found.
  mutable QString notRegular_;
};

// The steps around the copy as the CD-set run runs them: the project file's backup and the
// user-table export before the unpacking, the listed backups only over an earlier installation,
// and after it the project file adjusted (with the local user data copied, where the user's own
// is not all that holds the tables) and the tables imported.
TCopySurroundingSteps CdSetCopyPageSteps(TUserTableTransfer transfer,
                                         std::function<QDate()> today = [] { return QDate::currentDate(); },
                                         TTransferDialogParent dialogParent = {});
