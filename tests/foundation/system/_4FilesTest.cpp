/*
 * Exercises the path, file-state, temporary-folder and last-error helpers of _4Files.h. Pure
 * string routines are checked against literal tables. The file-system checks run in a fixture
 * built on TempEnvironmentTest, which supplies a scratch root, file writers and environment
 * overrides. Its SetUp calls Initialize_4Files, so each test starts with no cached temporary
 * folder. Many checks pass backslash paths and then look at the same place through forward
 * slashes, so the helpers must accept either delimiter. One test keeps a file open in a helper
 * process to show how another process's lock affects write protection.
 */
#include "foundation/system/_4Files.h"

#include "foundation/base/SysUtils.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace {

// One row of a parameterized string test; label becomes the generated test name, so it must be a
// valid identifier and unique across rows.
struct TextCase {
  const char* label;
  const char* input;
  const char* expected;
};

class StripTrailingPathDelimitersTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StripTrailingPathDelimitersTest, RemovesEveryTrailingDelimiter) {
  EXPECT_EQ(StripTrailingPathDelimiters(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

// Runs of both delimiters go together. Roots lose their delimiter too: "C:\" becomes "C:" and "/"
// becomes empty, so a caller that needs a root must add it back.
INSTANTIATE_TEST_SUITE_P(Paths, StripTrailingPathDelimitersTest,
                         ::testing::Values(TextCase{"MixedRun", "C:\\a\\\\/", "C:\\a"},
                                           TextCase{"OnlyDelimiters", "\\\\", ""},
                                           TextCase{"DriveRoot", "C:\\", "C:"},
                                           TextCase{"UncShare", "\\\\server\\share\\", "\\\\server\\share"},
                                           TextCase{"LinuxRoot", "/", ""},
                                           TextCase{"LinuxFolder", "/opt/korvane//", "/opt/korvane"}),
                         [](const ::testing::TestParamInfo<TextCase>& row) { return row.param.label; });

TEST(PathRoutines, JoinInTheFormOfThePath) {
  // The delimiter added matches the one already used: "C:\x" gets a backslash and "/tmp" a slash.
  // A path already ending in either delimiter is returned unchanged.
  EXPECT_EQ(IncludeTrailingBackslashW(QStringLiteral("C:\\x")), QStringLiteral("C:\\x\\"));
  EXPECT_EQ(IncludeTrailingBackslashW(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
  EXPECT_EQ(IncludeTrailingBackslashW(QStringLiteral("/tmp\\")), QStringLiteral("/tmp\\"));
  // An empty path stays empty rather than turning into a bare delimiter.
  EXPECT_EQ(IncludeTrailingBackslashW(QString()), QString());

  // The result keeps everything up to and including the last delimiter from the caller's set. A
  // drive colon also ends the folder ("C:b.txt" gives "C:"), but a colon after a slash does not.
  // With no delimiter at all, the result is empty.
  EXPECT_EQ(WideExtractFilePath(QStringLiteral("C:\\a\\b.txt"), QStringLiteral("\\")), QStringLiteral("C:\\a\\"));
  EXPECT_EQ(WideExtractFilePath(QStringLiteral("C:b.txt"), QStringLiteral("\\")), QStringLiteral("C:"));
  EXPECT_EQ(WideExtractFilePath(QStringLiteral("/opt/k/a:b.txt"), QStringLiteral("\\")), QStringLiteral("/opt/k/"));
  EXPECT_EQ(WideExtractFilePath(QStringLiteral("a|b|c"), QStringLiteral("|")), QStringLiteral("a|b|"));
  EXPECT_EQ(WideExtractFilePath(QStringLiteral("name"), QStringLiteral("\\")), QString());

  // The bool drops the folder as well. Only the last extension goes, so "y.tar.gz" keeps "y.tar",
  // and a dot inside a folder name is never taken as an extension.
  EXPECT_EQ(WideFileNameWithoutExt(QStringLiteral("/x/y.tar.gz"), false), QStringLiteral("/x/y.tar"));
  EXPECT_EQ(WideFileNameWithoutExt(QStringLiteral("C:\\x\\y.tar.gz"), true), QStringLiteral("y.tar"));
  EXPECT_EQ(WideFileNameWithoutExt(QStringLiteral("C:\\a.b\\file"), true), QStringLiteral("file"));
  // The new extension is passed with its dot. A name without an extension gets one appended.
  EXPECT_EQ(WideChangeFileExt(QStringLiteral("/x/Orl.vqk"), QStringLiteral(".~vqk")), QStringLiteral("/x/Orl.~vqk"));
  EXPECT_EQ(WideChangeFileExt(QStringLiteral("/x.d/Orl"), QStringLiteral(".bak")), QStringLiteral("/x.d/Orl.bak"));
}

TEST(PathRoutines, AbsolutePathsAndFileNames) {
  // Drive letters with or without a backslash, shares and slash-rooted paths count as absolute. A
  // lone leading backslash does not, and neither does the empty string.
  for (const char* absolute : {"/opt", "\\\\server\\share", "C:", "c:\\x"})
    EXPECT_TRUE(IsAbsolutePath(QString::fromUtf8(absolute))) << absolute;
  for (const char* relative : {"", "x", "a/b", "a\\b", "\\x"})
    EXPECT_FALSE(IsAbsolutePath(QString::fromUtf8(relative))) << relative;

  // A bracket passes IsValidFileName but is still replaced by SanitizeFileName, so sanitizing is
  // stricter than validation.
  EXPECT_TRUE(IsValidFileName(QStringLiteral("a[1].txt")));
  EXPECT_EQ(SanitizeFileName(QStringLiteral("a[1].txt")), QStringLiteral("a_1_.txt"));
  // Each listed character becomes exactly one underscore, so the length of the name is kept.
  EXPECT_EQ(SanitizeFileName(QStringLiteral("\n\r\"*/:<>?[\\]|ok")), QStringLiteral("_____________ok"));
  // The empty name counts as valid.
  EXPECT_TRUE(IsValidFileName(QString()));
  for (const QChar c : QStringLiteral("<>:\"/\\|?*"))
    EXPECT_FALSE(IsValidFileName(QStringLiteral("a") + c)) << qPrintable(QString(c));
}

TEST(PathRoutines, ProgramNameAndFolder) {
  // GetExeName must name the running test binary. GetExeDir must equal its absolute folder with no
  // trailing delimiter.
  const QString exe = GetExeName();
  EXPECT_TRUE(QFileInfo(exe).isExecutable()) << qPrintable(exe);
  EXPECT_EQ(GetExeDir(), QFileInfo(exe).absolutePath());
}

class FileTestsTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    Initialize_4Files();
  }
  // Asserts, so a failed platform call stops the test before any time comparison runs on a wrong
  // stamp.
  void stamp(const QString& path, const char* iso) {
    ASSERT_TRUE(platform::setLastWriteTime(path, QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)));
  }
};

TEST_F(FileTestsTest, FoldersAreNoFiles) {
  const QString file = writeFile(QStringLiteral("d/f.bin"), "12345");
  const QString folder = root() + QStringLiteral("\\d");
  EXPECT_TRUE(WideFileExists(root() + QStringLiteral("\\d\\f.bin")));
  // A folder is not a file: WideFileExists gives false, and the size queries give -1 for folders
  // and for missing entries.
  EXPECT_FALSE(WideFileExists(folder));
  EXPECT_FALSE(WideFileExists(folder + QStringLiteral("\\none")));
  EXPECT_EQ(WideFileSize(file), 5);
  EXPECT_EQ(WideFileSize(folder), -1);
  EXPECT_EQ(WideFileSize(folder + QStringLiteral("\\none")), -1);
  // The name is a mask. "F.*" finds f.bin, so matching ignores case.
  EXPECT_EQ(GetFileSizeByName(root() + QStringLiteral("/d/F.*")), 5);
  EXPECT_EQ(GetFileSizeByName(folder), -1);
  QDateTime age;
  ASSERT_TRUE(WideFileAge(file, age));
  EXPECT_EQ(age, QFileInfo(file).lastModified());
  // WideFileAge reports the same time as QFileInfo for a file, and fails for a folder.
  EXPECT_FALSE(WideFileAge(folder, age));
}

TEST_F(FileTestsTest, SourceIsNewer) {
  const QString older = writeFile(QStringLiteral("older"), "");
  const QString newer = writeFile(QStringLiteral("newer"), "");
  stamp(older, "2020-01-01T10:00:00");
  stamp(newer, "2020-01-01T10:00:01");
  const QString missing = root() + QStringLiteral("/missing");
  // The answer is true only when the second file is strictly newer than the first, or when the
  // first is missing and the second exists. Equal times, a missing second file, or both missing
  // give false. One second of difference is enough.
  EXPECT_TRUE(IsSourceNewer(older, newer));
  EXPECT_FALSE(IsSourceNewer(newer, older));
  EXPECT_FALSE(IsSourceNewer(newer, newer));
  EXPECT_TRUE(IsSourceNewer(missing, older));
  EXPECT_FALSE(IsSourceNewer(older, missing));
  EXPECT_FALSE(IsSourceNewer(missing, missing));
}

TEST_F(FileTestsTest, CanWriteFileCreatesNothingThatStays) {
  const QString fresh = root() + QStringLiteral("\\new\\sub\\f.txt");
  // Missing folders are created and kept, but any probe file is removed again.
  EXPECT_TRUE(CanWriteFile(fresh));
  EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/new/sub/f.txt")));
  EXPECT_TRUE(QDir(root() + QStringLiteral("/new/sub")).exists());

  const QString existing = writeFile(QStringLiteral("keep.txt"), "content");
  EXPECT_TRUE(CanWriteFile(existing));
  // Probing an existing file leaves its 7 bytes intact.
  EXPECT_EQ(WideFileSize(existing), 7);
  ASSERT_TRUE(platform::setReadOnly(existing, true));
  EXPECT_FALSE(CanWriteFile(existing));
  // A bare relative name is refused.
  EXPECT_FALSE(CanWriteFile(QStringLiteral("bare-name.txt")));
}

TEST_F(FileTestsTest, WriteProtection) {
  const QString file = writeFile(QStringLiteral("w/file.txt"), "x");
  EXPECT_FALSE(IsWriteProtected(file, false));
  // A missing file in an existing folder is writable. A missing folder counts as protected and,
  // unlike with CanWriteFile, is not created.
  EXPECT_FALSE(IsWriteProtected(root() + QStringLiteral("\\w\\missing.txt"), false));
  EXPECT_TRUE(IsWriteProtected(root() + QStringLiteral("\\nofolder\\missing.txt"), false));
  EXPECT_FALSE(QDir(root() + QStringLiteral("/nofolder")).exists());
  ASSERT_TRUE(platform::setReadOnly(file, true));
  EXPECT_TRUE(IsWriteProtected(file, false));
  // The read-only attribute protects whatever the second argument says.
  EXPECT_TRUE(IsWriteProtected(file, true));
}

TEST_F(FileTestsTest, FileHeldByAnotherProcessIsProtectedUnlessLocksAreIgnored) {
  const QString file = writeFile(QStringLiteral("held.cfg"), "x");
  // The helper opens the file for reading and denies writers. Waiting for its "held" line makes
  // sure the lock exists before the checks run.
  testsupport::HelperProcess holder({QStringLiteral("hold"), file, QStringLiteral("read"), QStringLiteral("denywrite")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
  EXPECT_TRUE(IsWriteProtected(file, false));
  // True for the second argument ignores another process's lock, but not the read-only attribute.
  EXPECT_FALSE(IsWriteProtected(file, true));
  holder.send(QStringLiteral("release"));
  // Once the helper has exited with 0, its lock is gone and the file is writable again.
  ASSERT_EQ(holder.finish(), 0);
  EXPECT_FALSE(IsWriteProtected(file, false));
}

TEST_F(FileTestsTest, CanCreateInFolderLeavesTheFolderAsItWas) {
  const QString folder = root() + QStringLiteral("/c/d/");
  // Missing folders are created and left empty. The empty string, a delimiter-only path and a path
  // below a plain file all fail.
  EXPECT_TRUE(CanCreateInFolder(folder));
  EXPECT_TRUE(QDir(folder).isEmpty());
  EXPECT_FALSE(CanCreateInFolder(QString()));
  EXPECT_FALSE(CanCreateInFolder(QStringLiteral("///")));
  EXPECT_FALSE(CanCreateInFolder(writeFile(QStringLiteral("plain"), "") + QStringLiteral("/sub")));
}

TEST_F(FileTestsTest, DeleteFileIfExistsNeverFails) {
  const QString file = writeFile(QStringLiteral("gone.txt"), "");
  // Deleting an already deleted file, an empty name or a folder raises nothing. A folder is left
  // in place.
  DeleteFileIfExists(file);
  EXPECT_FALSE(QFile::exists(file));
  DeleteFileIfExists(file);
  DeleteFileIfExists(QString());
  DeleteFileIfExists(root());
  EXPECT_TRUE(QDir(root()).exists());
}

TEST(IsXmlStream, LooksForTheDeclarationInTheFirstFortyBytes) {
  struct Row {
    QByteArray bytes;
    bool xml;
  };
  const Row rows[] = {
      {"<?xml version=\"1.0\"?><KORVANE/>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", true},
      {QByteArray(35, ' ') + "<?xml", true},
      {QByteArray(36, ' ') + "<?xml", false},
      {QByteArray("ab\0<?xml", 8), false},
      {QByteArray("\xFF\xFE<\0?\0x\0m\0l\0", 12), false},
      {"<?XML", false},
      {"", false},
  };
  for (const Row& row : rows) {
    TMemoryStream stream;
    // WriteBuffer leaves the position at the end. The check that follows therefore shows
    // IsXmlStream rewinds to 0 whatever the starting position.
    stream.WriteBuffer(row.bytes.constData(), row.bytes.size());
    EXPECT_EQ(IsXmlStream(stream), row.xml) << row.bytes.toHex().constData();
    EXPECT_EQ(stream.Position(), 0);
  }
}

TEST(LastErrorTexts, NameTheSystemTextAndTheCode) {
  platform::setLastError(ENOENT);
  // Known codes give the system text and eight hex digits. The short form has no "0x" and no
  // comma; the long form starts with CRLF.
  EXPECT_EQ(LastErrorTextShort(), QStringLiteral("No such file or directory ErrorCode: 00000002"));
  EXPECT_EQ(LastErrorText(true), QStringLiteral("\r\nMessage: No such file or directory, ErrorCode = 0x00000002"));
  platform::setLastError(5000);
  // 5000 is 0x1388. Without a system text, only the code is shown.
  EXPECT_EQ(LastErrorTextShort(), QStringLiteral("ErrorCode: 00001388"));
  EXPECT_EQ(LastErrorText(), QStringLiteral("\r\nErrorCode = 0x00001388"));
  platform::setLastError(platform::kErrorSharingViolation);
  EXPECT_TRUE(LastErrorTextShort().endsWith(QStringLiteral("(sharing violation) ErrorCode: 20000020")));
  platform::setLastError(-5);
  EXPECT_EQ(LastErrorTextShort(), QString());
  // A negative code gives an empty short text, while the long text shows it as 32-bit two's
  // complement (-5 is 0xFFFFFFFB). Zero gives empty text in both forms.
  EXPECT_EQ(LastErrorText(), QStringLiteral("\r\nErrorCode = 0xFFFFFFFB"));
  platform::setLastError(0);
  EXPECT_EQ(LastErrorTextShort(), QString());
  EXPECT_EQ(LastErrorText(), QString());
}

// Inherits the SetUp that resets the temporary-folder cache.
class TempFilesTest : public FileTestsTest {};

TEST_F(TempFilesTest, EnvironmentListKeepsTheEnvironmentsEntries) {
  QStringList list{QStringLiteral("old")};
  // The list's old content is replaced. A null pointer is accepted without effect.
  GetEnvironmentList(&list);
  EXPECT_FALSE(list.contains(QStringLiteral("old")));
  EXPECT_TRUE(list.contains(QStringLiteral("HOME=") + home()));
  GetEnvironmentList(nullptr);
}

TEST_F(TempFilesTest, TempDirIsCheckedOnceAndThenCached) {
  setEnv("TMPDIR", tempDir() + QStringLiteral("//"));
  // Trailing slashes are stripped, and the check leaves nothing behind in the folder.
  EXPECT_EQ(GetTempDir(), tempDir());
  EXPECT_TRUE(QDir(tempDir()).isEmpty());

  const QString missing = root() + QStringLiteral("/no-temp");
  setEnv("TMPDIR", missing);
  // The first answer is cached, so a later TMPDIR change goes unnoticed until Initialize_4Files
  // clears the cache.
  EXPECT_EQ(GetTempDir(), tempDir());
  Initialize_4Files();
  // A try block rather than EXPECT_THROW, because the message text must be compared as well.
  try {
    GetTempDir();
    ADD_FAILURE() << "a missing temporary folder must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot write to temp-directory: ") + missing);
  }
}

TEST_F(TempFilesTest, InstallTempDirTakesTmpThenTempThenTheTemporaryFolder) {
  const QString t = makeDir(QStringLiteral("t"));
  const QString windowsFolder = systemRoot() + QStringLiteral("/tmp");
  struct Row {
    const char* label;
    QString tmp;
    QString temp;
    QString expected;
  };
  // Trailing delimiters are stripped before blanks are trimmed: in "t/ " the last character is a
  // blank, so nothing is stripped and the result is "t/". TMP wins over TEMP, then the temporary
  // folder is used. When no test file can be made, systemRoot()/tmp is the fallback.
  const Row rows[] = {
      {"TrailingDelimitersStripped", t + QStringLiteral("\\\\"), QString(), t},
      {"BlanksTrimmedOnlyAfterStripping", t + QStringLiteral("/ "), QString(), t + QStringLiteral("/")},
      {"TempWhenTmpIsEmpty", QString(), t + QStringLiteral("/"), t},
      {"TemporaryFolderWhenNeitherIsSet", QString(), QString(), tempDir()},
      {"WindowsFolderWhenNoTestFileCanBeMade", root() + QStringLiteral("/missing"), QString(), windowsFolder},
  };
  for (const Row& row : rows) {
    setEnv("TMP", row.tmp);
    setEnv("TEMP", row.temp);
    EXPECT_EQ(GetInstallTempDir(), row.expected) << row.label;
    // Every probe must leave the chosen folder empty.
    EXPECT_TRUE(QDir(t).isEmpty()) << row.label;
  }
}

// The folder is probed under a name nobody can have put there: a link another user placed in a
// temporary folder is neither written through nor removed.
TEST_F(TempFilesTest, TheInstallTempDirsProbeWritesThroughNoLinkFoundThere) {
  const QString t = makeDir(QStringLiteral("t"));
  const QString target = writeFile(QStringLiteral("elsewhere/file"), "keep me");
  for (const char* name : {"Test.tmp", "test.tmp"})
    ASSERT_TRUE(QFile::link(target, t + u'/' + QLatin1String(name)));
  setEnv("TMP", t);
  setEnv("TEMP", QString());
  EXPECT_EQ(GetInstallTempDir(), t);
  EXPECT_EQ(contentOf(target), QByteArray("keep me"));
  QStringList entries = QDir(t).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  entries.sort();
  // Both links stay in place, and the file they point to is unchanged.
  EXPECT_EQ(entries, QStringList({QStringLiteral("Test.tmp"), QStringLiteral("test.tmp")}));
}

TEST_F(TempFilesTest, UniqueNamesHaveTwelveDigits) {
  const QString folder = makeDir(QStringLiteral("u"));
  const QString name = GetUniqueFileName(folder, QStringLiteral("tmp"));
  // Twelve digits follow the folder and a slash, then the extension with its dot.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(folder) + QStringLiteral("/\\d{12}\\.tmp$"))
                  .match(name)
                  .hasMatch())
      << qPrintable(name);
  // A backslash folder is joined with a backslash.
  EXPECT_TRUE(GetUniqueFileName(QStringLiteral("C:\\T"), QStringLiteral("log")).startsWith(QStringLiteral("C:\\T\\")));

  setEnv("TMPDIR", tempDir());
  EXPECT_TRUE(GetUniqueTempFileName(QStringLiteral("x")).startsWith(tempDir() + QStringLiteral("/")));
  // The subfolder is given with a backslash, placed under the temporary folder with a slash, and
  // created.
  const QString inSub = GetUniqueTempFileNameIn(QStringLiteral("zip"), QStringLiteral("inst\\"));
  EXPECT_TRUE(inSub.startsWith(tempDir() + QStringLiteral("/inst/"))) << qPrintable(inSub);
  EXPECT_TRUE(QDir(tempDir() + QStringLiteral("/inst")).exists());
}

}  // namespace
