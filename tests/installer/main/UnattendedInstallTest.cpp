// The unattended installation end to end: the repository's sample medium made in the test's
// folder, the installer on it run as a process of its own with a mode number, every system-wide
// place re-rooted into the test's folder.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/exchange/ConvertOldUserData.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class UnattendedInstall : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    medium = root() + QStringLiteral("/medium");
    instDir = root() + QStringLiteral("/Program Files/Korvane Sample");
    menu = home() + QStringLiteral("/.local/share/applications/Korvane Sample");
  }

  void makeMedium(const QStringList& variants = {}, const QString& installFolder = {}) {
    QProcess make;
    make.start(QStringLiteral("bash"), QStringList{QStringLiteral(ORL_SAMPLE_MEDIUM_SCRIPT), medium, QStringLiteral("--build-dir"),
                                                   QStringLiteral(ORL_BUILD_DIR), QStringLiteral("--instdir"),
                                                   installFolder.isEmpty() ? instDir : installFolder} +
                                           variants);
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  }

  struct Run {
    int exitCode = -1;
    QString error;
  };
  // The installer of the medium, with its configuration named and a mode number.
  Run install(const QString& mode, const QProcessEnvironment& extra = {}) {
    return runInstaller({medium + QStringLiteral("/Install.cfg"), mode}, extra);
  }
  // The installer of the medium with the arguments (after "-NOSINGLESTART"); as the user nobody
  // where asked, as an administrator's run would be made by a user without rights.
  Run runInstaller(const QStringList& arguments, const QProcessEnvironment& extra = {}, bool asNobody = false) {
    QProcess process;
    if (asNobody)
      process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
      });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(extra);
#if defined(__SANITIZE_ADDRESS__)
    // An update opens the earlier installation's H2 database in a Java VM of the installer's own,
    // whose signal handling and threads leave no room for the leak check.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0:handle_segv=0"));
#endif
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(medium + QStringLiteral("/install"), QStringList{QStringLiteral("-NOSINGLESTART")} + arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the installer did not end";
      return run;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    run.exitCode = process.exitCode();
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }

  // The files below a folder, relative, sorted; links are listed, never followed.
  static QStringList tree(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
  }
  // What a full installation of the medium brings: the medium less the installer's own files and
  // the folders of other systems.
  QStringList mediumInstallTree() const {
    QStringList expected;
    for (const QString& file : tree(medium)) {
      const QString upper = file.toUpper();
      if (upper == QLatin1String("INSTALL") || upper == QLatin1String("INSTALL.CFG") || upper.startsWith(QLatin1String("INSTALL_LANG_")) ||
          upper.startsWith(QLatin1String("ADOBE/")) || upper.startsWith(QLatin1String("EXTINSTALLER/")))
        continue;
      expected << file;
    }
    return expected;
  }
  QStringList logList(const QString& name) const { return testsupport::UninstallLogList(instDir, name); }
  QString installed(const QString& relative) const { return instDir + QLatin1Char('/') + relative; }
  static ino_t inode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
  }
  static QProcessEnvironment variable(const char* name, const QString& value) {
    QProcessEnvironment environment;
    environment.insert(QLatin1String(name), value);
    return environment;
  }

  // Files and folders below a folder, relative, sorted; links are listed, never followed.
  static QStringList entries(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
  }

  static constexpr uid_t kNobody = 65534;

  QString medium;
  QString instDir;
  QString menu;
};

