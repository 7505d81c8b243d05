/*
 * Implements the streams. TStream builds exact reads and writes, size and copying on its three
 * virtual primitives. TMemoryStream keeps a heap buffer whose capacity grows in 8192-byte steps.
 * TFileStream maps the mode bits onto the platform's access and share modes. Failures raise the
 * stream exceptions with the German texts of Classes.h, and failures to open or create a file
 * carry the platform's reason.
 */
#include "foundation/base/Classes.h"

#include "foundation/base/SysUtils.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/SharedFile.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cstdio>

EFOpenError FileOpenFailure(const QString& fileName, const platform::Error& reason) {
  return EFOpenError(QString::fromUtf16(SFOpenErrorEx).arg(fileName, reason.description()));
}

EFCreateError FileCreateFailure(const QString& fileName, const platform::Error& reason) {
  return EFCreateError(QString::fromUtf16(SFCreateErrorEx).arg(fileName, reason.description()));
}

qint64 TStream::Size() {
  // The size comes from seeking to the end, and the old position is restored afterwards.
  const qint64 position = Seek(0, TSeekOrigin::soCurrent);
  const qint64 size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, qint64 count) {
  // A zero count never calls Read, and a short read counts as a failure.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(QString::fromUtf16(SReadError));
}

void TStream::WriteBuffer(const void* buffer, qint64 count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(QString::fromUtf16(SWriteError));
}

