#include "platform/RewriteRecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// What the bytes of a file mean while a record of its rewrite exists. A rewrite writes the new
// bytes from the start of the old ones, then cuts the file to their size.
struct StateCase {
  const char* name;
  const char* from;
  const char* to;
  const char* current;
  bool readAsBefore;  // else the file reads as it is
};
void PrintTo(const StateCase& row, std::ostream* out) { *out << row.name; }

class RewriteRecordStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(RewriteRecordStateTest, TheFileReadsAsBeforeOnlyInAStateOnTheWay) {
  const StateCase& row = GetParam();
  platform::rewriterecord::Record record;
  record.readAs = "what it held before";
  record.from = row.from;
  record.to = row.to;
  const std::optional<QByteArray> readAs = record.contentFor(row.current);
  EXPECT_EQ(readAs.has_value(), row.readAsBefore);
  if (readAs) {
    EXPECT_EQ(*readAs, record.readAs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, RewriteRecordStateTest,
    ::testing::Values(StateCase{"NothingWrittenYet", "0123456789", "abcdef", "0123456789", true},
                      StateCase{"PartOfAShorterContent", "0123456789", "abcdef", "abc3456789", true},
                      StateCase{"AShorterContentBeforeTheCut", "0123456789", "abcdef", "abcdef6789", true},
                      StateCase{"AShorterContentCut", "0123456789", "abcdef", "abcdef", false},
                      StateCase{"PartOfALongerContent", "0123456789", "abcdefghijklmn", "abcdefg789", true},
                      StateCase{"ALongerContentPastTheOldEnd", "0123456789", "abcdefghijklmn", "abcdefghijkl", true},
                      StateCase{"ALongerContentComplete", "0123456789", "abcdefghijklmn", "abcdefghijklmn", false},
                      StateCase{"AContentThatStartsLikeTheOld", "0123456789", "0123abcdef", "0123abc789", true},
                      StateCase{"WrittenBySomebodyElse", "0123456789", "abcdef", "abXdef6789", false},
                      StateCase{"LongerBySomebodyElse", "0123456789", "abcdef", "0123456789xyz", false},
                      StateCase{"ShorterBySomebodyElse", "0123456789", "abcdefghijklmn", "01234", false},
                      StateCase{"EmptiedBySomebodyElse", "0123456789", "abcdef", "", false}),
    [](const ::testing::TestParamInfo<StateCase>& row) { return std::string(row.param.name); });

}  // namespace
