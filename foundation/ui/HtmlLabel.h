#pragma once
// A label that shows a little HTML (bold, colours, line breaks, links), wraps its lines to the
// width it is given and reports link clicks: the labels of the task dialog and the input dialog.
//
// Lines break at spaces and, for words wider than the label (long paths), anywhere, so that no
// text is ever clipped. Non-breaking spaces, which the message texts use to keep runs of blanks,
// still let a line break after the last blank of a run.

#include <QString>
#include <QTextDocument>
#include <QWidget>

class HtmlLabel : public QWidget {
  Q_OBJECT
 public:
  explicit HtmlLabel(QWidget* parent = nullptr);

  void SetHtml(const QString& html);
  const QString& Html() const { return html_; }
  // The text as a user reads it, line breaks as "\n".
  QString PlainText() const;
  // Lines break only at the "<br>" of the text when false.
  void SetWordWrap(bool wrap);
  // The width of the widest line when no line is wrapped.
  int NaturalWidth() const;
  // The link target at the point; empty when there is none.
  QString LinkAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override;

 signals:
  void linkActivated(const QString& link);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutFor(int width) const;

  QString html_;
  bool wrap_ = true;
  QString pressedLink_;
  mutable QTextDocument document_;
};

// The HTML with the last non-breaking space of every run of them turned into a plain blank, so
// that a line may break there; the blanks shown stay as many.
QString BreakableNonBreakingSpaces(const QString& html);
