/*
 * Answers lookups over the constant language and relation tables: one cell of a language row as a
 * QString, the row of a code, all codes in table order, and whether a table/field pair takes part
 * in any relation. Nothing is cached; each call walks its table again.
 */
#include "config/model/OrlConfigConst.h"

#include "foundation/base/UnicodeHelper.h"

#include <QStringList>

namespace {

// Builds the QString from pointer and length, so the views need no terminating zero.
QString fromView(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

bool equals(const QString& text, std::string_view ascii) {
  return text == QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

}  // namespace

QString CatalogueLanguageText(int row, int column) {
  if (row < 0 || row >= CatalogueLanguageCount) return {};
  const TCatalogueLanguage& language = CatalogueLanguageTable[size_t(row)];
  switch (column) {
    case clcCode: return fromView(language.Code);
    case clcCaption: return fromView(language.Caption);
    // Group holds a code 0..3, so this gives a one-character string with that code, not a digit.
    case clcGroup: return QString(QChar(language.Group));
    case clcLangIdHigh: return fromView(language.LangIdHigh);
    case clcLangIdLow: return fromView(language.LangIdLow);
    case clcNativeName: return fromView(language.NativeName);
    case clcCodePage: return fromView(language.CodePage);
    case clcRightToLeft: return fromView(language.RightToLeft);
    case clcLocale: return fromView(language.Locale);
    default: return {};
  }
}

int CatalogueLanguageIndex(const QString& code) {
  // Only the argument is upper-cased; the table codes are compared as stored, so "fr" becomes "FR"
  // and returns row 2.
  const QString upper = WideUpperCase(code);
  for (int row = 0; row < CatalogueLanguageCount; ++row)
    if (upper == fromView(CatalogueLanguageTable[size_t(row)].Code)) return row;
  // The count stands for "unknown", so callers test for >= CatalogueLanguageCount rather than -1.
  return CatalogueLanguageCount;
}

QStringList CatalogueLanguageCodes() {
  QStringList codes;
  for (const TCatalogueLanguage& language : CatalogueLanguageTable) codes << fromView(language.Code);
  return codes;
}

bool IsRelationField(const QString& table, const QString& field) {
  for (const TCatalogueRelation& relation : CatalogueRelations) {
    if (equals(table, relation.MasterTable) && equals(field, relation.MasterField)) return true;
    // Either side may match: ("MAT", "M_MATNR") is found as the detail of the KATALOG.K_MATNR
    // relation.
    if (equals(table, relation.DetailTable) && equals(field, relation.DetailField)) return true;
  }
  return false;
}
