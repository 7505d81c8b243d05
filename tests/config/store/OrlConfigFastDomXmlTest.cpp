/*
 * Exercises the fast XML configuration store against real files: typed values and attributes,
 * change detection, backups, batches, reload timing, refusal of damaged or unsupported files, name
 * and depth checks, several processes and writers killed mid-write. The fixture builds on a
 * temporary environment and adds scripted dialog and application services, so shown messages and
 * terminations can be counted. It also holds an optional manual clock that tests switch on when
 * they need control over time. Process tests fork children through RunChild, which turns an
 * exception into exit code 2. A parameterised suite repeats the killed-writer checks for three
 * ways a writer can replace the file.
 */
#include "config/store/OrlConfigFastDomXml.h"

#include "config/store/FastVQKReader.h"
#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/VQTypes.h"
#include "platform/MonotonicClock.h"
#include "platform/SharedFile.h"

#include "tests/config/store/ConfigDocument.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScriptedApplicationServices.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace {

using testsupport::ConfigDocument;

class OrlConfigFastDomXmlTest : public testsupport::TempEnvironmentTest {
 protected:
  void TearDown() override {
    // The clock scope is dropped before the base tear-down, so the two are undone in the reverse
    // of the order they were set up in.
    manualClock_.reset();
    TempEnvironmentTest::TearDown();
  }
  // Emplacing replaces any clock scope already held, and the store reads this clock from then on.
  // Tests that do not steer time still call it, so the pauses between retries go through the
  // manual clock and show in slept().
  platform::ManualClock& useManualClock() { return manualClock_.emplace().clock(); }
  QString pathOf(const QString& name) const { return root() + u'/' + name; }
  // A failure to take the identity is recorded without stopping the test. A default identity is
  // returned, so the comparisons that follow still run.
  static platform::FileIdentity identityOf(const QString& path) {
    const auto identity = platform::fileIdentity(path);
    EXPECT_TRUE(identity) << path.toStdString();
    return identity.value_or(platform::FileIdentity{});
  }
  // Changes the file's bytes but none of what identifies its state (same size, same inode, the
  // old modification time): only the age of the copy can bring the change in.
  static void ChangeUnseen(const QString& path, const QByteArray& bytes) {
    const platform::FileIdentity before = identityOf(path);
    ASSERT_EQ(bytes.size(), before.size);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    // UTIME_OMIT leaves the access time alone. The modification time goes back to the nanosecond
    // value read before, split into seconds and remainder: 5250000000 ns gives 5 s and 250000000
    // ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(before.modifiedNs / 1000000000), long(before.modifiedNs % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // Proves the identity the store compares cannot reveal the new bytes.
    ASSERT_EQ(identityOf(path), before);
  }

  testsupport::ScriptedDialogService dialogs_;
  testsupport::ScriptedApplicationServices application_;

 private:
  std::optional<testsupport::ManualClockScope> manualClock_;
};

TEST_F(OrlConfigFastDomXmlTest, AMissingFileIsCreatedByTheFirstReadWithTheRootAlone) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  EXPECT_FALSE(QFileInfo::exists(path));  // opening alone creates nothing
  EXPECT_EQ(config.ReadString(QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("default")), QStringLiteral("default"));
  // The first read finds no file and writes one that holds only the root element, which
  // ConfigDocument("") builds.
  EXPECT_EQ(contentOf(path), ConfigDocument(""));
  // That read counts as one miss of the file.
  EXPECT_EQ(config.MissingCount(), 1);
}

TEST_F(OrlConfigFastDomXmlTest, TypedValuesAndAttributesGoThroughTheFile) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  {
    // The writer goes out of scope before the reader opens the file, so the reader sees only what
    // reached the disk.
    TOrlConfigXMLFast writer;
    writer.OpenFile(path);
    writer.WriteString(QStringLiteral("A\\S"), QStringLiteral("Text"));
    writer.WriteInteger(QStringLiteral("A\\I"), -42);
    writer.WriteBool(QStringLiteral("A\\B"), true);
    writer.WriteList(QStringLiteral("A\\L"), {QStringLiteral("x|y"), QStringLiteral("#")});
    // The leading s belongs to the text itself and is not a type prefix written by WriteString;
    // the two reads below show how each reader treats it.
    writer.WriteText(QStringLiteral("A\\T"), QStringLiteral("  \tsPadded\r\n"));
    writer.WriteRawData(QStringLiteral("A\\R"), rdtInteger, QStringLiteral("7"));
    writer.WriteAttribute(QStringLiteral("A"), QStringLiteral("Count"), QStringLiteral("3"));
    writer.WriteAttribute(QStringLiteral("A"), QStringLiteral("Flag"), QStringLiteral("Ja"));
    writer.SetVersion(6.1);
    writer.SetProgVersion(QStringLiteral("1.0.0.0"));
    try {
      // Raw type 4 is not one the writer knows, so it throws instead of storing the value.
      writer.WriteRawData(QStringLiteral("A\\X"), 4, QStringLiteral("?"));
      ADD_FAILURE() << "type 4 written";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unbekannter Typ in TOrlConfigXMLFast.WriteRawData"));
    }
  }
  TOrlConfigXMLFast reader;  // a second object reads what the first wrote to the file
  reader.OpenFile(path);
  EXPECT_EQ(reader.ReadString(QStringLiteral("A\\S"), QString()), QStringLiteral("Text"));
  // ReadString takes only values stored with the string prefix; an integer value gives the
  // default.
  EXPECT_EQ(reader.ReadString(QStringLiteral("A\\I"), QStringLiteral("d")), QStringLiteral("d"));  // not a string
  EXPECT_EQ(reader.ReadInteger(QStringLiteral("A\\I"), 0), -42);
  EXPECT_TRUE(reader.ReadBool(QStringLiteral("A\\B"), false));
  EXPECT_TRUE(reader.ReadBool(QStringLiteral("A\\Missing"), true));
  QStringList list;
  QString status = QStringLiteral("unchanged");
  // A key that holds no list leaves both the list and the status as they were.
  reader.ReadList(QStringLiteral("A\\S"), list, status);
  EXPECT_EQ(status, QStringLiteral("unchanged"));
  reader.ReadList(QStringLiteral("A\\L"), list, status);
  // A pipe inside an item comes back intact, although the file joins list items with pipes.
  EXPECT_EQ(list, QStringList({QStringLiteral("x|y"), QStringLiteral("#")}));
  EXPECT_EQ(status, QStringLiteral("OK"));
  // ReadText returns the stored text with the surrounding white space removed. ReadString treats
  // its first character as the type prefix and drops it.
  EXPECT_EQ(reader.ReadText(QStringLiteral("A\\T"), QString()), QStringLiteral("sPadded"));
  EXPECT_EQ(reader.ReadString(QStringLiteral("A\\T"), QString()), QStringLiteral("Padded"));
  int type = -1;
  QString text;
  EXPECT_TRUE(reader.ReadRawData(QStringLiteral("A\\R"), type, text));
  EXPECT_EQ(type, rdtInteger);
  EXPECT_EQ(text, QStringLiteral("7"));
  // A has attributes but no value of its own, so ReadRawData reports false.
  EXPECT_FALSE(reader.ReadRawData(QStringLiteral("A"), type, text));  // an element without a value
  EXPECT_EQ(reader.ReadAttributeInt(QStringLiteral("A"), QStringLiteral("Count"), 0), 3);
  // Ja is no integer, so the default -1 comes back, while ReadAttributeBool below still reads Ja
  // as true.
  EXPECT_EQ(reader.ReadAttributeInt(QStringLiteral("A"), QStringLiteral("Flag"), -1), -1);
  EXPECT_TRUE(reader.ReadAttributeBool(QStringLiteral("A"), QStringLiteral("Flag"), false));
  EXPECT_TRUE(reader.ReadAttributeBool(QStringLiteral("A"), QStringLiteral("None"), true));
  // SetVersion and SetProgVersion set attributes of the root, and an empty key in ReadAttribute
  // addresses the root.
  EXPECT_EQ(reader.GetVersion(), 6.1);
  EXPECT_EQ(reader.ReadAttribute(QString(), QStringLiteral("ProgVersion")), QStringLiteral("1.0.0.0"));
  QStringList lines;
  reader.GetAttributes(QStringLiteral("A"), lines);
  // Attributes come as name|value lines, in the order they were written.
  EXPECT_EQ(lines, QStringList({QStringLiteral("Count|3"), QStringLiteral("Flag|Ja")}));
}

