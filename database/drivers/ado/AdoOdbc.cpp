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
  std::vector<std::vector<TAdoValue>> rows;
  std::vector<char> chunk(16384);
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, statement, "SQLFetch");
    std::vector<TAdoValue>& row = rows.emplace_back(size_t(columns));
    for (SQLSMALLINT c = 0; c < columns; ++c) {
      SQLLEN indicator = 0;
      if (kinds[size_t(c)] == 1) {
        SQLBIGINT value = 0;
        check(SQLGetData(statement, SQLUSMALLINT(c + 1), SQL_C_SBIGINT, &value, sizeof value, &indicator),
              SQL_HANDLE_STMT, statement, "SQLGetData");
        if (indicator != SQL_NULL_DATA) row[size_t(c)] = qint64(value);
        continue;
      }
      const bool binary = kinds[size_t(c)] == 2;
      // A text chunk ends with a NUL character that is not data.
      const SQLLEN terminator = binary ? 0 : SQLLEN(sizeof(SQLWCHAR));
      QByteArray bytes;
      bool isNull = false;
      for (;;) {
        rc = SQLGetData(statement, SQLUSMALLINT(c + 1), binary ? SQL_C_BINARY : SQL_C_WCHAR, chunk.data(),
                        SQLLEN(chunk.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc, SQL_HANDLE_STMT, statement, "SQLGetData");
        if (indicator == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        const SQLLEN room = SQLLEN(chunk.size()) - terminator;
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        const SQLLEN got = more ? room : indicator;
        bytes.append(chunk.data(), qsizetype(got));
        if (!more) break;
      }
      if (isNull) continue;
      if (binary)
        row[size_t(c)] = bytes;
      else
        row[size_t(c)] = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                            bytes.size() / qsizetype(sizeof(char16_t)));
    }
  }
  return std::make_unique<TAdoClientRecordset>(std::move(fields), std::move(rows));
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