TEST_F(UnattendedInstall, ModeZeroInstallsTheMediumFullyWithMenuEntriesUninstallRecordAndExternalInstallers) {
  makeMedium();
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();

  QStringList expected = mediumInstallTree();
  const QStringList copied = expected;
  expected << QStringLiteral("SampleRuntime/installed.txt") << QStringLiteral("Uninstall.log");
  expected.sort();
  EXPECT_EQ(tree(instDir), expected);

  QFile log(installed(QStringLiteral("Uninstall.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The first line exactly, whatever ends it.
  QByteArray first = log.readLine();
  while (first.endsWith('\n') || first.endsWith('\r')) first.chop(1);
  EXPECT_EQ(first, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  log.close();
  EXPECT_EQ(logList(QStringLiteral("Files")).size(), copied.size());
  EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  // The Windows program is warned about, never started.
  EXPECT_EQ(logList(QStringLiteral("Warning")), QStringList{medium + QStringLiteral("/ExtInstaller/driver/setup.exe")});

  TOrlConfigExe project;
  ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
  EXPECT_FALSE(project.ReadBool(QStringLiteral("VIEWER\\CD-Start"), true));
  EXPECT_EQ(project.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Local"), QString()), installed(QStringLiteral("LOCAL")));

  EXPECT_EQ(contentOf(installed(QStringLiteral("SampleRuntime/installed.txt"))),
            (QStringLiteral("--target=") + instDir + QStringLiteral("\n--language=EN\n--voll\n")).toUtf8());
  const QStringList entries = QDir(menu).entryList({QStringLiteral("*.desktop")}, QDir::Files);
  EXPECT_TRUE(entries.contains(QStringLiteral("Sample Catalogue.desktop"))) << entries.join(u'|').toStdString();
  EXPECT_TRUE(contentOf(menu + QStringLiteral("/Sample Catalogue.desktop")).contains(installed(QStringLiteral("Orl")).toUtf8()));

  TOrlConfigXML record;
  record.OpenFile(installed(QStringLiteral("Uninstall.log")));
  const QString entry = record.ReadString(QStringLiteral("Deinstall\\RegKey"), QString());
  ASSERT_FALSE(entry.isEmpty());
  EXPECT_TRUE(UninstallEntryMatches(entry, instDir)) << entry.toStdString();
  EXPECT_TRUE(QFileInfo::exists(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg")));
}

TEST_F(UnattendedInstall, ModeZeroOverAnInstallationUpdatesItAndKeepsTheUsersFiles) {
  makeMedium();
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  writeFile(QStringLiteral("Program Files/Korvane Sample/mine.txt"), "the user's own");
  writeFile(QStringLiteral("Program Files/Korvane Sample/obsolete.dat"), "black-listed");
  const QByteArray project = contentOf(installed(QStringLiteral("Orl.vqk")));
  const ino_t unchanged = inode(installed(QStringLiteral("DOKU/Quickstart.txt")));
  ASSERT_NE(unchanged, ino_t(0));

  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  // An unchanged file is left as it is, not written again.
  EXPECT_EQ(inode(installed(QStringLiteral("DOKU/Quickstart.txt"))), unchanged);
  EXPECT_EQ(contentOf(installed(QStringLiteral("Orl_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                QStringLiteral(".~wk"))),
            project);
  // The black list moved its file into the backup folder; the backup list kept a copy of its file
  // before the new one came.
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("obsolete.dat"))));
  EXPECT_EQ(contentOf(installed(QStringLiteral("Backup/obsolete.dat"))), "black-listed");
  EXPECT_EQ(contentOf(installed(QStringLiteral("Backup/DATA/parts.csv"))), contentOf(medium + QStringLiteral("/DATA/parts.csv")));
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/parts.csv"))), contentOf(medium + QStringLiteral("/DATA/parts.csv")));
  EXPECT_EQ(contentOf(installed(QStringLiteral("mine.txt"))), "the user's own");
}

TEST_F(UnattendedInstall, TheModeNumberChoosesTheInstallation) {
  struct Row {
    const char* mode;
    bool externalInstallers;
    bool dataCopied;
  };
  const Row rows[] = {
      // Full, without the external installers.
      {"11", false, true},
      // Network and the catalogue run from the medium: the runtime installer is told no full mode.
      {"2", true, true},
      {"1", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    QDir(instDir).removeRecursively();
    makeMedium();
    const Run run = install(QString::fromLatin1(row.mode));
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl"))));
    const QString marker = installed(QStringLiteral("SampleRuntime/installed.txt"));
    EXPECT_EQ(QFileInfo::exists(marker), row.externalInstallers);
    if (row.externalInstallers) {
      EXPECT_FALSE(contentOf(marker).contains("--voll"));
    }
    EXPECT_EQ(QFileInfo::exists(installed(QStringLiteral("DATA/catalogue.dat"))), row.dataCopied);
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
    // The catalogue run from the medium reads its data there.
    EXPECT_EQ(project.ReadPath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Data"), QString()),
              row.dataCopied ? installed(QStringLiteral("DATA")) : medium + QStringLiteral("/DATA"));
    if (QByteArray(row.mode) == "2") {
      // An update of a network installation would stop and update the H2 service, which this
      // installer does not set up: it says so and goes on.
      const Run update = install(QString::fromLatin1(row.mode));
      EXPECT_EQ(update.exitCode, 0) << update.error.toStdString();
      EXPECT_EQ(update.error.count(QLatin1String("H2 database service not touched")), 2) << update.error.toStdString();
    }
  }
}

TEST_F(UnattendedInstall, NotEnoughSpaceInstallsNothingAndEndsWithOne) {
  makeMedium();
  const Run run = install(QStringLiteral("0"), variable("KORVANE_TEST_FREE_BYTES", QStringLiteral("1000")));
  EXPECT_EQ(run.exitCode, 1) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("not enough free space"))) << run.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(instDir));
  EXPECT_FALSE(QFileInfo::exists(menu));
}

// A run that cannot install a file has failed, but it has not crashed: it says where it could not
// install, once, and leaves no entries of an installation that is not there.
TEST_F(UnattendedInstall, ADestinationThatCannotBeMadeInstallsNothingEndsWithTwoAndNamesTheFolder) {
  const QString blocker = writeFile(QStringLiteral("blocker"), "a file, not a folder");
  instDir = blocker + QStringLiteral("/Korvane Sample");
  makeMedium();
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_EQ(run.error.count(QLatin1String("cannot be made or written")), 1) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(instDir)) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("ended with an error"))) << run.error.toStdString();
  EXPECT_EQ(contentOf(blocker), "a file, not a folder");
  EXPECT_FALSE(QFileInfo::exists(menu));
  EXPECT_FALSE(QFileInfo::exists(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg")));
  EXPECT_TRUE(entries(root()).filter(QStringLiteral("Uninstall.log")).isEmpty()) << entries(root()).join(u'|').toStdString();
}

// Written with a trailing delimiter or a "." part, the destination is still the installation's
// folder: an update finds the earlier installation there and keeps its files.
TEST_F(UnattendedInstall, ADestinationWithATrailingDelimiterOrADotPartIsTheFolderItself) {
  makeMedium();
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  const QStringList before = tree(instDir);
  for (const QString& written : {instDir + QStringLiteral("\\"), instDir + QStringLiteral("/./"), instDir + u'/'}) {
    SCOPED_TRACE(written.toStdString());
    makeMedium({}, written);
    const Run run = install(QStringLiteral("0"));
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/parts.csv"))), contentOf(medium + QStringLiteral("/DATA/parts.csv")));
    EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
    // No folder named with the delimiter beside the installation.
    EXPECT_EQ(QDir(instDir + QStringLiteral("/..")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Korvane Sample")});
  }
  // Nothing of the earlier installation went missing.
  const QStringList after = tree(instDir);
  for (const QString& file : before) EXPECT_TRUE(after.contains(file)) << file.toStdString();
}

// Each mode number is an installation of its own, with its after-copy step and its external
// installers.
TEST_F(UnattendedInstall, EveryModeNumberOfOneStartRunsItsAfterCopyStepAndExternalInstallers) {
  makeMedium();
  const Run run = runInstaller({medium + QStringLiteral("/Install.cfg"), QStringLiteral("1"), QStringLiteral("0")});
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  // The runtime installer ran for the full installation too: it was told the full mode.
  EXPECT_TRUE(contentOf(installed(QStringLiteral("SampleRuntime/installed.txt"))).contains("--voll"));
  // The full installation's copy brought the medium's project file again; its after-copy step
  // wrote the user's settings into it.
  TOrlConfigExe project;
  ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
  EXPECT_EQ(project.ReadString(QStringLiteral("USER\\ViewerSprache"), QString()), QStringLiteral("EN"));
  EXPECT_FALSE(project.ReadBool(QStringLiteral("VIEWER\\CD-Start"), true));
}

TEST_F(UnattendedInstall, AnExceptionEndsTheRunWithThreeIntoStandardErrorAndTheLog) {
  makeMedium();
  // Without its project file the installation cannot be finished.
  ASSERT_TRUE(QFile::remove(medium + QStringLiteral("/Orl.vqk")));
  const Run run = install(QStringLiteral("11"));
  EXPECT_EQ(run.exitCode, 3) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("ended with an error"))) << run.error.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Errortext")).join(u'|').contains(QLatin1String("Orl.vqk")))
      << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
}

// The medium's count of external installers is no number of entries to make, nor a reason to skip
// an installer that may not be skipped.
TEST_F(UnattendedInstall, AMalformedInstallerCountEndsTheRunWithThreeAndInstallsNothing) {
  for (const QByteArray& count : {QByteArray("2147483647"), QByteArray("-5")}) {
    SCOPED_TRACE(count.toStdString());
    makeMedium();
    QByteArray config = contentOf(medium + QStringLiteral("/Install.cfg"));
    ASSERT_TRUE(config.contains("<ExtInstaller Count=\"2\">"));
    config.replace("<ExtInstaller Count=\"2\">", "<ExtInstaller Count=\"" + count + "\">");
    QFile file(medium + QStringLiteral("/Install.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.close();
    const Run run = install(QStringLiteral("0"));
    EXPECT_EQ(run.exitCode, 3) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QLatin1String("malformed"))) << run.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(instDir));
  }
}

TEST_F(UnattendedInstall, AFailingExternalInstallerIsLoggedWithItsCodeAndEndsWithTwo) {
  makeMedium({QStringLiteral("--failing-installer")});
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList{medium + QStringLiteral("/ExtInstaller/runtime/setup.sh")});
  const QStringList texts = logList(QStringLiteral("Errortext"));
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts.first().endsWith(QLatin1String(" 7"))) << texts.first().toStdString();
  // The catalogue itself is installed.
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl"))));
}

// Destinations that an attacker or a typing error gives, run by a user without rights as the
// check of an installation into "/" needs: each ends with its code, and nothing is written outside
// the test's sandbox (nor, for the refused ones, inside it).
TEST_F(UnattendedInstall, HostileOrMistypedDestinationsWriteNothingOutsideTheSandboxAndEndWithTheirCode) {
  openToUnprivilegedUsers();
  const QString programs = makeDir(QStringLiteral("system/opt"));
  // A folder only an administrator may write into.
  const QString locked = makeDir(QStringLiteral("locked"));
  // The user's own runtime folder, as a desktop session gives it.
  const QString runtime = makeDir(QStringLiteral("tmp/runtime"));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  for (const QString& folder : {home(), systemRoot(), tempDir()}) {
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), folder});
    ASSERT_TRUE(chown.waitForFinished() && chown.exitCode() == 0) << folder.toStdString();
  }
  // What the user nobody owns where everybody may write, and at the top of the file system.
  const auto ownedByNobody = [] {
    QStringList owned;
    for (const QString& folder : {QStringLiteral("/"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")})
      for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.ownerId() == kNobody) owned << entry.filePath();
    return owned;
  };
  // The machine's temporary folder holds the configuration lock every run takes; it is no part of
  // an installation.
  const auto sandbox = [&] {
    QStringList system = entries(systemRoot());
    system.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("tmp/")); });
    return system + entries(home()) + entries(locked) + entries(medium);
  };
  struct Row {
    const char* name;
    QString instDir;         // as the configuration writes it
    QString configArgument;  // empty: the medium's configuration
    int exitCode;
    QString installedInto;   // empty: nothing installed
  };
  const Row rows[] = {
      {"upward", QStringLiteral(".."), QString(), 3, QString()},
      {"far upward", QStringLiteral("..\\..\\..\\..\\..\\escaped"), QString(), 3, QString()},
      {"the root", QStringLiteral("/"), QString(), 3, QString()},
      {"a system folder", QStringLiteral("/etc/korvane-sample"), QString(), 3, QString()},
      {"a trailing delimiter", QStringLiteral("\\Korvane Sample\\"), QString(), 0, programs + QStringLiteral("/Korvane Sample")},
      {"a mistyped configuration path", QStringLiteral("\\Korvane Sample"), QStringLiteral("/media/cd/Instal.cfg"), 3, QString()},
      {"a folder the user may not write", locked + QStringLiteral("/Korvane Sample"), QString(), 2, QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(programs + QStringLiteral("/Korvane Sample")).removeRecursively();
    makeMedium({}, row.instDir);
    const QStringList outsideBefore = ownedByNobody();
    const QStringList sandboxBefore = sandbox();
    const QString config = row.configArgument.isEmpty() ? medium + QStringLiteral("/Install.cfg") : row.configArgument;
    const Run run = runInstaller({config, QStringLiteral("0")}, variable("XDG_RUNTIME_DIR", runtime), true);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.error.toStdString();
    EXPECT_EQ(ownedByNobody(), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/korvane-sample")));
    if (row.installedInto.isEmpty()) {
      EXPECT_EQ(sandbox(), sandboxBefore);
      continue;
    }
    EXPECT_TRUE(QFileInfo(row.installedInto + QStringLiteral("/Orl")).isFile());
    EXPECT_EQ(QDir(programs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Korvane Sample")});
  }
}

TEST_F(UnattendedInstall, NamesThatLeadOutOfTheMediumOrTheInstallationAreRefused) {
  makeMedium({QStringLiteral("--escaping-names")});
  // What the medium's names point at, beside the medium and the installation folder.
  writeFile(QStringLiteral("outside/victim.txt"), "victim");
  writeFile(QStringLiteral("outside/kept.txt"), "kept");
  const QString escaper = writeFile(QStringLiteral("outside/escape.sh"),
                                    "#!/bin/sh\ntouch \"$(dirname \"$0\")/ESCAPED\"\n");
  QFile::setPermissions(escaper, QFile::permissions(escaper) | QFileDevice::ExeOwner);
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_EQ(tree(root() + QStringLiteral("/outside")),
            QStringList({QStringLiteral("escape.sh"), QStringLiteral("kept.txt"), QStringLiteral("victim.txt")}));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/outside/victim.txt")), "victim");
  EXPECT_EQ(contentOf(root() + QStringLiteral("/outside/kept.txt")), "kept");
  EXPECT_EQ(run.error.count(QLatin1String("Listed name refused")), 3) << run.error.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Error")).join(u'|').contains(QLatin1String("escape.sh")));
  // The refusals made the run fail: the install log tells them as errors, and as the warnings the
  // run told on standard error.
  EXPECT_EQ(logList(QStringLiteral("Errortext")).filter(QStringLiteral("Listed name refused")).size(), 3)
      << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  EXPECT_EQ(logList(QStringLiteral("Warningtext")).filter(QStringLiteral("Listed name refused")).size(), 3)
      << logList(QStringLiteral("Warningtext")).join(u'|').toStdString();
  EXPECT_EQ(logList(QStringLiteral("Error")).size(), logList(QStringLiteral("Errortext")).size());
  EXPECT_EQ(logList(QStringLiteral("Warning")).size(), logList(QStringLiteral("Warningtext")).size());
}

TEST_F(UnattendedInstall, ACdSetInstallsOnceFromItsTemporaryCopyWhichPassesItsExitCodeOn) {
  makeMedium({QStringLiteral("--cd-set")});
  const QString temp = makeDir(QStringLiteral("installer-temp"));
  const QProcessEnvironment environment = variable("TMP", temp);
  Run run = install(QStringLiteral("11"), environment);
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  TOrlConfigXML record;
  record.OpenFile(installed(QStringLiteral("Uninstall.log")));
  const QString entry = record.ReadString(QStringLiteral("Deinstall\\RegKey"), QString());
  ASSERT_FALSE(entry.isEmpty());
  // The copy installed: the entry names it as the source.
  EXPECT_TRUE(contentOf(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg"))
                  .contains(("\"InstallSource\"=sz:\"" + temp + QStringLiteral("/INSTTMP\"")).toUtf8()));
  // One installation: the medium's files once each.
  QStringList expected = mediumInstallTree() << QStringLiteral("Uninstall.log");
  expected.sort();
  EXPECT_EQ(tree(instDir), expected);
  QStringList files = logList(QStringLiteral("Files"));
  const qsizetype recorded = files.size();
  files.removeDuplicates();
  EXPECT_EQ(files.size(), recorded);
  // The copy removed itself when it ended.
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/INSTTMP")));

  // The outcome of the copy's run is the run's: here the copy cannot finish for want of the
  // project file.
  QDir(instDir).removeRecursively();
  ASSERT_TRUE(QFile::remove(medium + QStringLiteral("/Orl.vqk")));
  run = install(QStringLiteral("11"), environment);
  EXPECT_EQ(run.exitCode, 3) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("ended with an error"))) << run.error.toStdString();
}

TEST_F(UnattendedInstall, AMediumWithALinkLoopIsInstalledAndTheRunEnds) {
  makeMedium({QStringLiteral("--symlink-loop")});
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("DATA/catalogue.dat"))));
  // The link is not followed into the medium again.
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DATA/loop/parent/DATA"))));
}

