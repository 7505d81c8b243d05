#include "installer/steps/inst_VolumeCheck.h"

#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4process.h"
#include "installer/base/inst_CLASSES.h"

#include "config/store/OrlConfig.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace {

// Recursive search with names relative to the folder, as the exclusion lists are written.
constexpr int kRecursiveRelative = kSearchRelativeRecursive;
constexpr int kFlatRelative = kSearchRelativeFlat;

// The bytes below the folder, the excluded files named relative to keyFolder.
qint64 SizeOf(const QString& keyFolder, const QString& folder, int mode, const QStringList& excludedFiles,
              const QStringList& excludedFolders) {
  return std::max<qint64>(
      FindFilesExIn(keyFolder, folder, QStringLiteral("*.*"), mode, nullptr, &excludedFiles, &excludedFolders, nullptr), 0);
}

// ---- Reading a ZIP archive's directory ----

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64EndLocator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kDirectoryHeader = 0x02014b50;
constexpr int kEndOfDirectorySize = 22;
constexpr int kDirectoryHeaderSize = 46;

template <class T>
T le(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<T>(bytes.constData() + at);
}

// The volumes of an archive: the first one and, for a first volume named "*.001", those with
// the following numbers as long as they exist.
QStringList volumesOf(const QString& firstVolume) {
  QStringList volumes{firstVolume};
  if (!firstVolume.endsWith(QLatin1String(".001"))) return volumes;
  const QString stem = firstVolume.left(firstVolume.size() - 3);
  for (int number = 2; number < 1000; ++number) {
    const QString next = stem + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    if (!QFile::exists(next)) break;
    volumes << next;
  }
  return volumes;
}

// count bytes from the volume's offset on, continued in the volumes after it.
bool readSpanned(const QStringList& volumes, qint64 volume, qint64 offset, qint64 count, QByteArray& bytes) {
  bytes.clear();
  for (; count > 0 && volume < volumes.size(); ++volume, offset = 0) {
    QFile file(volumes[volume]);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return false;
    const QByteArray part = file.read(count);
    bytes += part;
    count -= part.size();
  }
  return count == 0;
}

}  // namespace

bool ReadZipDirectory(const QString& firstVolume, QList<TZipDirectoryEntry>& entries) {
  const QStringList volumes = volumesOf(firstVolume);
  QFile last(volumes.last());
  if (!last.open(QIODevice::ReadOnly) || last.size() < kEndOfDirectorySize) return false;
  const qint64 tailSize = std::min<qint64>(last.size(), 0xFFFF + kEndOfDirectorySize + 20 + 56);
  if (!last.seek(last.size() - tailSize)) return false;
  const QByteArray tail = last.read(tailSize);
  qsizetype end = tail.size() - kEndOfDirectorySize;
  while (end >= 0 && le<quint32>(tail, end) != kEndOfDirectory) --end;
  if (end < 0) return false;
  qint64 directoryVolume = le<quint16>(tail, end + 6);
  qint64 count = le<quint16>(tail, end + 10);
  qint64 size = le<quint32>(tail, end + 12);
  qint64 offset = le<quint32>(tail, end + 16);
  // Archives too large for the classic fields keep the true figures in a second record.
  if (end >= 20 && le<quint32>(tail, end - 20) == kZip64EndLocator) {
    QByteArray record;
    if (!readSpanned(volumes, le<quint32>(tail, end - 16), qint64(le<quint64>(tail, end - 12)), 56, record) ||
        le<quint32>(record, 0) != kZip64End)
      return false;
    directoryVolume = le<quint32>(record, 20);
    count = qint64(le<quint64>(record, 32));
    size = qint64(le<quint64>(record, 40));
    offset = qint64(le<quint64>(record, 48));
  }
  QByteArray directory;
  if (size < 0 || !readSpanned(volumes, directoryVolume, offset, size, directory)) return false;
  qsizetype at = 0;
  for (qint64 i = 0; i < count; ++i) {
    if (at + kDirectoryHeaderSize > directory.size() || le<quint32>(directory, at) != kDirectoryHeader) return false;
    const bool utf8 = (le<quint16>(directory, at + 8) & 0x0800) != 0;
    qint64 unpacked = le<quint32>(directory, at + 24);
    const int nameLength = le<quint16>(directory, at + 28);
    const int extraLength = le<quint16>(directory, at + 30);
    const int commentLength = le<quint16>(directory, at + 32);
    const qsizetype next = at + kDirectoryHeaderSize + nameLength + extraLength + commentLength;
    if (next > directory.size()) return false;
    const QByteArray name = directory.mid(at + kDirectoryHeaderSize, nameLength);
    if (unpacked == 0xFFFFFFFF) {
      // The true size is the first field of the large-archive extra block.
      for (qsizetype extra = at + kDirectoryHeaderSize + nameLength; extra + 4 <= at + kDirectoryHeaderSize + nameLength + extraLength;) {
        const int id = le<quint16>(directory, extra);
        const int length = le<quint16>(directory, extra + 2);
        if (id == 1 && length >= 8) {
          unpacked = qint64(le<quint64>(directory, extra + 4));
          break;
        }
        extra += 4 + length;
      }
    }
    entries.append({utf8 ? QString::fromUtf8(name) : QString::fromLatin1(name), unpacked});
    at = next;
  }
  return true;
}

