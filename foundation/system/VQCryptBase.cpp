/*
 * Implements the Blowfish component, the hexadecimal and digest helpers and the IDEA cipher of
 * stored passwords on top of libgcrypt. TCrypt keeps the key fields, IV, mode and padding flags;
 * the key setters go through SelectKey, which records the IV and which key to use, and ApplyKey
 * copies that key into appliedKey_. EncryptBytes and DecryptBytes re-apply the key and hand the
 * bytes to Process, which pads, opens a fresh CipherHandle and deals with a partial last block
 * itself. The string and stream forms only convert to and from bytes around those two calls.
 */
#include "foundation/system/VQCryptBase.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"

#include <gcrypt.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr TCryptKey16 kDefaultKey = {0x5B, 0x9E, 0x07, 0xC2, 0xD4, 0xA8, 0x1F, 0x63,
                                     0xE0, 0xB7, 0x29, 0x4C, 0x6D, 0x15, 0x8A, 0x3F};
constexpr TCryptIV kDefaultIV = {0x3A, 0x7C, 0x1E, 0x95, 0xB0, 0x2D, 0x64, 0xF8};
constexpr int kBlock = 8;

// libgcrypt wants one initialisation per process before its first use; we need no secure
// memory (the keys of this system are no secrets worth locking into RAM).
void EnsureLibgcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Initialisation already finished elsewhere in the process is left as it is.
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

[[noreturn]] void RaiseGcryptError(const char* what, gcry_error_t error) {
  throw Exception(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(gcry_strerror(error))));
}

