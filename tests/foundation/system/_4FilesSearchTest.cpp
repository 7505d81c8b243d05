/*
 * Tests the file search and delete functions on a small tree that makeTree builds in a temporary
 * root. The search checks cover result order, full or relative paths, recursion modes, masks with
 * a folder part, exclusion lists and byte totals. Several cases plant pipes, device links,
 * symbolic links and names that contain backslashes. They check that searches skip these or stay
 * inside the tree, and that deletes remove nothing outside it. Searches that could open a pipe run
 * in a forked child under an alarm, so a hang ends the child rather than the whole run. DeleteTest
 * adds outside/keep.txt before each delete test, and HostileDeleteTest runs one check over three
 * delete functions.
 */
#include "foundation/system/_4FilesSearch.h"

#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesCopy.h"

#include "platform/FileLayer.h"

#include "tests/support/CapturedWarnings.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

class FileSearchTest : public testsupport::TempEnvironmentTest {
 protected:
  // The tree most tests search: files in an order that upper-casing decides ("_" sorts after the
  // letters once they are upper case), and a sub-folder whose file comes after them.
  QString makeTree() {
    // Sizes are 2 + 1 + 1 + 3 + 4 = 11 bytes, the total FindFilesExA reports when nothing is
    // excluded.
    writeFile(QStringLiteral("x/b.txt"), "bb");
    writeFile(QStringLiteral("x/_c.txt"), "c");
    writeFile(QStringLiteral("x/A.txt"), "a");
    writeFile(QStringLiteral("x/s/c.txt"), "ccc");
    writeFile(QStringLiteral("x/s/t/d.dat"), "dddd");
    return root() + QStringLiteral("/x");
  }
  QString x(const char* relative) const { return root() + QStringLiteral("/x/") + QString::fromUtf8(relative); }
  // The tree with names that read as a way out of it when "\\" is taken for a delimiter; on
  // Linux it is a character of the name. Beside the tree lies what those names would reach.
  QString makeHostileTree() {
    const QString folder = makeTree();
    // On Linux these are a folder named "..\outside" inside x and a single file in s; both hold
    // "inside", while the real outside/keep.txt holds "keep".
    writeFile(QStringLiteral("x/..\\outside/keep.txt"), "inside");
    writeFile(QStringLiteral("x/s/..\\..\\outside\\keep.txt"), "inside");
    writeFile(QStringLiteral("outside/keep.txt"), "keep");
    return folder;
  }
  QString outside() const { return root() + QStringLiteral("/outside/keep.txt"); }
  static void link(const QString& target, const QString& name) { ASSERT_TRUE(QFile::link(target, name)) << qPrintable(name); }
};

TEST_F(FileSearchTest, FilesComeByUpperCasedNameAndBeforeTheSubFolders) {
  const QString folder = makeTree();
  QStringList list;
  FindFilesInFolderW(list, folder, QString(), false, true, true);
  // The files of a folder come before those of its sub-folders, and each level is ordered by
  // upper-cased name: A, B, _C.
  EXPECT_EQ(list, QStringList({x("A.txt"), x("b.txt"), x("_c.txt"), x("s/c.txt"), x("s/t/d.dat")}));

  QStringList relative{folder + QStringLiteral("/earlier.txt"), QStringLiteral("elsewhere")};
  // With the first flag set the list is kept: an entry already in it that lies under the folder
  // becomes relative like the new ones, and an unrelated entry stays as it is; the trailing slash
  // of the folder does no harm.
  FindFilesInFolderW(relative, folder + QStringLiteral("/"), QStringLiteral("*.txt"), true, true, false);
  EXPECT_EQ(relative, QStringList({QStringLiteral("earlier.txt"), QStringLiteral("elsewhere"), QStringLiteral("A.txt"),
                                   QStringLiteral("b.txt"), QStringLiteral("_c.txt"), QStringLiteral("s/c.txt")}));
}

