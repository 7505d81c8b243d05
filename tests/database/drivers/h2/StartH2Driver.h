#pragma once
// The start-up steps the program runs before it opens a database with the H2 driver, for the
// test programs that open one; once per process, since a process starts one Java VM.

#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"

namespace testsupport {

inline void StartH2Driver() {
  static bool started = false;
  if (started) return;
  started = true;
  InitializeVQJavaHelper();
  InitializeVQH2DatabaseHelper();
  InitializeVQJNI_JDBC();
  InitializeOrlDbsDataH2LockObject();
  InitializeOrlDbsDataH2viaJNI();
}

}  // namespace testsupport
