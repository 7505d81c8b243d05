/*
 * Tests the installer step that runs after the files are copied. That step writes menu and desktop
 * entries, records their paths and an uninstall record in Uninstall.log and the machine store,
 * rewrites the installed project file, clears paths on a black list and sets viewer languages. The
 * fixture builds a fake installation under the test root and sets the installer parameters through
 * param. Each test builds TAfterCopyStep from the config, an export kind and the installation
 * folder, then calls RunAfterCopy, WriteProjectSettings or PrepareRunFromMedium and checks the
 * files, log values and store entries that result. Parameterized suites vary the mode and flag
 * combinations, and the links or special files placed in a home owned by another user.
 */
#include "installer/steps/inst_VqAfterCopy.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/steps/DesktopEntryValidation.h"
#include "tests/support/FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::DesktopFileComplaints;
using testsupport::InstallerTest;

// Flag texts for param's third argument; the tests pass kOne to switch an option such as
// MAKEDESKTOPLINK on.
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// The installed project file before the step, in the form the configuration store writes:
// values the step sets, and values it must leave exactly as they are.
const QByteArray kProjectFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<KORVANE Version=\"1.1\">\r\n"
    "<DATABASE>\r\n"
    "<TYP>sH2Database</TYP>\r\n"
    "<LANGUAGES>lsDE|sEN</LANGUAGES>\r\n"
    "<H2Database>\r\n"
    "<Verzeichnis>\r\n"
    "<Local>sC:\\Alt\\LOCAL</Local>\r\n"
    "<Data>sC:\\Alt\\DATA</Data>\r\n"
    "</Verzeichnis>\r\n"
    "<Cache>i4096</Cache>\r\n"
    "</H2Database>\r\n"
    "<Doku>\r\n"
    "<LANGUAGES>lsDE|sEN</LANGUAGES>\r\n"
    "<PDFPath>sC:\\Alt\\DOKU</PDFPath>\r\n"
    "</Doku>\r\n"
    "</DATABASE>\r\n"
    "<VIEWER>\r\n"
    "<CD-Start>bTrue</CD-Start>\r\n"
    "<LANGUAGES>lsDE|sEN|sFR</LANGUAGES>\r\n"
    "<Titel>sKatalog &amp; Co  (2024)</Titel>\r\n"
    "</VIEWER>\r\n"
    "<USER>\r\n"
    "<ViewerSprache>sDE</ViewerSprache>\r\n"
    "<DataBaseSprache>sDE</DataBaseSprache>\r\n"
    "<DokuSprache>sDE</DokuSprache>\r\n"
    "</USER>\r\n"
    "<INSTALL>\r\n"
    "<SELECTPROJECT>bFalse</SELECTPROJECT>\r\n"
    "</INSTALL>\r\n"
    "</KORVANE>";

// Gives every test a configuration, an installation folder opt/Katalog holding three programs and
// the project file, the parameters the step reads, and a desktop folder in the home.
class AfterCopyStep : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // Installer language DE, viewer and database languages DE and EN, but document languages EN
    // only; the per-user file test depends on German missing from the document list.
    openConfig("<INSTALL><INSTSPRACHE>sDE</INSTSPRACHE></INSTALL>"
               "<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES></VIEWER>"
               "<DATABASE><LANGUAGES>lsDE|sEN</LANGUAGES><Doku><LANGUAGES>lsEN</LANGUAGES></Doku></DATABASE>");
    // makeDir returns the absolute path, which serves as both INSTDIR and the step's folder.
    instDir = makeDir(QStringLiteral("opt/Katalog"));
    // Whether VqUninstall.exe is present decides whether an uninstall menu entry is written; one
    // test removes it to check that.
    for (const char* program : {"Orl.exe", "QXTablet.exe", "VqUninstall.exe"})
      writeFile(QStringLiteral("opt/Katalog/") + QLatin1String(program), "program");
    // WriteProjectSettings rewrites this file in place, and the project tests compare the result
    // byte for byte against edited copies of kProjectFile.
    writeFile(QStringLiteral("opt/Katalog/Orl.vqk"), kProjectFile);
    param("INSTDIR", instDir);
    param("SELECTMODE", QStringLiteral("VOLL"), kZero);
    param("INSTSPRACHE", QStringLiteral("DE"));
    // The viewer language EN differs from the installer language DE, so each check can tell which
    // of the two a value was taken from.
    param("INSTVIEWERSPRACHE", QStringLiteral("EN"));
    param("PRGGROUPNAME", QStringLiteral("Korvane"));
    param("PRGLINKNAME", QStringLiteral("Teilekatalog"));
    param("PRGLINKTABLETNAME", QStringLiteral("Tablet Katalog"));
    param("UNINSTLINKNAME", QStringLiteral("Deinstallation"));
    // The hash shows up in the expected uninstall key "VQ_4A5B_Quorvex (DE)".
    param("UNINSTALLHASH", QStringLiteral("4A5B"));
    param("INSTNAMECP", QStringLiteral("Korvane Teile"));
    param("INSTTABLETNAME", QStringLiteral("Korvane Tablet"));
    param("INSTTABLETNAMECP", QStringLiteral("Korvane Tablet"));
    param("CDID", QStringLiteral("CD-7"));
    param("DATANBANKALIAS", QStringLiteral("H2Database"));
    // With ALLUSERS off, the menu entries go below the home; the rows that switch it on expect
    // them below the system root.
    param("ALLUSERS", QString(), kZero);
    // The user's desktop folder; a missing one gets no desktop entry.
    makeDir(QStringLiteral("home/Desktop"));
  }
  // Forwards to SetInstallParam with the name taken as Latin-1; without a third argument the flag
  // text is an empty QString.
  void param(const char* name, const QString& value, const QString& flagText = QString()) {
    SetInstallParam(QLatin1String(name), value, flagText);
  }
  QString logValue(const char* key) {
    TOrlConfigXML log;
    log.OpenFile(instDir + QStringLiteral("/Uninstall.log"));
    return log.ReadString(QLatin1String(key), QStringLiteral("<none>"));
  }
  // The Exec line of a written entry; "<none>" when the file is missing.
  static QString execOf(const QString& file) {
    if (!QFileInfo::exists(file)) return QStringLiteral("<none>");
    // MultilineOption makes ^ and $ match at each line, so the first line beginning with Exec= is
    // found anywhere in the entry.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption).match(QString::fromUtf8(contentOf(file)));
    return match.captured(1);
  }

  QString instDir;
};

