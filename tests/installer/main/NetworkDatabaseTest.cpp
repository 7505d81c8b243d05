// The network database page over real databases: the delivered catalogue in an H2 database of the
// installation, the target a MySQL database on a throw-away MariaDB server of the test's own. The
// options wizard is stood in for by a function that writes the target's settings into the
// installed project file, as the wizard's Finish does (the wizard itself has its own tests).

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/exchange/ConvertOldUserData.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/inst_VQNetCopyDB.h"
#include "installer/steps/FExportDataBaseToXML.h"
#include "installer/steps/FImportDataBaseFromXML.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/CapturedWarnings.h"
#include "tests/support/MariaDbServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr char kTargetDatabase[] = "orl_net";
// Where a failed import left the target.
const QString kNotReplaced = QStringLiteral(
    "!!Die Katalogtabellen der Datenbank wurden nicht ersetzt; die Benutzertabellen behalten alle ihre Daten. Ein neuer Lauf der "
    "Installation kopiert den Katalog.");

// The main window as the page sees it: it counts the page lists the page asks for.
class CountingHost : public TInstBaseForm {
 public:
  CountingHost() : TInstBaseForm(nullptr) {}
  void BuildFailurePageList(bool) override { ++failureLists; }
  void NextPage() override { ++nextPages; }
  int failureLists = 0;
  int nextPages = 0;
};

class NetworkDatabasePage : public testsupport::InstallerTest {
 protected:
  static void SetUpTestSuite() {
#if !defined(__SANITIZE_ADDRESS__)
    server_ = new testsupport::MariaDbServer;
#endif
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    InstallerTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "left out: the sanitizer build cannot run a Java VM in the test; it runs in the normal build";
#endif
    testsupport::StartH2Driver();
    InitializeOrlDbsDataMySQLDAC();
    server_->recreateDatabase(QLatin1String(kTargetDatabase));
    instDir = makeDir(QStringLiteral("inst"));
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("0"));
    writeFile(QStringLiteral("inst/Orl.vqk"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database</TYP>"
              "<LANGUAGES>lsDE|sEN</LANGUAGES><H2Database><Verzeichnis><Local>sDATA</Local><Data>sDATA</Data>"
              "</Verzeichnis></H2Database></DATABASE></KORVANE>\n");
    makeDir(QStringLiteral("inst/DATA"));
    // The delivered catalogue with rows of its own in a table of the catalogue and a user table.
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(instDir + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&project);
    ASSERT_TRUE(database.CreateDatabase(true, nullptr, 5.2, nullptr, QString()));
    database.SetActive(true);
    TOrlDataBaseDescription description;
    project.AssignDatabaseDescriptionTo(description);
    database.CreateTables(description, OldUserTables(), false, nullptr, QString(), nullptr, 0);
    for (int i = 1; i <= 25; ++i) {
      TOrlRecord record;
      for (const auto& [name, value] : {std::pair{"P_MATNR", QStringLiteral("M-%1").arg(i)}, std::pair{"P_MVER", QStringLiteral("1")},
                                        std::pair{"P_WKZ", QStringLiteral("EUR")}, std::pair{"P_PREIS", QStringLiteral("%1.50").arg(i)},
                                        std::pair{"P_IDKEY", QStringLiteral("DE")}})
        record.SetValue(QLatin1String(name), value);
      database.InsertRecord(QStringLiteral("PREISE"), record, nullptr, QString());
    }
    delivered = rowCounts(database, project);
    database.SetActive(false);
    host = std::make_unique<CountingHost>();
    page = new TCopyDbDLG(host.get());
    page->SetHost(host.get());
    page->SetWizardActive(true);
  }
  void TearDown() override {
    host.reset();
    InstallerTest::TearDown();
  }

