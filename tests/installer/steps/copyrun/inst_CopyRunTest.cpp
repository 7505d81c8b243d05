#include "installer/steps/inst_CopyRun.h"

#include "config/store/OrlConfigDomXml.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/steps/CopyRunFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

namespace {

using testsupport::InstallerTest;

// A bar that keeps every position it is given.
class RecordingBar final : public IProgressControl {
 public:
  int Min() const override { return 0; }
  void SetMin(int) override {}
  int Max() const override { return max; }
  void SetMax(int value) override { max = value; }
  int Position() const override { return positions.isEmpty() ? 0 : positions.last(); }
  void SetPosition(int value) override { positions << value; }
  int Tag() const override { return 0; }
  void SetVisible(bool value) override { visible = value; }
  void Repaint() override {}
  int max = 0;
  QList<int> positions;
  bool visible = false;
};

class CopyRun : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    setRunParams(root() + QStringLiteral("/opt/Katalog"));
  }
  // A full installation into the folder, with empty exclusion lists.
  void setRunParams(const QString& folder) {
    instDir = folder;
    testsupport::SetFullInstallParams(instDir);
  }
  // A run into the installation folder of the parameters, that counts its steps after the copy.
  std::unique_ptr<TCopyRun> makeRun(int exportKind = 0) {
    auto run = std::make_unique<TCopyRun>();
    run->InstallFolder = instDir;
    run->ExportKind = exportKind;
    run->Steps.AfterCopy = [this](TCopyRun&) { ++afterCopyRuns; };
    return run;
  }
  QStringList logList(const char* name) { return testsupport::UninstallLogList(instDir, QLatin1String(name)); }
  void setParam(const char* name, const QString& value, const QString& flag = QString()) {
    SetInstallParam(QLatin1String(name), value, flag);
  }
  QString inst(const char* relative) { return instDir + QLatin1Char('/') + QLatin1String(relative); }

  QString instDir;
  int afterCopyRuns = 0;
};

