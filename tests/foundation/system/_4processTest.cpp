/*
 * Tests for the helpers that compare version texts, checksum files, read embedded version
 * information, measure free disk space, start and find programs, and drive services. Fixtures
 * built on TempEnvironmentTest give each test its own folder, with root(), writeFile, makeDir and
 * setEnv for files and environment. ProcessTest tests read what the probe program reports, from a
 * plain file or from a named pipe. WinServiceTest installs a fake service manager and a manual
 * clock through ContextOverride, so pending waits are counted rather than slept.
 * QueuedServiceStart instead drives the systemd control through a script that plays systemctl.
 */
#include "foundation/system/_4process.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "platform/MonotonicClock.h"
#include "platform/ProcessLauncher.h"
#include "platform/ServiceControl.h"
#include "tests/support/RecordingDocumentOpener.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

namespace {

// Path of the probe program, given by the build. As these tests use it, the first argument names
// the file it reports to, the second is its exit code, and each later argument is reported as an
// "arg=" line beside "cwd=", "uid=" and similar lines.
const QString kProbe = QStringLiteral(ORL_PROCESS_PROBE);

// ---- Versions and checksums ----

struct VersionCase {
  const char* name;
  const char* a;
  const char* b;
  // Expected sign of the comparison: -1, 0 or 1.
  int sign;
};

// Rows print by name, so the test names ctest lists stay the same from build to build.
void PrintTo(const VersionCase& row, std::ostream* out) { *out << row.name; }

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, OrdersVersionTexts) {
  const VersionCase& c = GetParam();
  const int result = CompareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
  // CompareVersions may return any magnitude, since text parts give byte differences, so the
  // result is reduced to its sign before it is compared with the row.
  EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " against " << c.b << " gave " << result;
}

// "ShorterTextEndsTheComparison" and "PrefixEqualsLongerVersion" expect 0: once the shorter text
// runs out of parts, the two count as equal. "TextCaseSensitive" expects a positive result because
// 'a' (97) is above 'B' (66). The final lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    CompareVersions, CompareVersionsTest,
    ::testing::Values(VersionCase{"CommaCountsAsDot", "2,0,1", "2.0.1", 0},
                      VersionCase{"NumbersByValue", "10.0", "9.5", 1},
                      VersionCase{"TextPartsOrdinal", "1.0a", "1.0b", -1},
                      VersionCase{"ShorterTextEndsTheComparison", "5", "5.1", 0},
                      VersionCase{"PrefixEqualsLongerVersion", "1.2", "1.2.9", 0},
                      VersionCase{"JavaRequirementMetByUpdate", "1.8.0_201", "1.8", 0},
                      VersionCase{"TwoDigitMinor", "1.10", "1.9", 1},
                      VersionCase{"TextCaseSensitive", "1.a", "1.B", 1},
                      VersionCase{"BlanksTrimmed", " 4 . 71", "4.71", 0},
                      VersionCase{"BrowserVersionAgainstRequirement", "11.0", "4.71", 1},
                      VersionCase{"EmptyIsLowest", "", "1.0", -1}),
    [](const ::testing::TestParamInfo<VersionCase>& row) { return std::string(row.param.name); });

// Two numeric parts compare by value and give only -1, 0 or 1. Otherwise the parts compare as
// text: "3x" is no number, so "12" against "3x" gives '1' - '3' = -2.
TEST(CompareVersionParts, GivesTheDifferenceOfTheFirstDifferingBytes) {
  EXPECT_EQ(CompareVersionParts(QStringLiteral("a"), QStringLiteral("c")), -2);
  EXPECT_EQ(CompareVersionParts(QStringLiteral("ab"), QStringLiteral("a")), 1);
  EXPECT_EQ(CompareVersionParts(QStringLiteral("12"), QStringLiteral("3")), 1);  // numbers: 1, 0 or -1
  EXPECT_EQ(CompareVersionParts(QStringLiteral("12"), QStringLiteral("3x")), -2);  // '1' - '3'
}

class FileCrc32Test : public testsupport::TempEnvironmentTest {};

