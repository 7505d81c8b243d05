#include "database/exchange/OrlDbsBlobFiles.h"

#include "foundation/base/VQTypes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// Sizes from empty to larger than one read of an unknown size, so that the order of the files
// cannot come out right by accident.
QByteArray bytesNumbered(int number) { return QByteArray(number * 997 % 70000, char('a' + number % 26)); }

TEST(TBlobFileWriterTest, FinishReturnsWithEveryFileWholeUnderANameNoFileHadBefore) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  // Files of an earlier export: their names are never given again, their contents stay.
  QSet<QString> before;
  for (int i = 0; i < 50; ++i) {
    const QString name = QStringLiteral("%1.blob").arg(100000000000LL + i * 7919LL, 12, 10, QLatin1Char('0'));
    writeFile(folder + u'/' + name, "old");
    before << name;
  }
  TBlobFileWriter writer;
  writer.SetFolder(folder);
  std::vector<std::pair<QString, QByteArray>> written;
  // More bytes than the writer queues at a time (Write waits for its threads).
  const QByteArray large(3 << 20, 'L');
  for (int i = 0; i < 400; ++i) {
    const QByteArray content = i % 40 == 0 ? large + QByteArray::number(i) : bytesNumbered(i + 1);
    written.emplace_back(writer.Write(content.constData(), qint32(content.size())), content);
  }
  const QString ownName = writer.NewName();
  writer.Finish();

  const QRegularExpression form(QStringLiteral("^[0-9]{12}\\.blob$"));
  QSet<QString> names;
  for (const auto& [name, content] : written) {
    EXPECT_TRUE(form.match(name).hasMatch()) << qPrintable(name);
    EXPECT_FALSE(before.contains(name)) << qPrintable(name);
    names << name;
    EXPECT_EQ(contentOf(folder + u'/' + name), content) << qPrintable(name);
  }
  EXPECT_EQ(names.size(), 400);
  EXPECT_FALSE(names.contains(ownName) || before.contains(ownName));
  for (const QString& name : before) EXPECT_EQ(contentOf(folder + u'/' + name), "old");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 450);
}

TEST(TBlobFileWriterTest, AFileThatCannotBeCreatedIsReportedNotLost) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/Blobs");
  ASSERT_TRUE(QDir().mkpath(folder));
  TBlobFileWriter writer;
  writer.SetFolder(folder);
  // The folder goes while the writer holds it open: no file can be created in it any more.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  const QByteArray content(100, 'x');
  const QString name = writer.Write(content.constData(), qint32(content.size()));
  try {
    writer.Finish();
    FAIL() << "Finish reported a file that was never written as done";
  } catch (const VQException& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("kann nicht erstellt werden"))) << qPrintable(error.Message());
    EXPECT_TRUE(error.Message().contains(name)) << qPrintable(error.Message());
  }
  // A folder that does not exist cannot be chosen at all.
  EXPECT_THROW(writer.SetFolder(dir.path() + QStringLiteral("/missing")), VQException);
}

struct PrefetchCase {
  const char* name;
  int threads;
  qint64 maxBytesAhead;
};

class TBlobFilePrefetchTest : public ::testing::TestWithParam<PrefetchCase> {};

TEST_P(TBlobFilePrefetchTest, GivesEveryFileInTheListsOrderAndNothingForAMissingOne) {
  QTemporaryDir dir;
  QStringList paths;
  std::vector<QByteArray> expected;
  for (int i = 0; i < 300; ++i) {
    const QString path = dir.path() + QStringLiteral("/f%1.blob").arg(i);
    if (i % 17 == 5) {
      expected.emplace_back();  // never written
    } else {
      expected.push_back(bytesNumbered(i));
      writeFile(path, expected.back());
    }
    // A file named twice is read twice.
    paths << (i % 50 == 49 ? paths.front() : path);
    if (i % 50 == 49) expected.back() = expected.front();
  }
  TBlobFilePrefetch prefetch(paths, GetParam().threads, GetParam().maxBytesAhead);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(prefetch.TakeNext(), expected[i]) << "file " << i;
  EXPECT_TRUE(prefetch.TakeNext().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Limits, TBlobFilePrefetchTest,
                         ::testing::Values(PrefetchCase{"OneThread", 1, 32 << 20},
                                           PrefetchCase{"FourThreads", 4, 32 << 20},
                                           // Less than any file: one file at a time, never stuck.
                                           PrefetchCase{"NoRoomAhead", 3, 1}),
                         [](const ::testing::TestParamInfo<PrefetchCase>& row) { return std::string(row.param.name); });

TEST(TBlobFilePrefetchTest, GoesAwayBeforeEveryFileIsTaken) {
  QTemporaryDir dir;
  QStringList paths;
  for (int i = 0; i < 100; ++i) {
    paths << dir.path() + QStringLiteral("/f%1").arg(i);
    writeFile(paths.back(), bytesNumbered(i));
  }
  TBlobFilePrefetch prefetch(paths, 2, 4096);
  EXPECT_EQ(prefetch.TakeNext(), bytesNumbered(0));
  // The destructor stops threads that wait for room ahead.
}

TEST(ReadWholeFileTest, ReadsRegularFilesAndFilesWithoutASize) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/f");
  const QByteArray content = bytesNumbered(71);
  writeFile(path, content);
  QByteArray read;
  EXPECT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, content);
  // A file whose size says nothing is read to its end.
  EXPECT_TRUE(ReadWholeFile(QStringLiteral("/proc/self/status"), read));
  EXPECT_TRUE(read.contains("Name:"));
  EXPECT_FALSE(ReadWholeFile(dir.path() + QStringLiteral("/missing"), read));
  EXPECT_TRUE(read.isEmpty());
  EXPECT_FALSE(ReadWholeFile(dir.path(), read));
}

}  // namespace
