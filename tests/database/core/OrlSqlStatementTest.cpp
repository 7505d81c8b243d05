/*
 * Tests how the SQL statement classes turn a TSqlSelect into dialect text. Small builder functions
 * fill a select, NewStatement picks the dialect class and connects pass-through callbacks, and
 * each test compares the whole rendered text and the collected ParamValues with exact expected
 * strings. The parameterized suites cover the four dialects, the H2 rewrite that FakeFieldInfo's
 * column case flags drive, and sub-selects spliced in through placeholder text. Plain tests cover
 * joins, callbacks, class lookup, parameter naming, GetSql versus GetSqlEx, and Assign/Reset.
 * Expectations read ParamValues right after the render they check, because a later GetSqlEx starts
 * the list anew.
 */
#include "database/core/OrlSqlStatement.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QHash>

#include <type_traits>

namespace {

// Text form of SqlParamPlaceholder. A sub-select rendered with GetSqlEx's last argument true
// writes this marker where its parameters go, so the expected sub-select texts use "PH" and swap
// in this value before comparing.
const QString kPlaceholder = QString::fromUtf16(SqlParamPlaceholder);

// A statement of the dialect with the callbacks a driver connects: names as they are, values
// unchanged, "*" and "?" of like patterns as "%" and "_"; the Oracle driver adds an escape clause.
std::unique_ptr<TOrlSqlStatement> NewStatement(const QString& databaseType) {
  // Lookup is by exact type name; an unknown or differently cased name gives null, so callers get
  // null instead of a statement.
  const TOrlSqlStatementClass statementClass = GetSqlStatementClass(databaseType);
  if (statementClass == nullptr) return nullptr;
  std::unique_ptr<TOrlSqlStatement> statement = statementClass();
  // Identity callbacks keep table names, field names and values exactly as given, so the expected
  // texts show the builders' raw names such as "a.b".
  const auto same = [](const QString& text) { return text; };
  statement->OnTableName = same;
  statement->OnFieldName = same;
  statement->OnEncodeValue = same;
  // The pattern is taken by value so replace can change the copy, e.g. "ab*?" becomes "ab%_",
  // which is the parameter value the like rows expect.
  statement->OnEscapeLike = [](QString pattern) { return pattern.replace(u'*', u'%').replace(u'?', u'_'); };
  // Only the Oracle statement gets an escape clause; the Oracle like row expects "escape '!'"
  // after the parameter, and the value-only test strips this text before looking for apostrophes.
  if (databaseType == QStringLiteral("OracleNative"))
    statement->OnLikeEscape = [](const QString&) { return QStringLiteral("escape '!'"); };
  return statement;
}

// Column information of a few columns: "TABLE.FIELD" (any case) to its case flag.
class FakeFieldInfo final : public IOrlDbsFieldInfo {
 public:
  // Keys must already be upper case, because GetFieldInfo upper-cases its lookup key and never the
  // stored keys.
  explicit FakeFieldInfo(QHash<QString, quint8> caseFlags) : caseFlags_(std::move(caseFlags)) {}
  bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length, quint8& caseFlag,
                    bool /*unicode*/) override {
    // Joins table and field with a dot and upper-cases them, so table "jt" and field "b" look up
    // "JT.B" regardless of how the select spells them.
    const QString key = WideUpperCase(table + u'.' + field);
    // Unknown columns return false and leave all outputs untouched; the H2 rows treat such columns
    // like ones that respect case.
    if (!caseFlags_.contains(key)) return false;
    // Type and length are fixed; only the case flag differs between columns, 1 for comparing
    // without case and 0 for respecting it.
    dataType = 0;
    length = 40;
    caseFlag = caseFlags_.value(key);
    return true;
  }

 private:
  QHash<QString, quint8> caseFlags_;
};

// ---- Selects of the golden table ------------------------------------------------------------------

using SelectBuilder = void (*)(TSqlSelect&);

// Adds one condition on table "a" with no function on either side; the first condition of a group
// gets an empty connector. The value goes in as given, so quotes inside it, as in "'abc'", are
// part of the value.
void AddEquals(TSqlCondition& where, const char* connector, const char* field, const QString& value,
               const char* op = "=") {
  where.AddSimpleCondition(S(connector), QString(), QStringLiteral("a"), S(field), S(op), QString(), value);
}

