// The unattended installation end to end: the repository's sample medium made in the test's
// folder, the installer on it run as a process of its own with a mode number, every system-wide
// place re-rooted into the test's folder.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/ConfigFileLock.h"
#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"
#include "database/exchange/ConvertOldUserData.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/main/ORLInstall.h"
#include "installer/main/SingleInstance.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_UserTableWorker.h"
#include "platform/ServiceUser.h"
#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"

#include "tests/database/drivers/h2/StartH2Driver.h"
#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/main/AbstractSocketAddress.h"
#include "tests/support/FileTree.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/SpannedZipWriter.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

class UnattendedInstall : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    medium = root() + QStringLiteral("/medium");
    instDir = root() + QStringLiteral("/Program Files/Korvane Sample");
    menu = home() + QStringLiteral("/.local/share/applications/Korvane Sample");
    // systemd does not run here, and no test may touch the machine's services: the installer
    // finds this systemctl first. It answers from the unit files below the test's system root and
    // keeps each unit's state (and a log of its calls) in files beside itself.
    systemctlDir = makeDir(QStringLiteral("fake-systemctl"));
    const QString systemctl = writeFile(QStringLiteral("fake-systemctl/systemctl"),
                                        "#!/bin/sh\n"
                                        "dir=$(dirname \"$0\")\n"
                                        "echo \"$*\" >>\"$dir/log\"\n"
                                        "units=\"$KORVANE_SYSTEM_ROOT/etc/systemd/system\"\n"
                                        "for last in \"$@\"; do :; done\n"
                                        "case \"$*\" in\n"
                                        "  *list-unit-files*) for f in \"$units\"/*.service; do [ -e \"$f\" ] && echo \"${f##*/} enabled enabled\"; done ;;\n"
                                        "  *list-units*) echo 'Failed to connect to bus' >&2; exit 1 ;;\n"
                                        "  *' show '*) echo \"ActiveState=$(cat \"$dir/$last.state\" 2>/dev/null || echo inactive)\" ;;\n"
                                        "  *' start '*) [ -f \"$dir/refuse\" ] && { cat \"$dir/refuse\" >&2; exit 1; }; echo active >\"$dir/$last.state\" ;;\n"
                                        "  *' stop '*) echo inactive >\"$dir/$last.state\" ;;\n"
                                        "esac\n"
                                        "exit 0\n");
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The systemctl calls of the installer runs so far.
  QStringList systemctlCalls() const {
    return QString::fromUtf8(contentOf(systemctlDir + QStringLiteral("/log"))).split(u'\n', Qt::SkipEmptyParts);
  }

  void makeMedium(const QStringList& variants = {}, const QString& installFolder = {}) {
    QProcess make;
    make.start(QStringLiteral("bash"), QStringList{QStringLiteral(ORL_SAMPLE_MEDIUM_SCRIPT), medium, QStringLiteral("--build-dir"),
                                                   QStringLiteral(ORL_BUILD_DIR), QStringLiteral("--instdir"),
                                                   installFolder.isEmpty() ? instDir : installFolder} +
                                           variants);
    ASSERT_TRUE(make.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  }

  // Installs one release of the medium (made with the variants), then updates it from the other
  // release and back, killing each update at a random moment of its copy and finishing it with
  // the next run; checks every file after each kill and after each finishing run.
  void killUpdates(int kills, const QStringList& variants);

  struct Run {
    int exitCode = -1;
    bool crashed = false;
    QString error;
  };
  // The installer of the medium, with its configuration named and a mode number.
  // inChild, when given, runs in the installer's process before it starts (a limit the test sets).
  Run install(const QString& mode, const QProcessEnvironment& extra = {}, const std::function<void()>& inChild = {}) {
    return runInstaller({medium + QStringLiteral("/Install.cfg"), mode}, extra, false, inChild);
  }
  // The installer of the medium with the arguments (after "-NOSINGLESTART"); as the user nobody
  // where asked, as an administrator's run would be made by a user without rights.
  Run runInstaller(const QStringList& arguments, const QProcessEnvironment& extra = {}, bool asNobody = false,
                   const std::function<void()>& inChild = {}) {
    QProcess process;
    startInstaller(process, arguments, extra, asNobody, inChild);
    Run run;
    if (!process.waitForFinished(testsupport::kGenerousWaitMs)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the installer did not end";
      return run;
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    // A run the test limits in its child may be killed on purpose.
    if (!inChild) {
      EXPECT_FALSE(run.crashed);
    }
    run.exitCode = process.exitCode();
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }
  // Starts the installer of the medium with its configuration and a mode number, not waiting.
  void startInstaller(QProcess& process, const QString& mode, const QProcessEnvironment& extra = {}) {
    startInstaller(process, QStringList{medium + QStringLiteral("/Install.cfg"), mode}, extra, false);
  }
  void startInstaller(QProcess& process, const QStringList& arguments, const QProcessEnvironment& extra = {},
                      bool asNobody = false, const std::function<void()>& inChild = {}) {
    if (asNobody)
      process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
      });
    else if (inChild)
      process.setChildProcessModifier(inChild);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PATH"), systemctlDir + u':' + environment.value(QStringLiteral("PATH")));
    environment.insert(extra);
#if defined(__SANITIZE_ADDRESS__)
    // An update opens the earlier installation's H2 database in a Java VM of the installer's own,
    // whose signal handling and threads leave no room for the leak check.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0:handle_segv=0"));
#endif
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Relative arguments name places in the test's folder.
    process.setWorkingDirectory(root());
    process.start(medium + QStringLiteral("/install"),
                  (singleStartTest ? QStringList() : QStringList{QStringLiteral("-NOSINGLESTART")}) + arguments);
  }

  // The files below a folder, relative, sorted; links are listed, never followed.
  static QStringList tree(const QString& folder) { return testsupport::FilesBelow(folder); }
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

  // Below the test's folder, what every user may write, relative to the folder; links are left
  // out (their mode means nothing).
  QStringList writableByEveryone() const {
    QStringList found;
    QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      struct stat info {};
      if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & S_IWOTH) != 0)
        found << QDir(root()).relativeFilePath(path);
    }
    found.sort();
    return found;
  }
  // The permission bits of a file or folder, in octal; "none" when there is none.
  static std::string modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return "none";
    return QByteArray::number(info.st_mode & 07777, 8).toStdString();
  }

  // Installs the medium with mode 0 by an installer started with the file-creation mask 000, and
  // checks that it made everything with the modes a package manager gives, as under the mask 022:
  // the installation, the registry store, the menu entries and the uninstall log, whose list of
  // files the uninstaller deletes as root, are written by their owner only. The entries open to
  // every user are the configuration's machine-wide lock file (<system root>/tmp, there being no
  // run/lock), which every user's run must be able to open, and the rewrite records' folder, which
  // a run of root makes so that it is root's and every user's writer records its rewrites there,
  // sticky so that no user moves another's records.
  // What an external installer writes inherits the installer's mask.
  void expectPackageModesUnderUmaskZero(const QProcessEnvironment& extra = {}) {
    // What the test made itself is left out, should it run under a permissive mask too.
    const QStringList before = writableByEveryone();
    const Run run = install(QStringLiteral("0"), extra, [] { ::umask(0); });
    ASSERT_FALSE(run.crashed) << run.error.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    QStringList made;
    for (const QString& entry : writableByEveryone())
      if (!before.contains(entry)) made << entry;
    EXPECT_EQ(made, QStringList({QDir(root()).relativeFilePath(ConfigFileLock().filePath()),
                                 QDir(root()).relativeFilePath(systemRoot() + QStringLiteral("/var/tmp/korvane-rewrites"))}));
    const struct {
      const char* what;
      QString path;
      mode_t mode;
    } rows[] = {
        {"the folder made above the installation", QFileInfo(instDir).path(), 0755},
        {"the installation folder", instDir, 0755},
        {"a folder of the catalogue", installed(QStringLiteral("DATA")), 0755},
        {"the uninstall log", installed(QStringLiteral("Uninstall.log")), 0644},
        {"a file the external installer wrote", installed(QStringLiteral("SampleRuntime/installed.txt")), 0644},
        {"the registry store's folder", systemRoot() + QStringLiteral("/var/lib/korvane/registry"), 0755},
        {"the machine's registry", systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg"), 0644},
        {"the menu's folder", menu, 0755},
        {"the rewrite records' folder", systemRoot() + QStringLiteral("/var/tmp/korvane-rewrites"), 01777},
    };
    for (const auto& row : rows) {
      EXPECT_EQ(modeOf(row.path), QByteArray::number(row.mode, 8).toStdString()) << row.what << ": " << row.path.toStdString();
    }
  }

  static constexpr uid_t kNobody = 65534;
  // Gives the folder and everything below it, links themselves included, to the user nobody.
  static void giveToNobody(const QString& folder) {
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("65534:65534"), folder});
    ASSERT_TRUE(chown.waitForFinished(testsupport::kGenerousWaitMs) && chown.exitCode() == 0) << folder.toStdString();
  }

  // Whether the installer runs its single-start test (else it is started with "-NOSINGLESTART").
  bool singleStartTest = false;
  QString medium;
  QString instDir;
  QString menu;
  QString systemctlDir;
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
  // The Windows program is warned about, never started; the home without a desktop folder gets
  // no desktop entries, and a warning says so.
  EXPECT_EQ(logList(QStringLiteral("Warning")),
            QStringList({home() + QStringLiteral("/Desktop"), medium + QStringLiteral("/ExtInstaller/driver/setup.exe")}));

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

TEST_F(UnattendedInstall, StartedWithUmaskZeroItMakesNothingWritableByEveryoneButTheMachineLock) {
  makeMedium();
  expectPackageModesUnderUmaskZero();
}

// The machine-wide lock lies in a folder every user may write. A pipe another user put at its
// name ends the run at once with code 3 and a message naming it; the run never opens the pipe
// (where it did, the test's own opening as a writer lets it go on, so that the test ends).
TEST_F(UnattendedInstall, APipeAtTheMachineLocksNameEndsTheRunWithThreeNamingItWithoutOpeningIt) {
  makeMedium();
  openToUnprivilegedUsers();
  const QString lockFile = ConfigFileLock().filePath();
  runAsAnotherUser(QFileInfo(lockFile).path(), "mkfifo " + QFile::encodeName(QFileInfo(lockFile).fileName()));
  QProcess process;
  startInstaller(process, QStringLiteral("0"));
  bool pipeOpened = false;
  QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    const int writer = ::open(QFile::encodeName(lockFile).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
      pipeOpened = true;
      ::close(writer);
    }
    process.waitForFinished(20);
  }
  ASSERT_EQ(process.state(), QProcess::NotRunning) << "the installer did not end";
  const QString error = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_FALSE(pipeOpened);
  EXPECT_EQ(process.exitCode(), 3) << error.toStdString();
  EXPECT_TRUE(error.contains(lockFile) && error.contains(QLatin1String("a pipe"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(instDir));
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(lockFile).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_uid, kNobody);
}

// Another user who holds the machine-wide lock holds the run up, but not without a word: the run
// says on standard error, naming the lock file, that it waits, and goes on once the lock is free;
// its install log keeps what it said.
TEST_F(UnattendedInstall, ARunHeldUpByAnotherUsersLockSaysSoNamingItAndGoesOnOnceItIsFree) {
  makeMedium();
  openToUnprivilegedUsers();
  const QByteArray lockFile = QFile::encodeName(ConfigFileLock().filePath());
  testsupport::ForkedProcess holder([&](const testsupport::ForkedProcess::Report& report) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    const int fd = ::open(lockFile.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::fchmod(fd, 0666) != 0 || ::flock(fd, LOCK_EX) != 0) return 2;
    report("held");
    for (;;) ::pause();
  });
  ASSERT_EQ(holder.readLine(), QByteArray("held"));
  QProcess process;
  startInstaller(process, QStringLiteral("0"));
  QString error;
  QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
  while (!(error.contains(QFile::decodeName(lockFile)) && error.contains(QLatin1String("waiting"))) &&
         process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    process.waitForReadyRead(100);
    error += QString::fromLocal8Bit(process.readAllStandardError());
  }
  EXPECT_TRUE(error.contains(QLatin1String("user 65534"))) << error.toStdString();
  ASSERT_EQ(process.state(), QProcess::Running) << error.toStdString();
  holder.kill();
  holder.wait();
  ASSERT_TRUE(process.waitForFinished(testsupport::kGenerousWaitMs));
  error += QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_EQ(process.exitCode(), 0) << error.toStdString();
  for (const QString& file : mediumInstallTree()) EXPECT_TRUE(QFileInfo::exists(installed(file))) << file.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Warningtext")).join(u'|').contains(QFile::decodeName(lockFile)))
      << logList(QStringLiteral("Warningtext")).join(u'|').toStdString();
}

// Every user may take any name of the abstract socket namespace: another user's process that took
// the installer's single-start name first neither stops the run (it installs, code 0) nor hears
// anything from it.
TEST_F(UnattendedInstall, ASingleStartNameAnotherUserTookNeitherStopsTheRunNorHearsFromIt) {
  makeMedium();
  const QString name = TSingleInstance::NameFor(QString::fromUtf16(kInstallerTitle));
  const testsupport::AbstractSocketAddress address = testsupport::AbstractAddressOf(name);
  ASSERT_GT(address.size, 0u);
  // Reports, for each connection in turn, the bytes it got before its end.
  testsupport::ForkedProcess squatter([&](const testsupport::ForkedProcess::Report& report) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.size) != 0 || ::listen(fd, 8) != 0)
      return 2;
    report("bound");
    for (;;) {
      const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return 3;
      QByteArray heard;
      char buffer[256];
      ssize_t got;
      while ((got = ::read(connection, buffer, sizeof buffer)) > 0) heard.append(buffer, got);
      ::close(connection);
      report("heard:" + heard.toHex());
    }
  });
  ASSERT_EQ(squatter.readLine(), QByteArray("bound"));
  singleStartTest = true;
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  for (const QString& file : mediumInstallTree()) EXPECT_TRUE(QFileInfo::exists(installed(file))) << file.toStdString();
  // The test's own last connection marks the end of what the run may have sent.
  const int marker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(marker, reinterpret_cast<const sockaddr*>(&address.address), address.size), 0);
  ASSERT_EQ(::write(marker, "end", 3), 3);
  ::close(marker);
  QList<QByteArray> heard;
  for (std::optional<QByteArray> line; (line = squatter.readLine(testsupport::kGenerousWaitMs)) && *line != "heard:" + QByteArray("end").toHex();)
    heard << *line;
  for (const QByteArray& line : heard) EXPECT_EQ(line, QByteArray("heard:")) << "the run sent " << QByteArray::fromHex(line.mid(6)).toStdString();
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
      // A first network installation sets up the H2 database service; an update stops it around
      // the copy and starts it again.
      const QRegularExpression start(QStringLiteral(" start --no-block KorvaneH2CDDatabaseService\\d+\\.service$"));
      EXPECT_EQ(systemctlCalls().filter(start).size(), 1) << systemctlCalls().join(u'|').toStdString();
      const Run update = install(QString::fromLatin1(row.mode));
      EXPECT_EQ(update.exitCode, 0) << update.error.toStdString();
      EXPECT_EQ(systemctlCalls().filter(start).size(), 2) << systemctlCalls().join(u'|').toStdString();
      EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
      // A service that does not start fails the run, with the manager's reason in the log.
      for (const QString& state : QDir(systemctlDir).entryList({QStringLiteral("*.state")}))
        writeFile(QStringLiteral("fake-systemctl/") + state, "inactive\n");
      writeFile(QStringLiteral("fake-systemctl/refuse"), "Job for the unit failed.\n");
      const Run refused = install(QString::fromLatin1(row.mode));
      EXPECT_EQ(refused.exitCode, 2) << refused.error.toStdString();
      const QStringList errors = logList(QStringLiteral("Error"));
      ASSERT_EQ(errors.size(), 1);
      EXPECT_TRUE(errors.first().startsWith(QStringLiteral("KorvaneH2CDDatabaseService"))) << errors.first().toStdString();
      EXPECT_TRUE(logList(QStringLiteral("Errortext")).first().endsWith(QStringLiteral("cannot be started: Job for the unit failed.")))
          << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
      QFile::remove(systemctlDir + QStringLiteral("/refuse"));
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

// A destination the installer may write, where no file of the medium can be copied: nothing is
// installed, so no step after the copy configures, links or registers it; the run fails with the
// copy's error list.
TEST_F(UnattendedInstall, ACopyThatInstallsNothingEndsWithTwoAndNoStepAfterIt) {
  makeMedium();
  const QStringList files = mediumInstallTree();
  // A folder in the place of every file: no copy can replace one.
  for (const QString& file : files) ASSERT_TRUE(QDir().mkpath(installed(file)));
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("no file could be installed into ") + instDir)) << run.error.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Files")).isEmpty());
  EXPECT_EQ(logList(QStringLiteral("Error")).size(), files.size());
  EXPECT_EQ(logList(QStringLiteral("Errortext")).size(), files.size());
  EXPECT_FALSE(QFileInfo::exists(menu));
  EXPECT_FALSE(contentOf(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg")).contains("InstallSource"));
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

// Whatever names the configuration must name a readable file: neither the medium's own
// configuration nor the defaults stand in for it.
TEST_F(UnattendedInstall, AConfigurationArgumentThatNamesNoReadableFileEndsWithThreeAndInstallsNothing) {
  makeMedium();
  // Everything an installation would leave: the installation, entries, the uninstall record.
  const auto installedAnything = [&] {
    QStringList system = entries(systemRoot());
    system.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("tmp/")); });
    return system + entries(home());
  };
  const QStringList before = installedAnything();
  struct Row {
    const char* name;
    QString argument;
    int exitCode;
  };
  const Row rows[] = {
      {"a mistyped relative path", QStringLiteral("medium/Instal.cfg"), 3},
      {"a relative path to nothing", QStringLiteral("../other/Install.cfg"), 3},
      {"a mistyped absolute path", medium + QStringLiteral("/Instal.cfg"), 3},
      {"a folder", medium, 3},
      {"a relative path to the configuration", QStringLiteral("medium/Install.cfg"), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Run run = runInstaller({row.argument, QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.error.toStdString();
    if (row.exitCode == 0) {
      EXPECT_TRUE(QFileInfo(installed(QStringLiteral("Orl"))).isFile());
      EXPECT_TRUE(QFileInfo(menu).isDir());
      continue;
    }
    EXPECT_TRUE(run.error.contains(row.argument)) << run.error.toStdString();
    EXPECT_EQ(installedAnything(), before);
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
  // The log keeps the text's key; standard error tells it in the run's language.
  EXPECT_TRUE(run.error.contains(QLatin1String("Installation ended with exit code 7"))) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("!!"))) << run.error.toStdString();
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

// A run as root installs only where nobody else may change the folder or a folder above it:
// whoever may change it may plant links that root's writes follow, or swap what root made there.
// Another user's folder in a folder open to all (as /tmp on a server), with what they planted in
// it, their link named as the folder, and a folder still to be made where others may write: each
// is refused before anything is written, and the run says which folder and what to do. The
// running user's own folder in the same place is installed into.
TEST_F(UnattendedInstall, AFolderAnotherUserMayChangeIsRefusedWithThreeBeforeAnythingIsWritten) {
  ASSERT_EQ(::geteuid(), 0u);
  makeMedium();
  // Root's own, where the planted links lead.
  const QString secret = writeFile(QStringLiteral("private/secret"), "root's secret");
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("/private")).constData(), 0700), 0);
  const QString unmade = root() + QStringLiteral("/private/made");
  const QString rootsFolder = makeDir(QStringLiteral("roots"));
  const auto theirs = [](const QString& path) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kNobody, kNobody), 0) << path.toStdString();
  };
  const auto theirLink = [&](const QString& target, const QString& link) {
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    theirs(link);
  };
  struct Row {
    const char* name;
    // Plants in the shared folder; returns the folder to install into.
    std::function<QString(const QString& shared)> plant;
    // The place at fault and why, "%1" standing for the shared folder.
    const char* why;
  };
  const auto theirKatalog = [&](const QString& shared) {
    const QString folder = shared + QStringLiteral("/Katalog");
    EXPECT_TRUE(QDir().mkdir(folder));
    theirs(folder);
    return folder;
  };
  const Row rows[] = {
      {"their install log leads to root's file",
       [&](const QString& shared) {
         const QString folder = theirKatalog(shared);
         theirLink(secret, folder + QStringLiteral("/Uninstall.log"));
         return folder;
       },
       "%1/Katalog belongs to user 65534"},
      {"their dangling link is named as the catalogue's desktop entry",
       [&](const QString& shared) {
         const QString folder = theirKatalog(shared);
         theirLink(unmade, folder + QStringLiteral("/Sample Catalogue.desktop"));
         return folder;
       },
       "%1/Katalog belongs to user 65534"},
      {"their project file leads to root's file",
       [&](const QString& shared) {
         const QString folder = theirKatalog(shared);
         theirLink(secret, folder + QStringLiteral("/Orl.vqk"));
         return folder;
       },
       "%1/Katalog belongs to user 65534"},
      {"the folder is their link to root's folder",
       [&](const QString& shared) {
         theirLink(rootsFolder, shared + QStringLiteral("/Katalog"));
         return shared + QStringLiteral("/Katalog");
       },
       "%1/Katalog belongs to user 65534"},
      {"the folder is still to be made in the shared folder", [](const QString& shared) { return shared + QStringLiteral("/Katalog"); },
       "%1 may be written by others (mode 1777)"},
      {"the folder is to be made in their folder",
       [&](const QString& shared) {
         const QString folder = theirKatalog(shared);
         return folder + QStringLiteral("/Sample");
       },
       "%1/Katalog belongs to user 65534"},
  };
  // Every run takes the machine's configuration lock and may make the rewrite records' folder,
  // in the machine's temporary folders; nothing else is to be written.
  const auto written = [this] {
    QStringList found = entries(root());
    found.removeIf([](const QString& entry) {
      return entry == QLatin1String("system/var") || entry.startsWith(QLatin1String("system/tmp")) ||
             entry.startsWith(QLatin1String("system/var/tmp"));
    });
    return found;
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString shared = makeSharedFolder(QStringLiteral("shared%1").arg(++index));
    const QString folder = row.plant(shared);
    const QStringList before = written();
    const Run run = runInstaller({QStringLiteral("-INSTALLPATH:") + folder, medium + QStringLiteral("/Install.cfg"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 3) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QString::fromUtf8(row.why).arg(shared))) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QLatin1String("Choose a folder that only root can change"))) << run.error.toStdString();
    EXPECT_EQ(written(), before);
    EXPECT_EQ(contentOf(secret), "root's secret");
    EXPECT_EQ(modeOf(secret), "600");
    EXPECT_FALSE(QFileInfo::exists(unmade));
    EXPECT_TRUE(QDir(rootsFolder).isEmpty());
    // Nor was the configured folder taken instead.
    EXPECT_FALSE(QFileInfo::exists(instDir));
  }
  makeSharedFolder(QStringLiteral("shared"));
  instDir = makeDir(QStringLiteral("shared/Katalog"));
  const Run run = runInstaller({QStringLiteral("-INSTALLPATH:") + instDir, medium + QStringLiteral("/Install.cfg"), QStringLiteral("0")});
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(QFileInfo(installed(QStringLiteral("Orl"))).isFile());
  EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
}

