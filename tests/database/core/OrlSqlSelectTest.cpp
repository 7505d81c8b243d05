/*
 * Tests TSqlSelect and its lists of fields, joins, where conditions and sort keys: the defaults,
 * Clear, Assign and alias lookup. Also tests the readable text that operands and conditions give,
 * and the interpreter that decides a fetched row against a simple condition or a tree of them. A
 * row is handed to Evaluate as two lists, field names and values at the same positions. Fill gives
 * one select every part and a non-default limit and flags, so the Clear and Assign tests can show
 * which of them are kept.
 */
#include "database/core/OrlSqlSelect.h"

#include "foundation/base/SysUtils.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// ---- The select and its parts -------------------------------------------------------------------

void Fill(TSqlSelect& select) {
  // The main table name is set through the join list and read back by GetTableName.
  select.Joins.SetTableName(QStringLiteral("ART"));
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("ART"), QStringLiteral("NR")));
  auto join = std::make_unique<TSqlJoin>();
  // A left join on PREIS under alias P, with its own on-condition, lets the alias and deep-copy
  // checks look into a join.
  join->SetJoinType(jtLeft);
  join->SetTableName(QStringLiteral("PREIS"));
  join->SetAlias(QStringLiteral("P"));
  join->OnCondition.AddSimpleCondition(QString(), QString(), QStringLiteral("P"), QStringLiteral("NR"),
                                       QStringLiteral("="), QString(), QStringLiteral("1"));
  select.Joins.Add(std::move(join));
  select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("ART"), QStringLiteral("NR"),
                                  QStringLiteral("like"), QString(), QStringLiteral("A*"));
  // Descending without the case flag, which the sort-key test shows as Upper(...) desc.
  select.OrderBy.AddOrderBy(QStringLiteral("ART"), QStringLiteral("NR"), omDescending, false);
  // The limit and all three flags differ from their defaults, so a test can tell whether they were
  // kept or copied.
  select.RowLimit = 5;
  select.Distinct = true;
  select.CountOnly = true;
  select.RecheckRows = false;
}

// A limit of -1 and RecheckRows on are the defaults that Fill changes. With no fields, the select
// counts as select all.
TEST(TSqlSelectTest, NewSelectHasTheDefaults) {
  const TSqlSelect select;
  EXPECT_EQ(select.RowLimit, -1);
  EXPECT_FALSE(select.Distinct);
  EXPECT_FALSE(select.CountOnly);
  EXPECT_TRUE(select.RecheckRows);
  EXPECT_EQ(select.Fields.Count(), 0);
  EXPECT_EQ(select.Joins.Count(), 0);
  EXPECT_EQ(select.Where.Count(), 0);
  EXPECT_EQ(select.OrderBy.Count(), 0);
  EXPECT_TRUE(select.IsSelectAll());
}

// Clear empties the fields, the joins with the table name, the where condition and the sort keys.
// The limit and flags keep what Fill set.
TEST(TSqlSelectTest, ClearKeepsLimitAndFlags) {
  TSqlSelect select;
  Fill(select);
  select.Clear();
  EXPECT_EQ(select.Fields.Count(), 0);
  EXPECT_EQ(select.Joins.Count(), 0);
  EXPECT_EQ(select.GetTableName(), QString());
  EXPECT_EQ(select.Where.Count(), 0);
  EXPECT_EQ(select.OrderBy.Count(), 0);
  EXPECT_EQ(select.RowLimit, 5);
  EXPECT_TRUE(select.Distinct);
  EXPECT_TRUE(select.CountOnly);
  EXPECT_FALSE(select.RecheckRows);
}

