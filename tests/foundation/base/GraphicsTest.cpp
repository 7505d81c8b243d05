/*
 * Checks the round trip between colour values and text. Known colours print as their names and all
 * others as a dollar sign followed by eight hex digits. Parsing accepts names in any case, dollar
 * hex and decimal.
 */
#include "foundation/base/Graphics.h"

#include "foundation/base/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(Graphics, ColoursHaveNamesOrDollarHexText) {
  EXPECT_EQ(ColorToString(clWindowText), QStringLiteral("clWindowText"));
  EXPECT_EQ(ColorToString(clBtnFace), QStringLiteral("clBtnFace"));
  EXPECT_EQ(ColorToString(clSilver), QStringLiteral("clSilver"));  // clLtGray has the same value
  EXPECT_EQ(ColorToString(0x00123456), QStringLiteral("$00123456"));
  EXPECT_EQ(ColorToString(clSystemColor | 25), QStringLiteral("$FF000019"));

  EXPECT_EQ(StringToColor(QStringLiteral("CLBTNFACE")), clBtnFace);
  EXPECT_EQ(StringToColor(QStringLiteral("$FF00000F")), clBtnFace);
  EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
  // An unknown name raises EConvertError rather than returning a fallback colour.
  EXPECT_THROW(StringToColor(QStringLiteral("clNoSuchColour")), EConvertError);
  EXPECT_LT(clBtnFace, 0);  // system colours read as negative numbers
  for (const TColor color : {clBlack, clMoneyGreen, clNone, clDefault, clHotLight, clMenuBar, cl3DDkShadow})
    EXPECT_EQ(StringToColor(ColorToString(color)), color) << color;
}

}  // namespace