// A desktop user's session started the run as root with its variables (`sudo -E`), the system
// root among them: one another user may change would let them choose the service's user through
// its passwd, or lay links at the names root writes there.
TEST_F(UnattendedInstall, ASystemRootAnotherUserMayChangeEndsTheRootRunWithThreeNamingItBeforeAnythingIsWritten) {
  ASSERT_EQ(::geteuid(), 0u);
  makeMedium();
  struct Row {
    const char* name;
    const char* systemRoot;  // below the test's folder
    const char* why;         // the place at fault and why, "%1" standing for the test's folder
  };
  const Row rows[] = {
      {"their own folder", "their-system", "%1/their-system belongs to user 65534"},
      {"root's folder in theirs", "their/roots", "%1/their belongs to user 65534"},
      {"not yet made in a folder open to all", "open/system", "%1/open may be written by others (mode 0777)"},
  };
  giveToNobody(makeDir(QStringLiteral("their-system")));
  giveToNobody(makeDir(QStringLiteral("their")));
  ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/their/roots")));
  ASSERT_EQ(::chmod(QFile::encodeName(makeDir(QStringLiteral("open"))).constData(), 0777), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString system = root() + QLatin1Char('/') + QLatin1String(row.systemRoot);
    QProcessEnvironment theirs = variable(platform::kSystemRootVariable, system);
    theirs.insert(QStringLiteral("SUDO_UID"), QStringLiteral("65534"));
    const Run run = install(QStringLiteral("0"), theirs);
    EXPECT_EQ(run.exitCode, 3) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QStringLiteral("the system root ") + system)) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QString::fromLatin1(row.why).arg(root()))) << run.error.toStdString();
    for (const char* folder : {"their-system", "their/roots"})
      EXPECT_TRUE(QDir(root() + QLatin1Char('/') + QLatin1String(folder)).isEmpty()) << folder << " was written into";
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/open/system")));
    EXPECT_FALSE(QFileInfo::exists(instDir));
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
  EXPECT_TRUE(run.error.contains(QLatin1String("A path in the configuration leads out of its folder"))) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("!!"))) << run.error.toStdString();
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

// A set of three CDs: disc 1 is the medium, discs 2 and 3 the folders beside it, as discs
// mounted side by side. What the set must install is what Info-ZIP's own unzip makes of the
// same archive joined into one file (zip -s 0), the file delivered in parts joined.
// The installer as `sudo -E` starts it from a desktop user's session: root, with the home, the
// XDG folders and the runtime folder of user 65534 (the test's home, given to them). Root's own
// home is a folder of the test's, mounted over root's for that run alone, and the machine's font
// cache is read-only to it: nothing the run's libraries write lands outside the test's folder.
class InstallInAUsersSession : public UnattendedInstall {
 protected:
  void SetUp() override {
    UnattendedInstall::SetUp();
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    const std::optional<platform::UserAccount> rootAccount = platform::userAccount(0);
    ASSERT_TRUE(rootAccount.has_value() && QFileInfo(rootAccount->home).isDir());
    machineRootsHome = rootAccount->home;
    rootsHome = privateFolder(QStringLiteral("roots-home"));
    rootOnly = privateFolder(QStringLiteral("root-only"));
    theirRuntime = privateFolder(QStringLiteral("run-user"));
    makeDir(QStringLiteral("home/Desktop"));
    unsetEnv("XDG_DOCUMENTS_DIR");
    makeMedium();
  }
  QString privateFolder(const QString& relative) const {
    const QString folder = makeDir(relative);
    EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0) << folder.toStdString();
    return folder;
  }
  // Gives a folder and everything below it to the other user, links themselves included.
  static void giveToThem(const QString& folder) {
    QStringList paths{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    for (const QString& path : paths)
      ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kNobody, kNobody), 0) << path.toStdString();
  }
  // What below a folder belongs to root, relative; links are looked at themselves.
  static QStringList rootsBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      struct stat info {};
      if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid == 0) found << QDir(folder).relativeFilePath(path);
    }
    return found;
  }
  // What below a folder is and holds, for comparing before and after a run.
  static QStringList contentsBelow(const QString& folder) {
    QStringList found;
    for (const QString& entry : entries(folder)) {
      const QString path = folder + QLatin1Char('/') + entry;
      found << entry + u' ' + QString::fromStdString(modeOf(path)) + u' ' + QString::fromLatin1(contentOf(path).toHex());
    }
    return found;
  }
  // Runs the installer of the medium in their session, once the test planted its files there.
  Run installInTheirSession(const QStringList& arguments, QProcessEnvironment extra = {}) {
    giveToThem(home());
    giveToThem(theirRuntime);
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), theirRuntime);
    extra.insert(QStringLiteral("SUDO_UID"), QString::number(kNobody));
    extra.insert(QStringLiteral("SUDO_GID"), QString::number(kNobody));
    extra.insert(QStringLiteral("SUDO_USER"), QStringLiteral("nobody"));
    const QByteArray mounted = QFile::encodeName(rootsHome);
    const QByteArray over = QFile::encodeName(machineRootsHome);
    return runInstaller(arguments, extra, false, [mounted, over] {
      const char* fontCache = "/var/cache/fontconfig";
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(mounted.constData(), over.constData(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(fontCache, fontCache, nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, fontCache, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(125);
    });
  }

  QString machineRootsHome;
  QString rootsHome;
  QString rootOnly;
  QString theirRuntime;
};

// Their fonts.conf names a font folder of theirs and root's folder as the cache; their
// user-dirs.dirs names root's folder as their desktop and documents.
TEST_F(InstallInAUsersSession, NothingIsWrittenWhereTheirSettingsNameRootsFolderAndNothingOfRootsStaysInTheirHome) {
  writeFile(QStringLiteral("root-only/Sample Catalogue.desktop"), "root's own\n");
  ASSERT_TRUE(QFile::setPermissions(rootOnly + QStringLiteral("/Sample Catalogue.desktop"), QFile::ReadOwner | QFile::WriteOwner));
  const QString fonts = makeDir(QStringLiteral("home/their-fonts"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), fonts + QStringLiteral("/Theirs.ttf")));
  writeFile(QStringLiteral("home/.config/fontconfig/fonts.conf"),
            ("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig><dir>" + fonts.toUtf8() +
             "</dir><cachedir>" + rootOnly.toUtf8() + "</cachedir></fontconfig>\n"));
  writeFile(QStringLiteral("home/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"" + rootOnly.toUtf8() + "\"\nXDG_DOCUMENTS_DIR=\"" + rootOnly.toUtf8() + "\"\n");
  const QStringList rootsFolderBefore = contentsBelow(rootOnly);

  const Run run = installInTheirSession({medium + QStringLiteral("/Install.cfg"), QStringLiteral("0")});
  ASSERT_FALSE(run.crashed) << run.error.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(contentsBelow(rootOnly), rootsFolderBefore);
  EXPECT_EQ(rootsBelow(home()), QStringList());
  // The desktop entry is theirs, on the desktop their home has.
  const QString entry = home() + QStringLiteral("/Desktop/Sample Catalogue.desktop");
  EXPECT_TRUE(QFileInfo(entry).isFile()) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(rootOnly)) << "the refused folder is named: " << run.error.toStdString();
}

TEST_F(InstallInAUsersSession, APipeAtTheirUserDirsDoesNotHoldUpTheRun) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(home() + QStringLiteral("/.config/user-dirs.dirs")).constData(), 0644), 0);
  const Run run = installInTheirSession({medium + QStringLiteral("/Install.cfg"), QStringLiteral("0")});
  ASSERT_FALSE(run.crashed) << run.error.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/Desktop/Sample Catalogue.desktop")).isFile()) << run.error.toStdString();
}

class UnattendedCdSet : public UnattendedInstall {
 protected:
  void makeSet(const QStringList& variants = {}) {
    makeMedium(QStringList{QStringLiteral("--cd-set")} + variants);
    const QString split = makeDir(QStringLiteral("reference-split"));
    const QStringList names = {QStringLiteral("set.z01"), QStringLiteral("set.z02"), QStringLiteral("set.zip")};
    for (int n = 1; n <= 3; ++n) {
      const QString disc = n == 1 ? medium : medium + QStringLiteral("-CD%1").arg(n);
      ASSERT_TRUE(QFile::copy(disc + QStringLiteral("/ZMB.00%1").arg(n), split + QLatin1Char('/') + names[n - 1]));
    }
    reference = root() + QStringLiteral("/reference");
    for (const QStringList& command :
         {QStringList{QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), split + QStringLiteral("/set.zip"),
                      QStringLiteral("--out"), split + QStringLiteral("/joined.zip")},
          QStringList{QStringLiteral("unzip"), QStringLiteral("-q"), split + QStringLiteral("/joined.zip"), QStringLiteral("-d"), reference}}) {
      QProcess tool;
      tool.start(command.first(), command.mid(1));
      ASSERT_TRUE(tool.waitForFinished(testsupport::kGenerousWaitMs));
      ASSERT_EQ(tool.exitCode(), 0) << command.first().toStdString() << ": " << tool.readAllStandardError().toStdString();
    }
    QFile joined(reference + QStringLiteral("/DATA/big.db"));
    ASSERT_TRUE(joined.open(QIODevice::WriteOnly));
    for (const char* part : {"/DATA/big000.001", "/DATA/big000.002"}) {
      joined.write(contentOf(reference + QLatin1String(part)));
      ASSERT_TRUE(QFile::remove(reference + QLatin1String(part)));
    }
  }
  // Every file of the reference installed with the same bytes (the project file is adjusted by
  // the installation); on a new installation nothing else but the log (an update keeps its
  // backups and the user's database beside them).
  void expectInstalledAsReference(bool newInstallation = true) {
    QStringList expected = tree(reference) << QStringLiteral("Uninstall.log");
    expected.sort();
    if (newInstallation) {
      EXPECT_EQ(tree(instDir), expected);
    }
    for (const QString& file : tree(reference)) {
      if (file == QLatin1String("Orl.vqk")) continue;
      EXPECT_TRUE(contentOf(installed(file)) == contentOf(reference + QLatin1Char('/') + file)) << file.toStdString();
    }
  }
  QString reference;
};

TEST_F(UnattendedCdSet, ThreeDiscsInstallFromTheTemporaryCopyAndAMissingDiscFailsTheRun) {
  makeSet();
  const QString temp = makeDir(QStringLiteral("installer-temp"));
  const QProcessEnvironment environment = variable("TMP", temp);
  Run run = install(QStringLiteral("11"), environment);
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  expectInstalledAsReference();
  // The copy installed: the entry names it as the source.
  EXPECT_TRUE(contentOf(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg"))
                  .contains(("\"InstallSource\"=sz:\"" + temp + QStringLiteral("/INSTTMP\"")).toUtf8()));
  // The log lists the joined file, not its parts, each file once.
  QStringList files = logList(QStringLiteral("Files"));
  EXPECT_TRUE(files.contains(installed(QStringLiteral("DATA/big.db"))));
  EXPECT_FALSE(files.join(u'|').contains(QLatin1String("big000")));
  const qsizetype recorded = files.size();
  files.removeDuplicates();
  EXPECT_EQ(files.size(), recorded);
  // The copy removed itself when it ended.
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/INSTTMP")));

  // The third disc is not mounted: the run fails with a clear message and exit code 2, which
  // the copy hands on; with the disc back, the next run completes.
  QDir(instDir).removeRecursively();
  makeDir(QStringLiteral("shelf"));
  ASSERT_TRUE(QDir().rename(medium + QStringLiteral("-CD3"), root() + QStringLiteral("/shelf/ejected")));
  run = install(QStringLiteral("11"), environment);
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("disc 3 of the CD set"))) << run.error.toStdString();
  ASSERT_TRUE(QDir().rename(root() + QStringLiteral("/shelf/ejected"), medium + QStringLiteral("-CD3")));
  run = install(QStringLiteral("11"), environment);
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  // What the failed run unpacked makes this run an update of it.
  expectInstalledAsReference(false);
}

// Discs that are not mounted stop the unpacking, and the run ends as the copy page ends then, on
// the failure list: what was unpacked gets its entries to be removed with, but no external
// installer runs for an installation that is not there; the output says so.
TEST_F(UnattendedCdSet, DiscsThatAreNotMountedEndTheRunOnTheFailureListWithoutExternalInstallers) {
  makeSet();
  makeDir(QStringLiteral("shelf"));
  for (const char* disc : {"-CD2", "-CD3"})
    ASSERT_TRUE(QDir().rename(medium + QLatin1String(disc), root() + QStringLiteral("/shelf/") + QLatin1String(disc)));
  const Run run = install(QStringLiteral("0"), variable("TMP", makeDir(QStringLiteral("installer-temp"))));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("disc 2 of the CD set"))) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("no external installer"))) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("the installation ran"))) << run.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("SampleRuntime"))));
  EXPECT_FALSE(logList(QStringLiteral("Files")).isEmpty());
  EXPECT_TRUE(logList(QStringLiteral("Errortext")).join(u'|').contains(QLatin1String("CD 2"))) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  EXPECT_TRUE(contentOf(systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg")).contains("InstallSource"));
}

// A set whose archive cannot be read is refused before anything is installed; an earlier
// installation's log tells why, as it tells every other failure.
TEST_F(UnattendedCdSet, AnArchiveThatCannotBeReadEndsWithOneAndTheLogTellsWhy) {
  makeSet();
  writeFile(QDir(root()).relativeFilePath(medium + QStringLiteral("/ZMB.ZFC")), QByteArray(200, 'x'));
  ASSERT_TRUE(QDir().mkpath(instDir));
  const Run run = install(QStringLiteral("11"), variable("TMP", makeDir(QStringLiteral("installer-temp"))));
  EXPECT_EQ(run.exitCode, 1) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("cannot be read"))) << run.error.toStdString();
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList(instDir));
  const QString texts = logList(QStringLiteral("Errortext")).join(u'|');
  EXPECT_TRUE(texts.contains(QLatin1String("The archive of the CD set cannot be read.")) && texts.contains(QLatin1String("no archive directory")))
      << texts.toStdString();
  EXPECT_EQ(tree(instDir), QStringList(QStringLiteral("Uninstall.log")));
}

// The set as the README makes and installs it: its external installers lie on the first disc,
// outside the archive, and run from there.
TEST_F(UnattendedCdSet, TheSampleSetInstallsWithItsExternalInstallers) {
  makeSet();
  const QString temp = makeDir(QStringLiteral("installer-temp"));
  const Run run = install(QStringLiteral("0"), variable("TMP", temp));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  expectInstalledAsReference(false);
  EXPECT_EQ(contentOf(installed(QStringLiteral("SampleRuntime/installed.txt"))),
            (QStringLiteral("--target=") + instDir + QStringLiteral("\n--language=EN\n--voll\n")).toUtf8());
  EXPECT_TRUE(logList(QStringLiteral("Errortext")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  // The Windows driver is left alone with a warning, told in the run's language; so is the home
  // without a desktop folder.
  const QStringList warnings = logList(QStringLiteral("Warning"));
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings.first(), home() + QStringLiteral("/Desktop"));
  EXPECT_TRUE(warnings.last().endsWith(QLatin1String("/ExtInstaller/driver/setup.exe"))) << warnings.last().toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("!!"))) << run.error.toStdString();
}

// A set is installed by the installer's temporary copy, a process of its own, which makes the
// archive's folders as it unpacks: the same holds there.
TEST_F(UnattendedCdSet, StartedWithUmaskZeroItMakesNothingWritableByEveryoneButTheMachineLock) {
  makeSet();
  expectPackageModesUnderUmaskZero(variable("TMP", makeDir(QStringLiteral("installer-temp"))));
}

// A file of the medium that is a pipe (or a device, a socket) is never opened as a file: the run
// says which one and fails, and never waits on it. A run that waited would be ended by the test.
TEST_F(UnattendedCdSet, FilesOfTheMediumThatAreNoRegularFilesAreClearErrorsAndNeverWaitedFor) {
  const struct {
    const char* name;
    bool cdSet;
    const char* disc;  // the medium's folder or the one of disc 2
    const char* file;
    int exitCode;
  } rows[] = {
      {"the configuration", false, "", "Install.cfg", 3},
      {"a list", false, "", "BlackList.txt", 2},
      {"a disc's marker", true, "-CD2", "CdInfo.txt", 2},
      {"a volume", true, "-CD2", "ZMB.002", 2},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each medium in a folder of its own: the discs of one set are looked for beside its first.
    medium = makeDir(QStringLiteral("row%1").arg(n++)) + QStringLiteral("/medium");
    QDir(instDir).removeRecursively();
    makeMedium(row.cdSet ? QStringList{QStringLiteral("--cd-set")} : QStringList());
    if (HasFatalFailure()) return;
    const QString pipe = medium + QLatin1String(row.disc) + QLatin1Char('/') + QLatin1String(row.file);
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const Run run = install(QStringLiteral("11"), variable("TMP", makeDir(QStringLiteral("installer-temp%1").arg(n))));
    EXPECT_EQ(run.exitCode, row.exitCode) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(pipe)) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains(QLatin1String("not a regular file"), Qt::CaseInsensitive)) << run.error.toStdString();
  }
}

// A set whose archive repeats names, as sets were made to be unpacked overwriting: one name
// written twice, and price files of two folders that all go to one name in LOCAL. The later entry
// is what is installed; the run warns, names the file, and succeeds. Two different names that
// only read as one path here still fail the run.
TEST_F(UnattendedCdSet, RepeatedNamesOfTheSetAreReplacedWithAWarningAndDifferentNamesOnOnePathFailTheRun) {
  makeSet();
  // The reference's catalogue packed again, the file delivered in parts as one, with the repeated
  // names among it.
  const auto writeArchive = [&](const QList<testsupport::TestZipEntry>& repeated) {
    QList<testsupport::TestZipEntry> entries;
    for (const QString& file : tree(reference)) {
      struct stat info {};
      ASSERT_EQ(::stat(QFile::encodeName(reference + QLatin1Char('/') + file).constData(), &info), 0);
      entries << testsupport::TestZipEntry(file.toUtf8(), contentOf(reference + QLatin1Char('/') + file)).onUnix(info.st_mode);
    }
    entries << repeated;
    const qint64 size = testsupport::makeSpannedZip(entries, {}).volumes.first().size();
    testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, {size / 3, 2 * size / 3}),
                                 {medium, medium + QStringLiteral("-CD2"), medium + QStringLiteral("-CD3")}, true);
  };
  const QString replaced = QStringLiteral("The archive brings this file more than once; the later entry replaces the earlier one:");
  writeArchive({{"DATA/notes.txt", "the first notes"},
                {"DOKU/PREISE.DAT", "the price list of DOKU"},
                {"DATA/notes.txt", "the notes that count"},
                {"DATA/prices/PREISE.DAT", "the price list that counts"}});
  if (HasFatalFailure()) return;
  const QString temp = makeDir(QStringLiteral("installer-temp"));
  Run run = install(QStringLiteral("11"), variable("TMP", temp));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/notes.txt"))), "the notes that count");
  EXPECT_EQ(contentOf(installed(QStringLiteral("LOCAL/PREISE.DAT"))), "the price list that counts");
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DOKU/PREISE.DAT"))));
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DATA/prices"))));
  EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  for (const char* file : {"DATA/notes.txt", "LOCAL/PREISE.DAT"}) {
    SCOPED_TRACE(file);
    const QString path = installed(QLatin1String(file));
    EXPECT_EQ(logList(QStringLiteral("Files")).filter(path).size(), 1);
    const QStringList warnings = logList(QStringLiteral("Warning"));
    const qsizetype at = warnings.indexOf(path);
    ASSERT_GE(at, 0) << warnings.join(u'|').toStdString();
    EXPECT_EQ(warnings.count(path), 1);
    EXPECT_EQ(logList(QStringLiteral("Warningtext")).value(at),
              QStringLiteral("!!Das Archiv bringt diese Datei mehrmals mit; der spätere Eintrag ersetzt den früheren:"));
    EXPECT_EQ(run.error.count(replaced + u' ' + path), 1) << run.error.toStdString();
  }

  // The second name reads as the first only here: which one the set means is not known.
  QDir(instDir).removeRecursively();
  writeArchive({{"DATA/notes.txt", "the first notes"}, {"DATA\\notes.txt", "other notes"}});
  if (HasFatalFailure()) return;
  run = install(QStringLiteral("11"), variable("TMP", temp));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/notes.txt"))), "the first notes");
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList(QStringLiteral("(EN) ") + installed(QStringLiteral("DATA/notes.txt"))));
  EXPECT_FALSE(run.error.contains(replaced)) << run.error.toStdString();
}

// A set stored in the machine's shared temporary folder, where another user made a folder that
// claims to be disc 2 (its marker and a volume of the name, damaged) and sorts before the real
// disc: the run reads nothing of it, names it in an info line, and installs from the set's own.
TEST_F(UnattendedCdSet, ADiscAnotherUserMadeBesideTheSetIsNotReadAndTheSetsOwnIsTaken) {
  openToUnprivilegedUsers();
  const QString shared = systemRoot() + QStringLiteral("/tmp");
  medium = shared + QStringLiteral("/medium");
  makeSet();
  if (HasFatalFailure()) return;
  QByteArray damaged = contentOf(medium + QStringLiteral("-CD2/ZMB.002"));
  for (qsizetype at = damaged.size() / 4; at < damaged.size() * 3 / 4; at += 97) damaged[at] = char(~damaged[at]);
  writeFile(QDir(root()).relativeFilePath(shared + QStringLiteral("/their-ZMB.002")), damaged);
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(shared, "mkdir AAA; printf 'CD2\\r\\n' > AAA/CdInfo.txt; cp their-ZMB.002 AAA/ZMB.002"));
  const QString theirs = shared + QStringLiteral("/AAA");
  testsupport::OpenedFiles opened(theirs);
  ASSERT_TRUE(opened.watching());
  const Run run = install(QStringLiteral("11"), variable("TMP", shared));
  EXPECT_EQ(opened.names(), QStringList());
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("CD set disc ")) && run.error.contains(QStringLiteral(" skipped, not to be trusted: ") + theirs +
                                 QStringLiteral(" belongs to user 65534")))
      << run.error.toStdString();
  expectInstalledAsReference();
}

TEST_F(UnattendedCdSet, AKillDuringUnpackingLeavesNoTruncatedFileAndTheNextRunCompletes) {
  makeSet({QStringLiteral("--data-mb"), QStringLiteral("8")});
  // The medium marked as its own temporary copy: the installer unpacks in the process the test
  // starts, which dies by SIGXFSZ the moment it writes a file past 2 MB (the 4 MB data file).
  const QString cfg = medium + QStringLiteral("/Install.cfg");
  QByteArray config = contentOf(cfg);
  config.replace("<INSTALL Product=\"KS-0001\">", "<INSTALL Product=\"KS-0001\"><StartCDSatz>bTrue</StartCDSatz><StartRootPath>s" +
                                                     medium.toUtf8() + "</StartRootPath>");
  writeFile(QDir(root()).relativeFilePath(cfg), config);
  Run run = install(QStringLiteral("11"), {}, [] {
    const rlimit limit{2 << 20, 2 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_TRUE(run.crashed) << run.error.toStdString();
  // What was unpacked is whole; the file cut off is not there under its name, nor under any
  // other: a new file is written without a name until it is whole, so the kill leaves nothing of
  // it behind.
  const QStringList halfway = tree(instDir);
  EXPECT_FALSE(halfway.contains(QStringLiteral("DATA/big.db")));
  for (const QString& file : halfway)
    EXPECT_TRUE(contentOf(installed(file)) == contentOf(reference + QLatin1Char('/') + file)) << file.toStdString();
  EXPECT_TRUE(halfway.filter(QStringLiteral(".copy.")).isEmpty()) << halfway.join(u' ').toStdString();
  run = install(QStringLiteral("11"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  expectInstalledAsReference();
}

TEST_F(UnattendedInstall, AMediumWithALinkLoopIsInstalledAndTheRunEnds) {
  makeMedium({QStringLiteral("--symlink-loop")});
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("DATA/catalogue.dat"))));
  // The link is not followed into the medium again.
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("DATA/loop/parent/DATA"))));
}

