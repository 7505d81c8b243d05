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
#include <QString>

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
};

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
    le16(directory, 20);
    le16(directory, 20);
    le16(directory, entry.flags);
    le16(directory, method);
    le16(directory, entry.dosTime);
    le16(directory, entry.dosDate);
    le32(directory, crc);
    le32(directory, quint32(packed.size()));
    le32(directory, quint32(entry.data.size()));
    le16(directory, quint16(entry.name.size()));
    le16(directory, 0);  // extra
    le16(directory, 0);  // comment
    le16(directory, quint16(volume));
    le16(directory, 0);
    le32(directory, 0);
    le32(directory, quint32(offset));
    directory += entry.name;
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

}  // namespace testsupport
