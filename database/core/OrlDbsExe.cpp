/*
 * Builds the program's database object over a new facade of its own.
 */
#include "database/core/OrlDbsExe.h"

#include "database/core/OrlDbsNat.h"

TOrlDbsExe::TOrlDbsExe() : TOrlDbs(std::make_unique<TOrlDbsNat>()) {}
