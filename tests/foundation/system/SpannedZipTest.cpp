/*
 * Checks the reader for archives split over numbered volumes, and the unpacking of its entries
 * into a folder. Each test builds an archive with the test writer, may cut it into volumes at byte
 * offsets, and writes the volumes (with or without a copy of the directory) into folders under the
 * fixture's root. It then reads the directory with TSpannedZipReader, extracts entries through a
 * sink callback or UnpackEntryIntoFolder, and compares names, data, times, modes, error texts and
 * the files left behind. ReadDirectory must succeed before the entries are used. Cases that could
 * hang or that kill the writer run the reader in a forked child.
 */
#include "foundation/system/SpannedZip.h"

#include "tests/support/FileTree.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/SpannedZipWriter.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>

namespace {

using testsupport::TestZipEntry;

// Deterministic test data: each byte is the top eight bits of a 32-bit state advanced by a
// multiply-add step, with the seed mixed into its start, so the same size and seed always give the
// same bytes.
QByteArray pattern(qsizetype size, int seed) {
  QByteArray bytes(size, '\0');
  quint32 x = quint32(seed) * 2654435761u + 1;
  for (qsizetype i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(x >> 24);
  }
  return bytes;
}

class SpannedZip : public testsupport::TempEnvironmentTest {
 protected:
  // Every entry unpacked into memory, by name.
  static QMap<QString, QByteArray> unpackAll(TSpannedZipReader& reader) {
    QMap<QString, QByteArray> result;
    for (const TSpannedZipEntry& entry : reader.Entries()) {
      QByteArray data;
      // A sink that returns true lets the extraction go on. Each chunk is appended, so data ends
      // up holding the whole entry.
      const TZipResult unpacked = reader.Extract(entry, [&](const char* bytes, qint64 size) {
        data.append(bytes, size);
        return true;
      });
      // A failed entry is reported but still inserted with whatever bytes arrived, so the
      // comparison afterwards shows which one went wrong.
      EXPECT_TRUE(unpacked.Ok()) << unpacked.Text.toStdString();
      result.insert(entry.Name, data);
    }
    return result;
  }
  static QStringList tree(const QString& folder) { return testsupport::FilesBelow(folder); }
};

TEST_F(SpannedZip, ArchivesCutAnywhereReadBackWholeWithTheirDirectoryFromEitherPlace) {
  const QList<TestZipEntry> entries = {
      {"Orl.vqk", "<KORVANE/>\n", false},
      {"DATA/", "", false},
      {"DATA/catalogue.dat", pattern(70000, 1), true},
      {"DATA/stored.bin", pattern(50000, 2), false},
      {"DOKU\\Schnellstart.txt", QByteArray(30000, 'k'), true},
      {"empty.txt", "", true},
  };
  // The cuts are byte offsets into the archive taken as one stream, and n cuts give n + 1 volumes.
  struct Case {
    const char* name;
    QList<qint64> cuts;
    bool directoryCopy;
    bool discFolders;  // each volume in a folder of its own, found through the request
    // When set, the cuts count back from the end of the whole archive.
    bool cutsFromEnd = false;
  };
  const Case cases[] = {
      {"one volume", {}, false, false},
      {"an entry over two volume ends, directory on the last", {20000, 60000, 100000}, false, false},
      {"a local header cut in two", {10}, false, false},
      {"the directory cut, the end record on the last volume", {300, 100}, false, false, true},
      {"discs in their own folders, directory from the copy", {40000, 90000}, true, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<qint64> cuts = c.cuts;
    if (c.cutsFromEnd) {
      // The uncut archive is built once to learn its size S. Cuts {300, 100} become {S − 300, S −
      // 100}, so the directory is split and the last volume holds only the final 100 bytes.
      const qint64 size = testsupport::makeSpannedZip(entries, {}).volumes.first().size();
      for (qint64& cut : cuts) cut = size - cut;
    }
    const testsupport::TestZipArchive archive = testsupport::makeSpannedZip(entries, cuts);
    QStringList folders;
    const QString base = root() + QStringLiteral("/case%1").arg(run++);
    // There is one folder per volume. With discFolders they are disc1, disc2, and so on; otherwise
    // every volume shares the case's folder.
    for (int i = 0; i <= cuts.size(); ++i) folders << (c.discFolders ? base + QStringLiteral("/disc%1").arg(i + 1) : base);
    const QString first = testsupport::writeSpannedZip(archive, folders, c.directoryCopy);
    QList<int> asked;
    // The request callback gets a 1-based volume number and returns that volume's path. It also
    // records each number it is asked for.
    TSpannedZipReader reader(first, [&](int number, const QString&) {
      asked << number;
      // For example, volume 3 in disc folders is base/disc3/ZMB.003, with the number padded to
      // three digits.
      return folders[number - 1] + QStringLiteral("/ZMB.%1").arg(number, 3, 10, QLatin1Char('0'));
    });
    const TZipResult read = reader.ReadDirectory();
    ASSERT_TRUE(read.Ok()) << read.Text.toStdString();
    EXPECT_EQ(reader.VolumeCount(), cuts.size() + 1);
    ASSERT_EQ(reader.Entries().size(), entries.size());
    const QMap<QString, QByteArray> unpacked = unpackAll(reader);
    // Entries are looked up by name, so an entry that is missing or unpacked under another name
    // compares as empty.
    for (const TestZipEntry& entry : entries) EXPECT_EQ(unpacked.value(QString::fromLatin1(entry.name)), entry.data) << entry.name.constData();
    // Entries keep the order they were written in, so index 2 is DATA/catalogue.dat; its time must
    // read back the same in every cut.
    EXPECT_EQ(reader.Entries()[2].Modified, QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)));
    // Index 1 is DATA/, whose trailing slash makes it a folder.
    EXPECT_TRUE(reader.Entries()[1].IsFolder());
    // Volumes beside the first are found without a question; discs are asked for in order.
    if (c.discFolders) EXPECT_EQ(asked.first(), 2);
    else EXPECT_TRUE(asked.isEmpty());
  }
}