  // Every table of the description with the number of its rows.
  static QStringList rowCounts(TOrlDbsExe& database, TOrlConfig& project) {
    QStringList counts;
    const auto description = project.GetDatabaseDescription();
    for (int i = 0; i < description->TableCount(); ++i) {
      const QString table = description->GetTable(i)->Name;
      TOrlRecords records;
      if (database.TableExists(table)) database.ReadAllRecords(records, table);
      counts << table + u'=' + (database.TableExists(table) ? QString::number(records.Count()) : QStringLiteral("missing"));
    }
    return counts;
  }
  // The rows of every table as the installed project's database holds them.
  QStringList targetRowCounts() {
    TOrlConfigExe project;
    EXPECT_TRUE(project.OpenFile(instDir + QStringLiteral("/Orl.vqk"), true));
    TOrlDbsExe database;
    database.SetConfig(&project);
    database.SetActiveEx(true, false, true);
    if (!database.GetActive()) return {QStringLiteral("<the target does not open>")};
    const QStringList counts = rowCounts(database, project);
    database.SetActive(false);
    return counts;
  }
  // The stand-in for the wizard: a MySQL target with its login stored, or the delivered H2
  // database left as it is; the answer given.
  void wizardChooses(bool mysql, bool answer = true) {
    page->RunOptionsWizard = [mysql, answer](TCopyDbDLG& copyPage, QString&) {
      if (mysql) writeTarget(*copyPage.GetConfig());
      return answer;
    };
  }
  // The MySQL target with its login stored, as the wizard's Finish writes it into a project.
  static void writeTarget(TOrlConfig& project) {
      const QString key = QStringLiteral("DATABASE\\MySQLNative\\");
      project.BeginCache();
      project.WriteString(QStringLiteral("DATABASE\\TYP"), QStringLiteral("MySQLNative"));
      project.WriteString(key + QStringLiteral("Host"), server_->host());
      project.WriteString(key + QStringLiteral("Database"), QLatin1String(kTargetDatabase));
      project.WriteInteger(key + QStringLiteral("Port"), server_->port());
      project.WriteBool(key + QStringLiteral("SupportTransactions"), true);
      project.WriteBool(key + QStringLiteral("LoginInfo\\Auto"), true);
      project.WriteString(key + QStringLiteral("LoginInfo\\User"), server_->user());
      project.WriteDatabasePassword(key + QStringLiteral("LoginInfo\\Password"), server_->password(), 1);
      project.EndCache();
  }
  // Runs the page's work as the wizard does: the export message, then what it posts.
  void run() {
    SendWindowMessage(page, WM_NETDB_START_EXPORT, 0, 0);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Runs the page while another workstation keeps the table in use in an open transaction, for
  // longer than the page may wait (two tries: the first fails within the wait, the second after
  // it). The transaction ends once the run is over, or after far longer than the run may wait.
  // The warnings of the run.
  QStringList runWhileAnotherWorkstationHolds(const QString& table) {
    writeFile(QStringLiteral("other.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"/>\n");
    TOrlConfigExe other;
    EXPECT_TRUE(other.OpenFile(root() + QStringLiteral("/other.vqk"), true));
    writeTarget(other);
    TOrlDbsExe holder;
    holder.SetConfig(&other);
    holder.SetActiveEx(true, false, true);
    auto* driver = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(holder.GetDriver());
    if (driver == nullptr || !driver->IsConnected()) {
      ADD_FAILURE() << "the other workstation does not reach the target";
      return {};
    }
    driver->RunDirect(QStringLiteral("START TRANSACTION"));
    driver->RunDirect(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    std::thread release([&] {
      std::unique_lock<std::mutex> lock(mutex);
      over.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
      try {
        driver->RunDirect(QStringLiteral("COMMIT"));
      } catch (const std::exception&) {
      }
    });
    QStringList warnings;
    {
      testsupport::CapturedWarnings captured;
      wizardChooses(true);
      page->TablesWaitMs = kReplaceTryMs + 1000;
      run();
      warnings = captured.messages;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    over.notify_all();
    release.join();
    return warnings;
  }
  QString installed(const QString& relative) const { return instDir + u'/' + relative; }
  QStringList exportFolderFiles() const {
    return QDir(installed(QStringLiteral("DBExport"))).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  }

  static inline testsupport::MariaDbServer* server_ = nullptr;
  QString instDir;
  QStringList delivered;
  std::unique_ptr<CountingHost> host;
  TCopyDbDLG* page = nullptr;
};

TEST_F(NetworkDatabasePage, AnH2CatalogueForAnH2ServerTargetCopiesNothingAndKeepsTheDeliveredSettings) {
  wizardChooses(false);
  run();
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));
  // It stays: the uninstaller removes it.
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Files")), QStringList{installed(QStringLiteral("Orl_Net.vqk"))});
  EXPECT_TRUE(exportFolderFiles().isEmpty());
  EXPECT_EQ(host->nextPages, 1);
  EXPECT_EQ(host->failureLists, 0);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)), QString());
}

