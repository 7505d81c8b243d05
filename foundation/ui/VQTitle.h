#pragma once
// The band across the top of dialogs and wizard pages: a bold title, optionally a smaller
// sub-title under it, and a picture at its right end, on a shaded, flat or plain background.

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

enum TTitleStyle { tsShade, tsCool, tsFlat };
// Where the band stands in its form; the shade and the etched line follow it.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TVQTitle : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString SubCaption READ SubCaption WRITE SetSubCaption)

 public:
  explicit TVQTitle(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  QString SubCaption() const { return subCaption_; }
  void SetSubCaption(const QString& subCaption);
  QColor FromColor() const { return fromColor_; }
  void SetFromColor(const QColor& color);
  QColor ToColor() const { return toColor_; }
  void SetToColor(const QColor& color);
  // True: the shade runs from left to right, else from top to bottom.
  bool Direction() const { return direction_; }
  void SetDirection(bool direction);
  TTitleStyle TitleStyle() const { return titleStyle_; }
  void SetTitleStyle(TTitleStyle style);
  const QPixmap& Glyph() const { return glyph_; }
  void SetGlyph(const QPixmap& glyph);
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // The value scaled from 96 pixels per inch to the screen's.
  static int Scale(int value);
  // The screen's colour depth in bits per pixel: the application context's screen when it has
  // one (a test's), else the primary screen's.
  static int ColorDepth();

  // The plain bar and label of the cool style; nullptr in the other styles.
  QWidget* CoolBar() const { return coolBar_; }
  QLabel* CoolLabel() const { return coolLabel_; }

  QSize sizeHint() const override { return {300, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paintShade(QPainter& painter);
  void paintFlat(QPainter& painter);
  void paintEtchedLine(QPainter& painter);
  void paintText(QPainter& painter);
  void placeCoolLabel();

  QString caption_;
  QString subCaption_;
  QColor fromColor_;
  QColor toColor_;
  bool direction_ = true;
  TTitleStyle titleStyle_ = tsShade;
  QPixmap glyph_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  int borderWidth_ = 0;
  QColor color_;
  TAlign align_ = alNone;
  QPointer<QWidget> coolBar_;
  QPointer<QLabel> coolLabel_;
};