TEST_F(OrlConfigFastDomXmlTest, TheSameValueAgainWritesNothingButARemovalAlwaysWrites) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  config.WriteString(QStringLiteral("A\\B"), QStringLiteral("v"));
  // Every write that changes something goes to disk at once, so this identity is the baseline for
  // the checks below.
  const platform::FileIdentity written = identityOf(path);
  config.WriteString(QStringLiteral("A\\B"), QStringLiteral("v"));
  config.WriteAttribute(QStringLiteral("A"), QStringLiteral("N"), QString());
  const platform::FileIdentity afterAttribute = identityOf(path);
  EXPECT_NE(afterAttribute, written);  // a new attribute is a change, even an empty one
  config.WriteAttribute(QStringLiteral("A"), QStringLiteral("N"), QString());
  EXPECT_EQ(identityOf(path), afterAttribute);

  // Each removal names something that does not exist, yet the file is still written, unlike the
  // repeated write and the repeated attribute above.
  const struct {
    const char* name;
    std::function<void()> remove;
  } removals[] = {
      {"DeleteKey", [&] { config.DeleteKey(QStringLiteral("Missing")); }},
      {"DeleteAttribute", [&] { config.DeleteAttribute(QStringLiteral("A"), QStringLiteral("Missing")); }},
      {"ClearValue", [&] { config.ClearValue(QStringLiteral("Missing")); }},
  };
  for (const auto& removal : removals) {
    const platform::FileIdentity before = identityOf(path);
    removal.remove();
    EXPECT_NE(identityOf(path), before) << removal.name;
  }
}

TEST_F(OrlConfigFastDomXmlTest, AWriteProtectedFileIsNeitherWrittenNorChangedInTheCopy) {
  const QString path = writeFile(QStringLiteral("Orl.vqk"), ConfigDocument("<A>sold</A>"));
  // 0444 takes write permission away from everyone, and the store then opens the file read-only.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  EXPECT_TRUE(config.IsReadOnly());
  // On a read-only file, writes and deletes are dropped without an exception and change neither
  // the file nor the copy in memory.
  config.WriteString(QStringLiteral("A"), QStringLiteral("new"));
  config.DeleteKey(QStringLiteral("A"));
  EXPECT_EQ(contentOf(path), ConfigDocument("<A>sold</A>"));
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("old"));
  EXPECT_TRUE(config.KeyExists(QStringLiteral("A")));
}

TEST_F(OrlConfigFastDomXmlTest, BacksUpVqkFilesAboveFiveHundredBytesOnly) {
  const struct {
    const char* name;
    int size;
    bool backup;
  } cases[] = {
      {"Upper.VQK", 501, true}, {"lower.vqk", 501, true}, {"Mixed.vQk", 501, true},
      {"Small.vqk", 500, false}, {"Install.cfg", 501, false},
  };
  for (const auto& c : cases) {
    QByteArray bytes = ConfigDocument("<P>s</P>");
    // The padding goes inside the value, so the document stays well-formed and is exactly c.size
    // bytes long. For 501, the fill is 501 minus the length of the bare document.
    bytes.insert(bytes.indexOf("</P>"), QByteArray(c.size - bytes.size(), 'x'));
    ASSERT_EQ(bytes.size(), c.size);
    const QString path = writeFile(QString::fromLatin1(c.name), bytes);
    TOrlConfigXMLFast config;
    config.OpenFile(path);
    config.WriteString(QStringLiteral("Q"), QStringLiteral("changed"));
    // The backup keeps the folder and the complete base name and swaps the extension for .~vqk, so
    // lower.vqk gives lower.~vqk.
    const QString backup = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".~vqk");
    EXPECT_EQ(QFileInfo::exists(backup), c.backup) << c.name;
    if (c.backup) {
      // The backup holds the content from before the write.
      EXPECT_EQ(contentOf(backup), bytes) << c.name;
    }
  }
}

TEST_F(OrlConfigFastDomXmlTest, ABatchWritesOnceAtItsOutermostEnd) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  config.WriteString(QStringLiteral("Start"), QStringLiteral("x"));
  const platform::FileIdentity before = identityOf(path);
  // Batches nest, and only the EndCache that matches the first BeginCache writes.
  config.BeginCache();
  config.WriteString(QStringLiteral("A"), QStringLiteral("1"));
  config.BeginCache();
  config.WriteInteger(QStringLiteral("B"), 2);
  // The deletion inside the batch shows in the final file, which holds only A and B.
  config.DeleteKey(QStringLiteral("Start"));
  config.EndCache();
  EXPECT_EQ(identityOf(path), before);  // the inner end writes nothing
  // Dirty reports that the batch holds changes not yet written.
  EXPECT_TRUE(config.Dirty());
  config.EndCache();
  EXPECT_FALSE(config.Caching());
  // The store writes each element on its own line, with CR LF between the lines.
  EXPECT_EQ(contentOf(path), ConfigDocument("\r\n<A>s1</A>\r\n<B>i2</B>\r\n"));

  // A batch without a change writes nothing.
  const platform::FileIdentity written = identityOf(path);
  config.BeginCache();
  config.WriteString(QStringLiteral("A"), QStringLiteral("1"));
  config.EndCache();
  EXPECT_EQ(identityOf(path), written);
}

