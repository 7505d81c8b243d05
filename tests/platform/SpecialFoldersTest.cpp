#include "platform/SpecialFolders.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class SpecialFoldersTest : public testsupport::TempEnvironmentTest {};

struct FolderRow {
  int csidl;
  const char* place;  // below the test's root; "" for a folder the shell cannot find
};

TEST_F(SpecialFoldersTest, MapsTheShellFoldersOntoAReRootedHome) {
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
    const QString expected = *row.place ? root() + QLatin1Char('/') + QLatin1String(row.place) : QString();
    EXPECT_EQ(platform::specialFolderPath(row.csidl), expected) << "CSIDL " << row.csidl;
  }
  EXPECT_EQ(platform::programFilesFolder(), root() + QStringLiteral("/system/opt"));
}

TEST_F(SpecialFoldersTest, UserDirectoriesFollowUserDirsAndTheDocumentsFallBackToHome) {
  unsetEnv("XDG_DOCUMENTS_DIR");
  unsetEnv("XDG_DESKTOP_DIR");
  writeFile(QStringLiteral("home/.config/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(platform::specialFolderPath(0), home() + QStringLiteral("/Schreibtisch"));
  // The documents folder must exist: the fail log is written there.
  EXPECT_EQ(platform::specialFolderPath(5), home());
  makeDir(QStringLiteral("home/Dokumente"));
  EXPECT_EQ(platform::specialFolderPath(5), home() + QStringLiteral("/Dokumente"));
}

}  // namespace
