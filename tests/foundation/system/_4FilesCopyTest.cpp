/*
 * Tests TVQPathCopy, CopyFolderTree and JoinSplitFiles in a temporary root holding source and
 * target folders. A copy object is configured with setters before Execute: title prefix, progress
 * bar, exclusions, error and progress callbacks, only-newer and abort. The tests check the target
 * files, what a ProgressRecorder saw, the titles shown through ScriptedApplicationServices and the
 * errors reported. Further cases cover totals beyond 32 bits, names containing backslashes,
 * symbolic links in source and target, and joining numbered part files.
 */
#include "foundation/system/_4FilesCopy.h"

#include "platform/FileLayer.h"

#include "tests/foundation/system/ProgressRecorder.h"
#include "tests/support/CapturedWarnings.h"
#include "tests/support/ScriptedApplicationServices.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

class PathCopyTest : public testsupport::TempEnvironmentTest {
 protected:
  QString source() const { return root() + QStringLiteral("/source"); }
  QString target() const { return root() + QStringLiteral("/target"); }
  QString src(const char* relative) const { return source() + QLatin1Char('/') + QString::fromUtf8(relative); }
  QString dst(const char* relative) const { return target() + QLatin1Char('/') + QString::fromUtf8(relative); }
  // Each file is size bytes of 'x', which is where contents such as "xx" and the progress totals
  // below come from.
  void makeSource(std::initializer_list<std::pair<const char*, int>> files) {
    for (const auto& [name, size] : files) writeFile(QStringLiteral("source/") + QString::fromUtf8(name), QByteArray(size, 'x'));
  }
  // An ASSERT here ends only this helper, not the calling test.
  static void stamp(const QString& path, qint64 secondsSinceEpoch) {
    ASSERT_TRUE(platform::setLastWriteTime(path, QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)));
  }
  // Probes a fixed list of names in a fixed order, so the result does not depend on the order of a
  // directory listing.
  QStringList targetFiles() const {
    QStringList files;
    for (const char* name : {"a.txt", "b.txt", "skip/d.txt", "skipper.txt", "x/y.txt", "x/z.txt"})
      if (QFile::exists(target() + QLatin1Char('/') + QLatin1String(name))) files << QLatin1String(name);
    return files;
  }
};

TEST_F(PathCopyTest, CopiesTheTreeWithoutTheExclusions) {
  // The sizes sum to 120; the exclusions drop skip/d.txt (40) and x/y.txt (30), leaving 50, the
  // maximum the bar must get.
  makeSource({{"a.txt", 10}, {"b.txt", 20}, {"skip/d.txt", 40}, {"skipper.txt", 5}, {"x/y.txt", 30}, {"x/z.txt", 15}});
  stamp(src("x/z.txt"), 1500000000);
  testsupport::ScriptedApplicationServices application;
  testsupport::ProgressRecorder bar;
  TVQPathCopy copy;
  copy.SetTitlePrefix(QStringLiteral("Kopiere"));
  copy.SetProgressBar(&bar);
  // Exclusions are written the Windows way; "skip" is a folder and does not cover "skipper.txt".
  copy.Exclusions() << QStringLiteral("skip") << QStringLiteral("x\\y.txt");

  EXPECT_TRUE(copy.Execute(source() + QStringLiteral("/"), target()));
  EXPECT_EQ(targetFiles(), QStringList({"a.txt", "b.txt", "skipper.txt", "x/z.txt"}));
  EXPECT_EQ(QFileInfo(dst("x/z.txt")).lastModified().toSecsSinceEpoch(), 1500000000);
  EXPECT_EQ(bar.visibility, QList<bool>({true, false}));
  EXPECT_EQ(bar.maxima, QList<int>({50}));
  // After the two zeros, each position follows one file: a.txt 10, b.txt 30, skipper.txt 35,
  // x/z.txt 50; as shares of 50 these give the 20%, 60%, 70% and 100% titles below.
  EXPECT_EQ(bar.positions, QList<int>({0, 0, 10, 30, 35, 50}));
  EXPECT_EQ(bar.repaints, 4);
  EXPECT_EQ(application.shownTitles, QStringList({"Kopiere 20%", "Kopiere 60%", "Kopiere 70%", "Kopiere 100%"}));
  // Once the copy is done, the application title is "Installer" again rather than the last
  // progress title.
  EXPECT_EQ(application.title, QStringLiteral("Installer"));
}