TEST_F(OrlConfigFastDomXmlTest, ABatchSurvivesAReloadInItsMiddle) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  config.BeginCache();
  config.WriteString(QStringLiteral("A"), QStringLiteral("1"));
  // A reload in the middle of a batch keeps the pending change in memory instead of replacing it
  // with the file's content.
  config.Reload();
  EXPECT_TRUE(config.Dirty());
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  config.EndCache();
  EXPECT_FALSE(config.Dirty());
  // Ending the batch after the reload writes the change and clears Dirty.
  EXPECT_EQ(contentOf(path), ConfigDocument("\r\n<A>s1</A>\r\n"));
}

TEST_F(OrlConfigFastDomXmlTest, ABatchKeepsWhatAnotherWriterStoredMeanwhile) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast batch;
  batch.OpenFile(path);
  TOrlConfigXMLFast other;
  other.OpenFile(path);
  batch.BeginCache();
  batch.WriteString(QStringLiteral("Mine"), QStringLiteral("m"));
  // The other object stores Theirs on disk while the batch is still open.
  other.WriteString(QStringLiteral("Theirs"), QStringLiteral("t"));
  batch.EndCache();
  TOrlConfigXMLFast check;
  check.OpenFile(path);
  // Ending the batch does not lose the other writer's value: both keys are found afterwards.
  EXPECT_EQ(check.ReadString(QStringLiteral("Mine"), QString()), QStringLiteral("m"));
  EXPECT_EQ(check.ReadString(QStringLiteral("Theirs"), QString()), QStringLiteral("t"));
}

TEST_F(OrlConfigFastDomXmlTest, ReadsLookAtTheFileOnceASecondAndTakeAnOldCopyAgain) {
  platform::ManualClock& clock = useManualClock();
  const QString path = writeFile(QStringLiteral("Orl.vqk"), ConfigDocument("<A>s1</A>"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  // This first read looks at the file and starts the one-second interval.
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));

  // A change the file's state shows: seen once the last look is more than a second back.
  TOrlConfigXMLFast other;
  other.OpenFile(path);
  other.WriteString(QStringLiteral("A"), QStringLiteral("2"));
  // Exactly 1000 ms after the last look is not yet more than a second, so the old copy still
  // serves.
  clock.advance(1000);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  // One more millisecond passes the second; the identity shows the other writer's change, and the
  // file is read again.
  clock.advance(1);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("2"));

  // A change the state does not show: taken when the copy is 600 seconds old, not at 599.
  ChangeUnseen(path, contentOf(path).replace("s2", "s3"));
  // Counted from the last read of the copy, 599999 ms is still under 600 seconds, and the
  // unchanged identity gives no reason to read.
  clock.advance(599999);  // since the copy was read
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("2"));
  // At 600000 ms the copy is old enough to be read again, although the identity shows no change.
  clock.advance(1);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("3"));

  // A copy read a day and five minutes ago.
  ChangeUnseen(path, contentOf(path).replace("s3", "s4"));
  // (86400 + 300) s = 86700 s, far above 600 s, is handled like any other age past the limit.
  clock.advance((24 * 3600 + 300) * 1000LL);
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("4"));
}

TEST_F(OrlConfigFastDomXmlTest, AMalformedFileShowsItsErrorsAndIsNeverWrittenOver) {
  const QByteArray broken = ConfigDocument("<A>s1</A><B>");
  const QString path = writeFile(QStringLiteral("Broken.vqk"), broken);
  TOrlConfigXMLFast config;
  try {
    // OpenFile loads the file at once. On a parse error it shows one error dialog with the
    // parser's details and then throws.
    config.OpenFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const VQException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Fehler in Datei: Broken.vqk"));
  }
  ASSERT_EQ(dialogs_.messages().size(), 1);
  EXPECT_EQ(dialogs_.messages()[0].type, mtError);
  EXPECT_EQ(dialogs_.messages()[0].text, QStringLiteral("Fehler in Datei: Broken.vqk"));
  EXPECT_FALSE(dialogs_.messages()[0].details.isEmpty());

  // While the file does not parse, writes and deletes throw, so the damaged bytes are never
  // replaced.
  EXPECT_THROW(config.WriteString(QStringLiteral("A"), QStringLiteral("new")), VQException);
  EXPECT_THROW(config.DeleteKey(QStringLiteral("A")), VQException);
  EXPECT_EQ(contentOf(path), broken);

  // Once the file is well-formed again, writes go on.
  writeFile(QStringLiteral("Broken.vqk"), ConfigDocument("<A>s1</A>"));
  // The write reads the file again, finds it well-formed, and keeps A while adding B.
  config.WriteString(QStringLiteral("B"), QStringLiteral("2"));
  TOrlConfigXMLFast check;
  check.OpenFile(path);
  EXPECT_EQ(check.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  EXPECT_EQ(check.ReadString(QStringLiteral("B"), QString()), QStringLiteral("2"));
}

// What the reader refuses to take is refused as a damaged file is, and never written over.
TEST_F(OrlConfigFastDomXmlTest, FilesTheReaderRefusesAreNeverWrittenOver) {
  struct Row {
    const char* name;
    std::function<QString()> make;  // makes the file, returns its path
    const char* reason;             // in the error details
  };
  const Row rows[] = {
      {"a control character XML does not allow",
       [&] { return writeFile(QStringLiteral("Control.vqk"), ConfigDocument("<A>sa\x01" "b</A>")); }, "U+0001"},
      {"a pipe",
       [&] {
         const QString path = pathOf(QStringLiteral("Pipe.vqk"));
         // A named pipe is not a regular file and is refused as such.
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
         return path;
       },
       "not a regular file"},
      {"a link to a device that never ends",
       [&] {
         const QString path = pathOf(QStringLiteral("Zero.vqk"));
         // The link leads to /dev/zero, which is no regular file either; reading it would never
         // reach an end.
         EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
         return path;
       },
       "not a regular file"},
      {"larger than any configuration",
       [&] {
         const QString path = writeFile(QStringLiteral("Huge.vqk"), QByteArray());
         // Extending an empty file makes it one byte over 256 MiB without using disk space. The
         // limit appears in the details as 268435456 bytes.
         EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), 256 * 1024 * 1024 + 1), 0);  // sparse
         return path;
       },
       "larger than 268435456 bytes"},
  };
  useManualClock();  // a write is tried again after pauses
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = row.make();
    // lstat looks at the name itself, so the link and the pipe are compared as they are, not their
    // targets. Inode, type, size and modification time must all stay the same.
    const auto state = [&] {
      struct stat st {};
      EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
      return std::tuple(st.st_ino, st.st_mode, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto before = state();
    const QString message = QStringLiteral("Fehler in Datei: ") + QFileInfo(path).fileName();
    const qsizetype shown = dialogs_.messages().size();
    TOrlConfigXMLFast config;
    try {
      config.OpenFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const VQException& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // Takes the first message shown since this row started. If none was shown, the details are
    // empty and the check below fails.
    const QString details = dialogs_.messages().size() > shown ? dialogs_.messages()[shown].details : QString();
    EXPECT_TRUE(details.contains(QLatin1String(row.reason))) << details.toStdString();
    EXPECT_THROW(config.WriteString(QStringLiteral("A"), QStringLiteral("new")), VQException);
    EXPECT_THROW(config.DeleteKey(QStringLiteral("A")), VQException);
    EXPECT_EQ(state(), before);
  }
}

// The file's name tells which folder is missing, as the open that waits for a file tells it.
TEST_F(OrlConfigFastDomXmlTest, AFileInAFolderThatDoesNotExistRaisesItsName) {
  platform::ManualClock& clock = useManualClock();
  const QString path = pathOf(QStringLiteral("missing/Orl.vqk"));
  TOrlConfigXMLFast config;
  // Opening does not touch the missing folder; the failure only comes with the first access.
  config.OpenFile(path);
  for (const std::function<void()>& access :
       {std::function<void()>([&] { config.ReadString(QStringLiteral("A"), QString()); }),
        std::function<void()>([&] { config.WriteString(QStringLiteral("A"), QStringLiteral("x")); })}) {
    try {
      access();
      ADD_FAILURE() << "no exception";
    } catch (const VQException& e) {
      // For a missing folder, the exception's message is the bare path of the file.
      EXPECT_EQ(e.Message(), path);
    }
  }
  EXPECT_GT(clock.slept(), 0);  // tried again, as every failed write is
  // The store never creates the missing folder.
  EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("missing"))));
}

