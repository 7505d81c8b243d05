// The MySQL driver's statement objects over Connector/C's prepared statements.

#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "foundation/base/VQTypes.h"

#include <mysql.h>

#include <QVariant>

#include <cstring>

namespace {

// A marker name must begin with a letter or underscore, so a colon before a digit, as in a time
// literal written outside quotes, stays plain text.
bool identifierStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identifierPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

// Rewrites each :name outside quotes as ? and collects the names in marker order. A name used
// twice is listed twice, once per position. For example, "where a = :Param0 and b = ':x'" becomes
// "where a = ? and b = ':x'" with names {Param0}.
void TMySQLDACAbfrageObjekt::ConvertMarkers(const QString& sql, QByteArray& serverSql, QStringList& names) {
  names.clear();
  QString text;
  text.reserve(sql.size());
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql.at(i);
    if (!quote.isNull()) {
      text += c;
      // Inside single or double quotes a backslash takes the next character with it, so \' does
      // not end the literal; backticks have no escapes. The bounds check keeps a trailing
      // backslash from reading past the end.
      if (c == u'\\' && quote != u'`' && i + 1 < sql.size()) {
        text += sql.at(++i);
      } else if (c == quote) {
        quote = QChar();
      }
      continue;
    }
    if (c == u'\'' || c == u'"' || c == u'`') {
      quote = c;
      text += c;
      continue;
    }
    // The colon must not follow an identifier character, so the colon in a:b is copied as it
    // stands.
    if (c == u':' && i + 1 < sql.size() && identifierStart(sql.at(i + 1)) && (i == 0 || !identifierPart(sql.at(i - 1)))) {
      qsizetype end = i + 1;
      while (end < sql.size() && identifierPart(sql.at(end))) ++end;
      names << sql.mid(i + 1, end - i - 1);
      text += u'?';
      // The loop's increment then lands on the first character after the name.
      i = end - 1;
      continue;
    }
    text += c;
  }
  // The server gets the rewritten text as UTF-8, matching the utf8 connection.
  serverSql = text.toUtf8();
}

namespace {

bool isIntegerType(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return true;
    default:
      return false;
  }
}

bool isBlobType(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      return true;
    default:
      return false;
  }
}

// Blob columns carrying this character set number are read as raw bytes. Blob columns with any
// other set are texts.
constexpr unsigned int kBinaryCharset = 63;

}  // namespace

// One bound value per marker position. bindAndExecute sets length just before binding, and the
// library reads it through a pointer, so params_ must not be resized between binding and execute.
struct TMySQLDACAbfrageObjekt::Param {
  QByteArray value;
  bool null = false;
  bool blob = false;
  unsigned long length = 0;
};

// The library writes length, isNull and error through pointers taken in readColumns and fetchRow.
// columns_ is therefore sized before those pointers are taken and is never resized while they are
// bound.
struct TMySQLDACAbfrageObjekt::Column {
  QString name;
  enum_field_types type = MYSQL_TYPE_NULL;
  bool binary = false;
  bool large = false;
  QByteArray buffer;
  unsigned long length = 0;
  my_bool isNull = 0;
  my_bool error = 0;
};

// Nothing is prepared here. prepare() runs on the first Open or Execute, so a statement can be
// built while the connection is still closed.
TMySQLDACAbfrageObjekt::TMySQLDACAbfrageObjekt(TOrlDbsDataBaseMySQLDAC& driver, const QString& sql) : driver_(driver) {
  SetSql(sql);
}

// Close frees any pending result set before the statement handle itself is closed.
TMySQLDACAbfrageObjekt::~TMySQLDACAbfrageObjekt() {
  Close();
  if (statement_ != nullptr) mysql_stmt_close(statement_);
}

void TMySQLDACAbfrageObjekt::SetSql(const QString& sql) {
  QByteArray serverSql;
  QStringList names;
  ConvertMarkers(sql, serverSql, names);
  SetConverted(sql, serverSql, names);
}

// A cached object handed out for the same server text keeps its prepared handle. Only a change of
// text closes it. Every call resets all values to empty, one per marker.
void TMySQLDACAbfrageObjekt::SetConverted(const QString& sql, const QByteArray& serverSql, const QStringList& names) {
  paramNames_ = names;
  sql_ = sql;
  if (serverSql != serverSql_ && statement_ != nullptr) {
    Close();
    mysql_stmt_close(statement_);
    statement_ = nullptr;
  }
  serverSql_ = serverSql;
  params_.assign(size_t(paramNames_.size()), Param());
}