TEST_F(NetworkDatabasePage, AMySQLTargetGetsEveryTableWithEveryRowAndOnlyTheExportsFilesGo) {
  ASSERT_TRUE(delivered.contains(QStringLiteral("PREISE=25"))) << delivered.join(u' ').toStdString();
  // A file of the user's in the export folder, named as exchange files are.
  const QString own = writeFile(QStringLiteral("inst/DBExport/notes.xml"), "<mine/>");
  writeFile(QStringLiteral("inst/DBExport/picture.blob"), "mine");
  dialogs.answerNextMessage(mrYes);  // write into a folder that holds files
  wizardChooses(true);
  run();
  EXPECT_EQ(host->failureLists, 0) << testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")).join(u'|').toStdString();
  EXPECT_EQ(host->nextPages, 1);
  EXPECT_EQ(targetRowCounts(), delivered);
  EXPECT_EQ(exportFolderFiles(), QStringList({QStringLiteral("notes.xml"), QStringLiteral("picture.blob")}));
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));
  // The clean-up removed what the run made: nothing is left for the uninstaller.
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Files")), QStringList());
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
  // No staging copy is left on the server.
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES LIKE 'imp\\_%'"), QLatin1String(kTargetDatabase)), QString());
}

// The user tables on the server are every workstation's: the copy replaces the catalogue and keeps
// their rows (PREISE only where the prices are carried over: not here), and the warning before it
// names the tables that keep their data.
TEST_F(NetworkDatabasePage, ATargetWithUsersRowsKeepsThemThroughTheCopyAndTheWarningNamesWhatIsKept) {
  server_->runSql(QStringLiteral("CREATE TABLE sbadr (a_id VARCHAR(40), a_name VARCHAR(80), a_city VARCHAR(80)) DEFAULT CHARSET=utf8mb4;"
                                 "INSERT INTO sbadr VALUES ('{7d1f-0001}', 'Jörg O''Neill', 'Zürich 中');"
                                 "CREATE TABLE preise (p_matnr VARCHAR(20)); INSERT INTO preise VALUES ('earlier')"),
                  QLatin1String(kTargetDatabase));
  wizardChooses(true);
  run();
  EXPECT_EQ(host->failureLists, 0) << testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")).join(u'|').toStdString();
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT a_id, a_name, a_city FROM sbadr"), QLatin1String(kTargetDatabase)).trimmed(),
            QStringLiteral("{7d1f-0001}\tJörg O'Neill\tZürich 中"));
  EXPECT_EQ(targetRowCounts(), QStringList(delivered).replaceInStrings(QStringLiteral("SBADR=0"), QStringLiteral("SBADR=1")));
  QStringList warnings;
  for (const QString& text : dialogs.messageTexts())
    if (text.contains(QLatin1String("SBADR"))) warnings << text;
  ASSERT_EQ(warnings.size(), 1) << dialogs.messageTexts().join(u'|').toStdString();
  for (const char* table : {"NOTIZ", "BEST_H", "BESTELL", "SBDETAIL"}) EXPECT_TRUE(warnings[0].contains(QLatin1String(table)));
  EXPECT_FALSE(warnings[0].contains(QLatin1String("PREISE"))) << warnings[0].toStdString();
}