// A key deeper than a load takes would make every later load of the file fail.
TEST_F(OrlConfigFastDomXmlTest, AKeyTooDeepToLoadIsRefusedAndTheFileStaysReadable) {
  useManualClock();
  const QString path = writeFile(QStringLiteral("Orl.vqk"), ConfigDocument("<A>s1</A>"));
  QStringList parts;
  // 999 parts of K make the deepest key that a load still accepts.
  for (int i = 0; i < 999; ++i) parts << QStringLiteral("K");
  const QString deepest = parts.join(u'\\');
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  config.WriteString(deepest, QStringLiteral("deep"));
  const QByteArray written = contentOf(path);
  try {
    // One more level makes 1000. It is refused before the file changes, and the message names the
    // limit.
    config.WriteString(deepest + QStringLiteral("\\K"), QStringLiteral("deeper"));
    ADD_FAILURE() << "a key of 1000 levels was written";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("999 levels"))) << e.Message().toStdString();
  }
  EXPECT_EQ(contentOf(path), written);
  TOrlConfigXMLFast check;
  check.OpenFile(path);
  // The file written at the deepest level still loads in a fresh object.
  EXPECT_EQ(check.ReadString(deepest, QString()), QStringLiteral("deep"));
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// A name that is no XML name would be written as it is and make the file unreadable, and an
// unreadable file is never written again: such a key part or attribute name is refused before
// anything changes, also inside a batch.
TEST_F(OrlConfigFastDomXmlTest, NamesThatAreNoXmlNamesAreRefusedAndTheFileStaysReadable) {
  useManualClock();
  const QString path = writeFile(QStringLiteral("Orl.vqk"), ConfigDocument("<A>s1</A>"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  const QByteArray before = contentOf(path);
  // Each of these breaks the XML name rules: a space, a markup character, a leading digit or
  // hyphen, a slash, or an equals sign.
  for (const QString& name : {QStringLiteral("My Variant"), QStringLiteral("a<b"), QStringLiteral("1st"),
                              QStringLiteral("a&b"), QStringLiteral("a\"b"), QStringLiteral("a/b"),
                              QStringLiteral("a=b"), QStringLiteral("-a")}) {
    SCOPED_TRACE(name.toStdString());
    // A bad name in the middle of a key path is refused as well.
    EXPECT_THROW(config.WriteString(QStringLiteral("K\\") + name + QStringLiteral("\\V"), QStringLiteral("x")), Exception);
    EXPECT_THROW(config.WriteAttribute(QStringLiteral("K"), name, QStringLiteral("x")), Exception);
    // Inside a batch the refused write throws out of InBatch. The earlier write of B in the same
    // batch does not reach the file either, as the content check shows.
    EXPECT_THROW(config.InBatch([&] {
      config.WriteString(QStringLiteral("B"), QStringLiteral("x"));
      config.WriteString(name, QStringLiteral("x"));
    }),
                 Exception);
    EXPECT_FALSE(config.KeyExists(QStringLiteral("K")));
    EXPECT_EQ(contentOf(path), before);
  }
  // An empty attribute name is refused too.
  EXPECT_THROW(config.WriteAttribute(QStringLiteral("K"), QString(), QStringLiteral("x")), Exception);
  // Names beyond ASCII and with the other name characters stay allowed.
  const QString allowed = QString::fromUtf16(u"Gr\u00F6\u00DFe_1.a-b:c");
  // The key part starts with an underscore, which a name may start with.
  config.WriteString(QStringLiteral("K\\_") + allowed, QStringLiteral("v"));
  config.WriteAttribute(QStringLiteral("K"), allowed, QStringLiteral("w"));
  TOrlConfigXMLFast check;
  check.OpenFile(path);
  EXPECT_EQ(check.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
  EXPECT_EQ(check.ReadString(QStringLiteral("K\\_") + allowed, QString()), QStringLiteral("v"));
  EXPECT_EQ(check.ReadAttribute(QStringLiteral("K"), allowed), QStringLiteral("w"));
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

TEST_F(OrlConfigFastDomXmlTest, FiveMissingReloadsInARowEndTheApplication) {
  platform::ManualClock& clock = useManualClock();
  const QString path = writeFile(QStringLiteral("Orl.vqk"), ConfigDocument("<A>s1</A>"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  // The file is removed behind the store's back after it was loaded.
  ASSERT_TRUE(QFile::remove(path));
  for (int i = 1; i <= 4; ++i) {
    // Each 600-second step makes the copy old enough for a read to look for the file again. That
    // look counts a miss, while the copy still answers.
    clock.advance(600 * 1000);
    EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));  // the copy serves
    EXPECT_EQ(config.MissingCount(), i);
  }
  EXPECT_EQ(application_.terminations, 0);
  clock.advance(600 * 1000);
  config.ReadString(QStringLiteral("A"), QString());
  // The fifth miss in a row ends the application through the application services, shows one
  // message and resets the count to zero.
  EXPECT_EQ(application_.terminations, 1);
  EXPECT_EQ(config.MissingCount(), 0);
  EXPECT_EQ(dialogs_.messageTexts(), QStringList({QStringLiteral("Katalogprojekt nicht lesbar! Anwendung wird beendet")}));
  EXPECT_FALSE(QFileInfo::exists(path));  // a file read before is not created anew by a read

  // The next change writes the file anew from the copy.
  config.WriteString(QStringLiteral("B"), QStringLiteral("2"));
  EXPECT_EQ(contentOf(path), ConfigDocument("\r\n<A>s1</A>\r\n<B>s2</B>\r\n"));
}

TEST_F(OrlConfigFastDomXmlTest, RectanglesCountFromZeroToTheirHighestIndex) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  // -1 means no rectangle is stored under W.
  EXPECT_EQ(config.GetRectHighIndex(QStringLiteral("W")), -1);
  const std::vector<TVQKRect> stored = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
  // The last argument is the highest index written, so indices 0 and 1 are stored.
  config.WriteRects(QStringLiteral("W"), stored, 1);  // the third is not written
  EXPECT_EQ(config.GetRectHighIndex(QStringLiteral("W")), 1);

  std::vector<TVQKRect> one = {{0, 0, 0, 1}};
  // A vector smaller than the stored count is left exactly as it is.
  config.ReadRects(QStringLiteral("W"), one);  // too small: unchanged
  EXPECT_EQ(one, std::vector<TVQKRect>({{0, 0, 0, 1}}));
  std::vector<TVQKRect> three(3, TVQKRect{-1, -1, -1, -1});
  config.ReadRects(QStringLiteral("W"), three);
  // Entries beyond the stored ones keep what the caller put there.
  EXPECT_EQ(three, std::vector<TVQKRect>({{1, 2, 3, 4}, {5, 6, 7, 8}, {-1, -1, -1, -1}}));
}

TEST_F(OrlConfigFastDomXmlTest, SubKeysComeParentsFirstWithRelativePaths) {
  const QString path = writeFile(QStringLiteral("Orl.vqk"),
                                 ConfigDocument("<INSTALL><INSTDIR>sK</INSTDIR><X><Y/></X></INSTALL><DATABASE/>"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  QStringList keys;
  // Keys come in document order, each parent before its children, as paths relative to the given
  // key with backslashes between the parts.
  config.GetSubKeys(QString(), &keys);
  EXPECT_EQ(keys, QStringList({QStringLiteral("INSTALL"), QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("INSTALL\\X"),
                               QStringLiteral("INSTALL\\X\\Y"), QStringLiteral("DATABASE")}));
  config.GetSubKeys(QStringLiteral("INSTALL"), &keys);
  EXPECT_EQ(keys, QStringList({QStringLiteral("INSTDIR"), QStringLiteral("X"), QStringLiteral("X\\Y")}));
  // An unknown key gives an empty list, replacing what the list held.
  config.GetSubKeys(QStringLiteral("NONE"), &keys);
  EXPECT_TRUE(keys.isEmpty());
  // A null list pointer is accepted, and nothing is filled.
  config.GetSubKeys(QString(), nullptr);  // nothing to fill
}

TEST_F(OrlConfigFastDomXmlTest, SectionsAreReplacedFromAnotherFileAndChildNamesSet) {
  const QString sourcePath = writeFile(
      QStringLiteral("Source.vqk"),
      ConfigDocument("<USER Count=\"2\"><A Mode=\"x\">sa<B>i1</B></A><C>bTrue</C></USER><OTHER>so</OTHER>"));
  const QString targetPath =
      writeFile(QStringLiteral("Target.vqk"), ConfigDocument("<USER Own=\"1\">skept<Old>sgone</Old></USER><KEEP>sk</KEEP>"));
  TOrlConfigXMLFast source;
  source.OpenFile(sourcePath);
  TOrlConfigXMLFast target;
  target.OpenFile(targetPath);
  const platform::FileIdentity before = identityOf(targetPath);
  // Replacing USER keeps the target's own attributes and text and adds the source's attributes
  // after them. The target's children are dropped and the source's children are copied with their
  // attributes. KEEP and the source's OTHER are left out of the change.
  target.ReplaceSection(source, QStringLiteral("USER"));
  EXPECT_NE(identityOf(targetPath), before);
  EXPECT_EQ(contentOf(targetPath),
            ConfigDocument("\r\n<USER Own=\"1\" Count=\"2\">skept\r\n<A Mode=\"x\">sa\r\n<B>i1</B>\r\n</A>\r\n<C>bTrue</C>\r\n"
                     "</USER>\r\n<KEEP>sk</KEEP>\r\n"));

  // GetChildNames below then reports exactly these names: A is gone, C stays and New is added.
  target.SetChildNames(QStringLiteral("USER"), {QStringLiteral("C"), QStringLiteral("New")});
  QStringList names;
  target.GetChildNames(QStringLiteral("USER"), names);
  EXPECT_EQ(names, QStringList({QStringLiteral("C"), QStringLiteral("New")}));
}

TEST_F(OrlConfigFastDomXmlTest, MultilingualElementsGiveALinePerLanguageAndKeepTheirNewGuid) {
  const QString path = writeFile(
      QStringLiteral("Orl.vqk"),
      ConfigDocument("<T><Title VQSP=\"ML\" GUID=\"G1\"><DE>sTitel</DE><EN>sTitle</EN></Title>"
               "<Other><Name VQSP=\"ML\"><FR>sNom</FR></Name></Other><Plain VQSP=\"FILE\"><DE>sx</DE></Plain></T>"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  QStringList lines;
  // With no language list, each multilingual element gives one line per language in a fixed set of
  // 36. The two ML elements give 72 lines, and the element marked FILE gives none.
  config.CollectMultiSpracheTexts(lines, nullptr);
  ASSERT_EQ(lines.size(), 72);
  EXPECT_EQ(lines[0], QStringLiteral("T\\Title:G1\tDE\tTitel"));
  EXPECT_EQ(lines[1], QStringLiteral("T\\Title:G1\tEN\tTitle"));
  // A language the element lacks still gets a line, with empty text.
  EXPECT_EQ(lines[2], QStringLiteral("T\\Title:G1\tFR\t"));
  // Name had no GUID; collecting gave it one of 32 characters.
  const QString guid = config.ReadAttribute(QStringLiteral("T\\Other\\Name"), QStringLiteral("GUID"));
  EXPECT_EQ(guid.size(), 32);
  // FR is third in the fixed order, after DE and EN, so Name's FR line sits at 36 + 2.
  EXPECT_EQ(lines[36 + 2], QStringLiteral("T\\Other\\Name:%1\tFR\tNom").arg(guid));
  EXPECT_TRUE(contentOf(path).contains(guid.toLatin1()));  // written when the batch closed

  const QStringList two = {QStringLiteral("EN"), QStringLiteral("DE")};
  // A given list replaces the fixed set and its order, here EN before DE.
  config.CollectMultiSpracheTexts(lines, &two);
  EXPECT_EQ(lines, QStringList({QStringLiteral("T\\Title:G1\tEN\tTitle"), QStringLiteral("T\\Title:G1\tDE\tTitel"),
                                QStringLiteral("T\\Other\\Name:%1\tEN\t").arg(guid),
                                QStringLiteral("T\\Other\\Name:%1\tDE\t").arg(guid)}));
}

// ---- Several processes on one file ----

// Runs body in the forked child; an exception becomes exit code 2 and a reported line.
int RunChild(const testsupport::ForkedProcess::Report& report, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    // The failure text goes back to the parent as a reported line, which the tests print next to a
    // non-zero exit code.
    report("failed " + ExceptionMessageW(e).toUtf8());
    return 2;
  }
}

TEST_F(OrlConfigFastDomXmlTest, AValueAnotherProcessWroteIsReadWithinASecond) {
  platform::ManualClock& clock = useManualClock();  // this process's clock; the writer's runs apart
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  config.WriteString(QStringLiteral("V"), QStringLiteral("0"));
  ASSERT_EQ(config.ReadString(QStringLiteral("V"), QString()), QStringLiteral("0"));

  testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report& report) {
    return RunChild(report, [&] {
      TOrlConfigXMLFast other;
      other.OpenFile(path);
      other.WriteString(QStringLiteral("V"), QStringLiteral("1"));
      report("written");
    });
  });
  // Waiting for the reported line ensures the child's write is on disk before the parent reads
  // again.
  ASSERT_EQ(writer.readLine(), QByteArray("written"));
  EXPECT_EQ(writer.exitCode(), 0);
  // Reads look at the file once a second: the new value comes with the first look after it.
  EXPECT_EQ(config.ReadString(QStringLiteral("V"), QString()), QStringLiteral("0"));
  clock.advance(1000);
  EXPECT_EQ(config.ReadString(QStringLiteral("V"), QString()), QStringLiteral("0"));
  clock.advance(1);
  EXPECT_EQ(config.ReadString(QStringLiteral("V"), QString()), QStringLiteral("1"));
}

TEST_F(OrlConfigFastDomXmlTest, ProcessesWritingTheirOwnKeysLoseNoUpdate) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  constexpr int kProcesses = 8;
  constexpr int kWrites = 25;
  // Each process writes only under its own P key, so a missing or wrong key shows an update lost
  // to another process.
  const auto keyOf = [](int process, int write) { return QStringLiteral("P%1\\K%2").arg(process).arg(write); };
  std::vector<std::unique_ptr<testsupport::ForkedProcess>> writers;
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<testsupport::ForkedProcess>([&, p](const testsupport::ForkedProcess::Report& report) {
      return RunChild(report, [&] {
        TOrlConfigXMLFast config;
        config.OpenFile(path);
        for (int i = 0; i < kWrites; ++i) {
          if (i % 5 == 4) {  // every fifth value in a batch with a deletion
            config.BeginCache();
            config.WriteInteger(keyOf(p, i), i);
            config.WriteString(keyOf(p, i) + QStringLiteral("\\Gone"), QStringLiteral("x"));
            config.DeleteKey(keyOf(p, i) + QStringLiteral("\\Gone"));
            config.EndCache();
          } else {
            config.WriteInteger(keyOf(p, i), i);
          }
        }
      });
    }));
  }
  for (int p = 0; p < kProcesses; ++p) {
    // A failing child's reported line, if any, is printed with its exit code.
    EXPECT_EQ(writers[size_t(p)]->exitCode(), 0) << writers[size_t(p)]->readLine(0).value_or("").toStdString();
  }
  TOrlConfigXMLFast check;
  check.OpenFile(path);
  int found = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i) found += check.ReadInteger(keyOf(p, i), -1) == i;
  EXPECT_EQ(found, kProcesses * kWrites);
  QStringList keys;
  check.GetSubKeys(QString(), &keys);
  // 8 parents plus 8 × 25 children make 208 keys, so none of the Gone keys is left.
  EXPECT_EQ(keys.size(), kProcesses * (1 + kWrites));
}

