#include "foundation/system/SpannedZip.h"

#include "foundation/base/CodePages.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kDirectoryHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64EndLocator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr int kLocalHeaderSize = 30;
constexpr int kDirectoryHeaderSize = 46;
constexpr int kEndOfDirectorySize = 22;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
// A directory larger than this is taken for a damaged figure: a catalogue of a million files
// keeps its directory well below it.
constexpr qint64 kMaxDirectorySize = qint64(512) * 1024 * 1024;
// More than the entries of any set of discs add up to, and far more than any disk holds. Sizes
// beyond it are lies, and their sum must stay a figure that the callers' own arithmetic (free
// space, progress in percent) can count with.
constexpr qint64 kMaxUnpackedTotal = qint64(1) << 56;
constexpr qint64 kChunk = 256 * 1024;
constexpr int kMaxVolumes = 999;
constexpr int kZip64Field = 0x0001;
constexpr int kUnicodePathField = 0x7075;

template <class T>
T le(const char* at) {
  return qFromLittleEndian<T>(at);
}

QDateTime dosTime(quint16 time, quint16 date) {
  const QDate day((date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F);
  const QTime clock(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  if (!day.isValid() || !clock.isValid()) return {};
  return QDateTime(day, clock, Qt::LocalTime);
}

// The bytes as UTF-8; nothing when they are not valid UTF-8.
std::optional<QString> strictUtf8(const char* data, qsizetype size) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(QByteArrayView(data, size));
  if (utf8.hasError()) return std::nullopt;
  return decoded;
}

// An entry's stored name. Without the UTF-8 flag the archive does not say how its names are
// written: Info-ZIP on Unix stores them in UTF-8 regardless, DOS and Windows archivers in the
// OEM code page. Bytes that are not valid UTF-8 cannot have come from the former, whatever the
// flag claims: decoded as UTF-8 they would all become the replacement character, and names that
// differ only there would land on one file.
QString entryName(const QByteArray& raw) {
  if (const std::optional<QString> decoded = strictUtf8(raw.constData(), raw.size())) return *decoded;
  return OemToWide(raw);
}

// Parses the directory records; false with a text when they do not hold what the end record says.
bool parseDirectory(const QByteArray& directory, qint64 count, QList<TSpannedZipEntry>& entries, QString& error) {
  const char* data = directory.constData();
  qsizetype at = 0;
  if (count < 0 || count > directory.size() / kDirectoryHeaderSize) {
    error = QStringLiteral("the directory is shorter than its %1 entries").arg(count);
    return false;
  }
  entries.reserve(qsizetype(count));
  qint64 total = 0;
  for (qint64 i = 0; i < count; ++i) {
    if (at + kDirectoryHeaderSize > directory.size() || le<quint32>(data + at) != kDirectoryHeader) {
      error = QStringLiteral("directory entry %1 is damaged").arg(i + 1);
      return false;
    }
    TSpannedZipEntry entry;
    entry.Flags = le<quint16>(data + at + 8);
    entry.Method = le<quint16>(data + at + 10);
    entry.Modified = dosTime(le<quint16>(data + at + 12), le<quint16>(data + at + 14));
    entry.Crc32 = le<quint32>(data + at + 16);
    entry.CompressedSize = le<quint32>(data + at + 20);
    entry.Size = le<quint32>(data + at + 24);
    const int nameLength = le<quint16>(data + at + 28);
    const int extraLength = le<quint16>(data + at + 30);
    const int commentLength = le<quint16>(data + at + 32);
    qint64 disk = le<quint16>(data + at + 34);
    entry.LocalHeaderOffset = le<quint32>(data + at + 42);
    const qsizetype name = at + kDirectoryHeaderSize;
    const qsizetype extra = name + nameLength;
    const qsizetype next = extra + extraLength + commentLength;
    if (next > directory.size()) {
      error = QStringLiteral("directory entry %1 runs past the directory").arg(i + 1);
      return false;
    }
    entry.MadeOn = quint8(le<quint16>(data + at + 4) >> 8);
    entry.ExternalAttributes = le<quint32>(data + at + 38);
    const QByteArray rawName(data + name, nameLength);
    entry.StoredName = rawName;
    entry.Name = entryName(rawName);
    entry.StoredAsFolder = entry.IsFolder();
    // The extra block: Zip64's figures (those that did not fit, in this order; the first such
    // field counts) and Info-ZIP's Unicode path.
    bool zip64Read = false;
    for (qsizetype block = extra; block + 4 <= extra + extraLength;) {
      const int id = le<quint16>(data + block);
      const int length = le<quint16>(data + block + 2);
      if (block + 4 + length > extra + extraLength) break;
      if (id == kUnicodePathField) {
        // Version 1, the CRC-32 of the stored name it stands for, the name in UTF-8. A field whose
        // CRC does not match was left behind by a tool that renamed the entry, and one that is no
        // UTF-8 names nothing: the stored name holds.
        const char* field = data + block + 4;
        if (length > 5 && quint8(field[0]) == 1 &&
            le<quint32>(field + 1) == quint32(crc32(0L, reinterpret_cast<const Bytef*>(rawName.constData()), uInt(rawName.size()))))
          if (const std::optional<QString> unicodeName = strictUtf8(field + 5, length - 5)) entry.Name = *unicodeName;
      }
      if (id == kZip64Field && !zip64Read) {
        zip64Read = true;
        qsizetype field = block + 4;
        const qsizetype end = field + length;
        auto take64 = [&](qint64& value) {
          if (field + 8 > end) return;
          value = qint64(le<quint64>(data + field));
          field += 8;
        };
        if (entry.Size == 0xFFFFFFFF) take64(entry.Size);
        if (entry.CompressedSize == 0xFFFFFFFF) take64(entry.CompressedSize);
        if (entry.LocalHeaderOffset == 0xFFFFFFFF) take64(entry.LocalHeaderOffset);
        if (disk == 0xFFFF && field + 4 <= end) disk = le<quint32>(data + field);
      }
      block += 4 + length;
    }
    if (entry.Size < 0 || entry.CompressedSize < 0 || entry.LocalHeaderOffset < 0 || disk >= kMaxVolumes) {
      error = QStringLiteral("directory entry %1 has impossible figures").arg(i + 1);
      return false;
    }
    if (entry.Size > kMaxUnpackedTotal - total) {
      error = QStringLiteral("its entries up to %1 add up to more than any disk holds").arg(i + 1);
      return false;
    }
    total += entry.Size;
    entry.StartVolume = int(disk) + 1;
    entries.append(entry);
    at = next;
  }
  // Records past the count would be entries nobody unpacks: a count that lies about them would
  // leave files out of an installation that then looks complete.
  if (at != directory.size()) {
    error = QStringLiteral("it holds more than its %1 entries").arg(count);
    return false;
  }
  return true;
}

// The end record's figures.
struct EndRecord {
  qint64 lastDisk = 0;
  qint64 directoryDisk = 0;
  qint64 count = 0;
  qint64 size = 0;
  qint64 offset = 0;
  qsizetype at = -1;         // where the end record stands in the tail
  qsizetype zip64At = -1;    // where the locator stands, -1 without
};

bool findEndRecord(const QByteArray& tail, EndRecord& end) {
  const char* data = tail.constData();
  qsizetype at = tail.size() - kEndOfDirectorySize;
  while (at >= 0 && le<quint32>(data + at) != kEndOfDirectory) --at;
  if (at < 0) return false;
  end.at = at;
  end.lastDisk = le<quint16>(data + at + 4);
  end.directoryDisk = le<quint16>(data + at + 6);
  end.count = le<quint16>(data + at + 10);
  end.size = le<quint32>(data + at + 12);
  end.offset = le<quint32>(data + at + 16);
  if (at >= kZip64LocatorSize && le<quint32>(data + at - kZip64LocatorSize) == kZip64EndLocator) end.zip64At = at - kZip64LocatorSize;
  return true;
}

void applyZip64(const char* record, EndRecord& end) {
  end.lastDisk = le<quint32>(record + 16);
  end.directoryDisk = le<quint32>(record + 20);
  end.count = qint64(le<quint64>(record + 32));
  end.size = qint64(le<quint64>(record + 40));
  end.offset = qint64(le<quint64>(record + 48));
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

bool readExactly(platform::File& file, char* buffer, qint64 size) {
  while (size > 0) {
    const qint64 got = file.read(buffer, size);
    if (got <= 0) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

// The whole of an open regular file.
bool readAllOf(platform::File& file, QByteArray& content) {
  const qint64 size = file.size();
  if (size < 0) return false;
  content.resize(qsizetype(size));
  return readExactly(file, content.data(), size);
}

}  // namespace

QString SpannedVolumeName(const QString& firstVolume, int number) {
  const qsizetype dot = firstVolume.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? firstVolume + QLatin1Char('.') : firstVolume.left(dot + 1);
  return stem + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

// The volumes as far as known, and the one held open.
struct TSpannedZipReader::Volumes {
  QString first;
  TVolumeRequest request;
  QList<QString> paths;  // index: number - 1
  int openNumber = 0;
  platform::File file;
  bool cancelled = false;

  QString known(int number) const { return number - 1 < paths.size() ? paths[number - 1] : QString(); }

  // Opens volume number; false with a text when it cannot be had.
  bool open(int number, int volumeCount, QString& error) {
    if (openNumber == number && file.isOpen()) return true;
    if (number < 1 || (volumeCount > 0 && number > volumeCount) || number > kMaxVolumes) {
      error = QStringLiteral("the archive ends before volume %1").arg(number);
      return false;
    }
    file.close();
    openNumber = 0;
    QString path = known(number);
    if (number == 1) path = first;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
      const QString before = number > 1 ? known(number - 1) : QString();
      const QString base = before.isEmpty() ? first : before;
      const QString guess = platform::resolvePathCase(
          QFileInfo(base).path() + QLatin1Char('/') + fileName(SpannedVolumeName(first, number)));
      if (number == 1) {
        path = platform::resolvePathCase(first);
      } else if (QFileInfo(platform::toFileSystemPath(guess)).isFile()) {
        path = guess;
      } else if (request) {
        path = request(number, guess);
        if (path.isEmpty()) {
          cancelled = true;
          error = QStringLiteral("volume %1 was not given").arg(number);
          return false;
        }
      } else {
        path = guess;
      }
    }
    while (paths.size() < number) paths.append(QString());
    paths[number - 1] = path;
    // A volume may be anything a disc holds: a pipe or a device is refused, never waited on.
    file = platform::File::openRegular(platform::toFileSystemPath(path));
    if (!file.isOpen()) {
      error = QStringLiteral("volume %1 (%2) cannot be read: %3").arg(number).arg(path, platform::lastError().description());
      return false;
    }
    openNumber = number;
    return true;
  }
};

// Reads forward from a place in a volume, on into the next volumes where one ends.
class SpannedCursor {
 public:
  // limit: where the next thing of the archive begins (volume 0: not known).
  SpannedCursor(TSpannedZipReader::Volumes& volumes, int volumeCount, int number, qint64 offset, TSpannedZipReader::Place limit = {})
      : volumes_(volumes), count_(volumeCount), number_(number), offset_(offset), limit_(limit) {}

  // The bytes of what is read, counted from the cursor's start, as far as they are known.
  void setLength(qint64 length) { length_ = length; }

  // Exactly size bytes into buffer, or false with a text.
  bool read(char* buffer, qint64 size, QString& error) {
    while (size > 0) {
      if (!volumes_.open(number_, count_, error)) return false;
      const qint64 volumeSize = volumes_.file.size();
      if (offset_ > volumeSize || volumes_.file.seek(offset_, platform::File::SeekFrom::Beginning) < 0) {
        error = QStringLiteral("volume %1 is shorter than the archive says").arg(number_);
        return false;
      }
      const qint64 got = volumes_.file.read(buffer, size);
      if (got < 0) {
        error = QStringLiteral("volume %1 cannot be read").arg(number_);
        return false;
      }
      buffer += got;
      size -= got;
      offset_ += got;
      read_ += got;
      if (size > 0) {
        if (got > 0 && offset_ < volumeSize) continue;
        if (offset_ < volumeSize || (count_ > 0 && number_ >= count_)) {
          error = QStringLiteral("the archive ends early in volume %1").arg(number_);
          return false;
        }
        if (endsEarly(std::max(size, length_ - read_))) {
          error = QStringLiteral("volume %1 is shorter than the archive says").arg(number_);
          return false;
        }
        // This volume is at its end: the rest is on the next.
        ++number_;
        offset_ = 0;
      }
    }
    return true;
  }
  bool skip(qint64 size, QString& error) {
    char buffer[4096];
    while (size > 0) {
      const qint64 step = std::min<qint64>(size, sizeof buffer);
      if (!read(buffer, step, error)) return false;
      size -= step;
    }
    return true;
  }

 private:
  // Whether the volume being left ended before its time, with `left` bytes still to read. What
  // follows in the archive tells: when it begins on this volume, the read had to end on it too;
  // when it begins on the next, the rest must fit on that volume before it. Without the test the
  // rest would be looked for on the next volume and the error would name a later volume, or none.
  bool endsEarly(qint64 left) const {
    if (limit_.volume == 0) return false;
    return limit_.volume <= number_ || (limit_.volume == number_ + 1 && left > limit_.offset);
  }

  TSpannedZipReader::Volumes& volumes_;
  int count_;
  int number_;
  qint64 offset_;
  TSpannedZipReader::Place limit_;
  qint64 length_ = 0;
  qint64 read_ = 0;
};

TSpannedZipReader::TSpannedZipReader(const QString& firstVolume, TVolumeRequest request)
    : volumes_(std::make_unique<Volumes>()) {
  volumes_->first = firstVolume;
  volumes_->request = std::move(request);
}

TSpannedZipReader::~TSpannedZipReader() = default;

QString TSpannedZipReader::CurrentVolume() const {
  return volumes_->openNumber > 0 ? volumes_->known(volumes_->openNumber) : volumes_->first;
}

TZipResult TSpannedZipReader::ReadDirectory() {
  entries_.clear();
  starts_.clear();
  volumeCount_ = 0;
  const QString first = platform::resolvePathCase(volumes_->first);
  if (!platform::File::openRegular(platform::toFileSystemPath(first)).isOpen()) {
    const platform::Error why = platform::lastError();
    if (why.kind == platform::ErrorKind::NotFound)
      return TZipResult::Fail(QStringLiteral("the archive %1 is missing").arg(volumes_->first));
    return TZipResult::Fail(QStringLiteral("the archive %1 cannot be read: %2").arg(first, why.description()));
  }
  const QString zfc = platform::resolvePathCase(SpannedVolumeName(volumes_->first, 1).chopped(3) + QStringLiteral("zfc"));
  EndRecord end;
  QByteArray directory;
  QString error;
  if (platform::fileStatus(platform::toFileSystemPath(zfc))) {
    // The copy of the directory: the records, then the end records.
    platform::File file = platform::File::openRegular(platform::toFileSystemPath(zfc));
    const QString why = file.isOpen() ? QString() : QStringLiteral(": ") + platform::lastError().description();
    if (!file.isOpen() || file.size() > kMaxDirectorySize)
      return TZipResult::Fail(QStringLiteral("the archive's directory %1 cannot be read").arg(zfc) + why);
    QByteArray all;
    if (!readAllOf(file, all)) return TZipResult::Fail(QStringLiteral("the archive's directory %1 cannot be read").arg(zfc));
    if (!findEndRecord(all, end)) return TZipResult::Fail(QStringLiteral("%1 holds no archive directory").arg(zfc));
    qsizetype directoryEnd = end.at;
    if (end.zip64At >= kZip64EndSize && le<quint32>(all.constData() + end.zip64At - kZip64EndSize) == kZip64End) {
      applyZip64(all.constData() + end.zip64At - kZip64EndSize, end);
      directoryEnd = end.zip64At - kZip64EndSize;
    }
    if (end.size < 0 || end.size > directoryEnd) return TZipResult::Fail(QStringLiteral("%1 is shorter than its directory").arg(zfc));
    directory = all.mid(directoryEnd - qsizetype(end.size), qsizetype(end.size));
    volumeCount_ = int(std::min<qint64>(end.lastDisk + 1, kMaxVolumes));
  } else {
    // The last volume is the highest number beside the first.
    int last = 1;
    while (last < kMaxVolumes && QFileInfo::exists(platform::toFileSystemPath(
                                     platform::resolvePathCase(SpannedVolumeName(first, last + 1)))))
      ++last;
    const QString lastName = platform::toFileSystemPath(last == 1 ? first : platform::resolvePathCase(SpannedVolumeName(first, last)));
    platform::File file = platform::File::openRegular(lastName);
    const QString why = file.isOpen() ? QString() : QStringLiteral(": ") + platform::lastError().description();
    if (!file.isOpen() || file.size() < kEndOfDirectorySize)
      return TZipResult::Fail(QStringLiteral("the archive %1 is too short or cannot be read").arg(lastName) + why);
    const qint64 tailSize = std::min<qint64>(file.size(), 0xFFFF + kEndOfDirectorySize + kZip64LocatorSize);
    QByteArray tail(qsizetype(tailSize), '\0');
    if (file.seek(file.size() - tailSize, platform::File::SeekFrom::Beginning) < 0 || !readExactly(file, tail.data(), tailSize))
      return TZipResult::Fail(QStringLiteral("the archive %1 cannot be read").arg(lastName));
    if (!findEndRecord(tail, end)) return TZipResult::Fail(QStringLiteral("%1 holds no archive directory").arg(lastName));
    if (end.lastDisk + 1 > last)
      return TZipResult::Fail(QStringLiteral("the archive has %1 volumes, %2 were found").arg(end.lastDisk + 1).arg(last));
    volumeCount_ = last;
    if (end.zip64At >= 0) {
      const char* locator = tail.constData() + end.zip64At;
      const qint64 disk = le<quint32>(locator + 4);
      const qint64 offset = qint64(le<quint64>(locator + 8));
      QByteArray record(kZip64EndSize, '\0');
      if (disk >= kMaxVolumes || offset < 0 ||
          !SpannedCursor(*volumes_, volumeCount_, int(disk) + 1, offset).read(record.data(), kZip64EndSize, error) ||
          le<quint32>(record.constData()) != kZip64End)
        return TZipResult::Fail(QStringLiteral("the archive's large-archive record is damaged") +
                                (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
      applyZip64(record.constData(), end);
    }
    if (end.size < 0 || end.size > kMaxDirectorySize || end.offset < 0 || end.directoryDisk >= kMaxVolumes)
      return TZipResult::Fail(QStringLiteral("the archive's end record is damaged"));
    directory.resize(qsizetype(end.size));
    if (!SpannedCursor(*volumes_, volumeCount_, int(end.directoryDisk) + 1, end.offset).read(directory.data(), end.size, error)) {
      if (volumes_->cancelled) return {TZipStatus::Cancelled, error};
      return TZipResult::Fail(QStringLiteral("the archive's directory cannot be read: ") + error);
    }
  }
  if (!parseDirectory(directory, end.count, entries_, error)) {
    entries_.clear();
    return TZipResult::Fail(QStringLiteral("the archive's directory is damaged: ") + error);
  }
  for (const TSpannedZipEntry& entry : entries_)
    if (entry.StartVolume > volumeCount_)
      return TZipResult::Fail(QStringLiteral("%1 starts on volume %2 of %3").arg(entry.Name).arg(entry.StartVolume).arg(volumeCount_));
  starts_.reserve(entries_.size() + 1);
  for (const TSpannedZipEntry& entry : entries_) starts_.append({entry.StartVolume, entry.LocalHeaderOffset});
  starts_.append({int(std::min<qint64>(end.directoryDisk, kMaxVolumes)) + 1, end.offset});
  std::sort(starts_.begin(), starts_.end());
  return {};
}

TZipResult TSpannedZipReader::Extract(const TSpannedZipEntry& entry, const TSink& sink, const TProgress& progress) {
  if (entry.IsEncrypted()) return TZipResult::Fail(QStringLiteral("%1 is encrypted").arg(entry.Name));
  if (entry.Method != 0 && entry.Method != 8)
    return TZipResult::Fail(QStringLiteral("%1 is packed by method %2, which this reader does not know").arg(entry.Name).arg(entry.Method));
  if (entry.Method == 0 && entry.CompressedSize != entry.Size)
    return TZipResult::Fail(QStringLiteral("%1 is stored with two different sizes").arg(entry.Name));
  QString error;
  const auto failed = [&](const QString& text) -> TZipResult {
    if (volumes_->cancelled) return {TZipStatus::Cancelled, text};
    return TZipResult::Fail(entry.Name + QStringLiteral(": ") + text);
  };
  // What follows the entry in the archive: its bytes end before it.
  const Place start{entry.StartVolume, entry.LocalHeaderOffset};
  const auto next = std::upper_bound(starts_.cbegin(), starts_.cend(), start);
  SpannedCursor cursor(*volumes_, volumeCount_, entry.StartVolume, entry.LocalHeaderOffset, next == starts_.cend() ? Place{} : *next);
  cursor.setLength(kLocalHeaderSize);
  char header[kLocalHeaderSize];
  if (!cursor.read(header, kLocalHeaderSize, error)) return failed(error);
  if (le<quint32>(header) != kLocalHeader) return failed(QStringLiteral("no entry where the directory points"));
  const qint64 names = qint64(le<quint16>(header + 26)) + le<quint16>(header + 28);
  cursor.setLength(kLocalHeaderSize + names + entry.CompressedSize);
  if (!cursor.skip(names, error)) return failed(error);

  z_stream stream{};
  const bool deflated = entry.Method == 8;
  if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return failed(QStringLiteral("zlib cannot start"));
  struct End {
    z_stream* stream;
    bool active;
    ~End() {
      if (active) inflateEnd(stream);
    }
  } end{&stream, deflated};

  QByteArray input(int(kChunk), '\0');
  QByteArray output(int(kChunk), '\0');
  qint64 remaining = entry.CompressedSize;
  qint64 written = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool streamEnded = !deflated;
  const auto deliver = [&](const char* data, qint64 size) -> bool {
    if (size == 0) return true;
    if (written + size > entry.Size) {
      error = QStringLiteral("it unpacks to more than its size of %1 bytes").arg(entry.Size);
      return false;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    written += size;
    if (!sink(data, size)) {
      error = QStringLiteral("it cannot be written");
      return false;
    }
    return true;
  };
  while (remaining > 0) {
    const qint64 step = std::min<qint64>(remaining, kChunk);
    if (!cursor.read(input.data(), step, error)) return failed(error);
    remaining -= step;
    if (!deflated) {
      if (!deliver(input.constData(), step)) return failed(error);
    } else {
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = uInt(step);
      while (stream.avail_in > 0 && !streamEnded) {
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = uInt(output.size());
        const int code = inflate(&stream, Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
          return failed(QStringLiteral("its packed data is damaged"));
        if (!deliver(output.constData(), output.size() - qint64(stream.avail_out))) return failed(error);
        if (code == Z_STREAM_END) streamEnded = true;
        if (code == Z_BUF_ERROR) break;
      }
    }
    if (progress && !progress(written, entry.Size)) return {TZipStatus::Cancelled, entry.Name + QStringLiteral(": cancelled")};
  }
  // Output still held by zlib after the last input.
  while (deflated && !streamEnded) {
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int code = inflate(&stream, Z_FINISH);
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return failed(QStringLiteral("its packed data is damaged"));
    if (!deliver(output.constData(), output.size() - qint64(stream.avail_out))) return failed(error);
    if (code == Z_STREAM_END) streamEnded = true;
    else if (stream.avail_out != 0) break;
  }
  if (!streamEnded) return failed(QStringLiteral("its packed data ends early"));
  if (written != entry.Size) return failed(QStringLiteral("it unpacks to %1 bytes, not %2").arg(written).arg(entry.Size));
  if (quint32(crc) != entry.Crc32) return failed(QStringLiteral("its CRC-32 does not match (the data is damaged)"));
  return {};
}

bool HoldsControlCharacter(const QString& name) {
  return std::any_of(name.cbegin(), name.cend(), [](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
  });
}

QString ConfinedEntryPath(const QString& name) {
  QString path = name;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return {};
  if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) return {};
  if (HoldsControlCharacter(path)) return {};
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  QStringList kept;
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String("..")) return {};
    if (part == QLatin1String(".")) continue;
    // A drive letter or a stream name would be a different place on the system the archive
    // came from; here it is refused rather than guessed.
    if (part.contains(QLatin1Char(':'))) return {};
    kept << part;
  }
  return kept.join(QLatin1Char('/'));
}

platform::OpenFolder MakeConfinedFolder(const platform::OpenFolder& root, const QStringList& parts) {
  platform::OpenFolder walked;
  const platform::OpenFolder* at = &root;
  for (const QString& part : parts) {
    walked = at->makeSubFolder(QFile::encodeName(part));
    if (!walked.isOpen()) return {};
    at = &walked;
  }
  return walked;
}

TZipResult UnpackEntryIntoFolder(TSpannedZipReader& reader, const TSpannedZipEntry& entry, const platform::OpenFolder& root,
                                 const QString& relativePath, const TSpannedZipReader::TProgress& progress) {
  // What a link would point to is not the archive's to decide; its target as a file's content
  // would be a file nobody made.
  if (entry.IsSymLink()) return TZipResult::Fail(entry.Name + QStringLiteral(": it is a symbolic link, which is not unpacked"));
  QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty() || !root.isOpen()) return TZipResult::Fail(entry.Name + QStringLiteral(": no place to unpack to"));
  const QString name = parts.takeLast();
  platform::OpenFolder subFolder;
  if (!parts.isEmpty()) {
    subFolder = MakeConfinedFolder(root, parts);
    if (!subFolder.isOpen())
      return TZipResult::Fail(entry.Name + QStringLiteral(": its folder cannot be made (a link or a file stands in its way)"));
  }
  platform::PendingFile pending = platform::PendingFile::create(parts.isEmpty() ? root : subFolder, QFile::encodeName(name));
  if (!pending.isOpen())
    return TZipResult::Fail(entry.Name + QStringLiteral(": it cannot be written: ") + platform::lastError().description());
  const TZipResult result = reader.Extract(
      entry, [&](const char* data, qint64 size) { return pending.write(data, size) == size; }, progress);
  if (!result.Ok()) {
    pending.discard();
    return result;
  }
  if (!pending.commit(std::optional<QDateTime>(entry.Modified), entry.Permissions()))
    return TZipResult::Fail(entry.Name + QStringLiteral(": it cannot be put in place: ") + platform::lastError().description());
  return {};
}
