#pragma once
// The database layer's scenes of the screenshot program.

#include "tests/foundation/ui/screenshots/DialogScreenshots.h"

namespace screenshots {

QList<Scene> DatabaseScenes();

}  // namespace screenshots
