#include "foundation/base/VQTypes.h"

#include "foundation/base/_4string.h"
#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/SharedFile.h"
#include "platform/SystemInfo.h"


#include <cmath>
#include <limits>

TVQThread::~TVQThread() {
  // A thread object must never be destroyed while its thread runs.
  Terminate();
  wait();
}

void TVQThread::Start() {
  bool expected = false;
  if (started_.compare_exchange_strong(expected, true)) start();
}

void TVQThread::run() {
  try {
    Execute();
  } catch (...) {
    // No exception may leave a thread; it is kept for whoever looks after the thread's end.
    fatalException_ = std::current_exception();
  }
}

QString ExceptionMessageW(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  // Libraries word their texts in UTF-8 here; one from a library that keeps to the system code
  // page is read in that.
  const QByteArrayView text(e.what());
  return text.isValidUtf8() ? QString::fromUtf8(text) : Cp1252ToWide(text.toByteArray());
}

int RoundHalfAway(long double x) {
  const long double rounded = x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L);
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
    throw EConvertError(QStringLiteral("Invalid floating point operation"));
  return static_cast<int>(rounded);
}

void SaveWideStringsToFile(const QStringList& lines, const QString& fileName, bool unicode) {
  const QString text = lines.join(QStringLiteral("\r\n"));
  QByteArray bytes;
  if (unicode) {
    bytes.reserve(2 + text.size() * 2);
    bytes.append('\xFF').append('\xFE');
    for (const QChar c : text) {
      bytes.append(static_cast<char>(c.unicode() & 0xFF));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
  } else {
    bytes = WideToCp1252(text);
  }
  if (!platform::replaceFile(fileName, bytes, 0644))
    throw FileCreateFailure(fileName, platform::lastError());
}

bool EnableDEP() { return platform::keepDataNonExecutable(); }

void InitializeVQTypes() { EnableDEP(); }