// One case of the link suite; every pointer must be non-null, because empty strings mark absent
// values.
struct LinkRow {
  const char* name;
  int kind;
  // mode through copyMode are the flag texts set on SELECTMODE, ALLUSERS, SELECTPROJECT and
  // COPYMODE before the run.
  const char* mode;
  const char* allUsers;
  const char* selectProject;
  const char* copyMode;
  // Relative to the test's root; empty: no such link. %I stands for the installation folder.
  const char* appLink;
  const char* appExec;
  const char* tabletLink;
  const char* tabletExec;
};

class AfterCopyLinks : public AfterCopyStep, public ::testing::WithParamInterface<LinkRow> {};

// Every row switches the desktop link on, so each row's written entries also include the desktop
// one.
TEST_P(AfterCopyLinks, ProgramLinksFollowTheModeAndTheExportKind) {
  const LinkRow& row = GetParam();
  param("SELECTMODE", QStringLiteral("X"), QLatin1String(row.mode));
  param("ALLUSERS", QString(), QLatin1String(row.allUsers));
  param("SELECTPROJECT", QString(), QLatin1String(row.selectProject));
  param("COPYMODE", QString(), QLatin1String(row.copyMode));
  param("MAKEDESKTOPLINK", QString(), kOne);
  // row.kind selects kExportCd, kExportTablet or kExportCdAndTablet; the tablet kinds are the ones
  // that expect a tablet link.
  TAfterCopyStep step(config, row.kind, instDir);
  step.RunAfterCopy();

  // For example, with instDir "/r/opt/Katalog" the text "%I/Orl.exe /OPENCONFIG" becomes
  // "/r/opt/Katalog/Orl.exe /OPENCONFIG".
  const auto expand = [&](const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("%I"), instDir); };
  // An empty C string gives a null QString; that means the link must be missing from the log, and
  // its Exec is not checked.
  const QString appLink = *row.appLink == 0 ? QString() : root() + QLatin1Char('/') + QLatin1String(row.appLink);
  const QString tabletLink = *row.tabletLink == 0 ? QString() : root() + QLatin1Char('/') + QLatin1String(row.tabletLink);
  EXPECT_EQ(logValue("\\Deinstall\\AppLink"), appLink.isEmpty() ? QStringLiteral("<none>") : appLink);
  EXPECT_EQ(logValue("\\Deinstall\\AppTabletLink"), tabletLink.isEmpty() ? QStringLiteral("<none>") : tabletLink);
  if (!appLink.isEmpty()) {
    EXPECT_EQ(execOf(appLink), expand(row.appExec));
  }
  if (!tabletLink.isEmpty()) {
    EXPECT_EQ(execOf(tabletLink), expand(row.tabletExec));
  }
  // The programs to start stay paths; their switches are added when they start.
  EXPECT_EQ(GetStartApp(), std::strcmp(row.copyMode, "1") == 0 ? QStringLiteral("not defined") : instDir + QStringLiteral("/Orl.exe"));
  // Every entry written, desktop ones included, is a valid desktop entry.
  QStringList written;
  // Looks in each folder and its Korvane subfolder; a QDir on a folder that does not exist lists
  // nothing, so folders that were never made add no paths.
  for (const QString& folder : {home() + QStringLiteral("/.local/share/applications"), systemRoot() + QStringLiteral("/usr/share/applications"),
                                home() + QStringLiteral("/Desktop")})
    for (const QFileInfo& file : QDir(folder + QStringLiteral("/Korvane")).entryInfoList({QStringLiteral("*.desktop")}) +
                                     QDir(folder).entryInfoList({QStringLiteral("*.desktop")}))
      written << file.filePath();
  // Keeps the validity loop from passing on nothing; even the copy-mode-one row, which has no
  // program links, must leave at least one entry.
  EXPECT_FALSE(written.isEmpty());
  // DesktopFileComplaints returns an empty string for a valid entry; the file path is streamed so
  // a failure names it.
  for (const QString& file : written) EXPECT_EQ(DesktopFileComplaints(file), QString()) << qPrintable(file);
}