// One field a.b from table a; the MySQL row renders it as "select  a.b  from  a   ".
void FieldB(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("a"), QStringLiteral("b")));
}
// The limit is a template argument so each instantiation is a plain function fitting
// SelectBuilder; limits 0 and -1 render no limit clause at all.
template <int limit>
void FieldBLimit(TSqlSelect& select) {
  FieldB(select);
  select.RowLimit = limit;
}
// No fields are added, so the select list renders as "*".
void TwoEquals(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", QStringLiteral("X"));
  AddEquals(select.Where, "and", "c", QStringLiteral("Y"));
}
void TwoEqualsLimit10(TSqlSelect& select) {
  TwoEquals(select);
  select.RowLimit = 10;
}
// Operator and value are pointers to namespace-scope char arrays, which is what lets them be
// template arguments; each pair makes a distinct function usable as a SelectBuilder.
template <const char* op, const char* value>
void OneCondition(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", S(value), op);
}
constexpr char kEquals[] = "=";
constexpr char kLikeOp[] = "like";
constexpr char kEmptyLiteral[] = "''";
constexpr char kQuotedAbc[] = "'abc'";
constexpr char kPattern[] = "ab*?";
constexpr char kApostrophe[] = "O'Brien";
// "upper" on both sides wraps the field and the value; H2 drops both wrappers when the column
// compares without case.
void UpperBoth(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  select.Where.AddSimpleCondition(QString(), QStringLiteral("upper"), QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("="), QStringLiteral("upper"), QStringLiteral("x"));
}
// The last argument decides the upper() wrapping: b with true renders "a.b asc", c with false
// renders "upper(a.c) desc".
void OrderByCaseFlags(TSqlSelect& select) {
  FieldB(select);
  select.OrderBy.AddOrderBy(QStringLiteral("a"), QStringLiteral("b"), omAscending, true);
  select.OrderBy.AddOrderBy(QStringLiteral("a"), QStringLiteral("c"), omDescending, false);
}
// Upper-case names show which parts get lower-cased: in the MSSQL row only the select list and
// order by become "art.nr", while from and where keep "ART".
void UpperCaseNames(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("ART"));
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("ART"), QStringLiteral("NR")));
  select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("ART"), QStringLiteral("NR"),
                                  QStringLiteral("="), QString(), QStringLiteral("X"));
  select.OrderBy.AddOrderBy(QStringLiteral("ART"), QStringLiteral("NR"), omAscending, false);
}
// With CountOnly the Oracle text is "select count(*)", and neither the field a.b nor the distinct
// flag appears.
void CountDistinct(TSqlSelect& select) {
  FieldB(select);
  select.CountOnly = true;
  select.Distinct = true;
}
// Two fields render comma-joined after "distinct" as "a.b,a.c".
void DistinctTwoFields(TSqlSelect& select) {
  FieldB(select);
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("a"), QStringLiteral("c")));
  select.Distinct = true;
}
// Negates the single condition itself, which renders inside its parentheses as "(not( a.b = :p_0 )
// )"; NegatedGroup below negates the whole where group instead.
void Negated(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", QStringLiteral("X"));
  // Items returns a variant; std::get throws std::bad_variant_access unless the item holds a
  // simple condition, which the condition just added does.
  std::get<std::unique_ptr<TSqlSimpleCondition>>(select.Where.Items(0))->NotText = QStringLiteral("not");
}
void NegatedGroup(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", QStringLiteral("X"));
  select.Where.NotText = QStringLiteral("not");
}
// The first condition with IsNull renders "a.b = null" and adds no parameter. The second has an
// empty operator and renders "( Invalid Condition )", yet its value "X" is still collected, so
// ParamValues is just {"X"}.
void NullAndInvalid(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", QString());
  std::get<std::unique_ptr<TSqlSimpleCondition>>(select.Where.Items(0))->Right.IsNull = true;
  AddEquals(select.Where, "or", "c", QStringLiteral("X"), "");
}
// Adds a second table jt under alias j with no join type set; the H2 row shows it renders as
// "inner join jt  j" with an empty on clause "(  )".
void JoinWithAlias(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  auto join = std::make_unique<TSqlJoin>();
  join->SetTableName(QStringLiteral("jt"));
  join->SetAlias(QStringLiteral("j"));
  select.Joins.Add(std::move(join));
}

// ---- Golden texts ---------------------------------------------------------------------------------

struct GoldenCase {
  // Used as the gtest parameter name, so it must be unique within a suite and contain only
  // letters, digits and underscores.
  const char* name;
  // Ignored by the H2 suite, which always uses "H2Database"; its rows leave it empty.
  const char* databaseType;
  SelectBuilder build;
  // False renders values inline in quotes; ParamValues is filled either way.
  bool useParameters;
  const char* expected;
  // The expected ParamValues after the render; it also holds values for inline rows and for
  // conditions that render no parameter.
  QStringList parameters;
  bool lineBreaks = false;
};

class TOrlSqlStatementGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TOrlSqlStatementGoldenTest, RendersTheSelect) {
  const GoldenCase& c = GetParam();
  const auto statement = NewStatement(S(c.databaseType));
  // Stops this row if the type name has no statement class, instead of dereferencing null.
  ASSERT_NE(statement, nullptr);
  // Must come before the render; with true the separator between clauses is "\r\n" instead of a
  // space.
  statement->SetLineBreaks(c.lineBreaks);
  TSqlSelect select;
  c.build(select);
  // Null field information means no column case flags, so H2 rows here keep plain comparisons; the
  // last argument false means dialect parameter names instead of placeholder markers.
  EXPECT_EQ(statement->GetSqlEx(nullptr, S(c.databaseType), select, c.useParameters, false), S(c.expected));
  EXPECT_EQ(statement->ParamValues, c.parameters);
}

const QStringList kNone;
const QStringList kXY{QStringLiteral("X"), QStringLiteral("Y")};

// Whitespace is exact and differs by dialect. MSSQL puts "top 10" after select, MySQL and H2
// append "limit 10", and Oracle adds "rownum<11", the limit plus one, joined to existing
// conditions with "and". MySQL and Oracle name parameters ":p_N" while MSSQL and H2 write "?". A
// like with a quoted value becomes equality with the quotes removed, e.g. "'abc'" gives parameter
// "abc", and the literal "''" becomes one empty parameter.
INSTANTIATE_TEST_SUITE_P(
    Dialects, TOrlSqlStatementGoldenTest,
    ::testing::Values(
        // A field without condition, order or limit.
        GoldenCase{"MySQLField", "MySQLNative", FieldB, true, "select  a.b  from  a   ", kNone},
        GoldenCase{"MSSQLField", "ADOMSSQL", FieldB, true, "select   a.b  from  a  ", kNone},
        GoldenCase{"H2Field", "H2Database", FieldB, true, "select  a.b  from  a   ", kNone},
        GoldenCase{"OracleField", "OracleNative", FieldB, true, "select  a.b  from  a  ", kNone},
        GoldenCase{"MySQLFieldWithLineBreaks", "MySQLNative", FieldB, false, "select \r\na.b\r\n from \r\na \r\n\r\n",
                   kNone, true},
        // Row limits.
        GoldenCase{"MySQLLimit", "MySQLNative", FieldBLimit<10>, true, "select  a.b  from  a   limit 10", kNone},
        GoldenCase{"MSSQLLimit", "ADOMSSQL", FieldBLimit<10>, true, "select   top 10 a.b  from  a  ", kNone},
        GoldenCase{"H2Limit", "H2Database", FieldBLimit<10>, true, "select  a.b  from  a   limit 10", kNone},
        GoldenCase{"OracleLimit", "OracleNative", FieldBLimit<10>, true, "select  a.b  from  a  where  rownum<11",
                   kNone},
        GoldenCase{"OracleLimitWithCondition", "OracleNative", TwoEqualsLimit10, true,
                   "select  *  from  a  where    (a.b = :p_0 )  and (a.c = :p_1 )  and (rownum<11)", kXY},
        GoldenCase{"MySQLLimitZero", "MySQLNative", FieldBLimit<0>, true, "select  a.b  from  a   ", kNone},
        GoldenCase{"MSSQLLimitMinusOne", "ADOMSSQL", FieldBLimit<-1>, true, "select   a.b  from  a  ", kNone},
        GoldenCase{"H2LimitZero", "H2Database", FieldBLimit<0>, true, "select  a.b  from  a   ", kNone},
        GoldenCase{"OracleLimitMinusOne", "OracleNative", FieldBLimit<-1>, true, "select  a.b  from  a  ", kNone},
        // Two conditions joined by "and".
        GoldenCase{"MySQLWhere", "MySQLNative", TwoEquals, true,
                   "select  *  from  a  where    (a.b = :p_0 )  and (a.c = :p_1 )  ", kXY},
        GoldenCase{"MySQLWhereInline", "MySQLNative", TwoEquals, false,
                   "select  *  from  a  where    (a.b = 'X' )  and (a.c = 'Y' )  ", kXY},
        GoldenCase{"MSSQLWhere", "ADOMSSQL", TwoEquals, true,
                   "select   *  from  a  where    (a.b = ? )  and (a.c = ? ) ", kXY},
        GoldenCase{"H2Where", "H2Database", TwoEquals, true,
                   "select  *  from  a  where    (a.b = ? )  and (a.c = ? )  ", kXY},
        GoldenCase{"OracleWhere", "OracleNative", TwoEquals, true,
                   "select  *  from  a  where    (a.b = :p_0 )  and (a.c = :p_1 ) ", kXY},
        // Values.
        GoldenCase{"EmptyLiteralIsAnEmptyParameter", "MySQLNative", OneCondition<kEquals, kEmptyLiteral>, true,
                   "select  *  from  a  where    (a.b = :p_0 )  ", {QString()}},
        GoldenCase{"EmptyLiteralInline", "MySQLNative", OneCondition<kEquals, kEmptyLiteral>, false,
                   "select  *  from  a  where    (a.b = '' )  ", {QString()}},
        // The inline text is the history's; it shows the value as given.
        GoldenCase{"InlineValueAsGiven", "MySQLNative", OneCondition<kEquals, kApostrophe>, false,
                   "select  *  from  a  where    (a.b = 'O'Brien' )  ", {QStringLiteral("O'Brien")}},
        GoldenCase{"LikeWithQuotedValueIsEquality", "MySQLNative", OneCondition<kLikeOp, kQuotedAbc>, true,
                   "select  *  from  a  where    (a.b = :p_0  )  ", {QStringLiteral("abc")}},
        GoldenCase{"LikePattern", "MySQLNative", OneCondition<kLikeOp, kPattern>, true,
                   "select  *  from  a  where    (a.b like :p_0  )  ", {QStringLiteral("ab%_")}},
        GoldenCase{"OracleLikeEscape", "OracleNative", OneCondition<kLikeOp, kPattern>, true,
                   "select  *  from  a  where    (a.b like :p_0 escape '!' ) ", {QStringLiteral("ab%_")}},
        GoldenCase{"UpperBoth", "MySQLNative", UpperBoth, true,
                   "select  *  from  a  where    (upper(a.b) = upper(:p_0) )  ", {QStringLiteral("x")}},
        GoldenCase{"UpperBothInline", "MySQLNative", UpperBoth, false,
                   "select  *  from  a  where    (upper(a.b) = upper('x') )  ", {QStringLiteral("x")}},
        GoldenCase{"NullAndInvalidCondition", "OracleNative", NullAndInvalid, true,
                   "select  *  from  a  where    (a.b = null )  or (( Invalid Condition ) ) ", {QStringLiteral("X")}},
        GoldenCase{"Negated", "MySQLNative", Negated, true,
                   "select  *  from  a  where    (not( a.b = :p_0 ) )  ", {QStringLiteral("X")}},
        GoldenCase{"NegatedGroup", "MySQLNative", NegatedGroup, true,
                   "select  *  from  a  where  not(  (a.b = :p_0 ) ) ", {QStringLiteral("X")}},
        // Fields, order and case.
        GoldenCase{"OrderByCaseFlags", "MySQLNative", OrderByCaseFlags, true,
                   "select  a.b  from  a   order by  a.b asc,upper(a.c) desc ", kNone},
        GoldenCase{"OnlySelectAndOrderByAreLowerCased", "ADOMSSQL", UpperCaseNames, false,
                   "select   art.nr  from  ART  where    (ART.NR = 'X' )  order by  upper(art.nr) asc",
                   {QStringLiteral("X")}},
        GoldenCase{"CountOnly", "OracleNative", CountDistinct, true, "select count(*)    from  a  ", kNone},
        GoldenCase{"DistinctFields", "MySQLNative", DistinctTwoFields, true, "select distinct  a.b,a.c  from  a   ",
                   kNone}),
    [](const ::testing::TestParamInfo<GoldenCase>& row) { return std::string(row.param.name); });

