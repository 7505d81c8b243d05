#pragma once
// The two progress controls: a bar with its percentage in the middle, and an endless "busy" bar
// whose block runs from left to right while an operation of unknown length goes on.

#include <QColor>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

class TVQProgressBar : public QProgressBar {
  Q_OBJECT
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Step READ Step WRITE SetStep)
  Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
  Q_PROPERTY(bool Smooth READ Smooth WRITE SetSmooth)
  Q_PROPERTY(bool UseXPThemes READ UseXPThemes WRITE SetUseXPThemes)

 public:
  explicit TVQProgressBar(QWidget* parent = nullptr);

  int Min() const { return minimum(); }
  void SetMin(int value);
  int Max() const { return maximum(); }
  void SetMax(int value);
  int Position() const { return value(); }
  // Clamps the value into Min..Max and repaints at once, so that progress shows in loops that
  // rarely let the window paint.
  void SetPosition(int value);
  int Step() const { return step_; }
  void SetStep(int value) { step_ = value; }
  void StepIt() { SetPosition(Position() + step_); }
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value) { smooth_ = value; }
  bool UseXPThemes() const { return useXPThemes_; }
  void SetUseXPThemes(bool value);

  // The share done in percent: 0 for an empty range, else rounded to the nearest integer with
  // halves to even, at most 100.
  int Percent() const;
  // The caption follows the position: a new range that leaves the position where it was leaves
  // the caption too, until the next position arrives.
  void UpdateCaption();
  // "<percent> %" as of the last caption update; empty without ShowCaption.
  QString text() const override { return caption_; }
  // The caption's colour: the button text up to 45 %, the highlight text from 46 %, where the
  // filled part reaches the middle of the caption.
  QColor CaptionColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // After a new range: the position as it was, clamped into the range.
  void keepPosition(int position);

  QString caption_;
  int captionPercent_ = 0;
  int step_ = 10;
  bool showCaption_ = true;
  bool smooth_ = false;
  bool useXPThemes_ = true;
};

// The endless bar: a block of PercentFill percent of the width runs from left to right, one of
// Steps steps every StepTime milliseconds, while EnableAnimation is on.
class TVQBiAutoProgress : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int PercentFill READ PercentFill WRITE SetPercentFill)
  Q_PROPERTY(int Steps READ Steps WRITE SetSteps)
  Q_PROPERTY(int StepTime READ StepTime WRITE SetStepTime)
  Q_PROPERTY(bool EnableAnimation READ EnableAnimation WRITE SetEnableAnimation)
  Q_PROPERTY(QColor ProgressColor READ ProgressColor WRITE SetProgressColor)
  Q_PROPERTY(bool UseXPThemes READ UseXPThemes WRITE SetUseXPThemes)
  Q_PROPERTY(bool BorderStyle READ BorderStyle WRITE SetBorderStyle)

 public:
  explicit TVQBiAutoProgress(QWidget* parent = nullptr);

  int PercentFill() const { return percentFill_; }
  // Kept within 1 to 99.
  void SetPercentFill(int value);
  int Steps() const { return steps_; }
  void SetSteps(int value);
  int StepTime() const { return timer_.interval(); }
  void SetStepTime(int value) { timer_.setInterval(value); }
  bool EnableAnimation() const { return timer_.isActive(); }
  void SetEnableAnimation(bool value);
  QColor ProgressColor() const { return progressColor_; }
  void SetProgressColor(const QColor& value);
  bool UseXPThemes() const { return useXPThemes_; }
  void SetUseXPThemes(bool value) { useXPThemes_ = value; }
  // True: a single-line border around the bar.
  bool BorderStyle() const { return border_; }
  void SetBorderStyle(bool value);

  // Where the block stands now: its left edge and width in pixels.
  QRect BlockRect() const;
  // One animation step.
  void Advance();

  QSize sizeHint() const override { return {150, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int percentFill_ = 20;
  int steps_ = 40;
  int step_ = 0;
  QColor progressColor_;
  bool useXPThemes_ = true;
  bool border_ = true;
};