// The name lambda turns each row's name into its test name. The mode-1 rows set SELECTPROJECT,
// which adds /OPENCONFIG only in mode 1; the tablet link's name ends in -EN while its Exec passes
// language=de_DE.
INSTANTIATE_TEST_SUITE_P(
    inst_VqAfterCopy, AfterCopyLinks,
    ::testing::Values(
        LinkRow{"CdForTheUser", kExportCd, "0", "0", "0", "0", "home/.local/share/applications/Korvane/Teilekatalog.desktop",
                "%I/Orl.exe", "", ""},
        LinkRow{"CdForAllUsers", kExportCd, "0", "1", "0", "0", "system/usr/share/applications/Korvane/Teilekatalog.desktop",
                "%I/Orl.exe", "", ""},
        LinkRow{"ModeOneOpensTheProjectChoice", kExportCd, "1", "0", "1", "0",
                "home/.local/share/applications/Korvane/Teilekatalog.desktop", "%I/Orl.exe /OPENCONFIG", "", ""},
        LinkRow{"ProjectChoiceOnlyInModeOne", kExportCd, "0", "0", "1", "0",
                "home/.local/share/applications/Korvane/Teilekatalog.desktop", "%I/Orl.exe", "", ""},
        LinkRow{"TabletOnly", kExportTablet, "0", "0", "0", "0", "", "",
                "home/.local/share/applications/Korvane/Tablet Katalog-EN.desktop", "%I/QXTablet.exe -args language=de_DE"},
        LinkRow{"CdAndTablet", kExportCdAndTablet, "0", "0", "0", "0",
                "home/.local/share/applications/Korvane/Teilekatalog.desktop", "%I/Orl.exe",
                "home/.local/share/applications/Korvane/Tablet Katalog-EN.desktop", "%I/QXTablet.exe -args language=de_DE"},
        LinkRow{"CopyModeOneMakesNoProgramLinks", kExportCd, "1", "0", "0", "1", "", "", "", ""}),
    [](const ::testing::TestParamInfo<LinkRow>& row) { return std::string(row.param.name); });

// Even with ALLUSERS on, the desktop entry lands in the user's own Desktop folder, and no warning
// is logged.
TEST_F(AfterCopyStep, TheDesktopGetsTheCatalogueEntryAlsoForAllUsers) {
  param("ALLUSERS", QString(), kOne);
  param("MAKEDESKTOPLINK", QString(), kOne);
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  const QString desktop = home() + QStringLiteral("/Desktop/Teilekatalog.desktop");
  EXPECT_EQ(logValue("\\Deinstall\\DesktopLink"), desktop);
  EXPECT_EQ(execOf(desktop), instDir + QStringLiteral("/Orl.exe"));
  EXPECT_TRUE(testsupport::UninstallLogList(instDir, QStringLiteral("Warning")).isEmpty());
}

// The step must not create the missing desktop folder; it logs exactly one warning with the folder
// as its place and still carries out its other work.
TEST_F(AfterCopyStep, WithoutADesktopFolderNoDesktopEntryIsMadeAndOneWarningSaysSo) {
  const QString desktop = home() + QStringLiteral("/Desktop");
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  param("MAKEDESKTOPLINK", QString(), kOne);
  param("MAKEHANDBUCHLINK", QString(), kOne);
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  EXPECT_FALSE(QFileInfo::exists(desktop));
  EXPECT_EQ(logValue("\\Deinstall\\DesktopLink"), QStringLiteral("<none>"));
  // Uninstall.log keeps warnings in two lists: Warning holds the places and Warningtext holds the
  // messages, each message prefixed "!!" as written here.
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Warning")), QStringList{desktop});
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Warningtext")),
            QStringList{QStringLiteral("!!Kein Desktop-Ordner vorhanden, die Verknüpfung auf dem Desktop wurde nicht angelegt:")});
  // The rest of the step is done, and the log's values stay beside the warning.
  EXPECT_EQ(logValue("\\Deinstall\\AppLink"), home() + QStringLiteral("/.local/share/applications/Korvane/Teilekatalog.desktop"));
}

