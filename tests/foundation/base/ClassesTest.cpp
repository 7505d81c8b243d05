/*
 * Exercises the in-memory and file-backed stream classes. It covers seeking relative to the end,
 * short reads at the end of the data, resizing that clamps the position, saving and loading whole
 * files, copying between streams, and the exceptions raised when a file cannot be opened or
 * created. Both fixtures derive from the temporary-environment test, so root() is a fresh folder
 * for every file written here.
 */
#include "foundation/base/Classes.h"
#include "foundation/base/SysUtils.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class TMemoryStreamTest : public testsupport::TempEnvironmentTest {};

TEST_F(TMemoryStreamTest, SeeksReadsAndShrinks) {
  TMemoryStream stream;
  stream.WriteBuffer("0123456789", 10);
  // Writing ten bytes leaves the position at 10, so seeking -3 from the end lands at 10 - 3 = 7.
  // The following read of up to 8 bytes then gets only the 3 that are left.
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 7);
  // Zero-filled so that the 3 bytes read form a terminated string for EXPECT_STREQ.
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 3);
  EXPECT_STREQ(buffer, "789");
  stream.SetSize(4);  // position beyond the new end moves to the end
  EXPECT_EQ(stream.Position(), 4);
  // With the position equal to the size of 4, a read returns 0 rather than failing.
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST_F(TMemoryStreamTest, SavesAndLoadsFiles) {
  const QString path = root() + QStringLiteral("/data.bin");
  // The explicit length of 10 keeps the embedded zero byte, where the plain C-string constructor
  // would stop.
  const QByteArray bytes("\x00\x01\xFEpayload", 10);
  TMemoryStream out;
  out.WriteBuffer(bytes.constData(), bytes.size());
  out.SaveToFile(path);

  TMemoryStream in;
  in.LoadFromFile(path);
  EXPECT_EQ(QByteArray(in.Memory(), int(in.Size())), bytes);
  // Loading rewinds the stream, and the copy below expects a count of 0 to take all 10 bytes.
  EXPECT_EQ(in.Position(), 0);

  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(in, 0), bytes.size());
  EXPECT_EQ(QByteArray(copy.Memory(), int(copy.Size())), bytes);
}

TEST_F(TMemoryStreamTest, ReportsFilesThatCannotBeOpenedOrCreated) {
  TMemoryStream stream;
  try {
    stream.LoadFromFile(root() + QStringLiteral("/missing.bin"));
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    // Only the prefix with the quoted path is compared; qPrintable shows the full message if it
    // differs.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Datei \"") + root())) << qPrintable(e.Message());
  }
  EXPECT_THROW(stream.SaveToFile(root() + QStringLiteral("/no/such/folder/x.bin")), EFCreateError);
}

class TFileStreamTest : public testsupport::TempEnvironmentTest {};

TEST_F(TFileStreamTest, CreatesWritesSeeksAndReads) {
  const QString path = root() + QStringLiteral("\\stream.bin");
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer("0123456789", 10);
    EXPECT_EQ(out.Size(), 10);
    out.SetSize(4);
    // Shrinking to 4 pulls the position from 10 back to 4. The closing brace destroys the stream,
    // closing the file before it is reopened for reading.
    EXPECT_EQ(out.Position(), 4);
  }
  TFileStream in(path, fmOpenRead | fmShareDenyWrite);
  char buffer[8] = {};
  // The file now holds 4 bytes, so -2 from the end is position 2 and only "23" remains to be read.
  EXPECT_EQ(in.Seek(-2, TSeekOrigin::soEnd), 2);
  EXPECT_EQ(in.Read(buffer, 8), 2);
  EXPECT_STREQ(buffer, "23");
  EXPECT_EQ(in.FileName(), path);
}

TEST_F(TFileStreamTest, ShareModesDecideWhoElseMayOpen) {
  const QString path = writeFile(QStringLiteral("shared.txt"), "x");
  // Two readers that both deny writing may coexist. An exclusive read-write open then fails with
  // the sharing-violation reason appended to the open message, and fmCreate on the same file fails
  // as well.
  TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
  TFileStream secondReader(path, fmOpenRead | fmShareDenyWrite);
  try {
    TFileStream writer(path, fmOpenReadWrite | fmShareExclusive);
    ADD_FAILURE() << "an exclusive open must fail while others read";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Datei \"%1\" kann nicht ge\u00f6ffnet werden. %2")
                               .arg(path, QStringLiteral("The file is in use by another process (sharing violation)")));
  }
  EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(root() + QStringLiteral("/no/folder/x"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(root() + QStringLiteral("/missing"), fmOpenRead), EFOpenError);
}

}  // namespace