TEST_F(OrlConfigFastDomXmlTest, AWriterKilledInTheMiddleLeavesAFileThatLoadsAndBlocksNobody) {
  const QString path = pathOf(QStringLiteral("Orl.vqk"));
  // Each value is 4 Mi characters, large enough that the kill can fall while it is being written.
  constexpr int kValueSize = 4 << 20;
  testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report& report) {
    return RunChild(report, [&] {
      TOrlConfigXMLFast config;
      config.OpenFile(path);
      for (int i = 0;; ++i) {
        report("writing " + QByteArray::number(i));
        config.WriteString(QStringLiteral("Big"), QString(kValueSize, QChar(u'a' + i % 26)));
      }
    });
  });
  ASSERT_EQ(writer.readLine(), QByteArray("writing 0"));
  ASSERT_EQ(writer.readLine(), QByteArray("writing 1"));
  ASSERT_EQ(writer.readLine(), QByteArray("writing 2"));  // killed while the third value goes out
  writer.kill(SIGKILL);
  writer.wait();

  TOrlConfigXMLFast check;
  check.OpenFile(path);
  const QString value = check.ReadString(QStringLiteral("Big"), QString());
  ASSERT_EQ(value.size(), kValueSize);
  // Only one repeated character means the value is not a mix of two writes.
  EXPECT_TRUE(value == QString(kValueSize, value[0])) << "a torn value";
  // Writes 0, 1 and 2 use a, b and c. After "writing 2" the file holds b, c while that write runs,
  // or d if the writer moved on before the kill.
  EXPECT_TRUE(value[0] >= u'b' && value[0] <= u'd') << int(value[0].unicode());  // the old or the new value
  check.WriteString(QStringLiteral("After"), QStringLiteral("x"));  // the lock is free
  EXPECT_EQ(check.ReadString(QStringLiteral("After"), QString()), QStringLiteral("x"));
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

