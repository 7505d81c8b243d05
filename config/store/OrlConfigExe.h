#pragma once
// The configuration object of the program: a TOrlConfig over its own native store, in the
// ordinary (not authoring) mode, with no file open until OpenFile.

#include "config/store/OrlConfig.h"

class TOrlConfigExe : public TOrlConfig {
 public:
  TOrlConfigExe();
};
