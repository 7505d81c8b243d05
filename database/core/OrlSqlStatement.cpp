/*
 * Renders the query model into SQL text for several dialects and collects the literal values as
 * statement parameters. A run goes through Clauses, which makes the select, from, where and order
 * by clauses in turn. These walk fields, joins and condition trees, and every literal passes
 * through ValueToSql or FunctionValueToSql, which append to ParamValues and emit an inline quoted
 * value, a "?" or numbered marker, or the placeholder text; so the order in which text is produced
 * fixes the parameter numbering. Names reach the text through the conversion callbacks, and the
 * subclasses override single steps such as where the row limit goes, the ROWNUM name or an extra
 * case-sensitive comparison. GetSqlStatementClass maps a database type name to a factory for the
 * matching subclass.
 */
#include "database/core/OrlSqlStatement.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"

namespace {

const QString kInvalidCondition = QStringLiteral("( Invalid Condition )");
const QString kNot = QStringLiteral("not");
const QString kLike = QStringLiteral("like");
const QString kUpper = QStringLiteral("upper");
const QString kExists = QStringLiteral("exists");
const QString kEmptyLiteral = QStringLiteral("''");

// SqlParamPlaceholder is held as UTF-16 text; the same text is written in placeholder mode and
// searched for in sub-select text.
QString Placeholder() { return QString::fromUtf16(SqlParamPlaceholder); }

// Clauses that name columns are written in lower case: the text in the 8-bit code page with
// A to Z turned into a to z.
QString LowerCasedClause(const QString& text) {
  // After the round trip through the code page, only ASCII A to Z are lowered. The whole clause is
  // affected, including the converted table and field names.
  QByteArray bytes = WideToCp1252(text);
  for (char& c : bytes)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return Cp1252ToWide(bytes);
}

// An apostrophe inside a literal that is written into executed text is doubled, so that no value
// can end the literal.
QString QuotedLiteral(const QString& value) {
  QString text = value;
  // Example: O'Neil becomes 'O''Neil'.
  text.replace(u'\'', QStringLiteral("''"));
  return u'\'' + text + u'\'';
}

// A text that holds no character up to blank, no comma and no double quote stands as it is;
// otherwise it is quoted, its double quotes doubled.
QString CommaTextEntry(const QString& entry) {
  for (QChar c : entry) {
    // Example: the entry A = x holds blanks and becomes "A = x" in double quotes; a double quote
    // inside is doubled, so x"y is written as "x""y".
    if (c.unicode() <= u' ' || c == u',' || c == u'"') {
      QString quoted = entry;
      quoted.replace(u'"', QStringLiteral("\"\""));
      return u'"' + quoted + u'"';
    }
  }
  return entry;
}

}  // namespace

// ---- Rendering ---------------------------------------------------------------------------------

QString TOrlSqlStatement::Convert(const TextConversion& conversion, const QString& text) {
  // A conversion that is not set yields an empty text, not the input, so every conversion a
  // dialect uses must be assigned before rendering.
  return conversion ? conversion(text) : QString();
}

QString TOrlSqlStatement::GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& /*databaseTypeName*/,
                                   const TSqlSelect& select, bool useParameters, bool placeholderMode) {
  // The flags and the emptied ParamValues must be in place before Clauses runs, since every
  // literal rendered from then on reads UseParameters and appends to ParamValues.
  UseParameters = useParameters;
  ParamValues.clear();
  PlaceholderMode = placeholderMode;
  return Clauses(fieldInfo, select);
}

QString TOrlSqlStatement::GetSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  // Unlike GetSqlEx, this keeps UseParameters, PlaceholderMode and the ParamValues already
  // collected, so the values of this run are appended to any earlier ones.
  return Clauses(fieldInfo, select);
}

QString TOrlSqlStatement::Clauses(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  // The clauses collect their values in the order of the text, so they are made one by one.
  QString text = MakeSelectClause(fieldInfo, select);
  text += MakeFromClause(fieldInfo, select);
  text += MakeWhereClause(fieldInfo, select);
  text += MakeOrderByClause(select);
  return text;
}

QString TOrlSqlStatement::WithLimit(const QString& text, const TSqlSelect& select) {
  // The limit clause comes from the dialect's MakeLimitClause; with no limit, only the separator
  // is appended.
  return text + Separator + MakeLimitClause(select);
}

