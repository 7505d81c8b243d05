/*
 * Tests the record model. TOrlField holds a name, a value and a kind, and TOrlRecord owns an
 * ordered list of fields found by a name upper-cased only in a to z. TOrlRecords owns records and
 * searches them. The tests build records with MakeRecord, then check field look-up and removal,
 * the T_STAMP marker together with the modified flag, swapping field objects, Equals with its
 * options and ignore list, and the copying, searching and de-duplication of record lists. Missing
 * fields are checked through ExpectExceptionMessage, and bad indexes through EListError.
 */
#include "config/model/OrlDbsTypes.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// Fields are set in the order given, and the record comes back on the heap so that Fill can hand
// it to TOrlRecords::Add, which takes the unique_ptr.
std::unique_ptr<TOrlRecord> MakeRecord(const Pairs& fields) {
  auto record = std::make_unique<TOrlRecord>();
  for (const auto& [name, value] : fields) record->SetValue(S(name), S(value));
  return record;
}

// --- field names -------------------------------------------------------------------------------

TEST(TOrlField, NormalisesOnlyTheLettersAToZ) {
  // Only a to z are upper-cased: ß, ä, digits and punctuation stay as given, and an empty name
  // stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"k_matnr", "K_MATNR"},   {"K_Matnr", "K_MATNR"}, {"K_MATNR", "K_MATNR"},
      {"straße_ä", "STRAßE_ä"}, {"t1.x-y", "T1.X-Y"},   {"", ""}};
  for (const auto& [given, expected] : cases) {
    TOrlField field;
    field.SetName(S(given));
    EXPECT_EQ(field.Name(), S(expected)) << given;
  }
}

TEST(TOrlRecord, SetValueOnAnExistingNameChangesOnlyTheValue) {
  TOrlRecord record;
  record.SetValue(S("k_matnr"), S("A"), -1);
  record.SetValue(S("OTHER"), S("o"), -1);
  // K_MATNR matches the field stored from k_matnr, so it stays first under its upper-cased name
  // and takes value B. It keeps kind -1 even though 7 is passed here.
  record.SetValue(S("K_MATNR"), S("B"), 7);
  ASSERT_EQ(record.FieldCount(), 2);
  EXPECT_EQ(record.GetField(0)->Name(), S("K_MATNR"));
  EXPECT_EQ(record.GetField(0)->Value(), S("B"));
  EXPECT_EQ(record.GetField(0)->Kind(), -1);

  // Letters outside a..z are not folded: two fields.
  record.SetValue(S("ä"), S("1"), -1);
  record.SetValue(S("Ä"), S("2"), -1);
  EXPECT_EQ(record.FieldCount(), 4);
  // HasField folds the name the same way, so k_Matnr finds K_MATNR.
  EXPECT_TRUE(record.HasField(S("k_Matnr")));
}

TEST(TOrlRecord, AMissingFieldAskedForWithMustExistRaisesAndChangesNothing) {
  auto record = MakeRecord({{"A", "1"}});
  const QString message = S("The field X does not exist");
  // With mustExist set, each call raises with the name upper-cased (X, although x was asked for).
  // GetValues raises even after finding A first.
  ExpectExceptionMessage([&] { record->FieldByName(S("x"), true); }, message);
  ExpectExceptionMessage([&] { record->RemoveField(S("x"), true); }, message);
  QStringList values;
  ExpectExceptionMessage([&] { record->GetValues({S("a"), S("x")}, values); }, message);

  // Without the flag, a missing name gives nullptr or -1, and the text shows that the failed calls
  // above left the record as it was.
  EXPECT_EQ(record->FieldByName(S("x")), nullptr);
  EXPECT_EQ(record->RemoveField(S("x")), -1);
  EXPECT_EQ(record->ToText(), S("A = 1"));
}

TEST(TOrlRecord, RemoveFieldAndGetValuesWorkByNormalisedName) {
  auto record = MakeRecord({{"A", "1"}, {"B", "2"}, {"C", "3"}});
  QStringList values{S("stale")};
  // GetValues replaces the list's content, dropping stale, and gives the values in the order of
  // the names asked for.
  record->GetValues({S("c"), S("a")}, values);
  EXPECT_EQ(values, QStringList({S("3"), S("1")}));
  // RemoveField returns the index the field stood at, here 1 for B.
  EXPECT_EQ(record->RemoveField(S("b")), 1);
  EXPECT_EQ(record->ToText(), S("A = 1; C = 3"));
}

