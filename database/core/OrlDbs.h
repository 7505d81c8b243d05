#pragma once
// The catalogue's database object between TOrlDbsBase and the program's TOrlDbsExe; it adds
// nothing and cannot be made itself.

#include "database/core/OrlDbsBase.h"

class TOrlDbs : public TOrlDbsBase {
 protected:
  using TOrlDbsBase::TOrlDbsBase;
};