TEST_F(FileCrc32Test, GivesTheStandardCheckValueAndSpansReadBlocks) {
  // The CRC-32 of "123456789" is the well-known check value of that algorithm.
  EXPECT_EQ(FileCrc32(writeFile(QStringLiteral("check.txt"), "123456789")), 0xCBF43926u);

  // Larger than two read blocks: the value must be that of the whole file.
  QByteArray big(150000, '\0');
  // A byte pattern that keeps changing, so blocks read in the wrong order or dropped would change
  // the checksum. The char cast wraps each value into a byte.
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  // Reference value from zlib, computed in a single call over the whole buffer.
  const quint32 whole = static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(big.constData()), static_cast<uInt>(big.size())));
  EXPECT_EQ(FileCrc32(writeFile(QStringLiteral("big.bin"), big)), whole);
}

// A missing file checksums to 0, yet FileCrcInList must not match it against a 0 in the list. An
// empty list matches nothing.
TEST_F(FileCrc32Test, AMissingFileIsInNoListEvenWithZero) {
  const QString missing = root() + QStringLiteral("/missing.jar");
  EXPECT_EQ(FileCrc32(missing), 0u);
  EXPECT_FALSE(FileCrcInList(missing, {0u, 1u}));

  const QString jar = writeFile(QStringLiteral("h2.jar"), "123456789");
  EXPECT_TRUE(FileCrcInList(jar, {1u, 0xCBF43926u, 2u}));
  EXPECT_FALSE(FileCrcInList(jar, {1u, 2u}));
  EXPECT_FALSE(FileCrcInList(jar, {}));
}

// ---- File versions ----

class GetFileVersionTextTest : public testsupport::TempEnvironmentTest {};

TEST_F(GetFileVersionTextTest, ReadsTheProgramsOwnVersionWrittenByTheBuild) {
  // With no argument the running test program itself is read. The expected text comes from the
  // build through ORL_EXPECTED_FILE_VERSION.
  EXPECT_EQ(GetFileVersionText(), QStringLiteral(ORL_EXPECTED_FILE_VERSION));
  EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), QStringLiteral(ORL_EXPECTED_FILE_VERSION));
  // The product name comes back lowercased.
  EXPECT_EQ(GetProductNameLower(QCoreApplication::applicationFilePath()), QStringLiteral("korvane test suite"));
}

TEST_F(GetFileVersionTextTest, AFileWithoutVersionInformationHasNone) {
  // Files without version data, whether a program, plain text or a missing file, all give an empty
  // string.
  EXPECT_EQ(GetFileVersionText(kProbe), QString());  // a program built without it
  EXPECT_EQ(GetFileVersionText(writeFile(QStringLiteral("plain.txt"), "just text\n")), QString());
  EXPECT_EQ(GetFileVersionText(root() + QStringLiteral("/missing.dll")), QString());
  EXPECT_EQ(GetProductNameLower(root() + QStringLiteral("/missing.dll")), QString());
}

// For a data file the version data is text between the ORL-VERSIONINFO and END-ORL-VERSIONINFO
// lines, each ending in CRLF. The reader has to find the block after the unrelated "Author=x"
// line.
TEST_F(GetFileVersionTextTest, FallsBackToTheUsEnglishTranslation) {
  // A data file whose strings stand only under 040904E4, its default translation being German.
  const QString file = writeFile(QStringLiteral("lang_fr.lng"),
                                 "Author=x\n"
                                 "ORL-VERSIONINFO\r\n"
                                 "Translation=040704B0\r\n"
                                 "040904E4\\FileVersion=3.2.1.0\r\n"
                                 "040904E4\\ProductName=Catalogue Viewer\r\n"
                                 "END-ORL-VERSIONINFO\r\n");
  // FileVersion is missing under the default translation 040704B0, so the value is found through
  // the 040904E4 fallback.
  EXPECT_EQ(GetFileVersionText(file), QStringLiteral("3.2.1.0"));
  // The product name is read from the default translation only.
  EXPECT_EQ(GetProductNameLower(file), QString());
}

