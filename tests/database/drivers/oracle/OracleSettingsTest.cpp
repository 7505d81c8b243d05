// The Oracle driver's settings: every key read, the defaults of missing keys, and what is written
// read back.

#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Fixture whose key_ addresses the Oracle driver's settings inside the configuration each test
// opens.
class OracleSettingsTest : public ConfigObjectTest {
 protected:
  // The backslash separates the levels of the opened XML, so this key names the OracleNative
  // element inside DATABASE.
  const QString key_ = QStringLiteral("DATABASE\\OracleNative");
};

// Compares all six settings field by field, so a field that Read or Write drops fails on its own
// line.
void ExpectSame(const TOracleSettings& read, const TOracleSettings& expected) {
  EXPECT_EQ(read.Alias, expected.Alias);
  EXPECT_EQ(read.MaxTransactionRows, expected.MaxTransactionRows);
  EXPECT_EQ(read.TableSpace, expected.TableSpace);
  EXPECT_EQ(read.SpecialUpdateMode, expected.SpecialUpdateMode);
  EXPECT_EQ(read.UseCLob, expected.UseCLob);
  EXPECT_EQ(read.SessionInitStatements, expected.SessionInitStatements);
}

TEST_F(OracleSettingsTest, EveryKeyIsReadAndAMissingOneIsItsDefault) {
  // Each value starts with a letter of its kind, as the expectations below show: "sorcl" reads as
  // "orcl", "i40" as 40, "bTrue" as true, and "ls...|s..." as a list of two statements.
  open("<DATABASE><OracleNative><Alias>sorcl</Alias><MaxTransactionRows>i40</MaxTransactionRows>"
       "<TableSpace>sCATDATA</TableSpace><SpecialUpdateMode>bTrue</SpecialUpdateMode><UseCLob>bTrue</UseCLob>"
       "<SessionInitStatements>lsalter session set A=1|salter session set B=2</SessionInitStatements>"
       "</OracleNative></DATABASE>");
  TOracleSettings expected;
  expected.Alias = QStringLiteral("orcl");
  expected.MaxTransactionRows = 40;
  expected.TableSpace = QStringLiteral("CATDATA");
  expected.SpecialUpdateMode = true;
  expected.UseCLob = true;
  expected.SessionInitStatements = {QStringLiteral("alter session set A=1"), QStringLiteral("alter session set B=2")};
  ExpectSame(TOracleSettings::Read(config_, key_), expected);

  // A key with nothing under it yields the defaults of a default-constructed TOracleSettings,
  // whose table space is SYSTEM.
  const TOracleSettings missing = TOracleSettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(missing.TableSpace, QStringLiteral("SYSTEM"));
  ExpectSame(missing, TOracleSettings{});
}

TEST_F(OracleSettingsTest, WhatIsWrittenReadsBack) {
  open("<DATABASE></DATABASE>");
  TOracleSettings written;
  written.Alias = QStringLiteral("xe");
  written.MaxTransactionRows = 9;
  written.TableSpace = QStringLiteral("OWNER");
  written.SpecialUpdateMode = true;
  written.UseCLob = true;
  written.SessionInitStatements = {QStringLiteral("alter session set nls_sort=binary")};
  // Write and Read go through the same config_, so a key written under one name and read under
  // another would come back as its default here.
  written.Write(config_, key_);
  ExpectSame(TOracleSettings::Read(config_, key_), written);
}

}  // namespace
}  // namespace testsupport
