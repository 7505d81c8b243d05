#include "foundation/ui/VQProgress.h"

#include "foundation/base/Graphics.h"
#include "foundation/ui/_4Theming.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {


}  // namespace

// --- TVQProgressBar ---

TVQProgressBar::TVQProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  // The caption is drawn by paintEvent, in the colour that stays readable on the filled part.
  setTextVisible(false);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  UpdateCaption();
}

void TVQProgressBar::keepPosition(int position) {
  // The bar resets itself when its value falls out of a new range: the position is kept, clamped.
  // Only a position that moves with the range changes the caption.
  setValue(std::clamp(position, minimum(), maximum()));
  if (Position() != position) UpdateCaption();
}

void TVQProgressBar::SetMin(int value) {
  const int position = Position();
  setMinimum(value);
  keepPosition(position);
}

void TVQProgressBar::SetMax(int value) {
  const int position = Position();
  setMaximum(value);
  keepPosition(position);
}

void TVQProgressBar::SetPosition(int value) {
  setValue(std::clamp(value, minimum(), maximum()));
  UpdateCaption();
  repaint();
}

void TVQProgressBar::SetShowCaption(bool value) {
  showCaption_ = value;
  UpdateCaption();
  update();
}

void TVQProgressBar::SetUseXPThemes(bool value) {
  useXPThemes_ = value;
  update();
}

int TVQProgressBar::Percent() const {
  const double range = double(maximum()) - double(minimum());
  if (range <= 0) return 0;
  // nearbyint rounds halves to even, as the percentage always has (45.5 gives 46, 44.5 gives 44).
  const double percent = std::nearbyint((double(Position()) - minimum()) / range * 100.0);
  return int(std::min(100.0, percent));
}

void TVQProgressBar::UpdateCaption() {
  captionPercent_ = Percent();
  caption_ = showCaption_ ? QStringLiteral("%1 %").arg(captionPercent_) : QString();
}

QColor TVQProgressBar::CaptionColor() const {
  return ColorFromBgr(ColorToRGB(captionPercent_ <= 45 ? clBtnText : clHighlightText));
}

void TVQProgressBar::paintEvent(QPaintEvent* event) {
  QProgressBar::paintEvent(event);
  const QString caption = text();
  if (caption.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(CaptionColor());
  painter.drawText(rect(), Qt::AlignCenter, caption);
}

// --- TVQBiAutoProgress ---

TVQBiAutoProgress::TVQBiAutoProgress(QWidget* parent)
    : QWidget(parent), progressColor_(ColorFromBgr(ColorToRGB(clHighlight))) {
  timer_.setInterval(25);
  connect(&timer_, &QTimer::timeout, this, &TVQBiAutoProgress::Advance);
}

void TVQBiAutoProgress::SetPercentFill(int value) {
  percentFill_ = std::clamp(value, 1, 99);
  update();
}

void TVQBiAutoProgress::SetSteps(int value) {
  steps_ = std::max(1, value);
  step_ %= steps_;
  update();
}

void TVQBiAutoProgress::SetEnableAnimation(bool value) {
  if (value == timer_.isActive()) return;
  if (value)
    timer_.start();
  else
    timer_.stop();
  update();
}

void TVQBiAutoProgress::SetProgressColor(const QColor& value) {
  progressColor_ = value;
  update();
}

void TVQBiAutoProgress::SetBorderStyle(bool value) {
  border_ = value;
  update();
}

QRect TVQBiAutoProgress::BlockRect() const {
  const QRect inner = border_ ? rect().adjusted(1, 1, -1, -1) : rect();
  const int block = std::max(1, inner.width() * percentFill_ / 100);
  // The block enters at the left edge and leaves at the right one, then starts again.
  const int travel = inner.width() + block;
  const int left = inner.left() - block + travel * step_ / steps_;
  return QRect(left, inner.top(), block, inner.height()).intersected(inner);
}

void TVQBiAutoProgress::Advance() {
  step_ = (step_ + 1) % steps_;
  update();
}

void TVQBiAutoProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (border_) {
    painter.setPen(ColorFromBgr(ColorToRGB(clBtnShadow)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (timer_.isActive()) painter.fillRect(BlockRect(), progressColor_);
}
