// The SQL Server settings dialog, offscreen: setting ids, loading and applying, the encoding
// choice, the server list and the database drop-down with its login, over the scripted fake of
// the ODBC layer (no SQL Server can run here).

#include "database/drivers/mssql/ui/DialogADOMSSQLConfig.h"

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"
#include "foundation/base/ApplicationContext.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/support/ScriptedLoginDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTimer>

#include <optional>

namespace testsupport {
namespace {

// One call of the dialog's DatabaseLister, as the fake receives it.
struct Listing {
  QString server, networkLibrary, user, password;
  bool nativeClient = false;
};

// The fixture holds a configured driver and its dialog, with the database listing and the login
// dialog scripted.
class DialogADOMSSQLConfigTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // Every login dialog shown answers sa / pw until the answer is reset.
    login_.answer = std::make_pair(QStringLiteral("sa"), QStringLiteral("pw"));
    InitializeOrlDbsDataADOMSSQL();
    InitializeDialogADOMSSQLConfig();
    // Each value carries a type letter that the reader strips: sdb1 reads as db1 and i500 as 500.
    open("<DATABASE><TYP>sADOMSSQL</TYP><ADOMSSQL><DataSource>sdb1</DataSource><InitialCatalog>scatalogue</InitialCatalog>"
         "<NetworkLibrary>sdbmssocn</NetworkLibrary><PersistStringType>spstString</PersistStringType>"
         "<MaxTransactionRows>i500</MaxTransactionRows></ADOMSSQL></DATABASE>");
    driver_.SetTypeName(QString::fromUtf16(ADOMSSQLTypeName));
    driver_.SetConfig(&config_);
    // The driver loads its settings before the dialog is made, so LoadSettings shows them.
    driver_.LoadConfig();
    dialog_ = makeDialog();
  }
  void TearDown() override {
    dialog_.reset();
    ConfigObjectTest::TearDown();
  }
  // Replaces the ODBC listing with a fake that records each call and either throws when
  // failListing_ is set or returns two databases.
  std::unique_ptr<TDialogADOMSSQLConfig> makeDialog() {
    auto dialog = std::make_unique<TDialogADOMSSQLConfig>(nullptr, &driver_);
    dialog->LoadSettings();
    dialog->DatabaseLister = [this](const QString& server, const QString& networkLibrary, const QString& user,
                                    const QString& password, bool nativeClient, QStringList* list) {
      listings_.push_back({server, networkLibrary, user, password, nativeClient});
      if (failListing_) throw std::runtime_error("login failed");
      *list = {QStringLiteral("catalogue"), QStringLiteral("master")};
    };
    return dialog;
  }
  QString valueOf(quint8 id) {
    QString value;
    dialog_->GetValueById(id, value);
    return value;
  }

  // Declared after the config it points to.
  TOrlDbsDatabaseADOMSSQL driver_;
  std::unique_ptr<TDialogADOMSSQLConfig> dialog_;
  std::vector<Listing> listings_;
  bool failListing_ = false;
  // Declared before scope_, which refers to it, so it outlives the override.
  ScriptedLoginDialogs login_;
  // While the fixture lives, the application context takes its login dialogs from login_.
  ContextOverride scope_{{.loginDialogs = &login_}};
};

// The rows run in order against one dialog, so a row can depend on earlier writes.
TEST_F(DialogADOMSSQLConfigTest, SettingIdsReadAndWriteTheirControls) {
  struct Row {
    const char* name;
    quint8 id;
    const char* written;
    const char* read;
  };
  // "many" reads back as 0. An unknown library keeps the previous row's choice. "Yes" and "True"
  // read as 1, and an id of another driver reads as empty.
  const Row rows[] = {
      {"server", csServer, "db2\\INST,1433", "db2\\INST,1433"},
      {"database", csDatabase, "parts", "parts"},
      {"rows", csMaxTransactionRows, "5000", "5000"},
      {"rows not a number", csMaxTransactionRows, "many", "0"},
      {"network library", csNetworkLibrary, "dmbsrpcn", "dmbsrpcn"},
      {"unknown library keeps the choice", csNetworkLibrary, "tcp", "dmbsrpcn"},
      {"windows authentication Yes", csWindowsAuthentication, "Yes", "1"},
      {"windows authentication no", csWindowsAuthentication, "no", "0"},
      {"snapshot", csSnapshotIsolation, "0", "0"},
      {"native client", csNativeClient, "True", "1"},
      {"nvarchar(max)", csVarCharMax, "1", "1"},
      {"an id of another driver", csPort, "3306", ""},
  };
  for (const Row& row : rows) {
    dialog_->SetValueById(row.id, QString::fromUtf8(row.written));
    EXPECT_EQ(valueOf(row.id), QString::fromUtf8(row.read)) << row.name;
  }
}

