/*
 * Exercises the shared-file layer against a temporary folder: file identities (size, inode,
 * modification time), whole-file replacement, rewriting a held file, writes through links, and
 * recovery after a rewrite killed part-way. Each test writes through platform::File, replaceFile
 * or rewriteSharedFile. It then uses stat and fileIdentity to check content, inode, mode, owner
 * and group. An unchanged inode shows an in-place write, and a new inode shows a rename. Parts
 * that play another user fork a child that calls setuid to uid 65534, so those parts need root.
 * Two parameterized suites run one body over link kinds and over writer/reader pairs.
 */
#include "platform/SharedFile.h"

#include "platform/FileLayer.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

class SharedFileTest : public testsupport::TempEnvironmentTest {};

// The second write keeps the three-byte size and the inode, so only modifiedNs tells the two
// states apart.
TEST_F(SharedFileTest, TellsContentSizeAndReplacementApart) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "one");
  const auto first = platform::fileIdentity(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3);

  // The same size written again within the same clock tick: only the advanced time shows it.
  {
    // The scope closes the handle before advanceModificationTime runs, so the stamp it sets is not
    // moved again by this handle.
    platform::File file = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(file.write("two", 3), 3);
  }
  // Given the earlier stamp, the call must leave one strictly later, so the change shows even when
  // both writes land in one clock tick.
  ASSERT_TRUE(platform::advanceModificationTime(path, first->modifiedNs));
  const auto second = platform::fileIdentity(path);
  ASSERT_TRUE(second);
  EXPECT_GT(second->modifiedNs, first->modifiedNs);
  EXPECT_EQ(second->inode, first->inode);
  // Inode and size match here, so identities compare unequal on the modification time alone.
  EXPECT_NE(*second, *first);

  // A later time stays as it is.
  ASSERT_TRUE(platform::advanceModificationTime(path, second->modifiedNs - 1000));
  EXPECT_EQ(platform::fileIdentity(path)->modifiedNs, second->modifiedNs);

  // replaceFile changes the size to 5; the inode is not checked after this call.
  ASSERT_TRUE(platform::replaceFile(path, "three", 0644));
  const auto third = platform::fileIdentity(path);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size, 5);

  // A missing path gives an empty optional, not an identity with zero fields.
  EXPECT_FALSE(platform::fileIdentity(root() + QStringLiteral("/missing.cfg")));
  EXPECT_FALSE(platform::fileIdentity(root()));  // a folder has none
}

TEST_F(SharedFileTest, RewritesItsOwnFileByRenameAndAnotherUsersFileInPlace) {
  const QString path = writeFile(QStringLiteral("shared.cfg"), "old content");
  // Mode 0666 lets the later uid 65534 child write the file, and the rename path must carry this
  // mode over to the new file.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  const auto before = platform::fileIdentity(path);
  ASSERT_TRUE(before);
  {
    platform::File held = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    // The handle stays open and held while rewriteSharedFile writes the same path.
    ASSERT_TRUE(platform::rewriteSharedFile(held, path, "new"));
  }
  const auto renamed = platform::fileIdentity(path);
  // A new inode shows that the content went into a new file that was renamed over the name.
  EXPECT_NE(renamed->inode, before->inode);
  EXPECT_EQ(contentOf(path), QByteArray("new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  // setuid to another user needs privileges, so without root the test stops here and is not
  // failed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  // Another user may write the file but could not give a new one the owner: in place.
  openToUnprivilegedUsers();
  // The folder is open to all, so a rename would be allowed; the in-place result must then come
  // from ownership alone.
  ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0777), 0);
  const QByteArray answer = testsupport::runInForkedChild([&] {
    // Each failing step returns its own text, so the expectation on answer names the step that
    // failed.
    if (::setuid(65534) != 0) return QByteArray("setuid failed");
    platform::File held = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    if (!held.isOpen()) return QByteArray("open failed");
    return platform::rewriteSharedFile(held, path, "by another user") ? QByteArray("ok") : QByteArray("failed");
  });
  EXPECT_EQ(answer, QByteArray("ok"));
  EXPECT_EQ(contentOf(path), QByteArray("by another user"));
  const auto inPlace = platform::fileIdentity(path);
  // The inode matches the one after the first rewrite, so this write went in place.
  EXPECT_EQ(inPlace->inode, renamed->inode);
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);  // the owner stays
}

