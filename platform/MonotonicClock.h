#pragma once
// The monotonic clock behind waits and time-outs.
//
// Code that waits for something it can only poll (a service reaching its state) asks this clock
// for the time and lets it pass the pause. The program runs on the SteadyClock; tests give the
// application context (foundation/base/ApplicationContext.h) a ManualClock, whose pauses only move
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

// The system's monotonic clock; its pauses put the calling thread to sleep.
class SteadyClock final : public MonotonicClock {
 public:
  qint64 nowMs() const override;
  void sleepMs(qint64 ms) override;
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

}  // namespace platform