// The position counts markers in text order. params_.at throws for a position beyond the markers.
void TMySQLDACAbfrageObjekt::SetParamAt(int position, const QByteArray& value) {
  Param& param = params_.at(size_t(position));
  param.value = value;
  param.null = false;
  param.blob = false;
}

// The name is matched without regard to case and sets every position of that name. A name with no
// marker is ignored.
void TMySQLDACAbfrageObjekt::SetParam(const QString& name, const QByteArray& value) {
  for (int i = 0; i < paramNames_.size(); ++i)
    if (paramNames_.at(i).compare(name, Qt::CaseInsensitive) == 0) SetParamAt(i, value);
}

void TMySQLDACAbfrageObjekt::SetParamBlob(const QString& name, const QByteArray& value) {
  for (int i = 0; i < paramNames_.size(); ++i)
    if (paramNames_.at(i).compare(name, Qt::CaseInsensitive) == 0) {
      SetParamAt(i, value);
      params_.at(size_t(i)).blob = true;
    }
}

void TMySQLDACAbfrageObjekt::SetParamNull(const QString& name) {
  for (int i = 0; i < paramNames_.size(); ++i)
    if (paramNames_.at(i).compare(name, Qt::CaseInsensitive) == 0) {
      params_.at(size_t(i)).null = true;
      params_.at(size_t(i)).value.clear();
    }
}

// The values are emptied but the marker count is kept.
void TMySQLDACAbfrageObjekt::ClearParams() { params_.assign(params_.size(), Param()); }

void TMySQLDACAbfrageObjekt::raise() const {
  // When the statement carries no error code of its own, the connection's error is thrown instead.
  // RaiseConnectionError always throws, so the line below only runs when a statement error exists.
  if (statement_ == nullptr || mysql_stmt_errno(statement_) == 0) driver_.RaiseConnectionError();
  throw VQDBException(QString::fromUtf8(mysql_stmt_error(statement_)), driver_.TypeName(),
                      qint64(mysql_stmt_errno(statement_)));
}

void TMySQLDACAbfrageObjekt::prepare() {
  if (statement_ != nullptr) return;
  if (driver_.Connection() == nullptr || !driver_.IsConnected())
    throw VQDBException(QStringLiteral("MySQL-Database is not connected"), driver_.TypeName(), 0);
  statement_ = mysql_stmt_init(driver_.Connection());
  if (statement_ == nullptr) driver_.RaiseConnectionError();
  if (mysql_stmt_prepare(statement_, serverSql_.constData(), serverSql_.size()) != 0) {
    // The message is copied before the handle is closed, because it is read from that handle. The
    // handle is reset so the next call prepares again.
    const VQDBException error(QString::fromUtf8(mysql_stmt_error(statement_)), driver_.TypeName(),
                              qint64(mysql_stmt_errno(statement_)));
    mysql_stmt_close(statement_);
    statement_ = nullptr;
    throw error;
  }
  // The largest value of each column is known once the result is on the client: the row buffers
  // get that size and every row is fetched in one step.
  my_bool update = 1;
  // With this attribute set, store_result fills each field's max_length, and readColumns sizes its
  // buffers from it.
  mysql_stmt_attr_set(statement_, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
}

void TMySQLDACAbfrageObjekt::bindAndExecute() {
  prepare();
  // The server's ? count must equal the named markers. A ? written literally in the text outside
  // quotes is counted by the server but has no name.
  if (mysql_stmt_param_count(statement_) != params_.size())
    throw VQDBException(QStringLiteral("The statement has %1 parameters, %2 were named: ")
                            .arg(mysql_stmt_param_count(statement_))
                            .arg(params_.size()) +
                            sql_,
                        driver_.TypeName(), 0);
  std::vector<MYSQL_BIND> binds(params_.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    Param& param = params_[i];
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof(bind));
    if (param.null) {
      bind.buffer_type = MYSQL_TYPE_NULL;
      continue;
    }
    // The length lives in the Param and not on the stack, because bind.length must stay valid
    // until execute.
    param.length = static_cast<unsigned long>(param.value.size());
    bind.buffer_type = param.blob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
    bind.buffer = param.value.data();
    bind.buffer_length = param.length;
    bind.length = &param.length;
  }
  if (!binds.empty() && mysql_stmt_bind_param(statement_, binds.data()) != 0) raise();
  // The statement is counted before execute, so a failing one counts too.
  driver_.CountStatement();
  if (mysql_stmt_execute(statement_) != 0) raise();
}

