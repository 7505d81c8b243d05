/*
 * Tests the volume check page and the size check it runs. Files written into a medium folder are
 * measured, minus the NOCOPYLIST exclusions, and compared with a free-space figure the fixture
 * sets through free.bytes. ButtonHost stands in for the main window so the tests can see which
 * navigation buttons the page switches, and the fixture's dialogs capture any message text. A CD
 * set is measured from the directory of its ZMB.001 archive instead of its files, so zipOf builds
 * such a directory in memory. The last test splits one across two volumes for the spanned reader.
 */
#include "installer/pages/inst_VolCheckDLG.h"

#include "config/store/OrlConfigExe.h"
#include "foundation/system/SpannedZip.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/steps/VolumeCheckFixture.h"

#include <QStackedWidget>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {


// A main window that records the button requests of the page.
class ButtonHost : public TInstBaseForm {
 public:
  ButtonHost() : TInstBaseForm(nullptr) {}
  // Keeps every (code, value) pair in call order and drops the third argument; the tests look for
  // (1, true), which marks Proceed as enabled.
  void SetNavButtonState(int code, bool value, bool /*value2*/) override { states << std::make_pair(code, value); }
  // Hands out the test's configuration once a test assigns config, and otherwise whatever the base
  // form returns.
  TOrlConfig* GetConfig() override { return config != nullptr ? config : TInstBaseForm::GetConfig(); }
  QList<std::pair<int, bool>> states;
  TOrlConfig* config = nullptr;
};

// A ZIP archive directory of stored entries (the check reads nothing but the directory).
QByteArray zipOf(const QList<std::pair<QByteArray, quint32>>& entries) {
  // Little-endian, as ZIP requires: 0x1234 is appended as the byte 0x34, then 0x12.
  auto le16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
  // Written as two 16-bit halves, low half first, so 0x00010002 becomes the bytes 02 00 01 00.
  auto le32 = [&](QByteArray& out, quint32 v) {
    le16(out, quint16(v & 0xFFFF));
    le16(out, quint16(v >> 16));
  };
  QByteArray directory;
  for (const auto& [name, size] : entries) {
    // Each entry is one central directory record: a 46-byte fixed part followed by the name. The
    // archive holds no local headers and no file data.
    le32(directory, 0x02014b50);
    for (int i = 0; i < 6; ++i) le16(directory, 0);  // versions, flags, method, time, date
    le32(directory, 0);                              // crc
    // Packed and unpacked are both the entry's size, so the total is the same whichever one the
    // reader sums.
    le32(directory, size);                           // packed
    le32(directory, size);                           // unpacked
    le16(directory, quint16(name.size()));
    for (int i = 0; i < 4; ++i) le16(directory, 0);  // extra, comment, disk, internal attributes
    le32(directory, 0);                              // external attributes
    le32(directory, 0);                              // local header offset
    directory += name;
  }
  // The directory starts at byte 0, which is why the end record below gives its offset as 0.
  QByteArray archive = directory;
  // End record: two disk numbers of 0, the entry count for this disk and in total, the directory
  // size, the directory offset and an empty comment.
  le32(archive, 0x06054b50);
  le16(archive, 0);
  le16(archive, 0);
  le16(archive, quint16(entries.size()));
  le16(archive, quint16(entries.size()));
  le32(archive, quint32(directory.size()));
  le32(archive, 0);
  le16(archive, 0);
  return archive;
}

// Fixture whose page is built under ButtonHost and reads free space from the base fixture's free
// object, so a test's free.bytes is what the check compares against.
class VolCheckPage : public testsupport::VolumeCheckTest {
 protected:
  void SetUp() override {
    VolumeCheckTest::SetUp();
    // Host and free-space provider are wired in before any test body runs a check, so each check
    // reports its buttons to ButtonHost and reads free.bytes.
    page = new TVolCheckDLG(&host);
    page->SetHost(&host);
    page->SetFreeSpaceProvider(&free);
  }
  ButtonHost host;
  TVolCheckDLG* page = nullptr;
};

TEST_F(VolCheckPage, TheMediumsExclusionsCountFromTheMediumsFolder) {
  // The medium lies in the test's folder, not beside the running program.
  writeFile(QStringLiteral("medium/Orl.exe"), QByteArray(100, 'x'));
  // Only the 100-byte Orl.exe counts, because the 5000-byte and 7000-byte files are both on the
  // exclusion list below.
  writeFile(QStringLiteral("medium/INSTALL.CFG"), QByteArray(5000, 'x'));
  writeFile(QStringLiteral("medium/DATA/SKIP.DBF"), QByteArray(7000, 'x'));
  // The backslash in DATA\\SKIP.DBF matches the file written under DATA/.
  SetInstallParam(QStringLiteral("NOCOPYLIST"), QStringLiteral("INSTALL.CFG|DATA\\SKIP.DBF"), QString());
  // Exactly as much free space as needed is enough to pass.
  free.bytes = 100;
  EXPECT_TRUE(page->RunVolumeCheck(-1));
  EXPECT_EQ(page->Check().FilesOnMedia, 100);
  EXPECT_EQ(page->pctStatus->currentIndex(), kVolSheetNoUpdate);
  EXPECT_TRUE(host.states.contains(std::make_pair(1, true)));  // Proceed enabled
  EXPECT_FALSE(page->RunVolumeCheck(-1));                     // once per entry of the page
}

