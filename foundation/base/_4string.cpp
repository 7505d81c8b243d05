#include "foundation/base/_4string.h"

#include <array>
#include <cstdint>

namespace {

// The bytes 0x80-0x9F of Windows-1252. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code point of the same value both ways.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Cp1252Tables {
  std::array<char16_t, 256> toWide{};
  std::array<unsigned char, 65536> fromWide{};

  Cp1252Tables() {
    fromWide.fill('?');
    for (int b = 0; b < 256; ++b) {
      const char16_t w = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : char16_t(b);
      toWide[b] = w;
      fromWide[w] = static_cast<unsigned char>(b);
    }
  }
};

const Cp1252Tables& tables() {
  static const Cp1252Tables instance;  // immutable after construction; thread-safe init
  return instance;
}

}  // namespace

char WideCharToCp1252(QChar c) { return static_cast<char>(tables().fromWide[c.unicode()]); }

QChar Cp1252CharToWide(unsigned char c) { return QChar(tables().toWide[c]); }

QByteArray WideToCp1252(const QString& text) {
  QByteArray result(text.size(), Qt::Uninitialized);
  const auto& t = tables();
  for (qsizetype i = 0; i < text.size(); ++i) result[i] = static_cast<char>(t.fromWide[text[i].unicode()]);
  return result;
}

QString Cp1252ToWide(const QByteArray& text) {
  QString result(text.size(), Qt::Uninitialized);
  const auto& t = tables();
  for (qsizetype i = 0; i < text.size(); ++i)
    result[i] = QChar(t.toWide[static_cast<unsigned char>(text[i])]);
  return result;
}
