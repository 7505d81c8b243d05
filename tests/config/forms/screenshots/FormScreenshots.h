#pragma once
// The configured forms' scenes of the screenshot program.

#include "tests/foundation/ui/screenshots/DialogScreenshots.h"

namespace screenshots {

QList<Scene> ConfiguredFormScenes();

}  // namespace screenshots