// ---- Drives ----

class GetDiskFreeBytesTest : public testsupport::TempEnvironmentTest {};

// A folder that does not exist yet reports the free space of the nearest existing parent.
TEST_F(GetDiskFreeBytesTest, AMissingFolderHasTheFreeSpaceOfItsParent) {
  const qint64 parent = GetDiskFreeBytes(root());
  ASSERT_GT(parent, 0);
  const qint64 missing = GetDiskFreeBytes(root() + QStringLiteral("/not/yet/there"));
  // Other programs write to the same file system meanwhile.
  EXPECT_NEAR(static_cast<double>(missing), static_cast<double>(parent), 256.0 * 1024 * 1024);
  // A path written with backslashes, ending in a name with a space, must still resolve to the same
  // file system.
  QString windowsForm = root() + QStringLiteral("/new folder");
  windowsForm.replace(QLatin1Char('/'), QLatin1Char('\\'));
  EXPECT_GT(GetDiskFreeBytes(windowsForm), 0);
}

// Relative paths, drive-letter paths, "/" and an empty string all give -1.
TEST_F(GetDiskFreeBytesTest, RelativeAndShortPathsGiveMinusOne) {
  EXPECT_EQ(GetDiskFreeBytes(QStringLiteral("Data\\Sub")), -1);
  EXPECT_EQ(GetDiskFreeBytes(QStringLiteral("C:\\Data")), -1);
  EXPECT_EQ(GetDiskFreeBytes(QStringLiteral("/")), -1);
  EXPECT_EQ(GetDiskFreeBytes(QString()), -1);
}

// ---- Programs ----

// A named pipe the probe reports through: reading it waits for the report, not for a guess
// at how long the program takes.
class ProcessTest : public testsupport::TempEnvironmentTest {
 protected:
  // Creates a named pipe inside the test folder.
  QString makeFifo(const QString& name) {
    const QString path = root() + QLatin1Char('/') + name;
    // mkfifo's mode is reduced by the umask, so the chmod below sets 0666 outright. Another user
    // has to be able to write to the pipe.
    EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    chmod(QFile::encodeName(path).constData(), 0666);
    return path;
  }
  // The report written to the pipe; empty when none arrived within a minute.
  static QStringList readReport(const QString& fifo) {
    // Opening the read end without O_NONBLOCK would block until a writer opens the pipe. Opened
    // non-blocking, the wait happens in poll, which gives up after 60 seconds.
    const int fd = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {};
    QByteArray text;
    for (;;) {
      pollfd waiting{fd, POLLIN, 0};
      if (poll(&waiting, 1, 60000) <= 0) break;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        text.append(buffer, got);
        continue;
      }
      // A zero read before any text has come in is not taken as the end, because the writer may
      // not have opened the pipe yet.
      if (got == 0 && !text.isEmpty()) break;  // the writer closed the pipe
      // EAGAIN only means no data yet, so the loop polls again. Any other error ends the read.
      if (got < 0 && errno != EAGAIN) break;
    }
    close(fd);
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Reads the plain report file that the probe writes when the test waits for its exit.
  static QStringList readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
};

TEST_F(ProcessTest, RunAndWaitReturnsTheExitCodeAndPassesArgumentsIntact) {
  const QString report = root() + QStringLiteral("/report.txt");
  const QString folder = makeDir(QStringLiteral("work dir"));
  // The parameters are the report path, exit code 3, an argument quoted because it holds a space,
  // a non-ASCII argument and a plain one. "%s: %d" is the error format used only if the start
  // fails.
  const int code = RunAndWait(kProbe, QStringLiteral("\"%1\" 3 \"two words\" Ωмир\u00e4ß plain").arg(report), QString(),
                              QStringLiteral("%s: %d"), SW_SHOWNORMAL, folder);
  EXPECT_EQ(code, 3);
  const QStringList lines = readFile(report);
  // The working folder name has a space, and the probe must report it as its cwd.
  EXPECT_TRUE(lines.contains(QStringLiteral("cwd=") + folder)) << lines.join(QLatin1Char('|')).toStdString();
  // The quotes must be gone, and "two words" must arrive as a single argument.
  EXPECT_EQ(lines.filter(QStringLiteral("arg=")),
            (QStringList{QStringLiteral("arg=two words"), QStringLiteral("arg=Ωмир\u00e4ß"), QStringLiteral("arg=plain")}));
}

