/*
 * Tests how the title band paints: the flat style's colours and etched edge, where the caption and
 * sub caption land, and how a two-colour shade falls back to one colour on a low-depth screen.
 * Each test grabs the widget into an image and checks single pixels or rows of ink. The last test
 * checks that only the cool style creates child widgets.
 */
#include "foundation/ui/VQTitle.h"

#include "foundation/base/Graphics.h"
#include "foundation/ui/_4Theming.h"

#include "tests/support/FixedScreen.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {


// The rows of the picture that hold a pixel of the colour.
QList<int> rowsWith(const QImage& image, const QColor& colour) {
  QList<int> rows;
  // Rows come out in ascending order, each listed once because the scan breaks at its first match;
  // the result is empty if the colour never appears.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) {
        rows << y;
        break;
      }
  return rows;
}

TEST(TVQTitle, AFlatBandIsWindowColouredWithAnEtchedLineAtItsFoot) {
  TVQTitle title;
  title.SetTitleStyle(tsFlat);
  title.SetAlign(alTop);
  title.resize(200, 50);
  const QImage image = title.grab().toImage();
  // System colours are turned into QColor through RGB and BGR conversion so they compare with the
  // grabbed pixels.
  EXPECT_EQ(image.pixelColor(100, 10), ColorFromBgr(ColorToRGB(clWindow)));
  // With top alignment, the etched line is the last two rows of the 50-pixel band: shadow at 48,
  // highlight at 49.
  EXPECT_EQ(image.pixelColor(100, 48), ColorFromBgr(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(image.pixelColor(100, 49), ColorFromBgr(ColorToRGB(clBtnHighlight)));
  title.SetAlign(alBottom);
  const QImage bottom = title.grab().toImage();
  // Bottom alignment moves the line to the top edge, highlight at row 1 above shadow at row 2.
  EXPECT_EQ(bottom.pixelColor(100, 2), ColorFromBgr(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(bottom.pixelColor(100, 1), ColorFromBgr(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(bottom.pixelColor(100, 48), ColorFromBgr(ColorToRGB(clWindow)));
}

TEST(TVQTitle, CaptionSitsInTheUpperHalfAndTheSubCaptionBelowTheMiddle) {
  TVQTitle title;
  title.SetTitleStyle(tsFlat);
  title.resize(300, 60);
  QPalette palette = title.palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  title.setPalette(palette);
  title.SetCaption(QStringLiteral("Installation"));
  title.SetSubCaption(QStringLiteral("Ziel wählen"));
  // A black text colour lets the ink be told apart from the window-coloured background.
  const QList<int> ink = rowsWith(title.grab().toImage(), Qt::black);
  ASSERT_FALSE(ink.isEmpty());
  // At height 60, the middle rows are 29 and 30; the caption must start above them and the sub
  // caption reach row 31 or below.
  EXPECT_LT(ink.first(), 29);
  EXPECT_GE(ink.last(), 31);
  // Nothing in the two rows around the middle.
  EXPECT_FALSE(ink.contains(29));
  EXPECT_FALSE(ink.contains(30));
}

TEST(TVQTitle, AShadeOnAScreenOfFewColoursIsOneStripeInFromColor) {
  testsupport::FixedScreen screen;
  screen.colorDepth = 8;
  TVQTitle title;
  title.SetFromColor(QColor(200, 0, 0));
  title.SetToColor(QColor(0, 0, 200));
  title.resize(100, 30);
  const QImage few = title.grab().toImage();
  // At 8-bit depth, both ends show FromColor, so no gradient is drawn.
  EXPECT_EQ(few.pixelColor(2, 15), QColor(200, 0, 0));
  EXPECT_EQ(few.pixelColor(97, 15), QColor(200, 0, 0));
  screen.colorDepth = 32;
  // Only the depth changes before this grab, so the depth is read at paint time and the shade now
  // runs from red to blue.
  const QImage many = title.grab().toImage();
  EXPECT_EQ(many.pixelColor(2, 15).red() > 190, true);
  EXPECT_LT(many.pixelColor(97, 15).red(), 10);
  EXPECT_GT(many.pixelColor(97, 15).blue(), 190);
}

TEST(TVQTitle, OnlyTheCoolStyleHasABarAndALabel) {
  TVQTitle title;
  title.SetCaption(QStringLiteral("Kühl"));
  title.SetTitleStyle(tsCool);
  ASSERT_NE(title.CoolLabel(), nullptr);
  EXPECT_EQ(title.CoolLabel()->text(), QStringLiteral("Kühl"));
  title.SetCaption(QStringLiteral("Neu"));
  EXPECT_EQ(title.CoolLabel()->text(), QStringLiteral("Neu"));
  // Leaving the cool style frees the bar and the label, and leaves no child widget behind.
  title.SetTitleStyle(tsFlat);
  EXPECT_EQ(title.CoolBar(), nullptr);
  EXPECT_EQ(title.CoolLabel(), nullptr);
  EXPECT_TRUE(title.findChildren<QWidget*>().isEmpty());
}

}  // namespace