QString TOrlSqlStatement::MakeSelectClause(IOrlDbsFieldInfo* /*fieldInfo*/, const TSqlSelect& select) {
  return SelectClause(select, QString());
}

QString TOrlSqlStatement::SelectClause(const TSqlSelect& select, const QString& beforeFields) {
  // count(*) ignores Distinct and the field list.
  if (select.CountOnly) return LowerCasedClause(QStringLiteral("select count(*) ") + Separator);
  QString text = (select.Distinct ? QStringLiteral("select distinct ") : QStringLiteral("select ")) + Separator;
  text += beforeFields;
  if (select.Fields.Count() == 0) {
    text += u'*';
  } else {
    for (int i = 0; i < select.Fields.Count(); ++i) {
      if (i > 0) text += u',';
      // Select fields are rendered without a function, as converted table.field names joined by
      // commas.
      text += FieldToSql(QString(), select.Fields.Items(i));
    }
  }
  return LowerCasedClause(text);
}

QString TOrlSqlStatement::MakeFromClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  // The main table comes first, then the text of each join followed by a blank.
  QString text = Separator + QStringLiteral(" from ") + Separator + Convert(OnTableName, select.GetTableName()) +
                 u' ' + Separator;
  for (int i = 0; i < select.Joins.Count(); ++i) text += JoinToSql(fieldInfo, select, select.Joins.Items(i)) + u' ';
  return text;
}

QString TOrlSqlStatement::JoinToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select, const TSqlJoin& join) {
  QString text;
  switch (join.JoinType) {
    case jtInner:
      text = QStringLiteral("inner join");
      break;
    case jtLeft:
      text = QStringLiteral("left join");
      break;
    case jtLeftOuter:
      text = QStringLiteral("left outer join");
      break;
    // An unknown join type or an empty join table name writes visible marker text into the SQL
    // instead of raising an error.
    default:
      text = QStringLiteral("Error_In_JoinType");
  }
  text += u' ';
  text += join.TableName.isEmpty() ? QStringLiteral("???? ") : Convert(OnTableName, join.TableName) + u' ';
  if (!join.Alias.isEmpty())
    text += u' ' + Convert(OnAliasName ? OnAliasName : OnTableName, join.Alias) + u' ';
  text += QStringLiteral("on ") + Separator + QStringLiteral("( ") +
          ConditionToSql(fieldInfo, select, join.OnCondition) + QStringLiteral(" )") + Separator;
  return text;
}

QString TOrlSqlStatement::MakeWhereClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  // With no items there is no where clause at all, so NotText on an empty Where is not rendered.
  if (select.Where.Count() == 0) return QString();
  return QStringLiteral("where ") + Separator + ConditionToSql(fieldInfo, select, select.Where);
}

QString TOrlSqlStatement::ConditionToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select,
                                         const TSqlCondition& condition) {
  QString text;
  for (int i = 0; i < condition.Count(); ++i) {
    text += u' ' + condition.Connectors(i) + QStringLiteral(" (");
    const TSqlConditionItem& item = condition.Items(i);
    if (const auto* simple = std::get_if<std::unique_ptr<TSqlSimpleCondition>>(&item))
      text += SimpleConditionToSql(fieldInfo, select, **simple) + QStringLiteral(" )") + Separator;
    else
      text += ConditionToSql(fieldInfo, select, *std::get<std::unique_ptr<TSqlCondition>>(item)) +
              QStringLiteral(" )");
  }
  // NotText wraps the rendered group in parentheses here, e.g. "not( ... )", while the readable
  // AsString form writes it without them.
  return condition.NotText.isEmpty() ? text : condition.NotText + u'(' + text + u')';
}

QString TOrlSqlStatement::SimpleConditionToSql(IOrlDbsFieldInfo* /*fieldInfo*/, const TSqlSelect& /*select*/,
                                               const TSqlSimpleCondition& condition) {
  // Only "like" gets the pattern handling; every other operator, "exists" included, goes through
  // ComparisonToSql.
  return condition.Operator == kLike ? LikeConditionToSql(condition) : ComparisonToSql(condition);
}

namespace {

// The comparison of two rendered operands with the condition's operator and negation.
QString ComparisonText(const TSqlSimpleCondition& condition, const QString& left, const QString& right) {
  const QString comparison = left + u' ' + condition.Operator + u' ' + right;
  if (condition.NotText == kNot) return kNot + QStringLiteral("( ") + comparison + QStringLiteral(" )");
  return condition.NotText + comparison;
}

}  // namespace

