// The H2 driver's query methods: preparing, running and reading its queries.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI_Query.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlSqlHistory.h"
#include "database/core/OrlSqlStatement.h"
#include "database/drivers/h2/VQJDBC.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

using h2driver::nowTick;

// ---- Query objects ----------------------------------------------------------------------------

TJDBCSimpleAbfrageObj* TOrlDbsDataBaseH2::PrepareQuery(const QString& table, const QString& sql, bool& created) {
  TJDBCSimpleAbfrageObj* query = nullptr;
  // The cache is keyed by the SQL text. A hit is taken out of the cache, so the same statement
  // object is never handed to two callers at once.
  if (DbQuery* cached = QueryCache().Find(sql)) {
    query = static_cast<TJDBCSimpleAbfrageObj*>(QueryCache().Remove(cached).release());
    created = false;
    // The connection may have been reopened since: a statement of an earlier one is dead.
    if (query->IsOffline()) {
      delete query;
      query = nullptr;
    }
  }
  // The new object is held in a unique_ptr until the statement is prepared, so it is freed if
  // PrepareStatement throws.
  if (query == nullptr) {
    auto fresh = std::make_unique<TJDBCSimpleAbfrageObj>(*this);
    fresh->Statement = GetConnection().PrepareStatement(sql);
    fresh->TableName = table;
    query = fresh.release();
    created = true;
  } else {
    // A reused statement still needs the connection opened with the access requested.
    GetConnection();
  }
  // Every query handed out is listed here so that MakeQueriesOffline can reach it. It stays listed
  // until ReleaseQuery unregisters it.
  openQueries_.push_back(query);
  // When a poll object exists, it is marked with the current tick on each prepare.
  if (pollObject_) pollObject_->Touch(nowTick());
  return query;
}

// Stream queries use a forward statement and skip the cache lookup. Streamed keeps them out of the
// cache when they are released, so each call prepares its own statement.
TJDBCSimpleAbfrageObj* TOrlDbsDataBaseH2::PrepareStreamQuery(const QString& table, const QString& sql) {
  auto query = std::make_unique<TJDBCSimpleAbfrageObj>(*this);
  query->Statement = GetConnection().PrepareForwardStatement(sql);
  query->TableName = table;
  query->Streamed = true;
  openQueries_.push_back(query.get());
  if (pollObject_) pollObject_->Touch(nowTick());
  return query.release();
}

// ReleaseQuery closes the result, unregisters the query and takes ownership. The object is deleted
// when owned goes out of scope, unless it is moved into the cache below.
void TOrlDbsDataBaseH2::ReleaseQuery(TJDBCSimpleAbfrageObj* query) {
  if (query == nullptr) return;
  query->CloseResult();
  UnregisterQuery(query);
  std::unique_ptr<TJDBCSimpleAbfrageObj> owned(query);
  // Queries that are offline, streamed, free SQL with no table name, or on a user table are
  // deleted rather than cached.
  if (query->IsOffline() || query->Streamed || query->TableName.isEmpty() || IsUserTable(query->TableName)) return;
  const QString sql = query->Statement->SqlText();
  // The SQL text is the key under which PrepareQuery finds this statement again.
  QueryCache().Add(std::move(owned), sql);
}

void TOrlDbsDataBaseH2::UnregisterQuery(TJDBCSimpleAbfrageObj* query) {
  // Erase-remove drops every entry for this pointer and does nothing if the pointer is absent.
  openQueries_.erase(std::remove(openQueries_.begin(), openQueries_.end(), query), openQueries_.end());
}

void TOrlDbsDataBaseH2::MakeQueriesOffline() {
  for (TJDBCSimpleAbfrageObj* query : openQueries_) {
    // MakeOffline may throw for one query; catching that lets the loop go on to the remaining
    // queries.
    try {
      query->MakeOffline();
    } catch (...) {
      // As a fallback the JDBC objects are dropped outright, and the query gets an empty record
      // store if it has none.
      query->ResultSet.reset();
      query->Statement.reset();
      if (!query->Records) query->Records = std::make_unique<TOrlRecords>();
    }
  }
}