void UnattendedInstall::killUpdates(int kills, const QStringList& variants) {
  const QString releases[] = {root() + QStringLiteral("/release-a"), root() + QStringLiteral("/release-b")};
  const char* versions[] = {"2.4.0.17", "2.5.0.3"};
  for (int i = 0; i < 2; ++i) {
    medium = releases[i];
    makeMedium(variants + QStringList{QStringLiteral("--version"), QLatin1String(versions[i])});
    if (HasFatalFailure()) return;
  }
  // The files of a release's installation and their content.
  const auto expectedFiles = [&](const QString& release) {
    medium = release;
    QHash<QString, QByteArray> files;
    for (const QString& file : mediumInstallTree()) files.insert(file, contentOf(release + u'/' + file));
    // The project file is the medium's adjusted to the installation: looked at on its own.
    files.remove(QStringLiteral("Orl.vqk"));
    return files;
  };
  const QHash<QString, QByteArray> contents[] = {expectedFiles(releases[0]), expectedFiles(releases[1])};
  // A copy is under way while one of its temporary files is there (hidden, beside its target).
  const auto copying = [&] {
    const QStringList files = tree(instDir);
    return std::any_of(files.cbegin(), files.cend(), [](const QString& file) { return QFileInfo(file).fileName().startsWith(u'.'); });
  };
  const QString log = installed(QStringLiteral("Uninstall.log"));

  medium = releases[0];
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  // How long the copy of an update runs when nothing stops it: from its first temporary file to
  // the uninstall log it writes at its end.
  medium = releases[1];
  qint64 copyMs = -1;
  {
    const QDateTime logBefore = QFileInfo(log).lastModified();
    QProcess update;
    startInstaller(update, QStringLiteral("0"));
    QElapsedTimer timer;
    qint64 copyStart = -1;
    while (!update.waitForFinished(1)) {
      if (copyStart < 0 && copying()) {
        timer.start();
        copyStart = 0;
      } else if (copyStart >= 0 && copyMs < 0 && QFileInfo(log).lastModified() != logBefore) {
        copyMs = timer.elapsed();
      }
    }
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    ASSERT_GT(copyMs, 0) << "the copy was not seen";
  }

  std::mt19937 random(std::random_device{}());
  int midFile = 0;
  int current = 1;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE(kill);
    const int next = 1 - current;
    medium = releases[next];
    QProcess update;
    startInstaller(update, QStringLiteral("0"));
    ASSERT_TRUE(update.waitForStarted());
    // Killed once the copy has begun, at a random moment of the time it takes.
    while (!copying() && !update.waitForFinished(1)) {
    }
    if (!update.waitForFinished(int(std::uniform_int_distribution<qint64>(0, copyMs)(random)))) {
      update.kill();
      update.waitForFinished();
    }
    // Whatever the moment: every file under its final name is one release's whole file.
    for (auto it = contents[next].cbegin(); it != contents[next].cend(); ++it) {
      const QString path = installed(it.key());
      if (!QFileInfo::exists(path)) {
        if (contents[current].contains(it.key())) ADD_FAILURE() << "missing after the kill: " << it.key().toStdString();
        continue;
      }
      const QByteArray now = contentOf(path);
      EXPECT_TRUE(now == it.value() || now == contents[current].value(it.key())) << "torn: " << it.key().toStdString();
    }
    if (copying()) ++midFile;

    // The next run finishes the update.
    const Run finish = install(QStringLiteral("0"));
    EXPECT_EQ(finish.exitCode, 0) << finish.error.toStdString();
    // What else the installation holds (records, backups, the database and its carried tables)
    // is the business of the steps around the copy; a temporary file is the copy's.
    for (const QString& file : tree(instDir)) {
      EXPECT_FALSE(QFileInfo(file).fileName().startsWith(u'.')) << "temporary left: " << file.toStdString();
      if (contents[next].contains(file)) {
        EXPECT_TRUE(contentOf(installed(file)) == contents[next].value(file)) << "not the new release: " << file.toStdString();
      }
    }
    for (auto it = contents[next].cbegin(); it != contents[next].cend(); ++it)
      EXPECT_TRUE(QFileInfo::exists(installed(it.key()))) << "missing: " << it.key().toStdString();
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(installed(QStringLiteral("Orl.vqk")), true));
    EXPECT_FALSE(project.ReadBool(QStringLiteral("VIEWER\\CD-Start"), true));
    current = next;
    if (HasFailure()) break;
  }
  std::printf("%d kills within a copy of %lld ms; %d of them left a file half-copied, which the next run finished\n", kills,
              static_cast<long long>(copyMs), midFile);
}

// An update killed at random moments of its copy, each time followed by a run that finishes it: a
// file under its final name is always whole (the old release's or the new one's), and after the
// finishing run the installation is the new release with no temporary file left. The releases take
// turns, so every killed run replaces files. KORVANE_COPY_KILLS sets the number of kills (20).
TEST_F(UnattendedInstall, AnUpdateKilledAtRandomMomentsOfItsCopyIsFinishedWholeByTheNextRun) {
  killUpdates(qEnvironmentVariableIsSet("KORVANE_COPY_KILLS") ? qEnvironmentVariableIntValue("KORVANE_COPY_KILLS") : 20,
              {QStringLiteral("--data-mb"), QStringLiteral("24")});
}

// The same with a medium of many small files, which the copy's threads take on several at a
// time: whatever the moment of the kill, the files in flight are never seen torn under their
// names, and the next run leaves none of their temporary files behind.
TEST_F(UnattendedInstall, AnUpdateOfManySmallFilesKilledFiftyTimesIsFinishedWholeByTheNextRun) {
  killUpdates(50, {QStringLiteral("--data-mb"), QStringLiteral("2"), QStringLiteral("--pictures"), QStringLiteral("800")});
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
    // With the login stored for a database server: no one is there to type one.
    void Open() { database.SetActiveEx(true, false, true); }
    TOrlConfigExe config;
    TOrlDbsExe database;
  };

  // The medium of a release, with its catalogue database in DATA made in the given version.
  void makeCatalogueMedium(const QString& release, double databaseVersion, const QString& installFolder = {}) {
    makeMedium({QStringLiteral("--version"), release}, installFolder);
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
    catalogue.Open();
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

  // The earlier version installed, with the user's rows in its user tables.
  void installTheEarlierVersionWithUsersRows() {
    makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
    ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(writeUserRows());
  }
  // The rows writeUserRows() wrote, as userRowsFound() reads them.
  static QStringList writtenRows() {
    QStringList written;
    for (const UserRow& row : userRows()) {
      QStringList fields{QLatin1String(row.table)};
      for (qsizetype i = 0; i < row.names.size(); ++i) fields << row.names.at(i) + u'=' + row.values.at(i);
      written << fields.join(u';');
    }
    return written;
  }

  // The medium of a network installation, carrying the user's prices over too, so that every
  // user table is on the server.
  void makeNetworkCatalogueMedium() {
    makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(medium + QStringLiteral("/Orl.vqk"), true));
    project.WriteBool(QString::fromUtf16(CopyPreiseKey), true);
  }
  // The project switched to the installation's H2 service on loopback, trusting the key the
  // server made at its start in its home, the service's log folder.
  void switchToTheService(const QString& projectFile, const QString& port) {
    TOrlConfigExe project;
    ASSERT_TRUE(project.OpenFile(projectFile, true));
    const QString key = QStringLiteral("DATABASE\\H2Database\\");
    project.BeginCache();
    project.WriteBool(key + QStringLiteral("ServerMode"), true);
    project.WriteString(key + QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    project.WriteInteger(key + QStringLiteral("Port"), port.toInt());
    project.WriteString(key + QStringLiteral("ServerPath"), installed(QStringLiteral("DATA")));
    project.WritePath(key + QStringLiteral("TrustStore"), installed(QStringLiteral("VQJava/h2/logs/.h2.keystore")));
    project.WriteString(key + QStringLiteral("TrustStorePassword"), QStringLiteral("h2pass"));
    project.EndCache();
  }
  // The served folder and all it holds given back to the H2 service's user, as the service has
  // it when it wrote the user's rows itself.
  void giveDataToTheService() {
    const auto ids = platform::systemUserIds(QString::fromUtf16(kH2ServiceUser));
    ASSERT_TRUE(ids) << ids.error().description().toStdString();
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("%1:%2").arg(ids->uid).arg(ids->gid),
                                          installed(QStringLiteral("DATA"))});
    ASSERT_TRUE(chown.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(chown.exitCode(), 0) << chown.readAllStandardError().toStdString();
  }

  // Every row of the user tables over the fields the user wrote, and the note's attachment.
  struct Found {
    QStringList rows;
    QByteArray attachment;
    bool orderHasPathField = false;
  };
  Found userRowsFound(const QString& projectFile = {}) {
    Catalogue catalogue(projectFile.isEmpty() ? installed(QStringLiteral("Orl.vqk")) : projectFile);
    TOrlDbsExe& database = catalogue.database;
    catalogue.Open();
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

  // Many rows of the user's besides userRows(): notes, every 40th with an attachment of its own,
  // and order positions, so that the carry-over takes a while.
  void writeManyUserRows(int notes, int orders) {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    TOrlDbsExe& database = catalogue.database;
    catalogue.Open();
    ASSERT_TRUE(database.GetActive());
    TOrlRecords noteRows;
    for (int i = 1; i <= notes; ++i) {
      auto row = std::make_unique<TOrlRecord>();
      const QStringList key = manyNoteKey(i);
      for (qsizetype f = 0; f < key.size(); ++f) row->SetValue(noteKey().at(f), key.at(f));
      row->SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Note %1 'quoted' & <marked>").arg(i));
      row->SetValue(QStringLiteral("N_TEXT"), QStringLiteral("Zeile 1 \u00fc\nZeile %1 \u4e2d").arg(i));
      noteRows.Add(std::move(row));
    }
    database.InsertRecords(QStringLiteral("NOTIZ"), noteRows, nullptr, QString());
    for (int i = 40; i <= notes; i += 40) {
      QBuffer blob;
      blob.setData(manyAttachment(i));
      blob.open(QIODevice::ReadOnly);
      database.WriteBlobFromStream(QStringLiteral("NOTIZ"), noteKey(), manyNoteKey(i), QStringLiteral("N_ATTACH"), blob, nullptr,
                                   QString());
    }
    TOrlRecords orderRows;
    for (int i = 1; i <= orders; ++i) {
      auto row = std::make_unique<TOrlRecord>();
      row->SetValue(QStringLiteral("B_SATZID"), QStringLiteral("2"));
      row->SetValue(QStringLiteral("B_USER"), QStringLiteral("bert"));
      row->SetValue(QStringLiteral("B_LFDNR"), QString::number(i));
      row->SetValue(QStringLiteral("B_KVARI"), QStringLiteral("M-%1").arg(i));
      row->SetValue(QStringLiteral("B_PARTNO"), QStringLiteral("P-%1 \u00d8").arg(i));
      row->SetValue(QStringLiteral("B_QUANTITY"), QString::number(i % 7 + 1));
      orderRows.Add(std::move(row));
    }
    database.InsertRecords(QStringLiteral("BESTELL"), orderRows, nullptr, QString());
  }
  static QStringList manyNoteKey(int i) {
    return {QStringLiteral("DE"), QStringLiteral("1"), QStringLiteral("V%1").arg(i / 100), QStringLiteral("1"), QStringLiteral("1"),
            QString::number(i), QString::number(i)};
  }
  static QByteArray manyAttachment(int i) {
    QByteArray bytes;
    for (int b = 0; b < 500 + i; ++b) bytes.append(char((b * 13 + i) & 0xFF));
    return bytes;
  }
  // Every row of the user tables over the fields the tests write, sorted, with a digest of every
  // attachment of the notes; the installation's database as the catalogue opens it.
  QStringList snapshot() {
    static const std::vector<std::pair<QString, QStringList>> fields = {
        {QStringLiteral("NOTIZ"), noteKey() + QStringList{QStringLiteral("N_TITEL"), QStringLiteral("N_TEXT")}},
        {QStringLiteral("BEST_H"), {"B_SATZID", "B_USER", "B_BETREFF"}},
        {QStringLiteral("BESTELL"), {"B_SATZID", "B_USER", "B_LFDNR", "B_KVARI", "B_PARTNO", "B_QUANTITY"}},
        {QStringLiteral("SBDETAIL"), {"B_SATZID", "B_USER", "B_LFDNR", "B_KEY", "B_VALUE"}},
        {QStringLiteral("SBADR"), {"A_ID", "A_NAME", "A_CITY"}},
        {QStringLiteral("PREISE"), {"P_MATNR", "P_MVER", "P_WKZ", "P_PREIS", "P_IDKEY"}},
    };
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    TOrlDbsExe& database = catalogue.database;
    catalogue.Open();
    QStringList lines;
    if (!database.GetActive()) return {QStringLiteral("<the database does not open>")};
    for (const auto& [table, names] : fields) {
      TOrlRecords records;
      database.ReadAllRecords(records, table);
      for (int r = 0; r < records.Count(); ++r) {
        const TOrlRecord& record = *records.GetRecord(r);
        QStringList values{table};
        for (const QString& name : names) {
          const TOrlField* field = record.FieldByName(name);
          values << (field != nullptr ? field->Value() : QStringLiteral("<missing>"));
        }
        if (table == QLatin1String("NOTIZ")) {
          QStringList key;
          record.GetValues(noteKey(), key);
          QBuffer blob;
          blob.open(QIODevice::ReadWrite);
          const bool present = database.ReadBlobToStream(table, noteKey(), key, QStringLiteral("N_ATTACH"), blob, 0);
          values << (present && !blob.data().isEmpty()
                         ? QString::fromLatin1(QCryptographicHash::hash(blob.data(), QCryptographicHash::Sha1).toHex())
                         : QStringLiteral("no attachment"));
        }
        lines << values.join(u'|');
      }
    }
    lines.sort();
    return lines;
  }

  // When the carry-over's steps began and ended in a run, in milliseconds from its start (-1: not
  // seen), told by the lines the installer writes to standard error.
  struct Timeline {
    qint64 exportBegins = -1, exportEnds = -1, importBegins = -1, importEnds = -1, end = -1;
    // From the moment a copy into a target server holds its lock until the catalogue is in.
    qint64 serverCopyBegins = -1, serverCopyEnds = -1;
    void Note(const QByteArray& line, qint64 now) {
      if (line.contains("Network database: copying into")) serverCopyBegins = now;
      if (line.contains("Network database: the catalogue is in")) serverCopyEnds = now;
      if (line.contains("User tables: export begins")) exportBegins = now;
      if (line.contains("User tables: export ends")) exportEnds = now;
      if (line.contains("User tables: import begins")) importBegins = now;
      if (line.contains("User tables: import ends")) importEnds = now;
    }
  };
  enum class TKillAt { Anywhere, InTheExport, InTheImport, InTheServersCopy };
  struct KilledRun {
    Timeline timeline;
    bool killed = false;
    int exitCode = -1;
    QString error;
  };
  // Runs the installer; unless never, kills it (SIGKILL) delay ms after its start or after the
  // carry-over step began.
  KilledRun runAndKill(TKillAt at, qint64 delay, bool never = false, const QString& mode = QStringLiteral("0")) {
    QProcess process;
    startInstaller(process, {medium + QStringLiteral("/Install.cfg"), mode});
    QElapsedTimer clock;
    clock.start();
    KilledRun run;
    QByteArray pending;
    QByteArray all;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
      process.waitForReadyRead(2);
      const QByteArray chunk = process.readAllStandardError();
      pending += chunk;
      all += chunk;
      for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        run.timeline.Note(pending.left(end), clock.elapsed());
        pending.remove(0, end + 1);
      }
      const qint64 from = at == TKillAt::Anywhere           ? 0
                          : at == TKillAt::InTheExport      ? run.timeline.exportBegins
                          : at == TKillAt::InTheServersCopy ? run.timeline.serverCopyBegins
                                                            : run.timeline.importBegins;
      if (!never && from >= 0 && clock.elapsed() - from >= delay && process.state() != QProcess::NotRunning) {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
        run.killed = process.exitStatus() == QProcess::CrashExit;
        break;
      }
      if (clock.elapsed() > testsupport::kGenerousWaitMs) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the installer did not end";
        break;
      }
      if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0) break;
    }
    process.waitForFinished();
    run.timeline.end = clock.elapsed();
    if (!run.killed) run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.error = QString::fromLocal8Bit(all + process.readAllStandardError());
    return run;
  }
};

TEST_F(UnattendedUpdateOfAnH2Catalogue, AnUpdateCarriesTheUsersTablesIntoTheNewDatabaseAndRemovesTheExportFiles) {
  makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
  Run run = install(QStringLiteral("0"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  writeUserRows();
  const Found before = userRowsFound();
  // The rows read back as written.
  ASSERT_EQ(before.rows, writtenRows());
  ASSERT_EQ(before.attachment, attachment());
  // The earlier database's order positions have no path yet.
  EXPECT_FALSE(before.orderHasPathField);
  // The user's own files in the project folder, named like the tables.
  writeFile(QStringLiteral("Program Files/Korvane Sample/mine.txt"), "the user's own");
  writeFile(QStringLiteral("Program Files/Korvane Sample/NOTIZ.bak"), "the user's own notes");

  medium = root() + QStringLiteral("/medium-new");
  makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  // A run as root takes no Java VM options from its environment; the steps' own tests run the
  // carry-over in a VM that checks every call the driver makes into it.
  run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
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
  // No statement of the carry-over failed on its way: the engine's trace has nothing to say.
  for (const QString& file : tree(instDir)) {
    if (file.endsWith(QLatin1String(".trace.db"))) {
      EXPECT_FALSE(contentOf(installed(file)).contains("not found")) << file.toStdString() << ": " << contentOf(installed(file)).toStdString();
    }
  }
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("UserTableExport"))));
}

// A medium unpacked into the machine's shared temporary folder, where another user put a Java
// runtime beside it: the folder above the program's is where the program's own runtime may lie.
// The update of an H2 catalogue starts the VM; the other user's runtime is neither loaded nor
// started, the info line names it, and the update carries the user's rows over on the system's.
TEST_F(UnattendedUpdateOfAnH2Catalogue, AJavaRuntimeAnotherUserPutBesideTheMediumIsNeitherLoadedNorStarted) {
  ASSERT_NO_FATAL_FAILURE(installTheEarlierVersionWithUsersRows());
  const Found before = userRowsFound();
  ASSERT_EQ(before.attachment, attachment());

  openToUnprivilegedUsers();
  const QString shared = systemRoot() + QStringLiteral("/tmp");
  medium = shared + QStringLiteral("/medium-new");
  makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  const QString record = root() + QStringLiteral("/loaded-or-started");
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_LOAD_RECORDING_LIBRARY), shared + QStringLiteral("/their-libjvm.so")));
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(shared, "mkdir -p VQJava/Java6u14/bin VQJava/Java6u14/lib/server\n"
                                                   "cp their-libjvm.so VQJava/Java6u14/lib/server/libjvm.so\n"
                                                   "echo 'JAVA_VERSION=\"17.0.9\"' > VQJava/Java6u14/release\n"
                                                   "printf '#!/bin/sh\\necho started >> \"$ORL_LOAD_RECORD\"\\n' > VQJava/Java6u14/bin/java\n"
                                                   "chmod 755 VQJava/Java6u14/bin/java"));
  const Run run = install(QStringLiteral("0"), variable("ORL_LOAD_RECORD", record));
  EXPECT_FALSE(QFileInfo::exists(record)) << contentOf(record).toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("Java runtime ") + shared) &&
              run.error.contains(QStringLiteral(" skipped, not to be trusted: ") + shared +
                                 QStringLiteral("/VQJava belongs to user 65534")))
      << run.error.toStdString();
  const Found after = userRowsFound();
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.attachment, attachment());
}

// A desktop user's session starts an update as root with its variables (`sudo -E`): a Java agent
// and a Qt platform plugin of theirs are named by the Java VM's and Qt's variables, a Java VM
// starts for the users' tables and a Qt platform for the run. Nothing of theirs is loaded, and the
// external installer, started as root, sees the short environment of root's programs.
TEST_F(UnattendedUpdateOfAnH2Catalogue, ARootRunWithAnotherUsersVariablesLoadsNoneOfTheirCodeAndStartsItsProgramsWithAShortEnvironment) {
  ASSERT_NO_FATAL_FAILURE(installTheEarlierVersionWithUsersRows());
  const Found before = userRowsFound();
  ASSERT_EQ(before.attachment, attachment());

  medium = root() + QStringLiteral("/medium-new");
  makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  // The external installer writes down the environment it got.
  QFile setup(medium + QStringLiteral("/ExtInstaller/runtime/setup.sh"));
  ASSERT_TRUE(setup.open(QIODevice::Append));
  setup.write("env >\"$target/SampleRuntime/environment\"\n");
  setup.close();
  const QString their = makeDir(QStringLiteral("their"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_LOAD_RECORDING_LIBRARY), their + QStringLiteral("/libagent.so")));
  ASSERT_TRUE(QDir().mkpath(their + QStringLiteral("/qt/platforms")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORL_PLANTED_PLATFORM_PLUGIN), their + QStringLiteral("/qt/platforms/libqoffscreen.so")));
  giveToNobody(their);
  giveToNobody(home());
  const QString record = root() + QStringLiteral("/loaded");
  const QString agent = QStringLiteral("-agentpath:") + their + QStringLiteral("/libagent.so");
  QProcessEnvironment theirs = variable("ORL_LOAD_RECORD", record);
  for (const auto& [name, value] : {std::pair{"SUDO_UID", QStringLiteral("65534")}, {"_JAVA_OPTIONS", agent},
                                    {"JDK_JAVA_OPTIONS", agent}, {"QT_PLUGIN_PATH", their + QStringLiteral("/qt")},
                                    {"QT_QPA_PLATFORM_PLUGIN_PATH", their + QStringLiteral("/qt/platforms")},
                                    {"LANG", QStringLiteral("C.UTF-8")}})
    theirs.insert(QString::fromLatin1(name), value);
  const Run run = install(QStringLiteral("0"), theirs);
  EXPECT_EQ(contentOf(record), QByteArray("<unreadable>")) << "their library was loaded";
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  // The Java VM ran: the users' rows came over.
  const Found after = userRowsFound();
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.attachment, attachment());

  QHash<QString, QString> seen;
  for (const QString& line : QString::fromUtf8(contentOf(installed(QStringLiteral("SampleRuntime/environment")))).split(u'\n', Qt::SkipEmptyParts))
    seen.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
  EXPECT_EQ(seen.value(QStringLiteral("PATH")), QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
  EXPECT_EQ(seen.value(QStringLiteral("HOME")), platform::processAccount()->home);
  EXPECT_EQ(seen.value(QStringLiteral("USER")), QStringLiteral("root"));
  EXPECT_EQ(seen.value(QStringLiteral("LANG")), QStringLiteral("C.UTF-8"));
  EXPECT_EQ(seen.value(QStringLiteral("KORVANE_SYSTEM_ROOT")), systemRoot());
  // Nothing else of what the run was started with; the shell adds its own.
  const QSet<QString> known{QStringLiteral("PATH"), QStringLiteral("HOME"), QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                            QStringLiteral("LANG"), QStringLiteral("LANGUAGE"), QStringLiteral("TERM"), QStringLiteral("DISPLAY"),
                            QStringLiteral("XAUTHORITY"), QStringLiteral("KORVANE_SYSTEM_ROOT"), QStringLiteral("TMPDIR"),
                            QStringLiteral("PWD"), QStringLiteral("OLDPWD"), QStringLiteral("SHLVL"), QStringLiteral("_")};
  for (auto it = seen.cbegin(); it != seen.cend(); ++it)
    EXPECT_TRUE(known.contains(it.key()) || it.key().startsWith(QLatin1String("LC_"))) << it.key().toStdString() << " was passed on";
}

