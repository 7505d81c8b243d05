/*
 * Drives the H2 settings dialog against a real H2 driver over a temporary configuration. It checks
 * that a changed file password converts the catalogue's encryption, and that a refused or failed
 * conversion leaves files and settings untouched. It also checks how the server path, port and
 * data folder are validated and shown. SetUp starts the H2 runtime after the base fixture is
 * ready, and TearDown disconnects first. A test calls useConfig, then connect, fills ART through
 * addParts and builds the dialog through dialog(). Every message box goes through the scripted
 * dialog service, whose queued answers decide each confirmation.
 */
#include "database/drivers/h2/ui/FDialogH2Config.h"

#include "config/model/OrlDbsTypes.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQJDBC.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace testsupport {
namespace {

// A table description with only ART and its ARTNR field of size 20, enough for addParts to create
// the table and parts() to read it back.
const QByteArray kArt = "<TABLES><ART><Felder><ARTNR><Size>i20</Size></ARTNR></Felder></ART></TABLES>";
// The configuration key under which the dialog keeps the file password; tests read it with
// ReadDatabasePassword, or with ReadString to see whether the key exists at all.
const QString kPasswordKey = QStringLiteral("DATABASE\\H2Database\\Password");

// Lists every entry of the folder, hidden and system ones included, so a before-and-after
// comparison also catches files left beside the catalogue.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class H2ConfigDialog : public ConfigObjectTest {
 protected:
  // The H2 runtime is started only after the base fixture has set up its configuration.
  void SetUp() override {
    ConfigObjectTest::SetUp();
    StartH2Driver();
  }
  void TearDown() override {
    // Disconnects before the base fixture tears down, so no test leaves a connection open behind
    // it.
    disconnect();
    ConfigObjectTest::TearDown();
  }
  void useConfig(const QByteArray& h2Settings) {
    // Wraps the H2 settings in a DATABASE section whose TYP selects the H2 driver and which
    // carries ART; an empty argument leaves the H2 section empty.
    open("<DATABASE><TYP>sH2Database</TYP><H2Database>" + h2Settings + "</H2Database>" + kArt + "</DATABASE>");
    // The driver gets its configuration and type name here and nowhere else in the fixture, so
    // useConfig must run before connect or dialog().
    driver_.SetConfig(&config_);
    driver_.SetTypeName(QStringLiteral("H2Database"));
  }
  void connect() {
    QString user;
    QString password;
    // Connects with empty credentials; the reconnects after each conversion show that the login
    // then uses the password stored in the configuration.
    driver_.SetConnected(true, user, password, false, true, false);
  }
  void disconnect() {
    QString user;
    QString password;
    driver_.SetConnected(false, user, password, false, true, false);
  }
  // Builds a dialog bound to the fixture's driver and loads its settings after Driver is set; the
  // caller owns it, and reassigning the pointer destroys the previous dialog.
  std::unique_ptr<TDialogH2Config> dialog() {
    auto form = std::make_unique<TDialogH2Config>(nullptr);
    form->Driver = &driver_;
    form->LoadSettings();
    return form;
  }
  // The catalogue's parts, read through the driver.
  QStringList parts() {
    TOrlRecords records;
    QStringList found;
    // Walks every ART row through a driver query and collects ARTNR in the query's order; the
    // query is freed once it reaches its end.
    DbQuery* query = driver_.CreateAbfrageAll(QStringLiteral("ART"), {QStringLiteral("ARTNR")}, 0);
    while (!driver_.QueryEof(query)) {
      QString value;
      driver_.GetFieldValueByName(query, QStringLiteral("ARTNR"), value);
      found << value;
      driver_.QueryNext(query);
    }
    driver_.FreeQuery(query);
    return found;
  }
  void addParts(std::initializer_list<const char*> numbers) {
    // Creates ART from its description before inserting, so each number becomes one record with
    // only ARTNR set.
    driver_.DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("ART")), nullptr, false, nullptr);
    for (const char* number : numbers) {
      TOrlRecord record;
      record.SetValue(QStringLiteral("ARTNR"), QLatin1String(number));
      driver_.InsertRecord(QStringLiteral("ART"), record, QString());
    }
  }
  // The engine's data file in the driver's data folder; readableInFile and the byte snapshots look
  // at this file alone.
  QString dataFile() const { return driver_.DataFolder() + QStringLiteral("/QXData.mv.db"); }
  // Whether the part numbers stand in the file as plain text.
  bool readableInFile() const { return contentOf(dataFile()).contains("Kupplungsscheibe47"); }

  // Records every message shown and answers confirmations from a queue; tests queue an answer
  // before each done and count messages to see which ones appeared.
  ScriptedDialogService dialogs_;
  TOrlDbsDataBaseH2 driver_;
};

