/*
 * Exercises the file layer that gives POSIX files Windows behaviour: share modes that refuse
 * conflicting opens both within one process and across processes, creation dispositions, a
 * read-only attribute drawn from the write bits, renames that never replace, links and renames
 * over a target, moves across file systems, folder searches with masks, attribute filters and
 * NTFS-style ordering, pending files that appear only when committed whole, copies that keep
 * times, folder-relative operations and opens of regular files only. Each test works under root()
 * of a TempEnvironmentTest; a helper process holds a file where another process is needed, and a
 * forked child runs opens that could block. Failures are read back through lastError().
 */
#include "platform/FileLayer.h"

#include "platform/LastError.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace {

using platform::File;
using platform::FileAccess;
using platform::FileCreation;
using platform::FileShare;

class FileLayerTest : public testsupport::TempEnvironmentTest {};

// secondOpens says whether the second open should succeed while the first is still held.
struct ShareCase {
  const char* label;
  FileShare first;
  FileShare second;
  bool secondOpens;
};

class ShareModeTest : public testsupport::TempEnvironmentTest,
                      public ::testing::WithParamInterface<ShareCase> {};

// The locks conflict between two opens of one process as well, as Windows share modes do.
TEST_P(ShareModeTest, SecondOpenMeetsTheFirstOpensShareMode) {
  // Both opens ask only for Read, so any refusal can come only from the share modes.
  const ShareCase& c = GetParam();
  const QString path = writeFile(QStringLiteral("f.txt"), "data");
  File first = File::open(path, FileAccess::Read, c.first, FileCreation::OpenExisting);
  ASSERT_TRUE(first.isOpen());
  File second = File::open(path, FileAccess::Read, c.second, FileCreation::OpenExisting);
  EXPECT_EQ(second.isOpen(), c.secondOpens);
  if (!c.secondOpens) {
    EXPECT_EQ(platform::lastError().code, platform::kErrorSharingViolation);
  }
}

// Exclusive and DenyWrite refuse each other in either order, two DenyWrite readers share the file,
// and DenyNone neither meets a refusal from an Exclusive holder nor stops a later Exclusive open.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShareModeTest,
    ::testing::Values(ShareCase{"DenyWriteAndDenyWrite", FileShare::DenyWrite, FileShare::DenyWrite, true},
                      ShareCase{"DenyWriteThenExclusive", FileShare::DenyWrite, FileShare::Exclusive, false},
                      ShareCase{"ExclusiveThenDenyWrite", FileShare::Exclusive, FileShare::DenyWrite, false},
                      ShareCase{"ExclusiveThenDenyNone", FileShare::Exclusive, FileShare::DenyNone, true},
                      ShareCase{"DenyNoneThenExclusive", FileShare::DenyNone, FileShare::Exclusive, true}),
    [](const ::testing::TestParamInfo<ShareCase>& row) { return row.param.label; });