TEST_F(SpannedZip, AnArchiveSplitByInfoZipAndRenamedReads) {
  // A missing zip program fails the test rather than skipping it.
  if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) GTEST_FAIL() << "zip is missing: bash scripts/install-deps.sh";
  writeFile(QStringLiteral("src/DATA/a.bin"), pattern(150000, 3));
  writeFile(QStringLiteral("src/DATA/b.txt"), QByteArray(90000, 'b'));
  writeFile(QStringLiteral("src/Orl.vqk"), "project");
  QProcess zip;
  zip.setWorkingDirectory(root() + QStringLiteral("/src"));
  // -s 64k makes zip write the archive as split pieces of at most 64 KiB.
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"),
                                    root() + QStringLiteral("/split/set.zip"), QStringLiteral("DATA"), QStringLiteral("Orl.vqk")});
  makeDir(QStringLiteral("split"));
  ASSERT_TRUE(zip.waitForFinished(60000));
  ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
  // .z01, .z02, ..., .zip become .001, .002, ..., the last number.
  QStringList parts = QDir(root() + QStringLiteral("/split")).entryList({QStringLiteral("set.z[0-9][0-9]")}, QDir::Files, QDir::Name);
  // entryList sorts the numbered pieces by name, and set.zip is appended because it is the last
  // volume.
  parts << QStringLiteral("set.zip");
  // At least three pieces ensure that there is a volume in the middle.
  ASSERT_GE(parts.size(), 3);
  // The pieces are renamed in lower case, zmb.001 onward, in volume order.
  for (int i = 0; i < parts.size(); ++i)
    ASSERT_TRUE(QFile::rename(root() + QStringLiteral("/split/") + parts[i], root() + QStringLiteral("/split/zmb.%1").arg(i + 1, 3, 10, QLatin1Char('0'))));
  // The first volume named as a medium names it, in another letter case than on disk.
  TSpannedZipReader reader(root() + QStringLiteral("/split/ZMB.001"));
  const TZipResult read = reader.ReadDirectory();
  ASSERT_TRUE(read.Ok()) << read.Text.toStdString();
  EXPECT_EQ(reader.VolumeCount(), parts.size());
  const QMap<QString, QByteArray> unpacked = unpackAll(reader);
  EXPECT_EQ(unpacked.value(QStringLiteral("DATA/a.bin")), pattern(150000, 3));
  EXPECT_EQ(unpacked.value(QStringLiteral("DATA/b.txt")), QByteArray(90000, 'b'));
  EXPECT_EQ(unpacked.value(QStringLiteral("Orl.vqk")), QByteArray("project"));
}

