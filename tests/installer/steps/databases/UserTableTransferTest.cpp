// The carry-over of an earlier installation's user tables through the database's exchange files,
// over a real H2 database: the exchange's progress as the copy steps see it, a transfer without
// one, and the carry-over of a database in a folder another user owns, done as that user.

#include "installer/steps/inst_CopySteps.h"
#include "installer/steps/inst_UserTableWorker.h"

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/exchange/ConvertOldUserData.h"
#include "platform/ServiceUser.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace {

using testsupport::InstallConfigDocument;

class UserTableTransfer : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    testsupport::StartH2Driver();
  }
  // A project with its H2 database made, and notes 1..noteCount in it.
  QString project(const QString& folder, int noteCount) {
    const QString file = writeFile(folder + QStringLiteral("/Orl.vqk"),
                                   InstallConfigDocument("<DATABASE><TYP>sH2Database</TYP><H2Database><Verzeichnis>"
                                                         "<Local>sDATA</Local><Data>sDATA</Data></Verzeichnis>"
                                                         "</H2Database></DATABASE>"));
    withDatabase(file, [&](TOrlDbsExe& database) {
      EXPECT_TRUE(database.CreateDatabase(true, nullptr, 0, nullptr, QString()));
      database.SetActive(true);
      for (int i = 1; i <= noteCount; ++i) {
        TOrlRecord note;
        note.SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("DE"));
        note.SetValue(QStringLiteral("N_LFDNR"), QString::number(i));
        note.SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Note %1").arg(i));
        database.InsertRecord(QStringLiteral("NOTIZ"), note, nullptr, QString());
      }
    });
    return file;
  }
  static void withDatabase(const QString& projectFile, const std::function<void(TOrlDbsExe&)>& body) {
    TOrlConfigExe config;
    ASSERT_TRUE(config.OpenFile(projectFile, true));
    TOrlDbsExe database;
    database.SetConfig(&config);
    body(database);
    database.SetActive(false);
  }
  struct Report {
    int position;
    QString text;
    int maximum;
  };
};

TEST_F(UserTableTransfer, TheExchangesProgressArrivesAsPositionTextAndMaximum) {
  const QString old = project(QStringLiteral("old"), 3);
  const QString fresh = project(QStringLiteral("new"), 0);
  const TUserTableTransfer transfer = OldUserTableTransfer();
  QList<Report> reports;
  const TUserTableProgress progress = [&](int position, const QString& text, int maximum) { reports << Report{position, text, maximum}; };

  const QString folder = transfer.ExportTables(old, progress);
  EXPECT_EQ(folder, UserTableExportFolder(old));
  // The rows of the notes counted against their total, and the saving of a file without one.
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(), [](const Report& r) { return r.position == 3 && r.maximum == 3; }));
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(),
                          [](const Report& r) { return r.maximum == -1 && r.text.contains(QLatin1String("NOTIZ")); }));
  ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/NOTIZ.XML")));

  reports.clear();
  EXPECT_TRUE(transfer.ImportTables(fresh, folder, progress));
  EXPECT_TRUE(std::any_of(reports.cbegin(), reports.cend(), [](const Report& r) { return r.maximum > 0 && r.position <= r.maximum; }));
  withDatabase(fresh, [](TOrlDbsExe& database) {
    database.SetActive(true);
    EXPECT_EQ(database.CountTableRecords(QStringLiteral("NOTIZ")), 3);
  });
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(UserTableTransfer, WithoutAProgressFunctionTheTablesAreCarriedOverAllTheSame) {
  const QString old = project(QStringLiteral("old"), 2);
  const QString fresh = project(QStringLiteral("new"), 0);
  const TUserTableTransfer transfer = OldUserTableTransfer();
  const QString folder = transfer.ExportTables(old, {});
  ASSERT_EQ(folder, UserTableExportFolder(old));
  EXPECT_TRUE(transfer.ImportTables(fresh, folder, {}));
  withDatabase(fresh, [](TOrlDbsExe& database) {
    database.SetActive(true);
    EXPECT_EQ(database.CountTableRecords(QStringLiteral("NOTIZ")), 2);
  });
  // A project that is not there gives no folder.
  EXPECT_TRUE(transfer.ExportTables(root() + QStringLiteral("/missing/Orl.vqk"), {}).isEmpty());
}