// The user's tables carried over by an update: an earlier installation of the medium with the
// user's rows written into its H2 database, updated from a newer release of the medium whose
// database is of a newer version.
class UnattendedUpdateOfAnH2Catalogue : public UnattendedInstall {
 protected:
  void SetUp() override {
    UnattendedInstall::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "left out: the sanitizer build cannot run a Java VM in the test; it runs in the normal build";
#endif
    testsupport::StartH2Driver();
  }

  // A project's database opened as the catalogue opens it; closed when it goes.
  struct Catalogue {
    explicit Catalogue(const QString& projectFile) {
      EXPECT_TRUE(config.OpenFile(projectFile, true)) << projectFile.toStdString();
      database.SetConfig(&config);
    }
    ~Catalogue() { database.SetActive(false); }
    TOrlConfigExe config;
    TOrlDbsExe database;
  };

  // The medium of a release, with its catalogue database in DATA made in the given version.
  void makeCatalogueMedium(const QString& release, double databaseVersion) {
    makeMedium({QStringLiteral("--version"), release});
    Catalogue catalogue(medium + QStringLiteral("/Orl.vqk"));
    ASSERT_TRUE(catalogue.database.CreateDatabase(true, nullptr, databaseVersion, nullptr, QString()));
  }

  struct UserRow {
    const char* table;
    QStringList names;
    QStringList values;
  };
  // The user's own rows: apostrophes, letters beyond ASCII, line breaks and markup characters.
  static const std::vector<UserRow>& userRows() {
    static const std::vector<UserRow> rows = {
        {"NOTIZ",
         {"N_SPRACH", "N_TYP", "N_KVARI", "N_KVER", "N_DVER", "N_KLFDNR", "N_LFDNR", "N_TITEL", "N_TEXT"},
         {"EN", "1", "4711", "1", "1", "1", "1", QStringLiteral("O'Brien's note, Grüße"),
          QStringLiteral("line 1\nline 2 & <more> \"quoted\" \u00e9\u4e2d")}},
        {"BEST_H", {"B_SATZID", "B_USER", "B_BETREFF"}, {"1", "anna", QStringLiteral("Order for Müller's works")}},
        {"BESTELL",
         {"B_SATZID", "B_USER", "B_LFDNR", "B_KVARI", "B_PARTNO", "B_QUANTITY"},
         {"1", "anna", "1", "M-1", QStringLiteral("Ø 12 'special'"), "3"}},
        {"SBDETAIL", {"B_SATZID", "B_USER", "B_LFDNR", "B_KEY", "B_VALUE"}, {"1", "anna", "1", "colour", QStringLiteral("rouge 'foncé'")}},
        {"SBADR", {"A_ID", "A_NAME", "A_CITY"}, {"{7d1f0c2e-0001}", QStringLiteral("Jörg O'Neill"), QStringLiteral("Zürich")}},
        {"PREISE", {"P_MATNR", "P_MVER", "P_WKZ", "P_PREIS", "P_IDKEY"}, {"M-1", "1", "EUR", "12.50", "DE"}},
    };
    return rows;
  }
  static QByteArray attachment() {
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) bytes.append(char((i * 7 + 3) & 0xFF));
    return bytes;
  }
  static const QStringList& noteKey() {
    static const QStringList key{"N_SPRACH", "N_TYP", "N_KVARI", "N_KVER", "N_DVER", "N_KLFDNR", "N_LFDNR"};
    return key;
  }

  // Writes the user's rows into the installation's user tables, made first as the catalogue makes
  // them at its first start.
  void writeUserRows() {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    TOrlDbsExe& database = catalogue.database;
    database.SetActive(true);
    ASSERT_TRUE(database.GetActive());
    TOrlDataBaseDescription description;
    catalogue.config.AssignDatabaseDescriptionTo(description);
    database.CreateTables(description, OldUserTables(), false, nullptr, QString(), nullptr, 0);
    for (const UserRow& row : userRows()) {
      TOrlRecord record;
      for (qsizetype i = 0; i < row.names.size(); ++i) record.SetValue(row.names.at(i), row.values.at(i));
      database.InsertRecord(QLatin1String(row.table), record, nullptr, QString());
    }
    QBuffer blob;
    blob.setData(attachment());
    blob.open(QIODevice::ReadOnly);
    database.WriteBlobFromStream(QStringLiteral("NOTIZ"), noteKey(), userRows().front().values.mid(0, noteKey().size()),
                                 QStringLiteral("N_ATTACH"), blob, nullptr, QString());
  }

  // Every row of the user tables over the fields the user wrote, and the note's attachment.
  struct Found {
    QStringList rows;
    QByteArray attachment;
    bool orderHasPathField = false;
  };
  Found userRowsFound() {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    TOrlDbsExe& database = catalogue.database;
    database.SetActive(true);
    Found found;
    for (const UserRow& row : userRows()) {
      TOrlRecords records;
      database.ReadAllRecords(records, QLatin1String(row.table));
      for (int r = 0; r < records.Count(); ++r) {
        QStringList fields{QLatin1String(row.table)};
        for (const QString& name : row.names) {
          const TOrlField* field = records.GetRecord(r)->FieldByName(name);
          fields << name + u'=' + (field != nullptr ? field->Value() : QStringLiteral("<missing>"));
        }
        found.rows << fields.join(u';');
        if (QLatin1String(row.table) == QLatin1String("BESTELL"))
          found.orderHasPathField = records.GetRecord(r)->FieldByName(QStringLiteral("B_PATH")) != nullptr;
      }
    }
    QBuffer blob;
    blob.open(QIODevice::ReadWrite);
    if (database.ReadBlobToStream(QStringLiteral("NOTIZ"), noteKey(), userRows().front().values.mid(0, noteKey().size()),
                                  QStringLiteral("N_ATTACH"), blob, 0))
      found.attachment = blob.data();
    return found;
  }
};