// ---- The H2 case rule -----------------------------------------------------------------------------

void ValueOnTheLeft(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  // AddSimpleCondition returns the new condition, whose sides are then swapped: the left becomes
  // value X and the right becomes field a.b, so the H2 text reads "(? = a.b)" and the substring
  // check still uses the field side.
  TSqlSimpleCondition& condition = select.Where.AddSimpleCondition(
      QString(), QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("="), QString(), QString());
  condition.Left.SetValue(QStringLiteral("X"));
  condition.Right.SetField(TSqlField(QStringLiteral("a"), QStringLiteral("b")));
}
// The condition names alias j; H2 resolves it to table jt, whose column b has flag 1, so the
// rewrite applies.
void JoinedCaseInsensitive(TSqlSelect& select) {
  JoinWithAlias(select);
  select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("j"), QStringLiteral("b"), QStringLiteral("="),
                                  QString(), QStringLiteral("X"));
}
// Column a.c has flag 0, so both upper() wrappers stay in the H2 text.
void UpperOnColumnC(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("a"));
  select.Where.AddSimpleCondition(QString(), QStringLiteral("upper"), QStringLiteral("a"), QStringLiteral("c"),
                                  QStringLiteral("="), QStringLiteral("upper"), QStringLiteral("x"));
}
constexpr char kX[] = "X";
constexpr char kXPattern[] = "x*";
// A value holding an apostrophe, a semicolon and a comment marker, used to check that it reaches
// executed text only as a parameter or as a literal with its apostrophe doubled.
constexpr char kHostile[] = "x'; drop table t; --";

