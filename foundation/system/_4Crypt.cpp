/*
 * Enciphers and deciphers configuration streams with one cipher setup shared by both directions. A
 * whole file is enciphered in place by loading it, enciphering into a second memory stream and
 * saving that over the file.
 */
#include "foundation/system/_4Crypt.h"

#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"

namespace {

// Both directions must be set up identically (CBC, the fixed key with the password's Windows-1252
// bytes as IV, no pad character), or a stream enciphered here would not decipher with the same
// password.
void SetUpConfigCipher(TCrypt& crypt, const QString& password) {
  crypt.SetCipherMode(TCipherMode::cmCBC);
  crypt.SetKeyHexIV(kConfigFileCryptKey, WideToCp1252(password));
  crypt.SetUsePadChar(false);
}

}  // namespace

void EncryptConfigStream(TStream& source, TStream& dest, const QString& password) {
  TCrypt crypt;
  SetUpConfigCipher(crypt, password);
  crypt.EncryptStream(source, dest);
}

bool DecryptConfigStream(TStream& source, TStream& dest, const QString& password) {
  TCrypt crypt;
  SetUpConfigCipher(crypt, password);
  crypt.DecryptStream(source, dest);
  return true;
}

void EncryptConfigFile(const QString& fileName, const QString& password) {
  if (!WideFileExists(fileName)) return;
  // The whole file is read into memory first, so the file is overwritten only once enciphering has
  // finished.
  TFastMemoryStream plain;
  plain.LoadFromFile(fileName);
  TFastMemoryStream enciphered;
  EncryptConfigStream(plain, enciphered, password);
  enciphered.SaveToFile(fileName);
}