TJDBCSimpleAbfrageObj& TOrlDbsDataBaseH2::checked(DbQuery* query) const {
  // A null pointer or a query of another driver fails the cast and throws, so none of the Query*
  // methods below reach a wrong type.
  auto* h2 = dynamic_cast<TJDBCSimpleAbfrageObj*>(query);
  if (h2 == nullptr) throw VQException(QStringLiteral("H2: not a query of this driver"));
  return *h2;
}

DbQuery* TOrlDbsDataBaseH2::Execute(TJDBCSimpleAbfrageObj* query) {
  try {
    query->ExecuteQuery();
  } catch (...) {
    // On failure the query is released, and possibly cached, before the exception goes on, so the
    // caller has nothing to free. On success the caller owns the returned query and hands it back
    // through FreeQuery.
    ReleaseQuery(query);
    throw;
  }
  return query;
}

void TOrlDbsDataBaseH2::BindKeyValues(const QString& table, TJDBCSimpleAbfrageObj& query, const QString& prefix,
                                      int firstIndex, bool like, const QStringList& values,
                                      const QStringList& keyNames) {
  const auto description = GetConfig()->GetDatabaseDescription();
  // Without a prefix, copies_ maps the upper-cased table name to its base table and falls back to
  // the name as given. With a prefix, BaseName derives the base instead.
  const QString base = prefix.isEmpty() ? copies_.value(table.toUpper(), table) : BaseName(table, prefix);
  // Values and key names are paired by position. Value i binds to parameter firstIndex + i.
  for (int i = 0; i < values.size(); ++i)
    query.Statement->SetString(firstIndex + i, KeyBindText(*description, base, keyNames.value(i), values.at(i), like));
}

QString TOrlDbsDataBaseH2::KeyBindText(const TOrlDataBaseDescription& description, const QString& base,
                                       const QString& keyName, const QString& value, bool like) {
  const TOrlDataBaseField* field = description.FindField(base, keyName);
  // Every bound key must be described for its base table, or the bind is refused.
  if (field == nullptr) throw VQException(QStringLiteral("Feld für AddFeldWerteToDataSet nicht definiert"));
  // For like, the value gets wildcard translation. Otherwise it is only encoded.
  QString text = like ? EscapeLikePattern(value) : EncodeValue(value);
  if (!field->IsInteger()) {
    if (field->DataType() == dtMemo) throw VQException(QStringLiteral("Memo für AddFeldWerteToDataSet nicht erlaubt"));
    // Only non-integer fields are cut to their described length. With length 10, a 12-character
    // value binds its first 10 characters.
    if (field->Length() > 0 && text.size() > field->Length()) text.truncate(field->Length());
  }
  return text;
}

std::vector<bool> TOrlDbsDataBaseH2::IntegerFields(const TOrlDataBaseDescription& description, const QString& table,
                                                    const TOrlRecord& record) const {
  // The table is looked up once, not once per field.
  const TOrlDataBaseTable* described = description.FindTable(table);
  // There is one flag per record field. All flags stay false when the table is not described.
  std::vector<bool> integer(size_t(record.FieldCount()), false);
  for (int i = 0; described != nullptr && i < record.FieldCount(); ++i) {
    // Record field names are normalized before the column lookup.
    const TOrlDataBaseField* column = described->FindField(NormalizeFieldName(record.GetField(i)->Name()));
    integer[size_t(i)] = column != nullptr && column->IsInteger();
  }
  return integer;
}

void TOrlDbsDataBaseH2::BindRecordValues(const QString& table, TJDBCSimpleAbfrageObj& query,
                                         const TOrlRecord& record) {
  // The flags are computed from the database description, then applied by position.
  BindRecordValues(query, record, IntegerFields(*GetConfig()->GetDatabaseDescription(), table, record));
}

