/*
 * Builds the SQL texts that every SQL driver shares and maps the driver base's keyed reads and
 * deletes onto DeleteRecords and SelectRecords, which a concrete driver overrides. Each builder
 * passes table and field names through GetPhysicalTableName or GetPhysicalFieldName, while values
 * appear only as parameter markers or as texts the caller has already prepared. The key-range
 * select combines GetParamPlaceholder markers with lexicographic bounds, so a reader can page
 * through a table block by block.
 */
#include "database/core/OrlDbsDataSQL.h"

#include "config/model/ORLDataBaseDescription.h"

QString TOrlDbsDataBaseSQL::GetParamPlaceholder(const QString& name, int number) {
  // With name "From" and number 3 the marker is ":From3 "; the trailing blank keeps the next token
  // from running into the parameter name.
  return u':' + name + QString::number(number) + u' ';
}

QString TOrlDbsDataBaseSQL::BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber,
                                                const QString& prefix) {
  // The index is dereferenced without a check, so indexNumber must name an index the table has.
  const TOrlDataBaseIndex& index = *table.GetAnyIndex(indexNumber);
  const QString name = GetPhysicalTableName(prefix + table.Name);
  // The index name is the physical table name followed by the number: for table T with physical
  // name N, index 2 gives "create index N2 on N (f0,f1)", so distinct numbers give distinct index
  // names per table.
  return (index.Unique ? QStringLiteral("create unique index ") : QStringLiteral("create index ")) + name +
         QString::number(indexNumber) + QStringLiteral(" on ") + name + QStringLiteral(" (") +
         FieldListToSql(index.FieldNames) + u')';
}

QString TOrlDbsDataBaseSQL::BuildKeyWhereClause(const QStringList& keyFields, const QString& op) {
  // The blank lets callers append the result straight after the table name whether or not there is
  // a key.
  if (keyFields.isEmpty()) return QStringLiteral(" ");
  QStringList terms;
  // Term i is bound to "Param" + i, so the caller must bind the key values in the order of
  // keyFields; whatever GetLikeEscapeClause returns for op follows each comparison.
  for (int i = 0; i < keyFields.size(); ++i)
    terms << u'(' + GetPhysicalFieldName(keyFields.at(i)) + u' ' + op + QStringLiteral(" :Param") + QString::number(i) +
                 GetLikeEscapeClause(op) + u')';
  return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

void TOrlDbsDataBaseSQL::DeleteRecords(const QString&, const QStringList&, quint8, const QStringList&) {
  // The base version only calls RaiseAbstract and each concrete driver overrides it; DeleteByKey
  // and DeleteByKeyLike both end up here.
  RaiseAbstract("DeleteRecords");
}

DbQuery* TOrlDbsDataBaseSQL::SelectRecords(const QString&, const QStringList&, const QStringList&,
                                           const QStringList&, qint32, bool) {
  // The base version only calls RaiseAbstract; the three CreateAbfrage variants all end up in a
  // driver's override.
  RaiseAbstract("SelectRecords");
}

void TOrlDbsDataBaseSQL::DeleteByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  // Mode 0 compares the keys with "=", while mode 1 (DeleteByKeyLike below) compares them with
  // "like".
  DeleteRecords(table, keyNames, 0, keyValues);
}

void TOrlDbsDataBaseSQL::DeleteByKeyLike(const QString& table, const QStringList& keyNames,
                                         const QStringList& keyValues) {
  DeleteRecords(table, keyNames, 1, keyValues);
}

DbQuery* TOrlDbsDataBaseSQL::CreateAbfrage(const QString& table, const QStringList& keyNames,
                                           const QStringList& keyValues, const QStringList& orderNames) {
  // Row limit 0 means no limit, so every matching row comes back in the requested order.
  return SelectRecords(table, keyNames, keyValues, orderNames, 0, false);
}

DbQuery* TOrlDbsDataBaseSQL::CreateAbfrageLike(const QString& table, const QStringList& keyNames,
                                               const QStringList& keyValues, qint32 rowLimit) {
  // Unlike CreateAbfrage, this variant passes a row limit but no order fields.
  return SelectRecords(table, keyNames, keyValues, {}, rowLimit, true);
}

DbQuery* TOrlDbsDataBaseSQL::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  // Empty key lists put no condition on the keys, so this selects from the whole table.
  return SelectRecords(table, {}, {}, orderNames, rowLimit, false);
}

QString TOrlDbsDataBaseSQL::OrderByToSql(const QStringList& orderFields) {
  // A blank instead of an empty string lets the result be appended unconditionally, as with
  // BuildKeyWhereClause.
  if (orderFields.isEmpty()) return QStringLiteral(" ");
  QStringList names;
  for (const QString& field : orderFields) names << GetPhysicalFieldName(field);
  return QStringLiteral(" order by ") + names.join(QStringLiteral(", "));
}

QString TOrlDbsDataBaseSQL::FieldListToSql(const QStringList& fieldNames) {
  QStringList names;
  for (const QString& field : fieldNames) names << GetPhysicalFieldName(field);
  // No blank after the commas; an empty list gives an empty string.
  return names.join(u',');
}

QString TOrlDbsDataBaseSQL::BuildInsertSql(const QString& table, const QStringList& columns,
                                           const QStringList& values) {
  // The values are joined as given, so they must already be markers or literals in column order.
  return BuildInsertHeadSql(table, columns) + QStringLiteral(" (") + values.join(u',') + u')';
}

