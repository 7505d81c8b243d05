/*
 * Tests TVolumeCheck, which sums the bytes the installation will copy from the medium, counts what
 * a previous installation in the target already uses, and weighs these against the free space. The
 * fixture's free object answers a set byte count and records the path it was asked about.
 * Run(tablet) computes FilesOnMedia, PreviousInstalled and NewDbInstalled, stores FREESPACE and
 * INSTSIZE as install parameters, and decides the verdict and the result sheet. Run(true) counts
 * the image cache a second time.
 */
#include "installer/steps/inst_VolumeCheck.h"

#include "installer/base/inst_CLASSES.h"

#include "tests/installer/steps/VolumeCheckFixture.h"
#include "tests/support/SpannedZipWriter.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class VolumeCheck : public testsupport::VolumeCheckTest {
 protected:
  // Lays out a previous installation: an empty Uninstall.log plus a DATA file of the given size,
  // the same layout the first test builds by hand.
  void previousInstallation(qint64 bytes) {
    writeFile(QStringLiteral("opt/Katalog/Uninstall.log"), QByteArray());
    writeFile(QStringLiteral("opt/Katalog/DATA/old.bin"), QByteArray(bytes, 'o'));
  }
};

// Remaining is free + previous − onMedium, and the check passes when it is at least 0. For
// example, 1000 + 800 − 1500 = 300 passes with the update sheet, while 100 + 800 − 1500 = −600
// fails. A previous size of −1 means no installation is there and counts as 0. A free figure of −1
// always fails.
TEST_F(VolumeCheck, SumsAndVerdictByCase) {
  struct Case {
    const char* name;
    qint64 free, onMedium, previous;
    bool passes;
    int sheet;
  };
  const Case cases[] = {
      {"fresh, plenty", 10000, 4000, -1, true, kVolSheetNoUpdate},
      {"fresh, exactly enough: no margin", 4000, 4000, -1, true, kVolSheetNoUpdate},
      {"fresh, one byte short", 3999, 4000, -1, false, kVolSheetNoMemory},
      {"update: 100 free, 150 to install, 80 there", 1000, 1500, 800, true, kVolSheetUpdate},
      {"update that does not fit", 100, 1500, 800, false, kVolSheetNoMemory},
      {"free space unreadable", -1, 10, -1, false, kVolSheetNoMemory},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own medium and target folders, so files from earlier cases are never
    // counted.
    const QString caseMedium = makeDir(QStringLiteral("medium%1").arg(index));
    const QString target = root() + QStringLiteral("/opt%1/Katalog").arg(index);
    ++index;
    TInstCfgList params(caseMedium);
    // Makes the case's parameter list the current one until the end of the iteration.
    TInstCfgListScope caseScope(params);
    SetInstallParam(QStringLiteral("INSTDIR"), target, QStringLiteral("vFalse"));
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
    // writeFile takes paths relative to root(), so the root prefix and its slash are cut off.
    writeFile(caseMedium.mid(root().size() + 1) + QStringLiteral("/DATA/new.bin"), QByteArray(c.onMedium, 'n'));
    if (c.previous >= 0) {
      writeFile(target.mid(root().size() + 1) + QStringLiteral("/Uninstall.log"), QByteArray());
      writeFile(target.mid(root().size() + 1) + QStringLiteral("/DATA/old.bin"), QByteArray(c.previous, 'o'));
    }
    free.bytes = c.free;
    TVolumeCheck check(free, target);
    EXPECT_EQ(check.Run(false), c.passes);
    EXPECT_EQ(check.FilesOnMedia, c.onMedium);
    EXPECT_EQ(check.PreviousInstalled, std::max<qint64>(c.previous, 0));
    EXPECT_EQ(check.NewDbInstalled, c.onMedium);
    EXPECT_EQ(check.Remaining(), c.free + std::max<qint64>(c.previous, 0) - c.onMedium);
    EXPECT_EQ(check.ResultSheet(), c.sheet);
    // The free space is always asked for the target itself, even when the target does not yet
    // exist.
    EXPECT_EQ(free.asked, target);
    EXPECT_EQ(GetInstallParamValue(QStringLiteral("FREESPACE"), {}), QString::number(c.free));
    EXPECT_EQ(GetInstallParamValue(QStringLiteral("INSTSIZE"), {}), QString::number(c.onMedium));
  }
}

TEST_F(VolumeCheck, AFullInstallationCountsTheDataFolderOnceWithTheListsLeftOut) {
  struct Case {
    const char* name;
    bool linkedData;
    qint64 onMedium, data;
  };
  // 1 + 20 outside the data folder, 300 + 4000 in it; the listed file (50000) and folder
  // (600000) are left out. A linked data folder is no part of the medium's tree.
  const Case cases[] = {{"data folder", false, 4321, 4300}, {"linked data folder", true, 21, 4300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString caseMedium = makeDir(QString::fromLatin1(c.name).replace(u' ', u'-'));
    const QString relative = caseMedium.mid(root().size() + 1);
    // The linked data folder's files lie outside the medium.
    const QString data = c.linkedData ? relative + QStringLiteral("-data") : relative + QStringLiteral("/DATA");
    TInstCfgList params(caseMedium);
    TInstCfgListScope caseScope(params);
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("vFalse"));
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
    // The lists are written in upper case with backslashes, yet they still leave out
    // DATA/skipped.bin and DATA/Cache; 1 + 20 + 300 + 4000 = 4321.
    SetInstallParam(QStringLiteral("NOCOPYLIST"), QStringLiteral("DATA\\SKIPPED.BIN"), {});
    SetInstallParam(QStringLiteral("NOCOPYDIRLIST"), QStringLiteral("\\DATA\\CACHE"), {});
    SetInstallParam(QStringLiteral("NOUPDATELIST"), {}, {});
    writeFile(relative + QStringLiteral("/Orl.exe"), QByteArray(1, 'x'));
    writeFile(relative + QStringLiteral("/LOGO/a.png"), QByteArray(20, 'x'));
    writeFile(data + QStringLiteral("/c.dat"), QByteArray(300, 'x'));
    writeFile(data + QStringLiteral("/deep/d.dat"), QByteArray(4000, 'x'));
    writeFile(data + QStringLiteral("/skipped.bin"), QByteArray(50000, 'x'));
    writeFile(data + QStringLiteral("/Cache/e.dat"), QByteArray(600000, 'x'));
    if (c.linkedData) {
      // The link replaces the DATA folder only after the files are written. The data is still
      // counted for NewDbInstalled, but not for FilesOnMedia.
      ASSERT_TRUE(QFile::link(root() + u'/' + data, caseMedium + QStringLiteral("/DATA")));
    }
    // One GiB of free space, so that the verdict never interferes with the sums.
    free.bytes = 1 << 30;
    TVolumeCheck check(free, instDir);
    EXPECT_TRUE(check.Run(false));
    EXPECT_EQ(check.FilesOnMedia, c.onMedium);
    EXPECT_EQ(check.NewDbInstalled, c.data);
  }
}

