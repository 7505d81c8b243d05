/*
 * Paints rich text from a QTextDocument it owns, and lays that document out at the widget's width
 * before each paint, hit test or height query. SetHtml keeps the source and gives the document a
 * copy whose runs of non-breaking spaces may break at their end; a font change rebuilds the
 * document from the source. A link is activated only when it is pressed and released on the same
 * link.
 */
#include "foundation/ui/HtmlLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <cmath>

QString BreakableNonBreakingSpaces(const QString& html) {
  // The group is greedy, so it takes all but the last entity of a run: "a&nbsp;&nbsp;&nbsp;b"
  // becomes "a&nbsp;&nbsp; b", still three blanks, but a line may now break after the last one.
  static const QRegularExpression run(QStringLiteral("((?:&#160;|&nbsp;)*)(?:&#160;|&nbsp;)"));
  QString result = html;
  return result.replace(run, QStringLiteral("\\1 "));
}

HtmlLabel::HtmlLabel(QWidget* parent) : QWidget(parent) {
  document_.setDocumentMargin(0);
  document_.setDefaultFont(font());
  SetWordWrap(true);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HtmlLabel::SetHtml(const QString& html) {
  html_ = html;
  document_.setHtml(BreakableNonBreakingSpaces(html));
  updateGeometry();
  update();
}

QString HtmlLabel::PlainText() const { return document_.toPlainText(); }

void HtmlLabel::SetWordWrap(bool wrap) {
  wrap_ = wrap;
  QTextOption option = document_.defaultTextOption();
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  document_.setDefaultTextOption(option);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(wrap);
  setSizePolicy(policy);
  updateGeometry();
}

void HtmlLabel::layoutFor(int width) const {
  // A text width of -1 lays the document out unwrapped; std::max keeps a zero or negative widget
  // width from meaning that. The width is set only when it changes, which avoids needless
  // relayouts.
  const qreal textWidth = wrap_ ? qreal(std::max(1, width)) : -1;
  if (document_.textWidth() != textWidth) document_.setTextWidth(textWidth);
}

int HtmlLabel::NaturalWidth() const {
  const qreal before = document_.textWidth();
  // The previous width is restored, so the wrapped layout that painting and hit tests use stays in
  // place.
  document_.setTextWidth(-1);
  const int natural = int(std::ceil(document_.idealWidth()));
  document_.setTextWidth(before);
  return natural;
}

int HtmlLabel::heightForWidth(int width) const {
  layoutFor(width);
  return int(std::ceil(document_.size().height()));
}

QSize HtmlLabel::sizeHint() const {
  const int natural = NaturalWidth();
  return {natural, heightForWidth(natural)};
}

QSize HtmlLabel::minimumSizeHint() const {
  if (!wrap_) return sizeHint();
  // Wrapped text may shrink to 60 pixels, or to its natural width when that is narrower; the
  // height is what the text needs at that width.
  const int narrow = std::min(NaturalWidth(), 60);
  return {narrow, heightForWidth(narrow)};
}

QString HtmlLabel::LinkAt(const QPoint& point) const {
  layoutFor(width());
  return document_.documentLayout()->anchorAt(point);
}

void HtmlLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    document_.setDefaultFont(font());
    document_.setHtml(BreakableNonBreakingSpaces(html_));
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void HtmlLabel::paintEvent(QPaintEvent*) {
  layoutFor(width());
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  // The plain text takes the colour of the widget's foreground role rather than the palette's Text
  // colour.
  context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  document_.documentLayout()->draw(&painter, context);
}

void HtmlLabel::mouseMoveEvent(QMouseEvent* event) {
  if (LinkAt(event->position().toPoint()).isEmpty())
    unsetCursor();
  else
    setCursor(Qt::PointingHandCursor);
  QWidget::mouseMoveEvent(event);
}

void HtmlLabel::mousePressEvent(QMouseEvent* event) {
  pressedLink_ = event->button() == Qt::LeftButton ? LinkAt(event->position().toPoint()) : QString();
  QWidget::mousePressEvent(event);
}

void HtmlLabel::mouseReleaseEvent(QMouseEvent* event) {
  const QString link = event->button() == Qt::LeftButton ? LinkAt(event->position().toPoint()) : QString();
  // Pressing on one link and releasing on another, or off any link, activates nothing.
  const bool clicked = !link.isEmpty() && link == pressedLink_;
  pressedLink_.clear();
  if (clicked) emit linkActivated(link);
  QWidget::mouseReleaseEvent(event);
}
