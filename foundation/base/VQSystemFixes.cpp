#include "foundation/base/VQSystemFixes.h"

void WideStrAssign(QString& target, const QString& source) {
  if (&target == &source || target.isSharedWith(source)) return;
  if (source.isEmpty()) {
    target = QString();  // drops the reference, so the buffer goes when nothing else shares it
    return;
  }
  // QString shares the source's buffer instead of copying; the target's old buffer is released.
  target = source;
}
