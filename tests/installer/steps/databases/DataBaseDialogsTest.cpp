// The database import and export dialogs over every driver that runs here -- H2 and MySQL (a
// throw-away MariaDB server of the test's own) -- each a row of one table: a whole catalogue
// exported and imported back, a cancelled import, a cancel before either begins, and the export's
// questions about a folder in use.

#include "installer/steps/FExportDataBaseToXML.h"
#include "installer/steps/FImportDataBaseFromXML.h"

#include "database/core/OrlDbs.h"
#include "foundation/ui/VQDialogs.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/database/drivers/mysql/MySQLTestSupport.h"
#include "tests/database/exchange/ExchangeTestSupport.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>

#include <memory>
#include <ostream>

namespace {

const QStringList kArtFields{"A_NR", "A_MENGE", "A_TEXT"};
const QStringList kMatFields{"M_MATNR", "M_VER", "M_BESTNR"};

// A driver the dialogs run over: starts what it needs for one test and gives the driver's part of
// the DATABASE section; what it returns lives as long as the test.
struct DialogDriver {
  const char* name;
  std::shared_ptr<void> (*start)(QByteArray& section);
};

void PrintTo(const DialogDriver& driver, std::ostream* out) { *out << driver.name; }

std::shared_ptr<void> startH2(QByteArray& section) {
  // Once per process: a process starts one Java VM.
  testsupport::StartH2Driver();
  section = "<TYP>sH2Database</TYP><H2Database></H2Database>";
  return nullptr;
}

// A MariaDB server of the test's own (every test runs as a process of its own, so a server for
// the whole program would not be shared either), a fresh database on it and its login.
std::shared_ptr<void> startMySQL(QByteArray& section) {
  struct Server {
    testsupport::MariaDbServer server;
    std::unique_ptr<testsupport::MySQLLoginScope> login;
  };
  InitializeOrlDbsDataMySQLDAC();
  auto running = std::make_shared<Server>();
  running->server.recreateDatabase(QString::fromLatin1(testsupport::kMySQLTestDatabase));
  running->login = std::make_unique<testsupport::MySQLLoginScope>(running->server);
  section = "<TYP>sMySQLNative</TYP><MySQLNative>" + testsupport::MySQLSettings(running->server) + "</MySQLNative>";
  return running;
}

// The main window as the dialogs see it: the configuration and the database object.
class Host : public TOrlForm {
 public:
  Host(TOrlConfig* config, TOrlDbs* dbs) : TOrlForm(nullptr), config_(config), dbs_(dbs) {}
  TOrlConfig* GetConfig() override { return config_; }
  TOrlDbs* GetDbs() override { return dbs_; }

 private:
  TOrlConfig* config_;
  TOrlDbs* dbs_;
};

class DataBaseDialogs : public testsupport::ExchangeTest, public ::testing::WithParamInterface<DialogDriver> {
 protected:
  void SetUp() override {
    driver_ = GetParam().start(section_);
    ExchangeTest::SetUp();
    host_ = std::make_unique<Host>(&config_, &dbs_);
    insert(QStringLiteral("MAT"), kMatFields, {"M1", "1", "B1"});
    insert(QStringLiteral("MAT"), kMatFields, {"M2", "1", "B2"});
    fillArt(120);
    insert(QStringLiteral("PIC"), {"P_ID"}, {"1"});
    writeBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"), QStringLiteral("P_DATA"),
              QByteArray("\x00\x01\xFFpicture", 10));
  }
  void TearDown() override {
    host_.reset();
    ExchangeTest::TearDown();
    driver_.reset();
  }
  QByteArray databaseSection(const QByteArray& tables) override {
    return "<DATABASE>" + section_ + tables + "</DATABASE>";
  }
  // Every table the test filled, row by row.
  QStringList state() {
    QStringList rows = rowsOf(QStringLiteral("MAT"), kMatFields);
    rows += rowsOf(QStringLiteral("ART"), kArtFields);
    rows << QString::fromLatin1(readBlob(QStringLiteral("PIC"), QStringLiteral("P_ID"), QStringLiteral("1"),
                                         QStringLiteral("P_DATA"))
                                    .toHex());
    return rows;
  }
  bool exportTo(const QString& target) {
    TExportDataBaseToXML dialog(host_.get());
    const bool notFinished = dialog.ExportToFolder(target);
    result_ = dialog.Result;
    return notFinished;
  }
  QStringList stagingTables() {
    QStringList found;
    for (const char* table : {"MAT", "KATALOG", "SPRACHE", "ART", "PIC", "KEYVALUE"})
      if (dbs_.TableExists(QStringLiteral("IMP_") + QLatin1String(table))) found << QLatin1String(table);
    return found;
  }

