/*
 * Tests the database description: a list of tables, each holding fields and two index lists, one
 * for the system and one for the user. The fixture builds two known tables through AddTable and
 * AddField. The tests follow how these calls upper-case field names, give aliases and user
 * options, and raise for a missing table. They also check how fields, tables and primary indexes
 * are found. Length types tie field lengths together through GetTypeLength, NormalizeLengths and
 * SetTypeLength, which override, derive and apply a common length per type. Further tests cover
 * deep copies through Assign, the shared holder that keeps a description alive, and captions
 * translated through language libraries.
 */
#include "config/model/ORLDataBaseDescription.h"

#include "tests/config/model/ModelTestSupport.h"

#include "tests/foundation/translation/LanguageFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

// A small catalogue: KAPITEL and SPRACHE with their aliases, and a table of the user's own.
class ORLDataBaseDescriptionTest : public testing::Test {
 protected:
  // Each table is added before its fields, because AddField raises for a table that does not
  // exist.
  void SetUp() override {
    description.AddTable(S("KAPITEL"), S("!!Kapitel"), tfBuiltIn, 0);
    // Field names may be given in any case; AddField stores them upper-cased, so k_nr is found
    // later as K_NR.
    description.AddField(S("KAPITEL"), S("k_nr"), S("!!Dokumentnummer"), 24, dtString, 5, ltMatNr,
                         false);
    description.AddField(S("KAPITEL"), S("K_SEITE"), QString(), 10, dtInteger, 1, ltIntegerLen,
                         false);
    description.AddTable(S("SPRACHE"), S("!!Fremdsprachentexte"), 5, SpecialDataTypes);
    description.AddField(S("SPRACHE"), S("S_TEXTNR"), S("!!Textnummer"), 24, dtString, 13, ltMatNr,
                         false);
    description.AddField(S("SPRACHE"), S("S_BENENN"), S("!!Text"), 80, dtString, 13, ltTextLang,
                         false);
  }

  // Raises instead of returning null, so the callers can use the reference directly and an absent
  // field fails the test.
  TOrlDataBaseField& Field(const char* table, const char* field) {
    TOrlDataBaseField* found = description.FindField(S(table), S(field));
    if (found == nullptr) throw std::runtime_error("missing field");
    return *found;
  }

  TOrlDataBaseDescription description;
};

