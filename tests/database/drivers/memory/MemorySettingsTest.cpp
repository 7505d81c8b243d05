// The in-memory driver's settings: every key read, the defaults of missing keys, and what is
// written read back.

#include "database/drivers/memory/OrlDbsDataMemory.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class MemorySettingsTest : public ConfigObjectTest {
 protected:
  // Both tests read and write this section; Read and Write take the key as given, so any section
  // works.
  const QString key_ = QStringLiteral("DATABASE\\MemoryDatabase");
};

// Compares each field on its own line, so a field that Read or Write skips fails under its own
// name.
void ExpectSame(const TMemorySettings& read, const TMemorySettings& expected) {
  EXPECT_EQ(read.Database, expected.Database);
  EXPECT_EQ(read.PersistStringType, expected.PersistStringType);
  EXPECT_EQ(read.MaxTransactionRows, expected.MaxTransactionRows);
  EXPECT_EQ(read.Capabilities, expected.Capabilities);
  EXPECT_EQ(read.MaxBlobSize, expected.MaxBlobSize);
}

// Every key holds a value different from its default, so a key that Read ignored would not match.
TEST_F(MemorySettingsTest, EveryKeyIsReadAndAMissingOneIsItsDefault) {
  open("<DATABASE><MemoryDatabase><Database>sparts</Database><PersistStringType>spstString</PersistStringType>"
       "<MaxTransactionRows>i5</MaxTransactionRows><Capabilities>i1</Capabilities><MaxBlobSize>i4096</MaxBlobSize>"
       "</MemoryDatabase></DATABASE>");
  TMemorySettings expected;
  expected.Database = QStringLiteral("parts");
  expected.PersistStringType = pstString;
  expected.MaxTransactionRows = 5;
  expected.Capabilities = 1;
  expected.MaxBlobSize = 4096;
  ExpectSame(TMemorySettings::Read(config_, key_), expected);

  // A section that does not exist yields the defaults, Database "Default" and Capabilities 3 among
  // them, equal to a default-constructed TMemorySettings.
  const TMemorySettings missing = TMemorySettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(missing.Database, QStringLiteral("Default"));
  EXPECT_EQ(missing.Capabilities, 3);
  ExpectSame(missing, TMemorySettings{});
}

TEST_F(MemorySettingsTest, WhatIsWrittenReadsBack) {
  open("<DATABASE></DATABASE>");
  TMemorySettings written;
  written.Database = QStringLiteral("other");
  written.PersistStringType = pstUTF8String;
  written.MaxTransactionRows = 3;
  written.Capabilities = 0;
  written.MaxBlobSize = 10;
  // Writes every field and reads them back from the same section; each value must come back
  // unchanged.
  written.Write(config_, key_);
  ExpectSame(TMemorySettings::Read(config_, key_), written);
}

}  // namespace
}  // namespace testsupport