namespace {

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
  const qint64 injected = qEnvironmentVariable("KORVANE_TEST_FREE_BYTES").toLongLong(&ok);
  if (ok) return injected;
  return GetDiskFreeBytes(folder);
}

qint64 ImageCacheSize(const QString& folder) {
  const QStringList none;
  const QString cache = JoinInstallPath(folder, QStringLiteral("imageCache"));
  return SizeOf(cache, cache, kRecursiveRelative, none, none);
}

TVolumeCheck::TVolumeCheck(const TFreeSpaceProvider& freeSpace) : freeSpace_(freeSpace) {}

void TVolumeCheck::MeasureFullOrNetwork() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  const QString instDir = GetInstDir();
  // What the lists name lies relative to the medium's folder, in the destination relative to it.
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    PreviousDbInstalled =
        SizeOf(instDir, JoinInstallPath(instDir, QStringLiteral("DATA")), kRecursiveRelative, noUpdate, excludedFolders);
    PreviousInstalled += SizeOf(instDir, instDir, kRecursiveRelative, noUpdate, excludedFolders);
  }
  excludedFiles.append(noUpdate);
  const QString program = InstCfgList().InstallerFolder();
  NewDbInstalled =
      SizeOf(program, JoinInstallPath(program, QStringLiteral("DATA")), kRecursiveRelative, excludedFiles, excludedFolders);
  FilesOnMedia += SizeOf(program, program, kRecursiveRelative, excludedFiles, excludedFolders);
}

void TVolumeCheck::MeasureCd() {
  QStringList excludedFiles = Upper(GetNoCopyList());
  QStringList sources = GetSrcDirProgList();
  if (GetCopyModeFlag() == QStringLiteral("1")) sources.append(GetSrcDirDataList());
  const QStringList excludedFolders = GetNoCopyDirList();
  QStringList noUpdate;
  if (HasPreviousInstallation) {
    noUpdate = Upper(GetNoUpdateList());
    PreviousInstalled += SizeOf(GetInstDir(), GetInstDir(), kRecursiveRelative, noUpdate, excludedFolders);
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
    PreviousInstalled += SizeOf(GetInstDir(), GetInstDir(), kRecursiveRelative, noUpdate, noFolders);
    excludedFiles.append(noUpdate);
  }
  for (QString& name : excludedFiles) name.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const QString program = InstCfgList().InstallerFolder();
  const QString root =
      config != nullptr ? config->ReadString(QStringLiteral("INSTALL\\StartRootPath"), program) : program;
  QList<TZipDirectoryEntry> entries;
  const bool whole = ReadZipDirectory(JoinInstallPath(root, QStringLiteral("ZMB.001")), entries);
  for (const TZipDirectoryEntry& entry : entries) {
    QString name = entry.Name.toUpper();
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (excludedFiles.contains(name)) ExcludedArchiveSize += entry.Size;
    FilesOnMedia += entry.Size;
  }
  if (!whole) return;
  FilesOnMedia = std::max<qint64>(FilesOnMedia - ExcludedArchiveSize, 0);
  if (config != nullptr && config->ReadAttributeInt(QStringLiteral("INSTALL\\Files2GB"), QStringLiteral("Count"), 0) > 0)
    FilesOnMedia += 100000000;
}

bool TVolumeCheck::Run(bool withImageCache, TOrlConfig* config) {
  PreviousInstalled = PreviousDbInstalled = NewDbInstalled = FilesOnMedia = ExcludedArchiveSize = 0;
  HasPreviousInstallation = IsPreviousInstallation();
  FreeSpace = freeSpace_.FreeBytes(GetInstDir());
  const QString mode = GetSelectModeNumber();
  if (GetCdSatzFlag() == QStringLiteral("1")) {
    ComputeCdSetSize(config);
  } else {
    if (mode == QStringLiteral("0") || mode == QStringLiteral("2")) MeasureFullOrNetwork();
    else if (mode == QStringLiteral("1")) MeasureCd();
    if ((mode == QStringLiteral("0") || mode == QStringLiteral("1") || mode == QStringLiteral("2")) && withImageCache)
      FilesOnMedia += ImageCacheSize(InstCfgList().InstallerFolder());
  }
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
