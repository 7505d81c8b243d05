/*
 * Raises the list index error that OwnedList's range checks need.
 */
#include "config/model/OwnedList.h"

void RaiseListIndexError(qsizetype index) {
  throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}
