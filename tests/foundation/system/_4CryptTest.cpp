/*
 * Checks the configuration file cipher. EncryptConfigStream and DecryptConfigStream use CBC mode
 * with kConfigFileCryptKey and an IV taken from the password. Data is padded to 8-byte blocks,
 * each padding byte holding the count of padding bytes. DecryptRaw turns padding off to inspect
 * those bytes, and the file test checks that EncryptConfigFile enciphers a whole file in place.
 */
#include "foundation/system/_4Crypt.h"

#include "foundation/base/VQTypes.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray Encrypt(const QByteArray& plain, const QString& password) {
  TMemoryStream source, dest;
  source.WriteBuffer(plain.constData(), plain.size());
  EncryptConfigStream(source, dest, password);
  return QByteArray(dest.Memory(), qsizetype(dest.Size()));
}

QByteArray Decrypt(const QByteArray& cipher, const QString& password) {
  TMemoryStream source, dest;
  source.WriteBuffer(cipher.constData(), cipher.size());
  // Every use here expects success, so the check sits in the helper.
  EXPECT_TRUE(DecryptConfigStream(source, dest, password));
  return QByteArray(dest.Memory(), qsizetype(dest.Size()));
}

// The raw deciphered bytes, padding included.
QByteArray DecryptRaw(const QByteArray& cipher, const QByteArray& ivText) {
  TCrypt crypt;
  crypt.SetCipherMode(TCipherMode::cmCBC);
  crypt.SetKeyHexIV(kConfigFileCryptKey, ivText);
  // Padding off, so the padding bytes stay in the result.
  crypt.SetNoPadding(true);
  return crypt.DecryptBytes(cipher);
}

TEST(_4CryptTest, CountPaddingAndRoundTrip) {
  const QString password = QStringLiteral("Geheim€");
  const QByteArray eight("12345678"), thirteen("1234567890123");
  const QByteArray c8 = Encrypt(eight, password), c13 = Encrypt(thirteen, password);
  // 8 bytes gain a whole block of padding, 8 + 8 = 16; 13 bytes gain 3 to reach 16.
  ASSERT_EQ(c8.size(), 16);
  ASSERT_EQ(c13.size(), 16);
  // The IV is the password's Windows-1252 form: the euro sign is byte 0x80.
  EXPECT_EQ(DecryptRaw(c8, QByteArray("Geheim\x80")), eight + QByteArray(8, '\x08'));
  EXPECT_EQ(DecryptRaw(c13, QByteArray("Geheim\x80")), thirteen + QByteArray(3, '\x03'));
  EXPECT_EQ(Decrypt(c8, password), eight);
  EXPECT_EQ(Decrypt(c13, password), thirteen);
  // Empty input gives empty output, with no padding block.
  EXPECT_EQ(Encrypt(QByteArray(), password), QByteArray());
}

TEST(_4CryptTest, TheIVComesFromTheFirstEightCharactersOfThePassword) {
  const QByteArray plain("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(Encrypt(plain, QStringLiteral("password")), Encrypt(plain, QStringLiteral("password")));
  // Characters after the eighth do not change the result; a change within the first eight does.
  EXPECT_EQ(Encrypt(plain, QStringLiteral("password1")), Encrypt(plain, QStringLiteral("password2")));
  EXPECT_NE(Encrypt(plain, QStringLiteral("passwor1")), Encrypt(plain, QStringLiteral("passwor2")));
}

class _4CryptFileTest : public testsupport::TempEnvironmentTest {};

TEST_F(_4CryptFileTest, EnciphersTheWholeFileInPlace) {
  const QByteArray content("\xEF\xBB\xBF<KORVANE/>", 13);  // the byte-order mark is enciphered too
  const QString path = writeFile(QStringLiteral("Orl.xml"), content);
  EncryptConfigFile(path, QStringLiteral("pw"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  // The 13-byte file plus 3 bytes of padding makes 16.
  EXPECT_EQ(stored.size(), 16);
  EXPECT_EQ(Decrypt(stored, QStringLiteral("pw")), content);

  const QString missing = root() + QStringLiteral("/missing.xml");
  // A missing file stays missing, with no exception.
  EncryptConfigFile(missing, QStringLiteral("pw"));
  EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
