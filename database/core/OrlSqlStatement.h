#pragma once
// Renders a select of the query model (OrlSqlSelect.h) as the text of one SELECT statement in a
// database's dialect and collects the values the statement needs as parameters.
//
// A driver creates the statement class of its dialect, connects the callbacks to its own name
// and value conversions, and renders the select twice: once with the values written inline (the
// text of the SQL history) and once with parameter markers (the text that is run); then it binds
// ParameterValue(n) to the parameter GetParameterName(n). Values reach the executed text only as
// parameters, except where a dialect must write one inline, and there it is escaped.

#include "database/core/OrlDbsFieldInfo.h"
#include "database/core/OrlSqlSelect.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <iterator>
#include <memory>

// The marker of a value in a statement rendered for a sub-select: the enclosing statement puts
// its own marker in its place when it splices in the sub-select ("exists").
inline constexpr char16_t SqlParamPlaceholder[] = u"<<param_#+_insert_§|_here>>";
static_assert(std::size(SqlParamPlaceholder) - 1 == 27);

class TOrlSqlStatement {
 public:
  // A name or value conversion of the driver; an unassigned one gives the empty text.
  using TextConversion = std::function<QString(const QString&)>;

  TOrlSqlStatement() = default;
  virtual ~TOrlSqlStatement() = default;
  TOrlSqlStatement(const TOrlSqlStatement&) = delete;
  TOrlSqlStatement& operator=(const TOrlSqlStatement&) = delete;

  // The statement with the flags given; the collected values start anew. The database type name
  // is not used.
  virtual QString GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& databaseTypeName, const TSqlSelect& select,
                           bool useParameters, bool placeholderMode);
  // The statement with the current flags; the values are collected on top of those held.
  virtual QString GetSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select);
  // Reset, then the other's values appended and its NamedParameters, Separator and UseParameters
  // taken (not its callbacks or placeholder mode).
  virtual void Assign(const TOrlSqlStatement& other);

  // Clauses separated by CR LF (true) or a blank (false).
  void SetLineBreaks(bool lineBreaks);
  int ParameterCount() const { return int(ParamValues.size()); }
  QString ParameterValue(int index) const { return ParamValues.at(index); }
  // "p_" + n for named parameters, else "?"; raises Exception
  // "TOrlSqlStatement.GetParameterName: Falscher Indexwert: " + n outside the collected values.
  QString GetParameterName(int index) const;
  // Blank separator, no values, parameters off.
  void Reset();

  QString Separator = QStringLiteral(" ");
  bool UseParameters = true;    // false: every value inline as a literal
  bool NamedParameters = true;  // ":p_" + n; false: "?"
  bool PlaceholderMode = false;  // every marker written as SqlParamPlaceholder
  // Every value met during rendering, converted by the callbacks, in order of appearance.
  QStringList ParamValues;

  TextConversion OnFieldName;
  TextConversion OnEncodeValue;
  TextConversion OnEscapeLike;  // a pattern with "*" and "?" to a pattern for "like"
  TextConversion OnTableName;
  TextConversion OnAliasName;   // OnTableName serves when unassigned
  TextConversion OnLikeEscape;  // "like" to the text written after every like comparison

 protected:
  virtual QString MakeSelectClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select);
  virtual QString MakeFromClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select);
  virtual QString FieldToSql(const QString& functionName, const TSqlField& field);
  virtual QString ValueToSql(const QString& value, bool like);
  virtual QString FunctionValueToSql(const QString& functionName, const QString& value, bool like);
  virtual QString JoinToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select, const TSqlJoin& join);
  virtual QString SimpleConditionToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select,
                                       const TSqlSimpleCondition& condition);
  virtual QString LikeConditionToSql(const TSqlSimpleCondition& condition);
  virtual QString ComparisonToSql(const TSqlSimpleCondition& condition);
  virtual QString MakeOrderByClause(const TSqlSelect& select);
  virtual QString MakeWhereClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select);
  virtual QString MakeLimitClause(const TSqlSelect& select);

  // Select, from, where and order-by clause, in this order.
  QString Clauses(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select);
  // The text, the separator and the limit clause (which may be empty).
  QString WithLimit(const QString& text, const TSqlSelect& select);
  // "select " or "select distinct ", the separator, beforeFields, the fields ("*" for none);
  // "select count(*) " and the separator for a count. Lower-cased.
  QString SelectClause(const TSqlSelect& select, const QString& beforeFields);
  QString ConditionToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select, const TSqlCondition& condition);
  // The text of a callback; empty when it is unassigned.
  static QString Convert(const TextConversion& conversion, const QString& text);

 private:
  QString OperandToSql(const TSqlOperand& operand);
  QString LikeOperandToSql(const TSqlOperand& operand);
  // The marker of the value collected last.
  QString ParameterMarker() const;
  // Converts and collects a value; the converted text.
  QString CollectValue(const QString& value, bool like);
  QString SpliceSubSelectParams(QString text, const TSqlSimpleCondition& condition);
};

// The dialect of SQL Server: positional markers, the limit as " top n" inside the select clause.
class TOrlMSSQLSqlStatement : public TOrlSqlStatement {
 public:
  TOrlMSSQLSqlStatement() { NamedParameters = false; }

 protected:
  QString MakeSelectClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) override;
};

// The dialect of H2: as SQL Server, but the limit ends the statement (only in GetSqlEx), and a
// comparison with a case-insensitive column respects case unless the select asks for upper().
class TOrlH2DatabaseSqlStatement final : public TOrlMSSQLSqlStatement {
 public:
  QString GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& databaseTypeName, const TSqlSelect& select,
                   bool useParameters, bool placeholderMode) override;

 protected:
  QString MakeSelectClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) override;
  QString SimpleConditionToSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select,
                               const TSqlSimpleCondition& condition) override;
  QString MakeLimitClause(const TSqlSelect& select) override;
};

// The dialect of MySQL: named markers, the limit ends the statement.
class TOrlMySQLUniSqlStatement final : public TOrlSqlStatement {
 public:
  QString GetSqlEx(IOrlDbsFieldInfo* fieldInfo, const QString& databaseTypeName, const TSqlSelect& select,
                   bool useParameters, bool placeholderMode) override;
  QString GetSql(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) override;

 protected:
  QString MakeLimitClause(const TSqlSelect& select) override;
};

// The dialect of Oracle: named markers, the limit as a condition on rownum.
class TOrlOracleSqlStatement final : public TOrlSqlStatement {
 protected:
  // "rownum" (in any case) is written bare.
  QString FieldToSql(const QString& functionName, const TSqlField& field) override;
  QString MakeWhereClause(IOrlDbsFieldInfo* fieldInfo, const TSqlSelect& select) override;
  QString MakeLimitClause(const TSqlSelect& select) override;
};

// Creates a statement of one class.
using TOrlSqlStatementClass = std::unique_ptr<TOrlSqlStatement> (*)();

// The statement class of a database type ("MySQLNative", "OracleNative", "H2Database",
// "ADOMSSQL", compared exactly); nullptr for any other name.
TOrlSqlStatementClass GetSqlStatementClass(const QString& databaseTypeName);

// "name = value" for each pair, joined by ","; an entry holding a character up to blank, a comma
// or a double quote is enclosed in double quotes with inner double quotes doubled.
QString FormatParameterList(const QStringList& names, const QStringList& values);