// When a start fails, "%s" in the format is replaced by the program path and "%d" by the error
// number, here 2 for the missing file. The result is thrown as an Exception.
TEST_F(ProcessTest, AFailedStartRaisesTheFormattedErrorInsteadOfAnExitCode) {
  const QString missing = root() + QStringLiteral("/missing-program");
  try {
    RunAndWait(missing, QString(), QString(), QStringLiteral("Cannot start %s (%d)"), SW_SHOWNORMAL, QString());
    FAIL() << "a missing program was reported as started";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot start %1 (2)").arg(missing));
  }
  // The file starts with a shebang but has no execute permission, so RunProgram must throw.
  const QString notExecutable = writeFile(QStringLiteral("data.bin"), "#!/bin/sh\nexit 0\n");
  EXPECT_THROW(RunProgram(notExecutable, QString(), QString(), QStringLiteral("%s %d"), SW_SHOW), Exception);
  // A working folder that does not exist also makes the start fail.
  EXPECT_THROW(RunAndWait(kProbe, QString(), QString(), QStringLiteral("%s %d"), SW_SHOW, root() + QStringLiteral("/no-folder")),
               Exception);
}

TEST_F(ProcessTest, AProgramNamedAsOnWindowsRunsWithoutItsExtension) {
  const QString copy = root() + QStringLiteral("/probe");
  ASSERT_TRUE(QFile::copy(kProbe, copy));
  const QString report = root() + QStringLiteral("/report.txt");
  // The program is named with backslashes, in upper case and with ".EXE", yet must resolve to the
  // file "probe".
  QString windowsName = root() + QStringLiteral("/PROBE.EXE");  // as a medium written on Windows names it
  windowsName.replace(QLatin1Char('/'), QLatin1Char('\\'));
  EXPECT_EQ(RunAndWait(windowsName, QStringLiteral("\"%1\" 4").arg(report), QString(), QStringLiteral("%s %d"), SW_SHOW, QString()), 4);
  EXPECT_TRUE(QFile::exists(report));
}

// The shell blocks on the pipe until the zero-delay timer fires. That can only happen if
// RunAndWait keeps processing this process's events while it waits; otherwise the test would hang.
TEST_F(ProcessTest, RunAndWaitKeepsEventsFlowingAndOutlastsAQuit) {
  const QString fifo = makeFifo(QStringLiteral("go"));
  // The program waits for a line that only an event handler of this process writes.
  auto release = [fifo] {
    QFile pipe(fifo);
    if (pipe.open(QIODevice::WriteOnly)) pipe.write("go\n");
  };
  QTimer::singleShot(0, release);
  // After the -c script, the fifo path becomes the shell's $0.
  EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"), QStringLiteral("-c \"read line < $0; exit 4\" %1").arg(fifo),
                       QString(), QStringLiteral("%s %d"), SW_SHOW, QString()),
            4);

  // Told to quit during the wait, the wait still returns the program's own exit code.
  QTimer::singleShot(0, [release] {
    // Asks the event loop to quit with 9. The wait must ignore this and return the program's own
    // exit code, 5.
    QCoreApplication::exit(9);
    release();
  });
  EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"), QStringLiteral("-c \"read line < $0; exit 5\" %1").arg(fifo),
                       QString(), QStringLiteral("%s %d"), SW_SHOW, QString()),
            5);
}