// A pipe on a medium would block the copy that opens it, a device never end it: every search
// leaves them out, with a log line, and never opens them; a delete still removes them.
TEST_F(FileSearchTest, PipesAndDevicesAreSkippedLoggedAndNeverOpened) {
  const QString folder = makeTree();
  ASSERT_EQ(::mkfifo(QFile::encodeName(x("s/pipe.dat")).constData(), 0644), 0);
  link(QStringLiteral("/dev/zero"), x("zero.dat"));
  // Each search in a child of its own: one that opened the pipe would hang there until the alarm.
  const auto search = [](const std::function<QStringList()>& body) {
    return QString::fromUtf8(testsupport::runInForkedChild([&] {
      ::alarm(20);
      return body().join(u'|').toUtf8();
    }));
  };
  // The expected lists hold neither pipe.dat nor zero.dat.
  const QString files = x("A.txt") + u'|' + x("b.txt") + u'|' + x("_c.txt") + u'|' + x("s/c.txt") + u'|' + x("s/t/d.dat");
  struct Row {
    const char* name;
    std::function<QStringList()> body;
    QString expected;
  };
  const Row rows[] = {
      {"a listing", [&] {
         QStringList list;
         FindFilesInFolderW(list, folder, QString(), false, true, true);
         return list;
       }, files},
      {"a search with exclusions and sizes", [&] {
         const QStringList none;
         QStringList found;
         const qint64 total = FindFilesExA(folder, QStringLiteral("*.*"), kSearchFullRecursive, nullptr, &none, &none, &found);
         // The total stays at 11: neither the pipe nor the link to /dev/zero adds bytes.
         return found << QString::number(total);
       }, files + QStringLiteral("|11")},
      {"a tree copy", [&] {
         const bool copied = CopyFolderTree(folder, root() + QStringLiteral("/copy"));
         QStringList list;
         FindFilesInFolderW(list, root() + QStringLiteral("/copy"), QString(), false, true, false);
         // The copy gets only the five regular files, and CopyFolderTree still reports success
         // ("1").
         return list << QString::number(copied);
       }, QStringLiteral("A.txt|b.txt|_c.txt|s/c.txt|s/t/d.dat|1")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(search(row.body), row.expected);
  }
  testsupport::CapturedWarnings warnings;
  QStringList list;
  FindFilesInFolderW(list, folder, QStringLiteral("*.dat"), false, true, true);
  // The *.dat search in this process logs one "is skipped" line each for the pipe and the device
  // link.
  EXPECT_EQ(warnings.messages.filter(QStringLiteral("is skipped")).size(), 2) << warnings.messages.join(u'\n').toStdString();
  EXPECT_TRUE(DeleteFilesByMask(folder, QStringLiteral("*.dat"), false, true));
  // The delete removes the pipe and the link itself, without opening either.
  EXPECT_FALSE(QFileInfo(x("s/pipe.dat")).exists() || QFileInfo(x("zero.dat")).isSymLink());
}

TEST_F(FileSearchTest, ModesChooseRecursionAndPathForm) {
  const QString folder = makeTree();
  struct Row {
    int mode;
    QStringList expected;
  };
  const Row rows[] = {
      {kSearchFullRecursive, {x("A.txt"), x("b.txt"), x("_c.txt"), x("s/c.txt")}},
      {kSearchRelativeRecursive, {"A.txt", "b.txt", "_c.txt", "s/c.txt"}},
      {kSearchRelativeFlat, {"A.txt", "b.txt", "_c.txt"}},
      {kSearchFullFlat, {x("A.txt"), x("b.txt"), x("_c.txt")}},
      {4, {}},
      {-1, {}},
  };
  for (const Row& row : rows) {
    QStringList list;
    // The mask "*.TXT" matches the lower-case .txt files, so matching ignores case; modes 4 and -1
    // are outside the known ones and give empty lists.
    FindFilesByMode(list, folder, QStringLiteral("*.TXT"), row.mode);
    EXPECT_EQ(list, row.expected) << "mode " << row.mode;
  }
  QStringList flat{QStringLiteral("old")};
  // FindFilesW drops the "old" entry and searches flat with full paths; "a.*" finds A.txt
  // regardless of case.
  FindFilesW(flat, folder, QStringLiteral("a.*"));
  EXPECT_EQ(flat, QStringList({x("A.txt")}));
  QStringList none;
  FindFilesByMode(none, root() + QStringLiteral("/missing"), QString(), kSearchFullRecursive);
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(FileSearchTest, AMaskKeepsItsFolderPart) {
  const QString folder = makeTree();
  QStringList withWildcard;
  // The mask's folder part "s\" is resolved below the folder searched, and the wildcard applies
  // inside s.
  FindFilesInFolderW(withWildcard, folder, QStringLiteral("s\\*.txt"), false, false, true);
  EXPECT_EQ(withWildcard, QStringList({x("s/c.txt")}));

  // Without wildcards as well: the entry names the file where it lies, not one that is missing.
  QStringList exact;
  FindFilesInFolderW(exact, root() + QStringLiteral("\\x"), QStringLiteral("s\\c.txt"), false, false, true);
  // A folder given with a backslash is still found, and the entry keeps the folder exactly as
  // written, followed by "/s/c.txt".
  EXPECT_EQ(exact, QStringList({root() + QStringLiteral("\\x/s/c.txt")}));

  // A folder part that leads out of the folder searched finds nothing there.
  writeFile(QStringLiteral("outside/secret.txt"), "s");
  QStringList up;
  // From x/s, "..\..\outside" would reach root/outside, which holds secret.txt; the search returns
  // nothing.
  FindFilesInFolderW(up, x("s"), QStringLiteral("..\\..\\outside\\*.txt"), false, true, true);
  EXPECT_TRUE(up.isEmpty()) << qPrintable(up.join(u' '));
}

TEST_F(FileSearchTest, ABlankNameIsSkippedWithoutEndingTheSearch) {
  const QString folder = makeTree();
  // Files named by a single blank, at the top and in s, are left out of the list and the total,
  // and the search goes on past them.
  writeFile(QStringLiteral("x/ "), "blank");
  writeFile(QStringLiteral("x/s/ "), "blank");
  QStringList list;
  FindFilesByMode(list, folder, QString(), kSearchRelativeRecursive);
  EXPECT_EQ(list, QStringList({"A.txt", "b.txt", "_c.txt", "s/c.txt", "s/t/d.dat"}));
  const QStringList none;
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchRelativeRecursive, nullptr, &none, nullptr, nullptr), 11);
}

