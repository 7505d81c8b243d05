// Feeds arbitrary bytes to the spanned archive reader as a set of volumes: the first input byte
// chooses the number of volumes (1 to 3) and whether the directory's copy (".zfc") is there, the
// next bytes where the input is cut; the rest is the archive. Every entry whose name passes
// ConfinedEntryPath is unpacked into a folder of its own. Nothing may crash, hang, or write
// anything anywhere but below that folder; an entry's bytes reach the sink only up to its size.

#include "foundation/system/SpannedZip.h"

#include "platform/FileLayer.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Entries above this size are read into a counting sink only, so that a run stays quick.
constexpr qint64 kLargestUnpacked = 1 << 20;

QTemporaryDir& workFolder() {
  static QTemporaryDir folder;
  return folder;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// Everything below the folder, relative; links are listed, never followed.
QStringList contentOf(const QString& folder) {
  QStringList names;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
  names.sort();
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const QString base = workFolder().path();
  const QString set = base + QStringLiteral("/set");
  const QString inst = base + QStringLiteral("/inst");
  QDir(set).removeRecursively();
  QDir(inst).removeRecursively();
  QDir().mkpath(set);
  QDir().mkpath(inst);

  const int volumes = 1 + data[0] % 3;
  const bool directoryCopy = (data[0] & 0x80) != 0;
  const QByteArray input(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));
  qsizetype cuts[2] = {qsizetype(data[1]) * qsizetype(input.size()) / 256, qsizetype(data[2]) * qsizetype(input.size()) / 256};
  if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  QByteArray rest = input;
  QByteArray zfc;
  if (directoryCopy) {
    // The directory's copy is the input's tail from the second cut.
    zfc = input.mid(cuts[1]);
    rest = input.left(cuts[1]);
  }
  qsizetype at = 0;
  for (int n = 1; n <= volumes; ++n) {
    const qsizetype end = n == volumes ? rest.size() : std::min(rest.size(), cuts[n - 1]);
    writeFile(set + QStringLiteral("/ZMB.%1").arg(n, 3, 10, QLatin1Char('0')), rest.mid(at, std::max<qsizetype>(end - at, 0)));
    at = std::max(at, end);
  }
  if (directoryCopy) writeFile(set + QStringLiteral("/ZMB.ZFC"), zfc);

  TSpannedZipReader reader(set + QStringLiteral("/ZMB.001"), [&](int number, const QString&) {
    return number <= volumes ? set + QStringLiteral("/ZMB.%1").arg(number, 3, 10, QLatin1Char('0')) : QString();
  });
  if (reader.ReadDirectory().Ok()) {
    const platform::OpenFolder folder = platform::OpenFolder::open(inst);
    for (const TSpannedZipEntry& entry : reader.Entries()) {
      const QString relative = ConfinedEntryPath(entry.Name);
      if (relative.isEmpty() || entry.IsFolder()) continue;
      if (relative.startsWith(QLatin1Char('/')) || relative.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        std::fprintf(stderr, "a confined name leads out: %s\n", qPrintable(relative));
        std::abort();
      }
      if (entry.Size > kLargestUnpacked) {
        qint64 delivered = 0;
        reader.Extract(entry, [&](const char*, qint64 bytes) {
          delivered += bytes;
          return true;
        });
        if (delivered > entry.Size) std::abort();
        continue;
      }
      UnpackEntryIntoFolder(reader, entry, folder, relative);
    }
  }
  // Nothing beside the two folders, and the volumes as written.
  const QStringList top = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  if (top != QStringList({QStringLiteral("inst"), QStringLiteral("set")})) {
    std::fprintf(stderr, "written outside its folder: %s\n", qPrintable(top.join(QLatin1Char(' '))));
    std::abort();
  }
  for (const QString& name : contentOf(set))
    if (!name.startsWith(QLatin1String("ZMB."))) {
      std::fprintf(stderr, "written into the volumes' folder: %s\n", qPrintable(name));
      std::abort();
    }
  // Below the installation folder: no link, and no temporary file left behind.
  for (const QString& name : contentOf(inst)) {
    const QFileInfo info(inst + QLatin1Char('/') + name);
    if (info.isSymLink() || name.contains(QLatin1String(".copy."))) {
      std::fprintf(stderr, "left in the installation folder: %s\n", qPrintable(name));
      std::abort();
    }
  }
  return 0;
}