QString TOrlSqlStatement::ComparisonToSql(const TSqlSimpleCondition& condition) {
  const QString left = OperandToSql(condition.Left);
  const QString right = OperandToSql(condition.Right);
  // "exists" has no left operand: an empty left side renders as " exists (sub-select)". An empty
  // right side or an empty operator still gives the invalid text.
  if ((left.isEmpty() && condition.Operator != kExists) || condition.Operator.isEmpty() || right.isEmpty())
    return kInvalidCondition;
  return SpliceSubSelectParams(ComparisonText(condition, left, right), condition);
}

QString TOrlSqlStatement::SpliceSubSelectParams(QString text, const TSqlSimpleCondition& condition) {
  // Only an "exists" whose Params are set carries sub-select values to splice in.
  if (condition.Operator != kExists || !condition.Params) return text;
  const QString placeholder = Placeholder();
  for (const QString& value : *condition.Params) {
    // Each value replaces the next placeholder from the start of the text, in list order. The loop
    // stops when no placeholder is left, and any placeholders beyond the values stay in the text.
    const qsizetype at = text.indexOf(placeholder);
    if (at < 0) break;
    text.remove(at, placeholder.size());
    // The value is appended before the marker is made, so a numbered marker gets this value's
    // index.
    ParamValues.append(value);
    text.insert(at, ParameterMarker());
  }
  return text;
}

QString TOrlSqlStatement::LikeConditionToSql(const TSqlSimpleCondition& original) {
  // A copy is edited so that the model's own condition stays unchanged.
  TSqlSimpleCondition condition = original;
  const QString left = OperandToSql(condition.Left);
  QString right;
  QString escape;
  if (condition.Right.SqlKind() != TSqlOperand::Kind::Value) {
    right = OperandToSql(condition.Right);
  } else if (IsQuotedSqlLiteral(condition.Right.Value)) {
    // A like with a value in apostrophes compares the literal between them for equality.
    condition.Right.SetValue(UnquotedSqlLiteral(condition.Right.Value));
    condition.Operator = QStringLiteral("=");
    right = OperandToSql(condition.Right);
  } else {
    right = LikeOperandToSql(condition.Right);
    // The escape clause is added only for a real pattern. OnLikeEscape receives the text "like",
    // and its result follows the pattern after a blank.
    escape = Convert(OnLikeEscape, kLike);
  }
  if (left.isEmpty() || condition.Operator.isEmpty() || right.isEmpty()) return kInvalidCondition;
  return ComparisonText(condition, left, right) + u' ' + escape;
}

QString TOrlSqlStatement::OperandToSql(const TSqlOperand& operand) {
  switch (operand.SqlKind()) {
    case TSqlOperand::Kind::Empty:
      return QString();
    case TSqlOperand::Kind::Null:
      return operand.GetNullAsString();
    case TSqlOperand::Kind::SubExpression:
      // For a sub-expression, Value is raw SQL; it is neither converted nor collected as a
      // parameter.
      return u'(' + operand.Value + u')';
    case TSqlOperand::Kind::Value:
      return FunctionValueToSql(operand.FunctionName, operand.Value, false);
    case TSqlOperand::Kind::Field:
      break;
  }
  return FieldToSql(operand.FunctionName, operand.Field);
}

QString TOrlSqlStatement::LikeOperandToSql(const TSqlOperand& operand) {
  if (operand.IsNull) return operand.GetNullAsString();
  // Passing like as true makes CollectValue use OnEscapeLike instead of OnEncodeValue.
  if (operand.IsValue) return FunctionValueToSql(operand.FunctionName, operand.Value, true);
  return FieldToSql(operand.FunctionName, operand.Field);
}

QString TOrlSqlStatement::FieldToSql(const QString& functionName, const TSqlField& field) {
  // Converted names are joined by a dot, e.g. T.N, or written as upper(T.N) when a function is
  // given.
  const QString text = Convert(OnTableName, field.TableName) + u'.' + Convert(OnFieldName, field.FieldName);
  return functionName.isEmpty() ? text : functionName + u'(' + text + u')';
}

