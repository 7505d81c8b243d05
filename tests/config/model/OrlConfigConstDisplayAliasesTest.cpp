/*
 * Checks the display-alias look-ups. A parameterised suite sends each table name, with or without
 * a field name, to GetTableAlias or GetFieldAlias and compares the result. Two plain tests check
 * the size and uniqueness of MapTables and MapFields, and the case-blind search of
 * TMapStringString. The rows expect the look-up to ignore case, and a name without an alias to
 * come back exactly as it was passed.
 */
#include "config/model/OrlConfigConstDisplayAliases.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One row of the alias suite; name becomes the gtest case name, and expected is compared character
// for character, so each alias is checked with the exact spelling the maps hold.
struct AliasCase {
  const char* name;
  const char* table;
  const char* field;  // nullptr: a table look-up
  const char* expected;
};

// Found by gtest for this parameter type, so a failure prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class DisplayAliasLookup : public testing::TestWithParam<AliasCase> {};

TEST_P(DisplayAliasLookup, GivesTheAliasOrTheName) {
  const AliasCase& c = GetParam();
  // A null field picks the table look-up; fromLatin1 is enough here, as every name and alias in
  // the rows is plain ASCII.
  const QString result = c.field == nullptr ? GetTableAlias(QString::fromLatin1(c.table))
                                            : GetFieldAlias(QString::fromLatin1(c.table),
                                                            QString::fromLatin1(c.field));
  EXPECT_EQ(result, QString::fromLatin1(c.expected));
}

// The rows cover the first and last table pairs, lower-case input, numbered address fields up to
// 20 with 21 falling back to the name, tables with no field pairs, and a field asked for under the
// wrong table. The generator returns row.param.name, so each name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    GetTableAliasAndGetFieldAlias, DisplayAliasLookup,
    testing::Values(AliasCase{"TableInLowerCase", "pool", nullptr, "TableDrawings"},
                    AliasCase{"FirstTable", "POOLENTRY", nullptr, "TableDrawingVariants"},
                    AliasCase{"LastTable", "EPARTDATA", nullptr, "SchematicPartData"},
                    AliasCase{"TableWithItsOwnNameAsAlias", "WEBPOOL", nullptr, "WEBPOOL"},
                    AliasCase{"ArrayTableHasNoAlias", "VQARRAY", nullptr, "VQARRAY"},
                    AliasCase{"UnknownTableKeepsItsCase", "MyTable", nullptr, "MyTable"},
                    AliasCase{"FieldInLowerCase", "best_h", "b_empf3", "ReceiverContact"},
                    AliasCase{"AddressSuffixWwww", "BEST_H", "B_EMPF11", "Receiverwwww"},
                    AliasCase{"AddressCustomerId", "BEST_H", "B_LIEF12", "ShipAddrCustomerId"},
                    AliasCase{"AddressFreeField", "BEST_H", "B_ABS13", "SenderField13"},
                    AliasCase{"AddressLastFreeField", "BEST_H", "B_RECH20", "BillAddrField20"},
                    AliasCase{"AddressBeyondTwenty", "BEST_H", "B_EMPF21", "B_EMPF21"},
                    AliasCase{"OrderPositionField", "BESTELL", "B_FELD20", "OrderPosField20"},
                    AliasCase{"TimeStampOfMat", "MAT", "T_STAMP", "TimeStamp"},
                    AliasCase{"TimeStampOfLastTable", "ETRANS", "T_STAMP", "TimeStamp"},
                    AliasCase{"KatalogParent", "KATALOG", "K_VARI", "ParentModule"},
                    AliasCase{"KatalogAfterTimeStamp", "KATALOG", "K_BMK", "ReferenceDesignator"},
                    AliasCase{"SpracheText", "SPRACHE", "S_BENENN", "Text"},
                    AliasCase{"MaterialState", "MAT", "M_STATUS", "MaterialState"},
                    AliasCase{"SpeltAdditonal", "LINKS", "L_EXTINFO", "AdditonalInfo"},
                    AliasCase{"HotspotBottom", "LINKS", "L_KOORD_U", "BottomHotspotPosition"},
                    AliasCase{"FieldNameAsAlias", "SBDETAIL", "B_VALUE", "B_VALUE"},
                    AliasCase{"SpeltWww", "SBADR", "A_URL", "www"},
                    AliasCase{"GraphicDataIQX", "ICONS", "I_INETDATA", "GraphicDataIQX"},
                    AliasCase{"SpeltGrafic", "ENUM", "E_ICONDATA", "GraficData"},
                    AliasCase{"SpeltShowGrafic", "ENUM", "E_SHOWICON", "ShowGraficFlag"},
                    AliasCase{"WebpoolHasNoFieldPairs", "WEBPOOL", "WP_IMAGES", "WP_IMAGES"},
                    AliasCase{"HistoryHasNoFieldPairs", "HISTORY", "T_STAMP", "T_STAMP"},
                    AliasCase{"FieldOfWrongTable", "MAT", "K_VARI", "K_VARI"},
                    AliasCase{"UnknownFieldKeepsItsCase", "kapitel", "k_unknown", "k_unknown"}),
    [](const testing::TestParamInfo<AliasCase>& row) { return std::string(row.param.name); });

TEST(TMyMapTables, HoldsEveryTablePairAndFieldPair) {
  // Fixed counts catch a pair lost or added in either map.
  EXPECT_EQ(MapTables().Count(), 47);
  EXPECT_EQ(MapFields().Count(), 488);
  EXPECT_TRUE(MapTables().UniqueKeys());
  EXPECT_TRUE(MapTables().UniqueValues());
  EXPECT_TRUE(MapFields().UniqueKeys());
  // Field aliases may repeat: T_STAMP of MAT and T_STAMP of ETRANS both give TimeStamp in the
  // suite above.
  EXPECT_FALSE(MapFields().UniqueValues());
}

TEST(TMapStringString, FindsTheFirstPairWithoutRegardToCase) {
  TMapStringString map;
  map.Add(QStringLiteral("Key"), QStringLiteral("first"));
  // Keys that are equal without regard to case are both kept, and a look-up must return the first
  // one, at index 0.
  map.Add(QStringLiteral("KEY"), QStringLiteral("second"));
  map.Add(QStringLiteral("empty"), QString());

  QString value = QStringLiteral("untouched");
  EXPECT_EQ(map.Find(QStringLiteral("kEy"), value), 0);
  EXPECT_EQ(value, QStringLiteral("first"));
  EXPECT_EQ(map.Find(QStringLiteral("none"), value), -1);
  EXPECT_EQ(value, QStringLiteral("first"));  // not set when missing

  EXPECT_EQ(map.GetValue(QStringLiteral("key")), QStringLiteral("first"));
  // A stored empty value counts as no alias, so GetValue returns the key as it was passed, Empty
  // with a capital E, and not the stored empty value.
  EXPECT_EQ(map.GetValue(QStringLiteral("Empty")), QStringLiteral("Empty"));
  EXPECT_EQ(map.GetValue(QStringLiteral("none")), QStringLiteral("none"));
  // Add does not merge the two keys that differ only in case, so three pairs stay.
  EXPECT_EQ(map.Count(), 3);
}

}  // namespace
