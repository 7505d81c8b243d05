#pragma once
// Configurations for the tests over the in-memory driver: its type as the configured database
// type, its settings and the rest of the DATABASE section.

#include "database/drivers/memory/OrlDbsDataMemory.h"

#include <QByteArray>

namespace testsupport {

inline QByteArray MemoryDatabaseConfig(const QByteArray& settings, const QByteArray& database = {}) {
  return "<DATABASE><TYP>sMemoryDatabase</TYP><MemoryDatabase>" + settings + "</MemoryDatabase>" + database +
         "</DATABASE>";
}

}  // namespace testsupport