class TOrlH2DatabaseSqlStatementTest : public ::testing::TestWithParam<GoldenCase> {};

// For a column flagged 1, H2 turns "col op value" into "( (col op ?)  and  (substring(col,0) op
// 'value') )". The substring part repeats the value inline with apostrophes doubled, so the
// hostile row renders "'x''; drop table t; --'". Columns flagged 0 or unknown keep the plain form,
// and upper() on a flagged column is dropped.
TEST_P(TOrlH2DatabaseSqlStatementTest, ComparesCaseInsensitiveColumnsWithCase) {
  const GoldenCase& c = GetParam();
  // a.b and jt.b compare without regard to case; a.c respects case; other columns are unknown.
  FakeFieldInfo fieldInfo({{QStringLiteral("A.B"), 1}, {QStringLiteral("A.C"), 0}, {QStringLiteral("JT.B"), 1}});
  // Passes the literal H2 type, since the rows' databaseType fields are empty.
  const auto statement = NewStatement(QStringLiteral("H2Database"));
  TSqlSelect select;
  c.build(select);
  EXPECT_EQ(statement->GetSqlEx(&fieldInfo, QStringLiteral("H2Database"), select, c.useParameters, false),
            S(c.expected));
  EXPECT_EQ(statement->ParamValues, c.parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TOrlH2DatabaseSqlStatementTest,
    ::testing::Values(
        GoldenCase{"Equals", "", OneCondition<kEquals, kX>, true,
                   "select  *  from  a  where    ( ( (a.b = ?)  and  (substring(a.b,0) = 'X') )  )  ",
                   {QStringLiteral("X")}},
        GoldenCase{"Negated", "", Negated, true,
                   "select  *  from  a  where    ( not  ( (a.b = ?)  and  (substring(a.b,0) = 'X') )  )  ",
                   {QStringLiteral("X")}},
        GoldenCase{"Like", "", OneCondition<kLikeOp, kXPattern>, true,
                   "select  *  from  a  where    ( ( (a.b like ? )  and  (substring(a.b,0) like 'x%') )  )  ",
                   {QStringLiteral("x%")}},
        GoldenCase{"ValueOnTheLeft", "", ValueOnTheLeft, true,
                   "select  *  from  a  where    ( ( (? = a.b)  and  (substring(a.b,0) = 'X') )  )  ",
                   {QStringLiteral("X")}},
        GoldenCase{"JoinAliasResolved", "", JoinedCaseInsensitive, true,
                   "select  *  from  a  inner join jt  j on  (  )  where    ( ( (j.b = ?)  and  "
                   "(substring(j.b,0) = 'X') )  )  ",
                   {QStringLiteral("X")}},
        // The column ignores case by itself: upper() is dropped.
        GoldenCase{"UpperDropped", "", UpperBoth, true, "select  *  from  a  where    (a.b = ? )  ",
                   {QStringLiteral("x")}},
        GoldenCase{"UpperKeptOnCaseSensitiveColumn", "", UpperOnColumnC, true,
                   "select  *  from  a  where    (upper(a.c) = upper(?) )  ", {QStringLiteral("x")}},
        GoldenCase{"EmptyLiteral", "", OneCondition<kEquals, kEmptyLiteral>, true,
                   "select  *  from  a  where    ( ( (a.b = ?)  and  (substring(a.b,0) = '') )  )  ", {QString()}},
        // The one value written inline into executed text: its apostrophe cannot end the literal.
        GoldenCase{"HostileValue", "", OneCondition<kEquals, kHostile>, true,
                   "select  *  from  a  where    ( ( (a.b = ?)  and  (substring(a.b,0) = 'x''; drop table t; --') )  "
                   ")  ",
                   {S(kHostile)}}),
    [](const ::testing::TestParamInfo<GoldenCase>& row) { return std::string(row.param.name); });

// Puts one value in an equality, a like and an upper() comparison for every dialect and checks
// that it appears only among the parameters. No field information is passed, so H2's inline
// substring literal never arises here.
TEST(TOrlSqlStatementTest, ExecutedTextCarriesValuesOnlyAsParameters) {
  const QString hostile = S(kHostile);
  for (const char* type : {"MySQLNative", "ADOMSSQL", "H2Database", "OracleNative"}) {
    SCOPED_TRACE(type);
    const auto statement = NewStatement(S(type));
    TSqlSelect select;
    select.Joins.SetTableName(QStringLiteral("a"));
    AddEquals(select.Where, "", "b", hostile);
    AddEquals(select.Where, "and", "c", hostile, "like");
    select.Where.AddSimpleCondition(QStringLiteral("or"), QStringLiteral("upper"), QStringLiteral("a"),
                                    QStringLiteral("d"), QStringLiteral("="), QStringLiteral("upper"), hostile);
    const QString text = statement->GetSqlEx(nullptr, S(type), select, true, false);
    QString withoutEscapeClause = text;
    // Oracle's escape clause carries its own quotes from OnLikeEscape, so it is removed before
    // checking that no apostrophe is left.
    withoutEscapeClause.remove(QStringLiteral("escape '!'"));
    EXPECT_FALSE(withoutEscapeClause.contains(u'\'')) << text.toStdString();
    EXPECT_FALSE(text.contains(u';')) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("--"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("drop"))) << text.toStdString();
    // The like value comes back unchanged because it holds no "*" or "?" for OnEscapeLike to
    // replace.
    EXPECT_EQ(statement->ParamValues, (QStringList{hostile, hostile, hostile}));
  }
}