void TOrlDbsDataBaseH2::BindRecordValues(TJDBCSimpleAbfrageObj& query, const TOrlRecord& record,
                                         const std::vector<bool>& integer) {
  // Parameter i takes field i. The flag vector must have an entry per field, as IntegerFields
  // provides.
  for (int i = 0; i < record.FieldCount(); ++i) {
    const QString value = EncodeValue(record.GetField(i)->Value());
    if (integer[size_t(i)])
      query.Statement->SetInt(i, StrToInt(value));
    else
      query.Statement->SetString(i, value);
  }
}

QString TOrlDbsDataBaseH2::GetParamPlaceholder(const QString& name, int number) {
  // namedMarkers_ is set only during RangeQuery's first rendering. Every other rendering emits
  // plain "?" markers.
  return namedMarkers_ ? TOrlDbsDataBaseSQL::GetParamPlaceholder(name, number) : QStringLiteral("?");
}

QString TOrlDbsDataBaseH2::BuildKeyWhereClause(const QStringList& keyFields, const QString& op) {
  // With no keys there is no where clause, only a separating space.
  if (keyFields.isEmpty()) return QStringLiteral(" ");
  QStringList terms;
  // Keys A and B with "=" give " where (A = ?) and (B = ?)", since this driver's escape clause is
  // empty. Parameters follow keyFields order.
  for (const QString& key : keyFields)
    terms << u'(' + GetPhysicalFieldName(key) + u' ' + op + QStringLiteral(" ?") + GetLikeEscapeClause(op) + u')';
  return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

// Backslash is H2's default escape character of like; it is escaped first so that it matches
// itself.
QString TOrlDbsDataBaseH2::EscapeLikePattern(const QString& value) {
  QString result = EncodeValue(value);
  // Escaping comes before the wildcard translation, so the % and _ produced from * and ? stay live
  // wildcards.
  result.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  // "a_b*" becomes "a\_b%": the literal underscore is escaped and the star matches any run.
  result.replace(u'*', u'%').replace(u'?', u'_');
  return result;
}

// No escape clause is appended, since backslash is already the default escape.
QString TOrlDbsDataBaseH2::GetLikeEscapeClause(const QString&) { return {}; }

static QString selectHead(qint32 rowLimit) {
  // A limit of 0 means no limit. A limit of 5 gives "select top 5 * from ".
  return rowLimit == 0 ? QStringLiteral("select * from ") : QStringLiteral("select top %1 * from ").arg(rowLimit);
}

DbQuery* TOrlDbsDataBaseH2::SelectRecords(const QString& table, const QStringList& keyFields,
                                          const QStringList& values, const QStringList& orderFields, qint32 rowLimit,
                                          bool likeMode) {
  const QString sql = selectHead(rowLimit) + GetPhysicalTableName(table) +
                      BuildKeyWhereClause(keyFields, likeMode ? QStringLiteral("like") : QStringLiteral("=")) +
                      OrderByToSql(orderFields);
  bool created = false;
  // Key values bind from parameter 0 in keyFields order. A bind failure releases the query before
  // the exception goes on.
  TJDBCSimpleAbfrageObj* query = PrepareQuery(table, sql, created);
  try {
    BindKeyValues(table, *query, QString(), 0, likeMode, values, keyFields);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) {
  bool created = false;
  // There are no parameters. The limit and order are part of the SQL text, and so part of the
  // cache key.
  return Execute(PrepareQuery(table, selectHead(rowLimit) + GetPhysicalTableName(table) + OrderByToSql(orderNames),
                              created));
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageRange(const QString& table, const QStringList& keyNames,
                                               const QStringList& lowerValues, const QStringList& upperValues,
                                               const QStringList& orderNames, qint32 rowLimit) {
  return RangeQuery(table, keyNames, lowerValues, upperValues, orderNames, rowLimit, false);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageRangeStream(const QString& table, const QStringList& keyNames,
                                                     const QStringList& lowerValues, const QStringList& upperValues,
                                                     const QStringList& orderNames, qint32 rowLimit) {
  return RangeQuery(table, keyNames, lowerValues, upperValues, orderNames, rowLimit, true);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageTableOrderStream(const QString& table, const QStringList& keyNames,
                                                          std::vector<DbKeyOrder>& keyOrder) {
  // A null return always leaves keyOrder empty, telling the caller the stored order can't be
  // described.
  keyOrder.clear();
  // A blank read back as empty, or texts stored in another form, no longer show the stored order.
  if (BlankForEmpty || PersistStringType() != pstWideString || keyNames.isEmpty()) return nullptr;
  QMap<QString, QString> types;
  bool collation = false;
  // A collation orders texts by language rules that a reader cannot follow.
  const QString schema = QStringLiteral("INFORMATION_SCHEMA");
  // The collation check is true only if a returned setting differs from OFF, ignoring case. With
  // no row it stays false.
  ForEachRow(schema,
             QStringLiteral("select SETTING_VALUE from INFORMATION_SCHEMA.SETTINGS where SETTING_NAME = 'COLLATION'"),
             [&](TJDBCSimpleAbfrageObj& query) {
               collation = collation || query.GetValue(0).compare(QStringLiteral("OFF"), Qt::CaseInsensitive) != 0;
             });
  if (collation) return nullptr;
  ForEachRow(schema,
             QStringLiteral("select COLUMN_NAME, DATA_TYPE from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = "
                            "'PUBLIC' and TABLE_NAME = '") +
                 GetPhysicalTableName(table).toUpper().replace(u'\'', QStringLiteral("''")) + u'\'',
             [&](TJDBCSimpleAbfrageObj& query) { types.insert(query.GetValue(0).toUpper(), query.GetValue(1)); });
  for (const QString& key : keyNames) {
    const QString type = types.value(GetPhysicalFieldName(key).toUpper());
    // Each key maps to an order kind. Any other column type, or a key missing from the table,
    // abandons the stream.
    if (type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT") || type == QLatin1String("SMALLINT") ||
        type == QLatin1String("TINYINT"))
      keyOrder.push_back(DbKeyOrder::Integer);
    else if (type == QLatin1String("CHARACTER VARYING"))
      keyOrder.push_back(DbKeyOrder::Text);
    else if (type == QLatin1String("VARCHAR_IGNORECASE"))
      keyOrder.push_back(DbKeyOrder::TextIgnoreCase);
    else {
      keyOrder.clear();
      return nullptr;
    }
  }
  // The stream has no where and no order by. WholeTable marks that it covers every row.
  TJDBCSimpleAbfrageObj* query = PrepareStreamQuery(table, QStringLiteral("select * from ") + GetPhysicalTableName(table));
  query->WholeTable = true;
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::RangeQuery(const QString& table, const QStringList& keyNames,
                                       const QStringList& lowerValues, const QStringList& upperValues,
                                       const QStringList& orderNames, qint32 rowLimit, bool streamed) {
  // The range select is rendered once with named markers to learn which value each "?" takes,
  // and once with "?" to run.
  const QString from = QStringLiteral("FROMWERTE");
  const QString to = QStringLiteral("TOWERTE");
  // The first rendering uses named markers only to learn the order of values. The flag is reset on
  // both paths, so later placeholders are "?" again.
  namedMarkers_ = true;
  QString named;
  try {
    named = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, from, to);
  } catch (...) {
    namedMarkers_ = false;
    throw;
  }
  namedMarkers_ = false;
  QString sql = BuildRangeSelectSql(table, keyNames, lowerValues, upperValues, orderNames, from, to);
  // Each '*' in the text is replaced. With limit 10, "select * from T" becomes "select top 10 *
  // from T".
  if (rowLimit > 0) sql.replace(u'*', QStringLiteral("top %1 *").arg(rowLimit));
  bool created = false;
  TJDBCSimpleAbfrageObj* query = streamed ? PrepareStreamQuery(table, sql) : PrepareQuery(table, sql, created);
  try {
    const auto description = GetConfig()->GetDatabaseDescription();
    // The pattern expects each marker as a colon, the name, the key index and a space. Its
    // captures give the bound kind and the key index.
    static const QRegularExpression marker(QStringLiteral(":(FROMWERTE|TOWERTE)(\\d+) "));
    int index = 0;
    // The nth match fills the nth "?". For "A >= :FROMWERTE0 and A <= :TOWERTE0 ", parameter 0
    // takes lowerValues[0] and parameter 1 takes upperValues[0].
    for (auto it = marker.globalMatch(named); it.hasNext(); ++index) {
      const auto match = it.next();
      const int j = match.captured(2).toInt();
      const QString value = match.captured(1) == from ? lowerValues.value(j) : upperValues.value(j);
      // Whether a value binds as an integer is decided by the key named at index j in the
      // described table.
      if (description->IsIntegerField(table, keyNames.value(j)))
        query->Statement->SetInt(index, StrToInt(value));
      else
        query->Statement->SetString(index, value);
    }
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  return Execute(query);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageSql(const QString& typeName, const TSqlSelect& select, const TRowFilter&) {
  TOrlH2DatabaseSqlStatement statement;
  statement.OnFieldName = [this](const QString& name) { return FieldNameToSql(name); };
  statement.OnTableName = [this](const QString& name) { return TableNameToSql(name); };
  statement.OnEncodeValue = [this](const QString& value) { return EncodeValue(value); };
  statement.OnEscapeLike = [this](const QString& value) { return EscapeLikePattern(value); };
  // The statement is rendered twice. The version with line breaks is kept for the SQL history; the
  // compact one is run.
  statement.SetLineBreaks(true);
  const QString history = statement.GetSqlEx(this, typeName, select, false, false);
  QElapsedTimer elapsed;
  // The timer starts after the history rendering, so it measures the second rendering plus the
  // run.
  elapsed.start();
  statement.SetLineBreaks(false);
  const QString sql = statement.GetSqlEx(this, typeName, select, true, false);
  QStringList values;
  // The statement's own parameters are bound as strings, in the order it reports them.
  for (int n = 0; n < statement.ParameterCount(); ++n) values << statement.ParameterValue(n);
  return RunRecorded(sql, history, values, elapsed);
}

DbQuery* TOrlDbsDataBaseH2::CreateAbfrageSqlString(const QString& sql, const QStringList& paramNames,
                                                   const QStringList& paramValues) {
  QElapsedTimer elapsed;
  elapsed.start();
  QStringList values;
  // The number of bound values follows paramNames. Extra entries in paramValues are ignored.
  for (int i = 0; i < paramNames.size(); ++i) values << paramValues.value(i);
  return RunRecorded(sql, sql, values, elapsed);
}

// Runs a free statement with its values bound in order and records it in the SQL history, with
// or without a result.
DbQuery* TOrlDbsDataBaseH2::RunRecorded(const QString& sql, const QString& history, const QStringList& values,
                                        const QElapsedTimer& elapsed) {
  bool created = false;
  // The empty table name keeps these free statements out of the query cache on release.
  TJDBCSimpleAbfrageObj* query = PrepareQuery(QString(), sql, created);
  try {
    for (int i = 0; i < values.size(); ++i) query->Statement->SetString(i, values.at(i));
    query->ExecuteQuery();
  } catch (...) {
    // A failed run is still recorded, with its time and an empty result text.
    AddSqlHistory(history, qint32(elapsed.elapsed()), QString());
    ReleaseQuery(query);
    throw;
  }
  // A successful run records whether at least one row came back.
  AddSqlHistoryResult(history, qint32(elapsed.elapsed()), !query->eof());
  return query;
}

bool TOrlDbsDataBaseH2::QueryFieldExists(DbQuery* query, const QString& fieldName) {
  TJDBCSimpleAbfrageObj& q = checked(query);
  // Offline queries answer from their stored field names; live ones ask the result set.
  return q.IsOffline() ? q.FieldNames.contains(fieldName) : q.ResultSet->HasField(fieldName);
}
qint32 TOrlDbsDataBaseH2::QueryFieldCount(DbQuery* query) { return checked(query).fieldCount(); }
qint32 TOrlDbsDataBaseH2::QueryRecordCount(DbQuery* query) { return checked(query).recordCount(); }
// Every query of this driver reports itself as active.
bool TOrlDbsDataBaseH2::QueryIsActive(DbQuery*) { return true; }
bool TOrlDbsDataBaseH2::QueryEof(DbQuery* query) { return checked(query).eof(); }
QString TOrlDbsDataBaseH2::QueryTableName(DbQuery* query) { return checked(query).TableName; }
void TOrlDbsDataBaseH2::QueryNext(DbQuery* query) { checked(query).next(); }
void TOrlDbsDataBaseH2::FreeQuery(DbQuery* query) {
  // A null query is ignored. A query of another driver throws in checked.
  if (query != nullptr) ReleaseQuery(&checked(query));
}
void TOrlDbsDataBaseH2::QueryReadRecord(DbQuery* query, TOrlRecord& record) { checked(query).ReadRecord(record); }
void TOrlDbsDataBaseH2::GetFieldValueByName(DbQuery* query, const QString& fieldName, QString& text) {
  if (query != nullptr) text = checked(query).GetValueByName(fieldName);
}
void TOrlDbsDataBaseH2::GetFieldValueByIndex(DbQuery* query, int index, QString& text) {
  if (query != nullptr) text = checked(query).GetValue(index);
}

qint32 TOrlDbsDataBaseH2::CountTableRecords(const QString& table) {
  // The count bypasses the query cache and the open-query list. The statement and result are freed
  // on return.
  std::unique_ptr<TJDBCPreparedStatement> statement =
      GetConnection().PrepareStatement(QStringLiteral("select count(*) from ") + GetPhysicalTableName(table));
  std::unique_ptr<TJDBCResultSet> result = statement->ExecuteQuery();
  return result->GetInt(0);
}

qint32 TOrlDbsDataBaseH2::CountByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  bool created = false;
  // The statement is prepared through PrepareQuery, so after release it may be cached for the next
  // count with the same keys.
  TJDBCSimpleAbfrageObj* query = PrepareQuery(
      table, QStringLiteral("select count(*) from ") + GetPhysicalTableName(table) + BuildKeyWhereClause(keyNames, "="),
      created);
  qint32 count = 0;
  try {
    BindKeyValues(table, *query, QString(), 0, false, keyValues, keyNames);
    // The statement is run directly and its first column read. The query is released on both
    // paths.
    count = query->Statement->ExecuteQuery()->GetInt(0);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
  return count;
}

bool TOrlDbsDataBaseH2::ExistsByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) {
  // Only the first key column is selected, or every column when there are no keys. Top 1 limits
  // the work to one row.
  const QString first = keyNames.isEmpty() ? QStringLiteral("*") : GetPhysicalFieldName(keyNames.first());
  bool created = false;
  TJDBCSimpleAbfrageObj* query =
      PrepareQuery(table,
                   QStringLiteral("select Top 1 ") + first + QStringLiteral(" from ") + GetPhysicalTableName(table) +
                       BuildKeyWhereClause(keyNames, "="),
                   created);
  try {
    BindKeyValues(table, *query, QString(), 0, false, keyValues, keyNames);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  // Execute already releases the query if the run throws. Otherwise it is freed below once eof has
  // been read.
  Execute(query);
  const bool exists = !query->eof();
  FreeQuery(query);
  return exists;
}
