#include "installer/main/UnitInitialization.h"

#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"

#include <functional>
#include <utility>
#include <vector>

QStringList RunUnitInitialization() {
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"VQTypes", InitializeVQTypes},
      {"_4string", Initialize_4string},
      {"_4Files", Initialize_4Files},
      {"VQExceptions", InitializeVQExceptions},
      {"_4System", CheckSystemRequirements},
  };
  QStringList ran;
  for (const auto& [name, step] : steps) {
    step();
    ran << QString::fromLatin1(name);
  }
  return ran;
}
