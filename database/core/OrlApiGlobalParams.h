#pragma once
// Parameters that hosts of the catalogue's programming interface share within one process, as
// named lists of texts.

#include "foundation/base/_4Arrays.h"

// The process-wide map; it owns its lists. Used on the user-interface thread only.
TMapStrToStrings& OrlApiGlobalParams();
