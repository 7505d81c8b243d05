/*
 * Checks how platform::specialFolderPath maps shell folder numbers onto a home and a system root
 * placed in the test's temporary folder, including overrides from user-dirs.dirs. A fixture plays
 * root running with another user's home, as sudo -E hands over a session. It checks three things.
 * Folders that user names are used only inside their home or where they own them. A pipe at
 * user-dirs.dirs does not block. keepUserFoldersAndUseRootsHome points the process's own HOME and
 * XDG variables at root while the special folders stay in the user's home. Cases that change the
 * process environment run in forked children.
 */
#include "platform/SpecialFolders.h"

#include "platform/SystemInfo.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SpecialFoldersTest : public testsupport::TempEnvironmentTest {};

struct FolderRow {
  int csidl;
  // An empty place expects a null QString.
  const char* place;  // below the test's root; "" for a folder the shell cannot find
};

TEST_F(SpecialFoldersTest, MapsTheShellFoldersOntoAReRootedHome) {
  // With the variable unset, only the folder layout decides the desktop rows.
  unsetEnv("XDG_DESKTOP_DIR");
  const FolderRow rows[] = {
      {0, "home/Desktop"},
      {16, "home/Desktop"},
      {2, "home/.local/share/applications"},
      {11, "home/.local/share/applications"},
      {5, "home/Documents"},
      {7, "home/.config/autostart"},
      {20, "home/.local/share/fonts"},
      {21, "home/Templates"},
      {22, "system/usr/share/applications"},
      {23, "system/usr/share/applications"},
      {24, "system/etc/xdg/autostart"},
      {26, "home/.config"},
      {28, "home/.local/share"},
      {32, "home/.cache"},
      {35, "system/var/lib"},
      {40, "home"},
      {1, ""},   // internet
      {3, ""},   // control panel
      {10, ""},  // recycle bin
      {25, ""},  // all users' desktop
      {8, ""},   // recent documents
      {99, ""},
  };
  for (const FolderRow& row : rows) {
    // Example: {5, "home/Documents"} expects root() + "/home/Documents"; {99, ""} expects an empty
    // string.
    const QString expected = *row.place ? root() + QLatin1Char('/') + QLatin1String(row.place) : QString();
    EXPECT_EQ(platform::specialFolderPath(row.csidl), expected) << "CSIDL " << row.csidl;
  }
  // The program files folder sits below the system root, at system/opt.
  EXPECT_EQ(platform::programFilesFolder(), root() + QStringLiteral("/system/opt"));
}

TEST_F(SpecialFoldersTest, UserDirectoriesFollowUserDirsAndTheDocumentsFallBackToHome) {
  unsetEnv("XDG_DOCUMENTS_DIR");
  unsetEnv("XDG_DESKTOP_DIR");
  // The file names folders through $HOME, which must be expanded against the re-rooted home.
  writeFile(QStringLiteral("home/.config/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(platform::specialFolderPath(0), home() + QStringLiteral("/Schreibtisch"));
  // The documents folder must exist: the fail log is written there.
  EXPECT_EQ(platform::specialFolderPath(5), home());
  // Once Dokumente exists, the documents row follows the file instead of falling back to home.
  makeDir(QStringLiteral("home/Dokumente"));
  EXPECT_EQ(platform::specialFolderPath(5), home() + QStringLiteral("/Dokumente"));
}

// A run of root with the home and XDG folders of another user (65534), as `sudo -E` hands a
// desktop session's environment over.
class SpecialFoldersInAnotherUsersHome : public SpecialFoldersTest {
 protected:
  static constexpr uid_t kTheirs = 65534;
  void SetUp() override {
    SpecialFoldersTest::SetUp();
    // A failed assertion in SetUp stops each test of this fixture before its body runs.
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    rootOnly = makeDir(QStringLiteral("root-only"));
    // rootOnly stays root's with mode 0700, so the other user could not use it.
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
    theirsOutside = makeDir(QStringLiteral("theirs-outside"));
    giveToThem(theirsOutside);
    giveToThem(home());
  }
  // Gives the folder and what lies below it to the other user, links themselves included.
  static void giveToThem(const QString& folder) {
    QStringList paths{folder};
    // The folder itself is listed first, so the top is handed over along with everything below it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    // lchown changes the link, not its target, so nothing outside the folder is handed over
    // through a link.
    for (const QString& path : paths) ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kTheirs, kTheirs), 0) << path.toStdString();
  }
  QString rootOnly;
  QString theirsOutside;
};

