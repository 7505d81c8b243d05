#pragma once
// Membership of a character in a set of 256 characters.

#include <QChar>
#include <QString>

#include <bitset>
#include <string_view>

using TCharSet = std::bitset<256>;

// The set of the given Latin-1 characters.
TCharSet MakeCharSet(std::string_view members);

inline bool CharInSet(unsigned char c, const TCharSet& set) { return set.test(c); }

// A character above U+00FF is never a member: testing only its low byte would count Cyrillic
// and Turkish letters as ASCII punctuation and digits.
inline bool WideCharInSet(QChar c, const TCharSet& set) {
  return c.unicode() <= 0xFF && set.test(c.unicode());
}