// Assign takes the fields, the joins with the main table, the where condition and RecheckRows from
// the source. The target's own sort keys are emptied, not replaced, and its limit, Distinct and
// CountOnly keep the target's values.
TEST(TSqlSelectTest, AssignCopiesFieldsJoinsAndWhereDeeplyButNotOrderLimitOrFlags) {
  TSqlSelect source;
  Fill(source);
  TSqlSelect target;
  target.OrderBy.AddOrderBy(QStringLiteral("X"), QStringLiteral("Y"), omAscending, true);
  target.Assign(source);

  EXPECT_FALSE(target.RecheckRows);
  EXPECT_EQ(target.OrderBy.Count(), 0);
  EXPECT_EQ(target.RowLimit, -1);
  EXPECT_FALSE(target.Distinct);
  EXPECT_FALSE(target.CountOnly);
  ASSERT_EQ(target.Fields.Count(), 1);
  EXPECT_EQ(target.Fields.Items(0).AsString(), QStringLiteral("ART.NR"));
  EXPECT_EQ(target.GetTableName(), QStringLiteral("ART"));
  ASSERT_EQ(target.Joins.Count(), 1);
  EXPECT_EQ(target.Joins.Items(0).JoinType, jtLeft);
  EXPECT_EQ(target.Joins.Items(0).Alias, QStringLiteral("P"));
  EXPECT_EQ(target.Joins.Items(0).OnCondition.AsString(), source.Joins.Items(0).OnCondition.AsString());
  EXPECT_EQ(target.Where.AsString(), source.Where.AsString());

  // The copy is its own: the source may go.
  source.Clear();
  // The readable where text opens with two blanks, puts the item in parentheses and ends with CR
  // LF.
  EXPECT_EQ(target.Where.AsString(), QStringLiteral("  (ART.NR like 'A*' )\r\n"));
  EXPECT_EQ(target.Joins.Items(0).OnCondition.Count(), 1);
}

// An empty alias gives an empty name, the main table's name gives itself, and P gives PREIS.
TEST(TSqlSelectTest, TableNameOfAlias) {
  TSqlSelect select;
  Fill(select);
  EXPECT_EQ(select.GetTableNameOfAlias(QString()), QString());
  EXPECT_EQ(select.GetTableNameOfAlias(QStringLiteral("ART")), QStringLiteral("ART"));
  EXPECT_EQ(select.GetTableNameOfAlias(QStringLiteral("P")), QStringLiteral("PREIS"));
  // Aliases are compared with case, so "p" finds no join.
  EXPECT_EQ(select.FindJoinByAlias(QStringLiteral("p")), nullptr);
  // A name no join has as its alias stands for a table of that name.
  EXPECT_EQ(select.GetTableNameOfAlias(QStringLiteral("LAGER")), QStringLiteral("LAGER"));
}

// Sort keys are appended as plain fields, losing direction and upper-casing. Appending the list to
// itself copies only the one entry it held at the start, which gives two.
TEST(TSqlSelectTest, AppendCopiesMakesPlainFieldsAndCopiesItself) {
  TSqlOrderByFieldList order;
  order.AddOrderBy(QStringLiteral("A"), QStringLiteral("B"), omAscending, false);
  TSqlFieldList fields;
  fields.AppendCopies(order);
  fields.AppendCopies(fields);
  ASSERT_EQ(fields.Count(), 2);
  EXPECT_EQ(dynamic_cast<const TSqlOrderByField*>(&fields.Items(0)), nullptr);
  EXPECT_EQ(fields.Items(1).AsString(), QStringLiteral("A.B"));
}

// A sort key without the case flag reads as Upper(...), and descending adds desc. An entry added
// as a plain field is refused by both readers, each with the GetOrderMode message.
TEST(TSqlOrderByFieldListTest, ReadsSortKeysAndRefusesOtherEntries) {
  TSqlOrderByFieldList order;
  order.AddOrderBy(QStringLiteral("A"), QStringLiteral("B"), omDescending, false);
  order.Add(std::make_unique<TSqlField>(QStringLiteral("A"), QStringLiteral("C")));
  EXPECT_EQ(order.GetOrderMode(0), omDescending);
  EXPECT_FALSE(order.GetCaseFlag(0));
  EXPECT_EQ(order.Items(0).AsString(), QStringLiteral("Upper(A.B) desc"));
  const QString wrongEntry = QStringLiteral("TSqlOrderByFieldList.GetOrderMode: wrong Entry");
  ExpectExceptionMessage([&] { order.GetOrderMode(1); }, wrongEntry);
  ExpectExceptionMessage([&] { order.GetCaseFlag(1); }, wrongEntry);
}

// ---- Readable form ------------------------------------------------------------------------------