QString TOrlDbsDataBaseSQL::BuildInsertHeadSql(const QString& table, const QStringList& columns) {
  // Columns are joined as given and not mapped to physical names, because the caller passes them
  // in the driver's own SQL form.
  return QStringLiteral("insert into ") + GetPhysicalTableName(table) + QStringLiteral(" (") + columns.join(u',') +
         QStringLiteral(") values");
}

QString TOrlDbsDataBaseSQL::BuildUpdateSql(const QString& table, const QStringList& columns, const QStringList& values,
                                           const QString& where) {
  QStringList assignments;
  // values.value(i) yields an empty string when values is shorter than columns; the pairing is by
  // position only.
  for (int i = 0; i < columns.size(); ++i) assignments << columns.at(i) + QStringLiteral(" = ") + values.value(i);
  return QStringLiteral("update ") + GetPhysicalTableName(table) + QStringLiteral(" set ") + assignments.join(u',') +
         where;
}

QString TOrlDbsDataBaseSQL::BuildDeleteSql(const QString& table, const QString& where) {
  // where must begin with a blank, as BuildKeyWhereClause's result does, since nothing separates
  // it from the table name.
  return QStringLiteral("delete from ") + GetPhysicalTableName(table) + where;
}

void TOrlDbsDataBaseSQL::PrimaryKeyClause(const TOrlDataBaseTable& table, QString& clause) {
  if (const TOrlDataBaseIndex* primary = table.GetPrimaryIndex())
    clause = QStringLiteral(", primary key(") + FieldListToSql(primary->FieldNames) + u')';
}

// The key columns from the first position where the bounds differ on are compared
// lexicographically: (a, b) >= (x, y) is "a >= x and not (a = x and b < y)", and (a, b) <= (x, y)
// is "a < x or (a = x and (b <= y))". The positions where both bounds are equal become plain
// equality terms in front.
QString TOrlDbsDataBaseSQL::BuildRangeSelectSql(const QString& table, const QStringList& keyFields,
                                                const QStringList& fromValues, const QStringList& toValues,
                                                const QStringList& orderFields, const QString& fromName,
                                                const QString& toName) {
  const auto field = [&](int i) { return GetPhysicalFieldName(keyFields.at(i)); };
  const auto param = [&](const QString& name, int i) { return GetParamPlaceholder(name, i); };
  const int n = int(keyFields.size());

  QStringList condition;
  // common counts the leading key positions where both bounds hold the same text; those become
  // equality terms bound to the from parameters only.
  int common = 0;
  if (!fromValues.isEmpty() && !toValues.isEmpty()) {
    while (common < n && common < fromValues.size() && common < toValues.size() &&
           fromValues.at(common) == toValues.at(common)) {
      condition << QStringLiteral("( ") + field(common) + QStringLiteral(" = ") + param(fromName, common) +
                       QStringLiteral(" )");
      // The "and" joins this term to the next equality or to the from block; after the last key
      // column there is nothing left to join.
      if (common < n - 1) condition << QStringLiteral("and");
      ++common;
    }
  }
  // Example with keys (a, b, c), common 0 and from name f: "( a >= :f0 and not ( a = :f0 and b <
  // :f1) and not ( a = :f0 and b = :f1 and c < :f2) )", which drops exactly the rows that match
  // the bound on a prefix but fall below it after that.
  if (common < n && !fromValues.isEmpty()) {
    condition << QStringLiteral("(");
    condition << field(common) + QStringLiteral(" >= ") + param(fromName, common);
    for (int i = common + 1; i < n; ++i) {
      QString piece = QStringLiteral(" and not (");
      for (int j = common; j <= i; ++j) {
        if (j > common) piece += QStringLiteral(" and ");
        piece += u' ' + field(j) + (j < i ? QStringLiteral(" = ") : QStringLiteral(" < ")) + param(fromName, j);
      }
      condition << piece + u')';
    }
    condition << QStringLiteral(")");
  }
  // Example with keys (a, b), common 0 and to name t: "( a < :t0 or ( a = :t0 and ( b <= :t1 ) )
  // )"; each column but the last opens two parentheses, which the loop below closes.
  if (common < n && !toValues.isEmpty()) {
    // Without from values common stays 0 and no from block exists, so the to block then starts the
    // condition itself.
    if (!fromValues.isEmpty()) condition << QStringLiteral("and");
    int opened = 0;
    for (int i = common; i < n; ++i) {
      if (i == n - 1) {
        condition << QStringLiteral("( ") + field(i) + QStringLiteral(" <= ") + param(toName, i) + QStringLiteral(" )");
      } else {
        condition << QStringLiteral("( ") + field(i) + QStringLiteral(" < ") + param(toName, i) + u' ';
        condition << QStringLiteral(" or ( ") + field(i) + QStringLiteral(" = ") + param(toName, i) +
                         QStringLiteral(" and ");
        opened += 2;
      }
    }
    for (int i = 0; i < opened; ++i) condition << QStringLiteral(")");
  }

  QStringList pieces{QStringLiteral("select * from ") + GetPhysicalTableName(table)};
  // Without a bound the select has no condition at all: a bare "where" would be no statement.
  if (!condition.isEmpty()) pieces << QStringLiteral("where ") << condition;
  if (!orderFields.isEmpty()) {
    pieces << QStringLiteral("order by ");
    for (int i = 0; i < orderFields.size(); ++i)
      pieces << GetPhysicalFieldName(orderFields.at(i)) + (i < orderFields.size() - 1 ? QStringLiteral(",") : QString());
  }
  // Joining with single blanks separates the keywords, the condition pieces and the order field
  // names.
  return pieces.join(u' ');
}