TEST_F(FileSearchTest, RecursiveSearchesStayInsideTheTree) {
  const QString folder = makeTree();
  writeFile(QStringLiteral("outside/secret.txt"), "s");
  // A folder link pointing outside, a link that loops back to the tree root, and a file link
  // inside the tree.
  link(root() + QStringLiteral("/outside"), x("s/linked"));
  link(folder, x("s/t/loop"));
  link(x("A.txt"), x("s/file-link.txt"));

  QStringList files;
  FindFilesByMode(files, folder, QString(), kSearchRelativeRecursive);
  // The file link is listed like a file, but nothing is found through the two folder links.
  EXPECT_EQ(files, QStringList({"A.txt", "b.txt", "_c.txt", "s/c.txt", "s/file-link.txt", "s/t/d.dat"}));

  QStringList folders;
  FindFolders(folder, kSearchRelativeRecursive, folders, true);
  // The folder links are listed as folders but never entered, so the loop adds no "s/t/loop/s" and
  // so on.
  EXPECT_EQ(folders, QStringList({"s", "s/linked", "s/t", "s/t/loop"}));
  FindFolders(folder, kSearchFullFlat, folders, false);
  // The second call's result holds only its own entry, so nothing from the first call remains.
  EXPECT_EQ(folders, QStringList({x("s")}));
  FindFolders(QString(), kSearchFullFlat, folders, false);
  EXPECT_TRUE(folders.isEmpty());

  const QStringList none;
  QStringList upper;
  // 12 is the usual 11 bytes plus the 1-byte A.txt counted again through file-link.txt; upper gets
  // 6 entries for the 6 files.
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchRelativeRecursive, &upper, &none, nullptr, nullptr), 12);
  EXPECT_EQ(upper.size(), 6);
}

TEST_F(FileSearchTest, NamesWithABackslashAreLeftOutOfTheLists) {
  // A path naming them would name another file, the one outside.
  const QString folder = makeHostileTree();
  QStringList files;
  FindFilesByMode(files, folder, QString(), kSearchRelativeRecursive);
  // Neither list has an entry for a backslash name, and the total stays 11, because such a path
  // would name the real outside file.
  EXPECT_EQ(files, QStringList({"A.txt", "b.txt", "_c.txt", "s/c.txt", "s/t/d.dat"}));
  QStringList folders;
  FindFolders(folder, kSearchRelativeRecursive, folders, false);
  EXPECT_EQ(folders, QStringList({"s", "s/t"}));
  const QStringList none;
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchFullRecursive, nullptr, &none, nullptr, nullptr), 11);
}