// Each round encrypts the plain catalogue with a password and then decrypts it again, so the next
// password also starts from plain text.
TEST_F(H2ConfigDialog, ANewPasswordEncryptsTheCatalogueWhichReopensWithItAndAnEmptyOneDecryptsIt) {
  useConfig({});
  connect();
  addParts({"Kupplungsscheibe47", "Bremsbelag-0815"});
  const QStringList rows = parts();
  ASSERT_EQ(rows.size(), 2);
  // Closing everything writes the inserted rows to disk, so the plain-text check sees them before
  // any encryption.
  driver_.CloseAll(false);
  ASSERT_TRUE(readableInFile());

  // Passwords beyond Latin-1 too (the euro sign): the conversion and the login must hand the
  // engine one form.
  for (const QString& password : {QStringLiteral("abc"), QStringLiteral("Grüße"), QStringLiteral("€")}) {
    // Marks any failure with the password of this round.
    SCOPED_TRACE(password.toStdString());
    // The driver has the catalogue open again when the dialog converts it.
    ASSERT_EQ(parts(), rows);
    // The conversion needs the catalogue open in the driver when the dialog starts.
    ASSERT_TRUE(driver_.IsOpen());
    const QStringList entries = entriesOf(driver_.DataFolder());

    // The message count before this round, so the checks below count only what this round adds.
    const qsizetype asked = dialogs_.messages().size();
    auto form = dialog();
    form->edtPassword->setText(password);
    // Queues the Yes for the confirmation the dialog asks before converting.
    dialogs_.answerNextMessage(mrYes);
    // done(mrOk) validates and converts; a refusal leaves result() at 0, so the message texts are
    // printed when the result differs.
    form->done(mrOk);
    EXPECT_EQ(form->result(), int(mrOk)) << dialogs_.messageTexts().join(u'|').toStdString();
    // Exactly one new message, the confirmation: no error was shown.
    ASSERT_EQ(dialogs_.messages().size(), asked + 1);
    EXPECT_EQ(dialogs_.messages().last().type, mtConfirmation);
    EXPECT_EQ(config_.ReadDatabasePassword(kPasswordKey), password);
    // The part number no longer appears as plain text, so the file is encrypted.
    EXPECT_FALSE(readableInFile());
    // Nothing of the conversion is left beside the catalogue.
    EXPECT_EQ(entriesOf(driver_.DataFolder()).join(u' ').toStdString(), entries.join(u' ').toStdString());
    // The driver reconnected with the new password.
    ASSERT_TRUE(driver_.IsConnected());
    EXPECT_EQ(parts(), rows);
    // So does a driver that reads the stored password afresh.
    disconnect();
    // A full disconnect and connect reads the stored password afresh, so this checks that the
    // stored form opens the converted file.
    connect();
    EXPECT_EQ(parts(), rows);

    ASSERT_TRUE(driver_.IsOpen());
    form = dialog();
    // A fresh dialog starts from the password the configuration now holds.
    EXPECT_EQ(form->StoredPassword, password);
    form->edtPassword->clear();
    dialogs_.answerNextMessage(mrYes);
    form->done(mrOk);
    EXPECT_EQ(form->result(), int(mrOk)) << dialogs_.messageTexts().join(u'|').toStdString();
    // No empty password is stored: the key goes.
    EXPECT_EQ(config_.ReadString(kPasswordKey, QStringLiteral("<none>")), QStringLiteral("<none>"));
    EXPECT_TRUE(readableInFile());
    EXPECT_EQ(parts(), rows);
    // Two messages per round: the confirmation to encrypt and the one to decrypt.
    EXPECT_EQ(dialogs_.messages().size(), asked + 2);
  }
}