// --- change marker -----------------------------------------------------------------------------

struct StampCase {
  const char* name;
  const char* stamp;  // nullptr: no T_STAMP field
  bool modifiedFlag;
  bool isModified;
  bool isDeleted;
};

TEST(TOrlRecord, TStampMarksUpdatedAndDeletedRowsExactly) {
  // Deletion needs T_STAMP to be exactly DEL, so lower case or a trailing blank do not count. A
  // row is modified when the flag is set or the stamp is exactly UPD, and the flag never makes a
  // row deleted.
  const StampCase cases[] = {
      {"Upd", "UPD", false, true, false},
      {"UpdLowerCase", "upd", false, false, false},
      {"Del", "DEL", false, false, true},
      {"DelWithBlank", "DEL ", false, false, false},
      {"DelWithFlag", "DEL", true, true, true},
      {"NoStampFlagSet", nullptr, true, true, false},
      {"NoStampFlagClear", nullptr, false, false, false},
  };
  for (const StampCase& c : cases) {
    TOrlRecord record;
    record.SetValue(S("A"), S("1"));
    if (c.stamp != nullptr) record.SetValue(S("T_STAMP"), S(c.stamp));
    // The flag is set after the values, so each row checks the flag it names, whatever SetValue
    // does to it.
    record.SetModified(c.modifiedFlag);
    EXPECT_EQ(record.IsModified(), c.isModified) << c.name;
    EXPECT_EQ(record.IsDeleted(), c.isDeleted) << c.name;
  }
}

TEST(TOrlRecord, AssignCopiesFieldsAndTakesTheModifiedStateOfTheSource) {
  auto source = MakeRecord({{"A", "1"}, {"T_STAMP", "UPD"}});
  source->SetModified(false);
  TOrlRecord copy;
  copy.SetValue(S("OLD"), S("x"));
  // Assign drops OLD and copies the source's fields in order; the source's flag is clear, so it
  // counts as modified only through its UPD stamp.
  copy.Assign(*source);
  EXPECT_EQ(copy.ToText(), S("A = 1; T_STAMP = UPD"));
  copy.RemoveField(S("T_STAMP"));
  EXPECT_TRUE(copy.IsModified());  // the flag itself was set by the copy

  // Assigning a record to itself must keep its fields, here the single A left after the removal.
  copy.Assign(copy);
  EXPECT_EQ(copy.ToText(), S("A = 1"));
  copy.Clear();
  EXPECT_EQ(copy.FieldCount(), 0);
  EXPECT_FALSE(copy.IsModified());
}

// --- field objects -----------------------------------------------------------------------------