TEST_F(FileSearchTest, ExclusionSearchCountsWhatIsNotExcluded) {
  const QString folder = makeTree();
  const QStringList none;
  QStringList upper;
  QStringList found;
  // Without the excluded-files list the search returns -1 and fills nothing.
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchFullRecursive, &upper, nullptr, &none, &found), -1);
  EXPECT_TRUE(upper.isEmpty());
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchRelativeRecursive, &upper, &none, nullptr, &found), 11);
  // upper gets the upper-cased relative names and found gets them as they are named; a missing
  // folder gives 0.
  EXPECT_EQ(upper, QStringList({"A.TXT", "B.TXT", "_C.TXT", "S/C.TXT", "S/T/D.DAT"}));
  EXPECT_EQ(found, QStringList({"A.txt", "b.txt", "_c.txt", "s/c.txt", "s/t/d.dat"}));
  EXPECT_EQ(FindFilesExA(root() + QStringLiteral("/missing"), QString(), 0, nullptr, &none, nullptr, nullptr), 0);

  // Excluded folders are upper-cased full paths, written either way; a folder listed is not
  // searched at all.
  const QStringList folders{QDir::toNativeSeparators(root()).toUpper() + QStringLiteral("\\X\\S\\T")};
  upper.clear();
  EXPECT_EQ(FindFilesExA(folder, QStringLiteral("*.*"), kSearchFullRecursive, &upper, &none, &folders, nullptr), 7);
  EXPECT_EQ(upper.last(), x("s/c.txt").toUpper());
  // The lists are upper case by contract and compared as given: a folder written otherwise is
  // no folder of the list.
  const QStringList asWritten{x("s/t")};
  // The same folder written in lower case with slashes excludes nothing, so the total is 11 again.
  EXPECT_EQ(FindFilesExA(folder, QString(), kSearchFullRecursive, nullptr, &none, &asWritten, nullptr), 11);

  // FindFirstMatchA returns the full path of the first match in listing order, or an empty string;
  // FindFirstMatchUpperA also searches sub-folders and returns the path in upper case.
  EXPECT_EQ(FindFirstMatchA(folder, QStringLiteral("*.TXT")), x("A.txt"));
  EXPECT_EQ(FindFirstMatchA(folder, QStringLiteral("*.none")), QString());
  EXPECT_EQ(FindFirstMatchUpperA(folder, QStringLiteral("d.dat"), kSearchFullRecursive), x("s/t/d.dat").toUpper());
}

