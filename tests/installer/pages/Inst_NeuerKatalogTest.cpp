// The network options wizard driven step by step without being shown, over the installed project
// file of a test folder; the database types are in-memory drivers registered under the system's
// type names (H2 and MySQL available, Oracle registered but unable to run, SQL Server without a
// driver).

#include "installer/pages/Inst_NeuerKatalog.h"

#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/memory/OrlDbsDataMemory.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/FOptDBAll.h"
#include "installer/pages/VQNetinfos.h"

#include "tests/installer/pages/PageFixture.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The page that runs the wizard, as the wizard sees it: the installed project and its database.
class ProjectHost : public TOrlForm {
 public:
  // The wizard reaches the project and its database only through these two overrides. The pointers
  // are not owned, so config and database must outlive the host; the fixture's member order gives
  // that, since host and wizard are declared later and so are destroyed first.
  ProjectHost(TOrlConfig* config, TOrlDbs* dbs) : TOrlForm(nullptr), config_(config), dbs_(dbs) {}
  TOrlConfig* GetConfig() override { return config_; }
  TOrlDbs* GetDbs() override { return dbs_; }

 private:
  TOrlConfig* config_;
  TOrlDbs* dbs_;
};

// Builds a minimal project file. more is spliced in ahead of the DATABASE element, and the type is
// written with an s prefix, so projectFile("X") yields <TYP>sX</TYP>. GetDatabaseType hands back
// the bare name, as the checks after Cancel and Finish show.
QByteArray projectFile(const char* type, const QByteArray& more = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\">" + more + "<DATABASE><TYP>s" + QByteArray(type) +
         "</TYP></DATABASE></KORVANE>\n";
}

class NetworkOptionsWizard : public testsupport::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    instDir = makeDir(QStringLiteral("inst"));
    // The service callbacks receive this folder, which is why the expected calls are built as
    // "remove " + instDir and "update " + instDir.
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("0"));
  }
  // The installed project and the delivered one, then the wizard over them, shown.
  void makeWizard(const char* deliveredType, const QByteArray& more = {}) {
    // The installed and delivered projects start out identical. Only the installed one is opened,
    // and it is the file the wizard writes and the tests reread.
    project = writeFile(QStringLiteral("inst/Orl.vqk"), projectFile(deliveredType, more));
    writeFile(QStringLiteral("inst/Orl_Net.vqk"), projectFile(deliveredType, more));
    ASSERT_TRUE(config.OpenFile(project, true));
    database.SetConfig(&config);
    host = std::make_unique<ProjectHost>(&config, &database);
    wizard = std::make_unique<TFormInstOptionenWizard>(host.get());
    // Service handling is replaced by recorders, so the order of remove and update calls shows in
    // serviceCalls. Those calls have already happened when makeWizard returns, as the table test
    // checks right after it.
    wizard->RemoveService = [this](const QString& folder) { serviceCalls << QStringLiteral("remove ") + folder; };
    wizard->UpdateService = [this](const QString& folder) { serviceCalls << QStringLiteral("update ") + folder; };
    wizard->FormShow();
  }
  // Enabled state of Back, Next and Finish; the defaulted operator== lets one EXPECT_EQ compare
  // all three at once.
  struct Buttons {
    bool back, next, finish;
    bool operator==(const Buttons&) const = default;
  };
  Buttons buttons() const {
    return {wizard->ButtonZurueck->isEnabled(), wizard->ButtonWeiter->isEnabled(), wizard->ButtonFertig->isEnabled()};
  }
  QRadioButton* typeItem(const char* name) const {
    // Finds the radio button by the name's position in TypeNames, so Item indices follow that
    // list's order.
    return wizard->TypePage->Item(int(wizard->TypePage->TypeNames.indexOf(QLatin1String(name))));
  }

  TMemoryDatabaseServer h2{QStringLiteral("H2Database")};
  TMemoryDatabaseServer mysql{QStringLiteral("MySQLNative")};
  // The false argument registers a type that cannot run here. ADOMSSQL gets no server at all, and
  // both of these end up disabled in the type list.
  TMemoryDatabaseServer oracle{QStringLiteral("OracleNative"), false};
  QString instDir;
  QString project;
  TOrlConfigExe config;
  TOrlDbsExe database;
  std::unique_ptr<ProjectHost> host;
  std::unique_ptr<TFormInstOptionenWizard> wizard;
  QStringList serviceCalls;
};