TEST(TSqlOperandTest, ReadableFormShowsNoFunctionAndNullOnlyForNull) {
  // The readable form leaves out field and value functions and quotes values. GetNullAsString
  // raises unless IsNull is set; IsNull shows null, and IsEmpty wins over it with an empty text.
  TSqlOperand operand;
  operand.SetFieldFunction(QStringLiteral("upper"), TSqlField(QStringLiteral("A"), QStringLiteral("B")));
  EXPECT_EQ(operand.AsString(), QStringLiteral("A.B"));
  operand.SetValueFunction(QStringLiteral("upper"), QStringLiteral("x"));
  EXPECT_EQ(operand.AsString(), QStringLiteral("'x'"));
  ExpectExceptionMessage([&] { operand.GetNullAsString(); },
                         QStringLiteral("TSqlOperand.GetNullAsString: Operand is not null."));
  operand.IsNull = true;
  EXPECT_EQ(operand.AsString(), QStringLiteral("null"));
  operand.IsEmpty = true;
  EXPECT_EQ(operand.AsString(), QString());
}

// The first item's connector reads as empty although "or" was given. Indexes below 0 or past the
// end give empty rather than raising.
TEST(TSqlConditionTest, FirstConnectorIsAlwaysEmptyAndOutsideIndexesGiveNone) {
  TSqlCondition condition;
  condition.AddSimpleCondition(QStringLiteral("or"), QString(), QStringLiteral("A"), QStringLiteral("B"),
                               QStringLiteral("="), QString(), QStringLiteral("1"));
  condition.AddSimpleCondition(QStringLiteral("or"), QString(), QStringLiteral("A"), QStringLiteral("C"),
                               QStringLiteral("="), QString(), QStringLiteral("2"));
  EXPECT_EQ(condition.Connectors(0), QString());
  EXPECT_EQ(condition.Connectors(1), QStringLiteral("or"));
  EXPECT_EQ(condition.Connectors(-1), QString());
  EXPECT_EQ(condition.Connectors(2), QString());
}

// Each item sits on its own line ending in CR LF, with its connector in front from the second item
// on, and a nested condition sits in parentheses. not comes before the group and before the simple
// condition. An item with no operator reads as "( Invalid Condition )", and the upper function is
// not shown.
TEST(TSqlConditionTest, ReadableFormOfATree) {
  TSqlCondition where;
  where.AddSimpleCondition(QString(), QStringLiteral("upper"), QStringLiteral("A"), QStringLiteral("B"),
                           QStringLiteral("="), QString(), QStringLiteral("x"));
  auto group = std::make_unique<TSqlCondition>();
  group->NotText = QStringLiteral("not");
  TSqlSimpleCondition& negated = group->AddSimpleCondition(QString(), QString(), QStringLiteral("A"),
                                                           QStringLiteral("C"), QStringLiteral("<>"), QString(),
                                                           QStringLiteral("y"));
  negated.NotText = QStringLiteral("not");
  group->AddSimpleCondition(QStringLiteral("and"), QString(), QStringLiteral("A"), QStringLiteral("D"), QString(),
                            QString(), QStringLiteral("z"));
  where.AddItem(QStringLiteral("or"), std::move(group));

  EXPECT_EQ(where.AsString(), QStringLiteral("  (A.B = 'x' )\r\n"
                                             " or (not  (not ( A.C <> 'y' ) )\r\n"
                                             " and (( Invalid Condition ) )\r\n )"));
}

// ---- The interpreter ----------------------------------------------------------------------------

struct EvaluateCase {
  // notText, the two functions, op and pattern set up the condition on ART.NAME; rowValue is that
  // field's value in the row.
  const char* name;
  const char* notText;
  const char* leftFunction;
  const char* op;
  const char* rightFunction;
  const char* pattern;
  const char* rowValue;
  bool expected;
};

class TSqlSimpleConditionEvaluateTest : public ::testing::TestWithParam<EvaluateCase> {};

// The wanted field comes second in the row, so Evaluate must find it by name, not by position.
TEST_P(TSqlSimpleConditionEvaluateTest, DecidesTheRow) {
  const EvaluateCase& c = GetParam();
  TSqlSimpleCondition condition;
  condition.SetCondition(S(c.leftFunction), QStringLiteral("ART"), QStringLiteral("NAME"), S(c.op),
                         S(c.rightFunction), S(c.pattern));
  condition.NotText = S(c.notText);
  // Names are looked up without regard to case.
  EXPECT_EQ(condition.Evaluate({QStringLiteral("art.Other"), QStringLiteral("Art.name")},
                               {QStringLiteral("zzz"), S(c.rowValue)}),
            c.expected);
}

