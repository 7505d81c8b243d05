/*
 * A toolbar whose buttons are made by the bar and follow its settings. TVQToolBar hands its style,
 * glyph layout and highlight colours to each new button and passes style and layout changes to all
 * existing ones. It paints its own background as a colour fill or a banded gradient, and with
 * auto-size sets its height to the tallest button's size hint plus the layout margins.
 * TVQToolButton takes its picture from the bar's image list by index, else from its own PNG glyph,
 * and sizes itself from picture and caption. Dividers and the marker style are drawn here;
 * ordinary buttons in the other styles use Qt's tool-button painting.
 */
#include "foundation/ui/VQToolBar.h"

#include "foundation/ui/_4Drawing.h"
#include "foundation/ui/_4PNG.h"
#include "foundation/ui/_4Theming.h"

#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace {

QColor colorOf(TColor color) { return ColorFromBgr(std::uint32_t(ColorToRGB(color))); }

// Each of red, green and blue averaged.
QColor averageOf(TColor a, TColor b) {
  const QColor x = colorOf(a);
  const QColor y = colorOf(b);
  return QColor((x.red() + y.red()) / 2, (x.green() + y.green()) / 2, (x.blue() + y.blue()) / 2);
}

// The caption as it is measured: the accelerator marks are not drawn.
QString withoutAccelerators(QString caption) { return caption.remove(QLatin1Char('&')); }

// A horizontal line from x0 up to, not including, x1.
void hLine(QPainter& painter, int x0, int x1, int y) {
  // An empty or reversed range draws nothing, where drawLine alone would still draw a point or a
  // backwards line.
  if (x1 > x0) painter.drawLine(x0, y, x1 - 1, y);
}

// Picture and caption extents of a button: the space both take before any frame.
QSize contentExtent(const QSize& picture, const QSize& text, TButtonLayout layout) {
  // The gap is added only when both parts exist. A 16 by 16 picture and 40 by 13 text give 16 + 4
  // + 40 = 60 by 16 side by side, or 40 by 16 + 2 + 13 = 31 stacked.
  const bool both = !picture.isEmpty() && !text.isEmpty();
  if (layout == blGlyphLeft || layout == blGlyphRight)
    return {picture.width() + (both ? 4 : 0) + text.width(), std::max(picture.height(), text.height())};
  return {std::max(picture.width(), text.width()), picture.height() + (both ? 2 : 0) + text.height()};
}

// Added to the content extent in sizeHint for the space around picture and caption.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 6;
// The marker look keeps a strip below the button for the marker.
constexpr int kMarkerStrip = 8;
constexpr int kMarkerStripGlyphLeft = 11;

}  // namespace

// --- TVQToolButton ---

TVQToolButton::TVQToolButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void TVQToolButton::SetStyle(TVQToolbarStyleType style) {
  style_ = style;
  updateGeometry();
  update();
}

void TVQToolButton::SetButtonType(TElToolButtonType type) {
  buttonType_ = type;
  updateGeometry();
  update();
}

void TVQToolButton::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  switch (layout) {
    case blGlyphLeft:
    // Qt's own painting knows only beside and under, so there left looks like right and top like
    // bottom.
    case blGlyphRight: setToolButtonStyle(Qt::ToolButtonTextBesideIcon); break;
    case blGlyphTop:
    case blGlyphBottom: setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
  }
  updateGeometry();
  update();
}

void TVQToolButton::SetUseXPThemes(bool value) {
  useXPThemes_ = value;
  update();
}

void TVQToolButton::SetColorHighLight(TColor color) {
  colorHighLight_ = color;
  update();
}

void TVQToolButton::SetColorHighLightText(TColor color) {
  colorHighLightText_ = color;
  update();
}

void TVQToolButton::SetPngGlyph(const QImage& glyph) {
  pngGlyph_ = glyph;
  // The icon feeds Qt's themed painting; Picture still prefers the bar's image list when the index
  // falls inside it.
  setIcon(QIcon(QPixmap::fromImage(glyph)));
  updateGeometry();
  update();
}

void TVQToolButton::SetImageIndex(int index) {
  imageIndex_ = index;
  const QImage picture = Picture();
  // An index outside the list falls back to the PNG glyph, and a null picture clears the icon.
  setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
  updateGeometry();
  update();
}

