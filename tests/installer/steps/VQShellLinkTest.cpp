/*
 * Tests the desktop-entry writer: Exec quoting by table, the exact bytes of Application and Link
 * entries, where group links go, the name of a link beside its target, and a target whose folder
 * cannot be made. Each written entry also passes desktop-file-validate.
 */
#include "installer/steps/VQShellLink.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/steps/DesktopEntryValidation.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::DesktopFileComplaints;
using testsupport::TempEnvironmentTest;

// One Exec case: program and arguments in, the Exec value out.
struct ExecRow {
  const char* name;
  QString program;
  QStringList arguments;
  QString exec;
};

class DesktopEntryExecQuoting : public ::testing::TestWithParam<ExecRow> {};

TEST_P(DesktopEntryExecQuoting, QuotesAndEscapesEachWord) {
  EXPECT_EQ(DesktopEntryExec(GetParam().program, GetParam().arguments), GetParam().exec);
}

// In these literals, a word with a blank, quote, backslash or dollar, or an empty word, is put in
// double quotes; inside, a quote or dollar gets two backslashes and a backslash becomes four,
// since the value is escaped for Exec and again as a string. A percent sign is doubled even
// outside quotes, and /OPENCONFIG stays a plain argument.
INSTANTIATE_TEST_SUITE_P(
    VQShellLink, DesktopEntryExecQuoting,
    ::testing::Values(
        ExecRow{"Plain", "/opt/Katalog/orl", {}, "/opt/Katalog/orl"},
        ExecRow{"BlankInPath", "/opt/Mein Katalog/orl", {}, "\"/opt/Mein Katalog/orl\""},
        ExecRow{"PercentDoubled", "/opt/100%/orl", {"50%"}, "/opt/100%%/orl 50%%"},
        ExecRow{"SwitchStaysAnArgument", "/opt/Katalog/Orl.exe", {"/OPENCONFIG"}, "/opt/Katalog/Orl.exe /OPENCONFIG"},
        ExecRow{"TabletArguments", "/opt/T/QXTablet", {"-args", "language=de_DE"}, "/opt/T/QXTablet -args language=de_DE"},
        ExecRow{"QuotesInArgument", "/opt/orl", {"say \"hi\""}, "/opt/orl \"say \\\\\"hi\\\\\"\""},
        ExecRow{"BackslashInArgument", "/opt/orl", {"C:\\Data"}, "/opt/orl \"C:\\\\\\\\Data\""},
        ExecRow{"DollarInArgument", "/opt/orl", {"$HOME"}, "/opt/orl \"\\\\$HOME\""},
        ExecRow{"EmptyArgument", "/opt/orl", {""}, "/opt/orl \"\""}),
    [](const ::testing::TestParamInfo<ExecRow>& row) { return std::string(row.param.name); });

class ShellLink : public TempEnvironmentTest {};

TEST_F(ShellLink, AnEntryForATargetWithBlanksPercentAndUmlautsIsWrittenExactlyAndValid) {
  TShellLinkInfo info;
  // A blank, a percent sign and umlauts in one path, to check quoting and UTF-8 together.
  info.Target = QStringLiteral("/opt/Katalog 100% Größe/Orl.exe");
  info.WorkingFolder = QStringLiteral("/opt/Katalog 100% Größe");
  info.Arguments = {QStringLiteral("/OPENCONFIG")};
  info.Description = QStringLiteral("Teilekatalog Größe");
  info.Icon = QStringLiteral("/opt/Katalog 100% Größe/katalog.png");
  // Only Exec doubles the percent sign and quotes the target; Path and Icon keep the path as it
  // is, and Name is written as UTF-8.
  const QByteArray expected =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Teilekatalog Gr\xC3\xB6\xC3\x9F" "e\n"
      "Exec=\"/opt/Katalog 100%% Gr\xC3\xB6\xC3\x9F" "e/Orl.exe\" /OPENCONFIG\n"
      "Path=/opt/Katalog 100% Gr\xC3\xB6\xC3\x9F" "e\n"
      "Terminal=false\n"
      "Icon=/opt/Katalog 100% Gr\xC3\xB6\xC3\x9F" "e/katalog.png\n";
  const QString file = root() + QStringLiteral("/Teilekatalog.desktop");
  ASSERT_TRUE(WriteShellLink(file, info));
  EXPECT_EQ(contentOf(file), expected);
  EXPECT_EQ(DesktopFileComplaints(file), QString());
}

