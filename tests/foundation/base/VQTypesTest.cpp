/*
 * Covers the basic types: the growable memory stream, the exception family and its message
 * conversions, the rounding and flag helpers, writing line lists to files, and the thread wrapper.
 * The stream reserves capacity in whole growth steps and trims to exactly the requested size when
 * that size equals the current one. Exceptions keep a wide message, a narrow code-page copy and a
 * UTF-8 what(). The file tests run inside a temporary directory that TempEnvironmentTest provides
 * through root().
 */
#include "foundation/base/VQTypes.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <stdexcept>

namespace {

TEST(TFastMemoryStream, GrowsInItsStepAndTrimsToAnUnchangedSize) {
  TFastMemoryStream stream;
  // The default step is 8192; the constructor flag used in the next test selects 32768.
  EXPECT_EQ(stream.GrowthStep(), 8192);
  const char byte = 'x';
  stream.WriteBuffer(&byte, 1);
  // A single byte already reserves a whole step.
  EXPECT_EQ(stream.Capacity(), 8192);

  const QByteArray more(8192, 'y');
  stream.WriteBuffer(more.constData(), more.size());  // 8193 bytes in all
  EXPECT_EQ(stream.Size(), 8193);
  // 8193 bytes need two steps of 8192, so capacity rounds up to 16384.
  EXPECT_EQ(stream.Capacity(), 16384);

  TFastMemoryStream sized;
  sized.SetSize(20000);
  // 20000 rounds up to three steps: 3 × 8192 = 24576.
  EXPECT_EQ(sized.Capacity(), 24576);
  sized.SetSize(20000);  // the size it already has: trimmed to exactly that
  EXPECT_EQ(sized.Capacity(), 20000);
  sized.SetSize(0);
  // Size zero frees the buffer, so Memory() returns null.
  EXPECT_EQ(sized.Capacity(), 0);
  EXPECT_EQ(sized.Memory(), nullptr);
}

TEST(TFastMemoryStream, LargeBlocksGrowInThirtyTwoKilobyteSteps) {
  TFastMemoryStream stream(true);
  EXPECT_EQ(stream.GrowthStep(), 32768);
  stream.SetSize(1);
  EXPECT_EQ(stream.Capacity(), 32768);
  stream.SetSize(32769);
  // 32769 is one byte over one large step, so two steps are reserved: 2 × 32768 = 65536.
  EXPECT_EQ(stream.Capacity(), 65536);
}

TEST(TFastMemoryStream, KeepsContentsWhenItGrows) {
  TFastMemoryStream stream;
  QByteArray written;
  for (int i = 0; i < 5000; ++i) {
    const QByteArray piece = QByteArray::number(i) + ',';
    stream.WriteBuffer(piece.constData(), piece.size());
    written += piece;
  }
  ASSERT_EQ(stream.Size(), written.size());
  // Memory() exposes the written bytes directly, checked here before reading back through the
  // position.
  EXPECT_EQ(QByteArray(stream.Memory(), int(stream.Size())), written);
  stream.SetPosition(0);
  QByteArray readBack(written.size(), '\0');
  stream.ReadBuffer(readBack.data(), readBack.size());
  EXPECT_EQ(readBack, written);
  char extra;
  // Reading past the end throws EReadError rather than returning a short count.
  EXPECT_THROW(stream.ReadBuffer(&extra, 1), EReadError);
}

TEST(ExceptionMessageW, KeepsNonLatinTextOfTheSystemsExceptions) {
  const QString russian = QStringLiteral("Ошибка базы данных: таблица «Детали»");
  try {
    throw VQDBException(russian);
  } catch (const std::exception& e) {
    // For the library's own exceptions the wide message comes back unchanged.
    EXPECT_EQ(ExceptionMessageW(e), russian);
    const auto& own = dynamic_cast<const VQException&>(e);
    // The narrow message is the code-page form: Cyrillic has no place in Windows-1252,
    // the guillemets and the colon do.
    EXPECT_EQ(own.AnsiMessage(), QByteArray("?????? ???? ??????: ??????? \xAB??????\xBB"));
    // what() carries the same text as UTF-8, so the non-Latin message survives through the
    // standard interface.
    EXPECT_EQ(QString::fromUtf8(e.what()), russian);
  }
}

TEST(ExceptionMessageW, TakesTheTextOfOtherExceptions) {
  EXPECT_EQ(ExceptionMessageW(std::runtime_error("Grüße")), QStringLiteral("Grüße"));
  // A text in the system code page is no UTF-8: it is read in that code page.
  EXPECT_EQ(ExceptionMessageW(std::runtime_error("Gr\xFC\xDF" "e \x80 5")), QStringLiteral("Grüße € 5"));
  // An EConvertError built from a wide string keeps its umlaut through ExceptionMessageW.
  EXPECT_EQ(ExceptionMessageW(EConvertError(QStringLiteral("'x' ist kein gültiger Integerwert"))),
            QStringLiteral("'x' ist kein gültiger Integerwert"));
}

TEST(Exception, RecordsWhereItWasRaised) {
  const EFOpenError error(QStringLiteral("gone"));
  // The trace is recorded at construction, since this error is never thrown.
  EXPECT_FALSE(error.StackTrace().isEmpty());
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
  struct Row { long double x; int expected; };
  for (const Row row : {Row{2.5L, 3}, Row{-2.5L, -3}, Row{-2.4L, -2}, Row{2.4999L, 2}, Row{0.5L, 1},
                        Row{-0.5L, -1}, Row{0.0L, 0}, Row{2147483646.5L, 2147483647}}) {
    EXPECT_EQ(RoundHalfAway(row.x), row.expected) << double(row.x);
  }
  EXPECT_THROW(RoundHalfAway(3e9L), EConvertError);
}

TEST(IntToBool, ReadsAndWritesMessageFlags) {
  EXPECT_FALSE(IntToBool(0));
  // Any nonzero value reads as true, negatives included.
  EXPECT_TRUE(IntToBool(-7));
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_EQ(BoolToInt(false), 0);
}

class SaveWideStringsToFileTest : public testsupport::TempEnvironmentTest {};

TEST_F(SaveWideStringsToFileTest, WritesUtf16WithMarkAndNoBreakAfterTheLastLine) {
  const QString path = root() + QStringLiteral("/lines.txt");
  SaveWideStringsToFile({QStringLiteral("A"), QStringLiteral("Ж")}, path, true);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The expected bytes are the UTF-16 little-endian mark followed by each code unit low byte
  // first, with CR LF only between lines.
  EXPECT_EQ(file.readAll(), QByteArray("\xFF\xFE" "A\0\r\0\n\0\x16\x04", 10));
}

TEST_F(SaveWideStringsToFileTest, WritesEightBitTextInTheSystemCodePage) {
  const QString path = root() + QStringLiteral("/lines.txt");
  SaveWideStringsToFile({QStringLiteral("€uro"), QStringLiteral("Ж"), QString()}, path, false);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each character becomes one code-page byte, "Ж" has none and becomes "?", and the empty last
  // line leaves the file ending in the CR LF placed before it.
  EXPECT_EQ(file.readAll(), QByteArray("\x80uro\r\n?\r\n"));
}

TEST_F(SaveWideStringsToFileTest, RaisesWhenTheFileCannotBeCreated) {
  // Missing parent directories are not created; the failure surfaces as EFCreateError.
  EXPECT_THROW(SaveWideStringsToFile({QStringLiteral("x")}, root() + QStringLiteral("/missing/dir/f.txt"), true),
               EFCreateError);
}

class CountingThread : public TVQThread {
 public:
  // Atomic because the worker thread increments it while the test thread reads it.
  std::atomic<int> runs{0};

