/*
 * Resets only BoolSetting and Types; the other settings keep their values.
 */
#include "database/core/OrlFilter.h"

void TOrlFilter::Clear() {
  BoolSetting = false;
  Types.Clear();
}