TEST_F(SpannedZip, EntryNamesAreReadAsUtf8ElseInTheDosCodePageAndInfoZipsUnicodePathWins) {
  // The name in UTF-8. Every case that decodes it correctly must yield expected.
  const QByteArray utf8 = "DOKU/\xC3\x9C" "bersicht_Gr\xC3\xB6\xC3\x9F" "en.txt";
  const QString expected = QStringLiteral("DOKU/Übersicht_Größen.txt");
  struct Case {
    const char* name;
    QByteArray stored;
    quint16 flags;
    QByteArray extra;
    QString expected;
    bool contradicts = false;  // the Unicode path field makes a file a folder or a folder a file
  };
  const Case cases[] = {
      {"UTF-8 with its flag", utf8, 0x0800, {}, expected},
      // Read as UTF-8 despite its flag, each would be "bad\uFFFD.txt": one file for three entries.
      {"a flagged name whose last byte is no UTF-8", "bad\xFF.txt", 0x0800, {}, QStringLiteral("bad\u00A0.txt")},
      {"a flagged name with a UTF-8 sequence cut short", "bad\xC3.txt", 0x0800, {}, QStringLiteral("bad\u251C.txt")},
      {"UTF-8 without the flag, as Info-ZIP on Unix stores it", utf8, 0, {}, expected},
      {"code page 850, as written on DOS and Windows", "DOKU/\x9A" "bersicht_Gr\x94\xE1" "en.txt", 0, {}, expected},
      {"a single byte that is no UTF-8", "\x9D" "12.dat", 0, {}, QStringLiteral("Ø12.dat")},
      {"plain ASCII", "DATA/a.txt", 0, {}, QStringLiteral("DATA/a.txt")},
      {"the Unicode path field over a stored name", "DOKU/Uebersicht.txt", 0,
       testsupport::unicodePathField("DOKU/Uebersicht.txt", "DOKU/\xC3\x9C" "bersicht.txt"), QStringLiteral("DOKU/Übersicht.txt")},
      {"the Unicode path field over a flagged name", "DOKU/Uebersicht.txt", 0x0800,
       testsupport::unicodePathField("DOKU/Uebersicht.txt", "DOKU/\xC3\x9C" "bersicht.txt"), QStringLiteral("DOKU/Übersicht.txt")},
      {"a Unicode path field for another name is ignored", "DOKU/Uebersicht.txt", 0,
       testsupport::unicodePathField("DOKU/Uebersicht.txt", "DOKU/\xC3\x9C" "bersicht.txt", 0x12345678), QStringLiteral("DOKU/Uebersicht.txt")},
      {"a Unicode path field that is no UTF-8 is ignored", "DOKU/Uebersicht.txt", 0,
       testsupport::unicodePathField("DOKU/Uebersicht.txt", "DOKU/\xFE" "bersicht.txt"), QStringLiteral("DOKU/Uebersicht.txt")},
      {"a Unicode path field that makes a file a folder", "DATA/file.bin", 0, testsupport::unicodePathField("DATA/file.bin", "DATA/file.bin/"),
       QStringLiteral("DATA/file.bin/"), true},
      {"a Unicode path field that makes a folder a file", "DATA/sub/", 0, testsupport::unicodePathField("DATA/sub/", "DATA/sub"),
       QStringLiteral("DATA/sub"), true},
  };
  QList<TestZipEntry> entries;
  for (const Case& c : cases) {
    // Each entry carries its own case name as its data, so extracting it tells one entry's data
    // from another's.
    TestZipEntry entry{c.stored, QByteArray(c.name)};
    entry.flags = c.flags;
    entry.directoryExtra = c.extra;
    entries << entry;
  }
  const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {}), {root() + QStringLiteral("/set")}, false);
  TSpannedZipReader reader(first);
  ASSERT_TRUE(reader.ReadDirectory().Ok());
  ASSERT_EQ(reader.Entries().size(), qsizetype(std::size(cases)));
  for (qsizetype i = 0; i < reader.Entries().size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(reader.Entries()[i].Name, cases[i].expected);
    // StoredName keeps the raw bytes, whatever decoding was chosen for Name.
    EXPECT_EQ(reader.Entries()[i].StoredName, cases[i].stored);
    // The test expects NamesContradict only where the Unicode path field turns a file name into a
    // folder name or the reverse.
    EXPECT_EQ(reader.Entries()[i].NamesContradict(), cases[i].contradicts);
    // The extra field does not move the entry's data.
    QByteArray data;
    const auto sink = [&](const char* bytes, qint64 size) {
      data.append(bytes, size);
      return true;
    };
    ASSERT_TRUE(reader.Extract(reader.Entries()[i], sink).Ok());
    EXPECT_EQ(data, QByteArray(cases[i].name));
  }
}