TEST_F(ORLDataBaseDescriptionTest, FindFieldUpperCasesTheFieldButMatchesTheTableExactly) {
  // On the description the table name must match exactly, while the field name is upper-cased
  // before the lookup. The table's own FindField and HasField compare the field name as it is
  // given.
  EXPECT_EQ(description.FindField(S("kapitel"), S("K_NR")), nullptr);
  ASSERT_NE(description.FindField(S("KAPITEL"), S("k_nr")), nullptr);
  EXPECT_EQ(description.FindField(S("KAPITEL"), S("k_nr"))->Name(), S("K_NR"));

  const TOrlDataBaseTable* table = description.FindTable(S("KAPITEL"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindField(S("k_nr")), nullptr);
  EXPECT_FALSE(table->HasField(S("k_nr")));
  EXPECT_TRUE(table->HasField(S("K_NR")));
  EXPECT_EQ(description.FindTable(S("kapitel")), nullptr);
  EXPECT_FALSE(description.TableExists(S("Kapitel")));
  // Tables keep the order they were added in, so SPRACHE, added second, is at index 1.
  EXPECT_EQ(description.IndexOfTable(S("SPRACHE")), 1);
}

TEST_F(ORLDataBaseDescriptionTest, FindFieldByPathSplitsAtTheFirstDot) {
  description.AddTable(S("KATALOG"), QString(), tfBuiltIn, 0);
  description.AddField(S("KATALOG"), S("K_VARI.X"), QString(), 10, dtString, 0, ltUserDefined,
                       false);
  // Only the first dot splits the path, so a field whose name contains a dot can still be reached.
  // A path with no dot, an empty table part or a table name in the wrong case gives null.
  const std::pair<const char*, const char*> cases[] = {
      {"KAPITEL.k_nr", "K_NR"}, {"KATALOG.K_VARI.X", "K_VARI.X"},
      {"KAPITEL", nullptr},     {"kapitel.K_NR", nullptr},
      {".K_NR", nullptr},       {"", nullptr},
  };
  for (const auto& [path, expected] : cases) {
    const TOrlDataBaseField* field = description.FindFieldByPath(S(path));
    if (expected == nullptr) {
      EXPECT_EQ(field, nullptr) << path;
    } else {
      ASSERT_NE(field, nullptr) << path;
      EXPECT_EQ(field->Name(), S(expected)) << path;
    }
  }
}

TEST_F(ORLDataBaseDescriptionTest, AddTableAndAddFieldStoreAliasesFlagsAndOptions) {
  TOrlDataBaseTable* table =
      description.AddTable(S("KATALOG"), S("!!Katalog"), tfUseInFilter | 6, 0x250);
  EXPECT_EQ(table->GetAlias(), S("TableModuleStruct"));
  EXPECT_TRUE(table->UserOptions.UseInFilter);
  EXPECT_TRUE(table->UserOptions.UseInUpdate);
  EXPECT_TRUE(table->UserOptions.AllwaysCopy);
  EXPECT_TRUE(table->IsUserTable());
  EXPECT_EQ(table->DataTypes, 0x250);

  // The alias of a known field name is found whatever the case of the name given. Flags, length
  // type and caption key are stored unchanged.
  TOrlDataBaseField* known = description.AddField(S("KATALOG"), S("k_vari"), S("!!Baugruppe"), 24,
                                                  dtString, 5, ltMatNr, false);
  EXPECT_EQ(known->Name(), S("K_VARI"));
  EXPECT_EQ(known->GetAlias(), S("ParentModule"));
  EXPECT_EQ(known->Flags, 5);
  EXPECT_EQ(known->LengthType, ltMatNr);
  EXPECT_EQ(known->CaptionText, S("!!Baugruppe"));
  const TOrlDataBaseField* unknown = description.AddField(S("KATALOG"), S("my_field"), QString(),
                                                          10, dtString, 0, ltUserDefined, true);
  EXPECT_EQ(unknown->Name(), S("MY_FIELD"));
  EXPECT_EQ(unknown->GetAlias(), S("my_field"));  // the name as given
  EXPECT_TRUE(unknown->MultiLingual);

  // A table with no flags and no caption has none of the user options set, and its name stands in
  // for both its alias and its caption.
  const TOrlDataBaseTable* own = description.AddTable(S("MyTable"), QString(), 0, 0);
  EXPECT_EQ(own->GetAlias(), S("MyTable"));
  EXPECT_FALSE(own->UserOptions.UseInFilter);
  EXPECT_EQ(own->GetCaption(), S("MyTable"));
  // Without language libraries a key text shows as the German text.
  EXPECT_EQ(description.FindTable(S("KAPITEL"))->GetCaption(), S("Kapitel"));
}

TEST_F(ORLDataBaseDescriptionTest, AddingToAMissingTableRaisesAndChangesNothing) {
  // The lowercase table name counts as missing as well, since table lookup is case-sensitive. The
  // checks below prove that neither failed call left a table, field or index behind.
  const QString message = S("Table muß erstellt werden, noch nicht da");
  ExpectExceptionMessage(
      [&] {
        description.AddField(S("kapitel"), S("X"), QString(), 1, dtString, 0, ltUserDefined, false);
      },
      message);
  ExpectExceptionMessage([&] { description.AddIndex(S("NONE"), {S("X")}, true); }, message);
  EXPECT_EQ(description.TableCount(), 2);
  EXPECT_EQ(description.FindTable(S("KAPITEL"))->FieldCount(), 2);
  EXPECT_EQ(description.FindTable(S("KAPITEL"))->IndexCount(), 0);
}

TEST(TOrlDataBaseField, NewFieldAndNameAndAlias) {
  TOrlDataBaseField field;
  EXPECT_EQ(field.DataType(), dtString);
  EXPECT_EQ(field.Length(), 50);
  EXPECT_EQ(field.Flags, 16);
  EXPECT_EQ(field.LengthType, ltUserDefined);
  EXPECT_FALSE(field.MultiLingual);
  EXPECT_NE(dynamic_cast<TFormatStringTypeConfig*>(&field.TypeConfig()), nullptr);

  // SetName upper-cases the ASCII letters but leaves the ä as it is. With no alias set, the name
  // also serves as the alias.
  field.SetName(S("m_ärger"));
  EXPECT_EQ(field.Name(), S("M_äRGER"));
  EXPECT_EQ(field.GetAlias(), S("M_äRGER"));
  // SetAlias trims blanks and control characters at both ends.
  field.SetAlias(S(" \t Alias\r\n"));
  EXPECT_EQ(field.GetAlias(), S("Alias"));
  field.SetAlias(S("  "));
  EXPECT_EQ(field.GetAlias(), QString());  // no fallback
}

TEST(TOrlDataBaseField, PriceDigitsFollowTheLength) {
  TOrlDataBaseField field;
  // With the default 2 decimals, length 12 gives 9 digits before the point, that is 12 - 2 - 1.
  // With 3 decimals, setting the same length again gives 12 - 3 - 1 = 8.
  field.SetDataType(dtPreis);
  field.SetLength(12);
  auto& price = dynamic_cast<TPriceTypeConfig&>(field.TypeConfig());
  EXPECT_EQ(price.PricePreDecCount, 9);
  price.PriceDecCount = 3;
  field.SetLength(12);
  EXPECT_EQ(price.PricePreDecCount, 8);

  // The length set before the type leaves the price defaults alone.
  TOrlDataBaseDescription description;
  description.AddTable(S("PREISE"), QString(), tfBuiltIn, 0x40);
  const TOrlDataBaseField* added = description.AddField(S("PREISE"), S("P_PREIS"), QString(), 12,
                                                        dtPreis, 0, ltUserDefined, false);
  // AddField sets the length before the type, so the price settings are created afterwards and
  // keep their default of 8.
  EXPECT_EQ(added->Length(), 12);
  EXPECT_EQ(dynamic_cast<const TPriceTypeConfig&>(added->TypeConfig()).PricePreDecCount, 8);
}

TEST(TOrlDataBaseField, ADifferentDataTypeResetsTheSettings) {
  TOrlDataBaseField field;
  field.SetDataType(dtPreis);
  dynamic_cast<TPriceTypeConfig&>(field.TypeConfig()).PriceDecChar = S(".");
  // Setting the same type again keeps the setting object, so the changed decimal character stays.
  // A round trip through another type replaces the object with a fresh default.
  field.SetDataType(dtPreis);
  EXPECT_EQ(dynamic_cast<TPriceTypeConfig&>(field.TypeConfig()).PriceDecChar, S("."));
  field.SetDataType(dtString);
  field.SetDataType(dtPreis);
  EXPECT_EQ(dynamic_cast<TPriceTypeConfig&>(field.TypeConfig()).PriceDecChar, S(","));

  struct Expected {
    TOrlDataType type;
    bool (*hasClass)(const TTypeConfig&);
  };
  const auto exact = [](const TTypeConfig& c) { return typeid(c) == typeid(TTypeConfig); };
  // Types without a settings class of their own, including the out-of-range value 40, get a plain
  // TTypeConfig. Date and date-with-time share the date setting class.
  const Expected classes[] = {
      {dtString, [](const TTypeConfig& c) { return typeid(c) == typeid(TFormatStringTypeConfig); }},
      {dtMemo, exact},
      {dtBlob, exact},
      {dtBoolean, [](const TTypeConfig& c) { return typeid(c) == typeid(TBooleanTypeConfig); }},
      {dtInteger, exact},
      {dtFloat, exact},
      {dtPreis, [](const TTypeConfig& c) { return typeid(c) == typeid(TPriceTypeConfig); }},
      {dtDatum, [](const TTypeConfig& c) { return typeid(c) == typeid(TDateTypeConfig); }},
      {dtAufzaehlung, [](const TTypeConfig& c) { return typeid(c) == typeid(TEnumTypeConfig); }},
      {dtZusatzgrafik,
       [](const TTypeConfig& c) { return typeid(c) == typeid(TPictureTypeConfig); }},
      {dtPath, exact},
      {dtAufzaehlungsliste,
       [](const TTypeConfig& c) { return typeid(c) == typeid(TSoEnumTypeConfig); }},
      {dtDatumMitUhrzeit,
       [](const TTypeConfig& c) { return typeid(c) == typeid(TDateTypeConfig); }},
      {TOrlDataType(40), exact},
  };
  for (const Expected& e : classes) {
    field.SetDataType(e.type);
    EXPECT_EQ(field.DataType(), e.type);
    EXPECT_TRUE(e.hasClass(field.TypeConfig())) << int(e.type);
  }
}

TEST(TOrlDataBaseField, CaptionsComeFromTheCaptionTextOrTheConfiguredTexts) {
  TOrlDataBaseField field;
  field.SetName(S("M_MATNR"));
  EXPECT_EQ(field.GetCaption(S("DE")), S("M_MATNR"));
  field.Captions.SetText(S("DE"), S("Materialnummer"));
  // The language code is compared regardless of case. A language without a configured text falls
  // back to the field name.
  EXPECT_EQ(field.GetCaption(S("de")), S("Materialnummer"));
  EXPECT_EQ(field.GetCaption(S("EN")), S("M_MATNR"));
  field.CaptionText = S("!!Materialnummer");
  // Once CaptionText is set, English shows its text instead of the name.
  EXPECT_EQ(field.GetCaption(S("EN")), S("Materialnummer"));

  field.CaptionText.clear();
  TOrlMultiSprache target;
  target.SetText(S("FR"), S("stale"));
  // GetCaptions replaces all of the target's texts, so the stale French text goes. The codes are
  // upper-cased and kept in the order given, and a language without a text of its own gets the
  // name.
  field.GetCaptions(target, {S("en"), S("DE")});
  EXPECT_EQ(target.Languages(), QStringList({S("EN"), S("DE")}));
  EXPECT_EQ(target.GetText(S("EN")), S("M_MATNR"));
  EXPECT_EQ(target.GetText(S("DE")), S("Materialnummer"));
}

TEST(TOrlDataBaseField, AssignCopiesEverySetting) {
  TOrlDataBaseField source;
  source.SetName(S("P_PREIS"));
  source.SetDataType(dtPreis);
  source.SetLength(15);
  dynamic_cast<TPriceTypeConfig&>(source.TypeConfig()).PriceLandCode = S("CH");
  source.Flags = 37;
  source.LengthType = ltTextKurz;
  source.MultiLingual = true;
  source.Captions.SetText(S("EN"), S("Price"));
  source.CaptionText = S("!!Preis");
  source.SetAlias(S("Price"));

  TOrlDataBaseField copy;
  // Assign creates a new settings object for the copy. The pre-decimal count follows the copied
  // length: 15 - 2 - 1 = 12.
  copy.Assign(source);
  EXPECT_EQ(copy.Name(), S("P_PREIS"));
  EXPECT_EQ(copy.DataType(), dtPreis);
  EXPECT_EQ(copy.Length(), 15);
  const auto& price = dynamic_cast<const TPriceTypeConfig&>(copy.TypeConfig());
  EXPECT_EQ(price.PriceLandCode, S("CH"));
  EXPECT_EQ(price.PricePreDecCount, 12);
  EXPECT_NE(&copy.TypeConfig(), &source.TypeConfig());
  EXPECT_EQ(copy.Flags, 37);
  EXPECT_EQ(copy.LengthType, ltTextKurz);
  EXPECT_TRUE(copy.MultiLingual);
  EXPECT_EQ(copy.Captions.GetText(S("EN")), S("Price"));
  EXPECT_EQ(copy.CaptionText, S("!!Preis"));
  EXPECT_EQ(copy.GetAlias(), S("Price"));
}

// --- indexes -----------------------------------------------------------------------------------

std::unique_ptr<TOrlDataBaseIndex> Index(QStringList fields, bool unique) {
  // Builds a standalone index; the table's Add methods take it over through the unique_ptr.
  auto index = std::make_unique<TOrlDataBaseIndex>();
  index->SetFields(fields);
  index->Unique = unique;
  return index;
}

TEST(TOrlDataBaseTable, PrimaryIndexIsTheFirstUniqueOneSystemIndexesFirst) {
  TOrlDataBaseTable table;
  // The user index is added first but counts after the system indexes. GetAnyIndex numbers the
  // system indexes first, so 3 is the user index, and both 4 and -1 raise EListError.
  table.AddUserIndex(Index({S("U")}, true));
  table.AddIndex(Index({S("A")}, false));
  table.AddIndex(Index({S("B"), S("C")}, true));
  table.AddIndex(Index({S("D")}, true));
  EXPECT_EQ(table.AllIndexCount(), 4);
  EXPECT_EQ(table.GetAnyIndex(3), table.GetUserIndex(0));
  EXPECT_THROW(table.GetAnyIndex(4), EListError);
  EXPECT_THROW(table.GetAnyIndex(-1), EListError);
  // The primary index is the first unique system index, here B and C at position 1, not D.
  EXPECT_EQ(table.GetPrimaryIndex(), table.GetIndex(1));
  EXPECT_TRUE(TOrlDataBaseIndex::IsPrimaryIndex(table.GetIndex(1), table));
  EXPECT_FALSE(TOrlDataBaseIndex::IsPrimaryIndex(table.GetIndex(2), table));
  QStringList keys{S("stale")};
  // GetPrimaryKeyFields overwrites the list, so the stale entry is gone.
  table.GetPrimaryKeyFields(keys);
  EXPECT_EQ(keys, QStringList({S("B"), S("C")}));

  table.ClearIndexes();
  // With no system indexes left, the unique user index becomes primary. With only a non-unique
  // user index there is no primary index, and the key list is emptied.
  EXPECT_EQ(table.GetPrimaryIndex(), table.GetUserIndex(0));

  table.ClearUserIndexes();
  table.AddUserIndex(Index({S("X")}, false));
  EXPECT_EQ(table.GetPrimaryIndex(), nullptr);
  EXPECT_FALSE(TOrlDataBaseIndex::IsPrimaryIndex(nullptr, table));
  table.GetPrimaryKeyFields(keys);
  EXPECT_TRUE(keys.isEmpty());
}

TEST_F(ORLDataBaseDescriptionTest, IndexesAndFieldQueriesOfTheDescription) {
  description.AddIndex(S("SPRACHE"), {S("S_BENENN")}, false);
  // The last flag of AddIndexList marks the index as the default key. As the first unique system
  // index, it is also the primary one.
  description.AddIndexList(S("SPRACHE"), {S("S_TEXTNR"), S("S_BENENN")}, true, true);
  const TOrlDataBaseIndex* primary = description.FindTable(S("SPRACHE"))->GetPrimaryIndex();
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(primary->DefaultKey);
  QStringList keys{S("stale")};
  description.GetPrimaryKeyFields(S("SPRACHE"), keys);
  EXPECT_EQ(keys, QStringList({S("S_TEXTNR"), S("S_BENENN")}));
  // An unknown table empties the key list; the old keys are not left in it.
  description.GetPrimaryKeyFields(S("NONE"), keys);
  EXPECT_TRUE(keys.isEmpty());

  description.AddField(S("KAPITEL"), S("K_DATA"), QString(), 0, dtBlob, 0, ltUserDefined, false);
  description.AddField(S("KAPITEL"), S("K_MEMO"), QString(), 0, dtMemo, 0, ltUserDefined, false);
  description.AddField(S("KAPITEL"), S("K_PIC"), QString(), 0, dtZusatzgrafik, 0, ltUserDefined,
                       false);
  description.AddField(S("KAPITEL"), S("K_SET"), QString(), 0, dtAufzaehlungsliste, ffArray,
                       ltUserDefined, true);
  // Unknown tables give false or 0 rather than raising.
  EXPECT_TRUE(description.HasBlobField(S("KAPITEL")));
  EXPECT_FALSE(description.HasBlobField(S("SPRACHE")));
  EXPECT_FALSE(description.HasBlobField(S("NONE")));
  EXPECT_EQ(description.CountLongTextFields(S("KAPITEL")), 3);
  EXPECT_EQ(description.CountLongTextFields(S("NONE")), 0);
  // IsIntegerField upper-cases the field name, as FindField does.
  EXPECT_TRUE(description.IsIntegerField(S("KAPITEL"), S("k_seite")));
  EXPECT_FALSE(description.IsIntegerField(S("KAPITEL"), S("K_NR")));
  EXPECT_FALSE(description.IsIntegerField(S("KAPITEL"), S("NONE")));
  // K_SET, with ffArray and multilingual, gives KAPITEL both an array field and a multilingual
  // field; SPRACHE has neither.
  EXPECT_TRUE(description.FindTable(S("KAPITEL"))->HasArrayField());
  EXPECT_TRUE(description.FindTable(S("KAPITEL"))->HasMultiLingualField());
  EXPECT_FALSE(description.FindTable(S("SPRACHE"))->HasArrayField());
  EXPECT_FALSE(description.FindTable(S("SPRACHE"))->HasMultiLingualField());
}

// --- lengths -----------------------------------------------------------------------------------

struct TypeLengthCase {
  const char* name;
  std::int32_t lengthOverride;
  // Each tuple adds one string field of length type ltSprkrzl.
  std::vector<std::tuple<std::int32_t, std::uint8_t, bool>> fields;  // length, flags, multilingual
  std::int32_t expected;
};

TEST(TOrlDataBaseDescription, GetTypeLengthTakesOverrideThenLongestFieldThenDefault) {
  // The override wins only when above 0. Otherwise the longest field counts, unless it has a fixed
  // length or is multilingual. With no field left, or only zero lengths, the default of 3 for this
  // length type applies.
  const TypeLengthCase cases[] = {
      {"DefaultWithoutFields", -1, {}, 3},
      {"OverrideWins", 7, {{12, 0, false}}, 7},
      {"ZeroOverrideIgnored", 0, {{4, 0, false}, {6, 0, false}}, 6},
      {"NegativeOverrideIgnored", -5, {{4, 0, false}}, 4},
      {"FixedLengthDoesNotCount", -1, {{4, 0, false}, {9, ffFixedLength, false}}, 4},
      {"MultilingualDoesNotCount", -1, {{9, 0, true}}, 3},
      {"ZeroLengthsGiveTheDefault", -1, {{0, 0, false}}, 3},
  };
  for (const TypeLengthCase& c : cases) {
    TOrlDataBaseDescription description;
    description.AddTable(S("T"), QString(), 0, 0);
    int n = 0;
    for (const auto& [length, flags, multiLingual] : c.fields) {
      description.AddField(S("T"), S("F") + QString::number(n++), QString(), length, dtString,
                           flags, ltSprkrzl, multiLingual);
    }
    // A field of another length type never counts.
    description.AddField(S("T"), S("OTHER"), QString(), 99, dtString, 0, ltTextLang, false);
    // LengthOverrides is indexed by length type, and -1 means no override.
    description.LengthOverrides[ltSprkrzl] = c.lengthOverride;
    EXPECT_EQ(description.GetTypeLength(ltSprkrzl), c.expected) << c.name;
  }
  TOrlDataBaseDescription description;
  // A length type past the table's range raises EListError; ltGUID's default is 38.
  EXPECT_THROW(description.GetTypeLength(TOrlLengthType(12)), EListError);
  EXPECT_EQ(description.GetTypeLength(ltGUID), 38);
}

TEST_F(ORLDataBaseDescriptionTest, NormalizeLengthsGivesEachLengthTypeOneLength) {
  description.AddTable(S("T"), QString(), 0, 0);
  const auto add = [&](const char* name, std::int32_t length, TOrlDataType type, std::uint8_t flags,
                       TOrlLengthType lengthType, bool multiLingual) {
    description.AddField(S("T"), S(name), QString(), length, type, flags, lengthType, multiLingual);
  };
  add("BOOL_FREE", 10, dtBoolean, 0, ltUserDefined, false);
  add("BOOL_SHORT", 5, dtBoolean, 0, ltTextKurz, false);
  add("STATUS", 1, dtString, 15, ltBoolLen, false);
  add("TEXT_ML", 50, dtString, 21, ltMatNr, true);
  add("MATNR_LONG", 40, dtString, 5, ltMatNr, false);
  add("MATNR_FIXED", 24, dtString, ffFixedLength, ltMatNr, false);
  add("OWN", 77, dtString, 0, ltUserDefined, false);
  add("VER", 2, dtString, 0, ltVerLen, false);
  add("LFD", 3, dtString, ffFixedLength, ltLfdnr, false);
  // Only ltVerLen gets an override, so every other length type derives its length from its fields
  // or its default.
  description.LengthOverrides[ltVerLen] = 8;

  // NormalizeLengths first moves booleans, whatever their length type, to ltBoolLen. It then gives
  // each field the common length of its type: 40 for ltMatNr from MATNR_LONG, 8 from the override,
  // and 5 by default for LFD. User-defined fields keep their own length.
  description.NormalizeLengths();

  const struct {
    const char* field;
    std::int32_t length;
    TOrlLengthType lengthType;
  } expected[] = {
      {"BOOL_FREE", 1, ltBoolLen},
      {"BOOL_SHORT", 1, ltBoolLen},
      {"STATUS", 1, ltBoolLen},
      // The text number's length as it was before the length types were evened out.
      {"TEXT_ML", 24, ltMatNr},
      {"MATNR_LONG", 40, ltMatNr},
      {"MATNR_FIXED", 40, ltMatNr},  // a fixed length does not count, but is set
      {"OWN", 77, ltUserDefined},
      {"VER", 8, ltVerLen},
      {"LFD", 5, ltLfdnr},  // only fixed-length fields: the default
  };
  for (const auto& e : expected) {
    const TOrlDataBaseField& field = Field("T", e.field);
    EXPECT_EQ(field.Length(), e.length) << e.field;
    EXPECT_EQ(field.LengthType, e.lengthType) << e.field;
  }
  // The fixture's fields of the same length type are lengthened too. The text and text-number
  // lengths then read 80 and 40.
  EXPECT_EQ(Field("SPRACHE", "S_TEXTNR").Length(), 40);
  EXPECT_EQ(Field("KAPITEL", "K_NR").Length(), 40);
  EXPECT_EQ(description.GetTextLength(), 80);
  EXPECT_EQ(description.GetTextIdLength(), 40);
}

TEST(TOrlDataBaseDescription, BooleansTakeTheCommonLengthOfTheirLengthType) {
  // Booleans join length type 9 and so take its common length, also when a longer field of that
  // type stands beside them.
  TOrlDataBaseDescription description;
  description.AddTable(S("T"), QString(), 0, 0);
  description.AddField(S("T"), S("FLAG"), QString(), 1, dtBoolean, 0, ltBoolLen, false);
  description.AddField(S("T"), S("CODE"), QString(), 2, dtString, 0, ltBoolLen, false);
  description.NormalizeLengths();
  EXPECT_EQ(description.FindField(S("T"), S("FLAG"))->Length(), 2);
}

TEST(TOrlDataBaseDescription, TextLengthsFallBackToTheirLengthTypes) {
  TOrlDataBaseDescription description;
  // Without a SPRACHE table both lengths fall back to the defaults, 50 and 24. Once SPRACHE holds
  // an ltMatNr field of length 30, the text-number length follows it.
  EXPECT_EQ(description.GetTextLength(), 50);
  EXPECT_EQ(description.GetTextIdLength(), 24);
  description.AddTable(S("SPRACHE"), QString(), 0, 0);
  description.AddField(S("SPRACHE"), S("X"), QString(), 30, dtString, 0, ltMatNr, false);
  EXPECT_EQ(description.GetTextIdLength(), 30);
}

TEST_F(ORLDataBaseDescriptionTest, SetTypeLengthOverridesAndAppliesToFixedFieldsToo) {
  // S_TEXTNR is made fixed-length to show that SetTypeLength reaches fixed fields, which
  // GetTypeLength leaves out.
  Field("SPRACHE", "S_TEXTNR").Flags |= ffFixedLength;
  description.AddField(S("KAPITEL"), S("K_ML"), QString(), 24, dtString, 0, ltMatNr, true);
  description.SetTypeLength(ltMatNr, 30);
  EXPECT_EQ(description.LengthOverrides[ltMatNr], 30);
  EXPECT_EQ(Field("SPRACHE", "S_TEXTNR").Length(), 30);
  EXPECT_EQ(Field("KAPITEL", "K_NR").Length(), 30);
  EXPECT_EQ(Field("KAPITEL", "K_ML").Length(), 24);  // multilingual: left alone
  EXPECT_EQ(description.GetTypeLength(ltMatNr), 30);
}

// --- copies ------------------------------------------------------------------------------------

TEST_F(ORLDataBaseDescriptionTest, AssignMakesADeepCopy) {
  // The original gets an override, a system index, a user index and changed table settings, so
  // that the copy can be checked for each of them.
  description.LengthOverrides[ltGUID] = 40;
  description.AddIndex(S("SPRACHE"), {S("S_TEXTNR")}, true);
  TOrlDataBaseTable* kapitel = description.FindTable(S("KAPITEL"));
  kapitel->AddUserIndex(Index({S("K_SEITE")}, false));
  kapitel->UserOptions.AllwaysCopy = false;
  kapitel->Flags = 31;
  kapitel->DataTypes = 0xB10;
  kapitel->SetAlias(QString());  // a copy never has an empty alias

  TOrlDataBaseDescription copy;
  copy.AddTable(S("OLD"), QString(), 0, 0);
  // Assign drops OLD and rebuilds both tables as new objects. The empty alias comes back as the
  // table name, and the field's alias comes from its known name.
  copy.Assign(description);
  ASSERT_EQ(copy.TableCount(), 2);
  EXPECT_EQ(copy.LengthOverrides[ltGUID], 40);
  EXPECT_EQ(copy.LengthOverrides[ltMatNr], -1);
  const TOrlDataBaseTable* kapitelCopy = copy.FindTable(S("KAPITEL"));
  ASSERT_NE(kapitelCopy, nullptr);
  EXPECT_NE(kapitelCopy, kapitel);
  EXPECT_EQ(kapitelCopy->Caption, S("!!Kapitel"));
  EXPECT_EQ(kapitelCopy->Flags, 31);
  EXPECT_EQ(kapitelCopy->DataTypes, 0xB10);
  EXPECT_FALSE(kapitelCopy->UserOptions.AllwaysCopy);
  EXPECT_EQ(kapitelCopy->GetAlias(), S("KAPITEL"));
  EXPECT_EQ(kapitelCopy->UserIndexCount(), 1);
  EXPECT_EQ(kapitelCopy->GetUserIndex(0)->FieldNames, QStringList({S("K_SEITE")}));
  EXPECT_EQ(copy.FindField(S("KAPITEL"), S("K_NR"))->GetAlias(), S("Document"));
  EXPECT_EQ(copy.FindTable(S("SPRACHE"))->GetPrimaryIndex()->FieldNames,
            QStringList({S("S_TEXTNR")}));

  // Changes to the copy after Assign do not reach the original.
  copy.AddTable(S("LATER"), QString(), 0, 0);
  copy.FindField(S("KAPITEL"), S("K_NR"))->SetLength(99);
  EXPECT_FALSE(description.TableExists(S("LATER")));
  EXPECT_EQ(Field("KAPITEL", "K_NR").Length(), 24);

  copy.Assign(copy);  // into itself: nothing lost
  EXPECT_EQ(copy.TableCount(), 3);
  // DeleteTable takes a position, here LATER at 2. Clear also resets each override to -1.
  copy.DeleteTable(2);
  EXPECT_EQ(copy.TableCount(), 2);
  copy.Clear();
  EXPECT_EQ(copy.TableCount(), 0);
  EXPECT_EQ(copy.LengthOverrides[ltGUID], -1);
}

TEST(TOrlDataBaseTable, SetAliasTrimsBlanksAndControlCharacters) {
  TOrlDataBaseTable table;
  table.Name = S("T");
  // \x01 is trimmed as a control character along with the blanks. A blank-only alias falls back to
  // the table name, unlike a field's alias.
  table.SetAlias(S("\t  Tabelle\x01 "));
  EXPECT_EQ(table.GetAlias(), S("Tabelle"));
  table.SetAlias(S(" \r\n"));
  EXPECT_EQ(table.GetAlias(), S("T"));
}

TEST(TRefOrlDataBaseDescription, KeepsTheDescriptionWhileAReferenceIsHeld) {
  IRefOrlDataBaseDescription current = std::make_shared<TRefOrlDataBaseDescription>();
  current->GetDescription()->AddTable(S("A"), QString(), 0, 0);
  IRefOrlDataBaseDescription held = current;
  // Replacing current does not free the first description, because held still shares the holder.
  current = std::make_shared<TRefOrlDataBaseDescription>();  // a newer one for later callers
  EXPECT_TRUE(held->GetDescription()->TableExists(S("A")));
  EXPECT_FALSE(current->GetDescription()->TableExists(S("A")));
}

class CaptionTranslationTest : public testsupport::LanguageTest {};

TEST_F(CaptionTranslationTest, KeyTextsAreShownInTheLanguageAskedFor) {
  writeLibrary(S("DE"), {{1, S("Materialnummer")}, {2, S("Kapitel")}}, 2);
  writeLibrary(S("EN"), {{1, S("Material number")}, {2, S("Chapter")}}, 2);
  const auto manager = makeManager();
  // With this plugin manager set, key texts are translated through the libraries instead of being
  // shown as the German text.
  SetPluginManager(manager.get());

  TOrlDataBaseField field;
  field.SetName(S("M_MATNR"));
  field.CaptionText = S("!!Materialnummer");
  // The language code is taken regardless of case.
  EXPECT_EQ(field.GetCaption(S("en")), S("Material number"));
  EXPECT_EQ(field.GetCaption(QString()), S("Materialnummer"));  // the current language, German

  TOrlDataBaseTable table;
  table.Name = S("KAPITEL");
  table.Caption = S("!!Kapitel");
  EXPECT_EQ(table.GetCaption(), S("Kapitel"));
  // A table caption has no language argument and follows the current language.
  SetLanguage(S("EN"));
  EXPECT_EQ(table.GetCaption(), S("Chapter"));
}

}  // namespace
