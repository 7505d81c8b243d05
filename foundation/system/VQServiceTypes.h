#pragma once
// Whether the process runs as a service, with no user to ask.
//
// A service reads the personal data folder from the machine's registry instead of the user's,
// and the configuration file object raises instead of waiting for a user when its file is held.

#include "foundation/base/UnicodeHelperRegistry.h"

// False at start. The system itself never sets it; a host that runs the framework as a service
// (and the tests of what depends on it) does.
bool IsServiceMode();
void SetServiceMode(bool serviceMode);

// The root key of the personal data folder: HKEY_LOCAL_MACHINE in service mode, else
// HKEY_CURRENT_USER.
HKEY PersonalDirRootKey();
