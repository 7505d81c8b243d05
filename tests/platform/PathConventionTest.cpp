/*
 * Checks that file masks match names as Windows does, ignoring case and treating a trailing dot or
 * ".*" as "no extension", and that backslash paths map onto the file system, with each component
 * looked up without regard to case.
 */
#include "platform/PathConvention.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
  const char* label;
  const char* name;
  const char* mask;
  bool matches;
};

class FileMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FileMaskTest, MatchesLikeWindows) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(platform::matchesFileMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches);
}

// Examples: "*.*" matches "README", which has no dot; "readme." matches "readme" but not
// "readme.txt"; a mask that contains a folder separator matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Masks, FileMaskTest,
    ::testing::Values(MaskCase{"StarDotStarMatchesNameWithoutDot", "README", "*.*", true},
                      MaskCase{"StarMatchesDotName", ".hidden", "*", true},
                      MaskCase{"ExtensionIgnoresCase", "Data.TXT", "*.txt", true},
                      MaskCase{"ExtensionMustMatch", "data.txt1", "*.txt", false},
                      MaskCase{"QuestionMarkIsOneCharacter", "ab.c", "a?.c", true},
                      MaskCase{"QuestionMarkIsNotZeroCharacters", "a.c", "a?.c", false},
                      MaskCase{"TrailingDotStarMatchesNoExtension", "readme", "README.*", true},
                      MaskCase{"TrailingDotMatchesNoExtension", "readme", "readme.", true},
                      MaskCase{"TrailingDotRefusesExtension", "readme.txt", "readme.", false},
                      MaskCase{"UmlautIgnoresCase", "\xc3\x84rger.txt", "\xc3\xa4*", true},
                      MaskCase{"ExactName", "Orl.exe", "orl.EXE", true},
                      MaskCase{"MaskWithFolderMatchesNothing", "a.txt", "sub\\a.txt", false},
                      MaskCase{"StarsInTheMiddle", "lang_de_x.lng", "*lang_*.lng", true}),
    [](const ::testing::TestParamInfo<MaskCase>& row) { return row.param.label; });

class PathCaseTest : public testsupport::TempEnvironmentTest {};

TEST_F(PathCaseTest, ConvertsBackslashesAtTheFileSystem) {
  EXPECT_EQ(platform::toFileSystemPath(QStringLiteral("a\\b/c\\")), QStringLiteral("a/b/c/"));
}

// Every component is given in the wrong case and joined by backslashes, yet the result is the path
// exactly as written on disk; a path that is already exact comes back unchanged.
TEST_F(PathCaseTest, ResolvesEveryComponentWithoutRegardToCase) {
  const QString file = writeFile(QStringLiteral("Medium/DATA/Install.cfg"), "x");
  EXPECT_EQ(platform::resolvePathCase(root() + QStringLiteral("\\medium\\data\\INSTALL.CFG")), file);
  EXPECT_EQ(platform::resolvePathCase(file), file);
}

TEST_F(PathCaseTest, PrefersTheExactNameAndLeavesMissingNamesAsWritten) {
  writeFile(QStringLiteral("m/readme.txt"), "lower");
  const QString upper = writeFile(QStringLiteral("m/README.TXT"), "upper");
  writeFile(QStringLiteral("m/Readme.Txt"), "mixed");
  EXPECT_EQ(platform::resolvePathCase(upper), upper);
  // No exact match: the first in name order ("README.TXT" < "Readme.Txt" < "readme.txt").
  EXPECT_EQ(platform::resolvePathCase(root() + QStringLiteral("/m/readme.TXT")), upper);

  // "M" differs only in case from the existing folder "m", but since nothing.txt is missing, the
  // result is the plain backslash conversion, with "M" left as written.
  const QString missing = root() + QStringLiteral("\\M\\nothing.txt");
  EXPECT_EQ(platform::resolvePathCase(missing), platform::toFileSystemPath(missing));
}

}  // namespace
