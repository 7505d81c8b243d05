/*
 * Builds a keyed checksum over everything below a configuration section and compares it with the
 * stored one. SectionChecksumAnsi joins a fixed seed with every sub-key and its value text into
 * one Windows-1252 byte string. ComputeSectionChecksum enciphers that string in either form.
 * WriteSectionChecksum stores both forms in one cache batch, then reports CheckSectionChecksum,
 * which compares only the form-1 attribute.
 */
#include "config/store/OrlConfigChecksum.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/base/_4string.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kChecksumChild = QStringLiteral("Pruefsumme");
const QString kChecksumAttribute = QStringLiteral("PruefsummeINET");

}  // namespace

QByteArray SectionChecksumAnsi(IOrlConfigNat& config, const QString& sectionKey, int form) {
  QStringList keys;
  config.GetSubKeys(sectionKey, keys);
  // The checksum child is removed so that the stored form-0 value never feeds into its own
  // checksum.
  keys.removeAll(kChecksumChild);
  if (form == 0) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return WideUpperCase(a) < WideUpperCase(b); });
  }
  QByteArray input = ConstantBytes(ConfigCipherPrefix);
  for (const QString& key : keys) {
    const QString path = ChildKey(sectionKey, key);
    int type = cvtString;
    QString value;
    config.ReadRaw(path, type, value);
    QStringList attributes;
    config.GetAttributes(path, attributes);
    if (!attributes.isEmpty()) {
      // Form 0 takes the attribute lines in place of the value; form 1 appends them to it.
      if (form == 0) value.clear();
      value += attributes.join(QString());
    }
    input += '|' + WideToCp1252(key) + "->" + WideToCp1252(value);
  }
  return input;
}

QString EncipherChecksumText(const QString& text) {
  TCrypt crypt;
  crypt.SetKey(SectionChecksumKey, TCryptIV{});
  crypt.SetCipherMode(TCipherMode::cmECB);
  // Count padding, with a whole block of it when the text fills its last block.
  crypt.SetNoPadding(false);
  return QString::fromLatin1(crypt.EncryptString(WideToUtf8(text)));
}

QString ComputeSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, int form) {
  const QByteArray input = SectionChecksumAnsi(config, sectionKey, form);
  if (form == 0)
    return QString::fromLatin1(EncodeBase64(IdeaCfb8Encrypt(ConstantBytes(ConfigCipherPassphrase), input)));
  // Form 1 turns the Windows-1252 bytes back into text, which EncipherChecksumText then enciphers
  // as UTF-8.
  return EncipherChecksumText(Cp1252ToWide(input));
}

bool CheckSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, const QString&) {
  const QByteArray stored = WideToCp1252(config.ReadAttribute(sectionKey, kChecksumAttribute));
  return stored == WideToCp1252(ComputeSectionChecksum(config, sectionKey, 1));
}

bool WriteSectionChecksum(IOrlConfigNat& config, const QString& sectionKey, const QString& checksumKey) {
  config.BeginCache();
  try {
    config.WriteString(checksumKey, ComputeSectionChecksum(config, sectionKey, 0));
    config.WriteAttribute(sectionKey, kChecksumAttribute, ComputeSectionChecksum(config, sectionKey, 1));
  } catch (...) {
    // EndCache runs before the rethrow too, so a failed write still closes the batch that
    // BeginCache opened.
    config.EndCache();
    throw;
  }
  config.EndCache();
  return CheckSectionChecksum(config, sectionKey, checksumKey);
}
