/*
 * Reads std::chrono::steady_clock in whole milliseconds and sleeps through QThread; a pause of
 * zero or less returns at once.
 */
#include "platform/MonotonicClock.h"

#include <QThread>

#include <chrono>

namespace platform {

qint64 SteadyClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::sleepMs(qint64 ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace platform
