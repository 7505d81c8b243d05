#include "config/store/ConfigFileLock.h"

#include "foundation/base/SysUtils.h"
#include "platform/LastError.h"

platform::MachineLock& ConfigFileLock() {
  // The lock is one per machine, so the object that counts this process's holds is one too.
  static platform::MachineLock lock(QStringLiteral("config-56DBBD4B-709A-4650-A606-389E09055605"));
  return lock;
}

ConfigLockScope::ConfigLockScope() : holder_(ConfigFileLock()) {
  if (!holder_.held())
    throw Exception(QStringLiteral("The configuration lock %1 cannot be taken: %2")
                        .arg(ConfigFileLock().filePath(), platform::lastError().description()));
}