// Needs root. The root folder gets 0755 so that the other user can reach the pipe inside it.
TEST_F(ProcessTest, AProgramStartedUnelevatedRunsAsTheDesktopUser) {
  ASSERT_EQ(geteuid(), 0u) << "the tests run as root";
  // The unprivileged user must reach the pipe.
  chmod(QFile::encodeName(root()).constData(), 0755);
  const QString fifo = makeFifo(QStringLiteral("report"));
  // SUDO_UID names the desktop user. The test expects the probe to report that uid and gid, a home
  // of /nonexistent and an empty config folder.
  setEnv("SUDO_UID", QStringLiteral("65534"));
  // StartProgramUnelevated does not wait for the program, so the report is read from the pipe.
  ASSERT_TRUE(StartProgramUnelevated(kProbe, QStringLiteral("\"%1\" 0 \"a b\"").arg(fifo), QString()));
  const QStringList lines = readReport(fifo);
  EXPECT_TRUE(lines.contains(QStringLiteral("uid=65534"))) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("gid=65534")));
  EXPECT_TRUE(lines.contains(QStringLiteral("home=/nonexistent")));
  EXPECT_TRUE(lines.contains(QStringLiteral("config=")));  // not the installer's settings folder
  EXPECT_TRUE(lines.contains(QStringLiteral("arg=a b")));
  // Started in the program's own folder when none is given.
  EXPECT_TRUE(lines.contains(QStringLiteral("cwd=") + QFileInfo(kProbe).path()));
}

// With neither SUDO_UID nor PKEXEC_UID set, no desktop user is known. The unelevated start returns
// false, and its report would go to /dev/null had it run.
TEST_F(ProcessTest, WithoutADesktopUserARootProcessDoesNotStartUnelevated) {
  unsetEnv("SUDO_UID");
  unsetEnv("PKEXEC_UID");
  EXPECT_FALSE(StartProgramUnelevated(kProbe, QStringLiteral("/dev/null 0"), QString()));
  // StartProgramAsUser falls back to an ordinary start.
  const QString fifo = makeFifo(QStringLiteral("report"));
  EXPECT_TRUE(StartProgramAsUser(kProbe, QStringLiteral("\"%1\" 0").arg(fifo), QString()));
  // uid=0 shows that the fallback ran the program under the test's own root account.
  EXPECT_TRUE(readReport(fifo).contains(QStringLiteral("uid=0")));
}