TEST_F(OrlConfigFastDomXmlTest, AFileNamedByALinkIsWrittenThroughTheLink) {
  const QString target = pathOf(QStringLiteral("data/Orl.cfg"));
  makeDir(QStringLiteral("data"));
  const QString link = pathOf(QStringLiteral("Orl.cfg"));
  // The link target is relative to the link's own folder.
  ASSERT_EQ(::symlink("data/Orl.cfg", QFile::encodeName(link).constData()), 0);
  TOrlConfigXMLFast config;
  config.OpenFile(link);
  config.WriteString(QStringLiteral("A"), QStringLiteral("1"));
  config.WriteString(QStringLiteral("A"), QStringLiteral("2"));
  // After two writes the name is still a link, so the new content went to the target instead of
  // replacing the link.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  TOrlConfigXMLFast direct;
  direct.OpenFile(target);
  EXPECT_EQ(direct.ReadString(QStringLiteral("A"), QString()), QStringLiteral("2"));
}

// ---- Writers killed half-way ----

constexpr uid_t kNobody = 65534;

// Waiting helps only where another process may let go of the file; a write the system refuses
// fails at once. The writer is an unprivileged user, since root may write anywhere.
TEST_F(OrlConfigFastDomXmlTest, AWriteTheSystemRefusesFailsWithoutWaiting) {
  openToUnprivilegedUsers();
  const QString folder = makeDir(QStringLiteral("catalogue"));
  const QString path = folder + QStringLiteral("/Orl.cfg");
  {
    TOrlConfigXMLFast config;
    config.OpenFile(path);
    // Written by the test's own user, the root of the comments below, before any permissions are
    // narrowed.
    config.WriteString(QStringLiteral("A"), QStringLiteral("root's"));
  }
  // 0755 lets others enter the folder but not add files to it; 0644 lets them only read the file.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  const QString closed = makeDir(QStringLiteral("closed"));
  // 0700 keeps every other user out of this folder.
  ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
  // (A file the user may not write is write-protected: it is left alone without a failure.)
  struct Row {
    const char* name;
    QString file;
  };
  const Row rows[] = {
      {"a new file in a folder the user may not add to", folder + QStringLiteral("/New.cfg")},
      {"a new file in a folder the user may not enter", closed + QStringLiteral("/New.cfg")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray answer = testsupport::runInForkedChild([&] {
      // If the switch of user fails, the row gets a distinct answer instead of writing as root.
      if (::setuid(kNobody) != 0) return QByteArray("no user");
      testsupport::ManualClockScope clock;
      TOrlConfigXMLFast config;
      try {
        config.OpenFile(row.file);
        config.WriteString(QStringLiteral("A"), QStringLiteral("nobody's"));
      } catch (const Exception&) {
        // The child's own manual clock records any pause before the write gave up.
        return QByteArray("refused after ") + QByteArray::number(clock.clock().slept());
      }
      return QByteArray("written");
    });
    // Both rows must fail without a single retry pause.
    EXPECT_EQ(answer, QByteArray("refused after 0"));
  }
  TOrlConfigXMLFast config;
  config.OpenFile(path);
  // The refused writers left root's file unchanged.
  EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("root's"));
}

