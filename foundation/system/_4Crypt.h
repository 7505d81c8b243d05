#pragma once
// The cipher of configuration files stored enciphered: Blowfish in CBC under a fixed key, the
// IV taken from the first 8 bytes of the password (Windows-1252), count padding. A password
// only keeps the file from casual reading; the format is no security boundary.

#include "foundation/base/Classes.h"
#include "foundation/system/VQCryptBase.h"

#include <QString>

inline constexpr TCryptKey16 kConfigFileCryptKey = {0xD0, 0x7A, 0x3B, 0x95, 0xE1, 0xC8, 0xF2, 0x6A,
                                                    0x4B, 0x0D, 0x93, 0xE7, 0x5C, 0x1A, 0x8F, 0x60};

void EncryptConfigStream(TStream& source, TStream& dest, const QString& password);
bool DecryptConfigStream(TStream& source, TStream& dest, const QString& password);
// Enciphers an existing file in place; nothing when it does not exist. The enciphered bytes
// replace the file as a whole, so a failure leaves the old file.
void EncryptConfigFile(const QString& fileName, const QString& password);