  std::shared_ptr<void> driver_;
  QByteArray section_;
  testsupport::ScriptedDialogService dialogs_;
  std::unique_ptr<Host> host_;
  TExportResult result_ = TExportResult::NotRun;
};

TEST_P(DataBaseDialogs, AWholeCatalogueExportedAndImportedBackIsEqualRowByRow) {
  const QStringList before = state();
  ASSERT_EQ(before.size(), 2 + 120 + 1);
  EXPECT_FALSE(exportTo(folder_));
  EXPECT_EQ(result_, TExportResult::Finished);
  EXPECT_TRUE(QFile::exists(exportPath("KATALOG.XML")));
  EXPECT_TRUE(QFile::exists(exportPath("ART1.XML")));

  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  insert(QStringLiteral("MAT"), kMatFields, {"NEU", "1", "B"});
  ASSERT_NE(state(), before);

  TImportDataBaseFromXML dialog(host_.get());
  EXPECT_FALSE(dialog.ImportFromFolder(folder_, config_.GetDatabaseVersion()));
  EXPECT_TRUE(dialog.Success) << dialog.ListBoxLog->count();
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(stagingTables().isEmpty());
  // The questions: nothing missing, so only the one before the data goes.
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_TRUE(dialogs_.messages().first().text.startsWith(QStringLiteral("Diese Aktion löscht alle Daten")));
  const QList<QListWidgetItem*> done =
      dialog.ListBoxLog->findItems(QStringLiteral("Import erfolgreich abgeschlossen"), Qt::MatchStartsWith);
  EXPECT_EQ(done.size(), 1);
}

TEST_P(DataBaseDialogs, ACancelInTheThirdTableLeavesEveryTableAsItWasAndSaysSoFramedByStars) {
  ASSERT_FALSE(exportTo(folder_));
  // The database moves on after the export: the import, cancelled, must not bring the export back
  // in the tables it did before the cancel.
  insert(QStringLiteral("MAT"), kMatFields, {"NEU", "1", "B"});
  dbs_.DeleteRecords(QStringLiteral("ART"), {"A_NR"}, {"K00007"});
  const QStringList before = state();

  // The import asks for another version: a cancel leaves the configured one.
  const double version = config_.GetDatabaseVersion();
  const QString storedVersion = dbs_.GetKeyValue(QStringLiteral("DATABASE\\Version"));
  TImportDataBaseFromXML dialog(host_.get());
  QObject::connect(dialog.ProgressBar1, &QProgressBar::valueChanged, &dialog, [&dialog](int value) {
    if (value == 3) dialog.SetCancelled(true);
  });
  EXPECT_TRUE(dialog.ImportFromFolder(folder_, version - 0.1));
  EXPECT_FALSE(dialog.Success);
  EXPECT_EQ(state(), before);
  EXPECT_DOUBLE_EQ(config_.GetDatabaseVersion(), version);
  EXPECT_EQ(dbs_.GetKeyValue(QStringLiteral("DATABASE\\Version")), storedVersion);
  EXPECT_TRUE(stagingTables().isEmpty());
  QStringList log;
  for (int i = 0; i < dialog.ListBoxLog->count(); ++i) log << dialog.ListBoxLog->item(i)->text();
  const QString stars(54, u'*');
  const qsizetype cancelLine = log.indexOf(QRegularExpression(QStringLiteral("^Import wurde vom Benutzer abgebrochen")));
  ASSERT_GT(cancelLine, 0) << log.join(u'\n').toStdString();
  ASSERT_LT(cancelLine + 1, log.size());
  EXPECT_EQ(log.at(cancelLine - 1), stars);
  EXPECT_EQ(log.at(cancelLine + 1), stars);
  // The cancel counts as the run's one warning.
  EXPECT_EQ(log.last(), QStringLiteral("Der Import wurde mit 0 Fehlern und 1 Warnungen beendet"));
  // The first two tables were in before the cancel.
  EXPECT_TRUE(log.contains(config_.GetTableCaption(QStringLiteral("KATALOG"))));
}