// A target that another installation is copying into: the page waits for that copy as long as it
// may, then fails with a message that says why, naming the target, which stays as it was.
TEST_F(NetworkDatabasePage, ATargetAnotherInstallationCopiesIntoEndsTheRunAfterTheWaitWithAMessageThatSaysSo) {
  server_->runSql(QStringLiteral("CREATE TABLE notiz (n_titel VARCHAR(50)); INSERT INTO notiz VALUES ('mine')"),
                  QLatin1String(kTargetDatabase));
  // The other installation's copy, as far as the server sees it: its lock.
  writeFile(QStringLiteral("other.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVANE Version=\"1.1\"/>\n");
  TOrlConfigExe other;
  ASSERT_TRUE(other.OpenFile(root() + QStringLiteral("/other.vqk"), true));
  writeTarget(other);
  TOrlDbsExe otherCopy;
  otherCopy.SetConfig(&other);
  otherCopy.SetActiveEx(true, false, true);
  ASSERT_TRUE(otherCopy.GetActive());
  ASSERT_TRUE(otherCopy.GetDriver()->TakeServerLock(QStringLiteral("korvane.netcopy"), 0));
  wizardChooses(true);
  page->TargetLockWaitMs = 300;
  run();
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")),
            QStringList{QStringLiteral(
                "!!Eine andere Installation kopiert gerade in diese Datenbank; die Installation hat zu lange auf ihr Ende gewartet.")});
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Error")),
            QStringList{QStringLiteral("MySQLNative %1:%2/%3").arg(server_->host()).arg(server_->port()).arg(QLatin1String(kTargetDatabase))});
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)).trimmed(), QStringLiteral("notiz"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT n_titel FROM notiz"), QLatin1String(kTargetDatabase)).trimmed(), QStringLiteral("mine"));
}

// Another workstation keeps a catalogue table in use in an open transaction for longer than the
// copy may wait: the copy says whom it waits for, then gives up with every table as it was and
// no copy of a table left on the server.
TEST_F(NetworkDatabasePage, ACatalogueTableInUseLongerThanTheWaitLeavesTheTargetAsItWasWithoutCopies) {
  server_->runSql(QStringLiteral("CREATE TABLE preise (p_matnr VARCHAR(20)); INSERT INTO preise VALUES ('earlier')"),
                  QLatin1String(kTargetDatabase));
  const QStringList warnings = runWhileAnotherWorkstationHolds(QStringLiteral("preise"));
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_TRUE(warnings.join(u'|').contains(QLatin1String("waiting for other clients using PREISE"))) << warnings.join(u'|').toStdString();
  const QStringList texts = testsupport::UninstallLogList(instDir, QStringLiteral("Errortext"));
  EXPECT_TRUE(texts.join(u'|').contains(QLatin1String("PREISE"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(kNotReplaced)) << texts.join(u'|').toStdString();
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)).trimmed(), QStringLiteral("preise"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT p_matnr FROM preise"), QLatin1String(kTargetDatabase)).trimmed(),
            QStringLiteral("earlier"));
}

// Another workstation keeps a users' table in use in an open transaction for longer than the copy
// may wait, while the copy must bring the table to the new layout: the change waits in tries and
// says whom it waits for, then gives up with the table's layout as it was, no catalogue table
// replaced and no copy of a table left.
TEST_F(NetworkDatabasePage, AUsersTableInUseLongerThanTheWaitKeepsItsLayoutAndTheCatalogueAsItWas) {
  server_->runSql(QStringLiteral("CREATE TABLE notiz (n_titel VARCHAR(50)); INSERT INTO notiz VALUES ('mine');"
                                 "CREATE TABLE preise (p_matnr VARCHAR(20)); INSERT INTO preise VALUES ('earlier')"),
                  QLatin1String(kTargetDatabase));
  const QStringList warnings = runWhileAnotherWorkstationHolds(QStringLiteral("notiz"));
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_TRUE(warnings.join(u'|').contains(QLatin1String("waiting for other clients using NOTIZ"))) << warnings.join(u'|').toStdString();
  const QStringList texts = testsupport::UninstallLogList(instDir, QStringLiteral("Errortext"));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const QString& text) { return text.contains(QLatin1String("Aufbau")) && text.endsWith(QLatin1String(": NOTIZ")); }))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(kNotReplaced)) << texts.join(u'|').toStdString();
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)).trimmed(), QStringLiteral("notiz\npreise"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                           "DATABASE() AND TABLE_NAME = 'notiz'"),
                            QLatin1String(kTargetDatabase))
                .trimmed(),
            QStringLiteral("n_titel"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT p_matnr FROM preise"), QLatin1String(kTargetDatabase)).trimmed(),
            QStringLiteral("earlier"));
}

