#pragma once
// The start-up steps the program runs before it opens a database with the H2 driver, for the
// test programs that open one; once per process, since a process starts one Java VM.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

namespace testsupport {

inline void StartH2Driver() { StartH2DriverStack(); }

}  // namespace testsupport
