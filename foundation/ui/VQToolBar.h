#pragma once
// The system's tool bar: a vertical gradient behind buttons in one of three looks -- the themed
// look of the desktop, the marker look, in which a pressed button is shown by a coloured bar and a
// small triangle below it, and a small look.

#include "foundation/base/Graphics.h"
#include "foundation/ui/NamedPictures.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QToolBar>
#include <QToolButton>

enum TVQToolbarStyleType { tstWindows = 0, tstMarker = 1, tstSmall = 2 };
// Where a button's picture stands beside its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// A button proper, an empty gap, or a gap with a vertical line.
enum TElToolButtonType { ebtButton, ebtSeparator, ebtDivider };
enum TElBackgroundType { bgtColorFill, bgtHorzGradient, bgtVertGradient };

class TVQToolButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TVQToolButton(QWidget* parent = nullptr);

  TVQToolbarStyleType Style() const { return style_; }
  // Stores the style and repaints.
  void SetStyle(TVQToolbarStyleType style);
  TElToolButtonType ButtonType() const { return buttonType_; }
  void SetButtonType(TElToolButtonType type);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  bool UseXPThemes() const { return useXPThemes_; }
  void SetUseXPThemes(bool value);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor color);
  TColor ColorHighLightText() const { return colorHighLightText_; }
  void SetColorHighLightText(TColor color);
  // The button's own PNG picture, used when it shows no picture of the tool bar's image list.
  const QImage& PngGlyph() const { return pngGlyph_; }
  void SetPngGlyph(const QImage& glyph);
  // A picture of the tool bar's image list; -1 for none.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

  // Pressed, or held down as a checked button.
  bool IsDown() const { return isDown() || isChecked(); }
  // Down, or under the mouse.
  bool IsHot() const { return IsDown() || underMouse(); }
  // The picture the button shows: the image list's when it has an index and the tool bar a
  // list, else its PNG glyph; null when it has none.
  QImage Picture() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintMarker(QPainter& painter);
  void paintDivider(QPainter& painter);

  TVQToolbarStyleType style_ = tstMarker;
  TElToolButtonType buttonType_ = ebtButton;
  TButtonLayout layout_ = blGlyphTop;
  bool useXPThemes_ = true;
  TColor colorHighLight_ = clHighlight;
  TColor colorHighLightText_ = clHighlightText;
  QImage pngGlyph_;
  int imageIndex_ = -1;
};

class TVQToolBar : public QToolBar {
  Q_OBJECT
 public:
  explicit TVQToolBar(QWidget* parent = nullptr);

  // A new button at the end of the bar, in the bar's style and layout.
  TVQToolButton* AddButton(const QString& caption, const QImage& glyph = QImage());
  TVQToolButton* AddButtonOfType(TElToolButtonType type);
  // The bar's buttons in their order.
  QList<TVQToolButton*> Buttons() const;

  TVQToolbarStyleType ToolbarStyleType() const { return styleType_; }
  // Gives the style to every button, turns the themed look on for tstWindows and off for the
  // other styles, and lays the buttons out again.
  void SetToolbarStyleType(TVQToolbarStyleType style);
  TButtonLayout GlyphLayout() const { return glyphLayout_; }
  void SetGlyphLayout(TButtonLayout layout);
  bool UseXPThemes() const { return useXPThemes_; }
  // Turning the themed look off for the bar turns it on for every button: outside the marker
  // look the buttons draw themselves themed on the bar's gradient.
  void SetUseXPThemes(bool value);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor color) { colorHighLight_ = color; }
  TColor ColorHighLightText() const { return colorHighLightText_; }
  void SetColorHighLightText(TColor color) { colorHighLightText_ = color; }

  TElBackgroundType BackgroundType() const { return backgroundType_; }
  void SetBackgroundType(TElBackgroundType type);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor GradientStartColor() const { return gradientStartColor_; }
  void SetGradientStartColor(TColor color);
  TColor GradientEndColor() const { return gradientEndColor_; }
  void SetGradientEndColor(TColor color);
  int GradientSteps() const { return gradientSteps_; }
  void SetGradientSteps(int steps);
  // With AutoSize the bar takes the height of its tallest button when it lays them out.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  // The gap between two buttons, and above and below them.
  int BtnOffsHorz() const { return btnOffsHorz_; }
  int BtnOffsVert() const { return btnOffsVert_; }
  void SetButtonOffsets(int horizontal, int vertical);

  // The images that buttons with an image index show; not owned, nullptr for none.
  const TPngImageList* Images() const { return images_; }
  void SetImages(const TPngImageList* images);

  // Lays the buttons out again and, with AutoSize, fits the height to them.
  void Relayout();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TVQToolButton* addButton(TElToolButtonType type, const QString& caption, const QImage& glyph);

  TVQToolbarStyleType styleType_ = tstMarker;
  TButtonLayout glyphLayout_ = blGlyphTop;
  bool useXPThemes_ = false;
  TColor colorHighLight_ = clHighlight;
  TColor colorHighLightText_ = clHighlightText;
  TElBackgroundType backgroundType_ = bgtVertGradient;
  TColor color_ = clBtnFace;
  TColor gradientStartColor_ = clWindow;
  TColor gradientEndColor_ = clBtnFace;
  int gradientSteps_ = 32;
  bool autoSize_ = true;
  int btnOffsHorz_ = 2;
  int btnOffsVert_ = 1;
  const TPngImageList* images_ = nullptr;
};
