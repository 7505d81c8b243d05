// The hand-over of a service's folders to its user, where the user may have planted links.

#include "platform/ServiceUser.h"

#include "platform/FileLayer.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

class ServiceFolderHandOver : public testsupport::TempEnvironmentTest {
 protected:
  uid_t ownerOf(const QString& relative) const {
    struct stat st {};
    return ::lstat(QFile::encodeName(root() + u'/' + relative).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  }
};

// A link at the folder's name or at a folder above it, as the service's user could have made one
// where it may write, is never followed: what it points to keeps its owner and the hand-over
// says why it refused. A link root made in root's own folder is a system's own and is followed.
TEST_F(ServiceFolderHandOver, ALinkAtTheFolderOrAboveItIsRefusedUnlessRootMadeItInRootsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives folders away";
  writeFile(QStringLiteral("root-only/secret"), "secret");
  writeFile(QStringLiteral("root-only/tree/file"), "file");
  makeDir(QStringLiteral("inst/VQJava/h2"));
  makeDir(QStringLiteral("theirs"));
  const platform::SystemUserIds service{65534, 65534};
  ASSERT_EQ(::chown(QFile::encodeName(root() + QStringLiteral("/theirs")).constData(), 65534, 65534), 0);
  struct Row {
    const char* name;
    const char* link;      // where the link lies
    const char* handedOver;  // the folder given, through the link
    bool linkOfRoots;      // root owns the link and the folder it lies in
  };
  const Row rows[] = {
      {"a link at the log folder's name", "inst/VQJava/h2/logs", "inst/VQJava/h2/logs", false},
      {"a link at a folder above it", "theirs/h2", "theirs/h2/tree", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray link = QFile::encodeName(root() + u'/' + QLatin1String(row.link));
    ASSERT_EQ(::symlink(QFile::encodeName(root() + QStringLiteral("/root-only")).constData(), link.constData()), 0);
    // The link is the other user's, made in its folder or handed to it with the folder below.
    ASSERT_EQ(::lchown(link.constData(), 65534, 65534), 0);
    const platform::Error given = platform::giveFolderTo(root() + u'/' + QLatin1String(row.handedOver), service);
    EXPECT_FALSE(given.ok());
    EXPECT_TRUE(given.description().contains(QLatin1String("link"))) << given.description().toStdString();
    for (const char* kept : {"root-only", "root-only/secret", "root-only/tree", "root-only/tree/file"})
      EXPECT_EQ(ownerOf(QLatin1String(kept)), 0u) << kept;
    ASSERT_EQ(::unlink(link.constData()), 0);
  }
  // Root's own link in root's own folder leads where root meant.
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/root-only"), root() + QStringLiteral("/inst/VQJava/h2/logs")));
  EXPECT_TRUE(platform::giveFolderTo(root() + QStringLiteral("/inst/VQJava/h2/logs"), service).ok());
  EXPECT_EQ(ownerOf(QStringLiteral("root-only/tree/file")), 65534u);
}

// The folder's entries are read through its handle: a link lies in the list as a name, and
// nothing of what it points to.
TEST_F(ServiceFolderHandOver, AFoldersEntriesAreItsOwnNamesAlone) {
  writeFile(QStringLiteral("folder/file"), "file");
  makeDir(QStringLiteral("folder/sub"));
  writeFile(QStringLiteral("elsewhere/far"), "far");
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), root() + QStringLiteral("/folder/link")));
  const platform::OpenFolder folder = platform::OpenFolder::open(root() + QStringLiteral("/folder"));
  QList<QByteArray> names = folder.entryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, QList<QByteArray>({"file", "link", "sub"}));
  // Twice from one handle: each listing starts at the first entry.
  EXPECT_EQ(folder.entryNames().size(), 3);
}

}  // namespace