// ---- Writing through links ----

enum class LinkKind { Symbolic, SymbolicChain, Hard };
// Replace writes by path through replaceFile; RewriteHeld opens the link first and rewrites the
// held file.
enum class Writer { Replace, RewriteHeld };

struct LinkCase {
  const char* name;
  LinkKind link;
  Writer writer;
};
// gtest prints a failing row by its name through this overload.
void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }

class SharedFileLinkTest : public SharedFileTest, public ::testing::WithParamInterface<LinkCase> {};

// The file is written under another name: a link in another folder. The file itself gets the
// content; the link stays what it was.
TEST_P(SharedFileLinkTest, WritesThroughTheLinkIntoTheFileItself) {
  const LinkCase& row = GetParam();
  const QString target = writeFile(QStringLiteral("data/real.cfg"), "old content");
  // 0640 differs from the 0600 given to replaceFile, so the mode check below shows the target
  // keeps its own mode.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  makeDir(QStringLiteral("links"));
  const QString link = root() + QStringLiteral("/links/shared.cfg");
  const QByteArray nativeLink = QFile::encodeName(link);
  switch (row.link) {
    // The relative target resolves from the links folder to data/real.cfg.
    case LinkKind::Symbolic: ASSERT_EQ(::symlink("../data/real.cfg", nativeLink.constData()), 0); break;
    case LinkKind::SymbolicChain:
      // The chain has two hops: links/shared.cfg points by a relative path to data/step.cfg, which
      // points by an absolute path to the target.
      ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root() + "/data/step.cfg").constData()), 0);
      ASSERT_EQ(::symlink("../data/step.cfg", nativeLink.constData()), 0);
      break;
    case LinkKind::Hard: ASSERT_EQ(::link(QFile::encodeName(target).constData(), nativeLink.constData()), 0); break;
  }
  const auto before = platform::fileIdentity(target);
  ASSERT_TRUE(before);

  if (row.writer == Writer::Replace) {
    ASSERT_TRUE(platform::replaceFile(link, "new content", 0600));
  } else {
    platform::File held = platform::File::open(link, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    ASSERT_TRUE(held.isOpen());
    ASSERT_TRUE(platform::rewriteSharedFile(held, link, "new content"));
  }

  EXPECT_EQ(contentOf(target), QByteArray("new content"));
  EXPECT_EQ(contentOf(link), QByteArray("new content"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A hard link must keep its inode and a link count of 2; a rename would have split the two names
  // onto different files.
  if (row.link == LinkKind::Hard) {
    EXPECT_EQ(st.st_ino, before->inode);  // both names keep naming one file
    EXPECT_EQ(st.st_nlink, 2u);
  } else {
    EXPECT_TRUE(platform::isSymbolicLink(link));
  }
  // data holds only real.cfg (plus step.cfg for the chain), and links holds only the link: no
  // temporary or new file is left beside either name.
  EXPECT_EQ(QDir(root() + QStringLiteral("/data")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
            row.link == LinkKind::SymbolicChain ? 2 : 1);
  EXPECT_EQ(QDir(root() + QStringLiteral("/links")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// Five rows; the lambda turns each row's name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Links, SharedFileLinkTest,
                         ::testing::Values(LinkCase{"SymbolicReplaced", LinkKind::Symbolic, Writer::Replace},
                                           LinkCase{"SymbolicRewritten", LinkKind::Symbolic, Writer::RewriteHeld},
                                           LinkCase{"ChainReplaced", LinkKind::SymbolicChain, Writer::Replace},
                                           LinkCase{"HardReplaced", LinkKind::Hard, Writer::Replace},
                                           LinkCase{"HardRewritten", LinkKind::Hard, Writer::RewriteHeld}),
                         [](const ::testing::TestParamInfo<LinkCase>& row) { return std::string(row.param.name); });

// ---- Rewriting in place ----

constexpr uid_t kNobody = 65534;

// The bytes the system reads of a file, as a reader that takes no lock.
QByteArray readAsTheSystem(const QString& path) {
  // DenyNone sharing keeps this reader from contending with an exclusive writer. A failed open or
  // read gives the marker text, which differs from every expected content.
  const platform::File file =
      platform::File::open(path, platform::FileAccess::Read, platform::FileShare::DenyNone, platform::FileCreation::OpenExisting);
  const std::optional<QByteArray> bytes = file.isOpen() ? platform::readSharedFile(file) : std::nullopt;
  return bytes.value_or("<unreadable>");
}

TEST_F(SharedFileTest, AFileOfAGroupTheWriterIsNoMemberOfKeepsItsGroup) {
  const QString path = writeFile(QStringLiteral("shared/group.cfg"), "old");
  const QByteArray native = QFile::encodeName(path);
  // The file belongs to uid 65534 with group 0, a group the child will not be in.
  ASSERT_EQ(::chown(native.constData(), kNobody, 0), 0);
  ASSERT_EQ(::chmod(native.constData(), 0664), 0);
  openToUnprivilegedUsers();
  ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("/shared")).constData(), 0777), 0);
  const QByteArray answer = testsupport::runInForkedChild([&] {
    // setgid and setgroups need privileges, so they run before setuid drops them; the order cannot
    // change.
    if (::setgid(kNobody) != 0 || ::setgroups(0, nullptr) != 0 || ::setuid(kNobody) != 0) return QByteArray("setuid failed");
    return platform::replaceFile(path, "new", 0600) ? QByteArray("ok") : QByteArray("failed");
  });
  EXPECT_EQ(answer, QByteArray("ok"));
  EXPECT_EQ(contentOf(path), QByteArray("new"));
  struct stat st {};
  ASSERT_EQ(::stat(native.constData(), &st), 0);
  // A file the child created would get the child's own group. Group 0 and mode 0664 surviving,
  // despite the 0600 argument, show the existing file kept its attributes.
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A reader that takes no lock reads whole states while another process rewrites the file in
// place over and over (a file of two names is rewritten in place).
TEST_F(SharedFileTest, ReadersWithoutALockReadWholeStatesOfAFileRewrittenInPlace) {
  // The sizes differ (65536 'a' against 32768 'b'), so a truncated or mixed read matches neither
  // state.
  const QByteArray first(64 << 10, 'a');
  const QByteArray second(32 << 10, 'b');
  const QString path = writeFile(QStringLiteral("store.reg"), first);
  // The second name makes every replaceFile below a rewrite in place.
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".second")).constData()), 0);
  // The writer alternates 60 times, starting with second at i = 0. It returns 2 on the first
  // failure and reports "done" only after all 60 writes.
  testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report& report) {
    for (int i = 0; i < 60; ++i)
      if (!platform::replaceFile(path, i % 2 ? first : second, 0644)) return 2;
    report("done");
    return 0;
  });
  int reads = 0;
  int torn = 0;
  // The reader keeps reading until the writer's line arrives, so the reads overlap the rewrites.
  while (!writer.readLine(0)) {
    const QByteArray bytes = readAsTheSystem(path);
    // A read counts as torn when it equals neither whole state.
    torn += bytes != first && bytes != second;
    ++reads;
  }
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // Both names still share one inode, so no rewrite was done by rename.
  EXPECT_EQ(platform::fileIdentity(path)->inode, platform::fileIdentity(path + QStringLiteral(".second"))->inode);
}

