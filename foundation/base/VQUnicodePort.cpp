/*
 * Builds a character set, one bit per byte read unsigned.
 */
#include "foundation/base/VQUnicodePort.h"

TCharSet MakeCharSet(std::string_view members) {
  TCharSet set;
  for (const char c : members) set.set(static_cast<unsigned char>(c));
  return set;
}
