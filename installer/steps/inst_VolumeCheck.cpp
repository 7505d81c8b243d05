#include "installer/steps/inst_VolumeCheck.h"

#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_CLASSES.h"

#include <QStringList>

#include <algorithm>

namespace {

// Recursive search with names relative to the folder, as the exclusion lists are written.
constexpr int kRecursiveRelative = kSearchRelativeRecursive;
constexpr int kFlatRelative = kSearchRelativeFlat;

qint64 SizeOf(const QString& folder, int mode, const QStringList& excludedFiles, const QStringList& excludedFolders) {
  return std::max<qint64>(FindFilesExA(folder, QStringLiteral("*.*"), mode, nullptr, &excludedFiles, &excludedFolders, nullptr),
                          0);
}

QStringList Upper(const QStringList& list) {
  QStringList result;
  for (const QString& item : list) result.append(item.toUpper());
  return result;
}

}  // namespace

qint64 TDiskFreeSpace::FreeBytes(const QString& folder) const { return GetDiskFreeBytes(folder); }

qint64 ImageCacheSize(const QString& folder) {
  const QStringList none;
  return SizeOf(JoinInstallPath(folder, QStringLiteral("imageCache")), kRecursiveRelative, none, none);
}

TVolumeCheck::TVolumeCheck(const TFreeSpaceProvider& freeSpace) : freeSpace_(freeSpace) {}

void TVolumeCheck::MeasureFullOrNetwork() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  const QString instDir = GetInstDir();
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    PreviousDbInstalled = SizeOf(JoinInstallPath(instDir, QStringLiteral("DATA")), kRecursiveRelative, noUpdate, excludedFolders);
    PreviousInstalled += SizeOf(instDir, kRecursiveRelative, noUpdate, excludedFolders);
  }
  excludedFiles.append(noUpdate);
  const QString program = InstCfgList().InstallerFolder();
  NewDbInstalled = SizeOf(JoinInstallPath(program, QStringLiteral("DATA")), kRecursiveRelative, excludedFiles, excludedFolders);
  FilesOnMedia += SizeOf(program, kRecursiveRelative, excludedFiles, excludedFolders);
}

void TVolumeCheck::MeasureCd() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  QStringList sources = GetSrcDirProgList();
  if (GetCopyModeFlag() == QStringLiteral("1")) sources.append(GetSrcDirDataList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    PreviousInstalled += SizeOf(GetInstDir(), kRecursiveRelative, noUpdate, excludedFolders);
  }
  excludedFiles.append(noUpdate);
  for (const QString& source : sources) FilesOnMedia += SizeOf(source, kFlatRelative, excludedFiles, excludedFolders);
}

bool TVolumeCheck::Run(bool withImageCache) {
  PreviousInstalled = PreviousDbInstalled = NewDbInstalled = FilesOnMedia = 0;
  HasPreviousInstallation = IsPreviousInstallation();
  FreeSpace = freeSpace_.FreeBytes(GetInstDir());
  const QString mode = GetSelectModeNumber();
  if (mode == QStringLiteral("0") || mode == QStringLiteral("2")) MeasureFullOrNetwork();
  else if (mode == QStringLiteral("1")) MeasureCd();
  if ((mode == QStringLiteral("0") || mode == QStringLiteral("1") || mode == QStringLiteral("2")) && withImageCache)
    FilesOnMedia += ImageCacheSize(InstCfgList().InstallerFolder());
  NotEnoughSpace = Remaining() < 0;
  SetInstallParam(QStringLiteral("FREESPACE"), QString::number(FreeSpace), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSIZE"), QString::number(FilesOnMedia), QStringLiteral("0"));
  return !NotEnoughSpace;
}

int TVolumeCheck::ResultSheet() const {
  if (NotEnoughSpace) return kVolSheetNoMemory;
  return HasPreviousInstallation ? kVolSheetUpdate : kVolSheetNoUpdate;
}

QString TVolumeCheck::SizeReport() const {
  return QStringList{QStringLiteral("FreeMem             :") + QString::number(FreeSpace),
                     QStringLiteral("FilesOnMedia        :") + QString::number(FilesOnMedia),
                     QStringLiteral("PreviousInstalled   :") + QString::number(PreviousInstalled),
                     QStringLiteral("PreviousDBInstalled :") + QString::number(PreviousDbInstalled),
                     QStringLiteral("NewDBInstalled      :") + QString::number(NewDbInstalled),
                     QStringLiteral("RemainingSize       :") + QString::number(Remaining())}
      .join(QStringLiteral("\r\n"));
}