// Rewrites the file in place (it has a second name) in a forked child that dies after 8 KiB of
// the new 64 KiB; false when the child did not die that way.
bool KillHalfWayThroughARewrite(const QString& path, bool asNobody) {
  const QByteArray native = QFile::encodeName(path);
  // The second name forces replaceFile to rewrite in place instead of renaming.
  if (::link(native.constData(), native + ".second") != 0) return false;
  testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report&) {
    // A setup failure returns 3 instead of dying, so the status check below reports it as false.
    if ((asNobody && ::setuid(kNobody) != 0) || !testsupport::dieWhenWritingPast(8 << 10)) return 3;
    return platform::replaceFile(path, QByteArray(64 << 10, 'n'), 0644) ? 0 : 2;
  });
  const int status = writer.wait();
  // True only for death by SIGKILL with exactly 8192 bytes on disk: the first 8 KiB of the 65536
  // 'n' bytes over a file cut at that size.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && QFileInfo(path).size() == 8 << 10;
}

// Who reads the file after a writer was killed half-way through rewriting it in place.
struct InterruptedCase {
  const char* name;
  bool writerIsNobody;  // else root
  uint modeAfter;       // the file's mode once the writer is dead
  bool readerIsNobody;  // else root
  bool readsAsBefore;   // else as the torn bytes
  // Whether the reader's own finishInterruptedRewrite restores the old content.
  bool readerPutsItBack;
};
void PrintTo(const InterruptedCase& row, std::ostream* out) { *out << row.name; }

