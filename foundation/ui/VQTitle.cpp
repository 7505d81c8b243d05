/*
 * Paints the title band itself. paintEvent fills the background for the title style and then draws
 * the caption, and the sub-caption when there is one; each setter stores its value and asks for a
 * repaint. The shaded style paints a gradient in overlapping stripes, and the flat style a
 * window-coloured fill with the glyph at the right and an etched line. The cool style adds a child
 * frame and label, made by SetTitleStyle and kept fitted by resizeEvent, that cover the band.
 * Pixel gaps are written for 96 pixels per inch and pass through Scale.
 */
#include "foundation/ui/VQTitle.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/Graphics.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

int roundHalfEven(double value) { return int(std::nearbyint(value)); }

}  // namespace

// By default the shade runs from the button-shadow colour to the button-face colour, and the
// background fill matches its end.
TVQTitle::TVQTitle(QWidget* parent)
    : QWidget(parent),
      fromColor_(ColorFromBgr(ColorToRGB(clBtnShadow))),
      toColor_(ColorFromBgr(ColorToRGB(clBtnFace))),
      color_(ColorFromBgr(ColorToRGB(clBtnFace))) {
  QFont bold = font();
  bold.setPixelSize(13);
  bold.setBold(true);
  setFont(bold);
}

void TVQTitle::SetCaption(const QString& caption) {
  // An unchanged caption returns early, skipping the label and the repaint.
  if (caption == caption_) return;
  caption_ = caption;
  if (coolLabel_) coolLabel_->setText(caption);
  update();
}

void TVQTitle::SetSubCaption(const QString& subCaption) {
  subCaption_ = subCaption;
  update();
}

void TVQTitle::SetFromColor(const QColor& color) {
  fromColor_ = color;
  update();
}

void TVQTitle::SetToColor(const QColor& color) {
  toColor_ = color;
  update();
}

void TVQTitle::SetDirection(bool direction) {
  direction_ = direction;
  update();
}

void TVQTitle::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  update();
}

void TVQTitle::SetAlignment(Qt::Alignment alignment) {
  // Only the horizontal part is kept; paintText adds the vertical alignment itself.
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  update();
}

void TVQTitle::SetBorderWidth(int width) {
  borderWidth_ = width;
  update();
}

void TVQTitle::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TVQTitle::SetAlign(TAlign align) {
  align_ = align;
  update();
}

void TVQTitle::SetTitleStyle(TTitleStyle style) {
  titleStyle_ = style;
  // Any earlier cool bar and label go on every style change, the QPointer members turning null;
  // only tsCool builds new ones.
  delete coolLabel_;
  delete coolBar_;
  if (style == tsCool) {
    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setGeometry(rect());
    bar->show();
    coolBar_ = bar;
    // The border width stays 0 after a later switch to another style.
    borderWidth_ = 0;
    auto* label = new QLabel(caption_, bar);
    label->setFont(font());
    label->setTextFormat(Qt::PlainText);
    label->show();
    coolLabel_ = label;
    placeCoolLabel();
  }
  update();
}

void TVQTitle::placeCoolLabel() {
  if (!coolBar_ || !coolLabel_) return;
  coolBar_->setGeometry(rect());
  coolLabel_->adjustSize();
  // On a 50-pixel bar with a 13-pixel font the label's top is (50 - 13) / 2 - 3 = 15.
  coolLabel_->move(Scale(8), (coolBar_->height() - QFontInfo(font()).pixelSize()) / 2 - 3);
}

// At 144 pixels per inch, Scale(8) = 8 * 144 / 96 = 12.
int TVQTitle::Scale(int value) { return MulDiv(value, ScreenPixelsPerInch(), 96); }

int TVQTitle::ColorDepth() {
  if (const IScreenMetrics* screen = Context().Screen()) return screen->ColorDepth();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->depth() : 32;
}

void TVQTitle::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCoolLabel();
}

void TVQTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (titleStyle_ == tsShade) paintShade(painter);
  if (titleStyle_ == tsFlat) paintFlat(painter);
  paintText(painter);
}

