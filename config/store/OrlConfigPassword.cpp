/*
 * Turns a password into its stored text and back in one of two forms, and CheckPasswordForm
 * accepts only 0 and 1. Form 1 goes through a TCrypt in CFB mode without padding. Form 0 puts a
 * fixed prefix before the Windows-1252 bytes, then applies IDEA in 8-bit CFB and Base64.
 */
#include "config/store/OrlConfigPassword.h"

#include "config/store/OrlConfigIntf.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/base/_4string.h"

namespace {

// Each call builds a fresh TCrypt, so no cipher state carries over from one operation to the next.
TCrypt Form1Crypt() {
  TCrypt crypt;
  crypt.SetKey(PasswordCryptKey, PasswordCryptIV);
  crypt.SetCipherMode(TCipherMode::cmCFB);
  crypt.SetNoPadding(true);
  crypt.SetNoPadWhenAligned(true);
  return crypt;
}

void CheckPasswordForm(int form) {
  if (form != 0 && form != 1) throw Exception(QStringLiteral("Unknown Version-ID for Encryption"));
}

}  // namespace

QString EncodeStoredPassword(const QString& password, int form) {
  CheckPasswordForm(form);
  if (form == 1) return Form1Crypt().EncryptWideString(password);
  const QByteArray plain = ConstantBytes(ConfigCipherPrefix) + WideToCp1252(password);
  return Cp1252ToWide(EncodeBase64(IdeaCfb8Encrypt(ConstantBytes(ConfigCipherPassphrase), plain)));
}

QString DecodeStoredPassword(const QString& stored, int form, const QString& defaultValue) {
  CheckPasswordForm(form);
  if (form == 1) return Form1Crypt().DecryptWideString(stored);
  const QByteArray bytes = WideToCp1252(stored);
  // A missing value comes back as the default, which was never enciphered.
  if (bytes == WideToCp1252(defaultValue)) return Cp1252ToWide(bytes);
  const QByteArray plain = IdeaCfb8Decrypt(ConstantBytes(ConfigCipherPassphrase), DecodeBase64(bytes));
  const qsizetype prefixSize = qsizetype(ConfigCipherPrefix.size());
  // Plain bytes no longer than the prefix give the empty password; otherwise the prefix is cut off
  // and the rest is the password.
  return plain.size() <= prefixSize ? QString() : Cp1252ToWide(plain.mid(prefixSize));
}
