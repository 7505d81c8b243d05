#pragma once
// A manual clock as the application context's clock while the object lives, so that waits, ages
// and time-outs pass in no time and a test moves the time on itself.

#include "foundation/base/ApplicationContext.h"
#include "platform/MonotonicClock.h"

namespace testsupport {

class ManualClockScope {
 public:
  ManualClockScope() = default;
  ManualClockScope(const ManualClockScope&) = delete;
  ManualClockScope& operator=(const ManualClockScope&) = delete;

  platform::ManualClock& clock() { return clock_; }

 private:
  platform::ManualClock clock_;
  ContextOverride scope_{{.clock = &clock_}};
};

}  // namespace testsupport
