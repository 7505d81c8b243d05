#pragma once
// The two stored forms of the passwords the configuration keeps (database logins, the H2 file
// password, the update password). The attribute "Version" of a password's key tells its form:
// - form 0, the older one: the Windows-1252 bytes of the password behind a fixed 24-byte
//   prefix, IDEA in 8-bit cipher feedback keyed from the configuration pass phrase, Base64;
// - form 1: the UTF-16 little-endian bytes of the password, Blowfish in 64-bit cipher feedback
//   under a fixed key and IV without padding, upper-case hexadecimal (four digits a character).
// Neither form is a secret: both keep a password from casual reading only.

#include "foundation/system/VQCryptBase.h"

#include <QString>

inline constexpr TCryptKey16 PasswordCryptKey = {0x6E, 0x2B, 0x90, 0xC4, 0xF7, 0xA1, 0x5D, 0x38,
                                                 0xB2, 0xE6, 0x04, 0x9C, 0x7F, 0x1A, 0x3D, 0x85};
inline constexpr TCryptIV PasswordCryptIV = {0x91, 0xC5, 0xE7, 0xA0, 0x3B, 0x6D, 0x2F, 0x48};

// The stored text of the password in the form. Both operations raise Exception
// "Unknown Version-ID for Encryption" for a form other than 0 and 1.
QString EncodeStoredPassword(const QString& password, int form);
// The password of a stored text. A form-0 text equal to the default (in Windows-1252) is taken
// as it is; one that deciphers to no more than the prefix gives the empty password; one whose
// length is no multiple of 4 raises the Base64 error. A form-1 text with an invalid pair of
// digits raises EConvertError.
QString DecodeStoredPassword(const QString& stored, int form, const QString& defaultValue);