void TVQTitle::paintShade(QPainter& painter) {
  painter.fillRect(rect(), color_);
  // More than 8 bits per pixel gives 256 stripes; otherwise one stripe in the from-colour alone.
  const int steps = ColorDepth() > 8 ? 256 : 1;
  const double deltaRed = double(toColor_.red() - fromColor_.red()) / steps;
  const double deltaGreen = double(toColor_.green() - fromColor_.green()) / steps;
  const double deltaBlue = double(toColor_.blue() - fromColor_.blue()) / steps;
  const int bw = borderWidth_;
  const int length = direction_ ? width() - 2 * bw : height() - 2 * bw;
  const double stripe = double(length) / steps;
  // The band reaches the form's edge it stands on.
  const int top = align_ == alBottom ? 0 : bw;
  const int bottom = align_ == alTop ? height() : height() - bw;
  for (int i = 0; i < steps; ++i) {
    const QColor colour(fromColor_.red() + roundHalfEven(i * deltaRed), fromColor_.green() + roundHalfEven(i * deltaGreen),
                        fromColor_.blue() + roundHalfEven(i * deltaBlue));
    // Each stripe overlaps its neighbours so rounding leaves no gap. With width 300, bw 0 and 256
    // steps, stripe is about 1.17; for i = 10, p = 12, start = 10 and end = 14, so columns 10 to
    // 13 are filled and the next stripe paints over the last of them.
    const int p = roundHalfEven(i * stripe);
    const int start = p + bw - 2;
    const int end = p + roundHalfEven(stripe) + bw + 1;
    if (direction_)
      painter.fillRect(QRect(QPoint(start, top), QPoint(end - 1, bottom - 1)), colour);
    else
      painter.fillRect(QRect(QPoint(bw, start), QPoint(width() - bw - 1, end - 1)), colour);
  }
}

void TVQTitle::paintFlat(QPainter& painter) {
  painter.fillRect(rect(), ColorFromBgr(ColorToRGB(clWindow)));
  if (!glyph_.isNull())
    painter.drawPixmap(width() - glyph_.width() - Scale(8), (height() - glyph_.height()) / 2, glyph_);
  paintEtchedLine(painter);
}

void TVQTitle::paintEtchedLine(QPainter& painter) {
  int shadowY = -1;
  int highlightY = -1;
  if (align_ == alTop) {
    shadowY = height() - 2;
    highlightY = height() - 1;
  } else if (align_ == alBottom) {
    shadowY = 2;
    highlightY = 1;
  } else {
    return;
  }
  painter.setPen(ColorFromBgr(ColorToRGB(clBtnShadow)));
  painter.drawLine(0, shadowY, width() - 1, shadowY);
  painter.setPen(ColorFromBgr(ColorToRGB(clBtnHighlight)));
  painter.drawLine(0, highlightY, width() - 1, highlightY);
}

void TVQTitle::paintText(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const int m = Scale(8);
  const int glyphWidth = glyph_.isNull() ? 0 : glyph_.width();
  // The right edge keeps one margin, the glyph and another margin clear, so the text never runs
  // under the glyph.
  QRect area(QPoint(m, 0), QPoint(width() - m - glyphWidth - m - 1, height() - 1));
  if (titleStyle_ == tsShade) {
    area.setLeft(area.left() + borderWidth_);
    if (align_ == alTop) area.setTop(area.top() + borderWidth_);
    if (align_ == alBottom) area.setBottom(area.bottom() - borderWidth_);
  }
  const int middle = height() / 2;
  if (!subCaption_.isEmpty()) {
    const int lineHeight = painter.fontMetrics().height();
    // With height 50 and a 16-pixel line, the caption is bottom-aligned in rows 8 to 23 and the
    // sub-caption starts at row 26.
    const QRect captionLine(QPoint(area.left(), middle - 1 - lineHeight), QPoint(area.right(), middle - 2));
    painter.drawText(captionLine, int(alignment_ | Qt::AlignBottom | Qt::TextExpandTabs), caption_);
    QFont smaller = font();
    smaller.setBold(false);
    // A pixel-sized font shrinks by 2 points converted at the screen density: at 144 pixels per
    // inch 2 * 144 / 72 = 4, so 13 becomes 9. It never goes below 1.
    if (smaller.pixelSize() > 0)
      smaller.setPixelSize(std::max(1, smaller.pixelSize() - MulDiv(2, ScreenPixelsPerInch(), 72)));
    else
      smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() - 2));
    painter.setFont(smaller);
    int right = area.right();
    if (alignment_ & Qt::AlignRight) right -= m;
    // The sub-caption starts at twice the margin, one margin further in than the caption, and with
    // right alignment it also ends one margin further in.
    const QRect subArea(QPoint(2 * m, middle + 1), QPoint(right, area.bottom()));
    painter.drawText(subArea, int(alignment_ | Qt::AlignTop | Qt::TextExpandTabs), subCaption_);
    painter.setFont(font());
  } else {
    // Qt keeps a wrapped block centred in the area by itself.
    painter.drawText(area, int(alignment_ | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextExpandTabs), caption_);
  }
}
