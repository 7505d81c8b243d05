/*
 * Converts text between UTF-16 and the 8-bit code pages Windows-1252 and 850, one byte per UTF-16
 * unit, so every result has the length of its input. Windows-1252 uses two lookup tables built
 * once, on first use, in a function-local static: 256 entries from byte to unit and 65536 from
 * unit back to byte. Code page 850 reads its 128-entry upper half directly and converts back to
 * bytes by searching that half. AnsiToOem and OemToAnsi pass each byte through UTF-16 on its way
 * from one code page to the other.
 */
#include "foundation/base/CodePages.h"

#include <array>

namespace {

// The bytes 0x80-0x9F of Windows-1252. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code point of the same value both ways.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// fromWide starts with '?' in every slot, so a unit that no byte maps to converts to '?'; each
// byte then overwrites the slot of its own unit.
struct Cp1252Tables {
  std::array<char16_t, 256> toWide{};
  std::array<unsigned char, 65536> fromWide{};

  Cp1252Tables() {
    fromWide.fill('?');
    for (int b = 0; b < 256; ++b) {
      // Only 0x80-0x9F differ from Latin-1: any other byte b stands for the code point b, e.g.
      // 0xE9 for U+00E9.
      const char16_t w = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : char16_t(b);
      toWide[b] = w;
      fromWide[w] = static_cast<unsigned char>(b);
    }
  }
};

const Cp1252Tables& tables() {
  // Built by whichever call comes first and shared by every later one.
  static const Cp1252Tables instance;  // immutable after construction; thread-safe init
  return instance;
}

}  // namespace

char WideCharToCp1252(QChar c) { return static_cast<char>(tables().fromWide[c.unicode()]); }

QChar Cp1252CharToWide(unsigned char c) { return QChar(tables().toWide[c]); }

QByteArray WideToCp1252(const QString& text) {
  // A character outside the Basic Multilingual Plane is two units and so gives two bytes.
  QByteArray result(text.size(), Qt::Uninitialized);
  const auto& t = tables();
  for (qsizetype i = 0; i < text.size(); ++i) result[i] = static_cast<char>(t.fromWide[text[i].unicode()]);
  return result;
}

QString Cp1252ToWide(const QByteArray& text) {
  QString result(text.size(), Qt::Uninitialized);
  const auto& t = tables();
  // The cast to unsigned char keeps bytes 0x80-0xFF from giving a negative index where char is
  // signed.
  for (qsizetype i = 0; i < text.size(); ++i)
    result[i] = QChar(t.toWide[static_cast<unsigned char>(text[i])]);
  return result;
}

// Only forces tables() to build the tables now instead of at the first conversion.
void BuildCp1252Tables() { tables(); }

// ---- OEM code page ---------------------------------------------------------------------------

namespace {

// The bytes 0x80-0xFF of code page 850; 0x00-0x7F are ASCII.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Bytes from 0x80 up index kCp850High at b - 0x80, so 0x80 reads entry 0.
QChar cp850ToWide(unsigned char b) { return QChar(b < 0x80 ? char16_t(b) : kCp850High[b - 0x80]); }

char wideToCp850(QChar c) {
  if (c.unicode() < 0x80) return static_cast<char>(c.unicode());
  // A linear search of 128 entries per character; the first match gives byte 0x80 plus its index,
  // and no match gives '?'.
  for (size_t i = 0; i < kCp850High.size(); ++i)
    if (kCp850High[i] == c.unicode()) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

// Windows-1252 byte to UTF-16 unit to code page 850, so a character that 850 lacks becomes '?'.
QByteArray AnsiToOem(const QByteArray& text) {
  QByteArray result(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    result[i] = wideToCp850(Cp1252CharToWide(static_cast<unsigned char>(text[i])));
  return result;
}

QByteArray OemToAnsi(const QByteArray& text) {
  QByteArray result(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    result[i] = WideCharToCp1252(cp850ToWide(static_cast<unsigned char>(text[i])));
  return result;
}

// Every 850 byte has a unit, so nothing turns into '?' here.
QString OemToWide(const QByteArray& text) {
  QString result(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) result[i] = cp850ToWide(static_cast<unsigned char>(text[i]));
  return result;
}