// A run of root whose home belongs to the user who started it (65534 here): what that user put in
// the desktop and menu folders leads nowhere outside their home.
class AfterCopyInTheirHome : public AfterCopyStep {
 protected:
  // Requires root. It gives the home and everything in it to user 65534, and puts a folder with
  // mode 0700 and a file with mode 0600, both root's, outside the home as things the step must
  // never touch.
  void SetUp() override {
    AfterCopyStep::SetUp();
    // A fatal failure in SetUp stops the test before its body runs.
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    // Everything in a home is its user's.
    chownTo(home(), kNobody);
    // Without FollowSymlinks the iterator does not descend through links; Hidden and System let it
    // reach dot folders and special files as well.
    QDirIterator entries(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) chownTo(entries.next(), kNobody);
    // makeDir and writeFile work relative to the test root, so secret lies beside the home, not
    // inside it.
    secret = makeDir(QStringLiteral("secret"));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
    shadow = writeFile(QStringLiteral("secret/shadow"), "root only");
    ASSERT_EQ(::chmod(QFile::encodeName(shadow).constData(), 0600), 0);
    param("MAKEDESKTOPLINK", QString(), kOne);
  }

 public:
  using AfterCopyStep::home;
  // lchown changes the owner of a link itself and leaves its target alone; that keeps root's
  // targets root's.
  static void chownTo(const QString& path, uid_t user) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  }
  // Their folders below the home, made as they would make them.
  QString makeTheirs(const QString& relative) {
    QString at = home();
    for (const QString& part : relative.split(u'/')) {
      at += u'/' + part;
      QDir().mkdir(at);
      chownTo(at, kNobody);
    }
    return at;
  }
  // The link is created at the place below the home and may point at a target that does not exist
  // yet.
  void linkOfTheirs(const QString& target, const QString& relative) {
    const QString link = home() + u'/' + relative;
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0) << link.toStdString();
    chownTo(link, kNobody);
  }
  // lstat reports a link's own owner; a missing path gives uid_t(-1), which never equals kNobody.
  static uid_t ownerOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  }

  static constexpr uid_t kNobody = 65534;
  QString secret;  // root's alone
  QString shadow;  // a file of root's alone in it
};

// plant prepares the home before the run; refused lists the places, relative to the home, that
// must each open a warning; desktopEntryMade says whether DesktopLink must be logged.
struct PlantedLinksRow {
  const char* name;
  std::function<void(AfterCopyInTheirHome&)> plant;
  // Below the home: the places each warning names.
  std::vector<const char*> refused;
  bool desktopEntryMade;
};
// gtest prints a failing test's parameter through PrintTo; printing only the name keeps the
// std::function member out of the output.
void PrintTo(const PlantedLinksRow& row, std::ostream* out) { *out << row.name; }

class AfterCopyPlantedLinks : public AfterCopyInTheirHome, public ::testing::WithParamInterface<PlantedLinksRow> {};

TEST_P(AfterCopyPlantedLinks, ChangeNothingOutsideAndAWarningNamesEach) {
  // plant runs on this fixture, so its ASSERTs and helpers work on this test's home.
  GetParam().plant(*this);
  // Snapshot of root's folder; after the run it must match exactly, with nothing created, removed
  // or changed inside it.
  const QStringList before = testsupport::TreeState({secret});
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();

  EXPECT_EQ(testsupport::TreeState({secret}), before);
  EXPECT_EQ(contentOf(shadow), QByteArray("root only"));
  struct stat status {};
  // stat follows links, so this reads the mode of the real shadow file; masking with 07777 drops
  // the file-type bits, leaving 0600 to compare.
  ASSERT_EQ(::stat(QFile::encodeName(shadow).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const QStringList warnings = testsupport::UninstallLogList(instDir, QStringLiteral("Warning"));
  // The count must match exactly, so any extra refusal fails the test, not just a missing one.
  ASSERT_EQ(warnings.size(), qsizetype(GetParam().refused.size())) << warnings.join(u'|').toStdString();
  for (std::size_t i = 0; i < GetParam().refused.size(); ++i) {
    const QString place = home() + u'/' + QLatin1String(GetParam().refused[i]);
    // Each expected place must be followed by a space, so "Desktop" is not matched by a warning
    // about "Desktop/Teilekatalog.desktop".
    EXPECT_TRUE(std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString& warning) { return warning.startsWith(place + u' '); }))
        << place.toStdString() << " not in " << warnings.join(u'|').toStdString();
  }
  // Every warning in these cases carries the same message, so the text list is that message
  // repeated once per warning.
  EXPECT_EQ(testsupport::UninstallLogList(instDir, QStringLiteral("Warningtext")),
            QStringList(warnings.size(), QStringLiteral("!!Ein Link oder eine Sonderdatei steht im Weg, die Verknüpfung wurde nicht angelegt:")));
  const QString desktopEntry = home() + QStringLiteral("/Desktop/Teilekatalog.desktop");
  EXPECT_EQ(logValue("\\Deinstall\\DesktopLink"), GetParam().desktopEntryMade ? desktopEntry : QStringLiteral("<none>"));
  // The rest of the step is done.
  EXPECT_EQ(logValue("\\Deinstall\\RegKey"), QStringLiteral("VQ_4A5B_Quorvex (DE)"));
}