// The users' database in a folder another user owns (65534 here; a network installation's DATA
// belongs to the H2 service's user), carried over by an update run as root: the work is done by
// the installer run as that user, which is all the folder's contents can steer.
class UserTableTransferAsOwner : public UserTableTransfer {
 protected:
  void SetUp() override {
    UserTableTransfer::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "only root hands the work to another user";
    openToUnprivilegedUsers();
    SetUserTableWorkerProgram(QStringLiteral(ORL_INSTALL_PROGRAM));
    // A folder of root's alone, and what it holds, as the other user must never change it.
    rootOnly = makeDir(QStringLiteral("root-only"));
    writeFile(QStringLiteral("root-only/secret"), "root's secret");
    writeFile(QStringLiteral("root-only/lobs/1.lob.db"), "root's lob");
    ASSERT_TRUE(QFile::setPermissions(rootOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(rootOnly + QStringLiteral("/secret"), QFile::ReadOwner | QFile::WriteOwner));
  }
  void TearDown() override {
    SetUserTableWorkerProgram({});
    UserTableTransfer::TearDown();
  }
  // Gives the folder and all below it to the other user, links themselves and not what they name.
  static void giveToOther(const QString& folder) {
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("65534:65534"), folder});
    ASSERT_TRUE(chown.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(chown.exitCode(), 0) << chown.readAllStandardError().toStdString();
  }
  // Runs SQL on the user tables' database of the folder with the engine's own tool, as root.
  void runScript(const QString& folder, const QByteArray& sql) {
    const QString script = writeFile(QStringLiteral("script.sql"), sql);
    QProcess java;
    java.setProcessChannelMode(QProcess::MergedChannels);
    java.start(QStringLiteral("java"), {QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-Duser.home=") + home(),
                                        QStringLiteral("-Djava.io.tmpdir=") + makeDir(QStringLiteral("tmp")), QStringLiteral("-cp"),
                                        H2ServerEngineJar(), QStringLiteral("org.h2.tools.RunScript"), QStringLiteral("-url"),
                                        QStringLiteral("jdbc:h2:split:") + folder + QStringLiteral("/QXLocal"), QStringLiteral("-user"),
                                        QString::fromUtf16(kH2User), QStringLiteral("-password"), QString::fromUtf16(kH2FixedPassword),
                                        QStringLiteral("-script"), script});
    ASSERT_TRUE(java.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(java.exitCode(), 0) << java.readAll().toStdString();
  }
  // Every file and folder below the root-only folder: its content (files), owner and mode.
  std::map<QString, std::tuple<QByteArray, uid_t, mode_t>> rootOnlyTree() const {
    std::map<QString, std::tuple<QByteArray, uid_t, mode_t>> tree;
    QDirIterator entries(rootOnly, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      const QString path = entries.next();
      struct stat st {};
      ::lstat(QFile::encodeName(path).constData(), &st);
      tree[path] = {S_ISREG(st.st_mode) ? contentOf(path) : QByteArray(), st.st_uid, st.st_mode};
    }
    return tree;
  }
  static int notesIn(const QString& projectFile) {
    int notes = -1;
    withDatabase(projectFile, [&](TOrlDbsExe& database) {
      database.SetActive(true);
      notes = database.CountTableRecords(QStringLiteral("NOTIZ"));
    });
    return notes;
  }

  QString rootOnly;
};

// Code in the users' database -- a trigger in Java source, which the engine compiles and runs
// when the table is opened and read -- runs in the carry-over as the folder's owner, never as
// root: what it writes into a folder everyone may write belongs to that user, and root's own
// folder gets nothing. Every row is carried over all the same, and the export goes.
TEST_F(UserTableTransferAsOwner, ATriggerInTheUsersDatabaseRunsAsTheFoldersOwnerNeverAsRoot) {
  const QString marks = makeSharedFolder(QStringLiteral("marks"));
  const QString old = project(QStringLiteral("old"), 3);
  const QString fresh = project(QStringLiteral("new"), 0);
  const QString data = root() + QStringLiteral("/old/DATA");
  ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("/QXLocal.mv.db")));
  // Each call of the trigger writes a mark into both folders.
  runScript(data, QStringLiteral("CREATE TRIGGER SPY BEFORE SELECT ON NOTIZ AS $$org.h2.api.Trigger create() {\n"
                                 "  return (org.h2.api.Trigger) java.lang.reflect.Proxy.newProxyInstance(\n"
                                 "      org.h2.api.Trigger.class.getClassLoader(), new Class<?>[] {org.h2.api.Trigger.class},\n"
                                 "      (proxy, method, arguments) -> {\n"
                                 "        for (String folder : new String[] {\"%1\", \"%2\"}) {\n"
                                 "          try {\n"
                                 "            java.nio.file.Files.writeString(java.nio.file.Path.of(folder, method.getName() + \"-\" + System.nanoTime()), \"ran\");\n"
                                 "          } catch (Exception e) {\n"
                                 "          }\n"
                                 "        }\n"
                                 "        return null;\n"
                                 "      });\n"
                                 "}$$;\n")
                                 .arg(marks, rootOnly)
                                 .toUtf8());
  // The trigger ran as it was made, in root's own tool: those marks go.
  for (const QString& folder : {marks, rootOnly})
    for (const QString& mark : QDir(folder).entryList(QDir::Files))
      ASSERT_TRUE(QFile::remove(folder + u'/' + mark));
  const auto before = rootOnlyTree();
  giveToOther(data);
  giveToOther(root() + QStringLiteral("/new/DATA"));

  const TUserTableTransfer transfer = OldUserTableTransfer();
  const QString folder = transfer.ExportTables(old, {});
  ASSERT_EQ(folder, UserTableExportFolder(old));
  EXPECT_TRUE(transfer.ImportTables(fresh, folder, {}));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(notesIn(fresh), 3);

  const QStringList ran = QDir(marks).entryList(QDir::Files);
  EXPECT_FALSE(ran.isEmpty()) << "the trigger never ran";
  for (const QString& mark : ran) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(marks + u'/' + mark).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << mark.toStdString();
  }
  EXPECT_EQ(rootOnlyTree(), before);
}

