#pragma once
// The query model: one SELECT described without any SQL dialect (fields, main table and joins, a
// tree of conditions, the sort order, a row limit, distinct and count(*)). A driver renders it in
// its own dialect (OrlSqlStatement.h); the model itself knows a readable text form (AsString) and
// a small interpreter of its conditions (Evaluate), with which a driver re-checks fetched rows on
// the client.
//
// Table, field and function names are the 8-bit names of the database; they are kept as QString
// and reach the SQL text through the driver's name conversions.

#include "config/model/OwnedList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One column reference.
class TSqlField {
 public:
  TSqlField() = default;
  TSqlField(const QString& tableName, const QString& fieldName) : TableName(tableName), FieldName(fieldName) {}
  virtual ~TSqlField() = default;
  TSqlField(const TSqlField&) = default;
  TSqlField& operator=(const TSqlField&) = default;

  void SetNames(const QString& tableName, const QString& fieldName);
  void Clear();
  // TableName + "." + FieldName.
  virtual QString AsString() const;

  QString TableName;  // the table or the join alias that qualifies the field
  QString FieldName;
};

// Order modes of a sort key.
inline constexpr quint8 omNone = 0;
inline constexpr quint8 omAscending = 1;
inline constexpr quint8 omDescending = 2;
// "asc", "desc", or empty for any other mode.
QString OrderModeText(quint8 orderMode);

// One sort key.
class TSqlOrderByField final : public TSqlField {
 public:
  TSqlOrderByField() = default;
  TSqlOrderByField(const QString& tableName, const QString& fieldName, quint8 orderMode, bool caseSensitive)
      : TSqlField(tableName, fieldName), OrderMode(orderMode), CaseSensitive(caseSensitive) {}
  // The field text and the mode text; a key compared upper-cased as "Upper(" + field + ") " + mode.
  QString AsString() const override;

  quint8 OrderMode = omNone;
  bool CaseSensitive = true;  // false: the key is compared upper-cased
};

// An owning list of fields in insertion order.
class TSqlFieldList {
 public:
  TSqlFieldList() = default;
  virtual ~TSqlFieldList() = default;
  TSqlFieldList(const TSqlFieldList&) = delete;
  TSqlFieldList& operator=(const TSqlFieldList&) = delete;

  void Add(std::unique_ptr<TSqlField> field) { items_.Add(std::move(field)); }
  void Clear() { items_.Clear(); }
  int Count() const { return int(items_.Count()); }
  TSqlField& Items(int index) const { return *items_.At(index); }
  // Appends a plain TSqlField with the same names for every entry of the other list; the list is
  // not emptied first.
  void AppendCopies(const TSqlFieldList& other);

 private:
  OwnedList<TSqlField> items_;
};

// The sort keys of a select.
class TSqlOrderByFieldList final : public TSqlFieldList {
 public:
  void AddOrderBy(const QString& tableName, const QString& fieldName, quint8 orderMode, bool caseSensitive);
  // Both raise Exception "TSqlOrderByFieldList.GetOrderMode: wrong Entry" for an entry that is no
  // sort key.
  quint8 GetOrderMode(int index) const;
  bool GetCaseFlag(int index) const;

 private:
  const TSqlOrderByField& OrderByEntry(int index) const;
};

// One side of a comparison. The flags are tested in the order empty, null, sub-expression, value;
// the first that holds decides the kind, and an operand with none set is a field reference.
class TSqlOperand {
 public:
  enum class Kind { Empty, Null, SubExpression, Value, Field };

  void SetValue(const QString& value);
  void SetField(const TSqlField& field);
  void SetFieldFunction(const QString& functionName, const TSqlField& field);
  void SetValueFunction(const QString& functionName, const QString& value);
  void SetFunction(const QString& functionName) { FunctionName = functionName; }
  // Field and Value emptied, IsValue set, IsNull cleared; the function name and the other flags stay.
  void Clear();
  void Assign(const TSqlOperand& other) { *this = other; }
  // Neither IsValue nor IsNull.
  bool IsField() const { return !IsValue && !IsNull; }
  // "null"; raises Exception "TSqlOperand.GetNullAsString: Operand is not null." otherwise.
  QString GetNullAsString() const;
  // The kind as the SQL rendering sees it (sub-expressions count).
  Kind SqlKind() const;
  // The kind as the readable form and the evaluation see it (a sub-expression is not looked at).
  Kind ModelKind() const;
  // Empty, "null", "'" + Value + "'" or the field text; function names do not show.
  QString AsString() const;

  bool IsSubExpression = false;  // Value is raw SQL text, rendered in parentheses
  bool IsEmpty = false;
  bool IsNull = false;
  bool IsValue = true;  // Value is a literal; false: Field is a column reference
  TSqlField Field;
  QString Value;
  QString FunctionName;  // a one-argument SQL function ("upper"), empty for none
};

// One comparison: Left (by convention the field side), Operator, Right (the value side).
class TSqlSimpleCondition {
 public:
  TSqlSimpleCondition() { Clear(); }