TEST_F(SpannedZip, UnpackedFilesTakeTheCopysModeFromTheEntrysOwnPermissions) {
  struct Case {
    const char* name;
    std::optional<quint32> unixMode;  // none: made on DOS or Windows
    quint32 dosAttributes;
    uint expected;
  };
  // In the rows, the owner always gets read and write. The execute bits and the group and other
  // bits of a Unix mode are kept as given, setuid, setgid and sticky are dropped, and entries
  // without a Unix mode get 0644 whether read-only or not.
  const Case cases[] = {
      {"made on Windows", std::nullopt, 0x20, 0644},
      {"made on Windows, read-only", std::nullopt, 0x21, 0644},
      {"made on Unix without a mode", 0, 0, 0644},
      {"a plain file", 0100644, 0, 0644},
      {"a private file", 0100600, 0, 0600},
      {"readable by the group only", 0100640, 0, 0640},
      {"a program", 0100755, 0, 0755},
      {"a read-only program", 0100555, 0, 0755},
      {"a private program", 0100700, 0, 0700},
      {"read-only for everybody", 0100444, 0, 0644},
      {"setuid, setgid and sticky never", 0107755, 0, 0755},
      {"readable by nobody", 0100000, 0, 0600},
  };
  QList<TestZipEntry> entries;
  for (const Case& c : cases) {
    TestZipEntry entry{QByteArray("bin/") + c.name, "content"};
    // An entry without a Unix mode stays one made on DOS or Windows.
    if (c.unixMode) entry.onUnix(*c.unixMode);
    // The DOS attributes are ORed into the external attributes.
    entry.externalAttributes |= c.dosAttributes;
    entries << entry;
  }
  const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {}), {root() + QStringLiteral("/set")}, false);
  makeDir(QStringLiteral("inst"));
  // An earlier file of the name is replaced with the entry's mode, whatever its own was.
  writeFile(QStringLiteral("inst/bin/a private file"), "earlier");
  TSpannedZipReader reader(first);
  ASSERT_TRUE(reader.ReadDirectory().Ok());
  // The folder is opened once, and every entry is unpacked relative to it.
  const platform::OpenFolder inst = platform::OpenFolder::open(root() + QStringLiteral("/inst"));
  for (qsizetype i = 0; i < reader.Entries().size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const TSpannedZipEntry& entry = reader.Entries()[i];
    // ConfinedEntryPath gives the relative path below inst under which the entry is written.
    ASSERT_TRUE(UnpackEntryIntoFolder(reader, entry, inst, ConfinedEntryPath(entry.Name)).Ok());
    struct stat status {};
    ASSERT_EQ(::stat(qPrintable(root() + QStringLiteral("/inst/") + entry.Name), &status), 0);
    // Only the permission bits are compared, and std::oct prints a mismatch in octal.
    EXPECT_EQ(status.st_mode & 07777, cases[i].expected) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(contentOf(root() + QStringLiteral("/inst/") + entry.Name), "content");
  }
}

