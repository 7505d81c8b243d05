#pragma once
// A test-side writer of spanned ZIP archives, to give the reader archives whose every byte the
// test chooses: entries stored or deflated, cut into volumes at any offsets (an entry or the
// directory running over a volume's end), the directory's copy (".zfc"), and hostile details
// (names, a wrong CRC-32, the encryption flag) written as asked.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <optional>
#include <utility>

namespace testsupport {

struct TestZipEntry {
  TestZipEntry(QByteArray entryName, QByteArray entryData, bool deflated = true)
      : name(std::move(entryName)), data(std::move(entryData)), deflate(deflated) {}
  QByteArray name;
  QByteArray data;
  bool deflate = true;
  quint16 flags = 0;
  // A CRC-32 to store instead of the right one.
  std::optional<quint32> crc;
  // DOS time and date as stored (default: 2024-05-17 13:45:30).
  quint16 dosTime = (13 << 11) | (45 << 5) | 15;
  quint16 dosDate = ((2024 - 1980) << 9) | (5 << 5) | 17;
  // "Version made by" (high byte: the system, 0 DOS, 3 Unix) and the external attributes (the DOS
  // attributes in the low byte, a Unix mode in the high 16 bits).
  quint16 madeBy = 20;
  quint32 externalAttributes = 0;
  // The directory record's extra field.
  QByteArray directoryExtra;
  // A size for the directory record to state instead of the data's, in a Zip64 field.
  std::optional<qint64> statedSize;

  // The entry as made on Unix with its st_mode (type and permission bits).
  TestZipEntry& onUnix(quint32 mode) {
    madeBy = (3 << 8) | 30;
    externalAttributes = mode << 16;
    return *this;
  }
};

// Info-ZIP's Unicode path field (0x7075) for a directory record whose stored name is storedName.
inline QByteArray unicodePathField(const QByteArray& storedName, const QByteArray& utf8Name, std::optional<quint32> nameCrc = {}) {
  const quint32 crc = nameCrc.value_or(quint32(crc32(0, reinterpret_cast<const Bytef*>(storedName.constData()), uInt(storedName.size()))));
  const quint16 size = quint16(1 + 4 + utf8Name.size());
  QByteArray field;
  for (const quint32 value : {quint32(0x7075), quint32(size)}) field.append(char(value & 0xFF)).append(char(value >> 8));
  field.append(char(1));
  for (int shift = 0; shift < 32; shift += 8) field.append(char((crc >> shift) & 0xFF));
  return field + utf8Name;
}

struct TestZipArchive {
  QList<QByteArray> volumes;
  // The directory records and the end record, as a ".zfc" holds them.
  QByteArray directoryCopy;
};

inline QByteArray rawDeflate(const QByteArray& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// The archive cut at the given offsets of its byte stream (ascending; none: one volume).
inline TestZipArchive makeSpannedZip(const QList<TestZipEntry>& entries, const QList<qint64>& cuts) {
  auto le16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto le32 = [&](QByteArray& out, quint32 v) {
    le16(out, quint16(v & 0xFFFF));
    le16(out, quint16(v >> 16));
  };
  // Where a stream offset lies: its volume (from 0) and the offset in it.
  auto place = [&](qint64 at) {
    qint64 start = 0;
    int volume = 0;
    for (qint64 cut : cuts) {
      if (at < cut) break;
      start = cut;
      ++volume;
    }
    return std::make_pair(volume, at - start);
  };
  QByteArray stream;
  QByteArray directory;
  for (const TestZipEntry& entry : entries) {
    const QByteArray packed = entry.deflate ? rawDeflate(entry.data) : entry.data;
    const quint32 crc = entry.crc.value_or(quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size()))));
    const auto [volume, offset] = place(stream.size());
    const quint16 method = entry.deflate ? 8 : 0;
    QByteArray local;
    le32(local, 0x04034b50);
    le16(local, 20);
    le16(local, entry.flags);
    le16(local, method);
    le16(local, entry.dosTime);
    le16(local, entry.dosDate);
    le32(local, crc);
    le32(local, quint32(packed.size()));
    le32(local, quint32(entry.data.size()));
    le16(local, quint16(entry.name.size()));
    le16(local, 0);
    local += entry.name;
    stream += local + packed;
    le32(directory, 0x02014b50);
    le16(directory, entry.madeBy);
    le16(directory, 20);
    le16(directory, entry.flags);
    le16(directory, method);
    le16(directory, entry.dosTime);
    le16(directory, entry.dosDate);
    le32(directory, crc);
    QByteArray extra = entry.directoryExtra;
    le32(directory, quint32(packed.size()));
    if (entry.statedSize) {
      le32(directory, 0xFFFFFFFF);
      QByteArray zip64;
      le16(zip64, 0x0001);
      le16(zip64, 8);
      le32(zip64, quint32(quint64(*entry.statedSize) & 0xFFFFFFFF));
      le32(zip64, quint32(quint64(*entry.statedSize) >> 32));
      extra.prepend(zip64);
    } else {
      le32(directory, quint32(entry.data.size()));
    }
    le16(directory, quint16(entry.name.size()));
    le16(directory, quint16(extra.size()));
    le16(directory, 0);  // comment
    le16(directory, quint16(volume));
    le16(directory, 0);
    le32(directory, entry.externalAttributes);
    le32(directory, quint32(offset));
    directory += entry.name + extra;
  }
  const auto [directoryVolume, directoryOffset] = place(stream.size());
  stream += directory;
  QByteArray end;
  le32(end, 0x06054b50);
  le16(end, quint16(cuts.size()));
  le16(end, quint16(directoryVolume));
  le16(end, quint16(entries.size()));
  le16(end, quint16(entries.size()));
  le32(end, quint32(directory.size()));
  le32(end, quint32(directoryOffset));
  le16(end, 0);
  stream += end;
  TestZipArchive archive;
  qint64 start = 0;
  for (qint64 cut : cuts) {
    archive.volumes << stream.mid(start, cut - start);
    start = cut;
  }
  archive.volumes << stream.mid(start);
  archive.directoryCopy = directory + end;
  return archive;
}