// ---- Sub-selects ----------------------------------------------------------------------------------

struct ExistsCase {
  const char* name;
  const char* databaseType;
  // Expected sub-select text, with "PH" wherever the placeholder marker goes.
  const char* subText;
  const char* expected;
};

class TOrlSqlStatementExistsTest : public ::testing::TestWithParam<ExistsCase> {};

// The sub-select is rendered with the last argument true, so it holds placeholder markers and its
// own values V1 and V2. The outer render replaces the markers with names that continue after its
// own parameter: X is p_0, V1 p_1 and V2 p_2 in MySQL, while MSSQL writes "?" for all three.
TEST_P(TOrlSqlStatementExistsTest, SplicesTheSubSelectsValues) {
  const ExistsCase& c = GetParam();
  TSqlSelect sub;
  sub.Joins.SetTableName(QStringLiteral("c"));
  sub.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("="),
                               QString(), QStringLiteral("V1"));
  sub.Where.AddSimpleCondition(QStringLiteral("and"), QStringLiteral("upper"), QStringLiteral("c"),
                               QStringLiteral("e"), QStringLiteral("="), QStringLiteral("upper"),
                               QStringLiteral("V2"));
  const auto subStatement = NewStatement(S(c.databaseType));
  const QString subText = subStatement->GetSqlEx(nullptr, S(c.databaseType), sub, true, true);
  EXPECT_EQ(subText, S(c.subText).replace(QStringLiteral("PH"), kPlaceholder));
  EXPECT_EQ(subStatement->ParamValues, (QStringList{QStringLiteral("V1"), QStringLiteral("V2")}));

  TSqlSelect select;
  select.Joins.SetTableName(QStringLiteral("a"));
  AddEquals(select.Where, "", "b", QStringLiteral("X"));
  auto exists = std::make_unique<TSqlSimpleCondition>();
  // An empty left side means nothing is written before "exists".
  exists->Left.IsEmpty = true;
  exists->Operator = QStringLiteral("exists");
  // A sub-expression value is written as text in parentheses rather than collected as a parameter.
  exists->Right.IsSubExpression = true;
  exists->Right.Value = subText;
  // The sub-select's values go along with its text; the outer ParamValues lists the outer
  // condition's X first, then V1 and V2.
  exists->Params = subStatement->ParamValues;
  select.Where.AddItem(QStringLiteral("and"), std::move(exists));

  const auto statement = NewStatement(S(c.databaseType));
  EXPECT_EQ(statement->GetSqlEx(nullptr, S(c.databaseType), select, true, false), S(c.expected));
  EXPECT_EQ(statement->ParamValues, (QStringList{QStringLiteral("X"), QStringLiteral("V1"), QStringLiteral("V2")}));
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, TOrlSqlStatementExistsTest,
    ::testing::Values(
        ExistsCase{"MySQL", "MySQLNative",
                   "select  *  from  c  where    (c.d = PH )  and (upper(c.e) = upper(PH) )  ",
                   "select  *  from  a  where    (a.b = :p_0 )  and ( exists (select  *  from  c  where    (c.d = :p_1 ) "
                   " and (upper(c.e) = upper(:p_2) )  ) )  "},
        ExistsCase{"MSSQL", "ADOMSSQL", "select   *  from  c  where    (c.d = PH )  and (upper(c.e) = upper(PH) ) ",
                   "select   *  from  a  where    (a.b = ? )  and ( exists (select   *  from  c  where    (c.d = ? )  "
                   "and (upper(c.e) = upper(?) ) ) ) "}),
    [](const ::testing::TestParamInfo<ExistsCase>& row) { return std::string(row.param.name); });

