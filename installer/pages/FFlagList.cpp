/*
 * Builds the flag pictures once per process: one for each language code, in Codes() order, then
 * the "XX" picture as the fallback. A code's position in Codes() is therefore also its picture
 * index.
 */
#include "installer/pages/FFlagList.h"

#include "foundation/ui/NamedPictures.h"

const QStringList& TFormFlagList::Codes() {
  static const QStringList codes = {
      QStringLiteral("DE"), QStringLiteral("EN"), QStringLiteral("FR"), QStringLiteral("ES"), QStringLiteral("IT"), QStringLiteral("PT"),
      QStringLiteral("PB"), QStringLiteral("NL"), QStringLiteral("DA"), QStringLiteral("FI"), QStringLiteral("NO"), QStringLiteral("SV"),
      QStringLiteral("US"), QStringLiteral("EL"), QStringLiteral("BG"), QStringLiteral("ET"), QStringLiteral("HR"), QStringLiteral("LV"),
      QStringLiteral("LT"), QStringLiteral("PL"), QStringLiteral("RO"), QStringLiteral("RU"), QStringLiteral("SK"), QStringLiteral("SL"),
      QStringLiteral("CS"), QStringLiteral("TR"), QStringLiteral("HU"), QStringLiteral("SR"), QStringLiteral("UK"), QStringLiteral("AR"),
      QStringLiteral("HE"), QStringLiteral("IW"), QStringLiteral("JA"), QStringLiteral("KO"), QStringLiteral("ZH"), QStringLiteral("FA")};
  return codes;
}

TFormFlagList::TFormFlagList() {
  for (const QString& code : Codes()) ImgList.append(LanguageFlagPicture(code));
  ImgList.append(LanguageFlagPicture(QStringLiteral("XX")));
}

TFormFlagList& TFormFlagList::Instance() {
  static TFormFlagList store;
  return store;
}

int TFormFlagList::GetFlagIndex(const QString& code) {
  // The code is upper-cased before the lookup: "de" gives 0, while "xx" is not in the list, so
  // indexOf gives -1 and the fallback index 36 is returned.
  const int index = int(Codes().indexOf(code.toUpper()));
  return index < 0 ? kFallbackIndex : index;
}

void GetFlagPicture(const QString& code, QImage& picture) {
  picture = TFormFlagList::Instance().Picture(TFormFlagList::GetFlagIndex(code));
}
