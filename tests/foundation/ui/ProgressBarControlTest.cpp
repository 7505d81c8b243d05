/*
 * Copies a 2,500,000-byte file through CopyFileWithProgress while a TProgressBarControl drives a
 * real bar. The copy counts in thousands, so Max and Position both end at 2500. A control built
 * with 1 leaves the bar full, while one built without it puts the bar back to 0.
 */
#include "foundation/ui/ProgressBarControl.h"

#include "foundation/system/FileUtil.h"
#include "foundation/ui/VQProgress.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProgressBarControlTest : public testsupport::TempEnvironmentTest {};

TEST_F(ProgressBarControlTest, ACopyDrivesTheBarInThousands) {
  auto bar = std::make_unique<TVQProgressBar>();
  // The bar is shown first, so the later SetVisible(false) has a visible bar to hide.
  bar->show();
  const QString source = writeFile(QStringLiteral("big.bin"), QByteArray(2500000, 'b'));

  TProgressBarControl keeping(bar.get(), 1);
  CopyFileWithProgress(source, root() + QStringLiteral("/copy/big.bin"), &keeping);
  EXPECT_EQ(bar->Max(), 2500);
  EXPECT_EQ(bar->Position(), 2500);
  EXPECT_EQ(bar->Percent(), 100);

  TProgressBarControl resetting(bar.get());
  CopyFileWithProgress(source, root() + QStringLiteral("/copy/again.bin"), &resetting);
  EXPECT_EQ(bar->Position(), 0);
  resetting.SetVisible(false);
  EXPECT_FALSE(bar->isVisible());

  bar.reset();  // a control whose bar is gone does nothing
  EXPECT_NO_THROW(resetting.SetPosition(5));
  EXPECT_EQ(resetting.Position(), 0);
}

}  // namespace
