#include "foundation/base/_4string.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, ConvertsBothWaysIncludingTheHighControls) {
  struct Row { unsigned char byte; char16_t wide; };
  for (const Row row : {Row{0x41, u'A'}, Row{0x80, u'\u20AC'}, Row{0x8A, u'\u0160'}, Row{0x9F, u'\u0178'},
                        Row{0x81, u'\u0081'}, Row{0x8D, u'\u008D'}, Row{0x8F, u'\u008F'}, Row{0x90, u'\u0090'},
                        Row{0x9D, u'\u009D'}, Row{0xA0, u'\u00A0'}, Row{0xFF, u'\u00FF'}, Row{0x00, u'\0'}}) {
    EXPECT_EQ(Cp1252CharToWide(row.byte), QChar(row.wide)) << int(row.byte);
    EXPECT_EQ(static_cast<unsigned char>(WideCharToCp1252(QChar(row.wide))), row.byte) << int(row.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  for (const char16_t wide : {u'\u0080', u'\u009F', u'\u0416', u'\u20AD', u'\uFFFF'})
    EXPECT_EQ(WideCharToCp1252(QChar(wide)), '?') << int(wide);
  EXPECT_EQ(WideToCp1252(QStringLiteral("Größe €5 Ж")), QByteArray("Gr\xF6\xDF" "e \x80" "5 ?"));
  EXPECT_EQ(Cp1252ToWide(QByteArray("Gr\xF6\xDF" "e \x80" "5")), QStringLiteral("Größe €5"));
  EXPECT_EQ(Cp1252ToWide(QByteArray("a\0b", 3)).size(), 3);
}

}  // namespace