// The recording opener records every target handed to it instead of opening it. `opened` is a
// reference, so later checks see what was added afterwards.
TEST_F(ProcessTest, StartProgramRunsProgramsAndHandsDocumentsToTheOpener) {
  testsupport::RecordingDocumentOpener opener;
  const QStringList& opened = opener.opened;
  const QString fifo = makeFifo(QStringLiteral("report"));
  // Following the ShellExecute convention, a result above 32 means success.
  EXPECT_GT(StartProgram(kProbe, QStringLiteral("\"%1\" 0 x").arg(fifo), QString(), SW_SHOWNORMAL), 32);
  EXPECT_TRUE(readReport(fifo).contains(QStringLiteral("arg=x")));

  const QString document = writeFile(QStringLiteral("manual.pdf"), "%PDF");
  EXPECT_GT(StartProgram(document, QString(), QString(), SW_SHOWNORMAL), 32);
  EXPECT_GT(StartProgram(QStringLiteral("https://example.org/help"), QString(), QString(), SW_SHOWNORMAL), 32);
  // Only the document and the web address reach the opener, and in that order. The probe was run
  // as a program.
  EXPECT_EQ(opened, (QStringList{document, QStringLiteral("https://example.org/help")}));

  // A missing file in an existing folder gives SE_ERR_FNF. If the folder is missing too, the
  // result is SE_ERR_PNF.
  EXPECT_EQ(StartProgram(root() + QStringLiteral("/missing.pdf"), QString(), QString(), SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(StartProgram(root() + QStringLiteral("/no/missing.pdf"), QString(), QString(), SW_SHOWNORMAL), SE_ERR_PNF);
  // A Windows program is never run, nor handed to an opener.
  const QString setup = writeFile(QStringLiteral("setup.exe"), QByteArray("MZ\x90\0", 4));
  EXPECT_EQ(StartProgram(setup, QString(), QString(), SW_SHOWNORMAL), ERROR_BAD_FORMAT);
  EXPECT_EQ(StartProgram(writeFile(QStringLiteral("SETUP.BAT"), "@echo off\r\n"), QString(), QString(), SW_SHOWNORMAL),
            ERROR_BAD_FORMAT);
  EXPECT_EQ(StartProgram(root() + QStringLiteral("/missing.exe"), QString(), QString(), SW_SHOWNORMAL), SE_ERR_FNF);
  // The count is still 2, which proves that none of the Windows programs was handed to the opener.
  EXPECT_EQ(opened.size(), 2);
  // A folder opens in the desktop's file manager.
  EXPECT_GT(StartProgram(root(), QString(), QString(), SW_SHOWNORMAL), 32);
  EXPECT_EQ(opened.last(), root());
}

TEST_F(ProcessTest, WithoutAnOpenerADocumentHasNoAssociation) {
  // No recording opener is installed here, and PATH names an empty folder, so no opener program
  // can be found.
  setEnv("PATH", makeDir(QStringLiteral("empty-bin")));  // no xdg-open
  const QString document = writeFile(QStringLiteral("readme.txt"), "x");
  EXPECT_EQ(StartProgram(document, QString(), QString(), SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

TEST_F(ProcessTest, StartCommandLineJoinsProgramAndParameters) {
  const QString fifo = makeFifo(QStringLiteral("report"));
  // The program is quoted and the parameters start with a space. Both have to be joined into a
  // single command line.
  EXPECT_TRUE(StartCommandLine(QStringLiteral("\"%1\"").arg(kProbe), QStringLiteral(" \"%1\" 0 one").arg(fifo), QString(), SW_HIDE));
  EXPECT_TRUE(readReport(fifo).contains(QStringLiteral("arg=one")));
  // A program that is missing makes StartCommandLine return false.
  EXPECT_FALSE(StartCommandLine(root() + QStringLiteral("/missing"), QString(), QString(), SW_HIDE));
}

TEST_F(ProcessTest, FindsARunningProcessByItsFileName) {
  const QString sleeper = root() + QStringLiteral("/orl-sleeper-with-a-long-name");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
  platform::ProcessStart start;
  start.program = sleeper;
  start.arguments = {QStringLiteral("60")};
  // The sleeper runs as a child of the test for 60 seconds, long enough for every lookup below.
  const platform::StartedProcess child = platform::startAttached(start);
  ASSERT_TRUE(child.ok());

  QStringList list;
  // The lookup ignores letter case and fills the list with the lowercased names of running
  // processes.
  EXPECT_TRUE(IsProcessRunning(QStringLiteral("ORL-SLEEPER-WITH-A-LONG-NAME"), false, &list));
  EXPECT_TRUE(list.contains(QStringLiteral("orl-sleeper-with-a-long-name")));  // longer than the 15 of "comm"
  // With the second argument true, the name with ".exe" also matches.
  EXPECT_TRUE(IsProcessRunning(QStringLiteral("orl-sleeper-with-a-long-name.exe"), true));
  // A name that is only a prefix of the process name does not match.
  EXPECT_FALSE(IsProcessRunning(QStringLiteral("orl-sleeper"), false));

  kill(child.pid, SIGKILL);
  // The child is reaped after SIGKILL, and waitForExit reports 128 plus the signal number. After
  // that no process by that name is left to find.
  EXPECT_EQ(platform::waitForExit(child.pid), 128 + SIGKILL);
  EXPECT_FALSE(IsProcessRunning(QStringLiteral("orl-sleeper-with-a-long-name"), false));
}

// ---- Services ----

class WinServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the tests use them, each behaviour holds the number of pending answers (-1 for endless),
    // whether progress is reported, the wait hint in milliseconds and a failure text. The first
    // behaviour is for starting, the second for stopping.
    services_.addService({QStringLiteral("H2Server"), QStringLiteral("H2 Database Server"), platform::kServiceStopped,
                          {3, true, 2000, {}}, {1, true, 1000, {}}});
    services_.addService({QStringLiteral("Spooler"), QStringLiteral("Print Spooler"), platform::kServiceRunning, {}, {}});
  }

  platform::FakeServiceControl services_;
  // Counts the milliseconds asked for in sleep() without actually waiting.
  platform::ManualClock clock_;

 private:
  // Declared after the fake manager and clock, so it is built after them and destroyed before
  // them. It routes the code under test to both for the fixture's lifetime.
  ContextOverride scope_{{.clock = &clock_, .serviceManager = &services_}};
};

TEST_F(WinServiceTest, FindsServicesWhateverTheLetterCase) {
  // The list starts out holding an old line, which must be replaced rather than appended to.
  QStringList list{QStringLiteral("old line")};
  EXPECT_TRUE(IsWinServiceInstalled(QStringLiteral("h2server"), &list));
  // Every service is listed as "name : display name", not only the one searched for.
  EXPECT_EQ(list, (QStringList{QStringLiteral("H2Server : H2 Database Server"), QStringLiteral("Spooler : Print Spooler")}));
  // "H2" is only part of a name and must not match. Passing nullptr for the list is allowed.
  EXPECT_FALSE(IsWinServiceInstalled(QStringLiteral("H2"), nullptr));

  // With the manager unreachable the result is false and the list is emptied.
  services_.setReachable(false);
  EXPECT_FALSE(IsWinServiceInstalled(QStringLiteral("H2Server"), &list));
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(WinServiceTest, StartsAndStopsAServiceWaitingWhileItIsPending) {
  QString error = QStringLiteral("before");
  // The name is matched regardless of case. On success the error text is cleared.
  EXPECT_TRUE(StartWinServiceEx(QString(), QStringLiteral("h2SERVER"), error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(IsWinServiceRunning(QString(), QStringLiteral("H2Server")));
  // 3 × 2000 = 6000 ms.
  EXPECT_EQ(clock_.slept(), 3 * 2000);  // a pause of the wait hint after each of three pending answers

  // "\\\\localhost" must count as the local machine.
  EXPECT_TRUE(StopWinServiceEx(QStringLiteral("\\\\localhost"), QStringLiteral("H2Server"), error));
  EXPECT_EQ(GetWinServiceState(QString(), QStringLiteral("H2Server")), SERVICE_STOPPED);
}

TEST_F(WinServiceTest, ReportsWhyAServiceCannotBeStarted) {
  QString error;
  EXPECT_FALSE(StartWinServiceEx(QString(), QStringLiteral("Spooler"), error));
  EXPECT_EQ(error, QString::fromLatin1(platform::kServiceAlreadyRunningText));

  // A service that does not exist gives a fixed text from the platform.
  EXPECT_FALSE(StartWinServiceEx(QString(), QStringLiteral("NoSuchService"), error));
  EXPECT_EQ(error, QString::fromLatin1(platform::kServiceDoesNotExistText));

  // This service fails at once, and its own failure text becomes the error.
  services_.addService({QStringLiteral("Broken"), QStringLiteral("Broken"), platform::kServiceStopped,
                        {0, true, 0, QStringLiteral("The service did not start due to a logon failure.")}, {}});
  EXPECT_FALSE(StartWinServiceEx(QString(), QStringLiteral("Broken"), error));
  EXPECT_EQ(error, QStringLiteral("The service did not start due to a logon failure."));

  // Another machine's service manager cannot be reached: the text stays as it was.
  error = QStringLiteral("unchanged");
  EXPECT_FALSE(StartWinServiceEx(QStringLiteral("\\\\OTHERHOST"), QStringLiteral("H2Server"), error));
  EXPECT_EQ(error, QStringLiteral("unchanged"));
  // An unreachable machine reports state 0, here given without leading backslashes.
  EXPECT_EQ(GetWinServiceState(QStringLiteral("OTHERHOST"), QStringLiteral("Spooler")), 0u);
}

// With no progress and no wait hint, the stop gives up after at most 1000 ms of simulated sleep
// and reports failure. The service stays in SERVICE_STOP_PENDING.
TEST_F(WinServiceTest, AServiceThatHangsWithoutWaitHintEndsTheWaitInTime) {
  services_.addService({QStringLiteral("Stuck"), QStringLiteral("Stuck"), platform::kServiceRunning, {},
                        {-1, false, 0, {}}});
  QString error;
  EXPECT_FALSE(StopWinServiceEx(QString(), QStringLiteral("Stuck"), error));
  EXPECT_EQ(GetWinServiceState(QString(), QStringLiteral("Stuck")), SERVICE_STOP_PENDING);
  EXPECT_LE(clock_.slept(), 1000);
}

// A service that reports progress forever is waited for until kServiceWaitLimitMs has passed, and
// the wait then fails. It may overshoot by one 3000 ms hint, but by less than 10000 ms.
TEST_F(WinServiceTest, AServiceThatKeepsReportingProgressIsWaitedForUpToTheLimit) {
  services_.addService({QStringLiteral("Slow"), QStringLiteral("Slow"), platform::kServiceStopped,
                        {-1, true, 3000, {}}, {}});
  QString error;
  EXPECT_FALSE(StartWinServiceEx(QString(), QStringLiteral("Slow"), error));
  EXPECT_GE(clock_.slept(), kServiceWaitLimitMs);
  EXPECT_LT(clock_.slept(), kServiceWaitLimitMs + 10000);
}

// systemd queues the start of a unit that comes after a target not reached yet: the unit stays
// inactive, with a start job, for a while (network-online.target in the first minutes after a
// boot). systemctl is played by a script: the started unit's job waits for three questions, then
// the unit runs.
class QueuedServiceStart : public testsupport::TempEnvironmentTest {};

TEST_F(QueuedServiceStart, IsWaitedForUntilTheServiceRuns) {
  // The script changes into the test folder, so its job, state and asked files live there. Each
  // "show" call adds a line to asked. The fourth call makes the count 4 > 3, removes the job and
  // writes active, so only from then on does show report "Job=" empty and "ActiveState=active".
  const QString script = writeFile(QStringLiteral("systemctl"), QStringLiteral(
      "#!/bin/sh\n"
      "cd '%1'\n"
      "case \"$*\" in\n"
      "  *list-unit-files*) echo 'H2Server.service enabled enabled' ;;\n"
      "  *list-units*) exit 1 ;;\n"
      "  *list-jobs*) [ -f job ] && echo '9 H2Server.service start waiting' ;;\n"
      "  *' start '*) echo 9 >job ;;\n"
      "  *show*)\n"
      "    if [ -f job ]; then echo x >>asked; [ \"$(wc -l <asked)\" -gt 3 ] && { rm job; echo active >state; }; fi\n"
      "    echo \"Job=$(cat job 2>/dev/null)\"; echo \"ActiveState=$(cat state 2>/dev/null || echo inactive)\" ;;\n"
      "esac\n"
      "exit 0\n").arg(root()).toUtf8());
  // The script has to be executable by its owner for the control to run it.
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The systemd control runs the given script in place of systemctl.
  platform::SystemdServiceControl services(script);
  platform::ManualClock clock;
  ContextOverride scope{{.clock = &clock, .serviceManager = &services}};
  QString error;
  EXPECT_TRUE(StartWinServiceEx(QString(), QStringLiteral("H2Server"), error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(GetWinServiceState(QString(), QStringLiteral("H2Server")), SERVICE_RUNNING);
  // A sleep above zero shows that the start waited between questions while the job was queued.
  EXPECT_GT(clock.slept(), 0);
}

TEST_F(WinServiceTest, DeletesAServiceAndLeavesTheTextOfAMissingOne) {
  QString error = QStringLiteral("unchanged");
  // For a missing service the result is false and the error text is left unchanged.
  EXPECT_FALSE(DeleteWinServiceEx(QStringLiteral("NoSuchService"), error));
  EXPECT_EQ(error, QStringLiteral("unchanged"));
  // Deletion matches the name regardless of case, clears the error text, and afterwards the
  // service is no longer installed.
  EXPECT_TRUE(DeleteWinServiceEx(QStringLiteral("h2server"), error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(IsWinServiceInstalled(QStringLiteral("H2Server")));
}

}  // namespace
