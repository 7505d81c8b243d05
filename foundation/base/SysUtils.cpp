#include "foundation/base/SysUtils.h"

#include "foundation/base/_4string.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Turns one line of backtrace_symbols() ("binary(mangled+0x12) [0x...]") into a readable frame.
QString describeFrame(const char* symbol) {
  QString line = QString::fromLocal8Bit(symbol);
  const qsizetype open = line.indexOf(QLatin1Char('('));
  const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
  if (open < 0 || plus <= open + 1) return line;
  const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
  if (status != 0 || !demangled) return line;
  return line.left(open + 1) + QString::fromUtf8(demangled.get()) + line.mid(plus);
}

std::vector<void*> captureFrames() {
  constexpr int kMaxFrames = 48;
  std::vector<void*> frames(kMaxFrames);
  const int count = backtrace(frames.data(), kMaxFrames);
  // Frame 0 is this function and frame 1 the constructor; the caller is what matters.
  frames.erase(frames.begin(), frames.begin() + std::min(count, 2));
  frames.resize(std::max(0, count - 2));
  return frames;
}

}  // namespace

Exception::Exception(const QString& message, int helpContext)
    : message_(message), utf8_(message.toStdString()), helpContext_(helpContext), frames_(captureFrames()) {}

QByteArray Exception::AnsiMessage() const { return WideToCp1252(message_); }

QStringList Exception::StackTrace() const {
  QStringList result;
  if (frames_.empty()) return result;
  const int count = static_cast<int>(frames_.size());
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames_.data(), count), &std::free);
  if (!symbols) return result;
  for (int i = 0; i < count; ++i) result << describeFrame(symbols.get()[i]);
  return result;
}

void Abort() { throw EAbort(QString()); }
