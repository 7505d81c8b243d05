#pragma once
// Installs a manual clock as the process's monotonic clock while the object lives, so that waits,
// ages and time-outs pass in no time and a test moves the time on itself.

#include "platform/MonotonicClock.h"

namespace testsupport {

class ManualClockScope {
 public:
  ManualClockScope() : previous_(platform::setMonotonicClock(&clock_)) {}
  ~ManualClockScope() { platform::setMonotonicClock(previous_); }
  ManualClockScope(const ManualClockScope&) = delete;
  ManualClockScope& operator=(const ManualClockScope&) = delete;

  platform::ManualClock& clock() { return clock_; }

 private:
  platform::ManualClock clock_;
  platform::MonotonicClock* previous_;
};

}  // namespace testsupport