TEST_F(CopyRun, ListsPerModeAgainstAMedium) {
  writeFile(QStringLiteral("medium/Orl.exe"), "x");
  writeFile(QStringLiteral("medium/Orl.vqk"), "x");
  writeFile(QStringLiteral("medium/INSTALL.CFG"), "x");
  writeFile(QStringLiteral("medium/LOGO/a.png"), "x");
  writeFile(QStringLiteral("medium/LOGO/deep/b.png"), "x");
  writeFile(QStringLiteral("medium/DATA/c.dat"), "x");
  writeFile(QStringLiteral("medium/ocx/v.ocx"), "x");
  writeFile(QStringLiteral("medium/SKIP/s.txt"), "x");
  // The lists name folders in upper case; the medium's maker named them in mixed case.
  writeFile(QStringLiteral("medium/VQJava/lib/rt.jar"), "x");
  // A lock file of the medium's database is never installed.
  writeFile(QStringLiteral("medium/DATA/QXData.4711 (maker).write.h2lck"), "x");
  struct Case {
    const char* name;
    const char* mode;
    const char* modeNumber;
    const char* copyMode;
    QStringList sources;  // relative to the medium
    QStringList ocx;      // full paths, medium or installation
  };
  const QString m = medium + QLatin1Char('/');
  const Case cases[] = {
      {"full: everything but the lists' exclusions", "VOLL", "0", "0",
       {"Orl.exe", "Orl.vqk", "DATA/c.dat", "LOGO/a.png", "LOGO/deep/b.png", "ocx/v.ocx", "VQJava/lib/rt.jar"}, {inst("ocx/v.ocx")}},
      {"network: as full", "NETZWERK", "2", "0",
       {"Orl.exe", "Orl.vqk", "DATA/c.dat", "LOGO/a.png", "LOGO/deep/b.png", "ocx/v.ocx", "VQJava/lib/rt.jar"}, {inst("ocx/v.ocx")}},
      {"CD without data: the program folders flat, servers where they lie", "CD", "1", "0",
       {"Orl.exe", "Orl.vqk", "LOGO/a.png", "VQJava/lib/rt.jar"}, {m + "ocx/v.ocx"}},
      {"CD with data: the data folders and the project file too", "CD", "1", "1",
       {"Orl.exe", "Orl.vqk", "LOGO/a.png", "VQJava/lib/rt.jar", "DATA/c.dat", "Orl.vqk"}, {m + "ocx/v.ocx"}},
      {"another mode copies nothing", "SVG", "3", "0", {}, {}},
  };
  setParam("NOCOPYLIST", QStringLiteral("INSTALL.CFG"));
  setParam("NOCOPYDIRLIST", QStringLiteral("\\SKIP"));
  setParam("SRCDIRPROGLIST", QStringLiteral("ROOT|\\LOGO|\\VQJAVA\\LIB"));
  setParam("SRCDIRDATALIST", QStringLiteral("\\DATA"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setParam("SELECTMODE", QLatin1String(c.mode), QLatin1String(c.modeNumber));
    setParam("COPYMODE", QString(), QLatin1String(c.copyMode));
    const std::unique_ptr<TCopyRun> run = makeRun();
    run->BuildFileLists();
    QStringList expectedSources, expectedTargets;
    for (const QString& relative : c.sources) {
      expectedSources << m + relative;
      expectedTargets << instDir + QLatin1Char('/') + relative;
    }
    EXPECT_EQ(run->SourceFiles, expectedSources);
    EXPECT_EQ(run->TargetFiles, expectedTargets);
    EXPECT_EQ(run->OcxFiles, c.ocx);
  }
}

// The run takes its installation folder once, as it begins: the lists, the copy, the log and the
// steps around it all work in that folder, whatever the install parameters say meanwhile.
TEST_F(CopyRun, TheRunWorksInTheFolderItBeganWith) {
  writeFile(QStringLiteral("medium/Orl.exe"), "program");
  const QString other = root() + QStringLiteral("/opt/Other");
  const std::unique_ptr<TCopyRun> run = makeRun();
  QString afterCopyFolder;
  run->Steps.BeforeCopy = [&](TCopyRun&) { setParam("INSTDIR", other, QStringLiteral("vFalse")); };
  run->Steps.AfterCopy = [&](TCopyRun& running) { afterCopyFolder = running.InstallFolder; };
  run->Run();
  EXPECT_EQ(contentOf(inst("Orl.exe")), "program");
  EXPECT_EQ(logList("Files"), QStringList{inst("Orl.exe")});
  EXPECT_EQ(afterCopyFolder, instDir);
  EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(CopyRun, FailuresAreRecordedInParallelAndTheRunGoesOn) {
  // Each case gets the folders "m" (its medium) and "i" (its installation), relative to root().
  struct Case {
    const char* name;
    std::function<void(const QString& m, const QString& i)> arrange;
    const char* failed;  // %1 the installation, %2 the medium
    const char* errorText;
  };
  const Case cases[] = {
      {"read-only target of a newer source",
       [this](const QString& m, const QString& i) {
         writeFile(m + QStringLiteral("/Orl.vqk"), "new");
         ::chmod(qPrintable(writeFile(i + QStringLiteral("/Orl.vqk"), "old")), 0444);
       },
       "(de) %1/Orl.vqk", "!!Datei wird evt. von einem anderen Programm benutzt."},
      {"a link on the medium to a file elsewhere",
       [this](const QString& m, const QString&) {
         QFile::link(writeFile(QStringLiteral("private/secret.txt"), "secret"), root() + '/' + m + QStringLiteral("/secret.txt"));
       },
       "(de) %2/secret.txt", "!!Datei liegt nicht auf dem Medium oder nicht im Installationsverzeichnis."},
      {"a folder of the installation that leads elsewhere",
       [this](const QString& m, const QString& i) {
         writeFile(m + QStringLiteral("/DATA/t.dbf"), "table");
         QFile::link(makeDir(QStringLiteral("elsewhere")), makeDir(i) + QStringLiteral("/DATA"));
       },
       "(de) %2/DATA/t.dbf", "!!Datei liegt nicht auf dem Medium oder nicht im Installationsverzeichnis."},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString m = QStringLiteral("medium%1").arg(index);
    const QString i = QStringLiteral("opt%1/Katalog").arg(index++);
    medium = makeDir(m);
    TInstCfgList params(medium);
    TInstCfgListScope caseScope(params);
    setRunParams(root() + '/' + i);
    writeFile(m + QStringLiteral("/Orl.exe"), "program");
    c.arrange(m, i);
    afterCopyRuns = 0;
    makeRun()->Run();
    EXPECT_EQ(logList("Error"), QStringList(QString::fromUtf8(c.failed).replace(QStringLiteral("%1"), instDir).replace(QStringLiteral("%2"), medium)));
    EXPECT_EQ(logList("Errortext"), QStringList(QString::fromUtf8(c.errorText)));
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    EXPECT_EQ(contentOf(instDir + QStringLiteral("/Orl.exe")), "program");  // the run went on
    EXPECT_EQ(afterCopyRuns, 1);
    EXPECT_TRUE(QDir(root() + QStringLiteral("/elsewhere")).isEmpty());
  }
}

// The threads copy ahead, yet what the run does is what a copy of one file after the other does:
// the same records in the medium's order, the same files, the bar moving file by file, an old
// table's index files gone before the table's new ones arrive.
TEST_F(CopyRun, ThePoolAndTheSingleFileCopyInstallAndRecordTheSame) {
  QStringList relatives;
  for (int folder = 0; folder < 4; ++folder)
    for (int n = 0; n < 60; ++n) {
      relatives << QStringLiteral("LOGO/part%1/p%2.png").arg(folder).arg(n, 3, 10, QLatin1Char('0'));
      writeFile(QStringLiteral("medium/") + relatives.last(), QByteArray(100 + n * 37, char('a' + n % 26)));
    }
  // Large enough for the file bar, amid the pool's files: copied ahead on the pool with four
  // threads, by the run itself without them; the file bar follows it either way.
  writeFile(QStringLiteral("medium/LOGO/part2/large.bin"), QByteArray(1500000, 'L'));
  writeFile(QStringLiteral("medium/DATA/t.dbf"), "table");
  writeFile(QStringLiteral("medium/DATA/t1.ntx"), "new index");
  writeFile(QStringLiteral("medium/DATA/readonly.txt"), "new");
  struct Case {
    const char* name;
    int threads;
  };
  std::map<int, std::tuple<QStringList, QStringList, QStringList>> records;
  for (const Case c : {Case{"four threads", 4}, Case{"one file after the other", 0}}) {
    SCOPED_TRACE(c.name);
    const QString folder = QStringLiteral("opt/threads%1").arg(c.threads);
    setRunParams(root() + QLatin1Char('/') + folder);
    // An earlier installation: an index of the old table, a file that cannot be replaced.
    writeFile(folder + QStringLiteral("/DATA/t9.ntx"), "old index");
    ::chmod(qPrintable(writeFile(folder + QStringLiteral("/DATA/readonly.txt"), "old")), 0444);
    const std::unique_ptr<TCopyRun> run = makeRun();
    run->CopyThreads = c.threads;
    RecordingBar bar;
    RecordingBar fileBar;
    run->Progress.TotalBar = &bar;
    run->Progress.FileBar = &fileBar;
    run->Run();

    QStringList files = logList("Files");
    for (QString& file : files) file = file.mid(instDir.size() + 1);
    QStringList errors = logList("Error");
    for (QString& error : errors) error.replace(instDir, QStringLiteral("<installation>"));
    records[c.threads] = {files, errors, logList("Errortext")};
    EXPECT_EQ(logList("Error"), QStringList(inst("DATA/readonly.txt").prepend(QStringLiteral("(de) "))));
    EXPECT_EQ(contentOf(inst("DATA/readonly.txt")), "old");
    EXPECT_FALSE(QFile::exists(inst("DATA/t9.ntx")));
    EXPECT_EQ(contentOf(inst("DATA/t1.ntx")), "new index");
    for (const QString& relative : relatives + QStringList{QStringLiteral("LOGO/part2/large.bin")})
      EXPECT_TRUE(contentOf(inst(relative.toUtf8().constData())) == contentOf(medium + QLatin1Char('/') + relative)) << relative.toStdString();
    // The bar counts the files one by one, in the medium's order, from 0.
    QList<int> counted{0};
    for (int n = 1; n <= run->SourceFiles.size(); ++n) counted << n;
    EXPECT_EQ(bar.max, run->SourceFiles.size());
    EXPECT_EQ(bar.positions, counted);
    // The file bar went up to the large file's size in kilobytes and back to 0 after it.
    ASSERT_FALSE(fileBar.positions.isEmpty());
    EXPECT_EQ(*std::max_element(fileBar.positions.cbegin(), fileBar.positions.cend()), 1500);
    EXPECT_EQ(fileBar.positions.last(), 0);
    // Both bars are shown during the run only.
    EXPECT_FALSE(bar.visible);
    EXPECT_FALSE(fileBar.visible);
    // No temporary file is left anywhere.
    QStringList hidden;
    for (QDirIterator it(instDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      if (it.next(), it.fileName().startsWith(QLatin1Char('.'))) hidden << it.filePath();
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
  }
  EXPECT_EQ(records[4], records[0]);
  // In the medium's order: the folders' files as the search lists them, the large one among them.
  const QStringList& files = std::get<0>(records[4]);
  ASSERT_EQ(files.size(), relatives.size() + 3);
  EXPECT_LT(files.indexOf(QStringLiteral("DATA/t.dbf")), files.indexOf(QStringLiteral("DATA/t1.ntx")));
  EXPECT_LT(files.indexOf(QStringLiteral("LOGO/part1/p059.png")), files.indexOf(QStringLiteral("LOGO/part2/large.bin")));
  EXPECT_LT(files.indexOf(QStringLiteral("LOGO/part2/large.bin")), files.indexOf(QStringLiteral("LOGO/part2/p000.png")));
}

// A destination the run may write, where no file can be copied: nothing is installed, so nothing
// is configured either; every file is in the error list.
TEST_F(CopyRun, ACopyThatInstallsNothingEndsWithoutTheStepsAfterIt) {
  for (const int threads : {4, 0}) {
    SCOPED_TRACE(threads);
    const QString folder = QStringLiteral("opt/none%1").arg(threads);
    setRunParams(root() + QLatin1Char('/') + folder);
    writeFile(QStringLiteral("medium/Orl.exe"), "program");
    writeFile(QStringLiteral("medium/DATA/c.dat"), "data");
    // Folders in the files' places: no copy can replace them.
    makeDir(folder + QStringLiteral("/Orl.exe"));
    makeDir(folder + QStringLiteral("/DATA/c.dat"));
    std::unique_ptr<TCopyRun> run = makeRun();
    run->CopyThreads = threads;
    run->Run();
    EXPECT_TRUE(run->NothingCopied);
    EXPECT_FALSE(run->EndedByStop);
    EXPECT_EQ(logList("Error"), QStringList({QStringLiteral("(de) ") + inst("Orl.exe"), QStringLiteral("(de) ") + inst("DATA/c.dat")}));
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    EXPECT_EQ(afterCopyRuns, 0);
    setParam("INSTERROR", QString(), QStringLiteral("0"));

    // One file that lands is an installation: its steps run.
    QDir(inst("Orl.exe")).removeRecursively();
    run = makeRun();
    run->CopyThreads = threads;
    run->Run();
    EXPECT_FALSE(run->NothingCopied);
    EXPECT_EQ(afterCopyRuns, 1);
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    afterCopyRuns = 0;
    setParam("INSTERROR", QString(), QStringLiteral("0"));
  }
}

TEST_F(CopyRun, ALinkToAFileOnTheMediumIsCopiedAsThatFile) {
  const QString picture = writeFile(QStringLiteral("medium/LOGO/logo.png"), "picture");
  ASSERT_TRUE(QFile::link(picture, medium + QStringLiteral("/logo-link.png")));
  makeRun()->Run();
  EXPECT_FALSE(QFileInfo(inst("logo-link.png")).isSymLink());
  EXPECT_EQ(contentOf(inst("logo-link.png")), "picture");
  EXPECT_TRUE(logList("Error").isEmpty());
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
}

TEST_F(CopyRun, AStopIsRecordedAndEndsTheRunBeforeTheStepsAfterIt) {
  for (int n = 0; n < 5; ++n) writeFile(QStringLiteral("medium/f%1.txt").arg(n), "x");
  const std::unique_ptr<TCopyRun> run = makeRun();
  // Asked to stop once the second file is in.
  int asked = 0;
  run->StopRequested = [&asked] { return ++asked > 2; };
  run->Run();
  EXPECT_TRUE(run->EndedByStop);
  EXPECT_EQ(logList("Files"), QStringList({inst("f0.txt"), inst("f1.txt")}));
  // The blank entry (the store keeps it without its blank) keeps "Error" parallel to "Errortext".
  ASSERT_EQ(logList("Error").size(), 1);
  EXPECT_TRUE(logList("Error").first().trimmed().isEmpty());
  EXPECT_EQ(logList("Errortext"), QStringList(QStringLiteral("!!Abbruch durch Benutzer!")));
  EXPECT_FALSE(QFile::exists(inst("f2.txt")));
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(afterCopyRuns, 0);  // no follow-up steps after a stop
}

TEST_F(CopyRun, AnUpdateKeepsTheEarlierUserDatabase) {
  writeFile(QStringLiteral("medium/DATA/QXLocal.h2.db"), "delivered, empty");
  writeFile(QStringLiteral("medium/DATA/QXLocal.lobs.db/1.lob.db"), "delivered lob");
  writeFile(QStringLiteral("medium/DATA/QXData.h2.db"), "new catalogue");
  writeFile(QStringLiteral("opt/Katalog/Uninstall.log"), "old log of another format");
  writeFile(QStringLiteral("opt/Katalog/DATA/QXLocal.h2.db"), "the user's orders");
  writeFile(QStringLiteral("opt/Katalog/DATA/QXLocal.lobs.db/1.lob.db"), "the user's lob");
  writeFile(QStringLiteral("opt/Katalog/DATA/QXData.h2.db"), "old catalogue");
  const std::unique_ptr<TCopyRun> run = makeRun();
  run->Run();
  EXPECT_TRUE(run->HasPreviousInstallation);
  EXPECT_EQ(contentOf(inst("DATA/QXLocal.h2.db")), "the user's orders");
  EXPECT_EQ(contentOf(inst("DATA/QXLocal.lobs.db/1.lob.db")), "the user's lob");
  EXPECT_EQ(contentOf(inst("DATA/QXData.h2.db")), "new catalogue");
  EXPECT_EQ(logList("Files"), QStringList({inst("DATA/QXData.h2.db"), inst("DATA/QXLocal.h2.db"), inst("DATA/QXLocal.lobs.db/1.lob.db")}));
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));

  // A fresh installation gets the delivered database.
  const QString fresh = root() + QStringLiteral("/fresh");
  const std::unique_ptr<TCopyRun> freshRun = makeRun();
  freshRun->InstallFolder = fresh;
  freshRun->Run();
  EXPECT_EQ(contentOf(fresh + QStringLiteral("/DATA/QXLocal.h2.db")), "delivered, empty");
}

TEST_F(CopyRun, AnUninstallLogOfAnotherFormatIsReplaced) {
  writeFile(QStringLiteral("medium/Orl.exe"), "program");
  struct Case {
    const char* name;
    QByteArray firstLine;
    bool kept;
  };
  const Case cases[] = {
      {"the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
      // Kept by the first-line test, but no XML reader takes it: replaced when it cannot be read.
      {"the declaration in capitals", "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>", false},
      {"another declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false},
      {"a declaration after a byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString log = makeDir(QStringLiteral("opt/Katalog")) + QStringLiteral("/Uninstall.log");
    QFile::remove(log);
    {
      TOrlConfigXML earlier;
      earlier.OpenFile(log);
      WriteUninstallLogValue(&earlier, QStringLiteral("\\Deinstall\\RegKey"), QStringLiteral("VQ_key"), QString());
    }
    QByteArray bytes = contentOf(log);
    bytes.replace(0, bytes.indexOf('\n'), c.firstLine);
    writeFile(QStringLiteral("opt/Katalog/Uninstall.log"), bytes);
    makeRun()->Run();
    TOrlConfigXML written;
    written.OpenFile(log);
    EXPECT_EQ(written.ReadString(QStringLiteral("\\Deinstall\\RegKey"), QStringLiteral("<none>")),
              c.kept ? QStringLiteral("VQ_key") : QStringLiteral("<none>"));
    EXPECT_EQ(logList("Files"), QStringList(inst("Orl.exe")));
    EXPECT_TRUE(contentOf(log).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  }
}

TEST_F(CopyRun, UserDatabaseFilesByPath) {
  const std::pair<const char*, bool> cases[] = {
      {"DATA/QXLocal.h2.db", true},          {"data\\qxlocal.lock.db", true}, {"DATA/QXLocal.lobs.db/7.lob.db", true},
      {"DATA/QXData.h2.db", false},          {"QXLocal.h2.db", false},       {"DATA/sub/QXLocal.h2.db", false},
      {"LOCAL/QXLocal.h2.db", false},
  };
  for (const auto& [path, local] : cases) EXPECT_EQ(IsLocalUserDatabaseFile(QString::fromUtf8(path)), local) << path;
}

TEST_F(CopyRun, TheImageCacheIsNeverOverwritten) {
  writeFile(QStringLiteral("medium/imageCache/a.png"), "new a");
  writeFile(QStringLiteral("medium/imageCache/sub/b.png"), "new b");
  const QString target = root() + QStringLiteral("/cache");
  writeFile(QStringLiteral("cache/a.png"), "cached a");
  QStringList record;
  EXPECT_TRUE(CopyImageCache(medium + QStringLiteral("/imageCache"), target, record, nullptr));
  EXPECT_EQ(contentOf(target + QStringLiteral("/a.png")), "cached a");
  EXPECT_EQ(contentOf(target + QStringLiteral("/sub/b.png")), "new b");
  EXPECT_EQ(record, QStringList({target + QStringLiteral("/a.png"), target + QStringLiteral("/sub/b.png")}));
  EXPECT_TRUE(CopyImageCache(root() + QStringLiteral("/none"), target, record, nullptr));

  // A tablet medium: without a shared cache folder on this system the cache goes into the
  // installation.
  makeRun(3)->Run();
  EXPECT_EQ(contentOf(inst("imageCache/a.png")), "new a");
  EXPECT_TRUE(logList("Files").contains(inst("imageCache/sub/b.png")));
}

// A tablet's image cache that reaches neither the shared folder nor the installation leaves the
// tablet viewer without its pictures: the run has failed, and says where.
TEST_F(CopyRun, AnImageCacheCopiedNowhereIsAFailureOfTheRun) {
  writeFile(QStringLiteral("medium/imageCache/a.png"), "new a");
  writeFile(QStringLiteral("medium/Orl.exe"), "program");
  // As a medium's configuration leaves it to the cache's own copy.
  setParam("NOCOPYDIRLIST", QStringLiteral("\\IMAGECACHE"));
  // Something that is no folder stands where the cache would go, in the machine's shared folder
  // and in the installation.
  writeFile(QDir(root()).relativeFilePath(systemRoot() + QStringLiteral("/var/lib/korvane")), "no folder");
  writeFile(QStringLiteral("opt/Katalog/imageCache"), "no folder");
  makeRun(3)->Run();
  EXPECT_EQ(contentOf(inst("Orl.exe")), "program");
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  EXPECT_EQ(logList("Error"), QStringList(QStringLiteral("(de) ") + inst("imageCache")));
  EXPECT_EQ(logList("Errortext").size(), 1);
}

// The files a process holds open that have no name (yet) in the folder: "/proc/<pid>/fd/<n>",
// whose size is the file's.
QFileInfoList unnamedFilesOpenIn(qint64 pid, const QString& folder) {
  QFileInfoList files;
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds.toStdString(), error)) {
    const QString target = QString::fromStdString(std::filesystem::read_symlink(entry.path(), error).string());
    const QString fd = QString::fromStdString(entry.path().filename().string());
    if (target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)"))) files << QFileInfo(fds + u'/' + fd);
  }
  return files;
}

TEST_F(CopyRun, AKilledCopyLeavesNoTruncatedFileAndTheEarlierOneWhole) {
  QByteArray big(16 << 20, '\0');
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
  struct Case {
    const char* name;
    bool earlier;
  };
  for (const Case c : {Case{"an update over an earlier file", true}, Case{"a new installation", false}}) {
    SCOPED_TRACE(c.name);
    const QString m = QStringLiteral("medium-%1").arg(c.earlier);
    const QString target = root() + QStringLiteral("/inst-%1").arg(c.earlier);
    writeFile(m + QStringLiteral("/DATA/big.bin"), big);
    if (c.earlier) writeFile(QStringLiteral("inst-1/DATA/big.bin"), "the earlier installation's file");
    QProcess copy;
    copy.start(QStringLiteral(ORL_COPY_RUN_HELPER), {root() + '/' + m, target, QStringLiteral("4000")});
    ASSERT_TRUE(copy.waitForStarted());
    while (!copy.canReadLine()) ASSERT_TRUE(copy.waitForReadyRead(60000)) << copy.readAllStandardError().toStdString();
    ASSERT_EQ(copy.readLine().trimmed(), QByteArray("copying"));
    // An update writes a named temporary beside the earlier file; a new file is written without a
    // name until it is whole, so it is seen only among the copy's open files.
    const QFileInfoList pending =
        QDir(target + QStringLiteral("/DATA")).entryInfoList({QStringLiteral(".big.bin.copy.*")}, QDir::Files | QDir::Hidden);
    const QFileInfoList unnamed = unnamedFilesOpenIn(copy.processId(), target + QStringLiteral("/DATA/"));
    const QFileInfoList& inFlight = c.earlier ? pending : unnamed;
    ASSERT_EQ(pending.size() + unnamed.size(), 1);
    ASSERT_EQ(inFlight.size(), 1);
    EXPECT_GE(inFlight.first().size(), 4000 * 1000);
    EXPECT_LT(inFlight.first().size(), big.size());
    copy.kill();
    ASSERT_TRUE(copy.waitForFinished());
    EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit);
    const QString final = target + QStringLiteral("/DATA/big.bin");
    if (c.earlier) EXPECT_EQ(contentOf(final), "the earlier installation's file");
    else EXPECT_FALSE(QFileInfo::exists(final));

    // The next run completes the file and clears the dead copy's temporary file away.
    QProcess again;
    again.start(QStringLiteral(ORL_COPY_RUN_HELPER), {root() + '/' + m, target});
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_TRUE(contentOf(final) == big);
    EXPECT_TRUE(QDir(target + QStringLiteral("/DATA")).entryList({QStringLiteral(".big.bin.copy.*")}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

}  // namespace
