// The ADO-like layer over unixODBC. Every text crosses the driver manager as UTF-16 (the W
// functions; unixODBC's SQLWCHAR is 16 bits wide), so no code page of the client matters.
//
// A command is prepared on its first execution and keeps its statement handle; each execution
// binds the current parameter values anew (the values' buffers live until the next one), runs
// every statement of a batch (SQLMoreResults) and fetches the first result that has columns whole.

#include "database/drivers/ado/OrlDbsDataADO.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the layer passes UTF-16 to the driver manager");

int AdoTypeFromOdbcSqlType(int sqlType) {
  switch (sqlType) {
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_VARCHAR: return adVarChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_CHAR: return adChar;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_BINARY: return adBinary;
    case SQL_INTEGER: return adInteger;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_TINYINT: return adTinyInt;
    case SQL_BIGINT: return adBigInt;
    case SQL_BIT: return adBoolean;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return adDouble;
    case SQL_DECIMAL: return adDecimal;
    case SQL_NUMERIC: return adNumeric;
    case SQL_TYPE_DATE: return adDBDate;
    case SQL_TYPE_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    default: return adEmpty;
  }
}

QString OdbcConnectionValue(const QString& value) {
  const bool braced = value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
                      (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!braced) return value;
  QString inner = value;
  inner.replace(QStringLiteral("}"), QStringLiteral("}}"));
  return u'{' + inner + u'}';
}

void AppendOdbcAttribute(QString& connectionString, const QString& key, const QString& value) {
  if (!connectionString.isEmpty() && !connectionString.endsWith(u';')) connectionString += u';';
  connectionString += key + u'=' + OdbcConnectionValue(value);
}

namespace {

const SQLWCHAR* wide(const QString& text) { return reinterpret_cast<const SQLWCHAR*>(text.utf16()); }

QString fromWide(const SQLWCHAR* text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The first diagnostic record of the handle as an AdoError.
[[noreturn]] void raiseDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& context) {
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLWCHAR message[2048] = {};
  SQLSMALLINT length = 0;
  QString text;
  QString sqlState;
  qint64 nativeError = 0;
  if (handle != SQL_NULL_HANDLE &&
      succeeded(SQLGetDiagRecW(handleType, handle, 1, state, &native, message, SQLSMALLINT(std::size(message)),
                               &length))) {
    text = fromWide(message, qMin<qsizetype>(length, qsizetype(std::size(message)) - 1));
    sqlState = fromWide(state, 5);
    nativeError = native;
  }
  if (text.isEmpty()) text = context + QStringLiteral(" failed");
  throw AdoError(text, nativeError, sqlState);
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* context) {
  if (!succeeded(rc)) raiseDiagnostics(handleType, handle, QString::fromLatin1(context));
}

// The rows of a result fetched whole, held as few large blocks: one list of cells for every row's
// values and one buffer for all their texts and bytes. A value becomes a QVariant only when it is
// read. (A value object per cell made a large result a million small allocations on the heap,
// and its read as slow as the allocator and the caches were on a busy machine.)
class FetchedRecordset final : public IAdoRecordset {
 public:
  enum class Kind : quint8 { Null, Text, Binary, Integer };
  struct Cell {
    qint64 number = 0;  // the integer, or where the text or bytes start in the buffer
    quint32 size = 0;   // characters of a text, bytes of binary data (a value the server sends is below 4 GB)
    Kind kind = Kind::Null;
  };

  explicit FetchedRecordset(std::vector<TAdoField> fields) : fields_(std::move(fields)) {}