// Writes the volumes as <folder>/ZMB.001, ZMB.002, ... (each in its own folder when folders are
// given), and the directory's copy as ZMB.ZFC beside the first when asked. The first volume.
inline QString writeSpannedZip(const TestZipArchive& archive, const QStringList& folders, bool withDirectoryCopy) {
  QString first;
  for (int i = 0; i < archive.volumes.size(); ++i) {
    const QString folder = folders.value(i, folders.last());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/ZMB.%1").arg(i + 1, 3, 10, QLatin1Char('0'));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(archive.volumes[i]);
    if (i == 0) first = path;
  }
  if (withDirectoryCopy) {
    QFile file(folders.first() + QStringLiteral("/ZMB.ZFC"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(archive.directoryCopy);
  }
  return first;
}

// A set made by Info-ZIP as on a Linux desktop (UTF-8 locale): "zip -s <splitSize>" run in
// sourceFolder over names (folders with their contents, links stored as links), written into
// workFolder. Its volumes (".z01", ".z02", ..., ".zip") in order, and the directory's copy cut
// from them as a set's ".zfc" holds it; no volume and the reason in error when zip fails.
inline TestZipArchive infoZipSplit(const QString& sourceFolder, const QStringList& names, const QString& workFolder,
                                   const QString& splitSize, QString& error) {
  QDir().mkpath(workFolder);
  QProcess zip;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  zip.setProcessEnvironment(environment);
  zip.setWorkingDirectory(sourceFolder);
  zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), QStringLiteral("-s"),
                                               splitSize, workFolder + QStringLiteral("/set.zip")} +
                                       names);
  if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
    error = QStringLiteral("zip failed (is it installed? bash scripts/install-deps.sh): ") + zip.errorString() + QLatin1Char(' ') +
            QString::fromLocal8Bit(zip.readAllStandardError());
    return {};
  }
  QStringList parts = QDir(workFolder).entryList({QStringLiteral("set.z[0-9][0-9]")}, QDir::Files, QDir::Name);
  parts << QStringLiteral("set.zip");
  TestZipArchive archive;
  for (const QString& part : parts) {
    QFile file(workFolder + QLatin1Char('/') + part);
    if (!file.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("volume %1 cannot be read").arg(part);
      return {};
    }
    archive.volumes << file.readAll();
  }
  // The end record names the volume and the offset where the directory starts.
  const QByteArray& last = archive.volumes.last();
  const qsizetype end = last.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
  if (end < 0 || end + 22 > last.size()) {
    error = QStringLiteral("the last volume holds no end record");
    return {};
  }
  const auto byte = [&](qsizetype at) { return quint32(quint8(last.at(end + at))); };
  const int directoryVolume = int(byte(6) | byte(7) << 8);
  const qsizetype directoryOffset = qsizetype(byte(16) | byte(17) << 8 | byte(18) << 16 | byte(19) << 24);
  if (directoryVolume >= archive.volumes.size()) {
    error = QStringLiteral("the end record names volume %1 of %2").arg(directoryVolume + 1).arg(archive.volumes.size());
    return {};
  }
  archive.directoryCopy = archive.volumes[directoryVolume].mid(directoryOffset);
  for (qsizetype v = directoryVolume + 1; v < archive.volumes.size(); ++v) archive.directoryCopy += archive.volumes[v];
  return archive;
}

}  // namespace testsupport
