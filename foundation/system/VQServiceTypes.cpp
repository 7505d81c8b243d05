#include "foundation/system/VQServiceTypes.h"

#include <atomic>

namespace {

// One process runs either as a service or for a user; the flag is asked from every layer.
std::atomic<bool> serviceModeFlag{false};

}  // namespace

bool IsServiceMode() { return serviceModeFlag.load(); }

void SetServiceMode(bool serviceMode) { serviceModeFlag.store(serviceMode); }

HKEY PersonalDirRootKey() { return IsServiceMode() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