// How a writer has to put the new content into the file.
enum class WriteWay {
  Renamed,                // root: a temporary file renamed over the file
  InPlaceForAnotherUser,  // an unprivileged user writes root's file in a folder it cannot add to
  InPlaceHardLinked,      // root: a file with a second name keeps its inode
};

struct KilledWriterCase {
  const char* name;
  WriteWay way;
};
// Lets gtest print a row by its name.
void PrintTo(const KilledWriterCase& row, std::ostream* out) { *out << row.name; }

// Names each parameterised test after its row.
std::string KilledWriterCaseName(const ::testing::TestParamInfo<KilledWriterCase>& row) { return row.param.name; }

class OrlConfigKilledWriterTest : public OrlConfigFastDomXmlTest, public ::testing::WithParamInterface<KilledWriterCase> {
 protected:
  // A catalogue folder with one configuration file written by root, prepared for the row's way of
  // writing. Root's folder takes no new files from another user, as an installed program's folder.
  void SetUp() override {
    OrlConfigFastDomXmlTest::SetUp();
    folder_ = makeDir(QStringLiteral("catalogue"));
    path_ = folder_ + QStringLiteral("/Orl.cfg");
    TOrlConfigXMLFast config;
    config.OpenFile(path_);
    // Every row starts from this one small value, which later checks expect to survive a killed
    // writer.
    config.WriteString(QStringLiteral("Small"), QStringLiteral("before"));
    switch (GetParam().way) {
      case WriteWay::Renamed: break;
      case WriteWay::InPlaceForAnotherUser:
        openToUnprivilegedUsers();
        // The folder takes no new files from others while the file is open to all, so the other
        // user can only write the file in place.
        ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0666), 0);
        break;
      case WriteWay::InPlaceHardLinked:
        // A second name on the same inode, which a rename over the first name would split apart.
        ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(secondName()).constData()), 0);
        break;
    }
  }

  QString secondName() const { return folder_ + QStringLiteral("/Orl-second-name.cfg"); }
  // For the forked writer: takes on the row's user. False when that fails.
  bool becomeWriter() const { return GetParam().way != WriteWay::InPlaceForAnotherUser || ::setuid(kNobody) == 0; }
  // The names in the folder, and in the machine's temporary places, besides the file's own.
  QStringList leftovers() const {
    // Hidden and system entries are listed too, so temporary names that start with a dot are
    // found.
    QStringList names = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeOne(QStringLiteral("Orl.cfg"));
    names.removeOne(QStringLiteral("Orl-second-name.cfg"));
    // Any file below the environment's var folder counts as a leftover too.
    QDirIterator machineWide(systemRoot() + QStringLiteral("/var"), QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
    while (machineWide.hasNext()) names << machineWide.next();
    return names;
  }
  // A writer of a large value, killed once it has written 32 KiB of the file.
  void killWriterHalfWay() {
    testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report& report) {
      // The helper ends the process once it has written 32 KiB. A setup failure returns 3, which
      // the signal check below reports.
      if (!becomeWriter() || !testsupport::dieWhenWritingPast(32 << 10)) return 3;
      return RunChild(report, [&] {
        TOrlConfigXMLFast config;
        config.OpenFile(path_);
        // 64 KiB of x is twice the limit, so the kill falls within writing this value.
        config.WriteString(QStringLiteral("Big"), QString(64 << 10, u'x'));
      });
    });
    const int status = writer.wait();
    // Only a death by SIGKILL counts; a normal exit means the write finished or the setup failed,
    // and the child's line is printed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << writer.readLine(0).value_or("").toStdString();
  }

  // Whether the bytes of the file on disk are a configuration the reader takes.
  bool parsesOnDisk() const {
    // Parses the bytes directly, without the store and without the restore that a store load
    // performs.
    TVQKConnector connector;
    return connector.Load(contentOf(path_));
  }

  QString folder_;
  QString path_;
};