INSTANTIATE_TEST_SUITE_P(
    inst_VqAfterCopy, AfterCopyPlantedLinks,
    ::testing::Values(
        PlantedLinksRow{"TheEntriesLinksAndAPipe",
                        [](AfterCopyInTheirHome& env) {
                          // The desktop entry's place is a link to root's file; writing through it
                          // would overwrite shadow.
                          env.linkOfTheirs(env.shadow, QStringLiteral("Desktop/Teilekatalog.desktop"));
                          env.makeTheirs(QStringLiteral(".local/share/applications/Korvane"));
                          // A dangling link pointing into root's folder; following it would create
                          // made.desktop there, which TreeState would catch.
                          env.linkOfTheirs(env.secret + QStringLiteral("/made.desktop"),
                                         QStringLiteral(".local/share/applications/Korvane/Teilekatalog.desktop"));
                          // A named pipe takes the uninstall entry's place, so all three entries
                          // of this row are refused.
                          ASSERT_EQ(::mkfifo(QFile::encodeName(env.home() + QStringLiteral("/.local/share/applications/Korvane/Deinstallation.desktop")).constData(), 0666), 0);
                        },
                        {"Desktop/Teilekatalog.desktop", ".local/share/applications/Korvane/Teilekatalog.desktop",
                         ".local/share/applications/Korvane/Deinstallation.desktop"},
                        false},
        PlantedLinksRow{"TheFoldersLinksToRootFolders",
                        [](AfterCopyInTheirHome& env) {
                          ASSERT_TRUE(QDir(env.home() + QStringLiteral("/Desktop")).removeRecursively());
                          // The Desktop folder itself is replaced by a link to root's folder, so
                          // entries written through it would land in secret.
                          env.linkOfTheirs(env.secret, QStringLiteral("Desktop"));
                          env.makeTheirs(QStringLiteral(".local/share/applications"));
                          env.linkOfTheirs(env.secret, QStringLiteral(".local/share/applications/Korvane"));
                        },
                        {"Desktop", ".local/share/applications/Korvane"},
                        false},
        PlantedLinksRow{"TheMenuFolderALink",
                        [](AfterCopyInTheirHome& env) {
                          // Only .local/share is a link here, so one warning covers the whole menu
                          // tree; Desktop stays a real folder, which is why this row expects the
                          // desktop entry.
                          ASSERT_TRUE(QDir(env.home() + QStringLiteral("/.local/share")).removeRecursively());
                          env.makeTheirs(QStringLiteral(".local"));
                          env.linkOfTheirs(env.secret, QStringLiteral(".local/share"));
                        },
                        {".local/share"},
                        true}),
    [](const ::testing::TestParamInfo<PlantedLinksRow>& row) { return std::string(row.param.name); });

// Once nothing is in the way, the two menu entries and the desktop entry are valid and owned by
// the home's user, as is every folder on the way to the menu folder.
TEST_F(AfterCopyInTheirHome, WithNothingPlantedTheEntriesAreWrittenAndTheirs) {
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  const QString menu = home() + QStringLiteral("/.local/share/applications/Korvane");
  const QStringList entries{menu + QStringLiteral("/Teilekatalog.desktop"), menu + QStringLiteral("/Deinstallation.desktop"),
                            home() + QStringLiteral("/Desktop/Teilekatalog.desktop")};
  for (const QString& entry : entries) {
    EXPECT_EQ(DesktopFileComplaints(entry), QString()) << entry.toStdString();
    EXPECT_EQ(ownerOf(entry), kNobody) << entry.toStdString();
  }
  for (const char* made : {".local", ".local/share", ".local/share/applications", ".local/share/applications/Korvane"}) {
    EXPECT_EQ(ownerOf(home() + u'/' + QLatin1String(made)), kNobody) << made;
  }
  // entries.last() is the desktop entry.
  EXPECT_EQ(logValue("\\Deinstall\\DesktopLink"), entries.last());
  EXPECT_TRUE(testsupport::UninstallLogList(instDir, QStringLiteral("Warning")).isEmpty());
}

