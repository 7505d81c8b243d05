// The settings every ADO driver has: both keys read, their defaults, and what is written read back.

#include "database/drivers/ado/OrlDbsDataADO.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Only the config that ConfigObjectTest opens is needed.
class AdoSettingsTest : public ConfigObjectTest {};

TEST_F(AdoSettingsTest, BothKeysAreReadWrittenAndDefaulted) {
  // The type-lettered texts i250 and spstUTF8String read back as 250 and pstUTF8String.
  open("<DATABASE><ADOMSSQL><MaxTransactionRows>i250</MaxTransactionRows><PersistStringType>spstUTF8String"
       "</PersistStringType></ADOMSSQL></DATABASE>");
  const TAdoSettings set = TAdoSettings::Read(config_, QStringLiteral("DATABASE\\ADOMSSQL"));
  EXPECT_EQ(set.MaxTransactionRows, 250);
  EXPECT_EQ(set.PersistStringType, pstUTF8String);

  // A section with neither key gives the defaults: 0 rows and pstWideString.
  const TAdoSettings missing = TAdoSettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(missing.MaxTransactionRows, 0);
  EXPECT_EQ(missing.PersistStringType, pstWideString);

  TAdoSettings written;
  written.MaxTransactionRows = 77;
  written.PersistStringType = pstString;
  // Written into the section that was empty before, then read back through Read to compare both
  // keys.
  written.Write(config_, QStringLiteral("DATABASE\\Other"));
  const TAdoSettings read = TAdoSettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(read.MaxTransactionRows, 77);
  EXPECT_EQ(read.PersistStringType, pstString);
}

}  // namespace
}  // namespace testsupport
