/*
 * Tests the flag picture store. GetFlagIndex maps a language code to a picture index: lower-case
 * codes find the same index as upper-case ones, and unknown, empty or longer text is expected at
 * 36. The store holds 37 pictures of 64 by 40 against 36 codes, so one picture has no code. All
 * pictures differ except the one that IW and HE share. GetFlagPicture copies a picture from the
 * same store into an image.
 */
#include "installer/pages/FFlagList.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// One parameter row: the name becomes the test's suffix through the name generator below, the code
// goes into GetFlagIndex, and the index is the expected result.
struct FlagIndexCase {
  const char* name;
  const char* code;
  int index;
};

class FlagIndexTest : public ::testing::TestWithParam<FlagIndexCase> {};

TEST_P(FlagIndexTest, FindsThePictureOfTheCode) {
  EXPECT_EQ(TFormFlagList::GetFlagIndex(QLatin1String(GetParam().code)), GetParam().index);
}

// XY, the empty code and the three-letter DEU all expect 36, one past the last of the 36 codes.
INSTANTIATE_TEST_SUITE_P(Cases, FlagIndexTest,
                         ::testing::Values(FlagIndexCase{"German", "DE", 0}, FlagIndexCase{"LowerCase", "de", 0},
                                           FlagIndexCase{"English", "EN", 1}, FlagIndexCase{"American", "us", 12},
                                           FlagIndexCase{"Greek", "EL", 13}, FlagIndexCase{"Ukrainian", "UK", 28},
                                           FlagIndexCase{"Arabic", "AR", 29}, FlagIndexCase{"HebrewOld", "IW", 31},
                                           FlagIndexCase{"Persian", "FA", 35}, FlagIndexCase{"Unknown", "XY", 36},
                                           FlagIndexCase{"Empty", "", 36}, FlagIndexCase{"LongerText", "DEU", 36}),
                         [](const ::testing::TestParamInfo<FlagIndexCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Every picture, including the one without a code, must load and be exactly 64 by 40.
TEST(FlagList, HoldsThirtySevenPicturesOfSixtyFourByForty) {
  const TFormFlagList& store = TFormFlagList::Instance();
  ASSERT_EQ(store.Count(), 37);
  ASSERT_EQ(TFormFlagList::Codes().size(), 36);
  for (int index = 0; index < store.Count(); ++index) {
    EXPECT_FALSE(store.Picture(index).isNull()) << index;
    EXPECT_EQ(store.Picture(index).size(), QSize(64, 40)) << index;
  }
}

TEST(FlagList, DifferentLanguagesHaveDifferentPicturesButTheHebrewCodesShareOne) {
  const TFormFlagList& store = TFormFlagList::Instance();
  QSet<QByteArray> seen;
  for (int index = 0; index < store.Count(); ++index) {
    // IW is skipped, so HE's picture is the only one of the shared pair in the set.
    if (TFormFlagList::Codes().value(index) == QLatin1String("IW")) continue;
    const QImage& picture = store.Picture(index);
    // The raw pixel bytes are compared, so two separately loaded but identical pictures still
    // count as duplicates.
    const QByteArray bits(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes()));
    EXPECT_FALSE(seen.contains(bits)) << index;
    seen.insert(bits);
  }
  EXPECT_EQ(store.Picture(TFormFlagList::GetFlagIndex(QStringLiteral("IW"))), store.Picture(TFormFlagList::GetFlagIndex(QStringLiteral("HE"))));
}

// The same image is passed to both calls, so the second call must overwrite the fallback picture
// with picture 2 for lower-case fr.
TEST(FlagList, GetFlagPictureGivesTheFallbackForAnUnknownCode) {
  QImage picture;
  GetFlagPicture(QStringLiteral("xy"), picture);
  EXPECT_EQ(picture, TFormFlagList::Instance().Picture(TFormFlagList::kFallbackIndex));
  GetFlagPicture(QStringLiteral("fr"), picture);
  EXPECT_EQ(picture, TFormFlagList::Instance().Picture(2));
}

}  // namespace
