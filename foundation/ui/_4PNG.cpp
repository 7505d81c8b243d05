/*
 * Greys a picture in place by passing each palette entry, or else each pixel, through blend.
 */
#include "foundation/ui/_4PNG.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// The run-time library's Round: halves to even.
int roundHalfEven(double value) { return int(std::nearbyint(value)); }

// Pure red with amount 255: grey 76.5 rounds to even 76, the share is 76, so every channel becomes
// 0 + 76; with amount 0 the share rounds to 0 and red becomes 254, not 255.
QRgb blend(QRgb colour, int amount) {
  const int grey = roundHalfEven(0.3 * qRed(colour) + 0.59 * qGreen(colour) + 0.11 * qBlue(colour));
  const int greyShare = roundHalfEven(grey / 256.0 * (amount + 1));
  const auto channel = [&](int c) { return std::min(255, roundHalfEven(c / 256.0 * (255 - amount)) + greyShare); };
  return qRgba(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)), qAlpha(colour));
}

}  // namespace

void GrayPng(QImage& picture, int amount) {
  // A grey picture has no colour to blend; Qt reads grey PNGs without alpha into these formats.
  if (picture.isNull() || picture.format() == QImage::Format_Grayscale8 ||
      picture.format() == QImage::Format_Grayscale16)
    return;
  amount = std::clamp(amount, 0, 255);
  if (picture.colorCount() > 0) {
    QList<QRgb> palette = picture.colorTable();
    for (QRgb& entry : palette) entry = blend(entry, amount);
    picture.setColorTable(palette);
    return;
  }
  // Writing pixels through scanLine needs 32-bit pixels, so other formats, premultiplied ones
  // included, are converted, and the picture keeps the new format.
  if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = blend(line[x], amount);
  }
}
