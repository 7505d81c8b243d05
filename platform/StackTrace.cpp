/*
 * Records raw return addresses with backtrace and turns them into text only later with
 * backtrace_symbols, demangling the C++ name in each line where the ABI demangler accepts it.
 */
#include "platform/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Turns one line of backtrace_symbols() ("binary(mangled+0x12) [0x...]") into a readable frame.
QString describeFrame(const char* symbol) {
  QString line = QString::fromLocal8Bit(symbol);
  const qsizetype open = line.indexOf(QLatin1Char('('));
  const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
  // No parenthesis, or nothing between it and the plus (a frame without a symbol name,
  // "binary(+0x12)"), keeps the line as the library gave it.
  if (open < 0 || plus <= open + 1) return line;
  const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
  if (status != 0 || !demangled) return line;
  return line.left(open + 1) + QString::fromUtf8(demangled.get()) + line.mid(plus);
}

}  // namespace

std::vector<void*> captureStackFrames(int skip) {
  constexpr int kMaxFrames = 48;
  std::vector<void*> frames(kMaxFrames);
  const int count = backtrace(frames.data(), kMaxFrames);
  // Frame 0 is this function; the caller asked to leave out `skip` frames of its own after it.
  const int dropped = std::min(count, 1 + std::max(0, skip));
  frames.resize(static_cast<size_t>(count));
  frames.erase(frames.begin(), frames.begin() + dropped);
  return frames;
}

QStringList describeStackFrames(const std::vector<void*>& frames) {
  QStringList result;
  if (frames.empty()) return result;
  const int count = static_cast<int>(frames.size());
  // backtrace_symbols returns one malloc'd block holding the pointer array and its strings, so one
  // free releases it all.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), count), &std::free);
  if (!symbols) return result;
  for (int i = 0; i < count; ++i) result << describeFrame(symbols.get()[i]);
  return result;
}

}  // namespace platform
