/*
 * Tests CopyFileWithProgress and its variants in a real temporary folder: progress per buffer,
 * kept modification time and mode, refusal of read-only or held targets, replacing a symbolic link
 * at the target path, copying into an opened folder handle, long names, missing inputs, and an
 * intact target when the copying process is killed. The copy writes a hidden temporary file named
 * ".<name>.copy.<six characters>" next to the target and puts it in place at the end. Later copies
 * clear such leftovers unless another process holds them. Helper processes hold files open, and
 * one test forks and kills a copying child.
 */
#include "foundation/system/FileUtil.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/_4UniFiles.h"

#include "platform/FileLayer.h"

#include "tests/foundation/system/ProgressRecorder.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Byte i is i*7 mod 251, so the pattern repeats every 251 bytes, and neither 64000 nor 256000 is a
// multiple of it; a buffer written at the wrong offset would show in the comparison.
QByteArray pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
  return bytes;
}

// A failed stat fails the test without aborting it, and st then stays zeroed.
struct stat statOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
  return st;
}

class CopyFileTest : public testsupport::TempEnvironmentTest {};

// maximum is the bar's expected maximum, the size in thousands rounded down; tag is the bar's tag,
// and with 0 the bar is expected to go back to 0 after the copy.
struct ProgressCase {
  const char* label;
  qsizetype size;
  int tag;
  int maximum;
  int step;  // the buffer in thousands
};

// Lets gtest print the label instead of the struct's bytes.
void PrintTo(const ProgressCase& row, std::ostream* out) { *out << row.label; }

class CopyFileProgressTest : public CopyFileTest, public ::testing::WithParamInterface<ProgressCase> {};

// The target's folders do not exist yet, so the copy also creates new/folder.
TEST_P(CopyFileProgressTest, PositionsCountThousandsCopiedPerBuffer) {
  const ProgressCase& row = GetParam();
  const QByteArray content = pattern(row.size);
  const QString source = writeFile(QStringLiteral("source.bin"), content);
  const QString target = root() + QStringLiteral("/new/folder/target.bin");
  testsupport::ProgressRecorder bar(row.tag);
  CopyFileWithProgress(source, target, &bar);

  EXPECT_EQ(contentOf(target), content);
  EXPECT_EQ(bar.maxima, QList<int>({row.maximum}));
  EXPECT_EQ(bar.Min(), 0);
  // One position per buffer read, up to and with the first read that comes back short: a file
  // of whole buffers ends with an empty read, which counts as well.
  QList<int> expected{0};
  // For example, 999999 bytes with 64000-byte buffers give 15 full reads and a short one of 39999,
  // so the positions are 0, 64, 128, ..., 960, 999. A file of 64000 bytes gives 64, then 64 again
  // from the empty read.
  for (qsizetype done = 0;;) {
    const qsizetype read = qMin<qsizetype>(row.step * 1000, row.size - done);
    done += read;
    expected << int(done / 1000);
    if (read < row.step * 1000) break;
  }
  // Bars with tag 0 get one last position of 0 after the copy.
  if (row.tag == 0) expected << 0;
  EXPECT_EQ(bar.positions, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, CopyFileProgressTest,
    ::testing::Values(ProgressCase{"SmallFileResetsItsBar", 999999, 0, 999, 64},
                      ProgressCase{"ExactlyOneBuffer", 64000, 0, 64, 64},
                      ProgressCase{"WholeLargeBuffers", 1024000, 0, 1024, 256},
                      ProgressCase{"EmptyFile", 0, 0, 0, 64},
                      ProgressCase{"LargeFileResetsItsBar", 1000000, 0, 1000, 256},
                      ProgressCase{"TaggedBarKeepsItsPosition", 1300000, 5, 1300, 256},
                      // The kernel copies several buffers at a time; the bar still sees each.
                      ProgressCase{"ManyBuffersEndingInsideOne", 9000500, 0, 9000, 256},
                      ProgressCase{"ManyWholeBuffers", 8192000, 0, 8192, 256}),
    [](const ::testing::TestParamInfo<ProgressCase>& row) { return row.param.label; });

TEST_F(CopyFileTest, TheCopyKeepsTheExactTime) {
  const QString source = writeFile(QStringLiteral("tool"), "#!/bin/sh\n");
  const QString data = writeFile(QStringLiteral("data.txt"), "data");
  // UTIME_OMIT leaves the access time alone; the modification time carries nanoseconds, so a copy
  // rounded to seconds or microseconds would show.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);

  const QString folder = makeDir(QStringLiteral("out"));
  CopyFileWithProgress(source, folder, nullptr);  // into the folder, under the source's name
  // The backslash makes data.txt a name inside the folder, and the listing below checks that no
  // other name appears.
  CopyFileWithProgress(data, folder + QStringLiteral("\\data.txt"), nullptr);
  const struct stat copied = statOf(folder + QStringLiteral("/tool"));
  EXPECT_EQ(copied.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"data.txt", "tool"}));
}