// When root runs for a home that belongs to someone else, PrepareRunFromMedium leaves the home
// exactly as it was; compare the test below, where the per-user file is created.
TEST_F(AfterCopyInTheirHome, ThePerUserFileIsLeftToTheirOwnFirstStart) {
  writeFile(QStringLiteral("medium/Orl.vqk"), kProjectFile);
  const QStringList before = testsupport::TreeState({home()});
  TAfterCopyStep step(config, kExportCd, instDir);
  step.PrepareRunFromMedium();
  EXPECT_EQ(testsupport::TreeState({home()}), before);
}

// EXPORTTYPEALIAS and the version parameters are set on top of the fixture's parameters; only the
// alias is checked in the log below.
TEST_F(AfterCopyStep, TheUninstallEntryAndTheLogsLinkValuesAreWritten) {
  param("EXPORTTYPEALIAS", QStringLiteral("CD"), kZero);
  param("APPFULLVERSION", QStringLiteral("6.1.2.0"));
  param("APPFULLVERSIONHEX", QStringLiteral("06010200"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  const QString key = QStringLiteral("VQ_4A5B_Quorvex (DE)");
  EXPECT_EQ(logValue("\\Deinstall\\RegKey"), key);
  EXPECT_EQ(logValue("\\Deinstall\\TabletRegKey"), QStringLiteral("<none>"));
  EXPECT_EQ(logValue("\\Deinstall\\ExportModeAlias"), QStringLiteral("CD"));
  EXPECT_EQ(logValue("\\Deinstall\\AppGroup"), QStringLiteral("Korvane"));
  const QString uninstallLink = home() + QStringLiteral("/.local/share/applications/Korvane/Deinstallation.desktop");
  EXPECT_EQ(logValue("\\Deinstall\\UninstallLink"), uninstallLink);
  EXPECT_EQ(execOf(uninstallLink), instDir + QStringLiteral("/VqUninstall.exe"));
  // The entry path is kUninstallRootKey, a UTF-16 string, followed by a backslash and the key
  // logged as RegKey.
  const QString entry = QString::fromUtf16(kUninstallRootKey) + QLatin1Char('\\') + key;
  // DisplayName is INSTNAMECP plus "(DE)", and Comments, checked below, is INSTNAMECP followed by
  // CDID.
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, entry, QStringLiteral("DisplayName"), QString()), QStringLiteral("Korvane Teile (DE)"));
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, entry, QStringLiteral("UnInstallString"), QString()),
            instDir + QStringLiteral("/VqUninstall.exe"));
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, entry, QStringLiteral("Comments"), QString()), QStringLiteral("Korvane Teile CD-7"));
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, entry, QStringLiteral("DisplayIcon"), QString()), instDir + QStringLiteral("/Orl.exe"));
  // The machine's store lies below the test's system root.
  EXPECT_TRUE(QFileInfo(systemRoot() + QStringLiteral("/var/lib/korvane/registry")).isDir());
}

// Without the uninstaller program there is no uninstall entry and no UninstallLink value, but
// RegKey is still logged.
TEST_F(AfterCopyStep, AMediumWithoutAnUninstallerGetsNoMenuEntryForIt) {
  ASSERT_TRUE(QFile::remove(instDir + QStringLiteral("/VqUninstall.exe")));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.local/share/applications/Korvane/Deinstallation.desktop")));
  EXPECT_EQ(logValue("\\Deinstall\\UninstallLink"), QStringLiteral("<none>"));
  // The record of the installation is written all the same.
  EXPECT_EQ(logValue("\\Deinstall\\RegKey"), QStringLiteral("VQ_4A5B_Quorvex (DE)"));
}

