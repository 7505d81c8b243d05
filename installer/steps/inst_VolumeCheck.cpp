/*
 * Measures before the copy whether the destination has room for the catalogue. Run resets the
 * figures, asks the free-space provider and then takes one of three measurements, chosen by the
 * CDSATZ flag and the SELECTMODE number. The folder walks go through SizeOf and leave out the
 * NOCOPYLIST names, plus the NOUPDATELIST names when an earlier installation is there. A CD set is
 * measured from its spanned archive's directory instead. ResultSheet and SizeReport only read the
 * figures the last Run left, so they come after it.
 */
#include "installer/steps/inst_VolumeCheck.h"

#include "foundation/system/SpannedZip.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_CLASSES.h"

#include "config/store/OrlConfig.h"

#include "platform/PathConvention.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// Recursive search with names relative to the folder, as the exclusion lists are written.
constexpr int kRecursiveRelative = kSearchRelativeRecursive;
// Used for the CD mode's source folders, each of which is measured by itself.
constexpr int kFlatRelative = kSearchRelativeFlat;

// The bytes below the folder, the excluded files named relative to keyFolder.
qint64 SizeOf(const QString& keyFolder, const QString& folder, int mode, const QStringList& excludedFiles,
              const QStringList& excludedFolders) {
  // A negative result from the search counts as 0 bytes, so it can never lower a total it is added
  // to.
  return std::max<qint64>(
      FindFilesExIn(keyFolder, folder, QStringLiteral("*.*"), mode, nullptr, &excludedFiles, &excludedFolders, nullptr), 0);
}

}  // namespace

namespace {

// The exclusion names are compared upper-cased, so each list is upper-cased once before the search
// or the archive comparison.
QStringList Upper(const QStringList& list) {
  QStringList result;
  for (const QString& item : list) result.append(item.toUpper());
  return result;
}

}  // namespace

qint64 TDiskFreeSpace::FreeBytes(const QString& folder) const {
  // For tests of whole installer runs only: a figure in KORVANE_TEST_FREE_BYTES stands for the
  // file system's, so that a run can be refused for want of space on any machine.
  bool ok = false;
  // An unset variable or a text that is no number leaves ok false, and the file system is asked.
  // "5000" answers 5000.
  const qint64 injected = qEnvironmentVariable("KORVANE_TEST_FREE_BYTES").toLongLong(&ok);
  if (ok) return injected;
  return GetDiskFreeBytes(folder);
}

qint64 ImageCacheSize(const QString& folder) {
  const QStringList none;
  // The cache is measured as its own key folder, with nothing excluded.
  const QString cache = JoinInstallPath(folder, QStringLiteral("imageCache"));
  return SizeOf(cache, cache, kRecursiveRelative, none, none);
}

TVolumeCheck::TVolumeCheck(const TFreeSpaceProvider& freeSpace, QString installFolder)
    : freeSpace_(freeSpace), installFolder_(std::move(installFolder)) {}

void TVolumeCheck::MeasureFullOrNetwork() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  const QString& instDir = installFolder_;
  // What the lists name lies relative to the medium's folder, in the destination relative to it.
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    // The earlier database is measured on its own for the report; PreviousInstalled below covers
    // the whole folder, DATA included, and only it enters Remaining.
    PreviousDbInstalled =
        SizeOf(instDir, JoinInstallPath(instDir, QStringLiteral("DATA")), kRecursiveRelative, noUpdate, excludedFolders);
    PreviousInstalled += SizeOf(instDir, instDir, kRecursiveRelative, noUpdate, excludedFolders);
  }
  // Files an update leaves in place are not copied, so they are not counted as new either; the
  // list stays empty on a fresh installation.
  excludedFiles.append(noUpdate);
  const QString program = InstCfgList().InstallerFolder();
  const QString data = JoinInstallPath(program, QStringLiteral("DATA"));
  NewDbInstalled = SizeOf(program, data, kRecursiveRelative, excludedFiles, excludedFolders);
  // The medium is read once: its data folder, measured already, is left out of the walk over the
  // rest. A linked data folder is no part of the medium's tree, so the walk leaves it out anyway.
  const QFileInfo dataFolder(platform::toFileSystemPath(data));
  if (dataFolder.isDir() && !dataFolder.isSymLink()) {
    QStringList outsideData = excludedFolders;
    // Matched as the search expects its excluded folders: upper-cased and without a trailing
    // delimiter.
    outsideData << WideUpperCase(StripTrailingPathDelimiters(data));
    FilesOnMedia += NewDbInstalled + SizeOf(program, program, kRecursiveRelative, excludedFiles, outsideData);
  } else {
    FilesOnMedia += SizeOf(program, program, kRecursiveRelative, excludedFiles, excludedFolders);
  }
}

