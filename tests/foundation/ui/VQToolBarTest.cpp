/*
 * Checks the tool bar widget and its buttons: the defaults a new bar starts with, how switching
 * the bar's style reaches each button made through AddButton, how the marker style adds height
 * that the auto-sized bar grows to fit, and the pixels a down, up or disabled marker button
 * paints. Expected colours go through colorOf, so system colour constants are resolved through the
 * current colour table before pixels are compared.
 */
#include "foundation/ui/VQToolBar.h"

#include "foundation/ui/_4Theming.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Resolves a colour constant through ColorToRGB and reads the BGR-ordered number as a QColor, so
// painted pixels are compared with what the theme table holds at that moment rather than with
// fixed values.
QColor colorOf(TColor color) { return ColorFromBgr(std::uint32_t(ColorToRGB(color))); }

// One saturated red in all 256 pixels, so the disabled check can tell a greyed picture from the
// coloured one by its channels alone.
QImage redGlyph() {
  QImage glyph(16, 16, QImage::Format_ARGB32);
  glyph.fill(QColor(220, 0, 0));
  return glyph;
}

TEST(TVQToolBar, StartsAsAMarkerBarOnAVerticalGradient) {
  TVQToolBar bar;
  EXPECT_EQ(bar.height(), 60);
  EXPECT_EQ(bar.ToolbarStyleType(), tstMarker);
  EXPECT_FALSE(bar.UseXPThemes());
  EXPECT_TRUE(bar.AutoSize());
  EXPECT_EQ(bar.BackgroundType(), bgtVertGradient);
  EXPECT_EQ(bar.GradientStartColor(), clWindow);
  EXPECT_EQ(bar.GradientEndColor(), clBtnFace);
  EXPECT_EQ(bar.GradientSteps(), 32);
  EXPECT_EQ(bar.Color(), clBtnFace);
  EXPECT_EQ(bar.BtnOffsHorz(), 2);
  EXPECT_EQ(bar.BtnOffsVert(), 1);

  // The gradient runs from the start colour in the top row to the end colour in the bottom row;
  // with a height of 60 the bottom row is 59.
  bar.resize(200, 60);
  const QImage drawn = bar.grab().toImage();
  EXPECT_EQ(drawn.pixelColor(100, 0), colorOf(clWindow));
  EXPECT_EQ(drawn.pixelColor(100, 59), colorOf(clBtnFace));
}

TEST(TVQToolBar, TheStyleSwitchesTheThemedLookOfBarAndButtons) {
  TVQToolBar bar;
  TVQToolButton* first = bar.AddButton(QStringLiteral("Open"));
  TVQToolButton* second = bar.AddButton(QStringLiteral("Save"));
  // Both buttons start with theming off, so the later switch to the marker style can be seen
  // turning it back on.
  first->SetUseXPThemes(false);
  second->SetUseXPThemes(false);

  bar.SetToolbarStyleType(tstWindows);
  EXPECT_TRUE(bar.UseXPThemes());
  EXPECT_EQ(first->Style(), tstWindows);
  EXPECT_EQ(second->Style(), tstWindows);
  // The Windows style themes the bar itself and passes its style to each button, but leaves each
  // button's own theming flag as it was.
  EXPECT_FALSE(first->UseXPThemes());

  bar.SetToolbarStyleType(tstMarker);
  EXPECT_FALSE(bar.UseXPThemes());
  EXPECT_EQ(first->Style(), tstMarker);
  // The marker style turns theming off for the bar yet on in every button, whatever each had
  // before.
  EXPECT_TRUE(first->UseXPThemes());
  EXPECT_TRUE(second->UseXPThemes());
}

TEST(TVQToolBar, MarkerButtonsAreTallerByTheMarkerStripAndTheBarFitsThem) {
  struct Row {
    const char* name;
    TButtonLayout layout;
    int extra;
  };
  // extra is how much taller the marker style makes a button than the small style: 8 pixels with
  // the picture above the caption, 11 beside it; the widths must stay equal, so the marker strip
  // only adds height.
  const Row rows[] = {{"picture above", blGlyphTop, 8}, {"picture left", blGlyphLeft, 11}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQToolBar bar;
    bar.SetGlyphLayout(row.layout);
    TVQToolButton* button = bar.AddButton(QStringLiteral("Print"), redGlyph());
    const QSize marker = button->sizeHint();
    EXPECT_EQ(bar.height(), marker.height() + 2);  // one pixel above and below
    // Only the button's size hint is compared after the switch; the bar's height is not checked
    // again.
    bar.SetToolbarStyleType(tstSmall);
    const QSize small = button->sizeHint();
    EXPECT_EQ(marker.height() - small.height(), row.extra);
    EXPECT_EQ(marker.width(), small.width());
  }
}

// The marker look: a down button has the bar in its highlight colour under the caption and the
// triangle below it; a disabled picture is grey.
TEST(TVQToolBar, ADownMarkerButtonShowsItsMarker) {
  TVQToolBar bar;
  TVQToolButton* button = bar.AddButton(QStringLiteral("Print"), redGlyph());
  button->setCheckable(true);
  button->resize(button->sizeHint());
  // m is the horizontal middle and t the row 7 pixels above the bottom edge; the down button must
  // show the highlight at (m, t) and the shadow colour 6 to the left, 5 to the right and 5 below
  // it.
  const int m = button->width() / 2;
  const int t = button->height() - 7;

  QImage up = button->grab().toImage();
  // Up, the probe point must not carry the highlight, so the check after setChecked shows that
  // pressing adds it.
  EXPECT_NE(up.pixelColor(m, t), colorOf(clHighlight));

  button->setChecked(true);
  QImage down = button->grab().toImage();
  EXPECT_EQ(down.pixelColor(m - 6, t), colorOf(clBtnShadow));
  EXPECT_EQ(down.pixelColor(m, t), colorOf(clHighlight));
  EXPECT_EQ(down.pixelColor(m + 5, t), colorOf(clBtnShadow));
  EXPECT_EQ(down.pixelColor(m, t + 5), colorOf(clBtnShadow));
  // The caption stands on the highlight colour, in the highlight text colour.
  EXPECT_EQ(down.pixelColor(2, t - 4), colorOf(clHighlight));

  button->setChecked(false);
  QImage enabledPicture = button->grab().toImage();
  button->setEnabled(false);
  QImage disabledPicture = button->grab().toImage();
  // pictureX is the middle column of the 16-pixel-wide picture centred in the button, e.g. a width
  // of 60 gives 22 + 8 = 30; row 8 is where the picture is expected to lie.
  const int pictureX = (button->width() - 16) / 2 + 8;
  const QColor red = enabledPicture.pixelColor(pictureX, 8);
  const QColor grey = disabledPicture.pixelColor(pictureX, 8);
  EXPECT_EQ(red, QColor(220, 0, 0));
  // Grey is checked only as equal channels, not as a particular value.
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
}

}  // namespace