TEST_F(FileLayerTest, FileHeldByAnotherProcessIsASharingViolationUntilReleased) {
  const QString path = writeFile(QStringLiteral("held.txt"), "data");
  // The helper takes the file for writing with an exclusive share and prints "held" once it has
  // it; waiting for that line keeps the checks from racing it.
  testsupport::HelperProcess holder({QStringLiteral("hold"), path, QStringLiteral("write"), QStringLiteral("exclusive")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));

  File reader = File::open(path, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(platform::lastError().code, platform::kErrorSharingViolation);
  EXPECT_FALSE(platform::Error::fromCode(platform::kErrorSharingViolation).description().isEmpty());
  // While the file is held, delete and rename are refused too, with the same sharing-violation
  // code.
  EXPECT_FALSE(platform::deleteFile(path));
  EXPECT_EQ(platform::lastError().code, platform::kErrorSharingViolation);
  EXPECT_FALSE(platform::renameFile(path, path + QStringLiteral(".moved")));
  EXPECT_EQ(platform::lastError().code, platform::kErrorSharingViolation);

  // "release" lets the helper close the file and exit with 0; only after that may the reopen
  // succeed.
  holder.send(QStringLiteral("release"));
  ASSERT_EQ(holder.finish(), 0);
  reader = File::open(path, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
  EXPECT_TRUE(reader.isOpen());
}

TEST_F(FileLayerTest, CreateAnewNeverEmptiesAFileSomeoneHolds) {
  const QString path = writeFile(QStringLiteral("shared.txt"), "precious");
  testsupport::HelperProcess holder({QStringLiteral("hold"), path, QStringLiteral("read"), QStringLiteral("denywrite")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
  // CreateAlways must meet the holder's share mode before it truncates, so the refused open leaves
  // all eight bytes in place.
  File writer = File::open(path, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways);
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(contentOf(path), QByteArray("precious"));
  holder.send(QStringLiteral("release"));
  ASSERT_EQ(holder.finish(), 0);

  writer = File::open(path, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways);
  ASSERT_TRUE(writer.isOpen());
  // Once the holder is gone, CreateAlways empties the file.
  EXPECT_EQ(writer.size(), 0);
}

TEST_F(FileLayerTest, CreationDispositions) {
  const QString path = root() + QStringLiteral("/new.txt");
  // OpenExisting on a missing name fails with ENOENT; the file is then made by CreateNew.
  EXPECT_FALSE(File::open(path, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting).isOpen());
  EXPECT_EQ(platform::lastError().code, ENOENT);
  File created = File::open(path, FileAccess::ReadWrite, FileShare::Exclusive, FileCreation::CreateNew);
  ASSERT_TRUE(created.isOpen());
  EXPECT_EQ(created.write("abc", 3), 3);
  created.close();
  // CreateNew refuses a name that exists with EEXIST, while OpenAlways opens it without
  // truncating.
  EXPECT_FALSE(File::open(path, FileAccess::Write, FileShare::DenyNone, FileCreation::CreateNew).isOpen());
  EXPECT_EQ(platform::lastError().code, EEXIST);
  File again = File::open(path, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::OpenAlways);
  ASSERT_TRUE(again.isOpen());
  EXPECT_EQ(again.size(), 3);
  // A folder cannot be opened as a file: EISDIR.
  EXPECT_FALSE(File::open(root(), FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting).isOpen());
  EXPECT_EQ(platform::lastError().code, EISDIR);
}

// Tests run as root, for whom the permission bits refuse nothing: the file layer itself treats a
// file without write bits as the Windows read-only attribute.
TEST_F(FileLayerTest, ReadOnlyFileRefusesWritesAndDeletionEvenForRoot) {
  const QString path = writeFile(QStringLiteral("ro.txt"), "keep");
  // setReadOnly clears every write bit, and fileAttributes reports that state as
  // kAttributeReadOnly.
  ASSERT_TRUE(platform::setReadOnly(path, true));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
  EXPECT_TRUE(platform::fileAttributes(path) & platform::kAttributeReadOnly);

  EXPECT_TRUE(File::open(path, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting).isOpen());
  // The layer itself refuses the write with EACCES, since the permission bits would let root
  // through.
  EXPECT_FALSE(File::open(path, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways).isOpen());
  EXPECT_EQ(platform::lastError().code, EACCES);
  EXPECT_FALSE(platform::deleteFile(path));
  // Even with overwriting allowed (false), copyFile will not replace a read-only file, and its
  // four bytes stay.
  EXPECT_FALSE(platform::copyFile(writeFile(QStringLiteral("other.txt"), "new"), path, false));
  EXPECT_EQ(contentOf(path), QByteArray("keep"));

  ASSERT_TRUE(platform::setReadOnly(path, false));
  EXPECT_TRUE(platform::deleteFile(path));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FileLayerTest, RenameNeverReplacesAnExistingTarget) {
  const QString a = writeFile(QStringLiteral("a.txt"), "a");
  const QString b = writeFile(QStringLiteral("b.txt"), "b");
  // renameFile fails with EEXIST rather than overwrite, and the target's content is untouched.
  EXPECT_FALSE(platform::renameFile(a, b));
  EXPECT_EQ(platform::lastError().code, EEXIST);
  EXPECT_EQ(contentOf(b), QByteArray("b"));
  // Backslashes in the path are read as separators, so this names the same a.txt.
  EXPECT_TRUE(platform::renameFile(root() + QStringLiteral("\\a.txt"), root() + QStringLiteral("\\c.txt")));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/c.txt")), QByteArray("a"));
  EXPECT_FALSE(QFile::exists(a));
}

TEST_F(FileLayerTest, ALinkIsASecondNameAndARenameOverReplacesTheTargetUnlessItIsHeld) {
  const QString original = writeFile(QStringLiteral("original.db"), "old");
  const QString second = root() + QStringLiteral("\\work.db");
  // linkFile adds a second name for the same file, so both names see its three bytes.
  ASSERT_TRUE(platform::linkFile(original, second));
  EXPECT_EQ(platform::fileStatus(second)->size, 3);
  // Deleting one name leaves the file to the other.
  ASSERT_TRUE(platform::deleteFile(second));
  EXPECT_EQ(contentOf(original), QByteArray("old"));
  const QString taken = writeFile(QStringLiteral("taken.db"), "taken");
  // Like renameFile, linkFile refuses a taken name with EEXIST and leaves that file as it was.
  EXPECT_FALSE(platform::linkFile(original, taken));
  EXPECT_EQ(platform::lastError().code, EEXIST);
  EXPECT_EQ(contentOf(taken), QByteArray("taken"));

  const QString replacement = writeFile(QStringLiteral("new.db"), "new");
  {
    // The held open lives only in this block; leaving it releases the share, so the next
    // renameOver can succeed.
    const File held = File::open(original, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
    ASSERT_TRUE(held.isOpen());
    EXPECT_FALSE(platform::renameOver(replacement, original));
    EXPECT_EQ(platform::lastError().code, platform::kErrorSharingViolation);
    EXPECT_EQ(contentOf(original), QByteArray("old"));
  }
  // With nothing held, renameOver replaces the target and the source name disappears.
  ASSERT_TRUE(platform::renameOver(replacement, original));
  EXPECT_EQ(contentOf(original), QByteArray("new"));
  EXPECT_FALSE(QFile::exists(replacement));
}

TEST_F(FileLayerTest, RenameAcrossFileSystemsMovesACompleteCopy) {
  // /dev/shm is a file system of its own here.
  QTemporaryDir memory(QStringLiteral("/dev/shm/korvane-test-XXXXXX"));
  ASSERT_TRUE(memory.isValid());
  const QString source = memory.path() + QStringLiteral("/moved.bin");
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Three MiB of 'm', so the move across file systems must carry many bytes over intact.
  ASSERT_EQ(file.write(QByteArray(3 << 20, 'm')), 3 << 20);
  file.close();
  const QDateTime stamp = QDateTime::fromString(QStringLiteral("2021-05-06T07:08:09.123"), Qt::ISODate);
  // The time is set on the source to check that the move carries it over.
  ASSERT_TRUE(platform::setLastWriteTime(source, stamp));

  const QString taken = writeFile(QStringLiteral("taken.bin"), "stays");
  // Across file systems there is no plain rename, yet a taken target is still refused with EEXIST.
  EXPECT_FALSE(platform::renameFile(source, taken));
  EXPECT_EQ(platform::lastError().code, EEXIST);
  EXPECT_EQ(contentOf(taken), QByteArray("stays"));

  const QString target = root() + QStringLiteral("/moved.bin");
  ASSERT_TRUE(platform::renameFile(source, target));
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_EQ(contentOf(target), QByteArray(3 << 20, 'm'));
  EXPECT_EQ(platform::fileStatus(target)->lastWrite, stamp);
  // Only the two named files are in the folder, so the move left no temporary copy under another
  // name.
  EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"moved.bin", "taken.bin"}));
}

TEST_F(FileLayerTest, FolderSearchOrdersByUpperCasedNameAndMarksLinks) {
  writeFile(QStringLiteral("o/a_b"), "");
  writeFile(QStringLiteral("o/aB"), "");
  writeFile(QStringLiteral("o/AA"), "");
  makeDir(QStringLiteral("o/folder"));
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/o/folder"), root() + QStringLiteral("/o/linked")));
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/o/none"), root() + QStringLiteral("/o/dangling")));
  QStringList names;
  QList<int> attributes;
  // The filter admits folders and system entries on top of plain files.
  platform::DirectorySearch search(root() + QStringLiteral("/o"), QStringLiteral("*"), platform::kAttributeDirectory |
                                                                                          platform::kAttributeSystem);
  while (const auto entry = search.next()) {
    names << entry->name;
    attributes << entry->attributes;
  }
  // Upper-cased, "_" (0x5F) comes after "B" (0x42), as NTFS orders a folder.
  EXPECT_EQ(names, (QStringList{".", "..", "AA", "aB", "a_b", "dangling", "folder", "linked"}));
  // Index 5 is "dangling": a link that leads nowhere counts as a system entry and a reparse point.
  EXPECT_EQ(attributes.at(5), platform::kAttributeSystem | platform::kAttributeReparsePoint);
  EXPECT_EQ(attributes.at(6), platform::kAttributeDirectory);
  // A link to a folder is a folder that is also a reparse point.
  EXPECT_EQ(attributes.at(7), platform::kAttributeDirectory | platform::kAttributeReparsePoint);
  // A trailing slash still names the link itself, not the folder it leads to.
  EXPECT_TRUE(platform::isSymbolicLink(root() + QStringLiteral("/o/linked/")));
  EXPECT_FALSE(platform::isSymbolicLink(root() + QStringLiteral("/o/folder")));
}

// A new file is seen under no name at all until its commit links it whole to its name; a file
// that takes the name meanwhile is replaced, or refuses the commit where nothing may be replaced.
struct NewFileCase {
  const char* label;
  // Passed to PendingFile::create; with false, the commit refuses a name that is already in use.
  bool replaceExisting;
  // Whether another file takes the target name between create and commit.
  bool nameTakenMeanwhile;
  bool commits;
};

class NewPendingFileTest : public testsupport::TempEnvironmentTest, public ::testing::WithParamInterface<NewFileCase> {};

TEST_P(NewPendingFileTest, IsSeenOnlyWholeUnderItsName) {
  const NewFileCase& c = GetParam();
  const QString source = writeFile(QStringLiteral("src/new.bin"), "the new file");
  // The source gets mode 0644, the mode the committed file is checked for.
  ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  const QDateTime stamp = QDateTime::fromString(QStringLiteral("2022-03-04T05:06:07.089"), Qt::ISODate);
  ASSERT_TRUE(platform::setLastWriteTime(source, stamp));
  makeDir(QStringLiteral("dst"));
  const QString target = root() + QStringLiteral("/dst/new.bin");
  platform::PendingFile pending = platform::PendingFile::create(target, c.replaceExisting);
  ASSERT_TRUE(pending.isOpen());
  ASSERT_EQ(pending.write("the new file", 12), 12);
  const QDir folder(root() + QStringLiteral("/dst"));
  // Before the commit the written bytes are under no name in the folder, hidden or not.
  EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
  if (c.nameTakenMeanwhile) writeFile(QStringLiteral("dst/new.bin"), "taken");
  // The committed file is expected to show this source file's last write time.
  File from = File::open(source, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
  EXPECT_EQ(pending.commit(from), c.commits);
  EXPECT_EQ(contentOf(target), c.commits ? QByteArray("the new file") : QByteArray("taken"));
  if (c.commits) {
    EXPECT_EQ(platform::fileStatus(target)->lastWrite, stamp);
    EXPECT_EQ(platform::fileStatus(target)->mode, 0644u);
  } else {
    EXPECT_EQ(platform::lastError().code, EEXIST);
  }
  // Whether it commits or refuses, only the one name remains: no temporary file is left behind.
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"new.bin"});
}

INSTANTIATE_TEST_SUITE_P(Cases, NewPendingFileTest,
                         ::testing::Values(NewFileCase{"NameFree", true, false, true},
                                           NewFileCase{"NameTakenIsReplaced", true, true, true},
                                           NewFileCase{"NameTakenRefusesANewOnlyFile", false, true, false}),
                         [](const ::testing::TestParamInfo<NewFileCase>& row) { return std::string(row.param.label); });

TEST_F(FileLayerTest, CopyKeepsTimeAndGivesPlainModes) {
  const QString source = writeFile(QStringLiteral("src/tool"), "#!/bin/sh\n");
  // Source mode 0540: owner read and execute, group read.
  ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup));
  const QDateTime stamp = QDateTime::fromString(QStringLiteral("2020-02-03T04:05:06.789"), Qt::ISODate);
  ASSERT_TRUE(platform::setLastWriteTime(source, stamp));

  const QString target = root() + QStringLiteral("/dst/tool");
  QDir().mkpath(root() + QStringLiteral("/dst"));
  ASSERT_TRUE(platform::copyFile(source, target, true));
  EXPECT_EQ(contentOf(target), QByteArray("#!/bin/sh\n"));
  EXPECT_EQ(platform::fileStatus(target)->lastWrite, stamp);
  // Writable and executable for the owner; the group may read it, as it may read the source.
  EXPECT_EQ(platform::fileStatus(target)->mode, 0740u);
  // With true, copyFile refuses an existing target with EEXIST; with false, below, it overwrites
  // it.
  EXPECT_FALSE(platform::copyFile(source, target, true));
  EXPECT_EQ(platform::lastError().code, EEXIST);

  const QString plain = writeFile(QStringLiteral("src/plain.txt"), "second");
  ASSERT_TRUE(platform::copyFile(plain, target, false));
  EXPECT_EQ(contentOf(target), QByteArray("second"));
  // A source without execute bits gives 0644, whatever mode the target had before.
  EXPECT_EQ(platform::fileStatus(target)->mode, 0644u);
  // The copies leave no temporary file in the target folder.
  EXPECT_EQ(QDir(root() + QStringLiteral("/dst")).entryList(QDir::Files | QDir::Hidden), QStringList{"tool"});
}