QImage TVQToolButton::Picture() const {
  // The list is reached through the parent widget, so a button not placed directly on a TVQToolBar
  // has only its PNG glyph.
  const auto* bar = qobject_cast<const TVQToolBar*>(parentWidget());
  const TPngImageList* images = bar != nullptr ? bar->Images() : nullptr;
  if (imageIndex_ >= 0 && images != nullptr && imageIndex_ < images->Images.size())
    return images->Images.at(imageIndex_).toImage();
  return pngGlyph_;
}

QSize TVQToolButton::sizeHint() const {
  // Dividers ask for 6 pixels, the other non-button types for 8, both 22 high.
  if (buttonType_ != ebtButton) return {buttonType_ == ebtDivider ? 6 : 8, 22};
  QSize textSize;
  // The caption is measured without its '&' marks, since they are not drawn.
  MultiLineTextExtent(fontMetrics(), withoutAccelerators(text()), textSize);
  const QImage picture = Picture();
  QSize size = contentExtent(picture.isNull() ? QSize() : picture.size(), textSize, layout_) +
               QSize(kFrameWidth, kFrameHeight);
  // Glyph on top, a 32 by 32 picture and 40 by 13 text: 40 by 47 plus the frame gives 48 by 53,
  // and the marker strip makes it 48 by 61.
  if (style_ == tstMarker) size.rheight() += layout_ == blGlyphLeft ? kMarkerStripGlyphLeft : kMarkerStrip;
  return size;
}

void TVQToolButton::paintEvent(QPaintEvent* event) {
  if (buttonType_ == ebtSeparator) return;  // an empty gap in every style
  if (buttonType_ == ebtButton && style_ != tstMarker) {
    QToolButton::paintEvent(event);  // themed, on the bar's gradient
    return;
  }
  QPainter painter(this);
  if (buttonType_ == ebtDivider) paintDivider(painter);
  else paintMarker(painter);
}

void TVQToolButton::paintDivider(QPainter& painter) {
  painter.setPen(colorOf(clBtnShadow));
  const int x = width() / 2;
  painter.drawLine(x, 2, x, height() - 3);
}