// One keyed cipher; closing it wipes the key schedule and the chaining state.
class CipherHandle {
 public:
  CipherHandle(int algorithm, int mode, const QByteArray& key) {
    EnsureLibgcrypt();
    if (const gcry_error_t e = gcry_cipher_open(&handle_, algorithm, mode, 0)) RaiseGcryptError("gcry_cipher_open", e);
    // libgcrypt refuses Blowfish keys whose S-boxes repeat an entry; the stored forms use any key.
    gcry_cipher_ctl(handle_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    const gcry_error_t e = gcry_cipher_setkey(handle_, key.constData(), size_t(key.size()));
    // The weak-key code is not treated as a failure, in line with the allowance set just above.
    if (e && gcry_err_code(e) != GPG_ERR_WEAK_KEY) RaiseGcryptError("gcry_cipher_setkey", e);
  }
  ~CipherHandle() { gcry_cipher_close(handle_); }
  CipherHandle(const CipherHandle&) = delete;
  CipherHandle& operator=(const CipherHandle&) = delete;

  void SetIV(const void* iv, size_t length) {
    if (const gcry_error_t e = gcry_cipher_setiv(handle_, iv, length)) RaiseGcryptError("gcry_cipher_setiv", e);
  }
  void Run(char* data, qsizetype length, bool encrypt) {
    // Process can ask for zero bytes when data is shorter than one block, so there is then nothing
    // to hand to libgcrypt.
    if (length == 0) return;
    const gcry_error_t e = encrypt ? gcry_cipher_encrypt(handle_, data, size_t(length), nullptr, 0)
                                   : gcry_cipher_decrypt(handle_, data, size_t(length), nullptr, 0);
    if (e) RaiseGcryptError("gcry_cipher_encrypt", e);
  }

 private:
  gcry_cipher_hd_t handle_ = nullptr;
};

int GcryptMode(TCipherMode mode) {
  switch (mode) {
    case TCipherMode::cmECB: return GCRY_CIPHER_MODE_ECB;
    case TCipherMode::cmCBC: return GCRY_CIPHER_MODE_CBC;
    case TCipherMode::cmCFB: return GCRY_CIPHER_MODE_CFB;
    case TCipherMode::cmOFB: return GCRY_CIPHER_MODE_OFB;
  }
  // A value outside the enumeration falls back to CBC.
  return GCRY_CIPHER_MODE_CBC;
}

template <size_t N>
QByteArray ToBytes(const std::array<std::uint8_t, N>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

TCryptIV IVFromText(const QByteArray& text) {
  TCryptIV iv{};
  std::copy_n(text.constData(), std::min<qsizetype>(text.size(), kBlock), iv.begin());
  return iv;
}

// Reads from position 0 whatever the stream's current position is, Size bytes in all.
QByteArray ReadWholeStream(TStream& source) {
  source.SetPosition(0);
  QByteArray bytes(source.Size(), Qt::Uninitialized);
  source.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void ReplaceStreamContent(TStream& dest, const QByteArray& bytes) {
  dest.SetPosition(0);
  dest.WriteBuffer(bytes.constData(), bytes.size());
  // Nothing of an older, longer content may trail the output.
  if (dest.Size() > bytes.size()) dest.SetSize(bytes.size());
}

}  // namespace

// The default key and IV are in place at once, so a TCrypt works in CBC mode without any SetKey
// call.
TCrypt::TCrypt() { LoadDefaultKey(); }

void TCrypt::ApplyKey() {
  if (useKey20_)
    appliedKey_ = ToBytes(key20_);
  else if (useKey8_)
    appliedKey_ = ToBytes(key8_);
  else
    appliedKey_ = ToBytes(key16_);
}

void TCrypt::LoadDefaultKey() { SetKey(kDefaultKey, kDefaultIV); }

void TCrypt::SetKeyHexIV(const TCryptKey16& key, const QByteArray& ivText) { SetKey(key, IVFromText(ivText)); }

void TCrypt::SetKey(const TCryptKey16& key, const TCryptIV& iv) {
  key16_ = key;
  SelectKey(iv, false, false);
}

void TCrypt::SetKey8(const TCryptKey8& key, const TCryptIV& iv) {
  key8_ = key;
  SelectKey(iv, false, true);
}

void TCrypt::SetKey20HexIV(const TCryptKey20& key, const QByteArray& ivText) { SetKey20(key, IVFromText(ivText)); }

void TCrypt::SetKey20(const TCryptKey20& key, const TCryptIV& iv) {
  key20_ = key;
  SelectKey(iv, true, false);
}

void TCrypt::SelectKey(const TCryptIV& iv, bool key20, bool key8) {
  iv_ = iv;
  useKey20_ = key20;
  useKey8_ = key8;
  ApplyKey();
}

// Kept in the field, so the IV given here is the one every following stream starts from.
void TCrypt::SetIV(const TCryptIV& iv) { iv_ = iv; }

// Changing padding always resets the other two padding flags, so they must be set again after this
// call.
void TCrypt::SetNoPadding(bool on) {
  noPadding_ = on;
  usePadChar_ = false;
  noPadWhenAligned_ = false;
}

QByteArray TCrypt::Process(QByteArray data, bool encrypt) const {
  if (data.isEmpty()) return data;
  if (encrypt && !noPadding_) {
    const int rest = int(data.size() % kBlock);
    // Example: 13 bytes give rest 5, so 3 bytes of value 3 (or the pad character) are appended; 16
    // bytes give a full block of 8, or nothing with "no pad when aligned".
    const int count = (rest == 0 && noPadWhenAligned_) ? 0 : kBlock - rest;
    data.append(count, char(usePadChar_ ? padChar_ : std::uint8_t(count)));
  }
  // A new handle on every call means every call starts chaining from iv_ and keeps no state from
  // the call before.
  CipherHandle cipher(GCRY_CIPHER_BLOWFISH, GcryptMode(mode_), appliedKey_);
  // ECB takes no IV.
  if (mode_ != TCipherMode::cmECB) cipher.SetIV(iv_.data(), iv_.size());
  // CFB and OFB handle any length, so no tail handling is needed.
  if (mode_ == TCipherMode::cmCFB || mode_ == TCipherMode::cmOFB) {
    cipher.Run(data.data(), data.size(), encrypt);
  } else {
    const qsizetype whole = data.size() - data.size() % kBlock;
    // The block a partial tail is chained to: the last whole cipher block, or the IV.
    QByteArray previous = whole >= kBlock ? data.mid(whole - kBlock, kBlock) : ToBytes(iv_);
    cipher.Run(data.data(), whole, encrypt);
    // When enciphering, the block to chain to exists only after Run, so it is taken again.
    if (encrypt && whole >= kBlock) previous = data.mid(whole - kBlock, kBlock);
    if (whole < data.size()) {
      CipherHandle block(GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, appliedKey_);
      // Example: 13 bytes without padding give whole 8; the tail bytes 8 to 12 are combined by
      // exclusive or with the first 5 bytes of the encipherment of cipher block 0; 5 bytes give
      // whole 0 and use the IV.
      block.Run(previous.data(), kBlock, true);
      for (qsizetype i = whole; i < data.size(); ++i) data[i] = char(data[i] ^ previous[i - whole]);
    }
  }
  if (!encrypt && !noPadding_ && !noPadWhenAligned_) {
    // A wrong key or damaged data may give any count; never drop more than there is.
    const qsizetype drop = std::min<qsizetype>(std::uint8_t(data.back()), data.size());
    data.chop(drop);
  }
  return data;
}

QByteArray TCrypt::EncryptBytes(const QByteArray& plain) {
  // The key is selected again from the flags before each call.
  ApplyKey();
  return Process(plain, true);
}

QByteArray TCrypt::DecryptBytes(const QByteArray& cipher) {
  ApplyKey();
  return Process(cipher, false);
}

QByteArray TCrypt::EncryptString(const QByteArray& plain) {
  return plain.isEmpty() ? QByteArray() : StrToHexText(EncryptBytes(plain));
}

QByteArray TCrypt::DecryptString(const QByteArray& hex) { return DecryptBytes(HexTextToAnsi(hex)); }

QString TCrypt::EncryptWideString(const QString& plain) {
  if (plain.isEmpty()) return QString();
  // Each UTF-16 unit becomes two bytes, low byte first: "A" gives 41 00.
  QByteArray bytes(plain.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    bytes[2 * i] = char(plain[i].unicode() & 0xFF);
    bytes[2 * i + 1] = char(plain[i].unicode() >> 8);
  }
  return QString::fromLatin1(StrToHexText(EncryptBytes(bytes)));
}

QString TCrypt::DecryptWideString(const QString& hex) {
  TMemoryStream cipher;
  HexToStream(WideToCp1252(hex), cipher);
  const QByteArray plain = DecryptBytes(QByteArray(cipher.Memory(), qsizetype(cipher.Size())));
  // An odd count of deciphered bytes loses its last byte.
  QString text(plain.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(char16_t(std::uint8_t(plain[2 * i]) | (std::uint8_t(plain[2 * i + 1]) << 8)));
  return text;
}

void TCrypt::EncryptStream(TStream& source, TStream& dest) {
  ReplaceStreamContent(dest, EncryptBytes(ReadWholeStream(source)));
}

void TCrypt::DecryptStream(TStream& source, TStream& dest) {
  ReplaceStreamContent(dest, DecryptBytes(ReadWholeStream(source)));
}

QByteArray BytesToHex(std::span<const std::uint8_t> bytes) {
  return StrToHexText(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

QString MD5HexOfText(const QString& text, bool utf8) {
  EnsureLibgcrypt();
  const QByteArray bytes = utf8 ? WideToUtf8(text) : WideToCp1252(text);
  // MD5 gives 16 bytes, hence 32 hexadecimal digits.
  std::array<std::uint8_t, 16> digest{};
  gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), bytes.constData(), size_t(bytes.size()));
  return QString::fromLatin1(BytesToHex(digest));
}

bool HexToBytes(const QString& text, std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
  QByteArray digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Example: "0A-ff" keeps the digits "0Aff", so buffer[0] = 0x0A and buffer[1] = 0xFF.
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')) digits.append(char(u));
  }
  const qsizetype limit = std::min<qsizetype>(qsizetype(buffer.size()), text.size());
  for (qsizetype i = 0; i < limit; ++i) {
    // With a buffer of 4 and "0A-ff", i = 2 finds no pair and returns false; bytes already written
    // stay and the rest stay zero.
    if (2 * i + 1 >= digits.size()) return false;
    buffer[size_t(i)] = std::uint8_t(QByteArray::fromHex(digits.mid(2 * i, 2)).at(0));
  }
  return true;
}

QByteArray Sha1Digest(const QByteArray& data) {
  EnsureLibgcrypt();
  // The digest length comes from libgcrypt, 20 bytes for SHA-1.
  QByteArray digest(int(gcry_md_get_algo_dlen(GCRY_MD_SHA1)), Qt::Uninitialized);
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), data.constData(), size_t(data.size()));
  return digest;
}