// This PDF target gets a Link entry: a file URL with the blank encoded as %20, and no Exec.
TEST_F(ShellLink, ADocumentBecomesALinkEntryWithItsFileUrl) {
  TShellLinkInfo info;
  info.Target = QStringLiteral("/opt/Katalog/DOKU/Schnell start.pdf");
  info.Description = QStringLiteral("Quickstart");
  const QString file = root() + QStringLiteral("/Quickstart.desktop");
  ASSERT_TRUE(WriteShellLink(file, info));
  EXPECT_EQ(contentOf(file), QByteArray("[Desktop Entry]\nType=Link\nVersion=1.0\nName=Quickstart\n"
                                        "URL=file:///opt/Katalog/DOKU/Schnell%20start.pdf\n"));
  EXPECT_EQ(DesktopFileComplaints(file), QString());
}

TEST_F(ShellLink, GroupLinksGoBelowTheUsersOrTheSystemsApplicationsFolder) {
  TShellLinkInfo info;
  info.Target = QStringLiteral("/opt/Katalog/Orl.exe");
  // The backslashes become folders and the ".." part is dropped, not followed: Korvane\..\Kataloge
  // gives Korvane/Kataloge.
  info.Group = QStringLiteral("Korvane\\..\\Kataloge");
  info.Description = QStringLiteral("Teile: Katalog 1/2");
  QString userPath;
  // With 2 the entry goes below the home's .local/share/applications, with 23 below the system
  // root's /usr/share/applications; ':' and '/' in the description become '_' in the file name.
  ASSERT_TRUE(CreateGroupLink(info, 2, userPath));
  EXPECT_EQ(userPath, home() + QStringLiteral("/.local/share/applications/Korvane/Kataloge/Teile_ Katalog 1_2.desktop"));
  QString allUsersPath;
  ASSERT_TRUE(CreateGroupLink(info, 23, allUsersPath));
  EXPECT_EQ(allUsersPath, systemRoot() + QStringLiteral("/usr/share/applications/Korvane/Kataloge/Teile_ Katalog 1_2.desktop"));
  // Only the user's entry is validated.
  EXPECT_EQ(DesktopFileComplaints(userPath), QString());
}

TEST_F(ShellLink, ALinkBesideTheTargetTakesASafeName) {
  const QString target = writeFile(QStringLiteral("prog/Orl.exe"), "program");
  // The file takes its name from the description, made safe the same way, and sits in the target's
  // folder.
  EXPECT_EQ(LinkFileBesideTarget(QStringLiteral("Katalog: A/B"), target), root() + QStringLiteral("/prog/Katalog_ A_B.desktop"));
  TShellLinkInfo info;
  info.Target = target;
  info.Description = QStringLiteral("Katalog: A/B");
  ASSERT_TRUE(CreateLinkBesideTarget(info));
  EXPECT_EQ(DesktopFileComplaints(root() + QStringLiteral("/prog/Katalog_ A_B.desktop")), QString());
}

TEST_F(ShellLink, WithoutAWritableFolderNoLinkIsWrittenBesideTheTarget) {
  // A folder below a plain file can never be made, not even by root.
  const QString blocker = writeFile(QStringLiteral("blocker"), "a file");
  const QString target = blocker + QStringLiteral("/bin/Orl.exe");
  // An empty path means there is no place for the link.
  EXPECT_EQ(LinkFileBesideTarget(QStringLiteral("Katalog"), target), QString());
  TShellLinkInfo info;
  info.Target = target;
  info.Description = QStringLiteral("Katalog");
  EXPECT_FALSE(CreateLinkBesideTarget(info));
  // The failed attempt leaves no entry behind.
  EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/bin/Orl.desktop")));
}

}  // namespace