void TVQToolButton::paintMarker(QPainter& painter) {
  const bool down = IsDown();
  const bool hot = IsHot();
  const bool enabled = isEnabled();
  const int clientWidth = width();
  const int clientHeight = height();
  // left, top, right and bottom, the right and bottom edges outside as in the design's rectangles;
  // the strip below is the marker's.
  int left = 0;
  int top = 0;
  int right = clientWidth;
  // The last 6 rows stay free for the marker triangle.
  int bottom = clientHeight - 6;
  // Right and bottom are exclusive edges; an empty or reversed rectangle fills nothing.
  const auto fill = [&painter](int l, int t, int r, int b, const QColor& color) {
    if (r > l && b > t) painter.fillRect(l, t, r - l, b - t, color);
  };

  // Hot: a shadow frame around a window-coloured inside, with a softer inner line along the left
  // and top.
  if (hot) {
    fill(left, top, right, bottom, colorOf(clBtnShadow));
    fill(left + 1, top + 1, right - 1, bottom - 1, colorOf(clWindow));
    painter.setPen(averageOf(clBtnShadow, clWindow));
    painter.drawLine(left + 1, bottom - 2, left + 1, top + 1);
    hLine(painter, left + 1, right - 1, top + 1);
  }

  const QString caption = text();
  QSize textSize;
  MultiLineTextExtent(painter.fontMetrics(), withoutAccelerators(caption), textSize);
  QImage picture = Picture();
  // The greyed copy is a local one; the stored picture keeps its colours.
  if (!picture.isNull() && !enabled) GrayPng(picture, 255);
  // Pressed moves the picture, and in the glyph-left layout the text as well, one pixel right and
  // down.
  const int shift = down ? 1 : 0;
  const QColor fontColor = enabled ? palette().color(QPalette::ButtonText) : colorOf(clInactiveCaption);
  constexpr int textFlags = Qt::TextShowMnemonic;

  if (layout_ == blGlyphLeft) {
    int x = 4;
    int textLeft = (clientWidth - textSize.width()) / 2;
    if (!picture.isNull()) {
      // The 9 extra pixels keep the picture above the marker strip: height 41 and a 16-pixel
      // picture give y = 8.
      const int y = (clientHeight - picture.height() - 9) / 2;
      painter.drawImage(x + shift, y + shift, picture);
      // Without a picture the text is centred; with one, it starts 4 pixels after it.
      textLeft = x + picture.width() + 4;
    }
    if (!down && !hot) {
      // Neither pressed nor hot: the box for the text shrinks one pixel on each side.
      ++left, ++top, --right, --bottom;
    }
    if (down) {
      // Pressed and enabled marks only a 3-row highlight bar at the box's bottom; pressed and
      // disabled fills the whole box.
      if (enabled) fill(left, bottom - 3, right, bottom, colorOf(colorHighLight_));
      else fill(left, top, right, bottom, colorOf(clInactiveCaption));
    }
    const int textTop = top + (bottom - top - textSize.height()) / 2;
    painter.setPen(fontColor);
    painter.drawText(QRect(textLeft + shift, textTop + shift, textSize.width() + 1, textSize.height()),
                     Qt::AlignLeft | Qt::AlignTop | textFlags, caption);
  } else if (layout_ == blGlyphTop) {
    if (!picture.isNull()) {
      const int y = (clientHeight - picture.height() - textSize.height() - 6) / 2;
      painter.drawImage((clientWidth - picture.width()) / 2 + shift, y + shift, picture);
    }
    if (!down && !hot) {
      ++left, ++top, --right, --bottom;
    }
    // The text sits 2 pixels above the box's bottom; pressed adds a shadow line above it, a
    // highlight fill behind it and the highlight text colour.
    const int textTop = bottom - textSize.height() - 2;
    QColor textColor = fontColor;
    if (down) {
      painter.setPen(colorOf(clBtnShadow));
      hLine(painter, left, right, textTop);
      fill(left, textTop + 1, right, bottom, colorOf(enabled ? colorHighLight_ : clInactiveCaption));
      textColor = colorOf(enabled ? colorHighLightText_ : clBtnFace);
    }
    painter.setPen(textColor);
    painter.drawText(QRect(left, textTop, right - left, bottom - textTop), Qt::AlignCenter | textFlags, caption);
  }

  // Two nested triangles pointing down: shadow rows 12, 10, ... 2 wide and highlight rows 10, 8,
  // ... 2 wide over them, leaving a shadow outline on the slanted sides. At width 48 the first
  // rows span columns 18 to 29 and 19 to 28.
  if (down) {
    const int m = clientWidth / 2;
    const int t = clientHeight - 7;
    painter.setPen(colorOf(clBtnShadow));
    for (int i = 0; i <= 6; ++i) hLine(painter, m - 6 + i, m + 6 - i, t + i);
    painter.setPen(colorOf(enabled ? colorHighLight_ : clInactiveCaption));
    for (int i = 0; i <= 5; ++i) hLine(painter, m - 5 + i, m + 5 - i, t + i);
  }
}

// --- TVQToolBar ---

TVQToolBar::TVQToolBar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  // Only the starting height: once buttons exist, auto-size replaces it in Relayout.
  setFixedHeight(60);
  SetButtonOffsets(2, 1);
  SetUseXPThemes(false);
}

TVQToolButton* TVQToolBar::addButton(TElToolButtonType type, const QString& caption, const QImage& glyph) {
  auto* button = new TVQToolButton(this);
  // The settings come before addWidget, so the size hint is final when Relayout measures it.
  button->SetStyle(styleType_);
  button->SetLayout(glyphLayout_);
  button->SetButtonType(type);
  button->SetColorHighLight(colorHighLight_);
  button->SetColorHighLightText(colorHighLightText_);
  button->setText(caption);
  if (!glyph.isNull()) button->SetPngGlyph(glyph);
  addWidget(button);
  Relayout();
  return button;
}

TVQToolButton* TVQToolBar::AddButton(const QString& caption, const QImage& glyph) {
  return addButton(ebtButton, caption, glyph);
}

TVQToolButton* TVQToolBar::AddButtonOfType(TElToolButtonType type) { return addButton(type, QString(), QImage()); }

QList<TVQToolButton*> TVQToolBar::Buttons() const {
  QList<TVQToolButton*> buttons;
  for (QAction* action : actions())
    if (auto* button = qobject_cast<TVQToolButton*>(widgetForAction(action))) buttons << button;
  return buttons;
}