QString TOrlSqlStatement::CollectValue(const QString& value, bool like) {
  const QString converted = like ? Convert(OnEscapeLike, value) : Convert(OnEncodeValue, value);
  // The converted value is what the statement binds; the same text is returned for the inline
  // form.
  ParamValues.append(converted);
  return converted;
}

QString TOrlSqlStatement::ParameterMarker() const {
  if (PlaceholderMode) return Placeholder();
  // A named marker takes the index of the value just appended: after three values it is ":p_2",
  // matching the name "p_2" from GetParameterName(2).
  return NamedParameters ? QStringLiteral(":p_") + QString::number(ParamValues.size() - 1) : QStringLiteral("?");
}

QString TOrlSqlStatement::ValueToSql(const QString& value, bool like) {
  QString converted;
  // The empty literal "''" is collected as an empty value without the encode conversion, and
  // inline it reads ''.
  if (value == kEmptyLiteral)
    ParamValues.append(converted);
  else
    converted = CollectValue(value, like);
  // The inline form serves the SQL history only; the text that is run carries markers.
  if (!UseParameters) return u'\'' + converted + u'\'';
  return ParameterMarker();
}

QString TOrlSqlStatement::FunctionValueToSql(const QString& functionName, const QString& value, bool like) {
  // A function name made only of blanks and control characters counts as none.
  if (TrimBlanksAndControls(functionName).isEmpty()) return ValueToSql(value, like);
  const QString converted = CollectValue(value, like);
  // Inline, the value is written as function('value'); with parameters, it is written as
  // function(marker).
  if (!UseParameters) return functionName + QStringLiteral("('") + converted + QStringLiteral("')");
  return functionName + u'(' + ParameterMarker() + u')';
}

QString TOrlSqlStatement::MakeOrderByClause(const TSqlSelect& select) {
  if (select.OrderBy.Count() == 0) return QString();
  QString text = QStringLiteral(" order by ") + Separator;
  for (int i = 0; i < select.OrderBy.Count(); ++i) {
    if (i > 0) text += u',';
    // Keys compared without case are wrapped in upper; the clause is then lower-cased, so
    // Upper(T.N) desc ends up as upper(t.n) desc.
    const QString function = select.OrderBy.GetCaseFlag(i) ? QString() : kUpper;
    text += FieldToSql(function, select.OrderBy.Items(i)) + u' ' + OrderModeText(select.OrderBy.GetOrderMode(i));
  }
  return LowerCasedClause(text);
}

QString TOrlSqlStatement::MakeLimitClause(const TSqlSelect& select) {
  if (select.RowLimit <= 0) return QString();
  // This is the base form " top N"; a RowLimit of 0 or below gives no clause.
  return QStringLiteral(" top ") + QString::number(select.RowLimit);
}

// ---- Parameters and state ----------------------------------------------------------------------

void TOrlSqlStatement::SetLineBreaks(bool lineBreaks) {
  // The separator is placed between clauses, so line breaks only change the layout of the SQL
  // text.
  Separator = lineBreaks ? QStringLiteral("\r\n") : QStringLiteral(" ");
}

QString TOrlSqlStatement::GetParameterName(int index) const {
  if (index < 0 || index >= ParameterCount())
    throw Exception(QStringLiteral("TOrlSqlStatement.GetParameterName: Falscher Indexwert: ") +
                    QString::number(index));
  // The names match the markers from ParameterMarker without the colon; positional parameters are
  // all named "?".
  return NamedParameters ? QStringLiteral("p_") + QString::number(index) : QStringLiteral("?");
}

void TOrlSqlStatement::Reset() {
  // NamedParameters, PlaceholderMode and the conversions are left as they are.
  Separator = QStringLiteral(" ");
  ParamValues.clear();
  UseParameters = false;
}

void TOrlSqlStatement::Assign(const TOrlSqlStatement& other) {
  if (&other == this) return;
  Reset();
  // ParamValues was emptied by Reset, so this leaves the other statement's values in their order;
  // PlaceholderMode and the conversions are not copied.
  ParamValues += other.ParamValues;
  NamedParameters = other.NamedParameters;
  Separator = other.Separator;
  UseParameters = other.UseParameters;
}

// ---- Dialects ----------------------------------------------------------------------------------

QString TOrlMSSQLSqlStatement::MakeSelectClause(IOrlDbsFieldInfo* /*fieldInfo*/, const TSqlSelect& select) {
  // The limit goes before the field list: RowLimit 10 gives "select ", the separator, " top 10",
  // the separator, then the fields.
  return SelectClause(select, MakeLimitClause(select) + Separator);
}

