#include "platform/MonotonicClock.h"

#include <QThread>

#include <atomic>
#include <chrono>

namespace platform {

namespace {

class SteadyClock final : public MonotonicClock {
 public:
  qint64 nowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepMs(qint64 ms) override {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
  }
};

SteadyClock& steadyClock() {
  static SteadyClock clock;
  return clock;
}

std::atomic<MonotonicClock*> installed{nullptr};

}  // namespace

MonotonicClock& monotonicClock() {
  MonotonicClock* clock = installed.load();
  return clock ? *clock : steadyClock();
}

MonotonicClock* setMonotonicClock(MonotonicClock* clock) { return installed.exchange(clock); }

}  // namespace platform
