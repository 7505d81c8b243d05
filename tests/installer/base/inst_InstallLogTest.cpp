/*
 * Drives TInstallLog against a real Uninstall.log under the fixture's root and checks each result
 * by rereading the file, either with a separate TOrlConfigXML or with the support helper that
 * returns one list. Each test opens the log on a path and makes one or more list writes:
 * replacing, starting afresh, or appending single lists or paired rows. It then compares the list
 * contents, their Count attributes and the single values that must survive. Older logs are seeded
 * as literal XML in the numbered F0, F1 form, and every item there carries a leading s that the
 * expectations show is not part of the value. The cases cover the file being made only at the
 * first write, unreadable and unwritable logs, characters surviving the round trip, duplicates on
 * append, and the conversion of an older log to ULogVersion 2.
 */
#include "installer/base/inst_InstallLog.h"

#include "config/store/OrlConfigDomXml.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <utility>

namespace {

using testsupport::InstallerTest;

// One TInstallLog is shared per test. Both readers reopen the file on every call, so they check
// what is on disk rather than what log holds in memory.
class InstallLogFile : public InstallerTest {
 protected:
  QString logPath() const { return root() + QStringLiteral("/inst/Uninstall.log"); }
  // The inst folder must exist before Open, which itself does not create the file (see the second
  // test).
  void openLog() {
    makeDir(QStringLiteral("inst"));
    log.Open(logPath());
  }
  QStringList listOf(const QString& name) const { return testsupport::UninstallLogList(root() + QStringLiteral("/inst"), name); }
  // Reads the Count attribute through a fresh TOrlConfigXML and returns it as text, so callers
  // compare it with QString::number of the expected size.
  QString countOf(const QString& name) const {
    TOrlConfigXML reread;
    reread.OpenFile(logPath());
    return reread.ReadAttribute(QStringLiteral("\\") + name, QStringLiteral("Count"));
  }
  // Most tests open it through openLog; tests that seed their own file call Open directly on the
  // returned path.
  TInstallLog log;
};

TEST_F(InstallLogFile, TheWritersOfOneRunLeaveWholeParallelListsAndKeepWhatTheEarlierInstallationLeft) {
  // An earlier installation's log in the older, numbered form, with a value beside its lists.
  writeFile(QStringLiteral("inst/Uninstall.log"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog ULogVersion=\"1\">"
            "<Files Count=\"1\"><F0>s/old/a</F0></Files>"
            "<Error Count=\"1\"><F0>s/old/x</F0></Error><Errortext Count=\"1\"><F0>sold failure</F0></Errortext>"
            "<Warning Count=\"1\"><F0>s/old/w</F0></Warning><Warningtext Count=\"1\"><F0>sold warning</F0></Warningtext>"
            "<Deinstall><AppGroup User=\"1\">sGroup</AppGroup></Deinstall></ULog>");
  openLog();
  // The copy replaces what it lists; an item may hold the list's separators and a line break.
  log.WriteListsStartingAfresh({{QStringLiteral("Files"), {QStringLiteral("/i/a|b"), QStringLiteral("/i/c")}},
                                {QStringLiteral("Error"), {QStringLiteral("/i/d#1")}},
                                {QStringLiteral("Errortext"), {QStringLiteral("!!Datei\r\nkaputt")}}},
                               [](const std::exception& e) { ADD_FAILURE() << e.what(); });
  // Another writer of the run puts a value into the file between two list writes.
  {
    // A second writer on the same file. If log's later appends wrote back a copy taken before this
    // point, RegKey would be missing in the final check.
    TOrlConfigXML afterCopy;
    afterCopy.OpenFile(logPath());
    WriteUninstallLogValue(&afterCopy, QStringLiteral("\\Deinstall\\RegKey"), QStringLiteral("Software\\K"), QString());
  }
  // Two steps record a failure each, one the files it made, the main window a warning.
  log.AppendToLists({{QStringLiteral("Error"), {QStringLiteral("/i/tables")}}, {QStringLiteral("Errortext"), {QStringLiteral("!!import")}}});
  // AppendRows splits each pair across the two named lists: H2Service goes to Error and refused to
  // Errortext, so both grow by one and stay parallel.
  log.AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), {{QStringLiteral("H2Service"), QStringLiteral("refused")}});
  // With OnlyNew, /i/c is already in Files from the afresh write and is skipped; only /i/svc.conf
  // is added, giving three items rather than four.
  log.AppendToLists({{QStringLiteral("Files"), {QStringLiteral("/i/c"), QStringLiteral("/i/svc.conf")}}}, TInstallLog::TAppend::OnlyNew);
  log.AppendRows(QStringLiteral("Warning"), QStringLiteral("Warningtext"), {{QStringLiteral("/i"), QStringLiteral("told")}});
  // An empty row list leaves Warning and Warningtext as they were: the expectations below hold two
  // items each, not three.
  log.AppendRows(QStringLiteral("Warning"), QStringLiteral("Warningtext"), {});