// A catalogue declared as H2 that has no database, updated from a medium without one: the export
// of the user tables has none to read, and the update makes no database.
TEST_F(UnattendedUpdateOfAnH2Catalogue, AnUpdateWithoutAnEarlierDatabaseMakesNone) {
  makeMedium({QStringLiteral("--version"), QStringLiteral("2.4.0.17")});
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  medium = root() + QStringLiteral("/medium-new");
  makeMedium({QStringLiteral("--version"), QStringLiteral("2.5.0.1")});
  const Run run = install(QStringLiteral("0"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  for (const QString& file : tree(instDir))
    EXPECT_FALSE(QFileInfo(file).fileName().startsWith(QLatin1String("QX")) || file.contains(QLatin1String(".lobs.db/"))) << file.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
}

// The earlier installation's users' database in data folders of an unprivileged user's, with a
// trigger in Java source that user planted: it runs probe.sh of the marks folder whenever it fires
// (in the update's export, done as that user).
class UnattendedUpdateOfAPersonalDatabase : public UnattendedUpdateOfAnH2Catalogue {
 protected:
  void SetUp() override {
    UnattendedUpdateOfAnH2Catalogue::SetUp();
    if (IsSkipped()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "only root hands the work to the folder's owner";
    ASSERT_NO_FATAL_FAILURE(installTheEarlierVersionWithUsersRows());
    openToUnprivilegedUsers();
    marks = makeSharedFolder(QStringLiteral("marks"));
    plantTrigger();
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("65534:65534"), installed(QStringLiteral("DATA")),
                                          installed(QStringLiteral("LOCAL"))});
    ASSERT_TRUE(chown.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(chown.exitCode(), 0) << chown.readAllStandardError().toStdString();
    medium = root() + QStringLiteral("/medium-new");
    makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  }
  // Plants the trigger with the engine's own tool; probe.sh is written afterwards, so that the
  // trigger's first call, as it is made, runs nothing.
  void plantTrigger() {
    const QString script = writeFile(QStringLiteral("plant.sql"),
                                     QStringLiteral("CREATE TRIGGER PROBE BEFORE SELECT ON NOTIZ AS $$org.h2.api.Trigger create() {\n"
                                                    "  return (org.h2.api.Trigger) java.lang.reflect.Proxy.newProxyInstance(\n"
                                                    "      org.h2.api.Trigger.class.getClassLoader(), new Class<?>[] {org.h2.api.Trigger.class},\n"
                                                    "      (proxy, method, arguments) -> {\n"
                                                    "        if (method.getName().equals(\"fire\"))\n"
                                                    "          new ProcessBuilder(\"/bin/sh\", \"%1/probe.sh\").inheritIO().start().waitFor();\n"
                                                    "        return null;\n"
                                                    "      });\n"
                                                    "}$$;\n")
                                         .arg(marks)
                                         .toUtf8());
    QProcess java;
    java.setProcessChannelMode(QProcess::MergedChannels);
    java.start(QStringLiteral("java"), {QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-Duser.home=") + home(),
                                        QStringLiteral("-Djava.io.tmpdir=") + makeDir(QStringLiteral("tmp")), QStringLiteral("-cp"),
                                        H2ServerEngineJar(), QStringLiteral("org.h2.tools.RunScript"), QStringLiteral("-url"),
                                        QStringLiteral("jdbc:h2:split:") + installed(QStringLiteral("LOCAL/QXLocal")), QStringLiteral("-user"),
                                        QString::fromUtf16(kH2User), QStringLiteral("-password"), QString::fromUtf16(kH2FixedPassword),
                                        QStringLiteral("-script"), script});
    ASSERT_TRUE(java.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(java.exitCode(), 0) << java.readAll().toStdString();
  }
  void writeProbe(const QByteArray& body) {
    const QString probe = writeFile(QStringLiteral("marks/probe.sh"), "cd \"$(dirname \"$0\")\" || exit 1\n" + body);
    ASSERT_TRUE(QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
  }
  // The process ids the probe wrote into the file, one a line.
  QList<pid_t> pidsIn(const QString& name) const {
    QList<pid_t> pids;
    if (!QFileInfo::exists(marks + u'/' + name)) return pids;
    for (const QByteArray& line : contentOf(marks + u'/' + name).split('\n')) {
      bool read = false;
      const int pid = line.trimmed().toInt(&read);
      if (read && pid > 0) pids << pid_t(pid);
    }
    return pids;
  }

  QString marks;
};

// The update started on a terminal, as from a root shell on a console: the pseudo-terminal is the
// installer's controlling terminal and its standard input, output and error. The trigger fires in
// the export, as the folder's owner: there opening /dev/tty fails, typing with TIOCSTI through its
// standard handles reaches no terminal (neither the terminal's input nor what its reader sees
// holds the text), and the processes it leaves behind -- one in a session of its own, one whose
// parent has gone -- are gone when the update has ended.
TEST_F(UnattendedUpdateOfAPersonalDatabase, ATriggerNeverReachesRootsTerminalAndLeavesNoProcessBehind) {
  writeProbe("if (exec 3</dev/tty) 2>/dev/null; then echo opened >> tty; else echo refused >> tty; fi\n"
             "/usr/bin/python3 -c '\n"
             "import fcntl, termios\n"
             "for fd in (0, 1, 2):\n"
             "  try:\n"
             "    for c in b\"TYPED-BY-THE-TRIGGER\\n\": fcntl.ioctl(fd, termios.TIOCSTI, bytes([c]))\n"
             "    open(\"typed\", \"a\").write(\"through %d\\n\" % fd)\n"
             "  except OSError: pass\n"
             "'\n"
             "setsid sh -c 'echo $$ >> left-in-a-session; exec sleep 1000' </dev/null >/dev/null 2>&1 &\n"
             "sh -c 'sleep 1000 </dev/null >/dev/null 2>&1 & echo $! >> left-orphaned' </dev/null >/dev/null 2>&1 &\n"
             "until [ -s left-in-a-session ] && [ -s left-orphaned ]; do sleep 0.01; done\n");
  const testsupport::PseudoTerminal shell;
  ASSERT_TRUE(shell.ok());
  const int master = shell.master();
  const QByteArray slaveName = shell.name();
  QProcess process;
  startInstaller(process, {medium + QStringLiteral("/Install.cfg"), QStringLiteral("0")}, {}, false, [slaveName] {
    // In the installer's process before it starts: a session whose terminal is the pseudo-terminal.
    if (::setsid() < 0) ::_exit(120);
    const int terminal = ::open(slaveName.constData(), O_RDWR);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(121);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(terminal, fd);
    if (terminal > 2) ::close(terminal);
  });
  // The terminal's reader: what the installer writes there is read as it comes, so it never waits.
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  QByteArray shown;
  const auto readTerminal = [&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  };
  QElapsedTimer clock;
  clock.start();
  while (!process.waitForFinished(20) && clock.elapsed() < testsupport::kGenerousWaitMs) readTerminal();
  readTerminal();
  ASSERT_EQ(process.state(), QProcess::NotRunning) << "the installer did not end";
  // The trigger's doings stopped nothing: the update ended well.
  EXPECT_EQ(process.exitCode(), 0) << shown.toStdString();
  const QByteArray typed = shell.typed();

  EXPECT_EQ(contentOf(marks + QStringLiteral("/tty")).split('\n').first(), "refused") << "the trigger never ran, or opened /dev/tty";
  EXPECT_FALSE(contentOf(marks + QStringLiteral("/tty")).contains("opened"));
  EXPECT_FALSE(QFileInfo::exists(marks + QStringLiteral("/typed"))) << contentOf(marks + QStringLiteral("/typed")).toStdString();
  EXPECT_FALSE(typed.contains("TYPED")) << typed.toStdString();
  EXPECT_FALSE(shown.contains("TYPED")) << shown.toStdString();
  const QList<pid_t> left = pidsIn(QStringLiteral("left-in-a-session")) + pidsIn(QStringLiteral("left-orphaned"));
  EXPECT_GE(left.size(), 2);
  for (const pid_t pid : left) EXPECT_FALSE(::kill(pid, 0) == 0 || errno != ESRCH) << "left running: " << pid;
}

// A trigger that never returns holds the export: the worker reports no progress and is ended at
// the limit (shortened for the test) with what it started, and the run ends by itself as after a
// failed export: the earlier database kept and named in the log's Error entry, exit code 2.
TEST_F(UnattendedUpdateOfAPersonalDatabase, ATriggerThatSleepsIsEndedAtTheLimitAndTheRunEndsWithTwo) {
  writeProbe("echo $$ >> sleeping; exec sleep 1000\n");
  const Run run = install(QStringLiteral("0"), variable(kWorkerQuietLimitVariable, QString::number(testsupport::kWorkerQuietLimitMs)));
  ASSERT_FALSE(pidsIn(QStringLiteral("sleeping")).isEmpty()) << "the trigger never ran in the update\n" << run.error.toStdString();
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("its worker reported no progress for %1 seconds").arg(testsupport::kWorkerQuietLimitMs / 1000)))
      << run.error.toStdString();
  const QStringList kept = QDir(instDir).entryList({QStringLiteral("QXData_*")}, QDir::Dirs);
  ASSERT_EQ(kept.size(), 1) << tree(instDir).join(u' ').toStdString();
  EXPECT_TRUE(QFileInfo::exists(installed(kept.first() + QStringLiteral("/QXData.mv.db"))));
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList{installed(kept.first())});
  for (const pid_t pid : pidsIn(QStringLiteral("sleeping"))) EXPECT_FALSE(::kill(pid, 0) == 0 || errno != ESRCH) << "left running: " << pid;
}

// The update run as root carries the rows of the user's database over: the new database files
// the copy put into the user's folders are given to the user, whose worker imports into them, and
// every file in those folders is the user's afterwards, as before the update.
TEST_F(UnattendedUpdateOfAPersonalDatabase, ARootUpdateCarriesTheRowsOverAndLeavesEveryFileInTheFoldersTheUsers) {
  writeProbe("true\n");
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(logList(QStringLiteral("Error")), QStringList()) << run.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("UserTableExport"))));
  for (const QString& folder : {QStringLiteral("DATA"), QStringLiteral("LOCAL")}) {
    const QStringList files = tree(installed(folder));
    EXPECT_FALSE(files.isEmpty()) << folder.toStdString();
    for (const QString& file : files) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(installed(folder + u'/' + file)).constData(), &st), 0) << file.toStdString();
      EXPECT_EQ(st.st_uid, 65534u) << folder.toStdString() << '/' << file.toStdString();
    }
  }
  const Found after = userRowsFound();
  EXPECT_EQ(after.rows, writtenRows());
  EXPECT_EQ(after.attachment, attachment());
}

// An earlier installation whose catalogue database is damaged (a placeholder) and whose user
// tables were never made: the update leaves no mark of a database in the making that would later
// have a user's database deleted, and the database files it makes are recorded for the uninstall.
TEST_F(UnattendedUpdateOfAnH2Catalogue, AnUpdateOverADamagedCatalogueLeavesNoMarkOfAMaking) {
  makeMedium({QStringLiteral("--version"), QStringLiteral("2.4.0.17")});
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  writeFile(QStringLiteral("Program Files/Korvane Sample/DATA/QXData.mv.db"), QByteArray(8192, '\xA5'));
  medium = root() + QStringLiteral("/medium-new");
  makeMedium({QStringLiteral("--version"), QStringLiteral("2.5.0.1")});
  const Run run = install(QStringLiteral("0"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  const QStringList files = logList(QStringLiteral("Files"));
  for (const QString& file : tree(instDir)) {
    EXPECT_FALSE(file.endsWith(QLatin1String(".making"))) << file.toStdString();
    // The placeholder was there before the run, the others are the run's.
    if (QFileInfo(file).fileName().startsWith(QLatin1String("QX")) && file != QLatin1String("DATA/QXData.mv.db")) {
      EXPECT_TRUE(files.contains(installed(file))) << file.toStdString();
    }
  }
  for (const QString& file : files) EXPECT_FALSE(file.endsWith(QLatin1String(".making"))) << file.toStdString();
}

}  // namespace

namespace {

// The carry-over killed at random moments, half of the kills inside its export or its import: the
// next run ends with 0 and every row and attachment of the user's is there as before, the export
// is gone, and the project file is the one an update nobody killed writes. KORVANE_CARRY_KILLS
// sets the number of kills (20 by default), KORVANE_CARRY_SEED the moments.
TEST_F(UnattendedUpdateOfAnH2Catalogue, TheCarryOverKilledAtRandomMomentsLosesNoRowAndNoAttachment) {
  const int kills = qEnvironmentVariableIsSet("KORVANE_CARRY_KILLS") ? qEnvironmentVariableIntValue("KORVANE_CARRY_KILLS") : 20;
  const unsigned seed = qEnvironmentVariableIsSet("KORVANE_CARRY_SEED") ? unsigned(qEnvironmentVariableIntValue("KORVANE_CARRY_SEED"))
                                                                         : std::random_device{}();
  std::mt19937 random(seed);
  ASSERT_NO_FATAL_FAILURE(installTheEarlierVersionWithUsersRows());
  writeManyUserRows(300, 200);
  const QStringList before = snapshot();
  ASSERT_EQ(before.size(), qsizetype(userRows().size()) + 300 + 200);

  medium = root() + QStringLiteral("/medium-new");
  makeCatalogueMedium(QStringLiteral("2.5.0.1"), 6.1);
  // An update nobody kills: what the project file becomes, and when the carry-over runs.
  const KilledRun reference = runAndKill(TKillAt::Anywhere, 0, true);
  ASSERT_EQ(reference.exitCode, 0) << reference.error.toStdString();
  ASSERT_GE(reference.timeline.exportEnds, reference.timeline.exportBegins);
  ASSERT_GE(reference.timeline.exportBegins, 0) << reference.error.toStdString();
  ASSERT_GE(reference.timeline.importEnds, reference.timeline.importBegins);
  ASSERT_GE(reference.timeline.importBegins, 0) << reference.error.toStdString();
  ASSERT_EQ(snapshot(), before);
  const QByteArray project = contentOf(installed(QStringLiteral("Orl.vqk")));
  std::printf("an update nobody kills: %lld ms, the export from %lld to %lld ms, the import from %lld to %lld ms\n",
              static_cast<long long>(reference.timeline.end), static_cast<long long>(reference.timeline.exportBegins),
              static_cast<long long>(reference.timeline.exportEnds), static_cast<long long>(reference.timeline.importBegins),
              static_cast<long long>(reference.timeline.importEnds));

  int inExport = 0, inImport = 0, elsewhere = 0, ended = 0;
  // The moments are drawn from the last run that nobody killed: a machine busier at the first run
  // than later would put most moments after the runs' ends.
  Timeline timeline = reference.timeline;
  // A run that ends before its moment is not counted as a kill: the runs go on until the number of
  // kills is reached (a bounded number of runs).
  for (int kill = 0; inExport + inImport + elsewhere < kills && kill < 3 * kills; ++kill) {
    SCOPED_TRACE("run " + std::to_string(kill) + ", seed " + std::to_string(seed));
    const TKillAt at = kill % 4 == 0 ? TKillAt::InTheExport : kill % 4 == 1 ? TKillAt::InTheImport : TKillAt::Anywhere;
    const Timeline& t = timeline;
    const qint64 span = at == TKillAt::InTheExport ? t.exportEnds - t.exportBegins
                        : at == TKillAt::InTheImport ? t.importEnds - t.importBegins
                                                     : t.end;
    const qint64 delay = std::uniform_int_distribution<qint64>(0, std::max<qint64>(span, 1))(random);
    const KilledRun killed = runAndKill(at, delay);
    const Timeline& k = killed.timeline;
    if (!killed.killed) {
      ++ended;
      if (k.end > 0 && k.exportBegins >= 0 && k.exportEnds >= k.exportBegins && k.importBegins >= 0 &&
          k.importEnds >= k.importBegins)
        timeline = k;
    } else if (k.exportBegins >= 0 && k.exportEnds < 0)
      ++inExport;
    else if (k.importBegins >= 0 && k.importEnds < 0)
      ++inImport;
    else
      ++elsewhere;

    const Run next = install(QStringLiteral("0"));
    ASSERT_EQ(next.exitCode, 0) << next.error.toStdString() << "\nthe killed run (" << k.exportBegins << ' ' << k.exportEnds << ' '
                                << k.importBegins << ' ' << k.importEnds << ' ' << k.end << "):\n"
                                << killed.error.right(3000).toStdString() << "\nthe installation:\n"
                                << tree(instDir).join(u'\n').toStdString();
    ASSERT_EQ(snapshot(), before);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("UserTableExport"))));
    EXPECT_EQ(contentOf(installed(QStringLiteral("Orl.vqk"))), project);
  }
  std::printf("carry-over killed %d times (seed %u): %d inside the export, %d inside the import, %d elsewhere, "
              "and %d runs ended before their moment; every next run ended with 0 and kept all %lld rows\n",
              kills, seed, inExport, inImport, elsewhere, ended, static_cast<long long>(before.size()));
  EXPECT_EQ(inExport + inImport + elsewhere, kills);
  EXPECT_GE(inExport + inImport, kills / 4);
}

// An earlier installation whose user tables were never made, updated from a medium without a
// database: the import of its (empty) export makes the new installation's databases. A run killed
// while the engine writes the new catalogue database's file leaves that file half-made, marked as
// in the making. The next run makes the databases anew, keeps nothing aside, warns of nothing,
// leaves no mark and ends with 0.
TEST_F(UnattendedUpdateOfAnH2Catalogue, ADatabaseWhoseMakingAKillCutShortIsMadeAnewByTheNextRun) {
  makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
  ASSERT_EQ(install(QStringLiteral("0")).exitCode, 0);
  const QString database = installed(QStringLiteral("DATA/QXData.mv.db"));
  const QString mark = H2MakingMarkFile(installed(QStringLiteral("DATA")), QStringLiteral("QXData"));
  ASSERT_TRUE(QFileInfo::exists(database));
  ASSERT_FALSE(QFileInfo::exists(installed(QStringLiteral("LOCAL/QXLocal.mv.db"))));
  medium = root() + QStringLiteral("/medium-new");
  makeMedium({QStringLiteral("--version"), QStringLiteral("2.5.0.1")});
  {
    QProcess update;
    startInstaller(update, QStringLiteral("0"));
    ASSERT_TRUE(update.waitForStarted());
    // Killed as soon as the engine has written the first bytes of the file it makes.
    while (!(QFileInfo::exists(mark) && QFileInfo(database).size() > 0) && !update.waitForFinished(1)) {
    }
    ::kill(pid_t(update.processId()), SIGKILL);
    update.waitForFinished();
    ASSERT_EQ(update.exitStatus(), QProcess::CrashExit) << "the run ended before it was killed";
  }
  ASSERT_TRUE(QFileInfo::exists(mark)) << QFileInfo(database).size() << " bytes";

  const Run next = install(QStringLiteral("0"));
  EXPECT_EQ(next.exitCode, 0) << next.error.toStdString();
  EXPECT_FALSE(next.error.contains(QLatin1String("could not be exported"))) << next.error.toStdString();
  EXPECT_EQ(QDir(instDir).entryList({QStringLiteral("QXData_*")}, QDir::AllEntries | QDir::Hidden), QStringList());
  for (const QString& warning : logList(QStringLiteral("Warning")))
    EXPECT_FALSE(warning.contains(QLatin1String("QXData_"))) << warning.toStdString();
  for (const QString& file : tree(instDir)) EXPECT_FALSE(file.endsWith(QLatin1String(".making"))) << file.toStdString();
  // The database works: the user's tables are made in it and keep what is written.
  writeUserRows();
  EXPECT_EQ(userRowsFound().attachment, attachment());
}

