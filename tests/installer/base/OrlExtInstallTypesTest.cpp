/*
 * Tests the external installer list. It loads the counted InstallN entries under
 * INSTALL\ExtInstaller from a configuration on the medium and rejects counts that no entries back.
 * It also builds an installer's command line and argument list from its parameter rows through two
 * events, one resolving variables and one checking conditions. Helpers for version parts and
 * installed .NET frameworks are checked at the end.
 */
#include "installer/base/OrlExtInstallTypes.h"

#include "foundation/base/SysUtils.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

namespace {

class ExtInstallList : public testsupport::InstallerTest {
 protected:
  // The configuration with the external installers' key holding the content.
  void load(const QByteArray& installers, int count) {
    // The Count attribute is written from the int as given, so rows can put negative or huge
    // counts on the medium.
    openConfig("<INSTALL><ExtInstaller Count=\"" + QByteArray::number(count) + "\">" + installers +
               "</ExtInstaller></INSTALL>");
    list.Load(config);
  }
  // Events that resolve every variable to "<name>" and meet only the condition "yes".
  void answerEvents() {
    // An empty variable name resolves to empty text, and any other name to itself in angle
    // brackets: "dir" gives "<dir>".
    list.SetOnResolveVariable([](const QString& variable) { return variable.isEmpty() ? QString() : u'<' + variable + u'>'; });
    list.SetOnCheckCondition([](const QString& condition) { return condition == QLatin1String("yes"); });
  }

  TOrlExtInstList list;
};

// The count is 3, but only entries 0 and 2 exist, so the gap and the defaults can both be checked.
TEST_F(ExtInstallList, ReadsEveryCountedInstallerWithItsValuesAndTheDefaultsOfMissingOnes) {
  load("<Install0><InstName><DE>sLaufzeit</DE><EN>sRuntime</EN></InstName><InstallExe>sExt\\setup.sh</InstallExe>"
       "<NeedAdmin>bTrue</NeedAdmin><NeedReboot>bTrue</NeedReboot><CopyInstToTemp>bTrue</CopyInstToTemp>"
       "<NoSkip>bFalse</NoSkip><NeedJavaVer>s1.8</NeedJavaVer><NeedDotNetVer>s4.0</NeedDotNetVer>"
       "<NeedIEVer>s6.0</NeedIEVer><NeedBSVer>sWindows XP</NeedBSVer></Install0>"
       "<Install2><InstallExe>sdriver.exe</InstallExe></Install2>",
       3);
  ASSERT_EQ(list.Count(), 3);
  const TOrlExtInstall& first = *list.Get(0);
  EXPECT_EQ(first.InstName.GetText(QStringLiteral("en")), QStringLiteral("Runtime"));
  EXPECT_EQ(first.InstName.GetText(QStringLiteral("DE")), QStringLiteral("Laufzeit"));
  EXPECT_EQ(first.GetInstallExe(), QStringLiteral("Ext\\setup.sh"));
  // InstallExePath is the full path on the medium, while GetInstallExe keeps the configured
  // relative text.
  EXPECT_TRUE(first.InstallExePath.startsWith(medium)) << first.InstallExePath.toStdString();
  EXPECT_TRUE(first.NeedAdmin && first.NeedReboot && first.CopyInstToTemp);
  EXPECT_FALSE(first.NoSkip);
  EXPECT_EQ(QStringList({first.NeedIEVer, first.NeedDotNetVer, first.NeedJavaVer, first.NeedBSVer}),
            QStringList({QStringLiteral("6.0"), QStringLiteral("4.0"), QStringLiteral("1.8"), QStringLiteral("Windows XP")}));
  // Installer 1 has no key: it stays in the list, empty; the sparse third takes the defaults.
  const TOrlExtInstall& empty = *list.Get(1);
  EXPECT_TRUE(empty.NeedIEVer.isEmpty() && empty.NeedBSVer.isEmpty() && empty.InstName.Count() == 0);
  EXPECT_FALSE(empty.NoSkip || empty.NeedAdmin);
  const TOrlExtInstall& sparse = *list.Get(2);
  // Defaults apply only to an entry whose key exists: NeedIEVer 4.0, NeedBSVer Win98 and NoSkip
  // true, with empty .NET and Java versions.
  EXPECT_EQ(sparse.NeedIEVer, QStringLiteral("4.0"));
  EXPECT_EQ(sparse.NeedBSVer, QStringLiteral("Win98"));
  EXPECT_TRUE(sparse.NeedDotNetVer.isEmpty() && sparse.NeedJavaVer.isEmpty());
  EXPECT_TRUE(sparse.NoSkip);
  EXPECT_FALSE(sparse.NeedAdmin || sparse.NeedReboot || sparse.CopyInstToTemp);
  EXPECT_TRUE(list.Get(1)->GetInstallExe().isEmpty());
  EXPECT_EQ(list.Get(2)->GetInstallExe(), QStringLiteral("driver.exe"));
  // Get returns null outside 0 to Count-1 instead of throwing.
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);

