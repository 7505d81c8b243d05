/*
 * Checks the platform error value and how it travels. Error::fromCode turns a numeric code into an
 * ErrorKind and keeps the code. description() takes its words from the error's own text, the
 * system text of the code, or the kind. lastError() holds one error per thread, filled by
 * setLastError, failWith and failWithErrno. Two parameterised suites run table rows through a
 * single test body, and each generated test is named by its row's label. A last test checks that
 * Result holds either a value or the Error that explains why there is none.
 */
#include "platform/Error.h"

#include "platform/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

using platform::Error;
using platform::ErrorKind;

// One row of the code table; label becomes the generated test's name, so it may hold only letters,
// digits and underscores and must be unique in the suite.
struct CodeCase {
  const char* label;
  int code;
  ErrorKind kind;
};

class ErrorFromCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ErrorFromCodeTest, KeepsTheCodeAndNamesItsKind) {
  const CodeCase& c = GetParam();
  const Error error = Error::fromCode(c.code);
  EXPECT_EQ(error.kind, c.kind);
  EXPECT_EQ(error.code, c.code);
  // fromCode gives no words of its own; any description comes from the code or the kind.
  EXPECT_TRUE(error.text.isEmpty());
  // ok() follows the kind alone, so only the Success row, mapped to None, is ok.
  EXPECT_EQ(error.ok(), c.kind == ErrorKind::None);
}

// Several codes fold into one kind: EACCES, EPERM and EROFS all read as AccessDenied, while
// ENOTDIR, EIO and a number with no named kind land in the catch-all System kind.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorFromCodeTest,
    ::testing::Values(CodeCase{"Success", platform::kErrorSuccess, ErrorKind::None},
                      CodeCase{"NoSuchFile", ENOENT, ErrorKind::NotFound},
                      CodeCase{"Exists", EEXIST, ErrorKind::AlreadyExists},
                      CodeCase{"NoPermission", EACCES, ErrorKind::AccessDenied},
                      CodeCase{"NotPermitted", EPERM, ErrorKind::AccessDenied},
                      CodeCase{"ReadOnlyFileSystem", EROFS, ErrorKind::AccessDenied},
                      CodeCase{"NotEmpty", ENOTEMPTY, ErrorKind::NotEmpty},
                      CodeCase{"SharingViolation", platform::kErrorSharingViolation, ErrorKind::SharingViolation},
                      // A component that is a file is not taken for a missing one: callers that
                      // tell a missing file from a missing folder rely on ENOENT alone.
                      CodeCase{"NotAFolder", ENOTDIR, ErrorKind::System},
                      CodeCase{"InputOutput", EIO, ErrorKind::System},
                      CodeCase{"UnknownToTheSystem", 5000, ErrorKind::System}),
    [](const ::testing::TestParamInfo<CodeCase>& row) { return row.param.label; });

// A description row whose error is made either by fromCode or straight from kind, code and text,
// so each source of description() is reached.
struct DescriptionCase {
  const char* label;
  Error error;
  QString expected;
};

class ErrorDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ErrorDescriptionTest, SaysWhy) { EXPECT_EQ(GetParam().error.description(), GetParam().expected); }

// An error's own text wins over the system text of its code (Refused with EIO gives "Job
// failed."); with a success code and no text the kind supplies the words; a code the system has no
// text for gives an empty description.
INSTANTIATE_TEST_SUITE_P(
    Sources, ErrorDescriptionTest,
    ::testing::Values(
        DescriptionCase{"NothingFailed", Error(), QString()},
        DescriptionCase{"SystemTextOfTheCode", Error::fromCode(ENOENT), QStringLiteral("No such file or directory")},
        DescriptionCase{"SharingViolationHasAText", Error::fromCode(platform::kErrorSharingViolation),
                        QStringLiteral("The file is in use by another process (sharing violation)")},
        // The design's error texts then show the number alone.
        DescriptionCase{"CodeWithoutSystemText", Error::fromCode(5000), QString()},
        DescriptionCase{"OtherSidesWordsWin", Error{ErrorKind::Refused, EIO, QStringLiteral("Job failed.")},
                        QStringLiteral("Job failed.")},
        DescriptionCase{"KindAloneWithoutCode", Error{ErrorKind::Damaged, platform::kErrorSuccess, {}},
                        QStringLiteral("The file is damaged and cannot be read")}),
    [](const ::testing::TestParamInfo<DescriptionCase>& row) { return row.param.label; });

// failWith and failWithErrno store the error and return false, so a failing call can end by
// returning their result; setLastError takes a bare code or a whole Error.
TEST(LastError, RecordsTheErrorAndEndsTheFailingCallWithFalse) {
  // Cleared first, so what is read back can only come from failWith.
  platform::setLastError(0);
  EXPECT_FALSE(platform::failWith(EEXIST));
  EXPECT_EQ(platform::lastError(), Error::fromCode(EEXIST));
  // failWithErrno reads errno when it is called, so errno is set just before it.
  errno = EACCES;
  EXPECT_FALSE(platform::failWithErrno());
  EXPECT_EQ(platform::lastError().kind, ErrorKind::AccessDenied);
  // A Refused error with its own text and a success code is stored whole and read back equal, text
  // included.
  const Error refused{ErrorKind::Refused, platform::kErrorSuccess, QStringLiteral("no")};
  platform::setLastError(refused);
  EXPECT_EQ(platform::lastError(), refused);
}

TEST(LastError, IsEachThreadsOwn) {
  platform::setLastError(ENOENT);
  // Seeded with a failing value, so an ok reading proves the other thread saw a last error of its
  // own that nothing had set.
  Error seenByOther = Error::fromCode(EIO);
  std::thread other([&] {
    seenByOther = platform::lastError();
    platform::setLastError(EEXIST);
  });
  // Joined before checking, so the thread's write of EEXIST has already happened and ENOENT still
  // stands here.
  other.join();
  EXPECT_TRUE(seenByOther.ok());
  EXPECT_EQ(platform::lastError().code, ENOENT);
}

TEST(Result, HoldsAValueOrTheErrorWhyNot) {
  // Result converts from a value or from an Error; it tests true only while it holds a value, and
  // error() is then ok.
  const platform::Result<int> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  EXPECT_TRUE(value.error().ok());

  const platform::Result<int> failed = Error::fromCode(ENOENT);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::NotFound);
}

}  // namespace