// A network installation's H2 service: the update of a network installation sets it up, and the
// H2 server its unit describes -- started here as the service manager would start it, but on
// loopback only -- serves the catalogue and the user's tables to the driver in server mode.
TEST_F(UnattendedUpdateOfAnH2Catalogue, ANetworkUpdateSetsUpTheH2ServiceWhoseServerServesTheCatalogue) {
  // The update works on the served folder as the service's user, who must reach it.
  openToUnprivilegedUsers();
  makeNetworkCatalogueMedium();
  Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  writeUserRows();
  giveDataToTheService();
  const Found before = userRowsFound();
  ASSERT_FALSE(before.rows.isEmpty());
  run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  // What the installation holds, read from its files.
  {
    // A price the user enters after the update: the server must serve it too.
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    catalogue.database.SetActive(true);
    TOrlRecord price;
    const QStringList names{"P_MATNR", "P_MVER", "P_WKZ", "P_PREIS", "P_IDKEY"};
    const QStringList values{"M-2", "1", "EUR", "7.25", "DE"};
    for (qsizetype i = 0; i < names.size(); ++i) price.SetValue(names.at(i), values.at(i));
    catalogue.database.InsertRecord(QStringLiteral("PREISE"), price, nullptr, QString());
  }
  const Found local = userRowsFound();
  QStringList expected = before.rows;
  expected << QStringLiteral("PREISE;P_MATNR=M-2;P_MVER=1;P_WKZ=EUR;P_PREIS=7.25;P_IDKEY=DE");
  EXPECT_EQ(local.rows, expected);

  const QString unitFolder = systemRoot() + QStringLiteral("/etc/systemd/system");
  const QStringList units = QDir(unitFolder).entryList({QStringLiteral("KorvaneH2CDDatabaseService*.service")}, QDir::Files);
  ASSERT_EQ(units.size(), 1) << units.join(u'|').toStdString();
  EXPECT_TRUE(systemctlCalls().contains(QStringLiteral("--no-pager --no-ask-password enable ") + units.first()));
  EXPECT_TRUE(systemctlCalls().contains(QStringLiteral("--no-pager --no-ask-password start --no-block ") + units.first()));
  const QString conf = installed(QStringLiteral("VQJava/h2/service/wrapper.conf"));
  const QString port = units.first().mid(26).chopped(8);
  EXPECT_TRUE(contentOf(conf).contains("\r\nwrapper.app.parameter.8=" + port.toLatin1() + "\r\n")) << contentOf(conf).toStdString();

  // The unit's command line and folder, as systemd reads them.
  const QString unit = QString::fromUtf8(contentOf(unitFolder + u'/' + units.first()));
  auto setting = [&](const char* name) {
    return QRegularExpression(QStringLiteral("^%1=(.*)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
        .match(unit)
        .captured(1);
  };
  QStringList command;
  QRegularExpressionMatchIterator word = QRegularExpression(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"")).globalMatch(setting("ExecStart"));
  while (word.hasNext()) command << word.next().captured(1).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  ASSERT_GT(command.size(), 2) << unit.toStdString();
  EXPECT_TRUE(command.join(u' ').contains(QStringLiteral("-baseDir ") + installed(QStringLiteral("DATA")) + QStringLiteral(" -tcpPort ") + port))
      << unit.toStdString();

  // Started as the unit would start it, on loopback only and without a performance-data folder in
  // the machine's /tmp.
  const QString serviceFolder = setting("WorkingDirectory").replace(QStringLiteral("%%"), QStringLiteral("%"));
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.setWorkingDirectory(serviceFolder);
  server.start(command.first(),
               QStringList{QStringLiteral("-Dh2.bindAddress=127.0.0.1"), QStringLiteral("-XX:-UsePerfData")} +
                   command.mid(1));
  ASSERT_TRUE(server.waitForStarted(testsupport::kGenerousWaitMs)) << server.errorString().toStdString();
  struct Stop {
    QProcess& server;
    ~Stop() {
      server.terminate();
      if (!server.waitForFinished(30000)) server.kill();
      server.waitForFinished(30000);
    }
  } stop{server};
  const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
  for (;;) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port.toInt()));
    if (probe.waitForConnected(200)) break;
    ASSERT_FALSE(server.waitForFinished(100)) << "the H2 server ended: " << server.readAll().toStdString();
    ASSERT_FALSE(deadline.hasExpired()) << "the H2 server did not open its port";
  }

  // The installed project switched to the server, trusting the server's key, which the server made
  // at its start in its home, the service's log folder (the one place beside DATA it may write).
  const QString keyStore = installed(QStringLiteral("VQJava/h2/logs/.h2.keystore"));
  EXPECT_TRUE(command.contains(QStringLiteral("-Djavax.net.ssl.trustStore=") + keyStore)) << unit.toStdString();
  ASSERT_TRUE(QFileInfo::exists(keyStore));
  switchToTheService(installed(QStringLiteral("Orl.vqk")), port);
  {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    try {
      catalogue.database.SetActive(true);
    } catch (const std::exception& e) {
      FAIL() << e.what() << "\nthe server said: " << server.readAll().toStdString() << "\nits unit:\n" << unit.toStdString();
    }
    ASSERT_TRUE(catalogue.database.GetActive());
    auto* driver = dynamic_cast<TOrlDbsDataBaseH2*>(catalogue.database.GetDriver());
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->ServerMode());
    ASSERT_NE(driver->Connection(), nullptr);
    EXPECT_TRUE(driver->Connection()->Url().startsWith(QStringLiteral("jdbc:h2:ssl://127.0.0.1:") + port + u'/'))
        << driver->Connection()->Url().toStdString();
    // The catalogue's own tables are there.
    const auto description = catalogue.config.GetDatabaseDescription();
    int catalogueTables = 0;
    for (int i = 0; i < description->TableCount(); ++i) {
      const QString table = description->GetTable(i)->Name;
      if (catalogue.config.IsUserTable(table)) continue;
      EXPECT_TRUE(driver->TableExists(table)) << table.toStdString();
      ++catalogueTables;
    }
    EXPECT_GT(catalogueTables, 0);
  }
  // The user tables as the files hold them, every one of them through the server.
  const Found served = userRowsFound();
  EXPECT_EQ(served.rows, local.rows);
  EXPECT_EQ(served.attachment, attachment());
}

// An update of a network installation while a workstation holds a connection to the users'
// database through the H2 service: the service stops first (the workstation is disconnected),
// the users' tables are carried over by the service's user, and the service starts again after
// their import. The service manager is played by a script that runs the unit's command as its
// user (on loopback, without performance data in the machine's /tmp) and ends it when stopped.
TEST_F(UnattendedUpdateOfAnH2Catalogue, ANetworkUpdateWithAWorkstationConnectedStopsTheServiceFirstAndKeepsEveryRow) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root runs the service as its user";
  openToUnprivilegedUsers();
  const QString systemctl = writeFile(
      QStringLiteral("fake-systemctl/systemctl"),
      "#!/bin/sh\n"
      "dir=$(dirname \"$0\")\n"
      "echo \"$*\" >>\"$dir/log\"\n"
      "units=\"$KORVANE_SYSTEM_ROOT/etc/systemd/system\"\n"
      "for last in \"$@\"; do :; done\n"
      "running() { pid=$(cat \"$dir/$last.pid\" 2>/dev/null) && [ -n \"$pid\" ] && kill -0 \"$pid\" 2>/dev/null; }\n"
      "case \"$*\" in\n"
      "  *list-unit-files*) for f in \"$units\"/*.service; do [ -e \"$f\" ] && echo \"${f##*/} enabled enabled\"; done ;;\n"
      "  *list-units*) echo 'Failed to connect to bus' >&2; exit 1 ;;\n"
      "  *' show '*) if running; then echo ActiveState=active; else echo ActiveState=inactive; fi ;;\n"
      "  *' start '*)\n"
      "    running && exit 0\n"
      "    unit=\"$units/$last\"\n"
      "    user=$(sed -n 's/^User=//p' \"$unit\")\n"
      "    ids=$(grep \"^$user:\" \"$KORVANE_SYSTEM_ROOT/etc/passwd\" | cut -d: -f3,4)\n"
      "    command=$(sed -n 's/^ExecStart=//p' \"$unit\")\n"
      "    cd \"$(sed -n 's/^WorkingDirectory=//p' \"$unit\" | sed 's/%%/%/g')\" || exit 1\n"
      "    eval \"set -- $command\"\n"
      "    program=$1; shift\n"
      "    setpriv --reuid=\"${ids%:*}\" --regid=\"${ids#*:}\" --clear-groups --no-new-privs \"$program\" \\\n"
      "      -Dh2.bindAddress=127.0.0.1 -XX:-UsePerfData \"$@\" >>\"$dir/$last.out\" 2>&1 </dev/null &\n"
      "    echo $! >\"$dir/$last.pid\" ;;\n"
      "  *' stop '*) if running; then kill \"$pid\"; tail --pid=\"$pid\" -f /dev/null; fi ;;\n"
      "esac\n"
      "exit 0\n");
  QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const auto callSystemctl = [&](const QString& command, const QString& unit) {
    QProcess call;
    call.setProcessEnvironment([&] {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("KORVANE_SYSTEM_ROOT"), systemRoot());
      return environment;
    }());
    call.start(systemctl, {QStringLiteral("--no-pager"), command, unit});
    ASSERT_TRUE(call.waitForFinished(testsupport::kGenerousWaitMs));
  };
  const QString unitFolder = systemRoot() + QStringLiteral("/etc/systemd/system");
  const auto unitName = [&] {
    const QStringList units = QDir(unitFolder).entryList({QStringLiteral("KorvaneH2CDDatabaseService*.service")}, QDir::Files);
    return units.size() == 1 ? units.first() : QString();
  };
  // Whatever happens, the service's server ends with the test.
  struct Stop {
    std::function<void()> stop;
    ~Stop() { stop(); }
  } stopAtEnd{[&] {
    const QString unit = unitName();
    if (!unit.isEmpty()) callSystemctl(QStringLiteral("stop"), unit);
  }};

  makeNetworkCatalogueMedium();
  Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  const QString unit = unitName();
  ASSERT_FALSE(unit.isEmpty());
  const QString port = unit.mid(26).chopped(8);
  // The user's rows, written while the service is stopped, into files that are then the service's.
  callSystemctl(QStringLiteral("stop"), unit);
  writeUserRows();
  giveDataToTheService();
  const Found before = userRowsFound();
  ASSERT_FALSE(before.rows.isEmpty());
  callSystemctl(QStringLiteral("start"), unit);

  // A workstation: the installation's project switched to the service's server, trusting its key.
  const QString workstation = root() + QStringLiteral("/workstation/Orl.vqk");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(workstation).path()));
  ASSERT_TRUE(QFile::copy(installed(QStringLiteral("Orl.vqk")), workstation));
  switchToTheService(workstation, port);
  // The server takes connections once it listens, a while after its start.
  const auto awaitTheServer = [&] {
    const QDeadlineTimer deadline(testsupport::kGenerousWaitMs);
    for (;;) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, quint16(port.toInt()));
      if (probe.waitForConnected(200)) break;
      ASSERT_FALSE(deadline.hasExpired()) << "the service's server did not open its port: "
                                          << contentOf(systemctlDir + u'/' + unit + QStringLiteral(".out")).toStdString();
    }
  };
  ASSERT_NO_FATAL_FAILURE(awaitTheServer());
  {
    // Connected, with the user's tables read, throughout the update.
    auto connected = std::make_unique<Catalogue>(workstation);
    connected->Open();
    ASSERT_TRUE(connected->database.GetActive());
    TOrlRecords notes;
    connected->database.ReadAllRecords(notes, QStringLiteral("NOTIZ"));
    ASSERT_EQ(notes.Count(), 1);

    run = install(QStringLiteral("2"));
    // The stop ended the workstation's connection: closing it may say so.
    try {
      connected->database.SetActive(false);
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Error")).isEmpty()) << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  // The service stopped before the export and started after the import, and the log says so.
  const auto lineOf = [&](const QString& text) {
    const QStringList lines = run.error.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines.at(i).contains(text)) return i;
    return qsizetype(-1);
  };
  const qsizetype stopped = lineOf(QStringLiteral("H2 database service ") + unit.chopped(8) + QStringLiteral(" stopped"));
  const qsizetype exportBegins = lineOf(QStringLiteral("User tables: export begins"));
  const qsizetype importEnds = lineOf(QStringLiteral("User tables: import ends"));
  const qsizetype started = lineOf(QStringLiteral("H2 database service ") + unit.chopped(8) + QStringLiteral(" started"));
  EXPECT_TRUE(stopped >= 0 && stopped < exportBegins && importEnds >= 0 && importEnds < started)
      << stopped << " " << exportBegins << " " << importEnds << " " << started << "\n" << run.error.toStdString();
  // Nothing was set aside.
  EXPECT_TRUE(QDir(instDir).entryList({QStringLiteral("QXData_*")}, QDir::Dirs).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("UserTableExport"))));
  // The served folder and all it holds are the service's user's.
  const auto ids = platform::systemUserIds(QString::fromUtf16(kH2ServiceUser));
  ASSERT_TRUE(ids);
  QStringList served{installed(QStringLiteral("DATA"))};
  for (const QString& file : tree(installed(QStringLiteral("DATA")))) served << installed(QStringLiteral("DATA/") + file);
  for (const QString& path : served) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    EXPECT_EQ(st.st_uid, ids->uid) << path.toStdString();
  }
  // The service runs again and serves every row of the user's to the workstation.
  EXPECT_EQ(unitName(), unit);
  ASSERT_NO_FATAL_FAILURE(awaitTheServer());
  const Found after = userRowsFound(workstation);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.attachment, attachment());
}

}  // namespace

namespace {

// An unattended network installation whose installation configuration names a MySQL target: the
// medium's H2 catalogue goes into a database of a throw-away MariaDB server.
class UnattendedNetworkInstallOnMySQL : public UnattendedUpdateOfAnH2Catalogue {
 protected:
  void SetUp() override {
    UnattendedUpdateOfAnH2Catalogue::SetUp();
    if (IsSkipped()) return;
    InitializeOrlDbsDataMySQLDAC();
    server = std::make_unique<testsupport::MariaDbServer>();
    server->recreateDatabase(QStringLiteral("orl_net"));
  }
  // The medium's catalogue with rows in its tables, and the target in the installation
  // configuration with its login stored.
  void makeNetworkMedium(const QString& installFolder = {}, double databaseVersion = 5.2) {
    makeCatalogueMedium(QStringLiteral("2.4.0.17"), databaseVersion, installFolder);
    {
      Catalogue catalogue(medium + QStringLiteral("/Orl.vqk"));
      // The prices are carried over too, so that every user table keeps its rows.
      catalogue.config.WriteBool(QString::fromUtf16(CopyPreiseKey), true);
      catalogue.database.SetActive(true);
      // Parts of the catalogue (the user's own tables live beside each installation, not on the
      // medium), with apostrophes and letters beyond ASCII.
      TOrlRecords parts;
      for (int i = 1; i <= 40; ++i) {
        auto row = std::make_unique<TOrlRecord>();
        row->SetValue(QStringLiteral("M_MATNR"), QStringLiteral("M-%1 'Ø'").arg(i));
        row->SetValue(QStringLiteral("M_VER"), QStringLiteral("1"));
        row->SetValue(QStringLiteral("M_BESTNR"), QStringLiteral("B-%1 Grüße").arg(i));
        parts.Add(std::move(row));
      }
      catalogue.database.InsertRecords(QStringLiteral("MAT"), parts, nullptr, QString());
      delivered = rowCounts(catalogue.database, catalogue.config);
    }
    TOrlConfigExe install;
    ASSERT_TRUE(install.OpenFile(medium + QStringLiteral("/Install.cfg"), true));
    const QString key = QStringLiteral("INSTALL\\NETDATABASE\\");
    install.BeginCache();
    install.WriteString(key + QStringLiteral("TYP"), QStringLiteral("MySQLNative"));
    install.WriteString(key + QStringLiteral("MySQLNative\\Host"), server->host());
    install.WriteString(key + QStringLiteral("MySQLNative\\Database"), QStringLiteral("orl_net"));
    install.WriteInteger(key + QStringLiteral("MySQLNative\\Port"), server->port());
    install.WriteBool(key + QStringLiteral("MySQLNative\\SupportTransactions"), true);
    install.WriteBool(key + QStringLiteral("MySQLNative\\LoginInfo\\Auto"), true);
    install.WriteString(key + QStringLiteral("MySQLNative\\LoginInfo\\User"), server->user());
    install.WriteDatabasePassword(key + QStringLiteral("MySQLNative\\LoginInfo\\Password"), server->password(), 1);
    install.EndCache();
  }
  // The database on the server that the medium's installation configuration names.
  void targetDatabase(const QString& name) {
    TOrlConfigExe install;
    ASSERT_TRUE(install.OpenFile(medium + QStringLiteral("/Install.cfg"), true));
    install.WriteString(QStringLiteral("INSTALL\\NETDATABASE\\MySQLNative\\Database"), name);
  }
  // The password stored for the target in the installation configuration.
  void storeTargetPassword(const QString& password) {
    TOrlConfigExe install;
    ASSERT_TRUE(install.OpenFile(medium + QStringLiteral("/Install.cfg"), true));
    install.WriteDatabasePassword(QStringLiteral("INSTALL\\NETDATABASE\\MySQLNative\\LoginInfo\\Password"), password, 1);
  }
  static QStringList rowCounts(TOrlDbsExe& database, TOrlConfig& config) {
    QStringList counts;
    const auto description = config.GetDatabaseDescription();
    for (int i = 0; i < description->TableCount(); ++i) {
      const QString table = description->GetTable(i)->Name;
      TOrlRecords records;
      const bool exists = database.TableExists(table);
      if (exists) database.ReadAllRecords(records, table);
      counts << table + u'=' + (exists ? QString::number(records.Count()) : QStringLiteral("missing"));
    }
    return counts;
  }
  QStringList targetRowCounts() {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    catalogue.database.SetActiveEx(true, false, true);
    if (!catalogue.database.GetActive()) return {QStringLiteral("<the target does not open>")};
    return rowCounts(catalogue.database, catalogue.config);
  }