TEST_F(PathCopyTest, AFileThatFailsMakesTheCopyFailAfterTheOthers) {
  makeSource({{"a.txt", 1}, {"b.txt", 2}, {"x/z.txt", 3}});
  // The read-only target b.txt makes that one file fail while a.txt and x/z.txt are still copied,
  // and Execute returns false.
  const QString refused = writeFile(QStringLiteral("target/b.txt"), "old");
  ASSERT_TRUE(platform::setReadOnly(refused, true));

  struct Report {
    QString message;
    int number;
    int value;
  };
  QList<Report> reports;
  TVQPathCopy copy;
  copy.SetOnError([&](TVQPathCopy&, const QString& message, int number, int value) {
    reports.append({message, number, value});
  });
  EXPECT_FALSE(copy.Execute(source(), target()));
  EXPECT_EQ(targetFiles(), QStringList({"a.txt", "b.txt", "x/z.txt"}));
  EXPECT_EQ(contentOf(refused), "old");
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].message, QStringLiteral("Datei %1 kann nicht erstellt werden").arg(dst("b.txt")));
  EXPECT_EQ(reports[0].number, 2);
  EXPECT_EQ(reports[0].value, 1);

  // Nobody listening does not make the failure a success.
  EXPECT_FALSE(CopyFolderTree(source(), target()));
  EXPECT_FALSE(CopyFolderTree(root() + QStringLiteral("/missing"), target()));
  EXPECT_FALSE(CopyFolderTree(QString(), target()));
}

TEST_F(PathCopyTest, OnlyNewerAndAbort) {
  // Only-newer keeps a.txt, whose target is one second newer; replaces b.txt, whose target is one
  // second older, with "xx"; and copies x/z.txt, which the target lacks.
  makeSource({{"a.txt", 1}, {"b.txt", 2}, {"x/z.txt", 3}});
  writeFile(QStringLiteral("target/a.txt"), "newer target");
  writeFile(QStringLiteral("target/b.txt"), "older target");
  stamp(src("a.txt"), 1500000000);
  stamp(dst("a.txt"), 1500000001);
  stamp(src("b.txt"), 1500000000);
  stamp(dst("b.txt"), 1499999999);
  TVQPathCopy copy;
  copy.SetOnlyNewer(true);
  EXPECT_TRUE(copy.Execute(source(), target()));
  EXPECT_EQ(contentOf(dst("a.txt")), "newer target");
  EXPECT_EQ(contentOf(dst("b.txt")), "xx");
  EXPECT_EQ(contentOf(dst("x/z.txt")), "xxx");

  // An abort asked for while the first file is under way stops the copy after it.
  testsupport::ScriptedApplicationServices application;
  // The first title shown sets the abort, so a.txt is the only file at the top of the second
  // target and Execute returns false.
  application.onTitle = [&] { copy.SetAbort(true); };
  EXPECT_FALSE(copy.Execute(source(), root() + QStringLiteral("/second")));
  EXPECT_EQ(QDir(root() + QStringLiteral("/second")).entryList(QDir::Files), QStringList({"a.txt"}));
}

// Two files of 1500000000 bytes total 3000000000, more than an int holds; the bar gets a maximum
// of 1500000000 and moves by 750000000 per file, half of each real size.
TEST_F(PathCopyTest, TotalsBeyondThirtyTwoBitsAreCountedInSteps) {
  // Two sparse files of 1.5 GB whose targets are newer: counted, never copied.
  for (const char* name : {"big1.bin", "big2.bin"}) {
    QFile file(src(name));
    QDir().mkpath(source());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize extends the empty file to full size without writing the bytes.
    ASSERT_TRUE(file.resize(1500000000));
    file.close();
    stamp(src(name), 1500000000);
    stamp(writeFile(QStringLiteral("target/") + QLatin1String(name), "small"), 1600000000);
  }
  testsupport::ProgressRecorder bar;
  TVQPathCopy copy;
  copy.SetOnlyNewer(true);
  copy.SetProgressBar(&bar);
  EXPECT_TRUE(copy.Execute(source(), target()));
  EXPECT_EQ(bar.maxima, QList<int>({1500000000}));
  EXPECT_EQ(bar.positions, QList<int>({0, 0, 750000000, 1500000000}));

  QList<std::pair<int, int>> progress;
  TVQPathCopy withoutBar;
  withoutBar.SetOnlyNewer(true);
  withoutBar.SetOnProgress([&](TVQPathCopy&, int position, int maximum) { progress.append({position, maximum}); });
  EXPECT_TRUE(withoutBar.Execute(source(), target()));
  // Without a bar the progress callback is called just once, with position 0 and the halved total;
  // nothing is copied, so the big targets stay "small".
  EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 1500000000}}));
  EXPECT_EQ(contentOf(dst("big1.bin")), "small");
}