TEST_F(NetworkOptionsWizard, TheButtonsFollowTheStepsAndTheGroupEnablesThePassword) {
  makeWizard("H2Database");
  EXPECT_EQ(buttons(), (Buttons{false, true, false}));
  // Each setChecked is followed by Gbx_umClick, and the password field's state is read only after
  // that handler has run.
  wizard->Gbx_um->setChecked(false);
  wizard->Gbx_umClick();
  EXPECT_FALSE(wizard->ed_Password_in->isEnabled());
  wizard->Gbx_um->setChecked(true);
  wizard->Gbx_umClick();
  EXPECT_TRUE(wizard->ed_Password_in->isEnabled());
  wizard->ButtonWeiterClick();
  EXPECT_EQ(wizard->CurrentStep(), 1);
  EXPECT_EQ(buttons(), (Buttons{true, true, false}));
  wizard->ButtonWeiterClick();
  EXPECT_EQ(wizard->CurrentStep(), 2);
  // Step 2 is the last: Next goes off and Finish on, and going back restores the middle step's
  // buttons.
  EXPECT_EQ(buttons(), (Buttons{true, false, true}));
  wizard->ButtonZurueckClick();
  EXPECT_EQ(wizard->CurrentStep(), 1);
  EXPECT_EQ(buttons(), (Buttons{true, true, false}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messageTexts().join(u'|').toStdString();
}

TEST_F(NetworkOptionsWizard, AFileWhereTheExportFolderShouldBeKeepsTheFirstStep) {
  makeWizard("H2Database");
  // writeFile returns the path of a regular file, placed where the export folder is expected. Next
  // refuses it, stays on step 0 and shows exactly one message naming it.
  wizard->edtExport->setText(writeFile(QStringLiteral("inst/DBExport"), "not a folder"));
  wizard->ButtonWeiterClick();
  EXPECT_EQ(wizard->CurrentStep(), 0);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messageTexts().first().contains(QStringLiteral("DBExport"))) << dialogs.messageTexts().first().toStdString();
}

TEST_F(NetworkOptionsWizard, TypesThatCannotRunHereAreDisabledAndTheFirstAvailableIsChosen) {
  makeWizard("MySQLNative");
  ASSERT_EQ(wizard->TypePage->TypeNames,
            QStringList({QStringLiteral("H2Database"), QStringLiteral("ADOMSSQL"), QStringLiteral("OracleNative"), QStringLiteral("MySQLNative")}));
  // The project named MySQL; the first type that can run is chosen all the same.
  EXPECT_TRUE(typeItem("H2Database")->isEnabled());
  EXPECT_FALSE(typeItem("ADOMSSQL")->isEnabled());
  EXPECT_FALSE(typeItem("OracleNative")->isEnabled());
  EXPECT_TRUE(typeItem("MySQLNative")->isEnabled());
  EXPECT_FALSE(wizard->TypePage->ButtonDBDriverError->isHidden());
  EXPECT_EQ(wizard->TypePage->SelectedType(), QStringLiteral("H2Database"));
}

TEST_F(NetworkOptionsWizard, TheDeliveredTypeDecidesOnTheServiceAndTheCreateQuestion) {
  struct Row {
    const char* name;
    const char* delivered;
    QStringList services;
    bool asked;
  };
  // The first row delivers H2Database, which triggers remove then update with instDir and no
  // create question. The second row delivers MySQLNative, which triggers no service call; the
  // create question comes and is answered No by the queued mrNo, and an unusedAnswers of 0 shows
  // that answer was consumed.
  for (const Row& row : {Row{"an H2 catalogue", "H2Database", {QStringLiteral("remove "), QStringLiteral("update ")}, false},
                         Row{"a MySQL catalogue", "MySQLNative", {}, true}}) {
    SCOPED_TRACE(row.name);
    serviceCalls.clear();
    if (row.asked) dialogs.answerNextMessage(mrNo);
    makeWizard(row.delivered);
    QStringList expected;
    for (const QString& call : row.services) expected << call + instDir;
    EXPECT_EQ(serviceCalls, expected);
    wizard->ButtonWeiterClick();
    // Whatever the delivered type, MySQLNative is picked on step 1, so both rows must find it
    // written to the project after Finish.
    typeItem("MySQLNative")->setChecked(true);
    wizard->ButtonWeiterClick();
    wizard->ButtonFertigClick();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    const bool asked = dialogs.messageTexts().contains(QStringLiteral("Soll die Datenbank jetzt erzeugt werden?"));
    EXPECT_EQ(asked, row.asked) << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.unusedAnswers(), 0);
    TOrlConfigExe written;
    ASSERT_TRUE(written.OpenFile(project, true));
    EXPECT_EQ(written.GetDatabaseType(), QStringLiteral("MySQLNative"));
    // The wizard goes before its host, whose pointer it holds; the next row then builds a new pair
    // over a rewritten project file.
    wizard.reset();
    host.reset();
  }
}