  // The users' tables the copy keeps, as the catalogue's own tables name them.
  static QStringList keptTables(bool withUserSettings) {
    QStringList tables = OldUserTables();
    if (withUserSettings) tables << QStringLiteral("USERSETTINGS");
    return tables;
  }
  // Every row of the kept tables on the server, byte for byte: each column's value in hex (NULL
  // as such), the table's name first; sorted. Columns named in leftOut are left out.
  QStringList serverUserRows(bool withUserSettings, const QString& database = QStringLiteral("orl_net"),
                             const QStringList& leftOut = {}) const {
    QStringList lines;
    for (const QString& table : keptTables(withUserSettings)) {
      QStringList columns;
      for (const QString& column : server->runSql(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
                                                                 "= DATABASE() AND LOWER(TABLE_NAME) = LOWER('%1') ORDER BY COLUMN_NAME")
                                                      .arg(table),
                                                  database)
                                       .split(u'\n', Qt::SkipEmptyParts))
        if (!leftOut.contains(column, Qt::CaseInsensitive)) columns << QStringLiteral("COALESCE(HEX(`%1`), 'NULL')").arg(column);
      if (columns.isEmpty()) {
        lines << table + QStringLiteral(" missing");
        continue;
      }
      const QString spelled = server->runSql(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                                            "DATABASE() AND LOWER(TABLE_NAME) = LOWER('%1')")
                                                 .arg(table),
                                             database)
                                  .trimmed();
      for (const QString& row :
           server->runSql(QStringLiteral("SELECT CONCAT_WS(',', %1) FROM `%2`").arg(columns.join(u','), spelled), database)
                                    .split(u'\n', Qt::SkipEmptyParts))
        lines << table + u' ' + row;
    }
    lines.sort();
    return lines;
  }

  // Rows another workstation's catalogue writes into a user table: the row of number n as the
  // values of the columns, marked by their time stamp.
  struct WrittenTable {
    QString table;
    QStringList columns;
    std::function<QStringList(int)> values;
  };
  static constexpr char kWriterStamp[] = "WRITER01";
  static std::vector<WrittenTable> writtenTables(bool withUserSettings) {
    const QString stamp = QLatin1String(kWriterStamp);
    std::vector<WrittenTable> tables = {
        {QStringLiteral("NOTIZ"),
         {"N_SPRACH", "N_TYP", "N_KVARI", "N_KVER", "N_DVER", "N_KLFDNR", "N_LFDNR", "N_TITEL", "T_STAMP"},
         [stamp](int n) {
           return QStringList{"FR", "2", QStringLiteral("W-%1").arg(n), "1", "1", "1", QString::number(n),
                              QStringLiteral("Note %1 d'Anne, Grüße 中").arg(n), stamp};
         }},
        {QStringLiteral("BEST_H"), {"B_SATZID", "B_USER", "B_BETREFF", "T_STAMP"},
         [stamp](int n) { return QStringList{QString::number(n), "writer", QStringLiteral("Order %1 for Müller's works").arg(n), stamp}; }},
        {QStringLiteral("BESTELL"), {"B_SATZID", "B_USER", "B_LFDNR", "B_KVARI", "B_PARTNO", "B_QUANTITY", "B_PRICE", "T_STAMP"},
         [stamp](int n) {
           return QStringList{QString::number(n), "writer", "1", "M-1", QStringLiteral("Ø %1").arg(n), "2", QStringLiteral("1,50 €"), stamp};
         }},
        {QStringLiteral("SBDETAIL"), {"B_SATZID", "B_USER", "B_LFDNR", "B_KEY", "B_VALUE", "T_STAMP"},
         [stamp](int n) { return QStringList{QString::number(n), "writer", "1", "colour", QStringLiteral("rouge 'foncé' %1").arg(n), stamp}; }},
        {QStringLiteral("SBADR"), {"A_ID", "A_NAME", "A_CITY", "T_STAMP"},
         [stamp](int n) { return QStringList{QStringLiteral("{writer-%1}").arg(n), QStringLiteral("Jörg %1").arg(n), "Zürich", stamp}; }},
        {QStringLiteral("PREISE"), {"P_MATNR", "P_MVER", "P_WKZ", "P_PREIS", "P_IDKEY", "T_STAMP"},
         [stamp](int n) { return QStringList{QStringLiteral("W-%1").arg(n), "1", "EUR", "1,99", "DE", stamp}; }},
    };
    if (withUserSettings)
      tables.push_back({QStringLiteral("USERSETTINGS"), {"US_USERID", "T_STAMP"},
                        [stamp](int n) { return QStringList{QStringLiteral("writer-%1").arg(n), stamp}; }});
    return tables;
  }
  static QString quoted(const QString& value) { return u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\''; }
  // The statement that writes row n into the table.
  static QString insertSql(const WrittenTable& table, int n) {
    QStringList values;
    for (const QString& value : table.values(n)) values << quoted(value);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.table.toLower(), table.columns.join(u','), values.join(u','));
  }
  // The rows of the tables with the writer's stamp as the server holds them: the table, then the
  // values tab-separated as the server's client prints them; sorted.
  QStringList writtenRowsFound(bool withUserSettings, const QString& database = QStringLiteral("orl_net")) const {
    QStringList lines;
    for (const WrittenTable& table : writtenTables(withUserSettings))
      for (const QString& row : server->runSql(QStringLiteral("SELECT %1 FROM %2 WHERE T_STAMP = '%3'")
                                                   .arg(table.columns.join(u','), table.table.toLower(), QLatin1String(kWriterStamp)),
                                               database)
                                    .split(u'\n', Qt::SkipEmptyParts))
        lines << table.table + u'\t' + row;
    lines.sort();
    return lines;
  }
  // Writes rows first to first + count - 1 into every table at once; the rows as writtenRowsFound
  // shows them.
  QStringList writeRows(bool withUserSettings, int first, int count, const QString& database = QStringLiteral("orl_net")) const {
    QStringList statements;
    QStringList lines;
    for (int n = first; n < first + count; ++n)
      for (const WrittenTable& table : writtenTables(withUserSettings)) {
        statements << insertSql(table, n);
        lines << table.table + u'\t' + table.values(n).join(u'\t');
      }
    server->runSql(statements.join(QStringLiteral(";\n")), database);
    return lines;
  }

  // Another workstation at work: a thread that writes rows into every kept table, one statement
  // through the server's own client at a time, until it is stopped.
  class Writer {
   public:
    Writer(const UnattendedNetworkInstallOnMySQL& test, bool withUserSettings) : test_(test), tables_(writtenTables(withUserSettings)) {
      thread_ = std::thread([this] { run(); });
    }
    ~Writer() { Stop(); }
    void Stop() {
      stop_ = true;
      if (thread_.joinable()) thread_.join();
    }
    int Written() const { return written_; }
    int Failed() const { return failed_; }
    // Waits until count more rows are written than now, or the writer failed as often.
    void WaitForMore(int count) const {
      const int target = written_ + count;
      QElapsedTimer clock;
      clock.start();
      while (written_ < target && failed_ < count && clock.elapsed() < testsupport::kGenerousWaitMs) QThread::msleep(5);
    }
    // The rows written, as writtenRowsFound shows them; after Stop.
    QStringList Rows() const {
      QStringList rows = rows_;
      rows.sort();
      return rows;
    }
    QString LastFailure() const { return lastFailure_; }

   private:
    void run() {
      for (int n = 1; !stop_; ++n) {
        const WrittenTable& table = tables_[std::size_t(n) % tables_.size()];
        try {
          test_.server->runSql(insertSql(table, n), QStringLiteral("orl_net"));
          rows_ << table.table + u'\t' + table.values(n).join(u'\t');
          ++written_;
        } catch (const std::exception& e) {
          lastFailure_ = QString::fromUtf8(e.what());
          ++failed_;
        }
      }
    }
    const UnattendedNetworkInstallOnMySQL& test_;
    const std::vector<WrittenTable> tables_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::atomic<int> failed_{0};
    QStringList rows_;
    QString lastFailure_;
  };

  // Runs the installer in the mode; once its standard error shows the line, calls act (once).
  Run runAndActAt(const QString& mode, const QByteArray& line, const std::function<void()>& act) {
    QProcess process;
    startInstaller(process, mode);
    QByteArray all;
    bool acted = false;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
      process.waitForReadyRead(2);
      all += process.readAllStandardError();
      if (!acted && all.contains(line)) {
        acted = true;
        act();
      }
      if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0) break;
    }
    process.waitForFinished(testsupport::kGenerousWaitMs);
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.error = QString::fromLocal8Bit(all + process.readAllStandardError());
    EXPECT_TRUE(acted) << "never came: " << line.toStdString() << "\n" << run.error.toStdString();
    return run;
  }

  // Another workstation's catalogue in an open transaction that has read a table: the server
  // keeps the table in use for it until the transaction ends.
  class TableHolder {
   public:
    TableHolder(const QString& projectFile, const QString& table) : catalogue_(projectFile) {
      catalogue_.Open();
      driver_ = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(catalogue_.database.GetDriver());
      if (driver_ == nullptr || !driver_->IsConnected()) {
        ADD_FAILURE() << "the other workstation's catalogue does not open";
        driver_ = nullptr;
        return;
      }
      driver_->RunDirect(QStringLiteral("START TRANSACTION"));
      driver_->RunDirect(QStringLiteral("SELECT COUNT(*) FROM ") + table.toLower());
    }
    void Release() {
      if (driver_ != nullptr && !released_) driver_->RunDirect(QStringLiteral("COMMIT"));
      released_ = true;
    }
    bool Released() const { return released_; }

   private:
    Catalogue catalogue_;
    TOrlDbsDataBaseMySQLDAC* driver_ = nullptr;
    bool released_ = false;
  };

  // Another workstation reading a table over and over through the server's own client: when each
  // read ended, and since when the current one waits.
  class Reader {
   public:
    Reader(const UnattendedNetworkInstallOnMySQL& test, const QString& table) : test_(test), table_(table.toLower()) {
      clock_.start();
      thread_ = std::thread([this] { run(); });
    }
    ~Reader() { Stop(); }
    void Stop() {
      stop_ = true;
      if (thread_.joinable()) thread_.join();
    }
    qint64 Now() const { return clock_.elapsed(); }
    // The reads that ended after the moment (of Now()).
    int EndedAfter(qint64 moment) const {
      const std::lock_guard<std::mutex> lock(mutex_);
      return int(std::count_if(ends_.begin(), ends_.end(), [moment](qint64 end) { return end > moment; }));
    }
    // How long the read under way has waited so far.
    qint64 PendingMs() const {
      const qint64 since = readSince_;
      return since < 0 ? 0 : clock_.elapsed() - since;
    }

   private:
    void run() {
      while (!stop_) {
        readSince_ = clock_.elapsed();
        try {
          test_.server->runSql(QStringLiteral("SELECT COUNT(*) FROM ") + table_, QStringLiteral("orl_net"));
        } catch (const std::exception&) {
          // A read that failed is no read that ended.
          readSince_ = -1;
          continue;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        ends_.push_back(clock_.elapsed());
        readSince_ = -1;
      }
    }
    const UnattendedNetworkInstallOnMySQL& test_;
    const QString table_;
    QElapsedTimer clock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> readSince_{-1};
    mutable std::mutex mutex_;
    std::vector<qint64> ends_;
  };

  // An update run while another workstation keeps the table in use in an open transaction and a
  // third reads it over and over. The transaction ends once three reads ended after the run said
  // it waits for the table, or once a read waited far longer than any try.
  struct HeldTableRun {
    int exitCode = -1;
    QByteArray output;
    bool waitingSaid = false;
    int readsWhileHeld = 0;
    qint64 longestHeldRead = 0;
  };
  HeldTableRun runWhileTableHeld(const QString& table) {
    TableHolder holder(installed(QStringLiteral("Orl.vqk")), table);
    Reader reader(*this, table);
    QProcess process;
    startInstaller(process, QStringLiteral("2"));
    HeldTableRun run;
    const QByteArray waiting = "waiting for other clients using " + table.toUtf8();
    qint64 waitingSaid = -1;
    QElapsedTimer clock;
    clock.start();
    while ((process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) && clock.elapsed() < testsupport::kGenerousWaitMs) {
      process.waitForReadyRead(20);
      run.output += process.readAllStandardError();
      if (holder.Released()) continue;
      run.longestHeldRead = std::max(run.longestHeldRead, reader.PendingMs());
      if (waitingSaid < 0 && run.output.contains(waiting)) waitingSaid = reader.Now();
      if (waitingSaid >= 0 && reader.EndedAfter(waitingSaid) >= 3) {
        run.readsWhileHeld = reader.EndedAfter(waitingSaid);
        holder.Release();
      } else if (reader.PendingMs() > 60 * 1000) {
        holder.Release();
      }
    }
    process.waitForFinished();
    reader.Stop();
    run.output += process.readAllStandardError();
    run.exitCode = process.exitCode();
    run.waitingSaid = waitingSaid >= 0;
    return run;
  }

  // How long a RENAME TABLE has waited on the server for a table's lock, in seconds; -1: none does.
  int renameWaitingSeconds() const {
    const QString seconds = server->runSql(QStringLiteral("SELECT MAX(TIME) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                                          "'RENAME TABLE%' AND STATE LIKE '%metadata lock%'"))
                                .trimmed();
    bool number = false;
    const int value = seconds.toInt(&number);
    return number ? value : -1;
  }
  bool stagingTablesLeft() const { return !server->runSql(QStringLiteral("SHOW TABLES LIKE 'imp\\_%'"), QStringLiteral("orl_net")).isEmpty(); }
  QString matRows(const QString& where) const {
    return server->runSql(QStringLiteral("SELECT COUNT(*) FROM mat WHERE ") + where, QStringLiteral("orl_net")).trimmed();
  }

  class RenameKiller;

  std::unique_ptr<testsupport::MariaDbServer> server;
  QStringList delivered;
};

TEST_F(UnattendedNetworkInstallOnMySQL, TheCatalogueGoesIntoTheServerAndAStoppedServerEndsWithTwoLosingNothing) {
  makeNetworkMedium();
  ASSERT_TRUE(delivered.contains(QStringLiteral("MAT=40"))) << delivered.join(u' ').toStdString();
  Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(targetRowCounts(), delivered);
  EXPECT_EQ(Catalogue(installed(QStringLiteral("Orl.vqk"))).config.GetDatabaseType(), QStringLiteral("MySQLNative"));
  // The exchange files and the delivered settings went after the complete import.
  EXPECT_TRUE(QDir(installed(QStringLiteral("DBExport"))).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));
  // The stored password is never told.
  EXPECT_FALSE(run.error.contains(server->password())) << run.error.toStdString();
  EXPECT_FALSE(contentOf(installed(QStringLiteral("Orl.vqk"))).contains(server->password().toUtf8()));

  const QStringList before = tree(instDir);
  const QByteArray catalogueBefore = contentOf(installed(QStringLiteral("DATA/catalogue.dat")));
  server.reset();
  run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("Network database:"))) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QStringLiteral("not everything was installed"))) << run.error.toStdString();
  for (const QString& file : before) EXPECT_TRUE(QFileInfo::exists(installed(file))) << file.toStdString();
  EXPECT_EQ(contentOf(installed(QStringLiteral("DATA/catalogue.dat"))), catalogueBefore);
  EXPECT_FALSE(logList(QStringLiteral("Errortext")).isEmpty());
}

// Runs onto the server after the first leave the installation's files as a copy leaves them:
// the user tables live on the server, so nothing of the local carry-over runs, no dated copy of the
// catalogue is kept, and no H2 service is set up that nothing would use. Nor does the first run
// warn of a charset problem that the server does not have.
TEST_F(UnattendedNetworkInstallOnMySQL, RunsAfterTheFirstKeepNoCopyOfTheCatalogueAndSetUpNoH2Service) {
  makeNetworkMedium();
  Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  for (const char* warning : {"Latin1-Test", "Latin-1 test", "Unicode-Test", "Unicode test"})
    EXPECT_FALSE(run.error.contains(QLatin1String(warning))) << run.error.toStdString();
  medium = root() + QStringLiteral("/medium-new");
  makeNetworkMedium();
  for (int update = 1; update <= 2; ++update) {
    SCOPED_TRACE("update " + std::to_string(update));
    run = install(QStringLiteral("2"));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_FALSE(run.error.contains(QLatin1String("could not be exported"))) << run.error.toStdString();
    EXPECT_EQ(QDir(instDir).entryList({QStringLiteral("QXData_*")}, QDir::AllEntries | QDir::Hidden), QStringList());
  }
  EXPECT_EQ(targetRowCounts(), delivered);
  EXPECT_EQ(QDir(systemRoot() + QStringLiteral("/etc/systemd/system")).entryList({QStringLiteral("KorvaneH2*")}, QDir::Files),
            QStringList());
  EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("VQJava/h2/service/wrapper.conf"))));
  for (const QString& call : systemctlCalls()) EXPECT_FALSE(call.contains(QLatin1String("KorvaneH2"))) << call.toStdString();
}

// A server that cannot be opened is named in the failure with the reason its driver gave.
TEST_F(UnattendedNetworkInstallOnMySQL, AServerThatCannotBeOpenedIsNamedWithTheDriversReason) {
  makeNetworkMedium();
  // The target names its database after the server.
  const QString address = server->host() + u':' + QString::number(server->port()) + QStringLiteral("/orl_net");
  struct Row {
    const char* name;
    std::function<void()> breakTarget;
    const char* reason;
  };
  const Row rows[] = {
      {"the login refused", [&] { storeTargetPassword(QStringLiteral("not the password")); }, "Access denied"},
      {"the server down", [&] { server.reset(); }, "Can't connect"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.breakTarget();
    const Run run = install(QStringLiteral("2"));
    EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
    bool named = false;
    for (const QString& entry : logList(QStringLiteral("Error")))
      named = named || (entry.contains(QLatin1String("MySQLNative ") + address) && entry.contains(QLatin1String(row.reason)));
    EXPECT_TRUE(named) << logList(QStringLiteral("Error")).join(u'|').toStdString();
    EXPECT_TRUE(run.error.contains(address + QStringLiteral(": ") + QLatin1String(row.reason))) << run.error.toStdString();
  }
}

// The user tables on the server are the rows of every workstation: a run after the first, an
// update or another workstation's first installation, replaces the catalogue and keeps each of
// their rows and attachments as they were.
TEST_F(UnattendedNetworkInstallOnMySQL, AnUpdateAndAnotherWorkstationsInstallationKeepTheUsersRowsOnTheServer) {
  makeNetworkMedium();
  Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  writeUserRows();
  writeManyUserRows(40, 3);
  {
    // An attachment of 200 KB beside the small ones.
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    catalogue.Open();
    QByteArray bytes;
    for (int b = 0; b < 200 * 1024; ++b) bytes.append(char((b * 31 + b / 256) & 0xFF));
    QBuffer blob(&bytes);
    blob.open(QIODevice::ReadOnly);
    catalogue.database.WriteBlobFromStream(QStringLiteral("NOTIZ"), noteKey(), manyNoteKey(1), QStringLiteral("N_ATTACH"), blob,
                                           nullptr, QString());
  }
  const QStringList before = snapshot();
  ASSERT_EQ(before.size(), qsizetype(userRows().size()) + 40 + 3);

  run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(userRowsFound().attachment, attachment());
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();

  instDir = root() + QStringLiteral("/Workstation 2/Korvane Sample");
  medium = root() + QStringLiteral("/medium-workstation-2");
  makeNetworkMedium(instDir);
  run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// The users' tables never leave the server: another workstation writes into every one of them
// before, during and after an update's copy, and every row is there after it as written, its time
// stamp, prices and the rows that were there before included; no write of the other workstation
// fails for a table that is not there.
TEST_F(UnattendedNetworkInstallOnMySQL, AnotherWorkstationsRowsWrittenThroughoutAnUpdateAreAllKeptByteForByte) {
  makeNetworkMedium({}, 6.1);
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(true);
  ASSERT_GT(before.size(), 5);
  Writer writer(*this, true);
  writer.WaitForMore(7);
  const int atStart = writer.Written();
  const Run run = install(QStringLiteral("2"));
  const int duringTheRun = writer.Written() - atStart;
  writer.WaitForMore(7);
  writer.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(writer.Failed(), 0) << writer.LastFailure().toStdString();
  EXPECT_GE(duringTheRun, 7) << "the other workstation wrote too little while the update ran to show anything";
  const QStringList after = serverUserRows(true);
  QStringList lost;
  for (const QString& row : before)
    if (!after.contains(row)) lost << row;
  EXPECT_TRUE(lost.isEmpty()) << lost.join(u'\n').toStdString();
  EXPECT_EQ(after.size(), before.size() + writer.Written());
  EXPECT_EQ(writtenRowsFound(true), writer.Rows());
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// Updates onto the server killed at random moments of their copy: each killed run leaves the
// users' tables as they were, rows written after the kill stay, and the next run completes the
// catalogue and changes no row of the users'. KORVANE_SERVER_KILLS sets the number of kills (10
// by default), KORVANE_SERVER_SEED the moments.
TEST_F(UnattendedNetworkInstallOnMySQL, AnUpdateKilledAtRandomMomentsOfTheServersCopyLosesNoRowOfTheUsers) {
  const int kills = qEnvironmentVariableIsSet("KORVANE_SERVER_KILLS") ? qEnvironmentVariableIntValue("KORVANE_SERVER_KILLS") : 10;
  const unsigned seed = qEnvironmentVariableIsSet("KORVANE_SERVER_SEED") ? unsigned(qEnvironmentVariableIntValue("KORVANE_SERVER_SEED"))
                                                                          : std::random_device{}();
  std::mt19937 random(seed);
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  writeManyUserRows(200, 100);
  QStringList rows = serverUserRows(false);

  const KilledRun reference = runAndKill(TKillAt::InTheServersCopy, 0, true, QStringLiteral("2"));
  ASSERT_EQ(reference.exitCode, 0) << reference.error.toStdString();
  ASSERT_GE(reference.timeline.serverCopyBegins, 0) << reference.error.toStdString();
  ASSERT_GE(reference.timeline.serverCopyEnds, reference.timeline.serverCopyBegins) << reference.error.toStdString();
  ASSERT_EQ(serverUserRows(false), rows);
  Timeline timeline = reference.timeline;
  int killed = 0, ended = 0;
  for (int kill = 0; killed < kills && kill < 3 * kills; ++kill) {
    SCOPED_TRACE("run " + std::to_string(kill) + ", seed " + std::to_string(seed));
    const qint64 span = std::max<qint64>(timeline.serverCopyEnds - timeline.serverCopyBegins, 1);
    const KilledRun run = runAndKill(TKillAt::InTheServersCopy, std::uniform_int_distribution<qint64>(0, span)(random), false,
                                     QStringLiteral("2"));
    if (run.killed) {
      ++killed;
    } else {
      ++ended;
      // The moments are drawn from the last run nobody killed.
      if (run.timeline.serverCopyEnds >= run.timeline.serverCopyBegins && run.timeline.serverCopyBegins >= 0) timeline = run.timeline;
    }
    ASSERT_EQ(serverUserRows(false), rows) << "the killed run:\n" << run.error.right(3000).toStdString();
    // The other workstations go on writing before the next run.
    writeRows(false, 100 * (kill + 1), 10);
    rows = serverUserRows(false);
    const Run next = install(QStringLiteral("2"));
    ASSERT_EQ(next.exitCode, 0) << next.error.toStdString() << "\nthe killed run:\n" << run.error.right(3000).toStdString();
    ASSERT_EQ(serverUserRows(false), rows);
    ASSERT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  }
  std::printf("runs onto the server killed %d times (seed %u) in its copy, %d ended before their moment; every run kept all %lld rows\n",
              killed, seed, ended, static_cast<long long>(rows.size()));
  EXPECT_EQ(killed, kills);
}

// A copy that fails in the middle (the server ends its connections, as when it is stopped) ends
// with 2 and says where the target stands; the users' tables are untouched, and the repeated run
// completes the copy.
TEST_F(UnattendedNetworkInstallOnMySQL, ACopyThatFailsInTheMiddleLeavesTheUsersTablesAndSaysWhereTheTargetStands) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(false);
  // From the moment the copy holds its lock, the server ends its connections again and again.
  std::atomic<bool> stop{false};
  std::thread killer;
  const Run failed = runAndActAt(QStringLiteral("2"), "Network database: copying into", [&] {
    killer = std::thread([&] {
      while (!stop) {
        for (const QString& id :
             server->runSql(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '%1'").arg(server->user()))
                 .split(u'\n', Qt::SkipEmptyParts)) {
          try {
            server->runSql(QStringLiteral("KILL CONNECTION %1").arg(id));
          } catch (const std::exception&) {
            // The connection ended meanwhile.
          }
        }
      }
    });
  });
  stop = true;
  if (killer.joinable()) killer.join();
  EXPECT_EQ(failed.exitCode, 2) << failed.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  const QStringList texts = logList(QStringLiteral("Errortext"));
  EXPECT_TRUE(texts.contains(QStringLiteral("!!Die Katalogtabellen der Datenbank wurden nicht ersetzt; die Benutzertabellen behalten alle "
                                            "ihre Daten. Ein neuer Lauf der Installation kopiert den Katalog.")) ||
              texts.contains(QStringLiteral("!!Die Katalogtabellen der Datenbank wurden ganz oder zum Teil ersetzt; die Benutzertabellen "
                                            "behalten alle ihre Daten. Ein neuer Lauf der Installation vervollständigt den Katalog.")))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(failed.error.contains(QLatin1String("the user tables keep all their data"))) << failed.error.toStdString();
  // The external installers belong to a complete installation.
  EXPECT_FALSE(failed.error.contains(QLatin1String("install: running"))) << failed.error.toStdString();
  EXPECT_TRUE(failed.error.contains(QLatin1String("no external installer runs"))) << failed.error.toStdString();

  const Run again = install(QStringLiteral("2"));
  EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// A user table of an older layout (a column the new one adds, a text the new one makes longer) is
// brought to the new layout on the server with its rows, the new column at its default; the
// user settings keep theirs.
TEST_F(UnattendedNetworkInstallOnMySQL, AUserTableOfAnOlderLayoutGetsTheNewOneWithItsRowsAndUserSettingsKeepTheirs) {
  makeNetworkMedium({}, 6.1);
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  writeRows(true, 1, 3);
  server->runSql(QStringLiteral("ALTER TABLE notiz DROP COLUMN N_CATEGORY, MODIFY N_TITEL VARCHAR(40) CHARACTER SET utf8 COLLATE utf8_bin "
                                "NOT NULL DEFAULT ''"),
                 QStringLiteral("orl_net"));
  const QStringList before = serverUserRows(true, QStringLiteral("orl_net"), {QStringLiteral("N_CATEGORY")});
  ASSERT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*) FROM usersettings"), QStringLiteral("orl_net")).trimmed(), QStringLiteral("3"));

  const Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(true, QStringLiteral("orl_net"), {QStringLiteral("N_CATEGORY")}), before);
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*), SUM(N_CATEGORY = '') FROM notiz"), QStringLiteral("orl_net")).trimmed(),
            QStringLiteral("4\t4"));
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND LOWER(TABLE_NAME) = 'notiz' AND COLUMN_NAME = 'N_TITEL'"),
                           QStringLiteral("orl_net"))
                .trimmed(),
            QStringLiteral("50"));
}

// Users' tables whose layout on the server differs from the new version's, on a server in its
// default (strict) or in the permissive SQL mode of many long-lived servers.
class UsersLayoutOnMySQL : public UnattendedNetworkInstallOnMySQL {
 protected:
  // The first installation, the users' rows, and another workstation's.
  void installAndWriteRows() {
    makeNetworkMedium({}, 6.1);
    ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
    writeUserRows();
    writeRows(false, 1, 2);
  }
  // The server's global SQL mode; nullptr keeps its default.
  void setServerMode(const char* mode) const {
    if (mode != nullptr) server->runSql(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(QLatin1String(mode)));
  }
  // The server's type of each "TABLE.COLUMN": the column, its type, character set and nullability.
  QStringList columnLayouts(const QStringList& columns) const {
    QStringList layouts;
    for (const QString& column : columns)
      layouts << column + u' ' +
                     server->runSql(QStringLiteral("SELECT CONCAT_WS(' ', COLUMN_TYPE, COALESCE(CHARACTER_SET_NAME, '-'), IS_NULLABLE) FROM "
                                                   "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = "
                                                   "LOWER('%1') AND COLUMN_NAME = '%2'")
                                        .arg(column.section(u'.', 0, 0), column.section(u'.', 1)),
                                    QStringLiteral("orl_net"))
                         .trimmed();
    return layouts;
  }
};

struct ServerSqlMode {
  const char* name;
  const char* globalMode;  // nullptr: the server's default
};

class UsersLayoutInServerMode : public UsersLayoutOnMySQL, public ::testing::WithParamInterface<ServerSqlMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, UsersLayoutInServerMode,
                         ::testing::Values(ServerSqlMode{"StrictDefault", nullptr}, ServerSqlMode{"Permissive", ""}),
                         [](const ::testing::TestParamInfo<ServerSqlMode>& row) { return std::string(row.param.name); });

