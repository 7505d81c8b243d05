/*
 * Checks both stored-password forms against reference builds that follow each form's definition
 * step by step, then checks that encoded texts read back, and how damaged or missing stored texts
 * are handled. The reference functions use the same keys and constants as EncodeStoredPassword, so
 * an equal result shows the encoder matches byte for byte. DecodeStoredPassword is then given the
 * encoded text. Failures are checked by exception type or message.
 */
#include "config/store/OrlConfigPassword.h"

#include "config/store/OrlConfigIntf.h"
#include "foundation/base/SysUtils.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace {

// Form 0 built from the textbook definition: key = SHA-1 of the pass phrase cut to 16 bytes,
// the register starting as IDEA(eight 0xFF), 8-bit cipher feedback, Base64.
QString TextbookForm0(const QByteArray& windows1252) {
  // The SHA-1 digest has 20 bytes, and left(16) keeps the first 16 as the IDEA key.
  const QByteArray key =
      QCryptographicHash::hash(ConstantBytes(ConfigCipherPassphrase), QCryptographicHash::Sha1).left(16);
  QByteArray reg = IdeaEncryptBlock(key, QByteArray(8, '\xFF'));
  QByteArray out;
  // The prefix is enciphered ahead of the password bytes. Each byte uses the first byte of the
  // enciphered register as its keystream.
  for (const char p : ConstantBytes(ConfigCipherPrefix) + windows1252) {
    const char c = char(p ^ IdeaEncryptBlock(key, reg).at(0));
    out += c;
    // Shifting each cipher byte into the register makes every later keystream byte depend on all
    // earlier cipher bytes.
    reg = reg.mid(1) + c;
  }
  return QString::fromLatin1(out.toBase64());
}

// Form 1 built from the textbook definition: Blowfish in 64-bit cipher feedback, each block the
// plain text combined with the encipherment of the previous cipher block (of the IV first).
QString TextbookForm1(const QString& password) {
  TCrypt block;
  block.SetKey(PasswordCryptKey, PasswordCryptIV);
  // ECB with no padding makes EncryptBytes one raw block encipherment, which the feedback loop
  // below builds on.
  block.SetCipherMode(TCipherMode::cmECB);
  block.SetNoPadding(true);
  QByteArray plain;
  for (const QChar c : password) {
    // Each UTF-16 unit becomes two bytes, low byte first. "sa" gives 4 bytes and, after hex, 8
    // characters, which is the 4 × size checked below.
    plain += char(c.unicode() & 0xFF);
    plain += char(c.unicode() >> 8);
  }
  QByteArray previous = ConstantBytes(PasswordCryptIV), out;
  // A last block shorter than 8 bytes uses only as many keystream bytes as it has, so the cipher
  // text is exactly as long as the plain text.
  for (qsizetype at = 0; at < plain.size(); at += 8) {
    const QByteArray stream = block.EncryptBytes(previous);
    QByteArray cipher = plain.mid(at, 8);
    for (qsizetype i = 0; i < cipher.size(); ++i) cipher[i] = char(cipher[i] ^ stream[i]);
    out += cipher;
    previous = cipher;
  }
  return QString::fromLatin1(out.toHex().toUpper());
}

// Each row gives the password, its Windows-1252 bytes for form 0, and what form 0 reads back.
TEST(OrlConfigPasswordTest, BothFormsFollowTheirDefinitionAndRoundTrip) {
  struct Row {
    const char* name;
    QString password;
    QByteArray windows1252;
    QString readBackForm0;
  };
  const Row rows[] = {
      {"plain", QStringLiteral("sa"), "sa", QStringLiteral("sa")},
      {"the euro sign is byte 0x80", S("Preis 5 €"), "Preis 5 \x80", S("Preis 5 €")},
      {"a character Windows-1252 lacks", S("Ωmega"), "?mega", QStringLiteral("?mega")},
      {"empty", QString(), "", QString()},
      {"longer than one block", QStringLiteral("a rather long password"), "a rather long password",
       QStringLiteral("a rather long password")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString form0 = EncodeStoredPassword(row.password, 0);
    EXPECT_EQ(form0, TextbookForm0(row.windows1252));
    EXPECT_EQ(EncodeStoredPassword(row.password, 0), form0);  // no random part
    // Form 0 reads back the Windows-1252 text, so a character that encoding lacks returns as '?'.
    EXPECT_EQ(DecodeStoredPassword(form0, 0, QString()), row.readBackForm0);

    const QString form1 = EncodeStoredPassword(row.password, 1);
    EXPECT_EQ(form1, TextbookForm1(row.password));
    EXPECT_EQ(form1.size(), 4 * row.password.size());
    // Form 1 keeps full UTF-16, so every row reads back unchanged.
    EXPECT_EQ(DecodeStoredPassword(form1, 1, QString()), row.password);
  }
}

TEST(OrlConfigPasswordTest, DamagedOrMissingStoredTexts) {
  struct Row {
    const char* name;
    const char* stored;
    int form;
    const char* defaultValue;
    const char* expected;
  };
  // A stored text equal to the default is returned without deciphering, and an empty text gives
  // the default.
  const Row rows[] = {
      {"a missing value is the default as it is", "", 0, "", ""},
      {"a value equal to the default is not deciphered", "plain", 0, "plain", "plain"},
      {"no more than the prefix", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0, "", ""},
      {"a short text", "QUJD", 0, "", ""},
      {"an empty form-1 text", "", 1, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeStoredPassword(QString::fromLatin1(row.stored), row.form, QString::fromLatin1(row.defaultValue)),
              QString::fromLatin1(row.expected));
  }
  // "abc" has a length that is no multiple of four, so the Base64 step rejects it.
  ExpectExceptionMessage([] { DecodeStoredPassword(QStringLiteral("abc"), 0, QString()); },
                         QStringLiteral("Base64: Incorrect string format"));
  // 'Z' is no hexadecimal digit, so reading the form-1 text fails with a conversion error.
  EXPECT_THROW(DecodeStoredPassword(QStringLiteral("ZZZZ"), 1, QString()), EConvertError);
  // Only 0 and 1 are forms the encoder accepts.
  ExpectExceptionMessage([] { EncodeStoredPassword(QStringLiteral("x"), -1); },
                         QStringLiteral("Unknown Version-ID for Encryption"));
}

}  // namespace