// An unquoted = pattern is met by a value that starts with it, case counting. A quoted pattern
// must equal the value once the blanks inside the quotes are trimmed. upper on both sides compares
// without case, while with upper on the left only, "ab" does not meet "ab". like takes ? as
// exactly one character and * as any run. <> and not each invert the match, and an empty pattern
// is met by XY.
INSTANTIATE_TEST_SUITE_P(
    Rows, TSqlSimpleConditionEvaluateTest,
    ::testing::Values(
        EvaluateCase{"EqualsAcceptsTheValue", "", "", "=", "", "AB", "AB", true},
        EvaluateCase{"EqualsAcceptsALongerValue", "", "", "=", "", "AB", "ABC", true},
        EvaluateCase{"EqualsRespectsCase", "", "", "=", "", "AB", "ab", false},
        EvaluateCase{"QuotedAcceptsTheValue", "", "", "=", "", "'AB'", "AB", true},
        EvaluateCase{"QuotedRefusesALongerValue", "", "", "=", "", "'AB'", "ABC", false},
        EvaluateCase{"QuotedIsTrimmed", "", "", "=", "", "' AB '", "AB", true},
        EvaluateCase{"QuotedTrimmedRefusesALongerValue", "", "", "=", "", "' AB '", "ABC", false},
        EvaluateCase{"UpperBothAcceptsUpper", "", "upper", "=", "upper", "ab", "AB", true},
        EvaluateCase{"UpperBothAcceptsMixed", "", "upper", "=", "upper", "ab", "Ab", true},
        EvaluateCase{"UpperBothAcceptsLonger", "", "upper", "=", "upper", "ab", "abc", true},
        EvaluateCase{"UpperOnOneSideOnly", "", "upper", "=", "", "ab", "ab", false},
        EvaluateCase{"LikeWildcards", "", "", "like", "", "A?C*D", "AXCyyD", true},
        EvaluateCase{"LikeWildcardNeedsACharacter", "", "", "like", "", "A?C", "AC", false},
        EvaluateCase{"NotEqualInvertsTheMatch", "", "", "<>", "", "AB", "AB", false},
        EvaluateCase{"NotEqualAcceptsOthers", "", "", "<>", "", "AB", "XY", true},
        EvaluateCase{"NotWithNotEqualMatchesAgain", "not", "", "<>", "", "AB", "AB", true},
        EvaluateCase{"NotInvertsEquals", "not", "", "=", "", "AB", "AB", false},
        EvaluateCase{"EmptyValueIsMet", "", "", "=", "", "", "XY", true},
        // Operators the interpreter cannot decide never hide a row the server returned.
        EvaluateCase{"GreaterIsLeftToTheServer", "", "", ">", "", "M", "Z", true},
        EvaluateCase{"LessOrEqualIsLeftToTheServer", "", "", "<=", "", "M", "A", true},
        EvaluateCase{"NegatedGreaterIsLeftToTheServer", "not", "", ">", "", "M", "A", true}),
    [](const ::testing::TestParamInfo<EvaluateCase>& row) { return std::string(row.param.name); });

// A field the row lacks, a comparison of two fields and a value in place of the left field are all
// judged met, so the row is kept.
TEST(TSqlSimpleConditionTest, WhatCannotBeLookedUpIsMet) {
  TSqlSimpleCondition condition;
  condition.SetCondition(QString(), QStringLiteral("ART"), QStringLiteral("NAME"), QStringLiteral("="), QString(),
                         QStringLiteral("AB"));
  EXPECT_TRUE(condition.Evaluate({QStringLiteral("ART.OTHER")}, {QStringLiteral("xx")})) << "field missing";
  EXPECT_FALSE(condition.Evaluate({QStringLiteral("ART.NAME")}, {QStringLiteral("xx")}));

  // The copies start from condition and change only one operand each.
  TSqlSimpleCondition fieldToField = condition;
  fieldToField.Right.SetField(TSqlField(QStringLiteral("ART"), QStringLiteral("OTHER")));
  EXPECT_TRUE(fieldToField.Evaluate({QStringLiteral("ART.NAME")}, {QStringLiteral("xx")}));

  TSqlSimpleCondition valueOnTheLeft = condition;
  valueOnTheLeft.Left.SetValue(QStringLiteral("ART.NAME"));
  EXPECT_TRUE(valueOnTheLeft.Evaluate({QStringLiteral("ART.NAME")}, {QStringLiteral("xx")}));
}

