/*
 * Checks the wide-string file helpers against Qt and a temporary folder. A parameterised table
 * splits paths into folder, name and extension at either a backslash or a slash. A plain table
 * reads drive and share prefixes. Fixture tests under root() then create folders, rename, copy,
 * delete and search files, and create files. They build paths by appending backslash or slash
 * pieces to root() and check the result through QFile or QDir with slashes, so each shows that
 * both delimiters reach the same file. The search loop is closed with WideFindClose after the last
 * WideFindNext.
 */
#include "foundation/base/_4UniFiles.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// One row of the split table: label becomes the test name through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so it must be a valid identifier, and the other fields are the
// expected results for path.
struct PathCase {
  const char* label;
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

// Each row checks all three extractors on the same path. The folder keeps its trailing delimiter
// only when it is a root such as "C:\\", "/" or "\\\\", and the extension is taken from the last
// dot of the name alone.
TEST_P(PathPartsTest, SplitsAtEitherDelimiter) {
  const PathCase& c = GetParam();
  const QString path = QString::fromUtf8(c.path);
  EXPECT_EQ(WideExtractFileDir(path), QString::fromUtf8(c.dir));
  EXPECT_EQ(WideExtractFileName(path), QString::fromUtf8(c.name));
  EXPECT_EQ(WideExtractFileExt(path), QString::fromUtf8(c.ext));
}

// Rows worth noting: a dot in a folder name gives no extension, a colon after a slash belongs to
// the name rather than a drive, and for "b.tar.gz" only ".gz" counts.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    ::testing::Values(PathCase{"DriveRootKeepsItsDelimiter", "C:\\file.txt", "C:\\", "file.txt", ".txt"},
                      PathCase{"FolderLosesItsDelimiter", "C:\\a\\b.txt", "C:\\a", "b.txt", ".txt"},
                      PathCase{"NameAlone", "file.txt", "", "file.txt", ".txt"},
                      PathCase{"DotInFolderIsNoExtension", "C:\\a.b\\file", "C:\\a.b", "file", ""},
                      PathCase{"LinuxRoot", "/x", "/", "x", ""},
                      PathCase{"LinuxFolder", "/opt/korvane/Orl.exe", "/opt/korvane", "Orl.exe", ".exe"},
                      PathCase{"MixedDelimiters", "/opt\\a/b.tar.gz", "/opt\\a", "b.tar.gz", ".gz"},
                      PathCase{"DriveWithoutDelimiter", "C:b.txt", "C:", "b.txt", ".txt"},
                      PathCase{"ColonInsideANameIsNoDrive", "/tmp/a:b.txt", "/tmp", "a:b.txt", ".txt"},
                      PathCase{"UncServer", "\\\\server", "\\\\", "server", ""}),
    [](const ::testing::TestParamInfo<PathCase>& row) { return row.param.label; });

// Only a letter followed by a colon, or two leading backslashes, count as a drive; slashes, a
// single backslash and a digit before the colon give an empty drive. A UNC path yields server and
// share and nothing further, and a bare server is returned as it stands.
TEST(ExtractFileDrive, NamesTheDriveOrTheShareOfAWindowsPath) {
  const struct {
    const char* path;
    const char* drive;
  } cases[] = {
      {"C:\\Programme\\Katalog", "C:"},       {"d:", "d:"},
      {"\\\\Srv\\Share\\Kat", "\\\\Srv\\Share"}, {"\\\\Srv\\Share", "\\\\Srv\\Share"},
      {"\\\\Srv", "\\\\Srv"},                {"/opt/katalog", ""},
      {"//srv/share", ""},                 {"\\Programme", ""},
      {"Katalog", ""},                     {"1:\\x", ""},
  };
  // The streamed path labels the failing row.
  for (const auto& c : cases) EXPECT_EQ(ExtractFileDrive(QString::fromUtf8(c.path)), QString::fromUtf8(c.drive)) << c.path;
}

// Fixture with a temporary root folder; root(), writeFile and makeDir come from
// TempEnvironmentTest.
class UniFilesTest : public testsupport::TempEnvironmentTest {};

TEST_F(UniFilesTest, ForceDirectoriesCreatesParentsFirst) {
  // A trailing delimiter and mixed delimiters are accepted; the check below looks for the folder
  // with slashes only.
  const QString deep = root() + QStringLiteral("\\a\\b/c\\");
  EXPECT_TRUE(WideForceDirectories(deep));
  EXPECT_TRUE(WideDirectoryExists(root() + QStringLiteral("/a/b/c")));
  EXPECT_TRUE(WideForceDirectories(deep));  // exists already
  // The root folder counts as existing and gives true.
  EXPECT_TRUE(WideForceDirectories(QStringLiteral("/")));

  const QString file = writeFile(QStringLiteral("plain"), "x");
  // A plain file standing where a parent folder should be makes the call return false rather than
  // raise.
  EXPECT_FALSE(WideForceDirectories(file + QStringLiteral("/sub")));
  // A path beginning with a drive letter also returns false in this environment.
  EXPECT_FALSE(WideForceDirectories(QStringLiteral("Q:\\nowhere")));
  // Only the empty name raises, and the test expects an ETntGeneralError carrying the message
  // below.
  try {
    WideForceDirectories(QString());
    ADD_FAILURE() << "an empty name must raise";
  } catch (const ETntGeneralError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Verzeichnis kann nicht erstellt werden"));
  }
}