  int FieldCount() const override { return int(fields_.size()); }
  const TAdoField& Field(int index) const override { return fields_.at(size_t(index)); }
  int FieldIndex(const QString& name) const override {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }
  TAdoValue Value(int index) const override {
    if (Eof()) throw AdoError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (index < 0 || size_t(index) >= fields_.size())
      throw AdoError(QStringLiteral("Item cannot be found in the collection (%1)").arg(index));
    const Cell& cell = cells_[position_ * fields_.size() + size_t(index)];
    switch (cell.kind) {
      case Kind::Null: return {};
      case Kind::Integer: return cell.number;
      case Kind::Binary:
        return cell.size == 0 ? QByteArray() : QByteArray(data_.data() + cell.number, qsizetype(cell.size));
      case Kind::Text: break;
    }
    static const char16_t empty = 0;
    const char16_t* text =
        cell.size == 0 ? &empty : reinterpret_cast<const char16_t*>(data_.data() + cell.number);
    return QString::fromUtf16(text, qsizetype(cell.size));
  }
  bool Eof() const override { return position_ >= rows_; }
  void MoveNext() override {
    if (position_ < rows_) ++position_;
  }
  int RecordCount() const override { return int(rows_); }
  int State() const override { return adStateOpen; }

  // Filling: a row's cells are added in column order, then the row is counted.
  Cell& addCell() { return cells_.emplace_back(); }
  void endRow() { ++rows_; }
  // Where the next bytes go; texts start on an even offset.
  qint64 append(const char* bytes, qsizetype size, bool text) {
    if (text && data_.size() % 2 != 0) data_.push_back('\0');
    const qint64 at = qint64(data_.size());
    data_.insert(data_.end(), bytes, bytes + size);
    return at;
  }
  void appendMore(const char* bytes, qsizetype size) { data_.insert(data_.end(), bytes, bytes + size); }

 private:
  std::vector<TAdoField> fields_;
  std::vector<Cell> cells_;
  std::vector<char> data_;
  size_t rows_ = 0;
  size_t position_ = 0;
};

// The rows of the statement's current result, fetched whole.
std::unique_ptr<IAdoRecordset> fetchAll(SQLHSTMT statement, SQLSMALLINT columns) {
  std::vector<TAdoField> fields(static_cast<size_t>(columns));
  std::vector<int> kinds(static_cast<size_t>(columns));  // 0 text, 1 integer, 2 binary
  for (SQLSMALLINT c = 0; c < columns; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    check(SQLDescribeColW(statement, SQLUSMALLINT(c + 1), name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType,
                          &size, &digits, &nullable),
          SQL_HANDLE_STMT, statement, "SQLDescribeCol");
    TAdoField& field = fields[size_t(c)];
    field.Name = fromWide(name, qMin<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
    field.Type = AdoTypeFromOdbcSqlType(sqlType);
    field.DefinedSize = qint64(size);
    kinds[size_t(c)] = IsAdoIntegerType(field.Type) ? 1 : IsAdoBinaryType(field.Type) ? 2 : 0;
  }
  auto result = std::make_unique<FetchedRecordset>(std::move(fields));
  // The MariaDB ODBC driver's work for a value grows with the buffer it is given, not only with
  // the value: a buffer that fits the usual short value for the first part, and the rest of a long
  // value (a memo, a BLOB) in a second buffer as large as the driver says the rest is.
  std::vector<char> small(1024);
  std::vector<char> large;
  constexpr SQLLEN kLargestPart = 4 * 1024 * 1024;
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, statement, "SQLFetch");
    for (SQLSMALLINT c = 0; c < columns; ++c) {
      FetchedRecordset::Cell& cell = result->addCell();
      SQLLEN indicator = 0;
      if (kinds[size_t(c)] == 1) {
        SQLBIGINT value = 0;
        check(SQLGetData(statement, SQLUSMALLINT(c + 1), SQL_C_SBIGINT, &value, sizeof value, &indicator),
              SQL_HANDLE_STMT, statement, "SQLGetData");
        if (indicator != SQL_NULL_DATA) {
          cell.kind = FetchedRecordset::Kind::Integer;
          cell.number = qint64(value);
        }
        continue;
      }
      const bool binary = kinds[size_t(c)] == 2;
      // A text part ends with a NUL character that is not data.
      const SQLLEN terminator = binary ? 0 : SQLLEN(sizeof(SQLWCHAR));
      bool isNull = false;
      bool first = true;
      qint64 bytes = 0;
      char* buffer = small.data();
      SQLLEN length = SQLLEN(small.size());
      for (;;) {
        rc = SQLGetData(statement, SQLUSMALLINT(c + 1), binary ? SQL_C_BINARY : SQL_C_WCHAR, buffer, length,
                        &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc, SQL_HANDLE_STMT, statement, "SQLGetData");
        if (indicator == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        const SQLLEN room = length - terminator;
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        const SQLLEN got = more ? room : indicator;
        if (first)
          cell.number = result->append(buffer, qsizetype(got), !binary);
        else
          result->appendMore(buffer, qsizetype(got));
        first = false;
        bytes += got;
        if (!more) break;
        // Whole parts of characters: the rest's length, rounded up to an even size, and its NUL.
        const SQLLEN rest = indicator == SQL_NO_TOTAL ? kLargestPart : (indicator - got + 1) / 2 * 2 + terminator;
        length = std::clamp<SQLLEN>(rest, SQLLEN(small.size()), kLargestPart);
        if (large.size() < size_t(length)) large.resize(size_t(length));
        buffer = large.data();
      }
      if (isNull) continue;
      cell.kind = binary ? FetchedRecordset::Kind::Binary : FetchedRecordset::Kind::Text;
      cell.size = quint32(binary ? bytes : bytes / qint64(sizeof(char16_t)));
    }
    result->endRow();
  }
  return result;
}

// Runs the rest of an executed statement: the first result with columns is fetched (unless
// `wantRows` is false), every further result is passed over; the cursor is closed afterwards.
std::unique_ptr<IAdoRecordset> collectResults(SQLHSTMT statement, bool wantRows) {
  std::unique_ptr<IAdoRecordset> result;
  SQLRETURN rc = SQL_SUCCESS;
  do {
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(statement, &columns), SQL_HANDLE_STMT, statement, "SQLNumResultCols");
    if (columns > 0 && wantRows && !result) result = fetchAll(statement, columns);
    rc = SQLMoreResults(statement);
    if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, statement, "SQLMoreResults");
  } while (rc != SQL_NO_DATA);
  SQLFreeStmt(statement, SQL_CLOSE);
  return result;
}