TEST(TOrlRecord, SetFieldReplacesTheFieldAndKeepsTheOneAlreadyThere) {
  // Each captioned copy takes the name and value through Assign, then SetField puts it in place of
  // the old field. ToText ignores captions, so the text stays the same.
  auto record = MakeRecord({{"A", "1"}, {"B", "2"}});
  // What the database layer does to attach captions: a captioned copy replaces each field.
  for (int i = 0; i < record->FieldCount(); ++i) {
    auto captioned = std::make_unique<TOrlFieldWithCaption>();
    captioned->Assign(*record->GetField(i));
    captioned->Caption = S("Caption ") + captioned->Name();
    record->SetField(i, std::move(captioned));
  }
  const auto* first = dynamic_cast<const TOrlFieldWithCaption*>(record->GetField(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption, S("Caption A"));
  EXPECT_EQ(record->ToText(), S("A = 1; B = 2"));

  // The field standing at a position handed back to it stays alive and in place.
  TOrlField* same = record->GetField(1);
  // The unique_ptr wraps the field the record already owns at index 1. The test expects SetField
  // to see that it is the same object and keep it alive in place.
  record->SetField(1, std::unique_ptr<TOrlField>(same));
  EXPECT_EQ(record->GetField(1), same);
  EXPECT_EQ(record->GetField(1)->Value(), S("2"));

  // Index 2 equals the field count, so it is out of range and raises, and no field is added.
  EXPECT_THROW(record->SetField(2, std::make_unique<TOrlField>()), EListError);
  EXPECT_THROW(record->GetField(-1), EListError);
  EXPECT_EQ(record->FieldCount(), 2);
}

TEST(TOrlRecord, HoldsReadFieldsOnlyForPlainFieldsOfKindMinusOneWithMatchingNames) {
  const auto sameName = [](const QString& name, int index) { return name == (index == 0 ? S("A") : S("B")); };
  struct Row {
    const char* name;
    std::function<void(TOrlRecord&)> change;
    int count;
    bool holds;
  };
  // The rows expect true only when the field count equals count, each field is a plain TOrlField
  // of kind -1, and the callback accepts each name at its index. Each row but AsRead breaks one of
  // these, and AsRead holding shows that two-argument SetValue leaves kind -1.
  const Row rows[] = {
      {"AsRead", [](TOrlRecord&) {}, 2, true},
      {"FewerColumns", [](TOrlRecord&) {}, 1, false},
      {"MoreColumns", [](TOrlRecord&) {}, 3, false},
      {"OtherKind", [](TOrlRecord& r) { r.GetField(1)->SetKind(0); }, 2, false},
      {"CaptionedField",
       [](TOrlRecord& r) {
         auto field = std::make_unique<TOrlFieldWithCaption>();
         field->SetName(S("B"));
         field->SetKind(-1);
         r.SetField(1, std::move(field));
       },
       2, false},
      {"OtherName", [](TOrlRecord& r) { r.GetField(0)->SetName(S("C")); }, 2, false},
  };
  for (const Row& row : rows) {
    TOrlRecord record;
    record.SetValue(S("A"), S("1"));
    record.SetValue(S("B"), S("2"));
    row.change(record);
    EXPECT_EQ(record.HoldsReadFields(row.count, sameName), row.holds) << row.name;
  }
}

TEST(TOrlField, ConvertsBooleansAndIntegers) {
  // The true texts include 1, J, t, Wahr, x and yes. 0, n and an empty text are false, and so is a
  // blank before 1, as the text is not trimmed.
  const std::pair<const char*, bool> texts[] = {
      {"1", true},   {"J", true},  {"t", true},  {"Wahr", true}, {"x", true},
      {"yes", true}, {"0", false}, {"n", false}, {"", false},    {" 1", false}};
  TOrlField field;
  for (const auto& [text, expected] : texts) {
    field.SetValue(S(text));
    EXPECT_EQ(field.GetAsBoolean(), expected) << text;
  }
  field.SetAsBoolean(true);
  EXPECT_EQ(field.Value(), S("1"));
  field.SetAsBoolean(false);
  EXPECT_EQ(field.Value(), S("0"));
  // The most negative int64 checks the full range, written with its sign and all 19 digits.
  field.SetAsInt64(INT64_MIN);
  EXPECT_EQ(field.Value(), S("-9223372036854775808"));
  field.SetAsInt64(1234567);
  EXPECT_EQ(field.Value(), S("1234567"));
}

// --- comparisons -------------------------------------------------------------------------------

struct EqualsCase {
  const char* name;
  Pairs left;
  Pairs right;
  std::vector<const char*> ignoreList;  // empty: no list
  TOrlRecordEqualsOptions options;
  bool expected;
};

void PrintTo(const EqualsCase& c, std::ostream* os) { *os << c.name; }

class TOrlRecordEquals : public testing::TestWithParam<EqualsCase> {};

// The rows expect that field order does not matter and values compare with their case, and that an
// empty field equals a missing one. ignoreMissing forgives a field on one side only, but not a
// differing value. ignoreTStamp skips T_STAMP even when only one side has it, and the ignore list
// matches names without regard to case.
TEST_P(TOrlRecordEquals, ComparesFieldByField) {
  const EqualsCase& c = GetParam();
  const auto left = MakeRecord(c.left);
  const auto right = MakeRecord(c.right);
  QStringList ignore;
  for (const char* name : c.ignoreList) ignore.append(S(name));
  // An empty row list is passed as nullptr, so the path with no list is tested rather than an
  // empty list.
  EXPECT_EQ(left->Equals(*right, c.ignoreList.empty() ? nullptr : &ignore, c.options), c.expected);
}

// Each designated initialiser sets one option, and the options left out keep their defaults.
const TOrlRecordEqualsOptions kStrict{};
const TOrlRecordEqualsOptions kIgnoreMissing{.ignoreMissing = true};
const TOrlRecordEqualsOptions kIgnoreTStamp{.ignoreTStamp = true};

// Rows: name, this record, the other record, ignore list, options, expected.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FlagCombinations, TOrlRecordEquals,
    testing::Values(
        EqualsCase{"SameFields", {{"A", "1"}, {"B", "x"}}, {{"B", "x"}, {"A", "1"}}, {}, kStrict, true},
        EqualsCase{"ValuesCompareExactly", {{"A", "a"}}, {{"A", "A"}}, {}, kIgnoreMissing, false},
        EqualsCase{"EmptyFieldEqualsMissingField",
                   {{"A", "1"}, {"B", ""}}, {{"A", "1"}}, {}, kStrict, true},
        EqualsCase{"ValueAgainstMissingField",
                   {{"A", "1"}, {"B", "x"}}, {{"A", "1"}}, {}, kStrict, false},
        EqualsCase{"ValueAgainstMissingFieldIgnored",
                   {{"A", "1"}, {"B", "x"}}, {{"A", "1"}}, {}, kIgnoreMissing, true},
        EqualsCase{"MissingFieldAgainstValue",
                   {{"A", "1"}}, {{"A", "1"}, {"B", "x"}}, {}, kStrict, false},
        EqualsCase{"MissingFieldAgainstValueIgnored",
                   {{"A", "1"}}, {{"A", "1"}, {"B", "x"}}, {}, kIgnoreMissing, true},
        EqualsCase{"SameSizeDifferentNames",
                   {{"A", "1"}, {"B", ""}}, {{"A", "1"}, {"C", "x"}}, {}, kStrict, false},
        EqualsCase{"DifferingValueNotIgnoredByMissing",
                   {{"A", "1"}}, {{"A", "2"}}, {}, kIgnoreMissing, false},
        EqualsCase{"DifferingTStamp",
                   {{"A", "1"}, {"T_STAMP", "UPD"}}, {{"A", "1"}, {"T_STAMP", "DEL"}}, {}, kStrict, false},
        EqualsCase{"DifferingTStampIgnored",
                   {{"A", "1"}, {"T_STAMP", "UPD"}}, {{"A", "1"}, {"T_STAMP", "DEL"}}, {}, kIgnoreTStamp, true},
        EqualsCase{"TStampOnOneSideIgnored",
                   {{"A", "1"}}, {{"A", "1"}, {"T_STAMP", "DEL"}}, {}, kIgnoreTStamp, true},
        EqualsCase{"TStampIgnoredButOtherFieldDiffers",
                   {{"A", "1"}, {"T_STAMP", "U"}}, {{"A", "2"}}, {}, kIgnoreTStamp, false},
        EqualsCase{"IgnoreListWithoutRegardToCase",
                   {{"A", "1"}, {"B", "x"}}, {{"A", "1"}, {"B", "y"}}, {"b"}, kStrict, true},
        EqualsCase{"IgnoreListCoversFieldOnOneSide",
                   {{"A", "1"}}, {{"A", "1"}, {"B", "x"}}, {"B"}, kStrict, true},
        EqualsCase{"IgnoreListLeavesOthers",
                   {{"A", "1"}, {"B", "x"}}, {{"A", "2"}, {"B", "y"}}, {"B"}, kStrict, false}),
    [](const testing::TestParamInfo<EqualsCase>& row) { return std::string(row.param.name); });
