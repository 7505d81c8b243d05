/*
 * Checks the catalogue language table and the relation-field check. CatalogueLanguageIndex turns a
 * code into a row without regard to case, and CatalogueLanguageText reads one cell by row and
 * column constant. IsRelationField matches a table and field pair exactly.
 */
#include "config/model/OrlConfigConst.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(OrlConfigConst, LanguageRowsByCodeWhateverTheCase) {
  EXPECT_EQ(CatalogueLanguageIndex(S("de")), 0);
  EXPECT_EQ(CatalogueLanguageIndex(S("Fa")), 35);
  EXPECT_EQ(CatalogueLanguageIndex(S("US")), 12);
  // An unknown or empty code gives 36, which is the number of codes and so one past the last row;
  // CatalogueLanguageText then reads an empty cell, as the row outside case below shows.
  EXPECT_EQ(CatalogueLanguageIndex(S("XX")), 36);
  EXPECT_EQ(CatalogueLanguageIndex(QString()), 36);

  const QStringList codes = CatalogueLanguageCodes();
  ASSERT_EQ(codes.size(), 36);
  EXPECT_EQ(codes.first(), S("DE"));
  EXPECT_EQ(codes.last(), S("FA"));
  EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 36);  // no code twice
}

TEST(OrlConfigConst, LanguageCellsKeepTheirExactCharacters) {
  struct Cell {
    const char* name;
    int row;
    int column;
    QString expected;
  };
  // Native names are built from UTF-16 escapes, so the comparison does not rest on the encoding of
  // the source file. The group column holds one character whose code is the group, so row 0 gives
  // a one-character string, not an empty one. Both outside cases expect an empty string.
  const Cell cells[] = {
      {"arabic native name", 29, clcNativeName, QString::fromUtf16(u"\u0386rab\u0129")},
      {"hebrew native name", 30, clcNativeName, QString::fromUtf16(u"\u05E2\u05D1\u05E8\u05D9\u05EA")},
      {"slovenian native name", 23, clcNativeName, QString::fromUtf16(u"Sloven\u0161\u010Dina")},
      {"czech native name", 24, clcNativeName, QString::fromUtf16(u"\u010Cesk\u00FD")},
      {"french caption", 2, clcCaption, S("!!Französisch")},
      {"group of German", 0, clcGroup, QString(QChar(0))},
      {"group of Persian", 35, clcGroup, QString(QChar(3))},
      {"British high byte", 1, clcLangIdHigh, S("08")},
      {"German high byte is empty", 0, clcLangIdHigh, QString()},
      {"Swedish low byte", 11, clcLangIdLow, S("1D")},
      {"Polish code page", 19, clcCodePage, S("1252")},
      {"Czech code page", 24, clcCodePage, S("1252")},
      {"Hungarian code page", 26, clcCodePage, S("1252")},
      {"Croatian code page", 16, clcCodePage, S("1250")},
      {"Japanese code page", 32, clcCodePage, S("932")},
      {"Hebrew right to left", 30, clcRightToLeft, S("1")},
      {"Japanese left to right", 32, clcRightToLeft, S("0")},
      {"English locale", 1, clcLocale, S("en_GB")},
      {"Spanish has no locale", 3, clcLocale, QString()},
      {"row outside", 36, clcCode, QString()},
      {"column outside", 0, CatalogueLanguageColumnCount, QString()},
  };
  // Each failure message carries the cell's label, since these cells are not parameterised.
  for (const Cell& cell : cells) EXPECT_EQ(CatalogueLanguageText(cell.row, cell.column), cell.expected) << cell.name;

  int rightToLeft = 0;
  // The bool from the comparison adds as 0 or 1, and only the exact text 1 counts.
  for (int row = 0; row < CatalogueLanguageCount; ++row)
    rightToLeft += CatalogueLanguageText(row, clcRightToLeft) == S("1");
  EXPECT_EQ(rightToLeft, 4);  // AR, HE, IW, FA
}

// Names are compared with their case, and a field counts only together with the table it is given
// with.
TEST(OrlConfigConst, RelationFieldsMatchExactly) {
  EXPECT_TRUE(IsRelationField(S("KATALOG"), S("K_SACH")));        // a detail
  EXPECT_TRUE(IsRelationField(S("KATALOG"), S("K_VARI")));        // a master
  EXPECT_TRUE(IsRelationField(S("VQARRAY"), S("VQA_ARRAYID")));   // the last row
  EXPECT_FALSE(IsRelationField(S("katalog"), S("K_VARI")));       // case counts
  EXPECT_FALSE(IsRelationField(S("KATALOG"), S("K_TEXT")));
  EXPECT_FALSE(IsRelationField(S("MAT"), S("K_VARI")));           // field of another table
}

}  // namespace