TEST_F(UniFilesTest, RenameCopyAndDeleteThroughEitherDelimiter) {
  const QString a = writeFile(QStringLiteral("d/a.txt"), "a");
  const QString b = writeFile(QStringLiteral("d/b.txt"), "b");
  // Renaming onto an existing file is refused and the source stays in place.
  EXPECT_FALSE(WideRenameFile(a, b));
  EXPECT_TRUE(QFile::exists(a));
  // Backslash paths reach the same file that writeFile made with slashes.
  EXPECT_TRUE(WideRenameFile(root() + QStringLiteral("\\d\\a.txt"), root() + QStringLiteral("\\d\\c.txt")));
  // The third argument decides what happens to an existing target: false lets c.txt be
  // overwritten, and true refuses, as the next line shows.
  EXPECT_TRUE(WideCopyFile(b, root() + QStringLiteral("\\d\\c.txt"), false));
  EXPECT_FALSE(WideCopyFile(b, root() + QStringLiteral("\\d\\c.txt"), true));
  QFile copy(root() + QStringLiteral("/d/c.txt"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // The content proves that the first copy overwrote c.txt with b's content.
  EXPECT_EQ(copy.readAll(), QByteArray("b"));
  EXPECT_TRUE(WideDeleteFile(root() + QStringLiteral("\\d\\c.txt")));
  // A second delete of the same file returns false.
  EXPECT_FALSE(WideDeleteFile(root() + QStringLiteral("\\d\\c.txt")));
  // The folder still holds b.txt, so removing it fails.
  EXPECT_FALSE(WideRemoveDir(root() + QStringLiteral("\\d")));
  // A plain file reports only the archive attribute, a folder only the directory attribute, and a
  // missing path gives -1.
  EXPECT_EQ(WideFileGetAttr(b), faArchive);
  EXPECT_EQ(WideFileGetAttr(root() + QStringLiteral("\\d")), faDirectory);
  EXPECT_EQ(WideFileGetAttr(root() + QStringLiteral("\\none")), -1);
  EXPECT_FALSE(WideDirectoryExists(b));
}

// Four entries are made so that the pattern and the attribute mask each have something to exclude:
// readme.txt misses the pattern, and lang_dir.lng is a folder.
TEST_F(UniFilesTest, FindFirstAndNextListMatchesWithoutRegardToCase) {
  writeFile(QStringLiteral("m/Lang_DE.lng"), "12");
  writeFile(QStringLiteral("m/lang_en.LNG"), "3");
  writeFile(QStringLiteral("m/readme.txt"), "");
  makeDir(QStringLiteral("m/lang_dir.lng"));

  QStringList found;
  TSearchRecW rec;
  // WideFindFirst and WideFindNext return 0 while there is a match, and the loop stops at the
  // first non-zero result. The mask removes folders, so lang_dir.lng is not listed although its
  // name matches.
  for (int r = WideFindFirst(root() + QStringLiteral("\\m\\LANG_*.lng"), faAnyFile & ~faDirectory, rec); r == 0;
       r = WideFindNext(rec))
    found << QStringLiteral("%1:%2").arg(rec.Name).arg(rec.Size);
  WideFindClose(rec);
  // Both names match the upper-case pattern despite their case. Size is the byte count: 2 for "12"
  // and 1 for "3". The comparison is order-sensitive, so the listing is expected in this order.
  EXPECT_EQ(found, (QStringList{"Lang_DE.lng:2", "lang_en.LNG:1"}));

  // With faDirectory as the mask the folder is found and reports faDirectory as its attribute.
  EXPECT_EQ(WideFindFirst(root() + QStringLiteral("/m/lang_dir.*"), faDirectory, rec), 0);
  EXPECT_EQ(rec.Name, QStringLiteral("lang_dir.lng"));
  EXPECT_EQ(rec.Attr, faDirectory);
  WideFindClose(rec);

  // No match and a missing folder both give a non-zero result.
  EXPECT_NE(WideFindFirst(root() + QStringLiteral("/m/*.none"), faAnyFile, rec), 0);
  EXPECT_NE(WideFindFirst(root() + QStringLiteral("/missing/*.*"), faAnyFile, rec), 0);
}

// WideFileCreate truncates an existing file and keeps it open, so a second create of the same path
// fails until the first handle is closed.
TEST_F(UniFilesTest, CreateEmptiesAndHoldsTheFileExclusively) {
  const QString path = writeFile(QStringLiteral("c.bin"), "old content");
  platform::File created = WideFileCreate(path);
  ASSERT_TRUE(created.isOpen());
  EXPECT_EQ(created.size(), 0);
  EXPECT_FALSE(WideFileCreate(path).isOpen());
  created.close();
  EXPECT_TRUE(WideFileCreate(path).isOpen());
}

// Changes the process's current folder; WideGetCurrentDir is expected to return the canonical form
// of root().
TEST_F(UniFilesTest, ExpandAndCurrentFolder) {
  ASSERT_TRUE(QDir::setCurrent(root()));
  const QString current = QDir(root()).canonicalPath();
  EXPECT_EQ(WideGetCurrentDir(), current);
  // Relative names are resolved against the current folder with ".." removed, and the result uses
  // slashes: "x\\..\\y.txt" becomes current + "/y.txt".
  EXPECT_EQ(WideExpandFileName(QStringLiteral("x\\..\\y.txt")), current + QStringLiteral("/y.txt"));
}

}  // namespace