TEST_F(PathCopyTest, NamesAreCopiedAsTheyAreListed) {
  // A "\\" is a character of a Linux file name: read as a delimiter, these names would lead two
  // folders up from both trees, where a bait file waits to be copied out there.
  const QString from = makeDir(QStringLiteral("medium/disc/source"));
  writeFile(QStringLiteral("medium/escaped.txt"), "bait");
  writeFile(QStringLiteral("medium/disc/source/..\\..\\escaped.txt"), "named with backslashes");
  writeFile(QStringLiteral("medium/disc/source/a\\b/c.txt"), "in a folder named a\\b");
  const QString to = root() + QStringLiteral("/install/programs/target");

  // The backslash names are copied verbatim: nothing lands two folders up and no folder "a" is
  // made.
  EXPECT_TRUE(CopyFolderTree(from, to));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/install/escaped.txt")));
  EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/a")));
  EXPECT_EQ(contentOf(to + QStringLiteral("/..\\..\\escaped.txt")), "named with backslashes");
  EXPECT_EQ(contentOf(to + QStringLiteral("/a\\b/c.txt")), "in a folder named a\\b");
}

TEST_F(PathCopyTest, NeverWritesThroughALinkInTheTarget) {
  makeSource({{"a.txt", 1}, {"sub/f.txt", 2}});
  const QString victim = writeFile(QStringLiteral("outside/victim.txt"), "victim");
  makeDir(QStringLiteral("target"));
  // Target sub links to the outside folder and target a.txt links to the victim file; the copy
  // must touch neither.
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/outside"), dst("sub")));
  ASSERT_TRUE(QFile::link(victim, dst("a.txt")));
  QStringList errors;
  TVQPathCopy copy;
  copy.SetOnError([&](TVQPathCopy&, const QString& message, int, int) { errors << message; });

  EXPECT_FALSE(copy.Execute(source(), target()));
  EXPECT_EQ(QDir(root() + QStringLiteral("/outside")).entryList(QDir::Files), QStringList({"victim.txt"}));
  EXPECT_EQ(contentOf(victim), "victim");
  EXPECT_FALSE(QFileInfo(dst("a.txt")).isSymLink());  // the link itself is replaced by the copy
  EXPECT_EQ(contentOf(dst("a.txt")), "x");
  // The file below the linked folder is reported as not created, and that single error makes
  // Execute false.
  EXPECT_EQ(errors, QStringList({QStringLiteral("Datei %1 kann nicht erstellt werden").arg(dst("sub/f.txt"))}));
}

TEST_F(PathCopyTest, LinksOutOfTheSourceAreNotFollowed) {
  makeSource({{"a.txt", 1}});
  const QString secret = writeFile(QStringLiteral("private/secret.txt"), "secret");
  // The secret is readable only by its owner; a copy through the link would leak it into the
  // target.
  ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(QFile::link(secret, src("secret.txt")));
  ASSERT_TRUE(QFile::link(src("a.txt"), src("alias.txt")));
  testsupport::CapturedWarnings warnings;

  EXPECT_TRUE(CopyFolderTree(source(), target()));
  EXPECT_FALSE(QFileInfo::exists(dst("secret.txt")));
  EXPECT_EQ(contentOf(dst("alias.txt")), "x");  // a link within the source is copied as its file
  // The link leading out of the source is skipped with exactly one warning that names it, and
  // CopyFolderTree still returns true.
  ASSERT_EQ(warnings.messages.size(), 1);
  EXPECT_TRUE(warnings.messages.first().contains(src("secret.txt"))) << qPrintable(warnings.messages.first());
}

TEST_F(PathCopyTest, JoinSplitFilesStopsAtTheFirstMissingPart) {
  const QString first = writeFile(QStringLiteral("parts/x.001"), "one ");
  writeFile(QStringLiteral("parts/x.002"), "two");
  const QString fourth = writeFile(QStringLiteral("parts/x.004"), "four");
  const QString joined = root() + QStringLiteral("/parts/x.dat");
  testsupport::ProgressRecorder bar;
  // Parts .001 and .002 are joined into "one two" and deleted; .003 is missing, so .004 is left
  // untouched.
  EXPECT_TRUE(JoinSplitFiles(first, joined, &bar));
  EXPECT_EQ(contentOf(joined), "one two");
  EXPECT_EQ(QDir(root() + QStringLiteral("/parts")).entryList(QDir::Files), QStringList({"x.004", "x.dat"}));
  // The bar gets a maximum of 3 while its positions stop at 2, one per joined part.
  EXPECT_EQ(bar.maxima, QList<int>({3}));
  EXPECT_EQ(bar.positions, QList<int>({1, 2}));
  EXPECT_EQ(contentOf(fourth), "four");
}

}  // namespace
