/*
 * Tests TCrypt, a block cipher object with ECB, CBC, CFB and OFB modes, its three padding
 * switches, its key and IV setters, and its stream and hex-text helpers. It also tests the free
 * functions MD5HexOfText, HexToBytes, BytesToHex, IdeaEncryptBlock, Sha1Digest and the IDEA CFB-8
 * pair. Known-answer rows pin outputs to published vectors; the other tests check lengths, round
 * trips and equality between setups.
 */
#include "foundation/system/VQCryptBase.h"

#include "foundation/base/SysUtils.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

QByteArray Hex(const char* digits) { return QByteArray::fromHex(digits); }
// Upper case matches the expected hex literals.
QByteArray ToHex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

// Copies the first N decoded bytes into a key array, so the digits must give at least N bytes.
template <size_t N>
std::array<std::uint8_t, N> Key(const char* digits) {
  const QByteArray bytes = Hex(digits);
  std::array<std::uint8_t, N> key{};
  std::copy_n(bytes.constData(), N, key.begin());
  return key;
}

// Public Blowfish test vectors (64-bit blocks, big-endian, 64-bit CFB and OFB feedback).
const QByteArray kVectorPlain("7654321 Now is the time for \0", 29);

TEST(TCryptTest, BlowfishKnownAnswers) {
  TCrypt ecb;
  ecb.SetKey8(Key<8>("0000000000000000"), TCryptIV{});
  ecb.SetCipherMode(TCipherMode::cmECB);
  ecb.SetNoPadding(true);
  // With NoPadding one 8-byte block gives exactly one block of cipher text.
  EXPECT_EQ(ToHex(ecb.EncryptBytes(QByteArray(8, '\0'))), QByteArray("4EF997456198DD78"));

  struct Row {
    const char* name;
    TCipherMode mode;
    bool noPadding;
    const char* cipher;
  };
  // The plain text is 29 bytes. CBC with the pad character fills it to 32 bytes, while CFB and OFB
  // without padding keep 29.
  const Row rows[] = {
      {"CBC, zero-filled by the default pad character", TCipherMode::cmCBC, false,
       "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
      {"CFB", TCipherMode::cmCFB, true, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
      {"OFB", TCipherMode::cmOFB, true, "E73214A2822139CA62B343CC5B65587310DD908D0C241B2263C2CF80DA"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TCrypt crypt;
    // A 16-byte key with an 8-byte IV.
    crypt.SetKey(Key<16>("0123456789ABCDEFF0E1D2C3B4A59687"), Key<8>("FEDCBA9876543210"));
    crypt.SetCipherMode(row.mode);
    if (row.noPadding) crypt.SetNoPadding(true);
    const QByteArray cipher = crypt.EncryptBytes(kVectorPlain);
    EXPECT_EQ(ToHex(cipher), QByteArray(row.cipher));
    // With the default pad character 0 nothing is dropped on the way back: the zero bytes of the
    // padding stay behind the text.
    const QByteArray expectedPlain = row.noPadding ? kVectorPlain : kVectorPlain + QByteArray(3, '\0');
    EXPECT_EQ(crypt.DecryptBytes(cipher), expectedPlain);
  }
}

// With the pad character off, padding ends in a count that deciphering removes. An aligned input
// then gains a whole block, so 8 becomes 16 and comes back as 8.
TEST(TCryptTest, PaddingRules) {
  struct Row {
    const char* name;
    int length;
    bool usePadChar;
    bool noPadWhenAligned;
    int cipherLength;
    int roundTripLength;  // what deciphering gives back
  };
  const Row rows[] = {
      {"count padding, partial block", 13, false, false, 16, 13},
      {"count padding, whole block gets a full block", 8, false, false, 16, 8},
      {"no pad when aligned, whole block", 16, false, true, 16, 16},
      {"no pad when aligned keeps the padding of a partial block", 5, false, true, 8, 8},
      {"pad character 0 is never dropped", 5, true, false, 8, 8},
      {"empty stays empty", 0, false, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same lengths hold in every mode with the default key.
    for (const TCipherMode mode : {TCipherMode::cmECB, TCipherMode::cmCBC, TCipherMode::cmCFB, TCipherMode::cmOFB}) {
      TCrypt crypt;
      crypt.SetCipherMode(mode);
      crypt.SetUsePadChar(row.usePadChar);
      crypt.SetNoPadWhenAligned(row.noPadWhenAligned);
      const QByteArray plain(row.length, 'x');
      const QByteArray cipher = crypt.EncryptBytes(plain);
      EXPECT_EQ(cipher.size(), row.cipherLength);
      const QByteArray back = crypt.DecryptBytes(cipher);
      EXPECT_EQ(back.size(), row.roundTripLength);
      EXPECT_EQ(back.left(row.length), plain);
    }
  }
}

// Lengths 1 to 17 cover partial, whole and multiple blocks. Without padding even ECB and CBC keep
// the exact length.
TEST(TCryptTest, NoPaddingKeepsTheLengthInEveryMode) {
  for (const TCipherMode mode : {TCipherMode::cmECB, TCipherMode::cmCBC, TCipherMode::cmCFB, TCipherMode::cmOFB}) {
    for (int length = 1; length <= 17; ++length) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", length " << length);
      TCrypt crypt;
      crypt.SetCipherMode(mode);
      crypt.SetNoPadding(true);
      QByteArray plain;
      for (int i = 0; i < length; ++i) plain.append(char('a' + i));
      const QByteArray cipher = crypt.EncryptBytes(plain);
      EXPECT_EQ(cipher.size(), length);
      EXPECT_NE(cipher, plain);
      EXPECT_EQ(crypt.DecryptBytes(cipher), plain);
    }
  }
}

// A wrong key gives an arbitrary count byte: the result may shrink but never reads outside.
TEST(TCryptTest, CountLargerThanTheDataGivesAShortResult) {
  TCrypt writer;
  writer.SetNoPadding(true);
  // The last of the 8 plain bytes is FF. The reader, using count padding, takes it as a count of
  // 255, larger than the data, and returns nothing.
  const QByteArray cipher = writer.EncryptBytes(QByteArray("abcdefg\xFF"));
  TCrypt reader;
  reader.SetUsePadChar(false);
  EXPECT_EQ(reader.DecryptBytes(cipher), QByteArray());

  // Deciphering random bytes with another key gives an arbitrary count, and the result is never
  // longer than the input.
  reader.SetKey(Key<16>("00112233445566778899AABBCCDDEEFF"), TCryptIV{});
  const QByteArray wrong = reader.DecryptBytes(QByteArray(64, 'z'));
  EXPECT_LE(wrong.size(), 64);
}

TEST(TCryptTest, KeySelectionAndIV) {
  const QByteArray plain("configuration");
  TCrypt a, b;
  // Two fresh objects share the same default key and IV.
  EXPECT_EQ(a.EncryptBytes(plain), b.EncryptBytes(plain));  // the default key and IV

  b.SetIV(Key<8>("0102030405060708"));
  TCrypt c;
  c.SetKey(Key<16>("5B9E07C2D4A81F63E0B7294C6D158A3F"), Key<8>("0102030405060708"));
  // Setting only the IV on b matches c, so c's explicit 16-byte key equals the default key.
  EXPECT_EQ(b.EncryptBytes(plain), c.EncryptBytes(plain));
  EXPECT_NE(a.EncryptBytes(plain), b.EncryptBytes(plain));

  // The IV text: its first 8 bytes, zero-filled.
  TCrypt fromText, fromBytes;
  // "abc" gives the bytes 61 62 63, followed by five zero bytes.
  fromText.SetKeyHexIV(Key<16>("5B9E07C2D4A81F63E0B7294C6D158A3F"), QByteArray("abc"));
  fromBytes.SetKey(Key<16>("5B9E07C2D4A81F63E0B7294C6D158A3F"), Key<8>("6162630000000000"));
  EXPECT_EQ(fromText.EncryptBytes(plain), fromBytes.EncryptBytes(plain));

  TCrypt key20, key8;
  // SetKey20 and SetKey8 select other key slots, so their outputs differ, yet each still
  // round-trips.
  key20.SetKey20(Key<20>("000102030405060708090A0B0C0D0E0F10111213"), TCryptIV{});
  key8.SetKey8(Key<8>("0001020304050607"), TCryptIV{});
  EXPECT_NE(key20.EncryptBytes(plain), key8.EncryptBytes(plain));
  EXPECT_EQ(key20.DecryptBytes(key20.EncryptBytes(plain)).left(plain.size()), plain);
  // This IV together with the default key reproduces a, so it equals the default IV.
  key20.SetKey(Key<16>("5B9E07C2D4A81F63E0B7294C6D158A3F"), Key<8>("3A7C1E95B02D64F8"));
  EXPECT_EQ(key20.EncryptBytes(plain), a.EncryptBytes(plain));  // SetKey selects key 16 again
}

TEST(TCryptTest, StreamsStartAtPositionZeroAndReplaceTheDestination) {
  TMemoryStream source, dest;
  // Encryption reads from position 0, not from the current position.
  source.WriteBuffer("plain text", 10);  // position at the end: the whole stream is still read
  dest.WriteBuffer(QByteArray(100, 'o').constData(), 100);
  TCrypt crypt;
  crypt.SetUsePadChar(false);
  crypt.EncryptStream(source, dest);
  // The 100 old bytes are replaced; 10 bytes with count padding make 16.
  EXPECT_EQ(dest.Size(), 16);
  TMemoryStream back;
  crypt.DecryptStream(dest, back);
  EXPECT_EQ(QByteArray(back.Memory(), int(back.Size())), QByteArray("plain text"));
}

TEST(TCryptTest, TextsAsHexCipherText) {
  TCrypt crypt;
  EXPECT_EQ(crypt.EncryptWideString(QString()), QString());
  EXPECT_EQ(crypt.EncryptString(QByteArray()), QByteArray());
  const QString one = crypt.EncryptWideString(QStringLiteral("A"));
  // One UTF-16 character is 2 bytes, padded to one 8-byte block, written as 16 upper-case hex
  // digits.
  EXPECT_EQ(one.size(), 16);  // 2 bytes padded to one block
  EXPECT_EQ(one, one.toUpper());
  // The default pad character 0 is not dropped: the padding comes back as three NULs.
  EXPECT_EQ(crypt.DecryptWideString(one), QStringLiteral("A") + QString(3, QChar(0)));

  // Stored passwords: CFB without padding, four hex digits per character.
  TCrypt stored;
  stored.SetCipherMode(TCipherMode::cmCFB);
  stored.SetNoPadding(true);
  stored.SetNoPadWhenAligned(true);
  const QString password = QString::fromUtf16(u"pä€");
  const QString hex = stored.EncryptWideString(password);
  // Three characters make 6 bytes, and without padding that is 12 hex digits.
  EXPECT_EQ(hex.size(), 12);
  EXPECT_EQ(stored.DecryptWideString(hex), password);
  EXPECT_EQ(stored.EncryptWideString(password), hex);  // no random part
  // Non-hex digits throw EConvertError.
  EXPECT_THROW(stored.DecryptWideString(QStringLiteral("ZZ00")), EConvertError);

  TCrypt counted;
  counted.SetUsePadChar(false);
  const QByteArray cipherHex = counted.EncryptString("secret");
  // "secret" is 6 bytes, with count padding 8, which is 16 hex digits.
  EXPECT_EQ(cipherHex.size(), 16);
  EXPECT_EQ(counted.DecryptString(cipherHex), QByteArray("secret"));
  // A cut-off hex text gives an empty result instead of partial plain text.
  EXPECT_EQ(counted.DecryptString(cipherHex.left(15)), QByteArray());
}

TEST(VQCryptBaseTest, MD5HexOfText) {
  // The flag picks the byte encoding before hashing. ASCII text hashes the same either way, and
  // the empty string gives the empty-input digest.
  EXPECT_EQ(MD5HexOfText(QStringLiteral("abc"), true), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(MD5HexOfText(QStringLiteral("abc"), false), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(MD5HexOfText(QString(), true), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  // "ä" is C3 A4 in UTF-8 and E4 in Windows-1252.
  EXPECT_NE(MD5HexOfText(QString::fromUtf16(u"ä"), true), MD5HexOfText(QString::fromUtf16(u"ä"), false));
  // A character the 8-bit encoding cannot hold is hashed as '?'.
  EXPECT_EQ(MD5HexOfText(QString::fromUtf16(u"\u4E2D"), false), MD5HexOfText(QStringLiteral("?"), false));
}

TEST(VQCryptBaseTest, HexToBytes) {
  std::array<std::uint8_t, 4> four{};
  // Fewer hex bytes than the array holds makes it return false. The bytes read are still stored,
  // and the rest stay zero here.
  EXPECT_FALSE(HexToBytes(QStringLiteral("0A0B"), four));
  EXPECT_EQ(four, (std::array<std::uint8_t, 4>{0x0A, 0x0B, 0, 0}));
  std::array<std::uint8_t, 2> two{9, 9};
  // A '-' separator is skipped, and true means the array was filled.
  EXPECT_TRUE(HexToBytes(QStringLiteral("0a-0b"), two));
  EXPECT_EQ(two, (std::array<std::uint8_t, 2>{0x0A, 0x0B}));
  EXPECT_EQ(BytesToHex(four), QByteArray("0A0B0000"));
}

TEST(VQCryptBaseTest, IdeaKnownAnswerAndKeyDerivation) {
  // Published single-block IDEA vector, and the SHA-1 digest of "abc".
  EXPECT_EQ(ToHex(IdeaEncryptBlock(Hex("00010002000300040005000600070008"), Hex("0000000100020003"))),
            QByteArray("11FBED2B01986DE5"));
  EXPECT_EQ(ToHex(Sha1Digest("abc")), QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));
}

// 8-bit cipher feedback written out from the block cipher: the register starts as
// IDEA(key, FF x 8); each byte is XORed with the first byte of the enciphered register, which
// then shifts left by one byte and takes the cipher byte.
TEST(VQCryptBaseTest, IdeaCfb8FollowsTheTextbookFeedback) {
  const QByteArray passphrase("km817qz4rt#+561p");
  const QByteArray plain("The password 12345, and a few more bytes of text.");
  // The key is the first 16 bytes of the SHA-1 digest of the passphrase; the equality below
  // confirms IdeaCfb8Encrypt derives its key this way.
  const QByteArray key = Sha1Digest(passphrase).left(16);
  QByteArray reg = IdeaEncryptBlock(key, QByteArray(8, '\xFF'));
  QByteArray expected;
  for (const char p : plain) {
    const char c = char(p ^ IdeaEncryptBlock(key, reg).at(0));
    expected.append(c);
    // The cipher byte, not the plain byte, is shifted in, which is what makes this cipher
    // feedback.
    reg = reg.mid(1) + c;
  }
  const QByteArray cipher = IdeaCfb8Encrypt(passphrase, plain);
  EXPECT_EQ(ToHex(cipher), ToHex(expected));
  EXPECT_EQ(IdeaCfb8Decrypt(passphrase, cipher), plain);
  // A different passphrase gives a different key, so deciphering does not restore the text.
  EXPECT_NE(IdeaCfb8Decrypt("other", cipher), plain);
  EXPECT_EQ(IdeaCfb8Encrypt(passphrase, QByteArray()), QByteArray());
}

}  // namespace