  TOrlExtInstall missing;
  // Load on its own reports whether the indexed key exists: false for the missing entry 1, true
  // for entry 0.
  EXPECT_FALSE(missing.Load(config, 1));
  EXPECT_TRUE(list.Get(0)->Load(config, 0));
}

// The counts come from the medium: a count no entry backs is a malformed configuration, never a
// number of entries to make or of rows to read.
TEST_F(ExtInstallList, ACountBelowZeroOrBeyondTheEntriesIsAMalformedConfiguration) {
  struct Row {
    const char* name;
    QByteArray installers;
    int count;
  };
  const Row rows[] = {
      {"huge", "<Install0><InstallExe>sa.sh</InstallExe></Install0>", 2147483647},
      {"negative", "<Install0><InstallExe>sa.sh</InstallExe><NoSkip>bTrue</NoSkip></Install0>", -5},
      {"one more than there are", "<Install0/><Install1/>", 3},
      {"rows beyond the parameters", "<Install0><Params Count=\"2147483647\"><Param0 Value=\"-a\"/></Params></Install0>", 1},
      {"negative rows", "<Install0><Params Count=\"-1\"><Param0 Value=\"-a\"/></Params></Install0>", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An entry is put in before each load so the test can see that a failed load also clears what
    // was there before.
    list.Add(std::make_unique<TOrlExtInstall>());
    try {
      load(row.installers, row.count);
      // Reaching this line means the bad count was accepted, since load is expected to throw.
      ADD_FAILURE() << "loaded " << list.Count() << " installers";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String("malformed"))) << e.what();
    }
    // Nothing of the earlier list or of a half read one stays.
    EXPECT_EQ(list.Count(), 0);
  }
  // Counts the entries back, also with gaps, load.
  load("<Install0><Params Count=\"3\"><Param2 Value=\"-a\"/></Params></Install0><Install1/>", 2);
  ASSERT_EQ(list.Count(), 2);
  // With Params Count 3 and only Param2 present, one row is read: gaps are skipped, not filled
  // with empty rows.
  EXPECT_EQ(list.Get(0)->ParamCount(), 1);
  // An empty key with count 0 loads cleanly and leaves the list empty.
  load("", 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ExtInstallList, CommandLineAndArgumentsFollowTheRowsTheirConditionsKeep) {
  struct Row {
    const char* name;
    QByteArray params;  // the Params element of the second installer
    const char* commandLine;
    QStringList arguments;
  };
  // Each kept row adds a blank, then its value, then its resolved variable. Rows with an empty
  // value or a false condition are dropped, and the PostValue does not appear in the output.
  const Row rows[] = {
      {"fixed values, leading blank", "<Params Count=\"2\"><Param0 Value=\"/S\"/><Param1 Value=\"--lang=de\"/></Params>",
       " /S --lang=de", {QStringLiteral("/S"), QStringLiteral("--lang=de")}},
      {"variable and met condition",
       "<Params Count=\"2\"><Param0 Value=\"--target=\" Variable=\"dir\" PostValue=\"ignored\"/>"
       "<Param1 Value=\"--full\" Condition=\"yes\"/></Params>",
       " --target=<dir> --full", {QStringLiteral("--target=<dir>"), QStringLiteral("--full")}},
      {"empty value skipped whatever else it holds",
       "<Params Count=\"2\"><Param0 Value=\"\" Variable=\"dir\" Condition=\"yes\"/><Param1 Value=\"-q\"/></Params>", " -q",
       {QStringLiteral("-q")}},
      {"both conditions false",
       "<Params Count=\"2\"><Param0 Value=\"-a\" Condition=\"no\"/><Param1 Value=\"-b\" Condition=\"never\"/></Params>",
       "", {}},
      {"rows beyond the count are not read",
       "<Params Count=\"1\"><Param0 Value=\"-a\"/><Param1 Value=\"-b\"/></Params>", " -a", {QStringLiteral("-a")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    list.Clear();
    load("<Install0><InstallExe>sa.sh</InstallExe></Install0><Install1><InstallExe>sb.sh</InstallExe>" + row.params +
             "</Install1>",
         2);
    answerEvents();
    ASSERT_EQ(list.Count(), 2);
    // Only the second installer has rows.
    EXPECT_EQ(list.Get(0)->ParamCount(), 0);
    EXPECT_TRUE(list.BuildCommandLine(*list.Get(0)).isEmpty());
    EXPECT_EQ(list.BuildCommandLine(*list.Get(1)), QLatin1String(row.commandLine));
    EXPECT_EQ(list.BuildArguments(*list.Get(1)), row.arguments);
  }
}

TEST_F(ExtInstallList, WithoutBothEventsTheCommandLineIsEmpty) {
  TOrlExtInstall entry;
  entry.AddParam(QStringLiteral("-a"), QString(), QString(), QString());
  // AddParam returns the new row's index, 1 for the second row.
  EXPECT_EQ(entry.AddParam(QStringLiteral("-b"), QString(), QString(), QString()), 1);
  // With neither event set, the command line is empty even though these rows need no variable or
  // condition.
  EXPECT_TRUE(list.BuildCommandLine(entry).isEmpty());
  list.SetOnResolveVariable([](const QString&) { return QString(); });
  EXPECT_TRUE(list.BuildCommandLine(entry).isEmpty());
  // CheckCondition is false while no condition event is set.
  EXPECT_FALSE(list.CheckCondition(QStringLiteral("yes")));
  list.SetOnCheckCondition([](const QString&) { return false; });
  // Once both events are set the rows come out, although the check rejects everything, because
  // these rows carry no condition.
  EXPECT_EQ(list.BuildCommandLine(entry), QStringLiteral(" -a -b"));
  QString value, variable, post, condition;
  EXPECT_TRUE(entry.GetParam(1, value, variable, post, condition));
  EXPECT_EQ(value, QStringLiteral("-b"));
  // GetParam reports false for an index past the two rows.
  EXPECT_FALSE(entry.GetParam(2, value, variable, post, condition));
}

TEST_F(ExtInstallList, AQuotedPathIsOneArgumentWithoutItsQuotes) {
  TOrlExtInstall entry;
  entry.AddParam(QStringLiteral("/D="), QStringLiteral("[InstallFolder]"), QString(), QString());
  list.SetOnResolveVariable([](const QString&) { return QStringLiteral("\"/opt/My Catalogue\""); });
  list.SetOnCheckCondition([](const QString&) { return true; });
  // Value and variable are joined without a blank, and the command line keeps the quotes the
  // resolver returned.
  EXPECT_EQ(list.BuildCommandLine(entry), QStringLiteral(" /D=\"/opt/My Catalogue\""));
  // BuildArguments drops the quotes and keeps the path, blank included, in one argument.
  EXPECT_EQ(list.BuildArguments(entry), QStringList{QStringLiteral("/D=/opt/My Catalogue")});
}

TEST(KeepVersionParts, KeepsTheLeadingParts) {
  struct Row {
    const char* text;
    int count;
    const char* kept;
  };
  // The first count dot-separated parts are kept: fewer parts than asked are kept whole ("4" with
  // 2 gives "4"), and a count of 0 gives empty text.
  const Row rows[] = {{"2.0.50727", 2, "2.0"}, {"1.1.4322", 2, "1.1"}, {"4", 2, "4"},
                      {"4.0.30319", 1, "4"},   {"3.5", 3, "3.5"},       {"2.0.50727", 0, ""}};
  for (const Row& row : rows)
    EXPECT_EQ(KeepVersionParts(QLatin1String(row.text), row.count), QLatin1String(row.kept)) << row.text << ' ' << row.count;
}

TEST(DotNetVersions, NoFrameworkIsInstalledHere) {
  QStringList versions{QStringLiteral("stale")};
  // The "stale" entry shows that the list is emptied, not appended to. The test expects no .NET
  // framework on the machine it runs on.
  ListDotNetVersions(versions);
  EXPECT_TRUE(versions.isEmpty());
  EXPECT_TRUE(HighestDotNetVersion().isEmpty());
}

}  // namespace