void TVolumeCheck::MeasureCd() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  QStringList sources = GetSrcDirProgList();
  // With copy mode "1" the data folders are copied as well, so they are measured too.
  if (GetCopyModeFlag() == QStringLiteral("1")) sources.append(GetSrcDirDataList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    PreviousInstalled += SizeOf(installFolder_, installFolder_, kRecursiveRelative, noUpdate, excludedFolders);
  }
  excludedFiles.append(noUpdate);
  const QString program = InstCfgList().InstallerFolder();
  for (const QString& source : sources)
    FilesOnMedia += SizeOf(program, source, kFlatRelative, excludedFiles, excludedFolders);
}

void TVolumeCheck::ComputeCdSetSize(TOrlConfig* config) {
  QStringList excludedFiles = Upper(GetNoCopyList());
  if (HasPreviousInstallation) {
    const QStringList noUpdate = Upper(GetNoUpdateList());
    const QStringList noFolders;
    PreviousInstalled += SizeOf(installFolder_, installFolder_, kRecursiveRelative, noUpdate, noFolders);
    excludedFiles.append(noUpdate);
  }
  // Archive names get the same backslashes below, so both sides compare alike.
  for (QString& name : excludedFiles) name.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const QString program = InstCfgList().InstallerFolder();
  const QString root =
      config != nullptr ? config->ReadString(QStringLiteral("INSTALL\\StartRootPath"), program) : program;
  TSpannedZipReader archive(JoinInstallPath(root, QStringLiteral("ZMB.001")));
  const TZipResult read = archive.ReadDirectory();
  for (const TSpannedZipEntry& entry : archive.Entries()) {
    QString name = entry.Name.toUpper();
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Excluded entries are still added to the total and subtracted once after the loop. Entries of
    // 300 and 200 bytes with the 200 excluded give 500 − 200 = 300.
    if (excludedFiles.contains(name)) ExcludedArchiveSize += entry.Size;
    FilesOnMedia += entry.Size;
  }
  // An archive that cannot be read gives no size at all: the check must not pass on a figure
  // that leaves the catalogue out.
  if (!read.Ok()) ArchiveError = read.Text;
  // The partial total stays as it is, but the error alone makes Run fail and selects the blank
  // sheet.
  if (!read.Ok()) return;
  FilesOnMedia = std::max<qint64>(FilesOnMedia - ExcludedArchiveSize, 0);
  if (config != nullptr && config->ReadAttributeInt(QStringLiteral("INSTALL\\Files2GB"), QStringLiteral("Count"), 0) > 0)
    FilesOnMedia += 100000000;
}

bool TVolumeCheck::Run(bool withImageCache, TOrlConfig* config) {
  // Every measurement adds with +=, so a second Run without this reset would count everything
  // twice.
  PreviousInstalled = PreviousDbInstalled = NewDbInstalled = FilesOnMedia = ExcludedArchiveSize = 0;
  ArchiveError.clear();
  HasPreviousInstallation = IsPreviousInstallation(installFolder_);
  FreeSpace = freeSpace_.FreeBytes(installFolder_);
  const QString mode = GetSelectModeNumber();
  if (GetCdSatzFlag() == QStringLiteral("1")) {
    ComputeCdSetSize(config);
  } else {
    // Any mode other than 0, 1 or 2 measures nothing, and FilesOnMedia stays 0.
    if (mode == QStringLiteral("0") || mode == QStringLiteral("2")) MeasureFullOrNetwork();
    else if (mode == QStringLiteral("1")) MeasureCd();
    if ((mode == QStringLiteral("0") || mode == QStringLiteral("1") || mode == QStringLiteral("2")) && withImageCache)
      FilesOnMedia += ImageCacheSize(InstCfgList().InstallerFolder());
  }
  // Exactly enough space passes: 1000 free plus 200 earlier against 1200 on the medium gives 0,
  // which is not below 0.
  NotEnoughSpace = Remaining() < 0;
  SetInstallParam(QStringLiteral("FREESPACE"), QString::number(FreeSpace), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSIZE"), QString::number(FilesOnMedia), QStringLiteral("0"));
  return !NotEnoughSpace && ArchiveError.isEmpty();
}

int TVolumeCheck::ResultSheet() const {
  // An unreadable archive outranks the shortage, because its sizes say nothing.
  if (!ArchiveError.isEmpty()) return kVolSheetBlank;
  if (NotEnoughSpace) return kVolSheetNoMemory;
  return HasPreviousInstallation ? kVolSheetUpdate : kVolSheetNoUpdate;
}

QString TVolumeCheck::SizeReport() const {
  // The labels are padded to one width so that the numbers line up in the report.
  return QStringList{QStringLiteral("FreeMem             :") + QString::number(FreeSpace),
                     QStringLiteral("FilesOnMedia        :") + QString::number(FilesOnMedia),
                     QStringLiteral("PreviousInstalled   :") + QString::number(PreviousInstalled),
                     QStringLiteral("PreviousDBInstalled :") + QString::number(PreviousDbInstalled),
                     QStringLiteral("NewDBInstalled      :") + QString::number(NewDbInstalled),
                     QStringLiteral("RemainingSize       :") + QString::number(Remaining())}
      .join(QStringLiteral("\r\n"));
}