// Both uses quoted values, so each item needs an exact match; Row evaluates a condition against
// one row holding ART.A and ART.B.
class TSqlConditionEvaluateTest : public ::testing::Test {
 protected:
  // (ART.A = X and ART.B = Y)
  static std::unique_ptr<TSqlCondition> Both() {
    auto group = std::make_unique<TSqlCondition>();
    group->AddSimpleCondition(QString(), QString(), QStringLiteral("ART"), QStringLiteral("A"), QStringLiteral("="),
                              QString(), QStringLiteral("'X'"));
    group->AddSimpleCondition(QStringLiteral("and"), QString(), QStringLiteral("ART"), QStringLiteral("B"),
                              QStringLiteral("="), QString(), QStringLiteral("'Y'"));
    return group;
  }
  static bool Row(const TSqlCondition& condition, const char* a, const char* b) {
    return condition.Evaluate({QStringLiteral("ART.A"), QStringLiteral("ART.B")}, {S(a), S(b)});
  }
};

// An empty condition is met. and needs both items and or needs either, and not on the group
// inverts its whole result. copy keeps the two items Assign gave it after either is cleared.
TEST_F(TSqlConditionEvaluateTest, ConnectorsAndNegation) {
  TSqlCondition empty;
  EXPECT_TRUE(Row(empty, "X", "Y"));

  const auto both = Both();
  EXPECT_TRUE(Row(*both, "X", "Y"));
  EXPECT_FALSE(Row(*both, "X", "Z"));

  auto negated = Both();
  negated->NotText = QStringLiteral("not");
  EXPECT_FALSE(Row(*negated, "X", "Y"));
  EXPECT_TRUE(Row(*negated, "X", "Z"));
  EXPECT_TRUE(Row(*negated, "Q", "Z"));

  // The group's items are moved into either, which is later cleared and refilled with an or.
  TSqlCondition either = std::move(*Both());
  TSqlCondition copy;
  copy.Assign(either);
  copy.AddItem(QStringLiteral("or"), Both());  // (A and B) or (A and B), nested
  either.Clear();
  either.AddSimpleCondition(QString(), QString(), QStringLiteral("ART"), QStringLiteral("A"), QStringLiteral("="),
                            QString(), QStringLiteral("'X'"));
  either.AddSimpleCondition(QStringLiteral("or"), QString(), QStringLiteral("ART"), QStringLiteral("B"),
                            QStringLiteral("="), QString(), QStringLiteral("'Y'"));
  EXPECT_TRUE(Row(either, "Q", "Y"));
  EXPECT_FALSE(Row(either, "Q", "Z"));
  EXPECT_TRUE(Row(copy, "X", "Y"));
  EXPECT_FALSE(Row(copy, "X", "Z"));
}

// The names come in tree order and A.X is kept twice, while B.Z of the field-to-field comparison
// is not among them.
TEST(TSqlConditionTest, FieldNamesOfTheTreeDepthFirstWithDuplicates) {
  TSqlCondition where;
  where.AddSimpleCondition(QString(), QString(), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("="),
                           QString(), QStringLiteral("1"));
  auto group = std::make_unique<TSqlCondition>();
  group->AddSimpleCondition(QString(), QString(), QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("="),
                            QString(), QStringLiteral("2"));
  TSqlSimpleCondition& fieldToField = group->AddSimpleCondition(
      QStringLiteral("and"), QString(), QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("="), QString(), {});
  fieldToField.Right.SetField(TSqlField(QStringLiteral("A"), QStringLiteral("X")));
  where.AddItem(QStringLiteral("and"), std::move(group));
  where.AddSimpleCondition(QStringLiteral("or"), QString(), QStringLiteral("A"), QStringLiteral("X"),
                           QStringLiteral("like"), QString(), QStringLiteral("3*"));

  // The stale entry shows that the list is emptied first.
  QStringList names{QStringLiteral("stale")};
  where.GetFieldNames(names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("A.X"), QStringLiteral("B.Y"), QStringLiteral("A.X")}));
}

}  // namespace