// ---- Joins and callbacks --------------------------------------------------------------------------

TEST(TOrlSqlStatementTest, JoinsWithTheirAliasesTypesAndConditions) {
  TSqlSelect select;
  // The join type becomes left, and its on condition compares j.id with a.id, both being fields.
  JoinWithAlias(select);
  TSqlJoin& join = select.Joins.Items(0);
  join.SetJoinType(jtLeft);
  TSqlSimpleCondition& on = join.OnCondition.AddSimpleCondition(QString(), QString(), QStringLiteral("j"),
                                                                QStringLiteral("id"), QStringLiteral("="),
                                                                QString(), QString());
  on.Right.SetField(TSqlField(QStringLiteral("a"), QStringLiteral("id")));
  auto broken = std::make_unique<TSqlJoin>();
  broken->SetJoinType(7);
  select.Joins.Add(std::move(broken));

  // A bare base statement with only name callbacks. OnTableName also prefixes the table part of
  // fields, giving "T_j.id = T_a.id". Until OnAliasName is assigned the alias goes through
  // OnTableName and becomes "T_j"; afterwards it becomes "A_j".
  TOrlSqlStatement statement;
  statement.OnTableName = [](const QString& name) { return QStringLiteral("T_") + name; };
  statement.OnFieldName = [](const QString& name) { return name; };
  // The "%1" slot takes the rendered alias, the only part that differs between the two renders.
  const QString joins = QStringLiteral("left join T_jt  %1 on  (   (T_j.id = T_a.id )  )  Error_In_JoinType ???? on  (  )  ");
  EXPECT_EQ(statement.GetSqlEx(nullptr, QString(), select, true, false),
            QStringLiteral("select  *  from  T_a  ") + joins.arg(QStringLiteral("T_j")));
  statement.OnAliasName = [](const QString& name) { return QStringLiteral("A_") + name; };
  EXPECT_EQ(statement.GetSqlEx(nullptr, QString(), select, true, false),
            QStringLiteral("select  *  from  T_a  ") + joins.arg(QStringLiteral("A_j")));
}

// With no callbacks assigned, names and the value render empty: the field shows as ".", the from
// part is blank and the like value is "''" inline, and ParamValues holds one empty string.
TEST(TOrlSqlStatementTest, UnassignedCallbacksGiveEmptyTexts) {
  TSqlSelect select;
  OneCondition<kLikeOp, kPattern>(select);
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("a"), QStringLiteral("b")));
  TOrlSqlStatement statement;
  EXPECT_EQ(statement.GetSqlEx(nullptr, QString(), select, false, false),
            QStringLiteral("select  .  from    where    (. like ''  ) "));
  EXPECT_EQ(statement.ParamValues, QStringList{QString()});
}

// ---- Classes, parameters and state ----------------------------------------------------------------

TEST(TOrlSqlStatementTest, ClassesByDatabaseType) {
  // Creates an instance through the class function and checks its dynamic type; the null pointer
  // argument only carries the expected type.
  const auto isA = [](const char* type, auto* expected) {
    const TOrlSqlStatementClass statementClass = GetSqlStatementClass(S(type));
    return statementClass != nullptr &&
           dynamic_cast<std::remove_pointer_t<decltype(expected)>*>(statementClass().get()) != nullptr;
  };
  EXPECT_TRUE(isA("MySQLNative", static_cast<TOrlMySQLUniSqlStatement*>(nullptr)));
  EXPECT_TRUE(isA("OracleNative", static_cast<TOrlOracleSqlStatement*>(nullptr)));
  EXPECT_TRUE(isA("H2Database", static_cast<TOrlH2DatabaseSqlStatement*>(nullptr)));
  EXPECT_TRUE(isA("ADOMSSQL", static_cast<TOrlMSSQLSqlStatement*>(nullptr)));
  EXPECT_FALSE(isA("ADOMSSQL", static_cast<TOrlH2DatabaseSqlStatement*>(nullptr)));
  // Lookup is case-sensitive, and an empty name has no class.
  EXPECT_EQ(GetSqlStatementClass(QStringLiteral("mysqlnative")), nullptr);
  EXPECT_EQ(GetSqlStatementClass(QString()), nullptr);
}