TEST_F(SpecialFoldersInAnotherUsersHome, FoldersTheyNameAreUsedOnlyInTheirHomeOrWhereTheyOwnThem) {
  makeDir(QStringLiteral("home/Dokumente"));
  const struct {
    const char* what;
    const char* variable;  // the user directory's name
    int csidl;
    QString named;  // as user-dirs.dirs writes it
    QString expected;
  } rows[] = {
      {"a root-only folder as the desktop", "DESKTOP", 0, rootOnly, home() + QStringLiteral("/Desktop")},
      {"a root-only folder as the documents", "DOCUMENTS", 5, rootOnly, home() + QStringLiteral("/Documents")},
      {"a way out of the home", "DESKTOP", 16, QStringLiteral("$HOME/../root-only"), home() + QStringLiteral("/Desktop")},
      {"a folder of theirs outside the home", "DESKTOP", 0, theirsOutside, theirsOutside},
      {"a folder in their home", "DOCUMENTS", 5, QStringLiteral("$HOME/Dokumente"), home() + QStringLiteral("/Dokumente")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const QByteArray key = QByteArray("XDG_") + row.variable + "_DIR";
    unsetEnv(key.constData());
    // The file is rewritten for each row with only that row's key, and handed to them like the
    // rest of their home.
    const QString file = writeFile(QStringLiteral("home/.config/user-dirs.dirs"), key + "=\"" + row.named.toUtf8() + "\"\n");
    giveToThem(file);
    EXPECT_EQ(platform::specialFolderPath(row.csidl), row.expected);
    // The variable of their session is their choice as much as the file.
    if (row.named.startsWith(QLatin1Char('/'))) {
      // Only absolute names are also tried as a session variable, and they must give the same
      // folder as the file.
      setEnv(key.constData(), row.named);
      EXPECT_EQ(platform::specialFolderPath(row.csidl), row.expected) << "from " << key.constData();
    }
  }
}

TEST_F(SpecialFoldersInAnotherUsersHome, APipeAtTheirUserDirsIsNotWaitedOn) {
  unsetEnv("XDG_DESKTOP_DIR");
  const QByteArray fifo = QFile::encodeName(home() + QStringLiteral("/.config/user-dirs.dirs"));
  // A reader opening a pipe with no writer would block, so a result here shows the path was not
  // waited on.
  ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
  ASSERT_EQ(::lchown(fifo.constData(), kTheirs, kTheirs), 0);
  EXPECT_EQ(platform::specialFolderPath(0), home() + QStringLiteral("/Desktop"));
}

// The process's variables change, so each case runs in a child of its own.
TEST_F(SpecialFoldersInAnotherUsersHome, TheProcessGetsRootsHomeWhileTheSpecialFoldersStayTheirs) {
  const QString theirRuntime = makeDir(QStringLiteral("run-theirs"));
  giveToThem(theirRuntime);
  setEnv("XDG_RUNTIME_DIR", theirRuntime);
  setEnv("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  const std::optional<platform::UserAccount> rootAccount = platform::userAccount(0);
  ASSERT_TRUE(rootAccount.has_value());
  // Lists each variable or <unset>, then five special folders, as one text so parent and child
  // compare whole.
  const auto report = [] {
    QStringList lines;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                             "WAYLAND_DISPLAY"})
      lines << QStringLiteral("%1=%2").arg(QLatin1String(name), qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QStringLiteral("<unset>"));
    for (const int csidl : {0, 2, 26, 32, 40}) lines << QStringLiteral("%1 -> %2").arg(csidl).arg(platform::specialFolderPath(csidl));
    return lines.join(u'\n').toUtf8();
  };
  // The function runs only in the child, so the parent's environment stays as set for the second
  // half.
  const QStringList inTheirHome = QString::fromUtf8(testsupport::runInForkedChild([&] {
    platform::keepUserFoldersAndUseRootsHome();
    return report();
  })).split(u'\n');
  // HOME becomes root's home, the XDG_*_HOME variables are dropped, and WAYLAND_DISPLAY becomes an
  // absolute path into their runtime folder.
  EXPECT_EQ(inTheirHome, QStringList({
                             QStringLiteral("HOME=") + rootAccount->home,
                             QStringLiteral("XDG_CONFIG_HOME=<unset>"),
                             QStringLiteral("XDG_DATA_HOME=<unset>"),
                             QStringLiteral("XDG_CACHE_HOME=<unset>"),
                             QStringLiteral("XDG_STATE_HOME=<unset>"),
                             // Root's runtime folder where the machine has one, else none.
                             QStringLiteral("XDG_RUNTIME_DIR=") + (QFileInfo(QStringLiteral("/run/user/0")).isDir() ? QStringLiteral("/run/user/0") : QStringLiteral("<unset>")),
                             // The session's display stays reachable.
                             QStringLiteral("WAYLAND_DISPLAY=") + theirRuntime + QStringLiteral("/wayland-0"),
                             QStringLiteral("0 -> ") + home() + QStringLiteral("/Desktop"),
                             QStringLiteral("2 -> ") + home() + QStringLiteral("/.local/share/applications"),
                             QStringLiteral("26 -> ") + home() + QStringLiteral("/.config"),
                             QStringLiteral("32 -> ") + home() + QStringLiteral("/.cache"),
                             QStringLiteral("40 -> ") + home(),
                         }));

  // A session of root's own keeps its variables.
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    // These folders are made by root and not handed over, so they count as root's own.
    const QString own = makeDir(QStringLiteral("own/") + QLatin1String(name));
    setEnv(name, own);
  }
  // The reference output is taken in the parent without calling the function; the child's output
  // must equal it.
  const QByteArray before = report();
  EXPECT_EQ(testsupport::runInForkedChild([&] {
              platform::keepUserFoldersAndUseRootsHome();
              return report();
            }),
            before);
}

}  // namespace
