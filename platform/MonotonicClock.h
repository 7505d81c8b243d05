#pragma once
// The monotonic clock behind waits and time-outs.
//
// Code that waits for something it can only poll (a service reaching its state) asks this clock
// for the time and lets it pass the pause. Tests install a ManualClock, whose pauses only move
// its time on, so a wait of minutes runs in no time.

#include <QtGlobal>

namespace platform {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Milliseconds since an arbitrary fixed point; never goes back.
  virtual qint64 nowMs() const = 0;
  // Lets `ms` milliseconds pass (nothing for 0 or less).
  virtual void sleepMs(qint64 ms) = 0;
};

// A clock whose time moves only when it is told to or asked to sleep.
class ManualClock final : public MonotonicClock {
 public:
  qint64 nowMs() const override { return now_; }
  void sleepMs(qint64 ms) override { advance(ms); }
  void advance(qint64 ms) {
    if (ms > 0) now_ += ms;
  }
  // The sum of every pause asked for.
  qint64 slept() const { return now_; }

 private:
  qint64 now_ = 0;
};

// The clock in force: the real monotonic clock unless a test installed another. One clock
// serves the process, so that code deep down needs no clock passed through every layer.
MonotonicClock& monotonicClock();
// Installs a clock (nullptr restores the real one); returns the one it replaces.
MonotonicClock* setMonotonicClock(MonotonicClock* clock);

}  // namespace platform