TEST_F(SpannedZip, EntryNamesAreConfinedBelowTheirFolder) {
  // An empty expected path means the name is refused. This covers parent steps, absolute, UNC and
  // drive paths, empty segments, an empty name and control characters including DEL and 0x80–0x9F.
  // Backslashes become slashes, '.' segments and a trailing slash are dropped, and 0xA0 is kept.
  const struct {
    const char* name;
    const char* expected;  // "" refused
  } cases[] = {
      {"DATA/catalogue.dat", "DATA/catalogue.dat"}, {"DATA\\sub\\x.txt", "DATA/sub/x.txt"}, {"./a/./b", "a/b"},
      {"FOLDER/", "FOLDER"},                        {"../x", ""},                           {"a/../../x", ""},
      {"a\\..\\b", ""},                             {"/etc/passwd", ""},                    {"\\\\server\\share\\x", ""},
      {"C:\\Windows\\x", ""},                       {"c:x", ""},                            {"a//b", ""},
      {"", ""},                                     {"a/b\tc", ""},                         {"..", ""},
      {"a/b\x7F", ""},                              {"a/\x9B" "31m", ""},                   {"a/\x85", ""},
      {"a/\x9F", ""},                               {"a/\xA0" "b", "a/\xA0" "b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConfinedEntryPath(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(SpannedZip, DamagedAndHostileArchivesGiveClearErrorsAndWriteNothingOutside) {
  const QByteArray good = pattern(20000, 4);
  struct Case {
    const char* name;
    QList<TestZipEntry> entries;
    const char* expectedText;
    // Bytes of the first volume changed after writing: offset, replacement (offset < 0 from the end).
    qint64 patchAt = 0;
    QByteArray patch;
    // A value of -1 leaves the volume at the length it was written with.
    qint64 truncateTo = -1;
  };
  TestZipEntry crcWrong{"DATA/x.bin", good};
  // The stored CRC no longer matches the data it belongs to.
  crcWrong.crc = 0x12345678;
  TestZipEntry encrypted{"DATA/secret.bin", good};
  // Flag bit 0 is the one that marks an entry as encrypted.
  encrypted.flags = 1;
  const QList<TestZipEntry> one = {{"DATA/x.bin", good}};
  const QList<TestZipEntry> tiny = {{"a", "b"}};
  const QList<TestZipEntry> two = {{"a", "b"}, {"c", "d"}};
  // A link is never unpacked: neither as a link nor as a file holding its target.
  TestZipEntry link{"DATA/link", "../../etc/passwd", false};
  link.onUnix(0120777);
  const Case cases[] = {
      {"a CRC mismatch", {crcWrong}, "CRC-32", 0, {}, -1},
      {"an encrypted entry", {encrypted}, "encrypted", 0, {}, -1},
      {"packed data damaged", one, "damaged", 40, QByteArray(64, '\xFF'), -1},
      {"no archive at all", tiny, "no archive directory", 0, QByteArray(200, 'x'), -1},
      {"the directory claims more entries", tiny, "directory", -12, QByteArray("\x40\x00\x40\x00", 4), -1},
      // A damaged count must not leave the records after it out of the installation unseen.
      {"the directory claims fewer entries", two, "directory", -12, QByteArray("\x01\x00", 2), -1},
      {"the last volume cut short", one, "", 0, {}, 5000},
      {"a symbolic link", {link}, "symbolic link", 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no set and no inst, so files left by an earlier case can neither
    // satisfy nor spoil this one.
    QDir(root() + QStringLiteral("/set")).removeRecursively();
    QDir(root() + QStringLiteral("/inst")).removeRecursively();
    const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip(c.entries, {}), {root() + QStringLiteral("/set")}, false);
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    if (!c.patch.isEmpty()) {
      // A negative patchAt counts back from the end of the volume.
      file.seek(c.patchAt >= 0 ? c.patchAt : file.size() + c.patchAt);
      file.write(c.patch);
    }
    if (c.truncateTo >= 0) file.resize(c.truncateTo);
    file.close();
    makeDir(QStringLiteral("inst"));
    TSpannedZipReader reader(first);
    TZipResult result = reader.ReadDirectory();
    const platform::OpenFolder inst = platform::OpenFolder::open(root() + QStringLiteral("/inst"));
    // Unpacking stops at the first failure, whether from reading the directory or from an entry.
    for (const TSpannedZipEntry& entry : reader.Entries()) {
      if (!result.Ok()) break;
      result = UnpackEntryIntoFolder(reader, entry, inst, ConfinedEntryPath(entry.Name));
    }
    EXPECT_EQ(result.Status, TZipStatus::Failed);
    // An empty expectedText is contained in any text, so for the volume cut short only the Failed
    // status and the empty tree are checked.
    EXPECT_TRUE(result.Text.contains(QLatin1String(c.expectedText))) << result.Text.toStdString();
    // Nothing was left behind: no file, no temporary file.
    EXPECT_EQ(tree(root() + QStringLiteral("/inst")), QStringList());
  }
}

TEST_F(SpannedZip, UnpackingStaysInsideItsFolderAndNeverFollowsALink) {
  makeDir(QStringLiteral("inst"));
  makeDir(QStringLiteral("outside"));
  // inst/LINK is a symbolic link to a folder outside inst, and the first entry's path leads
  // through it.
  ASSERT_EQ(::symlink(qPrintable(root() + QStringLiteral("/outside")), qPrintable(root() + QStringLiteral("/inst/LINK"))), 0);
  const QString first = testsupport::writeSpannedZip(
      testsupport::makeSpannedZip({{"LINK/evil.txt", "evil"}, {"ok/good.txt", "good"}}, {}), {root() + QStringLiteral("/set")}, false);
  TSpannedZipReader reader(first);
  ASSERT_TRUE(reader.ReadDirectory().Ok());
  const platform::OpenFolder inst = platform::OpenFolder::open(root() + QStringLiteral("/inst"));
  const TZipResult evil = UnpackEntryIntoFolder(reader, reader.Entries()[0], inst, ConfinedEntryPath(reader.Entries()[0].Name));
  EXPECT_EQ(evil.Status, TZipStatus::Failed);
  EXPECT_TRUE(evil.Text.contains(QLatin1String("link"))) << evil.Text.toStdString();
  // The good entry is given its path directly rather than through ConfinedEntryPath.
  EXPECT_TRUE(UnpackEntryIntoFolder(reader, reader.Entries()[1], inst, QStringLiteral("ok/good.txt")).Ok());
  EXPECT_EQ(tree(root() + QStringLiteral("/outside")), QStringList());
  EXPECT_EQ(contentOf(root() + QStringLiteral("/inst/ok/good.txt")), "good");
  // The file has the entry's time and the mode of an installed file.
  const QFileInfo info(root() + QStringLiteral("/inst/ok/good.txt"));
  EXPECT_EQ(info.lastModified(), QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)));
  // None of the masked bits may be set.
  EXPECT_EQ(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ExeOwner), QFileDevice::Permissions());
}

