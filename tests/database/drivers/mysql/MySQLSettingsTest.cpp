// The MySQL driver's settings: every key read, the defaults of missing keys, and what is written
// read back.

#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// The path of the driver's section; backslashes separate the levels.
class MySQLSettingsTest : public ConfigObjectTest {
 protected:
  const QString key_ = QStringLiteral("DATABASE\\MySQLNative");
};

TEST_F(MySQLSettingsTest, EveryKeyIsReadAndAMissingOneIsItsDefault) {
  // Each value carries a type letter: s for text, i for integer, b for Boolean. The empty Other
  // section serves the case of missing keys.
  open("<DATABASE><MySQLNative><Host>sdb2</Host><Database>sparts</Database><MaxTransactionRows>i500</MaxTransactionRows>"
       "<SupportTransactions>bTrue</SupportTransactions><Port>i3307</Port><PersistStringType>spstString</PersistStringType>"
       "</MySQLNative><Other></Other></DATABASE>");
  const TMySQLSettings set = TMySQLSettings::Read(config_, key_);
  EXPECT_EQ(set.Host, QStringLiteral("db2"));
  EXPECT_EQ(set.Database, QStringLiteral("parts"));
  EXPECT_EQ(set.MaxTransactionRows, 500);
  EXPECT_TRUE(set.SupportTransactions);
  EXPECT_EQ(set.Port, 3307);
  EXPECT_EQ(set.PersistStringType, pstString);

  // Every key is missing here, so the defaults apply: port 3306, UTF-8 persistence, zero rows and
  // no transactions.
  const TMySQLSettings missing = TMySQLSettings::Read(config_, QStringLiteral("DATABASE\\Other"));
  EXPECT_EQ(missing.Host, QString());
  EXPECT_EQ(missing.Database, QString());
  EXPECT_EQ(missing.MaxTransactionRows, 0);
  EXPECT_FALSE(missing.SupportTransactions);
  EXPECT_EQ(missing.Port, 3306);
  EXPECT_EQ(missing.PersistStringType, pstUTF8String);
}

// Values that differ from every default are written into an empty configuration and read back.
TEST_F(MySQLSettingsTest, WhatIsWrittenReadsBack) {
  open("<DATABASE></DATABASE>");
  TMySQLSettings written;
  written.Host = QStringLiteral("db2");
  written.Database = QStringLiteral("parts");
  written.MaxTransactionRows = 500;
  written.SupportTransactions = true;
  written.Port = 3307;
  written.PersistStringType = pstString;
  written.Write(config_, key_);
  const TMySQLSettings read = TMySQLSettings::Read(config_, key_);
  EXPECT_EQ(read.Host, written.Host);
  EXPECT_EQ(read.Database, written.Database);
  EXPECT_EQ(read.MaxTransactionRows, 500);
  EXPECT_TRUE(read.SupportTransactions);
  EXPECT_EQ(read.Port, 3307);
  EXPECT_EQ(read.PersistStringType, pstString);
}

}  // namespace
}  // namespace testsupport