TEST_F(FileLayerTest, FolderSearchMatchesMasksAndFiltersAttributes) {
  writeFile(QStringLiteral("s/b.TXT"), "12345");
  writeFile(QStringLiteral("s/a.txt"), "1");
  writeFile(QStringLiteral("s/.tempdbs"), "");
  writeFile(QStringLiteral("s/c.log"), "");
  makeDir(QStringLiteral("s/Sub.txt"));

  auto names = [&](const QString& mask, int filter) {
    QStringList found;
    platform::DirectorySearch search(root() + QStringLiteral("\\s"), mask, filter);
    while (const auto entry = search.next()) found << entry->name;
    return found;
  };
  // Masks match without regard to case, and folders stay out while the filter lacks
  // kAttributeDirectory.
  EXPECT_EQ(names(QStringLiteral("*.txt"), 0), (QStringList{"a.txt", "b.TXT"}));
  // "*.*" takes every file, the dot-file included, but the Sub.txt folder is still left out.
  EXPECT_EQ(names(QStringLiteral("*.*"), 0), (QStringList{".tempdbs", "a.txt", "b.TXT", "c.log"}));
  // With folders admitted, Sub.txt joins and the list stays ordered by upper-cased name.
  EXPECT_EQ(names(QStringLiteral("*.TXT"), platform::kAttributeDirectory),
            (QStringList{"a.txt", "b.TXT", "Sub.txt"}));
  // With folders admitted and the mask "*", "." and ".." come first.
  EXPECT_EQ(names(QStringLiteral("*"), platform::kAttributeDirectory).mid(0, 2), (QStringList{".", ".."}));

  // A mask without wildcards matches a single name, case aside, so "b.txt" finds b.TXT.
  platform::DirectorySearch search(root() + QStringLiteral("/s"), QStringLiteral("b.txt"), 0);
  const auto entry = search.next();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->size, 5);
  // A plain file reports the archive attribute and nothing else.
  EXPECT_EQ(entry->attributes, platform::kAttributeArchive);
  // An exhausted search returns an empty optional and leaves ENOENT as the last error.
  EXPECT_FALSE(search.next().has_value());
  EXPECT_EQ(platform::lastError().code, ENOENT);

  // A missing folder gives a search that is invalid from the start.
  EXPECT_FALSE(platform::DirectorySearch(root() + QStringLiteral("/missing"), QStringLiteral("*"), 0).isValid());
}