// A catalogue encrypted when the login handed the engine a file password's characters as they
// were: it opens under its stored password and converts to another one and to none.
TEST_F(H2ConfigDialog, ACatalogueEncryptedByTheEarlierLoginOpensAndConverts) {
  // Builds a plain catalogue with two parts through the driver, then works on its files directly.
  useConfig({});
  connect();
  addParts({"Kupplungsscheibe47", "Bremsbelag-0815"});
  const QStringList rows = parts();
  disconnect();
  const QString dump = root() + QStringLiteral("/catalogue.sql");
  const QString database = QFileInfo(dataFile()).path() + QStringLiteral("/QXData");
  // Opens the catalogue through JDBC, bypassing the driver and the dialog: an encrypted file adds
  // CIPHER=AES to the URL and puts the file password before the user password, separated by a
  // blank.
  const auto run = [&](const QString& filePassword, const QString& statement) {
    TJDBCConnection connection;
    connection.SetUrl(QStringLiteral("jdbc:h2:split:") + database + (filePassword.isEmpty() ? QString() : QStringLiteral(";CIPHER=AES")));
    connection.SetUser(QString::fromUtf16(kH2User));
    connection.SetPassword(filePassword.isEmpty() ? QStringLiteral("q7") : filePassword + QStringLiteral(" q7"));
    connection.Connect(true);
    connection.ExecuteSQL(statement);
    connection.Connect(false);
  };
  // Dumps the plain catalogue to a script once; each round rebuilds an encrypted file from it.
  run(QString(), QStringLiteral("SCRIPT TO '%1'").arg(dump));
  for (const QString& password : {QStringLiteral("€uro"), QStringLiteral("a–b"), QStringLiteral("złoty")}) {
    SCOPED_TRACE(password.toStdString());
    // Removing the data file lets RUNSCRIPT build a new one encrypted with this round's password.
    ASSERT_TRUE(QFile::remove(dataFile()));
    run(password, QStringLiteral("RUNSCRIPT FROM '%1'").arg(dump));
    ASSERT_FALSE(readableInFile());
    // Stores the same password, so the driver's next login is the one under test.
    config_.WriteDatabasePassword(kPasswordKey, password, 1);
    connect();
    EXPECT_EQ(parts(), rows);

    // The conversion must start from a file encrypted this way and end with one that opens under
    // the new password.
    auto form = dialog();
    form->edtPassword->setText(QStringLiteral("neu7"));
    dialogs_.answerNextMessage(mrYes);
    form->done(mrOk);
    EXPECT_EQ(form->result(), int(mrOk)) << dialogs_.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(config_.ReadDatabasePassword(kPasswordKey), QStringLiteral("neu7"));
    disconnect();
    connect();
    EXPECT_EQ(parts(), rows);
    disconnect();

    // Straight to no password, from the earlier form again.
    ASSERT_TRUE(QFile::remove(dataFile()));
    // Rebuilds the encrypted file, so the conversion to no password starts from the same state as
    // the first one.
    run(password, QStringLiteral("RUNSCRIPT FROM '%1'").arg(dump));
    config_.WriteDatabasePassword(kPasswordKey, password, 1);
    connect();
    form = dialog();
    form->edtPassword->clear();
    dialogs_.answerNextMessage(mrYes);
    form->done(mrOk);
    EXPECT_EQ(form->result(), int(mrOk)) << dialogs_.messageTexts().join(u'|').toStdString();
    // The part numbers are plain text again, and the driver still reads both rows.
    EXPECT_TRUE(readableInFile());
    EXPECT_EQ(parts(), rows);
    disconnect();
  }
}