// What the owner of the database's folder plants there -- links to root's files and folders, a
// further name root gave one of its files, a FIFO -- changes, makes, copies, deletes and waits for
// nothing outside the installation, whether the export completes (the tables are then imported
// and the old database deleted) or not (it is then set aside); the hand-over of the folders afterwards leaves root's
// files root's, and the installation's list of database files names nothing outside it.
TEST_F(UserTableTransferAsOwner, WhatTheFoldersOwnerPlantsChangesNothingOutsideTheInstallation) {
  struct Row {
    const char* name;
    // Run in DATA as root, after the folder is the other user's; %1 is the root-only folder.
    const char* plant;
    bool exported;
  };
  const Row rows[] = {
      {"the user tables' trace a link to root's file", "ln -s %1/secret QXLocal.trace.db", true},
      {"the catalogue's trace a link to root's file", "ln -s %1/secret QXData.trace.db", true},
      {"the catalogue's attachments a link to root's folder", "rm -rf QXData.lobs.db; ln -s %1/lobs QXData.lobs.db", true},
      {"a further name of root's file beside the database", "ln %1/secret QXData.zz.db", true},
      {"the user tables' database a link into root's folder", "mv QXLocal.mv.db moved.db; ln -s %1/QXLocal.mv.db QXLocal.mv.db", true},
      {"the user tables' database a FIFO", "rm QXLocal.mv.db; mkfifo QXLocal.mv.db", false},
      {"the catalogue's database a link to a FIFO", "mkfifo ../fifo; mv QXData.mv.db moved.db; ln -s ../fifo QXData.mv.db", false},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString name = QStringLiteral("inst%1").arg(++number);
    const QString old = project(name, 2);
    const QString installFolder = root() + u'/' + name;
    const QString data = installFolder + QStringLiteral("/DATA");
    giveToOther(data);
    const auto before = rootOnlyTree();
    QProcess plant;
    plant.setWorkingDirectory(data);
    plant.start(QStringLiteral("sh"), {QStringLiteral("-ec"), QString::fromLatin1(row.plant).arg(rootOnly)});
    ASSERT_TRUE(plant.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(plant.exitCode(), 0) << plant.readAllStandardError().toStdString();
    ASSERT_EQ(::lchown(QFile::encodeName(data).constData(), 65534, 65534), 0);

    const TUserTableTransfer transfer = OldUserTableTransfer();
    const QString folder = transfer.ExportTables(old, {});
    EXPECT_EQ(!folder.isEmpty(), row.exported);
    if (!folder.isEmpty()) {
      // The import opens the user tables' database for writing, making it where it is missing.
      transfer.ImportTables(old, folder, {});
      DeleteOldH2DatabaseAsOwner(installFolder);
    } else {
      const QString kept = SetAsideOldH2Database(installFolder, QDate(2026, 3, 9));
      EXPECT_EQ(kept, KeptH2DatabaseFolder(installFolder, QDate(2026, 3, 9)));
      EXPECT_FALSE(QFileInfo::exists(installFolder + QStringLiteral("/UserTableExport")));
    }
    EXPECT_TRUE(platform::giveFolderTo(data, {65534, 65534}).ok());
    for (const QString& file : InstallationDatabaseFiles(installFolder)) EXPECT_TRUE(file.startsWith(data + u'/')) << file.toStdString();
    EXPECT_EQ(rootOnlyTree(), before);
    for (const char* made : {"QXLocal.mv.db", "QXData.mv.db", "QXLocal.trace.db"})
      EXPECT_FALSE(QFileInfo::exists(rootOnly + u'/' + QLatin1String(made))) << made;
  }
}

}  // namespace