// The same select renders two parameters in both dialects. MSSQL names each one "?" and MySQL
// names index N "p_N". Valid indexes are 0 to count-1; both 2 and -1 throw a message naming the
// method and the index, even for the "?" dialect.
TEST(TOrlSqlStatementTest, ParameterNamesAndTheirRange) {
  TSqlSelect select;
  TwoEquals(select);
  const auto mssql = NewStatement(QStringLiteral("ADOMSSQL"));
  const auto mysql = NewStatement(QStringLiteral("MySQLNative"));
  mssql->GetSqlEx(nullptr, QString(), select, true, false);
  mysql->GetSqlEx(nullptr, QString(), select, true, false);
  EXPECT_EQ(mssql->GetParameterName(0), QStringLiteral("?"));
  EXPECT_EQ(mysql->GetParameterName(1), QStringLiteral("p_1"));
  EXPECT_EQ(mysql->ParameterValue(1), QStringLiteral("Y"));
  ExpectExceptionMessage([&] { mysql->GetParameterName(2); },
                         QStringLiteral("TOrlSqlStatement.GetParameterName: Falscher Indexwert: 2"));
  ExpectExceptionMessage([&] { mssql->GetParameterName(-1); },
                         QStringLiteral("TOrlSqlStatement.GetParameterName: Falscher Indexwert: -1"));
}

// GetSqlEx leaves two values. GetSql then adds to them, numbering the new ones p_2 and p_3 for a
// count of 4, and the next GetSqlEx starts again at 2.
TEST(TOrlSqlStatementTest, GetSqlCollectsOnTopAndGetSqlExStartsAnew) {
  TSqlSelect select;
  TwoEqualsLimit10(select);
  const auto statement = NewStatement(QStringLiteral("MySQLNative"));
  statement->GetSqlEx(nullptr, QString(), select, true, false);
  EXPECT_EQ(statement->GetSql(nullptr, select),
            QStringLiteral("select  *  from  a  where    (a.b = :p_2 )  and (a.c = :p_3 )  limit 10"));
  EXPECT_EQ(statement->ParameterCount(), 4);
  statement->GetSqlEx(nullptr, QString(), select, true, false);
  EXPECT_EQ(statement->ParameterCount(), 2);

  // H2 ends only GetSqlEx with its limit.
  const auto h2 = NewStatement(QStringLiteral("H2Database"));
  // H2's GetSql text ends after the conditions with no "limit 10" clause, unlike its GetSqlEx
  // text.
  EXPECT_EQ(h2->GetSql(nullptr, select), QStringLiteral("select  *  from  a  where    (a.b = ? )  and (a.c = ? ) "));
}

TEST(TOrlSqlStatementTest, AssignAndReset) {
  TSqlSelect select;
  TwoEquals(select);
  const auto source = NewStatement(QStringLiteral("ADOMSSQL"));
  source->SetLineBreaks(true);
  source->GetSqlEx(nullptr, QString(), select, true, true);
  TOrlSqlStatement target;
  target.ParamValues = {QStringLiteral("old")};
  // Assign replaces the target's "old" value with the source's X and Y and copies the separator
  // and UseParameters. NamedParameters stays false as in MSSQL, PlaceholderMode stays false though
  // the source rendered with the last argument true, and no callback is copied.
  target.Assign(*source);
  EXPECT_EQ(target.ParamValues, kXY);
  EXPECT_FALSE(target.NamedParameters);
  EXPECT_EQ(target.Separator, QStringLiteral("\r\n"));
  EXPECT_TRUE(target.UseParameters);
  EXPECT_FALSE(target.PlaceholderMode);
  EXPECT_FALSE(target.OnTableName);

  // Reset brings the separator back to a single space, empties ParamValues and clears
  // UseParameters.
  target.Reset();
  EXPECT_EQ(target.Separator, QStringLiteral(" "));
  EXPECT_TRUE(target.ParamValues.isEmpty());
  EXPECT_FALSE(target.UseParameters);
}

// Each name is paired with its value as "name = value", wrapped in double quotes with inner quotes
// doubled, and the pairs are joined by commas; "a\"b,c" becomes "\"p_1 = a\"\"b,c\"". Empty lists
// give an empty string.
TEST(FormatParameterListTest, QuotesEveryEntry) {
  EXPECT_EQ(FormatParameterList({QStringLiteral("p_0"), QStringLiteral("p_1")},
                                {QStringLiteral("X"), QStringLiteral("a\"b,c")}),
            QStringLiteral("\"p_0 = X\",\"p_1 = a\"\"b,c\""));
  EXPECT_EQ(FormatParameterList({}, {}), QString());
}

}  // namespace
