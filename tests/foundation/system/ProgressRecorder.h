/*
 * Implements IProgressControl for tests. It keeps the last min, max and position it was given, and
 * appends every max, position and visibility change to public lists that a test inspects
 * afterwards; repaints are counted. Min, max and position read -1 until they are set, and the tag
 * stays fixed from construction.
 */
#pragma once
// A progress control for tests: records every value it is given.

#include "foundation/base/ProgressControl.h"

#include <QList>

namespace testsupport {

class ProgressRecorder : public IProgressControl {
 public:
  explicit ProgressRecorder(int tag = 0) : tag_(tag) {}

  int Min() const override { return min_; }
  void SetMin(int value) override { min_ = value; }
  int Max() const override { return max_; }
  void SetMax(int value) override {
    max_ = value;
    maxima.append(value);
  }
  int Position() const override { return position_; }
  void SetPosition(int value) override {
    position_ = value;
    positions.append(value);
  }
  int Tag() const override { return tag_; }
  void SetVisible(bool visible) override { visibility.append(visible); }
  void Repaint() override { ++repaints; }

  QList<int> maxima;
  QList<int> positions;
  QList<bool> visibility;
  int repaints = 0;

 private:
  int min_ = -1;
  int max_ = -1;
  int position_ = -1;
  int tag_;
};

}  // namespace testsupport