TEST_F(SpannedZip, AVolumeNotGivenCancelsTheRead) {
  const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip({{"a.bin", pattern(5000, 5)}}, {1000}),
                                                     {root() + QStringLiteral("/d1"), root() + QStringLiteral("/d2")}, true);
  // The callback returns an empty path for every request, so no volume is ever given.
  TSpannedZipReader reader(first, [](int, const QString&) { return QString(); });
  // With the directory copy written, the directory reads without volume 2, and only extracting
  // needs that volume.
  ASSERT_TRUE(reader.ReadDirectory().Ok());
  const TZipResult result = reader.Extract(reader.Entries()[0], [](const char*, qint64) { return true; });
  // The result is Cancelled rather than Failed, and its text names the volume that was not given.
  EXPECT_EQ(result.Status, TZipStatus::Cancelled);
  EXPECT_TRUE(result.Text.contains(QLatin1String("volume 2"))) << result.Text.toStdString();
}

TEST_F(SpannedZip, AKilledUnpackingLeavesTheEarlierFileOrNoneAndTheNextOneCompletes) {
  // 4 MiB is stored in three volumes cut at 1 MiB and 3 MiB, so the 2 MiB kill point falls while
  // the second volume is being written.
  const QByteArray big = pattern(4 << 20, 6);
  const QString first =
      testsupport::writeSpannedZip(testsupport::makeSpannedZip({{"DATA/big.bin", big, false}}, {1 << 20, 3 << 20}), {root() + QStringLiteral("/set")}, true);
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
    QDir(root() + QStringLiteral("/inst")).removeRecursively();
    if (earlier) writeFile(QStringLiteral("inst/DATA/big.bin"), "the earlier file");
    makeDir(QStringLiteral("inst/DATA"));
    // unpack opens a fresh reader and folder and returns "ok" or the error text, so the same steps
    // run both in the killed child and afterwards in the test process.
    const auto unpack = [&] {
      TSpannedZipReader reader(first);
      if (!reader.ReadDirectory().Ok()) return QByteArray("no directory");
      const platform::OpenFolder inst = platform::OpenFolder::open(root() + QStringLiteral("/inst"));
      const TZipResult result = UnpackEntryIntoFolder(reader, reader.Entries()[0], inst, QStringLiteral("DATA/big.bin"));
      return result.Ok() ? QByteArray("ok") : result.Text.toUtf8();
    };
    // The child dies by SIGKILL in the middle of writing the file: after 2 MB.
    const QByteArray killed = testsupport::runInForkedChild([&] {
      // If the write limit cannot be set, the child returns a text, which fails the check that
      // nothing came back.
      if (!testsupport::dieWhenWritingPast(2 << 20)) return QByteArray("no limit");
      return unpack();
    });
    // An empty result means the child died before it returned anything.
    EXPECT_TRUE(killed.isEmpty()) << killed.constData();
    const QString target = root() + QStringLiteral("/inst/DATA/big.bin");
    if (earlier) EXPECT_EQ(contentOf(target), "the earlier file");
    else EXPECT_FALSE(QFileInfo::exists(target));
    // A dead writer's temporary file is all that is left of a file that replaces an earlier one,
    // and the next run clears it away; a new file is written without a name and leaves nothing.
    EXPECT_EQ(tree(root() + QStringLiteral("/inst/DATA")).filter(QStringLiteral(".copy.")).size(), earlier ? 1 : 0);
    // The second run must succeed despite any leftover and end with big.bin as the only file in
    // DATA.
    EXPECT_EQ(unpack(), QByteArray("ok"));
    EXPECT_TRUE(contentOf(target) == big);
    EXPECT_EQ(tree(root() + QStringLiteral("/inst/DATA")), QStringList(QStringLiteral("big.bin")));
  }
}

