/*
 * Forwards the IProgressControl calls to a progress bar held through a QPointer, which becomes
 * null when the bar is destroyed. From then on the setters do nothing and the getters return 0.
 */
#include "foundation/ui/ProgressBarControl.h"

#include "foundation/ui/VQProgress.h"

// The tag is kept apart from the bar, so it stays readable after the bar is gone.
TProgressBarControl::TProgressBarControl(TVQProgressBar* bar, int tag) : bar_(bar), tag_(tag) {}

int TProgressBarControl::Min() const {
  const TVQProgressBar* bar = bar_.data();
  return bar != nullptr ? bar->Min() : 0;
}

void TProgressBarControl::SetMin(int value) {
  if (TVQProgressBar* bar = bar_.data()) bar->SetMin(value);
}

int TProgressBarControl::Max() const {
  const TVQProgressBar* bar = bar_.data();
  return bar != nullptr ? bar->Max() : 0;
}

void TProgressBarControl::SetMax(int value) {
  if (TVQProgressBar* bar = bar_.data()) bar->SetMax(value);
}

int TProgressBarControl::Position() const {
  const TVQProgressBar* bar = bar_.data();
  return bar != nullptr ? bar->Position() : 0;
}

void TProgressBarControl::SetPosition(int value) {
  if (TVQProgressBar* bar = bar_.data()) bar->SetPosition(value);
}

void TProgressBarControl::SetVisible(bool visible) {
  if (TVQProgressBar* bar = bar_.data()) bar->setVisible(visible);
}

void TProgressBarControl::Repaint() {
  if (TVQProgressBar* bar = bar_.data()) bar->repaint();
}