TEST_F(H2ConfigDialog, ADeclinedOrFailedConversionKeepsTheDialogOpenAndWritesNothing) {
  useConfig({});
  // Connecting once and disconnecting leaves the catalogue on disk but closed while the dialog
  // works.
  connect();
  disconnect();
  auto form = dialog();
  // Snapshots of the configuration file and the data file; every refusal below must leave both
  // byte for byte.
  const QByteArray before = contentOf(path_);
  const QByteArray database = contentOf(dataFile());
  // A password the engine cannot take is refused before anything is asked, converted or stored.
  form->edtPassword->setText(QStringLiteral("geheim 7"));
  // A password with a blank is refused with an error, and no answer is queued because no
  // confirmation comes.
  form->done(mrOk);
  EXPECT_EQ(form->result(), 0);
  // Only the error was shown: nothing was asked.
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(dialogs_.messages().first().type, mtError);
  EXPECT_EQ(contentOf(path_), before);
  EXPECT_EQ(contentOf(dataFile()), database);
  // Nor one whose characters would reach the engine as "?", with a message of its own.
  form->edtPassword->setText(QStringLiteral("пароль"));
  // The Cyrillic password is refused like the blank one, but its message text differs from the
  // first error.
  form->done(mrOk);
  EXPECT_EQ(form->result(), 0);
  ASSERT_EQ(dialogs_.messages().size(), 2);
  EXPECT_EQ(dialogs_.messages().last().type, mtError);
  EXPECT_NE(dialogs_.messages().last().text, dialogs_.messages().first().text);
  EXPECT_EQ(contentOf(path_), before);
  EXPECT_EQ(contentOf(dataFile()), database);

  form->edtPassword->setText(QStringLiteral("geheim7"));
  // A valid password whose confirmation is answered No: the dialog stays open and nothing is
  // written.
  dialogs_.answerNextMessage(mrNo);
  form->done(mrOk);
  EXPECT_EQ(form->result(), 0);
  EXPECT_EQ(contentOf(path_), before);

  // A stored password the files were never encrypted with: the engine refuses, and says why.
  form->StoredPassword = QStringLiteral("not the files' password");
  dialogs_.answerNextMessage(mrYes);
  form->done(mrOk);
  EXPECT_EQ(form->result(), 0);
  EXPECT_EQ(contentOf(path_), before);
  // Five messages: the two errors, the declined confirmation, this confirmation and the engine's
  // error.
  ASSERT_EQ(dialogs_.messages().size(), 5);
  EXPECT_EQ(dialogs_.messages().last().type, mtError);
  // The translated message, and on its second line the engine's reason.
  const QStringList lines = dialogs_.messages().last().text.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 2) << lines.join(u'|').toStdString();
  EXPECT_FALSE(lines.at(1).trimmed().isEmpty());

  // Without a database nothing is converted: the password is stored as it is.
  QDir(driver_.DataFolder()).removeRecursively();
  // With the data folder gone there is nothing to convert; the dialog closes with OK and stores
  // the text of the edit.
  form->done(mrOk);
  EXPECT_EQ(form->result(), int(mrOk));
  // What is stored is the edit's text, not the StoredPassword set above.
  EXPECT_EQ(config_.ReadDatabasePassword(kPasswordKey), QStringLiteral("geheim7"));
}

TEST_F(H2ConfigDialog, AConversionThatFailsHalfwayLeavesTheOriginalAsItWasWithItsOldPassword) {
  useConfig({});
  connect();
  addParts({"Kupplungsscheibe47", "Bremsbelag-0815"});
  const QStringList rows = parts();
  // First encrypts the catalogue, so the conversion that fails starts from an encrypted file.
  auto form = dialog();
  form->edtPassword->setText(QStringLiteral("Grüße7"));
  dialogs_.answerNextMessage(mrYes);
  form->done(mrOk);
  ASSERT_EQ(form->result(), int(mrOk)) << dialogs_.messageTexts().join(u'|').toStdString();
  // Closing writes everything to disk before the snapshots are taken.
  driver_.CloseAll(false);
  const QByteArray original = contentOf(dataFile());
  const QStringList entries = entriesOf(driver_.DataFolder());
  const QByteArray settings = contentOf(path_);

  form = dialog();
  form->edtPassword->setText(QStringLiteral("neu"));
  dialogs_.answerNextMessage(mrYes);
  {
    // The engine fails halfway through writing the converted file.
    const testsupport::FileSizeLimit limit(original.size() / 2);
    ASSERT_TRUE(limit.isSet());
    form->done(mrOk);
  }
  EXPECT_EQ(form->result(), 0);
  // Three messages: the first conversion's confirmation, this one's and the error.
  ASSERT_EQ(dialogs_.messages().size(), 3);
  EXPECT_EQ(dialogs_.messages().last().type, mtError);
  // The reason: the engine's input/output error.
  EXPECT_TRUE(dialogs_.messages().last().text.contains(QStringLiteral("90031"))) << dialogs_.messages().last().text.toStdString();
  // The encrypted file is unchanged byte for byte.
  EXPECT_EQ(contentOf(dataFile()), original);
  // Nothing half-written is left beside it.
  EXPECT_EQ(entriesOf(driver_.DataFolder()).join(u' ').toStdString(), entries.join(u' ').toStdString());
  EXPECT_EQ(contentOf(path_), settings);
  // The stored password stays the one the file is still encrypted with, so the rows still read.
  EXPECT_EQ(config_.ReadDatabasePassword(kPasswordKey), QStringLiteral("Grüße7"));
  EXPECT_EQ(parts(), rows);
}