qint64 TMySQLDACAbfrageObjekt::Execute() {
  Close();
  bindAndExecute();
  // A statement that returns rows has its unread result discarded, leaving the handle ready for
  // its next run.
  if (mysql_stmt_field_count(statement_) > 0) mysql_stmt_free_result(statement_);
  return qint64(mysql_stmt_affected_rows(statement_));
}

void TMySQLDACAbfrageObjekt::readColumns() {
  columns_.clear();
  // Read anew after every execute: a table recreated under a cached statement may have other
  // columns now, and the server prepares the statement again for it.
  MYSQL_RES* meta = mysql_stmt_result_metadata(statement_);
  if (meta == nullptr) return;
  const unsigned int count = mysql_num_fields(meta);
  MYSQL_FIELD* fields = mysql_fetch_fields(meta);
  columns_.resize(count);
  std::vector<MYSQL_BIND> binds(count);
  for (unsigned int i = 0; i < count; ++i) {
    Column& column = columns_[i];
    const MYSQL_FIELD& field = fields[i];
    column.name = QString::fromUtf8(field.name, int(field.name_length));
    column.type = field.type;
    column.binary = isBlobType(field.type) && field.charsetnr == kBinaryCharset;
    column.large = isBlobType(field.type);
    // Non-blob columns get at least 64 bytes; blob columns get exactly their longest stored value.
    // For example, a varchar whose longest value is 10 bytes gets 65 bytes (64 + 1), and a blob of
    // at most 5000 bytes gets 5001.
    const qsizetype size = isIntegerType(field.type) || !column.large ? qMax<qsizetype>(qsizetype(field.max_length), 64)
                                                                     : qsizetype(field.max_length);
    column.buffer = QByteArray(size + 1, Qt::Uninitialized);
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof(bind));
    // Every column is bound as a string or blob, so the library hands numbers over as text.
    bind.buffer_type = column.binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
    bind.buffer = column.buffer.data();
    bind.buffer_length = static_cast<unsigned long>(column.buffer.size());
    bind.length = &column.length;
    bind.is_null = &column.isNull;
    bind.error = &column.error;
  }
  mysql_free_result(meta);
  if (count > 0 && mysql_stmt_bind_result(statement_, binds.data()) != 0) raise();
}

bool TMySQLDACAbfrageObjekt::fetchRow() {
  const int result = mysql_stmt_fetch(statement_);
  if (result == MYSQL_NO_DATA) return false;
  // A return of 1 is an error. Truncation is handled below, and any other code counts as a fetched
  // row.
  if (result == 1) raise();
  if (result == MYSQL_DATA_TRUNCATED) {
    bool rebind = false;
    for (size_t i = 0; i < columns_.size(); ++i) {
      Column& column = columns_[i];
      if (!column.error) continue;
      // On truncation the library reports the full length, so the buffer grows to exactly that
      // plus one byte, and the column is fetched again from offset 0.
      column.buffer = QByteArray(qsizetype(column.length) + 1, Qt::Uninitialized);
      MYSQL_BIND bind;
      std::memset(&bind, 0, sizeof(bind));
      bind.buffer_type = column.binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
      bind.buffer = column.buffer.data();
      bind.buffer_length = static_cast<unsigned long>(column.buffer.size());
      unsigned long length = 0;
      bind.length = &length;
      if (mysql_stmt_fetch_column(statement_, &bind, static_cast<unsigned int>(i), 0) != 0) raise();
      column.length = length;
      column.error = 0;
      rebind = true;
    }
    // The grown buffers serve the following rows.
    if (rebind) {
      std::vector<MYSQL_BIND> binds(columns_.size());
      for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        std::memset(&binds[i], 0, sizeof(MYSQL_BIND));
        binds[i].buffer_type = column.binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        binds[i].buffer = column.buffer.data();
        binds[i].buffer_length = static_cast<unsigned long>(column.buffer.size());
        binds[i].length = &column.length;
        binds[i].is_null = &column.isNull;
        binds[i].error = &column.error;
      }
      if (mysql_stmt_bind_result(statement_, binds.data()) != 0) raise();
    }
  }
  return true;
}

