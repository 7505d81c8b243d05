// The H2 driver's settings: each field written and read back, the defaults of a missing key, the
// two defaults of the local folder, and the parts a write touches.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {
namespace {

class H2SettingsTest : public ConfigObjectTest {
 protected:
  // The settings path that Read and Write use, as a QString.
  QString key() const { return QString::fromUtf16(kH2SettingsKey); }
  // A path in the configuration file's folder, where these tests expect relative folder settings
  // to resolve.
  QString beside(const QString& name) const { return QFileInfo(path_).path() + u'/' + name; }
};

TEST_F(H2SettingsTest, AMissingKeyReadsAsItsDefault) {
  open("<DATABASE><H2Database></H2Database></DATABASE>");
  const TH2Settings settings = TH2Settings::Read(config_);
  EXPECT_FALSE(settings.ServerMode);
  EXPECT_EQ(settings.Server, QString());
  EXPECT_EQ(settings.Port, 9299);
  EXPECT_EQ(settings.ServerPath, QString());
  // With nothing set, the server path as a folder, the data folder and the local folder all
  // resolve to Data beside the configuration.
  EXPECT_EQ(settings.ServerPathAsFolder, beside(QStringLiteral("Data")));
  EXPECT_FALSE(settings.DataFolderSet);
  EXPECT_EQ(settings.DataFolder, beside(QStringLiteral("Data")));
  EXPECT_EQ(settings.LocalFolder, beside(QStringLiteral("Data")));
  EXPECT_EQ(settings.Password, QString());
  EXPECT_EQ(settings.MaxTransactionRows, 10000);
  EXPECT_EQ(settings.TrustStore, QString());
  EXPECT_EQ(settings.TrustStorePassword, QString());
}

TEST_F(H2SettingsTest, AnUnsetLocalFolderIsDataForTheDriverAndTheDataFolderForTheDialog) {
  open("<DATABASE><H2Database><Verzeichnis><Data>skat</Data></Verzeichnis></H2Database></DATABASE>");
  // The last argument decides what an unset local folder becomes. With DataName it stays Data even
  // though the data folder is kat, while with DataFolder it follows kat.
  const TH2Settings driver = TH2Settings::Read(config_, key(), TH2LocalFolderDefault::DataName);
  const TH2Settings dialog = TH2Settings::Read(config_, key(), TH2LocalFolderDefault::DataFolder);
  EXPECT_TRUE(driver.DataFolderSet);
  EXPECT_EQ(driver.DataFolder, beside(QStringLiteral("kat")));
  EXPECT_EQ(driver.LocalFolder, beside(QStringLiteral("Data")));
  EXPECT_EQ(dialog.LocalFolder, beside(QStringLiteral("kat")));
}

TEST_F(H2SettingsTest, WhatIsWrittenReadsBackAndOnlyTheGivenPartsAreWritten) {
  open("<DATABASE><H2Database><TrustStore>skeys/trust.jks</TrustStore>"
       "<TrustStorePassword>sstorepw</TrustStorePassword></H2Database></DATABASE>");
  TH2Settings written;
  written.ServerMode = true;
  written.Server = QStringLiteral("katserver");
  written.Port = 9300;
  written.ServerPath = QStringLiteral("kat1");
  written.DataFolder = beside(QStringLiteral("daten"));
  written.LocalFolder = beside(QStringLiteral("lokal"));
  written.Password = QStringLiteral("Grüße7");
  written.MaxTransactionRows = 250;

  struct Row {
    const char* name;
    unsigned parts;
    std::function<void(const TH2Settings&)> check;
  };
  // The defaults are read before any write, so each row can show that the parts not written keep
  // them.
  const TH2Settings defaults = TH2Settings::Read(config_);
  const Row rows[] = {
      {"Connection", TH2Settings::Connection,
       [&](const TH2Settings& read) {
         EXPECT_TRUE(read.ServerMode);
         EXPECT_EQ(read.Server, written.Server);
         EXPECT_EQ(read.Port, written.Port);
         EXPECT_EQ(read.ServerPath, written.ServerPath);
         // A relative server path, read as a folder, resolves beside the configuration.
         EXPECT_EQ(read.ServerPathAsFolder, beside(QStringLiteral("kat1")));
         EXPECT_EQ(read.DataFolder, defaults.DataFolder);
       }},
      {"Local", TH2Settings::Local,
       [&](const TH2Settings& read) {
         EXPECT_EQ(read.LocalFolder, written.LocalFolder);
         EXPECT_FALSE(read.DataFolderSet);
         EXPECT_FALSE(read.ServerMode);
       }},
      {"Data", TH2Settings::Data,
       [&](const TH2Settings& read) {
         EXPECT_TRUE(read.DataFolderSet);
         EXPECT_EQ(read.DataFolder, written.DataFolder);
         EXPECT_EQ(read.LocalFolder, defaults.LocalFolder);
       }},
      {"FilePassword", TH2Settings::FilePassword,
       [&](const TH2Settings& read) {
         EXPECT_EQ(read.Password, written.Password);
         // Writing only FilePassword leaves the row limit at its default of 10000.
         EXPECT_EQ(read.MaxTransactionRows, 10000);
       }},
      {"TransactionRows", TH2Settings::TransactionRows,
       [&](const TH2Settings& read) {
         EXPECT_EQ(read.MaxTransactionRows, 250);
         // Writing only TransactionRows leaves the password empty.
         EXPECT_EQ(read.Password, QString());
       }},
  };
  // Each row reopens the same configuration, so parts written for an earlier row cannot carry
  // over.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open("<DATABASE><H2Database><TrustStore>skeys/trust.jks</TrustStore>"
         "<TrustStorePassword>sstorepw</TrustStorePassword></H2Database></DATABASE>");
    written.Write(config_, key(), row.parts);
    const TH2Settings read = TH2Settings::Read(config_);
    row.check(read);
    // The trust store entries are in no written part, so every row must still find them, the path
    // resolved beside the configuration.
    EXPECT_EQ(read.TrustStore, beside(QStringLiteral("keys/trust.jks")));
    EXPECT_EQ(read.TrustStorePassword, QStringLiteral("storepw"));
  }
}

TEST_F(H2SettingsTest, AnEmptyFilePasswordRemovesTheStoredOne) {
  open("<DATABASE><H2Database></H2Database></DATABASE>");
  TH2Settings settings;
  settings.Password = QStringLiteral("geheim7");
  settings.Write(config_, key(), TH2Settings::FilePassword);
  settings.Password.clear();
  settings.Write(config_, key(), TH2Settings::FilePassword);
  EXPECT_EQ(config_.ReadString(key() + QStringLiteral("\\Password"), QStringLiteral("<none>")), QStringLiteral("<none>"));
}

}  // namespace
}  // namespace testsupport