// Tests CollectInvalidChars alone on sample paths, then the check the dialog runs on OK in server
// mode.
TEST_F(H2ConfigDialog, TheServerPathRefusesTheCharactersADatabaseNameMayNotHave) {
  struct Row {
    const char* name;
    QString path;
    QStringList found;
  };
  // Expected lists are in the order given here, not the order in which the characters appear in
  // the path. "a.b.c" shows that a repeated character is reported once. The last row shows that
  // letters beyond Latin-1 are judged whole, not by their low byte.
  const Row rows[] = {
      {"Plain", QStringLiteral("Katalog"), {}},
      {"DriveAndFolder", QStringLiteral("C:\\Kat-1"), {QStringLiteral("-"), QStringLiteral("\\"), QStringLiteral(":")}},
      {"EachOnce", QStringLiteral("a.b.c"), {QStringLiteral(".")}},
      // Letters whose low byte is a punctuation mark: U+0121, U+012D, U+022E.
      {"LettersBeyondLatin1", QStringLiteral("Katalo\u0121\u012d\u022e"), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each list starts with a stale entry, so the check proves that CollectInvalidChars replaces
    // the list rather than appending to it.
    QStringList found{QStringLiteral("stale")};
    EXPECT_EQ(TDialogH2Config::CollectInvalidChars(row.path, found), !row.found.isEmpty());
    EXPECT_EQ(found, row.found);
  }

  // Server mode with the path from the table, so pressing OK runs the path check.
  useConfig("<ServerMode>bTrue</ServerMode><ServerPath>sC:\\Kat-1</ServerPath>");
  auto form = dialog();
  const QByteArray before = contentOf(path_);
  form->done(mrOk);
  EXPECT_EQ(form->result(), 0);
  ASSERT_EQ(dialogs_.messages().size(), 1);
  // The message ends with the found characters on a line of their own, separated by blanks.
  EXPECT_TRUE(dialogs_.messages().first().text.endsWith(QStringLiteral("\r\n- \\ :"))) << dialogs_.messages().first().text.toStdString();
  EXPECT_EQ(contentOf(path_), before);
  // In local mode the server path is not looked at.
  form->cbxLocalModeClick();
  // After switching to local mode the same path passes.
  EXPECT_TRUE(form->ValidateServerPath());
}

TEST_F(H2ConfigDialog, ThePortHintHasOneBlankBeforeTheDefault) {
  useConfig({});
  auto form = dialog();
  // The dialog is shown and its posted events processed, so the labels have their final positions
  // before they are compared.
  form->show();
  QCoreApplication::sendPostedEvents();
  // The hint text ends in one blank, and the comparison below expects the default's label to start
  // right after it.
  ASSERT_EQ(form->Lb_Port->text(), QStringLiteral("(9299) = "));
  // The default's text starts where the hint's blank ends.
  EXPECT_EQ(form->lb_Standard->x() - form->Lb_Port->x(),
            form->Lb_Port->fontMetrics().horizontalAdvance(form->Lb_Port->text()));
}

TEST_F(H2ConfigDialog, ShowsThePresetServerAndPortAndTheDataFolderAbsolute) {
  // The configuration presets server db1 and port 7000.
  useConfig("<Server>sdb1</Server><Port>i7000</Port>");
  struct Row {
    const char* name;
    bool useConfigured;
    const char* presetPort;
    const char* server;
    int port;
  };
  // Configured takes db1 and 7000 from the configuration. The presets take srv and 9400. A preset
  // port that is no number falls back to 9299, the port the hint shows.
  const Row rows[] = {
      {"Configured", true, "9400", "db1", 7000},
      {"Preset", false, "9400", "srv", 9400},
      {"PresetPortNoNumber", false, "abc", "srv", 9299},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built by hand because UseConfiguredServer and the presets must be set before LoadSettings
    // reads them.
    auto form = std::make_unique<TDialogH2Config>(nullptr);
    form->Driver = &driver_;
    form->UseConfiguredServer = row.useConfigured;
    form->PresetServer = QStringLiteral("srv");
    form->PresetPort = QLatin1String(row.presetPort);
    form->LoadSettings();
    EXPECT_EQ(form->edtServer->text(), QLatin1String(row.server));
    EXPECT_EQ(form->edtPort->value(), row.port);
  }
  // Nothing configured: "Data" was stored and is shown as the folder it means.
  auto form = dialog();
  // The data folder is resolved against the folder of the configuration file, and the checks
  // accept either separator style.
  const QString data = QFileInfo(path_).absolutePath() + QStringLiteral("/Data");
  EXPECT_EQ(QDir::fromNativeSeparators(form->DirectoryEditData->text()), data);
  // The configuration's path read resolves to the same folder the dialog shows.
  EXPECT_EQ(QDir::fromNativeSeparators(config_.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Data"), QString())), data);
}

}  // namespace
}  // namespace testsupport