void TMySQLDACAbfrageObjekt::Open() {
  Close();
  bindAndExecute();
  active_ = true;
  if (mysql_stmt_field_count(statement_) == 0) {
    eof_ = true;
    recordCount_ = 0;
    return;
  }
  // Storing the whole result on the client gives the row count, the max_length values and the row
  // seeks used below.
  if (mysql_stmt_store_result(statement_) != 0) raise();
  readColumns();
  filtered_ = bool(Filter);
  if (!filtered_) {
    recordCount_ = int(mysql_stmt_num_rows(statement_));
    eof_ = !fetchRow();
    return;
  }
  // The filter decides on every row now, so that the count and the first row are those it keeps.
  keptRows_.clear();
  eof_ = false;
  // Every row is fetched and judged once. keptRows_ holds the indexes of the rows kept. Example:
  // five rows of which the filter keeps rows 1 and 3 give recordCount 2 and keptRows {1,3}, and
  // the cursor then seeks back to row 1.
  for (qint64 row = 0; fetchRow(); ++row)
    if (Filter(*this)) keptRows_.push_back(row);
  recordCount_ = int(keptRows_.size());
  keptPosition_ = 0;
  eof_ = keptRows_.empty();
  if (!eof_) {
    mysql_stmt_data_seek(statement_, quint64(keptRows_.front()));
    fetchRow();
  }
}

void TMySQLDACAbfrageObjekt::next() {
  if (eof_) return;
  if (!filtered_) {
    eof_ = !fetchRow();
    return;
  }
  ++keptPosition_;
  eof_ = keptPosition_ >= int(keptRows_.size());
  if (!eof_) {
    // A filtered cursor moves by seeking to the next kept row index rather than fetching in
    // sequence.
    mysql_stmt_data_seek(statement_, quint64(keptRows_.at(size_t(keptPosition_))));
    fetchRow();
  }
}

void TMySQLDACAbfrageObjekt::Close() {
  // Only an opened statement has a result to free. Clearing columns_ makes every field accessor
  // report nothing until the next Open.
  if (active_ && statement_ != nullptr) mysql_stmt_free_result(statement_);
  active_ = false;
  eof_ = true;
  recordCount_ = 0;
  keptRows_.clear();
  columns_.clear();
}

bool TMySQLDACAbfrageObjekt::IsBinaryColumn(int index) const {
  return index >= 0 && index < fieldCount() && columns_[size_t(index)].binary;
}

bool TMySQLDACAbfrageObjekt::IsLargeColumn(int index) const {
  return index >= 0 && index < fieldCount() && columns_[size_t(index)].large;
}

int TMySQLDACAbfrageObjekt::fieldCount() const { return int(columns_.size()); }

int TMySQLDACAbfrageObjekt::fieldIndex(const QString& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

QString TMySQLDACAbfrageObjekt::fieldName(int index) const {
  return index >= 0 && index < fieldCount() ? columns_[size_t(index)].name : QString();
}

// There is no range check here. The caller must pass an index below fieldCount().
const QString& TMySQLDACAbfrageObjekt::columnName(int index) const { return columns_[size_t(index)].name; }

bool TMySQLDACAbfrageObjekt::isNull(int index) const {
  // At end of data, and for an index out of range, a field counts as null, so fieldView and
  // fieldValue return empty.
  return eof_ || index < 0 || index >= fieldCount() || columns_[size_t(index)].isNull;
}

QByteArray TMySQLDACAbfrageObjekt::fieldBytes(int index) const { return fieldView(index).toByteArray(); }

// The view points into the column buffer. It stays valid only until the next fetch, rebind or
// Close.
QByteArrayView TMySQLDACAbfrageObjekt::fieldView(int index) const {
  if (isNull(index)) return {};
  const Column& column = columns_[size_t(index)];
  return QByteArrayView(column.buffer.constData(), qsizetype(column.length));
}

QVariant TMySQLDACAbfrageObjekt::fieldValue(int index) const {
  if (isNull(index)) return {};
  return QString::fromUtf8(fieldBytes(index));
}