TEST_F(UnattendedUpdateOfAnH2Catalogue, AnUpdateCarriesTheUsersTablesIntoTheNewDatabaseAndRemovesTheExportFiles) {
  makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
  Run run = install(QStringLiteral("0"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  writeUserRows();
  const Found before = userRowsFound();
  // The rows read back as written.
  QStringList written;
  for (const UserRow& row : userRows()) {
    QStringList fields{QLatin1String(row.table)};
    for (qsizetype i = 0; i < row.names.size(); ++i) fields << row.names.at(i) + u'=' + row.values.at(i);
    written << fields.join(u';');
  }
  ASSERT_EQ(before.rows, written);
  ASSERT_EQ(before.attachment, attachment());
  // The earlier database's order positions have no path yet.
  EXPECT_FALSE(before.orderHasPathField);
  // The user's own files in the project folder, named like the tables.
  writeFile(QStringLiteral("Program Files/Korvane Sample/mine.txt"), "the user's own");
  writeFile(QStringLiteral("Program Files/Korvane Sample/NOTIZ.bak"), "the user's own notes");

  medium = root() + QStringLiteral("/medium-new");
  makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  // The installer's own Java VM checks every call the driver makes into it.
  run = install(QStringLiteral("0"), variable("JAVA_TOOL_OPTIONS", QStringLiteral("-Xcheck:jni")));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("Picked up JAVA_TOOL_OPTIONS"))) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("in native method"))) << run.error.toStdString();
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/catalogue.dat"))), contentOf(medium + QStringLiteral("/DATA/catalogue.dat")));

  const Found after = userRowsFound();
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.attachment, attachment());
  // The user tables were made anew in the new database's version.
  EXPECT_TRUE(after.orderHasPathField);
  // The exchange files are gone; the user's files are kept.
  for (const QString& file : tree(instDir))
    EXPECT_FALSE(file.endsWith(QLatin1String(".XML"), Qt::CaseInsensitive) || file.endsWith(QLatin1String(".blob"), Qt::CaseInsensitive))
        << file.toStdString();
  EXPECT_EQ(contentOf(installed(QStringLiteral("mine.txt"))), "the user's own");
  EXPECT_EQ(contentOf(installed(QStringLiteral("NOTIZ.bak"))), "the user's own notes");
}

}  // namespace