// clang-format on

// --- lists of records --------------------------------------------------------------------------

void Fill(TOrlRecords& list, std::initializer_list<Pairs> rows) {
  for (const Pairs& row : rows) list.Add(MakeRecord(row));
}

TEST(TOrlRecords, FindRecordSearchesFromAStartWithinTheList) {
  TOrlRecords list;
  Fill(list, {{{"K", "1"}, {"V", "a"}}, {{"K", "2"}}, {{"K", "1"}, {"V", "b"}}});
  // Field names are matched after folding, so k finds K.
  const QStringList names{S("k")};
  const QStringList one{S("1")};
  // Each pair is a start and the expected index. A negative start searches from 0, and start 1
  // skips K=2 at index 1 to find 2. A start at or past the count gives -1.
  const std::pair<int, int> starts[] = {{-5, 0}, {0, 0}, {1, 2}, {2, 2}, {3, -1}, {99, -1}};
  for (const auto& [start, expected] : starts) {
    EXPECT_EQ(list.FindRecord(names, one, start), expected) << "start " << start;
  }
  EXPECT_EQ(list.FindRecord({S("K"), S("V")}, {S("1"), S("b")}, 0), 2);
  EXPECT_EQ(list.FindRecord({S("K"), S("V")}, {S("1")}, 0), -1);  // lists of different length
  EXPECT_EQ(list.FindRecord({S("X")}, {S("")}, 0), -1);           // a missing field never matches
  EXPECT_EQ(list.FindRecord({}, {}, 1), 1);                       // nothing to match
}