class SharedFileInterruptedTest : public SharedFileTest, public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(SharedFileInterruptedTest, TheFileReadsAsItWasUntilItIsPutBack) {
  const InterruptedCase& row = GetParam();
  const QByteArray old = "<old content/>";
  const QString path = writeFile(QStringLiteral("catalogue/Orl.cfg"), old);
  openToUnprivilegedUsers();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);  // root's, written by all
  ASSERT_TRUE(KillHalfWayThroughARewrite(path, row.writerIsNobody));
  const QByteArray torn = contentOf(path);
  // modeAfter decides whether a uid 65534 reader may still write the file.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), row.modeAfter), 0);

  const QByteArray answer = testsupport::runInForkedChild([&] {
    if (row.readerIsNobody && ::setuid(kNobody) != 0) return QByteArray("setuid failed");
    const QByteArray read = readAsTheSystem(path);
    return read + (platform::finishInterruptedRewrite(path) ? "|finished" : "|not finished");
  });
  // finishInterruptedRewrite reports success when nothing is to be restored or when it restores.
  // Example: the row WhoMayNotWriteItReadsItAsItWas reads the old bytes, cannot restore, and
  // answers "|not finished".
  const bool finishes = !row.readsAsBefore || row.readerPutsItBack;
  EXPECT_EQ(answer, (row.readsAsBefore ? old : torn) + (finishes ? "|finished" : "|not finished"));
  EXPECT_EQ(contentOf(path), row.readerPutsItBack ? old : torn);
  // Root's call succeeds in every row. It restores the old bytes only where readers see them, and
  // keeps the torn bytes in the row whose writer was uid 65534.
  ASSERT_TRUE(platform::finishInterruptedRewrite(path));  // root, after it
  EXPECT_EQ(contentOf(path), row.readsAsBefore ? old : torn);
}

// The file of an interrupted rewrite is removed outside the system, and the system writes it
// anew; file systems hand the freed inode number to the next new file.
TEST_F(SharedFileTest, AFileWrittenAnewIsNotTakenForTheOneItsNameHadBefore) {
  const QString path = writeFile(QStringLiteral("catalogue/Orl.cfg"), "<old content/>");
  ASSERT_TRUE(KillHalfWayThroughARewrite(path, false));
  // Removing both names frees the inode, so the next new file may get the same number.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::remove(path + QStringLiteral(".second")));

  ASSERT_TRUE(platform::replaceFile(path, "<fresh/>", 0644));
  EXPECT_EQ(readAsTheSystem(path), QByteArray("<fresh/>"));
  // The fresh file is not taken for the interrupted one: the call succeeds and leaves its content
  // alone.
  EXPECT_TRUE(platform::finishInterruptedRewrite(path));
  EXPECT_EQ(contentOf(path), QByteArray("<fresh/>"));
}

// Example: RootPutsItBack has root write, keeps mode 0666 and reads as root, so the reader sees
// the old bytes, restores them and answers "|finished".
INSTANTIATE_TEST_SUITE_P(
    Readers, SharedFileInterruptedTest,
    ::testing::Values(InterruptedCase{"RootPutsItBack", false, 0666, false, true, true},
                      InterruptedCase{"WhoMayNotWriteItReadsItAsItWas", false, 0644, true, true, false},
                      InterruptedCase{"SavedByWhoMayNotWriteItNowIsIgnored", true, 0644, false, false, false}),
    [](const ::testing::TestParamInfo<InterruptedCase>& row) { return std::string(row.param.name); });

}  // namespace