TEST_P(DataBaseDialogs, AnExportAsksBeforeItWritesIntoAFolderInUseAndDeletesNoUsersFile) {
  ASSERT_FALSE(exportTo(folder_));
  writeFile(QStringLiteral("export/notes.xml"), "mine");
  writeFile(QStringLiteral("export/photo.blob"), "mine too");
  dialogs_.answerNextMessage(MsgDlgButtonResult(mbNo));
  EXPECT_TRUE(exportTo(folder_));
  EXPECT_EQ(result_, TExportResult::Cancelled);
  ASSERT_EQ(dialogs_.messages().size(), 1);
  const QString question = dialogs_.messages().first().text;
  EXPECT_TRUE(question.startsWith(QStringLiteral("In dem Verzeichnis befindet sich bereits")));
  EXPECT_TRUE(QFile::exists(exportPath("KATALOG.XML")));
  // The question names the files a Yes overwrites: the earlier export's (never the user's), a
  // handful of them and then "...".
  const QStringList named = question.split(QStringLiteral("\r\n")).filter(QRegularExpression(QStringLiteral("^    ")));
  ASSERT_EQ(named.size(), 6) << question.toStdString();
  EXPECT_EQ(named.last(), QStringLiteral("    ..."));
  for (const QString& line : named.mid(0, 5)) {
    EXPECT_TRUE(QFile::exists(folder_ + u'/' + line.trimmed())) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("notes")) || line.contains(QStringLiteral("photo"))) << line.toStdString();
  }

  // Yes: the earlier export goes and a new one is written; the user's files stay.
  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  EXPECT_FALSE(exportTo(folder_));
  EXPECT_EQ(result_, TExportResult::Finished);
  EXPECT_FALSE(contentOf(exportPath("ART1.XML")).contains("K00000"));
  EXPECT_TRUE(QFile::exists(exportPath("KATALOG.XML")));
  EXPECT_EQ(contentOf(exportPath("notes.xml")), QByteArray("mine"));
  EXPECT_EQ(contentOf(exportPath("photo.blob")), QByteArray("mine too"));

  // A folder with other files but no export: asked as well.
  const QString other = makeDir(QStringLiteral("other"));
  writeFile(QStringLiteral("other/letter.txt"), "x");
  const int asked = int(dialogs_.messages().size());
  dialogs_.answerNextMessage(MsgDlgButtonResult(mbNo));
  EXPECT_TRUE(exportTo(other));
  EXPECT_EQ(dialogs_.messages().size(), asked + 1);
  EXPECT_FALSE(QFile::exists(other + QStringLiteral("/KATALOG.XML")));
}

TEST_P(DataBaseDialogs, ACancelMadeBeforeTheStartStopsBeforeAnythingIsAskedWrittenOrChanged) {
  ASSERT_FALSE(exportTo(folder_));
  const QByteArray exported = contentOf(exportPath("ART1.XML"));
  ASSERT_TRUE(exported.contains("K00000"));
  dbs_.DeleteAllRecords(QStringLiteral("ART"));
  const QStringList before = state();
  // Were the runs to go on, every question would be answered Yes.
  for (int i = 0; i < 3; ++i) dialogs_.answerNextMessage(MsgDlgButtonResult(mbYes));

  TImportDataBaseFromXML import(host_.get());
  import.SetCancelled(true);
  EXPECT_TRUE(import.ImportFromFolder(folder_, config_.GetDatabaseVersion()));
  EXPECT_FALSE(import.Success);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(stagingTables().isEmpty());

  TExportDataBaseToXML exporter(host_.get());
  exporter.Cancelled = true;
  EXPECT_TRUE(exporter.ExportToFolder(folder_));
  EXPECT_EQ(exporter.Result, TExportResult::Cancelled);
  EXPECT_EQ(contentOf(exportPath("ART1.XML")), exported);
  EXPECT_TRUE(dialogs_.messages().isEmpty()) << dialogs_.messageTexts().join(u'|').toStdString();
}

TEST_P(DataBaseDialogs, AnExportThatCannotMakeItsFolderIsAFailureNotAFinishedExport) {
  writeFile(QStringLiteral("a-file"), "x");
  EXPECT_TRUE(exportTo(root() + QStringLiteral("/a-file/export")));
  EXPECT_EQ(result_, TExportResult::Failed);
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(dialogs_.messages().first().type, mtError);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataBaseDialogs,
                         ::testing::Values(DialogDriver{"H2", &startH2}, DialogDriver{"MySQL", &startMySQL}),
                         [](const ::testing::TestParamInfo<DialogDriver>& row) { return std::string(row.param.name); });

}  // namespace
