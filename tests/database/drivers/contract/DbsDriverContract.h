#pragma once
// The driver contract as one test suite, written once and run against every driver there is:
// each driver's test program compiles DbsDriverContract.cpp and instantiates the suite with the
// driver types it can run (INSTANTIATE_TEST_SUITE_P(MemoryDatabase, DbsDriverContract, ...)).
//
// The suite opens a database of the driver through the program's own database object, over a
// configuration in the test's folder whose DATABASE\TYP is the driver's type, and creates its
// table CPARTS (three key columns with a unique index, a text, a Boolean, a memo and a BLOB).

#include "database/core/OrlDbsExe.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace testsupport {

struct DbsDriverUnderTest {
  std::string name;  // the instance's name in the test names
  QString typeName;
  // The driver's settings, the configuration's content below DATABASE\<type name>.
  QByteArray settings;
  // Starts what the driver needs (its server) for one test; the result lives as long as the test.
  std::function<std::shared_ptr<void>()> startServer;
  // When set, the settings are made by it after startServer (a server whose port is known only
  // once it runs), in place of `settings`.
  std::function<QByteArray()> settingsAfterStart;
};

inline void PrintTo(const DbsDriverUnderTest& driver, std::ostream* out) { *out << driver.name; }

// The instance's name for the test names.
inline std::string DbsDriverName(const ::testing::TestParamInfo<DbsDriverUnderTest>& info) { return info.param.name; }

class DbsDriverContract : public ConfigObjectTest, public ::testing::WithParamInterface<DbsDriverUnderTest> {
 protected:
  void SetUp() override;
  void TearDown() override;

  TOrlDbsDataBase& driver() { return *dbs_.GetDriver(); }
  // A row of CPARTS with the keys and the text.
  void insert(const QString& key1, const QString& key2, const QString& key3, const QString& text);
  // The rows of the query as "key1|key2|key3|text" in the query's order; the query is freed.
  QStringList rowsOf(DbQuery* query);

  std::shared_ptr<void> server_;
  TOrlDbsExe dbs_;
};

}  // namespace testsupport