TEST_F(FileLayerTest, AnOpenFolderWorksOnItsOwnEntriesOnly) {
  writeFile(QStringLiteral("outside.txt"), "outside");
  writeFile(QStringLiteral("o/sub/inner.txt"), "inner");
  // This name really contains a backslash: a file called "..\outside.txt" inside o, not a path out
  // of it.
  writeFile(QStringLiteral("o/..\\outside.txt"), "a name with a backslash");
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/o/sub"), root() + QStringLiteral("/o/linked")));
  // The backslash in the path given to open is read as a separator, unlike names given to the
  // folder's own methods.
  const platform::OpenFolder folder = platform::OpenFolder::open(root() + QStringLiteral("\\o"));
  ASSERT_TRUE(folder.isOpen());

  // Empty, ".", ".." and names with a slash are not single entries of this folder and are rejected
  // with EINVAL.
  for (const QByteArray& name : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("sub/inner.txt")}) {
    EXPECT_FALSE(folder.deleteFile(name)) << name.constData();
    EXPECT_EQ(platform::lastError().code, EINVAL) << name.constData();
    EXPECT_FALSE(folder.subFolder(name).isOpen()) << name.constData();
  }
  // subFolder and makeSubFolder will not go through a link, even one that leads to a folder.
  EXPECT_FALSE(folder.subFolder("linked").isOpen());
  EXPECT_FALSE(folder.makeSubFolder("linked").isOpen());

  // Deleting by that name removes only the file inside o; the real outside.txt keeps its content.
  ASSERT_TRUE(folder.deleteFile("..\\outside.txt"));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/outside.txt")), "outside");
  ASSERT_TRUE(folder.deleteFile("linked"));  // the link, not the folder it points to
  EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/o/sub/inner.txt")));

  const platform::OpenFolder sub = folder.subFolder("sub");
  ASSERT_TRUE(sub.isOpen());
  const File inner = sub.openFile("inner.txt", FileAccess::Read, FileShare::DenyNone, false);
  ASSERT_TRUE(inner.isOpen());
  // holds() is true for a file anywhere beneath the folder, here one reached through a subfolder,
  // and false for a file outside it.
  EXPECT_TRUE(folder.holds(inner));
  EXPECT_FALSE(sub.holds(File::open(root() + QStringLiteral("/outside.txt"), FileAccess::Read, FileShare::DenyNone,
                                    FileCreation::OpenExisting)));
}