void TVQToolBar::SetToolbarStyleType(TVQToolbarStyleType style) {
  styleType_ = style;
  for (TVQToolButton* button : Buttons()) button->SetStyle(style);
  SetUseXPThemes(style == tstWindows);
  // Changing the style or the glyph layout always switches auto-size back on.
  autoSize_ = true;
  Relayout();
}

void TVQToolBar::SetGlyphLayout(TButtonLayout layout) {
  glyphLayout_ = layout;
  for (TVQToolButton* button : Buttons()) button->SetLayout(layout);
  autoSize_ = true;
  Relayout();
}

void TVQToolBar::SetUseXPThemes(bool value) {
  useXPThemes_ = value;
  if (!value)
    for (TVQToolButton* button : Buttons()) button->SetUseXPThemes(true);
  update();
}

void TVQToolBar::SetBackgroundType(TElBackgroundType type) {
  backgroundType_ = type;
  update();
}

void TVQToolBar::SetColor(TColor color) {
  color_ = color;
  update();
}

void TVQToolBar::SetGradientStartColor(TColor color) {
  gradientStartColor_ = color;
  update();
}

void TVQToolBar::SetGradientEndColor(TColor color) {
  gradientEndColor_ = color;
  update();
}

void TVQToolBar::SetGradientSteps(int steps) {
  // At least one step, so the gradient loop always paints.
  gradientSteps_ = std::max(1, steps);
  update();
}

void TVQToolBar::SetAutoSize(bool value) {
  autoSize_ = value;
  Relayout();
}

void TVQToolBar::SetButtonOffsets(int horizontal, int vertical) {
  btnOffsHorz_ = horizontal;
  btnOffsVert_ = vertical;
  // The horizontal offset is both the gap between buttons and the side margins; the vertical one
  // is the top and bottom margin. Offsets (2, 1) and a tallest hint of 61 give a bar 63 high.
  layout()->setSpacing(horizontal);
  layout()->setContentsMargins(horizontal, vertical, horizontal, vertical);
  Relayout();
}

void TVQToolBar::SetImages(const TPngImageList* images) {
  images_ = images;
  // Setting each button's own index again picks its picture from the new list, or its glyph when
  // the index falls outside it.
  for (TVQToolButton* button : Buttons()) button->SetImageIndex(button->ImageIndex());
  Relayout();
}

void TVQToolBar::Relayout() {
  const QList<TVQToolButton*> buttons = Buttons();
  // Without auto-size, or with no buttons, the height is left as it is.
  if (autoSize_ && !buttons.isEmpty()) {
    int tallest = 0;
    for (const TVQToolButton* button : buttons) tallest = std::max(tallest, button->sizeHint().height());
    const QMargins margins = layout()->contentsMargins();
    setFixedHeight(tallest + margins.top() + margins.bottom());
  }
  layout()->invalidate();
  update();
}

void TVQToolBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = rect();
  if (backgroundType_ == bgtColorFill) {
    painter.fillRect(area, colorOf(color_));
    return;
  }
  // The gradient in bands of one colour each, as many as it has steps.
  const QColor start = colorOf(gradientStartColor_);
  const QColor end = colorOf(gradientEndColor_);
  const bool vertical = backgroundType_ == bgtVertGradient;
  const int length = vertical ? area.height() : area.width();
  // No more bands than pixels, so each band is at least one pixel: 60 pixels and 256 steps give 60
  // bands.
  const int steps = std::min(gradientSteps_, std::max(1, length));
  for (int i = 0; i < steps; ++i) {
    // The first band takes the start colour and the last the end colour; between them integer
    // division truncates, so from 0 to 255 over 60 bands, band 30 gets 255 * 30 / 59 = 129.
    const auto mix = [&](int a, int b) { return steps == 1 ? a : a + (b - a) * i / (steps - 1); };
    const QColor band(mix(start.red(), end.red()), mix(start.green(), end.green()), mix(start.blue(), end.blue()));
    // Edges from integer division meet exactly and end at the full length: 60 pixels in 7 bands
    // gives 0, 8, 17, ... 60.
    const int from = length * i / steps;
    const int to = length * (i + 1) / steps;
    if (vertical) painter.fillRect(area.left(), area.top() + from, area.width(), to - from, band);
    else painter.fillRect(area.left() + from, area.top(), to - from, area.height(), band);
  }
}
