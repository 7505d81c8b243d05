#pragma once
// The progress bar as the layers below the user interface drive it.
//
// File routines copy with progress, but may not know the user interface's bar. They drive this
// interface instead, which the bar implements; tests implement it to see every step.

class IProgressControl {
 public:
  virtual ~IProgressControl() = default;

  virtual int Min() const = 0;
  virtual void SetMin(int value) = 0;
  virtual int Max() const = 0;
  virtual void SetMax(int value) = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int value) = 0;
  // The control's tag: routines that reset the bar when they end leave a bar with a non-zero tag
  // at its last position, so that a caller can show the progress of several steps on one bar.
  virtual int Tag() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Draws the bar now, not when the event loop next gets to it.
  virtual void Repaint() = 0;
};