// What a medium names may be anything: only a regular file, or a link to one, opens, and nothing
// else keeps the open waiting (a pipe without a writer holds a plain open for ever).
TEST_F(FileLayerTest, OpenRegularTakesOnlyRegularFilesAndNeverWaits) {
  const QString file = writeFile(QStringLiteral("f.txt"), "data");
  const QString link = root() + QStringLiteral("/link.txt");
  ASSERT_TRUE(QFile::link(file, link));
  const QString pipe = root() + QStringLiteral("/pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  // Each row pairs a path with the error code expected for it; 0 means it opens and reads "data".
  const struct {
    const char* name;
    QString path;
    int error;  // 0: opens
  } rows[] = {
      {"a file", file, 0},
      {"a link to a file", link, 0},
      {"a pipe without a writer", pipe, platform::kErrorNotRegularFile},
      {"a device", QStringLiteral("/dev/zero"), platform::kErrorNotRegularFile},
      {"a folder", makeDir(QStringLiteral("folder")), EISDIR},
      {"nothing", root() + QStringLiteral("/missing"), ENOENT},
  };
  // The opens run in a child: one that waits ends with the child instead of keeping the test.
  testsupport::ForkedProcess child([&](const testsupport::ForkedProcess::Report& report) {
    // The child writes one line per row, in row order: the error code, a space, and whatever bytes
    // were read.
    for (const auto& row : rows) {
      File opened = File::openRegular(row.path);
      char bytes[8] = {};
      // A failed open reads nothing; the -1 is clamped to zero bytes below.
      const qint64 read = opened.isOpen() ? opened.read(bytes, sizeof bytes) : -1;
      report(QByteArray::number(opened.isOpen() ? 0 : platform::lastError().code) + ' ' + QByteArray(bytes, int(std::max<qint64>(read, 0))));
    }
    return 0;
  });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<QByteArray> line = child.readLine();
    // A missing line fails this row, since the child never got past its open.
    ASSERT_TRUE(line.has_value()) << "the open waits";
    // A refused open sends its code followed by a bare space.
    EXPECT_EQ(*line, QByteArray::number(row.error) + (row.error == 0 ? " data" : " "));
  }
  EXPECT_EQ(child.exitCode(), 0);
  // kErrorNotRegularFile has a text of its own that names the cause.
  EXPECT_TRUE(platform::Error::fromCode(platform::kErrorNotRegularFile).description().contains(QLatin1String("regular file")));
}