// Permission bits set on the source, and the bits expected on the copy.
struct ModeCase {
  const char* label;
  mode_t source;
  mode_t copy;
};

void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.label; }

class CopyFileModeTest : public CopyFileTest, public ::testing::WithParamInterface<ModeCase> {};

// A copy is writable for its owner (a medium's read-only modes are not kept), executable where
// the source is, and never readable by more users than the source.
TEST_P(CopyFileModeTest, TheCopyIsNoMoreOpenThanItsSource) {
  const QString source = writeFile(QStringLiteral("source"), "content");
  ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), GetParam().source), 0);
  const QString target = root() + QStringLiteral("/out/copy");
  CopyFileWithProgress(source, target, nullptr);
  EXPECT_EQ(statOf(target).st_mode & 07777, GetParam().copy);
}

// Owner write is added, setuid is dropped (04755 gives 0755), and group and other bits follow the
// source, so 0400 becomes 0600 and 0640 stays.
INSTANTIATE_TEST_SUITE_P(Modes, CopyFileModeTest,
                         ::testing::Values(ModeCase{"MediumFile", 0444, 0644}, ModeCase{"MediumProgram", 0555, 0755},
                                           ModeCase{"PrivateFile", 0600, 0600}, ModeCase{"PrivateReadOnly", 0400, 0600},
                                           ModeCase{"PrivateProgram", 0500, 0700}, ModeCase{"GroupFile", 0640, 0640},
                                           ModeCase{"GroupProgram", 0750, 0750}, ModeCase{"SetUserId", 04755, 0755}),
                         [](const ::testing::TestParamInfo<ModeCase>& row) { return row.param.label; });

// Without the overwrite flag a read-only target raises EFCreateError naming the target and is left
// unchanged; CopyFileWithProgressEx with true then replaces it.
TEST_F(CopyFileTest, ARefusedTargetRaisesAndStaysAsItWas) {
  const QString source = writeFile(QStringLiteral("new.txt"), "new content");
  const QString target = writeFile(QStringLiteral("t/target.txt"), "old");
  ASSERT_TRUE(platform::setReadOnly(target, true));
  try {
    CopyFileWithProgress(source, target);
    ADD_FAILURE() << "a read-only target was overwritten";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target));
  }
  EXPECT_EQ(contentOf(target), "old");
  CopyFileWithProgressEx(source, target, true, nullptr);
  EXPECT_EQ(contentOf(target), "new content");

  // A target another process holds is refused the same way, even with the flag.
  testsupport::HelperProcess holder({QStringLiteral("hold"), target, QStringLiteral("read"), QStringLiteral("denywrite")});
  ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
  EXPECT_THROW(CopyFileWithProgressEx(writeFile(QStringLiteral("third.txt"), "third"), target, true, nullptr),
               EFCreateError);
  holder.send(QStringLiteral("release"));
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(contentOf(target), "new content");
  // Only target.txt is in the folder, so the refused copies leave no temporary file behind.
  EXPECT_EQ(QDir(root() + QStringLiteral("/t")).entryList(QDir::Files | QDir::Hidden), QStringList({"target.txt"}));
}

// The target path is a symbolic link to a read-only file outside. The copy replaces the link with
// a regular file, and the linked file keeps its content and mode 0444.
TEST_F(CopyFileTest, ALinkInTheTargetsPlaceIsReplacedNotWrittenThrough) {
  const QString source = writeFile(QStringLiteral("new.txt"), "new content");
  const QString victim = writeFile(QStringLiteral("outside/victim.txt"), "victim");
  ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0444), 0);
  const QString target = makeDir(QStringLiteral("t")) + QStringLiteral("/target.txt");
  ASSERT_TRUE(QFile::link(victim, target));

  CopyFileWithProgressEx(source, target, true, nullptr);
  EXPECT_EQ(statOf(victim).st_mode & 07777, 0444u);
  EXPECT_EQ(contentOf(victim), "victim");
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_EQ(contentOf(target), "new content");
}

// The folder is opened first, then moved, and a link to another folder takes its old path.
// CopyFileIntoFolder writes through the open handle, so the file lands in the moved folder with
// the source's modification time. The last argument is the name shown in errors.
TEST_F(CopyFileTest, ACopyIntoAHeldFolderLandsThereWhateverBecameOfItsPath) {
  const QString source = writeFile(QStringLiteral("new.txt"), "new content");
  const QString installed = makeDir(QStringLiteral("inst/DATA"));
  const platform::OpenFolder folder = platform::OpenFolder::open(installed);
  ASSERT_TRUE(folder.isOpen());
  // Meanwhile the folder is moved away and a link to another place stands at its path.
  ASSERT_TRUE(QDir().rename(installed, root() + QStringLiteral("/inst/moved")));
  ASSERT_TRUE(QFile::link(makeDir(QStringLiteral("elsewhere")), installed));

  CopyFileIntoFolder(source, folder, QStringLiteral("t.txt"), installed + QStringLiteral("/t.txt"));
  EXPECT_EQ(contentOf(root() + QStringLiteral("/inst/moved/t.txt")), "new content");
  EXPECT_TRUE(QDir(root() + QStringLiteral("/elsewhere")).isEmpty());
  EXPECT_EQ(QFileInfo(root() + QStringLiteral("/inst/moved/t.txt")).lastModified(), QFileInfo(source).lastModified());
  // A name the folder cannot take raises with the target's name.
  EXPECT_THROW(CopyFileIntoFolder(source, folder, QStringLiteral(".."), QStringLiteral("the target")), EFCreateError);
}