// A volume cut short in the middle of the set: every entry it cuts says which volume is short,
// also the entry that began before it and whose rest the reader would otherwise look for on the
// volume after it.
TEST_F(SpannedZip, AShortVolumeIsNamedInTheErrorOfEveryEntryItCuts) {
  for (const bool deflated : {false, true}) {
    SCOPED_TRACE(deflated ? "deflated" : "stored");
    // Each run uses either stored or deflated entries, so the short-volume error is checked for
    // both.
    const QList<TestZipEntry> entries = {{"DATA/a", pattern(30000, 7), deflated},
                                         {"DATA/b", pattern(30000, 8), deflated},
                                         {"DATA/c", pattern(1000, 9), deflated},
                                         {"DATA/d", pattern(2000, 10), deflated}};
    // Where the entries start in the archive as one stream.
    const QString whole = testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {}),
                                                       {root() + (deflated ? QStringLiteral("/whole-d") : QStringLiteral("/whole-s"))}, false);
    TSpannedZipReader wholeReader(whole);
    ASSERT_TRUE(wholeReader.ReadDirectory().Ok());
    // The offsets of b and d in the uncut archive place the cuts below.
    const qint64 b = wholeReader.Entries()[1].LocalHeaderOffset;
    const qint64 d = wholeReader.Entries()[3].LocalHeaderOffset;
    // Volume 2 holds the last 10000 bytes of a, then b and c; volume 3 begins with d. Volume 2
    // keeps only 5000 bytes.
    const QString folder = root() + (deflated ? QStringLiteral("/set-d") : QStringLiteral("/set-s"));
    const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {b - 10000, d}), {folder}, true);
    // With only 5000 of its bytes left, volume 2 ends inside a's last 10000 bytes. So a, b and c
    // all reach past its end, while d on volume 3 stays whole.
    ASSERT_TRUE(QFile::resize(folder + QStringLiteral("/ZMB.002"), 5000));
    TSpannedZipReader reader(first);
    ASSERT_TRUE(reader.ReadDirectory().Ok());
    QStringList results;
    for (const TSpannedZipEntry& entry : reader.Entries()) {
      // Each entry is extracted on its own, so one failure does not keep the others from being
      // tried.
      const TZipResult result = reader.Extract(entry, [](const char*, qint64) { return true; });
      results << (result.Ok() ? QStringLiteral("ok") : result.Text);
    }
    // The first three errors must name volume 2 and must not send the reader on to volume 3.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(results[i].contains(QLatin1String("volume 2 is shorter"))) << results[i].toStdString();
      EXPECT_FALSE(results[i].contains(QLatin1String("volume 3"))) << results[i].toStdString();
    }
    EXPECT_EQ(results[3], QStringLiteral("ok"));
  }
}

