#pragma once
// A set of the values of an enumeration, kept as bits: the design's small sets (button kinds,
// button types, dialog flags). Bit n stands for the enumerator with the value n, so Bits() is the
// set's stored value.

#include <QtGlobal>

#include <initializer_list>

template <class Enum>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<Enum> items) {
    for (Enum item : items) bits_ |= bit(item);
  }
  static constexpr TEnumSet FromBits(quint32 bits) {
    TEnumSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr bool Contains(Enum item) const { return (bits_ & bit(item)) != 0; }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr quint32 Bits() const { return bits_; }

  constexpr TEnumSet& Include(Enum item) {
    bits_ |= bit(item);
    return *this;
  }
  constexpr TEnumSet& Exclude(Enum item) {
    bits_ &= ~bit(item);
    return *this;
  }
  constexpr TEnumSet operator+(TEnumSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr TEnumSet operator-(TEnumSet other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr TEnumSet operator*(TEnumSet other) const { return FromBits(bits_ & other.bits_); }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr quint32 bit(Enum item) { return quint32(1) << unsigned(item); }
  quint32 bits_ = 0;
};