TEST_F(FileSearchTest, ExcludedFilesAreNamedRelativeToTheProgramFolder) {
  // The installer's lists name files below the program's folder the Windows way.
  QTemporaryDir medium(GetExeDir() + QStringLiteral("/medium-XXXXXX"));
  ASSERT_TRUE(medium.isValid());
  // The medium's name relative to the program folder, which is the form the excluded entries below
  // start with.
  const QString mediumName = medium.path().mid(GetExeDir().size() + 1);
  for (const char* name : {"DATA/a.dbf", "DATA/b.dbf", "DATA/sub/c.dbf"}) {
    QDir().mkpath(medium.path() + QStringLiteral("/DATA/sub"));
    QFile file(medium.path() + QLatin1Char('/') + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
  }
  const QStringList excluded{mediumName.toUpper() + QStringLiteral("\\DATA\\B.DBF"),
                             mediumName.toUpper() + QStringLiteral("\\DATA\\SUB\\C.DBF")};
  QStringList found;
  // Each file holds 5 bytes; b.dbf and sub/c.dbf are excluded, so only a.dbf counts: 5.
  EXPECT_EQ(FindFilesExA(medium.path() + QStringLiteral("/DATA"), QString(), kSearchRelativeRecursive, nullptr,
                         &excluded, nullptr, &found),
            5);
  EXPECT_EQ(found, QStringList({"a.dbf"}));

  const QStringList lowerCase{mediumName + QStringLiteral("\\DATA\\b.dbf")};
  found.clear();
  // The entry with a lower-case file name excludes nothing, so the flat search counts a.dbf and
  // b.dbf for 10 bytes, with sub not searched.
  EXPECT_EQ(FindFilesExA(medium.path() + QStringLiteral("/DATA"), QString(), kSearchRelativeFlat, nullptr, &lowerCase,
                         nullptr, &found),
            10);
  EXPECT_EQ(found, QStringList({"a.dbf", "b.dbf"}));
}

class DeleteTest : public FileSearchTest {
 protected:
  // Each delete test starts with outside/keep.txt in place; makeHostileTree writes it again with
  // the same content.
  void SetUp() override {
    FileSearchTest::SetUp();
    writeFile(QStringLiteral("outside/keep.txt"), "keep");
  }
};

struct HostileDeleteCase {
  const char* label;
  std::function<void(const QString& folder)> remove;
};

// Lets gtest print a case as its label instead of its raw bytes.
void PrintTo(const HostileDeleteCase& row, std::ostream* out) { *out << row.label; }

class HostileDeleteTest : public DeleteTest, public ::testing::WithParamInterface<HostileDeleteCase> {};

// Each delete must leave the real outside file intact while removing both backslash-named entries
// inside the tree under their real names.
TEST_P(HostileDeleteTest, DeletesTheNamesInsideAndNothingOutside) {
  const QString folder = makeHostileTree();
  GetParam().remove(folder);
  EXPECT_EQ(contentOf(outside()), "keep");
  EXPECT_FALSE(QFileInfo::exists(x("..\\outside/keep.txt")));
  EXPECT_FALSE(QFileInfo::exists(x("s/..\\..\\outside\\keep.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, HostileDeleteTest,
    ::testing::Values(
        HostileDeleteCase{"FolderTree", [](const QString& folder) { DeleteFolderTree(folder, true, false, nullptr); }},
        HostileDeleteCase{"FilesByMask",
                          [](const QString& folder) { DeleteFilesByMask(folder, QStringLiteral("*.*"), true, true); }},
        HostileDeleteCase{"FilesInFolder",
                          [](const QString& folder) { DeleteFilesInFolderA(folder, QStringLiteral("*.*")); }}),
    [](const ::testing::TestParamInfo<HostileDeleteCase>& row) { return row.param.label; });

TEST_F(DeleteTest, FolderTreeDeletesTheTreeButNotWhatLinksPointTo) {
  const QString folder = makeTree();
  link(root() + QStringLiteral("/outside"), x("s/linked"));
  link(root() + QStringLiteral("/nowhere"), x("dangling"));
  QStringList errors;
  // A link to an outside folder and a dangling link are removed as links: no error, the tree is
  // gone, and outside stays whole.
  EXPECT_EQ(DeleteFolderTree(folder, true, false, &errors), 0);
  EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(QFile::exists(outside()));

  // A folder named as a link: the link goes, the folder it points to stays whole.
  link(root() + QStringLiteral("/outside"), root() + QStringLiteral("/alias"));
  // A trailing slash on the link's name still removes only the link; an empty folder name deletes
  // nothing and returns 0.
  EXPECT_EQ(DeleteFolderTree(root() + QStringLiteral("/alias/"), true, false, nullptr), 0);
  EXPECT_FALSE(QFileInfo(root() + QStringLiteral("/alias")).isSymLink());
  EXPECT_TRUE(QFile::exists(outside()));
  EXPECT_EQ(DeleteFolderTree(QString(), true, false, nullptr), 0);
}

TEST_F(DeleteTest, FolderTreeRefusesAHomeFolderItself) {
  writeFile(QStringLiteral("home/Documents/letter.txt"), "the user's");
  link(home(), root() + QStringLiteral("/via"));
  // The home folder written plainly, with a trailing slash, or reached through a link and "." is
  // each refused with a result of 1 and one error.
  for (const QString& folder : {home(), home() + QStringLiteral("/"), root() + QStringLiteral("/via/.")}) {
    SCOPED_TRACE(folder.toStdString());
    QStringList errors;
    EXPECT_EQ(DeleteFolderTree(folder, true, false, &errors), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(contentOf(home() + QStringLiteral("/Documents/letter.txt")), "the user's");
  }
  // Below it a tree is deleted as any other.
  EXPECT_EQ(DeleteFolderTree(home() + QStringLiteral("/Documents"), true, false, nullptr), 0);
  EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Documents")));
}

TEST_F(DeleteTest, FolderTreeReportsWhatStays) {
  const QString folder = makeTree();
  QDir().mkpath(x("empty/deeper"));
  QStringList errors;
  // With this flag set, empty folders are removed while the file stays; the three folders still
  // holding it are each reported, and the result is 1.
  EXPECT_EQ(DeleteFolderTree(folder, true, true, &errors), 1);
  EXPECT_FALSE(QFileInfo::exists(x("empty")));
  EXPECT_TRUE(QFile::exists(x("s/t/d.dat")));
  ASSERT_EQ(errors.size(), 3);  // s/t, s and the folder itself are not empty
  EXPECT_TRUE(errors.last().contains(QStringLiteral("ErrorCode: 00000027"))) << qPrintable(errors.last());

  ASSERT_TRUE(platform::setReadOnly(x("b.txt"), true));
  errors.clear();
  // The read-only b.txt stays and is reported once, yet the result here is 0.
  EXPECT_EQ(DeleteFolderTree(folder, false, false, &errors), 0);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"b.txt"}));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains(QStringLiteral("ErrorCode: 0000000D"))) << qPrintable(errors.first());
}

TEST_F(DeleteTest, ByMaskRemovesEmptiedFolders) {
  const QString folder = makeTree();
  link(root() + QStringLiteral("/outside"), x("s/linked"));
  // Without the recursion flags only the top-level .txt files go; s/c.txt stays.
  EXPECT_TRUE(DeleteFilesByMask(folder, QStringLiteral("*.txt"), false, false));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
  EXPECT_TRUE(QFile::exists(x("s/c.txt")));

  // The recursive delete removes s/t once it is empty, but s still holds the link, so s and x
  // remain and the link's target is untouched.
  EXPECT_TRUE(DeleteFilesByMask(folder, QStringLiteral("*.*"), true, true));
  EXPECT_FALSE(QFileInfo::exists(x("s/t")));
  EXPECT_TRUE(QFileInfo(x("s/linked")).isSymLink());  // s keeps the link, so s and x stay
  EXPECT_TRUE(QFile::exists(outside()));

  // A mask whose folder part leads out of the folder deletes nothing out there.
  EXPECT_TRUE(DeleteFilesByMask(folder, QStringLiteral("..\\outside\\*.*"), false, false));
  EXPECT_TRUE(QFile::exists(outside()));

  // Neither an empty name (the current folder) nor a link is the folder to clean.
  EXPECT_TRUE(DeleteFilesByMask(x("s/linked"), QStringLiteral("*.*"), true, true));
  EXPECT_TRUE(QFile::exists(outside()));
  const QString current = QDir::currentPath();
  // The current folder is moved to outside so an empty name would hit it, then restored; the
  // checks before the restore are non-fatal, so the restore always runs.
  ASSERT_TRUE(QDir::setCurrent(root() + QStringLiteral("/outside")));
  EXPECT_TRUE(DeleteFilesByMask(QString(), QStringLiteral("*.*"), true, true));
  QDir::setCurrent(current);
  EXPECT_TRUE(QFile::exists(outside()));
}

TEST_F(DeleteTest, InFolderMatchesFilesAndFoldersByMaskWithoutChangingTheCurrentFolder) {
  const QString folder = makeTree();
  writeFile(QStringLiteral("x/s.txt/inner.txt"), "i");
  writeFile(QStringLiteral("x/s.txt/inner.dat"), "i");
  link(root() + QStringLiteral("/outside"), x("linked.txt"));
  const QString current = QDir::currentPath();

  // The mask matches folders as well as files: s.txt loses its inner.txt but keeps inner.dat and
  // stays, while the linked.txt link is left in place.
  EXPECT_EQ(DeleteFilesInFolderA(folder, QStringLiteral("*.txt")), 0);
  EXPECT_EQ(QDir::currentPath(), current);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({"linked.txt", "s", "s.txt"}));
  EXPECT_EQ(QDir(x("s.txt")).entryList(QDir::Files), QStringList({"inner.dat"}));
  EXPECT_TRUE(QFile::exists(x("s/c.txt")));  // "s" does not match the mask
  EXPECT_TRUE(QFile::exists(outside()));

  // 2 when nothing matches, and 1 for a missing folder or a link given as the folder.
  EXPECT_EQ(DeleteFilesInFolderA(folder, QStringLiteral("*.none")), 2);
  EXPECT_EQ(DeleteFilesInFolderA(root() + QStringLiteral("/missing"), QStringLiteral("*.*")), 1);
  EXPECT_EQ(DeleteFilesInFolderA(x("linked.txt"), QStringLiteral("*.*")), 1);
}

}  // namespace