// The values loaded from the fixture's configuration are checked first. Snapshot isolation reads 1
// although the configuration does not name it.
TEST_F(DialogADOMSSQLConfigTest, ApplyingWritesTheSettingsAndLoadingShowsThem) {
  EXPECT_EQ(valueOf(csServer), QStringLiteral("db1"));
  EXPECT_EQ(valueOf(csNetworkLibrary), QStringLiteral("dbmssocn"));
  EXPECT_EQ(valueOf(csSnapshotIsolation), QStringLiteral("1"));
  EXPECT_EQ(valueOf(csMaxTransactionRows), QStringLiteral("500"));
  // Index 0 stands for pstString, as stored in the configuration.
  EXPECT_EQ(dialog_->PersistStringTypeIndex(), 0);
  dialog_->SetValueById(csServer, QStringLiteral("db2"));
  // An empty network library is stored as empty, as the reload below shows.
  dialog_->SetValueById(csNetworkLibrary, QString());
  dialog_->SetValueById(csWindowsAuthentication, QStringLiteral("1"));
  dialog_->SetValueById(csVarCharMax, QStringLiteral("1"));
  // Index 2 reads back as pstWideString after the reload.
  dialog_->SetPersistStringTypeIndex(2);
  dialog_->ApplySettings();

  // A second driver reads the configuration, proving that ApplySettings wrote it. The catalogue
  // and the row limit were not touched and keep their loaded values.
  TOrlDbsDatabaseADOMSSQL reloaded;
  reloaded.SetTypeName(QString::fromUtf16(ADOMSSQLTypeName));
  reloaded.SetConfig(&config_);
  reloaded.LoadConfig();
  EXPECT_EQ(reloaded.Settings.DataSource, QStringLiteral("db2"));
  EXPECT_EQ(reloaded.Settings.InitialCatalog, QStringLiteral("catalogue"));
  EXPECT_EQ(reloaded.Settings.NetworkLibrary, QString());
  EXPECT_TRUE(reloaded.UseNTSecurity);
  EXPECT_TRUE(reloaded.Settings.UseNVarcharMax);
  EXPECT_EQ(reloaded.PersistStringType(), pstWideString);
  EXPECT_EQ(reloaded.MaxTransactionRows(), 500);
}

// With wide strings the encoding group is hidden. Reloading with UTF-8 shows it again at index 1.
TEST_F(DialogADOMSSQLConfigTest, TheEncodingChoiceIsHiddenForUnicodeAndBackOnReload) {
  driver_.SetPersistStringType(pstWideString);
  dialog_->LoadSettings();
  dialog_->show();
  EXPECT_TRUE(dialog_->rgrVQPersistStringType()->isHidden());
  driver_.SetPersistStringType(pstUTF8String);
  dialog_->LoadSettings();
  EXPECT_FALSE(dialog_->rgrVQPersistStringType()->isHidden());
  EXPECT_EQ(dialog_->PersistStringTypeIndex(), 1);
  dialog_->hide();
}

// The lister is replaced by one that merges two sources.
TEST_F(DialogADOMSSQLConfigTest, TheServerListIsReadOncePerDialog) {
  int asked = 0;
  dialog_->ServerLister = [&](QStringList* list) {
    ++asked;
    LoadSqlServerList(list, {[](QStringList& names) { names = {QStringLiteral("b"), QStringLiteral("A")}; },
                             [](QStringList& names) { names = {QStringLiteral("a")}; }});
  };
  // The second drop-down reuses the list read by the first.
  dialog_->cbxDataSourceDropDown();
  dialog_->cbxDataSourceDropDown();
  EXPECT_EQ(asked, 1);
  // "b", "A" and "a" merge to two entries sorted without regard to case. The current text stays
  // the configured server.
  ASSERT_EQ(dialog_->cbxDataSource()->count(), 2);
  EXPECT_EQ(dialog_->cbxDataSource()->itemText(0), QStringLiteral("A"));
  EXPECT_EQ(dialog_->cbxDataSource()->currentText(), QStringLiteral("db1"));
}