class OdbcConnection;

class OdbcCommand final : public IAdoCommand {
 public:
  explicit OdbcCommand(OdbcConnection& connection) : connection_(connection) {}
  ~OdbcCommand() override { release(); }

  void SetCommandText(const QString& sql) override {
    if (sql != text_) release();
    text_ = sql;
  }
  QString CommandText() const override { return text_; }
  void SetCommandTimeout(int seconds) override { timeout_ = seconds; }
  int CommandTimeout() const override { return timeout_; }
  void SetPrepared(bool prepared) override { prepared_ = prepared; }
  bool Prepared() const override { return prepared_; }
  void AppendParameter(const TAdoParameter& parameter) override { parameters_.push_back(parameter); }
  int ParameterCount() const override { return int(parameters_.size()); }
  const TAdoParameter& Parameter(int index) const override { return parameters_.at(size_t(index)); }
  int ParameterIndex(const QString& name) const override {
    for (size_t i = 0; i < parameters_.size(); ++i)
      if (parameters_[i].Name == name) return int(i);
    return -1;
  }
  void SetParameterValue(int index, const TAdoValue& value) override {
    if (index < 0 || size_t(index) >= parameters_.size())
      throw AdoError(QStringLiteral("Parameter %1 does not exist").arg(index));
    parameters_[size_t(index)].Value = value;
  }
  std::unique_ptr<IAdoRecordset> Execute(int options) override;

