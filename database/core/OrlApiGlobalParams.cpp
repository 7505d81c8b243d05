#include "database/core/OrlApiGlobalParams.h"

TMapStrToStrings& OrlApiGlobalParams() {
  // Shared by every host of the interface in the process, for as long as the process runs.
  static TMapStrToStrings params(true, false);
  return params;
}