// Users' columns that hold more than the new version describes (a text without a limit, a number
// where a text of digits is described, a character set beyond the basic plane, NULL allowed)
// keep every value byte for byte, in the server's strict and in its permissive mode: nothing is
// narrowed, and what holds less is widened.
TEST_P(UsersLayoutInServerMode, ColumnsThatHoldMoreThanDescribedKeepEveryValue) {
  installAndWriteRows();
  server->runSql(QStringLiteral("ALTER TABLE notiz MODIFY N_TITEL TEXT CHARACTER SET utf8 COLLATE utf8_bin NOT NULL, "
                                "MODIFY N_TEXT TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL;"
                                "ALTER TABLE bestell MODIFY B_QUANTITY INT NOT NULL DEFAULT 0;"
                                "ALTER TABLE sbadr MODIFY A_ZIP VARCHAR(8) CHARACTER SET utf8 COLLATE utf8_bin NULL;"
                                "UPDATE notiz SET N_TITEL = CONCAT(REPEAT('Titel ', 14), 'Grüße 中!'), N_TEXT = 'note 😀 end' "
                                "WHERE T_STAMP = 'WRITER01';"
                                "UPDATE bestell SET B_QUANTITY = -2147483648 WHERE T_STAMP = 'WRITER01';"
                                "UPDATE sbadr SET A_ZIP = NULL WHERE T_STAMP = 'WRITER01'"),
                 QStringLiteral("orl_net"));
  ASSERT_EQ(server->runSql(QStringLiteral("SELECT MAX(CHAR_LENGTH(N_TITEL)) FROM notiz"), QStringLiteral("orl_net")).trimmed(),
            QStringLiteral("92"));
  setServerMode(GetParam().globalMode);
  const QStringList before = serverUserRows(false);

  const Run run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  // The text, the fuller set and NULL stay; the shorter text and the number of fewer digits than
  // described are widened.
  EXPECT_EQ(columnLayouts({"NOTIZ.N_TITEL", "NOTIZ.N_TEXT", "BESTELL.B_QUANTITY", "SBADR.A_ZIP"}),
            QStringList({"NOTIZ.N_TITEL text utf8mb3 NO", "NOTIZ.N_TEXT longtext utf8mb4 YES", "BESTELL.B_QUANTITY bigint(20) - NO",
                         "SBADR.A_ZIP varchar(10) utf8mb3 YES"}));
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// A layout that cannot take the new one without a value changing: the statements that make it,
// the column, what the server holds and what the new version needs.
struct UnkeptLayout {
  const char* name;
  const char* sql;
  const char* column;
  const char* held;
  const char* needed;
};

class UnkeptUsersLayout : public UsersLayoutOnMySQL, public ::testing::WithParamInterface<UnkeptLayout> {};

INSTANTIATE_TEST_SUITE_P(
    Layouts, UnkeptUsersLayout,
    ::testing::Values(UnkeptLayout{"BytesWhereATextIsDescribed", "ALTER TABLE notiz MODIFY N_TITEL VARBINARY(80) NOT NULL DEFAULT ''",
                                   "NOTIZ.N_TITEL", "varbinary(80)", "varchar(50)"},
                      UnkeptLayout{"NumbersBeyondTheDescribedDigits",
                                   "ALTER TABLE bestell MODIFY B_QUANTITY BIGINT UNSIGNED NOT NULL DEFAULT 0; UPDATE bestell SET "
                                   "B_QUANTITY = 18446744073709551615 WHERE T_STAMP = 'WRITER01'",
                                   "BESTELL.B_QUANTITY", "bigint(20) unsigned", "varchar(10)"}),
    [](const ::testing::TestParamInfo<UnkeptLayout>& row) { return std::string(row.param.name); });

// On a permissive server, where nothing but the installer's own strictness keeps a value from
// being cut, such a layout ends the run with 2 before any table is replaced, with a message that
// names the table, the column, what the server holds and what the new version needs, and does
// not promise that a rerun completes it.
TEST_P(UnkeptUsersLayout, EndsTheRunBeforeAnythingIsReplacedAndSaysWhy) {
  installAndWriteRows();
  server->runSql(QLatin1String(GetParam().sql), QStringLiteral("orl_net"));
  // A row of the catalogue that only the server has: gone once the catalogue's table is replaced.
  server->runSql(QStringLiteral("INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('ON-THE-SERVER', '1', 'x')"), QStringLiteral("orl_net"));
  setServerMode("");
  const QStringList before = serverUserRows(false);
  const QStringList layoutBefore = columnLayouts({QLatin1String(GetParam().column)});

  const Run run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_EQ(columnLayouts({QLatin1String(GetParam().column)}), layoutBefore);
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*) FROM mat WHERE M_MATNR = 'ON-THE-SERVER'"), QStringLiteral("orl_net")).trimmed(),
            QStringLiteral("1"));
  for (const char* told : {GetParam().column, GetParam().held, GetParam().needed,
                           "cannot be brought to the new version without changing values",
                           "until it is changed, every run of the installation ends here"})
    EXPECT_TRUE(run.error.contains(QLatin1String(told))) << told << "\n" << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("Running the installation again"))) << run.error.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Errortext"))
                  .contains(QStringLiteral("!!Die Katalogtabellen der Datenbank wurden nicht ersetzt; die Benutzertabellen behalten alle "
                                           "ihre Daten. Eine Benutzertabelle auf dem Server passt nicht zur neuen Version (siehe die "
                                           "Meldung davor); solange sie nicht angepasst ist, endet jeder Lauf der Installation hier.")))
      << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
}

// On a server that tells the cases of names apart, a catalogue table and a users' table it holds
// in capitals are found as it spells them: the catalogue is replaced, the users' rows stay.
TEST_F(UnattendedNetworkInstallOnMySQL, TablesTheServerSpellsInCapitalsAreFoundAsItSpellsThem) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  ASSERT_EQ(server->runSql(QStringLiteral("SELECT @@lower_case_table_names")).trimmed(), QStringLiteral("0"));
  server->runSql(QStringLiteral("RENAME TABLE mat TO MAT, notiz TO NOTIZ"), QStringLiteral("orl_net"));
  server->runSql(QStringLiteral("INSERT INTO MAT (M_MATNR, M_VER, M_BESTNR) VALUES ('ON-THE-SERVER', '1', 'x')"), QStringLiteral("orl_net"));
  const QStringList before = serverUserRows(false);

  const Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES WHERE "
                                          "TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) IN ('mat', 'notiz')"),
                           QStringLiteral("orl_net"))
                .trimmed(),
            QStringLiteral("MAT,NOTIZ"));
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*) FROM MAT WHERE M_MATNR = 'ON-THE-SERVER'"), QStringLiteral("orl_net")).trimmed(),
            QStringLiteral("0"));
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// A run onto one database killed in the middle of its copy leaves nothing that a later run onto
// another database would take there: that database keeps its users' rows and gets none of the
// first one's.
TEST_F(UnattendedNetworkInstallOnMySQL, ARunOntoAnotherDatabaseAfterAKilledRunKeepsItsRowsAndTakesNoneOfTheFirsts) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  server->recreateDatabase(QStringLiteral("orl_net_b"));
  targetDatabase(QStringLiteral("orl_net_b"));
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeRows(false, 1, 5, QStringLiteral("orl_net_b"));
  const QStringList rowsOfB = serverUserRows(false, QStringLiteral("orl_net_b"));

  targetDatabase(QStringLiteral("orl_net"));
  const KilledRun reference = runAndKill(TKillAt::InTheServersCopy, 0, true, QStringLiteral("2"));
  ASSERT_EQ(reference.exitCode, 0) << reference.error.toStdString();
  const qint64 span = std::max<qint64>(reference.timeline.serverCopyEnds - reference.timeline.serverCopyBegins, 1);
  const KilledRun killed = runAndKill(TKillAt::InTheServersCopy, span / 2, false, QStringLiteral("2"));
  ASSERT_TRUE(killed.killed) << killed.error.toStdString();

  targetDatabase(QStringLiteral("orl_net_b"));
  const Run run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false, QStringLiteral("orl_net_b")), rowsOfB);
}

// One copy onto a database at a time: a run that finds another installation copying waits for it
// and says so, then copies; rows written meanwhile stay.
TEST_F(UnattendedNetworkInstallOnMySQL, ARunWaitsForAnotherInstallationsCopyIntoTheDatabaseAndSaysSo) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  // The other installation's copy, as far as the server sees it: its lock.
  auto other = std::make_unique<Catalogue>(installed(QStringLiteral("Orl.vqk")));
  other->Open();
  ASSERT_TRUE(other->database.GetActive());
  ASSERT_TRUE(other->database.GetDriver()->TakeServerLock(QStringLiteral("korvane.netcopy"), 0));
  QStringList rows;
  const Run run = runAndActAt(QStringLiteral("2"), "another installation is copying into", [&] {
    // The waiting run has changed nothing yet.
    EXPECT_TRUE(server->runSql(QStringLiteral("SHOW TABLES LIKE 'imp\\_%'"), QStringLiteral("orl_net")).isEmpty());
    writeRows(false, 1, 2);
    rows = serverUserRows(false);
    other.reset();
  });
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("the other installation's copy into"))) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false), rows);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// What a workstation's account may write into the catalogue's database (it creates tables and
// writes rows, but drops and alters none) is never taken for the installation's own commands: a
// marker it planted ends the update before anything is dropped or changed, the message naming the
// marker and what the administrator must do, and every users' row, the catalogue and another
// database's tables stay as they were. Once the administrator removed it, the update runs.
TEST_F(UnattendedNetworkInstallOnMySQL, AMarkerAnotherAccountPlantedEndsTheUpdateTouchingNothing) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  server->runSql(QStringLiteral(
      "CREATE USER 'workstation'@'127.0.0.1' IDENTIFIED BY 'ws-pw'; GRANT SELECT, INSERT, UPDATE, DELETE, CREATE ON orl_net.* TO "
      "'workstation'@'127.0.0.1'; CREATE DATABASE kit_victim; CREATE TABLE kit_victim.secret (s INT) ENGINE=InnoDB; CREATE TABLE "
      "kit_victim.secret2 (s INT) ENGINE=InnoDB; INSERT INTO kit_victim.secret VALUES (1); INSERT INTO kit_victim.secret2 VALUES (2)"));
  const QStringList rows = serverUserRows(false);
  ASSERT_FALSE(rows.filter(QStringLiteral("NOTIZ ")).isEmpty());
  const QStringList catalogueRows = targetRowCounts();
  const auto victims = [&] {
    return server->runSql(QStringLiteral("SELECT CONCAT_WS(':', TABLE_NAME, COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                         "'kit_victim' ORDER BY 1; SELECT s FROM kit_victim.secret; SELECT s FROM kit_victim.secret2"))
        .split(u'\n', Qt::SkipEmptyParts);
  };
  ASSERT_EQ(victims(), QStringList({"secret2:s", "secret:s", "1", "2"}));
  // The layout the marker had when it named its keys by their definitions.
  const QString keyedByDefinition = QStringLiteral(
      "CREATE TABLE orl_replacing (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), keyschema "
      "VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keydef TEXT, renamer BIGINT) CHARACTER SET utf8; INSERT INTO orl_replacing "
      "VALUES ");
  struct Case {
    const char* name;
    QString planted;
  };
  const std::vector<Case> cases = {
      {"a users' table as the old copy", keyedByDefinition + QStringLiteral("('table', 'mat', 'imp_none', 'notiz', NULL, NULL, NULL, NULL, NULL)")},
      {"another database's table among the old copies",
       keyedByDefinition + QStringLiteral("('table', 'mat', 'imp_none', 'orlold_none, kit_victim.secret', NULL, NULL, NULL, NULL, NULL)")},
      {"a key of another database's table as a definition",
       keyedByDefinition + QStringLiteral("('key', NULL, NULL, NULL, 'kit_victim', 'secret2', 'k', 'COLUMN pwned INT, DROP COLUMN s', NULL)")},
      {"a marker of another layout", QStringLiteral("CREATE TABLE orl_replacing (x INT); INSERT INTO orl_replacing VALUES (1)")},
  };
  for (const Case& planted : cases) {
    SCOPED_TRACE(planted.name);
    server->runSqlAs(QStringLiteral("workstation"), QStringLiteral("ws-pw"), planted.planted, QStringLiteral("orl_net"));
    const Run run = install(QStringLiteral("2"));
    EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
    for (const char* said : {"orl_replacing", "until it is removed or renamed", "were not replaced"})
      EXPECT_TRUE(run.error.contains(QLatin1String(said))) << said << "\n" << run.error.toStdString();
    EXPECT_FALSE(run.error.contains(QLatin1String("again copies the catalogue"))) << run.error.toStdString();
    EXPECT_EQ(serverUserRows(false), rows);
    EXPECT_EQ(targetRowCounts(), catalogueRows);
    EXPECT_EQ(victims(), QStringList({"secret2:s", "secret:s", "1", "2"}));
    EXPECT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*) FROM orl_replacing"), QStringLiteral("orl_net")).trimmed(), QStringLiteral("1"));
    server->runSql(QStringLiteral("DROP TABLE orl_replacing"), QStringLiteral("orl_net"));
  }
  const Run run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  EXPECT_EQ(serverUserRows(false), rows);
  EXPECT_EQ(targetRowCounts(), catalogueRows);
  server->runSql(QStringLiteral("DROP DATABASE kit_victim; DROP USER 'workstation'@'127.0.0.1'"));
}

// A table of a copy's name that the installation did not make, an administrator's backup of a
// users' table, is none of its copies: an update keeps it with its rows.
TEST_F(UnattendedNetworkInstallOnMySQL, AnAdministratorsTablesOfCopyNamesSurviveAnUpdateWithTheirRows) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  const std::vector<std::pair<QString, int>> backups = {
      {QStringLiteral("imp_backup_notiz"), 5}, {QStringLiteral("IMP_2025Q4_bestell"), 2}, {QStringLiteral("imp_notiz"), 1}};
  QStringList statements;
  for (const auto& [table, count] : backups) {
    statements << QStringLiteral("CREATE TABLE `%1` (n INT) ENGINE=InnoDB").arg(table);
    for (int n = 1; n <= count; ++n) statements << QStringLiteral("INSERT INTO `%1` VALUES (%2)").arg(table).arg(n);
  }
  server->runSql(statements.join(QStringLiteral(";\n")), QStringLiteral("orl_net"));
  const Run run = install(QStringLiteral("2"));
  EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
  for (const auto& [table, count] : backups)
    EXPECT_EQ(server->runSql(QStringLiteral("SELECT COUNT(*), SUM(n) FROM `%1`").arg(table), QStringLiteral("orl_net")).trimmed(),
              QStringLiteral("%1\t%2").arg(count).arg(count * (count + 1) / 2))
        << table.toStdString();
  EXPECT_EQ(targetRowCounts(), delivered);
}

// Two workstations' installations onto one server started at the same moment: both copy, one
// after the other, and every row of the users' stays.
TEST_F(UnattendedNetworkInstallOnMySQL, TwoInstallationsStartedTogetherOntoOneServerKeepEveryRowAndCompleteTheCatalogue) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  writeManyUserRows(40, 3);
  const QStringList before = serverUserRows(false);
  const QString firstMedium = medium;
  const QString secondMedium = root() + QStringLiteral("/medium-workstation-2");
  medium = secondMedium;
  makeNetworkMedium(root() + QStringLiteral("/Workstation 2/Korvane Sample"));
  QProcess first;
  QProcess second;
  medium = firstMedium;
  startInstaller(first, QStringLiteral("2"));
  medium = secondMedium;
  startInstaller(second, QStringLiteral("2"));
  // Both are read while both run: a run whose output nobody reads would stop the other's wait.
  QByteArray output[2];
  QElapsedTimer clock;
  clock.start();
  while ((first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) &&
         clock.elapsed() < testsupport::kGenerousWaitMs) {
    first.waitForReadyRead(5);
    second.waitForReadyRead(5);
    output[0] += first.readAllStandardError();
    output[1] += second.readAllStandardError();
  }
  int waited = 0;
  for (QProcess* process : {&first, &second}) {
    const QByteArray& error = output[process == &first ? 0 : 1];
    ASSERT_EQ(process->state(), QProcess::NotRunning) << "the installer did not end";
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0) << error.toStdString();
    if (error.contains("another installation is copying into")) ++waited;
  }
  std::printf("of two installations started together, %d waited for the other's copy\n", waited);
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  EXPECT_TRUE(server->runSql(QStringLiteral("SHOW TABLES LIKE 'imp\\_%'"), QStringLiteral("orl_net")).isEmpty());
}

// Two workstations' installations onto one database of a server that ends every connection idle
// for a second: the first copy keeps its lock through the copy, so the copies never overlap. The
// moments come from the runs' own clock lines (seconds since boot, one clock for both).
TEST_F(UnattendedNetworkInstallOnMySQL, TwoCopiesIntoOneDatabaseNeverOverlapOnAServerThatEndsIdleConnectionsAfterASecond) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(false);
  const QString firstMedium = medium;
  const QString secondMedium = root() + QStringLiteral("/medium-workstation-2");
  medium = secondMedium;
  makeNetworkMedium(root() + QStringLiteral("/Workstation 2/Korvane Sample"));
  server->runSql(QStringLiteral("SET GLOBAL wait_timeout = 1"));
  const QProcessEnvironment stamped = variable("QT_MESSAGE_PATTERN", QStringLiteral("%{time boot} %{message}"));
  QProcess processes[2];
  medium = firstMedium;
  startInstaller(processes[0], QStringList{medium + QStringLiteral("/Install.cfg"), QStringLiteral("2")}, stamped);
  medium = secondMedium;
  startInstaller(processes[1], QStringList{medium + QStringLiteral("/Install.cfg"), QStringLiteral("2")}, stamped);
  QByteArray output[2];
  QElapsedTimer clock;
  clock.start();
  while ((processes[0].state() != QProcess::NotRunning || processes[1].state() != QProcess::NotRunning) &&
         clock.elapsed() < testsupport::kGenerousWaitMs)
    for (int i = 0; i < 2; ++i) {
      processes[i].waitForReadyRead(5);
      output[i] += processes[i].readAllStandardError();
    }
  // When each copy held the lock and put the catalogue in, by the run's own stamp.
  struct Copy {
    double begins = -1, ends = -1;
  } copies[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(processes[i].state(), QProcess::NotRunning) << "the installer did not end";
    output[i] += processes[i].readAllStandardError();
    EXPECT_EQ(processes[i].exitCode(), 0) << output[i].toStdString();
    for (const QByteArray& line : output[i].split('\n')) {
      const double stamp = line.trimmed().split(' ').value(0).toDouble();
      if (line.contains("Network database: copying into")) copies[i].begins = stamp;
      if (line.contains("Network database: the catalogue is in")) copies[i].ends = stamp;
    }
    ASSERT_GT(copies[i].begins, 0) << output[i].toStdString();
    ASSERT_GE(copies[i].ends, copies[i].begins) << output[i].toStdString();
  }
  EXPECT_TRUE(copies[0].ends <= copies[1].begins || copies[1].ends <= copies[0].begins)
      << "first copy " << copies[0].begins << " to " << copies[0].ends << ", second " << copies[1].begins << " to " << copies[1].ends;
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  EXPECT_FALSE(stagingTablesLeft());
}

// Another workstation keeps MAT in use in an open transaction while an update puts the catalogue
// in place: the run waits in short tries and says whom it waits for; a third workstation's reads
// of MAT go on meanwhile, waiting behind one try at most, never for the transaction; once it ends
// the catalogue goes in.
TEST_F(UnattendedNetworkInstallOnMySQL, AnOpenTransactionOnACatalogueTableHoldsNoOtherReaderAndTheRunSaysItWaits) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(false);
  server->runSql(QStringLiteral("INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('marker', '1', 'B-0')"), QStringLiteral("orl_net"));
  const HeldTableRun run = runWhileTableHeld(QStringLiteral("MAT"));
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.waitingSaid) << run.output.toStdString();
  EXPECT_GE(run.readsWhileHeld, 3) << "the longest read while the transaction was open waited " << run.longestHeldRead << " ms";
  const QStringList warnings = logList(QStringLiteral("Warningtext"));
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const QString& text) { return text.contains(QLatin1String("waiting for other clients using MAT")); }))
      << warnings.join(u'|').toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("0"));
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  EXPECT_FALSE(stagingTablesLeft());
}

// The server ends the connection of a copy's lock while the copy waits to put the catalogue in (as
// a server's timeout would): the run stops with a message and replaces nothing, and it leaves no
// copy of a table, nor that of a users' table an earlier killed run had left. The next run
// completes the catalogue and leaves none either.
TEST_F(UnattendedNetworkInstallOnMySQL, ACopyThatLostItsLockReplacesNothingAndNoRunLeavesCopiesOfTables) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(false);
  server->runSql(QStringLiteral("INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('marker', '1', 'B-0');"
                                // A copy an older run left, with the comment copies bear.
                                "CREATE TABLE imp_sbadr (a_id VARCHAR(40)) COMMENT 'orl copy IMP_'"),
                 QStringLiteral("orl_net"));
  // The catalogue's table in use keeps the copy waiting at its replacement until the lock is gone.
  TableHolder holder(installed(QStringLiteral("Orl.vqk")), QStringLiteral("MAT"));
  QProcess process;
  startInstaller(process, QStringLiteral("2"));
  QByteArray all;
  bool lockEnded = false;
  QElapsedTimer clock;
  clock.start();
  while ((process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) && clock.elapsed() < testsupport::kGenerousWaitMs) {
    process.waitForReadyRead(20);
    all += process.readAllStandardError();
    if (holder.Released()) continue;
    const int waiting = renameWaitingSeconds();
    if (!lockEnded && waiting >= 0) {
      const QString id = server->runSql(QStringLiteral("SELECT IS_USED_LOCK('korvane.netcopy.orl_net')")).trimmed();
      ASSERT_NE(id, QStringLiteral("NULL")) << all.toStdString();
      server->runSql(QStringLiteral("KILL CONNECTION ") + id);
      lockEnded = true;
    } else if (lockEnded && (waiting < 0 || waiting >= 30)) {
      // The try that waited when the lock went is over (or waits unbounded): the table is free.
      holder.Release();
    }
  }
  process.waitForFinished();
  all += process.readAllStandardError();
  ASSERT_TRUE(lockEnded) << all.toStdString();
  EXPECT_EQ(process.exitCode(), 2) << all.toStdString();
  EXPECT_TRUE(all.contains("lost its lock")) << all.toStdString();
  EXPECT_TRUE(logList(QStringLiteral("Errortext")).join(u'|').contains(QLatin1String("Sperre der Datenbank")))
      << logList(QStringLiteral("Errortext")).join(u'|').toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("1"));
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_FALSE(stagingTablesLeft()) << server->runSql(QStringLiteral("SHOW TABLES"), QStringLiteral("orl_net")).toStdString();

  const Run again = install(QStringLiteral("2"));
  EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("0"));
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_FALSE(stagingTablesLeft());
}

// Watches the server's processes for the copy's RENAME TABLE through a connection of its own and
// kills the rename's connection: while it waits for a table's lock (Waiting), or delayMs after it
// was first seen renaming (a negative delay: never, only the moments it was seen).
class UnattendedNetworkInstallOnMySQL::RenameKiller {
 public:
  enum Moment { Waiting, Renaming };
  RenameKiller(const QString& projectFile, Moment moment, qint64 delayMs) : catalogue_(projectFile) {
    catalogue_.Open();
    driver_ = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(catalogue_.database.GetDriver());
    if (driver_ == nullptr || !driver_->IsConnected()) {
      ADD_FAILURE() << "the watcher's catalogue does not open";
      return;
    }
    thread_ = std::thread([this, moment, delayMs] { run(moment, delayMs); });
  }
  ~RenameKiller() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Killed() const { return killed_; }
  qint64 SpanMs() const { return first_ < 0 ? -1 : last_ - first_; }
  // The tables the rename puts copies in place of: the names the staging copies go to.
  QStringList Targets() const {
    QStringList targets;
    static const QRegularExpression pair(QStringLiteral("(\\S+) TO (\\S+?)(,|$)"));
    for (auto match = pair.globalMatch(statement_.mid(13)); match.hasNext();) {
      const QRegularExpressionMatch found = match.next();
      // The names may be quoted as identifiers.
      const auto unquoted = [](QString name) { return name.remove(u'`'); };
      if (unquoted(found.captured(1)).startsWith(QLatin1String("imp_"), Qt::CaseInsensitive)) targets << unquoted(found.captured(2));
    }
    return targets;
  }