TEST(TOrlRecords, IndexOfRecordFindsARecordHoldingEveryFieldOfTheGivenOne) {
  TOrlRecords list;
  Fill(list, {{{"K", "1"}, {"V", "a"}, {"T_STAMP", ""}}});
  // A list record matches when it holds each field of the given record with the same value, and
  // extra fields such as K and T_STAMP are allowed. W with an empty value is missing there, so
  // that record does not match, and start 1 lies past the only record.
  EXPECT_EQ(list.IndexOfRecord(*MakeRecord({{"V", "a"}}), 0), 0);
  EXPECT_EQ(list.IndexOfRecord(*MakeRecord({{"V", "a"}, {"W", ""}}), 0), -1);
  EXPECT_EQ(list.IndexOfRecord(*MakeRecord({{"V", "a"}}), 1), -1);
}

// Trace: K=1 is skipped because target record 0 holds K=1, and the first K=3 is added. The second
// K=3 is skipped because of the copy just added, and K=1 with V=b is added because no target
// record has V=b, giving 3 records.
TEST(TOrlRecords, AddCopiesSkipsRecordsAlreadyThereIncludingCopiesJustAdded) {
  TOrlRecords target;
  Fill(target, {{{"K", "1"}, {"V", "a"}}});
  TOrlRecords source;
  Fill(source, {{{"K", "1"}}, {{"K", "3"}}, {{"K", "3"}}, {{"K", "1"}, {"V", "b"}}});
  target.AddCopies(source, true);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.GetRecord(1)->ToText(), S("K = 3"));
  EXPECT_EQ(target.GetRecord(2)->ToText(), S("K = 1; V = b"));

  // Without the check, all four source records are copied: 3 + 4 = 7.
  target.AddCopies(source, false);
  EXPECT_EQ(target.Count(), 7);
  // Copies, not the source's objects.
  EXPECT_NE(target.GetRecord(3), source.GetRecord(0));
}

TEST(TOrlRecords, AssignReplacesTheContentByCopies) {
  TOrlRecords target;
  Fill(target, {{{"OLD", "x"}}});
  TOrlRecords source;
  Fill(source, {{{"A", "1"}, {"T_STAMP", "UPD"}}, {{"A", "2"}}});
  target.Assign(source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.GetRecord(0)->ToText(), S("A = 1; T_STAMP = UPD"));
  EXPECT_TRUE(target.GetRecord(0)->IsModified());
  // Changing the source after Assign leaves the target unchanged, so Assign made copies.
  source.GetRecord(1)->SetValue(S("A"), S("changed"));
  EXPECT_EQ(target.GetRecord(1)->ToText(), S("A = 2"));

  target.Assign(target);  // into itself: nothing lost
  EXPECT_EQ(target.Count(), 2);
  target.AddCopies(target, false);  // each record once
  EXPECT_EQ(target.Count(), 4);
  target.Clear();
  EXPECT_EQ(target.Count(), 0);
  // GetRecord on the empty list raises EListError, as GetField does out of range.
  EXPECT_THROW(target.GetRecord(0), EListError);
}

TEST(TOrlRecord, ToTextJoinsNameAndValuePairs) {
  // An empty record gives an empty string. Pairs are joined with an equals sign between spaces and
  // separated by a semicolon, and an empty value leaves E = with its trailing blank.
  EXPECT_EQ(TOrlRecord().ToText(), QString());
  EXPECT_EQ(MakeRecord({{"A", "1"}, {"B", "x"}})->ToText(), S("A = 1; B = x"));
  EXPECT_EQ(MakeRecord({{"E", ""}})->ToText(), S("E = "));
}

}  // namespace
