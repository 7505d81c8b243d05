#pragma once
// The class library's streams: the abstract stream, the memory stream every in-memory byte
// buffer of the system uses, and the file stream every file of the system is read and written
// through.

#include "foundation/base/SysUtils.h"
#include "platform/Error.h"
#include "platform/FileLayer.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// The class library's plain event: the sender is the component that raises it.
using TNotifyEvent = std::function<void(QObject* sender)>;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// German resource texts of the class library's stream errors; stored logs and messages quote them.
inline constexpr const char16_t* SReadError = u"Stream-Lesefehler";
inline constexpr const char16_t* SWriteError = u"Stream-Schreibfehler";
inline constexpr const char16_t* SMemoryStreamError =
    u"Expandieren des Speicher-Stream wegen Speichermangel nicht möglich";
inline constexpr const char16_t* SFOpenErrorEx = u"Datei \"%1\" kann nicht geöffnet werden. %2";
inline constexpr const char16_t* SFCreateErrorEx = u"Datei \"%1\" kann nicht erstellt werden. %2";

// The stream exceptions for a file that cannot be opened (created), with the platform's reason.
EFOpenError FileOpenFailure(const QString& fileName, const platform::Error& reason);
EFCreateError FileCreateFailure(const QString& fileName, const platform::Error& reason);

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads or writes up to count bytes; returns how many were moved.
  virtual qint64 Read(void* buffer, qint64 count) = 0;
  virtual qint64 Write(const void* buffer, qint64 count) = 0;
  virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;

  qint64 Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(qint64 position) { Seek(position, TSeekOrigin::soBeginning); }
  virtual qint64 Size();
  virtual void SetSize(qint64 newSize) = 0;

  // Move exactly count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, qint64 count);
  void WriteBuffer(const void* buffer, qint64 count);
  // Copies count bytes from source's position; 0 copies the whole source from its start.
  qint64 CopyFrom(TStream& source, qint64 count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, TSeekOrigin origin) override;
  qint64 Size() override { return size_; }
  void SetSize(qint64 newSize) override;

  void Clear();
  void LoadFromStream(TStream& source);
  void LoadFromFile(const QString& fileName);
  void SaveToStream(TStream& target);
  void SaveToFile(const QString& fileName);

  char* Memory() { return memory_; }
  const char* Memory() const { return memory_; }
  qint64 Capacity() const { return capacity_; }

 protected:
  // Gives the buffer for a new capacity (and may round the capacity up); 0 frees the buffer.
  virtual char* Realloc(qint64& newCapacity);
  // The shared reallocation rule: round a capacity that differs from the current size up to a
  // multiple of step (a power of two), keep the buffer when the capacity does not change.
  char* ReallocInSteps(qint64& newCapacity, qint64 step);

 private:
  void SetCapacity(qint64 newCapacity);

  char* memory_ = nullptr;
  qint64 size_ = 0;
  qint64 capacity_ = 0;
  qint64 position_ = 0;
};

// File stream modes: one access mode or'ed with one share mode, or fmCreate (optionally with a
// share mode; alone it is exclusive).
enum : quint16 {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,  // as exclusive
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,  // as exclusive: a lock cannot let others write but not read
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A file opened with a Windows share mode (the platform's flock share modes). A file that cannot
// be opened raises EFOpenError, one that cannot be created EFCreateError, each with the system's
// reason ("Datei "..." kann nicht geöffnet werden. <reason>").
class TFileStream : public TStream {
 public:
  TFileStream(const QString& fileName, quint16 mode);

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, TSeekOrigin origin) override;
  qint64 Size() override;
  void SetSize(qint64 newSize) override;

  const QString& FileName() const { return fileName_; }
  int Handle() const { return file_.handle(); }

 private:
  QString fileName_;
  platform::File file_;
};
