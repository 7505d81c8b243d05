/*
 * Constructs the program's configuration object, giving its base a newly made native store.
 */
#include "config/store/OrlConfigExe.h"

#include <memory>

TOrlConfigExe::TOrlConfigExe() : TOrlConfig(std::make_unique<TOrlConfigNat>()) { SetVeldraMode(false); }
