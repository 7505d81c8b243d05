// The settings dialog of the ADO driver base: what it shows, what OK stores and the reconnect of
// a connected driver, and the driver making it through its dialog hook.

#include "database/drivers/ado/ui/DialogADOConfig.h"

#include "config/store/OrlConfigExe.h"
#include "database/drivers/ado/OrlDbsDataADO.h"

#include "tests/config/store/ConfigObjectTest.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>

namespace testsupport {
namespace {

// Fixture for the settings dialog tests: an ADO driver over a fake server whose configuration
// holds 250 transaction rows under the ADOFAKE type and whose connection string starts as
// "Driver=old". Each test fills the dialog with LoadSettings, edits its widgets and ends with
// OkClick or CancelClick. It then checks the driver's connection string, the stored configuration
// and the fake server's OpenAttempts, which records every connection string the driver tried to
// open.
class DialogADOConfigTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The settings sit under the element named like the type name set below, so LoadConfig reads
    // 250 from here.
    open("<DATABASE><ADOFAKE><MaxTransactionRows>i250</MaxTransactionRows></ADOFAKE></DATABASE>");
    driver_ = std::make_unique<TOrlDbsDataBaseADO>(server_->Factory());
    driver_->SetTypeName(QStringLiteral("ADOFAKE"));
    driver_->SetConfig(&config_);
    driver_->SetConnectionString(QStringLiteral("Driver=old"));
    driver_->LoadConfig();
  }
  void TearDown() override {
    driver_.reset();
    ConfigObjectTest::TearDown();
  }

  std::shared_ptr<TAdoFakeServer> server_ = std::make_shared<TAdoFakeServer>();
  std::unique_ptr<TOrlDbsDataBaseADO> driver_;
};

TEST_F(DialogADOConfigTest, OkStoresTheSettingsAndReconnectsAConnectedDriver) {
  QString user = QStringLiteral("sa");
  QString password = QStringLiteral("pw");
  driver_->SetConnected(true, user, password, false, true, false);
  ASSERT_TRUE(driver_->IsConnected());
  TDialogADOConfig dialog(nullptr, driver_.get());
  dialog.LoadSettings();
  EXPECT_EQ(dialog.edtConnectionString()->text(), QStringLiteral("Driver=old"));
  EXPECT_EQ(dialog.EditMaxTransaktion()->value(), 250);

  dialog.edtConnectionString()->setText(QStringLiteral("Driver=new;Server=db"));
  dialog.EditMaxTransaktion()->setValue(0);
  dialog.OkClick();
  EXPECT_EQ(driver_->GetConnectionString(), QStringLiteral("Driver=new;Server=db"));
  EXPECT_EQ(config_.ReadInteger(QStringLiteral("DATABASE\\ADOFAKE\\MaxTransactionRows"), -1), 0);
  EXPECT_TRUE(driver_->IsConnected());
  // Two attempts: the connect above and the reconnect OK triggers after storing the new string.
  ASSERT_EQ(server_->OpenAttempts.size(), 2);
  // The reconnect reuses the login given at connect, appended as UID and PWD to the new string.
  EXPECT_EQ(server_->OpenAttempts.last(), QStringLiteral("Driver=new;Server=db;UID=sa;PWD=pw"));
}

TEST_F(DialogADOConfigTest, CancelChangesNothingAndADisconnectedDriverStaysSo) {
  {
    TDialogADOConfig dialog(nullptr, driver_.get());
    dialog.LoadSettings();
    dialog.edtConnectionString()->setText(QStringLiteral("Driver=other"));
    dialog.CancelClick();
  }
  EXPECT_EQ(driver_->GetConnectionString(), QStringLiteral("Driver=old"));
  TDialogADOConfig dialog(nullptr, driver_.get());
  dialog.LoadSettings();
  dialog.OkClick();
  // OK on a disconnected driver stores the settings but opens nothing.
  EXPECT_FALSE(driver_->IsConnected());
  EXPECT_TRUE(server_->OpenAttempts.isEmpty());
}

TEST_F(DialogADOConfigTest, TheDriverMakesItsDialogOnceTheDialogLibraryRegisteredIt) {
  // An empty registration leaves the driver without a dialog factory, so it makes no dialog.
  RegisterADOConfigDialog({});
  EXPECT_EQ(driver_->CreateConfigDialog(), nullptr);
  InitializeDialogADOConfig();
  const std::unique_ptr<IConfigureDialog> made = driver_->CreateConfigDialog();
  auto* dialog = dynamic_cast<TDialogADOConfig*>(made.get());
  ASSERT_NE(dialog, nullptr);
  // The made dialog already shows the stored value without a LoadSettings call here.
  EXPECT_EQ(dialog->EditMaxTransaktion()->value(), 250);
}

}  // namespace
}  // namespace testsupport
