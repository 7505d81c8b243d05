#pragma once
// Reading a ZIP archive spanned over numbered volumes, as a set of discs carries a catalogue:
// "<name>.001" on the first disc, "<name>.002" on the second and so on, and beside the first
// volume, optionally, "<name>.zfc": a copy of the archive's directory (the directory records and
// the end records), so that the directory can be read without the last disc. An archive that
// Info-ZIP's "zip -s" split, renamed from ".z01, .z02, ..., .zip" to ".001, .002, ...", reads the
// same way.
//
// Our own reader over zlib (raw inflate, CRC-32): no library on this system reads this layout,
// with the directory in a file of its own and the next volume coming from a question to the user
// (a disc prompt) rather than from a file beside the first.
//
// Only stored (0) and deflated (8) entries unpack; encrypted entries are refused. Zip64 fields are
// read where they stand. Every figure the archive gives is checked against what is there: a
// damaged or hostile archive gives an error, never a read outside its data, and an entry's bytes
// reach the caller only up to its stated size and are checked against its CRC-32 at the end.

#include "platform/FileLayer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TSpannedZipEntry {
  // The name as stored (an archive made on Windows may hold "\" between folders). Read as UTF-8
  // when its bytes are valid UTF-8 (Info-ZIP on Unix stores UTF-8 without saying so; the entry's
  // UTF-8 flag decides nothing), else in the DOS code page 850; Info-ZIP's Unicode path field
  // wins where it is valid UTF-8.
  QString Name;
  // The name's bytes as the archive stores them, before any decoding and any Unicode path field.
  QByteArray StoredName;
  // Whether the stored name, before a Unicode path field, names a folder.
  bool StoredAsFolder = false;
  quint16 Flags = 0;
  quint16 Method = 0;
  quint32 Crc32 = 0;
  qint64 CompressedSize = 0;
  qint64 Size = 0;
  // The volume the entry starts on, counted from 1 as the volumes' names count.
  int StartVolume = 1;
  qint64 LocalHeaderOffset = 0;
  // The stored DOS time as local time; invalid when the stored fields name no time.
  QDateTime Modified;
  // The system the entry was made on ("version made by", high byte: 0 DOS, 3 Unix, ...).
  quint8 MadeOn = 0;
  // The DOS attributes in the low byte; on Unix the file's st_mode in the high 16 bits.
  quint32 ExternalAttributes = 0;

  bool IsFolder() const { return Name.endsWith(QLatin1Char('/')) || Name.endsWith(QLatin1Char('\\')); }
  // Whether the Unicode path field turns a file into a folder or a folder into a file: the entry
  // then says two things of itself, and which is meant is not known (a file's bytes would be
  // dropped for an empty folder).
  bool NamesContradict() const { return IsFolder() != StoredAsFolder; }
  // Whether the archive writes the other entry's name as this one's: the same stored bytes, read
  // as the same name. Names that only read alike (a Unicode path field over other bytes, one text
  // in UTF-8 and in the DOS code page) are not written alike.
  bool WrittenAs(const TSpannedZipEntry& other) const { return StoredName == other.StoredName && Name == other.Name; }
  bool IsEncrypted() const { return (Flags & 1) != 0; }
  // The Unix st_mode (type and permission bits) of an entry made on Unix; 0 when it has none.
  quint32 UnixMode() const { return MadeOn == 3 ? ExternalAttributes >> 16 : 0; }
  bool IsSymLink() const { return (UnixMode() & 0170000) == 0120000; }
  // The permission bits the entry's file is installed from, as a copied file from its source's:
  // its own, 0644 for an entry made on DOS or Windows.
  quint32 Permissions() const { return UnixMode() != 0 ? UnixMode() & 07777 : 0644; }
};

enum class TZipStatus { Ok, Cancelled, Failed };

struct TZipResult {
  TZipStatus Status = TZipStatus::Ok;
  // What went wrong, in English, naming the entry or the volume.
  QString Text;
  bool Ok() const { return Status == TZipStatus::Ok; }
  static TZipResult Fail(const QString& text) { return {TZipStatus::Failed, text}; }
};

class TSpannedZipReader {
 public:
  // The path of volume number (2, 3, ...) when it does not lie beside the volume before it
  // (guess: its name there). An empty answer cancels the read.
  using TVolumeRequest = std::function<QString(int number, const QString& guess)>;
  // The bytes of an entry, in order; false stops the unpacking (it then fails).
  using TSink = std::function<bool(const char* data, qint64 size)>;
  // Bytes of the entry unpacked so far and its size; false cancels.
  using TProgress = std::function<bool(qint64 done, qint64 total)>;

  explicit TSpannedZipReader(const QString& firstVolume, TVolumeRequest request = {});
  ~TSpannedZipReader();
  TSpannedZipReader(const TSpannedZipReader&) = delete;
  TSpannedZipReader& operator=(const TSpannedZipReader&) = delete;

  // Reads the directory from the ".zfc" beside the first volume when there is one, else from the
  // last volume (the highest number beside the first volume).
  TZipResult ReadDirectory();
  const QList<TSpannedZipEntry>& Entries() const { return entries_; }
  // The volumes the archive says it has; 0 before the directory is read.
  int VolumeCount() const { return volumeCount_; }
  // Unpacks an entry into the sink: raw inflate or a plain copy, size and CRC-32 checked.
  TZipResult Extract(const TSpannedZipEntry& entry, const TSink& sink, const TProgress& progress = {});
  // The volume read last (the first volume before any read).
  QString CurrentVolume() const;

 private:
  struct Volumes;
  friend class SpannedCursor;
  // A place in the archive: a volume (from 1) and an offset in it.
  struct Place {
    int volume = 0;
    qint64 offset = 0;
    auto operator<=>(const Place&) const = default;
  };
  std::unique_ptr<Volumes> volumes_;
  QList<TSpannedZipEntry> entries_;
  int volumeCount_ = 0;
  // Where the entries and the directory begin, in order: what follows an entry tells where its
  // bytes must end.
  QList<Place> starts_;
};

// The volume of number in the first volume's naming: "ZMB.001" and 3 give "ZMB.003".
QString SpannedVolumeName(const QString& firstVolume, int number);

// An entry's name as a path below the folder it unpacks into, with "/" between its parts;
// empty when the name may not be written there: an absolute name, a drive letter, a ".." part,
// an empty part, a control character. "." parts are dropped; a folder's trailing "/" stays off.
QString ConfinedEntryPath(const QString& name);
// Whether the name holds a control character: C0, DEL or C1 (a terminal takes U+009B as the
// start of a command as it takes ESC "[").
bool HoldsControlCharacter(const QString& name);

// Unpacks an entry into the file at relativePath (ConfinedEntryPath's form) below the open folder:
// the folders on the way are made where missing and never followed when they are links; the file
// is written under a temporary name and renamed over an earlier one only when it is complete and
// its CRC-32 is right, with the entry's modification time and the mode a copy of a file with the
// entry's permissions gets. A failed, cancelled or killed unpacking leaves the earlier file or
// none. A symbolic link is refused: neither the link nor a file holding its target is written.
TZipResult UnpackEntryIntoFolder(TSpannedZipReader& reader, const TSpannedZipEntry& entry, const platform::OpenFolder& root,
                                 const QString& relativePath, const TSpannedZipReader::TProgress& progress = {});
// The folder the parts (at least one) name below root, made where missing; not open when a link
// or a file stands on the way.
platform::OpenFolder MakeConfinedFolder(const platform::OpenFolder& root, const QStringList& parts);