TEST_F(FileLayerTest, FoldersAndAbsolutePaths) {
  const QString folder = root() + QStringLiteral("\\x");
  EXPECT_TRUE(platform::createDirectory(folder));
  // A second create on an existing folder fails with EEXIST.
  EXPECT_FALSE(platform::createDirectory(folder));
  EXPECT_EQ(platform::lastError().code, EEXIST);
  // An empty folder shows only the directory attribute.
  EXPECT_EQ(platform::fileAttributes(folder), platform::kAttributeDirectory);
  writeFile(QStringLiteral("x/f"), "");
  // removeDirectory refuses a folder that still holds a file, and deleteFile refuses a folder.
  EXPECT_FALSE(platform::removeDirectory(folder));
  EXPECT_FALSE(platform::deleteFile(folder));
  ASSERT_TRUE(platform::deleteFile(folder + QStringLiteral("\\f")));
  EXPECT_TRUE(platform::removeDirectory(folder));
  // -1 stands for a path that does not exist.
  EXPECT_EQ(platform::fileAttributes(folder), -1);

  ASSERT_TRUE(QDir::setCurrent(root()));
  // absolutePath resolves a relative path against the current folder, reads backslashes as
  // separators and drops "a\.."; the result is compared with the canonical form of root().
  EXPECT_EQ(platform::absolutePath(QStringLiteral("a\\..\\b\\c.txt")), QDir(root()).canonicalPath() + QStringLiteral("/b/c.txt"));
  // An absolute path is only normalised: "./" goes and the trailing slash stays.
  EXPECT_EQ(platform::absolutePath(QStringLiteral("/p/./q/")), QStringLiteral("/p/q/"));
}

}  // namespace