  // Files, Error and Errortext hold only this run's values in write order, because the afresh
  // write replaced the earlier ones. Warning and Warningtext were never named in that write, so
  // the earlier item comes first and then this run's.
  const QList<std::pair<QString, QStringList>> expected = {
      {QStringLiteral("Files"), {QStringLiteral("/i/a|b"), QStringLiteral("/i/c"), QStringLiteral("/i/svc.conf")}},
      {QStringLiteral("Error"), {QStringLiteral("/i/d#1"), QStringLiteral("/i/tables"), QStringLiteral("H2Service")}},
      {QStringLiteral("Errortext"), {QStringLiteral("!!Datei\r\nkaputt"), QStringLiteral("!!import"), QStringLiteral("refused")}},
      {QStringLiteral("Warning"), {QStringLiteral("/old/w"), QStringLiteral("/i")}},
      {QStringLiteral("Warningtext"), {QStringLiteral("old warning"), QStringLiteral("told")}},
  };
  for (const auto& [name, values] : expected) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(listOf(name), values);
    // Count must equal the list length after all the writers, e.g. Files: 2 from the afresh write
    // plus 1 new item from OnlyNew gives 3.
    EXPECT_EQ(countOf(name), QString::number(values.size()));
  }
  TOrlConfigXML reread;
  reread.OpenFile(logPath());
  // The earlier AppGroup value outlives the afresh write and the appends, and the RegKey written
  // in between is still there.
  EXPECT_EQ(reread.ReadString(QStringLiteral("\\Deinstall\\AppGroup"), QString()), QStringLiteral("Group"));
  EXPECT_EQ(reread.ReadString(QStringLiteral("\\Deinstall\\RegKey"), QString()), QStringLiteral("Software\\K"));
}

// Open neither reads nor creates a file; the first write makes it, with the root element that
// TNewFileRoot asked for.
TEST_F(InstallLogFile, TheFileIsMadeAtTheFirstWriteWithTheRootItsOpenerAsked) {
  struct Case {
    const char* name;
    TInstallLog::TNewFileRoot root;
    const char* element;
  };
  const QList<Case> cases = {{"pages and main window", TInstallLog::TNewFileRoot::ULog, "<ULog"},
                             {"copy", TInstallLog::TNewFileRoot::ConfigurationRoot, "<KORVANE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed each round, so the second case again starts with no file instead of reusing the
    // first case's file and its root.
    QFile::remove(logPath());
    makeDir(QStringLiteral("inst"));
    TInstallLog fresh;
    fresh.Open(logPath(), c.root);
    EXPECT_TRUE(fresh.IsOpen());
    // FileExists reflects the disk: it stays false until something is written.
    EXPECT_FALSE(fresh.FileExists());
    EXPECT_FALSE(QFile::exists(logPath()));
    fresh.AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), {{QStringLiteral("/i"), QStringLiteral("t")}});
    EXPECT_TRUE(fresh.FileExists());
    // Searching the bytes for the opening tag tells which root the new file got; the whole content
    // is printed on failure.
    EXPECT_TRUE(contentOf(logPath()).contains(c.element)) << contentOf(logPath()).constData();
  }
  // An unopened log writes nothing and reads nothing.
  TInstallLog none;
  // Without Open these writers have no path: they neither create a file nor throw, and ReadList
  // returns an empty list.
  none.WriteLists({{QStringLiteral("Files"), {QStringLiteral("/x")}}});
  none.AppendToLists({{QStringLiteral("Files"), {QStringLiteral("/x")}}});
  EXPECT_FALSE(none.FileExists());
  EXPECT_EQ(none.ReadList(QStringLiteral("Files")), QStringList());
}

