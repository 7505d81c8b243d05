#pragma once
// A TVQProgressBar as the progress control the file routines drive (copying with progress,
// joining part files, tree copies).

#include "foundation/base/ProgressControl.h"

#include <QPointer>

class TVQProgressBar;

class TProgressBarControl final : public IProgressControl {
 public:
  // The tag says whether the bar keeps its last position when a copy ends (non-zero) or goes back
  // to 0. The bar is not owned; once it is destroyed, the control does nothing.
  explicit TProgressBarControl(TVQProgressBar* bar, int tag = 0);

  int Min() const override;
  void SetMin(int value) override;
  int Max() const override;
  void SetMax(int value) override;
  int Position() const override;
  void SetPosition(int value) override;
  int Tag() const override { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  void SetVisible(bool visible) override;
  void Repaint() override;

 private:
  QPointer<TVQProgressBar> bar_;
  int tag_;
};
