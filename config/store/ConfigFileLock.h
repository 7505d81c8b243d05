#pragma once
// The lock every process of the machine holds while it reads or writes a configuration file, so
// that none reads a file another is writing at that moment. One lock serves every configuration
// file of every process, as the design's global semaphore did; within the process it counts the
// nested holds of a thread.

#include "platform/MachineLock.h"

platform::MachineLock& ConfigFileLock();

// Holds the configuration lock for a scope. A lock that cannot be taken raises an Exception that
// names the lock file and the reason, as a file that cannot be opened does.
class ConfigLockScope {
 public:
  ConfigLockScope();
  ConfigLockScope(const ConfigLockScope&) = delete;
  ConfigLockScope& operator=(const ConfigLockScope&) = delete;

 private:
  platform::MachineLockHolder holder_;
};
