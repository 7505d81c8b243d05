/*
 * Measures text with font metrics: one line by its horizontal advance and the font height, several
 * lines one line at a time.
 */
#include "foundation/ui/_4Drawing.h"

#include <algorithm>

void TextExtentW(const QFontMetrics& canvas, const QString& text, QSize& size) {
  size = QSize(canvas.horizontalAdvance(text), canvas.height());
}

void MultiLineTextExtent(const QFontMetrics& canvas, const QString& text, QSize& size) {
  size = QSize(0, 0);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\r'), start);
    if (end < 0) end = text.size();
    QSize line;
    TextExtentW(canvas, text.mid(start, end - start), line);
    size.setWidth(std::max(size.width(), line.width()));
    size.setHeight(size.height() + line.height());
    // Skips the CR and its LF, so "ab\r\n" stops after one line and counts no empty line.
    start = end + 2;
  }
}