TEST_F(VolCheckPage, NotEnoughSpaceKeepsProceedDisabled) {
  writeFile(QStringLiteral("medium/Orl.exe"), QByteArray(100, 'x'));
  // One byte short of the 100 needed.
  free.bytes = 99;
  EXPECT_FALSE(page->RunVolumeCheck(-1));
  EXPECT_EQ(page->pctStatus->currentIndex(), kVolSheetNoMemory);
  EXPECT_FALSE(host.states.contains(std::make_pair(1, true)));
  // INSTSIZE is stored even when the check fails.
  EXPECT_EQ(GetInstallParamValue(QStringLiteral("INSTSIZE"), {}), QStringLiteral("100"));
  page->EnterPage();  // entering again repeats the analysis
  free.bytes = 100;
  // After re-entry the same page runs the check again and now passes with 100 bytes free.
  EXPECT_TRUE(page->RunVolumeCheck(-1));
}

TEST_F(VolCheckPage, TheUnattendedModeTenShowsTheSizeReport) {
  writeFile(QStringLiteral("medium/Orl.exe"), QByteArray(100, 'x'));
  free.bytes = 150;
  // Mode 10 passes as usual but also shows SizeReport in one message; 150 free minus 100 needed
  // gives the 50 at its end.
  EXPECT_TRUE(page->RunVolumeCheck(10));
  ASSERT_EQ(dialogs.messageTexts().size(), 1);
  EXPECT_EQ(dialogs.messageTexts().first(), page->Check().SizeReport());
  EXPECT_TRUE(dialogs.messageTexts().first().endsWith(QStringLiteral("RemainingSize       :50")));
}

TEST_F(VolCheckPage, ACdSetIsMeasuredByItsArchive) {
  // CDSATZ marks a CD set, so the size comes from the ZMB.001 archive in the medium folder.
  SetInstallParam(QStringLiteral("CDSATZ"), QString(), QStringLiteral("1"));
  // Exclusions match archive names regardless of case or separator, so data/old.dbf is dropped by
  // DATA\\OLD.DBF.
  SetInstallParam(QStringLiteral("NOCOPYLIST"), QStringLiteral("INSTALL.EXE|DATA\\OLD.DBF"), QString());
  struct Case {
    const char* name;
    QByteArray archive;  // empty: no archive
    int partedFiles;
    qint64 expected;
  };
  // The entries total 1000 + 20 + 300 + 4000 bytes; 1000 and 20 are excluded, leaving 4300.
  const QByteArray archive = zipOf({{"INSTALL.EXE", 1000}, {"data/old.dbf", 20}, {"DATA/new.dbf", 300}, {"Orl.exe", 4000}});
  const Case cases[] = {
      {"entries less the excluded ones", archive, 0, 4300},
      {"files delivered in parts", archive, 1, 4300 + 100000000},
      {"an unreadable archive fails the check", QByteArray("not an archive"), 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(QStringLiteral("medium/ZMB.001"), c.archive);
    // A Files2GB count of 1 adds 100000000 bytes to the archive total, while the plain config adds
    // nothing.
    openConfig(c.partedFiles > 0 ? QByteArray("<INSTALL><Files2GB Count=\"1\"/></INSTALL>") : QByteArray("<INSTALL/>"));
    // Each case gets a fresh check, run directly against the fixture's free space and install
    // folder rather than through the page.
    TVolumeCheck check(free, instDir);
    const bool passed = check.Run(false, &config);
    if (c.expected < 0) {
      // Never a pass on a size of 0 bytes: the check fails and says why.
      EXPECT_FALSE(passed);
      EXPECT_TRUE(check.ArchiveError.contains(QLatin1String("ZMB.001"))) << check.ArchiveError.toStdString();
      EXPECT_EQ(check.ResultSheet(), kVolSheetBlank);
    } else {
      EXPECT_TRUE(check.ArchiveError.isEmpty()) << check.ArchiveError.toStdString();
      EXPECT_EQ(check.FilesOnMedia, c.expected);
    }
  }
}

TEST_F(VolCheckPage, AnUnreadableCdSetArchiveIsShownAndKeepsStartDisabled) {
  SetInstallParam(QStringLiteral("CDSATZ"), QString(), QStringLiteral("1"));
  writeFile(QStringLiteral("medium/ZMB.001"), "not an archive");
  openConfig("<INSTALL/>");
  // Lets the page reach the config opened above instead of the form's default.
  host.config = &config;
  free.bytes = 1000000;
  // Even with ample free space, the archive error fails the check and is reported in a single
  // message.
  EXPECT_FALSE(page->RunVolumeCheck(-1));
  EXPECT_FALSE(host.states.contains(std::make_pair(1, true)));
  ASSERT_EQ(dialogs.messageTexts().size(), 1);
  EXPECT_TRUE(dialogs.messageTexts().first().contains(QLatin1String("kann nicht gelesen werden"))) << dialogs.messageTexts().first().toStdString();
}

TEST_F(VolCheckPage, ASpannedArchiveIsReadAcrossItsVolumes) {
  const QByteArray archive = zipOf({{"a.bin", 11}, {"b.bin", 22}, {"c.bin", 33}});
  // The directory starts in the first volume and goes on in the second.
  writeFile(QStringLiteral("set/ZMB.001"), archive.left(60));
  writeFile(QStringLiteral("set/ZMB.002"), archive.mid(60));
  // The reader is given only the first volume; reading all three entries shows it reaches ZMB.002
  // as well.
  TSpannedZipReader reader(root() + QStringLiteral("/set/ZMB.001"));
  ASSERT_TRUE(reader.ReadDirectory().Ok());
  const QList<TSpannedZipEntry>& entries = reader.Entries();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[2].Name, QStringLiteral("c.bin"));
  // 11 + 22 + 33.
  EXPECT_EQ(entries[0].Size + entries[1].Size + entries[2].Size, 66);
}

}  // namespace
