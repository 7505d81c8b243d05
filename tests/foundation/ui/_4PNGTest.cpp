/*
 * Checks GrayPng, which blends each pixel toward its grey value by an amount from 0 to 255: the
 * full amount gives grey pixels in each direct-colour format listed, alpha is kept, a palette
 * picture is changed only through its colour table and keeps its format, and a greyscale picture
 * is left as it was.
 */
#include "foundation/ui/_4PNG.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

QImage filled(QImage::Format format, QColor color) {
  QImage picture(3, 2, format);
  picture.fill(color);
  return picture;
}

TEST(GrayPng, FullAmountLeavesEveryPixelGrey) {
  struct Row {
    const char* name;
    QImage::Format format;
  };
  const Row rows[] = {
      {"RGB", QImage::Format_RGB32},
      {"RGB with alpha", QImage::Format_ARGB32},
      {"24-bit RGB", QImage::Format_RGB888},
      {"premultiplied alpha", QImage::Format_ARGB32_Premultiplied},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QImage picture = filled(row.format, QColor(200, 40, 100, 255));
    // One pixel differs from the fill so the equal-channel check covers more than a single colour.
    picture.setPixelColor(1, 1, QColor(10, 250, 30, 255));
    GrayPng(picture, 255);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        EXPECT_EQ(pixel.red(), pixel.green());
        EXPECT_EQ(pixel.green(), pixel.blue());
      }
    // grey = round(0.3 * 200 + 0.59 * 40 + 0.11 * 100) = round(94.6)
    EXPECT_EQ(picture.pixelColor(0, 0).red(), 95);
  }
}

TEST(GrayPng, BlendsEachChannelByTheAmountAndKeepsAlpha) {
  QImage picture = filled(QImage::Format_ARGB32, QColor(255, 0, 0, 128));
  // grey of pure red: 0.3 * 255 rounds to 76
  GrayPng(picture, 128);
  // red: round(255 / 256 * 127) + round(76 / 256 * 129) = 127 + 38
  EXPECT_EQ(picture.pixelColor(2, 1), QColor(165, 38, 38, 128));

  QImage untouched = filled(QImage::Format_ARGB32, QColor(255, 10, 0));
  // Amount 0 still weights grey by one part in 256, which here rounds away, and colour by 255
  // parts in 256, so 255 becomes 254 while 10 and 0 stay.
  GrayPng(untouched, 0);
  // round(c / 256 * 255) keeps every channel within 1
  EXPECT_EQ(untouched.pixelColor(0, 0), QColor(254, 10, 0));
}

TEST(GrayPng, BlendsAPalettePictureThroughItsPaletteAndLeavesGreyPicturesAlone) {
  QImage palette(2, 1, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(0, 0, 255), qRgb(0, 255, 0)});
  palette.setPixel(0, 0, 0);
  palette.setPixel(1, 0, 1);
  GrayPng(palette, 255);
  ASSERT_EQ(palette.format(), QImage::Format_Indexed8);
  // Only the two table entries change: pure blue gives round(0.11 * 255) = 28 and pure green
  // round(0.59 * 255) = 150.
  EXPECT_EQ(palette.colorTable(), (QList<QRgb>{qRgb(28, 28, 28), qRgb(150, 150, 150)}));

  QImage grey = filled(QImage::Format_Grayscale8, QColor(77, 77, 77));
  // A copy taken before the call, compared after it, shows the greyscale picture is not touched.
  const QImage before = grey;
  GrayPng(grey, 255);
  EXPECT_EQ(grey, before);
}

}  // namespace
