#pragma once
// The database object of the program: a TOrlDbs over its own facade. Bind it to a configuration
// (SetConfig) and open it (SetActive); the configured database type chooses the driver.

#include "database/core/OrlDbs.h"

class TOrlDbsExe final : public TOrlDbs {
 public:
  TOrlDbsExe();
};