QByteArray IdeaEncryptBlock(const QByteArray& key, const QByteArray& block) {
  // Only the first 8 bytes are enciphered; anything beyond is dropped.
  QByteArray out = block.left(kBlock);
  CipherHandle cipher(GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, key);
  cipher.Run(out.data(), out.size(), true);
  return out;
}

namespace {

QByteArray IdeaCfb8(const QByteArray& passphrase, QByteArray data, bool encrypt) {
  // The key must come first, because the starting register is enciphered under it.
  const QByteArray key = Sha1Digest(passphrase).left(16);
  const QByteArray iv = IdeaEncryptBlock(key, QByteArray(kBlock, '\xFF'));
  CipherHandle cipher(GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CFB8, key);
  cipher.SetIV(iv.constData(), size_t(iv.size()));
  // CFB8 works byte by byte, so the output is as long as the input.
  cipher.Run(data.data(), data.size(), encrypt);
  return data;
}

}  // namespace

QByteArray IdeaCfb8Encrypt(const QByteArray& passphrase, const QByteArray& plain) {
  return IdeaCfb8(passphrase, plain, true);
}

QByteArray IdeaCfb8Decrypt(const QByteArray& passphrase, const QByteArray& cipher) {
  return IdeaCfb8(passphrase, cipher, false);
}
