// The SQL Server driver's settings: every key read, the defaults of missing keys, and what is
// written read back.

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

class MSSQLSettingsTest : public ConfigObjectTest {
 protected:
  // The path of the settings under the configuration root, one backslash between levels, matching
  // the DATABASE and ADOMSSQL nesting that the first test opens.
  const QString key_ = QStringLiteral("DATABASE\\ADOMSSQL");
};

// Compares all seven fields one at a time, so a failure names the field that differs instead of
// reporting one unequal object.
void ExpectSame(const TMSSQLSettings& read, const TMSSQLSettings& expected) {
  EXPECT_EQ(read.DataSource, expected.DataSource);
  EXPECT_EQ(read.InitialCatalog, expected.InitialCatalog);
  EXPECT_EQ(read.NetworkLibrary, expected.NetworkLibrary);
  EXPECT_EQ(read.UseNTSecurity, expected.UseNTSecurity);
  EXPECT_EQ(read.UseSnapShotIsolation, expected.UseSnapShotIsolation);
  EXPECT_EQ(read.UseNativeClient, expected.UseNativeClient);
  EXPECT_EQ(read.UseNVarcharMax, expected.UseNVarcharMax);
}

TEST_F(MSSQLSettingsTest, EveryKeyIsReadAndAMissingOneIsItsDefault) {
  // Each stored value carries a type letter, s for a string and b for a boolean, so sdbmssocn is
  // expected to read back as dbmssocn.
  open("<DATABASE><ADOMSSQL><DataSource>sDBSRV\\INST</DataSource><InitialCatalog>scatalogue</InitialCatalog>"
       "<NetworkLibrary>sdbmssocn</NetworkLibrary><UseNTSecurity>bTrue</UseNTSecurity>"
       "<UseSnapShotIsolation>bFalse</UseSnapShotIsolation><UseNativeClient>bTrue</UseNativeClient>"
       "<UseNVarcharMax>bTrue</UseNVarcharMax></ADOMSSQL></DATABASE>");
  TMSSQLSettings expected;
  expected.DataSource = QStringLiteral("DBSRV\\INST");
  expected.InitialCatalog = QStringLiteral("catalogue");
  expected.NetworkLibrary = QStringLiteral("dbmssocn");
  expected.UseNTSecurity = true;
  expected.UseSnapShotIsolation = false;
  expected.UseNativeClient = true;
  expected.UseNVarcharMax = true;
  ExpectSame(TMSSQLSettings::Read(config_, key_), expected);

  // No settings exist under this key, so every field takes its default: the first entry of
  // SqlServerNetworkLibraries, snapshot isolation on, and otherwise the same as a
  // default-constructed TMSSQLSettings.
  const TMSSQLSettings missing = TMSSQLSettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(missing.NetworkLibrary, QString::fromUtf16(SqlServerNetworkLibraries[0].id));
  EXPECT_TRUE(missing.UseSnapShotIsolation);
  ExpectSame(missing, TMSSQLSettings{});
}

TEST_F(MSSQLSettingsTest, WhatIsWrittenReadsBack) {
  // An empty DATABASE section means anything read back can only come from Write;
  // UseSnapShotIsolation false differs from its default, so a Write that skipped it would show.
  open("<DATABASE></DATABASE>");
  TMSSQLSettings written;
  written.DataSource = QStringLiteral("db2,1433");
  written.InitialCatalog = QStringLiteral("parts");
  written.NetworkLibrary = QStringLiteral("dbnmpntw");
  written.UseNTSecurity = true;
  written.UseSnapShotIsolation = false;
  written.UseNativeClient = true;
  written.UseNVarcharMax = true;
  written.Write(config_, key_);
  ExpectSame(TMSSQLSettings::Read(config_, key_), written);
}

}  // namespace
}  // namespace testsupport