QString TOrlH2DatabaseSqlStatement::GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& databaseTypeName,
                                             const TSqlSelect& select, bool useParameters, bool placeholderMode) {
  // Rendering runs through the TOrlMSSQLSqlStatement path, and then this class's own limit clause
  // is appended at the end.
  return WithLimit(TOrlMSSQLSqlStatement::GetSqlEx(fieldInfo, databaseTypeName, select, useParameters,
                                                   placeholderMode),
                   select);
}

QString TOrlH2DatabaseSqlStatement::MakeSelectClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  // The base select clause is used so that no top clause appears; the limit comes only from
  // WithLimit in GetSqlEx.
  return TOrlSqlStatement::MakeSelectClause(fieldInfo, select);
}

QString TOrlH2DatabaseSqlStatement::MakeLimitClause(const TSqlSelect& select) {
  if (select.RowLimit <= 0) return QString();
  // RowLimit 10 gives "limit", the separator and "10".
  return QStringLiteral("limit") + Separator + QString::number(select.RowLimit);
}

namespace {

// Whether the column of a field compares without regard to case; a column the driver does not
// know does not.
bool IsCaseInsensitiveField(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select, const TSqlField& field) {
  // Without field info, every column counts as case-sensitive, and the condition falls back to the
  // base rendering.
  if (fieldInfo == nullptr) return false;
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  // The field's table name, which may be a join alias, is resolved to the real table before the
  // lookup; a failed lookup counts as not case-insensitive.
  return fieldInfo->GetFieldInfo(select.GetTableNameOfAlias(field.TableName), field.FieldName, dataType, length,
                                 caseFlag, false) &&
         caseFlag != 0;
}

}  // namespace

QString TOrlH2DatabaseSqlStatement::SimpleConditionToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select,
                                                         const TSqlSimpleCondition& condition) {
  const bool like = condition.Operator == kLike;
  // Only "=" and "like" get the extra treatment; every other operator renders as in the base
  // class.
  if (!like && condition.Operator != QStringLiteral("="))
    return TOrlSqlStatement::SimpleConditionToSql(fieldInfo, select, condition);

  TSqlSimpleCondition copy = condition;
  TSqlOperand* fieldSide = nullptr;
  TSqlOperand* valueSide = nullptr;
  const auto isField = [](const TSqlOperand& operand) { return operand.SqlKind() == TSqlOperand::Kind::Field; };
  const auto isValue = [](const TSqlOperand& operand) { return operand.SqlKind() == TSqlOperand::Kind::Value; };
  // The field may stand on either side; any other pairing, such as a field with a field, falls
  // back to the base rendering.
  if (isField(copy.Left) && isValue(copy.Right)) {
    fieldSide = &copy.Left;
    valueSide = &copy.Right;
  } else if (isField(copy.Right) && isValue(copy.Left)) {
    fieldSide = &copy.Right;
    valueSide = &copy.Left;
  }
  if (fieldSide == nullptr || !IsCaseInsensitiveField(fieldInfo, select, fieldSide->Field))
    return TOrlSqlStatement::SimpleConditionToSql(fieldInfo, select, condition);

  if (fieldSide->FunctionName == kUpper) {
    // The column compares without regard to case by itself.
    fieldSide->FunctionName.clear();
    // The value's upper is dropped only together with the field's upper.
    if (valueSide->FunctionName == kUpper) valueSide->FunctionName.clear();
    return TOrlSqlStatement::SimpleConditionToSql(fieldInfo, select, copy);
  }

  // The comparison must respect case: the column's text taken as a plain string compares
  // case-sensitively, next to the comparison that can use the column's index.
  const QString prefix = copy.NotText == kNot ? QStringLiteral(" not  ( (") : QStringLiteral(" ( (");
  // NotText is cleared on the copy because the prefix already carries the negation for both
  // comparisons.
  copy.NotText.clear();
  const QString value = valueSide->Value;
  // Only this call collects the value as a parameter; the substring comparison built below adds
  // none.
  const QString text = TOrlSqlStatement::SimpleConditionToSql(fieldInfo, select, copy);
  // The value as the comparison beside it collects it: the empty-value literal "''" stands for
  // the empty text there as well.
  const QString inlineValue = like ? Convert(OnEscapeLike, value) : value == kEmptyLiteral ? QString() : value;
  // The value is inlined between apostrophes, with inner apostrophes doubled. The names are
  // lower-cased but do not pass through the name conversions.
  return prefix + text + QStringLiteral(")  and  (substring(") +
         LowerCasedClause(fieldSide->Field.TableName + u'.') + LowerCasedClause(fieldSide->Field.FieldName) +
         QStringLiteral(",0) ") + condition.Operator + u' ' + QuotedLiteral(inlineValue) + QStringLiteral(") ) ");
}