  // Left := table.field with the left function, Right := the value with the value function.
  void SetCondition(const QString& leftFunction, const QString& tableName, const QString& fieldName,
                    const QString& op, const QString& valueFunction, const QString& value);
  // Both operands, Operator and NotText cleared; Params stay.
  void Clear();
  // A full copy, the sub-select's values included (or their absence).
  void Assign(const TSqlSimpleCondition& other) { *this = other; }
  // "( Invalid Condition )" when one of the three parts is empty.
  QString AsString() const;
  // Whether the row (names "TABLE.FIELD", looked up without regard to case, and the parallel
  // values) meets the condition. What the interpreter cannot decide counts as met, so that a
  // re-check never hides a row the server rightly returned.
  bool Evaluate(const QStringList& names, const QStringList& values) const;
  // The list emptied; then "table.field" of Left when Left is a field and Right a value.
  void GetFieldNames(QStringList& list) const;

  // The parameter values of a sub-select held in Right when Operator is "exists".
  std::optional<QStringList> Params;
  QString NotText;  // "not" negates the comparison
  TSqlOperand Left;
  QString Operator;  // as written into SQL: "=", "like", "<>", "exists", ...
  TSqlOperand Right;
};

// A value between apostrophes (the first and the last character; a lone apostrophe counts) stands
// for the literal between them, trimmed of blanks and control characters.
bool IsQuotedSqlLiteral(const QString& value);
QString UnquotedSqlLiteral(const QString& value);

class TSqlCondition;
// An item of a condition group: a comparison or a nested group.
using TSqlConditionItem = std::variant<std::unique_ptr<TSqlSimpleCondition>, std::unique_ptr<TSqlCondition>>;

// A group of conditions joined by connectors.
class TSqlCondition {
 public:
  TSqlCondition() = default;
  TSqlCondition(TSqlCondition&&) noexcept = default;
  TSqlCondition& operator=(TSqlCondition&&) noexcept = default;
  TSqlCondition(const TSqlCondition&) = delete;
  TSqlCondition& operator=(const TSqlCondition&) = delete;

  // Appends the item; the first item's connector is always stored empty.
  void AddItem(const QString& connector, TSqlConditionItem item);
  TSqlSimpleCondition& AddSimpleCondition(const QString& connector, const QString& leftFunction,
                                          const QString& tableName, const QString& fieldName, const QString& op,
                                          const QString& valueFunction, const QString& value);
  void Clear();
  // A deep copy of the other group.
  void Assign(const TSqlCondition& other);
  int Count() const { return int(items_.size()); }
  const TSqlConditionItem& Items(int index) const;
  // Empty for an index outside the list.
  QString Connectors(int index) const { return connectors_.value(index); }
  QString AsString() const;
  // Items joined from the left ("or": item or result, otherwise item and result); a group
  // without items is met.
  bool Evaluate(const QStringList& names, const QStringList& values) const;
  // The list emptied; then the names of every comparison of the tree, depth first, duplicates kept.
  void GetFieldNames(QStringList& list) const;

  QString NotText;  // "not" negates the whole group

 private:
  void AppendFieldNames(QStringList& list) const;

  std::vector<TSqlConditionItem> items_;
  QStringList connectors_;
};

// Join types.
inline constexpr quint8 jtInner = 0;
inline constexpr quint8 jtLeft = 1;
inline constexpr quint8 jtLeftOuter = 2;

// One joined table.
class TSqlJoin {
 public:
  void SetJoinType(quint8 joinType) { JoinType = joinType; }
  void SetTableName(const QString& tableName) { TableName = tableName; }
  void SetAlias(const QString& alias) { Alias = alias; }
  void SetCondition(std::unique_ptr<TSqlCondition> condition);
  void Clear();
  void Assign(const TSqlJoin& other);

  quint8 JoinType = jtInner;
  QString TableName;
  QString Alias;
  TSqlCondition OnCondition;
};

// The main table and its joins.
class TSqlJoinList {
 public:
  void SetTableName(const QString& tableName) { TableName = tableName; }
  void Add(std::unique_ptr<TSqlJoin> join) { joins_.Add(std::move(join)); }
  // Joins removed and the main table name emptied.
  void Clear();
  int Count() const { return int(joins_.Count()); }
  TSqlJoin& Items(int index) const { return *joins_.At(index); }
  void Assign(const TSqlJoinList& other);

  QString TableName;

 private:
  OwnedList<TSqlJoin> joins_;
};

class TSqlSelect {
 public:
  // Fields, joins with the main table, Where and OrderBy emptied; RowLimit and the flags stay.
  void Clear();
  // Clear, then RecheckRows, the fields, the joins and Where of the other select. OrderBy,
  // RowLimit, Distinct and CountOnly are not copied.
  void Assign(const TSqlSelect& other);
  QString GetTableName() const { return Joins.TableName; }
  // No field list and no count.
  bool IsSelectAll() const { return Fields.Count() == 0 && !CountOnly; }
  // The first join with exactly this alias; nullptr when none.
  const TSqlJoin* FindJoinByAlias(const QString& alias) const;
  // Empty for an empty alias; the main table for its own name; else the table of the join with
  // that alias. A name that no join has as its alias is taken as a table referenced by its own
  // name.
  QString GetTableNameOfAlias(const QString& alias) const;
  void GetConditionFieldNames(QStringList& list) const { Where.GetFieldNames(list); }

  TSqlOrderByFieldList OrderBy;
  qint32 RowLimit = -1;  // 0 or below: no limit
  bool Distinct = false;
  bool CountOnly = false;
  bool RecheckRows = true;  // a driver that re-checks rows on the client does so only while set
  TSqlFieldList Fields;     // empty: every field
  TSqlJoinList Joins;
  TSqlCondition Where;
};