// 255 bytes is the name limit of common Linux file systems; the copy must manage a target name at
// that limit.
TEST_F(CopyFileTest, ANameAsLongAsTheFileSystemAllowsIsCopied) {
  const QString name = QString(255, QLatin1Char('n'));
  const QString source = writeFile(name, "long");
  CopyFileWithProgress(source, root() + QStringLiteral("/out/") + name);
  EXPECT_EQ(contentOf(root() + QStringLiteral("/out/") + name), "long");
}

// A missing source raises EFOpenError naming the source; a target without a folder part raises
// ETntGeneralError.
TEST_F(CopyFileTest, AMissingSourceOrATargetWithoutFolderRaises) {
  const QString missing = root() + QStringLiteral("/missing.txt");
  try {
    CopyFileWithProgress(missing, root() + QStringLiteral("/x.txt"));
    ADD_FAILURE() << "a missing source was copied";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(missing));
  }
  EXPECT_THROW(CopyFileWithProgress(writeFile(QStringLiteral("s.txt"), "s"), QStringLiteral("bare.txt")),
               ETntGeneralError);
}

TEST_F(CopyFileTest, ACopyKilledHalfwayLeavesTheOldTargetWhole) {
  // Eight million bytes, so the copy takes many buffers and the child can be stopped after the
  // first.
  const QByteArray content = pattern(8 * 1000 * 1000);
  const QString source = writeFile(QStringLiteral("large.bin"), content);
  const QString target = writeFile(QStringLiteral("installed/large.bin"), "the installed version");

  // The child copies with a bar that tells the parent when the first buffer is written, then
  // waits there to be killed.
  class StopAtFirstBuffer final : public testsupport::ProgressRecorder {
   public:
    explicit StopAtFirstBuffer(int fd) : fd_(fd) {}
    // Position 0 comes before any data is written, so only the first non-zero position signals.
    // The child then blocks in pause until it is killed. _exit keeps the forked child from running
    // exit handlers inherited from the parent.
    void SetPosition(int value) override {
      if (value == 0) return;
      const char signal = 'p';
      if (::write(fd_, &signal, 1) != 1) _exit(3);
      for (;;) ::pause();
    }

   private:
    int fd_;
  };
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // fork without exec: the child uses the same fixture paths and must leave only through _exit.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    StopAtFirstBuffer bar(fds[1]);
    try {
      CopyFileWithProgress(source, target, &bar);
    } catch (...) {
    }
    _exit(2);  // the copy ended without reaching the bar
  }
  ::close(fds[1]);
  char signal = 0;
  // Blocks until the child reports its first written buffer, then kills it with SIGKILL, so no
  // cleanup code runs in the child.
  ASSERT_EQ(::read(fds[0], &signal, 1), 1);
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(contentOf(target), "the installed version");
  const QDir folder(root() + QStringLiteral("/installed"));
  ASSERT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);  // the killed copy's temporary file
  // The next copy into the folder goes through and takes the dead copy's temporary file away.
  CopyFileWithProgress(source, target);
  EXPECT_EQ(contentOf(target), content);
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList({"large.bin"}));
}

// Leftover temporary files go only when no process holds them. The helper keeps
// .busy.bin.copy.Xy34Zw open for writing exclusively, and .notes.copy.txt does not fit the
// temporary-name pattern, so both remain while .old.bin.copy.Ab12Cd is removed.
TEST_F(CopyFileTest, TemporaryFilesOfLiveCopiesStay) {
  const QString source = writeFile(QStringLiteral("new.bin"), "new");
  writeFile(QStringLiteral("out/.old.bin.copy.Ab12Cd"), "left by a dead copy");
  const QString live = writeFile(QStringLiteral("out/.busy.bin.copy.Xy34Zw"), "being written");
  writeFile(QStringLiteral("out/.notes.copy.txt"), "no temporary file");
  testsupport::HelperProcess writer({QStringLiteral("hold"), live, QStringLiteral("write"), QStringLiteral("exclusive")});
  ASSERT_EQ(writer.readLine(), QStringLiteral("held"));

  CopyFileWithProgress(source, root() + QStringLiteral("/out/new.bin"));
  EXPECT_EQ(QDir(root() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden),
            QStringList({".busy.bin.copy.Xy34Zw", ".notes.copy.txt", "new.bin"}));
  writer.send(QStringLiteral("release"));
  EXPECT_EQ(writer.finish(), 0);
}

}  // namespace
