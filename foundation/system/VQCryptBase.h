#pragma once
// The Blowfish component behind the configuration-file cipher and the stored passwords, the
// hexadecimal helpers and the MD5 text digest, and the IDEA form of the older stored passwords
// and section checksums. The block ciphers, modes and digests come from libgcrypt; key
// handling, padding and the stored forms are ours.

#include "foundation/base/Classes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

enum class TCipherMode { cmECB = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3 };

using TCryptKey8 = std::array<std::uint8_t, 8>;
using TCryptKey16 = std::array<std::uint8_t, 16>;
using TCryptKey20 = std::array<std::uint8_t, 20>;
using TCryptIV = std::array<std::uint8_t, 8>;

// Blowfish (64-bit blocks) in ECB, CBC, CFB (64-bit feedback) or OFB, every stream chained
// afresh from the IV, with the system's padding rules:
// - with no padding the output is exactly as long as the input;
// - otherwise 8 - (length mod 8) bytes are appended (none for whole blocks when "no pad when
//   aligned" is on, a full block without it), each the pad character or, without "use pad
//   character", the count itself (PKCS #5);
// - deciphering drops as many bytes as the last deciphered byte says (never more than there
//   are), except with "no pad when aligned" or no padding, where nothing is dropped.
// ECB and CBC leave a partial last block when there is no padding (or damaged input): those
// bytes are combined by exclusive or with the encipherment of the previous cipher block (of the
// IV when there is none), so the length is kept and deciphering undoes it.
class TCrypt {
 public:
  TCrypt();

  // Selects the key to use: key 20 when its flag is set, else key 8 when set, else key 16.
  void ApplyKey();
  void LoadDefaultKey();
  // IV = the first 8 bytes of ivText, zero-filled when it is shorter.
  void SetKeyHexIV(const TCryptKey16& key, const QByteArray& ivText);
  void SetKey(const TCryptKey16& key, const TCryptIV& iv);
  void SetKey8(const TCryptKey8& key, const TCryptIV& iv);
  void SetKey20HexIV(const TCryptKey20& key, const QByteArray& ivText);
  void SetKey20(const TCryptKey20& key, const TCryptIV& iv);
  void SetIV(const TCryptIV& iv);

  void SetCipherMode(TCipherMode mode) { mode_ = mode; }
  TCipherMode CipherMode() const { return mode_; }
  void SetPadChar(std::uint8_t c) { padChar_ = c; }
  void SetUsePadChar(bool on) { usePadChar_ = on; }
  void SetNoPadWhenAligned(bool on) { noPadWhenAligned_ = on; }
  // Turns "use pad character" and "no pad when aligned" off as well.
  void SetNoPadding(bool on);

  // The whole source from position 0 into dest from position 0; dest ends after the output.
  void EncryptStream(TStream& source, TStream& dest);
  void DecryptStream(TStream& source, TStream& dest);
  QByteArray EncryptBytes(const QByteArray& plain);
  QByteArray DecryptBytes(const QByteArray& cipher);

  // 8-bit text to upper-case hex cipher text and back; empty stays empty, and a hex text of odd
  // length deciphers to nothing.
  QByteArray EncryptString(const QByteArray& plain);
  QByteArray DecryptString(const QByteArray& hex);
  // The text's UTF-16 little-endian bytes to upper-case hex cipher text and back. A hex text
  // with an invalid digit pair raises EConvertError; an odd last digit is ignored.
  QString EncryptWideString(const QString& plain);
  QString DecryptWideString(const QString& hex);

 private:
  // Stores the IV, selects which key ApplyKey takes and applies it.
  void SelectKey(const TCryptIV& iv, bool key20, bool key8);
  QByteArray Process(QByteArray data, bool encrypt) const;

  TCryptKey16 key16_{};
  TCryptKey20 key20_{};
  TCryptIV iv_{};
  TCryptKey8 key8_{};
  TCipherMode mode_ = TCipherMode::cmCBC;
  std::uint8_t padChar_ = 0;
  bool usePadChar_ = true;
  bool useKey20_ = false;
  bool noPadWhenAligned_ = false;
  bool useKey8_ = false;
  bool noPadding_ = false;
  QByteArray appliedKey_;  // the key ApplyKey selected
};

// Two upper-case hexadecimal digits per byte.
QByteArray BytesToHex(std::span<const std::uint8_t> bytes);
// Fills buffer with zeros, then with the bytes of the hexadecimal digits of text (other
// characters skipped), for i below the smaller of the buffer size and text's length; a missing
// pair stops with false.
bool HexToBytes(const QString& text, std::span<std::uint8_t> buffer);

// MD5 (RFC 1321) of the text's UTF-8 bytes, or of its Windows-1252 bytes (unmapped characters
// become "?"), as 32 upper-case hexadecimal digits.
QString MD5HexOfText(const QString& text, bool utf8);

// The stored cipher of older passwords and of form-0 section checksums: IDEA in 8-bit cipher
// feedback, keyed with the first 16 bytes of the SHA-1 digest of the pass phrase, the feedback
// register starting from the IDEA encipherment of eight 0xFF bytes. Output as long as input.
QByteArray IdeaCfb8Encrypt(const QByteArray& passphrase, const QByteArray& plain);
QByteArray IdeaCfb8Decrypt(const QByteArray& passphrase, const QByteArray& cipher);
// One IDEA block (8 bytes) enciphered under a 16-byte key.
QByteArray IdeaEncryptBlock(const QByteArray& key, const QByteArray& block);
QByteArray Sha1Digest(const QByteArray& data);
