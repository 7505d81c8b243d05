/*
 * Builds and inspects the dialect-free SELECT model: fields and sort keys, operands, single
 * comparisons, nested condition groups, joins and the select that holds them. Comparisons and
 * groups each offer three things: a readable text form (AsString), a client-side interpreter
 * (Evaluate) that a re-check runs on one fetched row given parallel name and value lists, and a
 * collector of the compared column names. Groups recurse into nested groups through the variant
 * item, keeping a connector list parallel to their items. The Assign methods make deep copies, so
 * a copied select shares no condition or join object with its source.
 */
#include "database/core/OrlSqlSelect.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"

namespace {

const QString kInvalidCondition = QStringLiteral("( Invalid Condition )");
const QString kNot = QStringLiteral("not");
const QString kUpper = QStringLiteral("upper");

// Names of columns are compared without regard to case; the re-check looks one up per comparison
// and row, so without a copy of either text.
int IndexOfName(const QStringList& names, const QString& name) {
  for (int i = 0; i < names.size(); ++i)
    if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

bool IsQuotedSqlLiteral(const QString& value) {
  return !value.isEmpty() && value.front() == u'\'' && value.back() == u'\'';
}

QString UnquotedSqlLiteral(const QString& value) {
  QString text = value;
  // Needs a non-empty text; the callers here test IsQuotedSqlLiteral first. Both ends are blanked
  // in place and the trim removes them with any padding: "' ab '" gives "ab", and a lone "'" gives
  // an empty text.
  text.front() = u' ';
  text.back() = u' ';
  return TrimBlanksAndControls(text).toString();
}

// ---- Fields ------------------------------------------------------------------------------------

void TSqlField::SetNames(const QString& tableName, const QString& fieldName) {
  TableName = tableName;
  FieldName = fieldName;
}

void TSqlField::Clear() { SetNames(QString(), QString()); }

// With an empty table name the text still starts with the dot, e.g. ".NAME".
QString TSqlField::AsString() const { return TableName + u'.' + FieldName; }

QString OrderModeText(quint8 orderMode) {
  switch (orderMode) {
    case omAscending:
      return QStringLiteral("asc");
    case omDescending:
      return QStringLiteral("desc");
    default:
      return QString();
  }
}

QString TSqlOrderByField::AsString() const {
  // Example with table T, field N, descending: case-sensitive gives "T.N desc", otherwise
  // "Upper(T.N) desc"; for omNone the mode text is empty, leaving a trailing blank.
  if (CaseSensitive) return TSqlField::AsString() + u' ' + OrderModeText(OrderMode);
  return QStringLiteral("Upper(") + TSqlField::AsString() + QStringLiteral(") ") + OrderModeText(OrderMode);
}

void TSqlFieldList::AppendCopies(const TSqlFieldList& other) {
  const int count = other.Count();  // taken first: a list may append copies of itself
  for (int i = 0; i < count; ++i) Add(std::make_unique<TSqlField>(other.Items(i).TableName, other.Items(i).FieldName));
}

void TSqlOrderByFieldList::AddOrderBy(const QString& tableName, const QString& fieldName, quint8 orderMode,
                                      bool caseSensitive) {
  Add(std::make_unique<TSqlOrderByField>(tableName, fieldName, orderMode, caseSensitive));
}

const TSqlOrderByField& TSqlOrderByFieldList::OrderByEntry(int index) const {
  // The list can also hold plain TSqlField entries, because AppendCopies adds those, so the
  // dynamic type is checked before the sort-key members are read.
  const auto* entry = dynamic_cast<const TSqlOrderByField*>(&Items(index));
  if (entry == nullptr) throw Exception(QStringLiteral("TSqlOrderByFieldList.GetOrderMode: wrong Entry"));
  return *entry;
}

quint8 TSqlOrderByFieldList::GetOrderMode(int index) const { return OrderByEntry(index).OrderMode; }

bool TSqlOrderByFieldList::GetCaseFlag(int index) const { return OrderByEntry(index).CaseSensitive; }

// ---- Operands ----------------------------------------------------------------------------------

void TSqlOperand::SetValue(const QString& value) {
  // Making the operand a literal drops the field names and any function name, so SetValueFunction
  // has to set its function after this call.
  Field.Clear();
  Value = value;
  IsValue = true;
  FunctionName.clear();
  IsNull = false;
}

void TSqlOperand::SetField(const TSqlField& field) {
  // Unlike SetValue, this keeps Value and FunctionName; SetFieldFunction sets the function after
  // this call.
  Field.SetNames(field.TableName, field.FieldName);
  IsValue = false;
  IsNull = false;
}

void TSqlOperand::SetFieldFunction(const QString& functionName, const TSqlField& field) {
  SetField(field);
  FunctionName = functionName;
}

void TSqlOperand::SetValueFunction(const QString& functionName, const QString& value) {
  SetValue(value);
  FunctionName = functionName;
}

void TSqlOperand::Clear() {
  Field.Clear();
  Value.clear();
  IsValue = true;
  IsNull = false;
}

QString TSqlOperand::GetNullAsString() const {
  if (!IsNull) throw Exception(QStringLiteral("TSqlOperand.GetNullAsString: Operand is not null."));
  return QStringLiteral("null");
}

TSqlOperand::Kind TSqlOperand::SqlKind() const {
  // A sub-expression counts only while the operand is neither empty nor null, so those two flags
  // win even when IsSubExpression is set; ModelKind never reports SubExpression.
  if (IsSubExpression && !IsEmpty && !IsNull) return Kind::SubExpression;
  return ModelKind();
}

TSqlOperand::Kind TSqlOperand::ModelKind() const {
  if (IsEmpty) return Kind::Empty;
  if (IsNull) return Kind::Null;
  return IsValue ? Kind::Value : Kind::Field;
}

QString TSqlOperand::AsString() const {
  switch (ModelKind()) {
    case Kind::Null:
      // This cannot throw, because the Null kind is only reached when IsNull is set.
      return GetNullAsString();
    case Kind::Value:
      // The literal goes between apostrophes exactly as it stands, with no conversion; the SQL
      // rendering of a driver is separate from this text.
      return u'\'' + Value + u'\'';
    case Kind::Field:
      return Field.AsString();
    default:
      return QString();
  }
}

// ---- Comparisons -------------------------------------------------------------------------------

void TSqlSimpleCondition::SetCondition(const QString& leftFunction, const QString& tableName,
                                       const QString& fieldName, const QString& op, const QString& valueFunction,
                                       const QString& value) {
  Left.SetFieldFunction(leftFunction, TSqlField(tableName, fieldName));
  Operator = op;
  Right.SetValueFunction(valueFunction, value);
}

void TSqlSimpleCondition::Clear() {
  Left.Clear();
  Right.Clear();
  Operator.clear();
  NotText.clear();
}

QString TSqlSimpleCondition::AsString() const {
  const QString left = Left.AsString();
  const QString right = Right.AsString();
  // An operand of kind Empty or an empty operator yields the fixed invalid text instead of a
  // half-written comparison.
  if (left.isEmpty() || Operator.isEmpty() || right.isEmpty()) return kInvalidCondition;
  const QString comparison = left + u' ' + Operator + u' ' + right;
  // Example: T.N = 'x' with NotText "not" reads "not ( T.N = 'x' )"; any other NotText is put
  // directly in front, without a blank.
  if (NotText == kNot) return kNot + QStringLiteral(" ( ") + comparison + QStringLiteral(" )");
  return NotText + comparison;
}

bool TSqlSimpleCondition::Evaluate(const QStringList& names, const QStringList& values) const {
  // Only equality, its negation and "like" can be decided here. A row the server returned for
  // any other operator (">", "<", "exists", ...) stays: the interpreter would otherwise read it as
  // a prefix match and drop rows that rightly meet the condition.
  const bool negated = Operator == QStringLiteral("<>");
  if (!negated && Operator != QStringLiteral("=") && Operator != QStringLiteral("like")) return true;
  // Only a non-empty literal on the right is compared; a null, an empty operand, a field or an
  // empty value stays undecided and so counts as met.
  if (Right.ModelKind() != TSqlOperand::Kind::Value || Right.Value.isEmpty()) return true;
  // A literal on the left has no column to look up in the row.
  if (Left.ModelKind() == TSqlOperand::Kind::Value) return true;
  // The column is looked up as table.field without regard to case; a column the row does not carry
  // leaves the row in.
  const int index = IndexOfName(names, Left.Field.AsString());
  if (index < 0) return true;

  // value() yields an empty text when the values list is shorter than the names list.
  QString value = values.value(index);
  QString pattern = Right.Value;
  // Upper-casing follows the function names on each side, so upper(field) like upper('x') compares
  // without case. Any other function name is ignored.
  if (Left.FunctionName == kUpper) value = WideUpperCase(value);
  if (Right.FunctionName == kUpper) pattern = WideUpperCase(pattern);

  // A quoted pattern compares for exact equality with the text between the apostrophes, the same
  // way LikeConditionToSql renders such a like. Otherwise WildcardMatch decides, also for "=" and
  // "<>". Example: the pattern "'abc'" matches only "abc".
  bool result = IsQuotedSqlLiteral(pattern) ? value == UnquotedSqlLiteral(pattern)
                                         : WildcardMatch(value, pattern, 0, false);
  // The operator "<>" and NotText "not" each invert the result, so together they cancel: not (T.N
  // <> 'x') is met when the value matches.
  if (negated) result = !result;
  if (NotText == kNot) result = !result;
  return result;
}

void TSqlSimpleCondition::GetFieldNames(QStringList& list) const {
  list.clear();
  // Only a field compared with a value reports a name; any other shape leaves the list empty.
  if (Right.ModelKind() == TSqlOperand::Kind::Value && Left.IsField()) list.append(Left.Field.AsString());
}

// ---- Groups ------------------------------------------------------------------------------------

void TSqlCondition::AddItem(const QString& connector, TSqlConditionItem item) {
  // connectors_ stays parallel to items_, index for index, which AsString and Evaluate rely on
  // when they read connectors_.at(i).
  connectors_.append(items_.empty() ? QString() : connector);
  items_.push_back(std::move(item));
}

TSqlSimpleCondition& TSqlCondition::AddSimpleCondition(const QString& connector, const QString& leftFunction,
                                                       const QString& tableName, const QString& fieldName,
                                                       const QString& op, const QString& valueFunction,
                                                       const QString& value) {
  auto condition = std::make_unique<TSqlSimpleCondition>();
  condition->SetCondition(leftFunction, tableName, fieldName, op, valueFunction, value);
  // The reference is taken before the move. The pointer moves into the item, but the object it
  // owns stays where it is, so the reference remains valid while the item is in the group.
  TSqlSimpleCondition& added = *condition;
  AddItem(connector, std::move(condition));
  return added;
}

const TSqlConditionItem& TSqlCondition::Items(int index) const {
  // An index outside 0..Count()-1 goes to RaiseListIndexError before items_ is read.
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[size_t(index)];
}

void TSqlCondition::Clear() {
  NotText.clear();
  connectors_.clear();
  items_.clear();
}

void TSqlCondition::Assign(const TSqlCondition& other) {
  // Self-assignment returns early, because Clear would otherwise empty the source before its items
  // are copied.
  if (&other == this) return;
  Clear();
  for (const TSqlConditionItem& item : other.items_) {
    if (const auto* simple = std::get_if<std::unique_ptr<TSqlSimpleCondition>>(&item)) {
      // Comparisons are copied by value into new objects, and nested groups are copied through a
      // recursive Assign, because the group type itself cannot be copied.
      items_.emplace_back(std::make_unique<TSqlSimpleCondition>(**simple));
    } else {
      auto group = std::make_unique<TSqlCondition>();
      group->Assign(*std::get<std::unique_ptr<TSqlCondition>>(item));
      items_.emplace_back(std::move(group));
    }
  }
  connectors_ = other.connectors_;
  NotText = other.NotText;
}

QString TSqlCondition::AsString() const {
  QString text;
  for (size_t i = 0; i < items_.size(); ++i) {
    // Each item reads as " <connector> (" followed by the item and " )". Because the first
    // connector is empty, the text starts with two blanks and " ("; only comparisons end with a
    // line break.
    text += u' ' + connectors_.at(qsizetype(i)) + QStringLiteral(" (");
    if (const auto* simple = std::get_if<std::unique_ptr<TSqlSimpleCondition>>(&items_[i]))
      text += (*simple)->AsString() + QStringLiteral(" )\r\n");
    else
      text += std::get<std::unique_ptr<TSqlCondition>>(items_[i])->AsString() + QStringLiteral(" )");
  }
  // NotText is put in front of the whole text, without parentheses or a blank.
  return NotText.isEmpty() ? text : NotText + text;
}

bool TSqlCondition::Evaluate(const QStringList& names, const QStringList& values) const {
  // Starting from true lets the first item, whose connector is empty, pass straight through the
  // and-branch, and it makes an empty group count as met.
  bool result = true;
  for (size_t i = 0; i < items_.size(); ++i) {
    const bool item =
        std::visit([&](const auto& entry) { return entry->Evaluate(names, values); }, items_[i]);
    // There is no precedence between "and" and "or": items A, or B, and C evaluate as ((A or B)
    // and C). Any connector other than "or" acts as "and". Each item is evaluated before
    // combining, so nothing short-circuits.
    result = connectors_.at(qsizetype(i)) == QStringLiteral("or") ? item || result : item && result;
  }
  return NotText == kNot ? !result : result;
}

void TSqlCondition::GetFieldNames(QStringList& list) const {
  list.clear();
  AppendFieldNames(list);
}

void TSqlCondition::AppendFieldNames(QStringList& list) const {
  // One scratch list is reused for each comparison; GetFieldNames empties it every time, so only
  // that comparison's name is appended.
  QStringList names;
  for (const TSqlConditionItem& item : items_) {
    if (const auto* simple = std::get_if<std::unique_ptr<TSqlSimpleCondition>>(&item)) {
      (*simple)->GetFieldNames(names);
      list += names;
    } else {
      // Nested groups append straight into the caller's list, because their public GetFieldNames
      // would clear the names collected so far.
      std::get<std::unique_ptr<TSqlCondition>>(item)->AppendFieldNames(list);
    }
  }
}

// ---- Joins and the select ----------------------------------------------------------------------

void TSqlJoin::SetCondition(std::unique_ptr<TSqlCondition> condition) {
  // The group is moved out of the argument into OnCondition, replacing any earlier join condition;
  // a null pointer leaves OnCondition as it was.
  if (condition) OnCondition = std::move(*condition);
}

void TSqlJoin::Clear() {
  OnCondition.Clear();
  JoinType = jtInner;
  TableName.clear();
  Alias.clear();
}

void TSqlJoin::Assign(const TSqlJoin& other) {
  if (&other == this) return;
  Clear();
  JoinType = other.JoinType;
  TableName = other.TableName;
  Alias = other.Alias;
  // The join condition is deep-copied, so the two joins share no condition items.
  OnCondition.Assign(other.OnCondition);
}

void TSqlJoinList::Clear() {
  joins_.Clear();
  TableName.clear();
}

void TSqlJoinList::Assign(const TSqlJoinList& other) {
  if (&other == this) return;
  Clear();
  TableName = other.TableName;
  joins_.AddCopiesOf(other.joins_);
}

void TSqlSelect::Clear() {
  Fields.Clear();
  Joins.Clear();
  Where.Clear();
  OrderBy.Clear();
}

void TSqlSelect::Assign(const TSqlSelect& other) {
  if (&other == this) return;
  Clear();
  RecheckRows = other.RecheckRows;
  // Fields was emptied by Clear above; AppendCopies turns each entry into a plain TSqlField with
  // the same names.
  Fields.AppendCopies(other.Fields);
  Joins.Assign(other.Joins);
  Where.Assign(other.Where);
}

const TSqlJoin* TSqlSelect::FindJoinByAlias(const QString& alias) const {
  // This is a linear scan with exact, case-sensitive alias comparison; the main table's name is
  // not checked here.
  for (int i = 0; i < Joins.Count(); ++i)
    if (Joins.Items(i).Alias == alias) return &Joins.Items(i);
  return nullptr;
}

QString TSqlSelect::GetTableNameOfAlias(const QString& alias) const {
  if (alias.isEmpty()) return QString();
  // The main table is checked before the joins, so a join whose alias equals the main table's name
  // is never found this way.
  if (alias == GetTableName()) return GetTableName();
  const TSqlJoin* join = FindJoinByAlias(alias);
  // Example: main table ORDERS with a join of CUSTOMERS aliased C; "C" gives CUSTOMERS, "ORDERS"
  // gives ORDERS and an unknown "X" gives "X".
  return join != nullptr ? join->TableName : alias;
}
