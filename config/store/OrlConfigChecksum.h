#pragma once
// Section checksums: a section of a configuration (a key with everything below it) sealed with a
// keyed checksum, so that a later check tells whether it was changed outside the system. The
// checksum is the whole content below the section, enciphered, in one of two forms:
// - form 0, stored as the string value of the section's child "Pruefsumme": IDEA in 8-bit cipher
//   feedback keyed from the configuration pass phrase, Base64; the sub-keys sorted without regard
//   to case, so the order of the keys does not count;
// - form 1, stored as the section's attribute "PruefsummeINET": Blowfish in ECB mode with count
//   padding, upper-case hexadecimal; the sub-keys in stored order.
// The section's own value and attributes are not part of it. Everything is read and written
// through the interface given, so a configuration object's variants apply when it is given one.

#include "config/store/OrlConfigIntf.h"
#include "foundation/system/VQCryptBase.h"

#include <QByteArray>
#include <QString>

// The Blowfish key of form 1.
inline constexpr TCryptKey16 SectionChecksumKey = {0x3C, 0x8E, 0x51, 0xA7, 0x0F, 0xD2, 0x64, 0xB9,
                                                   0x2A, 0xE5, 0x97, 0x1B, 0xC8, 0x46, 0x7D, 0xF0};

// The checksum input of the section: the seed (the configuration cipher prefix), then for every
// key below the section "|", its relative path and "->" with its value text; a key with
// attributes has its "name|value" lines appended to the value (form 1) or in place of it
// (form 0). Texts in Windows-1252, characters it lacks as "?".
QByteArray SectionChecksumAnsi(IOrlConfigNat& config, const QString& sectionKey, int form);
// Form 1's cipher: the text's UTF-8 bytes with count padding (1 to 8 bytes) enciphered with
// Blowfish in ECB mode, as upper-case hexadecimal.
QString EncipherChecksumText(const QString& text);
// The checksum text of form 0, or of form 1 for any other form number.
QString ComputeSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, int form);
// The section's attribute "PruefsummeINET" equals its form-1 checksum as computed now.
bool CheckSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, const QString& checksumKey);
// Stores form 0 as the string value at checksumKey and form 1 as the section's attribute
// "PruefsummeINET", in one batch; the result of CheckSectionChecksum afterwards.
bool WriteSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, const QString& checksumKey);