// The black-list entries are separated by | and written relative to the folder with backslashes. A
// listed file is moved into BACKUPPATH, a listed folder goes, an entry leading outside with .. is
// not acted on, and "\" alone leaves the folder itself in place.
TEST_F(AfterCopyStep, RunsOnceAndCleansTheInstallationFolderByItsBlackList) {
  writeFile(QStringLiteral("opt/Katalog/alt.txt"), "old");
  writeFile(QStringLiteral("opt/Katalog/TEMP/x.bin"), "x");
  writeFile(QStringLiteral("opt/outside.txt"), "not ours");
  param("BLACKLIST", QStringLiteral("\\alt.txt|\\TEMP|\\..\\outside.txt|\\"));
  param("BACKUPPATH", root() + QStringLiteral("/backup"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  EXPECT_FALSE(QFileInfo::exists(instDir + QStringLiteral("/alt.txt")));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/backup/alt.txt")), QByteArray("old"));
  EXPECT_FALSE(QFileInfo::exists(instDir + QStringLiteral("/TEMP")));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/opt/outside.txt")), QByteArray("not ours"));
  EXPECT_TRUE(QFileInfo(instDir).isDir());

  // A second run (Back, then Next again) changes nothing.
  const QByteArray project = contentOf(instDir + QStringLiteral("/Orl.vqk"));
  // After a menu entry is deleted, a second run on the same object neither rewrites it nor changes
  // the project file again.
  QFile::remove(home() + QStringLiteral("/.local/share/applications/Korvane/Teilekatalog.desktop"));
  step.RunAfterCopy();
  EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.local/share/applications/Korvane/Teilekatalog.desktop")));
  EXPECT_EQ(contentOf(instDir + QStringLiteral("/Orl.vqk")), project);
}

// For a tablet export the viewer's settings file gets the locale de_DE and part and document
// language DE, from the installer language rather than the viewer language EN.
TEST_F(AfterCopyStep, TheTabletViewerGetsItsLanguageSettings) {
  TAfterCopyStep step(config, kExportTablet, instDir);
  step.RunAfterCopy();
  TOrlConfigXML viewer;
  viewer.SetUntyped(true);
  viewer.OpenFile(instDir + QStringLiteral("/orl_viewer.config"));
  const QString prefix = QStringLiteral("\\iqxsettings\\userInterfaceLocalization\\");
  EXPECT_EQ(viewer.ReadString(prefix + QStringLiteral("localeDefault"), QString()), QStringLiteral("de_DE"));
  EXPECT_EQ(viewer.ReadString(prefix + QStringLiteral("partLangDefault"), QString()), QStringLiteral("DE"));
  EXPECT_EQ(viewer.ReadString(prefix + QStringLiteral("docuLangDefault"), QString()), QStringLiteral("DE"));
}

// mode and copyMode are flag texts for SELECTMODE and COPYMODE. dataOnMedium puts DATA and DOKU
// under the medium, localInData makes LOCAL the data folder, and cdSet sets the CDSATZ flag.
struct ProjectRow {
  const char* name;
  const char* mode;
  const char* copyMode;
  bool dataOnMedium;
  // A network installation keeps the user tables with the catalogue, on the server.
  bool localInData = false;
  bool cdSet = false;
};

class AfterCopyProjectSettings : public AfterCopyStep, public ::testing::WithParamInterface<ProjectRow> {};

TEST_P(AfterCopyProjectSettings, WritesPathsAndLanguagesAndKeepsEverythingElseByteForByte) {
  param("SELECTMODE", QStringLiteral("X"), QLatin1String(GetParam().mode));
  param("COPYMODE", QString(), QLatin1String(GetParam().copyMode));
  param("SELECTPROJECT", QString(), kOne);
  param("CDSATZ", QString(), GetParam().cdSet ? kOne : QStringLiteral("0"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.WriteProjectSettings();
  // medium is the fixture's folder for the medium.
  const QString dataRoot = GetParam().dataOnMedium ? medium : instDir;
  EXPECT_EQ(step.DataFolder, dataRoot + QStringLiteral("/DATA"));
  EXPECT_EQ(step.DokuFolder, dataRoot + QStringLiteral("/DOKU"));
  EXPECT_EQ(step.LocalFolder, GetParam().localInData ? step.DataFolder : instDir + QStringLiteral("/LOCAL"));
  // The installer keeps speaking its own language.
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));

  // Paths below the project's folder are stored relative to it.
  const QByteArray dataText = GetParam().dataOnMedium ? (medium + QStringLiteral("/")).toUtf8() : QByteArray();
  // Only the values below may change; everything else, including CRLF line ends, the &amp; escape
  // and the double space in the title, must come back unchanged. For the "Full" row,
  // "sC:\Alt\DATA" becomes "sDATA", relative to the project's folder, while "FromTheMedium" stores
  // the medium's absolute path followed by "/DATA".
  QByteArray expected = kProjectFile;
  expected.replace("<Local>sC:\\Alt\\LOCAL<", GetParam().localInData ? "<Local>sDATA<" : "<Local>sLOCAL<");
  expected.replace("<Data>sC:\\Alt\\DATA<", "<Data>s" + dataText + "DATA<");
  expected.replace("<PDFPath>sC:\\Alt\\DOKU<", "<PDFPath>s" + dataText + "DOKU<");
  // CD-Start becomes False in every row.
  expected.replace("<CD-Start>bTrue<", "<CD-Start>bFalse<");
  for (const char* key : {"ViewerSprache", "DataBaseSprache", "DokuSprache"})
    expected.replace("<" + QByteArray(key) + ">sDE<", "<" + QByteArray(key) + ">sEN<");
  // A CD set opens its project itself.
  if (!GetParam().cdSet) expected.replace("<SELECTPROJECT>bFalse<", "<SELECTPROJECT>bTrue<");
  const QByteArray written = contentOf(instDir + QStringLiteral("/Orl.vqk"));
  EXPECT_EQ(written, expected) << written.toStdString();
}

// Mode 2 keeps LOCAL in the data folder. Mode 1 keeps the data on the medium unless COPYMODE 1
// copies it, in which case paths are as for a full installation.
INSTANTIATE_TEST_SUITE_P(inst_VqAfterCopy, AfterCopyProjectSettings,
                         ::testing::Values(ProjectRow{"Full", "0", "0", false}, ProjectRow{"Network", "2", "0", false, true},
                                           ProjectRow{"ANetworkCdSetKeepsItsUserTablesOnTheServer", "2", "0", false, true, true},
                                           ProjectRow{"FromTheMedium", "1", "0", true}, ProjectRow{"ModeOneCopied", "1", "1", false}),
                         [](const ::testing::TestParamInfo<ProjectRow>& row) { return std::string(row.param.name); });

// The per-user file is created from the medium's project file with the chosen languages; a second
// call with another viewer language must leave it byte for byte as it was.
TEST_F(AfterCopyStep, ThePerUserFileIsMadeWithTheChosenLanguagesOnlyWhenMissing) {
  writeFile(QStringLiteral("medium/Orl.vqk"), kProjectFile);
  param("INSTVIEWERSPRACHE", QStringLiteral("EN"));
  param("INSTSPRACHE", QStringLiteral("DE"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.PrepareRunFromMedium();
  // A lambda called on the spot keeps userFile const; the recursive search returns the first
  // UlxUser.cfg anywhere below the home, or an empty string when there is none.
  const QString userFile = [&] {
    QDirIterator it(home(), {QStringLiteral("UlxUser.cfg")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  }();
  ASSERT_FALSE(userFile.isEmpty());
  TOrlConfigXML user;
  user.OpenFile(userFile);
  EXPECT_EQ(user.ReadString(QStringLiteral("USER\\ViewerSprache"), QString()), QStringLiteral("EN"));
  // German is among the database languages, but not among the document languages, which take
  // the configured database language.
  EXPECT_EQ(user.ReadString(QStringLiteral("USER\\DataBaseSprache"), QString()), QStringLiteral("DE"));
  EXPECT_EQ(user.ReadString(QStringLiteral("USER\\DokuSprache"), QString()), config.GetDatabaseLanguage());

  const QByteArray before = contentOf(userFile);
  param("INSTVIEWERSPRACHE", QStringLiteral("DE"));
  step.PrepareRunFromMedium();
  EXPECT_EQ(contentOf(userFile), before);
}

}  // namespace

namespace {

// Reopens the configuration with the Draftdesk attribute and English, and adds a program under bin
// and a project file in the Quorvex subfolder.
class DraftdeskAfterCopy : public AfterCopyStep {
 protected:
  void SetUp() override {
    AfterCopyStep::SetUp();
    openConfig("<INSTALL Draftdesk=\"1\"><INSTSPRACHE>sEN</INSTSPRACHE></INSTALL>");
    param("INSTSPRACHE", QStringLiteral("EN"));
    param("PRODUCTID", QStringLiteral("VD"));
    param("SYNCSPRACHEN", QString(), kOne);
    writeFile(QStringLiteral("opt/Katalog/bin/Draftdesk.exe"), "program");
    writeFile(QStringLiteral("opt/Katalog/Quorvex/Orl.vqk"), kProjectFile);
  }
};

// The program named by APPEXENAME is found in bin, below the installation folder. The language
// goes to the product's registry key and to the subfolder's project file, while the top-level
// Orl.vqk stays byte for byte as it was.
TEST_F(DraftdeskAfterCopy, FindsItsProgramsBelowTheFolderAndSyncsTheLanguageInsteadOfTheProjectSettings) {
  param("APPEXENAME", QStringLiteral("\\Draftdesk.exe"));
  const QByteArray installedProject = contentOf(instDir + QStringLiteral("/Orl.vqk"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  EXPECT_TRUE(step.IsDraftdesk());
  EXPECT_EQ(GetStartApp(), instDir + QStringLiteral("/bin/Draftdesk.exe"));
  EXPECT_EQ(ReadLanguageSetting(GetProductRegistryKey()), QStringLiteral("EN"));
  EXPECT_TRUE(contentOf(instDir + QStringLiteral("/Quorvex/Orl.vqk")).contains("<DataBaseSprache>sEN</DataBaseSprache>"));
  EXPECT_EQ(contentOf(instDir + QStringLiteral("/Orl.vqk")), installedProject);
}

// An existing FR setting is not overwritten, and the subfolder's project file keeps the DE it came
// with.
TEST_F(DraftdeskAfterCopy, ALanguageTheUserChoseBeforeStays) {
  WriteLanguageSetting(GetProductRegistryKey(), QStringLiteral("FR"));
  TAfterCopyStep step(config, kExportCd, instDir);
  step.RunAfterCopy();
  EXPECT_EQ(ReadLanguageSetting(GetProductRegistryKey()), QStringLiteral("FR"));
  EXPECT_TRUE(contentOf(instDir + QStringLiteral("/Quorvex/Orl.vqk")).contains("<DataBaseSprache>sDE</DataBaseSprache>"));
}

}  // namespace
