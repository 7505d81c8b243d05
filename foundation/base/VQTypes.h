#pragma once
// The system's own exception classes, the worker-thread base, the memory stream used for every
// in-memory byte buffer, and a few small conversions.

#include "foundation/base/Classes.h"
#include "foundation/base/SysUtils.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <exception>

// Errors meant for users, with translated texts. The message is kept as UTF-16 text; the
// narrow message (AnsiMessage) is its system-code-page form.
ORL_DECLARE_EXCEPTION(VQException, Exception)
// Database errors; the database layer tells them apart when it words its messages. Besides the
// message it carries the database type name of the driver that raised it ("H2Database",
// "MySQLNative", ...) and the server's or client library's own error number, 0 when there is none.
class VQDBException : public VQException {
 public:
  using VQException::VQException;
  VQDBException(const QString& message, const QString& driverName, qint64 nativeError)
      : VQException(message), driverName_(driverName), nativeError_(nativeError) {}

  const QString& DriverName() const { return driverName_; }
  void SetDriverName(const QString& name) { driverName_ = name; }
  qint64 NativeError() const { return nativeError_; }
  void SetNativeError(qint64 code) { nativeError_ = code; }

 private:
  QString driverName_;
  qint64 nativeError_ = 0;
};

// Base of the worker threads. A thread is created suspended; Start runs it.
class TVQThread : public QThread {
 public:
  explicit TVQThread(QObject* parent = nullptr) : QThread(parent) {}
  ~TVQThread() override;

  // Starts the thread when it has not run yet; does nothing otherwise.
  void Start();
  // Asks Execute to stop; Execute polls Terminated().
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // Waits until Execute has returned.
  void WaitFor() { wait(); }
  // The exception that ended Execute; empty when it returned normally (or has not ended yet).
  std::exception_ptr FatalException() const { return fatalException_; }

 protected:
  virtual void Execute() = 0;

 private:
  void run() final;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::exception_ptr fatalException_;  // written by the thread before it finishes
};

// Memory stream that grows in steps of 8 KB, or 32 KB when made for large blocks.
class TFastMemoryStream : public TMemoryStream {
 public:
  explicit TFastMemoryStream(bool largeBlocks = false) : step_(largeBlocks ? 32768 : 8192) {}
  qint64 GrowthStep() const { return step_; }

 protected:
  char* Realloc(qint64& newCapacity) override { return ReallocInSteps(newCapacity, step_); }

 private:
  const qint64 step_;
};

// The message of any exception as UTF-16 text: the system's own exceptions keep theirs; the text
// of another is read as UTF-8 when it is valid UTF-8, else as Windows-1252.
QString ExceptionMessageW(const std::exception& e);

// Developer trace point; deliberately does nothing in a release of the system.
inline void DebugTrace(const QString&) {}

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3. Raises EConvertError outside the int range.
int RoundHalfAway(long double x);

inline bool IntToBool(int value) { return value != 0; }
inline int BoolToInt(bool value) { return value ? 1 : 0; }

// Saves lines joined by CR LF, none after the last line: as UTF-16 little endian with the mark
// FF FE when unicode, else as Windows-1252. The file is replaced as a whole; EFCreateError on failure.
void SaveWideStringsToFile(const QStringList& lines, const QString& fileName, bool unicode);

// Reports whether data-execution prevention is in force for the process. Linux enforces
// non-executable data unless the process runs with the READ_IMPLIES_EXEC personality, which it
// clears for the programs it starts (a running process cannot drop it for itself).
bool EnableDEP();

// Start-up step of this unit.
void InitializeVQTypes();