TEST_F(VolumeCheck, CdModeCountsOnlyWhatLiesDirectlyInTheProgramFolders) {
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("CD"), QStringLiteral("1"));
  SetInstallParam(QStringLiteral("COPYMODE"), QString(), QStringLiteral("0"));
  // Upper case as the lists are kept; the medium names its Java folder in mixed case.
  SetInstallParam(QStringLiteral("SRCDIRPROGLIST"), QStringLiteral("ROOT|\\LOGO|\\VQJAVA\\LIB"), QString());
  SetInstallParam(QStringLiteral("SRCDIRDATALIST"), QStringLiteral("\\DATA"), QString());
  writeFile(QStringLiteral("medium/VQJava/lib/rt.jar"), QByteArray(3, 'x'));
  writeFile(QStringLiteral("medium/Orl.exe"), QByteArray(100, 'x'));
  writeFile(QStringLiteral("medium/LOGO/a.png"), QByteArray(20, 'x'));
  writeFile(QStringLiteral("medium/LOGO/deep/b.png"), QByteArray(7000, 'x'));
  writeFile(QStringLiteral("medium/DATA/c.dat"), QByteArray(9000, 'x'));
  free.bytes = 1 << 20;
  TVolumeCheck check(free, instDir);
  EXPECT_TRUE(check.Run(false));
  EXPECT_EQ(check.FilesOnMedia, 123);
}

TEST_F(VolumeCheck, TheImageCacheCountsOnceMoreForATabletKind) {
  writeFile(QStringLiteral("medium/keep.bin"), QByteArray(10, 'x'));
  writeFile(QStringLiteral("medium/imageCache/i.png"), QByteArray(300, 'x'));
  free.bytes = 1 << 20;
  TVolumeCheck without(free, instDir);
  without.Run(false);
  TVolumeCheck with(free, instDir);
  with.Run(true);
  // Without the image cache, the total is 10 + 300 = 310; Run(true) adds the cache's 300 again,
  // giving 610.
  EXPECT_EQ(with.FilesOnMedia - without.FilesOnMedia, 300);
  EXPECT_EQ(without.FilesOnMedia, 310);  // the cache is on the medium and copied as part of it
  // A missing cache folder counts as 0 bytes.
  EXPECT_EQ(ImageCacheSize(root() + QStringLiteral("/nowhere")), 0);
}

TEST_F(VolumeCheck, ModeTenReportPadsTheNames) {
  writeFile(QStringLiteral("medium/DATA/a.bin"), QByteArray(5, 'x'));
  free.bytes = 12;
  TVolumeCheck check(free, instDir);
  check.Run(false);
  // Each label is padded to 20 columns before the colon, and the lines end in CR LF except the
  // last; RemainingSize is 12 − 5 = 7.
  EXPECT_EQ(check.SizeReport(), QStringLiteral("FreeMem             :12\r\nFilesOnMedia        :5\r\n"
                                               "PreviousInstalled   :0\r\nPreviousDBInstalled :0\r\n"
                                               "NewDBInstalled      :5\r\nRemainingSize       :7"));
}

TEST_F(VolumeCheck, TheFileSystemFigureComesFromTheNearestExistingFolder) {
  TDiskFreeSpace disk;
  // A path that does not exist is measured at its nearest existing ancestor, while a relative path
  // gives −1.
  EXPECT_GT(disk.FreeBytes(root() + QStringLiteral("/not/yet/there")), 0);
  EXPECT_EQ(disk.FreeBytes(QStringLiteral("relative")), -1);
}

TEST_F(VolumeCheck, ACdSetWhoseEntriesClaimMoreThanAnyDiskHoldsIsRefused) {
  // Two entries of 4 EiB each: their sum does not fit the figures the check counts in.
  SetInstallParam(QStringLiteral("CDSATZ"), QString(), QStringLiteral("1"));
  testsupport::TestZipEntry first{"a.bin", "a", false};
  testsupport::TestZipEntry second{"b.bin", "b", false};
  first.statedSize = second.statedSize = qint64(1) << 62;
  testsupport::writeSpannedZip(testsupport::makeSpannedZip({first, second}, {}), {medium}, false);
  free.bytes = 1000000000;
  TVolumeCheck check(free, instDir);
  // The sum 2^63 exceeds qint64, so Run fails and ArchiveError explains why.
  EXPECT_FALSE(check.Run(false, nullptr));
  EXPECT_FALSE(check.ArchiveError.isEmpty());
}

}  // namespace
