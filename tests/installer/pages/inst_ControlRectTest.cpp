/*
 * Cases for ReadControlRect, which reads the Left, Top, Width and Height attributes stored under a
 * config key and returns Left, Top, Right and Bottom. Each case opens a config holding the given
 * Custom content and reads "Custom\BtnStartInst", with or without an 800 by 600 form to fit the
 * rectangle into. A missing key gives -1 on all four sides. A missing attribute counts as zero,
 * and so does a negative one. Inside a form, a rectangle that runs past the right or bottom edge
 * keeps its size and is moved back so it ends on that edge.
 */
#include "installer/pages/inst_ControlRect.h"

#include "foundation/ui/VQForms.h"

#include "tests/installer/pages/PageFixture.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

struct RectCase {
  const char* name;
  const char* custom;  // the content of the "Custom" key
  bool withForm;       // inside a form of 800 x 600
  TControlRect expected;
};

class ControlRectTest : public PageTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ControlRectTest, ReadsTheStoredRectangle) {
  const RectCase& c = GetParam();
  openConfig(QByteArray("<Custom>") + c.custom + "</Custom>");
  TVQForm form;
  form.setFixedSize(800, 600);
  const TControlRect rect = ReadControlRect(config, QStringLiteral("Custom\\BtnStartInst"), c.withForm ? &form : nullptr);
  EXPECT_EQ(rect.Left, c.expected.Left);
  EXPECT_EQ(rect.Top, c.expected.Top);
  EXPECT_EQ(rect.Right, c.expected.Right);
  EXPECT_EQ(rect.Bottom, c.expected.Bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlRectTest,
    ::testing::Values(RectCase{"MissingKey", "<BtnExit Left=\"1\"/>", false, {-1, -1, -1, -1}},
                      RectCase{"MissingKeyInAForm", "", true, {-1, -1, -1, -1}},
                      RectCase{"OnlyLeft", "<BtnStartInst Left=\"10\"/>", false, {10, 0, 10, 0}},
                      RectCase{"Complete", "<BtnStartInst Left=\"10\" Top=\"20\" Width=\"100\" Height=\"30\"/>", false, {10, 20, 110, 50}},
                      RectCase{"NegativeCountsAsZero", "<BtnStartInst Left=\"-5\" Top=\"-7\" Width=\"40\" Height=\"-1\"/>", false, {0, 0, 40, 0}},
                      RectCase{"InsideTheForm", "<BtnStartInst Left=\"10\" Top=\"20\" Width=\"100\" Height=\"30\"/>", true, {10, 20, 110, 50}},
                      RectCase{"PulledBackIntoTheForm", "<BtnStartInst Left=\"750\" Top=\"590\" Width=\"100\" Height=\"30\"/>", true,
                               {700, 570, 800, 600}},
                      RectCase{"WiderThanTheFormGetsANegativeLeft", "<BtnStartInst Left=\"50\" Top=\"10\" Width=\"900\" Height=\"20\"/>", true,
                               {-100, 10, 800, 30}},
                      RectCase{"TallerThanTheFormGetsANegativeTop", "<BtnStartInst Left=\"0\" Top=\"10\" Width=\"20\" Height=\"700\"/>", true,
                               {0, -100, 20, 600}}),
    [](const ::testing::TestParamInfo<RectCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace testsupport
