#pragma once
// Measuring texts as the painting code of the controls needs it: one line, and a caption of
// several lines. The canvas is what measures: the metrics of the font the text is drawn in.

#include <QFontMetrics>
#include <QSize>
#include <QString>

// The width and height of the text.
void TextExtentW(const QFontMetrics& canvas, const QString& text, QSize& size);
// The text cut at each CR (the character after a CR is its LF and is skipped): the width of the
// widest line and the sum of the lines' heights. An empty text has no line and gives 0 by 0.
void MultiLineTextExtent(const QFontMetrics& canvas, const QString& text, QSize& size);