qint64 TStream::CopyFrom(TStream& source, qint64 count) {
  if (count == 0) {
    // With count 0 the source is rewound and copied whole; otherwise copying starts at the
    // source's current position.
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr qint64 kChunk = 64 * 1024;
  char chunk[kChunk];
  qint64 left = count;
  while (left > 0) {
    // The copy goes in 64 KiB pieces through a stack buffer, so 200000 bytes go as 65536, 65536,
    // 65536 and 3392.
    const qint64 n = std::min(left, kChunk);
    source.ReadBuffer(chunk, n);
    WriteBuffer(chunk, n);
    left -= n;
  }
  return count;
}

TMemoryStream::~TMemoryStream() { std::free(memory_); }

qint64 TMemoryStream::Read(void* buffer, qint64 count) {
  // A negative position, which Seek allows, reads nothing, and so does a position at or past the
  // end.
  if (position_ < 0 || count <= 0) return 0;
  const qint64 n = std::min(count, size_ - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count) {
  if (position_ < 0 || count <= 0) return 0;
  const qint64 end = position_ + count;
  // Writing past the end grows the size to end; the capacity grows only when end exceeds it, and
  // Realloc rounds it up.
  if (end > size_) {
    if (end > capacity_) SetCapacity(end);
    size_ = end;
  }
  std::memcpy(memory_ + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin) {
  switch (origin) {
    // Seek never clamps; a negative result makes Read and Write move nothing.
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = size_ + offset; break;
  }
  return position_;
}

void TMemoryStream::SetSize(qint64 newSize) {
  const qint64 oldPosition = position_;
  SetCapacity(newSize);
  size_ = newSize;
  // A position beyond the new size is moved to the new end.
  if (oldPosition > newSize) Seek(0, TSeekOrigin::soEnd);
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::SetCapacity(qint64 newCapacity) {
  // Realloc raises before anything changes, so a failed growth keeps buffer and size.
  memory_ = Realloc(newCapacity);
  capacity_ = newCapacity;
}

char* TMemoryStream::Realloc(qint64& newCapacity) { return ReallocInSteps(newCapacity, 8192); }

char* TMemoryStream::ReallocInSteps(qint64& newCapacity, qint64 step) {
  // Rounds up to the next multiple of step, so with a step of 8192 a request of 10000 becomes
  // 16384; a request equal to the current size is not rounded.
  if (newCapacity > 0 && newCapacity != size_) newCapacity = (newCapacity + (step - 1)) & ~(step - 1);
  if (newCapacity == capacity_) return memory_;
  if (newCapacity == 0) {
    std::free(memory_);
    return nullptr;
  }
  void* grown = std::realloc(memory_, static_cast<size_t>(newCapacity));
  // When realloc fails, the old buffer stays valid and nothing has been assigned yet.
  if (grown == nullptr) throw EStreamError(QString::fromUtf16(SMemoryStreamError));
  return static_cast<char*>(grown);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const qint64 count = source.Size();
  SetSize(count);
  // SetSize has already made room for count bytes, and a short source raises EReadError.
  if (count != 0) source.ReadBuffer(memory_, count);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) {
  if (size_ != 0) target.WriteBuffer(memory_, size_);
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(QString::fromUtf16(SFOpenErrorEx).arg(fileName, file.errorString()));
  const qint64 count = file.size();
  SetSize(count);
  // A short read raises EReadError after the size has already been set to the file's length.
  if (count != 0 && file.read(memory_, count) != count)
    throw EReadError(QString::fromUtf16(SReadError));
  position_ = 0;
}

void TMemoryStream::SaveToFile(const QString& fileName) {
  // The whole file is replaced at once, so a failure never leaves half a file behind.
  if (!platform::replaceFile(fileName, QByteArray::fromRawData(memory_, size_), 0644))
    throw FileCreateFailure(fileName, platform::lastError());
}

TFileStream::TFileStream(const QString& fileName, quint16 mode) : fileName_(fileName) {
  // fmCreate sets all eight high bits, so only the full mask counts as create.
  const bool create = (mode & fmCreate) == fmCreate;
  platform::FileShare share = platform::FileShare::Exclusive;
  // Only DenyWrite and DenyNone relax the lock; Compat, Exclusive, DenyRead and unknown values all
  // give an exclusive file.
  switch (mode & 0x00F0) {
    case fmShareDenyWrite: share = platform::FileShare::DenyWrite; break;
    case fmShareDenyNone: share = platform::FileShare::DenyNone; break;
    default: break;
  }
  if (create) {
    file_ = platform::File::open(fileName, platform::FileAccess::ReadWrite, share, platform::FileCreation::CreateAlways);
    if (!file_.isOpen())
      throw FileCreateFailure(fileName, platform::lastError());
    return;
  }
  // The low two bits pick the access, and a value of 3 falls to read-only.
  const platform::FileAccess access = (mode & 3) == fmOpenWrite       ? platform::FileAccess::Write
                                      : (mode & 3) == fmOpenReadWrite ? platform::FileAccess::ReadWrite
                                                                      : platform::FileAccess::Read;
  file_ = platform::File::open(fileName, access, share, platform::FileCreation::OpenExisting);
  if (!file_.isOpen())
    throw FileOpenFailure(fileName, platform::lastError());
}

qint64 TFileStream::Read(void* buffer, qint64 count) {
  if (count <= 0) return 0;
  const qint64 n = file_.read(buffer, count);
  // A platform error reads as zero bytes, so ReadBuffer turns it into EReadError.
  return n < 0 ? 0 : n;
}

qint64 TFileStream::Write(const void* buffer, qint64 count) {
  if (count <= 0) return 0;
  const qint64 n = file_.write(buffer, count);
  return n < 0 ? 0 : n;
}

qint64 TFileStream::Seek(qint64 offset, TSeekOrigin origin) {
  using platform::File;
  const File::SeekFrom from = origin == TSeekOrigin::soBeginning ? File::SeekFrom::Beginning
                              : origin == TSeekOrigin::soCurrent ? File::SeekFrom::Current
                                                                 : File::SeekFrom::End;
  return file_.seek(offset, from);
}

qint64 TFileStream::Size() { return file_.size(); }

void TFileStream::SetSize(qint64 newSize) {
  if (!file_.resize(newSize)) throw EWriteError(QString::fromUtf16(SWriteError));
  // As in the memory stream, a position past the new end moves to the new end.
  if (Position() > newSize) Seek(0, TSeekOrigin::soEnd);
}