// login_.shown counts login dialogs, and listings_ counts database reads.
TEST_F(DialogADOMSSQLConfigTest, TheDatabaseDropDownAsksUsesAndAsksAgain) {
  // Ask: no login known, the dialog asks and lists with it; the driver takes the login.
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(login_.shown, 1);
  ASSERT_EQ(listings_.size(), 1u);
  EXPECT_EQ(listings_[0].server, QStringLiteral("db1"));
  EXPECT_EQ(listings_[0].networkLibrary, QStringLiteral("dbmssocn"));
  EXPECT_EQ(listings_[0].user, QStringLiteral("sa"));
  EXPECT_EQ(dialog_->cbxInitialCatalog()->count(), 2);
  EXPECT_EQ(driver_.LoginUser(), QStringLiteral("sa"));
  // After a login was asked for, the drop-down timer runs; it is stopped so the next step starts
  // without it.
  EXPECT_TRUE(dialog_->tmrDropDown()->isActive());
  dialog_->tmrDropDown()->stop();
  // Use: the login is spent, the list stays, nothing is read.
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(login_.shown, 1);
  EXPECT_EQ(listings_.size(), 1u);
  // The second drop-down used the login entered, and the browse user is empty again.
  EXPECT_TRUE(dialog_->BrowseUser().isEmpty());
  // Ask again: the list is there, so only the login is asked for.
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(login_.shown, 2);
  EXPECT_EQ(listings_.size(), 1u);
  dialog_->tmrDropDown()->stop();
  // A cancelled login reads nothing.
  dialog_->SetValueById(csServer, QStringLiteral("db9"));
  login_.answer.reset();
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(listings_.size(), 1u);
  EXPECT_EQ(dialog_->cbxInitialCatalog()->currentText(), QStringLiteral("catalogue"));
}

// With Windows authentication no login is shown, the listing gets an empty user and the timer is
// not started.
TEST_F(DialogADOMSSQLConfigTest, ANetworkLibraryChangeEmptiesTheDatabasesAndWindowsAuthenticationNeedsNoLogin) {
  dialog_->SetValueById(csWindowsAuthentication, QStringLiteral("1"));
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(login_.shown, 0);
  ASSERT_EQ(listings_.size(), 1u);
  EXPECT_TRUE(listings_[0].user.isEmpty());
  EXPECT_EQ(dialog_->cbxInitialCatalog()->count(), 2);
  EXPECT_TRUE(driver_.UseNTSecurity);
  EXPECT_FALSE(dialog_->tmrDropDown()->isActive());

  // Changing the network library clears the listed databases but keeps the text, and the next
  // drop-down reads with the new library.
  dialog_->SetValueById(csNetworkLibrary, QStringLiteral("dbnmpntw"));
  EXPECT_EQ(dialog_->cbxInitialCatalog()->count(), 0);
  EXPECT_EQ(dialog_->cbxInitialCatalog()->currentText(), QStringLiteral("catalogue"));
  dialog_->cbxInitialCatalogDropDown();
  EXPECT_EQ(listings_.size(), 2u);
  EXPECT_EQ(listings_[1].networkLibrary, QStringLiteral("dbnmpntw"));

  // A listing that fails says so in the list.
  failListing_ = true;
  dialog_->SetValueById(csServer, QStringLiteral("db2"));
  dialog_->cbxInitialCatalogDropDown();
  ASSERT_EQ(dialog_->cbxInitialCatalog()->count(), 1);
  // The drop-down then holds only this placeholder item.
  EXPECT_EQ(dialog_->cbxInitialCatalog()->itemText(0), QStringLiteral("<Datenbanken nicht bestimmbar>"));
  // The driver table makes the same dialog.
  EXPECT_NE(driver_.CreateConfigDialog(), nullptr);
}

}  // namespace
}  // namespace testsupport