TEST_F(NetworkOptionsWizard, ACancelledWizardLeavesTheProjectAsItWas) {
  makeWizard("H2Database", "<VIEWER><MitUpdate>bTrue</MitUpdate></VIEWER>");
  const QByteArray before = contentOf(project);
  wizard->Gbx_um->setChecked(true);
  wizard->ed_Password_in->setText(QStringLiteral("s3cret-Pw"));
  wizard->ButtonWeiterClick();
  wizard->ButtonWeiterClick();
  ASSERT_EQ(wizard->CurrentStep(), 2);
  // Stepping forward already writes the project to disk, so Cancel has real changes to undo. Both
  // the file's bytes and the open config must be back to their state before the first step.
  ASSERT_NE(contentOf(project), before);
  wizard->ButtonCancelClick();
  EXPECT_EQ(wizard->result(), int(QDialog::Rejected));
  EXPECT_EQ(contentOf(project), before);
  EXPECT_EQ(config.GetDatabaseType(), QStringLiteral("H2Database"));
}

TEST_F(NetworkOptionsWizard, TheUpdatePasswordIsStoredOnlyInItsStoredForm) {
  makeWizard("H2Database", "<VIEWER><MitUpdate>bTrue</MitUpdate></VIEWER>");
  // The update panel is visible when MitUpdate is set to bTrue in the VIEWER section.
  EXPECT_FALSE(wizard->Pan_Um->isHidden());
  wizard->Gbx_um->setChecked(true);
  wizard->ed_Password_in->setText(QStringLiteral("s3cret-Pw"));
  wizard->ButtonWeiterClick();
  const QByteArray written = contentOf(project);
  // The plain password must not appear in the file. Rereading with ReadDatabasePassword turns the
  // stored form back into the typed text, and the WithUpdatePass bool records that the group was
  // checked.
  EXPECT_FALSE(written.contains("s3cret")) << written.toStdString();
  TOrlConfigExe reread;
  ASSERT_TRUE(reread.OpenFile(project, true));
  EXPECT_TRUE(reread.ReadBool(QStringLiteral("VELDRA\\Update\\WithUpdatePass"), false));
  EXPECT_EQ(reread.ReadDatabasePassword(QStringLiteral("VELDRA\\Update\\UpdatePassword")), QStringLiteral("s3cret-Pw"));
}

TEST(NetInfos, TheHostNameIsUpperCasedOnlyWithANetwork) {
  struct Row {
    const char* name;
    bool network;
    std::optional<QByteArray> hostName;
    QString expected;
  };
  for (const Row& row : {Row{"no network", false, QByteArray("ws-12"), QStringLiteral("localhost")},
                         Row{"network", true, QByteArray("ws-12.example"), QStringLiteral("WS-12.EXAMPLE")},
                         Row{"network, no name", true, std::nullopt, QStringLiteral("LOCALHOST")}}) {
    SCOPED_TRACE(row.name);
    // LocalHostNameFor takes the network flag and a lookup that fills name and returns false on
    // failure. Without a network the result is localhost whatever the lookup gives; with one,
    // ws-12.example becomes WS-12.EXAMPLE and a failed lookup gives LOCALHOST.
    EXPECT_EQ(TNetInfos::LocalHostNameFor(row.network,
                                          [&](QByteArray& name) {
                                            if (!row.hostName) return false;
                                            name = *row.hostName;
                                            return true;
                                          }),
              row.expected);
  }
  // The real lookup only has to yield some non-empty name.
  EXPECT_FALSE(TNetInfos::GetLocalHostName().isEmpty());
}

}  // namespace