TEST_F(NetworkDatabasePage, ACancelledWizardRecordsTheErrorAndShowsTheFailurePageWithTheProjectAsItWas) {
  const QByteArray before = contentOf(installed(QStringLiteral("Orl.vqk")));
  wizardChooses(false, false);
  run();
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")),
            QStringList{QStringLiteral("!!Fehler oder Abbruch durch Benutzer")});
  EXPECT_EQ(contentOf(installed(QStringLiteral("Orl.vqk"))), before);
}

TEST_F(NetworkDatabasePage, AnAbortDuringTheExportTakesTheFailurePathOnceAndDeletesNothing) {
  wizardChooses(true);
  // Abort once the export runs.
  QTimer abort;
  QObject::connect(&abort, &QTimer::timeout, [&] {
    if (page->ExportForm != nullptr && page->ExportForm->Notebook->currentIndex() == 1) {
      abort.stop();
      page->SetAbort(true);
    }
  });
  abort.start(0);
  run();
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));
  EXPECT_TRUE(testsupport::UninstallLogList(instDir, QStringLiteral("Files")).contains(installed(QStringLiteral("Orl_Net.vqk"))));
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)), QString());
}

// When the Abort button is pressed: before the run's message arrives, once the export is set up
// but has not begun, after the export with the import's message still to come, once the import
// is set up but has not begun, and while the import fills its second table.
enum class AbortMoment { BeforeTheRun, BeforeTheExport, BetweenExportAndImport, BeforeTheImport, DuringTheImport };

struct AbortRow {
  const char* name;
  AbortMoment moment;
  // The run had begun: "Orl_Net.vqk" was made.
  bool runBegun;
  // The export had written its files.
  bool exported;
  // The import had begun: the failure says where the target stands.
  bool importBegun;
};

class NetworkDatabaseAbort : public NetworkDatabasePage, public ::testing::WithParamInterface<AbortRow> {};

