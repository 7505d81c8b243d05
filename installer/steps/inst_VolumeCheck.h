#pragma once
// The analysis before copying: the free space on the destination's file system, the size of what
// will be installed and of what an earlier installation there occupies, and whether the space
// suffices. It runs without a window: the volume check page shows its figures, the unattended
// installation only asks for the verdict.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class TOrlConfig;

// Where the free space comes from; tests put their own figure in.
class TFreeSpaceProvider {
 public:
  virtual ~TFreeSpaceProvider() = default;
  // Free bytes on the file system that will hold the folder (which need not exist yet); -1 when
  // it cannot be told.
  virtual qint64 FreeBytes(const QString& folder) const = 0;
};

// The file system's own figure, asked of the nearest existing folder on the destination's way.
// Only for tests of whole installer runs: the environment variable KORVANE_TEST_FREE_BYTES, when
// it holds a number, is answered instead.
class TDiskFreeSpace final : public TFreeSpaceProvider {
 public:
  qint64 FreeBytes(const QString& folder) const override;
};

// The result sheets of the page.
enum : int { kVolSheetNoUpdate = 0, kVolSheetUpdate = 1, kVolSheetNoMemory = 2, kVolSheetBlank = 3 };

class TVolumeCheck {
 public:
  // installFolder: where the catalogue is to go (it need not exist yet).
  TVolumeCheck(const TFreeSpaceProvider& freeSpace, QString installFolder);

  // Measures, writes FREESPACE and INSTSIZE, and tells whether the space suffices (there is no
  // margin: exactly enough passes). withImageCache counts the medium's tablet image cache. A CD
  // set (the CDSATZ flag "1") is measured by its archive (ComputeCdSetSize), with the
  // configuration's start root and parted files.
  bool Run(bool withImageCache, TOrlConfig* config = nullptr);
  // The size of a CD set: the entries of its spanned archive (the start root's "ZMB.001" and the
  // volumes beside it) less those on NOCOPYLIST, 100,000,000 bytes more when files come in parts
  // ("INSTALL\Files2GB" Count). An archive that cannot be read sets ArchiveError, and the
  // check fails.
  void ComputeCdSetSize(TOrlConfig* config);
  // Why the CD set's archive could not be measured; empty when it could (or is no CD set).
  QString ArchiveError;

  qint64 PreviousInstalled = 0;
  qint64 PreviousDbInstalled = 0;
  qint64 NewDbInstalled = 0;
  qint64 FilesOnMedia = 0;
  qint64 FreeSpace = 0;
  qint64 ExcludedArchiveSize = 0;
  bool HasPreviousInstallation = false;
  bool NotEnoughSpace = false;

  // Free space and the earlier installation's size less what will be installed.
  qint64 Remaining() const { return FreeSpace + PreviousInstalled - FilesOnMedia; }
  // The page's sheet for the result.
  int ResultSheet() const;
  // The six lines of the size report of the unattended mode 10, joined by CR LF.
  QString SizeReport() const;

 private:
  void MeasureFullOrNetwork();
  void MeasureCd();

  const TFreeSpaceProvider& freeSpace_;
  QString installFolder_;
};

// The bytes of the tablet image cache below the folder; 0 when it is missing.
qint64 ImageCacheSize(const QString& folder);