TEST_P(OrlConfigKilledWriterTest, AWriterKilledHalfWayLeavesTheFileAsItWasAndNoTemporary) {
  const QByteArray before = contentOf(path_);
  ASSERT_NO_FATAL_FAILURE(killWriterHalfWay());
  // Writers in place leave the file itself torn. The renamed way changes the file only by a
  // complete rename, so it is not checked here.
  if (GetParam().way != WriteWay::Renamed) {
    ASSERT_FALSE(parsesOnDisk()) << "the writer died before it reached the file";
  }

  TOrlConfigXMLFast check;
  check.OpenFile(path_);
  EXPECT_EQ(check.ReadString(QStringLiteral("Small"), QString()), QStringLiteral("before"));
  EXPECT_EQ(check.ReadString(QStringLiteral("Big"), QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_EQ(contentOf(path_), before);  // the load put the file back
  // The next write in the folder, of another file, clears what the killed writer left.
  TOrlConfigXMLFast other;
  other.OpenFile(folder_ + QStringLiteral("/Other.cfg"));
  other.WriteString(QStringLiteral("A"), QStringLiteral("x"));
  // Only Other.cfg remains beside the file's own names: no temporary file or saved content,
  // neither in the folder nor below var.
  EXPECT_EQ(leftovers().join(u' ').toStdString(), "Other.cfg");
  check.WriteString(QStringLiteral("After"), QStringLiteral("x"));
  EXPECT_EQ(check.ReadString(QStringLiteral("After"), QString()), QStringLiteral("x"));
  // The second name still shows the file's content, so the store wrote in place instead of
  // renaming.
  if (GetParam().way == WriteWay::InPlaceHardLinked) {
    EXPECT_EQ(contentOf(secondName()), contentOf(path_));
  }
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// The installer's document-model file object reads such a file as it was too, and writes it
// whole again.
TEST_P(OrlConfigKilledWriterTest, TheDocumentModelReadsTheFileAsItWasAfterAKilledWriter) {
  const QByteArray before = contentOf(path_);
  ASSERT_NO_FATAL_FAILURE(killWriterHalfWay());

  TOrlConfigXML check;
  check.SetShowErrors(false);
  try {
    // A throw here fails the test with the exception's text.
    check.OpenFile(path_);
  } catch (const std::exception& e) {
    FAIL() << ExceptionMessageW(e).toStdString();
  }
  EXPECT_EQ(check.ReadString(QStringLiteral("Small"), QString()), QStringLiteral("before"));
  EXPECT_EQ(check.ReadString(QStringLiteral("Big"), QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_EQ(contentOf(path_), before);
  // The document-model store writes the whole file. The fast store then finds Small and After, and
  // still no Big.
  check.WriteString(QStringLiteral("After"), QStringLiteral("x"));
  TOrlConfigXMLFast fast;
  fast.OpenFile(path_);
  EXPECT_EQ(fast.ReadString(QStringLiteral("Small"), QString()), QStringLiteral("before"));
  EXPECT_EQ(fast.ReadString(QStringLiteral("After"), QString()), QStringLiteral("x"));
  EXPECT_EQ(fast.ReadString(QStringLiteral("Big"), QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// Writers killed at random moments, over and over: after every kill the file loads with a value
// one of the writers stored, and no temporary file outlives the next write.
TEST_P(OrlConfigKilledWriterTest, WritersKilledAtRandomMomentsLeaveNoUnreadableFile) {
  constexpr int kKills = 100;
  const QString counter = QStringLiteral("Counter");
  // A fixed seed makes the sequence of pauses, and so the kill moments, the same on every run.
  std::mt19937 random(20240611);
  // Pauses of up to 3 ms.
  std::uniform_int_distribution<long> pauseNs(0, 3000000);
  int unreadable = 0;
  int tornOnDisk = 0;
  int struckHalfWay = 0;  // kills that left a temporary file or saved content behind
  int tornBeforeLoad = 0;  // kills that left the file itself torn until the next load
  int mostLeftovers = 0;
  int lastSeen = -1;
  for (int kill = 0; kill < kKills; ++kill) {
    testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report& report) {
      if (!becomeWriter()) return 3;
      return RunChild(report, [&] {
        TOrlConfigXMLFast config;
        config.OpenFile(path_);
        report("ready");
        for (int i = 0;; ++i) {
          config.BeginCache();
          // kill * 1000 + i keeps the values of a later round above those of earlier rounds, as
          // long as a round stays below 1000 batches.
          config.WriteInteger(counter, kill * 1000 + i);
          // Fill ranges from 16 KiB to 16 KiB plus 6000 characters, so the file's length changes
          // from batch to batch.
          config.WriteString(QStringLiteral("Fill"), QString((16 << 10) + (i % 7) * 1000, QChar(u'a' + i % 26)));
          config.EndCache();
        }
      });
    });
    // Waiting for ready places the pause after the child has opened the file.
    ASSERT_EQ(writer.readLine(), QByteArray("ready"));
    // The pause only places the kill somewhere in the writes; nothing is waited for.
    const timespec pause{0, pauseNs(random)};
    ::nanosleep(&pause, nullptr);
    writer.kill(SIGKILL);
    const int status = writer.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << writer.readLine(0).value_or("").toStdString();
    // Leftovers are counted right after the kill, before any load could clear them.
    const int leftNow = int(leftovers().size());
    struckHalfWay += leftNow > 0;
    mostLeftovers = std::max(mostLeftovers, leftNow);
    // Counts raw files that are torn before the store's load has had a chance to restore them.
    tornBeforeLoad += !parsesOnDisk();

    try {
      TOrlConfigXMLFast check;
      check.OpenFile(path_);
      const int value = check.ReadInteger(counter, -1);
      // The counter must not go back across kills: a load yields the last completed batch or a
      // newer one, never an older one.
      EXPECT_GE(value, lastSeen) << "kill " << kill;
      lastSeen = std::max(lastSeen, value);
    } catch (const std::exception& e) {
      ++unreadable;
      ADD_FAILURE() << "kill " << kill << ": " << ExceptionMessageW(e).toStdString();
    }
    // After the store's load, the bytes on disk must parse again.
    tornOnDisk += !parsesOnDisk();
  }
  TOrlConfigXMLFast last;
  last.OpenFile(path_);
  // One more write clears whatever temporaries the last kill left.
  last.WriteString(QStringLiteral("Last"), QStringLiteral("x"));
  const QStringList left = leftovers();
  // The counts are printed for information only; the unreadable loads, the torn files after a load
  // and the final leftovers are asserted below.
  std::printf("%s: %d kills, %d of them half-way through a write, %d left the file torn until the next load, "
              "%d unreadable, %d torn on disk after a load, at most %d temporaries between writes, %d left at the "
              "end\n",
              GetParam().name, kKills, struckHalfWay, tornBeforeLoad, unreadable, tornOnDisk, mostLeftovers,
              int(left.size()));
  EXPECT_EQ(unreadable, 0);
  EXPECT_EQ(tornOnDisk, 0);
  EXPECT_EQ(left.join(u' ').toStdString(), "");
  EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// Each way of writing runs all three killed-writer tests, named after its row.
INSTANTIATE_TEST_SUITE_P(Ways, OrlConfigKilledWriterTest,
                         ::testing::Values(KilledWriterCase{"Renamed", WriteWay::Renamed},
                                           KilledWriterCase{"InPlaceForAnotherUser", WriteWay::InPlaceForAnotherUser},
                                           KilledWriterCase{"InPlaceHardLinked", WriteWay::InPlaceHardLinked}),
                         KilledWriterCaseName);

}  // namespace