 private:
  void release() {
    if (statement_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = SQL_NULL_HSTMT;
    isPrepared_ = false;
  }
  void bindParameters();

  OdbcConnection& connection_;
  QString text_;
  int timeout_ = 0;
  bool prepared_ = false;
  bool isPrepared_ = false;
  std::vector<TAdoParameter> parameters_;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  // The bound values and their length indicators, alive until the next execution.
  std::vector<QByteArray> buffers_;
  std::vector<SQLLEN> indicators_;
};

class OdbcConnection final : public TAdoConnectionSettings {
 public:
  OdbcConnection() {
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_)))
      throw AdoError(QStringLiteral("The ODBC driver manager cannot be used"));
    check(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, environment_, "SQLSetEnvAttr");
  }
  ~OdbcConnection() override {
    Close();
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }

  int State() const override { return connection_ != SQL_NULL_HDBC ? adStateOpen : adStateClosed; }
  QString Version() const override {
    SQLWCHAR version[64] = {};
    SQLSMALLINT length = 0;
    if (connection_ == SQL_NULL_HDBC ||
        !succeeded(SQLGetInfoW(connection_, SQL_DM_VER, version, sizeof version, &length)))
      return {};
    return fromWide(version, length / SQLSMALLINT(sizeof(SQLWCHAR)));
  }

  void Open(const QString& connectionString, const QString&, const QString&, int) override {
    Close();
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    SQLHDBC connection = SQL_NULL_HDBC;
    check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection), SQL_HANDLE_ENV, environment_, "SQLAllocHandle");
    if (connectionTimeout_ > 0) {
      SQLSetConnectAttrW(connection, SQL_ATTR_LOGIN_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout_)), 0);
    }
    SQLWCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(connection, nullptr, const_cast<SQLWCHAR*>(wide(connectionString_)),
                                           SQLSMALLINT(connectionString_.size()), out, SQLSMALLINT(std::size(out)),
                                           &outLength, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
      try {
        raiseDiagnostics(SQL_HANDLE_DBC, connection, QStringLiteral("SQLDriverConnect"));
      } catch (...) {
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        throw;
      }
    }
    connection_ = connection;
  }

  void Close() override {
    if (connection_ == SQL_NULL_HDBC) return;
    if (level_ > 0) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    level_ = 0;
    SQLDisconnect(connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    connection_ = SQL_NULL_HDBC;
  }

  std::unique_ptr<IAdoRecordset> Execute(const QString& sql, int options) override {
    SQLHSTMT statement = newStatement(commandTimeout_);
    struct Free {
      SQLHSTMT handle;
      ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    } free{statement};
    const SQLRETURN rc = SQLExecDirectW(statement, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size()));
    if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, statement, "SQLExecDirect");
    return collectResults(statement, options != adExecuteNoRecords);
  }

  // Transactions nest: only the outermost begin switches auto-commit off, and only its commit or
  // rollback ends the transaction on the server.
  int BeginTrans() override {
    requireOpen();
    if (level_ == 0)
      check(SQLSetConnectAttrW(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, connection_, "SQLSetConnectAttr");
    return ++level_;
  }
  void CommitTrans() override { endTransaction(SQL_COMMIT); }
  void RollbackTrans() override { endTransaction(SQL_ROLLBACK); }

  std::unique_ptr<IAdoCommand> CreateCommand() override { return std::make_unique<OdbcCommand>(*this); }

  SQLHSTMT newStatement(int timeout) {
    requireOpen();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement), SQL_HANDLE_DBC, connection_, "SQLAllocHandle");
    if (timeout > 0)
      SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)),
                      0);
    return statement;
  }

 private:
  void requireOpen() const {
    if (connection_ == SQL_NULL_HDBC) throw AdoError(QStringLiteral("The connection is closed"));
  }
  void endTransaction(SQLSMALLINT completion) {
    requireOpen();
    if (level_ == 0) throw AdoError(QStringLiteral("No transaction is running"));
    if (--level_ > 0) return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_, completion);
    SQLSetConnectAttrW(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    check(rc, SQL_HANDLE_DBC, connection_, "SQLEndTran");
  }

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  int level_ = 0;
};