 private:
  void run(Moment moment, qint64 delayMs) {
    QElapsedTimer clock;
    clock.start();
    const QString state = moment == Waiting ? QStringLiteral("LIKE") : QStringLiteral("NOT LIKE");
    while (!stop_ && !killed_) {
      const QList<QByteArrayList> rows =
          driver_->RunDirect(QStringLiteral("SELECT ID, INFO FROM information_schema.PROCESSLIST WHERE INFO LIKE 'RENAME TABLE%' AND "
                                            "STATE %1 '%metadata lock%'")
                                 .arg(state));
      if (rows.isEmpty()) {
        QThread::usleep(200);
        continue;
      }
      if (first_ < 0) {
        first_ = clock.elapsed();
        statement_ = QString::fromUtf8(rows.first().value(1));
      }
      last_ = clock.elapsed();
      if (delayMs < 0 || clock.elapsed() - first_ < delayMs) continue;
      try {
        driver_->RunDirect(QStringLiteral("KILL CONNECTION ") + QString::fromLatin1(rows.first().value(0)));
        killed_ = true;
      } catch (const VQDBException&) {
        // The rename ended meanwhile.
        return;
      }
    }
  }
  Catalogue catalogue_;
  TOrlDbsDataBaseMySQLDAC* driver_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> killed_{false};
  std::atomic<qint64> first_{-1};
  std::atomic<qint64> last_{-1};
  QString statement_;
};

// The put-in-place's connection killed at random moments while its RENAME TABLE renames (the
// server undoes none of the renames done): the run itself makes the catalogue whole, all new or
// all as it was, and says which; the users' rows stay, no table of the put-in-place is left, and
// the next run completes the catalogue.
TEST_F(UnattendedNetworkInstallOnMySQL, AKillWhileTheCatalogueIsRenamedLeavesItAllNewOrAllAsItWasAndTheNextRunCompletes) {
  const int kills = 3;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList rows = serverUserRows(false);
  // The tables as they stand before a run carry a comment the copies lack.
  const auto markOld = [&](const QStringList& tables) {
    QStringList statements;
    for (const QString& table : tables) statements << QStringLiteral("ALTER TABLE %1 COMMENT = 'old'").arg(table);
    server->runSql(statements.join(QStringLiteral(";\n")), QStringLiteral("orl_net"));
  };
  const auto catalogue = [&](const QStringList& tables) {
    QStringList states;
    for (const QString& row : server->runSql(QStringLiteral("SELECT TABLE_NAME, TABLE_COMMENT FROM information_schema.TABLES WHERE "
                                                            "TABLE_SCHEMA = 'orl_net'"))
                                  .split(u'\n', Qt::SkipEmptyParts))
      if (tables.contains(row.section(u'\t', 0, 0))) states << (row.section(u'\t', 1) == QLatin1String("old") ? "old" : "new");
    const QStringList kinds = QSet<QString>(states.begin(), states.end()).values();
    return states.size() == tables.size() && kinds.size() == 1 ? kinds.first()
                                                               : QStringLiteral("%1 of %2 tables: ").arg(states.size()).arg(tables.size()) +
                                                                     states.join(u' ');
  };
  const auto leftovers = [&] {
    return server->runSql(QStringLiteral("SHOW TABLES WHERE Tables_in_orl_net LIKE 'orl%' OR Tables_in_orl_net LIKE 'imp\\_%'"),
                          QStringLiteral("orl_net"));
  };

  // A run nobody kills tells the tables and the span of the rename.
  QStringList tables;
  qint64 span = 0;
  {
    RenameKiller watcher(installed(QStringLiteral("Orl.vqk")), RenameKiller::Renaming, -1);
    ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
    watcher.Stop();
    tables = watcher.Targets();
    span = std::max<qint64>(watcher.SpanMs(), 1);
  }
  ASSERT_TRUE(tables.contains(QStringLiteral("mat"))) << tables.join(u' ').toStdString();
  int killed = 0;
  for (int kill = 0; killed < kills && kill < 2 * kills; ++kill) {
    SCOPED_TRACE("run " + std::to_string(kill));
    markOld(tables);
    Run run;
    bool hit = false;
    {
      RenameKiller killer(installed(QStringLiteral("Orl.vqk")), RenameKiller::Renaming,
                          std::uniform_int_distribution<qint64>(0, span * 2 / 3)(random));
      run = install(QStringLiteral("2"));
      killer.Stop();
      hit = killer.Killed();
    }
    killed += hit ? 1 : 0;
    const QString state = catalogue(tables);
    ASSERT_TRUE(state == QLatin1String("old") || state == QLatin1String("new")) << state.toStdString() << "\n" << run.error.toStdString();
    EXPECT_EQ(leftovers(), QString()) << run.error.toStdString();
    EXPECT_EQ(serverUserRows(false), rows);
    const QStringList texts = logList(QStringLiteral("Errortext"));
    if (state == QLatin1String("old")) {
      // Undone: nothing replaced, and the run says so.
      EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
      EXPECT_TRUE(run.error.contains(QLatin1String("were not replaced"))) << run.error.toStdString();
      EXPECT_FALSE(run.error.contains(QLatin1String("in whole or in part"))) << run.error.toStdString();
    } else {
      // Killed once every table was renamed: the run completed the put-in-place and went on.
      EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    }
    const Run next = install(QStringLiteral("2"));
    ASSERT_EQ(next.exitCode, 0) << next.error.toStdString();
    EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
    EXPECT_EQ(serverUserRows(false), rows);
    EXPECT_EQ(leftovers(), QString());
  }
  std::printf("network copies killed %d times in their rename (seed %u)\n", killed, seed);
  EXPECT_GT(killed, 0);
}

// The put-in-place's connection killed while its rename waits for another workstation's use of a
// table: nothing was replaced, and the run says so; the next run copies the catalogue.
TEST_F(UnattendedNetworkInstallOnMySQL, ACopyKilledWhileItsRenameWaitsSaysTheCatalogueIsAsItWas) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  server->runSql(QStringLiteral("INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('marker', '1', 'B-0')"), QStringLiteral("orl_net"));
  Run run;
  bool killed = false;
  {
    TableHolder holder(installed(QStringLiteral("Orl.vqk")), QStringLiteral("MAT"));
    RenameKiller killer(installed(QStringLiteral("Orl.vqk")), RenameKiller::Waiting, 0);
    QProcess process;
    startInstaller(process, QStringLiteral("2"));
    QByteArray all;
    // The table stays in use until the run ended: the killed rename never got its tables.
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
      process.waitForReadyRead(20);
      all += process.readAllStandardError();
      if (!killer.Killed() && renameWaitingSeconds() > 60) holder.Release();
    }
    process.waitForFinished();
    holder.Release();
    run.exitCode = process.exitCode();
    run.error = QString::fromLocal8Bit(all + process.readAllStandardError());
    killed = killer.Killed();
  }
  ASSERT_TRUE(killed) << run.error.toStdString();
  EXPECT_EQ(run.exitCode, 2) << run.error.toStdString();
  EXPECT_TRUE(run.error.contains(QLatin1String("were not replaced"))) << run.error.toStdString();
  EXPECT_FALSE(run.error.contains(QLatin1String("in whole or in part"))) << run.error.toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("1"));
  EXPECT_FALSE(stagingTablesLeft());
  const Run again = install(QStringLiteral("2"));
  EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("0"));
}

// The administrator's foreign key from the orders to the parts goes onto the new parts table with
// its name, columns and rules, and the old table goes, run after run. An order of a part the new
// catalogue lacks stops every run before anything is replaced, naming the key, its table and the
// order, until the administrator changes it.
TEST_F(UnattendedNetworkInstallOnMySQL, AUsersKeyToACatalogueTableGoesOntoTheNewOneAndAnOrderWithoutItsPartStopsEveryRun) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  const auto key = [&] {
    return server->runSql(QStringLiteral("SELECT r.CONSTRAINT_NAME, r.REFERENCED_TABLE_NAME, r.UPDATE_RULE, r.DELETE_RULE FROM "
                                         "information_schema.REFERENTIAL_CONSTRAINTS r WHERE r.CONSTRAINT_SCHEMA = 'orl_net'"))
        .trimmed();
  };
  const auto order = [&](int id, const QString& part) {
    server->runSql(QStringLiteral("INSERT INTO bestell (B_SATZID, B_USER, B_LFDNR, B_KVARI, B_PARTNO, B_PARTVER, T_STAMP) VALUES "
                                  "('%1', 'admin', '1', 'M-1', '%2', '1', 'K')")
                       .arg(id)
                       .arg(part),
                   QStringLiteral("orl_net"));
  };
  const auto leftovers = [&] {
    return server->runSql(QStringLiteral("SHOW TABLES WHERE Tables_in_orl_net LIKE 'orl%' OR Tables_in_orl_net LIKE 'imp\\_%'"),
                          QStringLiteral("orl_net"));
  };
  order(1, QStringLiteral("M-1 ''Ø''"));
  server->runSql(QStringLiteral("ALTER TABLE bestell ADD CONSTRAINT fk_part FOREIGN KEY (B_PARTNO, B_PARTVER) REFERENCES mat (M_MATNR, "
                                "M_VER) ON DELETE RESTRICT ON UPDATE CASCADE"),
                 QStringLiteral("orl_net"));
  const QString carried = QStringLiteral("fk_part\tmat\tCASCADE\tRESTRICT");
  ASSERT_EQ(key(), carried);
  // A part the old table lacks and the new one has.
  server->runSql(QStringLiteral("DELETE FROM mat WHERE M_MATNR = 'M-40 ''Ø'''"), QStringLiteral("orl_net"));
  for (int run = 0; run < 2; ++run) {
    const Run copied = install(QStringLiteral("2"));
    ASSERT_EQ(copied.exitCode, 0) << copied.error.toStdString();
    EXPECT_EQ(key(), carried);
    EXPECT_EQ(leftovers(), QString());
  }
  order(2, QStringLiteral("M-40 ''Ø''"));

  // An order of a part only the old catalogue has.
  server->runSql(QStringLiteral("INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('marker', '1', 'B-0')"), QStringLiteral("orl_net"));
  order(3, QStringLiteral("marker"));
  for (int run = 0; run < 2; ++run) {
    const Run refused = install(QStringLiteral("2"));
    EXPECT_EQ(refused.exitCode, 2) << refused.error.toStdString();
    for (const char* part : {"bestell", "fk_part", "(marker, 1)", "every run of the installation stops here"})
      EXPECT_TRUE(refused.error.contains(QLatin1String(part))) << part << "\n" << refused.error.toStdString();
    EXPECT_FALSE(refused.error.contains(QLatin1String("in whole or in part"))) << refused.error.toStdString();
    EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("1"));
    EXPECT_EQ(key(), carried);
    EXPECT_EQ(leftovers(), QString());
  }
  server->runSql(QStringLiteral("DELETE FROM bestell WHERE B_PARTNO = 'marker'"), QStringLiteral("orl_net"));
  const Run again = install(QStringLiteral("2"));
  EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'marker'")), QStringLiteral("0"));
  EXPECT_EQ(key(), carried);
  EXPECT_EQ(leftovers(), QString());
}

TEST_F(UnattendedNetworkInstallOnMySQL, AFirstNetworkInstallationOfAnH2CatalogueGetsItsServiceRecordedForTheUninstall) {
  makeCatalogueMedium(QStringLiteral("2.4.0.17"), 5.2);
  const Run run = install(QStringLiteral("2"));
  ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
  const QStringList units =
      QDir(systemRoot() + QStringLiteral("/etc/systemd/system")).entryList({QStringLiteral("KorvaneH2CDDatabaseService*.service")}, QDir::Files);
  EXPECT_EQ(units.size(), 1);
  EXPECT_TRUE(logList(QStringLiteral("Files")).contains(installed(QStringLiteral("VQJava/h2/service/wrapper.conf"))))
      << logList(QStringLiteral("Files")).join(u'|').toStdString();
  // The delivered H2 catalogue stays where it is: nothing was exported.
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Orl_Net.vqk"))));
}

// Whatever the server's global SQL modes, a run onto it installs: the catalogue goes in, a users'
// table of an older layout is widened and every users' row stays, with no copy of a table left.
TEST_F(UsersLayoutOnMySQL, EveryGlobalSqlModeOfTheServerInstallsAndKeepsTheUsersRows) {
  installAndWriteRows();
  struct RestoreMode {
    testsupport::MariaDbServer& server;
    ~RestoreMode() {
      try {
        server.runSql(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
      } catch (const std::exception&) {
      }
    }
  } restoreMode{*server};
  const char* const modes[] = {"ANSI",
                               "ANSI_QUOTES",
                               "NO_BACKSLASH_ESCAPES",
                               "ONLY_FULL_GROUP_BY",
                               "TRADITIONAL",
                               "ORACLE",
                               "PAD_CHAR_TO_FULL_LENGTH",
                               "EMPTY_STRING_IS_NULL",
                               "ORACLE,EMPTY_STRING_IS_NULL,PAD_CHAR_TO_FULL_LENGTH,NO_BACKSLASH_ESCAPES,NO_FIELD_OPTIONS"};
  int first = 10;
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    server->runSql(QStringLiteral("ALTER TABLE notiz MODIFY N_TITEL VARCHAR(40) CHARACTER SET utf8 COLLATE utf8_bin NOT NULL DEFAULT ''"),
                   QStringLiteral("orl_net"));
    writeRows(false, first, 2);
    first += 10;
    const QStringList before = serverUserRows(false);
    setServerMode(mode);
    const Run run = install(QStringLiteral("2"));
    server->runSql(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
    EXPECT_EQ(run.exitCode, 0) << run.error.right(3000).toStdString();
    EXPECT_EQ(serverUserRows(false), before);
    EXPECT_EQ(columnLayouts({"NOTIZ.N_TITEL"}), QStringList{QStringLiteral("NOTIZ.N_TITEL varchar(50) utf8mb3 NO")});
    EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
    EXPECT_FALSE(stagingTablesLeft());
  }
}

// Another workstation keeps NOTIZ in use in an open transaction while an update must widen a column
// of it: the layout change waits in short tries, as the replacement does, and says whom it waits
// for; a third workstation's reads of NOTIZ go on meanwhile, never held for the transaction; once
// it ends the column is widened and every row is there.
TEST_F(UsersLayoutOnMySQL, AnOpenTransactionOnAUsersTableHoldsNoOtherReaderWhileItsLayoutChangeWaits) {
  installAndWriteRows();
  server->runSql(QStringLiteral("ALTER TABLE notiz MODIFY N_TITEL VARCHAR(40) CHARACTER SET utf8 COLLATE utf8_bin NOT NULL DEFAULT ''"),
                 QStringLiteral("orl_net"));
  const QStringList before = serverUserRows(false);
  const HeldTableRun run = runWhileTableHeld(QStringLiteral("NOTIZ"));
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.waitingSaid) << run.output.toStdString();
  EXPECT_GE(run.readsWhileHeld, 3) << "the longest read while the transaction was open waited " << run.longestHeldRead << " ms";
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_EQ(columnLayouts({"NOTIZ.N_TITEL"}), QStringList{QStringLiteral("NOTIZ.N_TITEL varchar(50) utf8mb3 NO")});
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
}

// A users' column the server refuses to widen (the users' own foreign key over it): the run ends
// with 2 before anything is replaced, naming the table, the column, the server's reason and what
// the administrator must change, and says that every run ends there until then. Once the key is
// gone, the next run widens the column; a widened column keeps the administrator's default,
// comment, character set and collation.
TEST_F(UsersLayoutOnMySQL, ARefusedWideningSaysWhatToChangeAndAWidenedColumnKeepsWhatTheAdministratorGaveIt) {
  installAndWriteRows();
  server->runSql(QStringLiteral("CREATE TABLE zips (zip VARCHAR(5) CHARACTER SET utf8 COLLATE utf8_bin PRIMARY KEY) ENGINE = InnoDB;"
                                "SET FOREIGN_KEY_CHECKS = 0;"
                                "ALTER TABLE sbadr MODIFY A_ZIP VARCHAR(5) CHARACTER SET utf8 COLLATE utf8_bin NULL, "
                                "ADD CONSTRAINT sbadr_zip FOREIGN KEY (A_ZIP) REFERENCES zips (zip);"
                                "ALTER TABLE notiz MODIFY N_TITEL VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NOT NULL "
                                "DEFAULT 'general' COMMENT 'the administrator''s title';"
                                "INSERT INTO mat (M_MATNR, M_VER, M_BESTNR) VALUES ('ON-THE-SERVER', '1', 'x')"),
                 QStringLiteral("orl_net"));
  const QStringList before = serverUserRows(false);

  const Run refused = install(QStringLiteral("2"));
  EXPECT_EQ(refused.exitCode, 2) << refused.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'ON-THE-SERVER'")), QStringLiteral("1"));
  for (const char* told : {"SBADR.A_ZIP", "varchar(5)", "varchar(10)", "ERROR 1832", "foreign key",
                           "The server refuses to bring a user table to the new version",
                           "Remove on the server what it gives as its reason",
                           "until it is changed, every run of the installation ends here"})
    EXPECT_TRUE(refused.error.contains(QLatin1String(told))) << told << "\n" << refused.error.toStdString();
  EXPECT_FALSE(refused.error.contains(QLatin1String("Running the installation again"))) << refused.error.toStdString();

  server->runSql(QStringLiteral("ALTER TABLE sbadr DROP FOREIGN KEY sbadr_zip"), QStringLiteral("orl_net"));
  const Run again = install(QStringLiteral("2"));
  EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_EQ(matRows(QStringLiteral("M_MATNR = 'ON-THE-SERVER'")), QStringLiteral("0"));
  EXPECT_EQ(server->runSql(QStringLiteral("SELECT CONCAT_WS('|', COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME, IS_NULLABLE, "
                                          "COALESCE(COLUMN_DEFAULT, '-'), COLUMN_COMMENT) FROM information_schema.COLUMNS WHERE "
                                          "TABLE_SCHEMA = DATABASE() AND ((TABLE_NAME = 'notiz' AND COLUMN_NAME = 'N_TITEL') OR "
                                          "(TABLE_NAME = 'sbadr' AND COLUMN_NAME = 'A_ZIP')) ORDER BY COLUMN_NAME"),
                           QStringLiteral("orl_net"))
                .trimmed(),
            QStringLiteral("A_ZIP|varchar(10)|utf8mb3|utf8mb3_bin|YES|NULL|\n"
                           "N_TITEL|varchar(50)|utf8mb4|utf8mb4_unicode_ci|NO|'general'|the administrator's title"));
}

// Two workstations' runs onto one database. The first copies and is held at one of its copies
// (a client holds the table); the second waits for its lock. The server ends the connection of
// the first run's lock (as an administrator's KILL or a dropped link would): the second takes the
// lock and completes the catalogue; the first stops copying at once, says that it lost its lock
// and that a rerun copies the catalogue, and touches none of the second's copies.
TEST_F(UnattendedNetworkInstallOnMySQL, ARunThatLostItsLockStopsCopyingAndTheRunThatTookItCompletes) {
  makeNetworkMedium();
  ASSERT_EQ(install(QStringLiteral("2")).exitCode, 0);
  writeUserRows();
  const QStringList before = serverUserRows(false);
  // The table the first run is held at: the last catalogue table it copies.
  QString last;
  {
    Catalogue catalogue(installed(QStringLiteral("Orl.vqk")));
    const auto description = catalogue.config.GetDatabaseDescription();
    for (int i = 0; i < description->TableCount(); ++i) {
      const QString table = description->GetTable(i)->Name;
      if (!keptTables(true).contains(table) && table != QLatin1String("KEYVALUE")) last = table.toLower();
    }
  }
  ASSERT_FALSE(last.isEmpty());
  const QString firstMedium = medium;
  const QString secondMedium = root() + QStringLiteral("/medium-workstation-2");
  medium = secondMedium;
  makeNetworkMedium(root() + QStringLiteral("/Workstation 2/Korvane Sample"));
  const QRegularExpression copyOfLast(QStringLiteral("^imp_([0-9a-z]{6}_)?%1$").arg(last));
  QProcess runs[2];
  QByteArray output[2];
  medium = firstMedium;
  startInstaller(runs[0], QStringLiteral("2"));
  enum class Step { HoldTheFirst, KillItsLock, LetGo, Over } step = Step::HoldTheFirst;
  std::unique_ptr<Catalogue> holder;
  TOrlDbsDataBaseMySQLDAC* holding = nullptr;
  QElapsedTimer clock;
  clock.start();
  while ((runs[0].state() != QProcess::NotRunning || runs[1].state() != QProcess::NotRunning) &&
         clock.elapsed() < testsupport::kGenerousWaitMs) {
    for (int i = 0; i < 2; ++i) {
      runs[i].waitForReadyRead(5);
      output[i] += runs[i].readAllStandardError();
    }
    if (step == Step::HoldTheFirst && output[0].contains("Network database: copying into")) {
      QString copy;
      for (const QString& table : server->runSql(QStringLiteral("SHOW TABLES LIKE 'imp\\_%'"), QStringLiteral("orl_net")).split(u'\n'))
        if (copyOfLast.match(table.trimmed()).hasMatch()) copy = table.trimmed();
      if (copy.isEmpty()) continue;
      ASSERT_FALSE(output[0].contains("waiting for other clients")) << "the first run copied everything before it was held";
      holder = std::make_unique<Catalogue>(installed(QStringLiteral("Orl.vqk")));
      holder->Open();
      holding = dynamic_cast<TOrlDbsDataBaseMySQLDAC*>(holder->database.GetDriver());
      ASSERT_TRUE(holding != nullptr && holding->IsConnected());
      holding->RunDirect(QStringLiteral("LOCK TABLES ") + copy + QStringLiteral(" WRITE"));
      medium = secondMedium;
      startInstaller(runs[1], QStringLiteral("2"));
      step = Step::KillItsLock;
    } else if (step == Step::KillItsLock && output[1].contains("another installation is copying into")) {
      const QString id = server->runSql(QStringLiteral("SELECT IS_USED_LOCK('korvane.netcopy.orl_net')")).trimmed();
      ASSERT_NE(id, QStringLiteral("NULL")) << output[0].toStdString();
      server->runSql(QStringLiteral("KILL CONNECTION ") + id);
      step = Step::LetGo;
    } else if (step == Step::LetGo && output[1].contains("the other installation's copy into")) {
      holding->RunDirect(QStringLiteral("UNLOCK TABLES"));
      holder.reset();
      step = Step::Over;
    }
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(runs[i].state(), QProcess::NotRunning) << "run " << i << " did not end:\n" << output[i].toStdString();
    output[i] += runs[i].readAllStandardError();
  }
  ASSERT_EQ(step, Step::Over) << output[0].toStdString() << "\n---\n" << output[1].toStdString();
  EXPECT_EQ(runs[0].exitCode(), 2) << output[0].toStdString();
  EXPECT_TRUE(output[0].contains("lost its lock")) << output[0].toStdString();
  EXPECT_TRUE(output[0].contains("Running the installation again copies the catalogue")) << output[0].toStdString();
  EXPECT_EQ(runs[1].exitCode(), 0) << output[1].toStdString();
  EXPECT_TRUE(targetRowCounts().contains(QStringLiteral("MAT=40"))) << targetRowCounts().join(u' ').toStdString();
  EXPECT_EQ(serverUserRows(false), before);
  EXPECT_FALSE(stagingTablesLeft()) << server->runSql(QStringLiteral("SHOW TABLES"), QStringLiteral("orl_net")).toStdString();
}

}  // namespace