 protected:
  void Execute() override {
    ++runs;
    while (!Terminated()) QThread::msleep(1);
  }
};

TEST(TVQThread, StartRunsTheThreadOnlyOnce) {
  CountingThread thread;
  EXPECT_FALSE(thread.isRunning());
  thread.Start();
  // A second Start on a running thread must not launch Execute again.
  thread.Start();
  thread.Terminate();
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 1);
  thread.Start();  // a finished thread is not run again
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 1);
}

class FailingThread : public TVQThread {
 protected:
  // The exception leaves Execute; the wrapper must catch and store it so that WaitFor returns
  // normally.
  void Execute() override { throw VQException(QStringLiteral("Verbindung verloren")); }
};

TEST(TVQThread, AnExceptionEndsTheThreadAndIsKept) {
  CountingThread normal;
  normal.Start();
  normal.Terminate();
  normal.WaitFor();
  // A normal finish leaves no stored exception.
  EXPECT_FALSE(normal.FatalException());

  FailingThread failing;
  failing.Start();
  failing.WaitFor();
  ASSERT_TRUE(failing.FatalException());
  try {
    // The stored pointer rethrows with its VQException type and message intact.
    std::rethrow_exception(failing.FatalException());
  } catch (const VQException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Verbindung verloren"));
  }
}

// Only the reported result is checked.
TEST(EnableDEP, ReportsThatDataIsNotExecutable) { EXPECT_TRUE(EnableDEP()); }

}  // namespace