void OdbcCommand::bindParameters() {
  buffers_.assign(parameters_.size(), QByteArray());
  indicators_.assign(parameters_.size(), 0);
  for (size_t i = 0; i < parameters_.size(); ++i) {
    const TAdoParameter& parameter = parameters_[i];
    QByteArray& buffer = buffers_[i];
    SQLLEN& indicator = indicators_[i];
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = parameter.Type == adVarChar || parameter.Type == adChar ? SQL_VARCHAR : SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    if (IsAdoBinaryType(parameter.Type)) {
      cType = SQL_C_BINARY;
      sqlType = SQL_LONGVARBINARY;
      buffer = parameter.Value.toByteArray();
      indicator = SQLLEN(buffer.size());
      columnSize = SQLULEN(qMax<qsizetype>(buffer.size(), 1));
    } else {
      bool number = false;
      const qint64 integer = IsAdoIntegerType(parameter.Type) ? parameter.Value.toLongLong(&number) : 0;
      if (number) {
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        buffer.resize(sizeof(SQLBIGINT));
        std::memcpy(buffer.data(), &integer, sizeof integer);
        indicator = 0;
        columnSize = 19;
      } else {
        const QString text = parameter.Value.toString();
        buffer = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        indicator = SQLLEN(buffer.size());
        columnSize = SQLULEN(qMax<qsizetype>(text.size(), 1));
        // Long texts go as long data so that a server with a length limit on its short types
        // takes them.
        if (text.size() > 4000) sqlType = sqlType == SQL_VARCHAR ? SQL_LONGVARCHAR : SQL_WLONGVARCHAR;
      }
    }
    if (parameter.Value.isNull()) indicator = SQL_NULL_DATA;
    if (buffer.isEmpty()) buffer = QByteArray(2, '\0');  // a valid address for an empty value
    check(SQLBindParameter(statement_, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, columnSize, 0,
                           buffer.data(), SQLLEN(buffer.size()), &indicator),
          SQL_HANDLE_STMT, statement_, "SQLBindParameter");
  }
}

std::unique_ptr<IAdoRecordset> OdbcCommand::Execute(int options) {
  if (statement_ == SQL_NULL_HSTMT) statement_ = connection_.newStatement(timeout_);
  SQLRETURN rc = SQL_SUCCESS;
  if (prepared_) {
    if (!isPrepared_) {
      check(SQLPrepareW(statement_, const_cast<SQLWCHAR*>(wide(text_)), SQLINTEGER(text_.size())), SQL_HANDLE_STMT,
            statement_, "SQLPrepare");
      isPrepared_ = true;
    }
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    bindParameters();
    rc = SQLExecute(statement_);
  } else {
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    bindParameters();
    rc = SQLExecDirectW(statement_, const_cast<SQLWCHAR*>(wide(text_)), SQLINTEGER(text_.size()));
  }
  if (rc != SQL_NO_DATA) {
    if (!succeeded(rc)) {
      // The statement is left in a state where it can run again.
      try {
        raiseDiagnostics(SQL_HANDLE_STMT, statement_, QStringLiteral("SQLExecute"));
      } catch (...) {
        SQLFreeStmt(statement_, SQL_CLOSE);
        throw;
      }
    }
  }
  try {
    return collectResults(statement_, options != adExecuteNoRecords);
  } catch (...) {
    SQLFreeStmt(statement_, SQL_CLOSE);
    throw;
  }
}

}  // namespace

std::unique_ptr<IAdoConnection> CreateOdbcConnection() { return std::make_unique<OdbcConnection>(); }

QStringList ListOdbcDrivers() {
  QStringList names;
  SQLHENV environment = SQL_NULL_HENV;
  if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return names;
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLWCHAR description[512] = {};
  SQLWCHAR attributes[2048] = {};
  SQLSMALLINT descriptionLength = 0;
  SQLSMALLINT attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (succeeded(SQLDriversW(environment, direction, description, SQLSMALLINT(std::size(description)),
                               &descriptionLength, attributes, SQLSMALLINT(std::size(attributes)),
                               &attributesLength))) {
    names << fromWide(description, qMin<qsizetype>(descriptionLength, qsizetype(std::size(description)) - 1));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return names;
}
