#include "installer/steps/inst_CdSetCopyRun.h"

#include "config/store/OrlConfigDomXml.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/steps/inst_CopySteps.h"

#include "tests/installer/steps/CopyRunFixture.h"
#include "tests/support/CapturedWarnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::CdSetTest;
using testsupport::PatternBytes;
using testsupport::TestZipEntry;

// Bytes that deflate cannot shrink, so that an archive of them spans several volumes.
QByteArray noise(qsizetype size, quint32 seed) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = char(seed >> 24);
  }
  return bytes;
}

uint modeOf(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? uint(status.st_mode & 07777) : 0xFFFFu;
}

class CdSetRun : public CdSetTest {
 protected:
  // The run as someone watches it (a disc that is not found is asked for, and the question is
  // declined), or as nobody does.
  std::unique_ptr<TCdSetCopyRun> makeRun(bool interactive) {
    auto run = std::make_unique<TCdSetCopyRun>();
    run->InstallFolder = instDir;
    run->Config = &config;
    run->Interactive = interactive;
    run->ChooseDiscFile = [this](const QString& title, const QString&, QString&) {
      discQuestions << title;
      return false;
    };
    run->MountRoots = [] { return QStringList(); };
    return run;
  }
  QStringList discQuestions;
};

TEST_F(CdSetRun, UnattendedAMissingDiscFailsTheRunWithoutAQuestion) {
  writeSet({{"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}},
           {disc(1), root() + QStringLiteral("/elsewhere/2"), root() + QStringLiteral("/elsewhere/3")});
  makeRun(false)->Run();
  EXPECT_TRUE(dialogs.fileRequests().isEmpty());
  EXPECT_TRUE(discQuestions.isEmpty());
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  ASSERT_EQ(logList("Errortext").size(), 1);
  EXPECT_TRUE(logList("Errortext").first().contains(QLatin1String("2"))) << logList("Errortext").first().toStdString();
}

// A set whose volumes are cut where the test says, each volume on its own disc; volume 2 keeps
// only its first bytes when short2 is given.
void writeCutSet(const QList<TestZipEntry>& entries, const QList<qint64>& cuts, const QStringList& discs, qint64 short2 = -1) {
  testsupport::writeSpannedZip(testsupport::makeSpannedZip(entries, cuts), discs, true);
  for (int i = 0; i < discs.size(); ++i) {
    QFile marker(discs[i] + QStringLiteral("/CdInfo.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("CD" + QByteArray::number(i + 1) + "\r\n");
  }
  if (short2 >= 0) {
    ASSERT_TRUE(QFile::resize(discs[1] + QStringLiteral("/ZMB.002"), short2));
  }
}

// Whatever goes wrong with a file the configuration promises in parts, the file is missing with
// an Error entry, and no part of it stays in the installation.
TEST_F(CdSetRun, APromisedFileNotMadeIsAnErrorAndNoPartOfItStays) {
  const QByteArray files2gb = "<Files2GB Count=\"1\"><File0>s\\DATA\\big.db</File0></Files2GB>";
  // Three parts of one size, stored: where each begins is known.
  const qint64 partSize = 30 + 15 + 30000;
  const auto parts = [] {
    return QList<TestZipEntry>{{"DATA/big000.001", PatternBytes(30000, 1), false},
                               {"DATA/big000.002", PatternBytes(30000, 2), false},
                               {"DATA/big000.003", PatternBytes(30000, 3), false},
                               {"DATA/ok.txt", "ok", false}};
  };
  QList<TestZipEntry> firstDamaged = parts();
  firstDamaged[0].crc = 1;
  const struct {
    const char* name;
    QList<TestZipEntry> entries;
    QList<qint64> cuts;
    qint64 short2;
    bool cancelDisc2;
  } rows[] = {
      {"the archive holds no part of it", {{"DATA/ok.txt", "ok", false}}, {}, -1, false},
      {"its first part is damaged", firstDamaged, {partSize / 2, partSize * 2}, -1, false},
      // The second part runs from volume 1 into volume 2, which ends early; the third part lies
      // whole on volume 3.
      {"a volume in the middle ends early", parts(), {partSize + 10000, partSize * 2}, 5000, false},
      {"the run is cancelled at disc 2", parts(), {partSize + 10000, partSize * 2}, -1, true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
    QDir(instDir).removeRecursively();
    const QString set = root() + QStringLiteral("/set%1").arg(n++);
    QStringList discs{set + QStringLiteral("/CD1")};
    for (int d = 2; d <= row.cuts.size() + 1; ++d)
      discs << (row.cancelDisc2 ? set + QStringLiteral("/elsewhere/%1").arg(d) : set + QStringLiteral("/CD%1").arg(d));
    writeCutSet(row.entries, row.cuts, discs, row.short2);
    openConfig("<INSTALL><StartRootPath>s" + discs.first().toUtf8() + "</StartRootPath>" + files2gb + "</INSTALL>", "CDSATZ=\"True\"");
    const std::unique_ptr<TCdSetCopyRun> run = makeRun(true);
    run->Run();
    // Only the cancelled row is asked for a disc, and says no.
    EXPECT_EQ(discQuestions.size(), row.cancelDisc2 ? 1 : 0);
    EXPECT_EQ(run->Aborted(), row.cancelDisc2);
    discQuestions.clear();

    const QStringList installed = tree(instDir);
    EXPECT_TRUE(installed.filter(QStringLiteral("big")).isEmpty()) << installed.join(u' ').toStdString();
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    EXPECT_EQ(logList("Error").size(), logList("Errortext").size());
    EXPECT_FALSE(logList("Files").join(u'|').contains(QLatin1String("big"))) << logList("Files").join(u'|').toStdString();
    // A file that was not made is told; a cancelled run tells the cancel.
    const QString errors = logList("Error").join(u'|');
    if (!row.cancelDisc2) {
      EXPECT_TRUE(errors.contains(inst(QStringLiteral("DATA/big.db")))) << errors.toStdString();
    }
    // The error of the part the short volume cut names that volume.
    const QStringList texts = logList("Errortext");
    for (const QString& text : texts) EXPECT_FALSE(text.contains(QLatin1String("volume 3"))) << text.toStdString();
    if (row.short2 >= 0) {
      const qsizetype cut = logList("Error").indexOf(QStringLiteral("(de) ") + inst(QStringLiteral("DATA/big000.002")));
      ASSERT_GE(cut, 0) << errors.toStdString();
      EXPECT_TRUE(texts.value(cut).contains(QLatin1String("volume 2"))) << texts.value(cut).toStdString();
    }
  }
}

// Opens the pipes for writing once the deadline has passed, again and again until it goes: an
// open that waits on one of them for a writer gets one (and then reads the pipe's end), and the
// test counts it instead of hanging. Before the deadline it does nothing, so a short look at a
// pipe by the code under test is never taken for a wait.
class PipeWatchdog {
 public:
  PipeWatchdog(const QStringList& pipes, std::chrono::milliseconds deadline) : thread_([this, pipes, deadline] { run(pipes, deadline); }) {}
  ~PipeWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  int unblocked() const { return unblocked_; }

 private:
  void run(const QStringList& pipes, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, deadline, [this] { return stop_; })) return;
    while (!stop_) {
      for (const QString& pipe : pipes) {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        ++unblocked_;
        ::close(fd);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<int> unblocked_{0};
  std::thread thread_;
};

// A disc's marker or volume that is a pipe (or a device, a socket) is never opened as a file and
// never waited on: the unattended run fails with an error that names it.
// Over an earlier installation the user's own database in DATA stays unless its tables were
// exported to be carried over (the import then fills the set's); a first installation gets the
// set's.
TEST_F(CdSetRun, AnUpdateKeepsTheEarlierUserDatabaseUnlessItsTablesWereExported) {
  writeSet({{"DATA/QXLocal.mv.db", "delivered, empty", false},
            {"DATA/QXLocal.lobs.db/1.lob.db", "delivered lob", false},
            {"DATA/QXData.mv.db", "new catalogue", false}},
           {disc(1), disc(2), disc(3)});
  struct Row {
    const char* name;
    bool earlier;
    const char* exportFolder;
    const char* local;
    const char* lob;
  };
  const Row rows[] = {
      {"update, tables not exported", true, "", "the user's orders", "the user's lob"},
      {"update, tables exported", true, "UserTableExport", "delivered, empty", "delivered lob"},
      {"first installation", false, "", "delivered, empty", "delivered lob"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(instDir).removeRecursively();
    if (row.earlier) {
      writeFile(QStringLiteral("opt/PREISEKATALOG/") + GetLogFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE/>");
      writeFile(QStringLiteral("opt/PREISEKATALOG/DATA/QXLocal.mv.db"), "the user's orders");
      writeFile(QStringLiteral("opt/PREISEKATALOG/DATA/QXLocal.lobs.db/1.lob.db"), "the user's lob");
    }
    const std::unique_ptr<TCdSetCopyRun> run = makeRun(false);
    run->UserTableFolder = QString::fromLatin1(row.exportFolder);
    run->Run();
    EXPECT_EQ(run->HasPreviousInstallation, row.earlier);
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/QXLocal.mv.db"))), row.local);
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/QXLocal.lobs.db/1.lob.db"))), row.lob);
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/QXData.mv.db"))), "new catalogue");
    // A kept file belongs to the installation as an unpacked one does.
    QStringList files = logList("Files");
    files.sort();
    EXPECT_EQ(files, QStringList({inst(QStringLiteral("DATA/QXData.mv.db")), inst(QStringLiteral("DATA/QXLocal.lobs.db/1.lob.db")),
                                  inst(QStringLiteral("DATA/QXLocal.mv.db"))}));
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
  }
}

TEST_F(CdSetRun, ADiscMarkerOrVolumeThatIsNoRegularFileIsAClearErrorAndNeverWaitedFor) {
  for (const char* name : {"CdInfo.txt", "ZMB.002"}) {
    SCOPED_TRACE(name);
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
    QDir(root() + QStringLiteral("/set")).removeRecursively();
    QDir(instDir).removeRecursively();
    writeSet({{"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}}, {disc(1), disc(2), disc(3)});
    const QString pipe = disc(2) + QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const std::unique_ptr<TCdSetCopyRun> run = makeRun(false);
    int unblocked = 0;
    {
      const PipeWatchdog watchdog({pipe}, std::chrono::seconds(30));
      run->Run();
      unblocked = watchdog.unblocked();
    }
    EXPECT_EQ(unblocked, 0) << "the run waited on the pipe";
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    const QString texts = logList("Errortext").join(u'|');
    EXPECT_TRUE(texts.contains(pipe)) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QLatin1String("not a regular file"), Qt::CaseInsensitive)) << texts.toStdString();
  }
}

TEST_F(CdSetRun, ASetSplitByInfoZipInstallsEveryFileUnderItsOwnNameAndMode) {
  // Made on a Linux desktop: names in UTF-8 without the archive's UTF-8 flag, modes of a Unix tree.
  struct File {
    QString name;
    QByteArray content;
    uint mode;      // in the tree
    uint expected;  // installed
  };
  const QList<File> files = {
      {QStringLiteral("DOKU/Übersicht_Größen.txt"), "Übersicht", 0644, 0644},
      {QStringLiteral("DATA/Ø12.dat"), noise(300000, 12), 0644, 0644},
      {QStringLiteral("DATA/private.dat"), "the user's own", 0600, 0600},
      {QStringLiteral("bin/tool"), "#!/bin/sh\n", 0755, 0755},
      {QStringLiteral("bin/setup"), "#!/bin/sh\n", 0555, 0755},
      {QStringLiteral("Orl.vqk"), "<KORVANE/>", 0644, 0644},
  };
  for (const File& file : files) {
    const QString path = writeFile(QStringLiteral("tree/") + file.name, file.content);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), file.mode), 0);
  }
  QString error;
  const testsupport::TestZipArchive archive =
      testsupport::infoZipSplit(root() + QStringLiteral("/tree"), {QStringLiteral("DOKU"), QStringLiteral("DATA"), QStringLiteral("bin"),
                                QStringLiteral("Orl.vqk")}, root() + QStringLiteral("/zip"), QStringLiteral("64k"), error);
  ASSERT_GE(archive.volumes.size(), 3) << error.toStdString();
  QStringList discs;
  for (int n = 1; n <= archive.volumes.size(); ++n) discs << disc(n);
  writeSet(archive, discs);
  makeRun(true)->Run();

  EXPECT_TRUE(logList("Error").isEmpty()) << logList("Error").join(u'|').toStdString() << logList("Errortext").join(u'|').toStdString();
  QStringList expectedTree{QStringLiteral("Uninstall.log")};
  QStringList expectedFiles;
  for (const File& file : files) {
    SCOPED_TRACE(file.name.toStdString());
    expectedTree << file.name;
    expectedFiles << inst(file.name);
    EXPECT_EQ(contentOf(inst(file.name)), file.content);
    EXPECT_EQ(modeOf(inst(file.name)), file.expected) << std::oct << modeOf(inst(file.name));
  }
  expectedTree.sort();
  expectedFiles.sort();
  EXPECT_EQ(tree(instDir), expectedTree);
  QStringList logged = logList("Files");
  logged.sort();
  EXPECT_EQ(logged, expectedFiles);
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
}

TEST_F(CdSetRun, ALinkEntryIsNotInstalledAndIsReportedAsALink) {
  writeFile(QStringLiteral("tree/DATA/catalogue.dat"), "catalogue");
  ASSERT_EQ(::symlink("catalogue.dat", QFile::encodeName(root() + QStringLiteral("/tree/DATA/current.dat")).constData()), 0);
  ASSERT_EQ(::symlink("../../../outside", QFile::encodeName(root() + QStringLiteral("/tree/DATA/away")).constData()), 0);
  QString error;
  const testsupport::TestZipArchive archive = testsupport::infoZipSplit(root() + QStringLiteral("/tree"), {QStringLiteral("DATA")},
                                                                        root() + QStringLiteral("/zip"), QStringLiteral("64k"), error);
  ASSERT_FALSE(archive.volumes.isEmpty()) << error.toStdString();
  writeSet(archive, {disc(1)});
  makeRun(true)->Run();

  // Neither a link nor a file in its place.
  EXPECT_EQ(tree(instDir), QStringList({QStringLiteral("DATA/catalogue.dat"), QStringLiteral("Uninstall.log")}));
  EXPECT_FALSE(QFileInfo(inst(QStringLiteral("DATA/current.dat"))).isSymLink());
  EXPECT_FALSE(QFileInfo(inst(QStringLiteral("DATA/away"))).isSymLink());
  EXPECT_EQ(logList("Files"), QStringList(inst(QStringLiteral("DATA/catalogue.dat"))));
  QStringList errors = logList("Error");
  errors.sort();
  EXPECT_EQ(errors, QStringList({QStringLiteral("(de) ") + inst(QStringLiteral("DATA/away")),
                                 QStringLiteral("(de) ") + inst(QStringLiteral("DATA/current.dat"))}));
  const QString linkText = QStringLiteral("!!Der Archiveintrag ist eine symbolische Verknüpfung und wird nicht installiert.");
  EXPECT_EQ(logList("Errortext"), QStringList({linkText, linkText}));
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
}

TEST_F(CdSetRun, EveryRefusedNameIsLoggedWholeWhateverItsCharacters) {
  const QByteArray withNul("DATA/a\0b.txt", 12);
  writeSet({{withNul, "x"}, {"DATA/tab\there.txt", "x"}, {"../up\x01.txt", "x"}, {"DATA/ok.txt", "ok"}, {"/abs\x1B\x7F.txt", "x"},
            {"DATA/bell\x07", "x"}},
           {disc(1), disc(2), disc(3)});
  makeRun(true)->Run();
  EXPECT_EQ(tree(instDir), QStringList({QStringLiteral("DATA/ok.txt"), QStringLiteral("Uninstall.log")}));
  QStringList expected;
  for (const QByteArray& name : {withNul, QByteArray("DATA/tab\there.txt"), QByteArray("../up\x01.txt"), QByteArray("/abs\x1B\x7F.txt"),
                                QByteArray("DATA/bell\x07")})
    expected << QStringLiteral("(de) ") + QString::fromUtf8(name);
  EXPECT_EQ(logList("Error"), expected);
  EXPECT_EQ(logList("Errortext").size(), expected.size());
  TOrlConfigXML log;
  log.OpenFile(inst(QStringLiteral("Uninstall.log")));
  EXPECT_EQ(log.ReadAttribute(QStringLiteral("\\Error"), QStringLiteral("Count")), QString::number(expected.size()));
  EXPECT_EQ(log.ReadAttribute(QStringLiteral("\\Errortext"), QStringLiteral("Count")), QString::number(expected.size()));
}

// An entry that cannot be installed as it stands is not installed, and its Error entry says why.
// Standard error names it as the log does: nothing of the name reaches a terminal as a control.
TEST_F(CdSetRun, AnEntryThatCannotBeInstalledAsItStandsIsAnErrorThatSaysWhy) {
  const auto unicodeFolder = [] {
    TestZipEntry entry{"DATA/file.bin", "its bytes"};
    entry.directoryExtra = testsupport::unicodePathField("DATA/file.bin", "DATA/file.bin/");
    return entry;
  };
  const struct {
    const char* name;
    QList<TestZipEntry> entries;
    const char* standing;  // what stands at DATA/sub before the run: "", "file" or "link"
    QString item;          // the Error entry, after "(de) "
    const char* reason;
  } rows[] = {
      {"a C0 control", {{"DATA/title\x1B]0;owned\x07\nforged.txt", "x"}}, "", QStringLiteral("DATA/title\u001B]0;owned\u0007\nforged.txt"), "Steuerzeichen"},
      {"a C1 control, a terminal's CSI", {{"DATA/red\xC2\x9B" "31m.txt", "x"}}, "", QStringLiteral("DATA/red\u009B31m.txt"), "Steuerzeichen"},
      {"a name that leads out", {{"DATA/../../up.txt", "x"}}, "", QStringLiteral("DATA/../../up.txt"), "Installationsverzeichnis"},
      {"a Unicode name that makes a file a folder", {unicodeFolder()}, "", inst(QStringLiteral("DATA/file.bin")), "Unicode-Name"},
      {"a folder entry where a file stands", {{"DATA/sub/", ""}}, "file", inst(QStringLiteral("DATA/sub")), "Datei oder eine Verknüpfung"},
      {"a folder entry where a link stands", {{"DATA/sub/", ""}}, "link", inst(QStringLiteral("DATA/sub")), "Datei oder eine Verknüpfung"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
    QDir(root() + QStringLiteral("/set")).removeRecursively();
    QDir(instDir).removeRecursively();
    QDir(root() + QStringLiteral("/outside")).removeRecursively();
    const QString outside = makeDir(QStringLiteral("outside"));
    if (QLatin1String(row.standing) == QLatin1String("file")) writeFile(QStringLiteral("opt/PREISEKATALOG/DATA/sub"), "a file");
    if (QLatin1String(row.standing) == QLatin1String("link")) {
      makeDir(QStringLiteral("opt/PREISEKATALOG/DATA"));
      ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(inst(QStringLiteral("DATA/sub"))).constData()), 0);
    }
    writeSet(QList<TestZipEntry>{{"DATA/ok.txt", "ok"}} + row.entries, {disc(1), disc(2), disc(3)});
    testsupport::CapturedWarnings warnings;
    makeRun(true)->Run();

    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/ok.txt"))), "ok");
    EXPECT_EQ(logList("Error"), QStringList(QStringLiteral("(de) ") + row.item));
    EXPECT_EQ(logList("Errortext").size(), 1);
    EXPECT_TRUE(logList("Errortext").value(0).contains(QString::fromUtf8(row.reason))) << logList("Errortext").value(0).toStdString();
    EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    // Nothing of the entry landed: no folder for the file's bytes, nothing through the link.
    EXPECT_FALSE(QFileInfo::exists(inst(QStringLiteral("DATA/file.bin"))));
    EXPECT_EQ(tree(outside), QStringList());
    EXPECT_EQ(logList("Files"), QStringList(inst(QStringLiteral("DATA/ok.txt"))));
    const QString printed = warnings.messages.join(u'|');
    EXPECT_TRUE(printed.contains(LogEscaped(row.item.mid(row.item.indexOf(QLatin1String("DATA/")))))) << printed.toStdString();
    for (const QString& message : warnings.messages)
      for (const QChar c : message) EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) << message.toStdString();
  }
}

// Names that differ only in bytes that are no UTF-8 are different names, flagged as UTF-8 or not.
TEST_F(CdSetRun, FlaggedNamesThatDifferOnlyInBytesThatAreNoUtf8AreDifferentFiles) {
  QList<TestZipEntry> entries;
  for (const char* name : {"DATA/bad\xFF.txt", "DATA/bad\xFE.txt", "DATA/bad\xC3.txt"}) {
    TestZipEntry entry{name, name};
    entry.flags = 0x0800;
    entries << entry;
  }
  writeSet(entries, {disc(1), disc(2), disc(3)});
  makeRun(true)->Run();
  EXPECT_TRUE(logList("Error").isEmpty()) << logList("Errortext").join(u'|').toStdString();
  EXPECT_EQ(tree(instDir).size(), 4) << tree(instDir).join(u' ').toStdString();
  EXPECT_EQ(logList("Files").size(), 3);
}

// Entries of the set that meet on one file. Where the set itself puts them there -- one name
// written again, price files of different folders sent to one name in LOCAL -- the later entry
// replaces the earlier one, as the set is made to be unpacked, and one Warning names the file.
// Names that differ in the archive and only read as one path here are refused: the first stays.
TEST_F(CdSetRun, EntriesThatMeetOnOneFileReplaceItWhereTheSetPutsThemThereAndAreRefusedElsewhere) {
  const auto flagged = [](const char* name, const char* data) {
    TestZipEntry entry{name, data};
    entry.flags = 0x0800;
    return entry;
  };
  const auto unicodeNamed = [](const char* stored, const char* name, const char* data) {
    TestZipEntry entry{stored, data};
    entry.directoryExtra = testsupport::unicodePathField(stored, name);
    return entry;
  };
  const QString replacedText = QStringLiteral("!!Das Archiv bringt diese Datei mehrmals mit; der spätere Eintrag ersetzt den früheren:");
  const struct {
    const char* name;
    QList<TestZipEntry> entries;
    QString file;        // where they meet, below the installation
    QByteArray holds;    // what the file holds after the run; null: the set's folder stands there
    bool replaced;       // a Warning and no Error, else an Error and no Warning
    QStringList absent;  // where nothing may stand
  } rows[] = {
      {"one name written three times", {{"DATA/twice.txt", "first"}, {"DATA/twice.txt", "second"}, {"DATA/twice.txt", "third"}},
       QStringLiteral("DATA/twice.txt"), "third", true, {}},
      {"one name, once flagged as UTF-8", {{"DATA/flag.txt", "first"}, flagged("DATA/flag.txt", "second")},
       QStringLiteral("DATA/flag.txt"), "second", true, {}},
      {"price files of two folders", {{"A/PREISE.DAT", "from A"}, {"B/PREISE.DAT", "from B"}}, QStringLiteral("LOCAL/PREISE.DAT"),
       "from B", true, {QStringLiteral("A"), QStringLiteral("B")}},
      {"a price file onto a plain file of LOCAL", {{"LOCAL/list.txt", "plain"}, {"PREISE/list.txt", "prices"}},
       QStringLiteral("LOCAL/list.txt"), "prices", true, {QStringLiteral("PREISE")}},
      {"a Unicode path field onto an unpacked file's name",
       {{"DATA/one.txt", "first"}, unicodeNamed("DATA/other.txt", "DATA/one.txt", "second")}, QStringLiteral("DATA/one.txt"), "first",
       false, {QStringLiteral("DATA/other.txt")}},
      {"one name in UTF-8 and in the DOS code page", {{"DATA/\xC3\xBC.txt", "first"}, {"DATA/\x81.txt", "second"}},
       QStringLiteral("DATA/ü.txt"), "first", false, {}},
      {"\"\\\" for \"/\"", {{"DATA/slash.txt", "first"}, {"DATA\\slash.txt", "second"}}, QStringLiteral("DATA/slash.txt"), "first",
       false, {}},
      {"a price file's name with a \".\" part", {{"A/PREISE.DAT", "first"}, {"A/./PREISE.DAT", "second"}},
       QStringLiteral("LOCAL/PREISE.DAT"), "first", false, {QStringLiteral("A")}},
      {"a file onto a folder of the set", {{"DATA/sub/", ""}, {"DATA/sub", "a file"}}, QStringLiteral("DATA/sub"), {}, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
    QDir(root() + QStringLiteral("/set")).removeRecursively();
    QDir(instDir).removeRecursively();
    writeSet(QList<TestZipEntry>{{"DATA/ok.txt", "ok"}} + row.entries, {disc(1), disc(2), disc(3)});
    makeRun(true)->Run();

    const QString file = inst(row.file);
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/ok.txt"))), "ok");
    if (row.holds.isNull())
      EXPECT_TRUE(QFileInfo(file).isDir());
    else
      EXPECT_EQ(contentOf(file), row.holds);
    for (const QString& absent : row.absent) EXPECT_FALSE(QFileInfo::exists(inst(absent))) << absent.toStdString();
    // The file is listed once for the uninstallation, whichever entry put it there.
    QStringList files = logList("Files");
    files.sort();
    QStringList listed{inst(QStringLiteral("DATA/ok.txt"))};
    if (QFileInfo(file).isFile()) listed << file;
    listed.sort();
    EXPECT_EQ(files, listed);
    if (row.replaced) {
      EXPECT_EQ(logList("Warning"), QStringList(file));
      EXPECT_EQ(logList("Warningtext"), QStringList(replacedText));
      EXPECT_TRUE(logList("Error").isEmpty()) << logList("Errortext").join(u'|').toStdString();
      EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
    } else {
      EXPECT_TRUE(logList("Warning").isEmpty()) << logList("Warning").join(u'|').toStdString();
      EXPECT_EQ(logList("Error"), QStringList(QStringLiteral("(de) ") + file));
      EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
    }
  }
}

// Names that differ only in letter case are two files here: nothing meets, nothing is replaced.
TEST_F(CdSetRun, NamesThatDifferOnlyInCaseAreTwoFiles) {
  writeSet({{"DATA/Case.txt", "upper"}, {"DATA/case.txt", "lower"}, {"A/PREISE.DAT", "upper"}, {"B/PREISE.dat", "lower"}},
           {disc(1), disc(2), disc(3)});
  makeRun(true)->Run();
  EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/Case.txt"))), "upper");
  EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/case.txt"))), "lower");
  EXPECT_EQ(contentOf(inst(QStringLiteral("LOCAL/PREISE.DAT"))), "upper");
  EXPECT_EQ(contentOf(inst(QStringLiteral("LOCAL/PREISE.dat"))), "lower");
  EXPECT_EQ(logList("Files").size(), 4);
  EXPECT_TRUE(logList("Warning").isEmpty()) << logList("Warning").join(u'|').toStdString();
  EXPECT_TRUE(logList("Error").isEmpty()) << logList("Errortext").join(u'|').toStdString();
}

// An update saves the listed files before the set brings their new versions. A run ended on its
// way (a kill, a stop) is run again: the file it had already unpacked is the set's, and the
// user's own version, saved by the first run, must stay the one saved. So is a version of an
// entry the set writes again later, in place when the run ended between the two.
TEST_F(CdSetRun, ARunAgainAfterAnEndedUpdateKeepsTheUsersSavedVersionOfAListedFile) {
  const struct {
    const char* name;
    QList<TestZipEntry> entries;
    const char* endsAt;  // what the listed file holds when the first run ends
  } rows[] = {
      {"the listed file once",
       {{"DATA/user.cfg", "the set's version", false}, {"DATA/a.bin", PatternBytes(30000, 4), false}, {"DATA/b.bin", PatternBytes(30000, 5), false}},
       "the set's version"},
      {"the listed file twice, the run ended between",
       {{"DATA/user.cfg", "an earlier version of the set", false}, {"DATA/a.bin", PatternBytes(30000, 4), false},
        {"DATA/b.bin", PatternBytes(30000, 5), false}, {"DATA/user.cfg", "the set's version", false}},
       "an earlier version of the set"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(root() + QStringLiteral("/set")).removeRecursively();
    QDir(instDir).removeRecursively();
    writeSet(row.entries, {disc(1), disc(2), disc(3)});
    writeFile(QDir(root()).relativeFilePath(inst(GetLogFile())), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE/>");
    writeFile(QDir(root()).relativeFilePath(inst(QStringLiteral("DATA/user.cfg"))), "the user's changes");
    SetInstallParam(QStringLiteral("BACKUPPATH"), inst(QStringLiteral("Backup")), QStringLiteral("0"));
    SetInstallParam(QStringLiteral("BACKUPLIST"), QStringLiteral("DATA\\USER.CFG"), QString());
    const QString saved = inst(QStringLiteral("Backup/DATA/user.cfg"));

    // The first run ends once the listed file's (first) version of the set is in place.
    const std::unique_ptr<TCdSetCopyRun> first = makeRun(true);
    first->Steps = CdSetCopyPageSteps({});
    first->StopRequested = [&] { return contentOf(inst(QStringLiteral("DATA/user.cfg"))) == row.endsAt; };
    first->Run();
    ASSERT_TRUE(first->Aborted());
    ASSERT_FALSE(QFileInfo::exists(inst(QStringLiteral("DATA/b.bin"))));
    EXPECT_EQ(contentOf(saved), "the user's changes");

    const std::unique_ptr<TCdSetCopyRun> again = makeRun(true);
    again->Steps = CdSetCopyPageSteps({});
    again->Run();
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/b.bin"))), PatternBytes(30000, 5));
    EXPECT_EQ(contentOf(inst(QStringLiteral("DATA/user.cfg"))), "the set's version");
    EXPECT_EQ(contentOf(saved), "the user's changes");
    EXPECT_EQ(logList("Files").filter(QStringLiteral("user.cfg")), QStringList(inst(QStringLiteral("DATA/user.cfg"))));
  }
}

}  // namespace