// The log is cut off inside an element and cannot be parsed. The afresh write reports that once
// through its callback and then writes a new file holding only its own lists. The plain WriteLists
// instead throws and leaves the bytes untouched.
TEST_F(InstallLogFile, TheCopyReplacesALogThatCannotBeReadOnce) {
  const QString path = writeFile(QStringLiteral("inst/Uninstall.log"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog><Files");
  log.Open(path, TInstallLog::TNewFileRoot::ConfigurationRoot);
  int refusals = 0;
  log.WriteListsStartingAfresh({{QStringLiteral("Files"), {QStringLiteral("/i/a")}}}, [&](const std::exception&) { ++refusals; });
  // Exactly one refusal for one unreadable file, and the callback does not stop the write that
  // follows.
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(listOf(QStringLiteral("Files")), QStringList{QStringLiteral("/i/a")});
  // The plain write leaves an unreadable log alone and raises.
  writeFile(QStringLiteral("inst/Uninstall.log"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog><Files");
  TInstallLog other;
  other.Open(path);
  EXPECT_ANY_THROW(other.WriteLists({{QStringLiteral("Files"), {QStringLiteral("/i/b")}}}));
  // Compared byte for byte: after the failed plain write not even the declaration may have been
  // rewritten.
  EXPECT_EQ(contentOf(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog><Files"));
}

// A readable log whose write fails for another reason (here the disk is full) is no log to start
// afresh: the earlier installations' lists in it are all that says what to remove.
TEST_F(InstallLogFile, TheCopyKeepsAReadableLogWhoseWriteFailsForAnotherReason) {
  // First builds a readable log with one old Files item and forty Links items.
  openLog();
  QStringList shortcuts;
  for (int i = 0; i < 40; ++i) shortcuts << QStringLiteral("/home/user/Desktop/Catalogue shortcut %1.desktop").arg(i);
  log.WriteLists({{QStringLiteral("Files"), {QStringLiteral("/old/a")}}, {QStringLiteral("Links"), shortcuts}});
  const QByteArray before = contentOf(logPath());
  int refusals = 0;
  {
    // Room for the file as it is, none for it grown.
    const testsupport::FileSizeLimit limit(before.size());
    // Without the size limit the grown write would succeed and the test would prove nothing, so it
    // stops here.
    ASSERT_TRUE(limit.isSet());
    QStringList files;
    // Forty longer paths make the rewritten file larger than the current one, so writing it runs
    // into the limit.
    for (int i = 0; i < 40; ++i) files << QStringLiteral("/opt/Catalogue/DATA/file %1.dat").arg(i);
    // The write error is thrown, not handed to the callback: only an unreadable log counts as a
    // refusal that allows starting afresh.
    EXPECT_ANY_THROW(log.WriteListsStartingAfresh({{QStringLiteral("Files"), files}}, [&](const std::exception&) { ++refusals; }));
  }
  // Zero refusals and identical bytes mean the earlier lists, Links among them, are still on disk
  // as they were.
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(contentOf(logPath()), before);
  EXPECT_EQ(listOf(QStringLiteral("Links")), shortcuts);
}

// Writing the same list twice leaves only the second set of values, in one element. The file
// begins with the UTF-8 XML declaration and CRLF and carries ULogVersion 2.
TEST_F(InstallLogFile, WritingAListTwiceReplacesItAndTheFileStartsWithTheDeclaration) {
  openLog();
  // The first write uses items with & and |, so the replacement is checked against values that
  // need escaping.
  log.WriteLists({{QStringLiteral("Files"), {QStringLiteral("/opt/a/one & two.txt"), QStringLiteral("/opt/a/b|c")}}});
  log.WriteLists({{QStringLiteral("Files"), {QStringLiteral("/opt/a/only.txt")}}});

  TOrlConfigXML reread;
  reread.OpenFile(logPath());
  // The stale item shows that ReadUninstallLogList replaces the caller's list rather than
  // appending to it.
  QStringList files{QStringLiteral("stale")};
  ReadUninstallLogList(&reread, QStringLiteral("Files"), files);
  EXPECT_EQ(files, QStringList{QStringLiteral("/opt/a/only.txt")});
  EXPECT_EQ(reread.ReadAttribute(QString(), QStringLiteral("ULogVersion")), QStringLiteral("2"));
  EXPECT_EQ(reread.ReadAttribute(QStringLiteral("\\Files"), QStringLiteral("Count")), QStringLiteral("1"));

  const QByteArray bytes = contentOf(logPath());
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << bytes.constData();
  // Only one Files element: the second write replaced the first instead of adding a sibling.
  EXPECT_EQ(bytes.count("<Files"), 1);
}

TEST_F(InstallLogFile, ListValuesKeepTheirCharactersThroughTheFile) {
  // Names refused from an archive may hold any character: none is lost, none cuts the list, and
  // the count is that of the values, whichever writer writes the list.
  const QStringList written{QStringLiteral("a & b <c>"),
                            QStringLiteral("x|y#z #0041"),
                            QStringLiteral("Ä\u00e9"),
                            QStringLiteral("(de) bad") + QChar(0) + QStringLiteral("name.txt"),
                            QStringLiteral("\x01\x1F\t\n\r\x7F\u009A\u0085 controls"),
                            QStringLiteral("no characters \uFFFE\uFFFF") + QChar(0xD800) + QStringLiteral(" lone"),
                            QStringLiteral(" a blank at both ends ")};
  using Writer = std::function<void(TInstallLog&, const QString&, const QStringList&)>;
  // Every writer runs on a fresh file with the same values, so any writer that escapes differently
  // shows up as a failed round trip.
  const QList<std::pair<const char*, Writer>> writers = {
      {"WriteLists", [](TInstallLog& to, const QString& name, const QStringList& items) { to.WriteLists({{name, items}}); }},
      {"WriteListsStartingAfresh",
       [](TInstallLog& to, const QString& name, const QStringList& items) { to.WriteListsStartingAfresh({{name, items}}, {}); }},
      {"AppendToLists", [](TInstallLog& to, const QString& name, const QStringList& items) { to.AppendToLists({{name, items}}); }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    QFile::remove(logPath());
    openLog();
    // Error is written alone here, with no Errortext list beside it.
    write(log, QStringLiteral("Error"), written);
    TOrlConfigXML reread;
    reread.OpenFile(logPath());
    QStringList read;
    ReadUninstallLogList(&reread, QStringLiteral("Error"), read);
    // The round trip must keep NUL, the C0 and C1 control characters, the noncharacters, the lone
    // surrogate and the blanks at both ends exactly.
    EXPECT_EQ(read, written);
    // The count is the number of values, 7, whatever the values contain.
    EXPECT_EQ(reread.ReadAttribute(QStringLiteral("\\Error"), QStringLiteral("Count")), QString::number(written.size()));
    // The file holds the values on one line, every control character escaped.
    const QByteArray bytes = contentOf(logPath());
    // The cast to quint8 lets the bytes of multi-byte UTF-8 sequences pass, since as plain char
    // they may be negative; only raw control bytes other than CR and LF fail.
    for (const char c : bytes) EXPECT_TRUE(quint8(c) >= 0x20 || c == '\r' || c == '\n') << int(c);
    // Every LF must belong to a CRLF pair, so a line break inside a value can only appear in
    // escaped form.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  }
}

// Without OnlyNew, appending keeps duplicates; with OnlyNew, items already in the list are
// skipped.
TEST_F(InstallLogFile, AppendingKeepsWhatTheListsHeldAndLeavesOutKnownItemsOnlyWhenAskedTo) {
  // An older log: its numbered items are kept ahead of the appended ones.
  const QString path = writeFile(QStringLiteral("inst/Uninstall.log"),
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ULog ULogVersion=\"1\">"
                                 "<Error Count=\"1\"><F0>s/a</F0></Error><Errortext Count=\"1\"><F0>sold</F0></Errortext></ULog>");
  log.Open(path);
  // The old /a (read from s/a) and the new /a both stay, giving two equal Error items; Errortext
  // gets old first, then new.
  log.AppendToLists({{QStringLiteral("Error"), {QStringLiteral("/a")}}, {QStringLiteral("Errortext"), {QStringLiteral("new")}}});
  log.AppendToLists({{QStringLiteral("Files"), {QStringLiteral("/f1")}}}, TInstallLog::TAppend::OnlyNew);
  // /f1 is already present from the call above, so only /f2 is added: two items, not three.
  log.AppendToLists({{QStringLiteral("Files"), {QStringLiteral("/f1"), QStringLiteral("/f2")}}}, TInstallLog::TAppend::OnlyNew);

  TOrlConfigXML reread;
  reread.OpenFile(path);
  // The same variable is reused, and each read replaces its contents, so no item of an earlier
  // read can leak into the next expectation.
  QStringList list;
  ReadUninstallLogList(&reread, QStringLiteral("Error"), list);
  EXPECT_EQ(list, QStringList({QStringLiteral("/a"), QStringLiteral("/a")}));
  ReadUninstallLogList(&reread, QStringLiteral("Errortext"), list);
  EXPECT_EQ(list, QStringList({QStringLiteral("old"), QStringLiteral("new")}));
  ReadUninstallLogList(&reread, QStringLiteral("Files"), list);
  EXPECT_EQ(list, QStringList({QStringLiteral("/f1"), QStringLiteral("/f2")}));
}

TEST_F(InstallLogFile, WritingOneListIntoAnOlderLogKeepsEveryOtherListReadable) {
  // A log of the earlier system: numbered items, version 1 or no version at all. Writing one list
  // turns the log into the current form; the lists not written must come along with it.
  struct Case {
    const char* name;
    QByteArray root;
  };
  // A ULogVersion of 1 and a missing version are both read as the older form here, because these
  // seeds carry Count attributes.
  const QList<Case> cases = {{"version 1", "<ULog ULogVersion=\"1\">"}, {"no version", "<ULog>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFile(QStringLiteral("inst/Uninstall.log"),
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + c.root +
                                       "<Files Count=\"2\"><F0>s/opt/a</F0><F1>s/opt/b</F1></Files>"
                                       "<Error Count=\"1\"><F0>s/opt/x</F0></Error>"
                                       "<Errortext Count=\"1\"><F0>sbroken</F0></Errortext>"
                                       "<Deinstall><AppGroup User=\"1\">sGroup</AppGroup></Deinstall></ULog>");
    TInstallLog old;
    old.Open(path);
    // Only Error is written; Files, Errortext and the Deinstall value must be carried into the
    // rewritten file.
    old.WriteLists({{QStringLiteral("Error"), {QStringLiteral("/opt/y")}}});

    const QString folder = root() + QStringLiteral("/inst");
    EXPECT_EQ(testsupport::UninstallLogList(folder, QStringLiteral("Files")), QStringList({QStringLiteral("/opt/a"), QStringLiteral("/opt/b")}));
    EXPECT_EQ(testsupport::UninstallLogList(folder, QStringLiteral("Errortext")), QStringList{QStringLiteral("broken")});
    // Error holds only the new value, because writing a list replaces it and drops /opt/x.
    EXPECT_EQ(testsupport::UninstallLogList(folder, QStringLiteral("Error")), QStringList{QStringLiteral("/opt/y")});
    TOrlConfigXML reread;
    reread.OpenFile(path);
    EXPECT_EQ(reread.ReadString(QStringLiteral("\\Deinstall\\AppGroup"), QString()), QStringLiteral("Group"));
    // The User attribute of AppGroup survives the conversion along with its text.
    EXPECT_EQ(reread.ReadAttribute(QStringLiteral("\\Deinstall\\AppGroup"), QStringLiteral("User")), QStringLiteral("1"));
  }
}

}  // namespace