QString TOrlMySQLUniSqlStatement::GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& databaseTypeName,
                                           const TSqlSelect& select, bool useParameters, bool placeholderMode) {
  // Both entry points append the limit at the end; GetSql does so as well.
  return WithLimit(TOrlSqlStatement::GetSqlEx(fieldInfo, databaseTypeName, select, useParameters, placeholderMode),
                   select);
}

QString TOrlMySQLUniSqlStatement::GetSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  return WithLimit(TOrlSqlStatement::GetSql(fieldInfo, select), select);
}

QString TOrlMySQLUniSqlStatement::MakeLimitClause(const TSqlSelect& select) {
  if (select.RowLimit <= 0) return QString();
  return QStringLiteral("limit") + Separator + QString::number(select.RowLimit);
}

QString TOrlOracleSqlStatement::FieldToSql(const QString& functionName, const TSqlField& field) {
  // ROWNUM in any case is written bare: no table qualifier, no function and no name conversion.
  if (WideUpperCase(field.FieldName) == QStringLiteral("ROWNUM")) return field.FieldName;
  return TOrlSqlStatement::FieldToSql(functionName, field);
}

QString TOrlOracleSqlStatement::MakeWhereClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) {
  QString text = TOrlSqlStatement::MakeWhereClause(fieldInfo, select);
  if (select.RowLimit <= 0) return text;
  // qint64 keeps RowLimit + 1 from overflowing at the largest qint32; RowLimit 10 gives
  // "rownum<11".
  const QString rowLimit = QStringLiteral("rownum<") + QString::number(qint64(select.RowLimit) + 1);
  // A blank where text means there are no conditions, so a where clause is started; otherwise the
  // limit is and-ed to the existing conditions.
  if (TrimBlanksAndControls(text).isEmpty()) return QStringLiteral("where ") + Separator + rowLimit;
  return text + Separator + QStringLiteral("and") + Separator + u'(' + rowLimit + u')';
}

// Empty, because this dialect puts the limit into the where clause and no other clause repeats it.
QString TOrlOracleSqlStatement::MakeLimitClause(const TSqlSelect& /*select*/) { return QString(); }

// ---- Classes and parameter lists ---------------------------------------------------------------

namespace {

template <class Statement>
std::unique_ptr<TOrlSqlStatement> CreateStatement() {
  // Each instantiation is a factory with the common signature, so a plain function pointer can
  // stand for a dialect.
  return std::make_unique<Statement>();
}

}  // namespace

TOrlSqlStatementClass GetSqlStatementClass(const QString& databaseTypeName) {
  // Names are matched exactly, case included; an unknown name gives nullptr, which callers must
  // test before calling it.
  if (databaseTypeName == QStringLiteral("MySQLNative")) return &CreateStatement<TOrlMySQLUniSqlStatement>;
  if (databaseTypeName == QStringLiteral("OracleNative")) return &CreateStatement<TOrlOracleSqlStatement>;
  if (databaseTypeName == QStringLiteral("H2Database")) return &CreateStatement<TOrlH2DatabaseSqlStatement>;
  if (databaseTypeName == QStringLiteral("ADOMSSQL")) return &CreateStatement<TOrlMSSQLSqlStatement>;
  return nullptr;
}

QString FormatParameterList(const QStringList& names, const QStringList& values) {
  // Pairs are formed only up to the shorter list; extra names or values are dropped.
  const qsizetype count = std::min(names.size(), values.size());
  QStringList entries;
  // Each entry reads "name = value"; its blanks always make CommaTextEntry quote it.
  for (qsizetype i = 0; i < count; ++i) entries << CommaTextEntry(names.at(i) + QStringLiteral(" = ") + values.at(i));
  // The entries are joined by a comma without a blank.
  return entries.join(u',');
}