// A pipe, a device or a socket in the set's place is refused with a clear error, and the reader
// never waits on it (a pipe without a writer holds a plain open for ever).
TEST_F(SpannedZip, AVolumeOrDirectoryCopyThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const QList<TestZipEntry> entries = {{"a.bin", pattern(5000, 11), false}, {"b.bin", pattern(5000, 12), false}};
  // Each row replaces one file of the set with a FIFO: the first volume, the directory copy
  // ZMB.ZFC, the last volume read for the directory when there is no copy, or a middle volume.
  const struct {
    const char* name;
    QList<qint64> cuts;
    bool directoryCopy;
    const char* pipe;
  } rows[] = {
      {"the first volume", {3000, 7000}, true, "ZMB.001"},
      {"the directory's copy", {3000, 7000}, true, "ZMB.ZFC"},
      {"the last volume, read for the directory", {3000}, false, "ZMB.002"},
      {"a volume in the middle", {3000, 7000}, true, "ZMB.002"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = root() + QStringLiteral("/set%1").arg(n++);
    const QString first = testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, row.cuts), {folder}, row.directoryCopy);
    const QByteArray pipe = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(row.pipe));
    // The written file is removed first, because mkfifo fails on a name that already exists.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(pipe)));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    // The reader runs in a child: were it to wait on the pipe, it ends with the child.
    testsupport::ForkedProcess child([&](const testsupport::ForkedProcess::Report& report) {
      // The directory read and every extraction run in the child, and report sends one line back
      // to the test.
      TSpannedZipReader reader(first);
      TZipResult result = reader.ReadDirectory();
      for (const TSpannedZipEntry& entry : reader.Entries()) {
        if (!result.Ok()) break;
        result = reader.Extract(entry, [](const char*, qint64) { return true; });
      }
      report(result.Ok() ? QByteArray("ok") : result.Text.toUtf8());
      return 0;
    });
    // When no line comes back, the row fails and the loop goes on to the next row.
    const std::optional<QByteArray> line = child.readLine();
    if (!line) {
      ADD_FAILURE() << "the reader waits on the pipe";
      continue;
    }
    EXPECT_TRUE(QString::fromUtf8(*line).contains(QLatin1String("not a regular file"), Qt::CaseInsensitive)) << line->constData();
    // The error must also name the file that is not a regular file.
    EXPECT_TRUE(line->contains(row.pipe)) << line->constData();
  }
}

}  // namespace