TEST_P(NetworkDatabaseAbort, StopsTheWorkRecordsTheErrorKeepsWhatWasMadeAndLeavesOnceToTheFailurePage) {
  const AbortRow& row = GetParam();
  wizardChooses(true);
  // Within the run the Abort comes the first time the page pumps messages in the row's state.
  std::function<bool()> due;
  if (row.moment == AbortMoment::BeforeTheExport)
    due = [&] {
      return page->ExportForm != nullptr && page->ExportForm->Result == TExportResult::NotRun &&
             page->ExportForm->Notebook->currentIndex() == 0;
    };
  else if (row.moment == AbortMoment::BeforeTheImport)
    due = [&] { return page->ImportForm != nullptr && page->ImportForm->Notebook->currentIndex() == 0; };
  else if (row.moment == AbortMoment::DuringTheImport)
    due = [&] { return page->ImportForm != nullptr && page->ImportForm->ProgressBar1->value() >= 2; };
  QTimer abort;
  QObject::connect(&abort, &QTimer::timeout, [&] {
    if (!due()) return;
    abort.stop();
    page->SetAbort(true);
  });
  if (due) abort.start(0);
  if (row.moment == AbortMoment::BeforeTheRun) page->SetAbort(true);
  SendWindowMessage(page, WM_NETDB_START_EXPORT, 0, 0);
  if (row.moment == AbortMoment::BetweenExportAndImport) {
    ASSERT_TRUE(page->ExportForm != nullptr && page->ExportForm->Result == TExportResult::Finished);
    ASSERT_EQ(page->ImportForm, nullptr);
    page->SetAbort(true);
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(abort.isActive()) << "the moment to abort never came";

  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(host->nextPages, 0);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  QStringList texts{QStringLiteral("!!Fehler oder Abbruch durch Benutzer")};
  if (row.importBegun) texts << kNotReplaced;
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Errortext")), texts);
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Error")).size(), texts.size());
  EXPECT_EQ(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))), row.runBegun);
  if (row.runBegun) {
    EXPECT_TRUE(testsupport::UninstallLogList(instDir, QStringLiteral("Files")).contains(installed(QStringLiteral("Orl_Net.vqk"))));
  }
  // The export's files stay, each listed for the uninstaller.
  const QStringList exported = exportFolderFiles();
  EXPECT_EQ(exported.contains(QStringLiteral("PREISE.XML")), row.exported) << exported.join(u' ').toStdString();
  const QStringList listed = testsupport::UninstallLogList(instDir, QStringLiteral("Files"));
  QStringList unlisted;
  for (const QString& file : exported)
    if (!listed.contains(installed(QStringLiteral("DBExport/") + file))) unlisted << file;
  EXPECT_TRUE(unlisted.isEmpty()) << unlisted.join(u' ').toStdString();
  // Nothing reached the target, not even the import's staging copies.
  EXPECT_EQ(server_->runSql(QStringLiteral("SHOW TABLES"), QLatin1String(kTargetDatabase)), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, NetworkDatabaseAbort,
    ::testing::Values(AbortRow{"BeforeTheRun", AbortMoment::BeforeTheRun, false, false, false},
                      AbortRow{"BeforeTheExport", AbortMoment::BeforeTheExport, true, false, false},
                      AbortRow{"BetweenExportAndImport", AbortMoment::BetweenExportAndImport, true, true, false},
                      AbortRow{"BeforeTheImport", AbortMoment::BeforeTheImport, true, true, true},
                      AbortRow{"DuringTheImport", AbortMoment::DuringTheImport, true, true, true}),
    [](const ::testing::TestParamInfo<AbortRow>& row) { return std::string(row.param.name); });

TEST_F(NetworkDatabasePage, AnImportAnsweredNoLeavesTheTargetTheExportAndTheDeliveredSettings) {
  server_->runSql(QStringLiteral("CREATE TABLE preise (p_matnr VARCHAR(20)); INSERT INTO preise VALUES ('earlier')"),
                  QLatin1String(kTargetDatabase));
  // A file the user had, named as the export names the table's file: the export writes over it.
  writeFile(QStringLiteral("inst/DBExport/PREISE.XML"), "<mine/>");
  wizardChooses(true);
  dialogs.answerNextMessage(mrYes);  // write into a folder that holds files
  dialogs.answerNextMessage(mrNo);   // "this deletes all data of the database"
  run();
  EXPECT_EQ(host->failureLists, 1);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(server_->runSql(QStringLiteral("SELECT p_matnr FROM preise"), QLatin1String(kTargetDatabase)).trimmed(),
            QStringLiteral("earlier"));
  EXPECT_TRUE(exportFolderFiles().contains(QStringLiteral("PREISE.XML"))) << exportFolderFiles().join(u' ').toStdString();
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));

  // What the failed run made stays, listed for the uninstaller; the name the user had is not.
  QStringList made{installed(QStringLiteral("Orl_Net.vqk"))};
  QDirIterator written(installed(QStringLiteral("DBExport")), QDir::Files, QDirIterator::Subdirectories);
  while (written.hasNext()) made << written.next();
  made.removeAll(installed(QStringLiteral("DBExport/PREISE.XML")));
  ASSERT_GT(made.size(), 2);
  QStringList listed = testsupport::UninstallLogList(instDir, QStringLiteral("Files"));
  listed.sort();
  made.sort();
  EXPECT_EQ(listed, made);
}

}  // namespace
